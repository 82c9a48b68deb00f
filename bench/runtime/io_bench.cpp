// Formatted REAL input and output through the run-time, over the DOS model's file
// services: IOBENCH.EXE writes 13618 records of five E15.7 values (1 048 586 bytes with
// CR LF) to a file, rewinds it and reads every record back. Reported: guest bytes moved
// per second (written plus read) and the instructions the guest executed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "machine/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kFileBytes = 13618 * 77;

std::vector<std::uint8_t> read_image() {
  std::ifstream file(IOBENCH_EXE, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void BM_FormattedRealFileWriteAndRead(benchmark::State& state) {
  const std::vector<std::uint8_t> image = read_image();
  const fs::path folder = fs::temp_directory_path() / "frtio_bench";
  fs::create_directories(folder);
  std::uint64_t instructions = 0;
  for (auto _ : state) {
    machine::Machine machine;
    dos::Options options;
    options.program_directory = folder;
    options.directory_writable = true;
    dos::Dos dos(machine, std::move(options));
    const auto parent = dos.create_native_parent(0x20);
    const machine::FarAddress back{0, parent->first_free()};
    machine.add_trap(back.linear());
    dos::ExecRequest request;
    request.image = image;
    request.path = "C:\\IOBENCH.EXE";
    request.return_point = back;
    request.parent_stack = {0x100, parent->first_free()};
    if (!dos.exec(*parent, request)) {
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
