// INCLUDE: where files are looked for, what they assemble to, and faults inside them
// named with the chain of files that included them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "helpers.h"
#include "toolchain/asm86/asm86.h"

namespace {

namespace fs = std::filesystem;
using asm86_test::hex;
using asm86_test::segment_bytes;
using toolchain::asm86::assemble;

class Include : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("asm86_include_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "src");
    fs::create_directories(dir_ / "lib");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void put(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  toolchain::asm86::AssembleResult assemble_main(const std::string& text, const std::string& include_path = "") {
    put("src/main.asm", text);
    toolchain::asm86::AssembleOptions options;
    if (!include_path.empty()) options.include_paths.push_back(path(include_path));
    return assemble(text, path("src/main.asm"), options);
  }

  fs::path dir_;
};

constexpr const char* kHeader = "CODE SEGMENT\nASSUME CS:CODE\n";

TEST_F(Include, TheIncludingFoldersFileComesBeforeTheSearchPath) {
  put("src/REGS.INC", "SAVE MACRO\n PUSH AX\n ENDM\n");
  put("lib/REGS.INC", "SAVE MACRO\n PUSH BX\n ENDM\n");
  put("lib/MORE.INC", "INCLUDE DEEPER.INC\n NOP\n");
  put("lib/DEEPER.INC", " INT 3\n");
  const auto r = assemble_main(std::string("INCLUDE REGS.INC\n") + kHeader +
                                   " SAVE\n INCLUDE MORE.INC\n INCLUDE MORE.INC\nCODE ENDS\nEND\n",
                               "lib");
  ASSERT_TRUE(r.ok()) << r.errors.front().with_source();
  EXPECT_EQ(hex(segment_bytes(r.module, 0)), "50 CC 90 CC 90");
}

TEST_F(Include, MsDosNamesWithBackslashesAndAnyCaseAreFound) {
  put("lib/Mixed.Inc", " INT 3\n");
  const auto r = assemble_main(std::string(kHeader) + " INCLUDE ..\\lib\\MIXED.INC\n INCLUDE ..\\lib\\mixed.inc\nCODE ENDS\nEND\n");
  ASSERT_TRUE(r.ok()) << r.errors.front().with_source();
  EXPECT_EQ(hex(segment_bytes(r.module, 0)), "CC CC");
}

TEST_F(Include, AFaultNamesTheIncludedLineAndTheChain) {
  put("lib/OUTER.INC", "; outer\nINCLUDE INNER.INC\n");
  put("lib/INNER.INC", "M MACRO\n MOV AX, nowhere\n ENDM\n NOP\n M\n");
  const auto r = assemble_main(std::string(kHeader) + " INCLUDE OUTER.INC\nCODE ENDS\nEND\n", "lib");
  ASSERT_EQ(r.errors.size(), 1u);
  const auto& e = r.errors[0];
  EXPECT_EQ(e.to_string(), path("lib/INNER.INC") + "(2,10): error: undefined symbol nowhere");
  EXPECT_EQ(e.notes, (std::vector<std::string>{path("lib/INNER.INC") + "(5): note: in the expansion of macro M",
                                               path("lib/OUTER.INC") + "(2): note: in the file included here",
                                               path("src/main.asm") + "(3): note: in the file included here"}));
}

TEST_F(Include, MissingFilesAndEndlessNestingAreRefused) {
  put("src/SELF.INC", "INCLUDE SELF.INC\n");
  const auto r = assemble_main(std::string(kHeader) + " INCLUDE NONE.INC\n INCLUDE\n INCLUDE SELF.INC\nCODE ENDS\nEND\n");
  ASSERT_EQ(r.errors.size(), 3u);
  EXPECT_EQ(r.errors[0].to_string(), path("src/main.asm") + "(3,10): error: cannot find include file NONE.INC");
  EXPECT_EQ(r.errors[1].to_string(), path("src/main.asm") + "(4,2): error: INCLUDE needs a file name");
  EXPECT_EQ(r.errors[2].to_string(),
            path("src/SELF.INC") + "(1,9): error: INCLUDE nested more than 16 deep: does a file include itself?");
  EXPECT_EQ(r.errors[2].notes.size(), 9u);
}

TEST_F(Include, ListingMarksIncludedLines) {
  put("src/ONE.INC", " NOP\n");
  put("src/main.asm", "");
  const auto r = assemble(std::string(kHeader) + " INCLUDE ONE.INC\nCODE ENDS\nEND\n", path("src/main.asm"),
                          {.listing = true});
  ASSERT_TRUE(r.ok()) << r.errors.front().with_source();
  EXPECT_NE(r.listing.find("0000                      INCLUDE ONE.INC\n0000  90                C NOP\n"),
            std::string::npos)
      << r.listing;
}

}  // namespace
