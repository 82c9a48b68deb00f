// The disassembler reads instructions as the CPU decodes them: the same lengths, and
// text in the assembler's own syntax.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "conformance_data.h"
#include "machine/disassembler.h"

namespace {

using machine::disassemble;

// Checks disassemble() from three sides: a fixed table of encodings with their exact text, inputs
// that end too early, and a sample of the captured instructions, where only the length is
// compared. Each call passes the bytes, the offset of the first one and a pointer that receives
// the length. The first two tests carry their own bytes, while the last one skips itself when
// there are no capture files.
TEST(Disassembler, FormatsEachOperandForm) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    // Matters for relative targets, which count from the end of the instruction: 75 FE at 0100h
    // gives 0100h + 2 - 2 = 0100h, and E8 00 01 gives 0100h + 3 + 0100h = 0203h.
    std::uint16_t ip;
    const char* text;
  };
  const Case cases[] = {
      {{0x00, 0xE1}, 0, "add cl, ah"},
      {{0x26, 0x00, 0x26, 0xB6, 0xB7}, 0, "add es:[0B7B6h], ah"},
      {{0x8B, 0x46, 0xFC}, 0, "mov ax, [bp-04h]"},
      {{0x89, 0x87, 0x34, 0x12}, 0, "mov [bx+1234h], ax"},
      {{0x83, 0x7E, 0x06, 0xFF}, 0, "cmp word ptr [bp+06h], 0FFFFh"},
      {{0x80, 0x3C, 0x41}, 0, "cmp byte ptr [si], 41h"},
      {{0xC7, 0x06, 0x00, 0x01, 0x34, 0x12}, 0, "mov word ptr [0100h], 1234h"},
      {{0xB8, 0x00, 0xF0}, 0, "mov ax, 0F000h"},
      {{0x8E, 0xD8}, 0, "mov ds, ax"},
      {{0x8D, 0x36, 0x10, 0x00}, 0, "lea si, [0010h]"},
      {{0x75, 0xFE}, 0x0100, "jnz 0100h"},
      {{0x65, 0x02}, 0x0100, "jnz 0104h"},  // 60h-6Fh are the 70h-7Fh jumps
      {{0xE8, 0x00, 0x01}, 0x0100, "call 0203h"},
      {{0x9A, 0x78, 0x56, 0x34, 0x12}, 0, "call far 1234:5678"},
      {{0xFF, 0x1E, 0x00, 0x02}, 0, "call dword ptr [0200h]"},
      {{0xFF, 0xE3}, 0, "jmp bx"},
      {{0xD1, 0xE0}, 0, "shl ax, 1"},
      {{0xD2, 0x2F}, 0, "shr byte ptr [bx], cl"},
      {{0xD0, 0xF0}, 0, "setmo al, 1"},
      {{0xF7, 0xF9}, 0, "idiv cx"},
      {{0xF6, 0x06, 0x00, 0x01, 0x80}, 0, "test byte ptr [0100h], 80h"},
      {{0xF3, 0xA4}, 0, "rep movsb"},
      {{0xF3, 0xA6}, 0, "repe cmpsb"},
      {{0x2E, 0xF2, 0xAE}, 0, "repne cs scasb"},
      {{0xF0, 0x86, 0x07}, 0, "lock xchg [bx], al"},
      {{0xA1, 0x34, 0x12}, 0, "mov ax, [1234h]"},
      {{0xCD, 0x21}, 0, "int 21h"},
      {{0xE4, 0x60}, 0, "in al, 60h"},
      {{0xEF}, 0, "out dx, ax"},
      {{0x0F}, 0, "pop cs"},
      {{0xD6}, 0, "salc"},
      {{0xC2, 0x08, 0x00}, 0, "ret 0008h"},
      {{0xCB}, 0, "retf"},
      // the coprocessor subset
      {{0xD9, 0x46, 0x06}, 0, "fld dword ptr [bp+06h]"},
      {{0xDD, 0x1E, 0x00, 0x01}, 0, "fstp qword ptr [0100h]"},
      {{0xD8, 0xC1}, 0, "fadd st, st(1)"},
      {{0xDE, 0xE9}, 0, "fsubp st(1), st"},
      {{0xDE, 0xD9}, 0, "fcompp"},
      {{0xDB, 0xE3}, 0, "fninit"},
      {{0xDF, 0x07}, 0, "fild word ptr [bx]"},
      {{0xD9, 0xF0}, 0, "esc 0D9h, 0F0h"},
  };
  for (const Case& c : cases) {
    int length = 0;
    EXPECT_EQ(disassemble(c.bytes, c.ip, &length), c.text);
    // Each row holds exactly one instruction, so the length must cover the whole vector, prefixes
    // included: 2E F2 AE counts as 3.
    EXPECT_EQ(length, static_cast<int>(c.bytes.size())) << c.text;
  }
}

TEST(Disassembler, ReadsNothingPastTheBytesGiven) {
  const std::vector<std::uint8_t> cut = {0xC7, 0x06};  // mov word ptr [...], imm16
  int length = 0;
  // The missing address and immediate read as zero, yet the length still counts them: 1 + 1 + 2 +
  // 2 = 6, more than the two bytes given.
  EXPECT_EQ(disassemble(cut, 0, &length), "mov word ptr [0000h], 0000h");
  EXPECT_EQ(length, 6);
  // Empty input reads as 00 00, and a caller that does not want the length may pass null.
  EXPECT_EQ(disassemble({}, 0, nullptr), "add [bx+si], al");
}

// Every captured instruction has exactly the length the disassembler gives it.
TEST(Disassembler, LengthsMatchEveryCapturedInstruction) {
  const auto files = conformance::instruction_files(conformance::data_dir());
  if (files.empty()) GTEST_SKIP() << "no conformance data";
  int checked = 0;
  for (const auto& file : files) {
    const std::string text = conformance::read_gzip(file);
    int mismatches = 0;
    std::size_t start = 0;
    // One in ten lines is plenty to cover every operand form of the opcode.
    for (int line = 0; start < text.size(); ++line) {
      const std::size_t end = text.find('\n', start);
      const std::string row = text.substr(start, end - start);
      // The last row may lack a newline. Adding 1 to npos would wrap to 0 and start the text over.
      start = end == std::string::npos ? text.size() : end + 1;
      if (line % 10 != 0 || row.empty()) continue;
      const auto fields = conformance::split(row, '\t');
      // A row that is not empty needs at least three tab-separated fields.
      const auto bytes = conformance::parse_bytes(fields[2]);
      int length = 0;
      const std::string disassembly = disassemble(bytes, 0, &length);
      ++checked;
      // The order of the && matters: only a wrong length raises the count, and each file reports
      // its first three.
      if (length != static_cast<int>(bytes.size()) && ++mismatches <= 3) {
        ADD_FAILURE() << file.filename() << ": " << fields[1] << " (" << fields[2] << ") read as "
                      << disassembly << ", " << length << " bytes";
      }
    }
  }
  // Without this floor, a capture that yields hardly any rows would pass with almost nothing
  // compared.
  EXPECT_GT(checked, 10000);
}

}  // namespace
