// The 8086 opcode map as data: one named row per first byte, shared by execution (which
// reads from it whether a ModRM byte follows) and by the disassembler (which formats the
// operands from the row's form). The rows are checked against their opcodes when this
// header is compiled.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace machine::decode {

// How the bytes after the opcode are laid out. E = ModRM register or memory operand,
// G = ModRM register, S = segment register in the reg field, b = byte, w = word.
enum class Form : std::uint8_t {
  kNone,        // no operand bytes
  kPrefix,      // a prefix byte: segment override, LOCK, REP
  kEbGb, kEwGw, kGbEb, kGwEw,
  kAlIb, kAxIw,
  kSegment,     // PUSH/POP of the segment register in bits 3-4
  kReg16,       // the word register in bits 0-2
  kXchgAx,      // XCHG AX with the word register in bits 0-2
  kRel8, kRel16,
  kGroup1EbIb, kGroup1EwIw, kGroup1EwIb,  // 80h/82h, 81h, 83h: operation in reg field
  kEwSw, kSwEw,
  kGwM,         // LEA, LES, LDS: register and a memory operand
  kEw,          // POP r/m
  kFarPointer,  // offset word, then segment word
  kAlMoffs, kAxMoffs, kMoffsAl, kMoffsAx,
  kReg8Ib, kReg16Iw,
  kIw,          // RET imm16
  kIb,          // INT imm8, AAM/AAD base
  kEbIb, kEwIw, // MOV r/m, imm
  kShiftEb1, kShiftEw1, kShiftEbCl, kShiftEwCl,
  kEsc,         // coprocessor escape: ModRM follows
  kAlPort, kAxPort, kPortAl, kPortAx,  // IN/OUT with an immediate port
  kAlDx, kAxDx, kDxAl, kDxAx,          // IN/OUT through DX
  kGroup3Eb, kGroup3Ew,                // TEST/NOT/NEG/MUL/IMUL/DIV/IDIV
  kGroup4Eb,                           // INC/DEC byte, and the byte forms of group 5
  kGroup5Ew,                           // INC/DEC/CALL/JMP/PUSH
};

struct Row {
  std::uint8_t opcode;
  std::string_view mnemonic;  // for a group form, the group's name; see kGroupMnemonics
  Form form;
};

constexpr bool has_modrm(Form form) {
  switch (form) {
    case Form::kEbGb: case Form::kEwGw: case Form::kGbEb: case Form::kGwEw:
    case Form::kGroup1EbIb: case Form::kGroup1EwIw: case Form::kGroup1EwIb:
    case Form::kEwSw: case Form::kSwEw: case Form::kGwM: case Form::kEw:
    case Form::kEbIb: case Form::kEwIw:
    case Form::kShiftEb1: case Form::kShiftEw1: case Form::kShiftEbCl: case Form::kShiftEwCl:
    case Form::kEsc: case Form::kGroup3Eb: case Form::kGroup3Ew:
    case Form::kGroup4Eb: case Form::kGroup5Ew:
      return true;
    default:
      return false;
  }
}

// clang-format off
inline constexpr std::array<Row, 256> kRows = {{
  {0x00, "add", Form::kEbGb}, {0x01, "add", Form::kEwGw}, {0x02, "add", Form::kGbEb}, {0x03, "add", Form::kGwEw},
  {0x04, "add", Form::kAlIb}, {0x05, "add", Form::kAxIw}, {0x06, "push", Form::kSegment}, {0x07, "pop", Form::kSegment},
  {0x08, "or", Form::kEbGb}, {0x09, "or", Form::kEwGw}, {0x0A, "or", Form::kGbEb}, {0x0B, "or", Form::kGwEw},
  {0x0C, "or", Form::kAlIb}, {0x0D, "or", Form::kAxIw}, {0x0E, "push", Form::kSegment}, {0x0F, "pop", Form::kSegment},
  {0x10, "adc", Form::kEbGb}, {0x11, "adc", Form::kEwGw}, {0x12, "adc", Form::kGbEb}, {0x13, "adc", Form::kGwEw},
  {0x14, "adc", Form::kAlIb}, {0x15, "adc", Form::kAxIw}, {0x16, "push", Form::kSegment}, {0x17, "pop", Form::kSegment},
  {0x18, "sbb", Form::kEbGb}, {0x19, "sbb", Form::kEwGw}, {0x1A, "sbb", Form::kGbEb}, {0x1B, "sbb", Form::kGwEw},
  {0x1C, "sbb", Form::kAlIb}, {0x1D, "sbb", Form::kAxIw}, {0x1E, "push", Form::kSegment}, {0x1F, "pop", Form::kSegment},
  {0x20, "and", Form::kEbGb}, {0x21, "and", Form::kEwGw}, {0x22, "and", Form::kGbEb}, {0x23, "and", Form::kGwEw},
  {0x24, "and", Form::kAlIb}, {0x25, "and", Form::kAxIw}, {0x26, "es", Form::kPrefix}, {0x27, "daa", Form::kNone},
  {0x28, "sub", Form::kEbGb}, {0x29, "sub", Form::kEwGw}, {0x2A, "sub", Form::kGbEb}, {0x2B, "sub", Form::kGwEw},
  {0x2C, "sub", Form::kAlIb}, {0x2D, "sub", Form::kAxIw}, {0x2E, "cs", Form::kPrefix}, {0x2F, "das", Form::kNone},
  {0x30, "xor", Form::kEbGb}, {0x31, "xor", Form::kEwGw}, {0x32, "xor", Form::kGbEb}, {0x33, "xor", Form::kGwEw},
  {0x34, "xor", Form::kAlIb}, {0x35, "xor", Form::kAxIw}, {0x36, "ss", Form::kPrefix}, {0x37, "aaa", Form::kNone},
  {0x38, "cmp", Form::kEbGb}, {0x39, "cmp", Form::kEwGw}, {0x3A, "cmp", Form::kGbEb}, {0x3B, "cmp", Form::kGwEw},
  {0x3C, "cmp", Form::kAlIb}, {0x3D, "cmp", Form::kAxIw}, {0x3E, "ds", Form::kPrefix}, {0x3F, "aas", Form::kNone},
  {0x40, "inc", Form::kReg16}, {0x41, "inc", Form::kReg16}, {0x42, "inc", Form::kReg16}, {0x43, "inc", Form::kReg16},
  {0x44, "inc", Form::kReg16}, {0x45, "inc", Form::kReg16}, {0x46, "inc", Form::kReg16}, {0x47, "inc", Form::kReg16},
  {0x48, "dec", Form::kReg16}, {0x49, "dec", Form::kReg16}, {0x4A, "dec", Form::kReg16}, {0x4B, "dec", Form::kReg16},
  {0x4C, "dec", Form::kReg16}, {0x4D, "dec", Form::kReg16}, {0x4E, "dec", Form::kReg16}, {0x4F, "dec", Form::kReg16},
  {0x50, "push", Form::kReg16}, {0x51, "push", Form::kReg16}, {0x52, "push", Form::kReg16}, {0x53, "push", Form::kReg16},
  {0x54, "push", Form::kReg16}, {0x55, "push", Form::kReg16}, {0x56, "push", Form::kReg16}, {0x57, "push", Form::kReg16},
  {0x58, "pop", Form::kReg16}, {0x59, "pop", Form::kReg16}, {0x5A, "pop", Form::kReg16}, {0x5B, "pop", Form::kReg16},
  {0x5C, "pop", Form::kReg16}, {0x5D, "pop", Form::kReg16}, {0x5E, "pop", Form::kReg16}, {0x5F, "pop", Form::kReg16},
  // 60h-6Fh decode as 70h-7Fh on the 8086.
  {0x60, "jo", Form::kRel8}, {0x61, "jno", Form::kRel8}, {0x62, "jb", Form::kRel8}, {0x63, "jnb", Form::kRel8},
  {0x64, "jz", Form::kRel8}, {0x65, "jnz", Form::kRel8}, {0x66, "jbe", Form::kRel8}, {0x67, "ja", Form::kRel8},
  {0x68, "js", Form::kRel8}, {0x69, "jns", Form::kRel8}, {0x6A, "jp", Form::kRel8}, {0x6B, "jnp", Form::kRel8},
  {0x6C, "jl", Form::kRel8}, {0x6D, "jnl", Form::kRel8}, {0x6E, "jle", Form::kRel8}, {0x6F, "jg", Form::kRel8},
  {0x70, "jo", Form::kRel8}, {0x71, "jno", Form::kRel8}, {0x72, "jb", Form::kRel8}, {0x73, "jnb", Form::kRel8},
  {0x74, "jz", Form::kRel8}, {0x75, "jnz", Form::kRel8}, {0x76, "jbe", Form::kRel8}, {0x77, "ja", Form::kRel8},
  {0x78, "js", Form::kRel8}, {0x79, "jns", Form::kRel8}, {0x7A, "jp", Form::kRel8}, {0x7B, "jnp", Form::kRel8},
  {0x7C, "jl", Form::kRel8}, {0x7D, "jnl", Form::kRel8}, {0x7E, "jle", Form::kRel8}, {0x7F, "jg", Form::kRel8},
  {0x80, "grp1", Form::kGroup1EbIb}, {0x81, "grp1", Form::kGroup1EwIw}, {0x82, "grp1", Form::kGroup1EbIb}, {0x83, "grp1", Form::kGroup1EwIb},
  {0x84, "test", Form::kEbGb}, {0x85, "test", Form::kEwGw}, {0x86, "xchg", Form::kEbGb}, {0x87, "xchg", Form::kEwGw},
  {0x88, "mov", Form::kEbGb}, {0x89, "mov", Form::kEwGw}, {0x8A, "mov", Form::kGbEb}, {0x8B, "mov", Form::kGwEw},
  {0x8C, "mov", Form::kEwSw}, {0x8D, "lea", Form::kGwM}, {0x8E, "mov", Form::kSwEw}, {0x8F, "pop", Form::kEw},
  {0x90, "nop", Form::kNone}, {0x91, "xchg", Form::kXchgAx}, {0x92, "xchg", Form::kXchgAx}, {0x93, "xchg", Form::kXchgAx},
  {0x94, "xchg", Form::kXchgAx}, {0x95, "xchg", Form::kXchgAx}, {0x96, "xchg", Form::kXchgAx}, {0x97, "xchg", Form::kXchgAx},
  {0x98, "cbw", Form::kNone}, {0x99, "cwd", Form::kNone}, {0x9A, "call", Form::kFarPointer}, {0x9B, "wait", Form::kNone},
  {0x9C, "pushf", Form::kNone}, {0x9D, "popf", Form::kNone}, {0x9E, "sahf", Form::kNone}, {0x9F, "lahf", Form::kNone},
  {0xA0, "mov", Form::kAlMoffs}, {0xA1, "mov", Form::kAxMoffs}, {0xA2, "mov", Form::kMoffsAl}, {0xA3, "mov", Form::kMoffsAx},
  {0xA4, "movsb", Form::kNone}, {0xA5, "movsw", Form::kNone}, {0xA6, "cmpsb", Form::kNone}, {0xA7, "cmpsw", Form::kNone},
  {0xA8, "test", Form::kAlIb}, {0xA9, "test", Form::kAxIw}, {0xAA, "stosb", Form::kNone}, {0xAB, "stosw", Form::kNone},
  {0xAC, "lodsb", Form::kNone}, {0xAD, "lodsw", Form::kNone}, {0xAE, "scasb", Form::kNone}, {0xAF, "scasw", Form::kNone},
  {0xB0, "mov", Form::kReg8Ib}, {0xB1, "mov", Form::kReg8Ib}, {0xB2, "mov", Form::kReg8Ib}, {0xB3, "mov", Form::kReg8Ib},
  {0xB4, "mov", Form::kReg8Ib}, {0xB5, "mov", Form::kReg8Ib}, {0xB6, "mov", Form::kReg8Ib}, {0xB7, "mov", Form::kReg8Ib},
  {0xB8, "mov", Form::kReg16Iw}, {0xB9, "mov", Form::kReg16Iw}, {0xBA, "mov", Form::kReg16Iw}, {0xBB, "mov", Form::kReg16Iw},
  {0xBC, "mov", Form::kReg16Iw}, {0xBD, "mov", Form::kReg16Iw}, {0xBE, "mov", Form::kReg16Iw}, {0xBF, "mov", Form::kReg16Iw},
  // C0h, C1h, C8h and C9h decode as C2h, C3h, CAh and CBh on the 8086.
  {0xC0, "ret", Form::kIw}, {0xC1, "ret", Form::kNone}, {0xC2, "ret", Form::kIw}, {0xC3, "ret", Form::kNone},
  {0xC4, "les", Form::kGwM}, {0xC5, "lds", Form::kGwM}, {0xC6, "mov", Form::kEbIb}, {0xC7, "mov", Form::kEwIw},
  {0xC8, "retf", Form::kIw}, {0xC9, "retf", Form::kNone}, {0xCA, "retf", Form::kIw}, {0xCB, "retf", Form::kNone},
  {0xCC, "int3", Form::kNone}, {0xCD, "int", Form::kIb}, {0xCE, "into", Form::kNone}, {0xCF, "iret", Form::kNone},
  {0xD0, "shift", Form::kShiftEb1}, {0xD1, "shift", Form::kShiftEw1}, {0xD2, "shift", Form::kShiftEbCl}, {0xD3, "shift", Form::kShiftEwCl},
  {0xD4, "aam", Form::kIb}, {0xD5, "aad", Form::kIb}, {0xD6, "salc", Form::kNone}, {0xD7, "xlat", Form::kNone},
  {0xD8, "esc", Form::kEsc}, {0xD9, "esc", Form::kEsc}, {0xDA, "esc", Form::kEsc}, {0xDB, "esc", Form::kEsc},
  {0xDC, "esc", Form::kEsc}, {0xDD, "esc", Form::kEsc}, {0xDE, "esc", Form::kEsc}, {0xDF, "esc", Form::kEsc},
  {0xE0, "loopnz", Form::kRel8}, {0xE1, "loopz", Form::kRel8}, {0xE2, "loop", Form::kRel8}, {0xE3, "jcxz", Form::kRel8},
  {0xE4, "in", Form::kAlPort}, {0xE5, "in", Form::kAxPort}, {0xE6, "out", Form::kPortAl}, {0xE7, "out", Form::kPortAx},
  {0xE8, "call", Form::kRel16}, {0xE9, "jmp", Form::kRel16}, {0xEA, "jmp", Form::kFarPointer}, {0xEB, "jmp", Form::kRel8},
  {0xEC, "in", Form::kAlDx}, {0xED, "in", Form::kAxDx}, {0xEE, "out", Form::kDxAl}, {0xEF, "out", Form::kDxAx},
  // F1h is a second LOCK on the 8086.
  {0xF0, "lock", Form::kPrefix}, {0xF1, "lock", Form::kPrefix}, {0xF2, "repnz", Form::kPrefix}, {0xF3, "rep", Form::kPrefix},
  {0xF4, "hlt", Form::kNone}, {0xF5, "cmc", Form::kNone}, {0xF6, "grp3", Form::kGroup3Eb}, {0xF7, "grp3", Form::kGroup3Ew},
  {0xF8, "clc", Form::kNone}, {0xF9, "stc", Form::kNone}, {0xFA, "cli", Form::kNone}, {0xFB, "sti", Form::kNone},
  {0xFC, "cld", Form::kNone}, {0xFD, "std", Form::kNone}, {0xFE, "grp4", Form::kGroup4Eb}, {0xFF, "grp5", Form::kGroup5Ew},
}};
// clang-format on

// Mnemonics of the group opcodes by ModRM reg field, including the encodings the 8086
// executes without documenting them (reg 6 of the shifts, reg 1 of group 3, the byte
// forms of group 5 under FEh, reg 7 of group 5).
inline constexpr std::array<std::string_view, 8> kGroup1 = {"add", "or", "adc", "sbb",
                                                            "and", "sub", "xor", "cmp"};
inline constexpr std::array<std::string_view, 8> kShiftGroup = {"rol", "ror", "rcl", "rcr",
                                                                "shl", "shr", "setmo", "sar"};
inline constexpr std::array<std::string_view, 8> kGroup3 = {"test", "test", "not", "neg",
                                                            "mul",  "imul", "div", "idiv"};
inline constexpr std::array<std::string_view, 8> kGroup5 = {"inc",  "dec", "call", "call far",
                                                            "jmp",  "jmp far", "push", "push"};

// The table is indexed by opcode: a row out of place would decode the wrong instruction.
consteval bool rows_sit_at_their_opcodes() {
  for (unsigned i = 0; i < kRows.size(); ++i) {
    if (kRows[i].opcode != i || kRows[i].mnemonic.empty()) return false;
  }
  return true;
}
static_assert(rows_sit_at_their_opcodes(), "decode table row out of place");

inline constexpr std::array<bool, 256> kHasModrm = [] {
  std::array<bool, 256> table{};
  for (unsigned i = 0; i < 256; ++i) table[i] = has_modrm(kRows[i].form);
  return table;
}();

}  // namespace machine::decode
