// The text of each operand form of the opcode table, each addressing mode, the prefixes,
// the coprocessor subset and the encodings outside it, and the registers line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/disassembler.h"

namespace {

using machine::disassemble;

struct Case {
  std::vector<std::uint8_t> bytes;
  const char* text;
};

// Every case is disassembled at offset 100h; each must use all of its bytes.
void expect_texts(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const machine::Disassembly d = disassemble(c.bytes, 0x100);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.length, static_cast<int>(c.bytes.size())) << c.text;
  }
}

TEST(DisassemblerText, AddressingModes) {
  expect_texts({
      {{0x8B, 0x00}, "mov ax, word ptr [bx+si]"},
      {{0x8B, 0x01}, "mov ax, word ptr [bx+di]"},
      {{0x8B, 0x02}, "mov ax, word ptr [bp+si]"},
      {{0x8B, 0x03}, "mov ax, word ptr [bp+di]"},
      {{0x8B, 0x04}, "mov ax, word ptr [si]"},
      {{0x8B, 0x05}, "mov ax, word ptr [di]"},
      {{0x8B, 0x06, 0x34, 0x12}, "mov ax, word ptr [1234h]"},
      {{0x8B, 0x07}, "mov ax, word ptr [bx]"},
      {{0x8B, 0x40, 0x12}, "mov ax, word ptr [bx+si+12h]"},
      {{0x8B, 0x46, 0x00}, "mov ax, word ptr [bp+0]"},
      {{0x8B, 0x47, 0xFE}, "mov ax, word ptr [bx-2]"},
      {{0x8B, 0x43, 0x80}, "mov ax, word ptr [bp+di-80h]"},
      {{0x8B, 0x84, 0x34, 0x12}, "mov ax, word ptr [si+1234h]"},
      {{0x8B, 0x86, 0xFE, 0xFF}, "mov ax, word ptr [bp-2]"},
      {{0x8B, 0x85, 0x00, 0x80}, "mov ax, word ptr [di-8000h]"},
      {{0x8B, 0xC3}, "mov ax, bx"},
      {{0x8A, 0xE7}, "mov ah, bh"},
      {{0x8A, 0x4F, 0x0A}, "mov cl, byte ptr [bx+0Ah]"},
      {{0x26, 0x8B, 0x07}, "mov ax, word ptr es:[bx]"},
      {{0x36, 0x8B, 0x06, 0x34, 0x12}, "mov ax, word ptr ss:[1234h]"},
      {{0x2E, 0x8B, 0x56, 0x04}, "mov dx, word ptr cs:[bp+4]"},
  });
}

TEST(DisassemblerText, OperandFormsOfTheOpcodeTable) {
  expect_texts({
      // operands through ModRM, both directions and widths
      {{0x00, 0xD8}, "add al, bl"},
      {{0x01, 0x07}, "add word ptr [bx], ax"},
      {{0x2A, 0x07}, "sub al, byte ptr [bx]"},
      {{0x33, 0xC1}, "xor ax, cx"},
      {{0x86, 0x27}, "xchg byte ptr [bx], ah"},
      {{0x87, 0xD9}, "xchg bx, cx"},  // two registers: the reg field first
      {{0x85, 0xF6}, "test si, si"},
      // accumulator and immediate
      {{0x04, 0x12}, "add al, 12h"},
      {{0x3D, 0xFE, 0xFF}, "cmp ax, 0FFFEh"},
      {{0xA8, 0x80}, "test al, 80h"},
      // registers in the opcode
      {{0x06}, "push es"},
      {{0x0F}, "pop cs"},
      {{0x1F}, "pop ds"},
      {{0x40}, "inc ax"},
      {{0x4F}, "dec di"},
      {{0x54}, "push sp"},
      {{0x5D}, "pop bp"},
      {{0x93}, "xchg ax, bx"},
      {{0xB4, 0x4C}, "mov ah, 4Ch"},
      {{0xBB, 0x34, 0x12}, "mov bx, 1234h"},
      // no operands
      {{0x90}, "nop"},
      {{0x27}, "daa"},
      {{0x98}, "cbw"},
      {{0x9B}, "wait"},
      {{0x9C}, "pushf"},
      {{0xA5}, "movsw"},
      {{0xAE}, "scasb"},
      {{0xD6}, "salc"},
      {{0xD7}, "xlat"},
      {{0xF4}, "hlt"},
      // group 1, the 82h alias and the sign-extended byte of 83h
      {{0x80, 0xC8, 0x12}, "or al, 12h"},
      {{0x82, 0x3F, 0x12}, "cmp byte ptr [bx], 12h"},
      {{0x81, 0x2F, 0x34, 0x12}, "sub word ptr [bx], 1234h"},
      {{0x83, 0xC4, 0xFE}, "add sp, 0FFFEh"},
      {{0x83, 0x56, 0x02, 0x05}, "adc word ptr [bp+2], 5"},
      // segment registers, whose reg field 4-7 names ES-DS again
      {{0x8C, 0xD8}, "mov ax, ds"},
      {{0x8C, 0xE0}, "mov ax, es"},
      {{0x8E, 0xD0}, "mov ss, ax"},
      {{0x8E, 0x0F}, "mov cs, word ptr [bx]"},
      // addresses and far pointers
      {{0x8D, 0x42, 0xFE}, "lea ax, [bp+si-2]"},
      {{0x26, 0x8D, 0x07}, "lea ax, es:[bx]"},
      {{0x8D, 0xC1}, "lea ax, cx"},
      {{0xC4, 0x5E, 0x04}, "les bx, dword ptr [bp+4]"},
      {{0xC5, 0x36, 0x34, 0x12}, "lds si, dword ptr [1234h]"},
      {{0x8F, 0x06, 0x34, 0x12}, "pop word ptr [1234h]"},
      {{0x8F, 0xC1}, "pop cx"},
      {{0x9A, 0x78, 0x56, 0x34, 0x12}, "call 1234h:5678h"},
      {{0xEA, 0x00, 0x00, 0xFF, 0xFF}, "jmp 0FFFFh:0"},
      // the accumulator and a direct address
      {{0xA0, 0x34, 0x12}, "mov al, byte ptr [1234h]"},
      {{0xA1, 0x00, 0x00}, "mov ax, word ptr [0]"},
      {{0xA2, 0x34, 0x12}, "mov byte ptr [1234h], al"},
      {{0x26, 0xA3, 0x34, 0x12}, "mov word ptr es:[1234h], ax"},
      // returns, with the aliases C0h, C1h, C8h and C9h
      {{0xC2, 0x04, 0x00}, "ret 4"},
      {{0xC0, 0x06, 0x00}, "ret 6"},
      {{0xC1}, "ret"},
      {{0xCA, 0x10, 0x00}, "retf 10h"},
      {{0xC8, 0x02, 0x00}, "retf 2"},
      {{0xC9}, "retf"},
      {{0xCC}, "int3"},
      {{0xCD, 0x21}, "int 21h"},
      {{0xCF}, "iret"},
      {{0xD4, 0x0A}, "aam 0Ah"},
      {{0xD5, 0x07}, "aad 7"},
      // immediate to memory
      {{0xC6, 0x07, 0x12}, "mov byte ptr [bx], 12h"},
      {{0xC7, 0x06, 0x34, 0x12, 0x78, 0x56}, "mov word ptr [1234h], 5678h"},
      {{0xC7, 0xC0, 0x01, 0x00}, "mov ax, 1"},
      // shifts and rotates by reg field, the undocumented setmo included
      {{0xD0, 0xE0}, "shl al, 1"},
      {{0xD1, 0xF8}, "sar ax, 1"},
      {{0xD1, 0xD2}, "rcl dx, 1"},
      {{0xD2, 0xF0}, "setmo al, cl"},
      {{0xD1, 0x37}, "setmo word ptr [bx], 1"},
      {{0xD3, 0x0F}, "ror word ptr [bx], cl"},
      // ports
      {{0xE4, 0x60}, "in al, 60h"},
      {{0xE5, 0x40}, "in ax, 40h"},
      {{0xE6, 0x20}, "out 20h, al"},
      {{0xE7, 0x42}, "out 42h, ax"},
      {{0xEC}, "in al, dx"},
      {{0xED}, "in ax, dx"},
      {{0xEE}, "out dx, al"},
      {{0xEF}, "out dx, ax"},
      // group 3, with the test alias at reg 1
      {{0xF6, 0x07, 0x12}, "test byte ptr [bx], 12h"},
      {{0xF6, 0xC8, 0x12}, "test al, 12h"},
      {{0xF7, 0xC3, 0x34, 0x12}, "test bx, 1234h"},
      {{0xF6, 0xD4}, "not ah"},
      {{0xF7, 0xD8}, "neg ax"},
      {{0xF7, 0x66, 0x04}, "mul word ptr [bp+4]"},
      {{0xF7, 0x2F}, "imul word ptr [bx]"},
      {{0xF6, 0xF3}, "div bl"},
      {{0xF7, 0xF9}, "idiv cx"},
      // groups 4 and 5: FEh runs all of FFh on bytes
      {{0xFE, 0xC0}, "inc al"},
      {{0xFE, 0x0F}, "dec byte ptr [bx]"},
      {{0xFE, 0x17}, "call byte ptr [bx]"},
      {{0xFE, 0x1F}, "call far byte ptr [bx]"},
      {{0xFE, 0xE1}, "jmp cl"},
      {{0xFE, 0xF0}, "push al"},
      {{0xFF, 0x07}, "inc word ptr [bx]"},
      {{0xFF, 0xCE}, "dec si"},
      {{0xFF, 0xD3}, "call bx"},
      {{0xFF, 0x1E, 0x34, 0x12}, "call dword ptr [1234h]"},
      {{0xFF, 0x67, 0x02}, "jmp word ptr [bx+2]"},
      {{0xFF, 0x2F}, "jmp dword ptr [bx]"},
      {{0xFF, 0xD8}, "call far ax"},
      {{0xFF, 0x36, 0x34, 0x12}, "push word ptr [1234h]"},
      {{0xFF, 0xF8}, "push ax"},
  });
}

TEST(DisassemblerText, RelativeJumpsShowTheirTarget) {
  struct Jump {
    std::vector<std::uint8_t> bytes;
    std::uint16_t ip;
    const char* text;
  };
  const Jump jumps[] = {
      {{0x74, 0xFE}, 0x100, "jz 100h"},
      {{0x7F, 0x10}, 0x100, "jg 112h"},
      {{0x60, 0x05}, 0x100, "jo 107h"},  // 60h-6Fh decode as 70h-7Fh
      {{0x6D, 0x00}, 0x100, "jnl 102h"},
      {{0xEB, 0x80}, 0x100, "jmp 82h"},
      {{0xE2, 0xFC}, 0x200, "loop 1FEh"},
      {{0xE0, 0x02}, 0x200, "loopnz 204h"},
      {{0xE3, 0x00}, 0x200, "jcxz 202h"},
      {{0xE8, 0xFD, 0xFF}, 0x100, "call 100h"},
      {{0xE9, 0x00, 0x80}, 0x100, "jmp 8103h"},
      {{0xE9, 0x20, 0x00}, 0xFFF0, "jmp 13h"},  // the offset wraps inside the segment
      {{0x2E, 0x75, 0x00}, 0x100, "cs jnz 103h"},  // prefixes count towards the target
  };
  for (const Jump& j : jumps) {
    const machine::Disassembly d = disassemble(j.bytes, j.ip);
    EXPECT_EQ(d.text, j.text);
    EXPECT_EQ(d.length, static_cast<int>(j.bytes.size())) << j.text;
  }
}

TEST(DisassemblerText, Prefixes) {
  expect_texts({
      {{0xF3, 0xA4}, "rep movsb"},
      {{0xF3, 0xAB}, "rep stosw"},
      {{0xF3, 0xA6}, "repz cmpsb"},
      {{0xF3, 0xAF}, "repz scasw"},
      {{0xF2, 0xAE}, "repnz scasb"},
      {{0xF0, 0x01, 0x07}, "lock add word ptr [bx], ax"},
      {{0xF1, 0x90}, "lock nop"},
      {{0xF3, 0xF7, 0xE3}, "rep mul bx"},
      // an override goes into the operand that honours it, the last one winning
      {{0x2E, 0xA4}, "movs byte ptr es:[di], byte ptr cs:[si]"},
      {{0xF3, 0x26, 0xA5}, "rep movs word ptr es:[di], word ptr es:[si]"},
      {{0x36, 0xA7}, "cmps word ptr ss:[si], word ptr es:[di]"},
      {{0x26, 0xAC}, "lods byte ptr es:[si]"},
      {{0x2E, 0xD7}, "xlat byte ptr cs:[bx]"},
      {{0x26, 0x2E, 0x8B, 0x07}, "es mov ax, word ptr cs:[bx]"},
      // and stands as a word where nothing takes it
      {{0x26, 0x90}, "es nop"},
      {{0x2E, 0xAA}, "cs stosb"},
      {{0x3E, 0xF3, 0xAE}, "ds repz scasb"},
  });
}

TEST(DisassemblerText, PrefixLimitOfTheCpu) {
  std::vector<std::uint8_t> bytes(16, 0x26);
  bytes.push_back(0x90);
  std::string sixteen;
  for (int k = 0; k < 16; ++k) sixteen += "es ";
  machine::Disassembly d = disassemble(bytes, 0);
  EXPECT_EQ(d.length, 17);
  EXPECT_EQ(d.text, sixteen + "nop");

  // A seventeenth prefix starts the next instruction: the sixteen stand alone.
  bytes.insert(bytes.begin(), 0xF3);
  d = disassemble(bytes, 0);
  EXPECT_EQ(d.length, 16);
  EXPECT_EQ(d.text, "rep es es es es es es es es es es es es es es es");
}

TEST(DisassemblerText, CoprocessorTransfersArithmeticAndControl) {
  expect_texts({
      {{0xD8, 0x07}, "fadd dword ptr [bx]"},
      {{0xD8, 0x4E, 0x04}, "fmul dword ptr [bp+4]"},
      {{0xD8, 0x17}, "fcom dword ptr [bx]"},
      {{0xD8, 0x1F}, "fcomp dword ptr [bx]"},
      {{0xD8, 0x27}, "fsub dword ptr [bx]"},
      {{0xD8, 0x2F}, "fsubr dword ptr [bx]"},
      {{0xD8, 0x37}, "fdiv dword ptr [bx]"},
      {{0xD8, 0x3F}, "fdivr dword ptr [bx]"},
      {{0xD8, 0xC1}, "fadd st, st(1)"},
      {{0xD8, 0xCA}, "fmul st, st(2)"},
      {{0xD8, 0xD1}, "fcom st(1)"},
      {{0xD8, 0xD9}, "fcomp st(1)"},
      {{0xD8, 0xE3}, "fsub st, st(3)"},
      {{0xD8, 0xEC}, "fsubr st, st(4)"},
      {{0xD8, 0xF5}, "fdiv st, st(5)"},
      {{0xD8, 0xFF}, "fdivr st, st(7)"},
      {{0xD9, 0x06, 0x34, 0x12}, "fld dword ptr [1234h]"},
      {{0xD9, 0x17}, "fst dword ptr [bx]"},
      {{0xD9, 0x1F}, "fstp dword ptr [bx]"},
      {{0xD9, 0x2F}, "fldcw word ptr [bx]"},
      {{0xD9, 0x3F}, "fnstcw word ptr [bx]"},
      {{0xD9, 0xC0}, "fld st(0)"},
      {{0xD9, 0xC9}, "fxch st(1)"},
      {{0xD9, 0xE0}, "fchs"},
      {{0xD9, 0xE1}, "fabs"},
      {{0xD9, 0xE4}, "ftst"},
      {{0xD9, 0xE8}, "fld1"},
      {{0xD9, 0xEE}, "fldz"},
      {{0xDB, 0x07}, "fild dword ptr [bx]"},
      {{0xDB, 0x17}, "fist dword ptr [bx]"},
      {{0xDB, 0x1F}, "fistp dword ptr [bx]"},
      {{0xDB, 0x2F}, "fld tbyte ptr [bx]"},
      {{0xDB, 0x3F}, "fstp tbyte ptr [bx]"},
      {{0xDB, 0xE2}, "fnclex"},
      {{0xDB, 0xE3}, "fninit"},
      {{0xDC, 0x07}, "fadd qword ptr [bx]"},
      {{0xDC, 0x1F}, "fcomp qword ptr [bx]"},
      {{0xDC, 0x3F}, "fdivr qword ptr [bx]"},
      {{0xDC, 0xC1}, "fadd st(1), st"},
      {{0xDC, 0xC9}, "fmul st(1), st"},
      {{0xDC, 0xE1}, "fsubr st(1), st"},
      {{0xDC, 0xE9}, "fsub st(1), st"},
      {{0xDC, 0xF1}, "fdivr st(1), st"},
      {{0xDC, 0xF9}, "fdiv st(1), st"},
      {{0xDD, 0x07}, "fld qword ptr [bx]"},
      {{0xDD, 0x17}, "fst qword ptr [bx]"},
      {{0xDD, 0x5E, 0xF8}, "fstp qword ptr [bp-8]"},
      {{0xDD, 0x3E, 0x34, 0x12}, "fnstsw word ptr [1234h]"},
      {{0xDD, 0xD1}, "fst st(1)"},
      {{0xDD, 0xD9}, "fstp st(1)"},
      {{0xDE, 0xC1}, "faddp st(1), st"},
      {{0xDE, 0xC9}, "fmulp st(1), st"},
      {{0xDE, 0xD9}, "fcompp"},
      {{0xDE, 0xE1}, "fsubrp st(1), st"},
      {{0xDE, 0xE9}, "fsubp st(1), st"},
      {{0xDE, 0xF2}, "fdivrp st(2), st"},
      {{0xDE, 0xF9}, "fdivp st(1), st"},
      {{0xDF, 0x07}, "fild word ptr [bx]"},
      {{0xDF, 0x17}, "fist word ptr [bx]"},
      {{0xDF, 0x1F}, "fistp word ptr [bx]"},
      {{0x26, 0xDD, 0x1F}, "fstp qword ptr es:[bx]"},
  });
}

TEST(DisassemblerText, TheRestOfThe8087) {
  expect_texts({
      // transfers: integers, packed decimals, long integers, ffree
      {{0xDF, 0x27}, "fbld tbyte ptr [bx]"},
      {{0xDF, 0x37}, "fbstp tbyte ptr [bx]"},
      {{0x26, 0xDF, 0x2F}, "fild qword ptr es:[bx]"},
      {{0xDF, 0x3F}, "fistp qword ptr [bx]"},
      {{0xDD, 0xC1}, "ffree st(1)"},
      // integer arithmetic and compares, word and short integers
      {{0xDA, 0x06, 0x34, 0x12}, "fiadd dword ptr [1234h]"},
      {{0xDA, 0x0F}, "fimul dword ptr [bx]"},
      {{0xDA, 0x17}, "ficom dword ptr [bx]"},
      {{0xDA, 0x1F}, "ficomp dword ptr [bx]"},
      {{0xDE, 0x87, 0x00, 0x01}, "fiadd word ptr [bx+100h]"},
      {{0xDE, 0x27}, "fisub word ptr [bx]"},
      {{0xDE, 0x2F}, "fisubr word ptr [bx]"},
      {{0xDE, 0x37}, "fidiv word ptr [bx]"},
      {{0xDE, 0x3F}, "fidivr word ptr [bx]"},
      // operations on the stack top, constants, transcendental
      {{0xD9, 0xD0}, "fnop"},
      {{0xD9, 0xE5}, "fxam"},
      {{0xD9, 0xE9}, "fldl2t"},
      {{0xD9, 0xEA}, "fldl2e"},
      {{0xD9, 0xEB}, "fldpi"},
      {{0xD9, 0xEC}, "fldlg2"},
      {{0xD9, 0xED}, "fldln2"},
      {{0xD9, 0xF0}, "f2xm1"},
      {{0xD9, 0xF1}, "fyl2x"},
      {{0xD9, 0xF2}, "fptan"},
      {{0xD9, 0xF3}, "fpatan"},
      {{0xD9, 0xF4}, "fxtract"},
      {{0xD9, 0xF6}, "fdecstp"},
      {{0xD9, 0xF7}, "fincstp"},
      {{0xD9, 0xF8}, "fprem"},
      {{0xD9, 0xF9}, "fyl2xp1"},
      {{0xD9, 0xFA}, "fsqrt"},
      {{0xD9, 0xFC}, "frndint"},
      {{0xD9, 0xFD}, "fscale"},
      // control: the no-wait forms, environment and state without a size
      {{0xDB, 0xE0}, "fneni"},
      {{0xDB, 0xE1}, "fndisi"},
      {{0xD9, 0x27}, "fldenv [bx]"},
      {{0xD9, 0x76, 0xF2}, "fnstenv [bp-0Eh]"},
      {{0xDD, 0x27}, "frstor [bx]"},
      {{0x2E, 0xDD, 0x37}, "fnsave cs:[bx]"},
  });
}

TEST(DisassemblerText, EscapesOutsideThe8087ShowTheirBytes) {
  expect_texts({
      {{0xD9, 0xD1}, "esc 0D9h, 0D1h"},               // only rm 0 is fnop
      {{0xDC, 0xD1}, "esc 0DCh, 0D1h"},               // no compare to st(i)
      {{0xDE, 0xD1}, "esc 0DEh, 0D1h"},
      {{0xDD, 0xC9}, "esc 0DDh, 0C9h"},
      {{0xDB, 0xE4}, "esc 0DBh, 0E4h"},               // a later coprocessor's
      {{0xDF, 0xE0}, "esc 0DFh, 0E0h"},               // no status word to AX
      {{0xDA, 0xC1}, "esc 0DAh, 0C1h"},
      {{0xD9, 0x0F}, "esc 0D9h, 0Fh, [bx]"},
      {{0xDB, 0x26, 0x34, 0x12}, "esc 0DBh, 26h, [1234h]"},
      {{0xDD, 0xAF, 0x00, 0x01}, "esc 0DDh, 0AFh, [bx+100h]"},
      {{0x26, 0xDB, 0x37}, "esc 0DBh, 37h, es:[bx]"},
  });
}

TEST(DisassemblerText, BytesThatEndTooSoon) {
  expect_texts({
      {{0x8B}, "db 8Bh"},
      {{0xE8, 0x00}, "db 0E8h, 0"},
      {{0x26}, "db 26h"},
      {{0x8B, 0x87, 0x34}, "db 8Bh, 87h, 34h"},
      {{0xC7, 0x06, 0x34, 0x12, 0x78}, "db 0C7h, 6, 34h, 12h, 78h"},
  });
  const machine::Disassembly none = disassemble({}, 0);
  EXPECT_EQ(none.text, "");
  EXPECT_EQ(none.length, 0);
}

TEST(DisassemblerText, MachineMemoryWrapsInsideTheSegment) {
  machine::Machine m;
  const std::uint16_t cs = 0x1000;
  m.write_byte(machine::physical(cs, 0xFFFE), 0x8B);
  m.write_byte(machine::physical(cs, 0xFFFF), 0x87);
  m.write_byte(machine::physical(cs, 0x0000), 0x34);
  m.write_byte(machine::physical(cs, 0x0001), 0x12);
  m.write_byte(machine::physical(0x2000, 0x0000), 0xCC);  // where no wrap would read on
  const machine::Disassembly d = disassemble(m, cs, 0xFFFE);
  EXPECT_EQ(d.text, "mov ax, word ptr [bx+1234h]");
  EXPECT_EQ(d.length, 4);
}

TEST(FormatRegisters, EveryRegisterAndEachFlagByLetter) {
  machine::Registers r;
  r.ax = 0x1234; r.bx = 0xABCD; r.cx = 0x0001; r.dx = 0xFFFF;
  r.sp = 0xFFFE; r.bp = 0x0100; r.si = 0x0200; r.di = 0x0300;
  r.ds = 0x0B70; r.es = 0x0B71; r.ss = 0x0B72; r.cs = 0x0B73; r.ip = 0x0010;
  r.flags = 0xF002 | machine::flag::kOverflow | machine::flag::kZero | machine::flag::kCarry;
  EXPECT_EQ(machine::format_registers(r),
            "AX=1234 BX=ABCD CX=0001 DX=FFFF SP=FFFE BP=0100 SI=0200 DI=0300 "
            "DS=0B70 ES=0B71 SS=0B72 CS=0B73 IP=0010 O----Z--C");
  const auto flags = [&] {
    const std::string line = machine::format_registers(r);
    return line.substr(line.size() - 10);
  };
  r.flags = 0xFFD7;  // all nine
  EXPECT_EQ(flags(), " ODITSZAPC");
  r.flags = 0xF002;
  EXPECT_EQ(flags(), " ---------");
}

}  // namespace
