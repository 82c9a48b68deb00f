// Results of the arithmetic: exact IEEE sums, precision and rounding control, and which
// operand each encoding takes first and where its result goes.
#include <bit>
#include <cfloat>
#include <cmath>

#include "fpu_fixture.h"

namespace fpu_test {
namespace {

// What a REAL addition does: FLD m32, FADD m32, FSTP m32.
class SingleSum : public FpuTest {
 protected:
  std::uint32_t add(float a, float b) {
    put(0x100, a);
    put(0x104, b);
    run(0xD9, mem(0), 0x100);
    run(0xD8, mem(0), 0x104);
    run(0xD9, mem(3), 0x108);
    return get<std::uint32_t>(0x108);
  }
};

TEST_F(SingleSum, IsTheIeeeSingleSumInTheDefaultControlWord) {
  struct Case {
    float a, b;
    std::uint16_t flags;
  };
  const Case cases[] = {
      {1.5f, 2.25f, 0},
      {0.1f, 0.2f, kP},
      {1.0f, 0x1p-24f, kP},         // a tie, to even: 1.0
      {1.0f, 0x3p-24f, kP},         // rounds up to 1 + 2^-22
      {16777216.0f, 1.0f, kP},      // beyond 24 bits
      {-1.5f, 1.5f, 0},             // +0 in round to nearest
      {FLT_MAX, FLT_MAX, kO | kP},  // +infinity
      // An exact denormal result: the 8087 flags underflow for any tiny result.
      {0x1.000002p-126f, -0x1p-126f, kU},
      {-FLT_TRUE_MIN, -FLT_TRUE_MIN, kD | kU},  // denormal operands
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " + " << c.b);
    fpu_ = machine::Fpu();
    // The host's SSE unit adds singles by IEEE rules: an independent reference.
    volatile float a = c.a, b = c.b;
    const float expected = a + b;
    EXPECT_EQ(add(c.a, c.b), std::bit_cast<std::uint32_t>(expected));
    EXPECT_EQ(flags(), c.flags);
    EXPECT_FALSE(fpu_.take_interrupt_request());
    EXPECT_EQ(depth(), 0u);
  }
  fpu_ = machine::Fpu();
  EXPECT_EQ(add(1.5f, 2.25f), std::bit_cast<std::uint32_t>(3.75f));
  fpu_ = machine::Fpu();
  EXPECT_EQ(add(0.1f, 0.2f), 0x3E99999Au);
}

// Control words with precision 64 bits and the given rounding control.
constexpr std::uint16_t kNearest = 0x037F, kDown = 0x077F, kUp = 0x0B7F, kChop = 0x0F7F;

TEST_F(FpuTest, RoundingControlAppliesToResultsAndStores) {
  struct Case {
    std::uint16_t control;
    std::int32_t plus_two_and_a_half, minus_two_and_a_half, plus_three_and_a_half;
    std::uint32_t third, minus_third;              // 1/3 stored as a single
    std::uint64_t third_in_24, minus_third_in_24;  // significands of 1/3 computed in 24 bits
  };
  const Case cases[] = {
      {kNearest, 2, -2, 4, 0x3EAAAAAB, 0xBEAAAAAB, 0xAAAAAB0000000000, 0xAAAAAB0000000000},
      {kDown, 2, -3, 3, 0x3EAAAAAA, 0xBEAAAAAB, 0xAAAAAA0000000000, 0xAAAAAB0000000000},
      {kUp, 3, -2, 4, 0x3EAAAAAB, 0xBEAAAAAA, 0xAAAAAB0000000000, 0xAAAAAA0000000000},
      {kChop, 2, -2, 3, 0x3EAAAAAA, 0xBEAAAAAA, 0xAAAAAA0000000000, 0xAAAAAA0000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.control);
    fpu_ = machine::Fpu();
    load_control(c.control);
    const long double values[] = {2.5L, -2.5L, 3.5L};
    const std::int32_t expected[] = {c.plus_two_and_a_half, c.minus_two_and_a_half,
                                     c.plus_three_and_a_half};
    for (int k = 0; k < 3; ++k) {
      push(values[k]);
      run(0xDB, mem(3), 0x200);  // FISTP m32int
      EXPECT_EQ(get<std::int32_t>(0x200), expected[k]) << values[k];
    }
    push(1.0L / 3);
    run(0xD9, mem(3), 0x200);  // FSTP m32real
    EXPECT_EQ(get<std::uint32_t>(0x200), c.third);
    push(-1.0L / 3);
    run(0xD9, mem(3), 0x200);
    EXPECT_EQ(get<std::uint32_t>(0x200), c.minus_third);

    load_control(static_cast<std::uint16_t>(c.control & ~0x0300));  // 24-bit precision
    for (const long double sign : {1.0L, -1.0L}) {
      push(sign);
      push(3.0L);
      run(0xDE, 0xF9);  // FDIVP ST(1), ST
      const Extended third = pop();
      EXPECT_EQ(third.significand, sign > 0 ? c.third_in_24 : c.minus_third_in_24);
      EXPECT_EQ(third.sign_exponent, sign > 0 ? 0x3FFD : 0xBFFD);
    }
    EXPECT_EQ(flags(), kP);
  }
}

TEST_F(FpuTest, PrecisionControlRoundsArithmeticButNotLoadsOrStores) {
  struct Case {
    std::uint16_t control;
    std::uint64_t third;  // significand of 1/3
  };
  const Case cases[] = {
      {0x007F, 0xAAAAAB0000000000},  // 24 bits
      {0x027F, 0xAAAAAAAAAAAAA800},  // 53 bits
      {0x037F, 0xAAAAAAAAAAAAAAAB},  // 64 bits
  };
  const Extended full{0xFEDCBA9876543211, 0x4001};  // needs all 64 bits
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.control);
    fpu_ = machine::Fpu();
    load_control(c.control);
    push(1.0L);
    put(0x300, 3.0);
    run(0xDC, mem(6), 0x300);  // FDIV m64real
    EXPECT_EQ(pop(), (Extended{c.third, 0x3FFD}));

    put(0x300, 1.0 / 3);
    run(0xDD, mem(0), 0x300);  // FLD m64real
    run(0xDD, mem(3), 0x308);  // FSTP m64real
    EXPECT_EQ(get<double>(0x308), 1.0 / 3);
    push(full);
    EXPECT_EQ(pop(), full);
    run(0xD9, 0xE8);  // FLD1
    push(full);
    run(0xDE, 0xC9);  // FMULP: exact in 64 bits, rounded in fewer
    EXPECT_EQ(pop().significand == full.significand, c.control == 0x037F);
  }
}

// Stack ST(1) = 2, ST = 8, and 2 as m32real at 0x400, m64real at 0x408, m32int at 0x410
// and m16int at 0x418.
TEST_F(FpuTest, EachEncodingTakesItsOperandsInItsOrder) {
  struct Case {
    const char* name;
    std::uint8_t opcode, modrm;
    long double st0;
    long double st1;  // NAN: popped
  };
  const long double kPopped = NAN;
  const Case cases[] = {
      {"FADD ST,ST(1)", 0xD8, 0xC1, 10, 2}, {"FMUL ST,ST(1)", 0xD8, 0xC9, 16, 2},
      {"FSUB ST,ST(1)", 0xD8, 0xE1, 6, 2},  {"FSUBR ST,ST(1)", 0xD8, 0xE9, -6, 2},
      {"FDIV ST,ST(1)", 0xD8, 0xF1, 4, 2},  {"FDIVR ST,ST(1)", 0xD8, 0xF9, 0.25, 2},
      {"FADD ST(1),ST", 0xDC, 0xC1, 8, 10}, {"FMUL ST(1),ST", 0xDC, 0xC9, 8, 16},
      {"FSUBR ST(1),ST", 0xDC, 0xE1, 8, 6}, {"FSUB ST(1),ST", 0xDC, 0xE9, 8, -6},
      {"FDIVR ST(1),ST", 0xDC, 0xF1, 8, 4}, {"FDIV ST(1),ST", 0xDC, 0xF9, 8, 0.25},
      {"FADDP", 0xDE, 0xC1, 10, kPopped},   {"FMULP", 0xDE, 0xC9, 16, kPopped},
      {"FSUBRP", 0xDE, 0xE1, 6, kPopped},   {"FSUBP", 0xDE, 0xE9, -6, kPopped},
      {"FDIVRP", 0xDE, 0xF1, 4, kPopped},   {"FDIVP", 0xDE, 0xF9, 0.25, kPopped},
      {"FADD ST,ST(0)", 0xD8, 0xC0, 16, 2}, {"FADDP ST(0)", 0xDE, 0xC0, 2, kPopped},
      {"FADD m32", 0xD8, mem(0), 10, 2},    {"FMUL m32", 0xD8, mem(1), 16, 2},
      {"FSUB m32", 0xD8, mem(4), 6, 2},     {"FSUBR m32", 0xD8, mem(5), -6, 2},
      {"FDIV m32", 0xD8, mem(6), 4, 2},     {"FDIVR m32", 0xD8, mem(7), 0.25, 2},
      {"FADD m64", 0xDC, mem(0), 10, 2},    {"FMUL m64", 0xDC, mem(1), 16, 2},
      {"FSUB m64", 0xDC, mem(4), 6, 2},     {"FSUBR m64", 0xDC, mem(5), -6, 2},
      {"FDIV m64", 0xDC, mem(6), 4, 2},     {"FDIVR m64", 0xDC, mem(7), 0.25, 2},
      {"FIADD m32", 0xDA, mem(0), 10, 2},   {"FIMUL m32", 0xDA, mem(1), 16, 2},
      {"FISUB m32", 0xDA, mem(4), 6, 2},    {"FISUBR m32", 0xDA, mem(5), -6, 2},
      {"FIDIV m32", 0xDA, mem(6), 4, 2},    {"FIDIVR m32", 0xDA, mem(7), 0.25, 2},
      {"FIADD m16", 0xDE, mem(0), 10, 2},   {"FIMUL m16", 0xDE, mem(1), 16, 2},
      {"FISUB m16", 0xDE, mem(4), 6, 2},    {"FISUBR m16", 0xDE, mem(5), -6, 2},
      {"FIDIV m16", 0xDE, mem(6), 4, 2},    {"FIDIVR m16", 0xDE, mem(7), 0.25, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fpu_ = machine::Fpu();
    put(0x400, 2.0f);
    put(0x408, 2.0);
    put(0x410, std::int32_t{2});
    put(0x418, std::int16_t{2});
    push(2.0L);
    push(8.0L);
    const std::uint16_t operand = c.opcode == 0xD8   ? 0x400
                                  : c.opcode == 0xDC ? 0x408
                                  : c.opcode == 0xDA ? 0x410
                                                     : 0x418;
    run(c.opcode, c.modrm, operand);
    const bool popped = std::isnan(c.st1);
    ASSERT_EQ(depth(), popped ? 1u : 2u);
    EXPECT_EQ(pop(), extended(c.st0));
    if (!popped) {
      EXPECT_EQ(pop(), extended(c.st1));
    }
    EXPECT_EQ(fpu_.status_word(), 0);
  }
}

// Start: ST = -3, ST(1) = 2, ST(2) = 1.
TEST_F(FpuTest, StackInstructionsMoveRegisters) {
  struct Case {
    const char* name;
    std::uint8_t opcode, modrm;
    std::vector<long double> stack;  // from ST down
  };
  const Case cases[] = {
      {"FLD ST(2)", 0xD9, 0xC2, {1, -3, 2, 1}}, {"FLD ST(0)", 0xD9, 0xC0, {-3, -3, 2, 1}},
      {"FXCH ST(2)", 0xD9, 0xCA, {1, 2, -3}},   {"FXCH ST(1)", 0xD9, 0xC9, {2, -3, 1}},
      {"FST ST(2)", 0xDD, 0xD2, {-3, 2, -3}},   {"FSTP ST(2)", 0xDD, 0xDA, {2, -3}},
      {"FSTP ST(0)", 0xDD, 0xD8, {2, 1}},       {"FCHS", 0xD9, 0xE0, {3, 2, 1}},
      {"FABS", 0xD9, 0xE1, {3, 2, 1}},          {"FLDZ", 0xD9, 0xEE, {0, -3, 2, 1}},
      {"FLD1", 0xD9, 0xE8, {1, -3, 2, 1}},      {"FNOP", 0xD9, 0xD0, {-3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fpu_ = machine::Fpu();
    for (long double v : {1.0L, 2.0L, -3.0L}) push(v);
    run(c.opcode, c.modrm);
    ASSERT_EQ(depth(), c.stack.size());
    for (long double expected : c.stack) EXPECT_EQ(pop(), extended(expected));
    EXPECT_EQ(fpu_.status_word(), 0);
  }
}

// FFREE empties a register and leaves TOP; FINCSTP and FDECSTP move TOP and empty none.
TEST_F(FpuTest, FreeAndTopControl) {
  for (long double v : {1.0L, 2.0L, -3.0L}) push(v);  // registers 7, 6, 5; TOP = 5
  run(0xDD, 0xC1);                                    // FFREE ST(1)
  EXPECT_EQ(top(), 5u);
  EXPECT_EQ(fpu_.tag_word(), 0x33FF) << "registers 7 and 5 valid, 6 empty";
  run(0xD9, 0xF7);  // FINCSTP twice: ST is register 7
  run(0xD9, 0xF7);
  EXPECT_EQ(top(), 7u);
  EXPECT_EQ(depth(), 2u);
  EXPECT_EQ(pop(), extended(1.0L));
  for (int k = 0; k < 3; ++k) run(0xD9, 0xF6);  // FDECSTP from 0 back to 5
  EXPECT_EQ(top(), 5u);
  EXPECT_EQ(pop(), extended(-3.0L));
  EXPECT_EQ(depth(), 0u);
  EXPECT_EQ(flags(), 0);
}

TEST_F(FpuTest, SignInstructionsTouchOnlyTheSignBit) {
  const Extended nan{0xC000000000000001, 0x7FFF};
  push(nan);
  run(0xD9, 0xE0);  // FCHS
  run(0xD9, 0xC0);  // FLD ST(0)
  EXPECT_EQ(pop(), (Extended{nan.significand, 0xFFFF}));
  run(0xD9, 0xE1);  // FABS
  EXPECT_EQ(pop(), nan);
  run(0xD9, 0xEE);  // FLDZ
  run(0xD9, 0xE0);
  EXPECT_EQ(pop(), (Extended{0, 0x8000}));
  push(Extended{1, 0x8000});  // a negative denormal
  run(0xD9, 0xE1);            // FABS
  EXPECT_EQ(pop(), (Extended{1, 0x0000}));
  EXPECT_EQ(fpu_.status_word(), 0);
}

}  // namespace
}  // namespace fpu_test
