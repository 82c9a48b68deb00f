// The bridgegen program as a user runs it: from a shell, in a directory of
// their own, with the console redirected.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "scratch.h"

namespace generator::testing {
namespace {

// Runs `bridgegen <arguments> < stdin.txt > out.txt 2> err.txt` here.
int shell(const std::string& arguments, const std::string& input) {
  write_file("stdin.txt", input);
  std::string command = std::string("'") + BRIDGEGEN_PROGRAM + "' " + arguments +
                        " < stdin.txt > out.txt 2> err.txt";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using Program = Scratch;

TEST_F(Program, WritesBothFilesForTheSampleDeclarations) {
  std::filesystem::copy_file(SAMPLES_DECLARATIONS, "samples.dcl");
  EXPECT_EQ(shell("samples.dcl", ""), 0);
  EXPECT_EQ(read_file("out.txt"), kBanner +
                                      "FORTRAN STATEMENTS READ FROM samples.dcl\n"
                                      "FORTRAN FUNCTION TABLE CREATED IN samples.asm\n"
                                      "VELTA FORTRAN DEFINITIONS CREATED IN samples.def\n");
  EXPECT_EQ(read_file("err.txt"), "");
  const std::string table = read_file("samples.asm");
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 22 + 2 * 10);
  EXPECT_NE(read_file("samples.def").find("4 FORTRAN.INTEGER*2 LANG.NO.ARGS IZERO\r\n"),
            std::string::npos);

  // Again, with the outputs present and nothing on standard input: both
  // questions for each file, and neither file is touched.
  std::filesystem::resize_file("samples.def", 10);
  EXPECT_EQ(shell("samples.dcl", ""), 0);
  EXPECT_EQ(read_file("out.txt"), kBanner +
                                      "FORTRAN STATEMENTS READ FROM samples.dcl\n"
                                      "FILE samples.asm EXISTS, REPLACE? (Y or N) "
                                      "ENTER NEW FILE NAME: "
                                      "FILE samples.def EXISTS, REPLACE? (Y or N) "
                                      "ENTER NEW FILE NAME: ");
  EXPECT_EQ(std::filesystem::file_size("samples.def"), 10u);
}

TEST_F(Program, ExitStatusIsOneForTheUsageLineOnly) {
  EXPECT_EQ(shell("", ""), 1);
  EXPECT_EQ(read_file("out.txt"), kBanner + "SYNTAX: bridgegen file [/D=file] [/T=file]\n");

  write_file("bad.dcl", "SUBROUTINE OK\nFUNCTION F(X)\n");
  EXPECT_EQ(shell("bad.dcl /x", ""), 0);
  EXPECT_EQ(read_file("err.txt"),
            "IGNORED UNKNOWN ARGUMENT /x\nUNSUPPORTED KEYWORD: FUNCTION F(X)\n\n");
  EXPECT_FALSE(exists("bad.asm"));
  EXPECT_FALSE(exists("bad.def"));
}

}  // namespace
}  // namespace generator::testing
