// A coprocessor with its own 1 MB of memory, and the few instructions a test needs to
// put values on its stack and take them off again.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/fpu.h"
#include "machine/machine.h"

namespace fpu_test {

using machine::fpu_host::Extended;

inline constexpr std::uint16_t kDataSegment = 0x2345;
inline constexpr std::uint16_t kScratch = 0xF000;  // where push and pop pass values

// Status and control word bits.
inline constexpr std::uint16_t kI = 0x01, kD = 0x02, kZ = 0x04, kO = 0x08, kU = 0x10, kP = 0x20;
inline constexpr std::uint16_t kErrorSummary = 0x0080;
inline constexpr std::uint16_t kC0 = 0x0100, kC2 = 0x0400, kC3 = 0x4000;
inline constexpr std::uint16_t kDefaultControl = 0x037F;

// x86-64's long double is the 80-bit extended format, padded to 16 bytes like Extended.
inline Extended extended(long double value) {
  static_assert(sizeof(long double) == sizeof(Extended));
  return std::bit_cast<Extended>(value);
}

inline constexpr Extended kIndefinite{0xC000'0000'0000'0000, 0xFFFF};

// ModRM for a memory operand with the given reg field (direct address, mod 00 rm 110).
constexpr std::uint8_t mem(unsigned reg) {
  return static_cast<std::uint8_t>((reg << 3) | 6);
}

class FpuTest : public ::testing::Test {
 protected:
  std::vector<std::uint8_t> memory_ = std::vector<std::uint8_t>(machine::kMemorySize);
  machine::Fpu fpu_;

  void run(std::uint8_t opcode, std::uint8_t modrm, std::uint16_t offset = 0) {
    ASSERT_TRUE(fpu_.execute(opcode, modrm, kDataSegment, offset, memory_))
        << std::hex << unsigned{opcode} << ' ' << unsigned{modrm};
  }

  template <class T>
  void put(std::uint16_t offset, T value) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned k = 0; k < sizeof(T); ++k) {
      memory_[machine::physical(kDataSegment, static_cast<std::uint16_t>(offset + k))] = bytes[k];
    }
  }

  template <class T>
  T get(std::uint16_t offset) const {
    std::uint8_t bytes[sizeof(T)];
    for (unsigned k = 0; k < sizeof(T); ++k) {
      bytes[k] = memory_[machine::physical(kDataSegment, static_cast<std::uint16_t>(offset + k))];
    }
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }

  void put_extended(std::uint16_t offset, const Extended& value) {
    put(offset, value.significand);
    put(static_cast<std::uint16_t>(offset + 8), value.sign_exponent);
  }

  Extended get_extended(std::uint16_t offset) const {
    return {get<std::uint64_t>(offset), get<std::uint16_t>(static_cast<std::uint16_t>(offset + 8))};
  }

  // FLD m80real, then FSTP m80real: both move the bits unchanged.
  void push(const Extended& value) {
    put_extended(kScratch, value);
    run(0xDB, mem(5), kScratch);
  }
  void push(long double value) { push(extended(value)); }

  Extended pop() {
    run(0xDB, mem(7), kScratch);
    return get_extended(kScratch);
  }

  void load_control(std::uint16_t control) {
    put(kScratch, control);
    run(0xD9, mem(5), kScratch);  // FLDCW
  }

  unsigned top() const { return (fpu_.status_word() >> 11) & 7; }
  std::uint16_t flags() const { return fpu_.status_word() & 0x3F; }
  // Registers in use, counted from the tag word.
  unsigned depth() const {
    unsigned used = 0;
    for (unsigned p = 0; p < 8; ++p) used += ((fpu_.tag_word() >> (2 * p)) & 3) != 3;
    return used;
  }
};

}  // namespace fpu_test

// Extended values print as their bits.
namespace machine::fpu_host {
inline void PrintTo(const Extended& e, std::ostream* os) {
  *os << std::hex << e.sign_exponent << ':' << e.significand << std::dec;
}
}  // namespace machine::fpu_host
