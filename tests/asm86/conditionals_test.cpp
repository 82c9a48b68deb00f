// Conditional assembly: which lines each IF and ELSEIF form keeps, and the forced
// errors of the .ERR forms, each with its line and column.
#include <gtest/gtest.h>

#include "helpers.h"

namespace {

using asm86_test::first_error;
using asm86_test::hex;
using asm86_test::segment_bytes;
using toolchain::asm86::assemble;

std::string in_data(const std::string& body) { return "D SEGMENT\nDEFINED EQU 1\n" + body + "\nD ENDS\nEND\n"; }

TEST(Conditionals, EachFormKeepsTheLinesItShould) {
  struct {
    const char* body;
    const char* bytes;
  } const cases[] = {
      // The first pass sees IF1, every later one (the last among them) IF2.
      {"IF1\nDB 1\nENDIF\nIF2\nDB 2\nENDIF", "02"},
      {"IFB <>\nDB 1\nENDIF\nIFB < >\nDB 2\nENDIF\nIFB <x>\nDB 3\nENDIF", "01 02"},
      {"IFNB <x>\nDB 1\nENDIF\nIFNB <>\nDB 2\nENDIF", "01"},
      {"IFIDN <ax>,<ax>\nDB 1\nENDIF\nIFIDN <ax>,<AX>\nDB 2\nENDIF\nIFIDNI <ax>,<AX>\nDB 3\nENDIF", "01 03"},
      {"IFDIF <a>,<b>\nDB 1\nENDIF\nIFDIF <a>,<a>\nDB 2\nENDIF\nIFDIFI <a>,<A>\nDB 3\nENDIF", "01"},
      // Nested angle brackets belong to the text.
      {"IFIDN <<x>>, <<x>>\nDB 1\nENDIF", "01"},
      // ELSEIF: the first branch that holds, and no other.
      {"IF 0\nDB 1\nELSEIF 1\nDB 2\nELSEIF 1\nDB 3\nELSE\nDB 4\nENDIF", "02"},
      {"IF 1\nDB 1\nELSEIF 1\nDB 2\nELSE\nDB 3\nENDIF", "01"},
      {"IF 0\nDB 1\nELSEIFE 1\nDB 2\nELSE\nDB 3\nENDIF", "03"},
      {"IFDEF NOPE\nDB 1\nELSEIFDEF DEFINED\nDB 2\nENDIF", "02"},
      {"IFB <>\nDB 1\nELSEIFNB <>\nDB 2\nENDIF", "01"},
      {"IF 0\nDB 1\nELSEIFIDN <a>,<a>\nDB 2\nENDIF", "02"},
      // Inside a branch that is skipped, nothing holds.
      {"IF 0\nIF 1\nDB 1\nELSEIF 1\nDB 2\nELSE\nDB 3\nENDIF\nENDIF\nDB 4", "04"},
      // A .ERR form whose test fails, or that is skipped, is silent.
      {".ERRE 1\n.ERRNZ 0\n.ERRDEF NOPE\n.ERRNDEF DEFINED\n.ERRB <x>\n.ERRNB <>\n"
       ".ERRIDN <a>,<b>\n.ERRDIF <a>,<a>\n.ERRIDNI <a>,<B>\n.ERRDIFI <a>,<A>\nIF 0\n.ERR\nENDIF\nDB 5",
       "05"},
  };
  for (const auto& c : cases) {
    auto r = assemble(in_data(c.body), "c.asm");
    ASSERT_TRUE(r.ok()) << c.body << "\n" << first_error(r);
    EXPECT_EQ(hex(segment_bytes(r.module, 0)), c.bytes) << c.body;
  }
}

TEST(Conditionals, FaultsAndForcedErrorsNameTheirPlace) {
  struct {
    const char* body;  // from line 3
    const char* error;
  } const cases[] = {
      {".ERR", "c.asm(3,1): error: .ERR: forced error"},
      {"  .ERRNZ DEFINED", "c.asm(3,3): error: .ERRNZ: forced error"},
      {".ERRE 0", "c.asm(3,1): error: .ERRE: forced error"},
      {".ERR1", "c.asm(3,1): error: .ERR1: forced error"},
      {".ERR2", "c.asm(3,1): error: .ERR2: forced error"},
      {".ERRDEF DEFINED", "c.asm(3,1): error: .ERRDEF: forced error"},
      {".ERRNDEF NOPE", "c.asm(3,1): error: .ERRNDEF: forced error"},
      {".ERRB <>", "c.asm(3,1): error: .ERRB: forced error"},
      {".ERRNB <x>", "c.asm(3,1): error: .ERRNB: forced error"},
      {".ERRIDN <a>, <a>", "c.asm(3,1): error: .ERRIDN: forced error"},
      {".ERRDIFI <a>, <b>", "c.asm(3,1): error: .ERRDIFI: forced error"},
      {"IFB x\nENDIF", "c.asm(3,5): error: IFB needs a <text> argument"},
      {"IFIDN <a>\nENDIF", "c.asm(3,7): error: IFIDN needs two <text> arguments"},
      {"IFB <x\nENDIF", "c.asm(3,5): error: IFB needs a <text> argument"},
      {"ELSEIF 1", "c.asm(3,1): error: ELSEIF without IF"},
      {"IF 1\nELSE\nELSEIF 1\nENDIF", "c.asm(5,1): error: ELSEIF after the ELSE of the IF of line 3"},
      {"IF 0\nELSEIF AX\nENDIF", "c.asm(4,8): error: ELSEIF needs a constant condition"},
      {"IF 1\nENDIF x", "c.asm(4,7): error: unexpected 'x'"},
  };
  for (const auto& c : cases) EXPECT_EQ(first_error(assemble(in_data(c.body), "c.asm")), c.error) << c.body;
}

}  // namespace
