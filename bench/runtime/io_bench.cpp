// Formatted REAL input and output through the run-time, over the DOS model's file
// services: IOBENCH.EXE writes 13618 records of five E15.7 values (1 048 586 bytes with
// CR LF) to a file, rewinds it and reads every record back. Reported: guest bytes moved
// per second (written plus read) and the instructions the guest executed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "iobench_guest.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kFileBytes = 13618 * 77;

void BM_FormattedRealFileWriteAndRead(benchmark::State& state) {
  const std::vector<std::uint8_t> image = runtime_bench::iobench_image();
  const fs::path folder = fs::temp_directory_path() / "frtio_bench";
  fs::create_directories(folder);
  std::uint64_t instructions = 0;
  for (auto _ : state) {
    machine::Machine machine;
    dos::Dos dos(machine, runtime_bench::iobench_options(folder));
    if (!runtime_bench::start_iobench(machine, dos, image)) {
      state.SkipWithError("IOBENCH.EXE did not start");
      break;
    }
    const dos::RunResult result = dos.run(20'000'000'000ULL);
    if (result.reason != dos::StopReason::kChildExited || result.exit_status != 0) {
      state.SkipWithError("IOBENCH.EXE did not end with status 0");
      break;
    }
    instructions += result.executed;
  }
  fs::remove_all(folder);
  state.SetBytesProcessed(state.iterations() * 2 * kFileBytes);
  state.counters["guest_instructions"] =
      benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kAvgIterations);
  state.counters["instructions_per_value"] = benchmark::Counter(
      static_cast<double>(instructions) / (2.0 * 13618 * 5), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FormattedRealFileWriteAndRead)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
