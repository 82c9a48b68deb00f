// Source lines compiled per second (to an object: the stages, then asm86 on the code
// generator's statements taken apart), for sources of growing size: the rate stays flat
// when the time is linear.
#include <benchmark/benchmark.h>

#include <cctype>
#include <string>

#include "toolchain/asm86/asm86.h"
#include "toolchain/fortran86/fortran86.h"

namespace {

// `routines` routines of about 25 lines each: declarations, loops, block IF, arithmetic
// of every type, CHARACTER, a CALL and a formatted WRITE.
std::string source(int routines, int* lines) {
  std::string text;
  *lines = 0;
  auto line = [&](const std::string& l) {
    text += l + "\n";
    ++*lines;
  };
  for (int r = 0; r < routines; ++r) {
    const std::string n = std::to_string(r);
    line("      SUBROUTINE S" + n + "(A, B, N, X, C)");
    line("C     routine " + n);
    line("      INTEGER N, I, J, K");
    line("      DOUBLE PRECISION A(N), B(N), T");
    line("      REAL X");
    line("      CHARACTER*8 C, D");
    line("      K = 0");
    line("      T = 0D0");
    line("      DO 10 I = 1, N");
    line("         IF (A(I) .GT. B(I)) THEN");
    line("            T = T + A(I) * B(I) - 1.5D0");
    line("            K = K + I * 3 / 2");
    line("         ELSE IF (I .EQ. N) THEN");
    line("            T = T - A(I)");
    line("         ELSE");
    line("            B(I) = A(I) / 2D0");
    line("         END IF");
    line("   10 CONTINUE");
    line("      X = REAL(T) + FLOAT(K) * 0.5");
    line("      D = C(1:4) // 'ABCD'");
    line("      IF (D .NE. C) K = K + MOD(K, 7)");
    line("      DO 20 J = N, 1, -1");
    line("         A(J) = A(J) + DBLE(J)");
    line("   20 CONTINUE");
    line("      CALL T" + n + "(K, X)");
    line("      WRITE (*, 100) K, C");
    line("  100 FORMAT (' K', I8, 1X, A)");
    line("      END");
  }
  return text;
}

void BM_CompileLines(benchmark::State& state) {
  int lines = 0;
  const std::string text = source(static_cast<int>(state.range(0)), &lines);
  for (auto _ : state) {
    auto result = toolchain::fortran86::compile(text, "BENCH.F");
    if (!result.ok()) {
      state.SkipWithError(result.diagnostics.front().c_str());
      return;
    }
    benchmark::DoNotOptimize(result.module);
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.counters["lines"] = lines;
}
// 100 routines are about 120K of code, each unit in its own segment.
BENCHMARK(BM_CompileLines)->Arg(4)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// asm86 reading the same code as text (the -S source), for comparison: the road the
// object took before the statements went to asm86 taken apart. Also the 8086
// instructions per source line.
void BM_AssembleTheirText(benchmark::State& state) {
  int lines = 0;
  toolchain::fortran86::CompileOptions options;
  options.assembly = true;
  const auto compiled = toolchain::fortran86::compile(source(static_cast<int>(state.range(0)), &lines), "BENCH.F", options);
  if (!compiled.ok()) {
    state.SkipWithError(compiled.diagnostics.front().c_str());
    return;
  }
  for (auto _ : state) {
    auto assembled = toolchain::asm86::assemble(compiled.assembly, "BENCH.ASM");
    benchmark::DoNotOptimize(assembled.module);
  }
  // Instructions: the indented lines of lower-case mnemonics.
  int instructions = 0;
  for (std::size_t at = 0; at < compiled.assembly.size(); at = compiled.assembly.find('\n', at) + 1) {
    if (compiled.assembly.compare(at, 8, "        ") == 0 && std::islower(static_cast<unsigned char>(compiled.assembly[at + 8])))
      ++instructions;
    if (compiled.assembly.find('\n', at) == std::string::npos) break;
  }
  state.counters["instructions/line"] = static_cast<double>(instructions) / lines;
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AssembleTheirText)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
