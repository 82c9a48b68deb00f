// The operations on the top of the stack: FSQRT, FRNDINT, FSCALE, FXTRACT and FPREM,
// checked against the host's own x87 (long double) or exact integer arithmetic, and the
// constants against quadruple-precision values.
#include <quadmath.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <utility>

#include "fpu_fixture.h"

namespace fpu_test {
namespace {

constexpr std::uint16_t kNearest = 0x037F, kDown = 0x077F, kUp = 0x0B7F, kChop = 0x0F7F;
constexpr std::uint16_t kDouble = 0x027F;  // 53-bit precision, to nearest
constexpr std::uint8_t kFsqrt = 0xFA, kFrndint = 0xFC, kFscale = 0xFD, kFxtract = 0xF4,
                       kFprem = 0xF8;

int host_rounding(std::uint16_t control) {
  switch (control & 0x0C00) {
    case 0x0400:
      return FE_DOWNWARD;
    case 0x0800:
      return FE_UPWARD;
    case 0x0C00:
      return FE_TOWARDZERO;
    default:
      return FE_TONEAREST;
  }
}

// f(x) computed by the host in the rounding of `control`, with whether it was inexact.
template <class F>
std::pair<long double, bool> on_host(std::uint16_t control, long double x, F f) {
  std::fesetround(host_rounding(control));
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile long double operand = x;
  const long double result = f(operand);
  const bool inexact = std::fetestexcept(FE_INEXACT) != 0;
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
  return {result, inexact};
}

TEST_F(FpuTest, SquareRootUnderPrecisionAndRoundingControl) {
  const long double values[] = {2.0L, 0.5L, 1e-300L, 3.0e4000L, 10.0L, 0x1.fffffffffffffffep0L};
  for (const std::uint16_t control : {kNearest, kDown, kUp, kChop}) {
    for (const long double x : values) {
      SCOPED_TRACE(testing::Message() << std::hex << control << ' ' << double(x));
      fpu_ = machine::Fpu();
      load_control(control);
      push(x);
      run(0xD9, kFsqrt);
      const auto [expected, inexact] = on_host(control, x, [](long double v) { return sqrtl(v); });
      EXPECT_EQ(pop(), extended(expected));
      EXPECT_EQ(flags(), inexact ? kP : 0);
    }
  }
  // In 53 bits the result is the IEEE double square root (the host's SSE unit).
  for (const double x : {2.0, 3.0, 1e-310, 0.1}) {
    SCOPED_TRACE(x);
    fpu_ = machine::Fpu();
    load_control(kDouble);
    put(0x100, x);
    run(0xDD, mem(0), 0x100);  // FLD m64real
    run(0xD9, kFsqrt);
    run(0xDD, mem(3), 0x108);  // FSTP m64real
    volatile double operand = x;
    EXPECT_EQ(get<double>(0x108), std::sqrt(operand));
  }
  struct Special {
    const char* name;
    Extended x, result;
    std::uint16_t flags;
  };
  const Special specials[] = {
      {"-0", Extended{0, 0x8000}, Extended{0, 0x8000}, 0},
      {"-1", extended(-1.0L), kIndefinite, kI},
      // The 8087 takes a denormal as an unnormal here, which FSQRT refuses.
      {"a denormal", Extended{0x0000'0000'0000'0002, 0}, kIndefinite, kD | kI},
      {"a pseudo-denormal", Extended{0x8000'0000'0000'0000, 0}, extended(0x1p-8191L), kD},
  };
  for (const Special& s : specials) {
    SCOPED_TRACE(s.name);
    fpu_ = machine::Fpu();
    push(s.x);
    run(0xD9, kFsqrt);
    EXPECT_EQ(pop(), s.result);
    EXPECT_EQ(flags(), s.flags);
  }
}

TEST_F(FpuTest, RoundToIntegerFollowsTheRoundingControl) {
  const long double values[] = {2.5L, -2.5L, 3.5L, 0.4L, -0.6L, 1e30L, 0x1p62L + 0.5L};
  for (const std::uint16_t control : {kNearest, kDown, kUp, kChop}) {
    for (const long double x : values) {
      SCOPED_TRACE(testing::Message() << std::hex << control << ' ' << double(x));
      fpu_ = machine::Fpu();
      load_control(control);
      push(x);
      run(0xD9, kFrndint);
      const auto [expected, inexact] = on_host(control, x, [](long double v) { return rintl(v); });
      EXPECT_EQ(pop(), extended(expected));
      EXPECT_EQ(flags(), inexact ? kP : 0);
    }
  }
}

TEST_F(FpuTest, ScaleAddsTheTruncatedIntegerOfStOneToTheExponent) {
  struct Case {
    long double x, scale, result;
    std::uint16_t flags;
  };
  const Case cases[] = {
      {1.5L, 3, 12, 0},          {1.5L, -3, 0.1875L, 0},    {1.5L, 3.9L, 12, 0},
      {1.5L, -3.9L, 0.1875L, 0},  // toward zero
      {-7, 0.5L, -7, 0},         {1, 16383, 0x1p16383L, 0}, {1, 16384, INFINITY, kO | kP},
      {1, -16446, 0, kU | kP},  // below the smallest denormal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << double(c.x) << " scaled by " << double(c.scale));
    fpu_ = machine::Fpu();
    push(c.scale);
    push(c.x);
    run(0xD9, kFscale);
    EXPECT_EQ(pop(), extended(c.result));
    EXPECT_EQ(pop(), extended(c.scale)) << "ST(1) stays";
    EXPECT_EQ(flags(), c.flags);
  }
}

TEST_F(FpuTest, ExtractSplitsExponentAndSignificand) {
  struct Case {
    Extended x;
    Extended significand, exponent;
  };
  const Case cases[] = {
      {extended(12.0L), extended(1.5L), extended(3.0L)},
      {extended(-0.75L), extended(-1.5L), extended(-1.0L)},
      {extended(0x1p-16400L), extended(1.0L), extended(-16400.0L)},  // a denormal
      // A zero splits into two zeros of its sign on the 8087.
      {Extended{0, 0x8000}, Extended{0, 0x8000}, Extended{0, 0x8000}},
      {Extended{0, 0}, Extended{0, 0}, Extended{0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.x));
    fpu_ = machine::Fpu();
    push(c.x);
    run(0xD9, kFxtract);
    ASSERT_EQ(depth(), 2u);
    EXPECT_EQ(pop(), c.significand);
    EXPECT_EQ(pop(), c.exponent);
    const bool denormal = (c.x.sign_exponent & 0x7FFF) == 0 && c.x.significand != 0;
    EXPECT_EQ(flags(), denormal ? kD : 0);
  }
}

// x = m * 2^e for a 64-bit m; the low three bits of the integer quotient x / d, exactly.
unsigned low_quotient_bits(std::uint64_t m, int e, unsigned d) {
  // floor(x / d) mod 8 = ((x mod 8d) - (x mod d)) / d
  const unsigned modulus = 8 * d;
  unsigned power = 1;
  for (int k = 0; k < e; ++k) power = (power * 2) % modulus;
  const unsigned x_mod = static_cast<unsigned>((m % modulus) * power % modulus);
  return (x_mod - x_mod % d) / d;
}

// FPREM until C2 clears: each step takes off at most 63 bits of exponent difference,
// the end is the exact remainder with the quotient's low bits in C0, C3 and C1.
TEST_F(FpuTest, PartialRemainderInStepsWithTheQuotientBits) {
  struct Case {
    std::uint64_t m;
    int e;  // ST = m * 2^e
    unsigned divisor;
  };
  const Case cases[] = {
      {17, 0, 5},
      {0xFEDC'BA98'7654'3210, 0, 7},
      {0xFEDC'BA98'7654'3211, 40, 3},
      {0x8000'0000'0000'0001, 200, 10},
      {0xC90F'DAA2'2168'C235, 1000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << c.m << " * 2^" << std::dec << c.e << " rem " << c.divisor);
    fpu_ = machine::Fpu();
    const long double x = ldexpl(static_cast<long double>(c.m), c.e);
    push(static_cast<long double>(c.divisor));
    push(x);
    volatile long double vx = x;
    const long double remainder = fmodl(vx, static_cast<long double>(c.divisor));
    int steps = 0;
    do {
      run(0xD9, kFprem);
      ++steps;
      const Extended st0 = pop();
      // Each partial remainder takes a multiple of the divisor off.
      EXPECT_EQ(fmodl(std::bit_cast<long double>(st0), c.divisor), remainder) << "step " << steps;
      push(st0);
    } while ((fpu_.status_word() & kC2) != 0 && steps < 100);
    const int difference = std::ilogb(x) - std::ilogb(static_cast<long double>(c.divisor));
    EXPECT_GE(steps, (difference + 62) / 63) << "at most 63 bits a step";
    EXPECT_EQ(steps > 1, difference >= 64);
    EXPECT_EQ(pop(), extended(remainder));
    const std::uint16_t s = fpu_.status_word();
    const unsigned q = ((s & kC0) ? 4 : 0) | ((s & kC3) ? 2 : 0) | ((s & 0x0200) ? 1 : 0);
    EXPECT_EQ(q, low_quotient_bits(c.m, c.e, c.divisor));
    EXPECT_EQ(flags(), 0);
  }
  struct Invalid {
    const char* name;
    long double x, divisor;
  };
  const Invalid invalid[] = {{"divisor 0", 5, 0}, {"infinite dividend", INFINITY, 3}};
  for (const Invalid& c : invalid) {
    SCOPED_TRACE(c.name);
    fpu_ = machine::Fpu();
    push(c.divisor);
    push(c.x);
    run(0xD9, kFprem);
    EXPECT_EQ(pop(), kIndefinite);
    EXPECT_EQ(flags(), kI);
  }
}

// FPREM gives quotient bits only when it completes a reduction: incomplete (C2) or of a
// NaN, C0, C1 and C3 stay as this coprocessor had them, whatever another one (another
// machine in the process) compared last.
TEST_F(FpuTest, PartialRemainderWithoutAQuotientKeepsItsOwnConditions) {
  struct Case {
    const char* name;
    long double dividend;
    bool incomplete;
  };
  const Case cases[] = {{"2^200 rem 3, more than one step", ldexpl(1.0L, 200), true},
                        {"NaN rem 3", NAN, false}};
  for (const Case& c : cases) {
    for (const bool equal_before : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (equal_before ? ", C3 set" : ", C3 clear"));
      fpu_ = machine::Fpu();
      push(3.0L);
      push(equal_before ? 3.0L : 2.0L);
      run(0xD8, 0xD1);  // FCOM ST(1): C3 tells whether they were equal
      ASSERT_EQ((fpu_.status_word() & kC3) != 0, equal_before);
      const std::uint16_t before = fpu_.status_word() & (kC0 | kC3 | 0x0200);
      pop();
      push(c.dividend);
      // Another coprocessor compares the other way just before.
      machine::Fpu other;
      std::swap(fpu_, other);
      push(1.0L);
      push(equal_before ? 2.0L : 1.0L);
      run(0xD8, 0xD1);
      std::swap(fpu_, other);
      run(0xD9, kFprem);
      EXPECT_EQ((fpu_.status_word() & kC2) != 0, c.incomplete);
      EXPECT_EQ(fpu_.status_word() & (kC0 | kC3 | 0x0200), before);
    }
  }
}

// Rounds a quadruple-precision value to the 64-bit significand, to nearest (done by the
// compiler's soft-float conversion, not by the x87).
Extended nearest_extended(__float128 q) {
  return extended(static_cast<long double>(q));
}

TEST_F(FpuTest, ConstantsAreTheRoundedValuesWhateverTheRoundingControl) {
  struct Case {
    const char* name;
    std::uint8_t modrm;
    __float128 value;
  };
  const __float128 one = 1, two = 2, ten = 10;
  const Case cases[] = {
      {"FLD1", 0xE8, one},
      {"FLDL2T", 0xE9, log2q(ten)},
      {"FLDL2E", 0xEA, one / logq(two)},
      {"FLDPI", 0xEB, acosq(-one)},
      {"FLDLG2", 0xEC, log10q(two)},
      {"FLDLN2", 0xED, logq(two)},
      {"FLDZ", 0xEE, 0},
  };
  for (const Case& c : cases) {
    for (const std::uint16_t control : {kNearest, kDown, kUp, kChop, kDouble}) {
      SCOPED_TRACE(testing::Message() << c.name << ' ' << std::hex << control);
      fpu_ = machine::Fpu();
      load_control(control);
      run(0xD9, c.modrm);
      EXPECT_EQ(pop(), nearest_extended(c.value));
      EXPECT_EQ(flags(), 0);
    }
  }
}

}  // namespace
}  // namespace fpu_test
