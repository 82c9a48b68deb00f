// Every error the compiler reports, one case per row: the source, and the first line of
// the first diagnostic (file:line:column: error: message). A row's source is a whole
// file; "      " is the fixed form's six columns before the statement text.
#include <gtest/gtest.h>

#include <string>

#include "toolchain/fortran86/fortran86.h"

namespace {

using toolchain::fortran86::compile;
using toolchain::fortran86::CompileOptions;
using toolchain::fortran86::CompileResult;

struct Case {
  const char* source;
  const char* first;  // the first line of the first diagnostic
};

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

const Case kErrors[] = {
    // Source form.
    {"     1X = 1\n      END\n", "t.f:1:6: error: continuation line without a statement to continue"},
    {" A    X = 1\n      END\n", "t.f:1:2: error: a label has digits only, not 'A'"},
    {"    0 X = 1\n      END\n", "t.f:1:1: error: a label cannot be 0"},
    {"      INCLUDE 'nonexistent.inc'\n      END\n", "t.f:1:15: error: cannot open the INCLUDE file nonexistent.inc"},
    // Tokens.
    {"      X = 'ABC\n      END\n", "t.f:1:11: error: character constant without its closing quote"},
    {"      X = 1 .XY. 2\n      END\n", "t.f:1:13: error: unknown operator starting with '.'"},
    {"      X = 1 # 2\n      END\n", "t.f:1:13: error: unexpected character '#'"},
    // Statements.
    {"      X = (1 + 2\n      END\n", "t.f:1:17: error: expected ')' at the end of the statement"},
    {"      FROB X\n      END\n", "t.f:1:7: error: unknown statement FROBX"},
    {"      X = 1\n", "t.f:1:7: error: the program unit has no END statement"},
    {"      IF (X .GT. 1) THEN\n      X = 2\n      END\n", "t.f:1:7: error: this block has no END IF"},
    {"      DO 10 I = 1, 3\n      X = I\n      END\n", "t.f:1:7: error: no statement with label 10 ends this DO"},
    {"      DO I = 1, 3\n      X = I\n      END\n", "t.f:1:7: error: this block has no END DO"},
    {"   10 CONTINUE\n   10 CONTINUE\n      END\n", "t.f:2:7: error: label 10 is already defined"},
    {"      GO TO 20\n      END\n", "t.f:1:13: error: no executable statement has label 20"},
    {"      WRITE (*, 30) 1\n      END\n", "t.f:1:17: error: no FORMAT statement has label 30"},
    {"      FORMAT (I3)\n      END\n", "t.f:1:7: error: a FORMAT statement needs a label"},
    {"      PAUSE\n      END\n", "t.f:1:7: error: PAUSE is not supported: a routine has no operator to wait for"},
    {"      ENTRY E\n      END\n", "t.f:1:7: error: ENTRY is not supported"},
    {"      SUBROUTINE S(*)\n      END\n", "t.f:1:20: error: alternate returns are not supported"},
    {"      CALL S(*10)\n   10 CONTINUE\n      END\n", "t.f:1:14: error: alternate returns are not supported"},
    {"      RETURN 1\n      END\n", "t.f:1:14: error: alternate returns are not supported"},
    {"      IF (X) DO 10 I = 1, 2\n   10 CONTINUE\n      END\n", "t.f:1:14: error: a DO statement cannot follow a logical IF"},
    {"      STOP 123456\n      END\n", "t.f:1:12: error: a STOP code has at most five digits"},
    {"      ASSIGN 10 X\n   10 CONTINUE\n      END\n", "t.f:1:17: error: expected TO, found 'X'"},
    {"      INTEGER*3 I\n      END\n", "t.f:1:14: error: this size is not one of the type's sizes"},
    {"      CHARACTER*(*) C\n      END\n", "t.f:1:21: error: CHARACTER*(*) cannot cross the interface, which passes no lengths; give C its length"},
    {"      CHARACTER*(*) FUNCTION F()\n      END\n", "t.f:1:21: error: a CHARACTER*(*) function cannot cross the interface; give its length"},
    {"      IMPLICIT INTEGER (AB)\n      END\n", "t.f:1:25: error: IMPLICIT takes letters and letter ranges such as A-H"},
    {"      DIMENSION A\n      END\n", "t.f:1:17: error: DIMENSION needs the array's bounds"},
    {"      REAL A(1,1,1,1,1,1,1,1)\n      END\n", "t.f:1:12: error: an array has at most 7 dimensions"},
    {"      EQUIVALENCE (A)\n      END\n", "t.f:1:19: error: an EQUIVALENCE set names two or more items"},
    // Names and types.
    {"      IMPLICIT NONE\n      X = 1\n      END\n", "t.f:2:7: error: X has no type (IMPLICIT NONE is in effect)"},
    {"      INTEGER I\n      REAL I\n      END\n", "t.f:2:12: error: I has its type already"},
    {"      REAL A(2)\n      DIMENSION A(3)\n      END\n", "t.f:2:17: error: A has its bounds already"},
    {"      REAL A(*)\n      END\n", "t.f:1:12: error: an assumed-size array is a dummy argument"},
    {"      SUBROUTINE S(N)\n      REAL A(N)\n      END\n", "t.f:2:12: error: an array with bounds that are not constant is a dummy argument"},
    {"      SUBROUTINE S(A, M)\n      REAL A(*, 2)\n      END\n", "t.f:2:12: error: only the last upper bound can be *"},
    {"      SUBROUTINE S(A)\n      REAL A(K)\n      K = 1\n      END\n", "t.f:2:14: error: a bound uses constants, dummy arguments and COMMON only"},
    {"      REAL A(3:1)\n      END\n", "t.f:1:12: error: an upper bound below its lower bound"},
    {"      PARAMETER (N = M)\n      END\n", "t.f:1:22: error: a PARAMETER's value is a constant expression"},
    {"      PARAMETER (N = 2)\n      N = 3\n      END\n", "t.f:2:7: error: N is a PARAMETER constant and cannot be given a value"},
    {"      COMMON /B/ X, X\n      END\n", "t.f:1:21: error: X is already in COMMON"},
    {"      SUBROUTINE S(X)\n      COMMON X\n      END\n", "t.f:2:14: error: the dummy argument X cannot be in COMMON"},
    {"      INTRINSIC FOO\n      END\n", "t.f:1:17: error: FOO is no intrinsic function"},
    {"      SUBROUTINE S(X)\n      SAVE X\n      END\n", "t.f:2:12: error: a dummy argument cannot be SAVEd"},
    {"      SUBROUTINE S(X, X)\n      END\n", "t.f:1:23: error: X is already a dummy argument"},
    {"      SUBROUTINE S\n      END\n      SUBROUTINE S\n      END\n", "t.f:3:18: error: a second program unit named S"},
    {"      PROGRAM A\n      END\n      PROGRAM B\n      END\n",
     "t.f:3:7: error: a second main program (the first, A, begins at line 1)"},
    {"      X = 1\n      END\n      Y = 2\n      END\n", "t.f:3:7: error: a second main program (the first, MAIN, begins at line 1)"},
    {"      F(X, X) = X\n      Y = F(1.0, 2.0)\n      END\n", "t.f:1:12: error: a statement function names each dummy once"},
    {"      F(X) = X\n      Y = F(1.0, 2.0)\n      END\n", "t.f:2:11: error: F takes 1 argument(s)"},
    // Expressions and statements.
    {"      X = 'A' + 1\n      END\n", "t.f:1:15: error: '+' takes numeric operands, not CHARACTER*1 and INTEGER"},
    {"      LOGICAL L\n      L = 1\n      END\n", "t.f:2:11: error: a INTEGER value cannot be assigned to LOGICAL"},
    {"      IF (1) X = 2\n      END\n", "t.f:1:11: error: a condition is a LOGICAL expression, not INTEGER"},
    {"      X = .NOT. 1\n      END\n", "t.f:1:11: error: .NOT. takes a LOGICAL operand"},
    {"      L = 1 .AND. 2\n      END\n", "t.f:1:13: error: .AND. takes LOGICAL operands"},
    {"      X = 'A' // 1\n      END\n", "t.f:1:15: error: // joins CHARACTER values"},
    {"      L = 'A' .EQ. 1\n      END\n", "t.f:1:15: error: a CHARACTER value compares with a CHARACTER value only"},
    {"      COMPLEX C\n      L = C .LT. C\n      END\n", "t.f:2:13: error: complex values compare with .EQ. and .NE. only"},
    {"      REAL A(2)\n      A = 1\n      END\n", "t.f:2:7: error: the array A needs subscripts here"},
    {"      REAL A(2)\n      X = A(1, 2)\n      END\n", "t.f:2:11: error: A has 1 subscript(s), not 2"},
    {"      REAL A(2)\n      X = A(1.5)\n      END\n", "t.f:2:13: error: a subscript is an INTEGER expression"},
    {"      CHARACTER*4 S\n      S = S(2:9)\n      END\n", "t.f:2:11: error: substring (2:9) outside 1 to 4"},
    {"      X = 1\n      Y = X(1:2)\n      END\n", "t.f:2:11: error: only a CHARACTER value has substrings"},
    {"      X = SQRT('A')\n      END\n", "t.f:1:16: error: the intrinsic SQRT takes no CHARACTER*1 argument"},
    {"      X = MOD(1.0)\n      END\n", "t.f:1:11: error: the intrinsic MOD takes 2 argument(s)"},
    {"      I = MAX(1, 2.0)\n      END\n", "t.f:1:18: error: the arguments of MAX have one type, INTEGER here"},
    {"      EXTERNAL F\n      X = F\n      END\n", "t.f:2:11: error: F is a function and needs its arguments"},
    {"      INTRINSIC SQRT\n      CALL SQRT(X)\n      END\n", "t.f:2:12: error: the intrinsic function SQRT cannot be CALLed"},
    {"      REAL A(2)\n      CALL A(1)\n      END\n", "t.f:2:12: error: A is not a subroutine"},
    {"      FUNCTION F(X)\n      F = F(X)\n      END\n", "t.f:2:11: error: a function cannot call itself"},
    {"      SUBROUTINE ADD(X)\n      END\n", "t.f:1:18: error: ADD is a word of the assembler (a register, type, instruction or operator) and cannot name a routine"},
    {"      CALL OUT(1)\n      END\n", "t.f:1:12: error: OUT is a word of the assembler (a register, type, instruction or operator) and cannot name a routine"},
    {"      CALL OFFSET\n      END\n", "t.f:1:12: error: OFFSET is a word of the assembler (a register, type, instruction or operator) and cannot name a routine"},
    {"      X = DX(1.0)\n      END\n", "t.f:1:11: error: DX is a word of the assembler (a register, type, instruction or operator) and cannot name a routine"},
    {"      COMPLEX C\n      DO 10 C = 1, 2\n   10 CONTINUE\n      END\n", "t.f:2:13: error: a DO variable is an INTEGER, REAL or DOUBLE PRECISION variable"},
    {"      DO 10 X = 1, 'A'\n   10 CONTINUE\n      END\n", "t.f:1:20: error: a DO parameter is an INTEGER, REAL or DOUBLE PRECISION expression"},
    {"      DO 10 X = 1, 2, 0.0\n   10 CONTINUE\n      END\n", "t.f:1:23: error: a DO increment of zero"},
    {"      F(X) = F(X) + 1\n      Y = F(1.0)\n      END\n", "t.f:1:14: error: the statement function F refers to itself"},
    {"      F(X) = G(X) + 1\n      G(X) = F(X)\n      Y = F(1.0)\n      END\n", "t.f:2:14: error: the statement function F refers to itself"},
    {"      DO 10 I = 1, 2, 0\n   10 CONTINUE\n      END\n", "t.f:1:23: error: a DO increment of zero"},
    {"      DO 10 I = 1, 2\n      DO 10 I = 1, 2\n   10 CONTINUE\n      END\n", "t.f:2:13: error: the DO variable I is already an active DO's"},
    {"      DO 10 I = 1, 2\n   10 GO TO 20\n   20 CONTINUE\n      END\n", "t.f:2:7: error: this statement cannot end a DO"},
    {"      DO 10 I = 1, 2\n      I = 3\n   10 CONTINUE\n      END\n", "t.f:2:7: error: the DO variable I is changed inside its loop"},
    {"      DO I = 1, 2\n      READ (*, *) I\n      END DO\n      END\n", "t.f:2:19: error: the DO variable I is changed inside its loop"},
    {"      DO 10 I = 1, 2\n      ASSIGN 10 TO I\n   10 CONTINUE\n      END\n", "t.f:2:20: error: the DO variable I is changed inside its loop"},
    {"      GO TO (10), 1.5\n   10 CONTINUE\n      END\n", "t.f:1:19: error: a computed GO TO takes an INTEGER expression"},
    {"      ASSIGN 10 TO X\n   10 CONTINUE\n      END\n", "t.f:1:20: error: ASSIGN and an assigned GO TO take an INTEGER variable"},
    {"      IF ('A') 1, 2, 3\n    1 CONTINUE\n    2 CONTINUE\n    3 CONTINUE\n      END\n",
     "t.f:1:11: error: an arithmetic IF tests an INTEGER, REAL or DOUBLE PRECISION value"},
    {"      WRITE (*, *, FOO=1) X\n      END\n", "t.f:1:24: error: unknown specifier FOO="},
    {"      WRITE (*, 1.5) X\n      END\n", "t.f:1:17: error: a format is a label, * or a CHARACTER expression, or an INTEGER variable ASSIGNed one"},
    {"      DATA X /1, 2/\n      END\n", "t.f:1:12: error: more DATA values than items"},
    {"      REAL A(3)\n      DATA A /1, 2/\n      END\n", "t.f:2:12: error: fewer DATA values than items"},
    {"      DATA X /2*1, 'A'/\n      END\n", "t.f:1:12: error: more DATA values than items"},
    {"      INTEGER I\n      DATA I /'A'/\n      END\n", "t.f:2:15: error: a CHARACTER*1 value cannot initialise INTEGER"},
    {"      INTEGER I\n      DATA I /1E300/\n      END\n", "t.f:2:15: error: the value lies beyond the range of INTEGER"},
    {"      SUBROUTINE S(X)\n      DATA X /1.0/\n      END\n", "t.f:2:12: error: X cannot be given a value by DATA"},
    {"      REAL A(2)\n      EQUIVALENCE (A(1), B), (A(2), B)\n      END\n", "t.f:2:37: error: this EQUIVALENCE contradicts an earlier one"},
    {"      SUBROUTINE S(X)\n      EQUIVALENCE (X, Y)\n      END\n", "t.f:2:20: error: a dummy argument cannot be in EQUIVALENCE"},
    // A variable given a subscript it does not have: not silently taken for a function.
    {"      SUBROUTINE S(Y)\n      REAL A, Y\n      A = 1.0\n      Y = A(2)\n      END\n", "t.f:4:11: error: A is a variable, not a function"},
    {"      SUBROUTINE S(X, Y)\n      X = 1.0\n      Y = X(2)\n      END\n", "t.f:3:11: error: X is a variable, not a function"},
};

TEST(Fortran86Diagnostics, EveryErrorNamesItsPlaceAndItsFault) {
  for (const Case& c : kErrors) {
    CompileResult r = compile(c.source, "t.f");
    EXPECT_FALSE(r.ok()) << c.source;
    ASSERT_FALSE(r.diagnostics.empty()) << c.source;
    EXPECT_EQ(first_line(r.diagnostics.front()), c.first) << c.source;
  }
}

// A diagnostic shows the line and a caret under the column; every error of a unit is
// reported, not only the first.
TEST(Fortran86Diagnostics, ShowsTheSourceLineWithACaretAndReportsEveryError) {
  CompileResult r = compile("      X = 1 .XY. 2\n      Y = 'A' + 1\n      END\n", "t.f");
  ASSERT_EQ(r.diagnostics.size(), 2u);
  EXPECT_EQ(r.diagnostics[0],
            "t.f:1:13: error: unknown operator starting with '.'\n"
            "      X = 1 .XY. 2\n"
            "            ^\n");
  EXPECT_EQ(first_line(r.diagnostics[1]),
            "t.f:2:15: error: '+' takes numeric operands, not CHARACTER*1 and INTEGER");
  EXPECT_EQ(r.errors, 2);
}

// Each program unit has a code segment of its own; a source fails only when one unit's
// code, or the data of all its units in DGROUP, passes 64K.
std::string routine(const std::string& name, int statements, const std::string& locals = "") {
  std::string s = "      SUBROUTINE " + name + "(A, N)\n      DOUBLE PRECISION A(N)" + locals + "\n";
  for (int k = 0; k < statements; ++k) s += "      A(N - " + std::to_string(k) + ") = A(N) * A(N) + A(1)\n";
  return s + "      END\n";
}

TEST(Fortran86Diagnostics, OnlyAUnitsCodeOrTheSourcesDataIsLimitedTo64K) {
  std::string many;
  for (int r = 0; r < 200; ++r) many += routine(std::string("S").append(std::to_string(r)), 10);
  CompileResult fits = compile(many, "t.f");
  ASSERT_TRUE(fits.ok()) << fits.diagnostics.front();
  std::uint32_t code = 0;
  for (const auto& seg : fits.module.segments) code += seg.class_name == "CODE" ? seg.length : 0;
  EXPECT_GT(code, 0x10000u);

  struct Case { std::string source, first_line; };
  const Case cases[] = {
      {routine("SMALL", 1) + routine("LARGE", 1600),
       "t.f:5:18: error: the code of LARGE passes the 64K of its segment LARGE_TEXT; split the unit"},
      {routine("S", 1, ", X(9000)"),
       "t.f:1:1: error: the data of this source pass the 64K of DGROUP"},
      {routine("S1", 1, ", X(5000)") + routine("S2", 1, ", X(5000)\n      DATA X(1) /1D0/"),
       "t.f:1:1: error: the data of this source take 80"},  // in _BSS and _DATA
  };
  for (const Case& c : cases) {
    CompileResult r = compile(c.source, "t.f");
    ASSERT_FALSE(r.ok()) << c.first_line;
    EXPECT_EQ(first_line(r.diagnostics.front()).substr(0, c.first_line.size()), c.first_line);
    EXPECT_TRUE(r.module.segments.empty());
  }
}

// Sources the fuzzer found, made small: each compiles to its first diagnostic, or
// compiles ("") with the assembly holding `text`.
struct Finding {
  const char* source;
  const char* first;
  const char* text;
};
const Finding kFindings[] = {
    // A statement function of itself, three times over: an error at once, not 3**32
    // expansions.
    {"      A(I, J) = A(I, J) + T * A(I, K)\n      X = A(1, 2)\n      END\n",
     "t.f:1:17: error: the statement function A refers to itself", ""},
    // A COMMON block longer in another unit than where DATA gives it values: the image
    // is padded with zeros, not read beyond its end.
    {"      COMMON /INIT/ IV(8)\n      PRINT *, IV(8)\n      END\n      BLOCK DATA B\n"
     "      COMMON /INIT/ IV(3)\n      DATA IV /100, 200, 300/\n      END\n",
     "", "DB      16 DUP (0)"},
    // A logical IF as a block IF's last statement: a label line, shorter than any
    // instruction, before the block's JMP.
    {"      LOGICAL P, Q\n      IF (P) THEN\n      IF (Q) L = N\n      END IF\n      END\n", "", "; END IF"},
    // Storage of gigabytes: refused before its image is made.
    {"      REAL A(1000000000)\n      A(1) = 1\n      END\n",
     "t.f:1:7: error: the variables of MAIN: 4000000000 bytes, far beyond the 64K of DGROUP", ""},
    {"      CHARACTER*2000000000 S(2000000000, 2000000000)\n      S(1, 1) = 'A'\n      END\n",
     "t.f:1:7: error: the variables of MAIN: 1099511627776 bytes, far beyond the 64K of DGROUP", ""},
    {"      COMMON /B/ A(2000000, 2000)\n      A(1, 1) = 1\n      END\n",
     "t.f:1:18: error: COMMON /B/: 16000000000 bytes, far beyond the 64K of DGROUP", ""},
    // Such an array named whole in DATA: its elements are counted against the values,
    // not listed one by one.
    {"      REAL A(1000000000)\n      DATA A /1, 2/\n      END\n",
     "t.f:1:7: error: the variables of MAIN: 4000000000 bytes, far beyond the 64K of DGROUP", ""},
};

TEST(Fortran86Diagnostics, SourcesTheFuzzerFound) {
  toolchain::fortran86::CompileOptions with_assembly;
  with_assembly.assembly = true;
  for (const Finding& f : kFindings) {
    CompileResult r = compile(f.source, "t.f", with_assembly);
    if (*f.first) {
      ASSERT_FALSE(r.diagnostics.empty()) << f.source;
      EXPECT_EQ(first_line(r.diagnostics.front()), f.first) << f.source;
    } else {
      EXPECT_TRUE(r.ok()) << f.source;
      EXPECT_NE(r.assembly.find(f.text), std::string::npos) << r.assembly;
    }
  }
}

// The -S text shows each arm of a block IF by its own statement, and an ELSE only where
// the source has one.
TEST(Fortran86Assembly, BlockIfArmsStandAsWritten) {
  toolchain::fortran86::CompileOptions with_assembly;
  with_assembly.assembly = true;
  CompileResult r = compile(
      "      SUBROUTINE S(I, K)\n      IF (I .EQ. 1) THEN\n      K = 1\n      ELSE IF (I .EQ. 2) THEN\n"
      "      K = 2\n   20 ELSE\n      K = 3\n      END IF\n      IF (K .GT. 2) THEN\n      K = 0\n"
      "      END IF\n      END\n",
      "t.f", with_assembly);
  ASSERT_TRUE(r.ok()) << r.diagnostics.front();
  std::string comments;
  for (std::size_t at = r.assembly.find("\n; "); at != std::string::npos; at = r.assembly.find("\n; ", at + 1)) {
    const std::size_t end = r.assembly.find_first_of("\r\n", at + 1);
    const std::string line = r.assembly.substr(at + 3, end - at - 3);
    if (line.find("IF") != std::string::npos || line.find("ELSE") != std::string::npos) comments += line + "|";
  }
  EXPECT_EQ(comments, "IF (I .EQ. 1) THEN|ELSE IF (I .EQ. 2) THEN|20 ELSE|END IF|IF (K .GT. 2) THEN|END IF|");
}

// A fault on a line with text past column 72 says that text is cut off.
TEST(Fortran86Diagnostics, AFaultOnALineLongerThan72ColumnsNotesTheCut) {
  const std::string line = "      X = (1.0 + 2.0 + 3.0 + 4.0 + 5.0 + 6.0 + 7.0 + 8.0 + 9.0 + 10.0 + 11.0)";
  CompileResult r = compile(line + "\n      END\n", "t.f");
  ASSERT_FALSE(r.diagnostics.empty());
  EXPECT_NE(r.diagnostics.front().find("\nt.f:1:73: note: the text from column 73 on is not part of the statement"),
            std::string::npos) << r.diagnostics.front();
  CompileResult short_line = compile("      X = (1.0\n      END\n", "t.f");
  ASSERT_FALSE(short_line.diagnostics.empty());
  EXPECT_EQ(short_line.diagnostics.front().find("note:"), std::string::npos) << short_line.diagnostics.front();
}

// DATA for an array whose storage was refused says nothing more: its values cannot be
// counted against elements that have no place.
TEST(Fortran86Diagnostics, DataForStorageRefusedAddsNoSecondError) {
  for (const char* data : {"DATA A /1, 2/", "DATA A /1000000000*1.0/", "DATA A(1), A(2) /1, 2/"}) {
    CompileResult r = compile(std::string("      REAL A(1000000000)\n      ") + data + "\n      END\n", "t.f");
    EXPECT_EQ(r.errors, 1) << data << "\n" << (r.diagnostics.empty() ? "" : r.diagnostics.back());
  }
}

// -W's warnings: each source compiles, and its first warning is the one named.
const Case kWarnings[] = {
    {"      REAL X\n      X = 3.14159265358979\n      PRINT *, X\n      END\n",
     "t.f:2:11: warning: 3.14159265358979 has more digits than REAL keeps (3.1415927); a D exponent makes it DOUBLE PRECISION"},
    {"      PARAMETER (P = 1.23456789E-3)\n      PRINT *, P\n      END\n",
     "t.f:1:22: warning: 1.23456789E-3 has more digits than REAL keeps (0.0012345678); a D exponent makes it DOUBLE PRECISION"},
    {"      INTEGER I\n      I = 1\n   10 PRINT *, I\n      END\n", "t.f:3:7: warning: the label 10 is never used"},
    {"      INTEGER I\n      I = 1\n   20 FORMAT (I3)\n      PRINT *, I\n      END\n", "t.f:3:7: warning: the label 20 is never used"},
    {"      INTEGER I, J\n      J = I + 1\n      I = J\n      PRINT *, I\n      END\n", "t.f:2:11: warning: I is used before it is given a value"},
    {"      CHARACTER*4 S\n      INTEGER I\n      S(1:2) = 'AB'\n      IF (S .EQ. 'AB') PRINT *, I\n      END\n",
     "t.f:4:33: warning: I is used before it is given a value"},
    {"      CALL S(1)\n      END\n      SUBROUTINE S(X)\n      REAL X\n      PRINT *, X\n      END\n",
     "t.f:1:12: warning: argument 1 of S is INTEGER here, REAL in its definition"},
    {"      REAL X\n      X = 1.0\n      CALL S(X, X)\n      CALL S(X)\n      END\n", "t.f:4:12: warning: S has 1 argument(s) here, 2 at line 3"},
    {"      REAL X, F\n      X = F(1.0) + F(2)\n      PRINT *, X\n      END\n",
     "t.f:2:20: warning: argument 1 of F is INTEGER here, REAL at line 2"},
};

// None of these is warned about: DATA, READ, a call and EQUIVALENCE give values; REAL
// keeps 1.5 and 0.1 as written; every label is used; the calls agree.
TEST(Fortran86Diagnostics, WarningsForTheirFaultsOnly) {
  CompileOptions w;
  w.warnings = true;
  for (const Case& c : kWarnings) {
    CompileResult r = compile(c.source, "t.f", w);
    EXPECT_TRUE(r.ok()) << c.source;
    ASSERT_FALSE(r.diagnostics.empty()) << c.source;
    EXPECT_EQ(first_line(r.diagnostics.front()), c.first) << c.source;
  }
  const char* clean =
      "      REAL A, B, C, E(2), Q\n      INTEGER I, J\n      EQUIVALENCE (E(1), Q)\n"
      "      DATA A /1.50000000/\n      READ (*, *) B\n      CALL S(C, 0.1)\n      E(1) = 2.0\n"
      "      DO 10 I = 1, 2\n      J = I\n   10 CONTINUE\n      WRITE (*, 20) A, B, C, Q, J\n"
      "   20 FORMAT (4F8.2, I3)\n      CALL S(A, B)\n      END\n"
      "      SUBROUTINE S(X, Y)\n      REAL X, Y\n      X = Y\n      END\n";
  CompileResult r = compile(clean, "t.f", w);
  EXPECT_TRUE(r.ok());
  for (const auto& d : r.diagnostics) ADD_FAILURE() << d;
}

TEST(Fortran86Diagnostics, WarningsOnlyWithTheOption) {
  const char* source = "      SUBROUTINE S(A)\n      INTEGER A, UNUSED\n      X = 1\n      END\n";
  CompileResult quiet = compile(source, "t.f");
  EXPECT_TRUE(quiet.ok());
  EXPECT_TRUE(quiet.diagnostics.empty());
  CompileOptions w;
  w.warnings = true;
  CompileResult loud = compile(source, "t.f", w);
  EXPECT_TRUE(loud.ok());
  std::string all;
  for (const auto& d : loud.diagnostics) all += first_line(d) + "\n";
  EXPECT_EQ(all,
            "t.f:3:7: warning: X is typed REAL by the implicit rules\n"
            "t.f:1:20: warning: the dummy argument A is never used\n"
            "t.f:2:18: warning: UNUSED is declared but never used\n");
}

}  // namespace
