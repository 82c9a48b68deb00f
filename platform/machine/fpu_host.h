// The numeric work of the 8087 model, done by the host's own x87 unit.
//
// The x87 of an x86-64 host computes in the 8087's 80-bit extended format and rounds
// under the same precision and rounding control, so an operation run there under a
// control word taken from the guest's gives the 8087's bits and exception flags. Each
// function loads its operands from memory, runs one instruction, reads the status word
// and clears it with the non-waiting forms, and restores the host's control word, so the
// host never takes a floating-point trap and compiled code around it is unaffected.
// Everything goes through inline assembly: no compile-time folding can change a result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace machine::fpu_host {

// An extended real in its memory layout: the 64-bit significand with its explicit
// integer bit, then the sign (bit 15) and the biased 15-bit exponent.
struct Extended {
  std::uint64_t significand = 0;
  std::uint16_t sign_exponent = 0;
  friend bool operator==(const Extended&, const Extended&) = default;
};
static_assert(offsetof(Extended, sign_exponent) == 8, "the 80-bit memory layout");

// Status word bits, the same on the host as on the 8087.
inline constexpr std::uint16_t kInvalid = 0x0001;
inline constexpr std::uint16_t kDenormal = 0x0002;
inline constexpr std::uint16_t kZeroDivide = 0x0004;
inline constexpr std::uint16_t kOverflow = 0x0008;
inline constexpr std::uint16_t kUnderflow = 0x0010;
inline constexpr std::uint16_t kPrecision = 0x0020;
inline constexpr std::uint16_t kExceptions = 0x003F;
inline constexpr std::uint16_t kC0 = 0x0100;
inline constexpr std::uint16_t kC2 = 0x0400;
inline constexpr std::uint16_t kC3 = 0x4000;
inline constexpr std::uint16_t kConditions = kC0 | kC2 | kC3;

// A result with the exception flags (and, for a compare, the condition bits) raised.
template <class T>
struct Outcome {
  T value{};
  std::uint16_t status = 0;
};

enum class Operation { kAdd, kMultiply, kSubtract, kDivide };

// The memory formats: single, double and extended reals, 16- and 32-bit integers.
enum class Format : std::uint8_t { kSingle, kDouble, kExtended, kInt16, kInt32 };
unsigned size_of(Format format);

// An operand as it lies in memory, low byte first; a format uses its first size_of bytes.
using Bytes = std::array<std::uint8_t, 10>;

// `control` is the host control word to run under (see fpu.cpp for how it is derived).
// A load is exact and raises only denormal or invalid (a signalling NaN); a store rounds
// by the rounding control. An extended real moves bit for bit either way. `compute`
// returns x op y rounded by precision and rounding control; `compare` sets C0, C2 and C3
// for x against y.
Outcome<Extended> load(Format format, const Bytes& bytes, std::uint16_t control);
Outcome<Bytes> store(Format format, const Extended& x, std::uint16_t control);
Outcome<Extended> compute(Operation operation, const Extended& x, const Extended& y,
                          std::uint16_t control);
std::uint16_t compare(const Extended& x, const Extended& y, std::uint16_t control);

}  // namespace machine::fpu_host
