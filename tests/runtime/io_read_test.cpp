// READ through FRTIOBEG / FRTIOITM / FRTIOEND: statuses and messages.
#include <gtest/gtest.h>

#include <string>

#include "io_guest.h"

namespace runtime_test {
namespace {

// rderr.asm: READ statements from internal files that fail. With IOSTAT= the status
// comes back (the driver prints it); the last has only ERR=, which does not cover the end
// of the file, so its message ends the program.
TEST(IoRead, FailuresGiveTheirStatusAndTheUncoveredEndOfFileItsMessage) {
  const struct {
    const char* statement;
    int status;
  } expected[] = {
      {"(I5) from 'abc'", 11},
      {"(I11) from '99999999999': past INTEGER", 13},
      {"(I6) from ' 40000' into INTEGER*2", 13},
      {"(L3) from '  x'", 14},
      {"(I2/I2/I2) from two records, END= only", -1},
      {"list-directed '1.5' into INTEGER", 11},
      {"list-directed '(1.0 2.0)' into COMPLEX", 15},
      {"list-directed '0*3'", 15},
      {"('x',I2): a literal in a READ format", 2},
      {"(F5.0) from '1E'", 11},
      {"(F5.0) from '1.2.3'", 11},
      {"(F5.0) from '1e5x'", 11},
      {"list-directed '1 2' for three items", -1},
      {"(F5.0) into INTEGER", 10},
  };
  std::string out;
  for (const auto& e : expected) out += "status " + std::to_string(e.status) + "\r\n";
  const GuestRun run = run_program("RDERR.EXE");
  ASSERT_TRUE(run.started);
  ASSERT_EQ(run.result.reason, dos::StopReason::kChildExited);
  EXPECT_EQ(run.result.exit_status, 1);
  EXPECT_EQ(run.out, out);
  EXPECT_EQ(run.err, "run-time error F12: end of file on an internal file\r\n");
}

}  // namespace
}  // namespace runtime_test
