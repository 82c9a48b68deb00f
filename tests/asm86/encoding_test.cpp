// Encoding choices: the shortest form, and jumps sized over as many passes as needed.
#include <gtest/gtest.h>

#include "helpers.h"

namespace {

using asm86_test::first_error;
using asm86_test::hex;
using asm86_test::in_code_segment;
using asm86_test::segment_bytes;
using toolchain::asm86::assemble;

std::string bytes_of(const std::string& body) {
  auto r = assemble(in_code_segment(body), "t.asm");
  if (!r.ok()) return first_error(r);
  return hex(segment_bytes(r.module, 0));
}

TEST(Encoding, PicksTheShortestForm) {
  struct {
    const char* source;
    const char* bytes;
  } const cases[] = {
      {"MOV AL, [10h]", "A0 10 00"},           // accumulator with a direct address
      {"MOV BX, [10h]", "8B 1E 10 00"},
      {"MOV BX, [BP]", "8B 5E 00"},            // [BP] exists only with a displacement
      {"MOV BX, [BX+7Fh]", "8B 5F 7F"},        // displacement in one byte
      {"MOV BX, [BX-80h]", "8B 5F 80"},
      {"MOV BX, [BX+80h]", "8B 9F 80 00"},
      {"MOV BX, [BX+0]", "8B 1F"},
      {"ADD AL, 1", "04 01"},
      {"ADD BX, 7Fh", "83 C3 7F"},             // sign-extended byte immediate
      {"ADD BX, 0FF80h", "83 C3 80"},
      {"ADD BX, 80h", "81 C3 80 00"},
      {"AND WORD PTR [BX], -1", "83 27 FF"},
      {"MOV AX, SS:[BP+2]", "8B 46 02"},       // an override equal to the default is left out
      {"MOV AX, DS:[BX]", "8B 07"},
      {"MOV AX, ES:[BP]", "26 8B 46 00"},
      {"XCHG CX, AX", "91"},
      {"INC CX", "41"},
      {"MOV CX, 5", "B9 05 00"},
      {"FLD ST(1)", "9B D9 C1"},               // WAIT before a coprocessor instruction
      {"FNSTSW [BX]", "DD 3F"},                // ... but not before an FN form
      {"FSTSW [BX]", "9B DD 3F"},
      {"FLD DWORD PTR ES:[BX]", "9B 26 D9 07"},
      {"REP MOVSB", "F3 A4"},
      {"ES: MOVSB", "26 A4"},
      {"INT 3", "CC"},
  };
  for (const auto& c : cases) EXPECT_EQ(bytes_of(c.source), c.bytes) << c.source;
}

TEST(Encoding, TheDisassemblersSpellingsAndThe8087Groups) {
  struct {
    const char* source;
    const char* bytes;
  } const cases[] = {
      {"INT3", "CC"},
      {"SALC", "D6"},
      {"SETMO AL, 1", "D0 F0"},
      {"ES ADD CL, AL", "26 02 C8"},          // a segment prefix as a word of its own
      {"CS", "2E"},
      {"TEST CL, DH", "84 F1"},               // the first register in the rm field
      {"XCHG CL, DH", "86 CE"},               // ... and in the reg field
      {"FENI", "9B DB E0"},                   // the waiting twins of the FN forms
      {"FNDISI", "DB E1"},
      {"FSAVE [BX]", "9B DD 37"},
      {"FNSTENV [BP-14]", "D9 76 F2"},
      {"FRSTOR ES:[SI]", "9B 26 DD 24"},
      {"FBSTP TBYTE PTR [BX]", "9B DF 37"},
      {"FILD QWORD PTR [BX]", "9B DF 2F"},
      {"FIDIVR DWORD PTR [BX]", "9B DA 3F"},
      {"FISUB WORD PTR [BX]", "9B DE 27"},
      {"FSUB", "9B DE E9"},                   // no operands: the popping form on ST(1)
      {"FSUBR ST(2), ST", "9B DC E2"},
      {"FFREE ST(7)", "9B DD C7"},
      {"FSQRT", "9B D9 FA"},
      {"FYL2XP1", "9B D9 F9"},
      {"FLDL2T", "9B D9 E9"},
      {"FNOP", "9B D9 D0"},
  };
  for (const auto& c : cases) EXPECT_EQ(bytes_of(c.source), c.bytes) << c.source;
}

TEST(Encoding, ReturnInsideAFarProcedureIsFar) {
  EXPECT_EQ(bytes_of("F PROC FAR\nRET\nRET 2\nF ENDP\nN PROC NEAR\nRET\nRETF\nN ENDP"),
            "CB CA 02 00 C3 CB");
}

TEST(Encoding, JumpDistanceAndKindAsWritten) {
  // FAR PTR and NEAR PTR on a label ask for the direct far and near forms; WORD PTR and
  // DWORD PTR for a jump through memory.
  EXPECT_EQ(bytes_of("L: NOP\nJMP FAR PTR L\nCALL FAR PTR L\nJMP NEAR PTR L\nJMP L\n"
                     "JMP WORD PTR L\nCALL DWORD PTR L\nJMP FAR PTR [BX]\nCALL NEAR PTR [DI]"),
            "90 EA 00 00 00 00 9A 00 00 00 00 E9 F2 FF EB F0 2E FF 26 00 00 2E FF 1E 00 00 "
            "FF 2F FF 15");
}

TEST(Encoding, JumpsAreShortWhileTheyReach) {
  // Forward 127 and 128 bytes; backward -128 and -129.
  EXPECT_EQ(bytes_of("JMP L\nDB 127 DUP (0)\nL:").substr(0, 5), "EB 7F");
  EXPECT_EQ(bytes_of("JMP L\nDB 128 DUP (0)\nL:").substr(0, 8), "E9 80 00");
  std::string back = bytes_of("L: DB 126 DUP (0)\nJMP L");
  EXPECT_EQ(back.substr(back.size() - 5), "EB 80");
  back = bytes_of("L: DB 127 DUP (0)\nJMP L");
  EXPECT_EQ(back.substr(back.size() - 8), "E9 7E FF");
}

TEST(Encoding, AJumpThatGrowsCanPushAnotherOutOfShortRange) {
  // J1 reaches T in 127 bytes only while J2 stays short; J2 needs the near form, so J1
  // must grow too, which a single size estimate per pass would miss.
  auto r = assemble(in_code_segment("J1: JMP T\nDB 125 DUP (0)\nJ2: JMP U\nT: DB 128 DUP (0)\nU: NOP"),
                    "t.asm");
  ASSERT_TRUE(r.ok()) << first_error(r);
  auto image = segment_bytes(r.module, 0);
  EXPECT_EQ(hex({image.begin(), image.begin() + 3}), "E9 80 00");
  EXPECT_EQ(hex({image.begin() + 128, image.begin() + 131}), "E9 80 00");
  EXPECT_EQ(image.size(), 3u + 125u + 3u + 128u + 1u);
}

TEST(Encoding, WhatALineKeepsFromPassToPassStaysWithThatLine) {
  // Five jumps, each pushing the one before it out of short range: one grows per pass,
  // so the layout settles only after the sizes have begun to grow only. The REPT's count
  // follows the growing code, so each pass reads one line fewer before the jumps; the
  // size a line kept from the pass before is still its own, not its neighbour's.
  const std::string body =
      "S:\nREPT 700 - (F - S)\nX = 0\nENDM\n"
      "JMP T1\nDB 125 DUP (0)\n"
      "JMP T2\nT1: DB 125 DUP (0)\n"
      "JMP T3\nT2: DB 125 DUP (0)\n"
      "JMP T4\nT3: DB 125 DUP (0)\n"
      "JMP T5\nT4: DB 128 DUP (0)\n"
      "T5:\nF: MOV AX, 1234h\nNOP\nINC AX";
  auto r = assemble(in_code_segment(body), "t.asm");
  ASSERT_TRUE(r.ok()) << first_error(r);
  const auto image = segment_bytes(r.module, 0);
  ASSERT_EQ(image.size(), 5u * 3u + 4u * 125u + 128u + 5u);
  for (std::size_t at = 0; at < 5 * 128; at += 128)
    EXPECT_EQ(hex({image.begin() + static_cast<std::ptrdiff_t>(at), image.begin() + static_cast<std::ptrdiff_t>(at) + 3}),
              "E9 80 00");
  EXPECT_EQ(hex({image.end() - 5, image.end()}), "B8 34 12 90 40");
}

TEST(Encoding, ConditionalJumpOutOfRangeIsAnError) {
  auto r = assemble(in_code_segment("JE L\nDB 130 DUP (0)\nL: NOP"), "t.asm");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.errors.front().to_string(), "t.asm(3,1): error: jump out of range by 3 bytes");
  r = assemble(in_code_segment("JMP SHORT L\nDB 128 DUP (0)\nL: NOP"), "t.asm");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.errors.front().message, "jump out of range by 1 byte");
}

TEST(Encoding, AnonymousLabels) {
  // @B is the last @@: label, @F the next one.
  EXPECT_EQ(bytes_of("@@: DEC CX\nJNZ @B\nJMP @F\nNOP\n@@: JMP @B"), "49 75 FD EB 01 90 EB FE");
  auto r = assemble(in_code_segment("JMP @B"), "t.asm");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.errors.front().message, "@B before any @@: label");
  r = assemble(in_code_segment("@@: NOP\nJMP @F"), "t.asm");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.errors.front().message, "@F after the last @@: label");
}

TEST(Encoding, ForwardReferencesSettle) {
  // A constant and a variable defined after their use (the variable, in the code
  // segment, is reached through CS), and a size that depends on a label difference.
  EXPECT_EQ(bytes_of("MOV BX, K\nADD BX, K\nMOV CX, V\nK EQU 5\nV DW 7"),
            "BB 05 00 83 C3 05 2E 8B 0E 00 00 07 00");
  EXPECT_EQ(bytes_of("ADD SI, E - S\nS: DB 3 DUP (1)\nE:"), "83 C6 03 01 01 01");
}

}  // namespace
