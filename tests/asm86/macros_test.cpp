// The macro layer: each source with macros, repetitions or text equates must assemble to
// the bytes of the same code written out by hand; faults inside an expansion point at
// the body line and name the call.
#include <gtest/gtest.h>

#include "helpers.h"
#include "toolchain/asm86/asm86.h"
#include "toolchain/omf/omf.h"

namespace {

using asm86_test::hex;
using asm86_test::in_code_segment;
using asm86_test::read_text;
using asm86_test::segment_bytes;
using toolchain::asm86::assemble;

struct Twin {
  const char* name;
  const char* with_macros;  // lines inside a code segment
  const char* by_hand;
};

const Twin kTwins[] = {
    {"Parameters", "SAVE MACRO a, b\n PUSH a\n PUSH b\n ENDM\n SAVE AX, BX\n SAVE CX, DX",
     " PUSH AX\n PUSH BX\n PUSH CX\n PUSH DX"},
    {"MissingArgumentIsBlank", "M MACRO a, b\n IFB <b>\n INC a\n ELSE\n ADD a, b\n ENDIF\n ENDM\n M AX\n M BX, 3",
     " INC AX\n ADD BX, 3"},
    {"LocalLabelsDifferPerCall",
     "WAIT0 MACRO\n;; counts CX down\n LOCAL again\nagain: DEC CX\n JNZ again\n ENDM\n WAIT0\n WAIT0",
     "L1: DEC CX\n JNZ L1\nL2: DEC CX\n JNZ L2"},
    {"AmpersandJoinsNames", "JIF MACRO cc, to\n J&cc to\n ENDM\nX: JIF Z, X\n JIF NC, X",
     "X: JZ X\n JNC X"},
    {"AmpersandInsideQuotes", "TXT MACRO n\n DB 'item &n&!', 0\n DB 'n'\n ENDM\n TXT 7",
     " DB 'item 7!', 0\n DB 'n'"},
    {"PercentGivesTheValue", "N = 3\nLBL MACRO k\nL&k: NOP\n ENDM\n LBL %N+1\n JMP L4", "L4: NOP\n JMP L4"},
    {"AngleBracketsKeepCommas", "BYTES MACRO list\n DB list\n ENDM\n BYTES <1, 2, 3>", " DB 1, 2, 3"},
    {"BangQuotesOneCharacter", "STR MACRO t\n DB '&t'\n ENDM\n STR <a!>b>", " DB 'a>b'"},
    {"DoubleSemicolonCommentLeftOut", "M MACRO\n NOP ;; not kept\n ENDM\n M", " NOP"},
    {"ExitmEndsTheExpansion", "M MACRO n\n IF n EQ 0\n EXITM\n ENDIF\n DB n\n ENDM\n M 0\n M 2", " DB 2"},
    {"RecursionCountsDown", "FILL MACRO n\n IF n\n DB n\n FILL %n-1\n ENDIF\n ENDM\n FILL 3", " DB 3\n DB 2\n DB 1"},
    {"MacroDefinesAMacro", "OUTER MACRO r\nINNER MACRO\n PUSH r\n ENDM\n ENDM\n OUTER SI\n INNER\n INNER",
     " PUSH SI\n PUSH SI"},
    {"LabelBeforeACall", "TWICE MACRO\n NOP\n NOP\n ENDM\nHERE: TWICE\n JMP HERE", "HERE: NOP\n NOP\n JMP HERE"},
    {"MacroNamedLikeAnInstruction", "NOP MACRO\n DB 0CCh\n ENDM\n NOP\n PURGE NOP\n NOP", " INT 3\n DB 90h"},
    {"Rept", "X = 0\n REPT 3\nX = X + 1\n DB X\n ENDM\n REPT 0\n NOP\n ENDM", " DB 1\n DB 2\n DB 3"},
    {"LabelBeforeARepetition", "TBL: REPT 2\n DW TBL\n ENDM\n@@: IRP r, <AX>\n PUSH r\n ENDM\n JMP @B",
     "TBL: DW TBL\n DW TBL\n@@: PUSH AX\n JMP @B"},
    {"ReptNested", " REPT 2\n REPT 2\n NOP\n ENDM\n INT 3\n ENDM", " NOP\n NOP\n INT 3\n NOP\n NOP\n INT 3"},
    {"Irp", " IRP r, <AX, BX, SI>\n PUSH r\n ENDM", " PUSH AX\n PUSH BX\n PUSH SI"},
    {"IrpItemsInBrackets", " IRP v, <<1, 2>, 3>\n DB v\n ENDM", " DB 1, 2\n DB 3"},
    {"Irpc", " IRPC c, 159\n DB c&0h\n ENDM", " DB 10h, 50h, 90h"},
    {"TextEquate", "REG EQU <AX>\nWIDE EQU <WORD PTR>\n MOV REG, 1\n INC WIDE [BX]\n DB 'REG'",
     " MOV AX, 1\n INC WORD PTR [BX]\n DB 'REG'"},
    {"TextEquateRedefinedAndNested", "A EQU <B>\nB EQU <CX>\n INC A\nA EQU <DX>\n INC A", " INC CX\n INC DX"},
    {"Catstr", "R CATSTR <A>, <X>\nLINE CATSTR <MOV >, R, <, >, %2*3\n LINE", " MOV AX, 6"},
    {"Substr", "S SUBSTR <XBXY>, 2, 2\nT SUBSTR <ABCD>, 3\n INC S\n DB 'T'\nU CATSTR <DB '>, T, <'>\n U",
     " INC BX\n DB 'T'\n DB 'CD'"},
    {"InstrAndSizestr", "P INSTR <ABCABC>, <C>\nQ INSTR 4, <ABCABC>, <C>\nZ INSTR <AB>, <X>\nN SIZESTR <HELLO>\n DB P, Q, Z, N",
     " DB 3, 6, 0, 5"},
    {"IfdefAsksAboutTextEquatesAndMacros",
     "T EQU <AX>\nM MACRO\n ENDM\n IFDEF T\n INC T\n ENDIF\n IFNDEF M\n NOP\n ENDIF\n .ERRNDEF T", " INC AX"},
    {"LibraryIncludedInTheFirstPassOnly", "IF1\nLIB MACRO\n INT 3\n ENDM\nT EQU <NOP>\nENDIF\n LIB\n T", " INT 3\n NOP"},
    {"MacroArgumentsMeetTextEquates", "REG EQU <DI>\nM MACRO r\n PUSH r\n ENDM\n M REG", " PUSH DI"},
};

class MacroTwins : public testing::TestWithParam<Twin> {};

TEST_P(MacroTwins, AssembleToTheBytesWrittenOut) {
  const Twin& c = GetParam();
  const auto macro = assemble(in_code_segment(c.with_macros), "m.asm");
  const auto hand = assemble(in_code_segment(c.by_hand), "h.asm");
  ASSERT_TRUE(hand.ok()) << hand.errors.front().to_string();
  ASSERT_TRUE(macro.ok()) << macro.errors.front().with_source();
  EXPECT_EQ(hex(segment_bytes(macro.module, 0)), hex(segment_bytes(hand.module, 0)));
  EXPECT_FALSE(segment_bytes(hand.module, 0).empty());
}

INSTANTIATE_TEST_SUITE_P(Macros, MacroTwins, testing::ValuesIn(kTwins),
                         [](const testing::TestParamInfo<Twin>& info) { return std::string(info.param.name); });

struct Fault {
  const char* name;
  const char* source;  // inside a code segment: its first line is line 3
  const char* message;  // to_string() of the first error
  std::vector<std::string> notes;
};

const Fault kFaults[] = {
    {"InBodyPointsAtTheBodyLine", "M MACRO r\n MOV r, 1\n ENDM\n M AX\n M QQ",
     "m.asm(4,6): error: undefined symbol QQ", {"m.asm(7): note: in the expansion of macro M"}},
    {"NestedNamesEveryCall", "IN1 MACRO\n POP 5\n ENDM\nOUT1 MACRO\n IN1\n ENDM\n OUT1",
     "m.asm(4,2): error: invalid operands for POP",
     {"m.asm(7): note: in the expansion of macro IN1", "m.asm(9): note: in the expansion of macro OUT1"}},
    {"InRepetition", " REPT 2\n BAD\n ENDM", "m.asm(4,2): error: unknown instruction or directive 'BAD'",
     {"m.asm(3): note: in the expansion of REPT"}},
    {"MissingEndm", "M MACRO\n NOP", "m.asm(3,1): error: MACRO has no ENDM", {}},
    {"EndmAlone", " ENDM", "m.asm(3,2): error: ENDM without MACRO, REPT, IRP or IRPC", {}},
    {"ExitmOutsideAMacro", " EXITM", "m.asm(3,2): error: EXITM outside a macro", {}},
    {"LocalOutsideAMacro", " LOCAL x", "m.asm(3,2): error: LOCAL belongs at the start of a macro", {}},
    {"TooManyArguments", "M MACRO a\n ENDM\n M 1, 2", "m.asm(5,2): error: macro M takes 1 argument, not 2", {}},
    {"PurgeOfANonMacro", " PURGE NOTHING", "m.asm(3,8): error: PURGE: 'NOTHING' is not a macro", {}},
    {"PurgedMacroIsGone", "M MACRO\n ENDM\n PURGE M\n M", "m.asm(6,2): error: unknown instruction or directive 'M'", {}},
    {"ReptCountNotConstant", " REPT AX\n ENDM", "m.asm(3,7): error: REPT needs a constant count of 0 or more", {}},
    {"ReptTooLarge", " REPT 300000\n NOP\n ENDM", "m.asm(3,2): error: REPT makes more than 200000 lines", {}},
    {"IrpWithoutBrackets", " IRP r, AX\n ENDM", "m.asm(3,9): error: IRP needs its items in <...>", {}},
    {"AngleNotClosed", "T EQU <abc", "m.asm(3,7): error: '<' is not closed with '>'", {}},
    {"PercentNeedsAConstant", "M MACRO a\n ENDM\n M %BX", "m.asm(5,5): error: % needs a constant expression", {}},
    {"SubstrOutside", "S SUBSTR <AB>, 2, 5", "m.asm(3,3): error: SUBSTR: positions 2 to 6 lie outside the text of 2 characters", {}},
    {"TextEquateOverASymbol", "X EQU 1\nX EQU <2>", "m.asm(4,1): error: symbol X is already defined (line 3)", {}},
};

class MacroFaults : public testing::TestWithParam<Fault> {};

TEST_P(MacroFaults, NameTheBodyLineAndTheCalls) {
  const Fault& c = GetParam();
  const auto r = assemble(in_code_segment(c.source), "m.asm");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.errors.front().to_string(), c.message) << r.errors.front().with_source();
  EXPECT_EQ(r.errors.front().notes, c.notes);
}

INSTANTIATE_TEST_SUITE_P(Macros, MacroFaults, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

TEST(MacroFaults, EndlessRecursionStopsAtTheDepthLimitAndNamesTheInnermostCalls) {
  const auto r = assemble(in_code_segment("R MACRO\n R\n ENDM\n R"), "m.asm");
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].to_string(),
            "m.asm(4,2): error: macros nested more than 100 deep: does macro R call itself without end?");
  std::vector<std::string> notes(8, "m.asm(4): note: in the expansion of macro R");
  notes.push_back("note: and 92 more around them");
  EXPECT_EQ(r.errors[0].notes, notes);
}

TEST(MacroFaults, ARunawayExpansionStopsAfterAHundredErrors) {
  const auto r = assemble(in_code_segment("M MACRO\n BAD\n M\n M\n ENDM\n M"), "m.asm");
  ASSERT_EQ(r.errors.size(), 101u);
  EXPECT_EQ(r.errors[99].message, "unknown instruction or directive 'BAD'");
  EXPECT_EQ(r.errors[100].message, "more than 100 errors: the assembly stops here");
  EXPECT_EQ(r.errors[100].column, 0);
}

TEST(MacroFaults, ShowTheExpandedLineThenTheCalls) {
  const auto r = assemble(in_code_segment("M MACRO r\n MOV r, 1\n ENDM\n M QQ"), "m.asm");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.errors.front().with_source(),
            "m.asm(4,6): error: undefined symbol QQ\n"
            " MOV QQ, 1\n"
            "     ^\n"
            "m.asm(6): note: in the expansion of macro M");
}

TEST(MacroListing, MarksExpansionsByDepthAndFollowsLallXallSall) {
  const char* source =
      "TWO MACRO\n NOP\n ONE\n ENDM\nONE MACRO\nX = 1\n INT 3 ;; hidden\n ENDM\n"
      " TWO\n .LALL\n TWO\n .SALL\n TWO";
  const auto r = assemble(in_code_segment(source), "m.asm", {.listing = true});
  ASSERT_TRUE(r.ok()) << r.errors.front().with_source();
  const std::string expected =
      "0000                      TWO\n"
      "0000  90                1 NOP\n"
      "0001  CC                2 INT 3\n"
      "0002                      .LALL\n"
      "0002                      TWO\n"
      "0002  90                1 NOP\n"
      "0003                    1 ONE\n"
      "0003                    2X = 1\n"
      "0003  CC                2 INT 3\n"
      "0004                      .SALL\n"
      "0004                      TWO\n"
      "0006                     CODE ENDS\n";
  EXPECT_NE(r.listing.find(expected), std::string::npos) << r.listing;
}

// A statement table written with macros, repetitions and text equates gives the object
// of the same table written out by hand, record for record.
TEST(MacroFixture, TableWrittenWithMacrosMatchesItsHandWrittenTwin) {
  auto hand = assemble(read_text(SOURCE_DIR "/tests/runtime/programs/lstint.asm"), "lstint.asm");
  auto macro = assemble(read_text(SOURCE_DIR "/tests/asm86/macro_lstint.asm"), "lstint.asm");
  ASSERT_TRUE(hand.ok()) << hand.errors.front().to_string();
  ASSERT_TRUE(macro.ok()) << macro.errors.front().with_source();
  EXPECT_EQ(toolchain::omf::write_object(macro.module), toolchain::omf::write_object(hand.module));
  EXPECT_GT(hand.module.data.at(0).bytes.size(), 100u);
}

}  // namespace
