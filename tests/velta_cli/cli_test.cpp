// The velta command on the sample host, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

struct Output {
  std::string out, err;
  int status = -1;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs velta with `arguments` after the host and definitions, standard input from `input`.
Output run_velta(const std::string& arguments, const std::string& input = "") {
  // ctest runs the tests of this file side by side: each has files of its own.
  const std::string stem = ::testing::TempDir() + "/velta_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string in_path = stem + ".in", out_path = stem + ".out", err_path = stem + ".err";
  std::ofstream(in_path, std::ios::binary) << input;
  std::string command = std::string(VELTA_BINARY) + " " + arguments + " < " + in_path + " > " +
                        out_path + " 2> " + err_path;
  int raw = std::system(command.c_str());
  Output o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = read_file(out_path);
  o.err = read_file(err_path);
  return o;
}

const std::string kHost = std::string(CALLHOST_EXE) + " " + SAMPLES_DEF;

// The golden files are the expected console output; VELTA_UPDATE_GOLDEN=1 rewrites them.
void expect_golden(const std::string& actual, const std::string& name) {
  std::string path = std::string(GOLDEN_DIR) + "/" + name;
  if (std::getenv("VELTA_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
  EXPECT_EQ(actual, read_file(path)) << "golden file " << path;
}

TEST(VeltaCommand, SampleScriptMatchesItsGoldenOutput) {
  Output o = run_velta(kHost + " " + SAMPLES_SCRIPT);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  expect_golden(o.out, "samples.out");
}

// The host whose routines fortran86 compiled from routines.f answers every call of the
// sample script as the hand-written one does: statuses, results, changed arguments and
// console output. Only addresses differ (the entries, and the data segment that gives
// the exit status its value).
TEST(VeltaCommand, HostCompiledFromFortranAnswersTheSampleScriptAsTheHandWrittenOne) {
  auto addresses_aside = [](std::string text) {
    text = std::regex_replace(text, std::regex("entry [0-9A-F]{4}:[0-9A-F]{4}"), "entry ADDR");
    return std::regex_replace(text, std::regex("exit status [0-9]+"), "exit status N");
  };
  Output hand = run_velta(kHost + " " + SAMPLES_SCRIPT);
  Output compiled =
      run_velta(std::string(CALLHOST_FORTRAN_EXE) + " " + SAMPLES_DEF + " " + SAMPLES_SCRIPT);
  EXPECT_EQ(compiled.status, 0) << compiled.err;
  EXPECT_EQ(compiled.err, "");
  ASSERT_NE(hand.out.find("GREET( 'ABCDEFGHIJKL' )"), std::string::npos) << hand.out;
  EXPECT_EQ(addresses_aside(compiled.out), addresses_aside(hand.out));
}

TEST(VeltaCommand, SampleScriptAsJsonMatchesItsGoldenOutput) {
  Output o = run_velta("--json " + kHost + " " + SAMPLES_SCRIPT);
  EXPECT_EQ(o.status, 0) << o.err;
  expect_golden(o.out, "samples.json");
}

TEST(VeltaCommand, ScriptErrorsNameLineAndColumnAndTheHostCarriesOn) {
  Output o = run_velta(kHost + " " + ERRORS_SCRIPT);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            std::string(ERRORS_SCRIPT) + ":2:1: error: unknown word: FROB(\n" +
                ERRORS_SCRIPT +
                ":3:15: error: constant does not fit: 40000 is out of range for INTEGER*2\n" +
                ERRORS_SCRIPT + ":4:13: error: wrong type: 'TEXT' is not an INTEGER value\n" +
                ERRORS_SCRIPT + ":5:1: error: IZERO is LANG.NO.ARGS: it takes no arguments\n" +
                ERRORS_SCRIPT + ":6:13: error: unexpected '(' after the statement\n");
  // The last line still calls the host, and the host ends normally.
  EXPECT_NE(o.out.find("IMULT( I I )\n  arguments:\n  I INTEGER = 6\n  I INTEGER = 6\n"
                       "  status: ok\n  result: 36 (INTEGER)\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("host ended through its exit entry, exit status"), std::string::npos);
}

TEST(VeltaCommand, StopOnErrorEndsAtTheFirstErrorAndStillEndsTheHost) {
  Output o = run_velta("--stop-on-error " + kHost + " " + ERRORS_SCRIPT);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, std::string(ERRORS_SCRIPT) + ":2:1: error: unknown word: FROB(\n");
  EXPECT_EQ(o.out.find("IMULT("), std::string::npos);
  EXPECT_NE(o.out.find("host ended through its exit entry, exit status"), std::string::npos);
}

// The definitions file carries no argument count: a call with too few arguments lets
// the routine remove more bytes than the call placed, which the command points out.
TEST(VeltaCommand, WarnsWhenARoutineRemovesMoreBytesThanTheCallPlaced) {
  Output o = run_velta(kHost, "INTEGER I = 6\nIMULT( I )\n");
  EXPECT_NE(o.out.find("  warning: the routine removed 4 byte(s) more than the call placed: 1 "
                       "argument(s) may not be what IMULT declares"),
            std::string::npos)
      << o.out;
}

TEST(VeltaCommand, ReadsTheScriptFromStandardInput) {
  Output o = run_velta(kHost, "IZERO\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("IZERO\n  status: ok\n  result: 0 (INTEGER*2)\n"), std::string::npos);
}

TEST(VeltaCommand, BadCommandLinesAreRefused) {
  EXPECT_EQ(run_velta("").status, 2);
  EXPECT_EQ(run_velta("--max-instructions x " + kHost).status, 2);
  Output missing = run_velta(std::string(CALLHOST_EXE) + " /nonexistent.def");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("/nonexistent.def"), std::string::npos);
  Output help = run_velta("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: velta"), std::string::npos);
}

TEST(VeltaCommand, BudgetStopsARunawayCallClearly) {
  // The start-up fits in 2000 instructions; IMAT34, writing three records, does not.
  Output o = run_velta("--max-instructions 2000 " + kHost, "INTEGER A(3,4)\nIMAT34( A )\nIZERO\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("instruction budget"), std::string::npos) << o.err;
  EXPECT_EQ(o.out.find("IZERO"), std::string::npos);
}

// The trace of IMULT(6, 7) draws the frame the routine finds below S: the copy of the
// argument block, then the return address into the call entry.
TEST(VeltaCommand, TraceOfImultShowsTheFrameBelowS) {
  Output o = run_velta("--trace " + kHost, "INTEGER I = 6\nINTEGER J = 7\nIMULT( I J )\n");
  ASSERT_EQ(o.status, 0) << o.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(o.out, m, std::regex("exit entry DX:CX = ([0-9A-F]{4}):001E, "
                                                      "host data segment ([0-9A-F]{4}), S = "
                                                      "([0-9A-F]{4})h")))
      << o.out;
  const std::string code = m[1], s_text = m[3];
  const unsigned s = std::stoul(s_text, nullptr, 16);
  EXPECT_NE(o.out.find("with BX=0001 (routine number) CX=0008 (argument block) DX=0000"),
            std::string::npos);
  auto row = [&](unsigned below, const std::string& meaning) {
    char address[8];
    std::snprintf(address, sizeof address, "%04Xh", s - below);
    return std::regex("\n    " + std::string(address) + "    ([0-9A-F]{4})     " + meaning + "\n");
  };
  std::smatch seg1, off1, seg2, off2, ret_seg, ret_off;
  ASSERT_TRUE(std::regex_search(o.out, seg1, row(2, "segment of argument 1"))) << o.out;
  ASSERT_TRUE(std::regex_search(o.out, off1, row(4, "offset of argument 1")));
  ASSERT_TRUE(std::regex_search(o.out, seg2, row(6, "segment of argument 2")));
  ASSERT_TRUE(std::regex_search(o.out, off2, row(8, "offset of argument 2")));
  ASSERT_TRUE(std::regex_search(o.out, ret_seg, row(10, "return segment \\(into the call entry\\)")));
  ASSERT_TRUE(std::regex_search(o.out, ret_off, row(12, "return offset \\(into the call entry\\)")));
  EXPECT_EQ(seg1[1], seg2[1]);  // both arguments live in the parent's storage
  EXPECT_NE(off1[1], off2[1]);
  EXPECT_EQ(ret_seg[1].str(), code);
  // Every instruction is listed with its address; the routine returns 42.
  EXPECT_NE(o.out.find(code + ":0030  FC               cld"), std::string::npos);
  EXPECT_NE(o.out.find("AX=002A"), std::string::npos);
  EXPECT_NE(o.out.find("result: 42 (INTEGER)"), std::string::npos);
}

TEST(VeltaCommand, TraceLimitCapsTheListing) {
  Output o = run_velta("--trace-limit 5 " + kHost, "IZERO\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("more instruction(s) not shown (--trace-limit)"), std::string::npos);
}

}  // namespace
