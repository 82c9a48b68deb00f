// run86 as a user runs it: the built binary, its output streams and its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "guest.h"

namespace {

namespace fs = std::filesystem;

// A path in single quotes for the shell, built by appending (g++ 12 misreads "'" + path).
std::string quoted(const fs::path& path) {
  std::string text(1, '\'');
  text += path.string();
  text += '\'';
  return text;
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class Run86 : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = fs::temp_directory_path() /
              ("run86_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(scratch);
  }
  void TearDown() override { fs::remove_all(scratch); }

  // Runs `run86 ARGUMENTS` through the shell; arguments are quoted by the caller.
  Outcome run86(const std::string& arguments) {
    const fs::path out = scratch / "out", err = scratch / "err";
    const std::string command =
        quoted(RUN86_PATH) + " " + arguments + " >" + quoted(out) + " 2>" + quoted(err);
    const int raw = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = slurp(out);
    outcome.err = slurp(err);
    return outcome;
  }

  std::string program(const std::string& name) { return quoted(dos::test::programs_dir() / name); }

  fs::path scratch;
};

TEST_F(Run86, RunsHelloWorld) {
  const Outcome o = run86(program("HELLO.EXE"));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Hello, world!\r\n");
  EXPECT_EQ(o.err, "");
}

// Without the MZ signature the .COM extension, in any case, makes a file a program.
TEST_F(Run86, RunsAComFileByItsExtension) {
  fs::copy_file(dos::test::programs_dir() / "HELLO.COM", scratch / "hello.com");
  const Outcome o = run86(quoted(scratch / "hello.com"));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Hello, world!");
}

TEST_F(Run86, PassesArgumentsAndTheExitStatus) {
  const Outcome tail = run86(program("TAIL.EXE") + " one 'two words'");
  EXPECT_EQ(tail.status, 0) << tail.err;
  EXPECT_EQ(tail.out.substr(0, 28), "TAIL 000E [ one two words]\r\n");
  EXPECT_NE(tail.out.find("PATH C:\\TAIL.EXE\r\n"), std::string::npos) << tail.out;
  const Outcome child = run86(program("CHILD.EXE"));
  EXPECT_EQ(child.status, 0x2A);
}

TEST_F(Run86, GuestExecLoadsFromTheMappedFolderOnly) {
  // By default the program's own folder, where CHILD.EXE lies.
  const Outcome own = run86(program("PARENT.EXE"));
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_NE(own.out.find("RETURNED 0 002A"), std::string::npos) << own.out;
  // --dir names another folder, which has no CHILD.EXE.
  const Outcome other = run86("--dir " + quoted(scratch) + " " + program("PARENT.EXE"));
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.out.find("FAILED 1 0002"), std::string::npos) << other.out;
  EXPECT_NE(other.err.find("no such file: child.exe"), std::string::npos) << other.err;
}

TEST_F(Run86, TheMappedFolderIsReadOnlyUnlessAskedForWriting) {
  const fs::path data = scratch / "DATA.TXT";
  const struct {
    std::string option;
    bool writes;
  } cases[] = {{"--dir " + quoted(scratch), false},
               {"--dir " + quoted(fs::path(scratch.string() + ":rw")), true},
               {"--write-dir " + quoted(scratch), true}};
  for (const auto& c : cases) {
    fs::remove(data);
    const Outcome o = run86(c.option + " " + program("FILES.EXE"));
    EXPECT_EQ(o.status, 0) << c.option << ": " << o.err;
    EXPECT_EQ(o.out.substr(0, 19), c.writes ? "CREATE 0 0005 0000\r" : "CREATE 1 0005 0000\r")
        << c.option;
    EXPECT_EQ(fs::exists(data), c.writes) << c.option;
    EXPECT_EQ(o.err.find("mapped read-only") != std::string::npos, !c.writes) << o.err;
  }
}

TEST_F(Run86, StandardInputReachesTheProgram) {
  { std::ofstream(scratch / "input", std::ios::binary) << "typed\r\n"; }
  const Outcome o = run86(program("ECHO.EXE") + " <" + quoted(scratch / "input"));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "[typed\r\n]");
}

TEST_F(Run86, BudgetAndStats) {
  const Outcome stopped = run86("--max-instructions 5000 " + program("LOOP.EXE"));
  EXPECT_NE(stopped.status, 0);
  // Where it stopped as CS:IP, as a debugger shows it.
  EXPECT_TRUE(std::regex_search(
      stopped.err, std::regex("instruction budget used up after 5000 instructions, at "
                              "[0-9A-F]{4}:[0-9A-F]{4}\n")))
      << stopped.err;
  const Outcome timed = run86("--max-instructions 0 --max-seconds 0.2 " + program("LOOP.EXE"));
  EXPECT_EQ(timed.status, 1);
  EXPECT_NE(timed.err.find("time limit reached after "), std::string::npos) << timed.err;
  const Outcome stats = run86("--stats " + program("HELLO.EXE"));
  EXPECT_EQ(stats.status, 0);
  EXPECT_NE(stats.err.find(" instructions in "), std::string::npos) << stats.err;
  EXPECT_NE(stats.err.find("emulated MIPS"), std::string::npos) << stats.err;
}

// The trace lists each instruction with its address, disassembly and the registers
// before it; the DOS service runs between the INT and the IRET of its entry point.
TEST_F(Run86, TraceListsEveryInstructionUpToTheLimit) {
  const Outcome all = run86("--trace " + program("HELLO.EXE"));
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out, "Hello, world!\r\n");
  EXPECT_NE(all.err.find("  int 21h "), std::string::npos) << all.err;
  EXPECT_NE(all.err.find("  iret "), std::string::npos) << all.err;
  EXPECT_NE(all.err.find(" AX=40"), std::string::npos) << all.err;  // AH = 40h before the INT
  const Outcome capped = run86("--trace-limit 3 " + program("HELLO.EXE"));
  EXPECT_EQ(capped.status, 0);
  const std::size_t listed = static_cast<std::size_t>(
      std::count(capped.err.begin(), capped.err.end(), '\n'));
  EXPECT_EQ(listed, 4u) << capped.err;  // three instructions and the count of the rest
  EXPECT_NE(capped.err.find("more instruction(s) not listed (--trace-limit)"), std::string::npos);
}

TEST_F(Run86, RefusesBadInputWithAMessage) {
  {
    std::ofstream bad(scratch / "BAD.EXE", std::ios::binary);
    bad << "MZ\x10";
    std::ofstream(scratch / "f2.f") << "      PROGRAM P\n      END\n";
  }
  const struct {
    std::string arguments;
    int status;
    const char* message;
  } cases[] = {
      {quoted(scratch / "BAD.EXE"), 1, "truncated MZ header"},
      {quoted(scratch / "MISSING.EXE"), 1, "MISSING.EXE: No such file or directory"},
      {quoted(scratch / "f2.f"), 1, "f2.f: not an MS-DOS program (no MZ header, and not a .COM file)"},
      {"", 2, "no program given"},
      {"--max-instructions x " + program("HELLO.EXE"), 2, "positive number"},
      {"--frobnicate " + program("HELLO.EXE"), 2, "unknown option --frobnicate"},
      {"--max-seconds -1 " + program("HELLO.EXE"), 2, "positive number of seconds"},
      {"--write-dir /nonexistent-folder " + program("HELLO.EXE"), 2, "no such folder"},
      {program("DIVIDE.EXE"), 1, "Divide overflow\r\nrun86: program aborted (divide overflow)"},
      {program("EXECLOOP.EXE"), 0, "MISSING.EXE\nrun86: ... repeated 1,000 times\n"},
      {program("HELLO.EXE") + " " + std::string(130, 'a'), 1, "MS-DOS allows 126"},
  };
  for (const auto& c : cases) {
    const Outcome o = run86(c.arguments);
    EXPECT_EQ(o.status, c.status) << c.arguments;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.arguments << ": " << o.err;
  }
  const Outcome help = run86("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: run86"), std::string::npos);
  const Outcome version = run86("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "run86 1.0\n");
}

}  // namespace
