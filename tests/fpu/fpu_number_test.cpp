// The 8087's own number rules: projective and affine closure of infinity, unnormal
// operands, pseudo-zeros and pseudo-denormals, and the classes FXAM reports.
#include <cmath>

#include "fpu_fixture.h"

namespace fpu_test {
namespace {

constexpr std::uint16_t kProjective = 0x037F, kAffine = 0x137F;
constexpr Extended kInfinity{0x8000'0000'0000'0000, 0x7FFF};
constexpr Extended kMinusInfinity{0x8000'0000'0000'0000, 0xFFFF};
constexpr Extended kUnnormalOne{0x4000'0000'0000'0000, 0x4000};  // 0.5 * 2^1
constexpr Extended kPseudoZero{0, 0x4000};
constexpr Extended kPseudoDenormal{0x8000'0000'0000'0000, 0x0000};  // 2^-16382
constexpr Extended kPseudoInfinity{0, 0x7FFF};                      // integer bit clear
constexpr Extended kDenormal{1, 0x0000};
constexpr std::uint16_t kUnordered = kC0 | kC2 | kC3;

// ST(1) = below, ST = top, then one instruction; what ST holds after it (or, for a
// compare, the condition codes).
struct Case {
  const char* name;
  std::uint8_t opcode, modrm;
  Extended below, top;
  Extended result;  // in ST afterwards; unused for compares
  std::uint16_t conditions, flags;
};

class NumberRules : public FpuTest {};

TEST_F(NumberRules, InfinityUnderProjectiveAndAffineClosure) {
  struct Pair {
    Case projective, affine;
  };
  const Extended two = extended(2.0L), one = extended(1.0L);
  // FADD ST,ST(1) = D8 C1; FSUB ST,ST(1) = D8 E1; FMUL = D8 C9; FCOM ST(1) = D8 D1;
  // FSQRT and FTST on ST.
  const Pair pairs[] = {
      {{"inf + inf", 0xD8, 0xC1, kInfinity, kInfinity, kIndefinite, 0, kI},
       {"inf + inf", 0xD8, 0xC1, kInfinity, kInfinity, kInfinity, 0, 0}},
      {{"inf - -inf", 0xD8, 0xE1, kMinusInfinity, kInfinity, kIndefinite, 0, kI},
       {"inf - -inf", 0xD8, 0xE1, kMinusInfinity, kInfinity, kInfinity, 0, 0}},
      {{"inf + -inf", 0xD8, 0xC1, kMinusInfinity, kInfinity, kIndefinite, 0, kI},
       {"inf + -inf", 0xD8, 0xC1, kMinusInfinity, kInfinity, kIndefinite, 0, kI}},
      {{"inf + 2", 0xD8, 0xC1, two, kInfinity, kInfinity, 0, 0},
       {"inf + 2", 0xD8, 0xC1, two, kInfinity, kInfinity, 0, 0}},
      {{"-inf * 2", 0xD8, 0xC9, two, kMinusInfinity, kMinusInfinity, 0, 0},
       {"-inf * 2", 0xD8, 0xC9, two, kMinusInfinity, kMinusInfinity, 0, 0}},
      {{"FCOM inf, 1", 0xD8, 0xD1, one, kInfinity, {}, kUnordered, kI},
       {"FCOM inf, 1", 0xD8, 0xD1, one, kInfinity, {}, 0, 0}},
      {{"FCOM 1, -inf", 0xD8, 0xD1, kMinusInfinity, one, {}, kUnordered, kI},
       {"FCOM 1, -inf", 0xD8, 0xD1, kMinusInfinity, one, {}, 0, 0}},
      {{"FCOM inf, -inf", 0xD8, 0xD1, kMinusInfinity, kInfinity, {}, kC3, 0},
       {"FCOM inf, -inf", 0xD8, 0xD1, kMinusInfinity, kInfinity, {}, 0, 0}},
      {{"FTST -inf", 0xD9, 0xE4, one, kMinusInfinity, {}, kUnordered, kI},
       {"FTST -inf", 0xD9, 0xE4, one, kMinusInfinity, {}, kC0, 0}},
      {{"FSQRT inf", 0xD9, 0xFA, one, kInfinity, kIndefinite, 0, kI},
       {"FSQRT inf", 0xD9, 0xFA, one, kInfinity, kInfinity, 0, 0}},
  };
  for (const Pair& p : pairs) {
    for (const auto& [control, c] : {std::pair{kProjective, p.projective}, {kAffine, p.affine}}) {
      SCOPED_TRACE(testing::Message()
                   << c.name << (control == kAffine ? " affine" : " projective"));
      fpu_ = machine::Fpu();
      load_control(control);
      push(c.below);
      push(c.top);
      run(c.opcode, c.modrm);
      EXPECT_EQ(flags(), c.flags);
      const bool compare = c.modrm == 0xD1 || c.modrm == 0xE4;
      if (compare) {
        EXPECT_EQ(fpu_.status_word() & kUnordered, c.conditions);
      } else {
        EXPECT_EQ(pop(), c.result);
      }
    }
  }
}

// An unnormal is a number to the 8087: most operations take it normalized, a divisor,
// FSQRT, FPREM's divisor and the transcendental instructions refuse it as invalid, and
// the transfers that move bits keep it.
TEST_F(NumberRules, UnnormalAndPseudoOperands) {
  const Extended one = extended(1.0L), two = extended(2.0L), three = extended(3.0L);
  const Case cases[] = {
      {"unnormal + 1", 0xD8, 0xC1, one, kUnnormalOne, two, 0, 0},
      {"unnormal * 3", 0xD8, 0xC9, three, kUnnormalOne, three, 0, 0},
      {"unnormal / 2", 0xD8, 0xF1, two, kUnnormalOne, extended(0.5L), 0, 0},
      {"3 / unnormal", 0xD8, 0xF1, kUnnormalOne, three, kIndefinite, 0, kI},
      {"FDIVR 3 by unnormal", 0xD8, 0xF9, three, kUnnormalOne, kIndefinite, 0, kI},
      {"FSQRT unnormal", 0xD9, 0xFA, one, kUnnormalOne, kIndefinite, 0, kI},
      {"F2XM1 unnormal", 0xD9, 0xF0, one, kUnnormalOne, kIndefinite, 0, kI},
      {"FPREM by unnormal", 0xD9, 0xF8, kUnnormalOne, three, kIndefinite, 0, kI},
      {"FPREM of unnormal", 0xD9, 0xF8, two, kUnnormalOne, one, 0, 0},
      {"FRNDINT unnormal", 0xD9, 0xFC, one, kUnnormalOne, one, 0, 0},
      {"FLD ST(0) keeps the bits", 0xD9, 0xC0, one, kUnnormalOne, kUnnormalOne, 0, 0},
      {"FCHS keeps the bits", 0xD9, 0xE0, one, kUnnormalOne,
       Extended{kUnnormalOne.significand, 0xC000}, 0, 0},
      {"pseudo-zero + 1", 0xD8, 0xC1, one, kPseudoZero, one, 0, 0},
      {"1 / pseudo-zero", 0xD8, 0xF1, kPseudoZero, one, kIndefinite, 0, kI},
      {"pseudo-denormal + 0", 0xD8, 0xC1, Extended{0, 0}, kPseudoDenormal,
       Extended{0x8000'0000'0000'0000, 0x0001}, 0, kD},
      {"pseudo-infinity + 1", 0xD8, 0xC1, one, kPseudoInfinity, kInfinity, 0, 0},
      // A denormal is an unnormal of the smallest exponent to the 8087: refused where an
      // unnormal is, after the denormal exception.
      {"3 / denormal", 0xD8, 0xF1, kDenormal, three, kIndefinite, 0, kD | kI},
      {"FPREM by denormal", 0xD9, 0xF8, kDenormal, three, kIndefinite, 0, kD | kI},
      {"denormal / 2", 0xD8, 0xF1, two, Extended{2, 0}, kDenormal, 0, kD | kU},
      {"3 / pseudo-denormal", 0xD8, 0xF1, kPseudoDenormal, three, extended(0x3p16382L), 0, kD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fpu_ = machine::Fpu();
    push(c.below);
    push(c.top);
    run(c.opcode, c.modrm);
    EXPECT_EQ(pop(), c.result);
    EXPECT_EQ(flags(), c.flags);
  }
  struct Compare {
    const char* name;
    std::uint8_t modrm;
    Extended below, top;
    std::uint16_t conditions;
  };
  const Compare compares[] = {
      {"FCOM unnormal, 1", 0xD1, one, kUnnormalOne, kC3},
      {"FCOM 2, unnormal", 0xD1, kUnnormalOne, two, 0},
      {"FTST pseudo-zero", 0xE4, one, kPseudoZero, kC3},
  };
  for (const Compare& c : compares) {
    SCOPED_TRACE(c.name);
    fpu_ = machine::Fpu();
    push(c.below);
    push(c.top);
    run(c.modrm == 0xE4 ? 0xD9 : 0xD8, c.modrm);
    EXPECT_EQ(fpu_.status_word() & kUnordered, c.conditions);
    EXPECT_EQ(flags(), 0);
  }
  // With the denormal exception unmasked, the refused divisor stops at that exception.
  fpu_ = machine::Fpu();
  load_control(static_cast<std::uint16_t>(kDefaultControl & ~kD));
  push(kDenormal);
  push(three);
  run(0xD8, 0xF1);
  EXPECT_EQ(flags(), kD);
  EXPECT_TRUE(fpu_.take_interrupt_request());
  EXPECT_EQ(pop(), three);

  // Stores: to a real or an integer the value, normalized; as an extended real the bits.
  fpu_ = machine::Fpu();
  push(kUnnormalOne);
  run(0xDD, mem(2), 0x100);  // FST m64real
  EXPECT_EQ(get<double>(0x100), 1.0);
  run(0xDF, mem(2), 0x108);  // FIST m16int
  EXPECT_EQ(get<std::int16_t>(0x108), 1);
  EXPECT_EQ(pop(), kUnnormalOne);
  EXPECT_EQ(flags(), 0);
}

TEST_F(FpuTest, ExamineReportsEveryClass) {
  struct Case {
    const char* name;
    Extended value;
    std::uint16_t conditions;  // C3 C2 C1 C0
  };
  constexpr std::uint16_t kC1 = 0x0200;
  const Case cases[] = {
      {"+unnormal", kUnnormalOne, 0},
      {"-unnormal", Extended{kUnnormalOne.significand, 0xC000}, kC1},
      {"pseudo-zero", kPseudoZero, 0},
      {"+NaN", Extended{0xC000'0000'0000'0001, 0x7FFF}, kC0},
      {"-NaN", kIndefinite, kC1 | kC0},
      {"+normal", extended(1.0L), kC2},
      {"-normal", extended(-3.0L), kC2 | kC1},
      {"+infinity", kInfinity, kC2 | kC0},
      {"-infinity", kMinusInfinity, kC2 | kC1 | kC0},
      {"pseudo-infinity", kPseudoInfinity, kC2 | kC0},
      {"+0", Extended{0, 0}, kC3},
      {"-0", Extended{0, 0x8000}, kC3 | kC1},
      {"+denormal", Extended{1, 0}, kC3 | kC2},
      {"-denormal", Extended{1, 0x8000}, kC3 | kC2 | kC1},
      {"pseudo-denormal", kPseudoDenormal, kC3 | kC2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fpu_ = machine::Fpu();
    push(c.value);
    run(0xD9, 0xE5);  // FXAM
    EXPECT_EQ(fpu_.status_word() & (kC3 | kC2 | kC1 | kC0), c.conditions);
    EXPECT_EQ(flags(), 0);
    EXPECT_EQ(pop(), c.value);
  }
  // An empty ST: C3 and C0.
  fpu_ = machine::Fpu();
  run(0xD9, 0xE5);
  EXPECT_EQ(fpu_.status_word() & (kC3 | kC2 | kC0), kC3 | kC0);
  EXPECT_EQ(flags(), 0);
}

}  // namespace
}  // namespace fpu_test
