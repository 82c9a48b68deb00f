// FORTRAN programs of ours (fortran/NAME.f), compiled by fortran86 and by gfortran: both
// builds run in an empty folder of their own, with NAME.in as standard input where there
// is one; they print the same records and leave the same files. Text files (NAME.TXT)
// are compared with their line ends aside (CR LF here, LF there); the others byte for
// byte: the programs write unformatted files only where both run-times lay them out
// alike (4-byte record lengths around each sequential record, RECL bytes a direct one).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "io_guest.h"

namespace runtime_test {
namespace {

namespace fs = std::filesystem;

struct NativeRun {
  int status = -1;
  std::string out, err;
};

NativeRun run_gfortran_build(const std::string& name, const fs::path& folder,
                             const fs::path& input) {
  NativeRun run;
  const fs::path program = programs_dir() / (name + "_gfortran");
  std::string command = "cd '" + folder.string() + "' && '" + program.string() + "' > out.log 2> err.log";
  if (fs::exists(input)) command += " < '" + input.string() + "'";
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = read_file(folder / "out.log");
  run.err = read_file(folder / "err.log");
  fs::remove(folder / "out.log");
  fs::remove(folder / "err.log");
  return run;
}

std::string without_cr(std::string text) {
  std::erase(text, '\r');
  return text;
}

class CompiledProgram : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::string name = GetParam();
    ours_ = fs::temp_directory_path() / ("frtio_f86_" + name);
    theirs_ = fs::temp_directory_path() / ("frtio_gfortran_" + name);
    for (const fs::path& folder : {ours_, theirs_}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }
  }
  void TearDown() override {
    fs::remove_all(ours_);
    fs::remove_all(theirs_);
  }
  fs::path ours_, theirs_;
};

TEST_P(CompiledProgram, PrintsAndWritesWhatGfortransBuildDoes) {
  if (!HAVE_GFORTRAN) GTEST_SKIP() << "gfortran is absent";
  const std::string name = GetParam();
  std::string upper;
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const fs::path input = fs::path(IO_FORTRAN_DIR) / (name + ".in");
  const std::string input_text = fs::exists(input) ? read_file(input) : std::string();

  const GuestRun run = run_program("F" + upper + ".EXE", ours_, true, input_text);
  ASSERT_TRUE(run.started);
  const NativeRun reference = run_gfortran_build(name, theirs_, input);
  ASSERT_FALSE(reference.out.empty()) << "gfortran's build printed nothing: " << reference.err;
  EXPECT_EQ(run.result.reason, dos::StopReason::kChildExited) << run.err;
  EXPECT_EQ(run.result.exit_status, reference.status) << run.err;
  EXPECT_EQ(run.out, as_printed(reference.out, true));
  EXPECT_EQ(run.err, as_printed(reference.err, false));

  for (const auto& entry : fs::directory_iterator(theirs_)) {
    const std::string file = entry.path().filename().string();
    SCOPED_TRACE(file);
    ASSERT_TRUE(fs::exists(ours_ / file));
    const std::string mine = read_file(ours_ / file);
    const std::string gfortrans = read_file(entry.path());
    const bool text = entry.path().extension() == ".TXT";
    EXPECT_EQ(text ? without_cr(mine) : mine, gfortrans);
  }
  for (const auto& entry : fs::directory_iterator(ours_))
    EXPECT_TRUE(fs::exists(theirs_ / entry.path().filename())) << entry.path().filename();
}

INSTANTIATE_TEST_SUITE_P(Io, CompiledProgram,
                         ::testing::Values("seqfile", "direct", "unform", "internal", "stdin",
                                           "inputs"));

}  // namespace
}  // namespace runtime_test
