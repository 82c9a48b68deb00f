// Arithmetic and logic of the 8086, written once for bytes and words.
//
// Each function takes its operands and the flags word, returns the result and leaves
// in the flags exactly what the 8086 leaves there. Flags the 8086 documents as
// undefined after an operation are set the way the hardware was observed to set them
// where that is known, and otherwise cleared.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "machine.h"

namespace machine::alu {

template <class T>
concept Operand = std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t>;

template <Operand T>
inline constexpr unsigned kBits = sizeof(T) * 8;
template <Operand T>
inline constexpr std::uint32_t kSignBit = 1u << (kBits<T> - 1);

inline constexpr std::uint16_t kStatusFlags = flag::kCarry | flag::kParity | flag::kAuxiliary |
                                              flag::kZero | flag::kSign | flag::kOverflow;

// PF is set when the low byte of a result has an even number of one bits.
inline constexpr std::array<std::uint8_t, 256> kParityTable = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    unsigned ones = 0;
    for (unsigned bit = 0; bit < 8; ++bit) ones += (value >> bit) & 1;
    table[value] = (ones % 2 == 0) ? flag::kParity : 0;
  }
  return table;
}();

// SF, ZF and PF of a result.
template <Operand T>
[[gnu::always_inline]] constexpr std::uint16_t sign_zero_parity(T result) {
  std::uint16_t flags = kParityTable[result & 0xFF];
  if (result == 0) flags |= flag::kZero;
  if (result & kSignBit<T>) flags |= flag::kSign;
  return flags;
}

[[gnu::always_inline]] constexpr void set_status(std::uint16_t& flags, std::uint16_t mask, std::uint16_t value) {
  flags = static_cast<std::uint16_t>((flags & ~mask) | value);
}

// Addition with carry in; sets CF, PF, AF, ZF, SF and OF.
template <Operand T>
[[gnu::always_inline]] constexpr T add(T a, T b, unsigned carry_in, std::uint16_t& flags) {
  const std::uint32_t wide = std::uint32_t{a} + b + carry_in;
  const T result = static_cast<T>(wide);
  std::uint16_t out = sign_zero_parity(result);
  if (wide >> kBits<T>) out |= flag::kCarry;
  if ((a ^ b ^ wide) & 0x10) out |= flag::kAuxiliary;
  if ((a ^ wide) & (b ^ wide) & kSignBit<T>) out |= flag::kOverflow;
  set_status(flags, kStatusFlags, out);
  return result;
}

// Subtraction a - b - borrow_in; sets CF, PF, AF, ZF, SF and OF.
template <Operand T>
[[gnu::always_inline]] constexpr T sub(T a, T b, unsigned borrow_in, std::uint16_t& flags) {
  const std::uint32_t wide = std::uint32_t{a} - b - borrow_in;
  const T result = static_cast<T>(wide);
  std::uint16_t out = sign_zero_parity(result);
  if (wide >> kBits<T>) out |= flag::kCarry;
  if ((a ^ b ^ wide) & 0x10) out |= flag::kAuxiliary;
  if ((a ^ b) & (a ^ wide) & kSignBit<T>) out |= flag::kOverflow;
  set_status(flags, kStatusFlags, out);
  return result;
}

// AND, OR, XOR and TEST clear CF, OF and AF.
template <Operand T>
[[gnu::always_inline]] constexpr T logic_result(T result, std::uint16_t& flags) {
  set_status(flags, kStatusFlags, sign_zero_parity(result));
  return result;
}

// The eight operations of the 00h-3Fh block and of group 80h-83h, by their reg field.
enum class Op : std::uint8_t { kAdd, kOr, kAdc, kSbb, kAnd, kSub, kXor, kCmp };

template <Operand T>
[[gnu::always_inline]] constexpr T arith(Op op, T a, T b, std::uint16_t& flags) {
  const unsigned carry = flags & flag::kCarry;
  switch (op) {
    case Op::kAdd: return add<T>(a, b, 0, flags);
    case Op::kOr: return logic_result<T>(a | b, flags);
    case Op::kAdc: return add<T>(a, b, carry, flags);
    case Op::kSbb: return sub<T>(a, b, carry, flags);
    case Op::kAnd: return logic_result<T>(a & b, flags);
    case Op::kSub:
    case Op::kCmp: return sub<T>(a, b, 0, flags);
    case Op::kXor: return logic_result<T>(a ^ b, flags);
  }
  return a;
}

// INC and DEC leave CF alone.
template <Operand T>
[[gnu::always_inline]] constexpr T inc(T a, std::uint16_t& flags) {
  const std::uint16_t carry = flags & flag::kCarry;
  const T result = add<T>(a, 1, 0, flags);
  set_status(flags, flag::kCarry, carry);
  return result;
}
template <Operand T>
[[gnu::always_inline]] constexpr T dec(T a, std::uint16_t& flags) {
  const std::uint16_t carry = flags & flag::kCarry;
  const T result = sub<T>(a, 1, 0, flags);
  set_status(flags, flag::kCarry, carry);
  return result;
}

// The shift and rotate group (D0h-D3h) by reg field. The 8086 does not mask the count:
// it shifts one bit at a time, `count` times. Reg field 6 is the undocumented SETMO,
// which sets the operand to all ones when the count is not zero.
enum class Shift : std::uint8_t { kRol, kRor, kRcl, kRcr, kShl, kShr, kSetmo, kSar };

template <Operand T>
[[gnu::always_inline]] constexpr T shift(Shift op, T value, unsigned count, std::uint16_t& flags) {
  if (count == 0) return value;
  constexpr std::uint32_t kMask = (1u << kBits<T>) - 1;
  std::uint32_t v = value;
  unsigned carry = flags & flag::kCarry;
  std::uint16_t overflow = 0;
  switch (op) {
    case Shift::kRol:
      for (unsigned i = 0; i < count; ++i) {
        carry = (v & kSignBit<T>) ? 1 : 0;
        v = ((v << 1) | carry) & kMask;
      }
      overflow = (((v & kSignBit<T>) ? 1u : 0u) ^ carry) ? flag::kOverflow : 0;
      break;
    case Shift::kRor:
      for (unsigned i = 0; i < count; ++i) {
        carry = v & 1;
        v = (v >> 1) | (carry ? kSignBit<T> : 0);
      }
      overflow = ((v ^ (v << 1)) & kSignBit<T>) ? flag::kOverflow : 0;
      break;
    case Shift::kRcl:
      for (unsigned i = 0; i < count; ++i) {
        const unsigned out = (v & kSignBit<T>) ? 1 : 0;
        v = ((v << 1) | carry) & kMask;
        carry = out;
      }
      overflow = (((v & kSignBit<T>) ? 1u : 0u) ^ carry) ? flag::kOverflow : 0;
      break;
    case Shift::kRcr:
      for (unsigned i = 0; i < count; ++i) {
        const unsigned out = v & 1;
        v = (v >> 1) | (carry ? kSignBit<T> : 0);
        carry = out;
      }
      overflow = ((v ^ (v << 1)) & kSignBit<T>) ? flag::kOverflow : 0;
      break;
    default:
      break;
  }
  if (op <= Shift::kRcr) {
    // Rotates change CF and OF only.
    set_status(flags, flag::kCarry | flag::kOverflow,
               static_cast<std::uint16_t>(carry | overflow));
    return static_cast<T>(v);
  }
  std::uint16_t auxiliary = 0;
  switch (op) {
    case Shift::kShl:
      for (unsigned i = 0; i < count; ++i) {
        carry = (v & kSignBit<T>) ? 1 : 0;
        v = (v << 1) & kMask;
      }
      overflow = (((v & kSignBit<T>) ? 1u : 0u) ^ carry) ? flag::kOverflow : 0;
      auxiliary = (v & 0x10) ? flag::kAuxiliary : 0;
      break;
    case Shift::kShr:
      for (unsigned i = 0; i < count; ++i) {
        overflow = (v & kSignBit<T>) ? flag::kOverflow : 0;
        carry = v & 1;
        v >>= 1;
      }
      break;
    case Shift::kSar:
      for (unsigned i = 0; i < count; ++i) {
        carry = v & 1;
        v = (v >> 1) | (v & kSignBit<T>);
      }
      break;
    case Shift::kSetmo:
      v = kMask;
      carry = 0;
      break;
    default:
      break;
  }
  set_status(flags, kStatusFlags,
             static_cast<std::uint16_t>(sign_zero_parity(static_cast<T>(v)) | carry | overflow |
                                        auxiliary));
  return static_cast<T>(v);
}

}  // namespace machine::alu
