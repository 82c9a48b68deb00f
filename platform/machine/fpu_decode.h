// The 8087's decoding, the one place where an escape opcode and ModRM byte become
// what the unit does. The encodings are the instruction set's coprocessor rows
// (isa/coprocessor.h), each decoded once, at compile time (decode_row). Every other
// encoding is refused: the reserved reg fields, the later units' additions (FSTSW AX,
// FUCOM, FSIN and the like) and the register aliases that the 8087 decodes without
// documenting them. WAIT (9Bh) is the CPU's: with one instruction completing at a
// time it has nothing to wait for, so FINIT, FCLEX, FSTCW, FSTSW, FSTENV, FSAVE, FENI
// and FDISI are WAIT followed by their no-wait forms. Internal to fpu.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "isa/coprocessor.h"
#include "machine/fpu_host.h"

namespace machine {

namespace fpu_decode {

using fpu_host::Format;
using fpu_host::Operation;
using fpu_host::StackOperation;

enum class Action : std::uint8_t {
  // Control instructions: they leave the instruction and operand pointers alone.
  kInit,
  kClearExceptions,
  kLoadControl,
  kStoreControl,
  kStoreStatus,
  kStoreEnvironment,
  kLoadEnvironment,
  kSave,
  kRestore,
  kEnableInterrupts,
  kDisableInterrupts,
  // The rest.
  kLoad,        // push the operand
  kStore,       // ST to the operand
  kArithmetic,  // ST or ST(i) := the operation on ST and the operand
  kCompare,     // ST against the operand
  kTest,        // ST against +0
  kExamine,
  kExchange,
  kChangeSign,
  kAbsolute,
  kLoadConstant,    // push kConstants[index]
  kStackOperation,  // FSQRT, FPREM, the transcendental instructions and the like
  kFree,
  kIncrementTop,
  kDecrementTop,
  kNop,
};

constexpr bool is_control(Action action) {
  return action <= Action::kDisableInterrupts;
}

// An arithmetic instruction computes ST op source, or source op ST when reversed,
// whichever register receives the result.
struct Arithmetic {
  Operation operation = Operation::kAdd;
  bool reversed = false;
};

}  // namespace fpu_decode

// A decoded instruction.
struct FpuInstruction {
  fpu_decode::Action action;
  bool from_memory = false;                               // the operand is in memory, not ST(i)
  fpu_host::Format format = fpu_host::Format::kExtended;  // of the memory operand
  std::uint8_t index = 0;                                 // i of ST(i), or the constant
  std::uint8_t pops = 0;
  fpu_decode::Arithmetic arithmetic{};  // of kArithmetic
  bool to_register = false;             // the result goes to ST(i) rather than ST
  fpu_host::StackOperation operation = fpu_host::StackOperation::kSquareRoot;  // of kStackOperation
};

namespace fpu_decode {

using Instruction = FpuInstruction;

// The memory format of a row's operand; the control words and the environment and
// state blocks are read word by word and use none.
constexpr Format format_of(isa::FpuOperand operand) {
  switch (operand) {
    case isa::FpuOperand::kInt16:
      return Format::kInt16;
    case isa::FpuOperand::kInt32:
      return Format::kInt32;
    case isa::FpuOperand::kInt64:
      return Format::kInt64;
    case isa::FpuOperand::kReal32:
      return Format::kSingle;
    case isa::FpuOperand::kReal64:
      return Format::kDouble;
    case isa::FpuOperand::kBcd80:
      return Format::kDecimal;
    default:
      return Format::kExtended;
  }
}

// What the unit does for one row, with `i` the rm field of a register form.
constexpr Instruction decode_row(const isa::CoprocessorRow& row, unsigned i) {
  using enum isa::Fpu;
  Instruction d{Action::kNop};
  d.from_memory = row.memory;
  d.format = format_of(row.operand);
  d.index = static_cast<std::uint8_t>(row.memory ? 0 : i);
  // "op st(i), st" stores into ST(i); "fsub st(i), st" is ST(i) - ST, so the operand
  // order turns round against the other forms.
  d.to_register = row.operand == isa::FpuOperand::kStiSt;
  const auto arithmetic = [&](Operation operation, bool reversed, unsigned pops) {
    d.action = Action::kArithmetic;
    d.arithmetic = {operation, reversed != d.to_register};
    d.pops = static_cast<std::uint8_t>(pops);
  };
  const auto stack = [&](StackOperation operation) {
    d.action = Action::kStackOperation;
    d.operation = operation;
  };
  const auto with = [&](Action action, unsigned pops = 0) {
    d.action = action;
    d.pops = static_cast<std::uint8_t>(pops);
  };
  // clang-format off
  switch (row.operation) {
    case kFld: case kFild: case kFbld: with(Action::kLoad); break;
    case kFst: case kFist: with(Action::kStore); break;
    case kFstp: case kFistp: case kFbstp: with(Action::kStore, 1); break;
    case kFxch: with(Action::kExchange); break;
    case kFadd: case kFiadd: arithmetic(Operation::kAdd, false, 0); break;
    case kFaddp: arithmetic(Operation::kAdd, false, 1); break;
    case kFmul: case kFimul: arithmetic(Operation::kMultiply, false, 0); break;
    case kFmulp: arithmetic(Operation::kMultiply, false, 1); break;
    case kFsub: case kFisub: arithmetic(Operation::kSubtract, false, 0); break;
    case kFsubp: arithmetic(Operation::kSubtract, false, 1); break;
    case kFsubr: case kFisubr: arithmetic(Operation::kSubtract, true, 0); break;
    case kFsubrp: arithmetic(Operation::kSubtract, true, 1); break;
    case kFdiv: case kFidiv: arithmetic(Operation::kDivide, false, 0); break;
    case kFdivp: arithmetic(Operation::kDivide, false, 1); break;
    case kFdivr: case kFidivr: arithmetic(Operation::kDivide, true, 0); break;
    case kFdivrp: arithmetic(Operation::kDivide, true, 1); break;
    case kFcom: case kFicom: with(Action::kCompare); break;
    case kFcomp: case kFicomp: with(Action::kCompare, 1); break;
    case kFcompp: with(Action::kCompare, 2); break;  // ST against ST(1), rm 1
    case kFtst: with(Action::kTest); break;
    case kFxam: with(Action::kExamine); break;
    case kFchs: with(Action::kChangeSign); break;
    case kFabs: with(Action::kAbsolute); break;
    case kFsqrt: stack(StackOperation::kSquareRoot); break;
    case kFscale: stack(StackOperation::kScale); break;
    case kFprem: stack(StackOperation::kPartialRemainder); break;
    case kFrndint: stack(StackOperation::kRoundToInteger); break;
    case kFxtract: stack(StackOperation::kExtract); break;
    case kFptan: stack(StackOperation::kTangent); break;
    case kFpatan: stack(StackOperation::kArctangent); break;
    case kF2xm1: stack(StackOperation::kTwoToXMinusOne); break;
    case kFyl2x: stack(StackOperation::kYLog2X); break;
    case kFyl2xp1: stack(StackOperation::kYLog2XPlusOne); break;
    // D9 E8 to EE: the rm field picks the constant (kConstants in fpu.cpp).
    case kFld1: case kFldl2t: case kFldl2e: case kFldpi: case kFldlg2: case kFldln2:
    case kFldz: with(Action::kLoadConstant); break;
    case kFinit: with(Action::kInit); break;
    case kFeni: with(Action::kEnableInterrupts); break;
    case kFdisi: with(Action::kDisableInterrupts); break;
    case kFldcw: with(Action::kLoadControl); break;
    case kFstcw: with(Action::kStoreControl); break;
    case kFstsw: with(Action::kStoreStatus); break;
    case kFclex: with(Action::kClearExceptions); break;
    case kFstenv: with(Action::kStoreEnvironment); break;
    case kFldenv: with(Action::kLoadEnvironment); break;
    case kFsave: with(Action::kSave); break;
    case kFrstor: with(Action::kRestore); break;
    case kFincstp: with(Action::kIncrementTop); break;
    case kFdecstp: with(Action::kDecrementTop); break;
    case kFfree: with(Action::kFree); break;
    case kFnop: with(Action::kNop); break;
  }
  // clang-format on
  return d;
}

// Every escape opcode and ModRM byte, decoded from the rows once.
inline constexpr auto kDecoded = [] {
  std::array<std::array<std::optional<Instruction>, 256>, 8> table{};
  for (const isa::CoprocessorRow& row : isa::kCoprocessor) {
    for (unsigned modrm = 0; modrm < 256; ++modrm) {
      const bool memory = (modrm >> 6) != 3;
      const bool rm_matches = row.rm == isa::kAnyRm || static_cast<unsigned>(row.rm) == (modrm & 7);
      if (memory == row.memory && ((modrm >> 3) & 7) == row.reg && rm_matches) {
        table[row.escape & 7][modrm] = decode_row(row, modrm & 7);
      }
    }
  }
  return table;
}();

// The instruction for an escape opcode and ModRM byte; none where there is no row.
inline std::optional<Instruction> decode(std::uint8_t opcode, std::uint8_t modrm) {
  if ((opcode & 0xF8) != 0xD8) return std::nullopt;
  return kDecoded[opcode & 7][modrm];
}

}  // namespace fpu_decode
}  // namespace machine
