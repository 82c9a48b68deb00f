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
inline constexpr std::uint16_t kC1 = 0x0200;
inline constexpr std::uint16_t kC2 = 0x0400;
inline constexpr std::uint16_t kC3 = 0x4000;
inline constexpr std::uint16_t kConditions = kC0 | kC1 | kC2 | kC3;

// A result with the exception flags (and, for a compare, the condition bits) raised.
template <class T>
struct Outcome {
  T value{};
  std::uint16_t status = 0;
};

enum class Operation { kAdd, kMultiply, kSubtract, kDivide };

// The memory formats: single, double and extended reals, 16-, 32- and 64-bit integers,
// and the 18-digit packed decimal.
enum class Format : std::uint8_t { kSingle, kDouble, kExtended, kInt16, kInt32, kInt64, kDecimal };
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

// The instructions that work on the top of the stack alone. Each is run on the host's
// instruction of the same name with `st0` in ST and `st1` in ST(1); the shape says what
// it leaves there.
enum class StackOperation : std::uint8_t {
  // ST := f(ST): FSQRT, FRNDINT, F2XM1.
  kSquareRoot,
  kRoundToInteger,
  kTwoToXMinusOne,
  // ST := f(ST, ST(1)), ST(1) kept: FSCALE, FPREM (which also sets C0 to C3).
  kScale,
  kPartialRemainder,
  // ST(1) := f(ST, ST(1)), then a pop: FYL2X, FYL2XP1, FPATAN.
  kYLog2X,
  kYLog2XPlusOne,
  kArctangent,
  // ST := g(ST), then f(ST) pushed: FPTAN (tangent, then 1), FXTRACT (exponent, then
  // significand).
  kTangent,
  kExtract,
};

// The values left on top: `top` in ST and `below` in ST(1); the operations with a pop
// leave only `top`, the others both.
struct StackResult {
  Extended top;
  Extended below;
  std::uint16_t status = 0;  // exceptions and C0 to C3
};
StackResult stack_operation(StackOperation operation, const Extended& st0, const Extended& st1,
                            std::uint16_t control);

}  // namespace machine::fpu_host
