// The 8086 instruction set as data: one row per first byte (its mnemonic, how the bytes
// after it are laid out, and the operands an assembler writes), and one row per ModRM
// reg field for the opcodes whose reg field names the operation. The CPU's decoder, the
// disassembler and the assembler all read these rows.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace isa {

// How the bytes after the opcode are laid out. E = ModRM register or memory operand,
// G = ModRM register, S = segment register in the reg field, b = byte, w = word.
enum class Layout : std::uint8_t {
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
  kEsc,         // coprocessor escape: ModRM follows (see coprocessor.h)
  kAlPort, kAxPort, kPortAl, kPortAx,  // IN/OUT with an immediate port
  kAlDx, kAxDx, kDxAl, kDxAx,          // IN/OUT through DX
  kGroup3Eb, kGroup3Ew,                // TEST/NOT/NEG/MUL/IMUL/DIV/IDIV
  kGroup4Eb,                           // INC/DEC byte, and the byte forms of group 5
  kGroup5Ew,                           // INC/DEC/CALL/JMP/PUSH
};

// An operand as the assembler writes it ("r/m8, r8").
enum class Operand : std::uint8_t {
  kNoOperand,
  kAl, kAx, kCl, kDx,  // fixed registers
  kOne,                // the shift count 1
  kR8, kR16,           // register in the ModRM reg field
  kSreg,               // segment register in the ModRM reg field
  kR8InOpcode, kR16InOpcode,  // register in bits 0-2 of the opcode
  kSregInOpcode,       // segment register in bits 3-4 of the opcode
  kRm8, kRm16,         // ModRM register or memory of that size
  kMem,                // ModRM memory, its address only (LEA, LES, LDS)
  kMemFar,             // ModRM memory holding a far pointer (indirect far CALL, JMP)
  kImm8, kImm16,
  kSimm8,              // a byte that the 8086 sign-extends to the word
  kRelative8, kRelative16,  // target relative to the next instruction
  kFarAddress,         // offset word, then segment word
  kMoffs8, kMoffs16,   // direct address word, no ModRM
};

// Whether a row is an instruction of its own.
enum class Use : std::uint8_t {
  kDocumented,
  kUndocumented,  // an operation of its own that the 8086 performs outside its manuals
  kDuplicate,     // decodes as another row does; an assembler never produces it
};

struct OpcodeRow {
  std::uint8_t opcode;
  std::string_view mnemonic;  // for a group layout, the group's name; see kGroupRows
  Layout layout;
  std::array<Operand, 2> operands{};
  Use use = Use::kDocumented;
};

struct GroupRow {
  std::uint8_t opcode;
  std::uint8_t reg;  // the ModRM reg field that selects the operation
  std::string_view mnemonic;
  std::array<Operand, 2> operands{};
  Use use = Use::kDocumented;
};

namespace opcode_rows {
using enum Layout;
using enum Operand;
using enum Use;

// clang-format off
inline constexpr std::array<OpcodeRow, 256> kOpcodes = {{
  {0x00, "add", kEbGb, {kRm8, kR8}}, {0x01, "add", kEwGw, {kRm16, kR16}},
  {0x02, "add", kGbEb, {kR8, kRm8}}, {0x03, "add", kGwEw, {kR16, kRm16}},
  {0x04, "add", kAlIb, {kAl, kImm8}}, {0x05, "add", kAxIw, {kAx, kImm16}},
  {0x06, "push", kSegment, {kSregInOpcode}}, {0x07, "pop", kSegment, {kSregInOpcode}},
  {0x08, "or", kEbGb, {kRm8, kR8}}, {0x09, "or", kEwGw, {kRm16, kR16}},
  {0x0A, "or", kGbEb, {kR8, kRm8}}, {0x0B, "or", kGwEw, {kR16, kRm16}},
  {0x0C, "or", kAlIb, {kAl, kImm8}}, {0x0D, "or", kAxIw, {kAx, kImm16}},
  {0x0E, "push", kSegment, {kSregInOpcode}}, {0x0F, "pop", kSegment, {kSregInOpcode}, kUndocumented},
  {0x10, "adc", kEbGb, {kRm8, kR8}}, {0x11, "adc", kEwGw, {kRm16, kR16}},
  {0x12, "adc", kGbEb, {kR8, kRm8}}, {0x13, "adc", kGwEw, {kR16, kRm16}},
  {0x14, "adc", kAlIb, {kAl, kImm8}}, {0x15, "adc", kAxIw, {kAx, kImm16}},
  {0x16, "push", kSegment, {kSregInOpcode}}, {0x17, "pop", kSegment, {kSregInOpcode}},
  {0x18, "sbb", kEbGb, {kRm8, kR8}}, {0x19, "sbb", kEwGw, {kRm16, kR16}},
  {0x1A, "sbb", kGbEb, {kR8, kRm8}}, {0x1B, "sbb", kGwEw, {kR16, kRm16}},
  {0x1C, "sbb", kAlIb, {kAl, kImm8}}, {0x1D, "sbb", kAxIw, {kAx, kImm16}},
  {0x1E, "push", kSegment, {kSregInOpcode}}, {0x1F, "pop", kSegment, {kSregInOpcode}},
  {0x20, "and", kEbGb, {kRm8, kR8}}, {0x21, "and", kEwGw, {kRm16, kR16}},
  {0x22, "and", kGbEb, {kR8, kRm8}}, {0x23, "and", kGwEw, {kR16, kRm16}},
  {0x24, "and", kAlIb, {kAl, kImm8}}, {0x25, "and", kAxIw, {kAx, kImm16}},
  {0x26, "es", kPrefix}, {0x27, "daa", kNone},
  {0x28, "sub", kEbGb, {kRm8, kR8}}, {0x29, "sub", kEwGw, {kRm16, kR16}},
  {0x2A, "sub", kGbEb, {kR8, kRm8}}, {0x2B, "sub", kGwEw, {kR16, kRm16}},
  {0x2C, "sub", kAlIb, {kAl, kImm8}}, {0x2D, "sub", kAxIw, {kAx, kImm16}},
  {0x2E, "cs", kPrefix}, {0x2F, "das", kNone},
  {0x30, "xor", kEbGb, {kRm8, kR8}}, {0x31, "xor", kEwGw, {kRm16, kR16}},
  {0x32, "xor", kGbEb, {kR8, kRm8}}, {0x33, "xor", kGwEw, {kR16, kRm16}},
  {0x34, "xor", kAlIb, {kAl, kImm8}}, {0x35, "xor", kAxIw, {kAx, kImm16}},
  {0x36, "ss", kPrefix}, {0x37, "aaa", kNone},
  {0x38, "cmp", kEbGb, {kRm8, kR8}}, {0x39, "cmp", kEwGw, {kRm16, kR16}},
  {0x3A, "cmp", kGbEb, {kR8, kRm8}}, {0x3B, "cmp", kGwEw, {kR16, kRm16}},
  {0x3C, "cmp", kAlIb, {kAl, kImm8}}, {0x3D, "cmp", kAxIw, {kAx, kImm16}},
  {0x3E, "ds", kPrefix}, {0x3F, "aas", kNone},
  {0x40, "inc", kReg16, {kR16InOpcode}}, {0x41, "inc", kReg16, {kR16InOpcode}},
  {0x42, "inc", kReg16, {kR16InOpcode}}, {0x43, "inc", kReg16, {kR16InOpcode}},
  {0x44, "inc", kReg16, {kR16InOpcode}}, {0x45, "inc", kReg16, {kR16InOpcode}},
  {0x46, "inc", kReg16, {kR16InOpcode}}, {0x47, "inc", kReg16, {kR16InOpcode}},
  {0x48, "dec", kReg16, {kR16InOpcode}}, {0x49, "dec", kReg16, {kR16InOpcode}},
  {0x4A, "dec", kReg16, {kR16InOpcode}}, {0x4B, "dec", kReg16, {kR16InOpcode}},
  {0x4C, "dec", kReg16, {kR16InOpcode}}, {0x4D, "dec", kReg16, {kR16InOpcode}},
  {0x4E, "dec", kReg16, {kR16InOpcode}}, {0x4F, "dec", kReg16, {kR16InOpcode}},
  {0x50, "push", kReg16, {kR16InOpcode}}, {0x51, "push", kReg16, {kR16InOpcode}},
  {0x52, "push", kReg16, {kR16InOpcode}}, {0x53, "push", kReg16, {kR16InOpcode}},
  {0x54, "push", kReg16, {kR16InOpcode}}, {0x55, "push", kReg16, {kR16InOpcode}},
  {0x56, "push", kReg16, {kR16InOpcode}}, {0x57, "push", kReg16, {kR16InOpcode}},
  {0x58, "pop", kReg16, {kR16InOpcode}}, {0x59, "pop", kReg16, {kR16InOpcode}},
  {0x5A, "pop", kReg16, {kR16InOpcode}}, {0x5B, "pop", kReg16, {kR16InOpcode}},
  {0x5C, "pop", kReg16, {kR16InOpcode}}, {0x5D, "pop", kReg16, {kR16InOpcode}},
  {0x5E, "pop", kReg16, {kR16InOpcode}}, {0x5F, "pop", kReg16, {kR16InOpcode}},
  // 60h-6Fh decode as 70h-7Fh on the 8086.
  {0x60, "jo", kRel8, {kRelative8}, kDuplicate}, {0x61, "jno", kRel8, {kRelative8}, kDuplicate},
  {0x62, "jb", kRel8, {kRelative8}, kDuplicate}, {0x63, "jnb", kRel8, {kRelative8}, kDuplicate},
  {0x64, "jz", kRel8, {kRelative8}, kDuplicate}, {0x65, "jnz", kRel8, {kRelative8}, kDuplicate},
  {0x66, "jbe", kRel8, {kRelative8}, kDuplicate}, {0x67, "ja", kRel8, {kRelative8}, kDuplicate},
  {0x68, "js", kRel8, {kRelative8}, kDuplicate}, {0x69, "jns", kRel8, {kRelative8}, kDuplicate},
  {0x6A, "jp", kRel8, {kRelative8}, kDuplicate}, {0x6B, "jnp", kRel8, {kRelative8}, kDuplicate},
  {0x6C, "jl", kRel8, {kRelative8}, kDuplicate}, {0x6D, "jnl", kRel8, {kRelative8}, kDuplicate},
  {0x6E, "jle", kRel8, {kRelative8}, kDuplicate}, {0x6F, "jg", kRel8, {kRelative8}, kDuplicate},
  {0x70, "jo", kRel8, {kRelative8}}, {0x71, "jno", kRel8, {kRelative8}},
  {0x72, "jb", kRel8, {kRelative8}}, {0x73, "jnb", kRel8, {kRelative8}},
  {0x74, "jz", kRel8, {kRelative8}}, {0x75, "jnz", kRel8, {kRelative8}},
  {0x76, "jbe", kRel8, {kRelative8}}, {0x77, "ja", kRel8, {kRelative8}},
  {0x78, "js", kRel8, {kRelative8}}, {0x79, "jns", kRel8, {kRelative8}},
  {0x7A, "jp", kRel8, {kRelative8}}, {0x7B, "jnp", kRel8, {kRelative8}},
  {0x7C, "jl", kRel8, {kRelative8}}, {0x7D, "jnl", kRel8, {kRelative8}},
  {0x7E, "jle", kRel8, {kRelative8}}, {0x7F, "jg", kRel8, {kRelative8}},
  {0x80, "grp1", kGroup1EbIb}, {0x81, "grp1", kGroup1EwIw},
  {0x82, "grp1", kGroup1EbIb}, {0x83, "grp1", kGroup1EwIb},
  {0x84, "test", kEbGb, {kRm8, kR8}}, {0x85, "test", kEwGw, {kRm16, kR16}},
  // XCHG is written with the reg field's register first (the disassembler shows a
  // memory operand first all the same).
  {0x86, "xchg", kEbGb, {kR8, kRm8}}, {0x87, "xchg", kEwGw, {kR16, kRm16}},
  {0x88, "mov", kEbGb, {kRm8, kR8}}, {0x89, "mov", kEwGw, {kRm16, kR16}},
  {0x8A, "mov", kGbEb, {kR8, kRm8}}, {0x8B, "mov", kGwEw, {kR16, kRm16}},
  {0x8C, "mov", kEwSw, {kRm16, kSreg}}, {0x8D, "lea", kGwM, {kR16, kMem}},
  {0x8E, "mov", kSwEw, {kSreg, kRm16}}, {0x8F, "pop", kEw, {kRm16}},
  {0x90, "nop", kNone}, {0x91, "xchg", kXchgAx, {kAx, kR16InOpcode}},
  {0x92, "xchg", kXchgAx, {kAx, kR16InOpcode}}, {0x93, "xchg", kXchgAx, {kAx, kR16InOpcode}},
  {0x94, "xchg", kXchgAx, {kAx, kR16InOpcode}}, {0x95, "xchg", kXchgAx, {kAx, kR16InOpcode}},
  {0x96, "xchg", kXchgAx, {kAx, kR16InOpcode}}, {0x97, "xchg", kXchgAx, {kAx, kR16InOpcode}},
  {0x98, "cbw", kNone}, {0x99, "cwd", kNone},
  {0x9A, "call", kFarPointer, {kFarAddress}}, {0x9B, "wait", kNone},
  {0x9C, "pushf", kNone}, {0x9D, "popf", kNone}, {0x9E, "sahf", kNone}, {0x9F, "lahf", kNone},
  {0xA0, "mov", kAlMoffs, {kAl, kMoffs8}}, {0xA1, "mov", kAxMoffs, {kAx, kMoffs16}},
  {0xA2, "mov", kMoffsAl, {kMoffs8, kAl}}, {0xA3, "mov", kMoffsAx, {kMoffs16, kAx}},
  {0xA4, "movsb", kNone}, {0xA5, "movsw", kNone}, {0xA6, "cmpsb", kNone}, {0xA7, "cmpsw", kNone},
  {0xA8, "test", kAlIb, {kAl, kImm8}}, {0xA9, "test", kAxIw, {kAx, kImm16}},
  {0xAA, "stosb", kNone}, {0xAB, "stosw", kNone},
  {0xAC, "lodsb", kNone}, {0xAD, "lodsw", kNone}, {0xAE, "scasb", kNone}, {0xAF, "scasw", kNone},
  {0xB0, "mov", kReg8Ib, {kR8InOpcode, kImm8}}, {0xB1, "mov", kReg8Ib, {kR8InOpcode, kImm8}},
  {0xB2, "mov", kReg8Ib, {kR8InOpcode, kImm8}}, {0xB3, "mov", kReg8Ib, {kR8InOpcode, kImm8}},
  {0xB4, "mov", kReg8Ib, {kR8InOpcode, kImm8}}, {0xB5, "mov", kReg8Ib, {kR8InOpcode, kImm8}},
  {0xB6, "mov", kReg8Ib, {kR8InOpcode, kImm8}}, {0xB7, "mov", kReg8Ib, {kR8InOpcode, kImm8}},
  {0xB8, "mov", kReg16Iw, {kR16InOpcode, kImm16}}, {0xB9, "mov", kReg16Iw, {kR16InOpcode, kImm16}},
  {0xBA, "mov", kReg16Iw, {kR16InOpcode, kImm16}}, {0xBB, "mov", kReg16Iw, {kR16InOpcode, kImm16}},
  {0xBC, "mov", kReg16Iw, {kR16InOpcode, kImm16}}, {0xBD, "mov", kReg16Iw, {kR16InOpcode, kImm16}},
  {0xBE, "mov", kReg16Iw, {kR16InOpcode, kImm16}}, {0xBF, "mov", kReg16Iw, {kR16InOpcode, kImm16}},
  // C0h, C1h, C8h and C9h decode as C2h, C3h, CAh and CBh on the 8086.
  {0xC0, "ret", kIw, {kImm16}, kDuplicate}, {0xC1, "ret", kNone, {}, kDuplicate},
  {0xC2, "ret", kIw, {kImm16}}, {0xC3, "ret", kNone},
  {0xC4, "les", kGwM, {kR16, kMem}}, {0xC5, "lds", kGwM, {kR16, kMem}},
  {0xC6, "mov", kEbIb, {kRm8, kImm8}}, {0xC7, "mov", kEwIw, {kRm16, kImm16}},
  {0xC8, "retf", kIw, {kImm16}, kDuplicate}, {0xC9, "retf", kNone, {}, kDuplicate},
  {0xCA, "retf", kIw, {kImm16}}, {0xCB, "retf", kNone},
  {0xCC, "int3", kNone}, {0xCD, "int", kIb, {kImm8}}, {0xCE, "into", kNone}, {0xCF, "iret", kNone},
  {0xD0, "shift", kShiftEb1}, {0xD1, "shift", kShiftEw1},
  {0xD2, "shift", kShiftEbCl}, {0xD3, "shift", kShiftEwCl},
  {0xD4, "aam", kIb, {kImm8}}, {0xD5, "aad", kIb, {kImm8}},
  {0xD6, "salc", kNone, {}, kUndocumented}, {0xD7, "xlat", kNone},
  {0xD8, "esc", kEsc}, {0xD9, "esc", kEsc}, {0xDA, "esc", kEsc}, {0xDB, "esc", kEsc},
  {0xDC, "esc", kEsc}, {0xDD, "esc", kEsc}, {0xDE, "esc", kEsc}, {0xDF, "esc", kEsc},
  {0xE0, "loopnz", kRel8, {kRelative8}}, {0xE1, "loopz", kRel8, {kRelative8}},
  {0xE2, "loop", kRel8, {kRelative8}}, {0xE3, "jcxz", kRel8, {kRelative8}},
  {0xE4, "in", kAlPort, {kAl, kImm8}}, {0xE5, "in", kAxPort, {kAx, kImm8}},
  {0xE6, "out", kPortAl, {kImm8, kAl}}, {0xE7, "out", kPortAx, {kImm8, kAx}},
  {0xE8, "call", kRel16, {kRelative16}}, {0xE9, "jmp", kRel16, {kRelative16}},
  {0xEA, "jmp", kFarPointer, {kFarAddress}}, {0xEB, "jmp", kRel8, {kRelative8}},
  {0xEC, "in", kAlDx, {kAl, kDx}}, {0xED, "in", kAxDx, {kAx, kDx}},
  {0xEE, "out", kDxAl, {kDx, kAl}}, {0xEF, "out", kDxAx, {kDx, kAx}},
  // F1h is a second LOCK on the 8086.
  {0xF0, "lock", kPrefix}, {0xF1, "lock", kPrefix, {}, kDuplicate},
  {0xF2, "repnz", kPrefix}, {0xF3, "rep", kPrefix},
  {0xF4, "hlt", kNone}, {0xF5, "cmc", kNone}, {0xF6, "grp3", kGroup3Eb}, {0xF7, "grp3", kGroup3Ew},
  {0xF8, "clc", kNone}, {0xF9, "stc", kNone}, {0xFA, "cli", kNone}, {0xFB, "sti", kNone},
  {0xFC, "cld", kNone}, {0xFD, "std", kNone}, {0xFE, "grp4", kGroup4Eb}, {0xFF, "grp5", kGroup5Ew},
}};

// The operations of the group opcodes by ModRM reg field, including the encodings the
// 8086 executes without documenting them: reg 6 of the shifts, reg 1 of group 3, the
// group 5 operations on a byte under FEh, reg 7 of group 5.
inline constexpr std::array<GroupRow, 96> kGroupRows = {{
  {0x80, 0, "add", {kRm8, kImm8}}, {0x80, 1, "or", {kRm8, kImm8}},
  {0x80, 2, "adc", {kRm8, kImm8}}, {0x80, 3, "sbb", {kRm8, kImm8}},
  {0x80, 4, "and", {kRm8, kImm8}}, {0x80, 5, "sub", {kRm8, kImm8}},
  {0x80, 6, "xor", {kRm8, kImm8}}, {0x80, 7, "cmp", {kRm8, kImm8}},
  {0x81, 0, "add", {kRm16, kImm16}}, {0x81, 1, "or", {kRm16, kImm16}},
  {0x81, 2, "adc", {kRm16, kImm16}}, {0x81, 3, "sbb", {kRm16, kImm16}},
  {0x81, 4, "and", {kRm16, kImm16}}, {0x81, 5, "sub", {kRm16, kImm16}},
  {0x81, 6, "xor", {kRm16, kImm16}}, {0x81, 7, "cmp", {kRm16, kImm16}},
  {0x82, 0, "add", {kRm8, kImm8}, kDuplicate}, {0x82, 1, "or", {kRm8, kImm8}, kDuplicate},
  {0x82, 2, "adc", {kRm8, kImm8}, kDuplicate}, {0x82, 3, "sbb", {kRm8, kImm8}, kDuplicate},
  {0x82, 4, "and", {kRm8, kImm8}, kDuplicate}, {0x82, 5, "sub", {kRm8, kImm8}, kDuplicate},
  {0x82, 6, "xor", {kRm8, kImm8}, kDuplicate}, {0x82, 7, "cmp", {kRm8, kImm8}, kDuplicate},
  {0x83, 0, "add", {kRm16, kSimm8}}, {0x83, 1, "or", {kRm16, kSimm8}},
  {0x83, 2, "adc", {kRm16, kSimm8}}, {0x83, 3, "sbb", {kRm16, kSimm8}},
  {0x83, 4, "and", {kRm16, kSimm8}}, {0x83, 5, "sub", {kRm16, kSimm8}},
  {0x83, 6, "xor", {kRm16, kSimm8}}, {0x83, 7, "cmp", {kRm16, kSimm8}},
  {0xD0, 0, "rol", {kRm8, kOne}}, {0xD0, 1, "ror", {kRm8, kOne}},
  {0xD0, 2, "rcl", {kRm8, kOne}}, {0xD0, 3, "rcr", {kRm8, kOne}},
  {0xD0, 4, "shl", {kRm8, kOne}}, {0xD0, 5, "shr", {kRm8, kOne}},
  {0xD0, 6, "setmo", {kRm8, kOne}, kUndocumented}, {0xD0, 7, "sar", {kRm8, kOne}},
  {0xD1, 0, "rol", {kRm16, kOne}}, {0xD1, 1, "ror", {kRm16, kOne}},
  {0xD1, 2, "rcl", {kRm16, kOne}}, {0xD1, 3, "rcr", {kRm16, kOne}},
  {0xD1, 4, "shl", {kRm16, kOne}}, {0xD1, 5, "shr", {kRm16, kOne}},
  {0xD1, 6, "setmo", {kRm16, kOne}, kUndocumented}, {0xD1, 7, "sar", {kRm16, kOne}},
  {0xD2, 0, "rol", {kRm8, kCl}}, {0xD2, 1, "ror", {kRm8, kCl}},
  {0xD2, 2, "rcl", {kRm8, kCl}}, {0xD2, 3, "rcr", {kRm8, kCl}},
  {0xD2, 4, "shl", {kRm8, kCl}}, {0xD2, 5, "shr", {kRm8, kCl}},
  {0xD2, 6, "setmo", {kRm8, kCl}, kUndocumented}, {0xD2, 7, "sar", {kRm8, kCl}},
  {0xD3, 0, "rol", {kRm16, kCl}}, {0xD3, 1, "ror", {kRm16, kCl}},
  {0xD3, 2, "rcl", {kRm16, kCl}}, {0xD3, 3, "rcr", {kRm16, kCl}},
  {0xD3, 4, "shl", {kRm16, kCl}}, {0xD3, 5, "shr", {kRm16, kCl}},
  {0xD3, 6, "setmo", {kRm16, kCl}, kUndocumented}, {0xD3, 7, "sar", {kRm16, kCl}},
  {0xF6, 0, "test", {kRm8, kImm8}}, {0xF6, 1, "test", {kRm8, kImm8}, kDuplicate},
  {0xF6, 2, "not", {kRm8}}, {0xF6, 3, "neg", {kRm8}},
  {0xF6, 4, "mul", {kRm8}}, {0xF6, 5, "imul", {kRm8}},
  {0xF6, 6, "div", {kRm8}}, {0xF6, 7, "idiv", {kRm8}},
  {0xF7, 0, "test", {kRm16, kImm16}}, {0xF7, 1, "test", {kRm16, kImm16}, kDuplicate},
  {0xF7, 2, "not", {kRm16}}, {0xF7, 3, "neg", {kRm16}},
  {0xF7, 4, "mul", {kRm16}}, {0xF7, 5, "imul", {kRm16}},
  {0xF7, 6, "div", {kRm16}}, {0xF7, 7, "idiv", {kRm16}},
  {0xFE, 0, "inc", {kRm8}}, {0xFE, 1, "dec", {kRm8}},
  {0xFE, 2, "call", {kRm8}, kDuplicate}, {0xFE, 3, "call", {kRm8}, kDuplicate},
  {0xFE, 4, "jmp", {kRm8}, kDuplicate}, {0xFE, 5, "jmp", {kRm8}, kDuplicate},
  {0xFE, 6, "push", {kRm8}, kDuplicate}, {0xFE, 7, "push", {kRm8}, kDuplicate},
  {0xFF, 0, "inc", {kRm16}}, {0xFF, 1, "dec", {kRm16}},
  {0xFF, 2, "call", {kRm16}}, {0xFF, 3, "call", {kMemFar}},
  {0xFF, 4, "jmp", {kRm16}}, {0xFF, 5, "jmp", {kMemFar}},
  {0xFF, 6, "push", {kRm16}}, {0xFF, 7, "push", {kRm16}, kDuplicate},
}};
// clang-format on
}  // namespace opcode_rows

using opcode_rows::kGroupRows;
using opcode_rows::kOpcodes;

}  // namespace isa
