// The shared layouts map bytes exactly: low byte first, fields at their offsets.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "format/mcb.h"
#include "format/mz.h"
#include "format/psp.h"

namespace {

TEST(Le16, StoresTheLowByteFirstAndReadsItBack) {
  const format::Le16 field = 0x1234;
  const auto bytes = format::layout_bytes(field);
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
  EXPECT_EQ(std::uint16_t{field}, 0x1234);

  std::vector<std::uint8_t> out;
  format::append_le16(out, 0xBEEF);
  format::append_le16(out, 0x0001);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0xEF, 0xBE, 0x01, 0x00}));
  EXPECT_EQ(format::le16(out, 1), 0x01BE);
  format::put_le16(out, 2, 0xA55A);
  EXPECT_EQ(format::le16(out, 2), 0xA55A);
}

TEST(MzHeader, ReadsTheFieldsAtTheirFileOffsets) {
  std::array<std::uint8_t, format::kMzHeaderSize> file{};
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i);
  const auto header = format::read_layout<format::MzHeader>(file);
  EXPECT_EQ(header.signature[0], 0x00);
  EXPECT_EQ(header.last_page_bytes, 0x0302);
  EXPECT_EQ(header.min_extra, 0x0B0A);
  EXPECT_EQ(header.ss, 0x0F0E);
  EXPECT_EQ(header.ip, 0x1514);
  EXPECT_EQ(header.cs, 0x1716);
  EXPECT_EQ(header.relocation_offset, 0x1918);
  EXPECT_EQ(header.overlay, 0x1B1A);
}

TEST(MzHeader, DefaultIsAnEmptyProgramWithItsTableRightAfterTheHeader) {
  const format::MzHeader header;
  const auto bytes = format::layout_bytes(header);
  EXPECT_EQ(bytes[0], 'M');
  EXPECT_EQ(bytes[1], 'Z');
  EXPECT_EQ(format::le16(bytes, 0x0C), 0xFFFF);  // as much memory as there is
  EXPECT_EQ(format::le16(bytes, 0x18), format::kMzHeaderSize);
}

TEST(MzHeader, FileSizeCountsOnlyTheUsedPartOfTheLastPage) {
  struct Case {
    std::uint16_t pages, last_page_bytes;
    std::size_t size;
  };
  for (const Case& c : {Case{1, 0, 512}, Case{1, 1, 1}, Case{2, 511, 1023}, Case{3, 0, 1536},
                        Case{0xFFFF, 0, 0xFFFFu * 512u}}) {
    format::MzHeader header;
    header.pages = c.pages;
    header.last_page_bytes = c.last_page_bytes;
    EXPECT_EQ(format::mz_file_size(header), c.size) << c.pages << " pages, " << c.last_page_bytes;
  }
}

TEST(Psp, DefaultHoldsTheFixedCodeAndPointers) {
  const format::Psp psp;
  const auto bytes = format::layout_bytes(psp);
  EXPECT_EQ(bytes[0x00], 0xCD);  // INT 20h
  EXPECT_EQ(bytes[0x01], 0x20);
  EXPECT_EQ(bytes[0x05], 0x9A);  // CALL FAR
  EXPECT_EQ(format::le16(bytes, 0x32), 20);
  EXPECT_EQ(format::le16(bytes, 0x38), 0xFFFF);
  EXPECT_EQ(format::le16(bytes, 0x3A), 0xFFFF);
  EXPECT_EQ(bytes[0x40], 5);
  EXPECT_EQ((std::array<std::uint8_t, 3>{bytes[0x50], bytes[0x51], bytes[0x52]}),
            (std::array<std::uint8_t, 3>{0xCD, 0x21, 0xCB}));
}

TEST(Mcb, FieldsLieWhereTheArenaChainExpectsThem) {
  format::Mcb mcb;
  mcb.kind = format::kMcbMiddle;
  mcb.owner = 0x0123;
  mcb.paragraphs = 0x4567;
  mcb.name = {'H', 'O', 'S', 'T'};
  const auto bytes = format::layout_bytes(mcb);
  EXPECT_EQ(bytes[0], 'M');
  EXPECT_EQ(format::le16(bytes, 1), 0x0123);
  EXPECT_EQ(format::le16(bytes, 3), 0x4567);
  EXPECT_EQ(bytes[8], 'H');
  EXPECT_EQ(bytes[11], 'T');
  EXPECT_EQ(bytes[12], 0);
}

}  // namespace
