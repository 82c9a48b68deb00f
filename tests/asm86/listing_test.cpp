// The listing: each line's offset and bytes (six to a row) beside its source, the
// errors under the lines they belong to; only when asked for.
#include <gtest/gtest.h>

#include "toolchain/asm86/asm86.h"

namespace {

using toolchain::asm86::assemble;

constexpr const char* kSource =
    "CODE SEGMENT\n"
    "START:  MOV AX, 1234h\n"
    "        DB 1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n"
    "        MOV BX, nowhere\n"
    "        NOP\n"
    "        MOV CX, either\n"
    "        MOV DX, other\n"
    "CODE ENDS\n"
    "        END START\n";

TEST(Listing, ShowsOffsetsBytesAndErrorsBesideTheSource) {
  const auto r = assemble(kSource, "l.asm", {.listing = true});
  EXPECT_EQ(r.errors.size(), 3u);
  const std::string body =
      "                         CODE SEGMENT\n"
      "0000  B8 34 12           START:  MOV AX, 1234h\n"
      "0003  01 02 03 04 05 06          DB 1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n"
      "      07 08 09 0A\n"
      "000D  BB 00 00                   MOV BX, nowhere\n"
      "*** error: undefined symbol nowhere\n"
      "0010  90                         NOP\n"
      "0011  B9 00 00                   MOV CX, either\n"
      "*** error: undefined symbol either\n"
      "0014  BA 00 00                   MOV DX, other\n"
      "*** error: undefined symbol other\n"
      "0017                     CODE ENDS\n"
      "                                 END START\n";
  EXPECT_NE(r.listing.find("\n\n" + body + "\nSegments and groups:"), std::string::npos) << r.listing;
}

TEST(Listing, IsLeftOutUnlessAskedFor) {
  EXPECT_EQ(assemble(kSource, "l.asm").listing, "");
}

}  // namespace
