// link86 as a user runs it, and with objects that NASM writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "program.h"

namespace toolchain {
namespace {

using namespace toolchain::testing;
namespace fs = std::filesystem;

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("link86_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return dir_ / name;
  }
  std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Runs a command line in the test folder; its exit status, stderr in `errors`.
  int run(const std::string& command) {
    const std::string full = "cd '" + dir_.string() + "' && " + command + " 2> stderr.txt";
    const int status = std::system(full.c_str());
    errors = read(dir_ / "stderr.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
  std::string errors;
};

ObjectModule far_routine_module() {
  ObjectModule m;
  m.name = "farsub";
  m.segments = {segment("FAR_TEXT", "CODE", Align::kParagraph, Combine::kPublic, 1),
                segment("_DATA", "DATA", Align::kWord, Combine::kPublic, 2)};
  m.groups = {{"DGROUP", {1}}};
  m.externs = {{"VALUE", false}};
  m.publics = {public_symbol("FARSUB", 0, 0)};
  m.data = {
      data(0, 0, {0xCB}),  // retf
      data(1, 0, {0, 0},   // dw VALUE, relative to DGROUP
           {fixup(0, FixupLocation::kOffset, TargetKind::kExternal, 0, FrameKind::kGroup, 0)})};
  return m;
}

TEST_F(ToolTest, WritesExeAndMapWithDosLineEnds) {
  ObjectModule main;
  main.name = "prog";
  main.segments = {segment("_TEXT", "CODE", Align::kParagraph, Combine::kPublic, 1)};
  main.data = {data(0, 0, {0xCB})};
  main.start = StartAddress{};
  put("prog.obj", write_object(main));
  ASSERT_EQ(run(std::string(LINK86_PATH) + " /map prog.obj"), 0) << errors;
  EXPECT_NE(errors.find("link86: warning: no stack segment"), std::string::npos);
  const std::string exe = read(dir_ / "prog.exe");  // in the case of prog.obj
  ASSERT_GE(exe.size(), 0x21u);
  EXPECT_EQ(exe.substr(0, 2), "MZ");
  const std::string map = read(dir_ / "prog.map");
  EXPECT_NE(map.find(" _TEXT                  CODE\r\n"), std::string::npos) << map;
  EXPECT_NE(map.find("Program entry point at 0000:0000\r\n"), std::string::npos) << map;

  ASSERT_EQ(run(std::string(LINK86_PATH) + " -m -o named.exe prog.obj"), 0) << errors;
  EXPECT_TRUE(fs::exists(dir_ / "named.exe"));
  EXPECT_TRUE(fs::exists(dir_ / "named.map"));

  put("LOUD.OBJ", write_object(main));
  ASSERT_EQ(run(std::string(LINK86_PATH) + " -m LOUD.OBJ"), 0) << errors;
  EXPECT_TRUE(fs::exists(dir_ / "LOUD.EXE"));
  EXPECT_TRUE(fs::exists(dir_ / "LOUD.MAP"));

  // The default output goes into the current folder, not the object's.
  fs::create_directories(dir_ / "lib");
  put("lib/part.obj", write_object(main));
  ASSERT_EQ(run(std::string(LINK86_PATH) + " lib/part.obj"), 0) << errors;
  EXPECT_TRUE(fs::exists(dir_ / "part.exe"));
  EXPECT_FALSE(fs::exists(dir_ / "lib" / "part.exe"));
}

TEST_F(ToolTest, ErrorsWriteNothingAndExitNonZero) {
  ObjectModule user = far_routine_module();  // needs VALUE, which nobody defines
  put("user.obj", write_object(user));
  put("broken.obj", {0x80, 0x02, 0x00, 0x00});  // THEADR cut short
  EXPECT_EQ(run(std::string(LINK86_PATH) + " -m user.obj"), 1);
  EXPECT_NE(errors.find("link86: error: unresolved external VALUE (referenced in user.obj)"),
            std::string::npos)
      << errors;
  EXPECT_EQ(run(std::string(LINK86_PATH) + " user.obj broken.obj missing.obj"), 1);
  EXPECT_NE(errors.find("broken.obj: error: record at 0000h (THEADR): length runs past the end"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("link86: error: cannot read missing.obj: No such file or directory"),
            std::string::npos)
      << errors;
  EXPECT_FALSE(fs::exists(dir_ / "user.exe"));
  EXPECT_FALSE(fs::exists(dir_ / "user.map"));

  EXPECT_EQ(run(std::string(LINK86_PATH) + " --bogus user.obj"), 2);
  EXPECT_EQ(run(std::string(LINK86_PATH) + " --help"), 0);
}

// NASM's -f obj output (COMENT records, byte/para SEGDEFs, separate offset and base
// fixups for a far call) links with a module built here, across DGROUP.
TEST_F(ToolTest, NasmObjectLinksWithOurs) {
  if (std::system("command -v nasm > /dev/null 2>&1") != 0) GTEST_SKIP() << "nasm not installed";
  std::ofstream(dir_ / "main.asm") << R"(segment _TEXT class=CODE align=16
..start:
    mov ax, dgroup
    mov ds, ax
    call far FARSUB
    mov ax, [VALUE]
    jmp short done
done:
    mov ax, 4c00h
    int 21h
segment _DATA class=DATA align=16
msg_ptr: dw msg
msg: db 'hi$'
global VALUE
VALUE: dw 1234h
segment STACK stack class=STACK align=16
    resb 64
group dgroup _DATA STACK
extern FARSUB
)";
  ASSERT_EQ(run("nasm -f obj -o main.obj main.asm"), 0) << errors;
  const fs::path main_obj = dir_ / "main.obj";
  const std::string bytes = read(main_obj);
  LinkInput nasm{"main.obj",
                 read_object(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), "main.obj")};
  const LinkResult result = link({nasm, as_file("farsub.obj", far_routine_module())});
  ASSERT_TRUE(result.ok()) << result.errors.front();
  // _TEXT at 0, FAR_TEXT at 20h, _DATA at 30h (ours at 38h), STACK at 40h-80h; DGROUP at 3.
  const std::vector<std::uint8_t> code = {0xB8, 0x03, 0x00, 0x8E, 0xD8, 0x9A, 0x00, 0x00,
                                          0x02, 0x00, 0xA1, 0x05, 0x00, 0xEB, 0x00};
  EXPECT_EQ(std::vector<std::uint8_t>(result.image.begin(), result.image.begin() + 15), code);
  EXPECT_EQ(result.image.at(0x20), 0xCB);
  EXPECT_EQ(word_at_image(result, 0x30), 2);  // msg_ptr: msg's offset in DGROUP
  EXPECT_EQ(word_at_image(result, 0x35), 0x1234);
  EXPECT_EQ(word_at_image(result, 0x38), 5);  // our dw VALUE
  EXPECT_EQ(result.image.size(), 0x3Au);
  EXPECT_EQ(result.relocations, (std::vector<Relocation>{{1, 0}, {8, 0}}));
  EXPECT_EQ(result.header.ss, 4);
  EXPECT_EQ(result.header.sp, 0x40);
  EXPECT_EQ(result.header.cs, 0);
  EXPECT_EQ(result.header.ip, 0);
}

}  // namespace
}  // namespace toolchain
