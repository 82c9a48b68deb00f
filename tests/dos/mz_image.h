// Builds small MZ executables field by field, so that a test shows the one field it spoils.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace dos::test {

struct MzFields {
  std::vector<std::uint8_t> load_module = {0xF4};                    // HLT
  std::vector<std::pair<std::uint16_t, std::uint16_t>> relocations;  // segment, offset
  std::uint16_t min_extra = 0;
  std::uint16_t max_extra = 0xFFFF;
  std::uint16_t ss = 0, sp = 0x100, cs = 0, ip = 0;
};

inline void put_word(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Header of 20h bytes plus 4 per relocation, rounded to a paragraph; sizes as the file has.
inline std::vector<std::uint8_t> make_mz(const MzFields& fields) {
  const std::size_t header = (0x20 + fields.relocations.size() * 4 + 15) / 16 * 16;
  std::vector<std::uint8_t> bytes(header, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  const std::size_t size = header + fields.load_module.size();
  put_word(bytes, 0x02, static_cast<std::uint16_t>(size % 512));
  put_word(bytes, 0x04, static_cast<std::uint16_t>((size + 511) / 512));
  put_word(bytes, 0x06, static_cast<std::uint16_t>(fields.relocations.size()));
  put_word(bytes, 0x08, static_cast<std::uint16_t>(header / 16));
  put_word(bytes, 0x0A, fields.min_extra);
  put_word(bytes, 0x0C, fields.max_extra);
  put_word(bytes, 0x0E, fields.ss);
  put_word(bytes, 0x10, fields.sp);
  put_word(bytes, 0x14, fields.ip);
  put_word(bytes, 0x16, fields.cs);
  put_word(bytes, 0x18, 0x20);
  for (std::size_t i = 0; i < fields.relocations.size(); ++i) {
    put_word(bytes, 0x20 + i * 4, fields.relocations[i].second);
    put_word(bytes, 0x22 + i * 4, fields.relocations[i].first);
  }
  bytes.insert(bytes.end(), fields.load_module.begin(), fields.load_module.end());
  return bytes;
}

}  // namespace dos::test
