// Inputs are read whole within a limit; outputs appear whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "files/files.h"

namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("files_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  fs::path dir_;
};

TEST_F(Files, InputsAreReadWholeWithinTheLimit) {
  std::ofstream(dir_ / "SIX") << "abcdef";
  using Fault = files::Input::Fault;
  struct Case {
    fs::path path;
    std::size_t limit;
    std::string error;  // "" when the read succeeds
    Fault fault;
  };
  for (const Case& c : {Case{dir_ / "SIX", 6, "", Fault::kNone},
                        Case{dir_ / "SIX", 5, " is larger than the 5 bytes", Fault::kTooLarge},
                        Case{dir_, 100, ": is a directory", Fault::kDirectory},
                        Case{dir_ / "NONE", 100, ": No such file or directory", Fault::kOpen},
                        Case{"/dev/zero", 100000, "/dev/zero is larger than the 100000 bytes", Fault::kTooLarge}}) {
    const files::Input input = files::read_input(c.path, c.limit);
    EXPECT_EQ(input.fault, c.fault) << c.path;
    if (c.error.empty()) {
      EXPECT_TRUE(input.ok()) << input.error;
      EXPECT_EQ(input.text(), "abcdef");
    } else {
      EXPECT_NE(input.error.find(c.error), std::string::npos) << input.error;
      EXPECT_TRUE(input.bytes.empty());
    }
  }
}

TEST_F(Files, AnOutputReplacesItsTargetOnlyWhenCommitted) {
  std::ofstream(dir_ / "OUT") << "old";
  {
    files::Output output(dir_ / "OUT");
    ASSERT_TRUE(output.ok()) << output.error();
    output.write(std::string_view("new"));
    EXPECT_EQ(read(dir_ / "OUT"), "old");
    EXPECT_EQ(entries(), 2u);  // the target and one temporary file beside it
  }
  EXPECT_EQ(read(dir_ / "OUT"), "old");  // not committed: the temporary file is gone
  EXPECT_EQ(entries(), 1u);

  EXPECT_EQ(files::write_file(dir_ / "OUT", std::string_view("new")), "");
  EXPECT_EQ(read(dir_ / "OUT"), "new");
  EXPECT_EQ(entries(), 1u);
  struct stat info {};
  ASSERT_EQ(::stat((dir_ / "OUT").c_str(), &info), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);  // as any new file, not private to its writer
}

TEST_F(Files, TargetsThatAreNoRegularFileAreRefused) {
  fs::create_directory(dir_ / "FOLDER");
  fs::create_symlink(dir_ / "ELSEWHERE", dir_ / "LINK");
  for (const fs::path& target : {fs::path("/dev/null"), dir_ / "FOLDER", dir_ / "LINK"}) {
    EXPECT_EQ(files::write_file(target, std::string_view("x")),
              "cannot write " + target.string() + ": not a regular file");
  }
  EXPECT_FALSE(fs::exists(dir_ / "ELSEWHERE"));
  EXPECT_EQ(entries(), 2u);
  EXPECT_NE(files::write_file(dir_ / "NO" / "OUT", std::string_view("x")).find("cannot write"),
            std::string::npos);
}

}  // namespace
