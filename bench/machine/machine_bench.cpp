// Speed of the CPU's engines: instructions per second on CPU-bound mixed integer code,
// and the cost of one short call into the machine and back to a native trap.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "machine/machine.h"

namespace {

using machine::Machine;
using machine::physical;

// A small hand assembler: bytes, and backward branches to labels already placed.
class Code {
 public:
  std::uint16_t here() const { return static_cast<std::uint16_t>(bytes_.size()); }
  Code& emit(std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) bytes_.push_back(byte);
    return *this;
  }
  // An instruction whose last operand is an 8-bit displacement back to `target`.
  Code& rel8(std::initializer_list<std::uint8_t> opcode, std::uint16_t target) {
    emit(opcode);
    bytes_.push_back(static_cast<std::uint8_t>(target - (here() + 1)));
    return *this;
  }
  // CALL rel16 back to `target`.
  Code& call(std::uint16_t target) {
    const auto displacement = static_cast<std::uint16_t>(target - (here() + 3));
    return emit({0xE8, static_cast<std::uint8_t>(displacement),
                 static_cast<std::uint8_t>(displacement >> 8)});
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

constexpr std::uint16_t kCodeSegment = 0x1000;
constexpr std::uint16_t kDataSegment = 0x2000;
constexpr std::uint16_t kStackSegment = 0x3000;

// An endless loop of register and memory moves, arithmetic, shifts, jumps, a loop, a
// call and a return, and a short string move: the mix of compiled integer code.
std::vector<std::uint8_t> mixed_integer_program() {
  Code c;
  c.emit({0xEB, 0x0C});  // jmp start (over the subroutine)
  const std::uint16_t subroutine = c.here();
  c.emit({0x55});              // push bp
  c.emit({0x89, 0xE5});        // mov bp,sp
  c.emit({0xD1, 0xFB});        // sar bx,1
  c.emit({0x11, 0xC3});        // adc bx,ax
  c.emit({0x8B, 0x46, 0x00});  // mov ax,[bp+0]
  c.emit({0x5D});              // pop bp
  c.emit({0xC3});              // ret
  const std::uint16_t start = c.here();
  c.emit({0xBE, 0x00, 0x00});   // mov si,0
  c.emit({0xBF, 0x00, 0x01});   // mov di,100h
  c.emit({0xB9, 0x08, 0x00});   // mov cx,8
  const std::uint16_t inner = c.here();
  c.emit({0x8B, 0x04});         // mov ax,[si]
  c.emit({0x01, 0xD8});         // add ax,bx
  c.emit({0x89, 0x05});         // mov [di],ax
  c.emit({0xD1, 0xE0});         // shl ax,1
  c.emit({0x31, 0xC2});         // xor dx,ax
  c.emit({0x46, 0x46});         // inc si / inc si
  c.emit({0x83, 0xC7, 0x02});   // add di,2
  c.call(subroutine);
  c.emit({0x39, 0xD0});         // cmp ax,dx
  c.emit({0x74, 0x02});         // je +2
  c.emit({0x88, 0xD4});         // mov ah,dl
  c.emit({0x80, 0xE2, 0x7F});   // and dl,7Fh
  c.rel8({0xE2}, inner);        // loop inner
  c.emit({0xBE, 0x00, 0x01});   // mov si,100h
  c.emit({0xBF, 0x00, 0x02});   // mov di,200h
  c.emit({0xB9, 0x04, 0x00});   // mov cx,4
  c.emit({0xFC});               // cld
  c.emit({0xF3, 0xA5});         // rep movsw
  c.rel8({0xEB}, start);        // jmp start
  return c.bytes();
}

Machine machine_with_program(const std::vector<std::uint8_t>& program) {
  Machine m;
  m.write_bytes(physical(kCodeSegment, 0), program);
  auto& r = m.registers();
  r.cs = kCodeSegment;
  r.ip = 0;
  r.ds = r.es = kDataSegment;
  r.ss = kStackSegment;
  r.sp = 0xFFFE;
  return m;
}

// The engine by benchmark argument: 0 the interpreter, 1 blocks, 2 blocks looped.
machine::Engine engine_of(std::int64_t argument) {
  return argument == 0   ? machine::Engine::kInterpreter
         : argument == 1 ? machine::Engine::kBlocks
                         : machine::Engine::kBlocksLooped;
}

void BM_MixedIntegerCode(benchmark::State& state) {
  Machine m = machine_with_program(mixed_integer_program());
  m.set_engine(engine_of(state.range(1)));
  // A trap that is never reached keeps the trap check in the loop, as in real use.
  if (state.range(0)) m.add_trap(physical(0xF000, 0));
  std::uint64_t executed = 0;
  for (auto _ : state) {
    executed += m.run(1'000'000).executed;
  }
  state.counters["MIPS"] =
      benchmark::Counter(static_cast<double>(executed) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixedIntegerCode)
    ->ArgNames({"with_traps", "engine"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}});

// One call as a native parent makes it: set registers, far call into a routine of
// about 60 instructions, and get control back when its RETF reaches a trap.
void BM_ShortCall(benchmark::State& state) {
  Code c;
  c.emit({0xB9, 0x0A, 0x00});  // mov cx,10
  const std::uint16_t loop = c.here();
  c.emit({0x01, 0xD8});        // add ax,bx
  c.emit({0xD1, 0xE3});        // shl bx,1
  c.emit({0x31, 0xC2});        // xor dx,ax
  c.emit({0x89, 0x07});        // mov [bx],ax
  c.emit({0x43});              // inc bx
  c.rel8({0xE2}, loop);        // loop
  c.emit({0xCB});              // retf
  Machine m = machine_with_program(c.bytes());
  m.set_engine(engine_of(state.range(0)));
  constexpr std::uint16_t kReturnOffset = 0x0100;  // the parent's return point
  const std::uint32_t return_point = physical(kStackSegment, kReturnOffset);
  m.add_trap(return_point);
  std::uint64_t executed = 0;
  for (auto _ : state) {
    auto& r = m.registers();
    r.cs = kCodeSegment;
    r.ip = 0;
    r.sp = 0xFFFA;
    r.ax = 1;
    r.bx = 2;
    m.write_word(kStackSegment, 0xFFFA, kReturnOffset);
    m.write_word(kStackSegment, 0xFFFC, kStackSegment);
    const auto result = m.run(1000);
    executed += result.executed;
    benchmark::DoNotOptimize(result.address);
  }
  state.counters["instructions_per_call"] =
      static_cast<double>(executed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShortCall)->ArgName("engine")->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
