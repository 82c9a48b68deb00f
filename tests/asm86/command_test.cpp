// asm86 as a user runs it: files written, listing, exit status, messages.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "toolchain/omf/omf.h"

namespace {

namespace fs = std::filesystem;

class Command : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("asm86_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void put(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  int run(const std::string& arguments) {
    std::string command = "cd '" + dir_.string() + "' && '" ASM86_PATH "' " + arguments +
                          " > stdout.txt 2> stderr.txt";
    int status = std::system(command.c_str());
    out = read("stdout.txt");
    errors = read("stderr.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
  std::string out, errors;
};

const char* const kProgram =
    "CODE SEGMENT PUBLIC 'CODE'\r\n"
    "ASSUME CS:CODE\r\n"
    "start: MOV AX, 4C00h\r\n"
    "       INT 21h\r\n"
    "CODE ENDS\r\n"
    "END start\r\n";

TEST_F(Command, WritesTheObjectNextToTheSource) {
  put("HELLO.ASM", kProgram);
  ASSERT_EQ(run("HELLO.ASM"), 0) << errors;
  EXPECT_TRUE(errors.empty());
  std::string object = read("HELLO.OBJ");
  ASSERT_FALSE(object.empty());
  auto module = toolchain::omf::read_object(
      std::span(reinterpret_cast<const std::uint8_t*>(object.data()), object.size()), "HELLO.OBJ");
  ASSERT_EQ(module.data.size(), 1u);
  EXPECT_EQ(module.data[0].bytes, (std::vector<std::uint8_t>{0xB8, 0x00, 0x4C, 0xCD, 0x21}));
  EXPECT_TRUE(module.start.has_value());
  EXPECT_FALSE(fs::exists(dir_ / "HELLO.LST"));
}

TEST_F(Command, OutputNameAndListing) {
  put("prog.asm", kProgram);
  ASSERT_EQ(run("-l -o out/p.obj prog.asm"), 1);  // the folder does not exist
  EXPECT_NE(errors.find("cannot write out/p.obj"), std::string::npos) << errors;
  fs::create_directories(dir_ / "out");
  ASSERT_EQ(run("-l -o out/p.obj prog.asm"), 0) << errors;
  EXPECT_TRUE(fs::exists(dir_ / "out/p.obj"));
  std::string listing = read("prog.lst");
  EXPECT_NE(listing.find("0000  B8 00 4C           start: MOV AX, 4C00h\r\n"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("0003  CD 21                     INT 21h\r\n"), std::string::npos);
  EXPECT_NE(listing.find("start                           NEAR    0000  CODE"), std::string::npos)
      << listing;

  // Without -o the object, like the listing, goes into the current folder.
  fs::create_directories(dir_ / "src");
  put("src/other.asm", kProgram);
  ASSERT_EQ(run("-l src/other.asm"), 0) << errors;
  for (const char* name : {"other.obj", "other.lst"}) {
    EXPECT_TRUE(fs::exists(dir_ / name)) << name;
    EXPECT_FALSE(fs::exists(dir_ / "src" / name)) << name;
  }
}

TEST_F(Command, ErrorsGoToStandardErrorAndNoObjectIsWritten) {
  put("bad.asm", "CODE SEGMENT\nMOV AX, missing\nMOV BL, AX\nCODE ENDS\nEND\n");
  put("bad.obj", "stale");
  EXPECT_EQ(run("-l bad.asm"), 1);
  EXPECT_EQ(errors,
            "bad.asm(2,9): error: undefined symbol missing\n"
            "MOV AX, missing\n"
            "        ^\n"
            "bad.asm(3,1): error: invalid operands for MOV\n"
            "MOV BL, AX\n"
            "^\n"
            "asm86: 2 errors; no object written\n");
  EXPECT_EQ(read("bad.obj"), "stale");  // left as it was, not half written
  // The listing shows each error under its line.
  EXPECT_NE(read("bad.lst").find("MOV BL, AX\r\n*** error: invalid operands for MOV\r\n"),
            std::string::npos);
}

TEST_F(Command, UsageAndBadArguments) {
  EXPECT_EQ(run("--help"), 0);
  EXPECT_NE(out.find("usage: asm86 [-l] [-W0|-W1|-W2] [-I DIR]... [-o OUT.OBJ] SOURCE.ASM"), std::string::npos);
  EXPECT_EQ(run(""), 2);
  EXPECT_NE(errors.find("usage:"), std::string::npos);
  EXPECT_EQ(run("-x a.asm"), 2);
  EXPECT_EQ(run("a.asm b.asm"), 2);
  EXPECT_EQ(run("missing.asm"), 1);
  EXPECT_EQ(errors, "asm86: cannot read missing.asm: No such file or directory\n");
}

TEST_F(Command, IncludeFilesAreFoundThroughEachDashI) {
  fs::create_directories(dir_ / "first");
  fs::create_directories(dir_ / "second");
  put("second/EXIT.INC", "MOV AX, 4C00h\r\nINT 21h\r\n");
  put("first/BAD.INC", "INT\r\n");
  put("prog.asm",
      "CODE SEGMENT PUBLIC 'CODE'\r\nASSUME CS:CODE\r\nstart:\r\n INCLUDE EXIT.INC\r\n"
      "INCLUDE BAD.INC\r\nCODE ENDS\r\nEND start\r\n");
  ASSERT_EQ(run("-I first -Isecond prog.asm"), 1);
  EXPECT_EQ(errors,
            "first/BAD.INC(1,1): error: invalid operands for INT\nINT\n^\n"
            "prog.asm(5): note: in the file included here\nasm86: 1 error; no object written\n");
  put("first/BAD.INC", "");
  ASSERT_EQ(run("-I first -I second prog.asm"), 0) << errors;
  ASSERT_EQ(run("-I first prog.asm"), 1);
  EXPECT_NE(errors.find("prog.asm(4,10): error: cannot find include file EXIT.INC"), std::string::npos) << errors;
  EXPECT_EQ(run("-I"), 2);
}

TEST_F(Command, WarningsGoToStandardErrorByLevelAndTheObjectIsWritten) {
  put("w.asm", "CODE SEGMENT BYTE PUBLIC 'CODE'\r\nDB -200\r\nEVEN\r\nCODE ENDS\r\nEND\r\n");
  const std::string truncated = "w.asm(2,4): warning: value -200 is kept as the byte 38h\nDB -200\n   ^\n";
  const std::string aligned =
      "w.asm(3,1): warning: segment CODE is aligned to 1 byte when linked: an alignment to 2 holds only "
      "within it\nEVEN\n^\n";
  struct {
    const char* option;
    std::string errors;
  } const cases[] = {{"-W0", ""}, {"", truncated}, {"-W1", truncated}, {"-W2", truncated + aligned}};
  for (const auto& c : cases) {
    fs::remove(dir_ / "w.obj");
    ASSERT_EQ(run(std::string(c.option) + " w.asm"), 0) << c.option << errors;
    EXPECT_EQ(errors, c.errors) << c.option;
    EXPECT_TRUE(fs::exists(dir_ / "w.obj")) << c.option;
  }
  EXPECT_EQ(run("-W3 w.asm"), 2);
}

}  // namespace
