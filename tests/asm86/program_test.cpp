// Programs handed over taken apart: the same object as their source text, and faults
// shown at their line of that text.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "toolchain/asm86/program.h"
#include "toolchain/omf/omf.h"

namespace {

using toolchain::asm86::DataType;
using toolchain::asm86::ProgramLine;
using toolchain::asm86::ProgramOperand;
using toolchain::asm86::Register;
using toolchain::asm86::RegisterKind;
using Kind = ProgramOperand::Kind;

ProgramOperand reg(RegisterKind kind, int code) {
  ProgramOperand o;
  o.kind = Kind::kRegister;
  o.reg = Register{kind, code};
  return o;
}
ProgramOperand number(std::int64_t n, bool hex = false) {
  ProgramOperand o;
  o.kind = Kind::kNumber;
  o.number = n;
  o.hex = hex;
  return o;
}
ProgramOperand memory(DataType type, std::string symbol, std::int64_t disp, int base = -1, int index = -1,
                      int segment = -1) {
  ProgramOperand o;
  o.kind = Kind::kMemory;
  o.type = type;
  o.symbol = std::move(symbol);
  o.number = disp;
  o.base = base;
  o.index = index;
  o.brackets = base >= 0 || index >= 0;
  o.segment = segment;
  return o;
}
ProgramOperand symbolic(Kind kind, std::string symbol, std::int64_t disp = 0) {
  ProgramOperand o;
  o.kind = kind;
  o.symbol = std::move(symbol);
  o.number = disp;
  return o;
}
ProgramLine instruction(std::string mnemonic, std::vector<ProgramOperand> ops = {}, std::string prefix = "") {
  ProgramLine l;
  l.kind = ProgramLine::Kind::kInstruction;
  l.mnemonic = mnemonic;
  l.prefix = prefix;
  for (auto& o : ops) l.operands[l.operand_count++] = std::move(o);
  return l;
}

constexpr int kAx = 0, kCx = 1, kBx = 3, kBp = 5, kSi = 6, kEs = 0;

// Every kind of operand, forward and backward jumps of each reach, a FAR procedure's RET,
// and a size that changes after the first pass.
std::vector<ProgramLine> sample() {
  using RK = RegisterKind;
  ProgramOperand near_target = symbolic(Kind::kTarget, "FAR_AWAY");
  near_target.near_ptr = true;
  ProgramOperand short_target = symbolic(Kind::kTarget, "BACK");
  short_target.is_short = true;
  std::vector<ProgramLine> p = {
      ProgramLine::lines("_DATA SEGMENT WORD PUBLIC 'DATA'\nV DW 4 DUP (0)\nB DB 8 DUP (0)\n_DATA ENDS\n"
                         "DGROUP GROUP _DATA\nCODE SEGMENT BYTE PUBLIC 'CODE'\n"
                         "        ASSUME CS: CODE, DS: DGROUP\n        EXTRN FRTX:FAR\nP PROC FAR\n"),
      ProgramLine::label("BACK"),
      instruction("mov", {reg(RK::kWord, kAx), number(0xFCFF, true)}),
      // A constant defined further down: a byte in the first pass, a word in the next,
      // which moves everything after it.
      instruction("add", {reg(RK::kWord, kAx), memory(DataType::kNone, "LATER", 0)}),
      instruction("mov", {memory(DataType::kWord, "B", 6), number(-2)}),
      instruction("add", {memory(DataType::kNone, "V", 2), reg(RK::kWord, kAx)}),
      instruction("fld", {memory(DataType::kQword, "", -8, kBx, kSi, kEs)}),
      instruction("fld", {memory(DataType::kQword, "V", 4, -1, kSi)}),
      instruction("les", {reg(RK::kWord, kBx), memory(DataType::kDword, "", 14, kBp)}),
      instruction("fxch", {reg(RK::kStack, 2)}),
      instruction("mov", {reg(RK::kWord, kAx), symbolic(Kind::kOffset, "B", 3)}),
      instruction("mov", {reg(RK::kWord, kCx), symbolic(Kind::kSegment, "V")}),
      instruction("movsb", {}, "rep"),
      instruction("jne", {symbolic(Kind::kTarget, "AHEAD")}),
      instruction("jmp", {short_target}),
      instruction("jmp", {near_target}),
      instruction("call", {symbolic(Kind::kTarget, "FRTX")}),
      ProgramLine::label("AHEAD"),
      instruction("ret", {number(4)}),
      ProgramLine::lines("        DB 200 DUP (90h)\n"),
      ProgramLine::label("FAR_AWAY"),
      instruction("jmp", {symbolic(Kind::kTarget, "BACK")}),
      ProgramLine::lines("LATER EQU 1000\nP ENDP\nCODE ENDS\n        END\n"),
  };
  return p;
}

std::string text_of(const std::vector<ProgramLine>& p) {
  std::string text;
  for (const ProgramLine& l : p) text += toolchain::asm86::source_text(l);
  return text;
}

// The program assembled from its source text and taken apart: both without fault and the
// same object. The results, from the text first.
std::pair<toolchain::asm86::AssembleResult, toolchain::asm86::AssembleResult> expect_the_same_object(
    const std::vector<ProgramLine>& p) {
  const std::string text = text_of(p);
  auto from_text = toolchain::asm86::assemble(text, "P.ASM");
  auto direct = toolchain::asm86::assemble(p, "P.ASM");
  if (!from_text.ok()) ADD_FAILURE() << from_text.errors.front().with_source() << "\n" << text;
  else if (!direct.ok()) ADD_FAILURE() << direct.errors.front().with_source();
  else EXPECT_EQ(toolchain::omf::write_object(direct.module), toolchain::omf::write_object(from_text.module)) << text;
  return {std::move(from_text), std::move(direct)};
}

TEST(Asm86Program, GivesTheObjectOfItsSourceText) {
  const std::vector<ProgramLine> p = sample();
  expect_the_same_object(p);
  const std::string text = text_of(p);
  EXPECT_NE(text.find("        mov     ax, 0FCFFh\n"), std::string::npos) << text;
  EXPECT_NE(text.find("fld     QWORD PTR es:[bx+si-8]\n"), std::string::npos) << text;
}

// Instructions alike but for what their bytes or fixups depend on: the offset and
// segment of a variable, the segment register an ASSUME gives, a constant's size; and
// the same warning given twice.
TEST(Asm86Program, InstructionsOfOneShapeKeepTheirOwnBytesAndWarnings) {
  using RK = RegisterKind;
  const ProgramOperand ax = reg(RK::kWord, kAx);
  const std::vector<ProgramLine> p = {
      ProgramLine::lines("_DATA SEGMENT WORD PUBLIC 'DATA'\nV DW 4 DUP (0)\n_DATA ENDS\n"
                         "FAR_DATA SEGMENT WORD 'FAR_DATA'\nB DB 8 DUP (0)\nFAR_DATA ENDS\n"
                         "DGROUP GROUP _DATA\nCODE SEGMENT BYTE PUBLIC 'CODE'\n"
                         "        ASSUME CS: CODE, DS: DGROUP, ES: FAR_DATA\n"),
      instruction("mov", {ax, memory(DataType::kWord, "V", 2)}),
      instruction("mov", {ax, memory(DataType::kWord, "B", 6)}),
      instruction("mov", {ax, memory(DataType::kWord, "V", 4)}),
      instruction("mov", {ax, symbolic(Kind::kOffset, "V", 2)}),
      instruction("mov", {ax, symbolic(Kind::kOffset, "B", 2)}),
      instruction("add", {ax, number(5)}),
      instruction("add", {ax, number(500)}),
      instruction("push", {memory(DataType::kWord, "", 4, kBp)}),
      instruction("push", {memory(DataType::kWord, "", 400, kBp)}),
      instruction("mov", {ax, memory(DataType::kWord, "V", 70000)}),  // an offset past 16 bits
      instruction("mov", {reg(RK::kByte, kAx), number(-200)}),
      instruction("mov", {reg(RK::kByte, kAx), number(-200)}),
      ProgramLine::lines("        ASSUME DS: FAR_DATA, ES: DGROUP\n"),
      instruction("mov", {ax, memory(DataType::kWord, "V", 2)}),
      instruction("mov", {ax, memory(DataType::kWord, "B", 6)}),
      ProgramLine::lines("CODE ENDS\n        END\n"),
  };
  const auto faulty_text = toolchain::asm86::assemble(text_of(p), "P.ASM");
  const auto faulty = toolchain::asm86::assemble(p, "P.ASM");
  ASSERT_EQ(faulty_text.errors.size(), 1u) << text_of(p);
  ASSERT_EQ(faulty.errors.size(), 1u);
  EXPECT_EQ(faulty.errors[0].line, faulty_text.errors[0].line);
  EXPECT_EQ(faulty.errors[0].to_string(), "P.ASM(19): error: offset 70000 from its segment does not fit in 16 bits");
  // Without the faulty line, the object.
  std::vector<ProgramLine> good = p;
  good.erase(good.begin() + 10);
  const auto [from_text, direct] = expect_the_same_object(good);
  ASSERT_EQ(direct.warnings.size(), 2u);
  ASSERT_EQ(from_text.warnings.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {  // (a statement taken apart has no columns)
    EXPECT_EQ(direct.warnings[i].line, from_text.warnings[i].line);
    EXPECT_EQ(direct.warnings[i].message, from_text.warnings[i].message);
  }
}

// Instructions of the first pass given again in the second over bytes already there
// (ORG back into data): the bytes after them stay.
TEST(Asm86Program, BytesGivenAgainOverEarlierOnesKeepTheRest) {
  using RK = RegisterKind;
  const std::vector<ProgramLine> p = {
      ProgramLine::lines("CODE SEGMENT BYTE PUBLIC 'CODE'\n        ASSUME CS: CODE\n"),
      instruction("mov", {reg(RK::kWord, kAx), number(0x1234, true)}),
      instruction("mov", {reg(RK::kWord, kBx), number(0x5678, true)}),
      instruction("jmp", {symbolic(Kind::kTarget, "AHEAD")}),
      ProgramLine::lines("        DB 40 DUP (90h)\n        ORG 1\n"),
      instruction("inc", {reg(RK::kWord, kAx)}),
      instruction("inc", {reg(RK::kWord, kCx)}),
      ProgramLine::lines("        ORG 60\n"),
      ProgramLine::label("AHEAD"),
      instruction("inc", {reg(RK::kWord, kBx)}),
      ProgramLine::lines("CODE ENDS\n        END\n"),
  };
  expect_the_same_object(p);
}

TEST(Asm86Program, AFaultNamesItsLineOfTheSourceText) {
  struct Case {
    ProgramLine line;
    const char* error;
    const char* source;
  };
  const Case cases[] = {
      {instruction("mov", {memory(DataType::kWord, "NOWHERE", 6), number(1)}),
       "P.ASM(13): error: undefined symbol NOWHERE", "        mov     WORD PTR NOWHERE+6, 1"},
      {instruction("mov", {reg(RegisterKind::kWord, kAx), memory(DataType::kWord, "", 2, kCx)}),
       "P.ASM(13): error: only BX, BP, SI and DI can address memory", "        mov     ax, WORD PTR [cx+2]"},
  };
  for (const Case& c : cases) {
    std::vector<ProgramLine> p = sample();
    p[4] = c.line;
    auto direct = toolchain::asm86::assemble(p, "P.ASM");
    ASSERT_EQ(direct.errors.size(), 1u) << c.error;
    EXPECT_EQ(direct.errors[0].to_string(), c.error);
    EXPECT_EQ(direct.errors[0].source_line, c.source);
  }
}

// Calls alike but for their targets: a far or external target gives the same bytes
// wherever the call stands, a near label of the call's own segment its distance.
TEST(Asm86Program, CallsOfOneShapeKeepTheirOwnTargets) {
  const auto call = [](const char* target) {
    return instruction("call", {symbolic(Kind::kTarget, target)});
  };
  const std::vector<ProgramLine> p = {
      ProgramLine::lines("        EXTRN FX:FAR, NX:NEAR\nCODE SEGMENT BYTE PUBLIC 'CODE'\n"
                         "        ASSUME CS: CODE\nLOCALP PROC NEAR\n        ret\nLOCALP ENDP\n"
                         "FP PROC FAR\n        ret\nFP ENDP\n"),
      call("FX"),
      call("NX"),
      call("LOCALP"),
      call("FP"),
      call("NX"),
      call("LOCALP"),
      call("FX"),
      call("FP"),
      call("LOCALP"),
      ProgramLine::lines("CODE ENDS\n        END\n"),
  };
  expect_the_same_object(p);
}

// Instructions alike whose operands have no value in the first pass (jumps ahead, a
// constant defined further down): each is encoded once its values are known.
TEST(Asm86Program, InstructionsOfOneShapeAheadOfTheirValues) {
  using RK = RegisterKind;
  ProgramOperand near_ahead = symbolic(Kind::kTarget, "FAR_AHEAD");
  near_ahead.near_ptr = true;
  ProgramOperand short_ahead = symbolic(Kind::kTarget, "AHEAD");
  short_ahead.is_short = true;
  const std::vector<ProgramLine> p = {
      ProgramLine::lines("CODE SEGMENT BYTE PUBLIC 'CODE'\n        ASSUME CS: CODE\n"),
      instruction("jne", {symbolic(Kind::kTarget, "AHEAD")}),
      instruction("add", {reg(RK::kWord, kAx), memory(DataType::kNone, "LATER", 0)}),
      instruction("jne", {symbolic(Kind::kTarget, "FAR_AHEAD")}),
      instruction("jmp", {near_ahead}),
      instruction("jmp", {short_ahead}),
      instruction("add", {reg(RK::kWord, kAx), memory(DataType::kNone, "LATER", 0)}),
      instruction("jne", {symbolic(Kind::kTarget, "AHEAD")}),
      instruction("jmp", {near_ahead}),
      ProgramLine::label("AHEAD"),
      ProgramLine::lines("        DB 100 DUP (90h)\n"),
      ProgramLine::label("FAR_AHEAD"),
      ProgramLine::lines("LATER EQU 1000\nCODE ENDS\n        END\n"),
  };
  expect_the_same_object(p);
}

// A name is the same symbol in any case and at any length, with a lower-case letter
// anywhere in it; names that differ only in their middle letters stay apart.
TEST(Asm86Program, ANameIsFoundInAnyCase) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  std::vector<std::string> names;
  for (std::size_t n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 25})
    names.push_back(letters.substr(0, n));
  names.push_back("SAME_START$1_SAME_END_@");
  names.push_back("SAME_START$2_SAME_END_@");
  std::string data = "_DATA SEGMENT WORD PUBLIC 'DATA'\n";
  for (const std::string& name : names) data += name + " DW 0\n";
  std::vector<ProgramLine> p = {ProgramLine::lines(
      data + "_DATA ENDS\nCODE SEGMENT BYTE PUBLIC 'CODE'\n        ASSUME CS: CODE, DS: _DATA\n")};
  for (const std::string& name : names)
    for (std::size_t at : {std::size_t{0}, name.size() / 2, name.size() - 1}) {
      std::string written = name;
      if (written[at] >= 'A' && written[at] <= 'Z')
        written[at] = static_cast<char>(written[at] - 'A' + 'a');
      p.push_back(
          instruction("mov", {reg(RegisterKind::kWord, kAx), memory(DataType::kWord, written, 0)}));
    }
  // A label too, written in lower case and reached in upper case.
  p.push_back(ProgramLine::label("back_Here"));
  p.push_back(instruction("jmp", {symbolic(Kind::kTarget, "BACK_HERE")}));
  p.push_back(ProgramLine::lines("CODE ENDS\n        END\n"));
  expect_the_same_object(p);
}

// A mnemonic kept in the line reads back letter for letter at every length the line
// holds, and a longer word is cut to that length.
TEST(Asm86Program, AWordKeepsEveryLengthItHolds) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  for (std::size_t n = 0; n <= letters.size(); ++n) {
    const std::string_view written(letters.data(), n);
    const toolchain::asm86::Word w(written);
    EXPECT_EQ(w.view(), written.substr(0, toolchain::asm86::Word::kCapacity)) << n;
  }
  EXPECT_TRUE(toolchain::asm86::Word("jmp") == "jmp");
  EXPECT_FALSE(toolchain::asm86::Word("jmp") == "jm");
  EXPECT_FALSE(toolchain::asm86::Word("jm") == "jmp");
}

}  // namespace
