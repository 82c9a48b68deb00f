// The 8087 subset. The supported encodings, by first byte; "m" is a ModRM memory
// operand (mod 0-2) with its reg field after the slash, "i" the rm field of a register
// form (mod 3), so C0+i is ModRM C0h to C7h:
//
//   D8 /0-/7 m32real   FADD FMUL FCOM FCOMP FSUB FSUBR FDIV FDIVR    ST op= m32real
//   D8 C0+i .. F8+i    the same eight on ST, ST(i)                    ST := ST op ST(i)
//   D9 /0 /2 /3        FLD, FST, FSTP m32real
//   D9 /5 /7           FLDCW m16, FNSTCW m16
//   D9 C0+i  C8+i      FLD ST(i), FXCH ST(i)
//   D9 E0 E1 E4        FCHS, FABS, FTST
//   D9 E8 EE           FLD1, FLDZ
//   DB /0 /2 /3        FILD, FIST, FISTP m32int
//   DB /5 /7           FLD, FSTP m80real
//   DB E2 E3           FNCLEX, FNINIT
//   DC /0-/7 m64real   FADD FMUL FCOM FCOMP FSUB FSUBR FDIV FDIVR    ST op= m64real
//   DC C0+i C8+i       FADD, FMUL ST(i), ST
//   DC E0+i E8+i       FSUBR, FSUB ST(i), ST      (E0: ST(i) := ST - ST(i))
//   DC F0+i F8+i       FDIVR, FDIV ST(i), ST      (F0: ST(i) := ST / ST(i))
//   DD /0 /2 /3        FLD, FST, FSTP m64real
//   DD /7              FNSTSW m16
//   DD D0+i D8+i       FST ST(i), FSTP ST(i)
//   DE C0+i C8+i       FADDP, FMULP ST(i), ST
//   DE D9              FCOMPP
//   DE E0+i .. F8+i    FSUBRP, FSUBP, FDIVRP, FDIVP ST(i), ST
//   DF /0 /2 /3        FILD, FIST, FISTP m16int
//
// Every other encoding (the integer arithmetic, FLDENV, FSAVE, FBLD, the
// transcendental and constant instructions beyond FLD1 and FLDZ, FENI, FDISI, the
// undocumented register aliases) is refused. WAIT (9Bh) is the CPU's: with one
// instruction completing at a time it has nothing to wait for, so FINIT, FCLEX, FSTCW and
// FSTSW are WAIT followed by the forms above.
//
// Exceptions: an invalid operation, a denormal operand or a zero divide that the control
// word leaves unmasked stops the instruction before it changes a register, the stack,
// the condition codes or memory. An unmasked overflow or underflow into a register
// stores the result with its exponent wrapped, as the unit does; into memory it stores
// nothing and pops nothing. Stack overflow and underflow are invalid operations whose
// masked response is the indefinite. An unmasked exception sets the interrupt-request
// bit (status bit 7) and, unless the interrupt-enable mask (control bit 7) is set,
// raises the interrupt request once for the instruction.
#include "machine/fpu.h"

#include <optional>
#include <utility>

#include "machine/machine.h"

namespace machine {

using fpu_host::Extended;
using fpu_host::Operation;

namespace {

constexpr std::uint16_t kInvalid = fpu_host::kInvalid;
constexpr std::uint16_t kExceptions = fpu_host::kExceptions;
constexpr std::uint16_t kConditions = fpu_host::kConditions;
// Detected before any result exists: when unmasked, the instruction does nothing.
constexpr std::uint16_t kBeforeResult =
    fpu_host::kInvalid | fpu_host::kDenormal | fpu_host::kZeroDivide;

constexpr std::uint16_t kInterruptRequest = 0x0080;  // status word
constexpr std::uint16_t kBusy = 0x8000;              // status word
constexpr std::uint16_t kInterruptMask = 0x0080;     // control word, IEM
constexpr std::uint16_t kTopShift = 11;
constexpr std::uint16_t kTopBits = 0x3800;
constexpr std::uint16_t kPrecisionAndRounding = 0x0F00;

constexpr Extended kIndefinite{0xC000'0000'0000'0000, 0xFFFF};  // the QNaN indefinite
constexpr Extended kZero{0, 0};
constexpr Extended kOne{0x8000'0000'0000'0000, 0x3FFF};

enum class Action : std::uint8_t {
  kInit,
  kClearExceptions,
  kLoadControl,
  kStoreControl,
  kStoreStatus,
  kLoad,        // push the operand
  kStore,       // ST to the operand
  kArithmetic,  // ST or ST(i) := the operation on ST and the operand
  kCompare,     // ST against the operand
  kTest,        // ST against +0
  kExchange,
  kChangeSign,
  kAbsolute,
  kLoadZero,
  kLoadOne,
};

using fpu_host::Format;

// The reg field of the arithmetic group: 0 FADD, 1 FMUL, 2 FCOM, 3 FCOMP, 4 FSUB,
// 5 FSUBR, 6 FDIV, 7 FDIVR. Whatever the destination, the plain forms compute
// ST op source and the reversed ones source op ST.
constexpr bool is_compare(unsigned reg) {
  return reg == 2 || reg == 3;
}

struct Arithmetic {
  Operation operation;
  bool reversed;
};
constexpr Arithmetic kArithmetic[8] = {
    {Operation::kAdd, false},      {Operation::kMultiply, false},
    {Operation::kAdd, false},      {Operation::kAdd, false},  // compares, not used
    {Operation::kSubtract, false}, {Operation::kSubtract, true},
    {Operation::kDivide, false},   {Operation::kDivide, true},
};

}  // namespace

struct FpuInstruction {
  Action action;
  bool from_memory = false;           // the operand is in memory, not ST(i)
  Format format = Format::kExtended;  // of the memory operand
  std::uint8_t index = 0;             // i of ST(i)
  std::uint8_t pops = 0;
  std::uint8_t group = 0;    // reg field of an arithmetic instruction
  bool to_register = false;  // the result goes to ST(i) rather than ST
};

// A memory operand: bytes read and written one by one, the offset wrapping inside the
// segment.
class FpuOperand {
 public:
  FpuOperand(std::span<std::uint8_t> memory, std::uint16_t segment, std::uint16_t offset)
      : memory_(memory), segment_(segment), offset_(offset) {}

  fpu_host::Bytes read(Format format) const {
    fpu_host::Bytes bytes{};
    for (unsigned k = 0; k < fpu_host::size_of(format); ++k) bytes[k] = memory_[address(k)];
    return bytes;
  }

  void write(Format format, const fpu_host::Bytes& bytes) const {
    for (unsigned k = 0; k < fpu_host::size_of(format); ++k) memory_[address(k)] = bytes[k];
  }

  std::uint16_t read_word() const {
    return static_cast<std::uint16_t>(memory_[address(0)] | (memory_[address(1)] << 8));
  }

  void write_word(std::uint16_t value) const {
    memory_[address(0)] = static_cast<std::uint8_t>(value);
    memory_[address(1)] = static_cast<std::uint8_t>(value >> 8);
  }

 private:
  std::uint32_t address(unsigned k) const {
    return physical(segment_, static_cast<std::uint16_t>(offset_ + k));
  }

  std::span<std::uint8_t> memory_;
  std::uint16_t segment_;
  std::uint16_t offset_;
};

namespace {

using Instruction = FpuInstruction;

Instruction in_memory(Action action, Format format, unsigned pops = 0) {
  return {action, true, format, 0, static_cast<std::uint8_t>(pops)};
}

Instruction on_register(Action action, unsigned index = 0, unsigned pops = 0) {
  return {action, false, Format::kExtended, static_cast<std::uint8_t>(index),
          static_cast<std::uint8_t>(pops)};
}

// The arithmetic group; `base` carries the operand, the destination and the pops.
std::optional<Instruction> arithmetic_group(unsigned reg, Instruction base) {
  base.group = static_cast<std::uint8_t>(reg);
  if (!is_compare(reg)) return base;
  if (base.to_register) return std::nullopt;
  base.action = Action::kCompare;
  base.pops = reg == 3 ? 1 : 0;
  return base;
}

// Loads and stores of one memory format: reg 0 load, 2 store, 3 store and pop.
std::optional<Instruction> load_store(unsigned reg, Format format) {
  switch (reg) {
    case 0:
      return in_memory(Action::kLoad, format);
    case 2:
      return in_memory(Action::kStore, format);
    case 3:
      return in_memory(Action::kStore, format, 1);
    default:
      return std::nullopt;
  }
}

std::optional<Instruction> decode_memory(std::uint8_t opcode, unsigned reg) {
  switch (opcode) {
    case 0xD8:
      return arithmetic_group(reg, in_memory(Action::kArithmetic, Format::kSingle));
    case 0xDC:
      return arithmetic_group(reg, in_memory(Action::kArithmetic, Format::kDouble));
    case 0xD9:
      if (reg == 5) return in_memory(Action::kLoadControl, Format::kInt16);
      if (reg == 7) return in_memory(Action::kStoreControl, Format::kInt16);
      return load_store(reg, Format::kSingle);
    case 0xDB:
      if (reg == 5) return in_memory(Action::kLoad, Format::kExtended);
      if (reg == 7) return in_memory(Action::kStore, Format::kExtended, 1);
      return load_store(reg, Format::kInt32);
    case 0xDD:
      if (reg == 7) return in_memory(Action::kStoreStatus, Format::kInt16);
      return load_store(reg, Format::kDouble);
    case 0xDF:
      return load_store(reg, Format::kInt16);
    default:
      return std::nullopt;
  }
}

std::optional<Instruction> decode_register(std::uint8_t opcode, std::uint8_t modrm) {
  const unsigned reg = (modrm >> 3) & 7;
  const unsigned i = modrm & 7;
  Instruction to_st_i = on_register(Action::kArithmetic, i);
  to_st_i.to_register = true;
  switch (opcode) {
    case 0xD8:
      return arithmetic_group(reg, on_register(Action::kArithmetic, i));
    case 0xDC:
      return arithmetic_group(reg, to_st_i);
    case 0xDE:
      if (modrm == 0xD9) return on_register(Action::kCompare, 1, 2);  // FCOMPP
      to_st_i.pops = 1;
      return arithmetic_group(reg, to_st_i);
    case 0xD9:
      if (reg == 0) return on_register(Action::kLoad, i);
      if (reg == 1) return on_register(Action::kExchange, i);
      switch (modrm) {
        case 0xE0:
          return on_register(Action::kChangeSign);
        case 0xE1:
          return on_register(Action::kAbsolute);
        case 0xE4:
          return on_register(Action::kTest);
        case 0xE8:
          return on_register(Action::kLoadOne);
        case 0xEE:
          return on_register(Action::kLoadZero);
        default:
          return std::nullopt;
      }
    case 0xDB:
      if (modrm == 0xE2) return on_register(Action::kClearExceptions);
      if (modrm == 0xE3) return on_register(Action::kInit);
      return std::nullopt;
    case 0xDD:
      if (reg == 2) return on_register(Action::kStore, i);
      if (reg == 3) return on_register(Action::kStore, i, 1);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<Instruction> decode(std::uint8_t opcode, std::uint8_t modrm) {
  if ((modrm >> 6) == 3) return decode_register(opcode, modrm);
  return decode_memory(opcode, (modrm >> 3) & 7);
}

// 00 valid, 01 zero, 10 special (NaN, infinity, denormal, unnormal), 11 empty.
unsigned tag_of(const Extended& value) {
  const unsigned exponent = value.sign_exponent & 0x7FFF;
  if (exponent == 0) return value.significand == 0 ? 1 : 2;
  if (exponent == 0x7FFF || (value.significand >> 63) == 0) return 2;
  return 0;
}

}  // namespace

Fpu::Fpu() {
  reset();
}

void Fpu::reset() {
  for (Register& r : registers_) r = Register{};
  control_ = 0x037F;
  status_ = 0;
  interrupt_request_ = false;
}

bool Fpu::execute(std::uint8_t opcode, std::uint8_t modrm, std::uint16_t segment,
                  std::uint16_t offset, std::span<std::uint8_t> memory) {
  const std::optional<Instruction> instruction = decode(opcode, modrm);
  if (!instruction) return false;
  run(*instruction, Operand(memory, segment, offset));
  return true;
}

bool Fpu::take_interrupt_request() {
  return std::exchange(interrupt_request_, false);
}

std::uint16_t Fpu::control_word() const {
  return control_;
}
std::uint16_t Fpu::status_word() const {
  return status_;
}

std::uint16_t Fpu::tag_word() const {
  std::uint16_t tags = 0;
  for (unsigned p = 0; p < 8; ++p) {
    const unsigned tag = registers_[p].empty ? 3 : tag_of(registers_[p].value);
    tags |= static_cast<std::uint16_t>(tag << (2 * p));
  }
  return tags;
}

void Fpu::run(const Instruction& instruction, const Operand& operand) {
  switch (instruction.action) {
    case Action::kInit:
      reset();
      break;
    case Action::kClearExceptions:
      status_ &= static_cast<std::uint16_t>(~(kExceptions | kInterruptRequest | kBusy));
      break;
    case Action::kLoadControl:
      load_control(operand);
      break;
    case Action::kStoreControl:
      operand.write_word(control_);
      break;
    case Action::kStoreStatus:
      operand.write_word(status_);
      break;
    case Action::kLoad:
      load(instruction, operand);
      break;
    case Action::kStore:
      store(instruction, operand);
      break;
    case Action::kArithmetic:
      arithmetic(instruction, operand);
      break;
    case Action::kCompare:
    case Action::kTest:
      compare(instruction, operand);
      break;
    case Action::kExchange:
      exchange(instruction);
      break;
    case Action::kChangeSign:
      change_sign(false);
      break;
    case Action::kAbsolute:
      change_sign(true);
      break;
    case Action::kLoadZero:
      push(kZero, 0);
      break;
    case Action::kLoadOne:
      push(kOne, 0);
      break;
  }
}

// The instruction's source: its memory operand, converted with the exceptions that
// raised, or ST(i).
fpu_host::Outcome<Extended> Fpu::source(const Instruction& instruction, const Operand& operand) {
  if (instruction.from_memory) {
    return fpu_host::load(instruction.format, operand.read(instruction.format), host_control());
  }
  return {st(instruction.index).value, 0};
}

void Fpu::load(const Instruction& instruction, const Operand& operand) {
  if (!instruction.from_memory && st(instruction.index).empty) return push(kIndefinite, kInvalid);
  const auto loaded = source(instruction, operand);
  push(loaded.value, loaded.status);
}

void Fpu::store(const Instruction& instruction, const Operand& operand) {
  std::uint16_t exceptions = st(0).empty ? kInvalid : 0;
  const Extended value = st(0).empty ? kIndefinite : st(0).value;
  if (instruction.from_memory) {
    const auto stored = fpu_host::store(instruction.format, value, host_control());
    exceptions |= stored.status;
    // Into memory, an unmasked overflow or underflow stops the store as well.
    const auto stopping = static_cast<std::uint16_t>(exceptions & ~fpu_host::kPrecision);
    if (unmasked(stopping)) return raise(stopping);
    operand.write(instruction.format, stored.value);
  } else {
    if (unmasked(exceptions)) return raise(exceptions);
    st(instruction.index) = Register{value, false};
  }
  pop(instruction.pops);
  raise(exceptions);
}

void Fpu::arithmetic(const Instruction& instruction, const Operand& operand) {
  const bool stack_fault = st(0).empty || (!instruction.from_memory && st(instruction.index).empty);
  fpu_host::Outcome<Extended> result{kIndefinite, kInvalid};
  if (!stack_fault) {
    const auto other = source(instruction, operand);
    const Arithmetic a = kArithmetic[instruction.group];
    const Extended& x = a.reversed ? other.value : st(0).value;
    const Extended& y = a.reversed ? st(0).value : other.value;
    result = fpu_host::compute(a.operation, x, y, host_control());
    result.status |= other.status;
  }
  if (unmasked(result.status & kBeforeResult)) return raise(result.status & kBeforeResult);
  st(instruction.to_register ? instruction.index : 0) = Register{result.value, false};
  pop(instruction.pops);
  raise(result.status);
}

void Fpu::compare(const Instruction& instruction, const Operand& operand) {
  const bool test = instruction.action == Action::kTest;
  const bool stack_fault =
      st(0).empty || (!test && !instruction.from_memory && st(instruction.index).empty);
  std::uint16_t outcome = kInvalid | kConditions;  // unordered
  if (!stack_fault) {
    const auto other = test ? fpu_host::Outcome<Extended>{kZero, 0} : source(instruction, operand);
    outcome = fpu_host::compare(st(0).value, other.value, host_control()) | other.status;
  }
  const std::uint16_t exceptions = outcome & kExceptions;
  if (unmasked(exceptions & kBeforeResult)) return raise(exceptions & kBeforeResult);
  status_ = static_cast<std::uint16_t>((status_ & ~kConditions) | (outcome & kConditions));
  pop(instruction.pops);
  raise(exceptions);
}

void Fpu::exchange(const Instruction& instruction) {
  Register& a = st(0);
  Register& b = st(instruction.index);
  const std::uint16_t exceptions = (a.empty || b.empty) ? kInvalid : 0;
  if (unmasked(exceptions)) return raise(exceptions);
  for (Register* r : {&a, &b}) {
    if (r->empty) *r = Register{kIndefinite, false};
  }
  std::swap(a, b);
  raise(exceptions);
}

void Fpu::change_sign(bool absolute) {
  Register& r = st(0);
  if (r.empty) {
    if (unmasked(kInvalid)) return raise(kInvalid);
    r = Register{kIndefinite, false};
    return raise(kInvalid);
  }
  if (absolute) {
    r.value.sign_exponent &= 0x7FFF;
  } else {
    r.value.sign_exponent ^= 0x8000;
  }
}

void Fpu::load_control(const Operand& operand) {
  control_ = operand.read_word();
  // Unmasking an exception whose flag is already set requests the interrupt now.
  if (unmasked(status_ & kExceptions)) request_interrupt();
}

unsigned Fpu::top() const {
  return (status_ & kTopBits) >> kTopShift;
}

void Fpu::set_top(unsigned top) {
  status_ = static_cast<std::uint16_t>((status_ & ~kTopBits) | ((top & 7) << kTopShift));
}

Fpu::Register& Fpu::st(unsigned index) {
  return registers_[(top() + index) & 7];
}

// Pushes `value`, which an operand conversion produced with `exceptions`. A push onto a
// full register is a stack overflow, whose masked response pushes the indefinite.
void Fpu::push(const Extended& value, std::uint16_t exceptions) {
  const bool overflow = !st(7).empty;
  if (overflow) exceptions |= kInvalid;
  if (unmasked(exceptions & kBeforeResult)) return raise(exceptions & kBeforeResult);
  set_top(top() + 7);
  st(0) = Register{overflow ? kIndefinite : value, false};
  raise(exceptions);
}

void Fpu::pop(unsigned count) {
  for (unsigned k = 0; k < count; ++k) {
    st(0).empty = true;
    set_top(top() + 1);
  }
}

// The host computes with invalid, denormal and zero-divide masked, so that it always
// leaves a result (which is dropped when the guest has them unmasked), and with the
// guest's own masks for overflow, underflow and precision, so that an unmasked overflow
// or underflow leaves the wrapped exponent and an unmasked underflow is detected before
// rounding, as the 8087 does.
std::uint16_t Fpu::host_control() const {
  constexpr std::uint16_t kReserved = 0x0040;
  constexpr std::uint16_t kGuestMasks =
      fpu_host::kOverflow | fpu_host::kUnderflow | fpu_host::kPrecision;
  return static_cast<std::uint16_t>((control_ & kPrecisionAndRounding) | kReserved | kBeforeResult |
                                    (control_ & kGuestMasks));
}

bool Fpu::unmasked(std::uint16_t exceptions) const {
  return (exceptions & ~control_ & kExceptions) != 0;
}

void Fpu::raise(std::uint16_t exceptions) {
  status_ |= exceptions & kExceptions;
  if (unmasked(exceptions)) request_interrupt();
}

void Fpu::request_interrupt() {
  status_ |= kInterruptRequest;
  if ((control_ & kInterruptMask) == 0) interrupt_request_ = true;
}

}  // namespace machine
