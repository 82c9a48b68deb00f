// What the captured instructions do not show: the run loop, its stops and the
// boundaries between instructions (NMI, single step, traps, budget), the memory wraps,
// ports, and the instructions the capture leaves out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace {

using machine::FarAddress;
using machine::Machine;
using machine::physical;
using machine::StopReason;
namespace flag = machine::flag;

constexpr std::uint16_t kCode = 0x1000;
constexpr std::uint16_t kStack = 0x2000;
constexpr std::uint16_t kHandler = 0x3000;  // every interrupt vector points here

// A machine with `code` at 1000:0000, a stack at 2000:1000 and every interrupt vector
// aimed at 3000:(4 * type), where a HLT stands for each type.
Machine machine_with(const std::vector<std::uint8_t>& code) {
  Machine m;
  m.write_bytes(physical(kCode, 0), code);
  for (unsigned type = 0; type < 256; ++type) {
    m.write_word(0, static_cast<std::uint16_t>(type * 4), static_cast<std::uint16_t>(type * 4));
    m.write_word(0, static_cast<std::uint16_t>(type * 4 + 2), kHandler);
    m.write_byte(physical(kHandler, static_cast<std::uint16_t>(type * 4)), 0xF4);
  }
  auto& r = m.registers();
  r.cs = kCode;
  r.ip = 0;
  r.ss = kStack;
  r.sp = 0x1000;
  r.ds = r.es = 0x4000;
  return m;
}

FarAddress interrupt_return(const Machine& m) {
  const auto& r = m.registers();
  return {m.read_word(r.ss, r.sp), m.read_word(r.ss, static_cast<std::uint16_t>(r.sp + 2))};
}

TEST(RunLoop, StopsForEachReasonWithTheAddressAndCount) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> code;
    std::uint64_t budget;
    StopReason reason;
    std::uint64_t executed;
    std::uint16_t ip;
  };
  const Case cases[] = {
      {"hlt stops after itself", {0x90, 0x90, 0xF4, 0x90}, 100, StopReason::kHalted, 3, 3},
      {"budget stops before the next", {0x90, 0x90, 0x90, 0x90}, 3, StopReason::kBudgetExhausted, 3, 3},
      {"zero budget runs nothing", {0x90}, 0, StopReason::kBudgetExhausted, 0, 0},
      // jmp $ forever: only the budget ends it
      {"endless loop", {0xEB, 0xFE}, 1000, StopReason::kBudgetExhausted, 1000, 0},
  };
  for (const Case& c : cases) {
    Machine m = machine_with(c.code);
    const auto result = m.run(c.budget);
    EXPECT_EQ(result.reason, c.reason) << c.name;
    EXPECT_EQ(result.executed, c.executed) << c.name;
    EXPECT_EQ(m.registers().ip, c.ip) << c.name;
    EXPECT_EQ(result.address, physical(kCode, c.ip)) << c.name;
    EXPECT_EQ(m.instructions_executed(), c.executed) << c.name;
  }
}

TEST(RunLoop, TrapStopsBeforeItsInstructionAndResumingExecutesIt) {
  // mov ax,1 / inc ax / inc ax / hlt, with a trap at the first INC
  Machine m = machine_with({0xB8, 0x01, 0x00, 0x40, 0x40, 0xF4});
  m.add_trap(physical(kCode, 3));
  auto result = m.run(100);
  EXPECT_EQ(result.reason, StopReason::kTrapReached);
  EXPECT_EQ(result.address, physical(kCode, 3));
  EXPECT_EQ(result.executed, 1u);
  EXPECT_EQ(m.registers().ax, 1);
  // The first instruction of a run is not checked, so the trap's own instruction runs.
  result = m.run(100);
  EXPECT_EQ(result.reason, StopReason::kHalted);
  EXPECT_EQ(m.registers().ax, 3);

  m.remove_trap(physical(kCode, 3));
  EXPECT_FALSE(m.is_trap(physical(kCode, 3)));
  m.registers().ip = 0;
  EXPECT_EQ(m.run(100).reason, StopReason::kHalted);
}

TEST(RunLoop, TrapAtAnInterruptVectorStopsOnEntry) {
  // int 21h with a trap at its handler: the run stops there, frame pushed.
  Machine m = machine_with({0xCD, 0x21, 0xF4});
  m.add_trap(physical(kHandler, 0x21 * 4));
  const auto result = m.run(100);
  EXPECT_EQ(result.reason, StopReason::kTrapReached);
  EXPECT_EQ(result.address, physical(kHandler, 0x21 * 4));
  EXPECT_EQ(interrupt_return(m), (FarAddress{2, kCode}));
}

TEST(Interrupts, NmiIsTakenAtTheNextBoundaryWhateverIfSays) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> code;
    std::uint64_t before;     // instructions run before the NMI is raised
    std::uint16_t return_ip;  // IP in the NMI frame
  };
  const Case cases[] = {
      {"before the first instruction", {0x90, 0x90}, 0, 0},
      {"between two instructions", {0x90, 0x90, 0x90}, 2, 2},
      // mov ss,ax holds every interrupt off until after the next instruction (mov sp)
      {"held off by a stack segment load", {0x8E, 0xD0, 0xBC, 0x00, 0x10, 0x90}, 1, 5},
      {"held off by pop ss", {0x16, 0x17, 0x90, 0x90}, 2, 3},
  };
  for (const Case& c : cases) {
    Machine m = machine_with(c.code);
    m.registers().ax = kStack;
    m.registers().flags &= static_cast<std::uint16_t>(~flag::kInterrupt);
    ASSERT_EQ(m.run(c.before).executed, c.before);
    m.raise_nmi();
    EXPECT_TRUE(m.nmi_pending());
    const auto result = m.run(100);
    EXPECT_EQ(result.reason, StopReason::kHalted) << c.name;
    EXPECT_EQ(m.registers().ip, 2 * 4 + 1) << c.name;  // past the HLT of vector 2
    EXPECT_EQ(interrupt_return(m), (FarAddress{c.return_ip, kCode})) << c.name;
    EXPECT_FALSE(m.nmi_pending()) << c.name;
  }
}

// The hold-off covers one instruction only, also when the load sits inside a decoded
// block that a native trap then stops: the NMI raised there is taken at once.
TEST(Interrupts, HoldOffEndsOneInstructionAfterTheLoadInEveryEngine) {
  for (const machine::Engine engine :
       {machine::Engine::kInterpreter, machine::Engine::kBlocks, machine::Engine::kBlocksLooped}) {
    // mov ds,ax; nop; nop (a trap here); nop
    Machine m = machine_with({0x8E, 0xD8, 0x90, 0x90, 0x90});
    m.set_engine(engine);
    m.registers().ax = 0x5000;
    m.add_trap(physical(kCode, 3));
    const auto stopped = m.run(100);
    ASSERT_EQ(stopped.reason, StopReason::kTrapReached);
    ASSERT_EQ(stopped.executed, 2u);
    m.raise_nmi();
    m.run(100);
    EXPECT_EQ(interrupt_return(m), (FarAddress{3, kCode})) << static_cast<int>(engine);
  }
}

TEST(Interrupts, SingleStepTrapsAfterEachInstructionOnceTfIsSet) {
  // pushf / pop ax / or ah,1 / push ax / popf / inc bx / inc bx
  Machine m = machine_with({0x9C, 0x58, 0x80, 0xCC, 0x01, 0x50, 0x9D, 0x43, 0x43});
  // The type 1 handler counts in CX and returns.
  m.write_bytes(physical(kHandler, 4), std::vector<std::uint8_t>{0x41, 0xCF});
  m.run(5);  // up to and including the POPF that sets TF
  EXPECT_EQ(m.registers().ip, 7);
  EXPECT_TRUE(m.registers().flags & flag::kTrap);
  EXPECT_EQ(m.registers().cx, 0) << "no trap after the instruction that set TF";
  m.run(1);  // inc bx, then the trap is due
  EXPECT_EQ(m.registers().bx, 1);
  m.run(1);  // the trap, then the handler's inc cx, which runs with TF clear
  EXPECT_EQ(m.registers().cs, kHandler);
  EXPECT_EQ(m.registers().ip, 5);
  EXPECT_EQ(m.registers().cx, 1);
  EXPECT_FALSE(m.registers().flags & flag::kTrap);
  EXPECT_EQ(interrupt_return(m), (FarAddress{8, kCode}));
  m.run(1);  // iret: back with TF set, and no trap after the IRET itself
  EXPECT_EQ(m.registers().ip, 8);
  EXPECT_TRUE(m.registers().flags & flag::kTrap);
  m.run(1);  // inc bx, then the trap again
  EXPECT_EQ(m.registers().bx, 2);
  EXPECT_EQ(m.run(0).executed, 0u);  // a run with no budget takes no interrupt
  EXPECT_EQ(m.registers().cs, kCode);
  m.run(1);
  EXPECT_EQ(m.registers().cs, kHandler);
  EXPECT_EQ(m.registers().cx, 2);
}

TEST(Interrupts, InterruptCallPushesTheFrameAndClearsIfAndTf) {
  Machine m = machine_with({0x90});
  auto& r = m.registers();
  r.flags |= flag::kInterrupt | flag::kTrap;
  const std::uint16_t flags_before = r.flags;
  m.interrupt(0x60);
  EXPECT_EQ(r.cs, kHandler);
  EXPECT_EQ(r.ip, 0x60 * 4);
  EXPECT_EQ(r.sp, 0x1000 - 6);
  EXPECT_EQ(interrupt_return(m), (FarAddress{0, kCode}));
  EXPECT_EQ(m.read_word(kStack, r.sp + 4), flags_before);
  EXPECT_FALSE(r.flags & (flag::kInterrupt | flag::kTrap));
}

TEST(Memory, WrapsAtOneMegabyteAndWordsWrapInsideTheirSegment) {
  Machine m;
  m.write_byte(0x100000 + 5, 0xAB);  // physical addresses are masked to 20 bits
  EXPECT_EQ(m.read_byte(5), 0xAB);
  EXPECT_EQ(physical(0xFFFF, 0x0015), 5u);

  m.write_word(0x1000, 0xFFFF, 0x1234);  // low byte at 1000:FFFF, high byte at 1000:0000
  EXPECT_EQ(m.read_byte(physical(0x1000, 0xFFFF)), 0x34);
  EXPECT_EQ(m.read_byte(physical(0x1000, 0x0000)), 0x12);
  EXPECT_EQ(m.read_byte(physical(0x1000, 0xFFFF) + 1), 0) << "nothing past the segment";

  m.write_word(0xFFFF, 0x000F, 0xBEEF);  // FFFFFh, then wraps to 0
  EXPECT_EQ(m.read_byte(0xFFFFF), 0xEF);
  EXPECT_EQ(m.read_byte(0), 0xBE);
  EXPECT_EQ(m.read_word(0xFFFF, 0x000F), 0xBEEF);

  // A span of bytes, written or read, wraps the same way, and from a masked address.
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5};
  m.write_bytes(0xFFFFD, bytes);
  EXPECT_EQ(m.read_byte(0xFFFFD), 1);
  EXPECT_EQ(m.read_byte(0xFFFFF), 3);
  EXPECT_EQ(m.read_byte(0), 4);
  EXPECT_EQ(m.read_byte(1), 5);
  std::vector<std::uint8_t> back(5);
  m.read_bytes(0x1FFFFD, back);
  EXPECT_EQ(back, bytes);
}

// Spans of every length up to a few words, where short copies take their own path: each
// byte lands where it belongs and not one beside it changes, both ways.
TEST(Memory, SpansOfEveryShortLengthCopyExactly) {
  Machine m;
  constexpr std::uint32_t kAt = 0x12345;
  for (std::size_t length = 1; length <= 40; ++length) {
    std::vector<std::uint8_t> around(length + 16, 0xEE);
    m.write_bytes(kAt - 8, around);
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
    m.write_bytes(kAt, bytes);
    std::vector<std::uint8_t> back(length + 16, 0);
    m.read_bytes(kAt - 8, back);
    for (std::size_t i = 0; i < back.size(); ++i) {
      const std::uint8_t expected = i < 8 || i >= length + 8 ? 0xEE : static_cast<std::uint8_t>(i - 7);
      ASSERT_EQ(back[i], expected) << "length " << length << ", byte " << i;
    }
    std::vector<std::uint8_t> exact(length, 0);
    m.read_bytes(kAt, exact);
    EXPECT_EQ(exact, bytes) << "length " << length;
  }
}

TEST(Memory, InstructionsWrapTheirFetchesAndStackInsideTheSegment) {
  // mov ax,[FFFFh] at the end of a segment: the fetch, the operand and a push all wrap.
  Machine m = machine_with({});
  m.write_bytes(physical(kCode, 0xFFFE), std::vector<std::uint8_t>{0xA1, 0xFF});
  m.write_byte(physical(kCode, 0), 0xFF);  // high byte of the address operand
  m.write_byte(physical(kCode, 1), 0x50);  // push ax
  m.write_byte(physical(kCode, 2), 0xF4);
  m.write_byte(physical(0x4000, 0xFFFF), 0x34);
  m.write_byte(physical(0x4000, 0x0000), 0x12);
  m.registers().ip = 0xFFFE;
  m.registers().sp = 1;  // the push stores at FFFFh and 0000h of the stack segment
  EXPECT_EQ(m.run(10).reason, StopReason::kHalted);
  EXPECT_EQ(m.registers().ax, 0x1234);
  EXPECT_EQ(m.registers().sp, 0xFFFF);
  EXPECT_EQ(m.read_byte(physical(kStack, 0xFFFF)), 0x34);
  EXPECT_EQ(m.read_byte(physical(kStack, 0x0000)), 0x12);
}

TEST(Instructions, TheOnesTheCaptureLeavesOut) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> code;  // ends in HLT
    std::uint16_t ax, cs;
  };
  const Case cases[] = {
      // mov ax,5000h / push ax / pop cs: CS from the stack, IP goes on at 5000:0005
      {"pop cs", {0xB8, 0x00, 0x50, 0x50, 0x0F}, 0x5000, 0x5000},
      {"wait does nothing", {0xB8, 0x07, 0x00, 0x9B, 0xF4}, 0x0007, kCode},
      {"lock changes nothing", {0xB8, 0x07, 0x00, 0xF0, 0x05, 0x01, 0x00, 0xF4}, 0x0008, kCode},
      {"f1 is another lock", {0xB8, 0x07, 0x00, 0xF1, 0x40, 0xF4}, 0x0008, kCode},
      // mov ax,-3 / mov bl,5 / rep imul bl: the repeat prefix negates the product
      {"rep imul negates", {0xB8, 0xFD, 0xFF, 0xB3, 0x05, 0xF3, 0xF6, 0xEB, 0xF4}, 15, kCode},
      {"imul without rep", {0xB8, 0xFD, 0xFF, 0xB3, 0x05, 0xF6, 0xEB, 0xF4}, 0xFFF1, kCode},
  };
  for (const Case& c : cases) {
    Machine m = machine_with(c.code);
    // POP CS lands at 5000:0005, where a HLT waits.
    m.write_byte(physical(0x5000, 5), 0xF4);
    EXPECT_EQ(m.run(20).reason, StopReason::kHalted) << c.name;
    EXPECT_EQ(m.registers().ax, c.ax) << c.name;
    EXPECT_EQ(m.registers().cs, c.cs) << c.name;
  }
}

// The register forms of LEA, LES, LDS and the far CALL / JMP through memory use the last
// memory operand computed, which is machine state: the result is the same whether the
// program runs in one run, one instruction per run, or by step().
TEST(Instructions, RegisterFormsUseTheLastMemoryOperandHoweverTheRunIsSliced) {
  // mov bx,0010h / mov si,0020h / mov ax,[bx+si+5]: the operand is 4000:0035, where the
  // words 1234h and 5678h stand.
  const std::vector<std::uint8_t> prologue = {0xBB, 0x10, 0x00, 0xBE, 0x20,
                                              0x00, 0x8B, 0x40, 0x05};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> tail;  // after the prologue, ending where it halts
    std::uint16_t cx, dx, ds, es, cs, ip;
  };
  const std::uint16_t kAfter = 0x100;  // every case's code ends in a HLT at CS:kAfter
  const Case cases[] = {
      // lea cx,ax (8D C8) / jmp 0100h
      {"lea", {0x8D, 0xC8}, 0x0035, 0, 0x4000, 0x4000, kCode, kAfter + 1},
      // les dx,ax (C4 D0)
      {"les", {0xC4, 0xD0}, 0, 0x1234, 0x4000, 0x5678, kCode, kAfter + 1},
      // lds dx,ax (C5 D0)
      {"lds", {0xC5, 0xD0}, 0, 0x1234, 0x5678, 0x4000, kCode, kAfter + 1},
      // jmp far ax (FF E8): IP from AX, CS from the word after the last operand
      {"jmp far", {0xFF, 0xE8}, 0, 0, 0x4000, 0x4000, 0x5678, 0x1235},
      // call far ax (FF D8)
      {"call far", {0xFF, 0xD8}, 0, 0, 0x4000, 0x4000, 0x5678, 0x1235},
  };
  enum class Slicing { kOneRun, kRunsOfOne, kSteps };
  for (const Case& c : cases) {
    for (const Slicing slicing : {Slicing::kOneRun, Slicing::kRunsOfOne, Slicing::kSteps}) {
      std::vector<std::uint8_t> code = prologue;
      code.insert(code.end(), c.tail.begin(), c.tail.end());
      // jmp near to kAfter, where the HLT stands
      const auto jump = static_cast<std::uint16_t>(kAfter - (code.size() + 3));
      code.insert(code.end(), {0xE9, static_cast<std::uint8_t>(jump),
                               static_cast<std::uint8_t>(jump >> 8)});
      Machine m = machine_with(code);
      m.write_byte(physical(kCode, kAfter), 0xF4);
      m.write_byte(physical(0x5678, 0x1234), 0xF4);
      m.write_word(0x4000, 0x35, 0x1234);
      m.write_word(0x4000, 0x37, 0x5678);
      EXPECT_EQ(m.last_operand(), (FarAddress{0, 0})) << c.name << ": a new machine";
      m.registers().ax = 0x1234;
      StopReason reason = StopReason::kBudgetExhausted;
      for (int i = 0; i < 20 && reason == StopReason::kBudgetExhausted; ++i) {
        switch (slicing) {
          case Slicing::kOneRun: reason = m.run(20).reason; break;
          case Slicing::kRunsOfOne: reason = m.run(1).reason; break;
          case Slicing::kSteps: reason = m.step().reason; break;
        }
      }
      const auto& r = m.registers();
      const std::string name = std::string(c.name) + " slicing " +
                               std::to_string(static_cast<int>(slicing));
      ASSERT_EQ(reason, StopReason::kHalted) << name;
      EXPECT_EQ(m.last_operand(), (FarAddress{0x35, 0x4000})) << name;
      EXPECT_EQ(r.cx, c.cx) << name;
      EXPECT_EQ(r.dx, c.dx) << name;
      EXPECT_EQ(r.ds, c.ds) << name;
      EXPECT_EQ(r.es, c.es) << name;
      EXPECT_EQ(r.cs, c.cs) << name;
      EXPECT_EQ(r.ip, c.ip) << name;
    }
  }
}

TEST(Instructions, RepeatedStringMoveCountsEachElementAndResumesAfterTheBudget) {
  // mov cx,10 / mov si,0 / mov di,100h / rep cs: movsb / hlt: copies its own first
  // ten bytes to ES:100h, the override and the repeat prefix surviving each resume.
  const std::vector<std::uint8_t> code = {0xB9, 0x0A, 0x00, 0xBE, 0x00, 0x00, 0xBF, 0x00,
                                          0x01, 0xF3, 0x2E, 0xA4, 0xF4};
  for (std::uint64_t slice : {1, 3, 4, 100}) {
    Machine m = machine_with(code);
    std::uint64_t total = 0;
    machine::RunResult result;
    do {
      result = m.run(slice);
      total += result.executed;
    } while (result.reason == StopReason::kBudgetExhausted);
    EXPECT_EQ(result.reason, StopReason::kHalted) << slice;
    EXPECT_EQ(total, 3u + 10u + 1u) << slice;
    EXPECT_EQ(m.registers().cx, 0) << slice;
    for (std::uint16_t i = 0; i < 10; ++i) {
      EXPECT_EQ(m.read_byte(physical(0x4000, 0x100 + i)), code[i]) << slice << " byte " << i;
    }
  }
}

// Block moves read each element before writing it, one after the other: an overlapping
// upward move repeats its first element, and moves that reach the end of a segment wrap
// their offsets inside it. Each case runs whole and in budget slices of one element.
TEST(Instructions, RepeatedMovesAndStoresBehaveElementByElement) {
  struct Case {
    const char* name;
    std::uint8_t opcode;  // A4 movsb, A5 movsw, AA stosb, AB stosw
    std::uint16_t si, di, cx, ax;
    bool down;  // DF set
    std::uint16_t check_at;
    std::vector<std::uint8_t> expected;  // bytes of 4000:check_at after the move
  };
  // 4000:0000 holds 00 01 02 ... FF, repeated over the whole segment.
  const Case cases[] = {
      {"movsb overlapping upward", 0xA4, 0x0000, 0x0001, 4, 0, false, 0x0000, {0, 0, 0, 0, 0, 5}},
      {"movsw overlapping by a byte", 0xA5, 0x0000, 0x0001, 2, 0, false, 0x0000, {0, 0, 1, 1, 3}},
      {"movsb downward", 0xA4, 0x0003, 0x0004, 4, 0, true, 0x0000, {0, 0, 1, 2, 3, 5}},
      {"movsb across the segment end", 0xA4, 0xFFFE, 0x0010, 4, 0, false, 0x0010, {0xFE, 0xFF, 0, 1, 0x14}},
      {"movsw into the segment end", 0xA5, 0x0020, 0xFFFF, 2, 0, false, 0xFFFF, {0x20}},
      {"stosw across the segment end", 0xAB, 0, 0xFFFE, 2, 0xBBAA, false, 0xFFFE, {0xAA, 0xBB}},
      {"stosb upward", 0xAA, 0, 0x0030, 3, 0x0077, false, 0x0030, {0x77, 0x77, 0x77, 0x33}},
  };
  for (const Case& c : cases) {
    for (std::uint64_t slice : {std::uint64_t{1}, std::uint64_t{1000}}) {
      // rep <op> / hlt
      Machine m = machine_with({0xF3, c.opcode, 0xF4});
      for (std::uint32_t i = 0; i < 0x10000; ++i) {
        m.write_byte(physical(0x4000, static_cast<std::uint16_t>(i)), static_cast<std::uint8_t>(i));
      }
      auto& r = m.registers();
      r.si = c.si, r.di = c.di, r.cx = c.cx, r.ax = c.ax;
      if (c.down) r.flags |= flag::kDirection;
      machine::RunResult result;
      do {
        result = m.run(slice);
      } while (result.reason == StopReason::kBudgetExhausted);
      ASSERT_EQ(result.reason, StopReason::kHalted) << c.name;
      EXPECT_EQ(r.cx, 0) << c.name;
      for (std::size_t k = 0; k < c.expected.size(); ++k) {
        EXPECT_EQ(m.read_byte(physical(0x4000, static_cast<std::uint16_t>(c.check_at + k))),
                  c.expected[k])
            << c.name << ", slice " << slice << ", byte " << k;
      }
    }
  }
}

class Latch : public machine::IoDevice {
 public:
  std::uint8_t in8(std::uint16_t port) override { return static_cast<std::uint8_t>(value + port); }
  void out8(std::uint16_t, std::uint8_t v) override { value = v; }
  std::uint8_t value = 0;
};

TEST(Ports, ReadFfhUnlessADeviceIsAttached) {
  // in al,60h / mov bl,al / mov al,5 / out 60h,al / in ax,60h / hlt
  const std::vector<std::uint8_t> code = {0xE4, 0x60, 0x88, 0xC3, 0xB0, 0x05,
                                          0xE6, 0x60, 0xE5, 0x60, 0xF4};
  Machine bare = machine_with(code);
  bare.run(10);
  EXPECT_EQ(bare.registers().bx & 0xFF, 0xFF);
  EXPECT_EQ(bare.registers().ax, 0xFFFF);

  Latch latch;
  Machine m = machine_with(code);
  m.attach_port(0x60, &latch);
  m.run(10);
  EXPECT_EQ(m.registers().bx & 0xFF, 0x60);  // value 0 + port
  EXPECT_EQ(latch.value, 5);
  EXPECT_EQ(m.registers().ax, 0xFF65);  // port 61h has no device
  m.attach_port(0x60, nullptr);
}

// A device that raises the NMI when written, as a coprocessor or a parity circuit does.
class Alarm : public machine::IoDevice {
 public:
  explicit Alarm(Machine& m) : m_(m) {}
  std::uint8_t in8(std::uint16_t) override { return 0; }
  void out8(std::uint16_t, std::uint8_t) override {
    ip_seen = m_.registers().ip;
    m_.raise_nmi();
  }
  std::uint16_t ip_seen = 0;

 private:
  Machine& m_;
};

TEST(Ports, ADeviceSeesTheNextInstructionAndItsNmiIsTakenThere) {
  // nop / out 0F0h,al / nop
  Machine m = machine_with({0x90, 0xE6, 0xF0, 0x90});
  Alarm alarm(m);
  m.attach_port(0xF0, &alarm);
  EXPECT_EQ(m.run(100).reason, StopReason::kHalted);  // at the HLT of vector 2
  EXPECT_EQ(alarm.ip_seen, 3);
  EXPECT_EQ(interrupt_return(m), (FarAddress{3, kCode}));
}

TEST(Coprocessor, AnEncodingOutsideTheSubsetStopsTheRunAndNamesIt) {
  // nop / es: fsin, which the 8087 does not have
  Machine m = machine_with({0x90, 0x26, 0xD9, 0xFE, 0xF4});
  const auto result = m.run(10);
  EXPECT_EQ(result.reason, StopReason::kUnsupportedInstruction);
  EXPECT_EQ(result.executed, 1u);
  EXPECT_EQ(m.registers().ip, 1);
  EXPECT_EQ(result.address, physical(kCode, 1));
  EXPECT_NE(result.detail.find("26 D9 FE"), std::string::npos) << result.detail;
  EXPECT_NE(result.detail.find("1000:0001"), std::string::npos) << result.detail;
}

// A block's near return remembers the block it went on to. Here the return first lands
// on an INT, which the interpreter runs into another code segment, and then returns to
// the same offset in its own segment: that must run its own code, not the other
// segment's. The second run starts with every block decoded, so nothing else disturbs
// the links.
TEST(Blocks, ALinkLeadsOnlyToTheBlockAtItsOwnSegmentAndOffset) {
  std::vector<std::uint8_t> code(0x90, 0x90);
  const std::vector<std::uint8_t> first = {0xE8, 0x3D, 0x00,  // call 0040h
                                           0xCD, 0x60};       // int 60h: on to 5000:0080
  const std::vector<std::uint8_t> second = {0xB8, 0x80, 0x00,  // mov ax,0080h
                                            0x50,              // push ax
                                            0xEB, 0x2A};       // jmp 0040h
  const std::vector<std::uint8_t> own = {0xBB, 0x01, 0x00, 0xF4};  // mov bx,1; hlt
  std::copy(first.begin(), first.end(), code.begin());
  std::copy(second.begin(), second.end(), code.begin() + 0x10);
  code[0x40] = 0xC3;  // ret
  std::copy(own.begin(), own.end(), code.begin() + 0x80);
  for (const machine::Engine engine :
       {machine::Engine::kInterpreter, machine::Engine::kBlocks, machine::Engine::kBlocksLooped}) {
    Machine m = machine_with(code);
    m.set_engine(engine);
    m.write_word(0, 0x60 * 4, 0x0080);
    m.write_word(0, 0x60 * 4 + 2, 0x5000);
    // mov bx,2; jmp far 1000:0010
    m.write_bytes(physical(0x5000, 0x80), std::vector<std::uint8_t>{0xBB, 0x02, 0x00, 0xEA, 0x10,
                                                                    0x00, 0x00, 0x10});
    for (int run = 0; run < 2; ++run) {
      m.registers().ip = 0;
      m.registers().bx = 0;
      const auto stopped = m.run(1000);
      ASSERT_EQ(stopped.reason, StopReason::kHalted) << static_cast<int>(engine) << " run " << run;
      EXPECT_EQ(m.registers().bx, 1) << static_cast<int>(engine) << " run " << run;
      EXPECT_EQ(stopped.address, physical(kCode, 0x84));
    }
  }
}

TEST(Machine, TwoMachinesShareNothing) {
  Machine a = machine_with({0x40, 0xF4});
  Machine b = machine_with({0x48, 0xF4});
  a.run(10);
  b.run(10);
  EXPECT_EQ(a.registers().ax, 1);
  EXPECT_EQ(b.registers().ax, 0xFFFF);
  Machine moved = std::move(a);
  EXPECT_EQ(moved.registers().ax, 1);
}

}  // namespace
