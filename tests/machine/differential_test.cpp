// The engines against each other: random programs run by the interpreter and by the
// block engine (threaded and looped) under the same schedule of sliced budgets, NMIs,
// single-step traps, native traps and native writes to code (each way the machine has),
// with registers, memory, the last memory operand and every run's result compared after
// each slice.
//
// A short fixed-seed run is part of the suite. MACHINE_DIFFERENTIAL_SECONDS=600 runs
// fresh seeds for that long instead (by hand); the seed of a failure is printed, and
// MACHINE_DIFFERENTIAL_SEED=N starts from it again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace {

using machine::Engine;
using machine::Machine;
using machine::physical;
using machine::RunResult;
using machine::StopReason;

constexpr std::uint16_t kCode = 0x1000;
constexpr std::uint16_t kCodeSize = 0x2000;

// Code that compiled programs and run-times are made of, at random: ALU operations in
// every operand form, moves, LEA (register forms too), stack work, shifts, multiplies
// and divides, short and near branches, loops, calls and returns, string instructions
// with and without repeats, segment overrides and loads, flag operations, interrupts.
class ProgramWriter {
 public:
  explicit ProgramWriter(std::mt19937& random) : random_(random) {}

  std::vector<std::uint8_t> program(std::size_t size) {
    code_.clear();
    while (code_.size() < size) instruction();
    code_.resize(size);
    return code_;
  }

 private:
  unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }
  void byte(unsigned value) { code_.push_back(static_cast<std::uint8_t>(value)); }
  void word(unsigned value) {
    byte(value);
    byte(value >> 8);
  }
  // A ModRM byte and its displacement: registers half the time, else memory through
  // every base and index form.
  void modrm(unsigned reg) {
    const unsigned mod = pick(2) ? 3 : pick(3);
    const unsigned rm = pick(8);
    byte(mod << 6 | (reg & 7) << 3 | rm);
    if (mod == 1) byte(pick(256));
    if (mod == 2 || (mod == 0 && rm == 6)) word(random_());
  }
  void instruction() {
    if (pick(8) == 0) byte(std::vector<unsigned>{0x26, 0x2E, 0x36, 0x3E, 0xF0}[pick(5)]);
    switch (pick(24)) {
      case 0:
      case 1:
      case 2:  // ALU r/m forms
        byte(pick(8) << 3 | pick(4));
        modrm(pick(8));
        break;
      case 3:  // ALU with the accumulator
        byte(pick(8) << 3 | (4 + pick(2)));
        byte(pick(256));
        if (code_.back() & 1) byte(pick(256));
        break;
      case 4: {  // group 1
        const unsigned opcode = 0x80 + pick(4);
        byte(opcode);
        modrm(pick(8));
        byte(pick(256));
        if (opcode == 0x81) byte(pick(256));
        break;
      }
      case 5:
      case 6:  // moves, LEA, XCHG, TEST, MOV sreg (ES and DS loads, SS rarely), POP r/m,
               // and the accumulator to and from an offset
        if (pick(6) == 0) {
          byte(0xA0 + pick(4));
          word(random_());
          break;
        }
        byte(0x84 + pick(12));
        if (code_.back() == 0x8E) {
          modrm(pick(8) == 0 ? 2 : std::vector<unsigned>{0, 3}[pick(2)]);
        } else {
          modrm(pick(8));
        }
        break;
      case 7:
        byte(0x40 + pick(32));
        break;   // INC, DEC, PUSH, POP reg
      case 8: {  // MOV reg, immediate and MOV r/m, immediate
        if (pick(3) == 0) {
          const unsigned opcode = 0xC6 + pick(2);
          byte(opcode);
          modrm(0);
          byte(pick(256));
          if (opcode == 0xC7) byte(pick(256));
          break;
        }
        const unsigned opcode = 0xB0 + pick(16);
        byte(opcode);
        byte(pick(256));
        if (opcode >= 0xB8) byte(pick(256));
        break;
      }
      case 9:  // shifts and rotates, by 1 or CL
        byte(0xD0 + pick(4));
        modrm(pick(8));
        break;
      case 10: {  // group 3: TEST, NOT, NEG, MUL, IMUL, DIV, IDIV
        const unsigned opcode = 0xF6 + pick(2);
        const unsigned reg = pick(8);
        byte(opcode);
        modrm(reg);
        if (reg < 2) {
          byte(pick(256));
          if (opcode == 0xF7) byte(pick(256));
        }
        break;
      }
      case 11:  // group 4/5: INC, DEC, PUSH, near and far indirect CALL and JMP
        byte(0xFE + pick(2));
        modrm(pick(8));
        break;
      case 12:
      case 13:  // short conditional branches, mostly forward
        byte(0x70 + pick(16));
        byte(pick(4) ? pick(24) : 256 - pick(24));
        break;
      case 14:  // LOOP family and JCXZ
        byte(0xE0 + pick(4));
        byte(pick(2) ? pick(16) : 256 - pick(16));
        break;
      case 15:  // CALL near, JMP short and near, RET
        switch (pick(4)) {
          case 0:
            byte(0xE8);
            word(pick(64) - 32);
            break;
          case 1:
            byte(0xEB);
            byte(pick(64) - 32);
            break;
          case 2:
            byte(0xE9);
            word(pick(128) - 64);
            break;
          default:
            byte(0xC3);
            break;
        }
        break;
      case 16:
      case 17:  // string instructions, sometimes repeated
        if (pick(3) == 0) byte(0xF2 + pick(2));
        byte(0xA4 + pick(12));
        if (code_.back() == 0xA8 || code_.back() == 0xA9) code_.back() = 0xA4;
        break;
      case 18:  // flags: CLC STC CMC CLD STD CLI STI, LAHF SAHF PUSHF POPF
        byte(std::vector<unsigned>{0xF8, 0xF9, 0xF5, 0xFC, 0xFD, 0xFA, 0xFB, 0x9F, 0x9E, 0x9C,
                                   0x9D}[pick(11)]);
        break;
      case 19:  // decimal adjusts, CBW CWD, XLAT, SALC, AAM AAD
        byte(std::vector<unsigned>{0x27, 0x2F, 0x37, 0x3F, 0x98, 0x99, 0xD7, 0xD6}[pick(8)]);
        if (pick(4) == 0) {
          byte(0xD4 + pick(2));
          byte(pick(4) == 0 ? 0 : pick(256));
        }
        break;
      case 20:  // segment pushes and pops, LES, LDS
        if (pick(2)) {
          byte(std::vector<unsigned>{0x06, 0x07, 0x0E, 0x1E, 0x1F, 0x16, 0x17}[pick(7)]);
        } else {
          byte(0xC4 + pick(2));
          modrm(pick(8));
        }
        break;
      case 21:  // interrupts, ports, HLT, WAIT, far transfers
        switch (pick(8)) {
          case 0:
            byte(0xCD);
            byte(pick(256));
            break;
          case 1:
            byte(0xCC + 2 * pick(2));
            break;
          case 2:
            byte(0xE4 + pick(4));
            byte(pick(256));
            break;
          case 3:
            byte(0xEC + pick(4));
            break;
          case 4:
            byte(0xF4);
            break;
          case 5:
            byte(0x9B);
            break;
          case 6:
            byte(0xCF);
            break;
          default:
            switch (pick(3)) {
              case 0:
                byte(0xCB);
                break;
              case 1:
                byte(0xCA);
                word(pick(8));
                break;
              default:  // into the code, now and then through a segment one paragraph on
                byte(0x9A);
                word(pick(kCodeSize - 0x10));
                word(kCode + pick(2));
                break;
            }
            break;
        }
        break;
      case 22:  // the coprocessor, now and then
        byte(0xD8 + pick(8));
        modrm(pick(8));
        break;
      default:  // any byte at all
        byte(pick(256));
        break;
    }
  }

  std::mt19937& random_;
  std::vector<std::uint8_t> code_;
};

// Two machines with the same memory and registers.
struct Pair {
  Machine reference, tested;
};

void prepare(Pair& pair, std::mt19937& random, Engine engine) {
  std::vector<std::uint8_t> memory(machine::kMemorySize);
  for (auto& byte : memory) byte = static_cast<std::uint8_t>(random());
  // Vectors into the code, so that interrupts come back into code that branches on.
  for (unsigned type = 0; type < 256; ++type) {
    const auto offset = static_cast<std::uint16_t>(random() % kCodeSize);
    std::memcpy(&memory[type * 4], &offset, 2);
    std::memcpy(&memory[type * 4 + 2], &kCode, 2);
  }
  ProgramWriter writer(random);
  const auto code = writer.program(kCodeSize);
  std::memcpy(&memory[physical(kCode, 0)], code.data(), code.size());
  machine::Registers r;
  r.ax = static_cast<std::uint16_t>(random());
  r.bx = static_cast<std::uint16_t>(random() & 0x0FFF);
  r.cx = static_cast<std::uint16_t>(random() & 0x00FF);
  r.dx = static_cast<std::uint16_t>(random());
  r.si = static_cast<std::uint16_t>(random());
  r.di = static_cast<std::uint16_t>(random());
  r.bp = static_cast<std::uint16_t>(random());
  r.sp = 0x8000;
  r.cs = kCode;
  // The data segment overlaps the code now and then: stores into code that is running.
  r.ds = random() % 4 == 0 ? kCode : 0x3000;
  r.es = random() % 4 == 0 ? kCode : 0x5000;
  r.ss = 0x7000;
  r.ip = 0;
  for (Machine* m : {&pair.reference, &pair.tested}) {
    m->write_bytes(0, memory);
    m->registers() = r;
  }
  pair.reference.set_engine(Engine::kInterpreter);
  pair.tested.set_engine(engine);
}

std::string describe(const RunResult& result) {
  std::ostringstream out;
  out << machine::to_string(result.reason) << " after " << result.executed << " at " << std::hex
      << result.address;
  return out.str();
}

// Empty when both agree; else what differs.
std::string compare(const Pair& pair, const RunResult& a, const RunResult& b) {
  std::ostringstream out;
  if (a.reason != b.reason || a.executed != b.executed || a.address != b.address) {
    out << "run: " << describe(a) << " / " << describe(b) << "; ";
  }
  const auto& x = pair.reference.registers();
  const auto& y = pair.tested.registers();
  const char* names[] = {"ax", "bx", "cx", "dx", "sp", "bp", "si",
                         "di", "es", "cs", "ss", "ds", "ip", "flags"};
  const std::uint16_t xs[] = {x.ax, x.bx, x.cx, x.dx, x.sp, x.bp, x.si,
                              x.di, x.es, x.cs, x.ss, x.ds, x.ip, x.flags};
  const std::uint16_t ys[] = {y.ax, y.bx, y.cx, y.dx, y.sp, y.bp, y.si,
                              y.di, y.es, y.cs, y.ss, y.ds, y.ip, y.flags};
  for (unsigned i = 0; i < 14; ++i) {
    if (xs[i] != ys[i]) out << names[i] << " " << std::hex << xs[i] << " / " << ys[i] << "; ";
  }
  if (pair.reference.last_operand() != pair.tested.last_operand()) out << "last operand; ";
  if (pair.reference.nmi_pending() != pair.tested.nmi_pending()) out << "nmi latch; ";
  if (pair.reference.instructions_executed() != pair.tested.instructions_executed()) {
    out << "instructions executed; ";
  }
  const auto p = pair.reference.memory();
  const auto q = pair.tested.memory();
  if (std::memcmp(p.data(), q.data(), p.size()) != 0) {
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (p[i] != q[i]) {
        out << "memory at " << std::hex << i << ": " << unsigned{p[i]} << " / " << unsigned{q[i]};
        break;
      }
    }
  }
  return out.str();
}

// Runs one program under a random schedule; empty when the engines agreed throughout.
// Adds the instructions the reference ran to `instructions`.
std::string run_program(std::uint32_t seed, Engine engine, unsigned slices,
                        std::uint64_t& instructions) {
  std::mt19937 random(seed);
  Pair pair;
  prepare(pair, random, engine);
  for (unsigned slice = 0; slice < slices; ++slice) {
    // Between runs, what native code and devices do, the same to both machines.
    const unsigned event = random() % 16;
    const auto& r = pair.reference.registers();
    const auto near_offset = static_cast<std::uint16_t>(r.ip + random() % 64);
    const std::uint32_t near_ip = physical(r.cs, near_offset);
    for (Machine* m : {&pair.reference, &pair.tested}) {
      switch (event) {
        case 0:
          m->raise_nmi();
          break;
        case 1:
          m->registers().flags |= machine::flag::kTrap;
          break;
        case 2:
          m->registers().flags &= static_cast<std::uint16_t>(~machine::flag::kTrap);
          break;
        case 3:
          m->add_trap(near_ip);
          break;
        case 4:
          m->remove_trap(near_ip);
          break;
        case 5:
          m->write_byte(near_ip, static_cast<std::uint8_t>(seed + slice));
          break;
        case 6:
          m->write_word(r.cs, near_offset, static_cast<std::uint16_t>(seed * slice));
          break;
        case 7: {
          const std::uint8_t bytes[] = {0x90, static_cast<std::uint8_t>(slice), 0x40};
          m->write_bytes(near_ip, bytes);
          break;
        }
        case 8:
          m->memory()[near_ip] = static_cast<std::uint8_t>(seed ^ slice);
          break;
        default:
          break;
      }
    }
    std::uint64_t budget;
    switch (random() % 6) {
      case 0:
        budget = 1 + random() % 3;
        break;
      case 1:
        budget = 1 + random() % 40;
        break;
      case 2:
        budget = 1 + random() % 2000;
        break;
      case 3:
        budget = 65536 + random() % 4;
        break;
      default:
        budget = 1 + random() % 300;
        break;
    }
    const RunResult a = pair.reference.run(budget);
    const RunResult b = pair.tested.run(budget);
    instructions += a.executed;
    std::string difference = compare(pair, a, b);
    if (!difference.empty()) {
      std::ostringstream out;
      out << "seed " << seed << " slice " << slice << " budget " << budget << ": " << difference;
      return out.str();
    }
    if (a.reason == StopReason::kUnsupportedInstruction) {
      // Go on past the escape opcode in both, as a run-time's handler might.
      for (Machine* m : {&pair.reference, &pair.tested}) m->registers().ip += 2;
    }
  }
  return {};
}

TEST(Differential, BlockEnginesAgreeWithTheInterpreterOnRandomPrograms) {
  const char* seconds_text = std::getenv("MACHINE_DIFFERENTIAL_SECONDS");
  const double seconds = seconds_text ? std::atof(seconds_text) : 0;
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  std::uint32_t seed = seconds > 0 ? std::random_device{}() : 1;
  if (const char* first = std::getenv("MACHINE_DIFFERENTIAL_SEED")) {
    seed = static_cast<std::uint32_t>(std::strtoul(first, nullptr, 10));
  }
  unsigned programs = 0;
  std::uint64_t instructions = 0;
  do {
    for (const Engine engine : {Engine::kBlocks, Engine::kBlocksLooped}) {
      const std::string failure = run_program(seed, engine, 300, instructions);
      ASSERT_TRUE(failure.empty())
          << (engine == Engine::kBlocks ? "threaded " : "looped ") << failure;
    }
    ++seed;
    ++programs;
  } while (seconds > 0 ? std::chrono::steady_clock::now() < until : programs < 40);
  std::printf("%u programs, %llu instructions compared between the interpreter and a block "
              "engine\n",
              programs, static_cast<unsigned long long>(instructions));
}

}  // namespace
