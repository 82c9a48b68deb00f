// The velta command on the sample host, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// Files of this run's own: other builds of the project may run these tests at the same
// time on the same machine.
const std::string& scratch() {
  static const std::string dir = [] {
    const std::string path = ::testing::TempDir() + "/velta_cli_" + std::to_string(getpid());
    std::filesystem::create_directories(path);
    return path;
  }();
  return dir;
}

// Runs velta with `arguments` after the host and definitions, standard input from `input`.
Output run_velta(const std::string& arguments, const std::string& input = "") {
  // ctest runs the tests of this file side by side: each has files of its own.
  const std::string stem = scratch() + "/velta_" +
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

// The host whose routines come from the .MODEL LARGE, FORTRAN source, built by makehost,
// answers the sample script with the very output of the hand-written one.
TEST(VeltaCommand, HostFromTheModelSourceAnswersTheSampleScriptAsTheHandWrittenOne) {
  Output hand = run_velta(kHost + " " + SAMPLES_SCRIPT);
  Output model = run_velta(std::string(MODEL_HOST_EXE) + " " + SAMPLES_DEF + " " + SAMPLES_SCRIPT);
  EXPECT_EQ(model.status, 0) << model.err;
  EXPECT_EQ(model.err, "");
  ASSERT_NE(hand.out.find("GREET( 'ABCDEFGHIJKL' )"), std::string::npos) << hand.out;
  EXPECT_EQ(model.out, hand.out);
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
            std::string(ERRORS_SCRIPT) + ":2:1: error: unknown word: FROB is no routine of the definitions file\n" +
                ERRORS_SCRIPT +
                ":3:15: error: constant does not fit: 40000 is out of range for INTEGER*2\n" +
                ERRORS_SCRIPT + ":4:13: error: wrong type: 'TEXT' is not an INTEGER value\n" +
                ERRORS_SCRIPT + ":5:1: error: IZERO is LANG.NO.ARGS: it takes no arguments\n" +
                ERRORS_SCRIPT + ":6:13: error: unexpected '(' after the statement\n");
  // The last line still calls the host, and the host ends normally.
  EXPECT_NE(o.out.find("IMULT( I I )\n  arguments:\n  I INTEGER = 6\n  I INTEGER = 6\n"
                       "  status 0000h: ok\n  result: 36 (INTEGER)\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("host ended through its exit entry, exit status"), std::string::npos);
}

TEST(VeltaCommand, StopOnErrorEndsAtTheFirstErrorAndStillEndsTheHost) {
  Output o = run_velta("--stop-on-error " + kHost + " " + ERRORS_SCRIPT);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, std::string(ERRORS_SCRIPT) + ":2:1: error: unknown word: FROB is no routine of the definitions file\n");
  EXPECT_EQ(o.out.find("IMULT("), std::string::npos);
  EXPECT_NE(o.out.find("host ended through its exit entry, exit status"), std::string::npos);
}

// The definitions file carries no argument count: a call with too few arguments lets
// the routine remove more bytes than the call placed, which the command points out.
TEST(VeltaCommand, WarnsWhenARoutineRemovesMoreBytesThanTheCallPlaced) {
  Output o = run_velta(kHost, "INTEGER I = 6\nIMULT( I )\n");
  EXPECT_NE(o.out.find("  warning: the routine removed 4 byte(s) more than the call at line 2 "
                       "placed: 1 argument(s) may not be what IMULT declares"),
            std::string::npos)
      << o.out;
}

TEST(VeltaCommand, ReadsTheScriptFromStandardInput) {
  Output o = run_velta(kHost, "IZERO\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("IZERO\n  status 0000h: ok\n  result: 0 (INTEGER*2)\n"), std::string::npos);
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
  EXPECT_EQ(run_velta(kHost + " --dir").status, 2);
  Output no_folder = run_velta("--dir /nonexistent-folder " + kHost);
  EXPECT_EQ(no_folder.status, 2);
  EXPECT_NE(no_folder.err.find("no such folder: /nonexistent-folder"), std::string::npos);
}

TEST(VeltaCommand, MapsAFolderForTheHost) {
  for (const std::string option : {"--dir ", "--write-dir "}) {
    const Output o = run_velta(option + ::testing::TempDir() + " " + kHost, "IMULT( 6 7 )\n");
    EXPECT_EQ(o.status, 0) << option << o.err;
    EXPECT_NE(o.out.find("result: 42"), std::string::npos) << o.out;
  }
}

TEST(VeltaCommand, BudgetStopsARunawayCallClearly) {
  // The start-up fits in 2000 instructions; IMAT34, writing three records, does not.
  Output o = run_velta("--max-instructions 2000 " + kHost, "INTEGER A(3,4)\nIMAT34( A )\nIZERO\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("instruction budget"), std::string::npos) << o.err;
  // The message says what to do about it.
  EXPECT_NE(o.err.find("; the host was stopped; --max-instructions N raises the budget, but a "
                       "routine that does not return is most often called with the wrong "
                       "number or types of arguments\n"),
            std::string::npos) << o.err;
  EXPECT_EQ(o.out.find("IZERO"), std::string::npos);
  // No call ended the host: the session stopped it.
  EXPECT_NE(o.out.find("the session failed at line 2; the host was stopped, not ended\n"),
            std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("host ended inside"), std::string::npos) << o.out;
}

// Arguments that do not fit the parent's storage or stack are refused with the limit in
// bytes, and the session carries on with the next call.
TEST(VeltaCommand, ArgumentsThatDoNotFitAreRefusedAndTheSessionGoesOn) {
  std::string constants = "IMULT(";
  for (int i = 0; i < 900; ++i) constants += " 1";
  constants += " )\n";
  Output o = run_velta(kHost, "INTEGER A(8192)\nINTEGER B(8192)\nIMULT( A B )\n" + constants +
                                  "INTEGER I = 6\nINTEGER J = 7\nIMULT( I J )\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find(":3:1: error: the arguments do not fit the parent's argument storage of "
                       "61440 bytes\n"),
            std::string::npos) << o.err;
  EXPECT_NE(o.err.find(":4:1: error: an argument block of 3600 bytes does not fit the parent's "
                       "stack (at most 831 arguments)\n"),
            std::string::npos) << o.err;
  EXPECT_NE(o.out.find("result: 42 (INTEGER)"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("host ended through its exit entry"), std::string::npos);
}

// Inputs that are no host, definitions file or script: refused with the reason, before
// anything runs, in bounded time and memory.
TEST(VeltaCommand, HostileInputFilesAreRefused) {
  const std::string dir = scratch();
  const std::string empty = dir + "/velta_empty.def";
  std::ofstream(empty, std::ios::binary).flush();
  std::string long_line(70000, 'A');
  struct Case {
    std::string arguments;
    std::string input;  // the script on standard input
    std::string message;
  } cases[] = {
      {dir + " " + SAMPLES_DEF, "", "velta: the host did not start: cannot read " + dir + ": is a directory\n"},
      {std::string(CALLHOST_EXE) + " " + dir, "", "velta: cannot read " + dir + ": is a directory\n"},
      {std::string(CALLHOST_EXE) + " " + empty, "",
       "velta: " + empty + ": the definitions file is empty: it names no routine\n"},
      {"/dev/zero " + std::string(SAMPLES_DEF), "",
       "velta: the host did not start: /dev/zero is larger than 1048576 bytes, the most velta "
       "reads as a host executable\n"},
      {std::string(CALLHOST_EXE) + " /dev/zero", "",
       "velta: /dev/zero is larger than 1048576 bytes, the most velta reads as a definitions "
       "file\n"},
      {kHost + " " + dir, "", "velta: cannot read " + dir + ": is a directory\n"},
      {kHost + " " + dir + "/velta_no_such.vlt", "",
       "velta: cannot open the script " + dir + "/velta_no_such.vlt: No such file or directory\n"},
      {kHost, long_line + "\n",
       "<stdin>:1: error: the line is longer than 65536 characters; the script ends here\n"},
  };
  for (const Case& c : cases) {
    Output o = run_velta(c.arguments, c.input);
    EXPECT_EQ(o.status, 1) << c.arguments;
    EXPECT_EQ(o.err, c.message) << c.arguments;
  }
  std::filesystem::remove(empty);
}

// The host's table against the definitions file, through the map beside the host.
TEST(VeltaCommand, ChecksTheHostAgainstTheDefinitionsFile) {
  const std::string dir = scratch();
  // The sample definitions with routines 2 and 3 named the other way round.
  std::string swapped = read_file(SAMPLES_DEF);
  const std::size_t ineg = swapped.find("INEG("), imat = swapped.find("IMAT34(");
  ASSERT_NE(ineg, std::string::npos);
  ASSERT_NE(imat, std::string::npos);
  swapped.replace(imat, 7, "INEG(");
  swapped.replace(ineg, 5, "IMAT34(");
  std::ofstream(dir + "/velta_swapped.def", std::ios::binary) << swapped;
  const std::string samples = read_file(SAMPLES_DEF);
  const std::string first_two = samples.substr(0, samples.find('\n', samples.find('\n') + 1) + 1);
  std::ofstream(dir + "/velta_short.def", std::ios::binary) << first_two;
  std::filesystem::copy_file(CALLHOST_EXE, dir + "/NOMAP.EXE",
                             std::filesystem::copy_options::overwrite_existing);
  struct Case {
    std::string arguments;
    std::string start;     // what the start line says after the entries
    std::string warnings;  // standard error
  } cases[] = {
      {kHost, "; checked against CALLHOST.MAP\n", ""},
      {std::string(CALLHOST_EXE) + " " + dir + "/velta_swapped.def", "; checked against CALLHOST.MAP\n",
       "velta: warning: definition 2 is IMAT34 but the host's routine 2 is INEG\n"
       "velta: warning: definition 3 is INEG but the host's routine 3 is IMAT34\n"},
      {std::string(CALLHOST_EXE) + " " + dir + "/velta_short.def", "; checked against CALLHOST.MAP\n",
       "velta: warning: the host's table has 10 routines, the definitions file 2: rebuild the "
       "host (makehost) or use its own .DEF\n"},
      {"--no-check " + std::string(CALLHOST_EXE) + " " + dir + "/velta_swapped.def",
       "; not checked (--no-check)\n", ""},
      {dir + "/NOMAP.EXE " + SAMPLES_DEF,
       "; the check against the host was not possible: no NOMAP.MAP beside it\n", ""},
  };
  for (const Case& c : cases) {
    Output o = run_velta(c.arguments);
    EXPECT_EQ(o.status, 0) << c.arguments << "\n" << o.err;
    EXPECT_NE(o.out.find(c.start), std::string::npos) << c.arguments << "\n" << o.out;
    EXPECT_EQ(o.err, c.warnings) << c.arguments;
  }
  // The warnings in the JSON start object too.
  Output json = run_velta("--json " + std::string(CALLHOST_EXE) + " " + dir + "/velta_short.def");
  EXPECT_EQ(json.out.rfind("{\"start\": true, \"definitions\": 2, ", 0), 0u) << json.out;
  EXPECT_NE(json.out.find("\"check\": \"checked against CALLHOST.MAP\", \"warnings\": [\"the "
                          "host's table has 10 routines, the definitions file 2: "),
            std::string::npos) << json.out;
}

TEST(VeltaCommand, SaysSoWhenHostAndDefinitionsAreGivenTheWrongWayRound) {
  Output o = run_velta(std::string(SAMPLES_DEF) + " " + CALLHOST_EXE);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "velta: " + std::string(SAMPLES_DEF) +
                       " is not an MZ executable; the host comes first, the definitions file "
                       "second\n");
  EXPECT_EQ(o.out, "");
  // The script and the definitions file the wrong way round.
  Output script_first = run_velta(std::string(CALLHOST_EXE) + " " + SAMPLES_SCRIPT + " " + SAMPLES_DEF);
  EXPECT_EQ(script_first.status, 1);
  EXPECT_NE(script_first.err.find("; the definitions file comes second, the script third\n"),
            std::string::npos) << script_first.err;
  EXPECT_EQ(script_first.out, "");
}

// In JSON every statement that goes wrong is an object too, and the end object always
// comes, telling how the session ended.
TEST(VeltaCommand, JsonHasAnObjectForErrorsFailuresAndTheEnd) {
  Output o = run_velta("--json --max-instructions 2000 " + kHost,
                       "FROB\nINTEGER A(3,4)\nIMAT34( A )\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("{\"error\": \"unknown word: FROB is no routine, variable or statement\", \"file\": \"<stdin>\", \"line\": 1, "
                       "\"column\": 1}\n"),
            std::string::npos) << o.out;
  EXPECT_NE(o.out.find("{\"line\": 3, \"statement\": \"IMAT34( A )\", \"session_failed\": true, "
                       "\"message\": \"routine 3 ran past the instruction budget"),
            std::string::npos) << o.out;
  EXPECT_NE(o.out.find("{\"end\": false, \"reason\": \"session failed\", \"line\": 3, "),
            std::string::npos) << o.out;
}

// A call with the wrong argument count is named by its line, in the warning and in the
// end message of a failure that follows it.
TEST(VeltaCommand, AStackDamagingCallIsNamedByItsLine) {
  Output o = run_velta("--max-instructions 2000 " + kHost,
                       "INTEGER I = 6\nIMULT( I )\nINTEGER A(3,4)\nIMAT34( A )\n");
  EXPECT_NE(o.out.find("warning: the routine removed 4 byte(s) more than the call at line 2 "
                       "placed: 1 argument(s) may not be what IMULT declares"),
            std::string::npos) << o.out;
  EXPECT_NE(o.out.find("the session failed at line 4; the host was stopped, not ended, after "
                       "the call at line 2 may have damaged the host's stack\n"),
            std::string::npos) << o.out;
  // The same call as the last: the host's end is what fails.
  Output end = run_velta(kHost, "INTEGER I = 6\nIMULT( I )\n");
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.err.rfind("velta: the host did not end cleanly (after the call at line 2, which may "
                          "have damaged the host's stack): ",
                          0),
            0u) << end.err;
}

TEST(VeltaCommand, HelpStatesTheLimitsAndACorrectControlWord) {
  Output help = run_velta("--help");
  EXPECT_NE(help.out.find("argument storage of 61440 bytes"), std::string::npos);
  EXPECT_NE(help.out.find("at most 831 arguments"), std::string::npos);
  EXPECT_NE(help.out.find("COPROCESSOR Z'0377'"), std::string::npos);
  EXPECT_EQ(help.out.find("0372"), std::string::npos);
}

// Results that cannot be written are a failed run, whatever the script did.
TEST(VeltaCommand, FailsWhenStandardOutputCannotBeWritten) {
  const std::string command = std::string(VELTA_BINARY) + " " + kHost + " " + SAMPLES_SCRIPT +
                              " > /dev/full 2> " + scratch() + "/velta_full.err";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_EQ(read_file(scratch() + "/velta_full.err"),
            "velta: cannot write standard output\n");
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
