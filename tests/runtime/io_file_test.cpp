// Files through FRTIOAUX and the data transfer entries, over the MS-DOS file services.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io_guest.h"

namespace runtime_test {
namespace {

namespace fs = std::filesystem;

// A folder of its own for the program's files, removed afterwards.
class FileFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("frtio_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

std::string without_cr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// files.asm and its twin files.f: OPEN, sequential formatted and unformatted, direct
// formatted and unformatted, REWIND, BACKSPACE, INQUIRE, scratch and deleted files. The
// records printed and the files left are those of gfortran's build (text line ends aside).
TEST_F(FileFolder, ProgramWritesTheFilesAndRecordsGfortranDoes) {
  const fs::path reference = programs_dir() / "files.gfortran.txt";
  if (!fs::exists(reference)) GTEST_SKIP() << "no gfortran reference output";
  const GuestRun run = run_program("FILES.EXE", folder_, true);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.result.reason, dos::StopReason::kChildExited) << run.err;
  EXPECT_EQ(run.result.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, as_printed(read_file(reference), true));
  const fs::path gfortran_folder = programs_dir() / "files.gfortran";
  const struct {
    const char* name;
    bool text;
  } files[] = {{"SEQ.TXT", true}, {"UNF.DAT", false}, {"DIR.DAT", false}, {"FDIR.TXT", false}};
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(folder_ / name));
    const std::string ours = read_file(folder_ / name);
    const std::string theirs = read_file(gfortran_folder / name);
    EXPECT_EQ(text ? without_cr(ours) : ours, theirs);
  }
  for (const char* gone : {"GONE.TXT", "FTMP11.TMP"}) EXPECT_FALSE(fs::exists(folder_ / gone)) << gone;
}

}  // namespace
}  // namespace runtime_test
