// The 8087's execution; fpu_decode.h says which instruction an encoding is.
//
// Exceptions: an invalid operation, a denormal operand or a zero divide that the control
// word leaves unmasked stops the instruction before it changes a register, the stack,
// the condition codes or memory. An unmasked overflow or underflow into a register
// stores the result with its exponent wrapped, as the unit does; into memory it stores
// nothing and pops nothing. Stack overflow and underflow are invalid operations whose
// masked response is the indefinite. An unmasked exception sets the interrupt-request
// bit (status bit 7) and, unless the interrupt-enable mask (control bit 7) is set,
// raises the interrupt request once for the instruction.
//
// Numbers: the classes and their host forms are in fpu_number.h. The 8087 rules that the
// host's unit does not follow are applied here: under projective closure (control bit
// 12 clear, the state after FINIT) infinity is unsigned, so adding or subtracting two
// infinities is invalid whatever their signs, the square root of infinity is invalid,
// and an infinity compares equal to an infinity and unordered (invalid) with anything
// else; an unnormal divisor, and an unnormal operand of FSQRT, FPREM's divisor or a
// transcendental instruction, is invalid; other unnormal operands are normalized first
// (where the 8087 would carry the unnormal into its result, this gives the normalized,
// more precise, one). A denormal divisor and a denormal operand of FSQRT or FPREM's
// divisor are refused as unnormals, after the denormal exception. A denormal result
// sets the underflow flag under a masked underflow even when it is exact.
#include "machine/fpu.h"

#include <optional>
#include <utility>

#include "machine/fpu_decode.h"
#include "machine/fpu_number.h"
#include "machine/machine.h"

namespace machine {

using fpu_host::Extended;
using fpu_host::Format;
using fpu_host::Operation;
using fpu_host::StackOperation;
using fpu_number::Class;
using fpu_number::class_of;
using fpu_number::host_form;

namespace {

constexpr std::uint16_t kInvalid = fpu_host::kInvalid;
constexpr std::uint16_t kExceptions = fpu_host::kExceptions;
constexpr std::uint16_t kConditions = fpu_host::kConditions;  // C0 to C3
// What a compare sets: C1 stays as it was.
constexpr std::uint16_t kCompareConditions = fpu_host::kC0 | fpu_host::kC2 | fpu_host::kC3;
// Detected before any result exists: when unmasked, the instruction does nothing.
constexpr std::uint16_t kBeforeResult =
    fpu_host::kInvalid | fpu_host::kDenormal | fpu_host::kZeroDivide;

constexpr std::uint16_t kInterruptRequest = 0x0080;  // status word
constexpr std::uint16_t kBusy = 0x8000;              // status word
constexpr std::uint16_t kInterruptMask = 0x0080;     // control word, IEM
constexpr std::uint16_t kAffine = 0x1000;            // control word, infinity control
constexpr std::uint16_t kTopShift = 11;
constexpr std::uint16_t kTopBits = 0x3800;
constexpr std::uint16_t kPrecisionAndRounding = 0x0F00;

constexpr Extended kIndefinite{0xC000'0000'0000'0000, 0xFFFF};  // the QNaN indefinite
constexpr Extended kZero{0, 0};

// FLD1 FLDL2T FLDL2E FLDPI FLDLG2 FLDLN2 FLDZ, in encoding order: each constant's
// 64-bit significand rounded to nearest. The 8087 loads these same bits whatever the
// rounding control says.
constexpr Extended kConstants[7] = {
    {0x8000'0000'0000'0000, 0x3FFF},  // 1
    {0xD49A'784B'CD1B'8AFE, 0x4000},  // log2(10)
    {0xB8AA'3B29'5C17'F0BC, 0x3FFF},  // log2(e)
    {0xC90F'DAA2'2168'C235, 0x4000},  // pi
    {0x9A20'9A84'FBCF'F799, 0x3FFD},  // log10(2)
    {0xB172'17F7'D1CF'79AC, 0x3FFE},  // ln(2)
    {0, 0},                           // +0
};

// What a stack operation reads and leaves: ST alone, ST and ST(1) (both kept, or ST(1)
// replaced and ST popped), or ST with a second result pushed.
enum class Shape : std::uint8_t { kUnary, kKeep, kPop, kPush };

constexpr Shape shape_of(StackOperation operation) {
  switch (operation) {
    case StackOperation::kSquareRoot:
    case StackOperation::kRoundToInteger:
    case StackOperation::kTwoToXMinusOne:
      return Shape::kUnary;
    case StackOperation::kScale:
    case StackOperation::kPartialRemainder:
      return Shape::kKeep;
    case StackOperation::kYLog2X:
    case StackOperation::kYLog2XPlusOne:
    case StackOperation::kArctangent:
      return Shape::kPop;
    case StackOperation::kTangent:
    case StackOperation::kExtract:
      break;
  }
  return Shape::kPush;
}

}  // namespace

// A memory operand: bytes read and written one by one, the offset wrapping inside the
// segment. `at` is a byte offset into the operand (the parts of an environment).
class FpuOperand {
 public:
  FpuOperand(std::span<std::uint8_t> memory, std::uint16_t segment, std::uint16_t offset)
      : memory_(memory), segment_(segment), offset_(offset) {}

  fpu_host::Bytes read(Format format, unsigned at = 0) const {
    fpu_host::Bytes bytes{};
    for (unsigned k = 0; k < fpu_host::size_of(format); ++k) bytes[k] = memory_[address(at + k)];
    return bytes;
  }

  void write(Format format, const fpu_host::Bytes& bytes, unsigned at = 0) const {
    for (unsigned k = 0; k < fpu_host::size_of(format); ++k) memory_[address(at + k)] = bytes[k];
  }

  std::uint16_t read_word(unsigned at = 0) const {
    return static_cast<std::uint16_t>(memory_[address(at)] | (memory_[address(at + 1)] << 8));
  }

  void write_word(std::uint16_t value, unsigned at = 0) const {
    memory_[address(at)] = static_cast<std::uint8_t>(value);
    memory_[address(at + 1)] = static_cast<std::uint8_t>(value >> 8);
  }

  std::uint32_t address(unsigned at = 0) const {
    return physical(segment_, static_cast<std::uint16_t>(offset_ + at));
  }

 private:
  std::span<std::uint8_t> memory_;
  std::uint16_t segment_;
  std::uint16_t offset_;
};

namespace {

using fpu_decode::Action;
using fpu_decode::Arithmetic;
using fpu_decode::decode;
using fpu_decode::is_control;
using Instruction = FpuInstruction;

// 00 valid, 01 zero, 10 special (NaN, infinity, denormal, unnormal), 11 empty.
unsigned tag_of(const Extended& value) {
  switch (class_of(value)) {
    case Class::kNormal:
      return 0;
    case Class::kZero:
      return 1;
    default:
      return 2;
  }
}

// FXAM's C3 C2 C0 for each class; C1 is the sign.
std::uint16_t examined(Class c) {
  using fpu_host::kC0, fpu_host::kC2, fpu_host::kC3;
  switch (c) {
    case Class::kUnnormal:
      return 0;
    case Class::kNan:
      return kC0;
    case Class::kNormal:
      return kC2;
    case Class::kInfinity:
      return kC2 | kC0;
    case Class::kZero:
      return kC3;
    case Class::kDenormal:
      break;
  }
  return kC3 | kC2;
}

constexpr std::uint16_t kEmptyExamined = fpu_host::kC3 | fpu_host::kC0;

bool is_infinity(const Extended& x) {
  return class_of(x) == Class::kInfinity;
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
                  std::uint16_t offset, std::span<std::uint8_t> memory,
                  std::uint32_t instruction_address) {
  const std::optional<Instruction> instruction = decode(opcode, modrm);
  if (!instruction) return false;
  const Operand operand(memory, segment, offset);
  note_pointers(*instruction, operand, opcode, modrm, instruction_address);
  run(*instruction, operand);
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

void Fpu::note_pointers(const Instruction& instruction, const Operand& operand, std::uint8_t opcode,
                        std::uint8_t modrm, std::uint32_t instruction_address) {
  if (is_control(instruction.action)) return;
  instruction_pointer_ = instruction_address & (kMemorySize - 1);
  last_opcode_ = static_cast<std::uint16_t>(((opcode & 7) << 8) | modrm);
  if (instruction.from_memory) operand_pointer_ = operand.address();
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
    case Action::kStoreEnvironment:
      // Then every exception is masked, so that a handler that saved the environment
      // is not interrupted itself.
      store_environment(operand, 0);
      control_ |= kExceptions;
      break;
    case Action::kLoadEnvironment:
      load_environment(operand, 0);
      break;
    case Action::kSave:
      save(operand);
      break;
    case Action::kRestore:
      restore(operand);
      break;
    case Action::kEnableInterrupts:
      set_interrupt_mask(false);
      break;
    case Action::kDisableInterrupts:
      set_interrupt_mask(true);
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
    case Action::kExamine:
      examine();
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
    case Action::kLoadConstant:
      load_constant(instruction);
      break;
    case Action::kStackOperation:
      stack_operation(instruction);
      break;
    case Action::kFree:
      st(instruction.index).empty = true;
      break;
    case Action::kIncrementTop:
      set_top(top() + 1);
      break;
    case Action::kDecrementTop:
      set_top(top() + 7);
      break;
    case Action::kNop:
      break;
  }
}

// The instruction's source: its memory operand, converted with the exceptions that
// raised, or ST(i) in its host form.
fpu_host::Outcome<Extended> Fpu::source(const Instruction& instruction, const Operand& operand) {
  if (instruction.from_memory) {
    return fpu_host::load(instruction.format, operand.read(instruction.format), host_control());
  }
  return {host_form(st(instruction.index).value), 0};
}

void Fpu::load(const Instruction& instruction, const Operand& operand) {
  if (!instruction.from_memory) {
    // FLD ST(i) copies the register's bits.
    if (st(instruction.index).empty) return push(kIndefinite, kInvalid);
    return push(st(instruction.index).value, 0);
  }
  const auto loaded = source(instruction, operand);
  push(loaded.value, loaded.status);
}

void Fpu::store(const Instruction& instruction, const Operand& operand) {
  std::uint16_t exceptions = st(0).empty ? kInvalid : 0;
  const Extended value = st(0).empty ? kIndefinite : st(0).value;
  if (instruction.from_memory) {
    // An extended real is stored bit for bit; a conversion starts from the host form.
    const auto stored = fpu_host::store(
        instruction.format, instruction.format == Format::kExtended ? value : host_form(value),
        host_control());
    exceptions |= stored.status | tiny_in_memory(instruction.format, stored.value);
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
    const Arithmetic a = instruction.arithmetic;
    const Extended st0 = host_form(st(0).value);
    const Extended& x = a.reversed ? other.value : st0;
    const Extended& y = a.reversed ? st0 : other.value;
    // Only a register can hold an unnormal; the divisor's class before normalizing.
    const Extended& divisor = a.reversed                ? st(0).value
                              : instruction.from_memory ? other.value
                                                        : st(instruction.index).value;
    const bool additive = a.operation == Operation::kAdd || a.operation == Operation::kSubtract;
    const std::uint16_t refused =
        a.operation == Operation::kDivide ? refused_operand(divisor, true) : 0;
    if (refused != 0) {
      result = {kIndefinite, static_cast<std::uint16_t>(refused | other.status)};
    } else if (additive && projective() && is_infinity(x) && is_infinity(y)) {
      result = {kIndefinite, static_cast<std::uint16_t>(kInvalid | other.status)};
    } else {
      result = fpu_host::compute(a.operation, x, y, host_control());
      result.status |= other.status | tiny(result.value);
    }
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
  std::uint16_t outcome = kInvalid | kCompareConditions;  // unordered
  if (!stack_fault) {
    const auto other = test ? fpu_host::Outcome<Extended>{kZero, 0} : source(instruction, operand);
    const Extended x = host_form(st(0).value);
    if (projective() && (is_infinity(x) || is_infinity(other.value)) &&
        class_of(x) != Class::kNan && class_of(other.value) != Class::kNan) {
      // The unsigned infinity equals itself and has no order against anything else.
      outcome = is_infinity(x) && is_infinity(other.value) ? fpu_host::kC3
                                                           : kInvalid | kCompareConditions;
      outcome |= other.status;
    } else {
      outcome = fpu_host::compare(x, other.value, host_control()) | other.status;
    }
  }
  const std::uint16_t exceptions = outcome & kExceptions;
  if (unmasked(exceptions & kBeforeResult)) return raise(exceptions & kBeforeResult);
  status_ =
      static_cast<std::uint16_t>((status_ & ~kCompareConditions) | (outcome & kCompareConditions));
  pop(instruction.pops);
  raise(exceptions);
}

void Fpu::examine() {
  const Register& r = st(0);
  std::uint16_t conditions = r.empty ? kEmptyExamined : examined(class_of(r.value));
  if (fpu_number::negative(r.value)) conditions |= fpu_host::kC1;
  status_ = static_cast<std::uint16_t>((status_ & ~kConditions) | conditions);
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

void Fpu::load_constant(const Instruction& instruction) {
  push(kConstants[instruction.index], 0);
}

// The 8087's rules for these operations before the host computes them; the 80387
// (whose results the host's unit gives) defines the operations on wider ranges than the
// 8087 does: FPTAN for |ST| < 2^63 against 0 <= ST <= pi/4, F2XM1 for -1 <= ST <= 1
// against 0 <= ST <= 0.5, FPATAN for any two operands against 0 <= ST(1) < ST, FYL2X for
// any ST >= 0, FYL2XP1 for |ST| < 1 - sqrt(2)/2 on both, FSCALE for any ST(1) against
// |ST(1)| < 2^15 and integral. Outside the 8087's ranges its results are undefined, and
// those operations give the 80387's. Inside them the host's results are within one
// unit in the last place at extended precision.
void Fpu::stack_operation(const Instruction& instruction) {
  const StackOperation operation = instruction.operation;
  const Shape shape = shape_of(operation);
  const bool binary = shape == Shape::kKeep || shape == Shape::kPop;
  fpu_host::StackResult result{kIndefinite, kIndefinite, kInvalid};
  const bool stack_fault =
      st(0).empty || (binary && st(1).empty) || (shape == Shape::kPush && !st(7).empty);
  bool done = false;  // the 80387 leaves a tangent out of range undone, with C2 set
  if (!stack_fault) {
    const Extended& raw0 = st(0).value;
    const Extended& raw1 = st(1).value;
    const Extended x = host_form(raw0);
    const Extended y = binary ? host_form(raw1) : kZero;
    const bool transcendental =
        operation == StackOperation::kTwoToXMinusOne || operation == StackOperation::kYLog2X ||
        operation == StackOperation::kYLog2XPlusOne || operation == StackOperation::kTangent ||
        operation == StackOperation::kArctangent;
    std::uint16_t refused = 0;
    if (transcendental) {
      refused = refused_operand(raw0, false) | (binary ? refused_operand(raw1, false) : 0);
    } else if (operation == StackOperation::kSquareRoot) {
      refused = refused_operand(raw0, true);
    } else if (operation == StackOperation::kPartialRemainder) {
      refused = refused_operand(raw1, true);
    }
    const unsigned exponent = x.sign_exponent & fpu_number::kExponentBits;
    if (refused != 0) {
      result = {kIndefinite, kIndefinite, refused};
    } else if (operation == StackOperation::kSquareRoot && projective() && is_infinity(x)) {
      result = {kIndefinite, kIndefinite, kInvalid};
    } else if (operation == StackOperation::kExtract && class_of(x) == Class::kZero) {
      // The 8087 splits a zero into two zeros of its sign, with no exception.
      result = {x, x, 0};
    } else if (operation == StackOperation::kTangent && class_of(x) == Class::kNormal &&
               exponent >= 0x3FFF + 63) {
      status_ |= fpu_host::kC2;
      done = true;
    } else {
      result = fpu_host::stack_operation(operation, x, y, host_control());
      if (shape != Shape::kPush) result.status |= tiny(result.top);
    }
  }
  if (done) return;
  if (unmasked(result.status & kBeforeResult)) return raise(result.status & kBeforeResult);
  switch (shape) {
    case Shape::kUnary:
      st(0) = Register{result.top, false};
      break;
    case Shape::kKeep:
      st(0) = Register{result.top, false};
      if (operation == StackOperation::kPartialRemainder) {
        // Only a complete reduction to a remainder gives quotient bits; an incomplete one
        // (C2) or a NaN leaves C0, C1 and C3 as they were, as the x87 does. The host's
        // bits there are what its own last operation left, for another machine perhaps.
        const bool quotient =
            (result.status & fpu_host::kC2) == 0 && class_of(result.top) != Class::kNan;
        const std::uint16_t given = quotient ? kConditions : fpu_host::kC2;
        status_ = static_cast<std::uint16_t>((status_ & ~given) | (result.status & given));
      }
      break;
    case Shape::kPop:
      st(1) = Register{result.top, false};
      pop(1);
      break;
    case Shape::kPush:
      if (operation == StackOperation::kTangent)
        status_ &= static_cast<std::uint16_t>(~fpu_host::kC2);
      st(0) = Register{result.below, false};
      set_top(top() + 7);
      st(0) = Register{result.top, false};
      break;
  }
  raise(result.status);
}

void Fpu::load_control(const Operand& operand) {
  control_ = operand.read_word();
  // Unmasking an exception whose flag is already set requests the interrupt now.
  if (unmasked(status_ & kExceptions)) request_interrupt();
}

// FENI and FDISI. Enabling, with a request pending in the status word, lets it out.
void Fpu::set_interrupt_mask(bool masked) {
  const bool was_masked = (control_ & kInterruptMask) != 0;
  if (masked) {
    control_ |= kInterruptMask;
    return;
  }
  control_ &= static_cast<std::uint16_t>(~kInterruptMask);
  if (was_masked && (status_ & kInterruptRequest) != 0) interrupt_request_ = true;
}

// The 14-byte environment, at `at` in the operand:
//   +0 control word   +2 status word   +4 tag word
//   +6 instruction address bits 15-0
//   +8 instruction address bits 19-16 in bits 15-12, bit 11 zero, the opcode in 10-0
//   +10 operand address bits 15-0
//   +12 operand address bits 19-16 in bits 15-12, the rest zero
void Fpu::store_environment(const Operand& operand, unsigned at) const {
  operand.write_word(control_, at + 0);
  operand.write_word(status_, at + 2);
  operand.write_word(tag_word(), at + 4);
  operand.write_word(static_cast<std::uint16_t>(instruction_pointer_), at + 6);
  operand.write_word(
      static_cast<std::uint16_t>(((instruction_pointer_ >> 16) << 12) | (last_opcode_ & 0x7FF)),
      at + 8);
  operand.write_word(static_cast<std::uint16_t>(operand_pointer_), at + 10);
  operand.write_word(static_cast<std::uint16_t>((operand_pointer_ >> 16) << 12), at + 12);
}

// A register whose tag says empty becomes empty; any other tag leaves the register's
// contents to speak for it.
void Fpu::load_environment(const Operand& operand, unsigned at) {
  control_ = operand.read_word(at + 0);
  status_ = operand.read_word(at + 2);
  const std::uint16_t tags = operand.read_word(at + 4);
  for (unsigned p = 0; p < 8; ++p) registers_[p].empty = ((tags >> (2 * p)) & 3) == 3;
  const std::uint32_t high_ip = operand.read_word(at + 8);
  const std::uint32_t high_operand = operand.read_word(at + 12);
  instruction_pointer_ = operand.read_word(at + 6) | ((high_ip >> 12) << 16);
  last_opcode_ = static_cast<std::uint16_t>(high_ip & 0x7FF);
  operand_pointer_ = operand.read_word(at + 10) | ((high_operand >> 12) << 16);
  if (unmasked(status_ & kExceptions)) request_interrupt();
}

// The 94-byte state: the environment, then ST(0) to ST(7) as extended reals. FSAVE
// then initializes the unit as FNINIT does.
constexpr unsigned kEnvironmentSize = 14;

void Fpu::save(const Operand& operand) {
  store_environment(operand, 0);
  for (unsigned i = 0; i < 8; ++i) {
    operand.write(Format::kExtended, fpu_host::store(Format::kExtended, st(i).value, 0).value,
                  kEnvironmentSize + 10 * i);
  }
  reset();
}

void Fpu::restore(const Operand& operand) {
  const std::uint16_t status = operand.read_word(2);
  for (unsigned i = 0; i < 8; ++i) {
    const auto bytes = operand.read(Format::kExtended, kEnvironmentSize + 10 * i);
    registers_[((status >> kTopShift) + i) & 7].value =
        fpu_host::load(Format::kExtended, bytes, 0).value;
  }
  load_environment(operand, 0);
}

// An operand that the instruction refuses as an unnormal: an unnormal is invalid. A
// denormal, with `denormal_too`, is as well, after the denormal exception: the 8087's
// masked response to that takes it as an unnormal of the smallest exponent. A
// pseudo-denormal has its integer bit and is not refused.
std::uint16_t Fpu::refused_operand(const Extended& raw, bool denormal_too) const {
  switch (class_of(raw)) {
    case Class::kUnnormal:
      return kInvalid;
    case Class::kDenormal:
      if (!denormal_too || (raw.significand & fpu_number::kIntegerBit) != 0) return 0;
      return unmasked(fpu_host::kDenormal) ? fpu_host::kDenormal : fpu_host::kDenormal | kInvalid;
    default:
      return 0;
  }
}

// Under a masked underflow the 8087 flags every tiny (denormal) result, exact or not;
// the host flags only the inexact ones.
std::uint16_t Fpu::tiny(const Extended& result) const {
  const bool masked = (control_ & fpu_host::kUnderflow) != 0;
  return masked && class_of(result) == Class::kDenormal ? fpu_host::kUnderflow : 0;
}

std::uint16_t Fpu::tiny_in_memory(Format format, const fpu_host::Bytes& bytes) const {
  std::uint64_t bits = 0;
  for (unsigned k = 0; k < 8; ++k) bits |= std::uint64_t{bytes[k]} << (8 * k);
  bool denormal = false;
  if (format == Format::kSingle) denormal = (bits & 0x7F80'0000) == 0 && (bits & 0x007F'FFFF) != 0;
  if (format == Format::kDouble) {
    denormal = (bits & 0x7FF0'0000'0000'0000) == 0 && (bits & 0x000F'FFFF'FFFF'FFFF) != 0;
  }
  const bool masked = (control_ & fpu_host::kUnderflow) != 0;
  return masked && denormal ? fpu_host::kUnderflow : 0;
}

bool Fpu::projective() const {
  return (control_ & kAffine) == 0;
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
