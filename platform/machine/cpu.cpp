// The interpreter: prefixes, ModRM decoding, one case per opcode, and the run loop
// with its instruction-boundary checks (native traps, the NMI latch, single step).
#include "cpu.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "alu.h"
#include "decode_table.h"

namespace machine {
namespace {

using alu::Operand;

// Word registers in ModRM encoding order (AX CX DX BX SP BP SI DI) and segment
// registers in theirs (ES CS SS DS), as offsets into Registers.
constexpr std::size_t kWordRegister[8] = {
    offsetof(Registers, ax), offsetof(Registers, cx), offsetof(Registers, dx),
    offsetof(Registers, bx), offsetof(Registers, sp), offsetof(Registers, bp),
    offsetof(Registers, si), offsetof(Registers, di)};
constexpr std::size_t kSegmentRegister[4] = {
    offsetof(Registers, es), offsetof(Registers, cs), offsetof(Registers, ss),
    offsetof(Registers, ds)};

enum Segment : std::uint8_t { kEs = 0, kCs = 1, kSs = 2, kDs = 3, kNoOverride = 0xFF };

// The flags word as the 8086 stores it: bits 12-15 and bit 1 read as 1, 3 and 5 as 0.
constexpr std::uint16_t normalised_flags(std::uint16_t value) {
  return static_cast<std::uint16_t>((value & 0x0FD5) | 0xF002);
}

// An 8086 with 64 KB of nothing but prefixes would never finish its instruction; the
// model ends one after this many, leaving IP at the next prefix.
constexpr int kMaxPrefixes = 16;

}  // namespace

// One instruction in flight: the prefixes seen, the ModRM fields and the effective
// address, and the accessors that every opcode shares.
class Executor {
 public:
  explicit Executor(Cpu& cpu) : cpu_(cpu), r_(cpu.regs) {}

  Cpu::Outcome run(std::uint64_t rep_allowance, std::uint64_t& counted);

 private:
  // --- fetching --------------------------------------------------------------------
  std::uint8_t fetch8() { return cpu_.byte_at(physical(r_.cs, r_.ip++)); }
  std::uint16_t fetch16() {
    const std::uint16_t value = cpu_.read16(r_.cs, r_.ip);
    r_.ip = static_cast<std::uint16_t>(r_.ip + 2);
    return value;
  }

  // --- registers -------------------------------------------------------------------
  std::uint16_t& reg16(unsigned n) {
    return *reinterpret_cast<std::uint16_t*>(reinterpret_cast<char*>(&r_) + kWordRegister[n]);
  }
  // AL CL DL BL, then AH CH DH BH.
  std::uint8_t& reg8(unsigned n) {
    return *(reinterpret_cast<std::uint8_t*>(&r_) + kWordRegister[n & 3] + (n >> 2));
  }
  template <Operand T>
  T& reg(unsigned n) {
    if constexpr (sizeof(T) == 1) {
      return reg8(n);
    } else {
      return reg16(n);
    }
  }
  std::uint16_t& sreg(unsigned n) {
    return *reinterpret_cast<std::uint16_t*>(reinterpret_cast<char*>(&r_) +
                                             kSegmentRegister[n & 3]);
  }

  // --- memory by segment:offset ----------------------------------------------------
  template <Operand T>
  T read(std::uint16_t segment, std::uint16_t offset) const {
    if constexpr (sizeof(T) == 1) {
      return cpu_.byte_at(physical(segment, offset));
    } else {
      return cpu_.read16(segment, offset);
    }
  }
  template <Operand T>
  void write(std::uint16_t segment, std::uint16_t offset, T value) {
    if constexpr (sizeof(T) == 1) {
      cpu_.byte_at(physical(segment, offset)) = value;
    } else {
      cpu_.write16(segment, offset, value);
    }
  }
  // The segment of a data reference: the override if there is one, else the default.
  std::uint16_t data_segment(Segment default_segment) {
    return sreg(override_ == kNoOverride ? unsigned{default_segment} : unsigned{override_});
  }

  // --- stack -----------------------------------------------------------------------
  void push(std::uint16_t value) {
    r_.sp = static_cast<std::uint16_t>(r_.sp - 2);
    cpu_.write16(r_.ss, r_.sp, value);
  }
  std::uint16_t pop() {
    const std::uint16_t value = cpu_.read16(r_.ss, r_.sp);
    r_.sp = static_cast<std::uint16_t>(r_.sp + 2);
    return value;
  }

  // --- ModRM -----------------------------------------------------------------------
  void decode_modrm() {
    const std::uint8_t modrm = fetch8();
    modrm_ = modrm;
    mod_ = modrm >> 6;
    reg_ = (modrm >> 3) & 7;
    rm_ = modrm & 7;
    if (mod_ == 3) return;
    std::uint16_t offset = 0;
    Segment segment = kDs;
    switch (rm_) {
      case 0: offset = static_cast<std::uint16_t>(r_.bx + r_.si); break;
      case 1: offset = static_cast<std::uint16_t>(r_.bx + r_.di); break;
      case 2: offset = static_cast<std::uint16_t>(r_.bp + r_.si); segment = kSs; break;
      case 3: offset = static_cast<std::uint16_t>(r_.bp + r_.di); segment = kSs; break;
      case 4: offset = r_.si; break;
      case 5: offset = r_.di; break;
      case 6:
        if (mod_ == 0) {
          offset = fetch16();
        } else {
          offset = r_.bp;
          segment = kSs;
        }
        break;
      case 7: offset = r_.bx; break;
    }
    if (mod_ == 1) {
      offset = static_cast<std::uint16_t>(offset + static_cast<std::int8_t>(fetch8()));
    } else if (mod_ == 2) {
      offset = static_cast<std::uint16_t>(offset + fetch16());
    }
    ea_offset_ = offset;
    ea_segment_ = data_segment(segment);
  }
  template <Operand T>
  T read_rm() {
    if (mod_ == 3) return reg<T>(rm_);
    return read<T>(ea_segment_, ea_offset_);
  }
  template <Operand T>
  void write_rm(T value) {
    if (mod_ == 3) {
      reg<T>(rm_) = value;
    } else {
      write<T>(ea_segment_, ea_offset_, value);
    }
  }
  template <Operand T>
  T fetch_immediate() {
    if constexpr (sizeof(T) == 1) {
      return fetch8();
    } else {
      return fetch16();
    }
  }

  // --- flags -----------------------------------------------------------------------
  bool flag_set(std::uint16_t mask) const { return (r_.flags & mask) != 0; }
  void set_flag(std::uint16_t mask, bool on) {
    r_.flags = static_cast<std::uint16_t>(on ? (r_.flags | mask) : (r_.flags & ~mask));
  }
  // The sixteen conditions of Jcc, by the low four bits of the opcode.
  bool condition(unsigned code) const {
    const bool cf = flag_set(flag::kCarry), zf = flag_set(flag::kZero);
    const bool sf = flag_set(flag::kSign), of = flag_set(flag::kOverflow);
    bool result = false;
    switch (code >> 1) {
      case 0: result = of; break;
      case 1: result = cf; break;
      case 2: result = zf; break;
      case 3: result = cf || zf; break;
      case 4: result = sf; break;
      case 5: result = flag_set(flag::kParity); break;
      case 6: result = sf != of; break;
      case 7: result = zf || (sf != of); break;
    }
    return (code & 1) ? !result : result;
  }

  // --- instruction groups ----------------------------------------------------------
  void jump_relative(std::int16_t displacement) {
    r_.ip = static_cast<std::uint16_t>(r_.ip + displacement);
  }
  void far_jump(std::uint16_t segment, std::uint16_t offset) {
    r_.cs = segment;
    r_.ip = offset;
  }
  void far_call(std::uint16_t segment, std::uint16_t offset) {
    push(r_.cs);
    push(r_.ip);
    far_jump(segment, offset);
  }
  void load_segment(unsigned n, std::uint16_t value) {
    sreg(n) = value;
    cpu_.events_ |= Cpu::kInhibitEvent;
  }

  // 00h-3Fh with low bits 0-5: the eight ALU operations in their six operand forms.
  template <Operand T>
  void arith_modrm(alu::Op op, bool to_register) {
    decode_modrm();
    const T rm = read_rm<T>();
    T& reg = this->reg<T>(reg_);
    if (to_register) {
      const T result = alu::arith<T>(op, reg, rm, r_.flags);
      if (op != alu::Op::kCmp) reg = result;
    } else {
      const T result = alu::arith<T>(op, rm, reg, r_.flags);
      if (op != alu::Op::kCmp) write_rm<T>(result);
    }
  }
  template <Operand T>
  void arith_accumulator(alu::Op op) {
    const T immediate = fetch_immediate<T>();
    T& accumulator = reg<T>(0);
    const T result = alu::arith<T>(op, accumulator, immediate, r_.flags);
    if (op != alu::Op::kCmp) accumulator = result;
  }
  // 80h-83h.
  template <Operand T>
  void group1(bool sign_extended_byte) {
    decode_modrm();
    const T rm = read_rm<T>();
    T immediate;
    if constexpr (sizeof(T) == 2) {
      immediate = sign_extended_byte
                      ? static_cast<std::uint16_t>(static_cast<std::int8_t>(fetch8()))
                      : fetch16();
    } else {
      immediate = fetch8();
    }
    const auto op = static_cast<alu::Op>(reg_);
    const T result = alu::arith<T>(op, rm, immediate, r_.flags);
    if (op != alu::Op::kCmp) write_rm<T>(result);
  }
  template <Operand T>
  void shift_group(bool by_cl) {
    decode_modrm();
    const unsigned count = by_cl ? (r_.cx & 0xFF) : 1;
    write_rm<T>(alu::shift<T>(static_cast<alu::Shift>(reg_), read_rm<T>(), count, r_.flags));
  }
  // F6h/F7h. Returns false when a divide error was raised.
  template <Operand T>
  void group3();
  template <Operand T>
  void multiply(bool is_signed);
  template <Operand T>
  void divide(bool is_signed);
  void divide_error() { cpu_.interrupt(0); }
  // FEh/FFh: INC, DEC, and for words the indirect calls, jumps and PUSH. The 8086 also
  // runs reg fields 2-7 under FEh, with a byte operand read in place of the word.
  template <Operand T>
  void group5();

  // A4h-A7h and AAh-AFh, with or without a repeat prefix.
  template <Operand T>
  void string_instruction(std::uint8_t opcode, std::uint64_t rep_allowance,
                          std::uint64_t& counted);
  template <Operand T>
  bool string_element(std::uint8_t opcode);  // true when it compared (CMPS/SCAS)

  void decimal_adjust(bool subtract);
  void ascii_adjust(bool subtract);

  Cpu::Outcome escape(std::uint8_t opcode);

  Cpu& cpu_;
  Registers& r_;
  std::uint16_t start_ip_ = 0;
  std::uint8_t override_ = kNoOverride;
  std::uint8_t rep_ = 0;  // 0, F2h (REPNE) or F3h (REP/REPE)
  std::uint8_t modrm_ = 0, mod_ = 0, reg_ = 0, rm_ = 0;
  std::uint16_t ea_segment_ = 0, ea_offset_ = 0;
};

template <Operand T>
void Executor::multiply(bool is_signed) {
  constexpr unsigned kBits = alu::kBits<T>;
  const T source = read_rm<T>();
  const T accumulator = reg<T>(0);
  std::uint32_t product;
  bool high_significant;
  if (is_signed) {
    using S = std::make_signed_t<T>;
    std::int32_t value = std::int32_t{static_cast<S>(accumulator)} * static_cast<S>(source);
    // A repeat prefix makes the 8086's microcode negate the product.
    if (rep_) value = -value;
    product = static_cast<std::uint32_t>(value);
    high_significant = value != static_cast<S>(value);
  } else {
    product = std::uint32_t{accumulator} * source;
    high_significant = (product >> kBits) != 0;
  }
  if constexpr (sizeof(T) == 1) {
    r_.ax = static_cast<std::uint16_t>(product);
  } else {
    r_.ax = static_cast<std::uint16_t>(product);
    r_.dx = static_cast<std::uint16_t>(product >> 16);
  }
  std::uint16_t out = alu::sign_zero_parity<T>(static_cast<T>(product >> kBits));
  if (high_significant) out |= flag::kCarry | flag::kOverflow;
  alu::set_status(r_.flags, alu::kStatusFlags, out);
}

template <Operand T>
void Executor::divide(bool is_signed) {
  constexpr unsigned kBits = alu::kBits<T>;
  const T divisor = read_rm<T>();
  std::uint32_t dividend;
  if constexpr (sizeof(T) == 1) {
    dividend = r_.ax;
  } else {
    dividend = (std::uint32_t{r_.dx} << 16) | r_.ax;
  }
  if (divisor == 0) return divide_error();
  std::uint32_t quotient, remainder;
  if (is_signed) {
    using S = std::make_signed_t<T>;
    using Wide = std::conditional_t<sizeof(T) == 1, std::int16_t, std::int32_t>;
    const std::int32_t n = static_cast<Wide>(dividend);
    const std::int32_t d = static_cast<S>(divisor);
    std::int32_t q = n / d;
    const std::int32_t rem = n % d;
    // The 8086 refuses the most negative quotient as well as those out of range.
    constexpr std::int32_t kLimit = (1 << (kBits - 1)) - 1;
    if (q > kLimit || q < -kLimit) return divide_error();
    if (rep_) q = -q;  // the repeat prefix negates the quotient, as with IMUL
    quotient = static_cast<std::uint32_t>(q);
    remainder = static_cast<std::uint32_t>(rem);
  } else {
    quotient = dividend / divisor;
    remainder = dividend % divisor;
    if (quotient >> kBits) return divide_error();
  }
  if constexpr (sizeof(T) == 1) {
    r_.ax = static_cast<std::uint16_t>((quotient & 0xFF) | (remainder & 0xFF) << 8);
  } else {
    r_.ax = static_cast<std::uint16_t>(quotient);
    r_.dx = static_cast<std::uint16_t>(remainder);
  }
}

template <Operand T>
void Executor::group3() {
  decode_modrm();
  switch (reg_) {
    case 0:
    case 1:
      alu::logic_result<T>(static_cast<T>(read_rm<T>() & fetch_immediate<T>()), r_.flags);
      break;
    case 2: write_rm<T>(static_cast<T>(~read_rm<T>())); break;
    case 3: write_rm<T>(alu::sub<T>(0, read_rm<T>(), 0, r_.flags)); break;
    case 4: multiply<T>(false); break;
    case 5: multiply<T>(true); break;
    case 6: divide<T>(false); break;
    case 7: divide<T>(true); break;
  }
}

template <Operand T>
void Executor::group5() {
  decode_modrm();
  switch (reg_) {
    case 0: write_rm<T>(alu::inc<T>(read_rm<T>(), r_.flags)); break;
    case 1: write_rm<T>(alu::dec<T>(read_rm<T>(), r_.flags)); break;
    case 2: {
      const std::uint16_t target = read_rm<T>();
      push(r_.ip);
      r_.ip = target;
      break;
    }
    case 3: {
      const std::uint16_t offset = read_rm<T>();
      const std::uint16_t segment = read<T>(ea_segment_, static_cast<std::uint16_t>(ea_offset_ + 2));
      far_call(segment, offset);
      break;
    }
    case 4: r_.ip = read_rm<T>(); break;
    case 5: {
      const std::uint16_t offset = read_rm<T>();
      const std::uint16_t segment = read<T>(ea_segment_, static_cast<std::uint16_t>(ea_offset_ + 2));
      far_jump(segment, offset);
      break;
    }
    case 6:
    case 7: {
      // PUSH SP pushes the value SP has after the decrement, as PUSH SP does.
      r_.sp = static_cast<std::uint16_t>(r_.sp - 2);
      const std::uint16_t value = read_rm<T>();
      cpu_.write16(r_.ss, r_.sp, value);
      break;
    }
  }
}

template <Operand T>
bool Executor::string_element(std::uint8_t opcode) {
  const std::uint16_t step = flag_set(flag::kDirection)
                                 ? static_cast<std::uint16_t>(-static_cast<int>(sizeof(T)))
                                 : static_cast<std::uint16_t>(sizeof(T));
  switch (opcode & ~1) {
    case 0xA4:  // MOVS
      write<T>(r_.es, r_.di, read<T>(data_segment(kDs), r_.si));
      r_.si = static_cast<std::uint16_t>(r_.si + step);
      r_.di = static_cast<std::uint16_t>(r_.di + step);
      return false;
    case 0xA6:  // CMPS
      alu::sub<T>(read<T>(data_segment(kDs), r_.si), read<T>(r_.es, r_.di), 0, r_.flags);
      r_.si = static_cast<std::uint16_t>(r_.si + step);
      r_.di = static_cast<std::uint16_t>(r_.di + step);
      return true;
    case 0xAA:  // STOS
      write<T>(r_.es, r_.di, reg<T>(0));
      r_.di = static_cast<std::uint16_t>(r_.di + step);
      return false;
    case 0xAC:  // LODS
      reg<T>(0) = read<T>(data_segment(kDs), r_.si);
      r_.si = static_cast<std::uint16_t>(r_.si + step);
      return false;
    default:  // AEh: SCAS
      alu::sub<T>(reg<T>(0), read<T>(r_.es, r_.di), 0, r_.flags);
      r_.di = static_cast<std::uint16_t>(r_.di + step);
      return true;
  }
}

// Under a repeat prefix the 8086 runs the element while CX is not zero, and for CMPS
// and SCAS stops early on ZF (REPE while equal, REPNE while not). Each element counts
// as one instruction; when the allowance of this run is used up between elements, IP
// goes back to the first prefix, so that the rest runs when the machine resumes.
template <Operand T>
void Executor::string_instruction(std::uint8_t opcode, std::uint64_t rep_allowance,
                                  std::uint64_t& counted) {
  if (!rep_) {
    string_element<T>(opcode);
    return;
  }
  std::uint64_t iterations = 0;
  while (r_.cx != 0) {
    const bool compared = string_element<T>(opcode);
    --r_.cx;
    ++iterations;
    if (compared && flag_set(flag::kZero) != (rep_ == 0xF3)) break;
    if (r_.cx != 0 && iterations >= rep_allowance) {
      r_.ip = start_ip_;
      break;
    }
  }
  counted = std::max<std::uint64_t>(iterations, 1);
}

void Executor::decimal_adjust(bool subtract) {
  const std::uint8_t old_al = reg8(0);
  const bool old_carry = flag_set(flag::kCarry);
  std::uint8_t al = old_al;
  bool auxiliary = false, carry = false;
  if ((al & 0x0F) > 9 || flag_set(flag::kAuxiliary)) {
    al = static_cast<std::uint8_t>(subtract ? al - 6 : al + 6);
    auxiliary = true;
  }
  // With AF set the 8086 compares the high digit against 9Fh, not 99h.
  const std::uint8_t high_limit = flag_set(flag::kAuxiliary) ? 0x9F : 0x99;
  if (old_al > high_limit || old_carry) {
    al = static_cast<std::uint8_t>(subtract ? al - 0x60 : al + 0x60);
    carry = true;
  }
  reg8(0) = al;
  std::uint16_t out = alu::sign_zero_parity<std::uint8_t>(al);
  if (auxiliary) out |= flag::kAuxiliary;
  if (carry) out |= flag::kCarry;
  alu::set_status(r_.flags, alu::kStatusFlags, out);
}

// AAA and AAS: the 8086 adjusts AL alone (not AX) and then carries into AH.
void Executor::ascii_adjust(bool subtract) {
  std::uint8_t al = reg8(0);
  const bool adjust = (al & 0x0F) > 9 || flag_set(flag::kAuxiliary);
  if (adjust) {
    al = static_cast<std::uint8_t>(subtract ? al - 6 : al + 6);
    reg8(4) = static_cast<std::uint8_t>(subtract ? reg8(4) - 1 : reg8(4) + 1);
  }
  reg8(0) = al & 0x0F;
  std::uint16_t out = alu::sign_zero_parity<std::uint8_t>(reg8(0));
  if (adjust) out |= flag::kAuxiliary | flag::kCarry;
  alu::set_status(r_.flags, alu::kStatusFlags, out);
}

Cpu::Outcome Executor::escape(std::uint8_t opcode) {
  decode_modrm();
  const std::uint16_t segment = mod_ == 3 ? 0 : ea_segment_;
  const std::uint16_t offset = mod_ == 3 ? 0 : ea_offset_;
  if (!cpu_.fpu.execute(opcode, modrm_, segment, offset,
                        std::span<std::uint8_t>(cpu_.memory, kMemorySize))) {
    return Cpu::Outcome::kUnsupported;
  }
  if (cpu_.fpu.take_interrupt_request()) cpu_.raise_nmi();
  return Cpu::Outcome::kContinue;
}

// clang-format off
#define CASE4(n) case (n): case (n) + 1: case (n) + 2: case (n) + 3
#define CASE8(n) CASE4(n): CASE4((n) + 4)
#define ALU_ROW(n) case (n): case (n) + 1: case (n) + 2: case (n) + 3: case (n) + 4: case (n) + 5
// clang-format on

Cpu::Outcome Executor::run(std::uint64_t rep_allowance, std::uint64_t& counted) {
  start_ip_ = r_.ip;
  std::uint8_t opcode;
  for (int prefixes = 0;; ++prefixes) {
    opcode = fetch8();
    if (decode::kRows[opcode].form != decode::Form::kPrefix) break;
    if (prefixes == kMaxPrefixes) {
      r_.ip = static_cast<std::uint16_t>(r_.ip - 1);
      return Cpu::Outcome::kContinue;
    }
    if (opcode >= 0xF2) {
      rep_ = opcode;
    } else if (opcode < 0x40) {
      override_ = (opcode >> 3) & 3;
    }  // F0h, F1h: LOCK has no effect on a single-processor bus
  }

  switch (opcode) {
    ALU_ROW(0x00): ALU_ROW(0x08): ALU_ROW(0x10): ALU_ROW(0x18):
    ALU_ROW(0x20): ALU_ROW(0x28): ALU_ROW(0x30): ALU_ROW(0x38): {
      const auto op = static_cast<alu::Op>(opcode >> 3);
      switch (opcode & 7) {
        case 0: arith_modrm<std::uint8_t>(op, false); break;
        case 1: arith_modrm<std::uint16_t>(op, false); break;
        case 2: arith_modrm<std::uint8_t>(op, true); break;
        case 3: arith_modrm<std::uint16_t>(op, true); break;
        case 4: arith_accumulator<std::uint8_t>(op); break;
        default: arith_accumulator<std::uint16_t>(op); break;
      }
      break;
    }
    case 0x06: case 0x0E: case 0x16: case 0x1E:  // PUSH sreg
      push(sreg(opcode >> 3));
      break;
    case 0x07: case 0x0F: case 0x17: case 0x1F:  // POP sreg, POP CS included
      load_segment(opcode >> 3, pop());
      break;
    case 0x27: decimal_adjust(false); break;
    case 0x2F: decimal_adjust(true); break;
    case 0x37: ascii_adjust(false); break;
    case 0x3F: ascii_adjust(true); break;
    CASE8(0x40): reg16(opcode & 7) = alu::inc<std::uint16_t>(reg16(opcode & 7), r_.flags); break;
    CASE8(0x48): reg16(opcode & 7) = alu::dec<std::uint16_t>(reg16(opcode & 7), r_.flags); break;
    CASE8(0x50):
      // PUSH SP stores SP as it is after the decrement.
      r_.sp = static_cast<std::uint16_t>(r_.sp - 2);
      cpu_.write16(r_.ss, r_.sp, reg16(opcode & 7));
      break;
    CASE8(0x58): {
      const std::uint16_t value = pop();
      reg16(opcode & 7) = value;
      break;
    }
    CASE8(0x60): CASE8(0x68): CASE8(0x70): CASE8(0x78): {
      const auto displacement = static_cast<std::int8_t>(fetch8());
      if (condition(opcode & 0x0F)) jump_relative(displacement);
      break;
    }
    case 0x80: case 0x82: group1<std::uint8_t>(false); break;
    case 0x81: group1<std::uint16_t>(false); break;
    case 0x83: group1<std::uint16_t>(true); break;
    case 0x84:
      decode_modrm();
      alu::logic_result<std::uint8_t>(read_rm<std::uint8_t>() & reg8(reg_), r_.flags);
      break;
    case 0x85:
      decode_modrm();
      alu::logic_result<std::uint16_t>(read_rm<std::uint16_t>() & reg16(reg_), r_.flags);
      break;
    case 0x86: {
      decode_modrm();
      const std::uint8_t value = read_rm<std::uint8_t>();
      write_rm<std::uint8_t>(reg8(reg_));
      reg8(reg_) = value;
      break;
    }
    case 0x87: {
      decode_modrm();
      const std::uint16_t value = read_rm<std::uint16_t>();
      write_rm<std::uint16_t>(reg16(reg_));
      reg16(reg_) = value;
      break;
    }
    case 0x88: decode_modrm(); write_rm<std::uint8_t>(reg8(reg_)); break;
    case 0x89: decode_modrm(); write_rm<std::uint16_t>(reg16(reg_)); break;
    case 0x8A: decode_modrm(); reg8(reg_) = read_rm<std::uint8_t>(); break;
    case 0x8B: decode_modrm(); reg16(reg_) = read_rm<std::uint16_t>(); break;
    case 0x8C: decode_modrm(); write_rm<std::uint16_t>(sreg(reg_)); break;
    case 0x8D: decode_modrm(); reg16(reg_) = ea_offset_; break;
    case 0x8E: decode_modrm(); load_segment(reg_, read_rm<std::uint16_t>()); break;
    case 0x8F: {
      decode_modrm();
      const std::uint16_t value = pop();
      write_rm<std::uint16_t>(value);
      break;
    }
    case 0x90: break;
    case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97:
      std::swap(r_.ax, reg16(opcode & 7));
      break;
    case 0x98: r_.ax = static_cast<std::uint16_t>(static_cast<std::int8_t>(r_.ax)); break;
    case 0x99: r_.dx = (r_.ax & 0x8000) ? 0xFFFF : 0; break;
    case 0x9A: {
      const std::uint16_t offset = fetch16();
      const std::uint16_t segment = fetch16();
      far_call(segment, offset);
      break;
    }
    case 0x9B: break;  // WAIT: the coprocessor model finishes each instruction at once
    case 0x9C: push(r_.flags); break;
    case 0x9D: r_.flags = normalised_flags(pop()); break;
    case 0x9E:
      r_.flags = normalised_flags(static_cast<std::uint16_t>((r_.flags & 0xFF00) | (r_.ax >> 8)));
      break;
    case 0x9F: reg8(4) = static_cast<std::uint8_t>(r_.flags); break;
    case 0xA0: reg8(0) = read<std::uint8_t>(data_segment(kDs), fetch16()); break;
    case 0xA1: r_.ax = read<std::uint16_t>(data_segment(kDs), fetch16()); break;
    case 0xA2: write<std::uint8_t>(data_segment(kDs), fetch16(), reg8(0)); break;
    case 0xA3: write<std::uint16_t>(data_segment(kDs), fetch16(), r_.ax); break;
    case 0xA4: case 0xA6: case 0xAA: case 0xAC: case 0xAE:
      string_instruction<std::uint8_t>(opcode, rep_allowance, counted);
      break;
    case 0xA5: case 0xA7: case 0xAB: case 0xAD: case 0xAF:
      string_instruction<std::uint16_t>(opcode, rep_allowance, counted);
      break;
    case 0xA8: alu::logic_result<std::uint8_t>(reg8(0) & fetch8(), r_.flags); break;
    case 0xA9: alu::logic_result<std::uint16_t>(r_.ax & fetch16(), r_.flags); break;
    CASE8(0xB0): reg8(opcode & 7) = fetch8(); break;
    CASE8(0xB8): reg16(opcode & 7) = fetch16(); break;
    case 0xC0: case 0xC2: {
      const std::uint16_t release = fetch16();
      r_.ip = pop();
      r_.sp = static_cast<std::uint16_t>(r_.sp + release);
      break;
    }
    case 0xC1: case 0xC3: r_.ip = pop(); break;
    case 0xC4: case 0xC5: {
      decode_modrm();
      reg16(reg_) = read<std::uint16_t>(ea_segment_, ea_offset_);
      load_segment(opcode == 0xC4 ? kEs : kDs,
                   read<std::uint16_t>(ea_segment_, static_cast<std::uint16_t>(ea_offset_ + 2)));
      break;
    }
    case 0xC6: decode_modrm(); write_rm<std::uint8_t>(fetch8()); break;
    case 0xC7: decode_modrm(); write_rm<std::uint16_t>(fetch16()); break;
    case 0xC8: case 0xCA: {
      const std::uint16_t release = fetch16();
      r_.ip = pop();
      r_.cs = pop();
      r_.sp = static_cast<std::uint16_t>(r_.sp + release);
      break;
    }
    case 0xC9: case 0xCB:
      r_.ip = pop();
      r_.cs = pop();
      break;
    case 0xCC: cpu_.interrupt(3); break;
    case 0xCD: cpu_.interrupt(fetch8()); break;
    case 0xCE:
      if (flag_set(flag::kOverflow)) cpu_.interrupt(4);
      break;
    case 0xCF:
      r_.ip = pop();
      r_.cs = pop();
      r_.flags = normalised_flags(pop());
      break;
    case 0xD0: shift_group<std::uint8_t>(false); break;
    case 0xD1: shift_group<std::uint16_t>(false); break;
    case 0xD2: shift_group<std::uint8_t>(true); break;
    case 0xD3: shift_group<std::uint16_t>(true); break;
    case 0xD4: {
      const std::uint8_t base = fetch8();
      if (base == 0) {
        // The 8086 leaves the flags of a zero result before it raises the error.
        alu::set_status(r_.flags, alu::kStatusFlags, alu::sign_zero_parity<std::uint8_t>(0));
        divide_error();
        break;
      }
      const std::uint8_t al = reg8(0);
      reg8(4) = al / base;
      reg8(0) = al % base;
      alu::set_status(r_.flags, alu::kStatusFlags, alu::sign_zero_parity<std::uint8_t>(reg8(0)));
      break;
    }
    case 0xD5: {
      const std::uint8_t base = fetch8();
      reg8(0) = static_cast<std::uint8_t>(reg8(0) + reg8(4) * base);
      reg8(4) = 0;
      alu::set_status(r_.flags, alu::kStatusFlags, alu::sign_zero_parity<std::uint8_t>(reg8(0)));
      break;
    }
    case 0xD6: reg8(0) = flag_set(flag::kCarry) ? 0xFF : 0x00; break;
    case 0xD7:
      reg8(0) = read<std::uint8_t>(data_segment(kDs), static_cast<std::uint16_t>(r_.bx + reg8(0)));
      break;
    CASE8(0xD8): return escape(opcode);
    case 0xE0: case 0xE1: case 0xE2: {
      const auto displacement = static_cast<std::int8_t>(fetch8());
      --r_.cx;
      bool taken = r_.cx != 0;
      if (opcode == 0xE0) taken = taken && !flag_set(flag::kZero);
      if (opcode == 0xE1) taken = taken && flag_set(flag::kZero);
      if (taken) jump_relative(displacement);
      break;
    }
    case 0xE3: {
      const auto displacement = static_cast<std::int8_t>(fetch8());
      if (r_.cx == 0) jump_relative(displacement);
      break;
    }
    case 0xE4: reg8(0) = cpu_.port_in(fetch8()); break;
    case 0xE5: {
      const std::uint8_t port = fetch8();
      r_.ax = static_cast<std::uint16_t>(cpu_.port_in(port) |
                                         cpu_.port_in(static_cast<std::uint8_t>(port + 1)) << 8);
      break;
    }
    case 0xE6: cpu_.port_out(fetch8(), reg8(0)); break;
    case 0xE7: {
      const std::uint8_t port = fetch8();
      cpu_.port_out(port, reg8(0));
      cpu_.port_out(static_cast<std::uint8_t>(port + 1), reg8(4));
      break;
    }
    case 0xE8: {
      const std::uint16_t displacement = fetch16();
      push(r_.ip);
      jump_relative(static_cast<std::int16_t>(displacement));
      break;
    }
    case 0xE9: jump_relative(static_cast<std::int16_t>(fetch16())); break;
    case 0xEA: {
      const std::uint16_t offset = fetch16();
      const std::uint16_t segment = fetch16();
      far_jump(segment, offset);
      break;
    }
    case 0xEB: jump_relative(static_cast<std::int8_t>(fetch8())); break;
    case 0xEC: reg8(0) = cpu_.port_in(r_.dx); break;
    case 0xED:
      r_.ax = static_cast<std::uint16_t>(cpu_.port_in(r_.dx) |
                                         cpu_.port_in(static_cast<std::uint16_t>(r_.dx + 1)) << 8);
      break;
    case 0xEE: cpu_.port_out(r_.dx, reg8(0)); break;
    case 0xEF:
      cpu_.port_out(r_.dx, reg8(0));
      cpu_.port_out(static_cast<std::uint16_t>(r_.dx + 1), reg8(4));
      break;
    case 0xF4: return Cpu::Outcome::kHalt;
    case 0xF5: r_.flags ^= flag::kCarry; break;
    case 0xF6: group3<std::uint8_t>(); break;
    case 0xF7: group3<std::uint16_t>(); break;
    case 0xF8: set_flag(flag::kCarry, false); break;
    case 0xF9: set_flag(flag::kCarry, true); break;
    case 0xFA: set_flag(flag::kInterrupt, false); break;
    case 0xFB: set_flag(flag::kInterrupt, true); break;
    case 0xFC: set_flag(flag::kDirection, false); break;
    case 0xFD: set_flag(flag::kDirection, true); break;
    case 0xFE: group5<std::uint8_t>(); break;
    case 0xFF: group5<std::uint16_t>(); break;
    default: break;  // prefixes never reach here
  }
  return Cpu::Outcome::kContinue;
}

#undef CASE4
#undef CASE8
#undef ALU_ROW

Cpu::Cpu() = default;

void Cpu::interrupt(std::uint8_t type) {
  const std::uint16_t offset = read16(0, static_cast<std::uint16_t>(type * 4));
  const std::uint16_t segment = read16(0, static_cast<std::uint16_t>(type * 4 + 2));
  regs.sp = static_cast<std::uint16_t>(regs.sp - 2);
  write16(regs.ss, regs.sp, regs.flags);
  regs.flags &= static_cast<std::uint16_t>(~(flag::kInterrupt | flag::kTrap));
  regs.sp = static_cast<std::uint16_t>(regs.sp - 2);
  write16(regs.ss, regs.sp, regs.cs);
  regs.sp = static_cast<std::uint16_t>(regs.sp - 2);
  write16(regs.ss, regs.sp, regs.ip);
  regs.cs = segment;
  regs.ip = offset;
}

void Cpu::add_trap(std::uint32_t address) {
  address &= kMemorySize - 1;
  if (!is_trap(address)) {
    trap_bits_[address / 64] |= std::uint64_t{1} << (address % 64);
    ++trap_count_;
  }
}

void Cpu::remove_trap(std::uint32_t address) {
  address &= kMemorySize - 1;
  if (is_trap(address)) {
    trap_bits_[address / 64] &= ~(std::uint64_t{1} << (address % 64));
    --trap_count_;
  }
}

void Cpu::attach_port(std::uint16_t port, IoDevice* device) {
  if (device) {
    ports_[port] = device;
  } else {
    ports_.erase(port);
  }
}

std::uint8_t Cpu::port_in(std::uint16_t port) {
  const auto found = ports_.find(port);
  return found == ports_.end() ? 0xFF : found->second->in8(port);
}

void Cpu::port_out(std::uint16_t port, std::uint8_t value) {
  const auto found = ports_.find(port);
  if (found != ports_.end()) found->second->out8(port, value);
}

// At an instruction boundary: a segment register load just before holds every
// interrupt off for one instruction; otherwise the NMI is taken first, then the
// single-step trap, which then stops at the first instruction of the NMI handler.
bool Cpu::take_pending_interrupts() {
  if (events_ & kInhibitEvent) {
    events_ &= static_cast<std::uint8_t>(~(kInhibitEvent | kStepEvent));
    return false;
  }
  bool taken = false;
  if (events_ & kNmiEvent) {
    events_ &= static_cast<std::uint8_t>(~kNmiEvent);
    interrupt(2);
    taken = true;
  }
  if (events_ & kStepEvent) {
    events_ &= static_cast<std::uint8_t>(~kStepEvent);
    interrupt(1);
    taken = true;
  }
  return taken;
}

std::string Cpu::describe_unsupported(std::uint16_t start_ip) const {
  std::string text = "unsupported coprocessor instruction";
  char buffer[16];
  // The instruction's bytes: any prefixes, the ESC opcode and its ModRM byte.
  for (std::uint16_t ip = start_ip;; ++ip) {
    const std::uint8_t byte = byte_at(physical(regs.cs, ip));
    std::snprintf(buffer, sizeof buffer, " %02X", byte);
    text += buffer;
    if (byte >= 0xD8 && byte <= 0xDF) {
      std::snprintf(buffer, sizeof buffer, " %02X",
                    byte_at(physical(regs.cs, static_cast<std::uint16_t>(ip + 1))));
      text += buffer;
      break;
    }
    if (ip - start_ip > kMaxPrefixes) break;
  }
  std::snprintf(buffer, sizeof buffer, " at %04X:%04X", regs.cs, start_ip);
  return text + buffer;
}

template <bool kWithTraps>
RunResult Cpu::run_loop(std::uint64_t budget) {
  RunResult result;
  std::uint64_t executed = 0;
  bool first = true;
  for (;;) {
    if constexpr (kWithTraps) {
      if (!first && is_trap(physical(regs.cs, regs.ip))) {
        result.reason = StopReason::kTrapReached;
        break;
      }
    }
    if (executed >= budget) {
      result.reason = StopReason::kBudgetExhausted;
      break;
    }
    if (events_ && take_pending_interrupts()) {
      first = false;
      continue;
    }
    first = false;
    const bool stepping = (regs.flags & flag::kTrap) != 0;
    const std::uint16_t start_ip = regs.ip;
    std::uint64_t counted = 1;
    const Outcome outcome = Executor(*this).run(stepping ? 1 : budget - executed, counted);
    if (outcome == Outcome::kUnsupported) {
      result.detail = describe_unsupported(start_ip);
      regs.ip = start_ip;
      result.reason = StopReason::kUnsupportedInstruction;
      break;
    }
    executed += counted;
    if (stepping) events_ |= kStepEvent;
    if (outcome == Outcome::kHalt) {
      result.reason = StopReason::kHalted;
      break;
    }
  }
  total_executed += executed;
  result.executed = executed;
  result.address = physical(regs.cs, regs.ip);
  return result;
}

RunResult Cpu::run(std::uint64_t budget) {
  return trap_count_ == 0 ? run_loop<false>(budget) : run_loop<true>(budget);
}

RunResult Cpu::step() {
  RunResult result;
  if (events_) take_pending_interrupts();
  const bool stepping = (regs.flags & flag::kTrap) != 0;
  const std::uint16_t start_ip = regs.ip;
  std::uint64_t counted = 1;
  const Outcome outcome =
      Executor(*this).run(std::numeric_limits<std::uint64_t>::max(), counted);
  if (outcome == Outcome::kUnsupported) {
    result.detail = describe_unsupported(start_ip);
    regs.ip = start_ip;
    result.reason = StopReason::kUnsupportedInstruction;
    counted = 0;
  } else {
    if (stepping) events_ |= kStepEvent;
    result.reason = outcome == Outcome::kHalt ? StopReason::kHalted : StopReason::kBudgetExhausted;
  }
  total_executed += counted;
  result.executed = counted;
  result.address = physical(regs.cs, regs.ip);
  return result;
}

}  // namespace machine
