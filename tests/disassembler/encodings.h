// Instruction sets that the disassembler tests sweep.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/decode_table.h"

namespace disassembler_test {

// Every opcode that is not a prefix, with each ModRM byte where it takes one; no
// operand bytes beyond the ModRM byte.
inline std::vector<std::vector<std::uint8_t>> every_encoding() {
  std::vector<std::vector<std::uint8_t>> all;
  for (unsigned opcode = 0; opcode < 256; ++opcode) {
    const auto form = machine::decode::kRows[opcode].form;
    if (form == machine::decode::Form::kPrefix) continue;
    if (!machine::decode::has_modrm(form)) {
      all.push_back({static_cast<std::uint8_t>(opcode)});
      continue;
    }
    for (unsigned modrm = 0; modrm < 256; ++modrm) {
      all.push_back({static_cast<std::uint8_t>(opcode), static_cast<std::uint8_t>(modrm)});
    }
  }
  return all;
}

// Where the opcode stands: after the prefixes.
inline std::size_t opcode_index(const std::vector<std::uint8_t>& instruction) {
  std::size_t k = 0;
  while (k < instruction.size() &&
         machine::decode::kRows[instruction[k]].form == machine::decode::Form::kPrefix) {
    ++k;
  }
  return k;
}

// The ModRM reg field of an instruction that has one.
inline unsigned reg_field(const std::vector<std::uint8_t>& instruction) {
  return (instruction[opcode_index(instruction) + 1] >> 3) & 7;
}

}  // namespace disassembler_test
