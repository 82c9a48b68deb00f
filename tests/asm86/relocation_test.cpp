// Relocatable values: which fixup each operand and data item asks for, with the frame
// the Microsoft tools use (group-relative offsets inside a group).
#include <gtest/gtest.h>

#include "helpers.h"

namespace {

using asm86_test::first_error;
using asm86_test::hex;
using asm86_test::segment_bytes;
using asm86_test::segment_fixups;
using toolchain::omf::FixupLocation;
using toolchain::omf::FrameKind;
using toolchain::omf::TargetKind;
using toolchain::asm86::assemble;

// Segments, in order of first mention: 0 _DATA, 1 _BSS (both named by the GROUP line
// first), 2 _TEXT; group 0 DGROUP. Externals: 0 FAR_EXT, 1 NEAR_EXT, 2 LOOSE (outside
// any segment), 3 DATA_EXT (in _DATA).
const char* const kModule = R"(
        TITLE   relocations
DGROUP  GROUP   _DATA, _BSS
        EXTRN   FAR_EXT:FAR
_TEXT   SEGMENT WORD PUBLIC 'CODE'
        EXTRN   NEAR_EXT:PROC               ; PROC: near without a memory model
        ASSUME  CS:_TEXT, DS:DGROUP, SS:DGROUP, ES:NOTHING
start:  MOV     AX, OFFSET var              ; 00
        MOV     AX, SEG var                 ; 03
        MOV     AX, DGROUP                  ; 06
        MOV     AX, OFFSET start            ; 09
        CALL    FAR_EXT                     ; 0C
        CALL    NEAR_EXT                    ; 11
        MOV     AX, DATA_EXT                ; 14
        MOV     AX, LOOSE                   ; 17
        MOV     AX, codevar                 ; 1A (CS:)
        MOV     AX, var+2                   ; 1E
        MOV     AX, _TEXT                   ; 21
codevar DW      1234h                       ; 24
_TEXT   ENDS
        EXTRN   LOOSE:WORD
_DATA   SEGMENT WORD PUBLIC 'DATA'
        EXTRN   DATA_EXT:WORD
first   DB      1
var     DW      2
far_p   DD      start                       ; 03
seg_w   DW      SEG FAR_EXT                 ; 07
near_p  DW      var                         ; 09
_DATA   ENDS
_BSS    SEGMENT WORD PUBLIC 'BSS'
buffer  DB      100 DUP (?)
_BSS    ENDS
_DATA   SEGMENT
more    DB      3                           ; 0B: a reopened segment continues
_DATA   ENDS
        PUBLIC  var, more, start
        END     start
)";

struct Expected {
  std::uint32_t offset;
  FixupLocation location;
  bool self_relative;
  TargetKind target;
  int target_index;
  FrameKind frame;
  int frame_index;  // compared only for segment and group frames
  std::int32_t displacement;
};

void expect_fixups(const std::vector<toolchain::omf::Fixup>& actual, std::initializer_list<Expected> expected) {
  ASSERT_EQ(actual.size(), expected.size());
  std::size_t i = 0;
  for (const Expected& e : expected) {
    const toolchain::omf::Fixup& f = actual[i++];
    SCOPED_TRACE("fixup at " + std::to_string(e.offset));
    EXPECT_EQ(f.offset, e.offset);
    EXPECT_EQ(f.location, e.location);
    EXPECT_EQ(f.self_relative, e.self_relative);
    EXPECT_EQ(f.target_kind, e.target);
    EXPECT_EQ(f.target_index, e.target_index);
    EXPECT_EQ(f.frame_kind, e.frame);
    if (e.frame == FrameKind::kGroup || e.frame == FrameKind::kSegment) {
      EXPECT_EQ(f.frame_index, e.frame_index);
    }
    EXPECT_EQ(f.displacement, e.displacement);
  }
}

TEST(Relocation, OperandsAndDataAskForTheRightFixups) {
  auto r = assemble(kModule, "reloc.asm");
  ASSERT_TRUE(r.ok()) << first_error(r);
  const auto& m = r.module;
  ASSERT_EQ(m.segments.size(), 3u);
  EXPECT_EQ(m.segments[0].name, "_DATA");
  EXPECT_EQ(m.segments[0].length, 0x0Cu);
  EXPECT_EQ(m.segments[1].length, 100u);
  ASSERT_EQ(m.externs.size(), 4u);
  EXPECT_EQ(m.externs[2].name, "LOOSE");

  using enum FixupLocation;
  using enum TargetKind;
  const auto kGroupFrame = FrameKind::kGroup;
  expect_fixups(segment_fixups(m, 2),
                {
                    {0x01, kOffset, false, kSegment, 0, kGroupFrame, 0, 1},  // group-relative
                    {0x04, kBase, false, kSegment, 0, kGroupFrame, 0, 0},
                    {0x07, kBase, false, kGroup, 0, FrameKind::kTarget, 0, 0},
                    {0x0A, kOffset, false, kSegment, 2, FrameKind::kTarget, 0, 0},
                    {0x0D, kPointer, false, kExternal, 0, FrameKind::kTarget, 0, 0},
                    {0x12, kOffset, true, kExternal, 1, FrameKind::kLocation, 0, 0},
                    {0x15, kOffset, false, kExternal, 3, kGroupFrame, 0, 0},
                    {0x18, kOffset, false, kExternal, 2, kGroupFrame, 0, 0},  // through DS
                    {0x1C, kOffset, false, kSegment, 2, FrameKind::kTarget, 0, 0x24},
                    {0x1F, kOffset, false, kSegment, 0, kGroupFrame, 0, 3},
                    {0x22, kBase, false, kSegment, 2, FrameKind::kTarget, 0, 0},
                });
  EXPECT_EQ(hex(segment_bytes(m, 2)).substr(0x1A * 3, 11), "2E A1 00 00");

  expect_fixups(segment_fixups(m, 0),
                {
                    {0x03, kPointer, false, kSegment, 2, FrameKind::kTarget, 0, 0},
                    {0x07, kBase, false, kExternal, 0, FrameKind::kTarget, 0, 0},
                    {0x09, kOffset, false, kSegment, 0, kGroupFrame, 0, 1},
                });

  ASSERT_EQ(m.publics.size(), 3u);
  EXPECT_EQ(m.publics[0].name, "var");
  EXPECT_EQ(m.publics[0].group, 0);
  EXPECT_EQ(m.publics[1].offset, 0x0B);
  EXPECT_EQ(m.publics[2].segment, 2);
  EXPECT_EQ(m.publics[2].group, -1);
  ASSERT_TRUE(m.start.has_value());
  EXPECT_EQ(m.start->target_kind, kSegment);
  EXPECT_EQ(m.start->target_index, 2);
  // _BSS is reserved space only: no data record for it.
  for (const auto& d : m.data) EXPECT_NE(d.segment, 1);
}

TEST(Relocation, HostEntryOperandForms) {
  // The forms the host entry module is written with.
  auto r = assemble(R"(
DGROUP  GROUP   _DATA
_DATA   SEGMENT WORD PUBLIC 'DATA'
        EXTRN   _vltiftbl:DWORD
tblseg  DW      SEG _vltiftbl
_DATA   ENDS
HOST_TEXT SEGMENT BYTE PUBLIC 'CODE'
        ASSUME  CS:HOST_TEXT, DS:DGROUP
entry   PROC    FAR
        MOV     AX, SEG DGROUP
        MOV     DS, AX
        SHL     BX, 1
        SHL     BX, 1
        CALL    DWORD PTR [BX+_vltiftbl-4]
        JMP     DWORD PTR ES:[BX]
        REP     MOVSB
        RET     6
entry   ENDP
HOST_TEXT ENDS
        END
)", "host.asm");
  ASSERT_TRUE(r.ok()) << first_error(r);
  EXPECT_EQ(hex(segment_bytes(r.module, 1)),
            "B8 00 00 8E D8 D1 E3 D1 E3 FF 9F 00 00 26 FF 2F F3 A4 CA 06 00");
  auto fixups = segment_fixups(r.module, 1);
  ASSERT_EQ(fixups.size(), 2u);
  EXPECT_EQ(fixups[1].offset, 11u);
  EXPECT_EQ(fixups[1].target_kind, TargetKind::kExternal);
  EXPECT_EQ(fixups[1].frame_kind, FrameKind::kGroup);
  EXPECT_EQ(fixups[1].displacement, -4);
}

TEST(Relocation, AbsoluteExternalIsAnImmediate) {
  auto r = assemble("EXTRN K:ABS\nC SEGMENT\nMOV AX, K\nADD BX, K\nDW K\nC ENDS\nEND\n", "abs.asm");
  ASSERT_TRUE(r.ok()) << first_error(r);
  // Never the sign-extended byte form: the value is not known here.
  EXPECT_EQ(hex(segment_bytes(r.module, 0)), "B8 00 00 81 C3 00 00 00 00");
  auto fixups = segment_fixups(r.module, 0);
  ASSERT_EQ(fixups.size(), 3u);
  for (const auto& f : fixups) {
    EXPECT_EQ(f.location, FixupLocation::kOffset);
    EXPECT_EQ(f.target_kind, TargetKind::kExternal);
  }
  EXPECT_EQ(fixups[1].offset, 5u);
}

}  // namespace
