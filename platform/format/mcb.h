// The memory control block: the paragraph before every block of the MS-DOS arena.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "format/little_endian.h"

namespace format {

inline constexpr std::uint8_t kMcbMiddle = 'M';  // another block follows
inline constexpr std::uint8_t kMcbLast = 'Z';    // the last block of the chain

struct Mcb {
  std::uint8_t kind = kMcbLast;            // 00h: 'M' or 'Z'
  Le16 owner;                              // 01h: owner's PSP segment, 0 = free
  Le16 paragraphs;                         // 03h: the block's size, this paragraph not counted
  std::array<std::uint8_t, 3> reserved{};  // 05h
  std::array<std::uint8_t, 8> name{};      // 08h: the owner program's name, zero-padded
};
static_assert(sizeof(Mcb) == 16 && alignof(Mcb) == 1);
static_assert(offsetof(Mcb, owner) == 1 && offsetof(Mcb, paragraphs) == 3 &&
              offsetof(Mcb, name) == 8);

}  // namespace format
