// The transcendental instructions against quadruple precision: inside the 8087's
// argument ranges every result lies within one unit in the last place (of a 64-bit
// significand) of the true value; outside them the 80387's results, and the special
// operands with their exceptions.
#include <quadmath.h>

#include <cmath>
#include <functional>
#include <random>

#include "fpu_fixture.h"

namespace fpu_test {
namespace {

constexpr std::uint8_t kF2xm1 = 0xF0, kFyl2x = 0xF1, kFptan = 0xF2, kFpatan = 0xF3, kFyl2xp1 = 0xF9;

// |result - exact| in units of the last place of a 64-bit significand at the exact value.
double ulps(long double result, __float128 exact) {
  if (exact == 0) return result == 0 ? 0 : INFINITY;
  int exponent;
  frexpq(exact, &exponent);
  const __float128 ulp = ldexpq(1, exponent - 64);
  return static_cast<double>(fabsq((static_cast<__float128>(result) - exact) / ulp));
}

struct Function {
  const char* name;
  std::uint8_t modrm;
  bool binary;  // takes ST(1) = y as well as ST = x
  // The argument ranges of the 8087 for x and y.
  long double x_low, x_high, y_low, y_high;
  std::function<__float128(__float128 x, __float128 y)> exact;
};

const __float128 kLn2 = logq(2);

const Function kFunctions[] = {
    {"F2XM1", kF2xm1, false, 0, 0.5L, 0, 0,
     [](__float128 x, __float128) { return expm1q(x * kLn2); }},
    {"FPTAN", kFptan, false, 0, 0.785398163397448309615L, 0, 0,
     [](__float128 x, __float128) { return tanq(x); }},
    {"FPATAN", kFpatan, true, 1e-3L, 1e3L, 0, 1,  // y is a fraction of x: 0 <= y < x
     [](__float128 x, __float128 y) { return atanq(y / x); }},
    {"FYL2X", kFyl2x, true, 1e-30L, 1e30L, -100, 100,
     [](__float128 x, __float128 y) { return y * log2q(x); }},
    {"FYL2XP1", kFyl2xp1, true, -0.29289321881345247L, 0.29289321881345247L, -100, 100,
     [](__float128 x, __float128 y) { return y * log1pq(x) / kLn2; }},
};

class Transcendental : public FpuTest {
 protected:
  // Runs the instruction on x (and y below it); the value it leaves in ST, FPTAN's
  // tangent in ST(1) after checking the 1 above it.
  long double compute(const Function& f, long double x, long double y) {
    fpu_ = machine::Fpu();
    if (f.binary) push(y);
    push(x);
    run(0xD9, f.modrm);
    if (f.modrm == kFptan) {
      EXPECT_EQ(pop(), extended(1.0L)) << "FPTAN pushes 1";
    }
    EXPECT_EQ(depth(), 1u);
    return std::bit_cast<long double>(pop());
  }
};

TEST_F(Transcendental, WithinOneUlpInsideTheArgumentRanges) {
  std::mt19937_64 random(12);
  std::uniform_real_distribution<long double> unit(0, 1);
  for (const Function& f : kFunctions) {
    SCOPED_TRACE(f.name);
    double worst = 0;
    for (int k = 0; k < 300; ++k) {
      long double x = f.x_low + (f.x_high - f.x_low) * unit(random);
      if (f.modrm == kFyl2x)
        x = std::exp(std::log(f.x_low) + (std::log(f.x_high) - std::log(f.x_low)) * unit(random));
      long double y = f.y_low + (f.y_high - f.y_low) * unit(random);
      if (f.modrm == kFpatan) y *= x;
      const long double result = compute(f, x, y);
      const double error = ulps(result, f.exact(x, y));
      EXPECT_LE(error, 1.0) << double(x) << ' ' << double(y);
      worst = std::max(worst, error);
    }
    RecordProperty(std::string(f.name) + "_worst_ulps", std::to_string(worst));
  }
}

// Points where the result is known exactly, and the ends of the ranges.
TEST_F(Transcendental, ExactPointsAndTheEndsOfTheRanges) {
  struct Case {
    const Function* f;
    long double x, y;
    long double exact;
  };
  const Function& f2xm1 = kFunctions[0];
  const Function& fptan = kFunctions[1];
  const Function& fpatan = kFunctions[2];
  const Function& fyl2x = kFunctions[3];
  const Function& fyl2xp1 = kFunctions[4];
  const Case cases[] = {
      {&f2xm1, 0, 0, 0},       {&f2xm1, 0.5L, 0, 0},
      {&fptan, 0, 0, 0},       {&fpatan, 1, 0, 0},
      {&fyl2x, 1, 7, 0},       {&fyl2x, 0x1p40L, 3, 120},
      {&fyl2x, 0.125L, 2, -6}, {&fyl2xp1, 0, 5, 0},
      {&fyl2xp1, 0.29L, 1, 0}, {&fptan, 0.785398163397448309615L, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.f->name << ' ' << double(c.x) << ' ' << double(c.y));
    const long double result = compute(*c.f, c.x, c.y);
    const __float128 exact = c.f->exact(c.x, c.y);
    EXPECT_LE(ulps(result, exact), 1.0);
    if (c.exact != 0 || exact == 0) {
      EXPECT_EQ(result, c.exact);
    }
    EXPECT_EQ(flags() & ~kP, 0);
  }
}

// Beyond the 8087's ranges the results are the 80387's: still within one ulp where the
// 80387 defines the operation.
TEST_F(Transcendental, OutsideTheRangesTheLaterUnitsResults) {
  struct Case {
    const Function* f;
    long double x, y;
  };
  const Case cases[] = {
      {&kFunctions[0], -0.75L, 0},                          // F2XM1 on -1 <= x <= 1
      {&kFunctions[1], 1.5L, 0},                            // FPTAN beyond pi/4
      {&kFunctions[1], -3.0L, 0},  {&kFunctions[2], 1, 5},  // FPATAN with y > x
      {&kFunctions[2], -2, 1},                              // and x < 0, the second quadrant
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.f->name << ' ' << double(c.x) << ' ' << double(c.y));
    const long double result = compute(*c.f, c.x, c.y);
    const __float128 exact = c.f->modrm == kFpatan ? atan2q(c.y, c.x) : c.f->exact(c.x, c.y);
    EXPECT_LE(ulps(result, exact), 1.0);
  }
  // |x| >= 2^63: FPTAN sets C2 and leaves the operand.
  fpu_ = machine::Fpu();
  push(0x1p63L);
  run(0xD9, kFptan);
  EXPECT_NE(fpu_.status_word() & kC2, 0);
  EXPECT_EQ(depth(), 1u);
  EXPECT_EQ(pop(), extended(0x1p63L));
  EXPECT_EQ(flags(), 0);
  // Infinity is no angle: invalid, and the masked response is two indefinites.
  fpu_ = machine::Fpu();
  push(INFINITY);
  run(0xD9, kFptan);
  EXPECT_EQ(flags(), kI);
  EXPECT_EQ(pop(), kIndefinite);
  EXPECT_EQ(pop(), kIndefinite);
}

TEST_F(Transcendental, SpecialOperandsAndTheirExceptions) {
  struct Case {
    const char* name;
    std::uint8_t modrm;
    Extended y, x;  // y is pushed first
    Extended result;
    std::uint16_t flags;
  };
  const Extended none{};  // unary: nothing below
  const Extended zero{0, 0}, infinity{0x8000'0000'0000'0000, 0x7FFF};
  const Extended minus_infinity{infinity.significand, 0xFFFF};
  const Case cases[] = {
      {"FYL2X of 0", kFyl2x, extended(1.0L), zero, minus_infinity, kZ},
      {"FYL2X of -1", kFyl2x, extended(1.0L), extended(-1.0L), kIndefinite, kI},
      {"FYL2XP1 of 0", kFyl2xp1, extended(3.0L), zero, zero, 0},
      {"FPATAN 0 over 0", kFpatan, zero, zero, zero, 0},
      {"F2XM1 of -0", kF2xm1, none, Extended{0, 0x8000}, Extended{0, 0x8000}, 0},
      {"FPATAN NaN", kFpatan, extended(1.0L), kIndefinite, kIndefinite, 0},
      {"FYL2X of infinity", kFyl2x, extended(2.0L), infinity, infinity, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool masked : {true, false}) {
      SCOPED_TRACE(masked ? "masked" : "unmasked");
      fpu_ = machine::Fpu();
      if (!masked) load_control(static_cast<std::uint16_t>(kDefaultControl & ~(kI | kZ)));
      const bool binary = c.modrm != kF2xm1;
      if (binary) push(c.y);
      push(c.x);
      run(0xD9, c.modrm);
      EXPECT_EQ(flags(), c.flags);
      const bool stopped = !masked && c.flags != 0;
      EXPECT_EQ(fpu_.take_interrupt_request(), stopped);
      if (stopped) {
        EXPECT_EQ(depth(), binary ? 2u : 1u) << "an unmasked exception changes nothing";
        EXPECT_EQ(pop(), c.x);
      } else {
        EXPECT_EQ(depth(), 1u);
        EXPECT_EQ(pop(), c.result);
      }
    }
  }
}

}  // namespace
}  // namespace fpu_test
