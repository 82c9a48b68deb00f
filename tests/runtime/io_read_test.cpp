// READ through FRTIOBEG / FRTIOITM / FRTIOEND: statuses and messages.
#include <gtest/gtest.h>

#include <filesystem>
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

// rdstd.asm and its twin: formatted and list-directed READ from standard input through
// the asterisk unit and unit 5, the lines ending with CR LF as MS-DOS gives them; the
// records printed are gfortran's. The input cut after its first line: the second READ
// finds the end of the file, which no END= covers.
TEST(IoRead, StandardInputReadsAsGfortranReadsIt) {
  const std::filesystem::path reference = programs_dir() / "rdstd.gfortran.txt";
  if (!std::filesystem::exists(reference)) GTEST_SKIP() << "no gfortran reference output";
  const std::string lines = read_file(std::filesystem::path(IO_SOURCES_DIR) / "rdstd.in");
  std::string input;
  for (const char c : lines) input += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const GuestRun run = run_program("RDSTD.EXE", programs_dir(), false, input);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.result.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, as_printed(read_file(reference), true));

  const GuestRun cut = run_program("RDSTD.EXE", programs_dir(), false, input.substr(0, input.find('\n') + 1));
  EXPECT_EQ(cut.result.exit_status, 1);
  EXPECT_EQ(cut.out, "");
  EXPECT_EQ(cut.err, "run-time error F12: end of file on unit 5\r\n");
}

}  // namespace
}  // namespace runtime_test
