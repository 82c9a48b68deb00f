// Memory formats, compares, the control and status words, and the encodings refused.
#include "fpu_fixture.h"

namespace fpu_test {
namespace {

struct Form {
  const char* name;
  std::uint8_t opcode_load, reg_load, opcode_store, reg_store;  // the store pops
  unsigned size;
};
constexpr Form kSingle{"m32real", 0xD9, 0, 0xD9, 3, 4};
constexpr Form kDouble{"m64real", 0xDD, 0, 0xDD, 3, 8};
constexpr Form kExtended{"m80real", 0xDB, 5, 0xDB, 7, 10};
constexpr Form kInt16{"m16int", 0xDF, 0, 0xDF, 3, 2};
constexpr Form kInt32{"m32int", 0xDB, 0, 0xDB, 3, 4};
constexpr Form kInt64{"m64int", 0xDF, 5, 0xDF, 7, 8};
constexpr Form kDecimal{"m80dec", 0xDF, 4, 0xDF, 6, 10};

// Bytes of an operand, low first: `low` holds the first eight, `high` the next two.
struct Bits {
  std::uint64_t low;
  std::uint16_t high = 0;
};

TEST_F(FpuTest, LoadsAndStoresConvertBetweenFormats) {
  struct Case {
    Form from;
    Bits in;
    Form to;
    Bits out;
    std::uint16_t flags;
  };
  const Case cases[] = {
      {kSingle, {0x40700000}, kSingle, {0x40700000}, 0},  // 3.75
      {kSingle, {0x7F800000}, kSingle, {0x7F800000}, 0},  // +infinity
      {kSingle, {0x7F800000}, kDouble, {0x7FF0000000000000}, 0},
      {kSingle, {0xFF800000}, kExtended, {0x8000000000000000, 0xFFFF}, 0},  // -infinity
      {kSingle, {0x7FC12345}, kSingle, {0x7FC12345}, 0},                    // QNaN, payload kept
      {kSingle, {0x7FC12345}, kDouble, {0x7FF82468A0000000}, 0},
      {kSingle, {0x7F812345}, kSingle, {0x7FC12345}, kI},         // SNaN is quietened
      {kSingle, {0x80000000}, kDouble, {0x8000000000000000}, 0},  // -0
      {kSingle, {0x80000000}, kInt16, {0x0000}, 0},
      {kSingle, {0x00000001}, kDouble, {0x36A0000000000000}, kD},          // a denormal
      {kSingle, {0x00000001}, kSingle, {0x00000001}, kD | kU},             // tiny, though exact
      {kDouble, {0x3FF8000000000000}, kDouble, {0x3FF8000000000000}, 0},   // 1.5
      {kDouble, {0x7FF0000000000001}, kDouble, {0x7FF8000000000001}, kI},  // SNaN
      {kDouble, {0x7FF8000000000000}, kExtended, {0xC000000000000000, 0x7FFF}, 0},
      {kDouble, {0x7E37E43C8800759C}, kSingle, {0x7F800000}, kO | kP},      // 1e300
      {kDouble, {0x3FB999999999999A}, kSingle, {0x3DCCCCCD}, kP},           // 0.1
      {kDouble, {0x40EFFFF000000000}, kInt32, {0x00010000}, kP},            // 65535.5, to even
      {kExtended, {0xC000000000000000, 0xFFFF}, kSingle, {0xFFC00000}, 0},  // indefinite
      {kExtended, {0xC000000000000000, 0xFFFF}, kDouble, {0xFFF8000000000000}, 0},
      {kExtended, {0xC000000000000000, 0xFFFF}, kInt16, {0x8000}, kI},
      {kExtended, {0xC000000000000000, 0xFFFF}, kInt32, {0x80000000}, kI},
      {kExtended, {0x8123456789ABCDEF, 0x4003}, kExtended, {0x8123456789ABCDEF, 0x4003}, 0},
      {kExtended, {0x8000000000000001, 0x7FFF}, kExtended, {0x8000000000000001, 0x7FFF}, 0},
      {kExtended, {0x0000000000000001, 0x8000}, kExtended, {0x0000000000000001, 0x8000}, 0},
      {kExtended, {0xFFFFFFFFFFFFFFFF, 0x7FFE}, kDouble, {0x7FF0000000000000}, kO | kP},
      {kInt16, {0x8000}, kInt32, {0xFFFF8000}, 0},  // -32768
      {kInt16, {0x8000}, kSingle, {0xC7000000}, 0},
      {kInt16, {0x7FFF}, kInt16, {0x7FFF}, 0},
      {kInt32, {0x7FFFFFFF}, kInt32, {0x7FFFFFFF}, 0},
      {kInt32, {0x7FFFFFFF}, kInt16, {0x8000}, kI},
      {kInt32, {0x7FFFFFFF}, kSingle, {0x4F000000}, kP},         // 2^31
      {kInt32, {0x075BCD15}, kDouble, {0x419D6F3454000000}, 0},  // 123456789
      {kInt32, {0x80000000}, kInt32, {0x80000000}, 0},
      {kInt64, {0x8000000000000000}, kInt64, {0x8000000000000000}, 0},  // -2^63
      {kInt64, {0x7FFFFFFFFFFFFFFF}, kDouble, {0x43E0000000000000}, kP},
      {kInt64, {0xFFFFFFFFFFFFFFFF}, kInt16, {0xFFFF}, 0},  // -1
      {kInt64, {0x0123456789ABCDEF}, kDecimal, {0x1985529216486895, 0x0008}, 0},
      {kDouble, {0x43E0000000000000}, kInt64, {0x8000000000000000}, kI},  // 2^63
      {kDouble, {0xC3E0000000000000}, kInt64, {0x8000000000000000}, 0},   // -2^63
      {kExtended, {0xC000000000000000, 0xFFFF}, kInt64, {0x8000000000000000}, kI},
      {kDecimal, {0x0000000000000099, 0x8000}, kInt32, {0xFFFFFF9D}, 0},  // -99
      {kDecimal, {0x0000000000000000, 0x8000}, kDouble, {0x8000000000000000}, 0},
  };
  constexpr std::uint16_t kIn = 0x800, kOut = 0x820;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.name << ' ' << std::hex << c.in.high << ':'
                                    << c.in.low << " to " << c.to.name);
    fpu_ = machine::Fpu();
    for (unsigned k = 0; k < 16; ++k) {
      put(static_cast<std::uint16_t>(kOut + k), std::uint8_t{0xA5});
    }
    put(kIn, c.in.low);
    put(kIn + 8, c.in.high);
    run(c.from.opcode_load, mem(c.from.reg_load), kIn);
    run(c.to.opcode_store, mem(c.to.reg_store), kOut);
    for (unsigned k = 0; k < 16; ++k) {
      const auto expected = k >= c.to.size ? 0xA5u
                            : k < 8        ? unsigned(c.out.low >> (8 * k)) & 0xFF
                                           : unsigned(c.out.high >> (8 * (k - 8))) & 0xFF;
      EXPECT_EQ(get<std::uint8_t>(static_cast<std::uint16_t>(kOut + k)), expected) << "byte " << k;
    }
    EXPECT_EQ(flags(), c.flags);
    EXPECT_EQ(depth(), 0u);
  }
}

TEST_F(FpuTest, MemoryOperandsWrapInsideTheirSegment) {
  put(0xFFFE, 1.0f);  // bytes at FFFE, FFFF, 0000, 0001
  EXPECT_EQ(get<std::uint8_t>(0x0001), 0x3F);
  run(0xD9, mem(0), 0xFFFE);  // FLD m32real
  run(0xDD, mem(3), 0xFFFC);  // FSTP m64real over FFFC..0003
  EXPECT_EQ(get<double>(0xFFFC), 1.0);
  EXPECT_EQ(get<std::uint8_t>(0x0003), 0x3F);
  EXPECT_EQ(memory_[machine::physical(kDataSegment, 0xFFFF) + 1], 0) << "nothing past the segment";
}

// Compares ST against 2.0 in memory (m32real at 0x900) or in ST(1); FTST against 0.
// Every case starts with C0, C2 and C3 set, to see them cleared.
TEST_F(FpuTest, ComparesSetConditionCodes) {
  struct Case {
    const char* name;
    std::uint8_t opcode, modrm;
    Extended st0;
    std::uint16_t conditions, flags;
    unsigned depth;  // of the stack ST(1) = 2, ST = st0, after the compare
  };
  const Extended nan{0xC000000000000000, 0x7FFF};
  const Extended denormal{1, 0};
  const Case cases[] = {
      {"FCOM m32 less", 0xD8, mem(2), extended(1), kC0, 0, 2},
      {"FCOM m32 equal", 0xD8, mem(2), extended(2), kC3, 0, 2},
      {"FCOM m32 greater", 0xD8, mem(2), extended(3), 0, 0, 2},
      {"FCOM m32 NaN", 0xD8, mem(2), nan, kC0 | kC2 | kC3, kI, 2},
      {"FCOMP m32", 0xD8, mem(3), extended(1), kC0, 0, 1},
      {"FCOM m64 equal", 0xDC, mem(2), extended(2), kC3, 0, 2},
      {"FCOMP m64 greater", 0xDC, mem(3), extended(3), 0, 0, 1},
      {"FCOM ST(1) less", 0xD8, 0xD1, extended(-5), kC0, 0, 2},
      {"FCOM ST(1) denormal", 0xD8, 0xD1, denormal, kC0, kD, 2},
      {"FCOMP ST(1) equal", 0xD8, 0xD9, extended(2), kC3, 0, 1},
      {"FCOMPP greater", 0xDE, 0xD9, extended(8), 0, 0, 0},
      {"FCOMPP NaN", 0xDE, 0xD9, nan, kC0 | kC2 | kC3, kI, 0},
      {"FTST negative", 0xD9, 0xE4, extended(-1), kC0, 0, 2},
      {"FTST zero", 0xD9, 0xE4, Extended{0, 0x8000}, kC3, 0, 2},
      // Projective closure (the state after FNINIT): infinity has no order.
      {"FTST infinity", 0xD9, 0xE4, Extended{0x8000000000000000, 0x7FFF}, kC0 | kC2 | kC3, kI, 2},
      {"FTST NaN", 0xD9, 0xE4, nan, kC0 | kC2 | kC3, kI, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fpu_ = machine::Fpu();
    put(0x900, 2.0f);
    put(0x908, 2.0);
    push(nan);
    run(0xD9, 0xE4);  // FTST: unordered
    run(0xDB, 0xE2);  // FNCLEX keeps the condition codes
    run(0xDD, 0xD8);  // FSTP ST(0)
    ASSERT_EQ(fpu_.status_word(), kC0 | kC2 | kC3);
    push(2.0L);
    push(c.st0);
    run(c.opcode, c.modrm, c.opcode == 0xD8 ? 0x900 : 0x908);
    EXPECT_EQ(fpu_.status_word() & (kC0 | kC2 | kC3), c.conditions);
    EXPECT_EQ(flags(), c.flags);
    EXPECT_EQ(depth(), c.depth);
  }
}

TEST_F(FpuTest, ControlAndStatusWords) {
  run(0xD9, mem(7), 0xA00);  // FNSTCW
  EXPECT_EQ(get<std::uint16_t>(0xA00), kDefaultControl);
  load_control(0x1C7E);  // affine closure, so that infinity compares
  run(0xD9, mem(7), 0xA00);
  EXPECT_EQ(get<std::uint16_t>(0xA00), 0x1C7E);
  EXPECT_EQ(fpu_.control_word(), 0x1C7E);

  run(0xD9, 0xEE);  // FLDZ
  run(0xD9, 0xE8);  // FLD1
  put(0xA10, 0x7F800000u);
  run(0xD9, mem(0), 0xA10);  // FLD m32real: infinity
  run(0xD9, 0xE4);           // FTST: greater, so C0 C2 C3 clear
  EXPECT_EQ(fpu_.tag_word(), 0x4BFF) << "zero, valid, special, then empty";
  EXPECT_EQ(fpu_.take_interrupt_request(), false);
  run(0xD9, 0xEE);
  run(0xD9, 0xEE);
  run(0xDE, 0xF9);  // FDIVP 0/0: invalid, unmasked, so nothing popped
  EXPECT_TRUE(fpu_.take_interrupt_request());
  run(0xDD, mem(7), 0xA02);  // FNSTSW
  EXPECT_EQ(get<std::uint16_t>(0xA02), (3u << 11) | kErrorSummary | kI);
  EXPECT_EQ(fpu_.status_word(), get<std::uint16_t>(0xA02));

  run(0xDB, 0xE2);  // FNCLEX: flags and error summary go, TOP stays
  EXPECT_EQ(fpu_.status_word(), 3u << 11);

  run(0xDB, 0xE3);  // FNINIT
  EXPECT_EQ(fpu_.control_word(), kDefaultControl);
  EXPECT_EQ(fpu_.status_word(), 0);
  EXPECT_EQ(fpu_.tag_word(), 0xFFFF);
}

TEST_F(FpuTest, UnsupportedEncodingsChangeNothing) {
  struct Case {
    const char* name;
    std::uint8_t opcode, modrm;
  };
  const Case cases[] = {
      {"D9 /1", 0xD9, mem(1)},
      {"DB /1", 0xDB, mem(1)},
      {"DB /4", 0xDB, mem(4)},
      {"DB /6", 0xDB, mem(6)},
      {"DD /1", 0xDD, mem(1)},
      {"DD /5", 0xDD, mem(5)},
      {"D9 D1", 0xD9, 0xD1},
      {"D9 E2", 0xD9, 0xE2},
      {"D9 E6", 0xD9, 0xE6},
      {"D9 EF", 0xD9, 0xEF},
      {"FPREM1", 0xD9, 0xF5},
      {"FSINCOS", 0xD9, 0xFB},
      {"FSIN", 0xD9, 0xFE},
      {"FCOS", 0xD9, 0xFF},
      {"FSETPM", 0xDB, 0xE4},
      {"DB E8", 0xDB, 0xE8},
      {"FXCH alias", 0xDD, 0xC9},
      {"FCOM alias", 0xDC, 0xD1},
      {"FCOMP alias", 0xDE, 0xD8},
      {"FSTP alias", 0xD9, 0xD9},
      {"FNSTSW AX", 0xDF, 0xE0},
      {"FUCOMPP", 0xDA, 0xE9},
      {"FUCOM", 0xDD, 0xE1},
      {"DE D8 other than FCOMPP", 0xDE, 0xDA},
      {"DA reg", 0xDA, 0xC1},
      {"DF reg", 0xDF, 0xC1},
      {"not an ESC opcode", 0x90, 0xC0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fpu_ = machine::Fpu();
    load_control(0x0340);  // everything unmasked: any exception would show
    push(1.0L);
    push(Extended{0, 0});
    const std::vector<std::uint8_t> before = memory_;
    const std::uint16_t status = fpu_.status_word(), tags = fpu_.tag_word();
    EXPECT_FALSE(fpu_.execute(c.opcode, c.modrm, kDataSegment, 0xB00, memory_));
    EXPECT_EQ(fpu_.status_word(), status);
    EXPECT_EQ(fpu_.control_word(), 0x0340);
    EXPECT_EQ(fpu_.tag_word(), tags);
    EXPECT_FALSE(fpu_.take_interrupt_request());
    EXPECT_TRUE(memory_ == before);
  }
}

}  // namespace
}  // namespace fpu_test
