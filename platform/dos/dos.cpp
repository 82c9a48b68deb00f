#include "dos/dos.h"

#include "dos/kernel.h"
#include "dos/text.h"

namespace dos {

struct Dos::State {
  Kernel kernel;
};

const char* to_string(StopReason reason) {
  switch (reason) {
    case StopReason::kTrapReached:
      return "trap reached";
    case StopReason::kChildExited:
      return "child program ended";
    case StopReason::kHalted:
      return "HLT executed";
    case StopReason::kBudgetExhausted:
      return "instruction budget used up";
    case StopReason::kTimeExhausted:
      return "time limit reached";
    case StopReason::kUnsupportedInstruction:
      return "unsupported instruction";
  }
  return "unknown stop";
}

std::string describe(const RunResult& result) {
  const std::string at = format("%04X:%04X", result.where.segment, result.where.offset);
  const auto executed = static_cast<unsigned long long>(result.executed);
  // The services' share of a budget, when they had one worth telling.
  const std::string work =
      result.service_work == 0
          ? std::string()
          : format(" and DOS service work counted as %llu more",
                   static_cast<unsigned long long>(result.service_work));
  switch (result.reason) {
    case StopReason::kTrapReached:
      return "stopped at a trap at " + at;
    case StopReason::kChildExited:
      if (!result.detail.empty()) {
        return format("program aborted (%s), exit status %u", result.detail.c_str(),
                      result.exit_status);
      }
      return format("program ended with exit status %u", result.exit_status);
    case StopReason::kHalted:
      return "program halted (HLT) before " + at;
    case StopReason::kBudgetExhausted:
      return format("instruction budget used up after %llu instructions", executed) + work +
             ", at " + at;
    case StopReason::kTimeExhausted:
      return format("time limit reached after %llu instructions", executed) + work + ", at " + at;
    case StopReason::kUnsupportedInstruction:
      return "unsupported instruction: " + result.detail;
  }
  return to_string(result.reason);
}

Dos::Dos(machine::Machine& machine, Options options)
    : state_(std::make_unique<State>(State{Kernel(machine, std::move(options))})) {}
Dos::~Dos() = default;
Dos::Dos(Dos&&) noexcept = default;
Dos& Dos::operator=(Dos&&) noexcept = default;

machine::Machine& Dos::machine() {
  return state_->kernel.machine();
}

std::optional<NativeParent> Dos::create_native_parent(std::uint16_t paragraphs) {
  return state_->kernel.create_native_parent(paragraphs);
}

ExecResult Dos::exec(const NativeParent& parent, const ExecRequest& request) {
  return state_->kernel.exec(parent, request);
}

RunResult Dos::run(std::uint64_t budget,
                   std::optional<std::chrono::steady_clock::time_point> deadline) {
  return state_->kernel.run(budget, deadline);
}

std::uint16_t Dos::current_psp() const {
  return state_->kernel.current_psp();
}

std::vector<MemoryBlock> Dos::memory_blocks() const {
  return state_->kernel.memory_blocks();
}

}  // namespace dos
