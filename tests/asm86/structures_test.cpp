// Structures, records, .RADIX, communal variables and the byte parts of addresses: each
// source gives the same bytes as the data or code written out by hand.
#include <gtest/gtest.h>

#include <span>

#include "helpers.h"

namespace {

using asm86_test::first_error;
using asm86_test::hex;
using asm86_test::segment_bytes;
using asm86_test::segment_fixups;
using toolchain::asm86::assemble;
using toolchain::omf::FixupLocation;

// The types every case may use, defined before the segment.
constexpr const char* kTypes =
    "POINT STRUC\n"
    "X DW 1\n"
    "Y DW 2\n"
    "POINT ENDS\n"
    "NAMED STRUC\n"
    "TEXT DB 'abc'\n"
    "FLAG DB ?\n"
    "PAIR DW 2 DUP (9)\n"
    "NAMED ENDS\n"
    "COLOR RECORD BLINK:1, BACK:3=1, BRIGHT:1, FORE:3=7\n"
    "WIDE RECORD HI:4, LO:9=-1\n";

// The bytes of segment D after the types, or the first error.
std::string bytes_of(const std::string& body) {
  auto r = assemble(std::string(kTypes) + "D SEGMENT\nASSUME DS:D\n" + body + "\nD ENDS\nEND\n", "s.asm");
  if (!r.ok()) return first_error(r);
  return hex(segment_bytes(r.module, 0));
}

// A source and the same bytes written out by hand.
struct SameBytes {
  const char* source;
  const char* by_hand;
};

void expect_same_bytes(std::span<const SameBytes> cases) {
  for (const auto& c : cases) EXPECT_EQ(bytes_of(c.source), bytes_of(c.by_hand)) << c.source;
}

TEST(Structures, InstancesAndOperatorsGiveTheHandWrittenBytes) {
  const SameBytes cases[] = {
      {"P POINT <>", "DW 1, 2"},
      {"POINT <5>, <,7>, <8,9>", "DW 5, 2, 1, 7, 8, 9"},
      {"POINT 2 DUP (<3,4>), <>", "DW 3, 4, 3, 4, 1, 2"},
      {"POINT 2 DUP (2 DUP (<0,0>))", "DW 8 DUP (0)"},
      {"NAMED <'x', 1>", "DB 'x  ', 1\nDW 9, 9"},
      {"NAMED <>\nDB 5", "DB 'abc', 0\nDW 9, 9\nDB 5"},  // ? reserves, as in the type
      {"DB TYPE POINT, SIZE POINT, LENGTH POINT, TYPE NAMED", "DB 4, 4, 1, 8"},
      {"P POINT <>\nQ POINT 3 DUP (<>)\nDB TYPE P, LENGTH P, SIZE P, TYPE Q, LENGTH Q, SIZE Q",
       "DW 1, 2\nDW 3 DUP (1, 2)\nDB 4, 1, 4, 4, 3, 12"},
      {"DB X, Y, TYPE Y, TYPE PAIR, LENGTH PAIR, SIZE PAIR, TEXT, FLAG, PAIR", "DB 0, 2, 2, 2, 2, 4, 0, 3, 4"},
      {"C COLOR <>", "DB 17h"},
      {"COLOR <1,2,1,5>, <,,1>", "DB 10101101B, 00011111B"},
      {"COLOR 3 DUP (<>)", "DB 3 DUP (17h)"},
      {"WIDE <1, 2>, <>", "DW 0000001000000010B, 0000000111111111B"},
      {"C COLOR <>\nDB TYPE C, SIZE C", "DB 17h, 1, 1"},
      {"DB MASK BACK, WIDTH BACK, BACK, MASK FORE, FORE, MASK COLOR, WIDTH COLOR", "DB 70h, 3, 4, 7, 0, 0FFh, 8"},
      {"DW MASK HI, HI, WIDTH WIDE, MASK WIDE", "DW 1E00h, 9, 13, 1FFFh"},
      {"FWD RECORD F1:N, F2:2\nN EQU 3\nDB WIDTH FWD, MASK F1", "DB 5, 1Ch"},  // a width defined below
      {".RADIX 16\nDW 10, 10B, 12D, 11h, 0FF\n.RADIX 8\nDW 17, 19D, 101B\n.RADIX 10\nDW 10",
       "DW 16, 10Bh, 12Dh, 17, 255, 15, 19, 5, 10"},
  };
  expect_same_bytes(cases);
}

TEST(Structures, FieldsAddressMemory) {
  const SameBytes cases[] = {
      {"MOV AX, [BX].Y", "MOV AX, [BX+2]"},
      {"MOV AX, [BX]. Y", "MOV AX, [BX+2]"},
      {"MOV AX, [BP+SI].Y", "MOV AX, [BP+SI+2]"},
      {"MOV DL, [DI].TEXT+1", "MOV DL, BYTE PTR [DI+1]"},
      {"MOV AL, [SI].FLAG", "MOV AL, [SI+3]"},
      {"INC [BX].PAIR", "INC WORD PTR [BX+4]"},
      {"MOV CX, Y", "MOV CX, 2"},
      {"LES DI, POINT PTR [BX]\nMOV AX, (POINT PTR [SI]).Y\nDB TYPE (POINT PTR [BX])",
       "LES DI, DWORD PTR [BX]\nMOV AX, [SI+2]\nDB 4"},
      {"MOV AX, P.Y\nP POINT <>", "MOV AX, WORD PTR P+2\nP DW 1, 2"},
      {"MOV AL, C\nAND AL, MASK BACK\nMOV CL, BACK\nSHR AL, CL\nC COLOR <>",
       "MOV AL, C\nAND AL, 70h\nMOV CL, 4\nSHR AL, CL\nC DB 17h"},
  };
  expect_same_bytes(cases);
}

// LOW and HIGH of an address and an offset in a byte: the linker writes the byte.
TEST(Structures, ByteFixupsForPartsOfAnAddress) {
  auto r = assemble(
      "D SEGMENT\nASSUME DS:D\nDB 0\nV DW 0\n"
      "DB OFFSET V, LOW V, HIGH V\nDW LOW V\n"
      "MOV AL, LOW V\nMOV AH, HIGH (V+1)\nMOV AX, LOW V\n"
      "D ENDS\nEND\n",
      "b.asm");
  ASSERT_TRUE(r.ok()) << first_error(r);
  EXPECT_EQ(hex(segment_bytes(r.module, 0)), "00 00 00 00 00 00 00 00 B0 00 B4 00 B8 00 00");
  struct {
    std::uint32_t offset;
    FixupLocation location;
    int displacement;
  } const expected[] = {{3, FixupLocation::kLowByte, 1},   {4, FixupLocation::kLowByte, 1},
                        {5, FixupLocation::kHighByte, 1},  {6, FixupLocation::kLowByte, 1},
                        {9, FixupLocation::kLowByte, 1},   {11, FixupLocation::kHighByte, 2},
                        {13, FixupLocation::kLowByte, 1}};
  auto fixups = segment_fixups(r.module, 0);
  ASSERT_EQ(fixups.size(), std::size(expected));
  for (std::size_t i = 0; i < fixups.size(); ++i) {
    EXPECT_EQ(fixups[i].offset, expected[i].offset) << i;
    EXPECT_EQ(fixups[i].location, expected[i].location) << i;
    EXPECT_EQ(fixups[i].displacement, expected[i].displacement) << i;
  }
}

TEST(Structures, FaultsNameTheirLineAndColumn) {
  struct {
    const char* body;  // after the types and two lines of segment header: line 14 on
    int line;
    int column;
    const char* message;
  } const cases[] = {
      {"POINT <1,2,3>", 14, 7, "3 values for POINT, which has 2 fields"},
      {"NAMED <,,5>", 14, 10, "field PAIR of NAMED has more than one value and cannot be given another"},
      {"NAMED <'abcd'>", 14, 8, "the value of field TEXT is longer than its 3 bytes"},
      {"POINT <1,2", 14, 7, "'>' expected: the values of an instance end with >"},
      {"POINT 5", 14, 7, "'<' expected: an instance is written POINT <values>"},
      {"P POINT", 14, 8, "'<' expected: an instance is written POINT <values>"},
      {"MOV AX, [BX].Z", 14, 13, "'Z' is not a structure field"},
      {"COLOR <8>", 14, 8, "value 8 does not fit in the 1 bits of field BLINK"},
      {"COLOR <V>\nV DW 0", 14, 8, "the value of a record field is a constant"},
      {"DB MASK X", 14, 9, "X is not a record or record field"},
      {"DB WIDTH 3", 14, 10, "WIDTH needs a record or record field name"},
      {"DB MASK", 14, 8, "MASK needs a record or record field name"},
      {"MOV AX, [BX].", 14, 13, "a field name must follow '.'"},
      {"MOV AX, [BX]. 5", 14, 13, "a field name must follow '.'"},
      {"R RECORD A:9, B:8", 14, 1, "record R is 17 bits wide: a record holds at most 16"},
      {"R RECORD A:0", 14, 12, "the width of field A must be 1 to 16 bits"},
      {"R RECORD A:2=5", 14, 14, "value 5 does not fit in the 2 bits of field A"},
      {"R RECORD A", 14, 10, "RECORD expects field:width"},
      {"T STRUC\nMOV AX, 1\nT ENDS", 15, 1, "a structure holds only data definitions"},
      {"T STRUC\nU STRUC", 15, 1, "a structure cannot be defined inside another"},
      {"T STRUC\nF POINT <>\nT ENDS", 15, 1, "a structure cannot hold an instance of another"},
      {"T STRUC\nF DB 1\nU ENDS", 16, 1, "U ENDS does not match the open structure T"},
      {".RADIX 17", 14, 8, ".RADIX needs a decimal number 2 to 16"},
      {".RADIX 1", 14, 8, ".RADIX needs a decimal number 2 to 16"},
      {"DD LOW V\nV DB 0", 14, 4, "this unit cannot hold an address"},
      {"DB SEG D", 14, 4, "a byte cannot hold a segment value"},
      {"COMM 5", 14, 6, "COMM expects [NEAR|FAR] name:type[:count]"},
      {"COMM NEAR V:NEAR", 14, 13, "COMM needs a data type or a structure, not 'NEAR'"},
      {"COMM FAR T:WORD:0", 14, 17, "the count of a communal variable is a constant 1 to 65535"},
      {"V DW 0\nCOMM V:WORD", 15, 6, "V is defined in this module and cannot be COMM"},
      {"COMM V:WORD\nV DW 0", 15, 6, "symbol V is already defined (line 14)"},
  };
  for (const auto& c : cases) {
    auto r = assemble(std::string(kTypes) + "D SEGMENT\nASSUME DS:D\n" + c.body + "\nD ENDS\nEND\n", "s.asm");
    ASSERT_FALSE(r.ok()) << c.body;
    const auto& e = r.errors.front();
    EXPECT_EQ(e.line, c.line) << c.body;
    EXPECT_EQ(e.column, c.column) << c.body;
    EXPECT_EQ(e.message, c.message) << c.body;
  }
}

// COMM declares externals that carry their size; a structure gives its own.
TEST(Structures, CommunalVariablesAreExternalsWithASize) {
  auto r = assemble(std::string(kTypes) + "COMM NEAR N:WORD, FAR PTS:POINT:10, B:BYTE:3\n"
                    "D SEGMENT\nASSUME DS:D\nDB TYPE PTS, LENGTH PTS, SIZE B\nD ENDS\nEND\n", "c.asm");
  ASSERT_TRUE(r.ok()) << first_error(r);
  ASSERT_EQ(r.module.externs.size(), 3u);
  struct {
    const char* name;
    bool far;
    std::uint32_t element_size, elements;
  } const expected[] = {{"N", false, 2, 1}, {"PTS", true, 4, 10}, {"B", false, 3, 1}};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& e = r.module.externs[i];
    EXPECT_EQ(e.name, expected[i].name);
    EXPECT_TRUE(e.communal) << e.name;
    EXPECT_EQ(e.far, expected[i].far) << e.name;
    EXPECT_EQ(e.element_size, expected[i].element_size) << e.name;
    EXPECT_EQ(e.elements, expected[i].elements) << e.name;
  }
  EXPECT_EQ(hex(segment_bytes(r.module, 0)), "04 0A 03");
}

TEST(Structures, AnUnclosedStructureIsNamed) {
  auto r = assemble("T STRUC\nF DB 1\nEND\n", "u.asm");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.errors.back().message, "segment T is not closed with ENDS");
}

}  // namespace
