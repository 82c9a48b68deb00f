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

// The operand's format in memory; kRegister when the operand is ST(i).
enum class Format : std::uint8_t { kRegister, kSingle, kDouble, kExtended, kInt16, kInt32 };

// The reg field of the arithmetic group: 0 FADD, 1 FMUL, 2 FCOM, 3 FCOMP, 4 FSUB,
// 5 FSUBR, 6 FDIV, 7 FDIVR. Whatever the destination, the plain forms compute
// ST op source and the reversed ones source op ST.
constexpr bool is_compare(unsigned reg) { return reg == 2 || reg == 3; }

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
  Format format = Format::kRegister;
  std::uint8_t index = 0;  // i of ST(i)
  std::uint8_t pops = 0;
  std::uint8_t group = 0;       // reg field of an arithmetic instruction
  bool to_register = false;     // the result goes to ST(i) rather than ST
};

// A memory operand: bytes read and written one by one, the offset wrapping inside the
// segment.
class FpuOperand {
 public:
  FpuOperand(std::span<std::uint8_t> memory, std::uint16_t segment, std::uint16_t offset)
      : memory_(memory), segment_(segment), offset_(offset) {}

  std::uint64_t read(unsigned at, unsigned size) const {
    std::uint64_t value = 0;
    for (unsigned k = 0; k < size; ++k) {
      value |= std::uint64_t{memory_[address(at + k)]} << (8 * k);
    }
    return value;
  }

  void write(unsigned at, unsigned size, std::uint64_t value) const {
    for (unsigned k = 0; k < size; ++k) {
      memory_[address(at + k)] = static_cast<std::uint8_t>(value >> (8 * k));
    }
  }

 private:
  std::uint32_t address(unsigned at) const {
    return physical(segment_, static_cast<std::uint16_t>(offset_ + at));
  }

  std::span<std::uint8_t> memory_;
  std::uint16_t segment_;
  std::uint16_t offset_;
};

namespace {

using Instruction = FpuInstruction;

std::optional<Instruction> arithmetic_group(unsigned reg, Format format, unsigned index,
                                            bool to_register, unsigned pops) {
  Instruction instruction{Action::kArithmetic, format, static_cast<std::uint8_t>(index),
                          static_cast<std::uint8_t>(pops), static_cast<std::uint8_t>(reg),
                          to_register};
  if (is_compare(reg)) {
    if (to_register) return std::nullopt;
    instruction.action = Action::kCompare;
    instruction.pops = reg == 3 ? 1 : 0;
  }
  return instruction;
}

// Loads and stores of one memory format: reg 0 load, 2 store, 3 store and pop.
std::optional<Instruction> load_store(unsigned reg, Format format) {
  switch (reg) {
    case 0: return Instruction{Action::kLoad, format};
    case 2: return Instruction{Action::kStore, format};
    case 3: return Instruction{Action::kStore, format, 0, 1};
    default: return std::nullopt;
  }
}

std::optional<Instruction> decode_memory(std::uint8_t opcode, unsigned reg) {
  switch (opcode) {
    case 0xD8: return arithmetic_group(reg, Format::kSingle, 0, false, 0);
    case 0xDC: return arithmetic_group(reg, Format::kDouble, 0, false, 0);
    case 0xD9:
      if (reg == 5) return Instruction{Action::kLoadControl};
      if (reg == 7) return Instruction{Action::kStoreControl};
      return load_store(reg, Format::kSingle);
    case 0xDB:
      if (reg == 5) return Instruction{Action::kLoad, Format::kExtended};
      if (reg == 7) return Instruction{Action::kStore, Format::kExtended, 0, 1};
      return load_store(reg, Format::kInt32);
    case 0xDD:
      if (reg == 7) return Instruction{Action::kStoreStatus};
      return load_store(reg, Format::kDouble);
    case 0xDF: return load_store(reg, Format::kInt16);
    default: return std::nullopt;
  }
}

std::optional<Instruction> decode_register(std::uint8_t opcode, std::uint8_t modrm) {
  const unsigned reg = (modrm >> 3) & 7;
  const auto i = static_cast<std::uint8_t>(modrm & 7);
  switch (opcode) {
    case 0xD8: return arithmetic_group(reg, Format::kRegister, i, false, 0);
    case 0xDC: return arithmetic_group(reg, Format::kRegister, i, true, 0);
    case 0xDE:
      if (modrm == 0xD9) return Instruction{Action::kCompare, Format::kRegister, 1, 2};
      return arithmetic_group(reg, Format::kRegister, i, true, 1);
    case 0xD9:
      if (reg == 0) return Instruction{Action::kLoad, Format::kRegister, i};
      if (reg == 1) return Instruction{Action::kExchange, Format::kRegister, i};
      switch (modrm) {
        case 0xE0: return Instruction{Action::kChangeSign};
        case 0xE1: return Instruction{Action::kAbsolute};
        case 0xE4: return Instruction{Action::kTest};
        case 0xE8: return Instruction{Action::kLoadOne};
        case 0xEE: return Instruction{Action::kLoadZero};
        default: return std::nullopt;
      }
    case 0xDB:
      if (modrm == 0xE2) return Instruction{Action::kClearExceptions};
      if (modrm == 0xE3) return Instruction{Action::kInit};
      return std::nullopt;
    case 0xDD:
      if (reg == 2) return Instruction{Action::kStore, Format::kRegister, i};
      if (reg == 3) return Instruction{Action::kStore, Format::kRegister, i, 1};
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::optional<Instruction> decode(std::uint8_t opcode, std::uint8_t modrm) {
  if ((modrm >> 6) == 3) return decode_register(opcode, modrm);
  return decode_memory(opcode, (modrm >> 3) & 7);
}

// A memory operand's value as an extended real, with the exceptions its conversion
// raised (a denormal, or an invalid operation for a signalling NaN).
fpu_host::Outcome<Extended> read_real(Format format, const FpuOperand& operand,
                                      std::uint16_t control) {
  switch (format) {
    case Format::kSingle:
      return fpu_host::load_single(static_cast<std::uint32_t>(operand.read(0, 4)), control);
    case Format::kDouble: return fpu_host::load_double(operand.read(0, 8), control);
    case Format::kInt16:
      return fpu_host::load_int16(static_cast<std::uint16_t>(operand.read(0, 2)), control);
    case Format::kInt32:
      return fpu_host::load_int32(static_cast<std::uint32_t>(operand.read(0, 4)), control);
    case Format::kExtended:
      return {{operand.read(0, 8), static_cast<std::uint16_t>(operand.read(8, 2))}, 0};
    case Format::kRegister: break;
  }
  return {kIndefinite, kInvalid};
}

// Converts `value` to `format`: the bits to write and the exceptions raised.
fpu_host::Outcome<std::uint64_t> convert(Format format, const Extended& value,
                                         std::uint16_t control) {
  switch (format) {
    case Format::kSingle: {
      const auto stored = fpu_host::store_single(value, control);
      return {stored.value, stored.status};
    }
    case Format::kDouble: {
      const auto stored = fpu_host::store_double(value, control);
      return {stored.value, stored.status};
    }
    case Format::kInt16: {
      const auto stored = fpu_host::store_int16(value, control);
      return {stored.value, stored.status};
    }
    case Format::kInt32: {
      const auto stored = fpu_host::store_int32(value, control);
      return {stored.value, stored.status};
    }
    case Format::kExtended:
    case Format::kRegister: break;
  }
  return {value.significand, 0};
}

unsigned size_of(Format format) {
  switch (format) {
    case Format::kInt16: return 2;
    case Format::kSingle:
    case Format::kInt32: return 4;
    case Format::kDouble: return 8;
    case Format::kExtended: return 10;
    case Format::kRegister: break;
  }
  return 0;
}

// 00 valid, 01 zero, 10 special (NaN, infinity, denormal, unnormal), 11 empty.
unsigned tag_of(const Extended& value) {
  const unsigned exponent = value.sign_exponent & 0x7FFF;
  if (exponent == 0) return value.significand == 0 ? 1 : 2;
  if (exponent == 0x7FFF || (value.significand >> 63) == 0) return 2;
  return 0;
}

}  // namespace

Fpu::Fpu() { reset(); }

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

bool Fpu::take_interrupt_request() { return std::exchange(interrupt_request_, false); }

std::uint16_t Fpu::control_word() const { return control_; }
std::uint16_t Fpu::status_word() const { return status_; }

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
    case Action::kInit: reset(); break;
    case Action::kClearExceptions:
      status_ &= static_cast<std::uint16_t>(~(kExceptions | kInterruptRequest | 0x8000));
      break;
    case Action::kLoadControl: load_control(operand); break;
    case Action::kStoreControl: operand.write(0, 2, control_); break;
    case Action::kStoreStatus: operand.write(0, 2, status_); break;
    case Action::kLoad: load(instruction, operand); break;
    case Action::kStore: store(instruction, operand); break;
    case Action::kArithmetic: arithmetic(instruction, operand); break;
    case Action::kCompare:
    case Action::kTest: compare(instruction, operand); break;
    case Action::kExchange: exchange(instruction); break;
    case Action::kChangeSign: change_sign(false); break;
    case Action::kAbsolute: change_sign(true); break;
    case Action::kLoadZero: push(kZero, 0); break;
    case Action::kLoadOne: push(kOne, 0); break;
  }
}

void Fpu::load(const Instruction& instruction, const Operand& operand) {
  if (instruction.format != Format::kRegister) {
    const auto loaded = read_real(instruction.format, operand, host_control());
    push(loaded.value, loaded.status);
    return;
  }
  const Register& source = st(instruction.index);
  if (source.empty) {
    push(kIndefinite, kInvalid);
  } else {
    push(source.value, 0);
  }
}

void Fpu::store(const Instruction& instruction, const Operand& operand) {
  std::uint16_t exceptions = st(0).empty ? kInvalid : 0;
  const Extended value = st(0).empty ? kIndefinite : st(0).value;
  if (instruction.format == Format::kRegister) {
    if (unmasked(exceptions)) return raise(exceptions);
    st(instruction.index) = Register{value, false};
  } else {
    const auto converted = convert(instruction.format, value, host_control());
    exceptions |= converted.status;
    // Into memory, an unmasked overflow or underflow stops the store as well.
    const std::uint16_t stopping = exceptions & static_cast<std::uint16_t>(~fpu_host::kPrecision);
    if (unmasked(stopping)) return raise(stopping);
    if (instruction.format == Format::kExtended) {
      operand.write(0, 8, value.significand);
      operand.write(8, 2, value.sign_exponent);
    } else {
      operand.write(0, size_of(instruction.format), converted.value);
    }
  }
  pop(instruction.pops);
  raise(exceptions);
}

void Fpu::arithmetic(const Instruction& instruction, const Operand& operand) {
  const bool from_memory = instruction.format != Format::kRegister;
  const bool stack_fault = st(0).empty || (!from_memory && st(instruction.index).empty);
  fpu_host::Outcome<Extended> result{kIndefinite, kInvalid};
  if (!stack_fault) {
    const auto source = from_memory ? read_real(instruction.format, operand, host_control())
                                    : fpu_host::Outcome<Extended>{st(instruction.index).value, 0};
    const Arithmetic a = kArithmetic[instruction.group];
    const Extended& x = a.reversed ? source.value : st(0).value;
    const Extended& y = a.reversed ? st(0).value : source.value;
    result = fpu_host::compute(a.operation, x, y, host_control());
    result.status |= source.status;
  }
  if (unmasked(result.status & kBeforeResult)) return raise(result.status & kBeforeResult);
  st(instruction.to_register ? instruction.index : 0) = Register{result.value, false};
  pop(instruction.pops);
  raise(result.status);
}

void Fpu::compare(const Instruction& instruction, const Operand& operand) {
  const bool from_memory = instruction.format != Format::kRegister;
  const bool stack_fault = st(0).empty || (instruction.action == Action::kCompare &&
                                           !from_memory && st(instruction.index).empty);
  std::uint16_t outcome = kInvalid | kConditions;  // unordered
  if (!stack_fault) {
    fpu_host::Outcome<Extended> source{kZero, 0};
    if (instruction.action == Action::kCompare) {
      source = from_memory ? read_real(instruction.format, operand, host_control())
                           : fpu_host::Outcome<Extended>{st(instruction.index).value, 0};
    }
    outcome = fpu_host::compare(st(0).value, source.value, host_control()) | source.status;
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
  control_ = static_cast<std::uint16_t>(operand.read(0, 2));
  // Unmasking an exception whose flag is already set requests the interrupt now.
  if (unmasked(status_ & kExceptions)) request_interrupt();
}

unsigned Fpu::top() const { return (status_ & kTopBits) >> kTopShift; }

Fpu::Register& Fpu::st(unsigned index) { return registers_[(top() + index) & 7]; }

// Pushes `value`, which an operand conversion produced with `exceptions`. A push onto a
// full register is a stack overflow, whose masked response pushes the indefinite.
void Fpu::push(const Extended& value, std::uint16_t exceptions) {
  const bool overflow = !st(7).empty;
  if (overflow) exceptions |= kInvalid;
  if (unmasked(exceptions & kBeforeResult)) return raise(exceptions & kBeforeResult);
  const unsigned new_top = (top() + 7) & 7;
  status_ = static_cast<std::uint16_t>((status_ & ~kTopBits) | (new_top << kTopShift));
  st(0) = Register{overflow ? kIndefinite : value, false};
  raise(exceptions);
}

void Fpu::pop(unsigned count) {
  for (unsigned k = 0; k < count; ++k) {
    st(0).empty = true;
    const unsigned new_top = (top() + 1) & 7;
    status_ = static_cast<std::uint16_t>((status_ & ~kTopBits) | (new_top << kTopShift));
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
  return static_cast<std::uint16_t>((control_ & kPrecisionAndRounding) | kReserved |
                                    kBeforeResult | (control_ & kGuestMasks));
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
