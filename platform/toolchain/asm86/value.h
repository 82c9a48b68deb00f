// What an operand or an expression evaluates to.
#pragma once

#include <cstdint>

namespace toolchain::asm86 {

// The type an operand carries: a data size, or the distance of a code label.
enum class DataType : std::uint8_t { kNone, kByte, kWord, kDword, kQword, kTbyte, kNear, kFar };

// Bytes of a data type; 0 for none, near and far.
int type_size(DataType type);
// The data type of `size` bytes, or none (the type of a structure as an operand).
DataType type_of_size(std::uint32_t size);
// The value TYPE gives: the size, or 0FFFFh (near) and 0FFFEh (far).
int type_value(DataType type);

enum class RegisterKind : std::uint8_t { kNone, kByte, kWord, kSegment, kStack };

struct Register {
  RegisterKind kind = RegisterKind::kNone;
  int code = 0;  // the 8086's register number; ST(i): i

  bool operator==(const Register&) const = default;
};

// Register numbers as the ModRM byte and the segment prefixes use them.
inline constexpr int kRegAx = 0, kRegCx = 1, kRegDx = 2, kRegBx = 3, kRegSp = 4, kRegBp = 5,
                     kRegSi = 6, kRegDi = 7;
inline constexpr int kSegEs = 0, kSegCs = 1, kSegSs = 2, kSegDs = 3;

// A relocatable base: what the linker adds to the constant part.
enum class RefKind : std::uint8_t { kNone, kSegment, kGroup, kExternal };

struct Ref {
  RefKind kind = RefKind::kNone;
  int index = -1;

  bool operator==(const Ref&) const = default;
  explicit operator bool() const { return kind != RefKind::kNone; }
};

// Which part of a relocatable value an operand takes: LOW and HIGH of an address are
// bytes the linker fills in.
enum class BytePart : std::uint8_t { kWhole, kLow, kHigh };

struct Value {
  std::int64_t number = 0;  // the constant part: a number, or the offset from `ref`
  Ref ref;                  // relocatable base of an offset (or of a segment value)
  bool segment_value = false;  // the value is the paragraph of `ref` (SEG, segment names)
  Ref frame;                   // explicit frame written as `group:expr` or `segment:expr`

  bool memory = false;  // a memory operand: brackets, or a variable or label reference
  int base = -1;        // BX or BP inside brackets
  int index = -1;       // SI or DI inside brackets
  int segment_override = -1;  // ES/CS/SS/DS written as `ES:...`
  DataType type = DataType::kNone;
  bool type_from_ptr = false;  // the type was written with PTR

  Register reg;  // a bare register operand
  bool is_short = false;  // SHORT
  bool undefined = false;  // refers to a symbol no earlier pass has defined
  int length = 1;            // LENGTH of a variable: the count of its first DUP
  BytePart part = BytePart::kWhole;
  int structure = -1;  // the structure or record type (Assembler::types_) of a variable,
                       // or the type a structure or record name stands for

  bool operator==(const Value&) const = default;

  bool is_register() const { return reg.kind != RegisterKind::kNone; }
  bool is_constant() const {
    return !ref && !memory && !is_register() && !segment_value && base < 0 && index < 0;
  }
  bool has_registers() const { return base >= 0 || index >= 0; }
};

}  // namespace toolchain::asm86
