// The table source and the definitions file, byte for byte.
//
// Golden files live in golden/; after a deliberate change of the output, run
// the tests with BRIDGEGEN_UPDATE_GOLDEN=1 to write them anew, and review the diff.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>

#include "scratch.h"

namespace generator::testing {
namespace {

const std::filesystem::path kGolden = GENERATOR_GOLDEN_DIR;

void expect_golden(const std::string& actual, const std::string& golden_name) {
  const std::filesystem::path golden = kGolden / golden_name;
  if (std::getenv("BRIDGEGEN_UPDATE_GOLDEN") != nullptr) write_file(golden, actual);
  EXPECT_EQ(actual, read_file(golden)) << "differs from " << golden;
}

using Writers = Scratch;

TEST_F(Writers, SetupIsumReadyMatchesItsGoldenFiles) {
  std::filesystem::copy_file(kGolden / "setup_isum_ready.dcl", "setup_isum_ready.dcl");
  run({"setup_isum_ready.dcl"});
  const std::string table = read_file("setup_isum_ready.asm");
  const std::string definitions = read_file("setup_isum_ready.def");
  EXPECT_EQ(table.size(), 850u);
  EXPECT_EQ(definitions.size(), 114u);
  expect_golden(table, "setup_isum_ready.asm");
  expect_golden(definitions, "setup_isum_ready.def");
}

TEST_F(Writers, EmptyListGivesTheFixedLinesAndAnEmptyDefinitionsFile) {
  write_file("none.dcl", "\n\n");
  Outcome outcome = run({"none.dcl"});
  EXPECT_EQ(outcome.out, kBanner +
                             "FORTRAN STATEMENTS READ FROM none.dcl\n"
                             "FORTRAN FUNCTION TABLE CREATED IN none.asm\n"
                             "VELTA FORTRAN DEFINITIONS CREATED IN none.def\n");
  const std::string table = read_file("none.asm");
  EXPECT_EQ(table.size(), 666u);
  expect_golden(table, "empty.asm");
  EXPECT_TRUE(exists("none.def"));
  EXPECT_EQ(read_file("none.def"), "");
}

TEST_F(Writers, SampleRoutineSetGivesTenRowsAndOneRoutineWithoutArguments) {
  std::filesystem::copy_file(SAMPLES_DECLARATIONS, "samples.dcl");
  run({"samples.dcl"});
  EXPECT_EQ(read_file("samples.def"),
            "1 FORTRAN.INTEGER LANG.CALL IMULT(\r\n"
            "2 FORTRAN.SUBROUTINE LANG.CALL INEG(\r\n"
            "3 FORTRAN.SUBROUTINE LANG.CALL IMAT34(\r\n"
            "4 FORTRAN.INTEGER*2 LANG.NO.ARGS IZERO\r\n"
            "5 FORTRAN.SUBROUTINE LANG.CALL RVADD(\r\n"
            "6 FORTRAN.COMPLEX LANG.CALL CXADD(\r\n"
            "7 FORTRAN.LOGICAL LANG.CALL LAND(\r\n"
            "8 FORTRAN.SUBROUTINE LANG.CALL CHCOPY(\r\n"
            "9 FORTRAN.CHARACTER LANG.CALL GREET(\r\n"
            "10 FORTRAN.SUBROUTINE LANG.CALL DSPLIT(\r\n");
  const std::string table = read_file("samples.asm");
  EXPECT_NE(table.find("\r\n\tEXTRN DSPLIT:FAR\r\n_DATA      SEGMENT\r\n"), std::string::npos);
  EXPECT_NE(table.find("\r\n_vltiftbl DD IMULT\t; FUNCTION/SUBROUTINE 1\r\n"
                       "          DD INEG\t; FUNCTION/SUBROUTINE 2\r\n"),
            std::string::npos);
  EXPECT_NE(table.find("\r\n          DD DSPLIT\t; FUNCTION/SUBROUTINE 10\r\n; THIS VARIABLE"),
            std::string::npos);
}

TEST_F(Writers, TypeWordAndCallingWordFollowTheRecordOnly) {
  write_file("mix.dcl",
             "SUBROUTINE S(A)\nSUBROUTINE S(A)\nCOMPLEX*16 FUNCTION Z(A)\n"
             "COMPLEX FUNCTION Y(A,B)\nREAL FUNCTION R()\nDOUBLE PRECISION FUNCTION D(X)\n");
  run({"mix.dcl"});
  EXPECT_EQ(read_file("mix.def"),
            "1 FORTRAN.SUBROUTINE LANG.CALL S(\r\n"
            "2 FORTRAN.SUBROUTINE LANG.CALL S(\r\n"
            "3 FORTRAN.COMPLEX*16 LANG.CALL Z(\r\n"
            "4 FORTRAN.COMPLEX LANG.CALL Y(\r\n"
            "5 FORTRAN.REAL LANG.NO.ARGS R\r\n"
            "6 FORTRAN.DOUBLE.PRECISION LANG.CALL D(\r\n");
  // The table names the routines as declared, each repeat with a row of its own.
  const std::string table = read_file("mix.asm");
  EXPECT_NE(table.find("\tEXTRN S:FAR\r\n\tEXTRN S:FAR\r\n\tEXTRN Z:FAR\r\n"), std::string::npos);
  EXPECT_NE(table.find("_vltiftbl DD S\t; FUNCTION/SUBROUTINE 1\r\n"
                       "          DD S\t; FUNCTION/SUBROUTINE 2\r\n"),
            std::string::npos);
  EXPECT_EQ(table.find('('), table.find("($ - _vltiftbl)"));
}

TEST_F(Writers, FailedWriteIsReportedAndLeavesNoHalfFile) {
  write_file("decl.dcl", "SUBROUTINE A\n");
  // A file of this run may grow to 100 bytes only; the table source needs more.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 100;
  auto previous_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Outcome outcome = run({"decl.dcl"});
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous_handler);

  EXPECT_EQ(outcome.err, "COULD NOT WRITE decl.asm\n");
  EXPECT_EQ(outcome.out, kBanner +
                             "FORTRAN STATEMENTS READ FROM decl.dcl\n"
                             "VELTA FORTRAN DEFINITIONS CREATED IN decl.def\n");
  EXPECT_FALSE(exists("decl.asm"));
  EXPECT_EQ(read_file("decl.def"), "1 FORTRAN.SUBROUTINE LANG.NO.ARGS A\r\n");
}

TEST_F(Writers, FailedWriteToADeviceLeavesTheDevice) {
  if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
  write_file("decl.dcl", "SUBROUTINE A\n");
  write_file("decl.asm", "old");
  Outcome outcome = run({"decl.dcl"}, "n\n/dev/full\ny\n");
  EXPECT_EQ(outcome.err, "COULD NOT WRITE /dev/full\n");
  EXPECT_EQ(outcome.out.find("TABLE CREATED"), std::string::npos);
  EXPECT_TRUE(exists("/dev/full"));
  EXPECT_EQ(read_file("decl.asm"), "old");
}

}  // namespace
}  // namespace generator::testing
