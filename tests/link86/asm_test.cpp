// Programs assembled by asm86 and linked: the routine table of SETUP, ISUM and
// READY, and an asm86 object together with a NASM one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "program.h"
#include "toolchain/asm86/asm86.h"

namespace toolchain {
namespace {

using namespace toolchain::testing;

LinkInput assembled(const std::string& file_name, const std::string& source) {
  const asm86::AssembleResult result = asm86::assemble(source, file_name);
  if (!result.ok()) {
    ADD_FAILURE() << result.errors.front().to_string();
    return {};
  }
  return as_file(file_name, result.module);
}

// A public's line in the map: " FFFF:OOOO      NAME".
std::string map_line(const std::string& map, const std::string& name) {
  std::istringstream lines(map);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > name.size() &&
        line.compare(line.size() - name.size(), name.size(), name) == 0 &&
        line[line.size() - name.size() - 1] == ' ' && line.find(':') == 5) {
      return line;
    }
  }
  ADD_FAILURE() << name << " is not in the map";
  return " 0000:0000";
}

std::uint32_t frame_in_map(const std::string& map, const std::string& name) {
  return static_cast<std::uint32_t>(std::stoul(map_line(map, name).substr(1, 4), nullptr, 16));
}

// The linear address of a public, from the map's "frame:offset" column.
std::uint32_t address_in_map(const std::string& map, const std::string& name) {
  return frame_in_map(map, name) * 16 +
         static_cast<std::uint32_t>(std::stoul(map_line(map, name).substr(6, 4), nullptr, 16));
}

// The table source of three declarations, byte for byte as it is written.
const char kTableSource[] =
    "FOR_TBL_TEXT\tSEGMENT  WORD PUBLIC 'CODE'\r\n"
    "FOR_TBL_TEXT\tENDS\r\n"
    "_DATA\tSEGMENT  WORD PUBLIC 'DATA'\r\n"
    "_DATA\tENDS\r\n"
    "CONST\tSEGMENT  WORD PUBLIC 'CONST'\r\n"
    "CONST\tENDS\r\n"
    "_BSS\tSEGMENT  WORD PUBLIC 'BSS'\r\n"
    "_BSS\tENDS\r\n"
    "DGROUP\tGROUP\tCONST, _BSS, _DATA\r\n"
    "ASSUME  CS: FOR_TBL_TEXT, DS: DGROUP, SS: DGROUP\r\n"
    "PUBLIC  _vltiftbl\r\n"
    "PUBLIC  _vltifsiz\r\n"
    "; ALL SUBROUTINES AND FUNCTIONS USED BY VELTA\r\n"
    "; MUST BE DECLARED HERE\r\n"
    "\tEXTRN SETUP:FAR\r\n"
    "\tEXTRN ISUM:FAR\r\n"
    "\tEXTRN READY:FAR\r\n"
    "_DATA      SEGMENT\r\n"
    "; THIS IS THE TABLE OF SUBROUTINES AND FUNCTIONS USED BY VELTA\r\n"
    "; THE ROUTINE NUMBER REFERS TO THIS TABLE\r\n"
    "_vltiftbl DD SETUP\t; FUNCTION/SUBROUTINE 1\r\n"
    "          DD ISUM\t; FUNCTION/SUBROUTINE 2\r\n"
    "          DD READY\t; FUNCTION/SUBROUTINE 3\r\n"
    "; THIS VARIABLE DEFINES THE TABLE SIZE, THERE IS\r\n"
    "; NO NEED TO ALTER THE FOLLOWING EXPRESSION\r\n"
    "_vltifsiz\tDW\t($ - _vltiftbl) / 4\r\n"
    "_DATA\tENDS\r\n"
    "END\r\n";

// A main module that reads the count and calls row 2 through the table, with DS
// on DGROUP: the offsets it uses are relative to the group, across modules.
const char kMainSource[] = R"(_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP
        EXTRN   _vltiftbl:DWORD, _vltifsiz:WORD
START:  MOV     AX, DGROUP
        MOV     DS, AX
        MOV     CX, _vltifsiz
        MOV     BX, 4
        CALL    DWORD PTR [BX+_vltiftbl]
        MOV     AX, 4C00H
        INT     21H
_TEXT   ENDS
_DATA   SEGMENT WORD PUBLIC 'DATA'
_DATA   ENDS
STACK   SEGMENT PARA STACK 'STACK'
        DB      256 DUP (?)
STACK   ENDS
DGROUP  GROUP   _DATA, STACK
        END     START
)";

std::string routine_source(const std::string& name, int result) {
  return name +
         "_TEXT SEGMENT BYTE PUBLIC 'CODE'\n"
         "        ASSUME  CS:" +
         name +
         "_TEXT\n"
         "        PUBLIC  " +
         name + "\n" + name +
         "  PROC    FAR\n"
         "        MOV     AX, " +
         std::to_string(result) +
         "\n"
         "        RET\n" +
         name + "  ENDP\n" + name +
         "_TEXT ENDS\n"
         "        END\n";
}

TEST(AssembledProgram, SetupIsumReadyTableHoldsThreeFarAddressesAndTheCount) {
  LinkOptions options;
  options.map = true;
  const LinkResult result =
      link({assembled("main.asm", kMainSource), assembled("table.asm", kTableSource),
            assembled("setup.asm", routine_source("SETUP", 1)),
            assembled("isum.asm", routine_source("ISUM", 2)),
            assembled("ready.asm", routine_source("READY", 3))},
           options);
  ASSERT_TRUE(result.ok()) << result.errors.front();
  const std::uint32_t table = address_in_map(result.map, "_vltiftbl");
  const std::uint32_t count = address_in_map(result.map, "_vltifsiz");
  EXPECT_EQ(count, table + 12);
  EXPECT_EQ(word_at_image(result, count), 3);
  std::uint32_t row = table;
  for (const char* routine : {"SETUP", "ISUM", "READY"}) {
    SCOPED_TRACE(routine);
    const std::uint32_t address = address_in_map(result.map, routine);
    const std::uint32_t offset = word_at_image(result, row);
    const std::uint32_t segment = word_at_image(result, row + 2);
    EXPECT_EQ(segment * 16 + offset, address);
    EXPECT_EQ(result.image.at(address), 0xB8);  // the routine's MOV AX, n
    // The segment word is relocated when the program is loaded.
    const std::uint32_t word = row + 2;
    EXPECT_NE(std::find_if(result.relocations.begin(), result.relocations.end(),
                           [&](const Relocation& r) { return r.segment * 16u + r.offset == word; }),
              result.relocations.end());
    row += 4;
  }
  // main: MOV AX, DGROUP; MOV CX, [_vltifsiz] and CALL [BX+_vltiftbl] with offsets
  // from DGROUP, whose frame the map shows for both publics.
  const std::uint32_t dgroup = frame_in_map(result.map, "_vltiftbl");
  EXPECT_EQ(frame_in_map(result.map, "_vltifsiz"), dgroup);
  EXPECT_EQ(word_at_image(result, 1), dgroup);
  EXPECT_EQ(word_at_image(result, 7), count - dgroup * 16);
  EXPECT_EQ(word_at_image(result, 14), table - dgroup * 16);
}

// NASM's object gives a far routine that reads a word of DGROUP; asm86's main
// calls it and has DGROUP data of its own.
// DOSSEG in any module lays the program out in the DOS order: code, then the segments
// outside DGROUP, then DGROUP's data, BSS and stack, whatever order the modules give.
TEST(AssembledProgram, DossegOrdersTheSegmentsTheDosWay) {
  const std::string first =
      "_BSS SEGMENT WORD PUBLIC 'BSS'\nPUBLIC B\nB DW ?\n_BSS ENDS\n"
      "STACK SEGMENT PARA STACK 'STACK'\nPUBLIC S\nS DB 16 DUP (?)\nSTACK ENDS\n"
      "_DATA SEGMENT WORD PUBLIC 'DATA'\nPUBLIC D\nD DW 1\n_DATA ENDS\n"
      "FAR_DATA SEGMENT PARA PRIVATE 'FAR_DATA'\nPUBLIC F\nF DB 2\nFAR_DATA ENDS\n"
      "DGROUP GROUP _BSS, STACK, _DATA\nEND\n";
  struct {
    const char* directive;
    std::vector<std::string> order;  // publics by rising address
  } const cases[] = {
      {"", {"B", "S", "D", "F", "START"}},  // by class in order of first appearance
      {"DOSSEG", {"START", "F", "D", "B", "S"}},
  };
  for (const auto& c : cases) {
    const std::string second = std::string(".MODEL SMALL\n") + c.directive +
                               "\n.CODE\nPUBLIC START\nSTART: MOV AX, @data\nRET\nEND START\n";
    LinkOptions options;
    options.map = true;
    const LinkResult result = link({assembled("first.asm", first), assembled("second.asm", second)}, options);
    ASSERT_TRUE(result.ok()) << result.errors.front();
    std::vector<std::string> order = {"B", "S", "D", "F", "START"};
    std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
      return address_in_map(result.map, a) < address_in_map(result.map, b);
    });
    EXPECT_EQ(order, c.order) << c.directive;
  }
}

// Bytes of an address: DB OFFSET and LOW take the offset's low byte, which must fit;
// HIGH takes its high byte. V lies in the module linked first, so only the linker knows
// where; the user's bytes follow it.
TEST(AssembledProgram, ByteFixupsTakeTheBytesOfAnAddress) {
  const std::string user =
      "EXTRN V:BYTE\nD SEGMENT BYTE PUBLIC\nDB OFFSET V, LOW V, HIGH V\nMOV AL, LOW V\nMOV AH, HIGH V\n"
      "D ENDS\nEND\n";
  struct {
    int before;  // bytes of D before V
    const char* expected;  // the user's bytes, or the error
  } const cases[] = {
      {0x34, "34 34 00 B0 34 B4 00"},
      {0xFF, "FF FF 00 B0 FF B4 00"},
      {0x134, "user.asm: error: fixup at D:0135H (symbol V): value 308 does not fit in a byte"},
  };
  for (const auto& c : cases) {
    const std::string other = "D SEGMENT BYTE PUBLIC\nPUBLIC V\nDB " + std::to_string(c.before) +
                              " DUP (0)\nV DB 0\nD ENDS\nEND\n";
    const LinkResult result = link({assembled("other.asm", other), assembled("user.asm", user)});
    std::string got;
    if (!result.ok()) {
      got = result.errors.front();
    } else {
      for (int i = 0; i < 7; ++i) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X", result.image[static_cast<std::size_t>(c.before + 1 + i)]);
        if (i) got += ' ';
        got += two;
      }
    }
    EXPECT_EQ(got, c.expected) << c.before;
  }
}

// Communal variables: declared in any module, given room once (the largest size wins),
// near ones in DGROUP, far ones each in a segment of their own; a module's public
// definition takes the place of the room.
TEST(AssembledProgram, CommunalVariablesGetRoomOnce) {
  const std::string user =
      "DGROUP GROUP _DATA\n_DATA SEGMENT WORD PUBLIC 'DATA'\nDW 7\n_DATA ENDS\n"
      "COMM NEAR COUNT:WORD, FAR TABLE:WORD:100, BUF:BYTE:3\n"
      "_TEXT SEGMENT BYTE PUBLIC 'CODE'\nASSUME CS:_TEXT, DS:DGROUP\nPUBLIC START\n"
      "START: MOV AX, COUNT\nMOV BX, OFFSET BUF\nMOV AX, SEG TABLE\n_TEXT ENDS\nEND START\n";
  const std::string other = "COMM NEAR COUNT:WORD, BUF:BYTE:5\nEND\n";
  LinkOptions options;
  options.map = true;
  const LinkResult result = link({assembled("user.asm", user), assembled("other.asm", other)}, options);
  ASSERT_TRUE(result.ok()) << result.errors.front();
  const std::uint32_t dgroup = frame_in_map(result.map, "COUNT");
  EXPECT_EQ(frame_in_map(result.map, "BUF"), dgroup);
  EXPECT_EQ(address_in_map(result.map, "BUF"), address_in_map(result.map, "COUNT") + 2);
  EXPECT_NE(result.map.find("c_common               BSS"), std::string::npos) << result.map;
  EXPECT_NE(result.map.find("00007H c_common"), std::string::npos) << result.map;  // 2 + 5 bytes
  EXPECT_NE(result.map.find("000C8H FAR_BSS"), std::string::npos) << result.map;   // 100 words
  EXPECT_EQ(address_in_map(result.map, "TABLE") % 16, 0u);
  // The code's references: COUNT and BUF as DGROUP offsets, TABLE's paragraph.
  const std::uint32_t code = address_in_map(result.map, "START");
  EXPECT_EQ(word_at_image(result, code + 1), address_in_map(result.map, "COUNT") - dgroup * 16);
  EXPECT_EQ(word_at_image(result, code + 4), address_in_map(result.map, "BUF") - dgroup * 16);
  EXPECT_EQ(word_at_image(result, code + 7), frame_in_map(result.map, "TABLE"));

  const std::string defines = "_DATA SEGMENT WORD PUBLIC 'DATA'\nPUBLIC COUNT\nDB 1\nCOUNT DW 5\n_DATA ENDS\nEND\n";
  const LinkResult defined =
      link({assembled("user.asm", user), assembled("defines.asm", defines)}, options);
  ASSERT_TRUE(defined.ok()) << defined.errors.front();
  EXPECT_NE(defined.map.find("00003H c_common"), std::string::npos) << defined.map;  // BUF only
  const std::uint32_t count = address_in_map(defined.map, "COUNT");
  EXPECT_EQ(word_at_image(defined, count), 5);

  const LinkResult mixed =
      link({assembled("user.asm", user), assembled("far.asm", "COMM FAR COUNT:WORD:1\nEND\n")});
  ASSERT_FALSE(mixed.ok());
  EXPECT_EQ(mixed.errors.front(), "far.asm: error: communal COUNT is FAR here but NEAR in user.asm");

  const LinkResult full = link({assembled("big.asm", "COMM NEAR A:BYTE:40000, B:BYTE:40000\nEND\n")});
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.errors.front(),
            "big.asm: error: communal B (40000 bytes) does not fit in DGROUP's 64K with the other near communals");
}

TEST(AssembledProgram, Asm86ObjectLinksWithNasmObject) {
  if (std::system("command -v nasm > /dev/null 2>&1") != 0) GTEST_SKIP() << "nasm not installed";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("link86_nasm_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "far.asm") << R"(segment NASM_TEXT class=CODE align=16
global FARSUB
FARSUB:
    mov ax, [NVALUE]
    retf
segment _DATA class=DATA align=2
global NVALUE
NVALUE: dw 4321h
group DGROUP _DATA
)";
  const std::string command =
      "nasm -f obj -o '" + (dir / "far.obj").string() + "' '" + (dir / "far.asm").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir / "far.obj", std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  LinkInput nasm{"far.obj", read_object(bytes, "far.obj")};

  LinkOptions options;
  options.map = true;
  const LinkResult result = link({assembled("main.asm", R"(_TEXT   SEGMENT WORD PUBLIC 'CODE'
        ASSUME  CS:_TEXT, DS:DGROUP
        EXTRN   FARSUB:FAR
START:  MOV     AX, DGROUP
        MOV     DS, AX
        CALL    FARSUB
        MOV     AX, AVALUE
        MOV     AX, 4C00H
        INT     21H
_TEXT   ENDS
_DATA   SEGMENT WORD PUBLIC 'DATA'
        PUBLIC  AVALUE
AVALUE  DW      1234H
_DATA   ENDS
STACK   SEGMENT PARA STACK 'STACK'
        DB      64 DUP (?)
STACK   ENDS
DGROUP  GROUP   _DATA, STACK
        END     START
)"),
                                  nasm},
                                 options);
  ASSERT_TRUE(result.ok()) << result.errors.front();
  const std::uint32_t farsub = address_in_map(result.map, "FARSUB");
  const std::uint32_t dgroup = frame_in_map(result.map, "AVALUE");
  // CALL FARSUB at 5: 9A offset segment.
  EXPECT_EQ(result.image.at(5), 0x9A);
  EXPECT_EQ(word_at_image(result, 8) * 16u + word_at_image(result, 6), farsub);
  EXPECT_EQ(word_at_image(result, 11), address_in_map(result.map, "AVALUE") - dgroup * 16);
  // NASM's MOV AX, [NVALUE]: A1, then NVALUE's offset in the same DGROUP.
  EXPECT_EQ(result.image.at(farsub), 0xA1);
  const std::uint32_t nvalue = address_in_map(result.map, "NVALUE");
  EXPECT_EQ(word_at_image(result, farsub + 1), nvalue - dgroup * 16);
  EXPECT_EQ(word_at_image(result, nvalue), 0x4321);
}

}  // namespace
}  // namespace toolchain
