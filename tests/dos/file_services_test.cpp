// The INT 21h file services as DOS programs use them, in a scratch folder mapped as C:.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

TEST_F(FileServices, TwentyHandlesAProgramTwentyFilesInAllAndDuplicatesShareOneFile) {
  put(folder / "DATA.TXT", "x");
  const auto g = run("LIMITS.EXE");
  expect_ended(*g);
  EXPECT_EQ(g->out,
            "LAST 0 0013 0013\r\n"
            "FULL 1 0004 0013\r\n"
            "DUPFULL 1 0004 0005\r\n"
            "SFT 0 0000 0004\r\n"
            "SFT 0 0003 0004\r\n"
            "SFT 1 0004 0004\r\n"
            "DUP 0 0000 0001\r\n"
            "CREATE 0 0003 0001\r\n"
            "RESTORE 0\r\n"
            "BADFORCE 1 0006 0001\r\n"
            "DUPCLOSED 1 0006 0004\r\n");
  EXPECT_EQ(slurp(folder / "OUT.TXT"), "INTO THE FILE\r\nAND BY 09H\r\n");
}

TEST_F(FileServices, AChildInheritsTheHandlesNotMarkedPrivate) {
  fs::copy_file(test::programs_dir() / "HEIR.EXE", folder / "HEIR.EXE");
  const auto g = run("INHERIT.EXE");
  expect_ended(*g);
  EXPECT_EQ(g->out,
            "CREATE 0 0005 1000\r\n"
            "PRIVATE 0 0006 1000\r\n"
            "CHILD5 0 000A 0005\r\n"
            "CHILD6 1 0006 0006\r\n"
            "AFTER 0 000A 0005\r\n"
            "PARENT 0 000B 0005\r\n");
  EXPECT_EQ(slurp(folder / "SHARED.TXT"), "FROM CHILDFROM PARENT");
}

TEST_F(FileServices, FoldersAttributesDatesSearchesAndSharing) {
  put(folder / "lower.txt", "abc");
  put(folder / "not-8.3-name.text", "invisible");
  const auto g = run("FOLDERS.EXE");
  expect_ended(*g);
  EXPECT_EQ(g->out,
            "MKDIR 0 39A7 0000\r\n"
            "MKDIR 1 0005 0000\r\n"
            "CHDIR 0\r\n"
            "CWD 0 0100 0000\r\nSUB\r\n"
            "CREATE 0 0005 0005\r\n"
            "RMCUR 1 0010 0005\r\n"
            "UP 0\r\n"
            "CWD 0 0100 0005\r\n\r\n"
            "BADCD 1 0003 0005\r\n"
            "BADDRIVE 1 000F 0005\r\n"
            "RMFULL 1 0005 0005\r\n"
            "ATTR 0 0020 0005\r\n"
            "ATTR 0 0010 0005\r\n"
            "SETRO 0\r\n"
            "ATTR 0 0021 0005\r\n"
            "OPENRO 1 0005 0005\r\n"
            "DELRO 1 0005 0005\r\n"
            "SETRW 0\r\n"
            "BADATTR 1 0005 0005\r\n"
            "RENAME 0\r\n"
            "MOVE 0\r\n"
            "GONE 1 0002 0005\r\n"
            "NEWFILE 1 0050 0005\r\n"
            "NEWFILE 0 0005 0005\r\n"
            "SETDATE 0\r\n"
            "GETDATE 0 645C 2A43\r\n"
            "DTA 0 2F5C 016C\r\n"
            "FIND 0\r\nFRESH.TXT\r\n"
            "FIND 0\r\nLOWER.TXT\r\n"
            "FIND 0\r\nMOVED.TXT\r\n"
            "FIND 1 0012 0000\r\n"
            "FINDDIR 0\r\nFRESH.TXT\r\n"
            "FINDDIR 0\r\nLOWER.TXT\r\n"
            "FINDDIR 0\r\nMOVED.TXT\r\n"
            "FINDDIR 0\r\nSUB\r\n"
            "FINDDIR 1 0012 0000\r\n"
            "FINDSUB 0\r\n.\r\n"
            "FINDSUB 0\r\n..\r\n"
            "FINDSUB 1 0012 0000\r\n"
            "NOMATCH 1 0012 0000\r\n"
            "NOPATH 1 0003 0000\r\n"
            "DRIVE 0 0002 0000\r\n"
            "SELECT 0 0005 0000\r\n"
            "SHARE 0 0005 0000\r\n"
            "SHARE 1 0020 0005\r\n"
            "SHARE 0 0005 0005\r\n"
            "SHARE 0 0006 0005\r\n"
            "SHARE 1 0020 0005\r\n");
  // What the host sees: the file moved out of SUB, and not left read-only.
  EXPECT_TRUE(fs::is_empty(folder / "SUB"));
  EXPECT_TRUE(fs::exists(folder / "MOVED.TXT"));
  EXPECT_NE(fs::status(folder / "MOVED.TXT").permissions() & fs::perms::owner_write,
            fs::perms::none);
}

// Standard input is the console's: bytes as they come, Ctrl-Z and CR LF untouched, then
// 0 bytes at its end.
TEST_F(FileServices, StandardInputGivesItsBytesUntranslated) {
  const std::string input = "one\r\ntwo\x1A three four five six\n";
  std::size_t given = 0;
  const auto g = test::run_program("ECHO.EXE", {}, -1, 1'000'000, [&](Options& options) {
    options.standard_input = [&](std::span<std::uint8_t> buffer) {
      const std::size_t n = std::min({buffer.size(), input.size() - given, std::size_t{10}});
      std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(given), n, buffer.begin());
      given += n;
      return n;
    };
  });
  expect_ended(*g);
  EXPECT_EQ(g->out, "[one\r\ntwo\x1A ][three four][ five six\n]");
}

// Every name below tries to reach, change or replace something outside the folder, or a
// host object that is no file; none may succeed, and nothing outside may change.
TEST_F(FileServices, HostileNamesStayInsideTheFolder) {
  put(base / "secret.txt", "secret");
  put(base / "hard.txt", "hard");
  fs::create_directories(base / "outdir");
  put(base / "outdir" / "inner.txt", "inner");
  put(folder / "DATA.TXT", "data");
  put(folder / "lower.txt", "lower");
  fs::create_directories(folder / "SUB");
  fs::create_symlink("../secret.txt", folder / "LINKOUT.TXT");
  fs::create_directory_symlink("../outdir", folder / "LINKDIR");
  fs::create_symlink("DATA.TXT", folder / "LINKIN.TXT");
  fs::create_symlink("../created.txt", folder / "DANGLE.TXT");
  fs::create_hard_link(base / "hard.txt", folder / "HARD.TXT");
  ASSERT_EQ(::mkfifo((folder / "FIFO").c_str(), 0600), 0);

  const struct {
    std::string tail;
    const char* answer;  // letter, carry, AX
  } cases[] = {
      {"O ..\\SECRET.TXT", "O 1 0005"},
      {"O \\..\\SECRET.TXT", "O 1 0005"},
      {"O SUB\\..\\..\\SECRET.TXT", "O 1 0005"},
      {"O C:..\\SECRET.TXT", "O 1 0005"},
      {"O /etc/passwd", "O 1 0003"},
      {"O " + (base / "secret.txt").string(), "O 1 0003"},
      {"O D:\\DATA.TXT", "O 1 0003"},
      {"O LINKOUT.TXT", "O 1 0005"},
      {"O LINKDIR\\INNER.TXT", "O 1 0005"},
      {"O DANGLE.TXT", "O 1 0005"},
      {"O FIFO", "O 1 0005"},
      {"O SUB", "O 1 0005"},
      {"O A*.TXT", "O 1 0003"},
      {"O BAD|NAME", "O 1 0003"},
      {"O LINKIN.TXT", "O 0 0005"},  // a link that stays inside is followed for reading
      {"O LOWER.TXT", "O 0 0005"},
      {"O HARD.TXT", "O 0 0005"},
      {"W LINKOUT.TXT", "W 1 0005"},
      {"W LINKIN.TXT", "W 1 0005"},  // writing never goes through a link
      {"W HARD.TXT", "W 1 0005"},    // nor into a file that has a name outside
      {"C LINKOUT.TXT", "C 1 0005"},
      {"C DANGLE.TXT", "C 1 0005"},
      {"X LINKOUT.TXT", "X 1 0050"},
      {"C LINKDIR\\NEW.TXT", "C 1 0005"},
      {"C ..\\NEW.TXT", "C 1 0005"},
      {"C HARD.TXT", "C 1 0005"},
      {"D LINKOUT.TXT", "D 1 0005"},
      {"D HARD.TXT", "D 0 4100"},  // only the name inside goes
      {"M ..\\NEWDIR", "M 1 0005"},
      {"R LINKDIR", "R 1 0003"},
      {"A LINKOUT.TXT", "A 1 0005"},
      {"N DATA.TXT ..\\MOVED.TXT", "N 1 0005"},
      {"N DATA.TXT LINKDIR\\MOVED.TXT", "N 1 0005"},
      {"N LINKOUT.TXT MOVED.TXT", "N 1 0005"},
      {"N DATA.TXT LINKIN.TXT", "N 1 0005"},  // never over an existing name
      {"C NUL", "C 0 0005"},                  // devices, not files
      {"C SUB\\CON.TXT", "C 0 0005"},
      {"C VERYLONGNAME.TEXT", "C 0 0005"},    // cut to 8.3, as MS-DOS cuts it
  };
  for (const auto& c : cases) {
    const auto g = run("OPENER.EXE", true, c.tail);
    ASSERT_TRUE(g->child) << g->child.error;
    EXPECT_EQ(g->result.reason, StopReason::kChildExited) << c.tail << ": " << describe(g->result);
    EXPECT_EQ(g->out.substr(0, 8), c.answer) << c.tail << ": " << g->out;
  }
  EXPECT_EQ(slurp(base / "secret.txt"), "secret");
  EXPECT_EQ(slurp(base / "hard.txt"), "hard");
  EXPECT_EQ(slurp(folder / "DATA.TXT"), "data");
  for (const char* name : {"created.txt", "NEW.TXT", "NEWDIR", "MOVED.TXT"}) {
    EXPECT_FALSE(fs::exists(base / name)) << name;
  }
  EXPECT_FALSE(fs::exists(base / "outdir" / "NEW.TXT"));
  EXPECT_FALSE(fs::exists(base / "outdir" / "MOVED.TXT"));
  EXPECT_FALSE(fs::exists(folder / "NUL"));
  EXPECT_FALSE(fs::exists(folder / "SUB" / "CON.TXT"));
  EXPECT_TRUE(fs::is_symlink(folder / "LINKOUT.TXT"));
  EXPECT_TRUE(fs::exists(folder / "VERYLONG.TEX"));
}

TEST_F(FileServices, AReadOnlyFolderRefusesEveryChange) {
  put(folder / "DATA.TXT", "data");
  fs::create_directories(folder / "SUB");
  const struct {
    const char* tail;
    const char* answer;
  } cases[] = {
      {"O DATA.TXT", "O 0 0005"}, {"W DATA.TXT", "W 1 0005"}, {"C DATA.TXT", "C 1 0005"},
      {"C NEW.TXT", "C 1 0005"},  {"X NEW.TXT", "X 1 0005"},  {"D DATA.TXT", "D 1 0005"},
      {"M NEWDIR", "M 1 0005"},   {"R SUB", "R 1 0005"},      {"N DATA.TXT B.TXT", "N 1 0005"},
  };
  for (const auto& c : cases) {
    const auto g = run("OPENER.EXE", false, c.tail);
    ASSERT_TRUE(g->child) << g->child.error;
    EXPECT_EQ(g->out.substr(0, 8), c.answer) << c.tail << ": " << g->out;
    if (c.answer[2] == '1') {
      ASSERT_EQ(g->diagnostics.size(), 1u) << c.tail;
      EXPECT_NE(g->diagnostics[0].find("mapped read-only"), std::string::npos) << g->diagnostics[0];
    }
  }
  EXPECT_EQ(slurp(folder / "DATA.TXT"), "data");
  EXPECT_TRUE(fs::is_directory(folder / "SUB"));
  EXPECT_FALSE(fs::exists(folder / "NEW.TXT"));
  EXPECT_FALSE(fs::exists(folder / "B.TXT"));

  // Refused reading and writing, then opened for reading: a question answered, no change
  // refused, so nothing to report.
  const auto probe = run("OPENER.EXE", false, "P DATA.TXT");
  ASSERT_TRUE(probe->child) << probe->child.error;
  EXPECT_EQ(probe->out.substr(0, 4), "P 0 ") << probe->out;
  EXPECT_TRUE(probe->diagnostics.empty()) << probe->diagnostics[0];
}

}  // namespace
}  // namespace dos
