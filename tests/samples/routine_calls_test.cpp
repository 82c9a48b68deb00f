// Each sample routine called through the velta library on CALLHOST.EXE: its values,
// its console records, and the bytes it reads and writes.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstring>

#include "sample_host.h"
#include "velta/testing.h"

namespace samples {
namespace {

constexpr std::int32_t kMinInteger = INT32_MIN;

// The first N characters of `text`, which must hold at least N.
template <std::size_t N>
std::array<char, N> chars(std::string_view text) {
  std::array<char, N> out;
  std::memcpy(out.data(), text.data(), N);
  return out;
}

class RoutineCallsTest : public SampleHostTest {};

TEST_F(RoutineCallsTest, ImultKeepsTheLow32BitsOfTheProduct) {
  struct Case {
    std::int32_t i, j, product;
  } cases[] = {
      {6, 7, 42},
      {-1, -1, 1},
      {65536, 65536, 0},
      {-6, 7, -42},
      {INT32_MAX, 2, -2},
      {kMinInteger, -1, kMinInteger},
      {123456789, 1000, static_cast<std::int32_t>(123456789u * 1000u)},
  };
  for (const auto& c : cases) EXPECT_EQ(set().imult(c.i, c.j), c.product) << c.i << " * " << c.j;
}

TEST_F(RoutineCallsTest, ImultLeavesItsArgumentsAlone) {
  std::int32_t i = 65536, j = -3;
  velta::Argument args[] = {{reinterpret_cast<std::uint8_t*>(&i), 4},
                            {reinterpret_cast<std::uint8_t*>(&j), 4}};
  const auto r = session().call(routine("IMULT").number, args);
  ASSERT_EQ(r.status, velta::Status::kOk);
  EXPECT_EQ(i, 65536);
  EXPECT_EQ(j, -3);
}

TEST_F(RoutineCallsTest, InegNegatesInPlace) {
  struct Case {
    std::int32_t before, after;
  } cases[] = {
      {5, -5},         {-5, 5}, {0, 0}, {kMinInteger, kMinInteger},
      {65536, -65536},  // low word 0: no borrow into the high word
      {1, -1},
  };
  for (const auto& c : cases) {
    std::int32_t n = c.before;
    set().ineg(n);
    EXPECT_EQ(n, c.after) << "INEG of " << c.before;
  }
}

TEST_F(RoutineCallsTest, Imat34WritesTheRowsAtEntryThenNumbersTheElements) {
  const Matrix34 numbered = {1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12};
  // Row 1 holds the values that do and do not fit a field of width 3.
  Matrix34 a = {999, 0, 0, 1000, 0, 0, -99, 0, 0, -100, 0, 7};
  set().imat34(a);
  EXPECT_EQ(set().take_records(),
            (std::vector<std::string>{"999***-99***", "  0  0  0  0", "  0  0  0  7"}));
  EXPECT_EQ(a, numbered);

  set().imat34(a);
  EXPECT_EQ(set().take_records(),
            (std::vector<std::string>{"  1  2  3  4", "  5  6  7  8", "  9 10 11 12"}));
  EXPECT_EQ(a, numbered);
  // Blank carriage control: each record reaches the console as its text and CR LF.
  EXPECT_EQ(set().last_call().output, "  1  2  3  4\r\n  5  6  7  8\r\n  9 10 11 12\r\n");
}

TEST_F(RoutineCallsTest, IzeroReturnsZeroInAxAndDxWithAnEmptyBlock) {
  const auto r = session().call(routine("IZERO").number);
  ASSERT_EQ(r.status, velta::Status::kOk);
  EXPECT_EQ(r.registers.ax, 0);
  EXPECT_EQ(r.registers.dx, 0);
  EXPECT_EQ(r.registers.sp, stack_top());  // nothing to remove, nothing removed
}

TEST_F(RoutineCallsTest, RvaddAddsElementwiseAlsoInPlace) {
  Vector10 x, y, z{};
  x.fill(1.5f);
  y.fill(2.25f);
  set().rvadd(x, y, z);
  for (float v : z) EXPECT_EQ(v, 3.75f);

  for (int i = 0; i < 10; ++i) x[i] = static_cast<float>(i), y[i] = 0.5f * static_cast<float>(i);
  set().rvadd_in_place(x, y);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(x[i], 1.5f * static_cast<float>(i)) << "element " << i;
}

// RVADD and CXADD add in whatever state the parent left the coprocessor in: they set
// no control word, so a rounding mode shows in the sums and an unmasked overflow
// reaches the host's trap.
TEST_F(RoutineCallsTest, CoprocessorRoutinesAddInTheParentsControlState) {
  const float three_quarters_ulp = std::bit_cast<float>(0x33C00000u);  // 0.75 ulp of 1
  Vector10 x, y, z{};
  x.fill(1.0f);
  y.fill(three_quarters_ulp);
  set().rvadd(x, y, z);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(z[0]), 0x3F800001u);  // to nearest: up

  session().set_coprocessor_control(0x0F7F);  // every exception masked, round toward 0
  set().rvadd(x, y, z);
  for (float v : z) EXPECT_EQ(std::bit_cast<std::uint32_t>(v), 0x3F800000u);
  const Complex sum = set().cxadd({1.0f, 1.0f}, {three_quarters_ulp, 0});
  EXPECT_EQ(std::bit_cast<std::uint32_t>(sum.re), 0x3F800000u);

  session().set_coprocessor_control(0x0377);  // overflow unmasked
  std::array<float, 10> big;
  big.fill(3e38f);
  velta::Argument args[] = {{reinterpret_cast<std::uint8_t*>(big.data()), 40},
                            {reinterpret_cast<std::uint8_t*>(big.data()), 40},
                            {reinterpret_cast<std::uint8_t*>(z.data()), 40}};
  EXPECT_EQ(session().call(routine("RVADD").number, args).status, velta::Status::kNmi);
}

TEST_F(RoutineCallsTest, CxaddReturnsTheSumInTheResultAreaAndItsFarAddress) {
  EXPECT_EQ(set().cxadd({1, 2}, {3, 4}), (Complex{4, 6}));
  const auto& r = set().last_call().registers;
  EXPECT_EQ(r.dx, r.ss);
  EXPECT_EQ(r.ax, r.sp);  // the area lies at SS:SP when the parent gets control
  EXPECT_EQ(r.sp, stack_top() - 8);
}

TEST_F(RoutineCallsTest, LandTestsFirstBytesOnly) {
  struct Case {
    std::int32_t p, q, result;
  } cases[] = {
      {1, 1, 1},
      {1, 0, 0},
      {0, 1, 0},
      {0, 0, 0},
      {0x0100, 1, 0},  // first byte 0: false, whatever the rest holds
      {1, static_cast<std::int32_t>(0xFFFFFF00), 0},
      {0x80, 0x40, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(set().land(c.p, c.q), c.result) << c.p << " .AND. " << c.q;
    EXPECT_EQ(set().last_call().registers.dx, 0);
  }
}

// The registers after every instruction of one LAND call, got by raising the NMI after
// 1, 2, 3, ... instructions: the host's trap ends the call where it stands and the
// parent sees the registers of that point. The parent sets only what the protocol
// asks, so the registers it leaves alone (an abandoned call's BP, for one) are cleared
// before each call, and every call starts from the same state. CX is the one register
// the trace cannot show: the trap loads the status code into it.
std::vector<machine::Registers> land_trace(velta::Session& session, std::int16_t number,
                                           std::uint32_t p, std::uint32_t q) {
  std::vector<machine::Registers> steps;
  for (std::uint64_t k = 1; k < 10000; ++k) {
    machine::Registers& parent = session.machine().registers();
    parent.ax = parent.bp = parent.si = parent.di = parent.es = 0;
    std::uint32_t first = p, second = q;
    velta::Argument args[] = {{reinterpret_cast<std::uint8_t*>(&first), 4},
                              {reinterpret_cast<std::uint8_t*>(&second), 4}};
    const auto r = velta::testing::call(session, number, args, 0, {.raise_nmi_after = k});
    steps.push_back(r.registers);
    if (r.status == velta::Status::kOk) return steps;
    EXPECT_EQ(r.status, velta::Status::kNmi) << "after " << k << " instructions";
  }
  ADD_FAILURE() << "LAND did not return";
  return steps;
}

bool same(const std::vector<machine::Registers>& a, const std::vector<machine::Registers>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return std::memcmp(&x, &y, sizeof x) == 0;
         });
}

TEST_F(RoutineCallsTest, LandDoesNotReadItsSecondArgumentWhenTheFirstIsFalse) {
  const auto number = static_cast<std::int16_t>(routine("LAND").number);
  set().land(0, 0);  // the first call points the NMI vector at the host's trap

  // With P false, what Q holds must leave no mark on any instruction's outcome.
  const auto with_zero = land_trace(session(), number, 0, 0);
  EXPECT_TRUE(same(with_zero, land_trace(session(), number, 0, 1)));
  EXPECT_TRUE(same(with_zero, land_trace(session(), number, 0, 0xFFFFFFFF)));

  // The trace does show a read: with P true the outcome follows Q.
  EXPECT_FALSE(same(land_trace(session(), number, 1, 0), land_trace(session(), number, 1, 1)));
}

TEST_F(RoutineCallsTest, ChcopyChangesFifteenBytesAndNotTheSixteenth) {
  auto to = chars<16>("abcdefghijklmnop");
  auto from = chars<16>("FORTRAN STRINGS!");
  velta::Argument args[] = {{reinterpret_cast<std::uint8_t*>(to.data()), 16},
                            {reinterpret_cast<std::uint8_t*>(from.data()), 16}};
  const auto r = session().call(routine("CHCOPY").number, args);
  ASSERT_EQ(r.status, velta::Status::kOk);
  EXPECT_EQ(std::string(to.data(), 16), "FORTRAN STRINGSp");
  EXPECT_EQ(std::string(from.data(), 16), "FORTRAN STRINGS!");
}

TEST_F(RoutineCallsTest, GreetWritesOneRecordAndReturnsTheInterfaceText) {
  for (const char* name : {"ABCDEFGHIJKL", "  lower case"}) {
    const auto text = set().greet(chars<12>(name));
    EXPECT_EQ(std::string(text.data(), text.size()), "VELTA FORTRAN INTERFACE ");
    EXPECT_EQ(set().take_records(), std::vector<std::string>{std::string("HELLO ") + name});
    const auto& r = set().last_call().registers;
    EXPECT_EQ(r.dx, r.ss);
    EXPECT_EQ(r.ax, r.sp);
    EXPECT_EQ(r.sp, stack_top() - 24);
  }
}

TEST_F(RoutineCallsTest, DsplitMovesEveryBitPattern) {
  Doubles3 a{}, b{};
  set().dsplit(a, b, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(a, (Doubles3{1, 3, 5}));
  EXPECT_EQ(b, (Doubles3{2, 4, 6}));

  const std::uint64_t patterns[6] = {
      0x7FF0000000000001,  // signalling NaN
      0xFFF8DEADBEEF0001,  // quiet NaN with a payload, sign set
      0x8000000000000000,  // -0
      0x0000000000000001,  // smallest denormal
      0x7FF0000000000000,  // infinity
      0x7FFFFFFFFFFFFFFF,
  };
  Doubles23 c;
  std::memcpy(c.data(), patterns, sizeof patterns);
  set().dsplit(a, b, c);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a[j]), patterns[2 * j]) << "A(" << j + 1 << ")";
    EXPECT_EQ(std::bit_cast<std::uint64_t>(b[j]), patterns[2 * j + 1]) << "B(" << j + 1 << ")";
  }
}

}  // namespace
}  // namespace samples
