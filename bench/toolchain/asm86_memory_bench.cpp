// Memory the assembler holds for a source, per source line and against the source's
// own size: the peak of live heap bytes while a large source is assembled.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "toolchain/asm86/asm86.h"

namespace {

std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void note(std::size_t size) {
  const std::size_t now = live.fetch_add(size) + size;
  std::size_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}

}  // namespace

// Every allocation of this program is counted, with its size kept in front of it.
void* operator new(std::size_t size) {
  void* block = std::malloc(size + 16);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  note(size);
  return static_cast<char*>(block) + 16;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - 16;
  live.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// Lines as hand-written routines have them: labels, moves with memory operands, calls,
// data with strings and DUP, comments.
std::string source(int routines) {
  std::string text = "DATA SEGMENT WORD PUBLIC 'DATA'\n";
  for (int i = 0; i < routines; ++i) {
    text += "MSG" + std::to_string(i) + " DB 'routine " + std::to_string(i) + " done', 13, 10, '$'\n";
    text += "TAB" + std::to_string(i) + " DW 4 DUP (0)   ; scratch\n";
  }
  text += "DATA ENDS\nCODE SEGMENT BYTE PUBLIC 'CODE'\n        ASSUME CS:CODE, DS:DATA\n";
  for (int i = 0; i < routines; ++i) {
    const std::string n = std::to_string(i);
    text += "R" + n + " PROC NEAR\n"
            "        PUSH BP                 ; frame\n"
            "        MOV BP, SP\n"
            "        MOV AX, WORD PTR [BP+6]\n"
            "        ADD AX, TAB" + n + "[2]\n"
            "        MOV DX, OFFSET MSG" + n + "\n"
            "        MOV AH, 9\n"
            "        INT 21h\n"
            "        JZ L" + n + "\n"
            "        CALL R" + std::to_string(i == 0 ? 0 : i - 1) + "\n"
            "L" + n + ":     POP BP\n"
            "        RET 2\n"
            "R" + n + " ENDP\n";
  }
  text += "CODE ENDS\n        END\n";
  return text;
}

void BM_AssemblerPeakMemory(benchmark::State& state) {
  const std::string text = source(static_cast<int>(state.range(0)));
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  std::size_t held = 0;
  for (auto _ : state) {
    const std::size_t before = live.load();
    peak.store(before);
    auto result = toolchain::asm86::assemble(text, "big.asm");
    benchmark::DoNotOptimize(result.module.segments.size());
    if (!result.ok()) state.SkipWithError(result.errors.front().to_string().c_str());
    held = peak.load() - before;
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["bytes_per_line"] = static_cast<double>(held) / static_cast<double>(lines);
  state.counters["times_source_size"] = static_cast<double>(held) / static_cast<double>(text.size());
}
BENCHMARK(BM_AssemblerPeakMemory)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
