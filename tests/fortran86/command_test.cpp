// The fortran86 command as a build uses it: -S and -c agree, declarations for bridgegen,
// errors write nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A folder of this test's own (ctest runs tests side by side).
fs::path scratch() {
  fs::path dir = fs::path(::testing::TempDir()) /
                 ("f86_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

int run(const std::string& command, std::string* err = nullptr) {
  // One log per test: ctest runs the tests of this file side by side.
  fs::path log = fs::path(::testing::TempDir()) /
                 ("f86_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".err");
  int raw = std::system((command + " > /dev/null 2> " + log.string()).c_str());
  if (err) *err = read_file(log);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

const char* kRoutines =
    "      INTEGER FUNCTION TWICE(I)\n"
    "      INTEGER I\n"
    "      TWICE = 2 * I\n"
    "      END\n"
    "      SUBROUTINE NOTHING\n"
    "      END\n"
    "      CHARACTER*8 FUNCTION NAME(K, X)\n"
    "      DOUBLE PRECISION X\n"
    "      NAME = 'A'\n"
    "      END\n";

TEST(Fortran86Command, AssemblyAndObjectAgreeAndDeclarationsListTheRoutines) {
  fs::path dir = scratch();
  std::ofstream(dir / "lib.f") << kRoutines;
  const std::string f86 = FORTRAN86_BINARY;
  // Without -o the object lands in the current folder.
  ASSERT_EQ(run("cd " + dir.string() + " && " + f86 + " -c --declarations lib.dcl lib.f"), 0);
  ASSERT_EQ(run(f86 + " -S -o " + (dir / "lib.asm").string() + " " + (dir / "lib.f").string()), 0);
  ASSERT_EQ(run(std::string(ASM86_BINARY) + " -o " + (dir / "again.obj").string() + " " +
                (dir / "lib.asm").string()),
            0);
  std::string object = read_file(dir / "lib.obj");
  ASSERT_FALSE(object.empty());
  EXPECT_EQ(object, read_file(dir / "again.obj"));
  EXPECT_EQ(read_file(dir / "lib.dcl"),
            "INTEGER FUNCTION TWICE(I)\nSUBROUTINE NOTHING()\nCHARACTER*8 FUNCTION NAME(K, X)\n");
  // Each statement stands as a comment above its code.
  std::string text = read_file(dir / "lib.asm");
  EXPECT_NE(text.find("; TWICE = 2 * I\r\n"), std::string::npos) << text;
}

TEST(Fortran86Command, AnErrorWritesNothingAndExitsOne) {
  fs::path dir = scratch();
  std::ofstream(dir / "bad.f") << "      X = (1\n      END\n";
  std::string err;
  EXPECT_EQ(run("cd " + dir.string() + " && " + FORTRAN86_BINARY + " -c bad.f", &err), 1);
  EXPECT_NE(err.find("bad.f:1:13: error: expected ')' at the end of the statement"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "bad.obj"));
  EXPECT_EQ(run(std::string(FORTRAN86_BINARY) + " -o " + (dir / "bad.exe").string() + " " + (dir / "bad.f").string()), 1);
  EXPECT_FALSE(fs::exists(dir / "bad.exe"));
}

TEST(Fortran86Command, RoutinesWithoutAMainProgramAreNotLinked) {
  fs::path dir = scratch();
  std::ofstream(dir / "lib.f") << kRoutines;
  std::string err;
  EXPECT_EQ(run("cd " + dir.string() + " && " + FORTRAN86_BINARY + " lib.f", &err), 1);
  EXPECT_NE(err.find("no main program"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "lib.exe"));
}

// An output without -o is named after its source, in the current folder, not the source's.
TEST(Fortran86Command, OutputsGoIntoTheCurrentFolder) {
  fs::path dir = scratch();
  fs::create_directories(dir / "src");
  std::ofstream(dir / "src" / "lib.f") << kRoutines;
  std::ofstream(dir / "src" / "prog.f") << "      PROGRAM P\n      END\n";
  const std::string f86 = "cd " + dir.string() + " && " + FORTRAN86_BINARY;
  ASSERT_EQ(run(f86 + " -c src/lib.f"), 0);
  ASSERT_EQ(run(f86 + " -S src/lib.f"), 0);
  ASSERT_EQ(run(f86 + " src/prog.f"), 0);
  for (const char* name : {"lib.obj", "lib.asm", "prog.exe"}) {
    EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_FALSE(fs::exists(dir / "src" / name)) << name;
  }
}

// A program links the run-time's objects that makehost links; a folder without them is
// named, and nothing is written.
TEST(Fortran86Command, AProgramNeedsTheRunTimesObjects) {
  fs::path dir = scratch();
  std::ofstream(dir / "p.f") << "      PROGRAM P\n      WRITE(*,*) 42\n      END\n";
  const std::string f86 = FORTRAN86_BINARY;
  const std::string exe = (dir / "p.exe").string(), source = (dir / "p.f").string();
  std::string err;
  EXPECT_EQ(run(f86 + " --runtime " + dir.string() + " -o " + exe + " " + source, &err), 1);
  EXPECT_NE(err.find("fortran86: cannot read " + (dir / "runtime.txt").string()), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(exe));
  ASSERT_EQ(run(f86 + " -o " + exe + " " + source), 0);
  EXPECT_TRUE(fs::exists(exe));
}

// A routine that no source and not the run-time defines is named at its first call; one
// that another source given defines links.
TEST(Fortran86Command, ARoutineDefinedNowhereIsReportedAtItsCall) {
  fs::path dir = scratch();
  std::ofstream(dir / "main.f") << "      PROGRAM M\n      CALL HELPER(1)\n      CALL NOPE\n      CALL NOPE\n      END\n";
  std::ofstream(dir / "helper.f") << "      SUBROUTINE HELPER(I)\n      END\n";
  const std::string f86 = std::string(FORTRAN86_BINARY) + " -o " + (dir / "m.exe").string() + " ";
  std::string err;
  EXPECT_EQ(run(f86 + (dir / "main.f").string() + " " + (dir / "helper.f").string(), &err), 1);
  EXPECT_EQ(err, (dir / "main.f").string() +
                     ":3:12: error: NOPE is called here, but no source given defines it and neither does the "
                     "run-time\n      CALL NOPE\n           ^\n");
  EXPECT_FALSE(fs::exists(dir / "m.exe"));
  std::ofstream(dir / "nope.f") << "      SUBROUTINE NOPE\n      END\n";
  EXPECT_EQ(run(f86 + (dir / "main.f").string() + " " + (dir / "helper.f").string() + " " +
                (dir / "nope.f").string(), &err), 0) << err;
  EXPECT_TRUE(fs::exists(dir / "m.exe"));
}

TEST(Fortran86Command, CommandLineFaultsExitTwoAndHelpAndVersionZero) {
  const std::string f86 = FORTRAN86_BINARY;
  EXPECT_EQ(run(f86), 2);
  EXPECT_EQ(run(f86 + " --frobnicate x.f"), 2);
  EXPECT_EQ(run(f86 + " -c -S x.f"), 2);
  EXPECT_EQ(run(f86 + " -o"), 2);
  EXPECT_EQ(run(f86 + " --help"), 0);
  EXPECT_EQ(run(f86 + " --version"), 0);
  std::string err;
  EXPECT_EQ(run(f86 + " /nonexistent/x.f", &err), 1);
  EXPECT_NE(err.find("fortran86: cannot read /nonexistent/x.f: No such file or directory"), std::string::npos)
      << err;
}

}  // namespace
