// The coprocessor inside the machine: guest code adds two REAL values as a compiled
// routine does, and an exception the guest has unmasked arrives as interrupt 2.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <vector>

#include "machine/machine.h"

namespace {

using machine::Machine;
using machine::physical;
using machine::StopReason;

constexpr std::uint16_t kCode = 0x1000, kData = 0x2000, kStack = 0x3000, kNmiHandler = 0x4000;
constexpr std::uint16_t kControl = 0x00, kA = 0x10, kB = 0x14, kSum = 0x18;
constexpr std::uint32_t kUntouched = 0xDEADBEEF;

// FINIT, FLDCW [kControl], FLD [kA], FADD [kB], FSTP [kSum], WAIT, HLT.
const std::vector<std::uint8_t> kAddition = {
    0x9B, 0xDB, 0xE3,         // finit
    0xD9, 0x2E, kControl, 0,  // fldcw word [kControl]
    0xD9, 0x06, kA,       0,  // fld dword [kA]
    0xD8, 0x06, kB,       0,  // fadd dword [kB]
    0xD9, 0x1E, kSum,     0,  // fstp dword [kSum]
    0x9B,                     // wait
    0xF4,                     // hlt
};
constexpr std::uint16_t kAfterStore = 19;  // offset of the WAIT

Machine machine_adding(float a, float b, std::uint16_t control) {
  Machine m;
  m.write_bytes(physical(kCode, 0), kAddition);
  m.write_word(kData, kControl, control);
  m.write_word(kData, kA, static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(a)));
  m.write_word(kData, kA + 2, static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(a) >> 16));
  m.write_word(kData, kB, static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(b)));
  m.write_word(kData, kB + 2, static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(b) >> 16));
  m.write_word(kData, kSum, static_cast<std::uint16_t>(kUntouched));
  m.write_word(kData, kSum + 2, static_cast<std::uint16_t>(kUntouched >> 16));
  m.write_word(0, 2 * 4, 0);  // vector 2: kNmiHandler:0000, a HLT
  m.write_word(0, 2 * 4 + 2, kNmiHandler);
  m.write_byte(physical(kNmiHandler, 0), 0xF4);
  auto& r = m.registers();
  r.cs = kCode;
  r.ds = kData;
  r.ss = kStack;
  r.sp = 0x100;
  return m;
}

std::uint32_t sum_of(const Machine& m) {
  return m.read_word(kData, kSum) | (std::uint32_t{m.read_word(kData, kSum + 2)} << 16);
}

TEST(CoprocessorInTheMachine, AddsRealsAndRaisesInterrupt2ForAnUnmaskedException) {
  struct Case {
    const char* name;
    float a, b;
    std::uint16_t control;
    bool interrupt;
    std::uint32_t sum;
  };
  const Case cases[] = {
      {"default control word", 1.5f, 2.25f, 0x037F, false, std::bit_cast<std::uint32_t>(3.75f)},
      {"masked overflow", FLT_MAX, FLT_MAX, 0x037F, false, 0x7F800000},
      {"unmasked overflow", FLT_MAX, FLT_MAX, 0x0377, true, kUntouched},
      {"unmasked precision", 0.1f, 0.2f, 0x035F, true, 0x3E99999A},
      {"unmasked overflow, no overflow", 0.1f, 0.2f, 0x0377, false, 0x3E99999A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m = machine_adding(c.a, c.b, c.control);
    const auto result = m.run(100);
    ASSERT_EQ(result.reason, StopReason::kHalted);
    EXPECT_EQ(sum_of(m), c.sum);
    const auto& r = m.registers();
    if (c.interrupt) {
      EXPECT_EQ(r.cs, kNmiHandler);
      EXPECT_EQ(r.sp, 0x100 - 6);
      EXPECT_EQ(m.read_word(kStack, r.sp), kAfterStore) << "the frame returns after the store";
      EXPECT_EQ(m.read_word(kStack, r.sp + 2), kCode);
    } else {
      EXPECT_EQ(r.cs, kCode);
      EXPECT_EQ(r.sp, 0x100);
    }
  }
}

// The environment that guest code stores names the instruction, from its prefix, and its
// operand, from the segment the prefix chose.
TEST(CoprocessorInTheMachine, EnvironmentPointsAtTheLastInstructionAndItsOperand) {
  const std::vector<std::uint8_t> code = {
      0x26, 0xDD, 0x06, 0x10, 0x00,  // fld qword es:[10h]
      0xD9, 0x36, 0x20, 0x00,        // fnstenv [20h]
      0xF4,                          // hlt
  };
  Machine m;
  m.write_bytes(physical(kCode, 0x40), code);
  auto& r = m.registers();
  r.cs = kCode;
  r.ip = 0x40;
  r.ds = kData;
  r.es = kStack;
  r.ss = kStack;
  r.sp = 0x100;
  ASSERT_EQ(m.run(10).reason, StopReason::kHalted);
  const std::uint32_t instruction = physical(kCode, 0x40), operand = physical(kStack, 0x10);
  EXPECT_EQ(m.read_word(kData, 0x26), static_cast<std::uint16_t>(instruction));
  EXPECT_EQ(m.read_word(kData, 0x28), ((instruction >> 16) << 12) | 0x506);
  EXPECT_EQ(m.read_word(kData, 0x2A), static_cast<std::uint16_t>(operand));
  EXPECT_EQ(m.read_word(kData, 0x2C), (operand >> 16) << 12);
}

}  // namespace
