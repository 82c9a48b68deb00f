// The 8086 machine model: CPU, 8087, 1 MB of memory, interrupts, native traps.
//
// A Machine is a value: it owns its memory and registers and shares nothing with any
// other Machine, so several can run side by side in one process.
//
// Native traps: a trap is a physical address at which the run loop stops and hands
// control back to its C++ caller (the DOS model's service entry points, a native
// parent's hook and return points). `run` checks the trap set before every instruction
// except the first one of a run, so resuming at a trap address executes the guest
// instruction that stands there (an IRET, for example).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace machine {

inline constexpr std::uint32_t kMemorySize = 0x100000;  // 1 MB, addresses wrap at 20 bits

// Segment:offset to a 20-bit physical address, wrapping at 1 MB as the 8086 does.
constexpr std::uint32_t physical(std::uint16_t segment, std::uint16_t offset) {
  return ((std::uint32_t{segment} << 4) + offset) & (kMemorySize - 1);
}

struct FarAddress {
  std::uint16_t offset = 0;
  std::uint16_t segment = 0;
  constexpr std::uint32_t linear() const { return physical(segment, offset); }
  friend constexpr bool operator==(FarAddress, FarAddress) = default;
};

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  std::uint16_t sp = 0, bp = 0, si = 0, di = 0;
  std::uint16_t es = 0, cs = 0, ss = 0, ds = 0;
  std::uint16_t ip = 0;
  std::uint16_t flags = 0xF002;  // bits 12-15 and bit 1 always read as 1 on the 8086
};

namespace flag {
inline constexpr std::uint16_t kCarry = 0x0001;
inline constexpr std::uint16_t kParity = 0x0004;
inline constexpr std::uint16_t kAuxiliary = 0x0010;
inline constexpr std::uint16_t kZero = 0x0040;
inline constexpr std::uint16_t kSign = 0x0080;
inline constexpr std::uint16_t kTrap = 0x0100;
inline constexpr std::uint16_t kInterrupt = 0x0200;
inline constexpr std::uint16_t kDirection = 0x0400;
inline constexpr std::uint16_t kOverflow = 0x0800;
}  // namespace flag

enum class StopReason {
  kTrapReached,             // CS:IP reached a native trap address (not yet executed)
  kHalted,                  // HLT was executed; CS:IP is after it
  kBudgetExhausted,         // the instruction budget of this run was used up
  kUnsupportedInstruction,  // an escape encoding that is no 8087 instruction
};

struct RunResult {
  StopReason reason = StopReason::kBudgetExhausted;
  std::uint64_t executed = 0;  // instructions executed during this run
  std::uint32_t address = 0;   // physical address of CS:IP when the run stopped
  std::string detail;          // kUnsupportedInstruction: the bytes and CS:IP, readable
};

const char* to_string(StopReason reason);

// How the CPU executes. Every engine gives the same results, instruction for
// instruction; they differ in speed only.
enum class Engine {
  kInterpreter,   // decodes each instruction as it runs it: the reference
  kBlocks,        // decodes straight runs of code once and replays them, dispatching
                  // straight from each decoded instruction to the next
  kBlocksLooped,  // the same blocks through a plain dispatch loop (the portable form)
};

// An I/O device on the port bus. Ports without a device read FFh and ignore writes.
class IoDevice {
 public:
  virtual ~IoDevice() = default;
  virtual std::uint8_t in8(std::uint16_t port) = 0;
  virtual void out8(std::uint16_t port, std::uint8_t value) = 0;
};

class Machine {
 public:
  Machine();
  ~Machine();
  Machine(Machine&&) noexcept;
  Machine& operator=(Machine&&) noexcept;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Registers& registers();
  const Registers& registers() const;

  // Memory: every access wraps at 1 MB; word accesses by segment:offset wrap inside the
  // segment at offset FFFFh, as the 8086 does. Writes through a writable view are seen by
  // the next run when the view was taken after the previous one ended: take it anew for
  // each change.
  std::span<std::uint8_t> memory();
  std::span<const std::uint8_t> memory() const;
  std::uint8_t read_byte(std::uint32_t address) const;
  void write_byte(std::uint32_t address, std::uint8_t value);
  std::uint16_t read_word(std::uint16_t segment, std::uint16_t offset) const;
  void write_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
  void write_bytes(std::uint32_t address, std::span<const std::uint8_t> bytes);
  void read_bytes(std::uint32_t address, std::span<std::uint8_t> bytes) const;

  // Native traps.
  void add_trap(std::uint32_t address);
  void remove_trap(std::uint32_t address);
  bool is_trap(std::uint32_t address) const;

  // Interrupts. `raise_nmi` latches the NMI input: the CPU takes interrupt 2 before the
  // next instruction, whatever IF says. `interrupt` performs interrupt `type` at once, as
  // INT n would (push flags, CS, IP; clear IF and TF; load CS:IP from the vector table),
  // for native code that has to pass an interrupt on to the guest.
  void raise_nmi();
  bool nmi_pending() const;
  void interrupt(std::uint8_t type);

  // I/O: the device is not owned; it must outlive the machine or be detached.
  void attach_port(std::uint16_t port, IoDevice* device);

  // The CPU engine; kBlocks in a new machine. `step` always interprets.
  void set_engine(Engine engine);
  Engine engine() const;

  // Executes until a trap address is reached, HLT, `budget` instructions have been
  // executed, or an unsupported coprocessor instruction. A REP-prefixed string
  // instruction counts as one instruction per iteration.
  RunResult run(std::uint64_t budget);

  // Executes exactly one instruction, a REP-prefixed string instruction with all its
  // iterations, after taking an interrupt that is due at this boundary. Traps and
  // budgets play no part; the reason is kHalted after HLT, kUnsupportedInstruction as
  // for run, and kBudgetExhausted otherwise.
  RunResult step();

  // Observation for traces: while an observer is set, `run` calls it before every
  // instruction it executes (one instruction at a time, so much slower) with the same
  // stop rules. Pass an empty function to remove it.
  using Observer = std::function<void(const Machine&)>;
  void set_observer(Observer observer);

  // The segment:offset of the last memory operand the CPU computed (0000:0000 in a new
  // machine). The register forms (mod 3) of LEA, LES, LDS and of the far CALL and JMP
  // through memory have no memory operand of their own: they use this one, as the
  // 8086's address latch would. It is part of the machine's state, kept across runs, so
  // a program gives the same result however its runs are sliced.
  FarAddress last_operand() const;

  // Instructions executed by this machine since it was made.
  std::uint64_t instructions_executed() const;

 private:
  [[gnu::noinline]] RunResult run_observed(std::uint64_t budget);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace machine
