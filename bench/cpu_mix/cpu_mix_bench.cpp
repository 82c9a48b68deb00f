// BENCHMIX.COM through the DOS model, start to exit, with each CPU engine: emulated
// instructions per second on mixed integer code.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "dos/dos.h"
#include "machine/machine.h"

namespace {

std::vector<std::uint8_t> read_program() {
  std::ifstream in(BENCHMIX_COM, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the program once in a fresh machine; the instructions it took, 0 if it failed.
std::uint64_t run_once(const std::vector<std::uint8_t>& program, machine::Engine engine) {
  machine::Machine machine;
  machine.set_engine(engine);
  dos::Dos dos{machine, dos::Options{}};
  dos::NativeParent parent = *dos.create_native_parent(0x20);
  dos::ExecRequest request;
  request.image = program;
  request.path = "C:\\BENCHMIX.COM";
  request.return_point = {0, parent.first_free()};
  request.parent_stack = {0x100, parent.first_free()};
  if (!dos.exec(parent, request)) return 0;
  const dos::RunResult result = dos.run(2'000'000'000);
  if (result.reason != dos::StopReason::kChildExited || result.exit_status != 0) return 0;
  return result.executed;
}

// Argument: 0 the interpreter, 1 blocks, 2 blocks through the plain loop.
void BM_BenchMix(benchmark::State& state) {
  const auto engine = state.range(0) == 0   ? machine::Engine::kInterpreter
                      : state.range(0) == 1 ? machine::Engine::kBlocks
                                            : machine::Engine::kBlocksLooped;
  const std::vector<std::uint8_t> program = read_program();
  if (program.empty()) {
    state.SkipWithError("BENCHMIX.COM not found");
    return;
  }
  std::uint64_t instructions = 0;
  for (auto _ : state) {
    const std::uint64_t executed = run_once(program, engine);
    if (executed == 0) {
      state.SkipWithError("BENCHMIX.COM did not run to its end");
      return;
    }
    instructions += executed;
  }
  state.counters["MIPS"] =
      benchmark::Counter(static_cast<double>(instructions) / 1e6, benchmark::Counter::kIsRate);
  state.counters["instructions"] =
      static_cast<double>(instructions) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BenchMix)->ArgName("engine")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
