#include "dos/arena.h"

#include <gtest/gtest.h>

#include "dos/errors.h"
#include "machine/machine.h"

namespace dos {
namespace {

constexpr std::uint16_t kFirst = 0x1000;
constexpr std::uint16_t kWhole = kConventionalTop - kFirst - 1;  // paragraphs in the arena

class ArenaTest : public ::testing::Test {
 protected:
  ArenaTest() { arena.reset(); }
  machine::Machine machine;
  Arena arena{machine, kFirst};
};

TEST_F(ArenaTest, AllocatesFirstFitAndSplitsTheRest) {
  const ArenaAnswer a = arena.allocate(0x10, 7);
  const ArenaAnswer b = arena.allocate(0x20, 8);
  ASSERT_EQ(a.error, 0);
  ASSERT_EQ(b.error, 0);
  EXPECT_EQ(a.segment, kFirst + 1);
  EXPECT_EQ(b.segment, kFirst + 1 + 0x10 + 1);
  const auto blocks = arena.blocks();
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[2].owner, 0);
  EXPECT_EQ(blocks[2].paragraphs, kWhole - 0x10 - 0x20 - 2);
  // The MCBs are in guest memory, as programs expect to find them.
  EXPECT_EQ(machine.read_byte(machine::physical(kFirst, 0)), 'M');
  EXPECT_EQ(machine.read_word(kFirst, 1), 7);
  EXPECT_EQ(machine.read_word(kFirst, 3), 0x10);
  EXPECT_EQ(machine.read_byte(machine::physical(blocks[2].segment - 1, 0)), 'Z');
}

TEST_F(ArenaTest, FailsWithTheLargestFreeBlock) {
  ASSERT_EQ(arena.allocate(0x100, 1).error, 0);
  const std::uint16_t largest = kWhole - 0x100 - 1;
  for (std::uint16_t request : {std::uint16_t(largest + 1), std::uint16_t{0xFFFF}}) {
    const ArenaAnswer answer = arena.allocate(request, 1);
    EXPECT_EQ(answer.error, error::kNotEnoughMemory);
    EXPECT_EQ(answer.largest, largest);
  }
  EXPECT_EQ(arena.allocate(largest, 1).error, 0);
  EXPECT_EQ(arena.allocate(1, 1).largest, 0);
}

TEST_F(ArenaTest, FreedNeighboursJoinAgain) {
  const auto a = arena.allocate(0x10, 1).segment;
  const auto b = arena.allocate(0x10, 1).segment;
  const auto c = arena.allocate(0x10, 1).segment;
  EXPECT_EQ(arena.free(b).error, 0);
  EXPECT_EQ(arena.free(a).error, 0);
  // a, b and the MCB between them now hold 21h paragraphs.
  const ArenaAnswer big = arena.allocate(0x21, 2);
  EXPECT_EQ(big.segment, a);
  EXPECT_EQ(arena.free(c).error, 0);
  EXPECT_EQ(arena.free(big.segment).error, 0);
  EXPECT_EQ(arena.blocks().size(), 1u);
  EXPECT_EQ(arena.allocate(kWhole, 3).error, 0);
}

TEST_F(ArenaTest, FreeRefusesWhatIsNotAnAllocatedBlock) {
  const auto a = arena.allocate(0x10, 1).segment;
  EXPECT_EQ(arena.free(a + 1).error, error::kInvalidBlock);
  EXPECT_EQ(arena.free(a).error, 0);
  EXPECT_EQ(arena.free(a).error, error::kInvalidBlock);  // twice
}

TEST_F(ArenaTest, ResizesInPlace) {
  const auto a = arena.allocate(0x40, 1).segment;
  const auto b = arena.allocate(0x40, 1).segment;
  // Shrinking frees the tail; growing takes it back, but not beyond the next block.
  EXPECT_EQ(arena.resize(a, 0x10).error, 0);
  EXPECT_EQ(arena.blocks()[1].paragraphs, 0x40 - 0x10 - 1);
  EXPECT_EQ(arena.resize(a, 0x40).error, 0);
  const ArenaAnswer too_big = arena.resize(a, 0x41);
  EXPECT_EQ(too_big.error, error::kNotEnoughMemory);
  EXPECT_EQ(too_big.largest, 0x40);
  // The last block grows to the end of the arena, and FFFFh answers with that size.
  const ArenaAnswer all = arena.resize(b, 0xFFFF);
  EXPECT_EQ(all.error, error::kNotEnoughMemory);
  EXPECT_EQ(all.largest, kWhole - 0x41);
  EXPECT_EQ(arena.resize(b, all.largest).error, 0);
  EXPECT_EQ(arena.blocks().size(), 2u);
  EXPECT_EQ(arena.resize(b + 1, 1).error, error::kInvalidBlock);
}

TEST_F(ArenaTest, ADamagedChainIsReportedNotFollowed) {
  const auto a = arena.allocate(0x10, 1).segment;
  const auto b = arena.allocate(0x10, 1).segment;
  machine.write_byte(machine::physical(b - 1, 0), 'X');  // the guest overwrote an MCB
  EXPECT_TRUE(arena.blocks().empty());
  EXPECT_EQ(arena.allocate(1, 1).error, error::kArenaDamaged);
  EXPECT_EQ(arena.resize(a, 1).error, error::kArenaDamaged);
  EXPECT_EQ(arena.free(a).error, error::kArenaDamaged);
  machine.write_byte(machine::physical(b - 1, 0), 'M');
  machine.write_word(b - 1, 3, 0xFFFF);  // a size running past 640 KB
  EXPECT_EQ(arena.allocate(1, 1).error, error::kArenaDamaged);
}

}  // namespace
}  // namespace dos
