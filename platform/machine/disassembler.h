// Disassembly of 8086 and 8087 instructions for traces, in the Intel style of the
// Microsoft assembler: lower-case mnemonics, hex numbers with an h suffix (0FFFEh; 0-9
// stand as digits), sizes on memory operands (word ptr [bp+4]), segment overrides inside
// the operand (es:[di]), far pointers as segment:offset, relative jumps by their target.
//
// The decoder reads the same opcode table as the CPU, so the length it reports is the
// number of bytes the CPU consumes for that instruction: every first byte decodes on the
// 8086, undocumented encodings included, and so does every ESC encoding (those outside
// the 8087 instruction set appear as `esc` with their opcode and ModRM bytes).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "machine/machine.h"

namespace machine {

// The CPU takes at most this many prefixes as part of one instruction; a seventeenth
// prefix byte starts the next one.
inline constexpr int kMaxInstructionPrefixes = 16;
// The longest instruction: all its prefixes, opcode, ModRM, displacement and immediate.
inline constexpr int kMaxInstructionLength = kMaxInstructionPrefixes + 6;

struct Disassembly {
  std::string text;  // "mov ax, word ptr [bx+si+12h]"
  int length = 0;    // bytes of the instruction, prefixes included
};

// The instruction whose first byte (or first prefix) is bytes[0], found at offset `ip` of
// its code segment. When `bytes` ends before the instruction does, the text is a `db`
// line of the bytes there are and the length is bytes.size(); an empty span gives an
// empty text and length 0.
Disassembly disassemble(std::span<const std::uint8_t> bytes, std::uint16_t ip);

// The instruction at segment:offset of the machine's memory, read as the CPU fetches it:
// the offset wraps inside the segment.
Disassembly disassemble(const Machine& machine, std::uint16_t segment, std::uint16_t offset);

// The registers on one line, "AX=0000 BX=0000 ... CS=1000 IP=0100 --I--Z-P-": each flag
// by its letter when set and '-' when clear, in the order O D I T S Z A P C.
std::string format_registers(const Registers& registers);

}  // namespace machine
