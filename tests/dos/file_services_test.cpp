// The INT 21h file services as DOS programs use them, in a scratch folder mapped as C:.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "guest.h"

namespace dos {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class FileServices : public ::testing::Test {
 protected:
  void SetUp() override {
    base = fs::temp_directory_path() /
           ("file_services_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    folder = base / "c";
    fs::create_directories(folder);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(base, ignored);
  }

  // Runs `name` from the programs' folder with `folder` mapped as C:.
  std::unique_ptr<test::Guest> run(const std::string& name, bool writable = true,
                                   const std::string& tail = {}) {
    return test::run_program(name, tail, -1, 1'000'000, [&](Options& options) {
      options.program_directory = folder;
      options.directory_writable = writable;
    });
  }

  fs::path base, folder;
};

void expect_ended(const test::Guest& g) {
  ASSERT_TRUE(g.child) << g.child.error;
  ASSERT_EQ(g.result.reason, StopReason::kChildExited) << describe(g.result);
  EXPECT_EQ(g.result.exit_status, 0);
}

TEST_F(FileServices, HandlesCreateWriteSeekReadAndCloseAsDosDoes) {
  put(folder / "DATA2.TXT", "abc");
  const auto g = run("FILES.EXE");
  expect_ended(*g);
  EXPECT_EQ(g->out,
            "CREATE 0 0005 0000\r\n"
            "WRITE 0 000B 0005\r\n"
            "START 0 0000 0000\r\n"
            "READ 0 000B 0005\r\n"
            "LINE 1\r\n\x1AZ" + std::string(1, '\0') + "\r\n"
            "EOF 0 0000 0005\r\n"
            "PAST 0 1000 0000\r\n"
            "PASTREAD 0 0000 0005\r\n"
            "EXTEND 0 0001 0005\r\n"
            "END 0 1001 0000\r\n"
            "BACK 0 0FFF 0000\r\n"
            "BEFORE 0 0FFF FFFF\r\n"
            "BADSEEK 1 0001 0000\r\n"
            "CLOSE 0\r\n"
            "CLOSE 1 0006 0005\r\n"
            "OPEN 0 0005 0005\r\n"
            "WRITERO 1 0005 0005\r\n"
            "CLOSE 0\r\n"
            "OPENWO 0 0005 0005\r\n"
            "READWO 1 0005 0005\r\n"
            "CLOSE 0\r\n"
            "BADMODE 1 000C 0005\r\n"
            "BADMODE 1 000C 0005\r\n"
            "BADMODE 1 000C 0005\r\n"
            "MISSING 1 0002 0005\r\n"
            "NODIR 1 0003 0005\r\n"
            "EMPTY 0 0005 0005\r\n"
            "END2 0 0000 0000\r\n"
            "TO5 0 0005 0000\r\n"
            "ZERO 0 0000 0005\r\n"
            "END3 0 0005 0000\r\n"
            "CLOSE 0\r\n"
            "DELETE 0 4105 0005\r\n"
            "DELETE 1 0002 0005\r\n"
            "CON 0 0005 0005\r\n"
            "TO CON\r\n"
            "CLOSE 0\r\n"
            "NUL 0 000B 0005\r\n"
            "NULREAD 0 0000 0005\r\n"
            "CLOSE 0\r\n");
  // The bytes as written, the gap as zeros; nothing translated.
  EXPECT_EQ(slurp(folder / "DATA.TXT"),
            std::string("LINE 1\r\n\x1AZ\0", 11) + std::string(0x1000 - 11, '\0') + "L");
  EXPECT_FALSE(fs::exists(folder / "DATA2.TXT"));
  EXPECT_TRUE(g->diagnostics.empty());
}

}  // namespace
}  // namespace dos
