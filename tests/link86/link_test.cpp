#include <gtest/gtest.h>

#include "program.h"

namespace toolchain {
namespace {

using namespace toolchain::testing;

// main.obj: a far call to SUB in another module, DGROUP's base, a group-relative
// reference to COUNT in the other module's part of _DATA, a start address, the stack.
ObjectModule main_module() {
  ObjectModule m;
  m.name = "main";
  m.segments = {segment("_TEXT", "CODE", Align::kWord, Combine::kPublic, 14),
                segment("_DATA", "DATA", Align::kWord, Combine::kPublic, 4),
                segment("STACK", "STACK", Align::kParagraph, Combine::kStack, 0x40)};
  m.groups = {{"DGROUP", {1}}};
  m.externs = {{"SUB", false}, {"COUNT", false}};
  m.publics = {public_symbol("MAIN", 0, 0)};
  m.data = {
      data(0, 0,
           {0xB8, 0, 0,        // mov ax, DGROUP
            0x8E, 0xD8,        // mov ds, ax
            0x9A, 0, 0, 0, 0,  // call far SUB
            0xA1, 0, 0,        // mov ax, [COUNT]
            0xCB},             // retf
           {fixup(1, FixupLocation::kBase, TargetKind::kGroup, 0),
            fixup(6, FixupLocation::kPointer, TargetKind::kExternal, 0),
            fixup(11, FixupLocation::kOffset, TargetKind::kExternal, 1, FrameKind::kGroup, 0)}),
      // dw offset of this module's _DATA + 2 (group-relative), dw 1234h
      data(1, 0, {0, 0, 0x34, 0x12},
           {fixup(0, FixupLocation::kOffset, TargetKind::kSegment, 1, FrameKind::kGroup, 0, 2)}),
  };
  m.start = StartAddress{TargetKind::kSegment, 0, FrameKind::kTarget, 0, 0};
  return m;
}

// sub.obj: more _TEXT (byte-aligned) with a near call back to MAIN, more _DATA
// holding COUNT, and uninitialised _BSS, all of DGROUP.
ObjectModule sub_module() {
  ObjectModule m;
  m.name = "sub";
  m.segments = {segment("_TEXT", "CODE", Align::kByte, Combine::kPublic, 4),
                segment("_DATA", "DATA", Align::kWord, Combine::kPublic, 2),
                segment("_BSS", "BSS", Align::kWord, Combine::kPublic, 0x20)};
  m.groups = {{"DGROUP", {1, 2}}};
  m.externs = {{"main", false}};  // names compare case-insensitively
  m.publics = {public_symbol("SUB", 0, 0), public_symbol("COUNT", 1, 0, 0)};
  m.data = {data(0, 0, {0xE8, 0, 0, 0xCB},  // call near MAIN; retf
                 {fixup(1, FixupLocation::kOffset, TargetKind::kExternal, 0, FrameKind::kTarget, 0,
                        0, true)}),
            data(1, 0, {7, 0})};
  return m;
}

std::uint16_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

TEST(Link, TwoModuleProgramImageRelocationsAndHeader) {
  const LinkResult result =
      link({as_file("main.obj", main_module()), as_file("sub.obj", sub_module())});
  ASSERT_TRUE(result.ok()) << result.errors.front();
  // _TEXT at 0 (main's 14 bytes, then sub's 4), _DATA at 12h, STACK at 20h, _BSS at 60h;
  // DGROUP's frame is paragraph 1, so _DATA begins at offset 2 in it.
  const std::vector<std::uint8_t> image = {0xB8, 0x01, 0x00, 0x8E, 0xD8, 0x9A, 0x0E,
                                           0x00, 0x00, 0x00, 0xA1, 0x06, 0x00, 0xCB,
                                           0xE8, 0xEF, 0xFF, 0xCB,  // call MAIN: 0 - 11h
                                           0x04, 0x00, 0x34, 0x12,  // 12h + 2 - 10h
                                           0x07, 0x00};
  EXPECT_EQ(result.image, image);
  EXPECT_EQ(result.relocations, (std::vector<Relocation>{{0x0001, 0}, {0x0008, 0}}));

  const auto& file = result.file;
  ASSERT_EQ(file.size(), 0x30u + image.size());
  EXPECT_EQ(file[0], 'M');
  EXPECT_EQ(file[1], 'Z');
  EXPECT_EQ(word_at(file, 0x02), 0x48);    // bytes in the last page
  EXPECT_EQ(word_at(file, 0x04), 1);       // pages
  EXPECT_EQ(word_at(file, 0x06), 2);       // relocations
  EXPECT_EQ(word_at(file, 0x08), 3);       // header paragraphs
  EXPECT_EQ(word_at(file, 0x0A), 8 - 2);   // program 80h bytes, file image 18h bytes
  EXPECT_EQ(word_at(file, 0x0C), 0xFFFF);  // maximum allocation
  EXPECT_EQ(word_at(file, 0x0E), 2);       // SS: STACK's paragraph
  EXPECT_EQ(word_at(file, 0x10), 0x40);    // SP: its end
  EXPECT_EQ(word_at(file, 0x14), 0);       // IP
  EXPECT_EQ(word_at(file, 0x16), 0);       // CS
  EXPECT_EQ(word_at(file, 0x18), 0x1C);    // relocation table
  EXPECT_EQ(word_at(file, 0x1C), 0x0001);
  EXPECT_EQ(word_at(file, 0x1E), 0);
  EXPECT_EQ(word_at(file, 0x20), 0x0008);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 0x30, file.end()), image);
}

TEST(Link, MapListsSegmentsGroupsPublicsAndEntry) {
  LinkOptions options;
  options.map = true;
  const LinkResult result =
      link({as_file("main.obj", main_module()), as_file("sub.obj", sub_module())}, options);
  ASSERT_TRUE(result.ok()) << result.errors.front();
  EXPECT_EQ(result.map,
            "\n"
            " Start  Stop   Length Name                   Class\n"
            " 00000H 00011H 00012H _TEXT                  CODE\n"
            " 00012H 00017H 00006H _DATA                  DATA\n"
            " 00020H 0005FH 00040H STACK                  STACK\n"
            " 00060H 0007FH 00020H _BSS                   BSS\n"
            "\n"
            " Origin   Group\n"
            " 0001:0   DGROUP\n"
            "\n"
            "  Address         Publics by Name\n"
            "\n"
            " 0001:0006      COUNT\n"
            " 0000:0000      MAIN\n"
            " 0000:000E      SUB\n"
            "\n"
            "  Address         Publics by Value\n"
            "\n"
            " 0000:0000      MAIN\n"
            " 0000:000E      SUB\n"
            " 0001:0006      COUNT\n"
            "\n"
            "Program entry point at 0000:0000\n");
}

// One segment of `length` bytes of data, for the layout cases.
ObjectModule one_segment(const std::string& module_name, SegmentDef def, std::uint8_t fill) {
  ObjectModule m;
  m.name = module_name;
  const std::uint32_t length = def.length;
  m.segments = {std::move(def)};
  m.data = {data(0, 0, std::vector<std::uint8_t>(length, fill))};
  return m;
}

TEST(Link, SegmentsCombineByNameAndClassAndOrderByClass) {
  struct Case {
    const char* what;
    std::vector<SegmentDef> segments;  // one module each, in link order
    std::vector<std::uint32_t> piece_starts;
    std::size_t image_size;
  };
  const Case cases[] = {
      {"public pieces follow each other, each at its own alignment",
       {segment("C", "CODE", Align::kByte, Combine::kPublic, 3),
        segment("C", "CODE", Align::kWord, Combine::kPublic, 3)},
       {0, 4},
       7},
      {"common pieces overlay",
       {segment("C", "DATA", Align::kByte, Combine::kCommon, 5),
        segment("C", "DATA", Align::kByte, Combine::kCommon, 3)},
       {0, 0},
       5},
      {"private segments of one name stay apart",
       {segment("C", "CODE", Align::kByte, Combine::kPrivate, 3),
        segment("C", "CODE", Align::kParagraph, Combine::kPrivate, 3)},
       {0, 16},
       19},
      {"same name, other class: another segment",
       {segment("C", "CODE", Align::kByte, Combine::kPublic, 3),
        segment("C", "DATA", Align::kByte, Combine::kPublic, 3)},
       {0, 3},
       6},
      {"a later module's CODE goes before the first module's DATA",
       {segment("D", "DATA", Align::kByte, Combine::kPublic, 2),
        segment("X", "CODE", Align::kByte, Combine::kPublic, 2),
        segment("Y", "data", Align::kByte, Combine::kPublic, 2)},
       {0, 4, 2},
       6},
      {"page alignment",
       {segment("A", "CODE", Align::kByte, Combine::kPublic, 1),
        segment("B", "CODE", Align::kPage, Combine::kPublic, 1)},
       {0, 256},
       257},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LinkInput> inputs;
    for (std::size_t i = 0; i < c.segments.size(); ++i) {
      inputs.push_back(as_file(std::string("m").append(std::to_string(i)).append(".obj"),
                               one_segment("m", c.segments[i], static_cast<std::uint8_t>(i + 1))));
    }
    const LinkResult result = link(inputs);
    ASSERT_TRUE(result.ok()) << result.errors.front();
    ASSERT_EQ(result.image.size(), c.image_size);
    // Each module's fill byte shows where its piece went (the last overlay wins).
    for (std::size_t i = 0; i < c.piece_starts.size(); ++i) {
      const std::uint32_t last = c.piece_starts[i] + c.segments[i].length - 1;
      EXPECT_EQ(result.image[last], i + 1) << "piece " << i;
    }
  }
}

TEST(Link, OffsetsInANonParagraphSegmentCountFromItsFrame) {
  // A word-aligned second segment at 0006h has frame 0 and starts at offset 6.
  ObjectModule m;
  m.name = "m";
  m.segments = {segment("A", "CODE", Align::kByte, Combine::kPublic, 6),
                segment("B", "DATA", Align::kWord, Combine::kPublic, 4)};
  m.publics = {public_symbol("HERE", 1, 2)};
  m.data = {
      data(0, 0, {0xB8, 0, 0, 0xBA, 0, 0},  // mov ax, SEG B ; mov dx, OFFSET B:2
           {fixup(1, FixupLocation::kBase, TargetKind::kSegment, 1),
            fixup(4, FixupLocation::kOffset, TargetKind::kSegment, 1, FrameKind::kTarget, 0, 2)}),
      data(1, 0, {1, 2, 3, 4})};
  const LinkResult result = link({as_file("m.obj", m)});
  ASSERT_TRUE(result.ok()) << result.errors.front();
  EXPECT_EQ(word_at(result.image, 1), 0);
  EXPECT_EQ(word_at(result.image, 4), 8);
  EXPECT_EQ(result.relocations, (std::vector<Relocation>{{1, 0}}));
}

TEST(Link, FixupArithmeticAndRangeChecks) {
  struct Case {
    const char* what;
    Fixup fixup;
    std::vector<std::uint8_t> bytes;     // at 0 in segment A (CODE, 0..0Fh); B (DATA) is at 10h
    std::vector<std::uint8_t> expected;  // empty: an error containing `error`
    const char* error;
  };
  const Case cases[] = {
      {"8-bit offset",
       fixup(0, FixupLocation::kLowByte, TargetKind::kSegment, 1, FrameKind::kSegment, 0, 0x20),
       {0},
       {0x30},
       ""},
      {"8-bit offset too large",
       fixup(0, FixupLocation::kLowByte, TargetKind::kSegment, 1, FrameKind::kSegment, 0, 0xF0),
       {0},
       {},
       "does not fit in a byte"},
      {"short jump back",
       fixup(1, FixupLocation::kLowByte, TargetKind::kSegment, 0, FrameKind::kTarget, 0, 0, true),
       {0xEB, 0},
       {0xEB, 0xFE},
       ""},
      {"short jump too far",
       fixup(1, FixupLocation::kLowByte, TargetKind::kSegment, 1, FrameKind::kSegment, 0, 0x90,
             true),
       {0xEB, 0},
       {},
       "does not fit in a byte"},
      {"high byte",
       fixup(0, FixupLocation::kHighByte, TargetKind::kSegment, 1, FrameKind::kSegment, 0, 0x1F0),
       {0},
       {0x02},
       ""},
      {"bytes at the location are added",
       fixup(0, FixupLocation::kOffset, TargetKind::kSegment, 1, FrameKind::kSegment, 0, 0),
       {0x05, 0x01},
       {0x15, 0x01},
       ""},
      {"negative displacement wraps",
       fixup(0, FixupLocation::kOffset, TargetKind::kSegment, 0, FrameKind::kTarget, 0, -2),
       {0, 0},
       {0xFE, 0xFF},
       ""},
      {"word out of range",
       fixup(0, FixupLocation::kOffset, TargetKind::kSegment, 1, FrameKind::kSegment, 0, 0x7FFF),
       {0xFF, 0x7F},
       {},
       "does not fit in a word"},
      {"target below its frame",
       fixup(0, FixupLocation::kOffset, TargetKind::kSegment, 0, FrameKind::kSegment, 1, 0),
       {0, 0},
       {},
       "is not within the frame"},
      {"far pointer",
       fixup(0, FixupLocation::kPointer, TargetKind::kSegment, 1, FrameKind::kTarget, 0, 3),
       {0, 0, 0, 0},
       {0x03, 0x00, 0x01, 0x00},
       ""},
      {"self-relative base",
       fixup(0, FixupLocation::kBase, TargetKind::kSegment, 1, FrameKind::kTarget, 0, 0, true),
       {0, 0},
       {},
       "cannot be self-relative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectModule m;
    m.name = "m";
    m.segments = {segment("A", "CODE", Align::kByte, Combine::kPublic, 16),
                  segment("B", "DATA", Align::kParagraph, Combine::kPublic, 2)};
    std::vector<std::uint8_t> bytes = c.bytes;
    bytes.resize(16);
    m.data = {data(0, 0, bytes, {c.fixup}), data(1, 0, {0, 0})};
    const LinkResult result = link({as_file("m.obj", m)});
    if (c.expected.empty()) {
      ASSERT_EQ(result.errors.size(), 1u);
      EXPECT_NE(result.errors[0].find(c.error), std::string::npos) << result.errors[0];
      EXPECT_EQ(result.errors[0].rfind("m.obj: error: fixup at A:", 0), 0u) << result.errors[0];
      EXPECT_TRUE(result.file.empty());
    } else {
      ASSERT_TRUE(result.ok()) << result.errors.front();
      EXPECT_EQ(
          std::vector<std::uint8_t>(result.image.begin(), result.image.begin() + c.expected.size()),
          c.expected);
    }
  }
}

TEST(Link, ErrorsNameSymbolsAndModulesAndAreAllReported) {
  ObjectModule a;
  a.name = "a";
  a.segments = {segment("_TEXT", "CODE", Align::kByte, Combine::kPublic, 1)};
  a.publics = {public_symbol("Twice", 0, 0)};
  a.externs = {{"MISSING", false}, {"ELSEWHERE", false}};
  a.data = {data(0, 0, {0xC3})};
  ObjectModule b = a;
  b.name = "b";
  b.publics = {public_symbol("TWICE", 0, 0)};
  b.externs = {{"missing", false}};
  const LinkResult result = link({as_file("a.obj", a), as_file("b.obj", b)});
  EXPECT_EQ(result.errors, (std::vector<std::string>{
                               "b.obj: error: symbol TWICE is defined here and in a.obj",
                               "link86: error: unresolved external MISSING (referenced in a.obj, "
                               "b.obj)",
                               "link86: error: unresolved external ELSEWHERE (referenced in a.obj)",
                           }));
  EXPECT_TRUE(result.file.empty());
  EXPECT_TRUE(result.image.empty());
}

TEST(Link, LocalSymbolsResolveWithinTheirModuleOnly) {
  const auto module = [](const std::string& name, std::uint16_t helper_offset) {
    ObjectModule m;
    m.name = name;
    m.segments = {segment("_TEXT", "CODE", Align::kWord, Combine::kPublic, 4)};
    PublicDef helper = public_symbol("HELPER", 0, helper_offset);
    helper.local = true;
    m.publics = {helper};
    m.externs = {{"HELPER", true}};
    m.data = {data(0, 0, {0, 0, 0x90, 0x90},
                   {fixup(0, FixupLocation::kOffset, TargetKind::kExternal, 0)})};
    return m;
  };
  const LinkResult result =
      link({as_file("a.obj", module("a", 2)), as_file("b.obj", module("b", 3))});
  ASSERT_TRUE(result.ok()) << result.errors.front();
  EXPECT_EQ(word_at(result.image, 0), 2);
  EXPECT_EQ(word_at(result.image, 4), 4 + 3);

  ObjectModule outsider;  // a global reference does not see a local public
  outsider.name = "c";
  outsider.externs = {{"HELPER", false}};
  const LinkResult unresolved =
      link({as_file("a.obj", module("a", 2)), as_file("c.obj", outsider)});
  ASSERT_EQ(unresolved.errors.size(), 1u);
  EXPECT_EQ(unresolved.errors[0],
            "link86: error: unresolved external HELPER (referenced in c.obj)");
}

TEST(Link, AbsoluteSymbolsNeedNoRelocation) {
  ObjectModule constants;
  constants.name = "constants";
  PublicDef limit = public_symbol("LIMIT", -1, 0x1234);
  limit.absolute_frame = 0xB800;
  constants.publics = {limit};
  ObjectModule user;
  user.name = "user";
  user.segments = {segment("_TEXT", "CODE", Align::kWord, Combine::kPublic, 4)};
  user.externs = {{"LIMIT", false}};
  user.data = {data(0, 0, {0, 0, 0, 0},
                    {fixup(0, FixupLocation::kOffset, TargetKind::kExternal, 0),
                     fixup(2, FixupLocation::kBase, TargetKind::kExternal, 0)})};
  const LinkResult result = link({as_file("user.obj", user), as_file("constants.obj", constants)});
  ASSERT_TRUE(result.ok()) << result.errors.front();
  EXPECT_EQ(word_at(result.image, 0), 0x1234);
  EXPECT_EQ(word_at(result.image, 2), 0xB800);
  EXPECT_TRUE(result.relocations.empty());
}

TEST(Link, ProgramLevelErrors) {
  const auto code = [](const std::string& name, Combine combine, std::uint32_t length) {
    ObjectModule m;
    m.name = name;
    m.segments = {segment("_TEXT", "CODE", Align::kByte, combine, length)};
    m.data = {data(0, 0, {0xC3})};
    return m;
  };
  ObjectModule started = code("s", Combine::kPublic, 1);
  started.start = StartAddress{};
  ObjectModule big = code("big", Combine::kPublic, 0x10000);
  ObjectModule grouped = code("g", Combine::kPublic, 1);
  grouped.segments.push_back(
      segment("FAR", "FAR_DATA", Align::kParagraph, Combine::kPublic, 0x10000));
  grouped.groups = {{"DGROUP", {0, 1}}};
  ObjectModule unsound = code("u", Combine::kPublic, 1);  // built in memory, never through OMF
  unsound.data[0].fixups = {fixup(0, FixupLocation::kLowByte, TargetKind::kExternal, 5)};

  struct Case {
    const char* what;
    std::vector<LinkInput> inputs;
    const char* error;
  };
  const Case cases[] = {
      {"no objects", {}, "link86: error: no object files"},
      {"two start addresses",
       {as_file("one.obj", started), as_file("two.obj", started)},
       "two.obj: error: a second start address; the first is in one.obj"},
      {"public and common of one segment",
       {as_file("p.obj", code("p", Combine::kPublic, 1)),
        as_file("c.obj", code("c", Combine::kCommon, 1))},
       "c.obj: error: segment _TEXT is COMMON here but PUBLIC in p.obj"},
      {"combined segment over 64K",
       {as_file("big.obj", big), as_file("more.obj", code("more", Combine::kPublic, 1))},
       "link86: error: segment _TEXT is longer than 64K (10001H bytes)"},
      {"group over 64K",
       {as_file("g.obj", grouped)},
       "link86: error: group DGROUP is larger than 64K"},
      {"unsound module",
       {LinkInput{"u.obj", unsound}},
       "u.obj: error: invalid object: fixup names external 5, which is not defined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LinkResult result = link(c.inputs);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.errors[0].rfind(c.error, 0), 0u) << result.errors[0];
    EXPECT_TRUE(result.file.empty());
  }
}

TEST(Link, ComProgramIsTheImageFrom100h) {
  ObjectModule m;
  m.name = "hello";
  m.segments = {segment("_TEXT", "CODE", Align::kParagraph, Combine::kPublic, 0x103)};
  m.data = {data(0, 0x100, {0xEB, 0x00, 0xC3},
                 {fixup(0x101, FixupLocation::kLowByte, TargetKind::kSegment, 0, FrameKind::kTarget,
                        0, 0x102, true)})};
  m.start = StartAddress{TargetKind::kSegment, 0, FrameKind::kTarget, 0, 0x100};
  LinkOptions options;
  options.format = OutputFormat::kCom;
  const LinkResult com = link({as_file("hello.obj", m)}, options);
  ASSERT_TRUE(com.ok()) << com.errors.front();
  EXPECT_EQ(com.file, (std::vector<std::uint8_t>{0xEB, 0x00, 0xC3}));

  m.data[0].fixups.push_back(fixup(0x102, FixupLocation::kBase, TargetKind::kSegment, 0));
  m.data[0].bytes.push_back(0);
  m.segments[0].length = 0x105;
  const LinkResult relocated = link({as_file("hello.obj", m)}, options);
  ASSERT_FALSE(relocated.ok());
  EXPECT_NE(relocated.errors[0].find("a COM program cannot hold segment addresses"),
            std::string::npos);
}

}  // namespace
}  // namespace toolchain
