// Time to link a 10-module program: reading the objects and linking them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "toolchain/link86/link86.h"
#include "toolchain/omf/omf.h"

namespace {

using namespace toolchain::omf;
using namespace toolchain::link86;

constexpr int kModules = 10;
constexpr int kRoutinesPerModule = 20;
constexpr std::uint32_t kRoutineBytes = 40;

std::string routine_name(int module, int routine) {
  std::string name = "R";
  name += std::to_string(module);
  name += '_';
  name += std::to_string(routine);
  return name;
}

// Module i: code with 20 routines, each far-calling a routine of module i+1 and
// reading a word of DGROUP; data with a table of far pointers to its routines.
ObjectModule module(int i) {
  ObjectModule m;
  m.name = std::string("mod").append(std::to_string(i));
  const std::uint32_t code_length = kRoutinesPerModule * kRoutineBytes;
  m.segments = {{m.name + "_TEXT", "CODE", "", Align::kWord, Combine::kPublic, code_length, 0},
                {"_DATA", "DATA", "", Align::kWord, Combine::kPublic, kRoutinesPerModule * 4, 0},
                {"STACK", "STACK", "", Align::kParagraph, Combine::kStack, 0x100, 0}};
  m.groups = {{"DGROUP", {1, 2}}};
  SegmentData code{0, 0, std::vector<std::uint8_t>(code_length, 0x90), {}};
  SegmentData table{1, 0, std::vector<std::uint8_t>(kRoutinesPerModule * 4, 0), {}};
  for (int r = 0; r < kRoutinesPerModule; ++r) {
    const std::uint32_t at = static_cast<std::uint32_t>(r) * kRoutineBytes;
    PublicDef routine;
    routine.name = routine_name(i, r);
    routine.segment = 0;
    routine.offset = static_cast<std::uint16_t>(at);
    m.publics.push_back(routine);
    m.externs.push_back({routine_name((i + 1) % kModules, r), false});
    code.fixups.push_back({at + 1, FixupLocation::kPointer, false, TargetKind::kExternal, r,
                           FrameKind::kTarget, 0, 0});
    code.fixups.push_back({at + 6, FixupLocation::kOffset, false, TargetKind::kSegment, 1,
                           FrameKind::kGroup, 0, 4 * r});
    code.fixups.push_back(
        {at + 9, FixupLocation::kOffset, true, TargetKind::kSegment, 0, FrameKind::kTarget, 0, 0});
    table.fixups.push_back({static_cast<std::uint32_t>(4 * r), FixupLocation::kPointer, false,
                            TargetKind::kSegment, 0, FrameKind::kTarget, 0,
                            static_cast<std::int32_t>(at)});
  }
  m.data = {code, table};
  if (i == 0) m.start = StartAddress{};
  return m;
}

std::vector<std::vector<std::uint8_t>> object_files() {
  std::vector<std::vector<std::uint8_t>> files;
  for (int i = 0; i < kModules; ++i) files.push_back(write_object(module(i)));
  return files;
}

void BM_ReadAndLink10Modules(benchmark::State& state) {
  const auto files = object_files();
  for (auto _ : state) {
    std::vector<LinkInput> inputs;
    for (int i = 0; i < kModules; ++i) {
      inputs.push_back({std::string("mod.obj"), read_object(files[i], "mod.obj")});
    }
    LinkOptions options;
    options.map = true;
    LinkResult result = link(inputs, options);
    if (!result.ok()) state.SkipWithError(result.errors.front().c_str());
    benchmark::DoNotOptimize(result.file.data());
  }
}
BENCHMARK(BM_ReadAndLink10Modules)->Unit(benchmark::kMicrosecond);

void BM_Write10Objects(benchmark::State& state) {
  std::vector<ObjectModule> modules;
  for (int i = 0; i < kModules; ++i) modules.push_back(module(i));
  for (auto _ : state) {
    for (const ObjectModule& m : modules) benchmark::DoNotOptimize(write_object(m).data());
  }
}
BENCHMARK(BM_Write10Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
