// Exceptions: each flag with its masked response, and with its mask cleared the
// interrupt request, the error-summary bit and the unmasked response.
#include "fpu_fixture.h"

namespace fpu_test {
namespace {

constexpr Extended kMax{0xFFFFFFFFFFFFFFFF, 0x7FFE};
constexpr Extended kInfinity{0x8000000000000000, 0x7FFF};
constexpr Extended kSignallingNan{0x8000000000000001, 0x7FFF};
constexpr Extended kDenormal{0x0000000000000001, 0x0000};
constexpr Extended kAlmostSmallest{0x8000000000000001, 0x0001};  // halving it rounds

// Unmasks `flag` in the default control word.
constexpr std::uint16_t unmasking(std::uint16_t flag) {
  return static_cast<std::uint16_t>(kDefaultControl & ~flag);
}

void expect_interrupt(machine::Fpu& fpu, bool expected) {
  EXPECT_EQ(fpu.take_interrupt_request(), expected);
  EXPECT_FALSE(fpu.take_interrupt_request()) << "the request is taken once";
  EXPECT_EQ((fpu.status_word() & kErrorSummary) != 0, expected);
}

// ST(1) = a, ST = b, then a popping register form: ST(1) op ST, pop.
TEST_F(FpuTest, ArithmeticExceptionsMaskedAndUnmasked) {
  struct Case {
    const char* name;
    std::uint16_t flag;
    Extended a, b;
    std::uint8_t modrm;  // DE xx
    Extended masked;
    std::uint16_t masked_flags;
    Extended unmasked;             // the result when the flag is unmasked; unused when the
    std::uint16_t unmasked_flags;  // instruction must not complete (flag I, D or Z)
  };
  const Case cases[] = {
      {"0 / 0", kI, extended(0), extended(0), 0xF9, kIndefinite, kI, {}, kI},
      {"inf - inf", kI, kInfinity, kInfinity, 0xE9, kIndefinite, kI, {}, kI},
      {"SNaN + 1", kI, kSignallingNan, extended(1), 0xC1, {0xC000000000000001, 0x7FFF}, kI, {}, kI},
      {"denormal + 1", kD, kDenormal, extended(1), 0xC1, extended(1), kD | kP, {}, kD},
      {"1 / 0", kZ, extended(1), extended(0), 0xF9, kInfinity, kZ, {}, kZ},
      {"-1 / 0", kZ, extended(-1), extended(0), 0xF9, {kInfinity.significand, 0xFFFF}, kZ, {}, kZ},
      // Unmasked, an overflow or underflow into a register wraps the exponent by 24576.
      {"max * 2", kO, kMax, extended(2), 0xC9, kInfinity, kO | kP, {kMax.significand, 0x1FFF}, kO},
      {"smallest / 2",
       kU,
       kAlmostSmallest,
       extended(2),
       0xF9,
       {0x4000000000000000, 0},
       kU | kP,
       {0x8000000000000001, 0x6000},
       kU},
      {"1 / 3", kP, extended(1), extended(3), 0xF9, extended(1.0L / 3), kP, extended(1.0L / 3), kP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fpu_ = machine::Fpu();
    push(c.a);
    push(c.b);
    run(0xDE, c.modrm);
    EXPECT_EQ(flags(), c.masked_flags);
    expect_interrupt(fpu_, false);
    EXPECT_EQ(pop(), c.masked);

    fpu_ = machine::Fpu();
    load_control(unmasking(c.flag));
    push(c.a);
    push(c.b);
    run(0xDE, c.modrm);
    EXPECT_EQ(flags(), c.unmasked_flags);
    expect_interrupt(fpu_, true);
    if (c.flag & (kI | kD | kZ)) {
      ASSERT_EQ(depth(), 2u) << "neither stored nor popped";
      EXPECT_EQ(pop(), c.b);
      EXPECT_EQ(pop(), c.a);
    } else {
      ASSERT_EQ(depth(), 1u);
      EXPECT_EQ(pop(), c.unmasked);
    }
  }
}

// ST(1) = below, ST = top, then D9 xx; what ST holds afterwards.
TEST_F(FpuTest, StackOperationExceptionsMaskedAndUnmasked) {
  struct Case {
    const char* name;
    std::uint16_t flag;
    std::uint8_t modrm;
    Extended below, top;
    Extended masked;
    std::uint16_t masked_flags;
    Extended unmasked;  // unused for I, D and Z, which stop the instruction
    std::uint16_t unmasked_flags;
  };
  const Extended one = extended(1);
  const Case cases[] = {
      {"FSQRT of -1", kI, 0xFA, one, extended(-1), kIndefinite, kI, {}, kI},
      {"FPREM by 0", kI, 0xF8, extended(0), extended(5), kIndefinite, kI, {}, kI},
      {"FXTRACT of a denormal", kD, 0xF4, one, kDenormal, one, kD, {}, kD},
      {"FYL2X of 0", kZ, 0xF1, one, extended(0), {kInfinity.significand, 0xFFFF}, kZ, {}, kZ},
      {"FSCALE past the range",
       kO,
       0xFD,
       extended(16384),
       one,
       kInfinity,
       kO | kP,
       {0x8000000000000000, 0x1FFF},
       kO},
      {"FRNDINT of 2.5", kP, 0xFC, one, extended(2.5L), extended(2), kP, extended(2), kP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool masked : {true, false}) {
      SCOPED_TRACE(masked ? "masked" : "unmasked");
      fpu_ = machine::Fpu();
      if (!masked) load_control(unmasking(c.flag));
      push(c.below);
      push(c.top);
      run(0xD9, c.modrm);
      EXPECT_EQ(flags(), masked ? c.masked_flags : c.unmasked_flags);
      expect_interrupt(fpu_, !masked);
      if (!masked && (c.flag & (kI | kD | kZ)) != 0) {
        ASSERT_EQ(depth(), 2u) << "nothing changed";
        EXPECT_EQ(pop(), c.top);
        EXPECT_EQ(pop(), c.below);
      } else {
        EXPECT_EQ(pop(), masked ? c.masked : c.unmasked);
      }
    }
  }
}

TEST_F(FpuTest, UnmaskedUnderflowIsTinyEvenWhenExact) {
  const Extended smallest{0x8000000000000000, 0x0001};
  push(smallest);
  push(2.0L);
  run(0xDE, 0xF9);  // an exact denormal: masked, the 8087 still flags the underflow
  EXPECT_EQ(pop(), (Extended{0x4000000000000000, 0}));
  EXPECT_EQ(flags(), kU);
  expect_interrupt(fpu_, false);

  load_control(unmasking(kU));
  push(smallest);
  push(2.0L);
  run(0xDE, 0xF9);
  EXPECT_EQ(flags(), kU);
  expect_interrupt(fpu_, true);
  EXPECT_EQ(pop(), (Extended{0x8000000000000000, 0x6000}));
}

// ST holds the value; the store writes over a sentinel at 0x500.
TEST_F(FpuTest, StoreExceptionsMaskedAndUnmasked) {
  struct Case {
    const char* name;
    std::uint16_t flag;
    Extended value;
    std::uint8_t opcode, modrm;
    std::uint32_t masked;  // what the masked store writes (low bytes for an m16int)
    std::uint16_t masked_flags;
  };
  constexpr std::uint32_t kSentinel = 0x5A5A5A5A;
  const Case cases[] = {
      {"FSTP m32 1e300", kO, extended(1e300L), 0xD9, mem(3), 0x7F800000, kO | kP},
      {"FSTP m32 -1e300", kO, extended(-1e300L), 0xD9, mem(3), 0xFF800000, kO | kP},
      {"FSTP m32 1e-50", kU, extended(1e-50L), 0xD9, mem(3), 0x00000000, kU | kP},
      {"FSTP m32 1/3", kP, extended(1.0L / 3), 0xD9, mem(3), 0x3EAAAAAB, kP},
      {"FISTP m16 40000", kI, extended(40000), 0xDF, mem(3), 0x5A5A8000, kI},
      {"FISTP m32 2^31", kI, extended(2147483648.0L), 0xDB, mem(3), 0x80000000, kI},
      {"FISTP m32 NaN", kI, kIndefinite, 0xDB, mem(3), 0x80000000, kI},
      {"FISTP m16 2.5", kP, extended(2.5), 0xDF, mem(3), 0x5A5A0002, kP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool masked : {true, false}) {
      SCOPED_TRACE(masked ? "masked" : "unmasked");
      fpu_ = machine::Fpu();
      if (!masked) load_control(unmasking(c.flag));
      put(0x500, kSentinel);
      push(c.value);
      run(c.opcode, c.modrm, 0x500);
      EXPECT_EQ(flags(), masked || c.flag == kP ? c.masked_flags : c.flag);
      expect_interrupt(fpu_, !masked);
      // Unmasked, only a precision exception lets the store complete.
      const bool stored = masked || c.flag == kP;
      EXPECT_EQ(get<std::uint32_t>(0x500), stored ? c.masked : kSentinel);
      EXPECT_EQ(depth(), stored ? 0u : 1u);
    }
  }
}

TEST_F(FpuTest, LoadExceptionsMaskedAndUnmasked) {
  struct Case {
    const char* name;
    std::uint16_t flag;
    std::uint8_t opcode;
    std::uint64_t bits;
    Extended loaded;
  };
  const Case cases[] = {
      {"m32 denormal", kD, 0xD9, 0x00000001, {0x8000000000000000, 0x3FFF - 149}},
      {"m64 denormal", kD, 0xDD, 0x8000000000000001, {0x8000000000000000, 0xBFFF - 1074}},
      {"m32 SNaN", kI, 0xD9, 0x7F800001, {0xC000010000000000, 0x7FFF}},
      {"m64 SNaN", kI, 0xDD, 0xFFF0000000000001, {0xC000000000000800, 0xFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool masked : {true, false}) {
      fpu_ = machine::Fpu();
      if (!masked) load_control(unmasking(c.flag));
      put(0x600, c.bits);
      run(c.opcode, mem(0), 0x600);
      EXPECT_EQ(flags(), c.flag);
      expect_interrupt(fpu_, !masked);
      ASSERT_EQ(depth(), masked ? 1u : 0u);
      if (masked) {
        EXPECT_EQ(pop(), c.loaded);
      }
    }
  }
}

TEST_F(FpuTest, NinthPushOverflowsTheStack) {
  for (const bool masked : {true, false}) {
    SCOPED_TRACE(masked ? "masked" : "unmasked");
    fpu_ = machine::Fpu();
    if (!masked) load_control(unmasking(kI));
    for (int k = 0; k < 8; ++k) run(0xD9, 0xE8);  // FLD1
    EXPECT_EQ(flags(), 0);
    run(0xD9, 0xEE);  // FLDZ
    EXPECT_EQ(flags(), kI);
    expect_interrupt(fpu_, !masked);
    EXPECT_EQ(depth(), 8u);
    EXPECT_EQ(top(), masked ? 7u : 0u);
    EXPECT_EQ(pop(), masked ? kIndefinite : extended(1));
  }
}

// An empty operand register: masked, the indefinite stands in for it.
TEST_F(FpuTest, EmptyOperandsUnderflowTheStack) {
  struct Case {
    const char* name;
    int pushes;  // values 1, 2, ... pushed before
    std::uint8_t opcode, modrm;
    std::vector<Extended> masked_stack;  // from ST down
    std::uint32_t masked_memory;         // at 0x700, sentinel 0x5A5A5A5A untouched
    std::uint16_t masked_conditions;
  };
  constexpr std::uint32_t kSentinel = 0x5A5A5A5A;
  const Extended one = extended(1);
  const Case cases[] = {
      {"FADD ST,ST(1)", 1, 0xD8, 0xC1, {kIndefinite}, kSentinel, 0},
      {"FADDP on an empty stack", 0, 0xDE, 0xC1, {kIndefinite}, kSentinel, 0},
      {"FADD m32", 0, 0xD8, mem(0), {kIndefinite}, kSentinel, 0},
      {"FSTP m32", 0, 0xD9, mem(3), {}, 0xFFC00000, 0},
      {"FST m32", 0, 0xD9, mem(2), {}, 0xFFC00000, 0},
      {"FISTP m16", 0, 0xDF, mem(3), {}, 0x5A5A8000, 0},
      {"FISTP m32", 0, 0xDB, mem(3), {}, 0x80000000, 0},
      {"FST ST(0)", 0, 0xDD, 0xD0, {kIndefinite}, kSentinel, 0},
      {"FSTP ST(1)", 0, 0xDD, 0xD9, {kIndefinite}, kSentinel, 0},
      {"FLD ST(3)", 1, 0xD9, 0xC3, {kIndefinite, one}, kSentinel, 0},
      {"FXCH ST(1)", 1, 0xD9, 0xC9, {kIndefinite, one}, kSentinel, 0},
      {"FCHS", 0, 0xD9, 0xE0, {kIndefinite}, kSentinel, 0},
      {"FABS", 0, 0xD9, 0xE1, {kIndefinite}, kSentinel, 0},
      {"FCOM ST(1)", 1, 0xD8, 0xD1, {one}, kSentinel, kC0 | kC2 | kC3},
      {"FCOMPP", 1, 0xDE, 0xD9, {}, kSentinel, kC0 | kC2 | kC3},
      {"FTST", 0, 0xD9, 0xE4, {}, kSentinel, kC0 | kC2 | kC3},
      {"FIADD m16", 0, 0xDE, mem(0), {kIndefinite}, kSentinel, 0},
      {"FICOMP m32", 0, 0xDA, mem(3), {}, kSentinel, kC0 | kC2 | kC3},
      {"FISTP m64", 0, 0xDF, mem(7), {}, 0x00000000, 0},
      {"FSQRT", 0, 0xD9, 0xFA, {kIndefinite}, kSentinel, 0},
      {"FPREM with ST(1) empty", 1, 0xD9, 0xF8, {kIndefinite}, kSentinel, 0},
      {"FSCALE", 0, 0xD9, 0xFD, {kIndefinite}, kSentinel, 0},
      {"FYL2X with ST(1) empty", 1, 0xD9, 0xF1, {kIndefinite}, kSentinel, 0},
      {"FPATAN", 0, 0xD9, 0xF3, {kIndefinite}, kSentinel, 0},
      {"FPTAN", 0, 0xD9, 0xF2, {kIndefinite, kIndefinite}, kSentinel, 0},
      {"FXTRACT", 0, 0xD9, 0xF4, {kIndefinite, kIndefinite}, kSentinel, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool masked : {true, false}) {
      SCOPED_TRACE(masked ? "masked" : "unmasked");
      fpu_ = machine::Fpu();
      if (!masked) load_control(unmasking(kI));
      for (int k = 1; k <= c.pushes; ++k) push(static_cast<long double>(k));
      put(0x700, kSentinel);
      run(c.opcode, c.modrm, 0x700);
      EXPECT_EQ(flags(), kI);
      expect_interrupt(fpu_, !masked);
      EXPECT_EQ(get<std::uint32_t>(0x700), masked ? c.masked_memory : kSentinel);
      EXPECT_EQ(fpu_.status_word() & (kC0 | kC2 | kC3), masked ? c.masked_conditions : 0);
      const unsigned expected_depth =
          masked ? static_cast<unsigned>(c.masked_stack.size()) : static_cast<unsigned>(c.pushes);
      ASSERT_EQ(depth(), expected_depth);
      if (masked) {
        for (const Extended& e : c.masked_stack) EXPECT_EQ(pop(), e);
      }
    }
  }
}

TEST_F(FpuTest, InterruptEnableMaskHoldsTheRequestBack) {
  load_control(0x03FE);  // invalid unmasked, interrupts disabled
  run(0xD9, 0xE4);       // FTST on an empty stack
  EXPECT_EQ(flags(), kI);
  EXPECT_NE(fpu_.status_word() & kErrorSummary, 0);
  EXPECT_FALSE(fpu_.take_interrupt_request());
}

TEST_F(FpuTest, UnmaskingARaisedFlagRequestsTheInterrupt) {
  push(1.0L);
  push(3.0L);
  run(0xDE, 0xF9);  // precision, masked
  EXPECT_FALSE(fpu_.take_interrupt_request());
  load_control(unmasking(kO));  // a flag that is not raised
  EXPECT_FALSE(fpu_.take_interrupt_request());
  load_control(unmasking(kP));
  expect_interrupt(fpu_, true);
}

}  // namespace
}  // namespace fpu_test

namespace fpu_test {
namespace {

// The host's own x87 state: control word, status word and tag word (FNSTENV layout).
struct HostUnit {
  std::uint16_t control, status, tags;
};

HostUnit host_unit() {
  std::uint16_t environment[14];
  asm volatile("fnstenv %0\n\tfldenv %0" : "+m"(environment));
  return {environment[0], environment[2], environment[4]};
}

TEST_F(FpuTest, LeavesTheHostUnitAsItFoundIt) {
  const HostUnit before = host_unit();
  load_control(0x0340);  // every exception unmasked: the host computes unmasked too
  const Extended tiny{0x8000000000000001, 0x0001};
  const Extended huge{0xFFFFFFFFFFFFFFFF, 0x7FFE};
  for (const Extended& value : {tiny, huge}) {
    push(value);
    push(value);
    run(0xDC, 0xC9);           // FMUL ST(1), ST: underflow or overflow, wrapped
    run(0xDE, 0xF9);           // FDIVP
    run(0xD9, mem(2), 0x100);  // FST m32: stopped by the unmasked exception
    run(0xDF, mem(2), 0x100);  // FIST m16: invalid
    run(0xD8, 0xD1);           // FCOM ST(1)
    run(0xDE, 0xD9);           // FCOMPP
  }
  EXPECT_NE(flags() & (kO | kU | kI), 0);
  const HostUnit after = host_unit();
  EXPECT_EQ(after.control, before.control);
  EXPECT_EQ(after.tags, before.tags) << "nothing left on the host's stack";
  EXPECT_EQ(after.status & 0xFF, 0) << "no exception left pending on the host";
  volatile long double third = 1.0L;
  third = third / 3;  // would trap if the host unit were left unmasked with a flag set
  EXPECT_EQ(third, 1.0L / 3);
}

}  // namespace
}  // namespace fpu_test
