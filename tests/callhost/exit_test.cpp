// The exit entry: the host ends through the run-time's termination, however it is
// entered and whatever the calls left on its stack.
#include "test_host.h"

namespace callhost_test {
namespace {

using machine::physical;

enum class Before { kNothing, kCall, kTrap };

struct ExitCase {
  const char* name;
  velta::ExitMethod method;
  Before before;
};

// The case as test output names it, not as raw bytes.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class Exit : public ::testing::TestWithParam<ExitCase> {};

void prepare(velta::Session& session, Before before) {
  std::array<std::uint8_t, 2> i = bytes_of<std::int16_t>(1), j = bytes_of<std::int16_t>(0);
  const velta::Argument arguments[] = {i, j};
  if (before == Before::kCall) {
    std::array<std::uint8_t, 2> two = bytes_of<std::int16_t>(2);
    const velta::Argument good[] = {two, two};
    ASSERT_EQ(session.call(kIquot, good).status, velta::Status::kOk);
  } else if (before == Before::kTrap) {
    ASSERT_EQ(session.call(kIquot, arguments).status, velta::Status::kDivideError);
  }
}

TEST_P(Exit, EndsTheHostAndGivesTheVectorsBack) {
  const ExitCase& c = GetParam();
  velta::Session session = start_test_host();
  prepare(session, c.before);
  const velta::EndResult end = session.end(c.method);
  EXPECT_FALSE(session.host_running());
  // main returns DGROUP in AX; its low byte is the exit status.
  EXPECT_EQ(end.exit_status, session.hand_over().host_data_segment & 0xFF);
  EXPECT_EQ(end.vectors, session.vectors_before_start());
  EXPECT_TRUE(end.error_output.empty()) << end.error_output;
  EXPECT_THROW(session.call(kIprod), velta::Error);
}

// The start-up code resumes right after its call of main with the stack as main found
// it: SP past the return address at S, BP as at main's entry, DS = ES = SS = DGROUP.
TEST_P(Exit, ResumesTheStartUpAsIfMainHadReturned) {
  const ExitCase& c = GetParam();
  velta::Session session = start_test_host();
  prepare(session, c.before);
  const velta::HandOver& h = session.hand_over();
  machine::Machine& m = session.machine();
  const std::uint16_t s = h.saved_stack_top, host = h.host_data_segment;
  const machine::FarAddress resume{m.read_word(host, s),
                                   m.read_word(host, static_cast<std::uint16_t>(s + 2))};
  m.add_trap(resume.linear());
  EXPECT_THROW(session.end(c.method), velta::Error);  // stopped at the foreign trap
  const machine::Registers& r = m.registers();
  EXPECT_EQ((machine::FarAddress{r.ip, r.cs}), resume);
  EXPECT_EQ(r.sp, s + 4);
  EXPECT_EQ(r.bp, h.registers.bp);
  EXPECT_EQ(r.ax, host);
  EXPECT_EQ(r.ds, host);
  EXPECT_EQ(r.es, host);
  EXPECT_EQ(r.ss, host);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Exit,
    ::testing::Values(ExitCase{"far_call", velta::ExitMethod::kFarCall, Before::kNothing},
                      ExitCase{"far_jump", velta::ExitMethod::kFarJump, Before::kNothing},
                      ExitCase{"far_call_after_a_call", velta::ExitMethod::kFarCall, Before::kCall},
                      ExitCase{"far_jump_after_a_trap", velta::ExitMethod::kFarJump, Before::kTrap},
                      ExitCase{"far_call_after_a_trap", velta::ExitMethod::kFarCall, Before::kTrap}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace callhost_test
