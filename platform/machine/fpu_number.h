// The classes of the 8087's extended reals, and the form in which the host's unit
// computes with each.
//
// The 8087 knows classes that later units refuse: an unnormal (exponent neither 0 nor
// all ones, integer bit clear; a pseudo-zero is one with a zero significand) is a number
// to it, and the integer bit of an infinity or a NaN is not looked at. The host treats
// those encodings as invalid operands, so each operand is handed over in its normal
// form: an unnormal shifted left until its integer bit is set (or its exponent reaches
// the denormal range), a pseudo-zero as the zero of its sign, an infinity or NaN with the
// integer bit set. A denormal (exponent 0) and a pseudo-denormal (exponent 0, integer
// bit set) keep their value on both units.
#pragma once

#include <bit>
#include <cstdint>

#include "machine/fpu_host.h"

namespace machine::fpu_number {

using fpu_host::Extended;

enum class Class : std::uint8_t { kUnnormal, kNan, kNormal, kInfinity, kZero, kDenormal };

inline constexpr std::uint16_t kExponentBits = 0x7FFF;
inline constexpr std::uint16_t kSignBit = 0x8000;
inline constexpr std::uint64_t kIntegerBit = 0x8000'0000'0000'0000;

constexpr Class class_of(const Extended& x) {
  const unsigned exponent = x.sign_exponent & kExponentBits;
  if (exponent == kExponentBits) {
    return (x.significand & ~kIntegerBit) == 0 ? Class::kInfinity : Class::kNan;
  }
  if (exponent == 0) return x.significand == 0 ? Class::kZero : Class::kDenormal;
  return (x.significand & kIntegerBit) != 0 ? Class::kNormal : Class::kUnnormal;
}

constexpr bool negative(const Extended& x) {
  return (x.sign_exponent & kSignBit) != 0;
}

// The value as the host's unit takes it (see the top of the file).
constexpr Extended host_form(const Extended& x) {
  const std::uint16_t sign = x.sign_exponent & kSignBit;
  switch (class_of(x)) {
    case Class::kInfinity:
    case Class::kNan:
      return {x.significand | kIntegerBit, x.sign_exponent};
    case Class::kUnnormal: {
      if (x.significand == 0) return {0, sign};
      const unsigned exponent = x.sign_exponent & kExponentBits;
      const unsigned shift = static_cast<unsigned>(std::countl_zero(x.significand));
      if (shift < exponent) {
        return {x.significand << shift, static_cast<std::uint16_t>(sign | (exponent - shift))};
      }
      // Exponent 1 and exponent 0 scale the significand alike: a denormal.
      return {x.significand << (exponent - 1), sign};
    }
    default:
      return x;
  }
}

}  // namespace machine::fpu_number
