// The cost of the DOS model's own work: an INT 21h round trip, EXEC and exit, and the run
// loop over plain guest code (the figure run86 --stats reports as emulated MIPS).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "dos/dos.h"
#include "machine/machine.h"

namespace {

// COM programs, hand-assembled; each ends with INT 21h 4C00h.
// mov di,1000 / again: mov ah,30h / int 21h / dec di / jnz again (30h sets CX)
const std::vector<std::uint8_t> kVersionCalls = {0xBF, 0xE8, 0x03, 0xB4, 0x30, 0xCD, 0x21, 0x4F,
                                                 0x75, 0xF9, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
const std::vector<std::uint8_t> kExitAtOnce = {0xB8, 0x00, 0x4C, 0xCD, 0x21};
// mov cx,0FFFFh / here: loop here
const std::vector<std::uint8_t> kCountDown = {0xB9, 0xFF, 0xFF, 0xE2, 0xFE,
                                              0xB8, 0x00, 0x4C, 0xCD, 0x21};

struct World {
  machine::Machine machine;
  dos::Dos dos{machine, dos::Options{}};
  dos::NativeParent parent = *dos.create_native_parent(0x20);

  // Starts `program` and runs it to its end; the instructions it took.
  std::uint64_t run(const std::vector<std::uint8_t>& program) {
    dos::ExecRequest request;
    request.image = program;
    request.path = "C:\\BENCH.COM";
    request.return_point = {0, parent.first_free()};
    request.parent_stack = {0x100, parent.first_free()};
    if (!dos.exec(parent, request)) return 0;
    return dos.run(100'000'000).executed;
  }
};

void BM_Int21RoundTrip(benchmark::State& state) {
  World world;
  for (auto _ : state) benchmark::DoNotOptimize(world.run(kVersionCalls));
  state.SetItemsProcessed(state.iterations() * 1000);  // INT 21h calls
}
BENCHMARK(BM_Int21RoundTrip);

void BM_ExecAndExit(benchmark::State& state) {
  World world;
  for (auto _ : state) benchmark::DoNotOptimize(world.run(kExitAtOnce));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExecAndExit);

void BM_GuestInstructions(benchmark::State& state) {
  World world;
  std::uint64_t instructions = 0;
  for (auto _ : state) instructions += world.run(kCountDown);
  state.SetItemsProcessed(static_cast<std::int64_t>(instructions));  // emulated IPS
}
BENCHMARK(BM_GuestInstructions);

}  // namespace
