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

// SF, ZF and PF of a result, computed without branches: the sign bit is shifted into
// bit 7, where SF lives.
template <Operand T>
[[gnu::always_inline]] constexpr std::uint16_t sign_zero_parity(T result) {
#if defined(__x86_64__) && defined(__GNUC__)
  // The host's TEST sets SF, ZF and PF in the bits where the 8086 keeps them.
  if (!std::is_constant_evaluated()) {
    unsigned ah_flags;
    if constexpr (sizeof(T) == 1) {
      asm("testb %[v], %[v]\n\tlahf" : "=a"(ah_flags) : [v] "q"(result) : "cc");
    } else {
      asm("testw %[v], %[v]\n\tlahf" : "=a"(ah_flags) : [v] "r"(result) : "cc");
    }
    return static_cast<std::uint16_t>((ah_flags >> 8) & (flag::kSign | flag::kZero | flag::kParity));
  }
#endif
  const std::uint32_t value = result;
  return static_cast<std::uint16_t>(kParityTable[value & 0xFF] | (value == 0 ? flag::kZero : 0) |
                                    ((value >> (kBits<T> - 8)) & flag::kSign));
}

[[gnu::always_inline]] constexpr void set_status(std::uint16_t& flags, std::uint16_t mask,
                                                 std::uint16_t value) {
  flags = static_cast<std::uint16_t>((flags & ~mask) | value);
}

// CF, AF and OF of an addition or subtraction whose exact result is `wide`. `overflow`
// has the sign bit set where the operation overflowed; it is shifted into bit 11.
template <Operand T>
[[gnu::always_inline]] constexpr std::uint16_t carry_auxiliary_overflow(std::uint32_t a,
                                                                         std::uint32_t b,
                                                                         std::uint32_t wide,
                                                                         std::uint32_t overflow) {
  const std::uint32_t of = kBits<T> == 8 ? overflow << 4 : overflow >> 4;
  return static_cast<std::uint16_t>(((wide >> kBits<T>) & flag::kCarry) |
                                    ((a ^ b ^ wide) & flag::kAuxiliary) | (of & flag::kOverflow));
}

#if defined(__x86_64__) && defined(__GNUC__)
// An x86-64 host computes CF, PF, AF, ZF and SF of ADC and SBB in the same bits of its
// own flags as the 8086 (LAHF copies them to AH), and OF with the same meaning: one host
// instruction does the work of a dozen. `kAdc` selects ADC, otherwise SBB.
template <bool kAdc, Operand T>
[[gnu::always_inline]] inline T host_add_sub(T a, T b, unsigned carry_in, std::uint16_t& flags) {
  unsigned ah_flags;
  std::uint8_t overflow;
  if constexpr (kAdc && sizeof(T) == 1) {
    asm("btl $0, %[c]\n\tadcb %[b], %[a]\n\tlahf\n\tseto %[o]"
        : [a] "+q"(a), "=&a"(ah_flags), [o] "=q"(overflow)
        : [b] "qm"(b), [c] "r"(carry_in)
        : "cc");
  } else if constexpr (kAdc) {
    asm("btl $0, %[c]\n\tadcw %[b], %[a]\n\tlahf\n\tseto %[o]"
        : [a] "+r"(a), "=&a"(ah_flags), [o] "=q"(overflow)
        : [b] "rm"(b), [c] "r"(carry_in)
        : "cc");
  } else if constexpr (sizeof(T) == 1) {
    asm("btl $0, %[c]\n\tsbbb %[b], %[a]\n\tlahf\n\tseto %[o]"
        : [a] "+q"(a), "=&a"(ah_flags), [o] "=q"(overflow)
        : [b] "qm"(b), [c] "r"(carry_in)
        : "cc");
  } else {
    asm("btl $0, %[c]\n\tsbbw %[b], %[a]\n\tlahf\n\tseto %[o]"
        : [a] "+r"(a), "=&a"(ah_flags), [o] "=q"(overflow)
        : [b] "rm"(b), [c] "r"(carry_in)
        : "cc");
  }
  constexpr std::uint16_t kLahfFlags =
      flag::kSign | flag::kZero | flag::kAuxiliary | flag::kParity | flag::kCarry;
  set_status(flags, kStatusFlags,
             static_cast<std::uint16_t>(((ah_flags >> 8) & kLahfFlags) |
                                        (unsigned{overflow} << 11)));
  return a;
}
#define MACHINE_HOST_FLAGS 1
#endif

// Addition with carry in; sets CF, PF, AF, ZF, SF and OF.
template <Operand T>
[[gnu::always_inline]] constexpr T add(T a, T b, unsigned carry_in, std::uint16_t& flags) {
#ifdef MACHINE_HOST_FLAGS
  if (!std::is_constant_evaluated()) return host_add_sub<true, T>(a, b, carry_in, flags);
#endif
  const std::uint32_t wide = std::uint32_t{a} + b + carry_in;
  const T result = static_cast<T>(wide);
  set_status(flags, kStatusFlags,
             sign_zero_parity(result) |
                 carry_auxiliary_overflow<T>(a, b, wide, (a ^ wide) & (b ^ wide)));
  return result;
}

// Subtraction a - b - borrow_in; sets CF, PF, AF, ZF, SF and OF.
template <Operand T>
[[gnu::always_inline]] constexpr T sub(T a, T b, unsigned borrow_in, std::uint16_t& flags) {
#ifdef MACHINE_HOST_FLAGS
  if (!std::is_constant_evaluated()) return host_add_sub<false, T>(a, b, borrow_in, flags);
#endif
  const std::uint32_t wide = std::uint32_t{a} - b - borrow_in;
  const T result = static_cast<T>(wide);
  // The borrow out shows in bit kBits of the wrapped 32-bit difference.
  set_status(flags, kStatusFlags,
             sign_zero_parity(result) |
                 carry_auxiliary_overflow<T>(a, b, wide & ((2u << kBits<T>) - 1),
                                             (a ^ b) & (a ^ wide)));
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

// The result of arith() alone, for an instruction whose flags nobody reads.
template <Operand T>
[[gnu::always_inline]] constexpr T arith_value(Op op, T a, T b, unsigned carry) {
  switch (op) {
    case Op::kAdd: return static_cast<T>(a + b);
    case Op::kOr: return static_cast<T>(a | b);
    case Op::kAdc: return static_cast<T>(a + b + carry);
    case Op::kSbb: return static_cast<T>(a - b - carry);
    case Op::kAnd: return static_cast<T>(a & b);
    case Op::kSub:
    case Op::kCmp: return static_cast<T>(a - b);
    case Op::kXor: return static_cast<T>(a ^ b);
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

// One step of the group, the common case (D0h, D1h), without the loops.
template <Operand T>
[[gnu::always_inline]] constexpr T shift_once(Shift op, T value, std::uint16_t& flags) {
  constexpr std::uint32_t kMask = (1u << kBits<T>) - 1;
  constexpr unsigned kTop = kBits<T> - 1;
  const std::uint32_t v = value;
  const std::uint32_t carry_in = flags & flag::kCarry;
  std::uint32_t result = 0;
  std::uint32_t carry = 0;
  switch (op) {
    case Shift::kRol: carry = v >> kTop; result = ((v << 1) | carry) & kMask; break;
    case Shift::kRor: carry = v & 1; result = (v >> 1) | (carry << kTop); break;
    case Shift::kRcl: carry = v >> kTop; result = ((v << 1) | carry_in) & kMask; break;
    case Shift::kRcr: carry = v & 1; result = (v >> 1) | (carry_in << kTop); break;
    case Shift::kShl: carry = v >> kTop; result = (v << 1) & kMask; break;
    case Shift::kShr: carry = v & 1; result = v >> 1; break;
    case Shift::kSetmo: result = kMask; break;
    case Shift::kSar: carry = v & 1; result = (v >> 1) | (v & kSignBit<T>); break;
  }
  // OF: for left moves the new sign against CF; for right rotates the top two result
  // bits differ; SHR the old sign; SAR and SETMO clear it.
  std::uint32_t overflow = 0;
  switch (op) {
    case Shift::kRol: case Shift::kRcl: case Shift::kShl:
      overflow = (result >> kTop) ^ carry;
      break;
    case Shift::kRor: case Shift::kRcr:
      overflow = ((result ^ (result << 1)) >> kTop) & 1;
      break;
    case Shift::kShr: overflow = v >> kTop; break;
    default: break;
  }
  const auto of = static_cast<std::uint16_t>(overflow << 11);
  if (op <= Shift::kRcr) {
    set_status(flags, flag::kCarry | flag::kOverflow, static_cast<std::uint16_t>(carry | of));
  } else {
    const std::uint16_t auxiliary = op == Shift::kShl && (result & 0x10) ? flag::kAuxiliary : 0;
    set_status(flags, kStatusFlags,
               static_cast<std::uint16_t>(sign_zero_parity(static_cast<T>(result)) | carry | of |
                                          auxiliary));
  }
  return static_cast<T>(result);
}

template <Operand T>
[[gnu::always_inline]] constexpr T shift(Shift op, T value, unsigned count, std::uint16_t& flags) {
  if (count == 1) return shift_once<T>(op, value, flags);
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
