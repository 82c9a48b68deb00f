// Little-endian fields for the structures that MS-DOS programs and files share.
// A layout is a struct of these and of byte arrays, with alignment 1, so that it
// maps a file's or guest memory's bytes exactly whatever the host's byte order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace format {

inline std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline void put_le16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void append_le16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A 16-bit field stored low byte first; reads and assigns as a std::uint16_t.
class Le16 {
 public:
  constexpr Le16() = default;
  constexpr Le16(std::uint16_t value)  // NOLINT: a field is set from a number
      : bytes_{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)} {}
  constexpr operator std::uint16_t() const {  // NOLINT: a field reads as a number
    return static_cast<std::uint16_t>(bytes_[0] | bytes_[1] << 8);
  }

 private:
  std::array<std::uint8_t, 2> bytes_{};
};

// A far pointer as the 8086 stores it: offset, then segment.
struct FarPointer {
  Le16 offset;
  Le16 segment;
};

static_assert(sizeof(Le16) == 2 && alignof(Le16) == 1);
static_assert(sizeof(FarPointer) == 4 && alignof(FarPointer) == 1);

template <typename Layout>
concept ByteLayout = std::is_trivially_copyable_v<Layout> && alignof(Layout) == 1;

// The layout at the start of `bytes`, which must hold at least sizeof(Layout) bytes.
template <ByteLayout Layout>
Layout read_layout(std::span<const std::uint8_t> bytes) {
  Layout layout;
  std::memcpy(&layout, bytes.data(), sizeof layout);
  return layout;
}

// The bytes of `layout`, valid while it lives (hence no temporaries).
template <ByteLayout Layout>
std::span<const std::uint8_t, sizeof(Layout)> layout_bytes(const Layout& layout) {
  return std::span<const std::uint8_t, sizeof(Layout)>(
      reinterpret_cast<const std::uint8_t*>(&layout), sizeof(Layout));
}
template <ByteLayout Layout>
void layout_bytes(const Layout&& layout) = delete;

}  // namespace format
