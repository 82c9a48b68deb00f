// Loading a child of a native parent: what EXEC leaves in memory and in the registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "machine/machine.h"
#include "mz_image.h"

namespace dos {
namespace {

using machine::physical;

class ExecTest : public ::testing::Test {
 protected:
  ExecTest() : dos(machine, Options{}) { parent = *dos.create_native_parent(0x40); }

  ExecResult start(std::vector<std::uint8_t> image, std::uint8_t tail_length = 0,
                   std::vector<std::uint8_t> tail = {}, std::string path = "C:\\PROG.COM") {
    file = std::move(image);
    ExecRequest request;
    request.image = file;
    request.path = std::move(path);
    request.tail_length = tail_length;
    request.tail_text = std::move(tail);
    request.return_point = {0x0000, parent.first_free()};
    request.parent_stack = {0x0200, parent.first_free()};
    return dos.exec(parent, request);
  }

  const MemoryBlock& block_of(std::uint16_t segment) {
    blocks = dos.memory_blocks();
    const auto it = std::find_if(blocks.begin(), blocks.end(),
                                 [&](const MemoryBlock& b) { return b.segment == segment; });
    EXPECT_NE(it, blocks.end());
    return *it;
  }

  std::uint8_t byte(std::uint16_t segment, std::uint16_t offset) {
    return machine.read_byte(physical(segment, offset));
  }

  machine::Machine machine;
  Dos dos;
  NativeParent parent;
  std::vector<std::uint8_t> file;
  std::vector<MemoryBlock> blocks;
};

TEST_F(ExecTest, NativeParentOwnsABlockWithItsPsp) {
  EXPECT_EQ(dos.current_psp(), parent.psp);
  const MemoryBlock& block = block_of(parent.psp);
  EXPECT_EQ(block.owner, parent.psp);
  EXPECT_EQ(block.paragraphs, 0x40);
  EXPECT_EQ(machine.read_word(parent.psp, 0x16), parent.psp);
  EXPECT_EQ(byte(parent.psp, 0), 0xCD);
  EXPECT_FALSE(dos.create_native_parent(0xF000));  // more than the arena holds
}

TEST_F(ExecTest, ThePspIsLaidOutForTheChild) {
  // Any bytes, carriage returns and zeros included, and a length byte that disagrees.
  const std::vector<std::uint8_t> tail = {0x34, 0x12, 0x0D, 0x00, ' ', 'x', 0xFF};
  const ExecResult child = start({0xCD, 0x20}, 0x03, tail);
  ASSERT_TRUE(child) << child.error;
  const std::uint16_t psp = child.psp;
  EXPECT_EQ(dos.current_psp(), psp);
  EXPECT_EQ(byte(psp, 0x00), 0xCD);  // INT 20h
  EXPECT_EQ(byte(psp, 0x01), 0x20);
  EXPECT_EQ(machine.read_word(psp, 0x02), psp + block_of(psp).paragraphs);
  EXPECT_EQ(machine.read_word(psp, 0x0A), 0x0000);  // terminate address
  EXPECT_EQ(machine.read_word(psp, 0x0C), parent.first_free());
  EXPECT_EQ(machine.read_word(psp, 0x16), parent.psp);
  const std::vector<std::uint8_t> handles = {1, 1, 1, 0, 2, 0xFF};
  for (std::uint16_t i = 0; i < handles.size(); ++i) EXPECT_EQ(byte(psp, 0x18 + i), handles[i]);
  EXPECT_EQ(byte(psp, 0x50), 0xCD);  // INT 21h, RETF
  EXPECT_EQ(byte(psp, 0x80), 0x03);
  for (std::uint16_t i = 0; i < tail.size(); ++i) EXPECT_EQ(byte(psp, 0x81 + i), tail[i]) << i;
  EXPECT_EQ(byte(psp, 0x81 + tail.size()), 0);  // nothing added after the text

  // Environment: the parent's strings, then 0001h and the program's path.
  const std::uint16_t env = machine.read_word(psp, 0x2C);
  EXPECT_EQ(block_of(env).owner, psp);
  std::string text;
  for (std::uint16_t i = 0; i < 32; ++i) text.push_back(static_cast<char>(byte(env, i)));
  EXPECT_EQ(text.substr(0, 25), std::string("PATH=C:\\\0\0\x01\0C:\\PROG.COM\0", 25));
}

TEST_F(ExecTest, AComProgramGetsTheLargestBlockAndOneSegment) {
  const ExecResult child = start({0x90, 0xC3});
  ASSERT_TRUE(child) << child.error;
  const machine::Registers& r = machine.registers();
  EXPECT_EQ(r.cs, child.psp);
  EXPECT_EQ(r.ds, child.psp);
  EXPECT_EQ(r.es, child.psp);
  EXPECT_EQ(r.ss, child.psp);
  EXPECT_EQ(r.ip, 0x100);
  EXPECT_EQ(r.sp, 0xFFFE);
  EXPECT_EQ(machine.read_word(child.psp, 0xFFFE), 0);  // RET leads to PSP:0000
  EXPECT_EQ(byte(child.psp, 0x100), 0x90);
  EXPECT_EQ(machine.read_word(child.psp, 0x02), kConventionalTop);
}

TEST_F(ExecTest, AnExeIsRelocatedAndEnteredAsItsHeaderSays) {
  test::MzFields fields;
  fields.load_module = {0xF4, 0x00, 0x34, 0x12, 0x00, 0x00};
  fields.relocations = {{0, 2}, {0, 4}};
  fields.cs = 0x0001;
  fields.ip = 0x0002;
  fields.ss = 0x0010;
  fields.sp = 0x0080;
  const ExecResult child = start(test::make_mz(fields));
  ASSERT_TRUE(child) << child.error;
  const std::uint16_t load = child.psp + 0x10;
  EXPECT_EQ(machine.read_word(load, 2), static_cast<std::uint16_t>(0x1234 + load));
  EXPECT_EQ(machine.read_word(load, 4), load);
  const machine::Registers& r = machine.registers();
  EXPECT_EQ(r.cs, load + 1);
  EXPECT_EQ(r.ip, 2);
  EXPECT_EQ(r.ss, load + 0x10);
  EXPECT_EQ(r.sp, 0x80);
  EXPECT_EQ(r.ds, child.psp);
  EXPECT_EQ(r.es, child.psp);
  EXPECT_TRUE(r.flags & machine::flag::kInterrupt);
  EXPECT_EQ(child.entry, (machine::FarAddress{2, static_cast<std::uint16_t>(load + 1)}));
}

TEST_F(ExecTest, TheBlockFollowsTheHeaderAllocation) {
  struct Case {
    std::uint16_t min_extra, max_extra;
    bool whole;  // the child's block reaches the end of conventional memory
  };
  for (const Case c : {Case{0, 0xFFFF, true}, Case{0x20, 0x30, false}, Case{0x40, 0x10, false}}) {
    machine::Machine m;
    Dos d(m, Options{});
    const NativeParent p = *d.create_native_parent(0x20);
    test::MzFields fields;
    fields.load_module.assign(0x100, 0x90);
    fields.min_extra = c.min_extra;
    fields.max_extra = c.max_extra;
    const auto image = test::make_mz(fields);
    const ExecResult child = d.exec(p, {.image = image,
                                        .path = "C:\\A.EXE",
                                        .tail_length = 0,
                                        .tail_text = {},
                                        .return_point = {},
                                        .parent_stack = {}});
    ASSERT_TRUE(child) << child.error;
    const std::uint16_t top = m.read_word(child.psp, 2);
    if (c.whole) {
      EXPECT_EQ(top, kConventionalTop);
    } else {
      // PSP, load module, and the maximum (never less than the minimum).
      EXPECT_EQ(top, child.psp + 0x10 + 0x10 + std::max(c.min_extra, c.max_extra));
    }
  }
}

TEST_F(ExecTest, RefusalsLeaveMemoryAsItWas) {
  test::MzFields greedy;
  greedy.min_extra = 0xA000;  // more than conventional memory
  struct Case {
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> tail;
    const char* message;
    std::string path = "C:\\PROG.COM";
  };
  const Case cases[] = {
      {test::make_mz(greedy), {}, "not enough memory"},
      {{'M', 'Z', 0, 0}, {}, "truncated MZ header"},
      {{0x90}, std::vector<std::uint8_t>(128, 'a'), "longer than the 127"},
      {{0x90}, {}, "not an MS-DOS program (no MZ header, and not a .COM file)", "C:\\NOTES.TXT"},
  };
  const auto before = dos.memory_blocks();
  for (const Case& c : cases) {
    const ExecResult child = start(c.image, 0, c.tail, c.path);
    EXPECT_FALSE(child);
    EXPECT_NE(child.error.find(c.message), std::string::npos) << child.error;
    EXPECT_EQ(dos.current_psp(), parent.psp);
  }
  const auto after = dos.memory_blocks();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].segment, before[i].segment);
    EXPECT_EQ(after[i].owner, before[i].owner);
  }
}

TEST_F(ExecTest, OnlyTheRunningParentMayStartAChild) {
  ASSERT_TRUE(start({0x90}));
  const ExecResult second = start({0x90});
  EXPECT_FALSE(second);
  EXPECT_NE(second.error.find("has not ended"), std::string::npos) << second.error;
}

TEST_F(ExecTest, EveryWayOfEndingStopsTheRunWithItsReason) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> code;
    StopReason reason;
    std::uint8_t status;
    const char* described;
  } cases[] = {
      {"INT 21h 4Ch",
       {0xB8, 0x2A, 0x4C, 0xCD, 0x21},
       StopReason::kChildExited,
       0x2A,
       "exit status 42"},
      {"INT 21h 00h", {0xB4, 0x00, 0xCD, 0x21}, StopReason::kChildExited, 0, "exit status 0"},
      {"INT 20h", {0xCD, 0x20}, StopReason::kChildExited, 0, "exit status 0"},
      {"near RET to PSP:0000", {0xC3}, StopReason::kChildExited, 0, "exit status 0"},
      {"HLT", {0xF4}, StopReason::kHalted, 0, "HLT"},
      {"endless loop", {0xEB, 0xFE}, StopReason::kBudgetExhausted, 0, "budget used up after 50"},
  };
  for (const auto& c : cases) {
    machine::Machine m;
    Dos d(m, Options{});
    const NativeParent p = *d.create_native_parent(0x20);
    const ExecResult child = d.exec(p, {.image = c.code,
                                        .path = "C:\\END.COM",
                                        .tail_length = 0,
                                        .tail_text = {},
                                        .return_point = {0x0010, p.first_free()},
                                        .parent_stack = {0x0100, p.first_free()}});
    ASSERT_TRUE(child) << c.name << ": " << child.error;
    const RunResult result = d.run(50);
    EXPECT_EQ(result.reason, c.reason) << c.name << ": " << describe(result);
    EXPECT_EQ(result.exit_status, c.status) << c.name;
    EXPECT_NE(describe(result).find(c.described), std::string::npos) << describe(result);
    if (c.reason == StopReason::kChildExited) {
      EXPECT_EQ(m.registers().cs, p.first_free()) << c.name;
      EXPECT_EQ(m.registers().ip, 0x0010) << c.name;
      EXPECT_EQ(d.current_psp(), p.psp) << c.name;
    }
  }
}

}  // namespace
}  // namespace dos
