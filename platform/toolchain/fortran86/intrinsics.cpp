#include "toolchain/fortran86/intrinsics.h"

#include <cstring>

namespace toolchain::fortran86 {
namespace {

using B = BaseType;
constexpr B I = B::kInteger, R = B::kReal, D = B::kDouble, C = B::kComplex,
            Z = B::kDoubleComplex, L = B::kLogical, S = B::kCharacter, N = B::kNone;

// Generic names come first with one row per argument type; specific names after.
constexpr Intrinsic kTable[] = {
    {"INT", Op::kToInteger, I, I, 1, 1, true},   {"INT", Op::kToInteger, R, I, 1, 1, true},
    {"INT", Op::kToInteger, D, I, 1, 1, true},   {"INT", Op::kToInteger, C, I, 1, 1, true},
    {"IFIX", Op::kToInteger, R, I, 1, 1, false}, {"IDINT", Op::kToInteger, D, I, 1, 1, false},
    {"REAL", Op::kToReal, I, R, 1, 1, true},     {"REAL", Op::kToReal, R, R, 1, 1, true},
    {"REAL", Op::kToReal, D, R, 1, 1, true},     {"REAL", Op::kToReal, C, R, 1, 1, true},
    {"REAL", Op::kToReal, Z, R, 1, 1, true},
    {"FLOAT", Op::kToReal, I, R, 1, 1, false},   {"SNGL", Op::kToReal, D, R, 1, 1, false},
    {"DBLE", Op::kToDouble, I, D, 1, 1, true},   {"DBLE", Op::kToDouble, R, D, 1, 1, true},
    {"DBLE", Op::kToDouble, D, D, 1, 1, true},   {"DBLE", Op::kToDouble, C, D, 1, 1, true},
    {"DBLE", Op::kToDouble, Z, D, 1, 1, true},
    {"CMPLX", Op::kToComplex, I, C, 1, 2, true}, {"CMPLX", Op::kToComplex, R, C, 1, 2, true},
    {"CMPLX", Op::kToComplex, D, C, 1, 2, true}, {"CMPLX", Op::kToComplex, C, C, 1, 1, true},
    {"CMPLX", Op::kToComplex, Z, C, 1, 1, true},
    {"DCMPLX", Op::kToDoubleComplex, I, Z, 1, 2, true},
    {"DCMPLX", Op::kToDoubleComplex, R, Z, 1, 2, true},
    {"DCMPLX", Op::kToDoubleComplex, D, Z, 1, 2, true},
    {"DCMPLX", Op::kToDoubleComplex, C, Z, 1, 1, true},
    {"DCMPLX", Op::kToDoubleComplex, Z, Z, 1, 1, true},
    {"ICHAR", Op::kIchar, S, I, 1, 1, false},    {"CHAR", Op::kChar, I, S, 1, 1, false},
    {"AINT", Op::kTruncate, R, R, 1, 1, true},   {"AINT", Op::kTruncate, D, D, 1, 1, true},
    {"DINT", Op::kTruncate, D, D, 1, 1, false},
    {"ANINT", Op::kRoundWhole, R, R, 1, 1, true}, {"ANINT", Op::kRoundWhole, D, D, 1, 1, true},
    {"DNINT", Op::kRoundWhole, D, D, 1, 1, false},
    {"NINT", Op::kRoundInteger, R, I, 1, 1, true}, {"NINT", Op::kRoundInteger, D, I, 1, 1, true},
    {"IDNINT", Op::kRoundInteger, D, I, 1, 1, false},
    {"ABS", Op::kAbs, I, I, 1, 1, true},         {"ABS", Op::kAbs, R, R, 1, 1, true},
    {"ABS", Op::kAbs, D, D, 1, 1, true},         {"ABS", Op::kAbs, C, R, 1, 1, true},
    {"ABS", Op::kAbs, Z, D, 1, 1, true},
    {"IABS", Op::kAbs, I, I, 1, 1, false},       {"DABS", Op::kAbs, D, D, 1, 1, false},
    {"CABS", Op::kAbs, C, R, 1, 1, false},       {"CDABS", Op::kAbs, Z, D, 1, 1, false},
    {"ZABS", Op::kAbs, Z, D, 1, 1, false},
    {"MOD", Op::kMod, I, I, 2, 2, true},         {"MOD", Op::kMod, R, R, 2, 2, true},
    {"MOD", Op::kMod, D, D, 2, 2, true},
    {"AMOD", Op::kMod, R, R, 2, 2, false},       {"DMOD", Op::kMod, D, D, 2, 2, false},
    {"SIGN", Op::kSign, I, I, 2, 2, true},       {"SIGN", Op::kSign, R, R, 2, 2, true},
    {"SIGN", Op::kSign, D, D, 2, 2, true},
    {"ISIGN", Op::kSign, I, I, 2, 2, false},     {"DSIGN", Op::kSign, D, D, 2, 2, false},
    {"DIM", Op::kDim, I, I, 2, 2, true},         {"DIM", Op::kDim, R, R, 2, 2, true},
    {"DIM", Op::kDim, D, D, 2, 2, true},
    {"IDIM", Op::kDim, I, I, 2, 2, false},       {"DDIM", Op::kDim, D, D, 2, 2, false},
    {"DPROD", Op::kDprod, R, D, 2, 2, false},
    {"MAX", Op::kMax, I, I, 2, -1, true},        {"MAX", Op::kMax, R, R, 2, -1, true},
    {"MAX", Op::kMax, D, D, 2, -1, true},
    {"MAX0", Op::kMax, I, I, 2, -1, false},      {"AMAX1", Op::kMax, R, R, 2, -1, false},
    {"DMAX1", Op::kMax, D, D, 2, -1, false},     {"AMAX0", Op::kMax, I, R, 2, -1, false},
    {"MAX1", Op::kMax, R, I, 2, -1, false},
    {"MIN", Op::kMin, I, I, 2, -1, true},        {"MIN", Op::kMin, R, R, 2, -1, true},
    {"MIN", Op::kMin, D, D, 2, -1, true},
    {"MIN0", Op::kMin, I, I, 2, -1, false},      {"AMIN1", Op::kMin, R, R, 2, -1, false},
    {"DMIN1", Op::kMin, D, D, 2, -1, false},     {"AMIN0", Op::kMin, I, R, 2, -1, false},
    {"MIN1", Op::kMin, R, I, 2, -1, false},
    {"LEN", Op::kLen, S, I, 1, 1, false},        {"INDEX", Op::kIndex, S, I, 2, 2, false},
    {"AIMAG", Op::kImag, C, R, 1, 1, false},     {"DIMAG", Op::kImag, Z, D, 1, 1, false},
    {"CONJG", Op::kConjg, C, C, 1, 1, false},    {"DCONJG", Op::kConjg, Z, Z, 1, 1, false},
    {"SQRT", Op::kSqrt, R, R, 1, 1, true},       {"SQRT", Op::kSqrt, D, D, 1, 1, true},
    {"SQRT", Op::kSqrt, C, C, 1, 1, true},
    {"SQRT", Op::kSqrt, Z, Z, 1, 1, true},
    {"DSQRT", Op::kSqrt, D, D, 1, 1, false},     {"CSQRT", Op::kSqrt, C, C, 1, 1, false},
    {"CDSQRT", Op::kSqrt, Z, Z, 1, 1, false}, {"ZSQRT", Op::kSqrt, Z, Z, 1, 1, false},
    {"EXP", Op::kExp, R, R, 1, 1, true},         {"EXP", Op::kExp, D, D, 1, 1, true},
    {"EXP", Op::kExp, C, C, 1, 1, true},
    {"EXP", Op::kExp, Z, Z, 1, 1, true},
    {"DEXP", Op::kExp, D, D, 1, 1, false},       {"CEXP", Op::kExp, C, C, 1, 1, false},
    {"CDEXP", Op::kExp, Z, Z, 1, 1, false}, {"ZEXP", Op::kExp, Z, Z, 1, 1, false},
    {"LOG", Op::kLog, R, R, 1, 1, true},         {"LOG", Op::kLog, D, D, 1, 1, true},
    {"LOG", Op::kLog, C, C, 1, 1, true},
    {"LOG", Op::kLog, Z, Z, 1, 1, true},
    {"ALOG", Op::kLog, R, R, 1, 1, false},       {"DLOG", Op::kLog, D, D, 1, 1, false},
    {"CLOG", Op::kLog, C, C, 1, 1, false},
    {"CDLOG", Op::kLog, Z, Z, 1, 1, false}, {"ZLOG", Op::kLog, Z, Z, 1, 1, false},
    {"LOG10", Op::kLog10, R, R, 1, 1, true},     {"LOG10", Op::kLog10, D, D, 1, 1, true},
    {"ALOG10", Op::kLog10, R, R, 1, 1, false},   {"DLOG10", Op::kLog10, D, D, 1, 1, false},
    {"SIN", Op::kSin, R, R, 1, 1, true},         {"SIN", Op::kSin, D, D, 1, 1, true},
    {"SIN", Op::kSin, C, C, 1, 1, true},
    {"SIN", Op::kSin, Z, Z, 1, 1, true},
    {"DSIN", Op::kSin, D, D, 1, 1, false},       {"CSIN", Op::kSin, C, C, 1, 1, false},
    {"CDSIN", Op::kSin, Z, Z, 1, 1, false}, {"ZSIN", Op::kSin, Z, Z, 1, 1, false},
    {"COS", Op::kCos, R, R, 1, 1, true},         {"COS", Op::kCos, D, D, 1, 1, true},
    {"COS", Op::kCos, C, C, 1, 1, true},
    {"COS", Op::kCos, Z, Z, 1, 1, true},
    {"DCOS", Op::kCos, D, D, 1, 1, false},       {"CCOS", Op::kCos, C, C, 1, 1, false},
    {"CDCOS", Op::kCos, Z, Z, 1, 1, false}, {"ZCOS", Op::kCos, Z, Z, 1, 1, false},
    {"TAN", Op::kTan, R, R, 1, 1, true},         {"TAN", Op::kTan, D, D, 1, 1, true},
    {"DTAN", Op::kTan, D, D, 1, 1, false},
    {"ASIN", Op::kAsin, R, R, 1, 1, true},       {"ASIN", Op::kAsin, D, D, 1, 1, true},
    {"DASIN", Op::kAsin, D, D, 1, 1, false},
    {"ACOS", Op::kAcos, R, R, 1, 1, true},       {"ACOS", Op::kAcos, D, D, 1, 1, true},
    {"DACOS", Op::kAcos, D, D, 1, 1, false},
    {"ATAN", Op::kAtan, R, R, 1, 1, true},       {"ATAN", Op::kAtan, D, D, 1, 1, true},
    {"DATAN", Op::kAtan, D, D, 1, 1, false},
    {"ATAN2", Op::kAtan2, R, R, 2, 2, true},     {"ATAN2", Op::kAtan2, D, D, 2, 2, true},
    {"DATAN2", Op::kAtan2, D, D, 2, 2, false},
    {"SINH", Op::kSinh, R, R, 1, 1, true},       {"SINH", Op::kSinh, D, D, 1, 1, true},
    {"DSINH", Op::kSinh, D, D, 1, 1, false},
    {"COSH", Op::kCosh, R, R, 1, 1, true},       {"COSH", Op::kCosh, D, D, 1, 1, true},
    {"DCOSH", Op::kCosh, D, D, 1, 1, false},
    {"TANH", Op::kTanh, R, R, 1, 1, true},       {"TANH", Op::kTanh, D, D, 1, 1, true},
    {"DTANH", Op::kTanh, D, D, 1, 1, false},
    {"LGE", Op::kLge, S, L, 2, 2, false},        {"LGT", Op::kLgt, S, L, 2, 2, false},
    {"LLE", Op::kLle, S, L, 2, 2, false},        {"LLT", Op::kLlt, S, L, 2, 2, false},
};

// The first letter tells most names apart before the whole is compared.
bool named(const Intrinsic& i, const std::string& name) { return i.name[0] == name[0] && name == i.name; }

}  // namespace

const Intrinsic* find_intrinsic(const std::string& name, BaseType arg, bool* known) {
  *known = false;
  for (const Intrinsic& i : kTable) {
    if (!named(i, name)) continue;
    *known = true;
    if (i.arg == arg || i.arg == N) return &i;
  }
  return nullptr;
}

bool is_intrinsic_name(const std::string& name) {
  for (const Intrinsic& i : kTable)
    if (named(i, name)) return true;
  return false;
}

}  // namespace toolchain::fortran86

namespace toolchain::fortran86 {
const Intrinsic& intrinsic_at(int index) { return kTable[index]; }
int intrinsic_index(const Intrinsic* entry) { return static_cast<int>(entry - kTable); }
}  // namespace toolchain::fortran86
