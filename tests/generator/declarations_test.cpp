// Reading the declarations file: what each line becomes, a record or the one
// fault report that ends the reading, and how the file is read as MS-DOS text.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "scratch.h"

namespace generator::testing {
namespace {

struct Record {
  std::string name;
  int type_code;
  int argument_count;
  bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Record& r) {
  return os << r.name << " type " << r.type_code << " args " << r.argument_count;
}

struct Reading {
  int result;
  std::string err;
  std::vector<Record> records;
};

// Reads `bytes` as a declarations file through read_declarations.
Reading read_text(const std::string& bytes) {
  write_file("decl.dcl", bytes);
  std::istringstream in;
  std::ostringstream out, err;
  Run run(Console{in, out, err});
  Reading reading{read_declarations(run, "decl.dcl"), err.str(), {}};
  for (const Declaration* d = run.declarations.first; d; d = d->link) {
    reading.records.push_back({d->name(), d->type_code, d->argument_count});
  }
  EXPECT_EQ(out.str(), "") << "reading prints nothing on standard output";
  return reading;
}

using Statements = Scratch;

struct StatementCase {
  std::string line;
  std::optional<Record> record;  // accepted as this record, or
  std::string fault;             // refused with this message
};

TEST_F(Statements, EachLineBecomesItsRecordOrItsFaultReport) {
  const StatementCase cases[] = {
      {"      SUBROUTINE SOLVE(A, B,C)", Record{"SOLVE", 0, 3}, ""},
      {"subroutine init", Record{"INIT", 0, 0}, ""},
      {"SUBROUTINE INIT()", Record{"INIT", 0, 0}, ""},
      {"SUBROUTINEINIT", Record{"INIT", 0, 0}, ""},
      {"\tSUBROUTINE\tS ( A )", Record{"S", 0, 1}, ""},
      {"SUBROUTINE MY_SUB2(X)", Record{"MY_SUB2", 0, 1}, ""},
      {"SUBROUTINE 12ABC(X)", Record{"ABC", 0, 1}, ""},
      {"subroutine t\xe9x(a,)", Record{"T\xe9X", 0, 2}, ""},
      {"SUBROUTINE S(,)", Record{"S", 0, 2}, ""},
      {"SUBROUTINE S(A(B(C)),D)", Record{"S", 0, 2}, ""},
      {"INTEGER FUNCTION ICOUNT()", Record{"ICOUNT", 3, 0}, ""},
      {"INTEGER*2 FUNCTION K(I)", Record{"K", 2, 1}, ""},
      {"integer * 2 function k(i)", Record{"K", 2, 1}, ""},
      {"REAL FUNCTION R(X)", Record{"R", 4, 1}, ""},
      {"DOUBLE PRECISION FUNCTION D(X)", Record{"D", 5, 1}, ""},
      {"COMPLEX FUNCTION Z(A)", Record{"Z", 6, 1}, ""},
      {"COMPLEX*16 FUNCTION Z(A)", Record{"Z", 7, 1}, ""},
      {"CHARACTER FUNCTION C(I)", Record{"C", 1, 1}, ""},
      {"CHARACTER*12 FUNCTION CNAME(I)", Record{"CNAME", 1, 1}, ""},
      {"CHARACTER*(12) FUNCTION CNAME(I)", Record{"CNAME", 1, 1}, ""},
      {"LOGICAL FUNCTION L(A(1,2),B)", Record{"L", 8, 2}, ""},
      {"INTEGER FUNCTION ICOUNT", std::nullopt, "MISSING ARGUMENT LIST"},
      {"INTEGER FUNCTION", std::nullopt, "MISSING ARGUMENT LIST"},
      {"FUNCTION F(X)", std::nullopt, "UNSUPPORTED KEYWORD"},
      {"C A COMMENT", std::nullopt, "UNSUPPORTED KEYWORD"},
      {"   ", std::nullopt, "UNSUPPORTED KEYWORD"},
      {"INTEGER*4 FUNCTION K(I)", std::nullopt, "SIZE MODIFIER NOT SUPPORTED"},
      {"REAL*8 FUNCTION R(X)", std::nullopt, "SIZE MODIFIER NOT SUPPORTED"},
      {"CHARACTER*(*) FUNCTION CNAME(I)", std::nullopt, "VARIABLE LENGTH NOT SUPPORTED"},
      {"CHARACTER * ( * ) FUNCTION C(I)", std::nullopt, "VARIABLE LENGTH NOT SUPPORTED"},
      {"CHARACTER*(LEN) FUNCTION CNAME(I)", std::nullopt, "EXPECTED FUNCTION KEYWORD MISSING"},
      {"LOGICAL SUBROUTINE L(A)", std::nullopt, "EXPECTED FUNCTION KEYWORD MISSING"},
      {"REAL FUNCTION F(X) ! NOTE", std::nullopt, "TEXT FOLLOWS ARGUMENT LIST"},
      {"SUBROUTINE S(A) (B)", std::nullopt, "TEXT FOLLOWS ARGUMENT LIST"},
      {"REAL FUNCTION F((X)", std::nullopt, "UNMATCHED PARENTHESES"},
      {"SUBROUTINE S(X))", std::nullopt, "UNMATCHED PARENTHESES"},
      {"SUBROUTINE", std::nullopt, "MISSING ROUTINE NAME"},
      {"SUBROUTINE 123", std::nullopt, "MISSING ROUTINE NAME"},
      {"SUBROUTINE ()", std::nullopt, "MISSING ROUTINE NAME"},
  };
  for (const StatementCase& c : cases) {
    SCOPED_TRACE(c.line);
    Reading reading = read_text(c.line + "\n");
    if (c.record) {
      EXPECT_EQ(reading.result, 0);
      EXPECT_EQ(reading.err, "");
      EXPECT_EQ(reading.records, std::vector<Record>{*c.record});
    } else {
      EXPECT_EQ(reading.result, -1);
      // The line keeps its own newline, so an empty line follows the report.
      EXPECT_EQ(reading.err, c.fault + ": " + c.line + "\n\n");
      EXPECT_TRUE(reading.records.empty());
    }
  }
}

TEST_F(Statements, RecordsFollowTheFileAndTheFirstFaultEndsTheReading) {
  Reading reading = read_text(
      "SUBROUTINE B\nSUBROUTINE A(X)\nSUBROUTINE B\nFUNCTION X\nFUNCTION Y\n");
  EXPECT_EQ(reading.result, -1);
  EXPECT_EQ(reading.err, "UNSUPPORTED KEYWORD: FUNCTION X\n\n");
  // Names are not compared: a repeated one is a routine of its own.
  EXPECT_EQ(reading.records,
            (std::vector<Record>{{"B", 0, 0}, {"A", 0, 1}, {"B", 0, 0}}));
}

TEST(NormaliseStatement, DropsBlanksUpperCasesAndBracketsInnerParentheses) {
  struct Case {
    std::string line;
    std::string text;
    int depth;
  };
  const Case cases[] = {
      {"logical function l(a(1,2), b)\n", "LOGICALFUNCTIONL(A[],B)", 0},
      {"s((x))", "S([])", 0},
      {"a ) b", "A]B", -1},
      {"f(x\n", "F(X", 1},
      {"A\tB C\nD", "ABC", 0},
      {std::string("AB\0C(", 5), "AB", 0},  // a NUL ends the text of the line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LineBuffer line;
    c.line.copy(line.text.data(), c.line.size());
    line.length = c.line.size();
    StatementBuffer statement;
    EXPECT_EQ(normalise_statement(line, statement), c.depth);
    EXPECT_EQ(std::string(statement.data()), c.text);
  }
}

TEST(CountArguments, CountsItemsUpToTheClosingParenthesis) {
  const std::pair<const char*, int> cases[] = {
      {")", 0},  {"A)", 1},     {"A,B,C)", 3}, {"A,)", 2},
      {",)", 2}, {"A[],B)", 2}, {"A)X", -1},   {")]", -1},
  };
  for (auto [text, count] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(count_arguments(text), count);
  }
}


using DeclarationsFile = Scratch;

TEST_F(DeclarationsFile, IsReadAsMsDosText) {
  // CR LF and a lone LF are one newline, a lone CR is a character, Ctrl-Z ends
  // the file, and empty lines are passed over.
  Reading reading = read_text("\n\r\nSUBROUTINE A\r\n\nSUBROUTINE B\nSUBROUTINE C\rD\r\n"
                              "SUBROUTINE E\x1aSUBROUTINE F\n");
  EXPECT_EQ(reading.result, 0);
  EXPECT_EQ(reading.records,
            (std::vector<Record>{{"A", 0, 0}, {"B", 0, 0}, {"C\rD", 0, 0}, {"E", 0, 0}}));

  // The report shows the line as read: translated, its NUL bytes included.
  reading = read_text(std::string("FUNCTION\r\0X\r\n", 13));
  EXPECT_EQ(reading.err, "UNSUPPORTED KEYWORD: " + std::string("FUNCTION\r\0X\n\n", 13));
}

TEST_F(DeclarationsFile, WithoutStatementsGivesAnEmptyList) {
  for (const char* bytes : {"", "\n\r\n\n", "\x1aSUBROUTINE A\n"}) {
    Reading reading = read_text(bytes);
    EXPECT_EQ(reading.result, 0);
    EXPECT_EQ(reading.err, "");
    EXPECT_TRUE(reading.records.empty());
  }
}

TEST_F(DeclarationsFile, LastLineWithoutNewlineIsAStatementAndReportsOnOneLine) {
  Reading reading = read_text("SUBROUTINE A\nSUBROUTINE B");
  EXPECT_EQ(reading.records, (std::vector<Record>{{"A", 0, 0}, {"B", 0, 0}}));

  reading = read_text("SUBROUTINE A\nREAL FUNCTION F");
  EXPECT_EQ(reading.err, "MISSING ARGUMENT LIST: REAL FUNCTION F\n");
}

TEST_F(DeclarationsFile, LongLinesAreReadInPiecesOf255Characters) {
  const std::string name244(244, 'A');
  const std::string statement255 = "SUBROUTINE " + name244;  // 255 characters

  // 255 characters and the newline: one statement, then the newline alone,
  // which is an empty line.
  Reading reading = read_text(statement255 + "\nSUBROUTINE B\n");
  EXPECT_EQ(reading.result, 0);
  EXPECT_EQ(reading.records, (std::vector<Record>{{name244, 0, 0}, {"B", 0, 0}}));

  // Longer: the rest of the line is a statement of its own.
  reading = read_text(statement255 + "SUBROUTINE C\n");
  EXPECT_EQ(reading.records, (std::vector<Record>{{name244, 0, 0}, {"C", 0, 0}}));

  // Pieces count after translation: 254 characters and CR LF fit in one piece,
  // so the report shows the line with its newline.
  const std::string faulty254(254, 'X');
  reading = read_text(faulty254 + "\r\n");
  EXPECT_EQ(reading.err, "UNSUPPORTED KEYWORD: " + faulty254 + "\n\n");

  // A piece of 255 characters holds no newline: the report is one line.
  reading = read_text(faulty254 + "X\n");
  EXPECT_EQ(reading.err, "UNSUPPORTED KEYWORD: " + faulty254 + "X\n");
}

TEST_F(DeclarationsFile, ThatCannotBeOpenedOrReadIsAFault) {
  std::istringstream in;
  std::ostringstream out, err;
  generator::Run state(Console{in, out, err});
  EXPECT_EQ(read_declarations(state, "absent.dcl"), -1);
  EXPECT_EQ(err.str(), "COULD NOT OPEN absent.dcl\n");

  // A directory opens on some hosts but cannot be read: not an empty file.
  std::filesystem::create_directory("folder.dcl");
  err.str("");
  EXPECT_EQ(read_declarations(state, "folder.dcl"), -1);
  EXPECT_EQ(err.str(), "COULD NOT READ folder.dcl\n");
}

int allocations_left = 0;
void* allocate_until_exhausted(std::size_t size) {
  return allocations_left-- > 0 ? std::malloc(size) : nullptr;
}

TEST_F(DeclarationsFile, RunningOutOfMemoryEndsTheReadingWithoutAFaultReport) {
  write_file("decl.dcl", "SUBROUTINE A\nSUBROUTINE B\nSUBROUTINE C\nSUBROUTINE D\n");
  std::istringstream in;
  std::ostringstream out, err;
  generator::Run state(Console{in, out, err});
  state.declarations.allocate = allocate_until_exhausted;
  allocations_left = 2;
  EXPECT_EQ(read_declarations(state, "decl.dcl"), -1);
  EXPECT_EQ(err.str(), "INSUFFICIENT MEMORY\n");
  ASSERT_NE(state.declarations.first, nullptr);
  EXPECT_STREQ(state.declarations.last->name(), "B");
  free_declarations(state.declarations);
  EXPECT_EQ(state.declarations.first, nullptr);
}

}  // namespace
}  // namespace generator::testing
