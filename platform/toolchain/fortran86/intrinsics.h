// The intrinsic functions: each specific name with its argument and result types and
// the operation the code generator emits; a generic name picks its specific by the type
// of its first argument.
#pragma once

#include <string>
#include <vector>

#include "toolchain/fortran86/stages.h"

namespace toolchain::fortran86 {

enum class Op : std::uint8_t {
  kToInteger, kToReal, kToDouble, kToComplex, kToDoubleComplex, kIchar, kChar,
  kTruncate, kRoundWhole, kRoundInteger, kAbs, kMod, kSign, kDim, kDprod, kMax, kMin,
  kLen, kIndex, kImag, kConjg, kSqrt, kExp, kLog, kLog10, kSin, kCos, kTan, kAsin,
  kAcos, kAtan, kAtan2, kSinh, kCosh, kTanh, kLge, kLgt, kLle, kLlt,
};

struct Intrinsic {
  const char* name;
  Op op;
  BaseType arg;     // kNone: any numeric (the generic forms resolve before this)
  BaseType result;  // kNone: the argument's type
  int min_args, max_args;  // max -1: any number from min
  bool generic;     // resolves by its argument's type
};

// The entry for `name` with an argument of type `arg`, or nullptr when `name` is no
// intrinsic or takes no argument of that type (`*known` says whether the name is one).
const Intrinsic* find_intrinsic(const std::string& name, BaseType arg, bool* known);
bool is_intrinsic_name(const std::string& name);

}  // namespace toolchain::fortran86

namespace toolchain::fortran86 {
// The table row of an index the checker stored in Expr::intrinsic, and back.
const Intrinsic& intrinsic_at(int index);
int intrinsic_index(const Intrinsic* entry);
}  // namespace toolchain::fortran86
