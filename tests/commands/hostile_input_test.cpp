// Every command meets inputs that are no source, object or program at all: each gets a
// message that says what is wrong, a non-zero status, in bounded time, and leaves no
// output file behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("command_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "DIR");
    put("EMPTY", "");
    put("EMPTY.COM", "");
    put("F2.F", "* a FORTRAN source, no object\n      END\n");
    put("BINARY", std::string("\x7F\x45\x4C\x46\x00\x01\xFF\xFE\x80\x00", 10));
    put("LONGLINE", std::string(1 << 20, 'A') + "\n");
    // LIDATA: 65535 repeats of an empty block, nested: nothing to copy, much to count.
    put("LIDATA.OBJ", omf_object());
  }
  void TearDown() override { fs::remove_all(dir_); }

  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // A module with one segment and an LIDATA record whose blocks repeat an empty block.
  static std::string omf_object() {
    std::string out;
    auto record = [&](unsigned char type, std::string payload) {
      const std::size_t length = payload.size() + 1;
      std::string r;
      r += static_cast<char>(type);
      r += static_cast<char>(length & 0xFF);
      r += static_cast<char>(length >> 8);
      r += payload;
      r += '\0';  // checksum 0: not checked
      out += r;
    };
    record(0x80, std::string("\x01M", 2));                              // THEADR "M"
    record(0x96, std::string("\x00\x04_BSS", 6));                       // LNAMES "", "_BSS"
    record(0x98, std::string("\x48\x00\x10\x02\x01\x01", 6));           // SEGDEF 1000h bytes
    std::string lidata("\x01\x00\x00", 3);                              // segment 1, offset 0
    for (int level = 0; level < 8; ++level) lidata += std::string("\xFF\xFF\x01\x00", 4);
    lidata += std::string("\xFF\xFF\x00\x00\x00", 5);                   // the empty leaf
    record(0xA2, lidata);
    record(0x8A, std::string("\x00", 1));                               // MODEND
    return out;
  }
  // Runs `command` in the test folder: its exit status; stderr in `errors`.
  int run(const std::string& command) {
    const fs::path err = dir_.parent_path() / (dir_.filename().string() + ".err");
    const int status =
        std::system(("cd '" + dir_.string() + "' && " + command + " >/dev/null 2>'" + err.string() + "'").c_str());
    std::ifstream in(err);
    errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }

  fs::path dir_;
  std::string errors;
};

TEST_F(HostileInput, EachCommandRefusesWithAMessageAndWritesNothing) {
  struct Case {
    std::string command;
    std::string message;  // a part of what stderr must say
    int status = 1;
  };
  const std::string asm86 = ASM86_PATH, link86 = LINK86_PATH;
  const std::string omfdump = OMFDUMP_PATH, run86 = RUN86_PATH, bridgegen = BRIDGEGEN_PATH;
  const std::vector<Case> cases = {
      {asm86 + " DIR", "asm86: cannot read DIR: is a directory"},
      {asm86 + " /dev/zero -o OUT.OBJ", "/dev/zero is larger than the 8388608 bytes"},
      {asm86 + " BINARY", "unexpected character '\\x7F'"},
      {asm86 + " LONGLINE", "LONGLINE(1,1): error"},
      {asm86 + " EMPTY", "END is missing"},
      {link86 + " -o X.EXE DIR", "link86: error: cannot read DIR: is a directory"},
      {link86 + " -o X.EXE /dev/zero", "/dev/zero is larger than the 16777216 bytes"},
      {link86 + " -o X.EXE EMPTY", "EMPTY: error:"},
      {link86 + " -o X.EXE BINARY", "BINARY: error: not an OMF object module"},
      {omfdump + " DIR", "omfdump: cannot read DIR: is a directory"},
      {omfdump + " /dev/zero", "/dev/zero is larger than the 16777216 bytes"},
      {omfdump + " BINARY", "BINARY: record at 0000h (type 7Fh): length runs past the end"},
      {omfdump + " F2.F", "F2.F: record at 0000h (type 2Ah): length runs past the end of the file"},
      {omfdump + " LIDATA.OBJ F2.F", "F2.F: record at 0000h (type 2Ah)"},  // one bad file of two
      {omfdump, "usage: omfdump", 2},
      {run86 + " DIR", "run86: cannot read DIR: is a directory"},
      {run86 + " /dev/zero", "/dev/zero is larger than the 4194304 bytes"},
      {run86 + " EMPTY", "run86: EMPTY: not an MS-DOS program (no MZ header, and not a .COM file)"},
      {run86 + " EMPTY.COM", "empty program file"},
      {run86 + " F2.F", "run86: F2.F: not an MS-DOS program"},
      // bridgegen ends with status 0 once past its usage line; its messages say the rest.
      {bridgegen + " DIR", "COULD NOT READ DIR", 0},
      {bridgegen + " /dev/zero", "UNSUPPORTED KEYWORD", 0},
      {bridgegen + " BINARY", "UNSUPPORTED KEYWORD", 0},
  };
  const std::set<std::string> before = listing();
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.command), c.status) << c.command << "\n" << errors;
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.command << "\n" << errors;
    EXPECT_EQ(listing(), before) << c.command;
  }
}

TEST_F(HostileInput, EachCommandShowsItsUsageAndVersion) {
  const std::string out = (dir_.parent_path() / (dir_.filename().string() + ".out")).string();
  auto stdout_of = [&](const std::string& command, int& status) {
    const int raw = std::system((command + " >'" + out + "' 2>/dev/null").c_str());
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(out);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(out);
    return text;
  };
  const struct {
    const char* name;
    std::string path;
  } commands[] = {{"asm86", ASM86_PATH},     {"link86", LINK86_PATH},
                  {"omfdump", OMFDUMP_PATH}, {"run86", RUN86_PATH},
                  {"fortran86", FORTRAN86_PATH}};
  for (const auto& c : commands) {
    int status = -1;
    const std::string help = stdout_of(c.path + " --help", status);
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_TRUE(help.starts_with(std::string("usage: ") + c.name + " ")) << help;
    EXPECT_NE(help.find("--version"), std::string::npos) << help;
    const std::string version = stdout_of(c.path + " --version", status);
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_TRUE(version.starts_with(std::string(c.name) + " 1.0")) << version;
    EXPECT_TRUE(version.ends_with("\n")) << version;
  }
}

TEST_F(HostileInput, AnObjectThatRepeatsNothingManyTimesLinksAtOnce) {
  // 65535^8 repeats of an empty block: the linker must not count them one by one.
  EXPECT_EQ(run(std::string(LINK86_PATH) + " -o L.EXE LIDATA.OBJ"), 0) << errors;
  EXPECT_TRUE(fs::exists(dir_ / "L.EXE"));
  EXPECT_EQ(run(std::string(OMFDUMP_PATH) + " LIDATA.OBJ"), 0) << errors;
}

TEST_F(HostileInput, OutputsThatAreNoRegularFileAreRefusedAndLeftAlone) {
  put("OK.ASM", "CODE SEGMENT\nRET\nCODE ENDS\nEND\n");
  fs::create_directory(dir_ / "TAKEN.OBJ");
  fs::create_symlink("/dev/null", dir_ / "LINK.OBJ");
  for (const char* output : {"/dev/null", "TAKEN.OBJ", "LINK.OBJ"}) {
    EXPECT_EQ(run(std::string(ASM86_PATH) + " -o " + output + " OK.ASM"), 1) << output;
    EXPECT_NE(errors.find(std::string("asm86: cannot write ") + output + ": not a regular file"), std::string::npos)
        << errors;
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "TAKEN.OBJ"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "LINK.OBJ"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  // A file that has the name a temporary file once had is neither used nor destroyed.
  put("OUT.OBJ.tmp", "keep");
  fs::create_symlink("OK.ASM", dir_ / "OK.OBJ.tmp");
  ASSERT_EQ(run(std::string(ASM86_PATH) + " -o OUT.OBJ OK.ASM"), 0) << errors;
  ASSERT_EQ(run(std::string(ASM86_PATH) + " OK.ASM"), 0) << errors;
  std::ifstream kept(dir_ / "OUT.OBJ.tmp");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "keep");
  std::ifstream source(dir_ / "OK.ASM");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>()),
            "CODE SEGMENT\nRET\nCODE ENDS\nEND\n");
  EXPECT_TRUE(fs::is_regular_file(dir_ / "OUT.OBJ"));

  EXPECT_EQ(run(std::string(LINK86_PATH) + " -o /dev/null OUT.OBJ"), 1);
  EXPECT_NE(errors.find("link86: error: cannot write /dev/null: not a regular file"), std::string::npos)
      << errors;

  put("OK.F", "      SUBROUTINE OK\n      END\n");
  for (const char* output : {"/dev/null", "TAKEN.OBJ", "LINK.OBJ"}) {
    EXPECT_EQ(run(std::string(FORTRAN86_PATH) + " -c -o " + output + " OK.F"), 1) << output;
    EXPECT_NE(errors.find(std::string("fortran86: cannot write ") + output + ": not a regular file"),
              std::string::npos)
        << errors;
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "TAKEN.OBJ"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "LINK.OBJ"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(HostileInput, AFailedWriteToStandardOutputEndsWithStatusOne) {
  put("OK.ASM", "CODE SEGMENT\nRET\nCODE ENDS\nEND\n");
  ASSERT_EQ(run(std::string(ASM86_PATH) + " OK.ASM"), 0) << errors;
  // mov ah,9 / mov dx,010Ch / int 21h / mov ax,4C00h / int 21h / "hi$"
  put("HI.COM", std::string("\xB4\x09\xBA\x0C\x01\xCD\x21\xB8\x00\x4C\xCD\x21hi$", 15));
  ASSERT_EQ(run(std::string(RUN86_PATH) + " HI.COM"), 0) << errors;
  for (const std::string& command : {std::string(OMFDUMP_PATH) + " OK.OBJ", std::string(RUN86_PATH) + " HI.COM"}) {
    const int status =
        std::system(("cd '" + dir_.string() + "' && " + command + " >/dev/full 2>/dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << command;
  }
}

}  // namespace
