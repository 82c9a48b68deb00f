// Calls of IMULT through the whole call path: the velta library pushes the block and
// far-calls the call entry, the host copies the block and calls the routine, IMULT
// calls the run-time's multiply, and everything returns to the parent.
//
// Reported: calls per second (items_per_second) and guest instructions per call.
// The last benchmark runs the same number of instructions as one call, straight
// through the machine, to show how much of a call's time the emulated instructions
// themselves take and how much the library around them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>

#include "velta/velta.h"

namespace {

velta::Session start_host() {
  return velta::Session::start(std::filesystem::path(CALLHOST_EXE));
}

std::int16_t routine_number(const char* name) {
  for (const auto& d : velta::read_definitions(SAMPLES_DEF))
    if (d.name == name) return static_cast<std::int16_t>(d.number);
  return 0;
}

// Calls routine `name` with `args` over and over, reusing one CallResult.
void run_calls(benchmark::State& state, const char* name, std::span<const velta::Argument> args) {
  velta::Session session = start_host();
  const std::int16_t number = routine_number(name);
  velta::CallResult result;
  std::uint64_t instructions = 0;
  for (auto _ : state) {
    session.call(number, args, 0, result);
    instructions += result.instructions;
    benchmark::DoNotOptimize(result.registers.ax);
  }
  if (result.status != velta::Status::kOk) state.SkipWithError("the routine did not return ok");
  state.SetItemsProcessed(state.iterations());
  state.counters["instructions/call"] = benchmark::Counter(static_cast<double>(instructions) /
                                                           static_cast<double>(state.iterations()));
  state.counters["instructions/s"] =
      benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}

void BM_ImultCall(benchmark::State& state) {
  std::int32_t i = 123456, j = -789;
  const velta::Argument args[] = {{reinterpret_cast<std::uint8_t*>(&i), 4},
                                  {reinterpret_cast<std::uint8_t*>(&j), 4}};
  run_calls(state, "IMULT", args);
}
BENCHMARK(BM_ImultCall);

// The shortest call there is: no arguments, no copy, three instructions of routine.
void BM_IzeroCall(benchmark::State& state) {
  run_calls(state, "IZERO", {});
}
BENCHMARK(BM_IzeroCall);

// The guest instructions alone: a loop of `MOV AX, [SI]; ADD AX, BX; LOOP` run
// through Machine::run, counted the same way, for a rate to set against the call's.
// Argument 1 adds a native trap elsewhere in memory, as a session has them (the DOS
// entry points, the parent's hook and return): the run loop then checks every
// instruction's address against the trap set.
void BM_MachineInstructions(benchmark::State& state) {
  machine::Machine m;
  // 1000:0000  8B 04     mov ax, [si]
  //            01 D8     add ax, bx
  //            E2 FA     loop 0000
  //            F4        hlt
  const std::uint8_t code[] = {0x8B, 0x04, 0x01, 0xD8, 0xE2, 0xFA, 0xF4};
  m.write_bytes(machine::physical(0x1000, 0), code);
  if (state.range(0) != 0) m.add_trap(machine::physical(0x3000, 0));
  std::uint64_t instructions = 0;
  for (auto _ : state) {
    auto& r = m.registers();
    r.cs = 0x1000, r.ip = 0, r.ds = 0x2000, r.si = 0, r.cx = 30;
    instructions += m.run(1000).executed;
  }
  state.counters["instructions/s"] =
      benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MachineInstructions)->ArgName("traps")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
