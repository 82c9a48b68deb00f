/*
 * Checks the OMF writer, reader and dumper against one another and against hand-built bytes.
 * Modules made in memory go through write_object, then into dump_object for comparison with
 * expected text or into read_object for comparison with the module itself. Input in forms the
 * writer does not choose is assembled record by record with RecordBuilder and given to
 * read_object, which must return the expected module or throw OmfError. The golden dump, the round
 * trips and the writer's rejection cases start from sample_module, so a change to its names, sizes
 * or order must be carried into their expected results.
 */
#include "toolchain/omf/omf.h"

#include <gtest/gtest.h>

#include <sstream>

#include "toolchain/omf/records.h"

// OMF features these tests cover:
//  1. THEADR, LNAMES (with the empty name), SEGDEF (byte/word/para, public/stack),
//     GRPDEF, EXTDEF, PUBDEF with and without a group: golden dump of the writer
//  2. LEDATA split at 1024 bytes, never through a fixup's bytes
//  3. FIXUPP explicit fixups: base, pointer, offset with displacement, T4-T6 forms
//  4. MODEND with a start address, and without
//  5. reading: COMENT, 32-bit SEGDEF/PUBDEF/LEDATA/FIXUPP/MODEND, frame and target
//     threads, nested LIDATA, LEXTDEF/LPUBDEF, checksum 0
//  6. rejecting: bad framing, checksums, indices, data and fixups out of place,
//     runaway LIDATA, unknown COMDEF data types, libraries, modules the writer
//     cannot express
//  7. COMDEF: near and far communal variables with each length form, in EXTDEF order
namespace toolchain::omf {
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
  // Indices in the model count from 0, in the records from 1: DGROUP holds segments 1 and 2 here,
  // _DATA and STACK, and the golden dump shows them as 2 and 3.
  m.groups = {{"DGROUP", {1, 2}}};
  m.externs = {{"FAR_ROUTINE", false}};
  // A group of -1 means none and is dumped as group 0; group 0 is DGROUP and is dumped as group 1.
  // The two publics thus cover PUBDEF without and with a group.
  m.publics = {{"start", 0, -1, 0, 0, false}, {"table", 1, 0, 2, 0, false}};
  SegmentData code;
  code.segment = 0;
  // mov ax, DGROUP ; mov ds, ax ; call far FAR_ROUTINE ; mov ax, [table]
  code.bytes = {0xB8, 0, 0, 0x8E, 0xD8, 0x9A, 0, 0, 0, 0, 0xA1, 0};
  // Both displacements are 0, so the writer picks the target methods that carry no displacement
  // field: T5 for the group, T6 for the external. A frame of kTarget becomes F5.
  code.fixups = {
      {1, FixupLocation::kBase, false, TargetKind::kGroup, 0, FrameKind::kTarget, 0, 0},
      {6, FixupLocation::kPointer, false, TargetKind::kExternal, 0, FrameKind::kTarget, 0, 0},
  };
  m.data.push_back(code);
  SegmentData data;
  data.segment = 1;
  data.bytes = {1, 2, 0, 0, 0, 0};
  // The displacement of 4 has to be stored, which makes this T0 with a displacement field instead
  // of T4. The frame is DGROUP, not the target's own segment, so F1 with group index 1 is written.
  data.fixups = {
      {2, FixupLocation::kOffset, false, TargetKind::kSegment, 1, FrameKind::kGroup, 0, 4}};
  m.data.push_back(data);
  // The start address is dumped as T0 with disp 0000h although its displacement is 0: the short
  // forms used for fixups do not apply in MODEND.
  m.start = StartAddress{TargetKind::kSegment, 0, FrameKind::kTarget, 0, 0};
  return m;
}

TEST(OmfWrite, GoldenDumpOfSmallModule) {
  // The left column is each record's file offset in hex. THEADR takes 3 bytes of type and length,
  // 7 of counted name and 1 of checksum, 11 in all, so LNAMES starts at 000Bh. A longer name or an
  // added record therefore shifts the offsets of the records after it.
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

// Equality holds because each data block of the sample fits one LEDATA record. A block that the
// writer splits comes back as several SegmentData entries and would not compare equal.
TEST(OmfRoundTrip, ReadGivesBackTheWrittenModule) {
  const ObjectModule module = sample_module();
  EXPECT_EQ(read_object(write_object(module), "sample.obj"), module);
}

// Communal variables share the external numbering; each length takes its shortest form.
TEST(OmfRoundTrip, CommunalVariablesKeepTheirKindSizeAndIndex) {
  ObjectModule m = sample_module();
  auto communal = [](std::string name, bool far, std::uint32_t size, std::uint32_t count) {
    ExternDef e{std::move(name)};
    e.communal = true;
    e.far = far;
    e.element_size = size;
    e.elements = count;
    return e;
  };
  // The sizes and counts pick the length forms: 2 and 100 fit in one byte, 300 needs a two-byte
  // value, 70000 and 0x10000 a three-byte one. The near variables have an element count of 1,
  // since a near entry stores a single size and no count. FIRST and LAST are plain externals
  // placed around the communals to show that numbering runs on across record types.
  m.externs = {{"FIRST"},
               communal("SMALL", false, 2, 1),
               communal("LARGER", false, 300, 1),
               communal("TABLE", true, 2, 100),
               communal("BIG", true, 1, 70000),
               communal("HUGE", true, 0x10000, 0x12345),
               {"LAST"}};
  const auto bytes = write_object(m);
  EXPECT_EQ(read_object(bytes, "c.obj"), m);
  const std::string dump = dump_object(bytes, "c.obj");
  // The five neighbouring communals share one COMDEF record, numbered 2 to 6 because FIRST took 1.
  // The dump gives far variables as count x size, so 0x12345 elements of 0x10000 bytes read
  // 74565x65536.
  EXPECT_NE(dump.find("COMDEF   2=SMALL near 2 3=LARGER near 300 4=TABLE far 100x2 5=BIG far 70000x1 "
                      "6=HUGE far 74565x65536"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("EXTDEF   7=LAST"), std::string::npos) << dump;
}

TEST(OmfWrite, LongDataSplitsAt1024BytesBetweenFixups) {
  ObjectModule m;
  m.name = "long";
  m.segments = {{"_DATA", "DATA", "", Align::kWord, Combine::kPublic, 2100, 0}};
  SegmentData data;
  // The pointer covers bytes 1022 to 1025, so the first record stops at 1022 bytes. The second
  // takes a full 1024 up to 2046 (07FEh), leaving 54. The low-byte fixup at 2099 is the last byte
  // of the data, at 2099 - 2046 = 53 (0035h) in its record.
  data.bytes.assign(2100, 0x90);
  // A far pointer across the first 1024-byte boundary moves that boundary back.
  data.fixups = {
      {1022, FixupLocation::kPointer, false, TargetKind::kSegment, 0, FrameKind::kTarget, 0, 0},
      {2099, FixupLocation::kLowByte, false, TargetKind::kSegment, 0, FrameKind::kTarget, 0, 0}};
  m.data = {data};
  std::string headers;
  std::istringstream dump(dump_object(write_object(m), "long.obj"));
  for (std::string line; std::getline(dump, line);) {
    if (line.find("LEDATA") != std::string::npos || line.find("h lobyte") != std::string::npos ||
        line.find("h pointer") != std::string::npos) {
      // Searching from column 4 drops the file offset in front of LEDATA and the four blanks in
      // front of a fixup, so the expected text does not depend on where the records lie in the
      // file.
      headers += line.substr(line.find_first_not_of(' ', 4)) + "\n";
    }
  }
  EXPECT_EQ(headers,
            "LEDATA   segment 1 offset 0000h, 1022 bytes\n"
            "LEDATA   segment 1 offset 03FEh, 1024 bytes\n"
            "0000h pointer, frame F5, target T4 1\n"
            "LEDATA   segment 1 offset 07FEh, 54 bytes\n"
            "0035h lobyte, frame F5, target T4 1\n");
  // The reader keeps one entry per data record and turns fixup offsets back into segment offsets:
  // 0 in the second record becomes 1022 again, 0035h in the third becomes 2099.
  const ObjectModule back = read_object(write_object(m), "long.obj");
  ASSERT_EQ(back.data.size(), 3u);
  EXPECT_EQ(back.data[1].fixups.at(0).offset, 1022u);
  EXPECT_EQ(back.data[2].fixups.at(0).offset, 2099u);
}

TEST(OmfWrite, ModulesThatDoNotFitOmfAreRejected) {
  struct Case {
    const char* what;
    void (*spoil)(ObjectModule&);
    const char* error;
  };
  // Each case goes just past a limit or names something absent. A length of 0x10000 is still
  // allowed, so 0x10001 is the first too long; a two-byte base fixup at 11 would need byte 12 of
  // data that ends at 11; six bytes of data do not fit a segment of 5.
  const Case cases[] = {
      {"segment over 64K", [](ObjectModule& m) { m.segments[0].length = 0x10001; },
       "sample: segment _TEXT is longer than 64K"},
      {"fixup outside its data", [](ObjectModule& m) { m.data[0].fixups[0].offset = 11; },
       "sample: fixup at offset 000Bh of segment _TEXT lies outside its data"},
      {"unknown external", [](ObjectModule& m) { m.data[0].fixups[1].target_index = 3; },
       "sample: fixup names external 3, which is not defined"},
      {"data past the segment", [](ObjectModule& m) { m.segments[1].length = 5; },
       "sample: data at offset 0000h runs past the end of segment _DATA"},
      {"long name", [](ObjectModule& m) { m.externs[0].name.assign(300, 'X'); },
       "sample: name longer than 255 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectModule m = sample_module();
    c.spoil(m);
    try {
      write_object(m);
      // Reached only when write_object returned normally. The failure does not stop the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const OmfError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.error, 0), 0u) << error.what();
    }
  }
}

// Records as other assemblers write them: a translator COMENT, 32-bit SEGDEF,
// PUBDEF, LEDATA and FIXUPP forms, fixups through threads, LIDATA, local
// symbols, a record with checksum 0.
std::vector<std::uint8_t> foreign_object() {
  using omf::RecordBuilder;
  std::vector<std::uint8_t> out;
  const auto emit = [&](RecordBuilder& record) { record.append_to(out); };
  RecordBuilder theadr(omf::kTheadr);
  theadr.name("foreign.asm");
  emit(theadr);
  RecordBuilder coment(omf::kComent);
  coment.u8(0);
  coment.u8(0);
  coment.name("Some Assembler 1.0");
  emit(coment);
  RecordBuilder lnames(omf::kLnames);
  // The order fixes the indices used below: 1 is the empty name, 2 CODE, 3 _TEXT, 4 DGROUP, 5
  // _DATA, 6 DATA. The reader must not assume that the empty name stands in any particular place.
  for (const char* name : {"", "CODE", "_TEXT", "DGROUP", "_DATA", "DATA"}) lnames.name(name);
  emit(lnames);
  RecordBuilder text(omf::kSegdef | 1);  // 32-bit form, 16-bit values
  text.u8(0x68);                         // para, public
  text.u32(0x10);
  text.index(3);
  text.index(2);
  text.index(1);
  emit(text);
  RecordBuilder seg_data(omf::kSegdef);
  seg_data.u8(0x28);  // byte, public
  seg_data.u16(0x20);
  seg_data.index(5);
  seg_data.index(6);
  seg_data.index(1);
  emit(seg_data);
  RecordBuilder group(omf::kGrpdef);
  group.index(4);
  group.u8(0xFF);
  group.index(2);
  emit(group);
  RecordBuilder extdef(omf::kExtdef);
  extdef.name("FAR_ROUTINE");
  extdef.index(0);
  emit(extdef);
  // Local externals continue the EXTDEF numbering: helper becomes external 2 after FAR_ROUTINE,
  // and is read back with its local flag set.
  RecordBuilder lextdef(omf::kLextdef);
  lextdef.name("helper");
  lextdef.index(0);
  emit(lextdef);
  RecordBuilder pubdef(omf::kPubdef | 1);
  pubdef.index(0);
  pubdef.index(1);
  pubdef.name("ENTRY");
  pubdef.u32(4);
  pubdef.index(0);
  emit(pubdef);
  RecordBuilder lpubdef(omf::kLpubdef);
  lpubdef.index(1);
  lpubdef.index(2);
  lpubdef.name("helper");
  lpubdef.u16(2);
  lpubdef.index(0);
  emit(lpubdef);
  RecordBuilder ledata(omf::kLedata | 1);
  ledata.index(1);
  ledata.u32(4);
  for (std::uint8_t b : {0xB8, 0, 0, 0x9A, 0, 0, 0, 0}) ledata.u8(b);
  emit(ledata);
  // The two threads must be defined before the fixup that uses them. Fixup offsets count from the
  // start of the LEDATA before them, which lies at 4 in the segment, so 1 and 4 here become 5 and
  // 8 in the module.
  RecordBuilder fixupp(omf::kFixupp | 1);
  fixupp.u8(0x44);  // frame thread 0 = F1 (group) 1
  fixupp.index(1);
  fixupp.u8(0x01);  // target thread 1 = T0 (segment) 2
  fixupp.index(2);
  fixupp.u8(0xC4);  // offset at 1, segment-relative
  fixupp.u8(0x01);
  fixupp.u8(0x89);  // frame thread 0, target thread 1, displacement follows
  fixupp.u32(6);
  fixupp.u8(0xCC);  // pointer at 4
  fixupp.u8(0x04);
  fixupp.u8(0x56);  // frame F5, target T6 (external, no displacement)
  fixupp.index(1);
  emit(fixupp);
  // A block count of 0 marks a block that holds bytes, preceded by their length. Two times three
  // times the pair AB CD gives 12 bytes, placed at offsets 8 to 19 of _DATA.
  RecordBuilder lidata(omf::kLidata);
  lidata.index(2);
  lidata.u16(8);
  lidata.u16(2);  // twice:
  lidata.u16(1);  //   one block:
  lidata.u16(3);  //     three times
  lidata.u16(0);
  lidata.u8(2);
  lidata.u8(0xAB);
  lidata.u8(0xCD);
  emit(lidata);
  RecordBuilder modend(omf::kModend | 1);
  modend.u8(0xC1);
  modend.u8(0x50);  // frame F5, target T0
  modend.index(1);
  modend.u32(4);
  emit(modend);
  // The last byte is the checksum of MODEND, so this line has to follow the final emit.
  out.back() = 0;  // a checksum of 0: not computed
  return out;
}

TEST(OmfRead, AcceptsWhatOtherAssemblersWrite) {
  const ObjectModule m = read_object(foreign_object(), "foreign.obj");
  ObjectModule expected;
  expected.name = "foreign.asm";
  expected.segments = {{"_TEXT", "CODE", "", Align::kParagraph, Combine::kPublic, 0x10, 0},
                       {"_DATA", "DATA", "", Align::kByte, Combine::kPublic, 0x20, 0}};
  expected.groups = {{"DGROUP", {1}}};
  expected.externs = {{"FAR_ROUTINE", false}, {"helper", true}};
  PublicDef entry;
  entry.name = "ENTRY";
  entry.segment = 0;
  entry.offset = 4;
  PublicDef helper;
  helper.name = "helper";
  helper.segment = 1;
  helper.group = 0;
  helper.offset = 2;
  helper.local = true;
  expected.publics = {entry, helper};
  SegmentData code;
  code.segment = 0;
  code.offset = 4;
  code.bytes = {0xB8, 0, 0, 0x9A, 0, 0, 0, 0};
  code.fixups = {
      {5, FixupLocation::kOffset, false, TargetKind::kSegment, 1, FrameKind::kGroup, 0, 6},
      {8, FixupLocation::kPointer, false, TargetKind::kExternal, 0, FrameKind::kTarget, 0, 0}};
  SegmentData iterated;
  iterated.segment = 1;
  iterated.offset = 8;
  iterated.bytes = {0xAB, 0xCD, 0xAB, 0xCD, 0xAB, 0xCD, 0xAB, 0xCD, 0xAB, 0xCD, 0xAB, 0xCD};
  expected.data = {code, iterated};
  expected.start = StartAddress{TargetKind::kSegment, 0, FrameKind::kTarget, 0, 4};
  // Comparing part by part shows which piece of the module differs. The size check on data is an
  // ASSERT because the lines after it index both entries.
  EXPECT_EQ(m.name, expected.name);
  EXPECT_TRUE(m.segments == expected.segments);
  EXPECT_TRUE(m.groups == expected.groups);
  EXPECT_TRUE(m.externs == expected.externs);
  EXPECT_TRUE(m.publics == expected.publics);
  ASSERT_EQ(m.data.size(), 2u);
  EXPECT_EQ(m.data[0].bytes, expected.data[0].bytes);
  EXPECT_TRUE(m.data[0].fixups == expected.data[0].fixups);
  EXPECT_EQ(m.data[1].bytes, expected.data[1].bytes);
  EXPECT_TRUE(m.data == expected.data);
  EXPECT_TRUE(m.start == expected.start);
}

TEST(OmfRead, MalformedInputGivesAnErrorNamingFileAndRecord) {
  using omf::RecordBuilder;
  // Puts a 6-byte THEADR in front of the given records, which is why the first of them is reported
  // at 0006h.
  const auto object = [](std::vector<RecordBuilder> records) {
    std::vector<std::uint8_t> out;
    RecordBuilder theadr(omf::kTheadr);
    theadr.name("t");
    theadr.append_to(out);
    for (const RecordBuilder& record : records) record.append_to(out);
    return out;
  };
  const auto record = [](std::uint8_t type, std::vector<std::uint8_t> payload) {
    RecordBuilder builder(type);
    builder.bytes(payload);
    return builder;
  };
  const RecordBuilder lnames = record(omf::kLnames, {0, 1, 'S'});
  const RecordBuilder segdef = record(omf::kSegdef, {0x28, 4, 0, 2, 1, 1});  // S, 4 bytes
  const RecordBuilder modend = record(omf::kModend, {0});
  std::vector<std::uint8_t> bad_checksum = object({modend});
  // MODEND's bytes 8A 02 00 00 sum to 8Ch, so its checksum is 74h and becomes 75h here. The
  // changed value must not be 0, which the reader accepts as not computed.
  bad_checksum.back() ^= 1;
  std::vector<std::uint8_t> after_modend = object({modend});
  after_modend.push_back(0x1A);  // what follows the module is not read

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* error;  // empty: accepted
  };
  // Reading stops at the first bad record, so some cases need no MODEND. Segment S is 4 bytes
  // long: three bytes at offset 2 would end at 5, and FFFFh repeats of one byte overrun it too.
  const Case cases[] = {
      {"empty", {}, "t.obj: empty file"},
      {"an executable", {'M', 'Z', 0, 0}, "t.obj: not an OMF object module"},
      {"bad checksum", bad_checksum, "t.obj: record at 0006h (MODEND): bad checksum"},
      {"bytes after MODEND", after_modend, ""},
      {"no MODEND", object({lnames}), "t.obj: no MODEND record: the file is truncated"},
      {"truncated record",
       {0x80, 0x05, 0x00, 0x01},
       "t.obj: record at 0000h (THEADR): length runs past"},
      {"name index past LNAMES", object({record(omf::kSegdef, {0x28, 4, 0, 5, 1, 1}), modend}),
       "t.obj: record at 0006h (SEGDEF): segment name index 5 is not in LNAMES"},
      {"data for an undefined segment",
       object({lnames, segdef, record(omf::kLedata, {2, 0, 0, 1}), modend}),
       "(LEDATA): segment index 2 is not defined"},
      {"data past the segment's end",
       object({lnames, segdef, record(omf::kLedata, {1, 2, 0, 1, 2, 3}), modend}),
       "(LEDATA): data runs past the end of segment S"},
      {"fixup past its data",
       object({lnames, segdef, record(omf::kLedata, {1, 0, 0, 1, 2}),
               record(omf::kFixupp, {0xC4, 0x01, 0x54, 1}), modend}),
       "(FIXUPP): fixup at 0001h lies outside its data record"},
      {"fixup through an undefined thread",
       object({lnames, segdef, record(omf::kLedata, {1, 0, 0, 1, 2}),
               record(omf::kFixupp, {0xC4, 0x00, 0x8C}), modend}),
       "(FIXUPP): fixup uses an undefined frame thread"},
      {"fixup before any data", object({lnames, segdef, record(omf::kFixupp, {0xC4, 0, 0x54, 1})}),
       "(FIXUPP): fixup without a preceding data record"},
      {"iterated data beyond the segment",
       object({lnames, segdef, record(omf::kLidata, {1, 0, 0, 0xFF, 0xFF, 0, 0, 1, 7}), modend}),
       "(LIDATA): iterated data runs past the end of the segment"},
      {"deeply nested iterated data",
       object({lnames, segdef,
               record(omf::kLidata,
                      [] {
                        std::vector<std::uint8_t> p = {1, 0, 0};
                        // Each group of four bytes is a repeat count of 1 and a block count of 1,
                        // so every block holds just one more block and no data. The expansion
                        // never grows, which leaves the nesting depth as the thing to stop on.
                        for (int i = 0; i < 40; ++i) p.insert(p.end(), {1, 0, 1, 0});
                        return p;
                      }()),
               modend}),
       "(LIDATA): iterated data nested too deeply"},
      {"a communal of a segment-index data type", object({record(omf::kComdef, {1, 'C', 0, 0x10, 2})}),
       "(COMDEF): communal data type 10h not supported"},
      {"a communal length of a bad form", object({record(omf::kComdef, {1, 'C', 0, 0x62, 0x83, 1, 2, 3})}),
       "(COMDEF): bad communal length prefix 83h"},
      {"a library", {0xF0, 0x01, 0x00, 0x0F}, "t.obj: not an OMF object module"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      read_object(c.bytes, "t.obj");
      EXPECT_STREQ(c.error, "") << "accepted";
    } catch (const OmfError& error) {
      // An empty text is found in any message, so without this check a case that should be
      // accepted would pass even when the reader throws.
      ASSERT_STRNE(c.error, "") << error.what();
      EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
      EXPECT_EQ(std::string(error.what()).rfind("t.obj: ", 0), 0u);
    }
  }
}

}  // namespace
}  // namespace toolchain::omf
