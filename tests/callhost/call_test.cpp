// The call entry: routine numbers, the frame a routine finds, results, the host stack.
#include "test_host.h"

namespace callhost_test {
namespace {

using machine::physical;

class NoSuchRoutine : public ::testing::TestWithParam<std::int16_t> {};

void expect_status_2_on_callers_stack(velta::Session& session, std::int16_t number) {
  const std::vector<std::uint8_t> block = {1, 2, 3, 4, 5, 6, 7, 8};
  velta::CallResult result;
  velta::testing::call_with_block(session, number, block, 6, result);
  ASSERT_TRUE(result.returned);
  const machine::Registers& r = result.registers;
  const std::uint16_t host = session.hand_over().host_data_segment;
  EXPECT_EQ(result.status, velta::Status::kNoSuchRoutine);
  EXPECT_EQ(r.bx, host);
  EXPECT_EQ(r.ds, host);
  EXPECT_EQ(r.dx, 6);
  // The caller's own stack, the block still on it, as before the far call.
  EXPECT_NE(r.ss, host);
  EXPECT_EQ(guest_bytes(session.machine(), r.ss, r.sp, block.size()), block);
  // The traps are in place all the same.
  const std::uint16_t code = session.hand_over().call_entry.segment;
  EXPECT_EQ(session.vectors(),
            (velta::FaultVectors{.divide_error = {0x00B8, code}, .nmi = {0x00B3, code}}));
}

TEST_P(NoSuchRoutine, GivesStatus2OnTheCallersStack) {
  velta::Session session = start_test_host();
  expect_status_2_on_callers_stack(session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Numbers, NoSuchRoutine,
                         ::testing::Values(0, -1, INT16_MIN, kRoutineCount + 1, INT16_MAX));

TEST(EmptyTable, HasNoRoutineUnderAnyNumber) {
  velta::Session session = start_empty_host();
  for (const std::int16_t number : {1, 0, -1, 2, INT16_MIN, INT16_MAX}) {
    SCOPED_TRACE(number);
    expect_status_2_on_callers_stack(session, number);
  }
}

// What PROBE recorded at its entry (testroutines.asm).
struct Probe {
  std::uint16_t sp, ss, ds, flags;
  std::vector<std::uint8_t> stack;  // from SP up
};

Probe read_probe(const machine::Machine& m, const machine::Registers& r) {
  return {m.read_word(r.dx, r.ax), m.read_word(r.dx, static_cast<std::uint16_t>(r.ax + 2)),
          m.read_word(r.dx, static_cast<std::uint16_t>(r.ax + 4)),
          m.read_word(r.dx, static_cast<std::uint16_t>(r.ax + 6)),
          guest_bytes(m, r.dx, static_cast<std::uint16_t>(r.ax + 8), 64)};
}

struct FrameCase {
  std::uint16_t cx, dx;
};

// The case as test output names it, not as raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << "cx " << c.cx << ", dx " << c.dx; }

class Frame : public ::testing::TestWithParam<FrameCase> {};

// The frame below S: return address, result pointer (DX != 0), the argument copy, the
// zeroed result area. PROBE removes no argument bytes, so SP comes back off by them.
TEST_P(Frame, IsBuiltBelowS) {
  const auto [cx, dx] = GetParam();
  velta::Session session = start_test_host();
  const velta::HandOver& h = session.hand_over();
  const std::uint16_t s = h.saved_stack_top, host = h.host_data_segment;
  for (std::uint16_t i = 1; i <= 80; ++i) {
    session.machine().write_byte(physical(host, static_cast<std::uint16_t>(s - i)), 0xCC);
  }
  std::vector<std::uint8_t> block(cx);
  for (std::uint16_t i = 0; i < cx; ++i) block[i] = static_cast<std::uint8_t>(0x41 + i);

  velta::CallResult result;
  velta::testing::call_with_block(session, kProbe, block, dx, result);
  ASSERT_TRUE(result.returned);
  EXPECT_EQ(result.status, velta::Status::kOk);
  const Probe probe = read_probe(session.machine(), result.registers);
  const std::uint16_t pointer = dx != 0 ? 2 : 0;
  EXPECT_EQ(probe.ss, host);
  EXPECT_EQ(probe.ds, host);
  EXPECT_EQ(probe.flags & machine::flag::kDirection, 0);
  EXPECT_EQ(probe.sp, s - dx - cx - pointer - 4);

  const std::uint8_t* at = probe.stack.data();
  EXPECT_EQ(at[2] | at[3] << 8, h.call_entry.segment) << "return address into the host";
  at += 4;
  if (dx != 0) {
    EXPECT_EQ(at[0] | at[1] << 8, s - dx) << "result pointer";
    at += 2;
  }
  EXPECT_EQ(std::vector<std::uint8_t>(at, at + cx), block) << "argument copy";
  EXPECT_EQ(std::vector<std::uint8_t>(at + cx, at + cx + dx), std::vector<std::uint8_t>(dx, 0))
      << "result area";

  EXPECT_EQ(result.registers.ss, host);
  EXPECT_EQ(result.registers.sp, s - dx - (cx + pointer)) << "SP off by the bytes not removed";
}

INSTANTIATE_TEST_SUITE_P(Sizes, Frame,
                         ::testing::Values(FrameCase{0, 0}, FrameCase{8, 0}, FrameCase{7, 0},
                                           FrameCase{0, 6}, FrameCase{5, 3}, FrameCase{12, 8}),
                         [](const auto& info) {
                           return "cx" + std::to_string(info.param.cx) + "_dx" +
                                  std::to_string(info.param.dx);
                         });

TEST(Call, RegisterResultComesBackAtS) {
  velta::Session session = start_test_host();
  const velta::HandOver& h = session.hand_over();
  struct Case {
    std::int32_t i, j, product;
  };
  for (const Case c : {Case{6, 7, 42}, Case{-1, -1, 1}, Case{65536, 65536, 0},
                       Case{INT32_MIN, -1, INT32_MIN}, Case{-3, 5, -15},
                       Case{123456789, 1000, static_cast<std::int32_t>(123456789000 & 0xFFFFFFFF)}}) {
    SCOPED_TRACE(c.i);
    std::array<std::uint8_t, 4> i = bytes_of(c.i), j = bytes_of(c.j);
    const velta::Argument arguments[] = {i, j};
    const velta::CallResult result = session.call(kIprod, arguments);
    ASSERT_EQ(result.status, velta::Status::kOk);
    EXPECT_EQ(dx_ax(result.registers), c.product);
    EXPECT_EQ(result.registers.cx, 0);
    EXPECT_EQ(result.registers.bx, h.host_data_segment);
    EXPECT_EQ(result.registers.ss, h.host_data_segment);
    EXPECT_EQ(result.registers.sp, h.saved_stack_top);
    EXPECT_EQ(value_of<std::int32_t>(i), c.i) << "arguments unchanged";
  }
}

TEST(Call, RealResultComesBackInTheResultArea) {
  velta::Session session = start_test_host();
  const velta::HandOver& h = session.hand_over();
  std::array<std::uint8_t, 4> x = bytes_of(1.0f), y = bytes_of(4.0f);
  const velta::Argument arguments[] = {x, y};
  const velta::CallResult result =
      session.call(kRdiv, arguments, velta::result_area_size(velta::ResultType::kReal));
  ASSERT_EQ(result.status, velta::Status::kOk);
  EXPECT_EQ(value_of<float>(result.result), 0.25f);
  EXPECT_EQ(result.registers.sp, h.saved_stack_top - 4);
  EXPECT_EQ(result.registers.dx, result.registers.ss) << "DX:AX addresses the area";
  EXPECT_EQ(result.registers.ax, result.registers.sp);
}

// Straight from the hook the block can lie on the host's stack right below S: the copy
// moves it down by DX bytes (onto itself for DX = 0) before the area is zeroed.
TEST(Call, FromTheHookWithTheBlockOnTheHostStack) {
  velta::Session session = start_test_host();
  const velta::testing::CallSettings on_host{.stack = velta::testing::CallStack::kHost};
  std::array<std::uint8_t, 4> x = bytes_of(3.0f), y = bytes_of(2.0f);
  const velta::Argument real_arguments[] = {x, y};
  velta::CallResult result;
  velta::testing::call(session, kRdiv, real_arguments, 4, result, on_host);
  ASSERT_EQ(result.status, velta::Status::kOk);
  EXPECT_EQ(value_of<float>(result.result), 1.5f);

  std::array<std::uint8_t, 4> i = bytes_of<std::int32_t>(-9), j = bytes_of<std::int32_t>(9);
  const velta::Argument integer_arguments[] = {i, j};
  velta::testing::call(session, kIprod, integer_arguments, 0, result, on_host);
  ASSERT_EQ(result.status, velta::Status::kOk);
  EXPECT_EQ(dx_ax(result.registers), -81);

  const std::vector<std::uint8_t> block = {9, 8, 7, 6, 5, 4, 3, 2};
  velta::testing::call_with_block(session, kProbe, block, 0, result, on_host);
  ASSERT_EQ(result.status, velta::Status::kOk);
  const Probe probe = read_probe(session.machine(), result.registers);
  EXPECT_EQ(std::vector<std::uint8_t>(probe.stack.begin() + 4, probe.stack.begin() + 12), block);
}

TEST(Call, OfADefinitionTakesTheResultAreaOfItsType) {
  velta::Session session = start_test_host();
  const velta::Definition rdiv{.number = kRdiv, .type = velta::ResultType::kReal,
                               .takes_arguments = true, .name = "RDIV"};
  std::array<std::uint8_t, 4> x = bytes_of(1.0f), y = bytes_of(8.0f);
  const velta::Argument arguments[] = {x, y};
  EXPECT_EQ(value_of<float>(session.call(rdiv, arguments).result), 0.125f);

  const velta::Definition spin{.number = kSpin, .type = velta::ResultType::kSubroutine,
                               .takes_arguments = false, .name = "SPIN"};
  EXPECT_THROW(session.call(spin, arguments), std::invalid_argument);
}

}  // namespace
}  // namespace callhost_test

namespace callhost_test {
namespace {

// One caller object given twice is one actual argument: both far addresses in the block
// name the same copy, as FORTRAN's CALL RVADD(X, Y, X) would pass them. Calls one after
// another, with the same caller storage or not, each get the aliasing of their own.
TEST(Call, TheSameArgumentTwiceIsOneCopyInTheGuest) {
  velta::Session session = start_test_host();
  std::int32_t i = 6, j = 7, k = 8;
  const velta::Argument x(reinterpret_cast<std::uint8_t*>(&i), 4);
  const velta::Argument y(reinterpret_cast<std::uint8_t*>(&j), 4);
  const velta::Argument z(reinterpret_cast<std::uint8_t*>(&k), 4);
  const velta::Argument x_short(reinterpret_cast<std::uint8_t*>(&i), 2);
  const velta::Argument aliased[] = {x, y, x}, apart[] = {x, y, z}, shorter[] = {x, y, x_short};
  // IPROD multiplies the last two arguments it is given.
  struct Case {
    std::span<const velta::Argument> arguments;
    bool first_is_third;
    const std::int32_t* third;  // null: not a whole INTEGER
  };
  const Case cases[] = {{aliased, true, &i}, {apart, false, &k},      {aliased, true, &i},
                        {aliased, true, &i}, {shorter, false, nullptr}, {apart, false, &k}};
  for (const Case& c : cases) {
    std::vector<std::uint32_t> block;
    session.machine().set_observer([&](const machine::Machine& m) {
      const machine::Registers& r = m.registers();
      if (!block.empty() || r.cs != session.hand_over().call_entry.segment ||
          r.ip != session.hand_over().call_entry.offset) {
        return;
      }
      for (int n = 0; n < 3; ++n) {  // above the return address: third, second, first
        const std::uint16_t at = static_cast<std::uint16_t>(r.sp + 4 + 4 * n);
        block.push_back(std::uint32_t{m.read_word(r.ss, static_cast<std::uint16_t>(at + 2))}
                            << 16 |
                        m.read_word(r.ss, at));
      }
    });
    velta::CallResult result;
    session.call(kIprod, c.arguments, 0, result);
    session.machine().set_observer({});
    ASSERT_EQ(block.size(), 3u);
    EXPECT_EQ(block[0] == block[2], c.first_is_third);  // the third and the first argument
    EXPECT_NE(block[0], block[1]);
    if (c.third) {
      EXPECT_EQ(result.registers.ax, j * *c.third);
    }
    ++i, ++k;  // the next call sees the caller's values as they are then
  }
}

}  // namespace
namespace {

// Arguments that do not fit the parent's stack or its argument storage are refused
// before anything is written, and the session goes on.
TEST(Call, ArgumentsThatDoNotFitAreRefusedAndTheSessionGoesOn) {
  velta::Session session = start_test_host();
  std::vector<std::uint8_t> byte(1);
  const std::vector<velta::Argument> many(900, velta::Argument(byte));  // 3600-byte block
  EXPECT_THROW(session.call(kIprod, many, 0), std::invalid_argument);
  std::vector<std::uint8_t> big(40000), other(40000);
  const velta::Argument two_big[] = {big, other};
  EXPECT_THROW(session.call(kIprod, two_big, 0), std::invalid_argument);
  std::int32_t i = 6, j = 7;
  const velta::Argument ij[] = {velta::Argument(reinterpret_cast<std::uint8_t*>(&i), 4),
                                velta::Argument(reinterpret_cast<std::uint8_t*>(&j), 4)};
  const velta::CallResult result = session.call(kIprod, ij, 0);
  ASSERT_TRUE(result.returned);
  EXPECT_EQ(result.status, velta::Status::kOk);
  EXPECT_EQ(result.registers.ax, 42);
}

}  // namespace
}  // namespace callhost_test
