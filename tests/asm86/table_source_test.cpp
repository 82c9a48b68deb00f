// The routine table sources that bridgegen writes, assembled exactly as it writes them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "generator/generator.h"
#include "toolchain/asm86/asm86.h"

namespace {

using toolchain::omf::FixupLocation;
using toolchain::omf::TargetKind;
using toolchain::asm86::assemble;

// The table source bridgegen writes for `declarations`, read back from its file.
std::string table_source(const std::string& declarations) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "table-source-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  const fs::path dir = pattern;
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  std::ofstream("T.DCL", std::ios::binary) << declarations;
  std::istringstream in;
  std::ostringstream out, err;
  const std::vector<std::string> arguments = {"T.DCL"};
  generator::run_bridgegen(arguments, in, out, err);
  std::ifstream file("T.asm", std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  fs::current_path(previous);
  fs::remove_all(dir);
  return text;
}

TEST(TableSource, SetupIsumReadyAssemblesToThreeFarPointersAndTheirCount) {
  std::string source =
      table_source("SUBROUTINE SETUP\nINTEGER FUNCTION ISUM(I, J)\nLOGICAL FUNCTION READY()\n");
  ASSERT_EQ(source.size(), 850u);  // the file as bridgegen writes it
  auto result = assemble(source, "TABLE.ASM");
  ASSERT_TRUE(result.ok()) << result.errors.front().to_string();
  const auto& m = result.module;

  ASSERT_EQ(m.segments.size(), 4u);
  EXPECT_EQ(m.segments[0].name, "FOR_TBL_TEXT");
  EXPECT_EQ(m.segments[0].class_name, "CODE");
  EXPECT_EQ(m.segments[1].name, "_DATA");
  EXPECT_EQ(m.segments[1].length, 14u);
  EXPECT_EQ(m.segments[1].align, toolchain::omf::Align::kWord);
  EXPECT_EQ(m.segments[1].combine, toolchain::omf::Combine::kPublic);
  ASSERT_EQ(m.groups.size(), 1u);
  EXPECT_EQ(m.groups[0].name, "DGROUP");
  EXPECT_EQ(m.groups[0].segments, (std::vector<int>{2, 3, 1}));

  ASSERT_EQ(m.externs.size(), 3u);
  EXPECT_EQ(m.externs[0].name, "SETUP");
  EXPECT_EQ(m.externs[2].name, "READY");
  ASSERT_EQ(m.publics.size(), 2u);
  EXPECT_EQ(m.publics[0].name, "_vltiftbl");
  EXPECT_EQ(m.publics[0].offset, 0);
  EXPECT_EQ(m.publics[0].group, 0);
  EXPECT_EQ(m.publics[1].name, "_vltifsiz");
  EXPECT_EQ(m.publics[1].offset, 12);

  ASSERT_EQ(m.data.size(), 1u);
  const auto& d = m.data[0];
  EXPECT_EQ(d.segment, 1);
  ASSERT_EQ(d.bytes.size(), 14u);
  EXPECT_EQ(d.bytes[12], 3);  // ($ - _vltiftbl) / 4
  EXPECT_EQ(d.bytes[13], 0);
  ASSERT_EQ(d.fixups.size(), 3u);
  for (int row = 0; row < 3; ++row) {
    const auto& f = d.fixups[static_cast<std::size_t>(row)];
    EXPECT_EQ(f.offset, 4u * static_cast<unsigned>(row));
    EXPECT_EQ(f.location, FixupLocation::kPointer);
    EXPECT_EQ(f.target_kind, TargetKind::kExternal);
    EXPECT_EQ(f.target_index, row);
    EXPECT_EQ(f.displacement, 0);
  }
  EXPECT_FALSE(m.start.has_value());
}

TEST(TableSource, EmptyListIsRejectedNamingTheUndefinedTable) {
  std::string source = table_source("");
  ASSERT_EQ(source.size(), 666u);
  auto result = assemble(source, "EMPTY.ASM");
  ASSERT_FALSE(result.ok());
  bool names_table = false;
  for (const auto& e : result.errors) {
    EXPECT_EQ(e.file, "EMPTY.ASM");
    names_table = names_table || e.message.find("_vltiftbl") != std::string::npos;
  }
  EXPECT_TRUE(names_table);
  // Reported at the PUBLIC line and at the count's expression.
  EXPECT_EQ(result.errors.front().to_string(),
            "EMPTY.ASM(11,9): error: public symbol _vltiftbl is not defined");
  EXPECT_EQ(result.errors.back().line, 20);
}

TEST(TableSource, TenRowsCountTen) {
  std::string declarations;
  for (int n = 1; n <= 10; ++n) declarations += "SUBROUTINE R" + std::to_string(n) + "\n";
  std::string source = table_source(declarations);
  auto result = assemble(source, "T10.ASM");
  ASSERT_TRUE(result.ok()) << result.errors.front().to_string();
  const auto& d = result.module.data.at(0);
  EXPECT_EQ(d.bytes.size(), 42u);
  EXPECT_EQ(d.bytes[40], 10);
  EXPECT_EQ(d.fixups.size(), 10u);
}

}  // namespace
