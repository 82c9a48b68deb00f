// Bad sources: each fault is reported as file(line,column): error: message, all of them, and
// no input makes the assembler crash or loop.
#include <gtest/gtest.h>

#include "helpers.h"

namespace {

using asm86_test::in_code_segment;
using toolchain::asm86::assemble;

TEST(Diagnostics, EachFaultNamesItsLineAndCause) {
  struct {
    const char* body;  // inside a code segment; the body starts on line 3
    int line;
    // Counted from 1, so nowhere in MOV AX, nowhere is at 9. A fault of the statement as a whole,
    // such as MOV AX, BL, is placed where the statement begins, which is why the indented EXTRN
    // has column 9.
    int column;
    // Numbers in a message can depend on the layout: in MOV AX, OFFSET L + 70000h the instruction
    // takes 3 bytes, so L is at 3 and the sum is 70003h, or 458755.
    const char* message;
  } const cases[] = {
      {"MOV AX, nowhere", 3, 9, "undefined symbol nowhere"},
      {"L: NOP\nL: NOP", 4, 1, "symbol L is already defined (line 3)"},
      {"MOV AX, BL", 3, 1, "invalid operands for MOV"},
      {"MOV [BX], 1", 3, 1, "operand size is not known: write BYTE PTR or WORD PTR"},
      {"INC [SI]", 3, 1, "operand size is not known: write BYTE PTR or WORD PTR"},
      {"FLD [BX]", 3, 1, "operand size is not known: write BYTE PTR or WORD PTR"},
      {"PUSH 5", 3, 1, "invalid operands for PUSH"},  // no immediate push on the 8086
      {"SHL AX, 2", 3, 9, "the 8086 shifts by 1 or by CL, not by 2"},
      {"SHR DX, 2", 3, 9, "the 8086 shifts by 1 or by CL, not by 2"},
      {"RCL BYTE PTR [SI], 3", 3, 20, "the 8086 shifts by 1 or by CL, not by 3"},
      {"MOV CS, AX", 3, 1, "CS cannot be loaded with MOV"},
      {"POP CS", 3, 1, "CS cannot be loaded with POP"},
      {"MOV AX, [BX+BP]", 3, 12, "only one base register (BX or BP) is allowed"},
      {"MOV AX, [SI+DI]", 3, 12, "only one index register (SI or DI) is allowed"},
      {"MOV AX, [AX]", 3, 10, "only BX, BP, SI and DI can address memory"},
      {"MOVE AX, BX", 3, 1, "unknown instruction or directive 'MOVE'"},
      {"MOV AX, 12G", 3, 9, "bad number '12G'"},
      {"MOV AX, 19B", 3, 9, "bad number '19B'"},
      {"DB 'abc", 3, 4, "string is not closed"},
      {"DB 300", 3, 4, "value 300 does not fit in 1 byte"},
      {"DW 10000h", 3, 4, "value 65536 does not fit in 2 bytes"},
      {"DW 1, 9223372036854775808", 3, 26, "number too large"},  // the caret after the number
      {"MOV AX, 1 / 0", 3, 11, "division by zero"},
      {"MOV AL, 100h", 3, 9, "value 256 does not fit in a byte"},
      {"MOV AL, 300", 3, 9, "value 300 does not fit in a byte"},
      {"NOP.", 3, 4, "unexpected '.'"},
      {"ADD BYTE PTR [BX], -300", 3, 20, "value -300 does not fit in a byte"},
      {"CALL FRTIMUL", 3, 6, "undefined symbol FRTIMUL: a run-time entry is declared with EXTRN FRTIMUL:FAR"},
      {"EXTRN ext:NEAR\nJMP SHORT ext", 4, 1, "a short jump cannot reach a label in another segment"},
      {"ADD AX, OFFSET L * 2\nL:", 3, 18, "operator * needs constant operands"},
      {"EXTRN ext:NEAR\nMOV AX, L - ext\nL:", 4, 11, "the difference of values in different segments is not a constant"},
      {"INCLUDE other.inc", 3, 9, "cannot find include file other.inc"},
      {"ENDM", 3, 1, "ENDM without MACRO, REPT, IRP or IRPC"},
      {".286", 3, 1, ".286 is not supported: the routines run on an 8086 with an 8087"},
      {".186", 3, 1, ".186 is not supported: the routines run on an 8086 with an 8087"},
      {".387", 3, 1, ".387 is not supported: the routines run on an 8086 with an 8087"},
      {"X DB 1\n        EXTRN X:BYTE", 4, 9, "X is defined in this module and cannot be EXTRN"},
      {"ENDS", 3, 1, "ENDS needs a name before it"},
      {"OTHER ENDS", 3, 1, "OTHER ENDS does not match the open segment CODE"},
      {"P PROC\nQ ENDP", 4, 1, "Q ENDP does not match an open procedure"},
      {"MOV AX, (1 + 2", 3, 15, "')' expected"},
      // An operator word alone: a prefix one still wants its operand.
      {"MOV AX, OFFSET", 3, 15, "operand expected"},
      {"MOV AX, NOT", 3, 12, "operand expected"},
      {"MOV AX, HIGH", 3, 13, "operand expected"},
      {"MOV AX, THIS", 3, 13, "THIS needs a type"},
      {"MOV AX, MASK", 3, 13, "MASK needs a record or record field name"},
      {"DW SHORT, 1", 3, 9, "unexpected ','"},
      {"DW 2 DUP (LENGTH)", 3, 17, "unexpected ')'"},
      {"MOV AX, SHL", 3, 9, "unexpected 'SHL'"},
      {"MOV AX, BX,", 3, 11, "operand expected after ','"},
      {"MOV AX, BX, CX", 3, 1, "too many operands for MOV"},
      {"ESC 64, [BX]", 3, 1, "ESC takes an opcode number 0 to 63"},
      {"FSTSW AX", 3, 1, "the 8087 stores its status word only to memory: FSTSW takes a word operand, not a register"},
      {"FNSTSW AX", 3, 1, "the 8087 stores its status word only to memory: FNSTSW takes a word operand, not a register"},
      {"FILD BYTE PTR [BX]", 3, 1, "invalid operands for FILD"},
      {"FLDENV AX", 3, 1, "invalid operands for FLDENV"},
      {"MOVS [DI], [SI]", 3, 1, "operand size is not known: write BYTE PTR or WORD PTR"},
      {"LODS", 3, 1, "LODS needs its memory operands; LODSB and LODSW take none"},
      {"STOS BYTE PTR DS:[DI]", 3, 1, "the destination of STOS is always ES:[DI]"},
      {"DD 1.5\nDB 2.5", 4, 4, "a real number needs DD, DQ or DT"},
      {"MOV AX, 1.5", 3, 12, "a real number is allowed only in DD, DQ and DT"},
      {"DB 5 DUP 1", 3, 4, "'(' expected after DUP"},
      {"ORG -1", 3, 1, "ORG needs a constant or an address in this segment"},
      {"X EQU X + 1", 3, 1, "the value of X cannot be determined"},
      {"MOV AX, OFFSET L + 70000h\nL:", 3, 1, "offset 458755 from its segment does not fit in 16 bits"},
      {"A EQU B\nB EQU A", 3, 1, "the value of A cannot be determined"},
  };
  for (const auto& c : cases) {
    auto r = assemble(in_code_segment(c.body), "bad.asm");
    // Must stop the test here, because front() on an empty error list is undefined behaviour.
    ASSERT_FALSE(r.ok()) << c.body;
    EXPECT_EQ(r.errors.front().to_string(),
              "bad.asm(" + std::to_string(c.line) + "," + std::to_string(c.column) + "): error: " + c.message)
        << c.body;
  }
}

// A reserved word stays refused as an operand at every use, also where a symbol of its
// name exists (EXTRN does not refuse the name), while a plain name is found at each.
TEST(Diagnostics, AReservedWordIsRefusedAtEveryUse) {
  auto r = assemble(in_code_segment("EXTRN SHL:FAR, X:WORD\nMOV AX, SHL\nMOV AX, X\nMOV BX, SHL\nMOV BX, X"), "bad.asm");
  ASSERT_EQ(r.errors.size(), 2u);
  EXPECT_EQ(r.errors[0].to_string(), "bad.asm(4,9): error: unexpected 'SHL'");
  EXPECT_EQ(r.errors[1].to_string(), "bad.asm(6,9): error: unexpected 'SHL'");
}

// Faults that show only at the end of the source, such as a missing END or ENDP, carry the last
// line's number and no column. The huge DUP counts are chosen to overflow: 4611686018427387904 is
// 2 to the 62nd, and times 4 bytes for DD it would wrap to 0 and seem to fit. In the unsettled
// layout a size of 0 for A asks for 100 bytes, and a size of 100 asks for 0 again.
TEST(Diagnostics, StructureFaults) {
  struct {
    const char* source;
    const char* error;
  } const cases[] = {
      {"NOP\nEND\n", "x.asm(1,1): error: no segment is open"},
      {"S SEGMENT\nNOP\nS ENDS\n", "x.asm(3): error: END is missing"},
      {"S SEGMENT\nNOP\nEND\n", "x.asm(3): error: segment S is not closed with ENDS"},
      {"S SEGMENT\nP PROC\nS ENDS\nEND\n", "x.asm(4): error: procedure P has no ENDP"},
      {"PUBLIC nothing\nEND\n", "x.asm(1,8): error: public symbol nothing is not defined"},
      {"EXTRN e:FAR\nPUBLIC e\nEND\n", "x.asm(2,8): error: e is declared EXTRN and cannot be PUBLIC"},
      {"S SEGMENT WORD\nS ENDS\nS SEGMENT BYTE\nS ENDS\nEND\n",
       "x.asm(3,1): error: segment S is opened again with other attributes"},
      {"G GROUP A\nH GROUP A\nA SEGMENT\nA ENDS\nEND\n",
       "x.asm(2,1): error: segment A is already in group G"},
      {"S SEGMENT\nDB 40000 DUP (1), 40000 DUP (2)\nS ENDS\nEND\n",
       "x.asm(2,19): error: segment S is larger than 64K"},
      {"COMMENT\nEND\n", "x.asm(1,1): error: COMMENT needs a delimiter character"},
      // Sizes that would wrap round in 64 bits are as much too large as any other.
      {"S SEGMENT\nX DD 4611686018427387904 DUP (?)\nY DB 1\nS ENDS\nEND\n",
       "x.asm(2,6): error: segment S is larger than 64K"},
      {"S SEGMENT\nX DQ 2305843009213693952 DUP (?)\nS ENDS\nEND\n",
       "x.asm(2,6): error: segment S is larger than 64K"},
      {"S SEGMENT\nX DW 9223372036854775807 DUP (1, 2)\nS ENDS\nEND\n",
       "x.asm(2,6): error: segment S is larger than 64K"},
      {"S SEGMENT\nX DB 0FFFFh DUP (?)\nDB 9223372036854775807 DUP (?)\nS ENDS\nEND\n",
       "x.asm(3,4): error: segment S is larger than 64K"},
      {"S SEGMENT\nDB 1, 2, \x01\nS ENDS\nEND\n", "x.asm(2,10): error: unexpected character '\\x01'"},
      {"S SEGMENT\nDB 1\x1B[2J\nS ENDS\nEND\n", "x.asm(2,5): error: unexpected character '\\x1B'"},
      // The size of A depends on where B lands, which depends on the size of A.
      {"S SEGMENT\nA: DB (100 - (B - A)) DUP (0)\nB:\nS ENDS\nEND\n",
       "x.asm(5): error: the layout does not settle: sizes depend on labels that move with them"},

  };
  for (const auto& c : cases) {
    auto r = assemble(c.source, "x.asm");
    ASSERT_FALSE(r.ok()) << c.source;
    EXPECT_EQ(r.errors.front().to_string(), c.error) << c.source;
  }
}

TEST(Diagnostics, TheSourceLineIsShownWithACaretUnderTheFault) {
  struct {
    const char* body;  // line 3 of a code segment
    // The caret counts characters as shown, not as read: in the string case nowhere is at column
    // 11 of the source, but the control byte takes four characters on screen, so the caret stands
    // at 14. That case's literal is split in two because the compiler would otherwise take the b
    // as a further digit of the hex escape.
    const char* shown;  // the message's last two lines
  } const cases[] = {
      {"MOV AX, nowhere", "MOV AX, nowhere\n        ^"},
      // Tabs are kept so that the caret lines up in any tab setting.
      {"\tMOV\tAX, 1 / 0", "\tMOV\tAX, 1 / 0\n\t   \t      ^"},
      // A control byte is shown escaped; a caret behind one stays under its fault.
      {"DB 1\x07, nowhere", "DB 1\\x07, nowhere\n    ^"},
      {"COMMENT \x07 x \x07\nMOV AX, nowhere ; \x07", "MOV AX, nowhere ; \\x07\n        ^"},
      {"DB 'a\x07" "b', nowhere", "DB 'a\\x07b', nowhere\n             ^"},
      {"DB 1, \x1B[2J", "DB 1, \\x1B[2J\n      ^"},
  };
  for (const auto& c : cases) {
    auto r = assemble(in_code_segment(c.body), "bad.asm");
    ASSERT_FALSE(r.ok()) << c.body;
    const std::string text = r.errors.front().with_source();
    // Drops the first line, the message itself, and keeps the source line and the caret line.
    EXPECT_EQ(text.substr(text.find('\n') + 1), c.shown) << text;
  }
  // Of a long line, a window around the fault.
  const std::string long_line = std::string(400, ' ') + "MOV AX, nowhere" + std::string(400, ' ') + ";";
  // The column still refers to the full line, 400 blanks and then position 9, although the text
  // shown is cut.
  auto far_right = assemble(in_code_segment(long_line), "bad.asm");
  ASSERT_FALSE(far_right.ok());
  EXPECT_EQ(far_right.errors.front().to_string(), "bad.asm(3,409): error: undefined symbol nowhere");
  const std::string text = far_right.errors.front().with_source();
  // What lies between the first and the last line break is the source line; the caret line follows
  // the last one.
  const std::string shown = text.substr(text.find('\n') + 1, text.rfind('\n') - text.find('\n') - 1);
  const std::string caret = text.substr(text.rfind('\n') + 1);
  EXPECT_LE(shown.size(), 170u);
  EXPECT_TRUE(shown.starts_with("...") && shown.ends_with("...")) << shown;
  // The caret ends its line, so its length less one is the caret's offset from 0. Reading the
  // shown text there proves that the caret was moved along with the window, the leading dots
  // included.
  EXPECT_EQ(shown.substr(caret.size() - 1, 7), "nowhere") << text;
  // A fault of the source as a whole has no column and no caret.
  auto r = assemble("S SEGMENT\nS ENDS\n", "x.asm");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.errors.front().to_string(), "x.asm(2): error: END is missing");
  // The source line is still shown, here the last one, but no caret line follows it.
  EXPECT_EQ(r.errors.front().with_source(), "x.asm(2): error: END is missing\nS ENDS");
}

TEST(Diagnostics, TablesLongerThanAnObjectCanNumberNameTheLineAndTheTable) {
  // Named, unlike the structs of the other tables, because a loop over a braced list needs
  // elements of a stated type.
  struct Case {
    std::string line;  // repeated with a number in place of #
    std::string message;
  };
  for (const Case& c : {Case{"EXTRN E#:NEAR", "external names"},
                        Case{"S# SEGMENT\nS# ENDS", "segments"}}) {
    std::string source;
    // Goes to 32768, one past the limit, so the last entry is the first that cannot be numbered.
    for (int i = 1; i <= 0x8000; ++i) {
      std::string line = c.line;
      // Replaces # until none is left, since the segment case has it twice and both names must
      // agree for ENDS to match. The inserted digits contain no #, so the loop ends.
      for (std::size_t at; (at = line.find('#')) != std::string::npos;) line.replace(at, 1, std::to_string(i));
      source += line + "\n";
    }
    source += "S SEGMENT\nS ENDS\nEND\n";
    auto r = assemble(source, "big.asm");
    ASSERT_FALSE(r.ok()) << c.message;
    // The error belongs to the line that opens the last entry. With one line each that is 32768;
    // with two it is 65536 less 1, the SEGMENT line and not the ENDS after it.
    const int lines_each = c.line.find('\n') == std::string::npos ? 1 : 2;
    EXPECT_EQ(r.errors.front().to_string(),
              "big.asm(" + std::to_string(0x8000 * lines_each - (lines_each - 1)) + ",1): error: more than 32767 " +
                  c.message + ": the object module cannot number them");
  }
}

TEST(Diagnostics, EveryFaultIsReportedAndNoModuleIsUsable) {
  auto r = assemble(in_code_segment("MOV AX, a\nMOV BX, b\nNOP\nMOV CX, c"), "many.asm");
  ASSERT_EQ(r.errors.size(), 3u);
  EXPECT_EQ(r.errors[0].line, 3);
  EXPECT_EQ(r.errors[1].line, 4);
  EXPECT_EQ(r.errors[2].line, 6);
  EXPECT_FALSE(r.ok());
}

TEST(Diagnostics, HostileInputEndsWithAnError) {
  // The expression is well formed and equals 1; it is the nesting of 5000 parentheses that has to
  // be refused.
  std::string deep = "MOV AX, " + std::string(5000, '(') + "1" + std::string(5000, ')');
  // Written out this would be 65535 cubed, about 2.8 * 10^14 bytes, so it has to be refused by its
  // size and not by filling memory.
  std::string dup = "DB 65535 DUP (65535 DUP (65535 DUP (1)))";
  std::string org = "ORG 0FFFFFFFFh\nDB 1";
  std::string long_name = std::string(256, 'N') + " DB 1";
  for (const std::string& body : {deep, dup, org, long_name}) {
    // Which error comes first is left open; the test asks that assemble returns and reports at
    // least one.
    auto r = assemble(in_code_segment(body), "h.asm");
    // The cut keeps a failure readable, as one of the bodies is over 10000 characters long.
    EXPECT_FALSE(r.ok()) << body.substr(0, 40);
  }
}

TEST(Diagnostics, AnUnsettledLayoutIsReportedBesideTheLastLinesOwnError) {
  // ORG to a label after it: each pass moves the label further. The last line also has
  // an error of its own (END is missing); both are reported.
  auto r = assemble("S SEGMENT\nORG L\nNOP\nL:\nS ENDS\n", "x.asm");
  // L is always one byte past the ORG that uses it, so no pass can agree with the one before. The
  // count of two shows that neither error hides the other.
  ASSERT_EQ(r.errors.size(), 2u);
  EXPECT_EQ(r.errors[0].to_string(), "x.asm(5): error: END is missing");
  // The last line's own error comes first in the list and the one about the layout after it; of
  // the latter just the message is compared, not the position.
  EXPECT_EQ(r.errors[1].message, "the layout does not settle: sizes depend on labels that move with them");
}

}  // namespace
