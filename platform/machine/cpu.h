// The 8086 processor core behind Machine: registers, 1 MB of memory, the trap set, the
// NMI input, the port bus and the interpreter. Internal to the machine library.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "block_cache.h"
#include "fpu.h"
#include "machine.h"

namespace machine {

static_assert(std::endian::native == std::endian::little,
              "byte registers and word memory accesses assume a little-endian host");

class Cpu {
 public:
  Cpu();

  // First, so that no other member follows an array whose index the compiler has to
  // treat as unbounded.
  alignas(64) std::uint8_t memory[kMemorySize] = {};

  Registers regs;
  Fpu fpu;
  std::uint64_t total_executed = 0;
  // The segment:offset of the last memory operand decoded. The register forms of LEA,
  // LES, LDS and the far CALL / JMP through memory use it as their operand.
  FarAddress last_operand;
  Engine engine = Engine::kBlocks;

  RunResult run(std::uint64_t budget);
  RunResult step();
  void interrupt(std::uint8_t type);

  void raise_nmi() { events_ |= kNmiEvent; }
  bool nmi_pending() const { return (events_ & kNmiEvent) != 0; }

  void add_trap(std::uint32_t address);
  void remove_trap(std::uint32_t address);
  bool is_trap(std::uint32_t address) const {
    address &= kMemorySize - 1;
    return trap_map_[address] != 0;
  }

  void attach_port(std::uint16_t port, IoDevice* device);
  std::uint8_t port_in(std::uint16_t port);
  void port_out(std::uint16_t port, std::uint8_t value);

  // The one path to memory: a 20-bit physical address, masked. A write through it is
  // followed by note_store.
  std::uint8_t& byte_at(std::uint32_t address) { return memory[address & (kMemorySize - 1)]; }
  std::uint8_t byte_at(std::uint32_t address) const {
    return memory[address & (kMemorySize - 1)];
  }
  // Writes into the pages of decoded blocks (see CodePages), and the bytes of the block
  // the block runner runs: a store into [watch_low, watch_low + watch_size) sets
  // watch_hit. The range is empty otherwise.
  CodePages code_pages;
  std::uint32_t watch_low = 0, watch_size = 0;
  bool watch_hit = false;
  void note_store(std::uint32_t address) {
    address &= kMemorySize - 1;
    if (code_pages.is_code<1>(address)) [[unlikely]] note_code_write(address, 1);
  }
  // True when `count` bytes up from physical `address` (masked) need no note: up to a
  // page, in one piece, with neither the page of its first byte nor that of its last
  // holding decoded code.
  bool clear_of_code(std::uint32_t address, std::uint32_t count) const {
    constexpr std::uint32_t kPage = 1u << CodePages::kPageBits;
    return count <= kPage && address + count <= kMemorySize &&
           (count == 0 || (code_pages.marked[address >> CodePages::kPageBits] |
                           code_pages.marked[(address + count - 1) >> CodePages::kPageBits]) == 0);
  }
  // Any writer, `count` bytes up from physical `address` (wrapping at 1 MB).
  void note_writes(std::uint32_t address, std::uint32_t count) {
    address &= kMemorySize - 1;
    if (clear_of_code(address, count)) return;
    note_wrapping_writes(address, count);
  }
  // The same for bytes up from segment:offset, the offset wrapping inside the segment.
  void note_writes(std::uint16_t segment, std::uint16_t offset, std::uint32_t count);

  // Words by segment:offset: the second byte is at offset + 1 inside the same segment.
  [[gnu::always_inline]] std::uint16_t read16(std::uint16_t segment,
                                              std::uint16_t offset) const {
    const std::uint32_t linear = (std::uint32_t{segment} << 4) + offset;
    if (offset != 0xFFFF && linear < kMemorySize - 1) {
      std::uint16_t value;
      std::memcpy(&value, &memory[linear], 2);
      return value;
    }
    return static_cast<std::uint16_t>(byte_at(physical(segment, offset)) |
                                      byte_at(physical(segment, offset + 1)) << 8);
  }
  [[gnu::always_inline]] void write16(std::uint16_t segment, std::uint16_t offset,
                                      std::uint16_t value) {
    const std::uint32_t linear = (std::uint32_t{segment} << 4) + offset;
    if (offset != 0xFFFF && linear < kMemorySize - 1) {
      std::memcpy(&memory[linear], &value, 2);
      if (code_pages.is_code<2>(linear)) [[unlikely]] note_code_write(linear, 2);
      return;
    }
    const std::uint32_t low = physical(segment, offset);
    const std::uint32_t high = physical(segment, static_cast<std::uint16_t>(offset + 1));
    byte_at(low) = static_cast<std::uint8_t>(value);
    byte_at(high) = static_cast<std::uint8_t>(value >> 8);
    note_store(low);
    note_store(high);
  }

 private:
  enum Event : std::uint8_t {
    kNmiEvent = 1,      // the NMI latch
    kStepEvent = 2,     // an instruction ran with TF set: interrupt 1 is due
    kInhibitEvent = 4,  // a segment register was loaded: no interrupt at this boundary
    kTracingEvent = 8,  // TF may be set: the run loop looks at it (only while running)
  };
  void set_tracing(bool on) {
    events_ = static_cast<std::uint8_t>(on ? (events_ | kTracingEvent)
                                           : (events_ & ~kTracingEvent));
  }

  friend class Executor;
  // Runs until `budget` instructions, of which the caller's block runner has already run
  // `done`; a non-zero `pending` is the result of an instruction it ran but left to the
  // loop (Executor::run_blocks' `special`). kResume: a block engine's loop, which hands
  // runs back to the block runner and can resume such a result; the interpreter's has neither.
  template <bool kWithTraps, bool kResume>
  RunResult run_loop(std::uint64_t budget, std::uint64_t done, std::uint64_t pending);
  bool take_pending_interrupts();
  std::uint64_t run_traced_instruction();
  std::string describe_unsupported(std::uint16_t start_ip) const;
  void note_wrapping_writes(std::uint32_t address, std::uint32_t count);
  // A write of `count` bytes at `address` (no wrap) that may touch a code page.
  [[gnu::noinline]] void note_code_write(std::uint32_t address, std::uint32_t count);

  std::uint8_t events_ = 0;
  std::size_t trap_count_ = 0;
  std::unordered_map<std::uint16_t, IoDevice*> ports_;
  BlockCache blocks_;
  // One byte per physical address, not one bit: the run loop tests it after every
  // instruction, and a byte costs fewer host instructions than a bit.
  std::uint8_t trap_map_[kMemorySize] = {};
};

}  // namespace machine
