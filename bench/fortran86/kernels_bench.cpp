// Instructions the 8086 executes per element of DAXPY and DDOT over 1,000 elements, as
// fortran86 -O1 compiles them and as a hand-written 8087 loop does them. Each program
// runs with N = 1000 and with N = 0; the difference over 1000 is the count per element,
// whatever the start-up and the call cost.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "machine/machine.h"
#include "toolchain/asm86/asm86.h"
#include "toolchain/fortran86/fortran86.h"
#include "toolchain/link86/library.h"
#include "toolchain/link86/link86.h"

namespace {

namespace fs = std::filesystem;
using toolchain::link86::LinkInput;

// The program's modules linked with the run-time as fortran86 links a program: the
// start-up module first, then the modules, then the run-time modules they need.
std::vector<std::uint8_t> link_with_runtime(std::vector<LinkInput> modules) {
  std::vector<std::string> errors;
  std::vector<LinkInput> runtime =
      toolchain::link86::read_library(fs::path(MAKEHOST_SHARE) / "runtime.txt", "", errors);
  if (!errors.empty() || runtime.empty()) return {};
  std::vector<LinkInput> inputs;
  inputs.push_back(std::move(runtime.front()));
  runtime.erase(runtime.begin());
  for (auto& m : modules) inputs.push_back(std::move(m));
  for (auto& r : toolchain::link86::needed_modules(inputs, std::move(runtime))) inputs.push_back(std::move(r));
  auto linked = toolchain::link86::link(inputs);
  return linked.ok() ? linked.file : std::vector<std::uint8_t>{};
}

std::uint64_t instructions(const std::vector<std::uint8_t>& image) {
  machine::Machine machine;
  dos::Options options;
  options.standard_output = [](std::string_view) {};
  options.standard_error = [](std::string_view) {};
  dos::Dos dos(machine, std::move(options));
  const auto parent = dos.create_native_parent(0x20);
  if (!parent) return 0;
  const machine::FarAddress back{0, parent->first_free()};
  machine.add_trap(back.linear());
  dos::ExecRequest request;
  request.image = image;
  request.path = "C:\\K.EXE";
  request.return_point = back;
  request.parent_stack = {0x100, parent->first_free()};
  if (!dos.exec(*parent, request)) return 0;
  dos::RunResult r = dos.run(100'000'000);
  return r.reason == dos::StopReason::kChildExited ? r.executed : 0;
}

const char* kFortran = R"(      PROGRAM K
      DOUBLE PRECISION X(1000), Y(1000), S, DDOT
      INTEGER N, I
      DO 10 I = 1, 1000
         X(I) = 1D0 / DBLE(I)
         Y(I) = DBLE(I)
   10 CONTINUE
      N = COUNT
      IF (KERNEL .EQ. 1) CALL DAXPY(N, 2.5D0, X, Y)
      IF (KERNEL .EQ. 2) S = DDOT(N, X, Y)
      END

      SUBROUTINE DAXPY(N, DA, DX, DY)
      INTEGER N, I
      DOUBLE PRECISION DA, DX(*), DY(*)
      DO 10 I = 1, N
         DY(I) = DY(I) + DA * DX(I)
   10 CONTINUE
      END

      DOUBLE PRECISION FUNCTION DDOT(N, DX, DY)
      INTEGER N, I
      DOUBLE PRECISION DX(*), DY(*)
      DDOT = 0D0
      DO 10 I = 1, N
         DDOT = DDOT + DX(I) * DY(I)
   10 CONTINUE
      END
)";

// The hand-written loops: SI and DI walk X and Y, CX counts, the 8087 does the rest.
const char* kAssembly = R"(K_TEXT SEGMENT BYTE PUBLIC 'CODE'
K_TEXT ENDS
_BSS SEGMENT WORD PUBLIC 'BSS'
X DQ 1000 DUP (?)
Y DQ 1000 DUP (?)
S DQ ?
_BSS ENDS
CONST SEGMENT WORD PUBLIC 'CONST'
A DQ 2.5
CONST ENDS
DGROUP GROUP CONST, _BSS
ASSUME CS:K_TEXT, DS:DGROUP
K_TEXT SEGMENT
PUBLIC main
main PROC FAR
        push si
        push di
        mov cx, COUNT
        mov si, OFFSET X
        mov di, OFFSET Y
        jcxz done
IF KERNEL EQ 1
        fld QWORD PTR A
next:   fld QWORD PTR [si]
        fmul st, st(1)
        fadd QWORD PTR [di]
        fstp QWORD PTR [di]
        add si, 8
        add di, 8
        loop next
        fstp st(0)
ELSE
        fldz
next:   fld QWORD PTR [si]
        fmul QWORD PTR [di]
        faddp st(1), st
        add si, 8
        add di, 8
        loop next
        fstp QWORD PTR S
ENDIF
done:   fwait
        pop di
        pop si
        xor ax, ax
        ret
main ENDP
K_TEXT ENDS
END
)";

std::string with(std::string text, const std::string& name, const std::string& value) {
  for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
  return text;
}

std::uint64_t run_fortran(int kernel, int count) {
  std::string src = with(with(kFortran, "COUNT", std::to_string(count)), "KERNEL", std::to_string(kernel));
  auto r = toolchain::fortran86::compile(src, "K.F");
  if (!r.ok()) return 0;
  std::vector<LinkInput> m;
  m.push_back({"K.F", std::move(r.module)});
  return instructions(link_with_runtime(std::move(m)));
}

std::uint64_t run_assembly(int kernel, int count) {
  std::string src = with(with(kAssembly, "COUNT", std::to_string(count)), "KERNEL", std::to_string(kernel));
  auto a = toolchain::asm86::assemble(src, "K.ASM");
  if (!a.ok()) return 0;
  std::vector<LinkInput> m;
  m.push_back({"K.ASM", std::move(a.module)});
  return instructions(link_with_runtime(std::move(m)));
}

void per_element(benchmark::State& state, std::uint64_t (*run)(int, int), int kernel) {
  double per = 0;
  for (auto _ : state) {
    std::uint64_t full = run(kernel, 1000), empty = run(kernel, 0);
    if (full == 0 || empty == 0) {
      state.SkipWithError("the program did not build or run");
      return;
    }
    per = static_cast<double>(full - empty) / 1000.0;
  }
  state.counters["instructions/element"] = per;
}

void BM_DaxpyCompiled(benchmark::State& s) { per_element(s, run_fortran, 1); }
void BM_DaxpyHandWritten(benchmark::State& s) { per_element(s, run_assembly, 1); }
void BM_DdotCompiled(benchmark::State& s) { per_element(s, run_fortran, 2); }
void BM_DdotHandWritten(benchmark::State& s) { per_element(s, run_assembly, 2); }
BENCHMARK(BM_DaxpyCompiled)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DaxpyHandWritten)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DdotCompiled)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DdotHandWritten)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
