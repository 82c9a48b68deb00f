#include <gtest/gtest.h>

#include "format/text.h"

namespace {

TEST(Hex, PadsToTheWidthAndKeepsWiderValuesWhole) {
  struct Case {
    std::uint32_t value;
    int digits;
    const char* suffix;
    const char* text;
  };
  for (const Case& c : {Case{0x4A, 4, "h", "004Ah"}, Case{0, 4, "", "0000"}, Case{0xFF, 2, "", "FF"},
                        Case{0x10000, 4, "H", "10000H"}, Case{0xFFFFFFFF, 1, "", "FFFFFFFF"},
                        Case{0xABC, 0, "", "ABC"}}) {
    EXPECT_EQ(format::hex(c.value, c.digits, c.suffix), c.text);
  }
}

TEST(Upper, ChangesLettersOnly) {
  EXPECT_EQ(format::upper("_vltIfTbl$1.obj"), "_VLTIFTBL$1.OBJ");
  EXPECT_EQ(format::upper(std::string("a\0b", 3)), std::string("A\0B", 3));
  EXPECT_EQ(format::upper("\xE9t\xE9"), "\xE9T\xE9");  // bytes above 7Fh are left alone
}

TEST(Visible, ShowsControlAndHighBytesAsEscapes) {
  EXPECT_EQ(format::visible(std::string("a\0b", 3)), "a\\x00b");
  EXPECT_EQ(format::visible("\x1B[2J\x7F\xFF~ "), "\\x1B[2J\\x7F\\xFF~ ");
}

}  // namespace
