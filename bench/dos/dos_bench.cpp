// The cost of the DOS model's own work: an INT 21h round trip, EXEC and exit, the run
// loop over plain guest code (the figure run86 --stats reports as emulated MIPS), and
// file input and output through the handle services.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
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

// Creates BENCH.DAT, writes 1 MB to it in 32 KB calls (40h), seeks to its start (42h),
// reads it back the same way (3Fh), closes and deletes it.
const std::vector<std::uint8_t> kFileWriteRead = {
    0xB4, 0x3C, 0x31, 0xC9, 0xBA, 0x44, 0x01, 0xCD, 0x21,  // create BENCH.DAT
    0x89, 0xC3, 0xBE, 0x20, 0x00,                          // BX = handle, SI = 32
    0xB4, 0x40, 0xB9, 0x00, 0x80, 0xBA, 0x00, 0x10, 0xCD, 0x21, 0x4E, 0x75, 0xF3,  // write
    0xB8, 0x00, 0x42, 0x31, 0xC9, 0x31, 0xD2, 0xCD, 0x21, 0xBE, 0x20, 0x00,  // seek 0, SI = 32
    0xB4, 0x3F, 0xB9, 0x00, 0x80, 0xBA, 0x00, 0x10, 0xCD, 0x21, 0x4E, 0x75, 0xF3,  // read
    0xB4, 0x3E, 0xCD, 0x21, 0xB4, 0x41, 0xBA, 0x44, 0x01, 0xCD, 0x21,  // close, delete
    0xB8, 0x00, 0x4C, 0xCD, 0x21,                                      // exit
    'B',  'E',  'N',  'C',  'H',  '.',  'D',  'A',  'T',  0x00};

dos::Options options_with_folder(const std::filesystem::path& folder) {
  dos::Options options;
  options.program_directory = folder;
  options.directory_writable = true;
  return options;
}

struct World {
  explicit World(dos::Options options = {}) : dos(machine, std::move(options)) {}
  machine::Machine machine;
  dos::Dos dos;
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

// Guest file I/O in MB/s: 1 MB written and 1 MB read back per iteration.
void BM_FileWriteAndReadBack(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("dos_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    World world(options_with_folder(folder));
    for (auto _ : state) benchmark::DoNotOptimize(world.run(kFileWriteRead));
  }
  std::filesystem::remove_all(folder);
  state.SetBytesProcessed(state.iterations() * 2 * (1 << 20));
}
BENCHMARK(BM_FileWriteAndReadBack);

}  // namespace
