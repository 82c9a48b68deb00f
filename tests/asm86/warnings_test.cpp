// Warnings: each appears from its level on (-W0 none, -W1 the default, -W2), names its
// line and column, and leaves the object as it would be without it.
#include <gtest/gtest.h>

#include "helpers.h"

namespace {

using asm86_test::first_error;
using asm86_test::hex;
using asm86_test::in_code_segment;
using asm86_test::segment_bytes;
using toolchain::asm86::assemble;

TEST(Warnings, EachAppearsFromItsLevelOn) {
  struct {
    const char* body;  // in a BYTE-aligned code segment, from line 3 on
    int level;
    int line;
    int column;
    const char* message;
    const char* bytes;
  } const cases[] = {
      {"DB -200", 1, 3, 4, "value -200 is kept as the byte 38h", "38"},
      {"DB 1, -129", 1, 3, 7, "value -129 is kept as the byte 7Fh", "01 7F"},
      {"MOV AL, -256", 1, 3, 9, "value -256 is kept as the byte 00h", "B0 00"},
      {"ADD BYTE PTR [BX], -130", 1, 3, 20, "value -130 is kept as the byte 7Eh", "80 07 7E"},
      {"JMP NEAR PTR L\nL:", 0, 0, 0, "", "E9 00 00"},  // near as written: no warning
      {"JMP L\nDB 200 DUP (0)\nL:", 0, 0, 0, "", ""},   // out of a short jump's reach
      {"ALIGN 2", 2, 3, 1, "segment CODE is aligned to 1 byte when linked: an alignment to 2 holds only within it", ""},
      {"DB 1\nEVEN", 2, 4, 1, "segment CODE is aligned to 1 byte when linked: an alignment to 2 holds only within it", "01 90"},
  };
  for (const auto& c : cases) {
    for (int level = 0; level <= 2; ++level) {
      auto r = assemble(in_code_segment(c.body), "w.asm", {.warning_level = level});
      ASSERT_TRUE(r.ok()) << c.body << ": " << first_error(r);
      if (*c.bytes) {
        EXPECT_EQ(hex(segment_bytes(r.module, 0)).substr(0, std::string(c.bytes).size()), c.bytes) << c.body;
      }
      const bool expected = c.level > 0 && level >= c.level;
      ASSERT_EQ(r.warnings.size(), expected ? 1u : 0u) << c.body << " at -W" << level;
      if (!expected) continue;
      const auto& w = r.warnings.front();
      EXPECT_TRUE(w.warning);
      EXPECT_EQ(w.line, c.line) << c.body;
      EXPECT_EQ(w.column, c.column) << c.body;
      EXPECT_EQ(w.message, c.message) << c.body;
      EXPECT_EQ(w.to_string().find("w.asm(" + std::to_string(c.line) + "," + std::to_string(c.column) + "): warning: "), 0u);
    }
  }
}

// A near JMP the layout keeps near although its target came within reach. The DUP it
// jumps over shrinks as the 30 jumps after it grow from short to near: 130 bytes in the
// second pass (out of reach: the first JMP turns near and stays so), 100 from the third.
TEST(Warnings, AJumpThatCouldBeShortIsNamedAtLevelTwo) {
  std::string body = "JMP L\nDB (390 - (B - A)) DUP (0)\nL:\nA:\n";
  for (int i = 0; i < 30; ++i) body += "JMP M\n";
  body += "DB 200 DUP (0)\nM:\nB:";
  for (int level : {1, 2}) {
    auto r = assemble(in_code_segment(body), "j.asm", {.warning_level = level});
    ASSERT_TRUE(r.ok()) << first_error(r);
    EXPECT_EQ(hex(segment_bytes(r.module, 0)).substr(0, 8), "E9 64 00") << "near, 100 bytes on";
    if (level == 1) {
      EXPECT_TRUE(r.warnings.empty());
      continue;
    }
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].to_string(), "j.asm(3,5): warning: this JMP could be SHORT: its target is 101 bytes away");
  }
}

}  // namespace
