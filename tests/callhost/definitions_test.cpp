// velta's reading of the definitions file.
#include <unistd.h>

#include <cctype>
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
}

struct BadCase {
  const char* text;
  const char* message;
};

// The case as test output names it, not as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.message; }

// A test name from the message: its words after the place, joined by underscores.
std::string case_name(const ::testing::TestParamInfo<BadCase>& info) {
  std::string name = std::to_string(info.index) + "_";
  const std::string_view message = info.param.message;
  const std::size_t after_place = message.find(": ");  // "f.def:2: " says no more than the index
  const std::string_view words = message.substr(after_place == std::string_view::npos ? 0 : after_place + 2);
  for (auto p = words.begin(); p != words.end() && name.size() < 48; ++p) {
    const bool word = std::isalnum(static_cast<unsigned char>(*p)) != 0;
    if (word) name += *p;
    else if (name.back() != '_') name += '_';
  }
  while (name.back() == '_') name.pop_back();
  return name;
}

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
        BadCase{"1 FORTRAN.REAL\tLANG.CALL R(\r\n", "f.def:1: control character in the line"},
        BadCase{"", "f.def: the definitions file is empty: it names no routine"},
        BadCase{"\x1A" "1 FORTRAN.REAL LANG.CALL R(\r\n",
                "f.def: the definitions file is empty: it names no routine"},
        BadCase{"99999 FORTRAN.REAL LANG.CALL R(\r\n",
                "f.def:1: routine number 99999 is more than a host's table holds (16383 routines)"}),
    case_name);

// A routine table in one segment holds at most 16,383 far pointers: line 16,384 names
// a routine no host can have, where a wrapped number would call another one.
TEST(Definitions, RefuseMoreRoutinesThanATableHolds) {
  std::string text;
  for (int n = 1; n <= velta::kMostRoutines; ++n) {
    text += std::to_string(n) + " FORTRAN.INTEGER LANG.CALL R" + std::to_string(n) + "(\r\n";
  }
  EXPECT_EQ(velta::parse_definitions(text, "f.def").size(), 16383u);
  text += "16384 FORTRAN.INTEGER LANG.CALL R16384(\r\n";
  try {
    velta::parse_definitions(text, "f.def");
    FAIL() << "accepted";
  } catch (const velta::DefinitionError& e) {
    EXPECT_EQ(std::string(e.what()),
              "f.def:16384: routine number 16384 is more than a host's table holds (16383 routines)");
  }
}

// Files that are not definitions files at all: each is refused with the reason, in
// bounded time and memory.
TEST(Definitions, RefuseDirectoriesEndlessStreamsAndEmptyFiles) {
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() /
      ("callhost_definitions_empty_" + std::to_string(getpid()) + ".def");
  std::ofstream(empty, std::ios::binary).flush();
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  struct Case {
    std::filesystem::path path;
    std::string message;
  } cases[] = {
      {folder, "cannot read " + folder.string() + ": is a directory"},
      {"/nonexistent.def", "cannot open /nonexistent.def: No such file or directory"},
      {"/dev/zero", "/dev/zero is larger than 1048576 bytes, the most velta reads as a definitions file"},
      {empty, empty.string() + ": the definitions file is empty: it names no routine"},
  };
  for (const Case& c : cases) {
    try {
      velta::read_definitions(c.path);
      ADD_FAILURE() << c.path << " accepted";
    } catch (const velta::DefinitionError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  std::filesystem::remove(empty);
}

TEST(Definitions, ReadsAFileAndNamesAMissingOne) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("callhost_definitions_test_" + std::to_string(getpid()) + ".def");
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
