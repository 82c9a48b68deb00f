// The 8086 opcode map as the CPU decodes it: one named row per first byte, taken from the
// instruction set (isa/opcodes.h) when this header is compiled and checked below against
// its opcodes. Execution reads from it whether a ModRM byte follows; the disassembler
// formats the operands from the row's form.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "isa/opcodes.h"

namespace machine::decode {

using Form = isa::Layout;

struct Row {
  std::uint8_t opcode;
  std::string_view mnemonic;  // for a group form, the group's name; see kGroup1 and the rest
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

inline constexpr std::array<Row, 256> kRows = [] {
  std::array<Row, 256> rows{};
  for (unsigned i = 0; i < rows.size(); ++i) {
    const isa::OpcodeRow& r = isa::kOpcodes[i];
    rows[i] = {r.opcode, r.mnemonic, r.layout};
  }
  return rows;
}();

// The operation names of a group opcode by ModRM reg field, from the instruction set's
// group rows; empty where that opcode has no row for a reg field.
consteval std::array<std::string_view, 8> group_names(std::uint8_t opcode) {
  std::array<std::string_view, 8> names{};
  for (const isa::GroupRow& g : isa::kGroupRows) {
    if (g.opcode == opcode) names[g.reg] = g.mnemonic;
  }
  return names;
}
inline constexpr std::array<std::string_view, 8> kGroup1 = group_names(0x80);
inline constexpr std::array<std::string_view, 8> kShiftGroup = group_names(0xD0);
inline constexpr std::array<std::string_view, 8> kGroup3 = group_names(0xF6);
inline constexpr std::array<std::string_view, 8> kGroup5 = group_names(0xFF);

// The table is indexed by opcode: a row out of place would decode the wrong instruction.
// Every group opcode names all eight of its operations.
consteval bool rows_sit_at_their_opcodes() {
  for (unsigned i = 0; i < kRows.size(); ++i) {
    if (kRows[i].opcode != i || kRows[i].mnemonic.empty()) return false;
  }
  for (const std::uint8_t group : {0x80, 0x81, 0x82, 0x83, 0xD0, 0xD1, 0xD2, 0xD3, 0xF6, 0xF7, 0xFE, 0xFF}) {
    for (const std::string_view name : group_names(group)) {
      if (name.empty()) return false;
    }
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
