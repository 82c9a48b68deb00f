// Host x87 sequences. Each one: save the host's control word, clear the flags, load the
// control word to run under, run the instruction, store the status word, clear the flags
// again (FNSTSW and FNCLEX do not wait, so an exception left unmasked on purpose never
// traps), take the result off the stack and give the host its control word back.
//
// Register-to-register forms are written as bytes: the AT&T mnemonics of the
// reversed subtract and divide are swapped against the processor's own names.
#include "machine/fpu_host.h"

#if !defined(__x86_64__) && !defined(__i386__)
#error "the 8087 model computes on the host's x87 unit"
#endif

namespace machine::fpu_host {
namespace {

#define FPU_HOST_BEGIN "fnstcw %[saved]\n\tfnclex\n\tfldcw %[control]\n\t"
#define FPU_HOST_STATUS "fnstsw %[status]\n\tfnclex\n\t"
#define FPU_HOST_END "fldcw %[saved]"

// One memory-to-stack load, the result kept as an extended real.
#define FPU_HOST_LOAD(instruction, in, control, result)                                        \
  do {                                                                                         \
    std::uint16_t saved;                                                                       \
    asm volatile(FPU_HOST_BEGIN instruction " %[source]\n\t" FPU_HOST_STATUS                   \
                                            "fstpt %[out]\n\t" FPU_HOST_END                    \
                 : [out] "=m"(result.value), [status] "=m"(result.status), [saved] "=m"(saved) \
                 : [source] "m"(in), [control] "m"(control)                                    \
                 : "st");                                                                      \
  } while (false)

// One stack-to-memory store without pop, so the stack is the same whether or not the
// store took place; the value is then dropped. The output is read-write because the
// store writes only the first bytes of it.
#define FPU_HOST_STORE(instruction, x, control, result)                                        \
  do {                                                                                         \
    std::uint16_t saved;                                                                       \
    asm volatile(FPU_HOST_BEGIN "fldt %[source]\n\t" instruction " %[out]\n\t" FPU_HOST_STATUS \
                                "fstp %%st(0)\n\t" FPU_HOST_END                                \
                 : [out] "+m"(result.value), [status] "=m"(result.status), [saved] "=m"(saved) \
                 : [source] "m"(x), [control] "m"(control)                                     \
                 : "st");                                                                      \
  } while (false)

// ST(1) := ST(1) op ST(0) with x in ST(1) and y in ST(0), then y is dropped.
#define FPU_HOST_COMPUTE(bytes, x, y, control, result)                                         \
  do {                                                                                         \
    std::uint16_t saved;                                                                       \
    asm volatile(FPU_HOST_BEGIN "fldt %[first]\n\tfldt %[second]\n\t.byte " bytes              \
                                "\n\t" FPU_HOST_STATUS                                         \
                                "fstp %%st(0)\n\tfstpt %[out]\n\t" FPU_HOST_END                \
                 : [out] "=m"(result.value), [status] "=m"(result.status), [saved] "=m"(saved) \
                 : [first] "m"(x), [second] "m"(y), [control] "m"(control)                     \
                 : "st", "st(1)");                                                             \
  } while (false)

template <class T>
Outcome<T> exceptions_only(Outcome<T> result) {
  result.status &= kExceptions;
  return result;
}

Extended extended_from(const Bytes& bytes) {
  Extended value;
  for (unsigned k = 0; k < 8; ++k) value.significand |= std::uint64_t{bytes[k]} << (8 * k);
  value.sign_exponent = static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
  return value;
}

Bytes bytes_of(const Extended& value) {
  Bytes bytes;
  for (unsigned k = 0; k < 8; ++k)
    bytes[k] = static_cast<std::uint8_t>(value.significand >> (8 * k));
  bytes[8] = static_cast<std::uint8_t>(value.sign_exponent);
  bytes[9] = static_cast<std::uint8_t>(value.sign_exponent >> 8);
  return bytes;
}

}  // namespace

unsigned size_of(Format format) {
  switch (format) {
    case Format::kInt16:
      return 2;
    case Format::kSingle:
    case Format::kInt32:
      return 4;
    case Format::kDouble:
    case Format::kInt64:
      return 8;
    case Format::kExtended:
    case Format::kDecimal:
      break;
  }
  return 10;
}

Outcome<Extended> load(Format format, const Bytes& bytes, std::uint16_t control) {
  Outcome<Extended> result;
  switch (format) {
    case Format::kSingle:
      FPU_HOST_LOAD("flds", bytes, control, result);
      break;
    case Format::kDouble:
      FPU_HOST_LOAD("fldl", bytes, control, result);
      break;
    case Format::kInt16:
      FPU_HOST_LOAD("filds", bytes, control, result);
      break;
    case Format::kInt32:
      FPU_HOST_LOAD("fildl", bytes, control, result);
      break;
    case Format::kInt64:
      FPU_HOST_LOAD("fildll", bytes, control, result);
      break;
    case Format::kDecimal: {
      // Converted here rather than by the host's FBLD, so that a nibble above 9, whose
      // value the 8087 leaves undefined, has a fixed one: it counts as a digit with its
      // binary value.
      std::uint64_t magnitude = 0;
      for (unsigned k = 9; k-- > 0;) {
        magnitude = magnitude * 100 + (bytes[k] >> 4) * 10 + (bytes[k] & 0x0F);
      }
      FPU_HOST_LOAD("fildll", magnitude, control, result);
      if ((bytes[9] & 0x80) != 0) result.value.sign_exponent |= 0x8000;
      break;
    }
    case Format::kExtended:
      result.value = extended_from(bytes);
      break;
  }
  return exceptions_only(result);
}

Outcome<Bytes> store(Format format, const Extended& x, std::uint16_t control) {
  Outcome<Bytes> result;
  switch (format) {
    case Format::kSingle:
      FPU_HOST_STORE("fsts", x, control, result);
      break;
    case Format::kDouble:
      FPU_HOST_STORE("fstl", x, control, result);
      break;
    case Format::kInt16:
      FPU_HOST_STORE("fists", x, control, result);
      break;
    case Format::kInt32:
      FPU_HOST_STORE("fistl", x, control, result);
      break;
    // These two exist only with a pop: a copy of the value is stored.
    case Format::kInt64:
      FPU_HOST_STORE("fld %%st(0)\n\tfistpll", x, control, result);
      break;
    case Format::kDecimal:
      FPU_HOST_STORE("fld %%st(0)\n\tfbstp", x, control, result);
      break;
    case Format::kExtended:
      result.value = bytes_of(x);
      break;
  }
  return exceptions_only(result);
}

Outcome<Extended> compute(Operation operation, const Extended& x, const Extended& y,
                          std::uint16_t control) {
  Outcome<Extended> result;
  switch (operation) {
    case Operation::kAdd:  // FADD ST(1), ST
      FPU_HOST_COMPUTE("0xDC, 0xC1", x, y, control, result);
      break;
    case Operation::kMultiply:  // FMUL ST(1), ST
      FPU_HOST_COMPUTE("0xDC, 0xC9", x, y, control, result);
      break;
    case Operation::kSubtract:  // FSUB ST(1), ST: ST(1) - ST
      FPU_HOST_COMPUTE("0xDC, 0xE9", x, y, control, result);
      break;
    case Operation::kDivide:  // FDIV ST(1), ST: ST(1) / ST
      FPU_HOST_COMPUTE("0xDC, 0xF9", x, y, control, result);
      break;
  }
  return exceptions_only(result);
}

std::uint16_t compare(const Extended& x, const Extended& y, std::uint16_t control) {
  std::uint16_t status;
  std::uint16_t saved;
  // FCOMPP compares ST (x) with ST(1) (y) and pops both.
  asm volatile(
      FPU_HOST_BEGIN
      "fldt %[second]\n\tfldt %[first]\n\t.byte 0xDE, 0xD9\n\t" FPU_HOST_STATUS FPU_HOST_END
      : [status] "=m"(status), [saved] "=m"(saved)
      : [first] "m"(x), [second] "m"(y), [control] "m"(control)
      : "st", "st(1)");
  return status & (kExceptions | kConditions);
}

// ST(1) = second, ST = first; the instruction; then `stores` takes what it left.
#define FPU_HOST_STACK(bytes, stores, ...)                                                         \
  asm volatile(FPU_HOST_BEGIN "fldt %[second]\n\tfldt %[first]\n\t.byte " bytes                    \
                              "\n\t" FPU_HOST_STATUS stores FPU_HOST_END                           \
               : [top] "=m"(result.top), [below] "=m"(result.below), [status] "=m"(result.status), \
                 [saved] "=m"(saved)                                                               \
               : [first] "m"(st0), [second] "m"(st1), [control] "m"(control)                       \
               : __VA_ARGS__)
#define FPU_HOST_LEAVES_ONE "fstpt %[top]\n\t"
#define FPU_HOST_LEAVES_TWO "fstpt %[top]\n\tfstpt %[below]\n\t"
#define FPU_HOST_LEAVES_THREE "fstpt %[top]\n\tfstpt %[below]\n\tfstp %%st(0)\n\t"

StackResult stack_operation(StackOperation operation, const Extended& st0, const Extended& st1,
                            std::uint16_t control) {
  StackResult result;
  std::uint16_t saved;
  switch (operation) {
    case StackOperation::kSquareRoot:
      FPU_HOST_STACK("0xD9, 0xFA", FPU_HOST_LEAVES_TWO, "st", "st(1)");
      break;
    case StackOperation::kRoundToInteger:
      FPU_HOST_STACK("0xD9, 0xFC", FPU_HOST_LEAVES_TWO, "st", "st(1)");
      break;
    case StackOperation::kTwoToXMinusOne:
      FPU_HOST_STACK("0xD9, 0xF0", FPU_HOST_LEAVES_TWO, "st", "st(1)");
      break;
    case StackOperation::kScale:
      FPU_HOST_STACK("0xD9, 0xFD", FPU_HOST_LEAVES_TWO, "st", "st(1)");
      break;
    case StackOperation::kPartialRemainder:
      FPU_HOST_STACK("0xD9, 0xF8", FPU_HOST_LEAVES_TWO, "st", "st(1)");
      break;
    case StackOperation::kYLog2X:
      FPU_HOST_STACK("0xD9, 0xF1", FPU_HOST_LEAVES_ONE, "st", "st(1)");
      break;
    case StackOperation::kYLog2XPlusOne:
      FPU_HOST_STACK("0xD9, 0xF9", FPU_HOST_LEAVES_ONE, "st", "st(1)");
      break;
    case StackOperation::kArctangent:
      FPU_HOST_STACK("0xD9, 0xF3", FPU_HOST_LEAVES_ONE, "st", "st(1)");
      break;
    case StackOperation::kTangent:
      FPU_HOST_STACK("0xD9, 0xF2", FPU_HOST_LEAVES_THREE, "st", "st(1)", "st(2)");
      break;
    case StackOperation::kExtract:
      FPU_HOST_STACK("0xD9, 0xF4", FPU_HOST_LEAVES_THREE, "st", "st(1)", "st(2)");
      break;
  }
  result.status &= kExceptions | kConditions;
  return result;
}

#undef FPU_HOST_LEAVES_THREE
#undef FPU_HOST_LEAVES_TWO
#undef FPU_HOST_LEAVES_ONE
#undef FPU_HOST_STACK
#undef FPU_HOST_COMPUTE
#undef FPU_HOST_STORE
#undef FPU_HOST_LOAD
#undef FPU_HOST_END
#undef FPU_HOST_STATUS
#undef FPU_HOST_BEGIN

}  // namespace machine::fpu_host
