#include <gtest/gtest.h>

#include "toolchain/omf/omf.h"

namespace toolchain {
namespace {

// A small program module: code and data segments, DGROUP, one external, two
// publics, fixups of each location kind, a start address.
ObjectModule sample_module() {
  ObjectModule m;
  m.name = "sample";
  m.segments = {
      {"_TEXT", "CODE", "", Align::kByte, Combine::kPublic, 12, 0},
      {"_DATA", "DATA", "", Align::kWord, Combine::kPublic, 6, 0},
      {"STACK", "STACK", "", Align::kParagraph, Combine::kStack, 0x100, 0},
  };
  m.groups = {{"DGROUP", {1, 2}}};
  m.externs = {{"FAR_ROUTINE", false}};
  m.publics = {{"start", 0, -1, 0, 0, false}, {"table", 1, 0, 2, 0, false}};
  SegmentData code;
  code.segment = 0;
  // mov ax, DGROUP ; mov ds, ax ; call far FAR_ROUTINE ; mov ax, [table]
  code.bytes = {0xB8, 0, 0, 0x8E, 0xD8, 0x9A, 0, 0, 0, 0, 0xA1, 0};
  code.fixups = {
      {1, FixupLocation::kBase, false, TargetKind::kGroup, 0, FrameKind::kTarget, 0, 0},
      {6, FixupLocation::kPointer, false, TargetKind::kExternal, 0, FrameKind::kTarget, 0, 0},
  };
  m.data.push_back(code);
  SegmentData data;
  data.segment = 1;
  data.bytes = {1, 2, 0, 0, 0, 0};
  data.fixups = {{2, FixupLocation::kOffset, false, TargetKind::kSegment, 1, FrameKind::kGroup,
                  0, 4}};
  m.data.push_back(data);
  m.start = StartAddress{TargetKind::kSegment, 0, FrameKind::kTarget, 0, 0};
  return m;
}

TEST(OmfWrite, GoldenDumpOfSmallModule) {
  const std::string expected =
      "0000 THEADR   sample\n"
      "000B LNAMES   1=_TEXT 2=CODE 3=\"\" 4=_DATA 5=DATA 6=STACK 7=DGROUP\n"
      "0033 SEGDEF   1 _TEXT class CODE overlay \"\", byte public, length 000Ch\n"
      "003D SEGDEF   2 _DATA class DATA overlay \"\", word public, length 0006h\n"
      "0047 SEGDEF   3 STACK class STACK overlay \"\", para stack, length 0100h\n"
      "0051 GRPDEF   DGROUP: 2 3\n"
      "005A EXTDEF   1=FAR_ROUTINE\n"
      "006B PUBDEF   group 0 segment 1: start=0000h\n"
      "007A PUBDEF   group 1 segment 2: table=0002h\n"
      "0089 LEDATA   segment 1 offset 0000h, 12 bytes\n"
      "    B8 00 00 8E D8 9A 00 00 00 00 A1 00\n"
      "009C FIXUPP\n"
      "    0001h base, frame F5, target T5 1\n"
      "    0006h pointer, frame F5, target T6 1\n"
      "00A8 LEDATA   segment 2 offset 0000h, 6 bytes\n"
      "    01 02 00 00 00 00\n"
      "00B5 FIXUPP\n"
      "    0002h offset, frame F1 1, target T0 2, disp 0004h\n"
      "00C0 MODEND   main, start frame F5, target T0 1, disp 0000h\n";
  const auto bytes = write_object(sample_module());
  EXPECT_EQ(dump_object(bytes, "sample.obj"), expected);
}

TEST(OmfRoundTrip, ReadGivesBackTheWrittenModule) {
  const ObjectModule module = sample_module();
  EXPECT_EQ(read_object(write_object(module), "sample.obj"), module);
}

}  // namespace
}  // namespace toolchain
