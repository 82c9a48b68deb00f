// The routine table sources that bridgegen writes, assembled exactly as written.
#include <gtest/gtest.h>

#include <string>

#include "toolchain/asm86/asm86.h"

namespace {

using toolchain::omf::FixupLocation;
using toolchain::omf::TargetKind;
using toolchain::asm86::assemble;

// Lines as bridgegen writes them, tabs and blank runs included, CR LF line ends.
std::string crlf(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* l : lines) {
    text += l;
    text += "\r\n";
  }
  return text;
}

const char* const kHeader[] = {
    "FOR_TBL_TEXT\tSEGMENT  WORD PUBLIC 'CODE'",
    "FOR_TBL_TEXT\tENDS",
    "_DATA\tSEGMENT  WORD PUBLIC 'DATA'",
    "_DATA\tENDS",
    "CONST\tSEGMENT  WORD PUBLIC 'CONST'",
    "CONST\tENDS",
    "_BSS\tSEGMENT  WORD PUBLIC 'BSS'",
    "_BSS\tENDS",
    "DGROUP\tGROUP\tCONST, _BSS, _DATA",
    "ASSUME  CS: FOR_TBL_TEXT, DS: DGROUP, SS: DGROUP",
    "PUBLIC  _vltiftbl",
    "PUBLIC  _vltifsiz",
    "; ALL SUBROUTINES AND FUNCTIONS USED BY VELTA",
    "; MUST BE DECLARED HERE",
};

std::string table_source(std::initializer_list<const char*> externs,
                         std::initializer_list<const char*> rows) {
  std::string text;
  for (const char* l : kHeader) {
    text += l;
    text += "\r\n";
  }
  text += crlf(externs);
  text += crlf({"_DATA      SEGMENT",
                "; THIS IS THE TABLE OF SUBROUTINES AND FUNCTIONS USED BY VELTA",
                "; THE ROUTINE NUMBER REFERS TO THIS TABLE"});
  text += crlf(rows);
  text += crlf({"; THIS VARIABLE DEFINES THE TABLE SIZE, THERE IS",
                "; NO NEED TO ALTER THE FOLLOWING EXPRESSION", "_vltifsiz\tDW\t($ - _vltiftbl) / 4",
                "_DATA\tENDS", "END"});
  return text;
}

TEST(TableSource, WorkedExampleAssemblesToThreeFarPointersAndTheirCount) {
  std::string source = table_source(
      {"\tEXTRN SETUP:FAR", "\tEXTRN ISUM:FAR", "\tEXTRN READY:FAR"},
      {"_vltiftbl DD SETUP\t; FUNCTION/SUBROUTINE 1", "          DD ISUM\t; FUNCTION/SUBROUTINE 2",
       "          DD READY\t; FUNCTION/SUBROUTINE 3"});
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
  std::string source = table_source({}, {});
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
  std::string externs, rows;
  for (int n = 1; n <= 10; ++n) {
    std::string name(1, 'R');
    name += std::to_string(n);
    externs.append("\tEXTRN ").append(name).append(":FAR\r\n");
    rows.append(n == 1 ? "_vltiftbl" : "         ").append(" DD ").append(name);
    rows.append("\t; FUNCTION/SUBROUTINE ").append(std::to_string(n)).append("\r\n");
  }
  std::string source = table_source({}, {});
  source.insert(source.find("_DATA      SEGMENT"), externs);
  source.insert(source.find("; THIS VARIABLE"), rows);
  auto result = assemble(source, "T10.ASM");
  ASSERT_TRUE(result.ok()) << result.errors.front().to_string();
  const auto& d = result.module.data.at(0);
  EXPECT_EQ(d.bytes.size(), 42u);
  EXPECT_EQ(d.bytes[40], 10);
  EXPECT_EQ(d.fixups.size(), 10u);
}

}  // namespace
