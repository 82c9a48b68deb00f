// The unit's state in memory (FSTENV, FLDENV, FSAVE, FRSTOR), the interrupt-enable
// mask (FENI, FDISI), and the packed decimal format (FBLD, FBSTP).
#include <array>
#include <cmath>

#include "fpu_fixture.h"

namespace fpu_test {
namespace {

constexpr std::uint16_t kEnvironment = 0x500, kState = 0x600;

class Environment : public FpuTest {
 protected:
  void run_at(std::uint8_t opcode, std::uint8_t modrm, std::uint16_t offset,
              std::uint32_t instruction_address) {
    ASSERT_TRUE(fpu_.execute(opcode, modrm, kDataSegment, offset, memory_, instruction_address));
  }
  std::uint16_t word(std::uint16_t offset, unsigned index) const {
    return get<std::uint16_t>(static_cast<std::uint16_t>(offset + 2 * index));
  }
};

TEST_F(Environment, StoreEnvironmentLayout) {
  load_control(0x1372);
  push(1.0L);
  put(0x1236, 2.0);
  run_at(0xDD, mem(0), 0x1236, 0x1'2345);  // FLD m64real at 1234:5
  run_at(0xD9, 0xEE, 0, 0x1'2349);         // FLDZ: a register form keeps the operand address
  run_at(0xD9, mem(7), 0x700, 0x9'9999);   // FNSTCW, a control instruction, changes neither
  run(0xD9, mem(6), kEnvironment);         // FNSTENV
  const std::uint32_t operand = machine::physical(kDataSegment, 0x1236);
  const std::array<std::uint16_t, 7> expected = {
      0x1372,
      fpu_.status_word(),
      0x07FF,  // registers 7 and 6 valid, 5 zero
      0x2349,
      (0x1 << 12) | (1 << 8) | 0xEE,  // instruction bits 19-16, then D9 EE as 1EEh
      static_cast<std::uint16_t>(operand),
      static_cast<std::uint16_t>((operand >> 16) << 12),
  };
  for (unsigned k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(word(kEnvironment, k), expected[k]) << "word " << k;
  }
  EXPECT_EQ(fpu_.status_word(), 5u << 11);
  EXPECT_EQ(fpu_.control_word(), 0x137F) << "FNSTENV then masks every exception";
}

TEST_F(Environment, LoadEnvironmentTakesControlStatusAndTags) {
  push(1.0L);
  push(Extended{0, 0});
  push(2.0L);  // TOP = 5: registers 7, 6, 5 in use
  const std::uint16_t status = (5u << 11) | kC3 | kP;
  // The image frees register 7 and keeps 6 and 5, whose contents decide their tags.
  const std::array<std::uint16_t, 7> image = {0x1F7F, status, 0xC3FF, 0x1111,
                                              0x3222, 0x3333, 0x4000};
  for (unsigned k = 0; k < image.size(); ++k) put(kEnvironment + 2 * k, image[k]);
  run(0xD9, mem(4), kEnvironment);  // FLDENV
  EXPECT_EQ(fpu_.control_word(), 0x1F7F);
  EXPECT_EQ(fpu_.status_word(), status);
  EXPECT_EQ(fpu_.tag_word(), 0xD3FF) << "7 empty, 6 zero, 5 valid";
  EXPECT_FALSE(fpu_.take_interrupt_request());
  run(0xD9, mem(6), 0x540);  // FNSTENV gives the pointers back
  for (unsigned k = 3; k < image.size(); ++k) EXPECT_EQ(word(0x540, k), image[k]) << "word " << k;

  // A flag whose exception the loaded control word unmasks requests the interrupt.
  put(kEnvironment, std::uint16_t{0x037E});
  put(kEnvironment + 2, std::uint16_t{(5u << 11) | kI});
  run(0xD9, mem(4), kEnvironment);
  EXPECT_TRUE(fpu_.take_interrupt_request());
  EXPECT_NE(fpu_.status_word() & kErrorSummary, 0);
}

TEST_F(Environment, SaveInitializesAndRestoreBringsEverythingBack) {
  const Extended nan{0xC000'0000'0000'0001, 0x7FFF};
  const Extended denormal{0x0000'0000'0000'0001, 0x8000};
  load_control(0x1B7B);
  // Registers 7 to 3; FINCSTP makes 2.0 ST, and FCOMPP against the NaN (invalid, masked,
  // C0 C2 C3 set) pops the two: ST is 3.0, and -0.5 stays full above the stack as ST(5).
  for (const Extended& e : {denormal, extended(3.0L), nan, extended(2.0L), extended(-0.5L)}) {
    push(e);
  }
  run(0xD9, 0xF7);
  run(0xDE, 0xD9);
  const std::uint16_t control = fpu_.control_word(), status = fpu_.status_word(),
                      tags = fpu_.tag_word();
  ASSERT_EQ(status & 0x3F, kI);
  std::vector<Extended> stack;
  run(0xDD, mem(6), kState);  // FNSAVE
  for (unsigned i = 0; i < 8; ++i) stack.push_back(get_extended(kState + 14 + 10 * i));
  EXPECT_EQ(word(kState, 0), control);
  EXPECT_EQ(word(kState, 1), status);
  EXPECT_EQ(word(kState, 2), tags);
  EXPECT_EQ(stack[0], extended(3.0L)) << "ST(0) first";
  EXPECT_EQ(stack[1], denormal);
  EXPECT_EQ(stack[5], extended(-0.5L));

  EXPECT_EQ(fpu_.control_word(), kDefaultControl) << "FNSAVE ends as FNINIT";
  EXPECT_EQ(fpu_.status_word(), 0);
  EXPECT_EQ(fpu_.tag_word(), 0xFFFF);

  put_extended(kState + 14, extended(4.0L));  // a changed ST(0) in the image
  run(0xDD, mem(4), kState);                  // FRSTOR
  EXPECT_EQ(fpu_.control_word(), control);
  EXPECT_EQ(fpu_.status_word(), status);
  EXPECT_EQ(fpu_.tag_word(), tags);
  EXPECT_EQ(pop(), extended(4.0L));
  run(0xDD, mem(6), kState);
  for (unsigned i = 1; i < 8; ++i) {
    EXPECT_EQ(get_extended(kState + 14 + 10 * (i - 1)), stack[i]) << "ST(" << i << ")";
  }
}

TEST_F(Environment, InterruptEnableMaskFromFeniAndFdisi) {
  load_control(static_cast<std::uint16_t>(kDefaultControl & ~kZ));
  run(0xDB, 0xE1);  // FNDISI
  EXPECT_EQ(fpu_.control_word() & 0x80, 0x80);
  run(0xD9, 0xE8);  // 1 / 0
  run(0xD9, 0xEE);
  run(0xDE, 0xF9);  // FDIVP: unmasked zero divide, held back
  EXPECT_EQ(flags(), kZ);
  EXPECT_NE(fpu_.status_word() & kErrorSummary, 0);
  EXPECT_FALSE(fpu_.take_interrupt_request());
  run(0xDB, 0xE0);  // FNENI lets the pending request out
  EXPECT_EQ(fpu_.control_word() & 0x80, 0);
  EXPECT_TRUE(fpu_.take_interrupt_request());
  run(0xDB, 0xE0);  // already enabled: no new request
  EXPECT_FALSE(fpu_.take_interrupt_request());
  run(0xDB, 0xE1);
  run(0xDB, 0xE0);
  EXPECT_TRUE(fpu_.take_interrupt_request()) << "the request stands until FCLEX";
  run(0xDB, 0xE2);  // FNCLEX
  run(0xDB, 0xE1);
  run(0xDB, 0xE0);
  EXPECT_FALSE(fpu_.take_interrupt_request());
}

using Decimal = std::array<std::uint8_t, 10>;

Decimal decimal(std::uint64_t digits_in_hex, bool negative) {
  Decimal d{};
  for (unsigned k = 0; k < 8; ++k) d[k] = static_cast<std::uint8_t>(digits_in_hex >> (8 * k));
  d[9] = negative ? 0x80 : 0x00;
  return d;
}

TEST_F(FpuTest, PackedDecimalLoadsAndStores) {
  struct Case {
    Decimal bcd;
    long double value;
  };
  Decimal eighteen_nines{};
  eighteen_nines.fill(0x99);
  eighteen_nines[9] = 0x80;
  const Case cases[] = {
      {decimal(0x1234, false), 1234},
      {decimal(0x1234, true), -1234},
      {decimal(0, true), -0.0L},
      {eighteen_nines, -999999999999999999.0L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(double(c.value));
    fpu_ = machine::Fpu();
    for (unsigned k = 0; k < 10; ++k) put<std::uint8_t>(0x800 + k, c.bcd[k]);
    run(0xDF, mem(4), 0x800);  // FBLD
    run(0xD9, 0xC0);           // FLD ST(0)
    EXPECT_EQ(pop(), extended(c.value));
    run(0xDF, mem(6), 0x810);  // FBSTP: the same bytes back
    for (unsigned k = 0; k < 10; ++k) EXPECT_EQ(get<std::uint8_t>(0x810 + k), c.bcd[k]) << k;
    EXPECT_EQ(flags(), 0);
    EXPECT_EQ(depth(), 0u);
  }
  // Nibbles above 9, whose value the 8087 leaves undefined, count with their binary value
  // here: digits 1, 15 (F) and 10 (A) read 1*100 + 15*10 + 10.
  fpu_ = machine::Fpu();
  for (unsigned k = 0; k < 10; ++k) put<std::uint8_t>(0x800 + k, decimal(0x1FA, false)[k]);
  run(0xDF, mem(4), 0x800);
  EXPECT_EQ(pop(), extended(260.0L));
  EXPECT_EQ(flags(), 0);
}

TEST_F(FpuTest, PackedDecimalStoreRoundsAndRefusesWhatDoesNotFit) {
  struct Case {
    std::uint16_t control;
    long double value;
    Decimal bcd;  // when it fits
    std::uint16_t flags;
  };
  Decimal indefinite{};
  indefinite[7] = 0xC0;
  indefinite[8] = indefinite[9] = 0xFF;
  const Case cases[] = {
      {0x037F, 2.5L, decimal(0x2, false), kP}, {0x077F, 2.5L, decimal(0x2, false), kP},
      {0x0B7F, 2.5L, decimal(0x3, false), kP}, {0x037F, -3.5L, decimal(0x4, true), kP},
      {0x037F, 1e18L, indefinite, kI},         {0x037F, INFINITY, indefinite, kI},
  };
  for (const Case& c : cases) {
    for (const bool masked : {true, false}) {
      SCOPED_TRACE(testing::Message() << double(c.value) << ' ' << std::hex << c.control
                                      << (masked ? " masked" : " unmasked"));
      fpu_ = machine::Fpu();
      load_control(masked ? c.control : static_cast<std::uint16_t>(c.control & ~kI));
      for (unsigned k = 0; k < 10; ++k) put<std::uint8_t>(0x820 + k, 0x5A);
      push(c.value);
      run(0xDF, mem(6), 0x820);
      const bool stopped = !masked && (c.flags & kI) != 0;
      for (unsigned k = 0; k < 10; ++k) {
        EXPECT_EQ(get<std::uint8_t>(0x820 + k), stopped ? 0x5A : c.bcd[k]) << k;
      }
      EXPECT_EQ(depth(), stopped ? 1u : 0u);
      EXPECT_EQ(flags(), c.flags);
    }
  }
}

}  // namespace
}  // namespace fpu_test
