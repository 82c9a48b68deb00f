// Formatted and list-directed WRITE through FRTIOBEG / FRTIOITM / FRTIOEND.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io_guest.h"

namespace runtime_test {
namespace {

// The records of each program as gfortran prints the same statements.
TEST(IoWrite, RecordsAreThoseGfortranPrints) {
  const struct {
    const char* name;
    bool carriage_control;  // formatted records: yes; list-directed: no
  } programs[] = {{"fmtint", true}, {"lstint", false}, {"fmtreal", true}, {"lstreal", false}, {"rdfmt", true}};
  for (const auto& [name, carriage_control] : programs) {
    SCOPED_TRACE(name);
    const std::filesystem::path reference = programs_dir() / (std::string(name) + ".gfortran.txt");
    if (!std::filesystem::exists(reference)) GTEST_SKIP() << "no gfortran reference output";
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const GuestRun run = run_program(upper + ".EXE");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.result.reason, dos::StopReason::kChildExited) << run.err;
    EXPECT_EQ(run.result.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, as_printed(read_file(reference), carriage_control));
  }
}

// fmterr.asm: carriage control, then statements that fail. With IOSTAT= or ERR= the
// statement's status comes back (the driver prints it) and the program goes on; the last
// failure has only END=, which does not cover it, so its message ends the program.
TEST(IoWrite, CarriageControlStatusesAndTheMessageOfAnUncoveredFailure) {
  const struct {
    const char* statement;
    const char* output;
  } expected[] = {
      {"('0','after a blank line')", "\r\nafter a blank line\r\n"},
      {"('1','after a form feed')", "\fafter a form feed\r\n"},
      {"('+','overprinted')", "overprinted\r\n"},
      {"()", "\r\n"},
      {"('x'): the control character alone", "\r\n"},
      {"(1X,I3 with no closing parenthesis", "status 2\r\n"},
      {"(1X,I3) with a CHARACTER item", "status 10\r\n"},
      {"(1X,'a') with an item", "status 2\r\n"},
      {"unit -3", "status 25\r\n"},
      {"(1X,I3,T4100,I2): past the record's 4096 columns", "status 4\r\n"},
      {"ERR= only, CHARACTER item for I3; the INTEGER after it skipped", "status 10\r\n"},
      {"second of three items fails: nothing written", "status 10\r\n"},
      {"unit 6 as INTEGER*2", "unit 6, INTEGER*2  6\r\n"},
      {"unit 6 as INTEGER", "unit 6, INTEGER  6\r\n"},
      {"(I3,I3): the first column is carriage control", " 1  2\r\n"},
      {"I0", "status 2\r\n"},
      {"F5 without d", "status 2\r\n"},
      {"groups nested nine deep", "status 2\r\n"},
      {"literal without its closing apostrophe", "status 2\r\n"},
      {"repeat count 0", "status 2\r\n"},
  };
  std::string out;
  for (const auto& e : expected) out += e.output;
  const GuestRun run = run_program("FMTERR.EXE");
  ASSERT_TRUE(run.started);
  ASSERT_EQ(run.result.reason, dos::StopReason::kChildExited);
  EXPECT_EQ(run.result.exit_status, 1);
  EXPECT_EQ(run.out, out);
  EXPECT_EQ(run.err, "run-time error F2: error in format on unit *\r\n");
}

}  // namespace
}  // namespace runtime_test
