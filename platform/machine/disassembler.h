// Text for 8086 and 8087 instructions, from the same decode table the CPU executes by:
// lower-case Intel mnemonics, MASM-style operands ("word ptr [bp+si-4]", "0FFh"),
// branch targets as offsets in the code segment.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace machine {

// Disassembles the instruction at the start of `bytes`, which stands at offset `ip` of
// its code segment. Stores its length in bytes, prefixes included, in `*length` (when
// not null). Bytes past the end of `bytes` read as zero, so the text of an instruction
// cut short is that of the zero-padded bytes; the length says how many were needed.
std::string disassemble(std::span<const std::uint8_t> bytes, std::uint16_t ip, int* length);

}  // namespace machine
