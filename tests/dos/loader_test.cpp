#include "dos/loader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "mz_image.h"

namespace dos {
namespace {

using test::make_mz;
using test::MzFields;
using test::put_word;

TEST(Loader, ReadsTheMzHeaderFields) {
  MzFields fields;
  fields.load_module.assign(0x234, 0x90);
  fields.relocations = {{0x0001, 0x0002}, {0x0020, 0x0030}};
  fields.min_extra = 0x10;
  fields.max_extra = 0x80;
  fields.cs = 0x0003;
  fields.ip = 0x0010;
  fields.ss = 0x0020;
  fields.sp = 0x0200;
  const auto file = make_mz(fields);
  const ParsedProgram parsed = parse_program(file, "PROG.EXE");
  ASSERT_TRUE(parsed) << parsed.error;
  const ProgramImage& image = parsed.image;
  EXPECT_TRUE(image.is_exe);
  EXPECT_EQ(image.load_module.size(), 0x234u);
  EXPECT_EQ(image.load_module.data(), file.data() + 0x30);  // after a 30h-byte header
  ASSERT_EQ(image.relocations.size(), 2u);
  EXPECT_EQ(image.relocations[1].segment, 0x20);
  EXPECT_EQ(image.relocations[1].offset, 0x30);
  EXPECT_EQ(image.min_extra, 0x10);
  EXPECT_EQ(image.max_extra, 0x80);
  EXPECT_EQ(image.entry.segment, 3);
  EXPECT_EQ(image.entry.offset, 0x10);
  EXPECT_EQ(image.stack.segment, 0x20);
  EXPECT_EQ(image.stack.offset, 0x200);
}

TEST(Loader, IgnoresBytesAfterTheSizeTheHeaderGives) {
  // Debug data or an overlay may follow; only the header's size is the load module.
  MzFields fields;
  fields.load_module.assign(600, 1);  // a last page of 600 + 20h - 512 bytes
  auto file = make_mz(fields);
  file.insert(file.end(), 100, 0xEE);
  const ParsedProgram parsed = parse_program(file, "PROG.EXE");
  ASSERT_TRUE(parsed) << parsed.error;
  EXPECT_EQ(parsed.image.load_module.size(), 600u);
}

TEST(Loader, ReadsAComProgramWhole) {
  const std::vector<std::uint8_t> file = {0xB4, 0x4C, 0xCD, 0x21};
  const ParsedProgram parsed = parse_program(file, "C:\\PROG.COM");
  ASSERT_TRUE(parsed) << parsed.error;
  EXPECT_FALSE(parsed.image.is_exe);
  EXPECT_EQ(parsed.image.load_module.size(), 4u);
  EXPECT_EQ(parsed.image.entry.offset, 0x100);
}

// Without the MZ signature the name decides: only a .COM file, in any case, is a program.
TEST(Loader, AFileWithoutTheMzSignatureIsAProgramOnlyByItsComExtension) {
  const std::vector<std::uint8_t> file = {' ', ' ', ' ', ' ', ' ', ' ', 'P', 'R'};
  const struct {
    const char* name;
    bool program;
  } cases[] = {{"C:\\SUB\\X.COM", true}, {"x.com", true}, {"x.Com", true},
               {"f2.f", false},            {"PROG.EXE", false}, {"COM", false},
               {"X.COMX", false},          {"", false}};
  for (const auto& c : cases) {
    const ParsedProgram parsed = parse_program(file, c.name);
    EXPECT_EQ(static_cast<bool>(parsed), c.program) << c.name << ": " << parsed.error;
    if (!c.program) {
      EXPECT_EQ(parsed.error, "not an MS-DOS program (no MZ header, and not a .COM file)");
    }
  }
}

TEST(Loader, RefusesDamagedFilesWithAReason) {
  struct Case {
    const char* name;
    std::function<std::vector<std::uint8_t>()> file;
    const char* message;
  };
  const Case cases[] = {
      {"truncated header",
       [] {
         return std::vector<std::uint8_t>{'M', 'Z', 1, 0, 1};
       },
       "truncated MZ header"},
      {"file shorter than the header says",
       [] {
         auto file = make_mz({});
         file.resize(file.size() - 1);
         return file;
       },
       "file is truncated"},
      {"zero pages",
       [] {
         auto file = make_mz({});
         put_word(file, 4, 0);
         return file;
       },
       "impossible file size"},
      {"last page larger than a page",
       [] {
         auto file = make_mz({});
         put_word(file, 2, 513);
         return file;
       },
       "impossible file size"},
      {"header larger than the file",
       [] {
         auto file = make_mz({});
         put_word(file, 8, 0x100);
         return file;
       },
       "does not fit"},
      {"relocation table past the header",
       [] {
         auto file = make_mz({});
         put_word(file, 6, 100);
         return file;
       },
       "relocation table"},
      {"relocation past the end of the module",
       [] {
         MzFields fields;
         fields.load_module.assign(0x20, 0);
         fields.relocations = {{0, 0x1F}};  // the word would stick out by one byte
         return make_mz(fields);
       },
       "relocation 1 at 0000:001F lies past the end"},
      {"relocation far past the end",
       [] {
         MzFields fields;
         fields.relocations = {{0xFFFF, 0xFFFF}};
         return make_mz(fields);
       },
       "past the end"},
      {"empty COM", [] { return std::vector<std::uint8_t>{}; }, "empty program file"},
      {"COM larger than a segment allows",
       [] { return std::vector<std::uint8_t>(kMaxComSize + 1, 0x90); }, "larger than"},
  };
  for (const Case& c : cases) {
    const auto file = c.file();
    const ParsedProgram parsed = parse_program(file, "PROG.COM");
    EXPECT_FALSE(parsed) << c.name;
    EXPECT_NE(parsed.error.find(c.message), std::string::npos)
        << c.name << ": got \"" << parsed.error << "\"";
  }
}

}  // namespace
}  // namespace dos
