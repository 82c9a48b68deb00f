// The code generator's instructions built from their parts against the same
// instructions written as text and read by instruction_line: the same line, field for
// field, for every shape of memory operand, and text where the reader makes text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolchain/asm86/program.h"
#include "toolchain/fortran86/operands.h"

namespace {

using namespace toolchain::fortran86;
using toolchain::asm86::ProgramLine;
using toolchain::asm86::ProgramOperand;

void expect_same_operand(const ProgramOperand& built, const ProgramOperand& read, const std::string& text) {
  EXPECT_EQ(built.kind, read.kind) << text;
  EXPECT_EQ(built.reg.kind, read.reg.kind) << text;
  EXPECT_EQ(built.reg.code, read.reg.code) << text;
  EXPECT_EQ(built.number, read.number) << text;
  EXPECT_EQ(built.symbol, read.symbol) << text;
  EXPECT_EQ(built.base, read.base) << text;
  EXPECT_EQ(built.index, read.index) << text;
  EXPECT_EQ(built.segment, read.segment) << text;
  EXPECT_EQ(built.brackets, read.brackets) << text;
  EXPECT_EQ(built.type, read.type) << text;
  EXPECT_EQ(built.hex, read.hex) << text;
  EXPECT_EQ(built.is_short, read.is_short) << text;
  EXPECT_EQ(built.near_ptr, read.near_ptr) << text;
}

// `text` as the generator writes it, against the parts; returns whether the line is an
// instruction.
bool expect_same(const std::string& text, std::string_view mnemonic, const Arg& a, const Arg& b = {}) {
  Code built, read;
  instruction_line(mnemonic, a, b, "why", built);
  instruction_line(text, "why", read);
  EXPECT_EQ(built.size(), 1u);
  EXPECT_EQ(read.size(), 1u);
  if (built.size() != 1 || read.size() != 1) return false;
  const ProgramLine& x = built[0];
  const ProgramLine& y = read[0];
  EXPECT_EQ(x.kind, y.kind) << text;
  EXPECT_EQ(x.mnemonic.view(), y.mnemonic.view()) << text;
  EXPECT_EQ(x.prefix.view(), y.prefix.view()) << text;
  EXPECT_EQ(x.text, y.text) << text;
  EXPECT_EQ(x.operand_count, y.operand_count) << text;
  for (int i = 0; i < 2; ++i) expect_same_operand(x.operands[i], y.operands[i], text);
  return y.kind == ProgramLine::Kind::kInstruction;
}

Mem mem(bool es, bool bx, bool si, std::string_view sym, std::int64_t disp) {
  Mem m;
  m.es = es;
  m.bx = bx;
  m.si = si;
  m.name(sym);
  m.disp = disp;
  return m;
}

TEST(GeneratorOperands, EveryMemoryShapeIsTheOperandItsTextReadsAs) {
  const std::vector<Mem> shapes = {
      mem(false, false, false, "S1$T", 0),  mem(false, false, false, "S1$T", 6),
      mem(false, true, false, "S1$T", -2),  mem(false, false, true, "A$COMMON", -8),
      mem(true, false, false, "", 0),       mem(true, false, false, "", 10),
      mem(true, false, true, "", -8),       mem(true, false, false, "S1$K2", 0),
      mem(true, false, true, "S1$T", 4),    mem(false, true, true, "S1$T", 2),  // SI not shown
      mem(false, true, false, "", 4),       mem(false, false, true, "", 0),     // no operand: text
      mem(false, false, false, "", 4),      mem(false, false, false, "A B", 0),
  };
  int instructions = 0, texts = 0;
  for (const Mem& m : shapes)
    for (std::int64_t extra : {0, 2, -6}) {
      for (std::string type : {"", "BYTE PTR", "WORD PTR", "DWORD PTR", "QWORD PTR", "TBYTE PTR"}) {
        const std::string shown = type.empty() ? m.at(extra) : type + " " + m.at(extra);
        (expect_same("fld     " + shown, "fld", typed(m, type, extra)) ? instructions : texts)++;
      }
      expect_same("mov     ax, " + m.w(extra), "mov", reg("ax"), word(m, extra));
      expect_same("mov     " + m.w(extra) + ", -1", "mov", word(m, extra), imm(-1));
      expect_same("lea     ax, " + m.at(extra), "lea", reg("ax"), at(m, extra));
      expect_same("mov     ax, OFFSET " + m.at(extra), "mov", reg("ax"), offset(m, extra));
      expect_same("mov     " + m.w() + ", OFFSET " + m.at(extra), "mov", word(m), offset(m, extra));
    }
  // Both roads are taken: the table is no help if every case lands on one.
  EXPECT_GT(instructions, 0);
  EXPECT_GT(texts, 0);
}

TEST(GeneratorOperands, RegistersNumbersAndLabels) {
  EXPECT_TRUE(expect_same("push    ax", "push", reg("ax")));
  EXPECT_TRUE(expect_same("mov     dx, es", "mov", reg("dx"), reg("es")));
  EXPECT_TRUE(expect_same("xor     ah, ah", "xor", reg("ah"), reg("ah")));
  EXPECT_TRUE(expect_same("fmul    st(1), st", "fmul", reg("st(1)"), reg("st")));
  EXPECT_TRUE(expect_same("mov     ax, -32768", "mov", reg("ax"), imm(-32768)));
  EXPECT_TRUE(expect_same("mov     cx, 0", "mov", reg("cx"), imm(0)));
  EXPECT_TRUE(expect_same("and     ax, 0FCFFh", "and", reg("ax"), hex(0xFCFF)));
  EXPECT_TRUE(expect_same("or      ax, 0300h", "or", reg("ax"), hex(0x300)));
  EXPECT_TRUE(expect_same("cwd", "cwd", none()));
  EXPECT_TRUE(expect_same("les     bx, DWORD PTR [bp+14]", "les", reg("bx"), frame_at(14, "DWORD PTR")));
  EXPECT_TRUE(expect_same("mov     di, [bp+6]", "mov", reg("di"), frame_at(6)));
  // Beside an operand of no form, the text these write reads back as them.
  EXPECT_TRUE(expect_same("mov     xx, 0FCFFh", "mov", reg("xx"), hex(0xFCFF)));
  EXPECT_TRUE(expect_same("mov     WORD PTR [bp+10], xx", "mov", frame_at(10, "WORD PTR"), reg("xx")));
  EXPECT_TRUE(expect_same("jmp     S1$3", "jmp", jump_to("S1$3")));
  EXPECT_TRUE(expect_same("call    FRTCMOV", "call", jump_to("FRTCMOV")));
  EXPECT_TRUE(expect_same("loop    S1@10", "loop", jump_to("S1@10")));
  // Beyond what the reader takes: the line is text in both.
  EXPECT_FALSE(expect_same("mov     ax, 1000000000000000000", "mov", reg("ax"), imm(1000000000000000000)));
  EXPECT_FALSE(expect_same("jmp     S1 3", "jmp", jump_to("S1 3")));
  // No register: read as memory of that name, on either road.
  EXPECT_TRUE(expect_same("push    xx", "push", reg("xx")));
}

}  // namespace
