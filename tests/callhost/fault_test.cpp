// Faults during a call: divide error, coprocessor exception, NMI, runaway routines and
// run-time errors.
#include <fstream>
#include <iterator>
#include <optional>

#include "dos/dos.h"
#include "test_host.h"

namespace callhost_test {
namespace {

using machine::physical;

// After a trap the caller is on the stack of the interrupted point, the interrupt
// frame (IP, CS, flags) on top, with BX = DS = host data segment.
void expect_trap(const velta::Session& session, const velta::CallResult& result,
                 velta::Status status) {
  ASSERT_TRUE(result.returned);
  EXPECT_EQ(result.status, status);
  const machine::Registers& r = result.registers;
  const std::uint16_t host = session.hand_over().host_data_segment;
  EXPECT_EQ(r.cx, static_cast<std::uint16_t>(status));
  EXPECT_EQ(r.bx, host);
  EXPECT_EQ(r.ds, host);
  EXPECT_EQ(r.ss, host) << "the routine ran on the host stack";
  const std::uint16_t frame_cs = session.machine().read_word(r.ss, static_cast<std::uint16_t>(r.sp + 2));
  EXPECT_NE(frame_cs, session.hand_over().call_entry.segment) << "interrupted in the routine";
  // The caller gets the flags as the processor left them on taking the interrupt
  // (interrupts off); the interrupted ones, interrupts on, stay in the frame.
  const std::uint16_t frame_flags =
      session.machine().read_word(r.ss, static_cast<std::uint16_t>(r.sp + 4));
  EXPECT_EQ(r.flags & machine::flag::kInterrupt, 0);
  EXPECT_NE(frame_flags & machine::flag::kInterrupt, 0);
  EXPECT_TRUE(result.result.empty());
}

// The next call builds its frame from S, whatever the abandoned routine left.
void expect_fresh_call(velta::Session& session) {
  std::array<std::uint8_t, 4> i = bytes_of<std::int32_t>(-4), j = bytes_of<std::int32_t>(25);
  const velta::Argument arguments[] = {i, j};
  const velta::CallResult result = session.call(kIprod, arguments);
  ASSERT_EQ(result.status, velta::Status::kOk);
  EXPECT_EQ(dx_ax(result.registers), -100);
  EXPECT_EQ(result.registers.sp, session.hand_over().saved_stack_top);
}

TEST(DivideError, GivesStatusFFFFAndTheNextCallWorks) {
  velta::Session session = start_test_host();
  struct Case {
    std::int16_t i, j;
  };
  for (const Case c : {Case{7, 0}, Case{INT16_MIN, -1}}) {
    SCOPED_TRACE(c.i);
    // IQUOT divides with DS on the arguments' segment.
    std::array<std::uint8_t, 2> i = bytes_of(c.i), j = bytes_of(c.j);
    const velta::Argument arguments[] = {i, j};
    expect_trap(session, session.call(kIquot, arguments), velta::Status::kDivideError);
    expect_fresh_call(session);
  }
  std::array<std::uint8_t, 2> i = bytes_of<std::int16_t>(-7), j = bytes_of<std::int16_t>(2);
  const velta::Argument arguments[] = {i, j};
  EXPECT_EQ(static_cast<std::int16_t>(session.call(kIquot, arguments).registers.ax), -3);
}

TEST(CoprocessorException, GivesStatusFFFEOnlyWhenUnmasked) {
  velta::Session session = start_test_host();
  std::array<std::uint8_t, 4> x = bytes_of(1.0f), zero = bytes_of(0.0f);
  const velta::Argument arguments[] = {x, zero};
  // Masked, as the host leaves the coprocessor: the quotient is infinity.
  velta::CallResult result = session.call(kRdiv, arguments, 4);
  ASSERT_EQ(result.status, velta::Status::kOk);
  EXPECT_EQ(value_of<float>(result.result), std::numeric_limits<float>::infinity());

  session.set_coprocessor_control(0x037B);  // zero divide unmasked
  expect_trap(session, session.call(kRdiv, arguments, 4), velta::Status::kNmi);
  expect_fresh_call(session);
}

TEST(Nmi, RaisedDuringARoutineGivesStatusFFFE) {
  velta::Session session = start_test_host();
  velta::CallResult result;
  velta::testing::call(session, kSpin, {}, 0, result, {.raise_nmi_after = 500});
  expect_trap(session, result, velta::Status::kNmi);
  expect_fresh_call(session);
}

// An NMI taken in the call entry before it switched stacks lands on the caller's own
// stack, and returns through the return address of the most recent call.
TEST(Nmi, RaisedInTheCallEntryUsesTheCallersStack) {
  velta::Session session = start_test_host();
  expect_fresh_call(session);
  velta::CallResult result;
  velta::testing::call(session, kSpin, {}, 0, result, {.raise_nmi_after = 1});
  ASSERT_TRUE(result.returned);
  EXPECT_EQ(result.status, velta::Status::kNmi);
  const machine::Registers& r = result.registers;
  EXPECT_NE(r.ss, session.hand_over().host_data_segment);
  EXPECT_EQ(session.machine().read_word(r.ss, static_cast<std::uint16_t>(r.sp + 2)),
            session.hand_over().call_entry.segment);
  expect_fresh_call(session);
}

TEST(Budget, StopsARunawayRoutineWithAClearError) {
  velta::SessionOptions options;
  options.instruction_budget = 100'000;
  velta::Session session = start_test_host(options);
  try {
    session.call(kSpin);
    FAIL() << "no error";
  } catch (const velta::Error& e) {
    EXPECT_NE(std::string(e.what()).find("instruction budget"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(session.host_running());
  EXPECT_THROW(session.call(kSpin), velta::Error);
}

// A run-time error inside a routine ends the host with status 1 and its message on
// standard error; vectors 0 and 2 are given back as for a normal end.
TEST(RunTimeError, EndsTheHostAndGivesTheVectorsBack) {
  velta::Session session = start_test_host();
  const std::string format = "(' ',Q3)";
  std::vector<std::uint8_t> description = {0xFF, 0, static_cast<std::uint8_t>(format.size())};
  description.insert(description.end(), format.begin(), format.end());
  std::array<std::uint8_t, 4> values{}, text{};
  const velta::Argument arguments[] = {description, values, text};
  std::array<std::uint8_t, 4> i = bytes_of<std::int32_t>(2), j = bytes_of<std::int32_t>(3);
  const velta::Argument imul_arguments[] = {i, j};
  ASSERT_EQ(session.call(kIprod, imul_arguments).status, velta::Status::kOk);
  ASSERT_NE(session.vectors(), session.vectors_before_start());

  const velta::CallResult result = session.call(kWrtest, arguments);
  EXPECT_FALSE(result.returned);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.error_output, "run-time error F2: error in format\r\n");
  EXPECT_EQ(session.vectors(), session.vectors_before_start());
  EXPECT_FALSE(session.host_running());
  EXPECT_THROW(session.call(kIprod, imul_arguments), velta::Error);
}

// Until the first call replaces vector 0, a divide error is the run-time's: run-time
// error 1, exit status 1, the vectors given back. Raised here by the parent at the hook.
TEST(DivideError, BeforeAnyCallIsARunTimeError) {
  std::ifstream file(TESTHOST_EXE, std::ios::binary);
  const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(file), {}};
  machine::Machine m;
  std::string error_output;
  dos::Options options;
  options.standard_error = [&](std::string_view bytes) { error_output += bytes; };
  dos::Dos dos(m, options);
  const std::optional<dos::NativeParent> parent = dos.create_native_parent(0x100);
  ASSERT_TRUE(parent);
  const machine::FarAddress hook{0x0100, parent->psp};
  m.add_trap(hook.linear());
  const std::vector<std::uint8_t> before = guest_bytes(m, 0, 0, 12);
  dos::ExecRequest request;
  request.image = image;
  request.path = "C:\\CALLHOST.EXE";
  request.tail_text = {0x00, 0x01, static_cast<std::uint8_t>(parent->psp),
                       static_cast<std::uint8_t>(parent->psp >> 8), '\r'};
  request.tail_length = 4;
  request.return_point = {0x0104, parent->psp};
  request.parent_stack = {0x0400, parent->psp};
  ASSERT_TRUE(dos.exec(*parent, request));
  ASSERT_EQ(dos.run(1'000'000).address, hook.linear());

  m.interrupt(0);
  const dos::RunResult end = dos.run(1'000'000);
  EXPECT_EQ(end.reason, dos::StopReason::kChildExited);
  EXPECT_EQ(end.exit_status, 1);
  EXPECT_EQ(error_output, "run-time error F1: divide by zero\r\n");
  EXPECT_EQ(guest_bytes(m, 0, 0, 12), before) << "vectors 0 to 2 as before the start";
}

}  // namespace
}  // namespace callhost_test
