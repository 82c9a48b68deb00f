#include "machine/fpu.h"
#include <gtest/gtest.h>
#include <vector>
#include <cstring>
TEST(Smoke, Add) {
  std::vector<std::uint8_t> mem(0x100000);
  machine::Fpu f;
  float a = 1.5f, b = 2.25f, c = 0;
  std::memcpy(&mem[0x100], &a, 4);
  std::memcpy(&mem[0x104], &b, 4);
  ASSERT_TRUE(f.execute(0xD9, 0x06, 0, 0x100, mem));  // FLD m32
  ASSERT_TRUE(f.execute(0xD8, 0x06, 0, 0x104, mem));  // FADD m32
  ASSERT_TRUE(f.execute(0xD9, 0x1E, 0, 0x108, mem));  // FSTP m32
  std::memcpy(&c, &mem[0x108], 4);
  EXPECT_EQ(c, 3.75f);
  EXPECT_EQ(f.status_word(), 0);
}
