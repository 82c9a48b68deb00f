// Data definitions and constant expressions, as the bytes they put in the segment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.h"

namespace {

using asm86_test::first_error;
using asm86_test::hex;
using asm86_test::segment_bytes;
using toolchain::asm86::assemble;

std::string data_bytes(const std::string& body) {
  auto r = assemble("D SEGMENT\n" + body + "\nD ENDS\nEND\n", "d.asm");
  if (!r.ok()) return first_error(r);
  return hex(segment_bytes(r.module, 0));
}

// Reserved space shows as 00 where given bytes follow it, but not at the end: DB 5 DUP (1, ?)
// defines ten bytes and the image stops at the ninth, the last one given. LENGTH looks at the
// first item, so Y DB 1, 4 DUP (0) has length 1, while X DW 3 DUP (?) has length 3, size 6 and
// type 2.
TEST(Data, DefinitionsLayOutTheirBytes) {
  struct {
    const char* source;
    const char* bytes;
  } const cases[] = {
      {"DB 'Hi', 13, 10, '$'", "48 69 0D 0A 24"},
      {"DB 'it''s'", "69 74 27 73"},
      {"DB \"say \"\"x\"\"\"", "73 61 79 20 22 78 22"},
      {"DB -1, 255, 'A'+1", "FF FF 42"},
      {"DW 1234h, -2, 'AB'", "34 12 FE FF 42 41"},
      {"DD 12345678h, -1", "78 56 34 12 FF FF FF FF"},
      {"DQ 1", "01 00 00 00 00 00 00 00"},
      {"DT 1234", "34 12 00 00 00 00 00 00 00 00"},  // packed decimal
      {"DT -5", "05 00 00 00 00 00 00 00 00 80"},
      {"DD 1.5, -2.0", "00 00 C0 3F 00 00 00 C0"},
      {"DQ 0.1", "9A 99 99 99 99 99 B9 3F"},
      {"DT 1.0", "00 00 00 00 00 00 00 80 FF 3F"},
      {"DT -0.75", "00 00 00 00 00 00 00 C0 FE BF"},
      {"DB 2 DUP (1, 2 DUP (7)), 9", "01 07 07 01 07 07 09"},
      {"DW 2 DUP (0AA55h)", "55 AA 55 AA"},
      {"S: DW 3 DUP ($ - S)", "00 00 02 00 04 00"},  // each repetition at its own place
      {"DB 5 DUP (1, ?)", "01 00 01 00 01 00 01 00 01"},
      {"DB 1, ?, 2", "01 00 02"},
      {"DB 0 DUP (5), 6", "06"},
      {"X DW 3 DUP (?)\nDB LENGTH X, SIZE X, TYPE X", "00 00 00 00 00 00 03 06 02"},
      {"Y DB 1, 4 DUP (0)\nDB LENGTH Y", "01 00 00 00 00 01"},
      {"DB 1\nEVEN\nDB 2", "01 00 02"},
      {"DB 1\nALIGN 4\nDB 2", "01 00 00 00 02"},
      {"ORG 3\nDB 1\nORG $+1\nDB 2", "00 00 00 01 00 02"},
  };
  for (const auto& c : cases) EXPECT_EQ(data_bytes(c.source), c.bytes) << c.source;
}

// One data record per stretch of bytes given, however the stretch was written: out of
// order with ORG, over bytes given before, or around reserved space.
TEST(Data, EachStretchOfBytesIsOneRecord) {
  // In the first case 3 replaces the 2 at offset 1, and 5 at offset 4 joins the 4 already at
  // offset 5. In the second the sevens cover offsets 0 to 2, the 6 among them.
  struct {
    const char* source;
    std::vector<std::string> records;  // "offset: bytes"
  } const cases[] = {
      {"DB 1, 2\nORG 1\nDB 3\nORG 5\nDB 4\nORG 4\nDB 5", {"0: 01 03", "4: 05 04"}},
      {"DB 2 DUP (?)\nDB 6\nORG 0\nDB 3 DUP (7)", {"0: 07 07 07"}},
      {"DB 1\nDB 2 DUP (?)\nDB 2 DUP (8)", {"0: 01", "3: 08 08"}},
  };
  for (const auto& c : cases) {
    auto r = assemble(std::string("D SEGMENT\n") + c.source + "\nD ENDS\nEND\n", "d.asm");
    ASSERT_TRUE(r.ok()) << first_error(r);
    std::vector<std::string> records;
    for (const auto& d : r.module.data) records.push_back(std::to_string(d.offset) + ": " + hex(d.bytes));
    EXPECT_EQ(records, c.records) << c.source;
  }
}

// SHL binds tighter than +, so 1 SHL 4 + 1 is 17 and not 32, and NOT is applied before AND, so NOT
// 1 AND 3 is 2. A true comparison gives 0FFFFh, a false one 0.
TEST(Data, ConstantExpressionsFollowTheAssemblersPrecedence) {
  struct {
    const char* expression;
    int value;
  } const cases[] = {
      {"1 + 2 * 3", 7},      {"(1 + 2) * 3", 9},      {"7 / 2", 3},
      {"10 MOD 3", 1},       {"1 SHL 4 + 1", 0x11},   {"100h SHR 4", 0x10},
      {"NOT 0", 0xFFFF},     {"0F0h AND 3Ch OR 1", 0x31}, {"6 XOR 3", 5},
      {"5 EQ 5", 0xFFFF},    {"5 NE 5", 0},           {"2 LT 3", 0xFFFF},
      {"3 LE 2", 0},         {"3 GT 2", 0xFFFF},      {"2 GE 3", 0},
      {"HIGH 1234h", 0x12},  {"LOW 1234h", 0x34},     {"-3 + 5", 2},
      {"101B", 5},           {"17O", 15},             {"17Q", 15},
      {"99D", 99},           {"0FFh", 255},           {"'A'", 0x41},
      {"WORD", 2},      {"NOT 1 AND 3", 2},      {"- - 4", 4},
      {"0ffh", 255},         {"0aBh", 0xAB},          {"101b", 5},
      {"not 1 and 3", 2},    {"word", 2},
  };
  for (const auto& c : cases) {
    std::string expected = hex({static_cast<std::uint8_t>(c.value & 0xFF),
                                static_cast<std::uint8_t>((c.value >> 8) & 0xFF)});
    EXPECT_EQ(data_bytes(std::string("DW ") + c.expression), expected) << c.expression;
  }
}

TEST(Data, SymbolsAreCaseInsensitiveAndEquatesResolveForward) {
  // A use ahead of the definitions of an = symbol gets its last value: Count and COUNT both read
  // 3, not 2. The name a follows B and c to 7.
  EXPECT_EQ(data_bytes("DW a, Count, COUNT\nA EQU B\nB EQU c\nC EQU 7\ncount = 2\nCOUNT = count + 1"),
            "07 00 03 00 03 00");
  // = may be defined again; each use sees the value defined before it.
  EXPECT_EQ(data_bytes("N = 1\nDB N\nN = N + 1\nDB N"), "01 02");
  // An equate may stand for an operand.
  auto r = assemble("C SEGMENT\nARG1 EQU [BP+6]\nR EQU CX\nMOV R, ARG1\nC ENDS\nEND\n", "e.asm");
  ASSERT_TRUE(r.ok()) << first_error(r);
  EXPECT_EQ(hex(segment_bytes(r.module, 0)), "8B 4E 06");
}

TEST(Data, CommentBlocksAndHarmlessDirectivesAreSkipped) {
  // The block ends with the whole line that holds the second asterisk, so the word also is dropped
  // too. The lone apostrophe in the TITLE must not open a string.
  EXPECT_EQ(data_bytes("COMMENT * skipped\nDB 9\nstill skipped * also\nDB 1\nTITLE It's 1.0\nPAGE 60,132\n"
                       ".8086\n.8087\nSUBTTL s\nNAME mod\nDB 2"),
            "01 02");
}

TEST(Data, ConditionalAssemblyChoosesTheLines) {
  // Inside a false IF the nested IF and ENDIF are still paired; otherwise the inner ENDIF would
  // end the outer block and the unclosed string would be read. LATER is defined after the IF that
  // tests it, and its value 3 still selects DB 9.
  EXPECT_EQ(data_bytes("DEBUG EQU 1\n"
                       "IF DEBUG\nDB 1\nELSE\nDB 2\nENDIF\n"
                       "IFE DEBUG\nDB 3\nENDIF\n"
                       "IFDEF DEBUG\nDB 4\nENDIF\n"
                       "IFNDEF NOPE\nDB 5\nIF 0\nDB 6\nELSE\nDB 7\nENDIF\nENDIF\n"
                       "IF 0\nIF 1\nDB 8\nENDIF\nDB 'not even read\nENDIF\n"
                       "IF LATER GT 2\nDB 9\nENDIF\nLATER EQU 3"),
            "01 04 05 07 09");
  struct {
    const char* body;
    const char* error;
  } const faults[] = {
      {"ELSE", "d.asm(2,1): error: ELSE without IF"},
      {"ENDIF", "d.asm(2,1): error: ENDIF without IF"},
      {"IF 1\nELSE\nELSE\nENDIF", "d.asm(4,1): error: a second ELSE for the IF of line 2"},
      {"IF 1\nDB 1", "d.asm(5): error: IF of line 2 has no ENDIF"},
      {"IF AX\nENDIF", "d.asm(2,4): error: IF needs a constant condition"},
      {"IFDEF\nENDIF", "d.asm(2,1): error: IFDEF needs one symbol name"},
  };
  for (const auto& f : faults) EXPECT_EQ(data_bytes(f.body), f.error) << f.body;
}

}  // namespace
