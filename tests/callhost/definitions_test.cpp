// velta's reading of the definitions file.
#include <filesystem>
#include <fstream>

#include "test_host.h"

namespace callhost_test {
namespace {

TEST(Definitions, ReadsEveryLine) {
  const std::string text =
      "1 FORTRAN.INTEGER LANG.CALL IMULT(\r\n"
      "2 FORTRAN.SUBROUTINE LANG.NO.ARGS SETUP\r\n"
      "3 FORTRAN.COMPLEX*16 LANG.CALL ZADD(\n"
      "4 FORTRAN.DOUBLE.PRECISION LANG.NO.ARGS DPI\r\n"
      "\x1A garbage after the end of the file";
  const std::vector<velta::Definition> definitions = velta::parse_definitions(text, "x.def");
  ASSERT_EQ(definitions.size(), 4u);
  EXPECT_EQ(definitions[0].number, 1);
  EXPECT_EQ(definitions[0].type, velta::ResultType::kInteger);
  EXPECT_TRUE(definitions[0].takes_arguments);
  EXPECT_EQ(definitions[0].name, "IMULT");
  EXPECT_EQ(definitions[1].type, velta::ResultType::kSubroutine);
  EXPECT_FALSE(definitions[1].takes_arguments);
  EXPECT_EQ(definitions[1].name, "SETUP");
  EXPECT_EQ(definitions[2].type, velta::ResultType::kComplex16);
  EXPECT_EQ(definitions[3].type, velta::ResultType::kDoublePrecision);
  EXPECT_TRUE(velta::parse_definitions("", "empty.def").empty());
}

struct BadCase {
  const char* text;
  const char* message;
};

class BadDefinitions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDefinitions, AreRefusedWithFileAndLine) {
  const BadCase& c = GetParam();
  try {
    velta::parse_definitions(c.text, "f.def");
    FAIL() << "accepted";
  } catch (const velta::DefinitionError& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadDefinitions,
    ::testing::Values(
        BadCase{"1 FORTRAN.REAL LANG.CALL R(\r\n3 FORTRAN.REAL LANG.CALL S(\r\n",
                "f.def:2: routine number 3 out of sequence: expected 2"},
        BadCase{"1 FORTRAN.REAL LANG.CALL R(\r\n1 FORTRAN.REAL LANG.CALL S(\r\n",
                "f.def:2: routine number 1 out of sequence: expected 2"},
        BadCase{"01 FORTRAN.REAL LANG.CALL R(\r\n",
                "f.def:1: routine number '01' is not a number from 1"},
        BadCase{"1 FORTRAN.QUAD LANG.CALL R(\r\n", "f.def:1: unknown type word 'FORTRAN.QUAD'"},
        BadCase{"1 FORTRAN.REAL LANG.JUMP R(\r\n", "f.def:1: unknown calling word 'LANG.JUMP'"},
        BadCase{"1 FORTRAN.REAL LANG.CALL R\r\n",
                "f.def:1: the name of a LANG.CALL routine must end in '('"},
        BadCase{"1 FORTRAN.REAL LANG.NO.ARGS R(\r\n",
                "f.def:1: the name of a LANG.NO.ARGS routine must not end in '('"},
        BadCase{"1 FORTRAN.REAL LANG.CALL (\r\n", "f.def:1: malformed routine name '('"},
        BadCase{"1  FORTRAN.REAL LANG.CALL R(\r\n",
                "f.def:1: fields must be separated by single blanks"},
        BadCase{"1 FORTRAN.REAL LANG.CALL R( X\r\n",
                "f.def:1: expected four fields: number, type word, calling word, name; found 5"},
        BadCase{"1 FORTRAN.REAL LANG.CALL R(\r\n\r\n", "f.def:2: empty line"},
        BadCase{"1 FORTRAN.REAL LANG.CALL R(", "f.def:1: the last line has no line end"},
        BadCase{"1 FORTRAN.REAL\tLANG.CALL R(\r\n", "f.def:1: control character in the line"}));

TEST(Definitions, ReadsAFileAndNamesAMissingOne) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "callhost_definitions_test.def";
  {
    std::ofstream file(path, std::ios::binary);
    file << "1 FORTRAN.LOGICAL LANG.CALL LAND(\r\n";
  }
  const std::vector<velta::Definition> definitions = velta::read_definitions(path);
  std::filesystem::remove(path);
  ASSERT_EQ(definitions.size(), 1u);
  EXPECT_EQ(definitions[0].type, velta::ResultType::kLogical);
  EXPECT_THROW(velta::read_definitions(path), velta::DefinitionError);
}

}  // namespace
}  // namespace callhost_test
