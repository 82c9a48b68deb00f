// The memory model and the simplified segment directives: the segments, group, frames
// and bytes they stand for, and a routine module written with them that assembles to
// what its hand-written twin gives.
#include <gtest/gtest.h>

#include "helpers.h"

namespace {

using asm86_test::first_error;
using asm86_test::hex;
using asm86_test::read_text;
using asm86_test::segment_bytes;
using toolchain::asm86::assemble;
namespace omf = toolchain::omf;

std::string describe_segments(const omf::ObjectModule& m) {
  std::string out;
  for (const omf::SegmentDef& s : m.segments) {
    static constexpr const char* kAlign[] = {"AT", "BYTE", "WORD", "PARA", "PAGE"};
    if (!out.empty()) out += "; ";
    out += s.name + " " + kAlign[static_cast<int>(s.align)] + " '" + s.class_name + "' " +
           std::to_string(s.length);
  }
  for (const omf::GroupDef& g : m.groups) {
    out += "; " + g.name + ":";
    for (int s : g.segments) out += " " + m.segments[static_cast<std::size_t>(s)].name;
  }
  return out;
}

TEST(Model, SimplifiedDirectivesOpenTheStandardSegments) {
  struct {
    const char* file;
    const char* source;  // END is added
    const char* segments;
    int code_segment;  // whose bytes follow
    const char* code;
  } const cases[] = {
      {"prog.asm", ".MODEL SMALL\n.CODE\nNOP\n.DATA\nDW 1\n.DATA?\nDB 3 DUP (?)\n.CONST\nDB 7\n", 
       "_TEXT WORD 'CODE' 1; _DATA WORD 'DATA' 2; _BSS WORD 'BSS' 3; CONST WORD 'CONST' 1; "
       "DGROUP: _DATA _BSS CONST",
       0, "90"},
      // Far code: the code segment takes the module's name, and PROC and RET are far.
      {"prog.asm", ".MODEL MEDIUM\n.CODE\nP PROC\nRET\nP ENDP\n", "PROG_TEXT WORD 'CODE' 1; DGROUP:", 0, "CB"},
      {"prog.asm", ".MODEL LARGE, FORTRAN\n.CODE MINE_TEXT\nRET\n", "MINE_TEXT WORD 'CODE' 1; DGROUP:", 0, "C3"},
      {"prog.asm", ".MODEL SMALL\n.STACK 200h\n.CODE\nRET\n",
       "STACK PARA 'STACK' 512; _TEXT WORD 'CODE' 1; DGROUP: STACK", 1, "C3"},
      {"prog.asm", ".MODEL SMALL\n.STACK\n", "STACK PARA 'STACK' 1024; DGROUP: STACK", -1, ""},
      {"prog.asm", ".MODEL COMPACT\n.FARDATA\nDB 1\n.FARDATA? BIG\nDB ?\n",
       "FAR_DATA PARA 'FAR_DATA' 1; BIG PARA 'FAR_BSS' 1; DGROUP:", 0, "01"},
      // The model's symbols; @data is DGROUP, @code the code segment.
      {"prog.asm", ".MODEL HUGE\n.CODE\nDB @CodeSize, @DataSize\nMOV AX, @data\nMOV AX, @code\n",
       "PROG_TEXT WORD 'CODE' 8; DGROUP:", 0, "01 02 B8 00 00 B8 00 00"},
      {"prog.asm", ".MODEL SMALL\n.CODE\nDB @CodeSize, @DataSize\n", "_TEXT WORD 'CODE' 2; DGROUP:", 0, "00 00"},
      // A segment directive ends the simplified segment before it; ENDS also may.
      {"prog.asm", ".MODEL SMALL\n.CODE\nNOP\n_TEXT ENDS\nS SEGMENT\nDB 2\nS ENDS\n",
       "_TEXT WORD 'CODE' 1; S PARA '' 1; DGROUP:", 1, "02"},
      // DS and SS are assumed to DGROUP: a variable there needs no override.
      {"prog.asm", ".MODEL SMALL\n.DATA\nV DW 0\n.CODE\nMOV AX, V\n",
       "_DATA WORD 'DATA' 2; _TEXT WORD 'CODE' 3; DGROUP: _DATA", 1, "A1 00 00"},
  };
  for (const auto& c : cases) {
    auto r = assemble(std::string(c.source) + "END\n", c.file);
    ASSERT_TRUE(r.ok()) << c.source << first_error(r);
    EXPECT_EQ(describe_segments(r.module), c.segments) << c.source;
    if (c.code_segment >= 0) {
      EXPECT_EQ(hex(segment_bytes(r.module, c.code_segment)), c.code) << c.source;
    }
  }
}

TEST(Model, ProcedureFramesForUsesAndArguments) {
  struct {
    const char* language;
    const char* body;  // in `.CODE` of a LARGE model
    const char* code;
  } const cases[] = {
      // FORTRAN order: the last argument is next to the far return address.
      {"FORTRAN", "P PROC A:DWORD, B:DWORD\nLES BX, A\nLES BX, B\nRET\nP ENDP",
       "55 8B EC C4 5E 0A C4 5E 06 5D CA 08 00"},
      {"PASCAL", "P PROC USES SI DI, N:WORD\nMOV AX, N\nRET\nP ENDP",
       "55 8B EC 56 57 8B 46 06 5F 5E 5D CA 02 00"},
      // C order: the first argument is nearest, and the caller removes them.
      {"C", "P PROC A:WORD, B:DWORD\nMOV AX, A\nLES BX, B\nRET\nP ENDP",
       "55 8B EC 8B 46 06 C4 5E 08 5D CB"},
      // USES alone builds no BP frame; a RET with a count keeps it.
      {"FORTRAN", "P PROC USES SI\nRET 2\nP ENDP", "56 5E CA 02 00"},
      {"FORTRAN", "P PROC NEAR A:WORD, B:BYTE\nMOV AX, A\nMOV AL, B\nRET\nP ENDP",
       "55 8B EC 8B 46 06 8A 46 04 5D C2 04 00"},
      // Argument names are the procedure's own: another may use them again.
      {"FORTRAN", "P PROC N:WORD\nRET\nP ENDP\nQ PROC N:DWORD\nLES BX, N\nRET\nQ ENDP",
       "55 8B EC 5D CA 02 00 55 8B EC C4 5E 06 5D CA 04 00"},
  };
  for (const auto& c : cases) {
    auto r = assemble(std::string(".MODEL LARGE, ") + c.language + "\n.CODE\n" + c.body + "\nEND\n", "p.asm");
    ASSERT_TRUE(r.ok()) << c.body << first_error(r);
    EXPECT_EQ(hex(segment_bytes(r.module, 0)), c.code) << c.language << ": " << c.body;
  }
}

TEST(Model, FaultsNameTheirLineAndColumn) {
  struct {
    const char* source;
    const char* error;
  } const cases[] = {
      {".CODE\nEND\n", "m.asm(1,1): error: .CODE needs a .MODEL first"},
      {".MODEL TINY\nEND\n", "m.asm(1,8): error: .MODEL needs SMALL, MEDIUM, COMPACT, LARGE or HUGE"},
      {".MODEL SMALL, COBOL\nEND\n", "m.asm(1,15): error: the language of .MODEL is FORTRAN, PASCAL or C"},
      {".MODEL SMALL\n.MODEL LARGE\nEND\n", "m.asm(2,1): error: .MODEL is given twice"},
      {".MODEL SMALL\n.STACK AX\nEND\n", "m.asm(2,8): error: .STACK needs a constant size up to 65535 bytes"},
      {".MODEL SMALL\n.DATA extra\nEND\n", "m.asm(2,7): error: unexpected 'extra'"},
      {".MODEL SMALL\n.CODE\nP PROC USES AL\nP ENDP\nEND\n", "m.asm(3,13): error: USES needs word registers"},
      {".MODEL SMALL\n.CODE\nP PROC X:COLOUR\nP ENDP\nEND\n",
       "m.asm(3,10): error: argument type expected: BYTE, WORD, DWORD, QWORD, TBYTE or PTR"},
      {".MODEL SMALL\n.CODE\nP PROC 5\nP ENDP\nEND\n", "m.asm(3,8): error: argument name expected"},
  };
  for (const auto& c : cases) {
    auto r = assemble(c.source, "m.asm");
    EXPECT_EQ(first_error(r), c.error) << c.source;
  }
}

// The model version of the sample routines gives the hand-written module's object: the
// same segments in the same order (code aligned on a word, as .CODE does), group,
// publics, externals, bytes and fixups, so that it links into the host the same way.
TEST(Model, RoutineModuleMatchesItsHandWrittenTwin) {
  auto hand = assemble(read_text(SOURCE_DIR "/samples/routines.asm"), "routines.asm");
  auto model = assemble(read_text(SOURCE_DIR "/tests/asm86/model_routines.asm"), "model_routines.asm");
  ASSERT_TRUE(hand.ok()) << first_error(hand);
  ASSERT_TRUE(model.ok()) << first_error(model);
  ASSERT_EQ(model.module.segments.size(), hand.module.segments.size());
  for (std::size_t i = 0; i < hand.module.segments.size(); ++i) {
    omf::SegmentDef expected = hand.module.segments[i];
    if (expected.class_name == "CODE") expected.align = omf::Align::kWord;
    EXPECT_EQ(model.module.segments[i], expected) << expected.name;
  }
  ASSERT_EQ(model.module.groups.size(), 1u);
  auto members = [](std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(model.module.groups[0].name, "DGROUP");
  EXPECT_EQ(members(model.module.groups[0].segments), members(hand.module.groups[0].segments));
  EXPECT_EQ(model.module.publics, hand.module.publics);
  EXPECT_EQ(model.module.externs, hand.module.externs);
  EXPECT_EQ(model.module.data, hand.module.data);
}

// @FileName is the source's base name and @CurSeg the open segment's, as text put into
// the statement (not into strings).
TEST(Model, FileNameAndCurSegStandForTheirNames) {
  auto r = assemble(
      "CODE SEGMENT\nPUBLIC @FileName\n@FileName: DB '@FileName'\n@CurSeg ENDS\n"
      "DATA SEGMENT\nDB 7\n@CurSeg ENDS\nEND\n",
      "src/Prog.Asm");
  ASSERT_TRUE(r.ok()) << first_error(r);
  ASSERT_EQ(r.module.publics.size(), 1u);
  EXPECT_EQ(r.module.publics[0].name, "PROG");
  EXPECT_EQ(hex(segment_bytes(r.module, 0)), "40 46 69 6C 65 4E 61 6D 65");
  EXPECT_EQ(hex(segment_bytes(r.module, 1)), "07");
}

}  // namespace
