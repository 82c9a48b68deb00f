// Machine: the public face of the processor core.
#include "machine.h"

#include <algorithm>
#include <cstring>

#include "cpu.h"

namespace machine {

struct Machine::State : Cpu {
  Observer observer;
};

const char* to_string(StopReason reason) {
  switch (reason) {
    case StopReason::kTrapReached: return "trap reached";
    case StopReason::kHalted: return "halted";
    case StopReason::kBudgetExhausted: return "instruction budget exhausted";
    case StopReason::kUnsupportedInstruction: return "unsupported instruction";
  }
  return "unknown";
}

Machine::Machine() : state_(std::make_unique<State>()) {}
Machine::~Machine() = default;
Machine::Machine(Machine&&) noexcept = default;
Machine& Machine::operator=(Machine&&) noexcept = default;

Registers& Machine::registers() { return state_->regs; }
const Registers& Machine::registers() const { return state_->regs; }

// The caller may write anywhere through the view, unseen by the write door.
std::span<std::uint8_t> Machine::memory() {
  state_->code_pages.note_everything();
  return {state_->memory, kMemorySize};
}
std::span<const std::uint8_t> Machine::memory() const { return {state_->memory, kMemorySize}; }

std::uint8_t Machine::read_byte(std::uint32_t address) const { return state_->byte_at(address); }
void Machine::write_byte(std::uint32_t address, std::uint8_t value) {
  state_->byte_at(address) = value;
  state_->note_store(address);
}
std::uint16_t Machine::read_word(std::uint16_t segment, std::uint16_t offset) const {
  return state_->read16(segment, offset);
}
void Machine::write_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
  state_->write16(segment, offset, value);
}
// Addresses wrap at the top of memory: a span that crosses it is copied in pieces.
namespace {

// Native callers mostly move a few bytes at a time (a call's arguments and frame): from 4
// to 16 bytes, that is two loads and two stores that may overlap, with no call and no
// register saved.
constexpr bool is_short(std::size_t count) { return count - 4 <= 12; }
[[gnu::always_inline]] inline void copy_short(std::uint8_t* to, const std::uint8_t* from,
                                              std::size_t count) {
  if (count >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + count - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + count - 8, &tail, 8);
  } else {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + count - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + count - 4, &tail, 4);
  }
}

// Any other span, out of line: in pieces where it crosses the top of memory. One of `to`
// and `from` is memory, given as an empty span: the other says the size.
[[gnu::noinline]] void copy_any(std::uint8_t* memory, std::uint32_t address, std::span<std::uint8_t> to,
              std::span<const std::uint8_t> from) {
  const bool writing = to.empty();
  std::size_t left = writing ? from.size() : to.size();
  std::size_t done = 0;
  while (left != 0) {
    address &= kMemorySize - 1;
    const std::size_t piece = std::min<std::size_t>(left, kMemorySize - address);
    if (writing) {
      std::memcpy(memory + address, from.data() + done, piece);
    } else {
      std::memcpy(to.data() + done, memory + address, piece);
    }
    done += piece;
    left -= piece;
    address += static_cast<std::uint32_t>(piece);
  }
}

[[gnu::noinline]] void write_any(Cpu& cpu, std::uint32_t address,
                                 std::span<const std::uint8_t> bytes) {
  copy_any(cpu.memory, address, {}, bytes);
  cpu.note_writes(address, static_cast<std::uint32_t>(bytes.size()));
}

}  // namespace

// The usual native write, a few bytes where no decoded code lies, makes no call.
void Machine::write_bytes(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  address &= kMemorySize - 1;
  const auto count = static_cast<std::uint32_t>(bytes.size());
  if (is_short(bytes.size()) && state_->clear_of_code(address, count)) [[likely]] {
    copy_short(state_->memory + address, bytes.data(), count);
    return;
  }
  write_any(*state_, address, bytes);
}
void Machine::read_bytes(std::uint32_t address, std::span<std::uint8_t> bytes) const {
  address &= kMemorySize - 1;
  if (is_short(bytes.size()) && bytes.size() <= kMemorySize - address) [[likely]] {
    copy_short(bytes.data(), state_->memory + address, bytes.size());
    return;
  }
  copy_any(state_->memory, address, bytes, {});
}

void Machine::add_trap(std::uint32_t address) { state_->add_trap(address); }
void Machine::remove_trap(std::uint32_t address) { state_->remove_trap(address); }
bool Machine::is_trap(std::uint32_t address) const { return state_->is_trap(address); }

void Machine::raise_nmi() { state_->raise_nmi(); }
bool Machine::nmi_pending() const { return state_->nmi_pending(); }
void Machine::interrupt(std::uint8_t type) { state_->interrupt(type); }

void Machine::attach_port(std::uint16_t port, IoDevice* device) {
  state_->attach_port(port, device);
}

RunResult Machine::run(std::uint64_t budget) {
  if (!state_->observer) [[likely]] return state_->run(budget);
  return run_observed(budget);
}

// One instruction per inner run, with the trap check that a single run would make
// before every instruction but its first. Out of line, so that an unobserved run goes
// straight on to the CPU.
RunResult Machine::run_observed(std::uint64_t budget) {
  Observer observer = std::move(state_->observer);
  RunResult total;
  for (;;) {
    const Registers& r = state_->regs;
    const std::uint32_t address = physical(r.cs, r.ip);
    if (total.executed == budget) {
      total.reason = StopReason::kBudgetExhausted;
      total.address = address;
      break;
    }
    if (total.executed > 0 && is_trap(address)) {
      total.reason = StopReason::kTrapReached;
      total.address = address;
      break;
    }
    observer(*this);
    RunResult step = state_->run(1);
    total.executed += step.executed;
    if (step.reason != StopReason::kBudgetExhausted || step.executed == 0) {
      step.executed = total.executed;
      total = std::move(step);
      break;
    }
  }
  state_->observer = std::move(observer);
  return total;
}

void Machine::set_observer(Observer observer) { state_->observer = std::move(observer); }
RunResult Machine::step() { return state_->step(); }

void Machine::set_engine(Engine engine) { state_->engine = engine; }
Engine Machine::engine() const { return state_->engine; }

FarAddress Machine::last_operand() const { return state_->last_operand; }

std::uint64_t Machine::instructions_executed() const { return state_->total_executed; }

}  // namespace machine
