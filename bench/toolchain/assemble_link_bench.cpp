// Time to assemble and link a 10-module program from source.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "toolchain/asm86/asm86.h"
#include "toolchain/link86/link86.h"
#include "toolchain/omf/omf.h"

namespace {

using namespace toolchain::omf;
using namespace toolchain::link86;

constexpr int kModules = 10;
constexpr int kRoutinesPerModule = 20;

// Module i: 20 far routines, each calling routine r of module i+1 through DGROUP
// data, and a table of far pointers to its own routines.
std::string module_source(int i) {
  const std::string n = std::to_string(i);
  const std::string next = std::to_string((i + 1) % kModules);
  std::string text = "M" + n +
                     "_TEXT SEGMENT WORD PUBLIC 'CODE'\n"
                     "        ASSUME CS:M" +
                     n + "_TEXT, DS:DGROUP\n";
  for (int r = 0; r < kRoutinesPerModule; ++r) {
    const std::string name = "R" + n + "_" + std::to_string(r);
    const std::string callee = "R" + next + "_" + std::to_string(r);
    text += "        EXTRN " + callee +
            ":FAR\n"
            "        PUBLIC " +
            name + "\n" + name +
            " PROC FAR\n"
            "        PUSH BP\n"
            "        MOV BP, SP\n"
            "        MOV AX, WORD PTR T" +
            n + "[" + std::to_string(4 * r) +
            "]\n"
            "        CMP AX, 0\n"
            "        JE SHORT L" +
            name +
            "\n"
            "        CALL " +
            callee +
            "\n"
            "L" +
            name +
            ":\n"
            "        POP BP\n"
            "        RET 4\n" +
            name + " ENDP\n";
  }
  text += "M" + n +
          "_TEXT ENDS\n"
          "_DATA SEGMENT WORD PUBLIC 'DATA'\n"
          "T" +
          n + " LABEL WORD\n";
  for (int r = 0; r < kRoutinesPerModule; ++r)
    text += "        DD R" + n + "_" + std::to_string(r) + "\n";
  text +=
      "_DATA ENDS\n"
      "STACK SEGMENT PARA STACK 'STACK'\n"
      "        DB 256 DUP (?)\n"
      "STACK ENDS\n"
      "DGROUP GROUP _DATA, STACK\n";
  text += i == 0 ? "        END R0_0\n" : "        END\n";
  return text;
}

void BM_AssembleAndLink10Modules(benchmark::State& state) {
  std::vector<std::string> sources;
  for (int i = 0; i < kModules; ++i) sources.push_back(module_source(i));
  for (auto _ : state) {
    std::vector<LinkInput> inputs;
    for (int i = 0; i < kModules; ++i) {
      toolchain::asm86::AssembleResult assembled = toolchain::asm86::assemble(sources[i], "m.asm");
      if (!assembled.ok()) {
        state.SkipWithError(assembled.errors.front().to_string().c_str());
        return;
      }
      // Through OMF bytes, as the two tools meet on disk.
      inputs.push_back({"m.obj", read_object(write_object(assembled.module), "m.obj")});
    }
    LinkResult result = link(inputs);
    if (!result.ok()) {
      state.SkipWithError(result.errors.front().c_str());
      return;
    }
    benchmark::DoNotOptimize(result.file.data());
  }
}
BENCHMARK(BM_AssembleAndLink10Modules)->Unit(benchmark::kMillisecond);

// The linker's share of the above: the same ten objects, assembled once.
void BM_LinkAssembled10Modules(benchmark::State& state) {
  std::vector<std::vector<std::uint8_t>> objects;
  for (int i = 0; i < kModules; ++i) {
    toolchain::asm86::AssembleResult assembled = toolchain::asm86::assemble(module_source(i), "m.asm");
    if (!assembled.ok()) {
      state.SkipWithError(assembled.errors.front().to_string().c_str());
      return;
    }
    objects.push_back(write_object(assembled.module));
  }
  for (auto _ : state) {
    std::vector<LinkInput> inputs;
    for (const auto& object : objects) inputs.push_back({"m.obj", read_object(object, "m.obj")});
    LinkResult result = link(inputs);
    if (!result.ok()) {
      state.SkipWithError(result.errors.front().c_str());
      return;
    }
    benchmark::DoNotOptimize(result.file.data());
  }
}
BENCHMARK(BM_LinkAssembled10Modules)->Unit(benchmark::kMicrosecond);

}  // namespace
