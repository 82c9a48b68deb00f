// Placeholder bodies so that callers can build against dos.h; the model follows.
#include "dos/dos.h"

namespace dos {

struct Dos::State {
  machine::Machine* machine;
  Options options;
};

const char* to_string(StopReason reason) {
  switch (reason) {
    case StopReason::kTrapReached: return "trap reached";
    case StopReason::kChildExited: return "child program ended";
    case StopReason::kHalted: return "HLT executed";
    case StopReason::kBudgetExhausted: return "instruction budget used up";
    case StopReason::kUnsupportedInstruction: return "unsupported instruction";
  }
  return "unknown";
}

std::string describe(const RunResult& result) { return to_string(result.reason); }

Dos::Dos(machine::Machine& machine, Options options)
    : state_(std::make_unique<State>(State{&machine, std::move(options)})) {}
Dos::~Dos() = default;
Dos::Dos(Dos&&) noexcept = default;
Dos& Dos::operator=(Dos&&) noexcept = default;

machine::Machine& Dos::machine() { return *state_->machine; }
std::optional<NativeParent> Dos::create_native_parent(std::uint16_t) { return std::nullopt; }
ExecResult Dos::exec(const NativeParent&, const ExecRequest&) { ExecResult result;
  result.error = "not built yet";
  return result; }
RunResult Dos::run(std::uint64_t) { return {}; }
std::uint16_t Dos::current_psp() const { return 0; }
std::vector<MemoryBlock> Dos::memory_blocks() const { return {}; }

}  // namespace dos
