// The interpreter: prefixes, ModRM decoding, one case per opcode, and the run loop
// with its instruction-boundary checks (native traps, the NMI latch, single step).
//
// Speed comes from three things: the instruction is decoded from a pointer into guest
// memory (or into a copy of its bytes where it would cross a segment or the end of
// memory) and IP is written once per instruction; the hot path is inlined into the
// run loop and keeps its decoding state in registers; and the rare instructions live
// in functions of their own that never see that state.
#include "cpu.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "alu.h"
#include "decode_table.h"

#define MACHINE_INLINE [[gnu::always_inline]] inline
#define MACHINE_COLD [[gnu::noinline]]

namespace machine {
namespace {

using alu::Operand;
using U8 = std::uint8_t;
using U16 = std::uint16_t;

// Registers holds its words in the order ax bx cx dx sp bp si di es cs ss ds. ModRM
// numbers the word registers AX CX DX BX SP BP SI DI and the segment registers ES CS
// SS DS. Two small tables give the byte offset of each ModRM register in Registers:
// one load finds a register, where a computed offset costs a chain of shifts.
constexpr unsigned kSegmentRegisterSlot = 8;
static_assert(offsetof(Registers, ax) == 0 && offsetof(Registers, bx) == 2 &&
              offsetof(Registers, cx) == 4 && offsetof(Registers, dx) == 6 &&
              offsetof(Registers, sp) == 8 && offsetof(Registers, bp) == 10 &&
              offsetof(Registers, si) == 12 && offsetof(Registers, di) == 14 &&
              offsetof(Registers, es) == 16 && offsetof(Registers, cs) == 18 &&
              offsetof(Registers, ss) == 20 && offsetof(Registers, ds) == 22);
// AX CX DX BX SP BP SI DI, and AL CL DL BL AH CH DH BH.
constexpr std::array<std::uint8_t, 8> kWordRegisterOffset = {0, 4, 6, 2, 8, 10, 12, 14};
constexpr std::array<std::uint8_t, 8> kByteRegisterOffset = {0, 4, 6, 2, 1, 5, 7, 3};

enum Segment : std::uint8_t { kEs = 0, kCs = 1, kSs = 2, kDs = 3, kNoOverride = 0xFF };

// An 8086 with 64 KB of nothing but prefixes would never finish its instruction; the
// model ends one after this many, leaving IP at the next prefix.
constexpr int kMaxPrefixes = 16;
// Bytes visible to the decoder: the longest instruction with that many prefixes fits.
constexpr unsigned kFetchWindow = 32;
static_assert(kMaxPrefixes + 6 < kFetchWindow);

// What the decoder does with a first byte, from the decode table.
enum class Lead : std::uint8_t { kPlain, kModrm, kPrefix };
constexpr std::array<Lead, 256> kLead = [] {
  std::array<Lead, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    table[i] = decode::kRows[i].form == decode::Form::kPrefix ? Lead::kPrefix
               : decode::kHasModrm[i]                        ? Lead::kModrm
                                                             : Lead::kPlain;
  }
  return table;
}();

// CF, PF, ZF and SF where the flags word has them, and OF moved down into bit 3, which
// the 8086 leaves clear: an index into kConditions.
MACHINE_INLINE constexpr unsigned condition_index(unsigned flags) {
  return (flags & (flag::kCarry | flag::kParity | flag::kZero | flag::kSign)) |
         ((flags >> 8) & 0x08);
}

// For each condition_index, bit n is set when condition n of Jcc holds (O, NO, B, NB,
// Z, NZ, BE, A, S, NS, P, NP, L, NL, LE, G): even codes are tests, odd their negations.
constexpr std::array<std::uint16_t, 256> kConditions = [] {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    const bool cf = i & 1, pf = (i >> 2) & 1, of = (i >> 3) & 1, zf = (i >> 6) & 1,
               sf = (i >> 7) & 1;
    const bool less = sf != of;
    const bool tests[8] = {of, cf, zf, cf || zf, sf, pf, less, zf || less};
    for (unsigned n = 0; n < 8; ++n) {
      table[i] |= static_cast<std::uint16_t>((tests[n] ? 1u : 2u) << (2 * n));
    }
  }
  return table;
}();

// The flags word as the 8086 stores it: bits 12-15 and bit 1 read as 1, 3 and 5 as 0.
constexpr U16 normalised_flags(U16 value) { return static_cast<U16>((value & 0x0FD5) | 0xF002); }

// --- registers -----------------------------------------------------------------------

MACHINE_INLINE U16& reg16(Registers& r, unsigned n) {
  return *reinterpret_cast<U16*>(reinterpret_cast<char*>(&r) + kWordRegisterOffset[n & 7]);
}
// AL CL DL BL, then AH CH DH BH.
MACHINE_INLINE U8& reg8(Registers& r, unsigned n) {
  return *(reinterpret_cast<U8*>(&r) + kByteRegisterOffset[n & 7]);
}
template <Operand T>
MACHINE_INLINE T& reg(Registers& r, unsigned n) {
  if constexpr (sizeof(T) == 1) {
    return reg8(r, n);
  } else {
    return reg16(r, n);
  }
}
MACHINE_INLINE U16& sreg(Registers& r, unsigned n) {
  return *reinterpret_cast<U16*>(reinterpret_cast<char*>(&r) +
                                 2 * (kSegmentRegisterSlot + (n & 3)));
}
MACHINE_INLINE bool flag_set(const Registers& r, U16 mask) { return (r.flags & mask) != 0; }

// --- memory by segment:offset ----------------------------------------------------------

template <Operand T>
MACHINE_INLINE T load(const Cpu& cpu, U16 segment, U16 offset) {
  if constexpr (sizeof(T) == 1) {
    return cpu.byte_at(physical(segment, offset));
  } else {
    return cpu.read16(segment, offset);
  }
}
template <Operand T>
MACHINE_INLINE void store(Cpu& cpu, U16 segment, U16 offset, T value) {
  if constexpr (sizeof(T) == 1) {
    const std::uint32_t address = physical(segment, offset);
    cpu.byte_at(address) = value;
    cpu.note_store(address);
  } else {
    cpu.write16(segment, offset, value);
  }
}
MACHINE_INLINE void push(Cpu& cpu, U16 value) {
  cpu.regs.sp = static_cast<U16>(cpu.regs.sp - 2);
  cpu.write16(cpu.regs.ss, cpu.regs.sp, value);
}
MACHINE_INLINE U16 pop(Cpu& cpu) {
  const U16 value = cpu.read16(cpu.regs.ss, cpu.regs.sp);
  cpu.regs.sp = static_cast<U16>(cpu.regs.sp + 2);
  return value;
}

// A decoded ModRM byte: the register field, and the operand it names, either a register
// (mod 3) or segment:offset in memory.
// The fields are full-width integers: the decoder stores them and the operand accessors
// load them, and a narrow store read back by a wider load stalls the host pipeline.
struct ModRm {
  unsigned byte = 0, mod = 3, reg = 0, rm = 0;
  unsigned segment = 0, offset = 0;
};

template <Operand T>
MACHINE_INLINE T read_rm(Cpu& cpu, const ModRm& m) {
  if (m.mod == 3) return reg<T>(cpu.regs, m.rm);
  return load<T>(cpu, m.segment, m.offset);
}
template <Operand T>
MACHINE_INLINE void write_rm(Cpu& cpu, const ModRm& m, T value) {
  if (m.mod == 3) {
    reg<T>(cpu.regs, m.rm) = value;
  } else {
    store<T>(cpu, m.segment, m.offset, value);
  }
}

// --- the rare instructions -------------------------------------------------------------
// Each is entered with IP already at the next instruction, as an interrupt needs it.

// Inline: compiled code multiplies often (long multiplication in the run-time), and the
// flags stay where the caller keeps them.
template <Operand T>
MACHINE_INLINE void multiply(Cpu& cpu, T source, bool is_signed, bool repeat_prefix,
                             U16& flags) {
  Registers& r = cpu.regs;
  constexpr unsigned kBits = alu::kBits<T>;
  const T accumulator = reg<T>(r, 0);
  std::uint32_t product;
  bool high_significant;
  if (is_signed) {
    using S = std::make_signed_t<T>;
    std::int32_t value = std::int32_t{static_cast<S>(accumulator)} * static_cast<S>(source);
    // A repeat prefix makes the 8086's microcode negate the product.
    if (repeat_prefix) value = -value;
    product = static_cast<std::uint32_t>(value);
    high_significant = value != static_cast<S>(value);
  } else {
    product = std::uint32_t{accumulator} * source;
    high_significant = (product >> kBits) != 0;
  }
  r.ax = static_cast<U16>(product);
  if constexpr (sizeof(T) == 2) r.dx = static_cast<U16>(product >> 16);
  U16 out = alu::sign_zero_parity<T>(static_cast<T>(product >> kBits));
  if (high_significant) out |= flag::kCarry | flag::kOverflow;
  alu::set_status(flags, alu::kStatusFlags, out);
}

template <Operand T>
MACHINE_COLD void divide(Cpu& cpu, ModRm m, bool is_signed, bool repeat_prefix) {
  Registers& r = cpu.regs;
  constexpr unsigned kBits = alu::kBits<T>;
  const T divisor = read_rm<T>(cpu, m);
  const std::uint32_t dividend =
      sizeof(T) == 1 ? r.ax : (std::uint32_t{r.dx} << 16) | r.ax;
  if (divisor == 0) return cpu.interrupt(0);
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
    if (q > kLimit || q < -kLimit) return cpu.interrupt(0);
    if (repeat_prefix) q = -q;  // the repeat prefix negates the quotient, as with IMUL
    quotient = static_cast<std::uint32_t>(q);
    remainder = static_cast<std::uint32_t>(rem);
  } else {
    quotient = dividend / divisor;
    remainder = dividend % divisor;
    if (quotient >> kBits) return cpu.interrupt(0);
  }
  if constexpr (sizeof(T) == 1) {
    r.ax = static_cast<U16>((quotient & 0xFF) | (remainder & 0xFF) << 8);
  } else {
    r.ax = static_cast<U16>(quotient);
    r.dx = static_cast<U16>(remainder);
  }
}

// F6h/F7h other than TEST and the multiplications: NOT, NEG, DIV, IDIV.
template <Operand T>
MACHINE_COLD void group3(Cpu& cpu, ModRm m, bool repeat_prefix) {
  switch (m.reg) {
    case 2: write_rm<T>(cpu, m, static_cast<T>(~read_rm<T>(cpu, m))); break;
    case 3: write_rm<T>(cpu, m, alu::sub<T>(0, read_rm<T>(cpu, m), 0, cpu.regs.flags)); break;
    case 6: divide<T>(cpu, m, false, repeat_prefix); break;
    default: divide<T>(cpu, m, true, repeat_prefix); break;
  }
}

// DAA and DAS.
MACHINE_COLD void decimal_adjust(Registers& r, bool subtract) {
  const U8 old_al = reg8(r, 0);
  U8 al = old_al;
  bool auxiliary = false, carry = false;
  if ((al & 0x0F) > 9 || flag_set(r, flag::kAuxiliary)) {
    al = static_cast<U8>(subtract ? al - 6 : al + 6);
    auxiliary = true;
  }
  // With AF set the 8086 compares the high digit against 9Fh, not 99h.
  const U8 high_limit = flag_set(r, flag::kAuxiliary) ? 0x9F : 0x99;
  if (old_al > high_limit || flag_set(r, flag::kCarry)) {
    al = static_cast<U8>(subtract ? al - 0x60 : al + 0x60);
    carry = true;
  }
  reg8(r, 0) = al;
  U16 out = alu::sign_zero_parity<U8>(al);
  if (auxiliary) out |= flag::kAuxiliary;
  if (carry) out |= flag::kCarry;
  alu::set_status(r.flags, alu::kStatusFlags, out);
}

// AAA and AAS: the 8086 adjusts AL alone (not AX) and then carries into AH.
MACHINE_COLD void ascii_adjust(Registers& r, bool subtract) {
  U8 al = reg8(r, 0);
  const bool adjust = (al & 0x0F) > 9 || flag_set(r, flag::kAuxiliary);
  if (adjust) {
    al = static_cast<U8>(subtract ? al - 6 : al + 6);
    reg8(r, 4) = static_cast<U8>(subtract ? reg8(r, 4) - 1 : reg8(r, 4) + 1);
  }
  reg8(r, 0) = al & 0x0F;
  U16 out = alu::sign_zero_parity<U8>(reg8(r, 0));
  if (adjust) out |= flag::kAuxiliary | flag::kCarry;
  alu::set_status(r.flags, alu::kStatusFlags, out);
}

MACHINE_COLD void adjust_after_multiply(Cpu& cpu, U8 base) {
  Registers& r = cpu.regs;
  if (base == 0) {
    // The 8086 leaves the flags of a zero result before it raises the error.
    alu::set_status(r.flags, alu::kStatusFlags, alu::sign_zero_parity<U8>(0));
    return cpu.interrupt(0);
  }
  const U8 al = reg8(r, 0);
  reg8(r, 4) = al / base;
  reg8(r, 0) = al % base;
  alu::set_status(r.flags, alu::kStatusFlags, alu::sign_zero_parity<U8>(reg8(r, 0)));
}

MACHINE_COLD void adjust_before_divide(Registers& r, U8 base) {
  reg8(r, 0) = static_cast<U8>(reg8(r, 0) + reg8(r, 4) * base);
  reg8(r, 4) = 0;
  alu::set_status(r.flags, alu::kStatusFlags, alu::sign_zero_parity<U8>(reg8(r, 0)));
}

// One element of MOVS, CMPS, STOS, LODS or SCAS; true when it compared.
template <Operand T>
MACHINE_INLINE bool string_element(Cpu& cpu, U8 opcode, U16 source_segment) {
  Registers& r = cpu.regs;
  const U16 step = flag_set(r, flag::kDirection) ? static_cast<U16>(-static_cast<int>(sizeof(T)))
                                                  : static_cast<U16>(sizeof(T));
  switch (opcode & ~1) {
    case 0xA4:  // MOVS
      store<T>(cpu, r.es, r.di, load<T>(cpu, source_segment, r.si));
      r.si = static_cast<U16>(r.si + step);
      r.di = static_cast<U16>(r.di + step);
      return false;
    case 0xA6:  // CMPS
      alu::sub<T>(load<T>(cpu, source_segment, r.si), load<T>(cpu, r.es, r.di), 0, r.flags);
      r.si = static_cast<U16>(r.si + step);
      r.di = static_cast<U16>(r.di + step);
      return true;
    case 0xAA:  // STOS
      store<T>(cpu, r.es, r.di, reg<T>(r, 0));
      r.di = static_cast<U16>(r.di + step);
      return false;
    case 0xAC:  // LODS
      reg<T>(r, 0) = load<T>(cpu, source_segment, r.si);
      r.si = static_cast<U16>(r.si + step);
      return false;
    default:  // AEh: SCAS
      alu::sub<T>(reg<T>(r, 0), load<T>(cpu, r.es, r.di), 0, r.flags);
      r.di = static_cast<U16>(r.di + step);
      return true;
  }
}

// Where `count` elements of T upward from segment:offset lie in one piece of memory (no
// wrap at the end of the segment or of memory), a pointer to the first; else null.
template <Operand T>
MACHINE_INLINE U8* contiguous(Cpu& cpu, U16 segment, U16 offset, unsigned count) {
  const std::uint32_t bytes = count * std::uint32_t{sizeof(T)};
  const std::uint32_t linear = physical(segment, offset);
  if (offset + bytes > 0x10000 || linear + bytes > kMemorySize) return nullptr;
  return &cpu.memory[linear];
}

// REP MOVS and REP STOS upward, where source and destination lie in one piece each: the
// elements one after another straight in memory, each read before it is written, so
// that overlapping moves repeat their pattern as the 8086's do. False when it does not
// apply.
template <Operand T>
MACHINE_INLINE bool repeat_store_in_place(Cpu& cpu, U8 opcode, U16 source_segment, unsigned count) {
  Registers& r = cpu.regs;
  if (flag_set(r, flag::kDirection)) return false;
  U8* const target = contiguous<T>(cpu, r.es, r.di, count);
  if (target == nullptr) return false;
  constexpr unsigned kSize = sizeof(T);
  if ((opcode & ~1) == 0xA4) {
    const U8* const source = contiguous<T>(cpu, source_segment, r.si, count);
    if (source == nullptr) return false;
    for (unsigned i = 0; i < count; ++i) {
      T value;
      std::memcpy(&value, source + i * kSize, kSize);
      std::memcpy(target + i * kSize, &value, kSize);
    }
    r.si = static_cast<U16>(r.si + count * kSize);
  } else {
    const T value = reg<T>(r, 0);
    for (unsigned i = 0; i < count; ++i) std::memcpy(target + i * kSize, &value, kSize);
  }
  cpu.note_writes(physical(r.es, r.di), count * kSize);
  r.di = static_cast<U16>(r.di + count * kSize);
  return true;
}

// Under a repeat prefix the 8086 runs the element while CX is not zero, and for CMPS
// and SCAS stops early on ZF (REPE while equal, REPNE while not). Each element counts
// as one instruction. When `allowance` elements have run and CX is not yet zero, IP
// goes back to `restart_ip`, the first prefix, and the rest runs when the machine
// resumes. Returns the number of elements run.
template <Operand T>
MACHINE_COLD std::uint64_t repeat_string(Cpu& cpu, U8 opcode, U16 source_segment, U8 rep,
                                         std::uint64_t allowance, U16 restart_ip) {
  Registers& r = cpu.regs;
  if ((opcode & ~1) == 0xA4 || (opcode & ~1) == 0xAA) {
    const auto count = static_cast<unsigned>(std::min<std::uint64_t>(r.cx, allowance));
    if (repeat_store_in_place<T>(cpu, opcode, source_segment, count)) {
      r.cx = static_cast<U16>(r.cx - count);
      if (r.cx != 0) r.ip = restart_ip;
      return count;
    }
  }
  std::uint64_t iterations = 0;
  while (r.cx != 0) {
    const bool compared = string_element<T>(cpu, opcode, source_segment);
    --r.cx;
    ++iterations;
    if (compared && flag_set(r, flag::kZero) != (rep == 0xF3)) break;
    if (r.cx != 0 && iterations >= allowance) {
      r.ip = restart_ip;
      break;
    }
  }
  return iterations;
}

constexpr std::uint32_t kLargestCoprocessorStore = 94;

// D8h-DFh: the coprocessor takes the instruction; false when it does not know it.
// `instruction_address` is where the instruction starts, prefixes included.
MACHINE_COLD bool escape(Cpu& cpu, U8 opcode, ModRm m, std::uint32_t instruction_address) {
  const U16 segment = m.mod == 3 ? 0 : m.segment;
  const U16 offset = m.mod == 3 ? 0 : m.offset;
  if (!cpu.fpu.execute(opcode, m.byte, segment, offset, std::span<U8>(cpu.memory, kMemorySize),
                       instruction_address)) {
    return false;
  }
  // The coprocessor writes through its own view of memory: at most the 94 bytes of its
  // saved state from the operand on.
  if (m.mod != 3) cpu.note_writes(segment, offset, kLargestCoprocessorStore);
  if (cpu.fpu.take_interrupt_request()) cpu.raise_nmi();
  return true;
}

// What a block instruction's case reads besides its ModRM operand, by opcode: its
// position and immediate bytes (IP, the fetch pointer), and the prefixes (the segment
// override and the repeat). And whether it may go on elsewhere than to the next
// instruction.
constexpr bool has_immediate(unsigned op) {
  if (op < 0x40) return (op & 7) == 4 || (op & 7) == 5;
  return (op >= 0x60 && op <= 0x83) || (op >= 0xA0 && op <= 0xA3) || op == 0xA8 ||
         op == 0xA9 || (op >= 0xB0 && op <= 0xBF) || op == 0xC0 || op == 0xC2 || op == 0xC6 ||
         op == 0xC7 || op == 0xC8 || op == 0xCA || op == 0xCD || op == 0xD4 || op == 0xD5 ||
         (op >= 0xE0 && op <= 0xEB) || op == 0x9A || op == 0xF6 || op == 0xF7;
}
constexpr bool is_string_opcode(unsigned op) { return op >= 0xA4 && op <= 0xAF && op != 0xA8 && op != 0xA9; }
constexpr std::array<bool, 256> kBlockMayBranch = [] {
  std::array<bool, 256> table{};
  for (unsigned i = 0; i < 256; ++i) table[i] = may_branch(i);
  return table;
}();
constexpr std::array<bool, 256> kBlockNeedsPosition = [] {
  std::array<bool, 256> table{};
  for (unsigned i = 0; i < 256; ++i) table[i] = has_immediate(i) || may_branch(i) || is_string_opcode(i);
  return table;
}();
// The instructions that load a segment register other than through a far transfer
// (POP CS and MOV CS end a block or stay with the interpreter).
constexpr std::array<bool, 256> kLoadsSegment = [] {
  std::array<bool, 256> table{};
  for (const unsigned op : {0x07u, 0x17u, 0x1Fu, 0x8Eu, 0xC4u, 0xC5u}) table[op] = true;
  return table;
}();
constexpr std::array<bool, 256> kBlockNeedsPrefixes = [] {
  std::array<bool, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    table[i] = (i >= 0xA0 && i <= 0xAF) || i == 0xD7 || i == 0xF6 || i == 0xF7;
  }
  return table;
}();

}  // namespace

// One instruction in flight: where its bytes are, the prefixes seen, the ModRM operand,
// and the accessors that every opcode shares. Constructed for each instruction and
// inlined into the run loop, so that all of this lives in host registers.
class Executor {
 public:
  explicit Executor(Cpu& cpu) : cpu_(cpu), r_(cpu.regs), flags_(cpu.regs.flags) {
    load_operand();
  }

  // The flags word lives in the executor while it runs, for the same reason as IP: an
  // ALU operation reads and writes it, and a round trip through memory would chain one
  // instruction to the next. regs.flags is brought up to date around every call out of
  // the executor that reads or writes it. (No lambdas here: one that the compiler does
  // not inline would take the executor's address and send all its state to memory.)
  MACHINE_INLINE void store_flags() { r_.flags = flags_; }
  MACHINE_INLINE void load_flags() { flags_ = r_.flags; }
  MACHINE_INLINE U16 flags() const { return flags_; }
  // The last memory operand, kept in the decoded ModRM while the executor runs; it is
  // machine state, so that how a run is sliced cannot change what a register-form LEA
  // or LES sees.
  MACHINE_INLINE void store_operand() {
    cpu_.last_operand = {static_cast<U16>(m_.offset), static_cast<U16>(m_.segment)};
  }
  MACHINE_INLINE void load_operand() {
    m_.offset = cpu_.last_operand.offset;
    m_.segment = cpu_.last_operand.segment;
  }

  // Executes the instruction at CS:`ip`. Returns where the next one starts (bits 0-15),
  // the kSpecial bits that send the run loop off its fast path (bits 16-19), and the
  // elements a repeated string instruction ran beyond its first (bits 32-63, with
  // kRepeated). kFlagsLoaded marks POPF and IRET, after which TF may be set. It runs
  // at most `rep_allowance` elements. IP lives in a host register from one instruction
  // to the next; regs.ip is written only where other code needs it.
  static constexpr std::uint64_t kHalted = 1u << 16, kUnsupported = 2u << 16,
                                 kFlagsLoaded = 4u << 16, kRepeated = 8u << 16;
  static constexpr std::uint64_t kSpecial = kHalted | kUnsupported | kFlagsLoaded | kRepeated;
  // `linear` is physical(CS, ip), which the run loop has at hand for its trap check.
  MACHINE_INLINE std::uint64_t run(U16 ip, std::uint32_t linear, std::uint64_t rep_allowance);

  // Runs from CS:`ip` until `remaining` instructions have run, an event is pending or a
  // native trap is reached: decoded blocks, each from its first instruction to its last
  // or to the first that leaves the straight line or changes the block's own bytes, and
  // between them the instructions that blocks leave to the interpreter (also where a
  // block does not fit the budget), one at a time. Returns the instructions run and
  // moves `ip` on. An interpreted instruction whose result needs the run loop (it
  // halted, was not supported or loaded the flags word) is not counted: its result is
  // left in `special`, which is 0 otherwise. Works on regs.flags and last_operand, with
  // an executor of its own that lives in host registers.
  template <bool kThreaded>
  static std::uint64_t run_blocks(Cpu& cpu, U16& ip, std::uint64_t remaining,
                                  std::uint64_t& special);
  // One instruction at CS:`ip` (physical address `linear`) by the interpreter, with an
  // executor of its own: run()'s result. Works on regs.flags and last_operand.
  MACHINE_COLD static std::uint64_t run_one(Cpu& cpu, U16 ip, std::uint32_t linear,
                                            std::uint64_t rep_allowance) {
    Executor executor(cpu);
    const std::uint64_t next = executor.run(ip, linear, rep_allowance);
    executor.store_flags();
    executor.store_operand();
    return next;
  }

 private:
  MACHINE_INLINE void begin(U16 ip, std::uint32_t linear, U8* window);
  MACHINE_INLINE std::uint64_t run_prefixed(U8 first, std::uint64_t rep_allowance);
  MACHINE_INLINE std::uint64_t execute(U8 opcode, std::uint64_t rep_allowance);
  // The case of one opcode alone. Each opcode's case is compiled once for the
  // interpreter's dispatch and once for the block runner's entry for it; a switch on a
  // constant keeps every other case out of both, also in an unoptimised build.
  // With kFlags false, an ALU instruction computes its result alone (BlockOp::kFlagsUnread).
  template <U8 kOpcode, bool kFlags = true>
  MACHINE_INLINE std::uint64_t execute(std::uint64_t rep_allowance);

  // The state the cases read, from a decoded instruction in place of its bytes.
  MACHINE_INLINE void enter(const Block& block, const BlockOp& op) {
    start_ip_ = op.ip;
    start_pc_ = block.bytes + op.start;
    pc_ = block.bytes + op.operands;
    override_ = op.override_segment;
    rep_ = op.repeat;
    if (op.traits & BlockOp::kHasModrm) enter_modrm(op);
  }
  // For the threaded runner, which knows the opcode: only what that opcode's case reads.
  template <U8 kOpcode>
  MACHINE_INLINE void enter(const Block& block, const BlockOp& op) {
    if constexpr (kBlockNeedsPosition[kOpcode]) {
      start_ip_ = op.ip;
      start_pc_ = block.bytes + op.start;
      pc_ = block.bytes + op.operands;
    }
    if constexpr (kBlockNeedsPrefixes[kOpcode]) {
      override_ = op.override_segment;
      rep_ = op.repeat;
    }
    if constexpr (decode::kHasModrm[kOpcode]) enter_modrm(op);
  }
  // The ModRM byte itself is the coprocessor's alone, and it never runs in a block.
  MACHINE_INLINE void enter_modrm(const BlockOp& op) {
    m_.mod = op.modrm_fields[1];
    m_.reg = op.modrm_fields[2];
    m_.rm = op.modrm_fields[3];
    if (op.traits & BlockOp::kMemory) {
      m_.offset = static_cast<U16>(*op.base + *op.index + op.displacement);
      m_.segment = *op.segment_register;
    }
  }
  // After an instruction of a block that went on to `next`: true when the block stops
  // here. `ends` is the same for an instruction known to go on to the next one.
  MACHINE_INLINE bool leaves(const BlockOp& op, U16 next) const {
    return next != op.next_ip || ends(op);
  }
  MACHINE_INLINE bool ends(const BlockOp& op) const {
    if (!(op.traits & (BlockOp::kEndsBlock | BlockOp::kWritesMemory))) [[likely]] return false;
    return (op.traits & BlockOp::kEndsBlock) || cpu_.watch_hit;
  }

  MACHINE_INLINE bool flag_set(U16 mask) const { return (flags_ & mask) != 0; }

  // The operand forms' bodies (OperandForm), on the operands the decoder resolved. A
  // memory operand becomes the last one, as the interpreter's decoding makes it.
  MACHINE_INLINE void take_memory_operand(const BlockOp& op) {
    m_.offset = static_cast<U16>(*op.base + *op.index + op.displacement);
    m_.segment = *op.segment_register;
  }
  template <Operand T, alu::Op kOp, bool kFlags>
  MACHINE_INLINE void alu_form(T& destination, T source) {
    if constexpr (kOp == alu::Op::kCmp && !kFlags) return;
    const T result = alu_operation<T, kFlags>(kOp, destination, source);
    if constexpr (kOp != alu::Op::kCmp) destination = result;
  }
  template <Operand T, alu::Op kOp, bool kFlags>
  MACHINE_INLINE void alu_register_form(const BlockOp& op) {
    alu_form<T, kOp, kFlags>(*static_cast<T*>(op.destination), *static_cast<const T*>(op.source));
  }
  template <Operand T, alu::Op kOp, bool kFlags>
  MACHINE_INLINE void alu_immediate_form(const BlockOp& op) {
    alu_form<T, kOp, kFlags>(*static_cast<T*>(op.destination), static_cast<T>(op.immediate));
  }
  template <Operand T, alu::Op kOp, bool kFlags>
  MACHINE_INLINE void alu_from_memory_form(const BlockOp& op) {
    take_memory_operand(op);
    if constexpr (kOp == alu::Op::kCmp && !kFlags) return;
    const T source = load<T>(cpu_, static_cast<U16>(m_.segment), static_cast<U16>(m_.offset));
    alu_form<T, kOp, kFlags>(*static_cast<T*>(op.destination), source);
  }
  template <Operand T, alu::Shift kShift>
  MACHINE_INLINE void shift_form(const BlockOp& op) {
    T& destination = *static_cast<T*>(op.destination);
    destination = alu::shift_once<T>(kShift, destination, flags_);
  }
  template <Operand T>
  MACHINE_INLINE void load_form(const BlockOp& op) {
    take_memory_operand(op);
    *static_cast<T*>(op.destination) =
        load<T>(cpu_, static_cast<U16>(m_.segment), static_cast<U16>(m_.offset));
  }
  template <Operand T>
  MACHINE_INLINE void store_form(const BlockOp& op, T value) {
    take_memory_operand(op);
    store<T>(cpu_, static_cast<U16>(m_.segment), static_cast<U16>(m_.offset), value);
  }

  // A device sees the machine as at the next instruction: IP past this one, the flags
  // current. Low port first for a word.
  MACHINE_INLINE U8 device_in(U16 port) {
    commit_ip();
    store_flags();
    const U8 value = cpu_.port_in(port);
    load_flags();
    return value;
  }
  MACHINE_INLINE void device_out(U16 port, U8 value) {
    commit_ip();
    store_flags();
    cpu_.port_out(port, value);
    load_flags();
  }

  // --- fetching --------------------------------------------------------------------
  MACHINE_INLINE U8 fetch8() { return *pc_++; }
  MACHINE_INLINE U16 fetch16() {
    U16 value;
    std::memcpy(&value, pc_, 2);
    pc_ += 2;
    return value;
  }
  template <Operand T>
  MACHINE_INLINE T fetch() {
    if constexpr (sizeof(T) == 1) {
      return fetch8();
    } else {
      return fetch16();
    }
  }
  // The empty asm hides how far pc_ has moved: left to itself the compiler folds the
  // length into a constant per case, merges those in a stack slot, and every next IP
  // then waits on a store and a reload. Two register operations are cheaper.
  MACHINE_INLINE U16 next_ip() const {
    const U8* pc = pc_;
    asm("" : "+r"(pc));
    return static_cast<U16>(start_ip_ + (pc - start_pc_));
  }
  // IP to the next instruction: every case that neither jumps nor stops does this.
  MACHINE_INLINE void commit_ip() { r_.ip = next_ip(); }
  MACHINE_INLINE U16 jump_relative(std::int16_t displacement) {
    return static_cast<U16>(next_ip() + displacement);
  }

  // The segment of a data reference: the override if there is one, else the default.
  MACHINE_INLINE U16 data_segment(Segment default_segment) {
    return sreg(r_, override_ == kNoOverride ? unsigned{default_segment} : unsigned{override_});
  }

  MACHINE_INLINE void decode_modrm() {
    const unsigned byte = fetch8();
    m_.byte = byte;
    m_.mod = byte >> 6;
    m_.reg = (byte >> 3) & 7;
    m_.rm = byte & 7;
    if (m_.mod == 3) return;
    U16 offset = 0;
    Segment segment = kDs;
    switch (m_.rm) {
      case 0: offset = static_cast<U16>(r_.bx + r_.si); break;
      case 1: offset = static_cast<U16>(r_.bx + r_.di); break;
      case 2: offset = static_cast<U16>(r_.bp + r_.si); segment = kSs; break;
      case 3: offset = static_cast<U16>(r_.bp + r_.di); segment = kSs; break;
      case 4: offset = r_.si; break;
      case 5: offset = r_.di; break;
      case 6:
        if (m_.mod == 0) {
          offset = fetch16();
        } else {
          offset = r_.bp;
          segment = kSs;
        }
        break;
      default: offset = r_.bx; break;
    }
    if (m_.mod == 1) {
      offset = static_cast<U16>(offset + static_cast<std::int8_t>(fetch8()));
    } else if (m_.mod == 2) {
      offset = static_cast<U16>(offset + fetch16());
    }
    m_.offset = offset;
    m_.segment = data_segment(segment);
  }
  template <Operand T>
  MACHINE_INLINE T rm() {
    return read_rm<T>(cpu_, m_);
  }
  template <Operand T>
  MACHINE_INLINE void set_rm(T value) {
    write_rm<T>(cpu_, m_, value);
  }

  // The sixteen conditions of Jcc, by the low four bits of the opcode, looked up by the
  // five flags they read.
  MACHINE_INLINE bool condition(unsigned code) const {
    return ((kConditions[condition_index(flags_)] >> code) & 1) != 0;
  }

  // A string instruction's return to the run loop, with the elements it ran beyond
  // its first.
  MACHINE_INLINE std::uint64_t string_result(std::uint64_t extra) const {
    return r_.ip | extra << 32 | (extra ? kRepeated : 0);
  }
  // Where the next instruction starts.
  MACHINE_INLINE U16 conditional_jump(U8 opcode) {
    const auto displacement = static_cast<std::int8_t>(fetch8());
    return condition(opcode & 0x0F) ? jump_relative(displacement) : next_ip();
  }
  MACHINE_INLINE void push_after_decrement(U16& value) {
    r_.sp = static_cast<U16>(r_.sp - 2);
    cpu_.write16(r_.ss, r_.sp, value);
  }

  MACHINE_INLINE U16 far_call(U16 segment, U16 offset) {
    push(cpu_, r_.cs);
    push(cpu_, next_ip());
    r_.cs = segment;
    return offset;
  }
  MACHINE_INLINE void load_segment(unsigned n, U16 value) {
    sreg(r_, n) = value;
    cpu_.events_ |= Cpu::kInhibitEvent;
  }

  // An ALU operation; with kFlags false, one whose flags nobody reads (see
  // BlockOp::kFlagsUnread): the result alone.
  template <Operand T, bool kFlags>
  MACHINE_INLINE T alu_operation(alu::Op op, T a, T b) {
    if constexpr (kFlags) {
      return alu::arith<T>(op, a, b, flags_);
    } else {
      return alu::arith_value<T>(op, a, b, flags_ & flag::kCarry);
    }
  }

  // 00h-3Fh with low bits 0-5: one ALU operation in its six operand forms.
  template <Operand T, alu::Op kOp, bool kFlags>
  MACHINE_INLINE void arith_modrm(bool to_register) {
    if constexpr (kOp == alu::Op::kCmp && !kFlags) return;
    const T source = rm<T>();
    T& reg = alu_register<T>();
    if (to_register) {
      const T result = alu_operation<T, kFlags>(kOp, reg, source);
      if constexpr (kOp != alu::Op::kCmp) reg = result;
    } else {
      const T result = alu_operation<T, kFlags>(kOp, source, reg);
      if constexpr (kOp != alu::Op::kCmp) set_rm<T>(result);
    }
  }
  template <Operand T>
  MACHINE_INLINE T& alu_register() {
    return reg<T>(r_, m_.reg);
  }
  template <Operand T, alu::Op kOp, bool kFlags>
  MACHINE_INLINE void arith_accumulator() {
    const T immediate = fetch<T>();
    T& accumulator = reg<T>(r_, 0);
    const T result = alu_operation<T, kFlags>(kOp, accumulator, immediate);
    if constexpr (kOp != alu::Op::kCmp) accumulator = result;
  }
  template <Operand T, bool kFlags>
  MACHINE_INLINE void group1(bool sign_extended_byte) {
    const auto op = static_cast<alu::Op>(m_.reg);
    if (!kFlags && op == alu::Op::kCmp) return;
    const T value = rm<T>();
    T immediate;
    if constexpr (sizeof(T) == 2) {
      immediate = sign_extended_byte ? static_cast<U16>(static_cast<std::int8_t>(fetch8()))
                                     : fetch16();
    } else {
      immediate = fetch8();
    }
    const T result = alu_operation<T, kFlags>(op, value, immediate);
    if (op != alu::Op::kCmp) set_rm<T>(result);
  }
  template <Operand T>
  MACHINE_INLINE void shift_group(bool by_cl) {
    const unsigned count = by_cl ? (r_.cx & 0xFF) : 1;
    set_rm<T>(alu::shift<T>(static_cast<alu::Shift>(m_.reg), rm<T>(), count, flags_));
  }
  template <Operand T>
  MACHINE_INLINE void group3() {
    if (m_.reg < 2) {
      alu::logic_result<T>(static_cast<T>(rm<T>() & fetch<T>()), flags_);
      commit_ip();
    } else if (m_.reg == 4 || m_.reg == 5) {
      commit_ip();
      multiply<T>(cpu_, rm<T>(), m_.reg == 5, rep_ != 0, flags_);
    } else {
      commit_ip();
      store_flags();
      machine::group3<T>(cpu_, m_, rep_ != 0);
      load_flags();
    }
  }
  // FEh/FFh: INC, DEC, and for words the indirect calls, jumps and PUSH. The 8086 also
  // runs reg fields 2-7 under FEh, with a byte operand read in place of the word.
  template <Operand T>
  MACHINE_INLINE void group5() {
    commit_ip();
    switch (m_.reg) {
      case 0: set_rm<T>(alu::inc<T>(rm<T>(), flags_)); break;
      case 1: set_rm<T>(alu::dec<T>(rm<T>(), flags_)); break;
      case 2: {
        const U16 target = rm<T>();
        push(cpu_, r_.ip);
        r_.ip = target;
        break;
      }
      case 3:
        r_.ip = far_call(load<T>(cpu_, m_.segment, static_cast<U16>(m_.offset + 2)), rm<T>());
        break;
      case 4: r_.ip = rm<T>(); break;
      case 5: {
        const U16 offset = rm<T>();
        r_.cs = load<T>(cpu_, m_.segment, static_cast<U16>(m_.offset + 2));
        r_.ip = offset;
        break;
      }
      default: {
        // PUSH SP stores SP as it is after the decrement.
        r_.sp = static_cast<U16>(r_.sp - 2);
        cpu_.write16(r_.ss, r_.sp, rm<T>());
        break;
      }
    }
  }

  // Returns the elements run beyond the first.
  template <Operand T>
  MACHINE_INLINE std::uint64_t string_instruction(U8 opcode, std::uint64_t rep_allowance) {
    const U16 source_segment = data_segment(kDs);
    commit_ip();
    if (!rep_) {
      store_flags();
      string_element<T>(cpu_, opcode, source_segment);
      load_flags();
      return 0;
    }
    std::uint64_t iterations = 0;
    store_flags();
    iterations = repeat_string<T>(cpu_, opcode, source_segment, rep_, rep_allowance, start_ip_);
    load_flags();
    return iterations > 1 ? iterations - 1 : 0;
  }

  Cpu& cpu_;
  Registers& r_;
  U16 flags_;
  const U8* pc_ = nullptr;
  const U8* start_pc_ = nullptr;
  U16 start_ip_ = 0;
  U8 override_ = kNoOverride;
  U8 rep_ = 0;  // 0, F2h (REPNE) or F3h (REP/REPE)
  ModRm m_;
};

// clang-format off
#define CASE4(n) case (n): case (n) + 1: case (n) + 2: case (n) + 3
#define CASE8(n) CASE4(n): CASE4((n) + 4)
// Eight opcodes that differ in a register or condition number: one case each, so that
// the number is a constant in the body and every opcode has its own entry in one dense
// jump table (a range of eight values behind one label splits the table).
#define SPREAD2(n, body) case (n): body; break; case (n) + 1: body; break
#define SPREAD8(n, body) \
  SPREAD2(n, body); SPREAD2((n) + 2, body); SPREAD2((n) + 4, body); SPREAD2((n) + 6, body)
#define ALU_BLOCK(n, op)                                                           \
  case (n): arith_modrm<U8, op, kFlags>(false); break;                             \
  case (n) + 1: arith_modrm<U16, op, kFlags>(false); break;                        \
  case (n) + 2: arith_modrm<U8, op, kFlags>(true); break;                          \
  case (n) + 3: arith_modrm<U16, op, kFlags>(true); break;                         \
  case (n) + 4: arith_accumulator<U8, op, kFlags>(); break;                        \
  case (n) + 5: arith_accumulator<U16, op, kFlags>(); break
// clang-format on

// Where the instruction's bytes are read from: guest memory itself, or a copy where the
// instruction may wrap at the end of its segment or of memory.
void Executor::begin(U16 ip, std::uint32_t linear, U8* window) {
  start_ip_ = ip;
  // The bytes lie in one piece when they neither pass the end of the segment nor that
  // of memory (`linear` has already wrapped at 1 MB).
  if (start_ip_ <= 0x10000 - kFetchWindow && linear <= kMemorySize - kFetchWindow) {
    pc_ = &cpu_.memory[linear];
  } else {
    for (unsigned i = 0; i < kFetchWindow; ++i) {
      window[i] = cpu_.byte_at(physical(r_.cs, static_cast<U16>(start_ip_ + i)));
    }
    pc_ = window;
  }
  start_pc_ = pc_;
}

// Most instructions have no prefix: on this path the segment is always the default and
// there is no repeat, which the compiler folds into every case.
std::uint64_t Executor::run(U16 ip, std::uint32_t linear, std::uint64_t rep_allowance) {
  U8 window[kFetchWindow];
  begin(ip, linear, window);
  const U8 opcode = fetch8();
  const Lead lead = kLead[opcode];
  if (lead == Lead::kModrm) {
    decode_modrm();
  } else if (lead == Lead::kPrefix) [[unlikely]] {
    const std::uint64_t next = run_prefixed(opcode, rep_allowance);
    override_ = kNoOverride;
    rep_ = 0;
    return next;
  }
  return execute(opcode, rep_allowance);
}

// An instruction that starts with a prefix: its own copy of every case, so that the
// cases of the unprefixed path see no override and no repeat.
std::uint64_t Executor::run_prefixed(U8 first, std::uint64_t rep_allowance) {
  U8 opcode = first;
  for (int prefixes = 0;; ++prefixes) {
    if (prefixes == kMaxPrefixes) {
      return static_cast<U16>(next_ip() - 1);
    }
    if (opcode >= 0xF2) {
      rep_ = opcode;
    } else if (opcode < 0x40) {
      override_ = (opcode >> 3) & 3;
    }  // F0h, F1h: LOCK has no effect on a single-processor bus
    opcode = fetch8();
    const Lead lead = kLead[opcode];
    if (lead == Lead::kModrm) {
      decode_modrm();
      break;
    }
    if (lead == Lead::kPlain) break;
  }
  return execute(opcode, rep_allowance);
}

template <U8 kOpcode, bool kFlags>
std::uint64_t Executor::execute(std::uint64_t rep_allowance) {
  [[maybe_unused]] constexpr U8 opcode = kOpcode;
  switch (opcode) {
    ALU_BLOCK(0x00, alu::Op::kAdd);
    ALU_BLOCK(0x08, alu::Op::kOr);
    ALU_BLOCK(0x10, alu::Op::kAdc);
    ALU_BLOCK(0x18, alu::Op::kSbb);
    ALU_BLOCK(0x20, alu::Op::kAnd);
    ALU_BLOCK(0x28, alu::Op::kSub);
    ALU_BLOCK(0x30, alu::Op::kXor);
    ALU_BLOCK(0x38, alu::Op::kCmp);
    case 0x06: case 0x0E: case 0x16: case 0x1E:  // PUSH sreg
      push(cpu_, sreg(r_, opcode >> 3));
      break;
    case 0x07: case 0x0F: case 0x17: case 0x1F:  // POP sreg, POP CS included
      load_segment(opcode >> 3, pop(cpu_));
      break;
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0xF0: case 0xF1: case 0xF2: case 0xF3:
      break;  // prefixes were taken above
    case 0x27: store_flags();
      decimal_adjust(r_, false);
      load_flags(); break;
    case 0x2F: store_flags();
      decimal_adjust(r_, true);
      load_flags(); break;
    case 0x37: store_flags();
      ascii_adjust(r_, false);
      load_flags(); break;
    case 0x3F: store_flags();
      ascii_adjust(r_, true);
      load_flags(); break;
    SPREAD8(0x40, reg16(r_, opcode & 7) = kFlags ? alu::inc<U16>(reg16(r_, opcode & 7), flags_)
                                                 : static_cast<U16>(reg16(r_, opcode & 7) + 1));
    SPREAD8(0x48, reg16(r_, opcode & 7) = kFlags ? alu::dec<U16>(reg16(r_, opcode & 7), flags_)
                                                 : static_cast<U16>(reg16(r_, opcode & 7) - 1));
    // PUSH SP stores SP as it is after the decrement.
    SPREAD8(0x50, push_after_decrement(reg16(r_, opcode & 7)));
    SPREAD8(0x58, reg16(r_, opcode & 7) = pop(cpu_));
    // 60h-6Fh run as 70h-7Fh on the 8086.
    CASE8(0x60): CASE8(0x68): return conditional_jump(opcode);
    SPREAD8(0x70, return conditional_jump(opcode));
    SPREAD8(0x78, return conditional_jump(opcode));
    case 0x80: case 0x82: group1<U8, kFlags>(false); break;
    case 0x81: group1<U16, kFlags>(false); break;
    case 0x83: group1<U16, kFlags>(true); break;
    case 0x84: if (kFlags) alu::logic_result<U8>(rm<U8>() & alu_register<U8>(), flags_); break;
    case 0x85: if (kFlags) alu::logic_result<U16>(rm<U16>() & alu_register<U16>(), flags_); break;
    case 0x86: {
      const U8 value = rm<U8>();
      set_rm<U8>(alu_register<U8>());
      alu_register<U8>() = value;
      break;
    }
    case 0x87: {
      const U16 value = rm<U16>();
      set_rm<U16>(alu_register<U16>());
      alu_register<U16>() = value;
      break;
    }
    case 0x88: set_rm<U8>(alu_register<U8>()); break;
    case 0x89: set_rm<U16>(alu_register<U16>()); break;
    case 0x8A: alu_register<U8>() = rm<U8>(); break;
    case 0x8B: alu_register<U16>() = rm<U16>(); break;
    case 0x8C: set_rm<U16>(sreg(r_, m_.reg)); break;
    case 0x8D: alu_register<U16>() = m_.offset; break;
    case 0x8E: load_segment(m_.reg, rm<U16>()); break;
    case 0x8F: {
      const U16 value = pop(cpu_);
      set_rm<U16>(value);
      break;
    }
    case 0x90: break;
    case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97:
      std::swap(r_.ax, reg16(r_, opcode & 7));
      break;
    case 0x98: r_.ax = static_cast<U16>(static_cast<std::int8_t>(r_.ax)); break;
    case 0x99: r_.dx = (r_.ax & 0x8000) ? 0xFFFF : 0; break;
    case 0x9A: {
      const U16 offset = fetch16();
      return far_call(fetch16(), offset);
    }
    case 0x9B: break;  // WAIT: the coprocessor model finishes each instruction at once
    case 0x9C: push(cpu_, flags_); break;
    case 0x9D: flags_ = normalised_flags(pop(cpu_)); return next_ip() | kFlagsLoaded;
    case 0x9E: flags_ = normalised_flags(static_cast<U16>((flags_ & 0xFF00) | (r_.ax >> 8))); break;
    case 0x9F: reg8(r_, 4) = static_cast<U8>(flags_); break;
    case 0xA0: reg8(r_, 0) = load<U8>(cpu_, data_segment(kDs), fetch16()); break;
    case 0xA1: r_.ax = load<U16>(cpu_, data_segment(kDs), fetch16()); break;
    case 0xA2: store<U8>(cpu_, data_segment(kDs), fetch16(), reg8(r_, 0)); break;
    case 0xA3: store<U16>(cpu_, data_segment(kDs), fetch16(), r_.ax); break;
    // MOVS, CMPS, STOS, LODS, SCAS, one case each so that the table stays dense.
#define STRING_PAIR(n)                                                         \
  case (n): return string_result(string_instruction<U8>(opcode, rep_allowance)); \
  case (n) + 1: return string_result(string_instruction<U16>(opcode, rep_allowance))
    STRING_PAIR(0xA4); STRING_PAIR(0xA6); STRING_PAIR(0xAA); STRING_PAIR(0xAC); STRING_PAIR(0xAE);
#undef STRING_PAIR
    case 0xA8: if (kFlags) alu::logic_result<U8>(reg8(r_, 0) & fetch8(), flags_); break;
    case 0xA9: if (kFlags) alu::logic_result<U16>(r_.ax & fetch16(), flags_); break;
    SPREAD8(0xB0, reg8(r_, opcode & 7) = fetch8());
    SPREAD8(0xB8, reg16(r_, opcode & 7) = fetch16());
    case 0xC0: case 0xC2: {
      const U16 release = fetch16();
      const U16 target = pop(cpu_);
      r_.sp = static_cast<U16>(r_.sp + release);
      return target;
    }
    case 0xC1: case 0xC3: return pop(cpu_);
    case 0xC4: case 0xC5: {
      alu_register<U16>() = load<U16>(cpu_, m_.segment, m_.offset);
      load_segment(opcode == 0xC4 ? kEs : kDs,
                   load<U16>(cpu_, m_.segment, static_cast<U16>(m_.offset + 2)));
      break;
    }
    case 0xC6: set_rm<U8>(fetch8()); break;
    case 0xC7: set_rm<U16>(fetch16()); break;
    case 0xC8: case 0xCA: {
      const U16 release = fetch16();
      const U16 target = pop(cpu_);
      r_.cs = pop(cpu_);
      r_.sp = static_cast<U16>(r_.sp + release);
      return target;
    }
    case 0xC9: case 0xCB: {
      const U16 target = pop(cpu_);
      r_.cs = pop(cpu_);
      return target;
    }
    case 0xCC:
      commit_ip();
      store_flags();
      cpu_.interrupt(3);
      load_flags();
      return r_.ip;
    case 0xCD: {
      const U8 type = fetch8();
      commit_ip();
      store_flags();
      cpu_.interrupt(type);
      load_flags();
      return r_.ip;
    }
    case 0xCE:
      commit_ip();
      if (flag_set(flag::kOverflow)) {
        store_flags();
        cpu_.interrupt(4);
        load_flags();
      }
      return r_.ip;
    case 0xCF: {
      const U16 target = pop(cpu_);
      r_.cs = pop(cpu_);
      flags_ = normalised_flags(pop(cpu_));
      return target | kFlagsLoaded;
    }
    case 0xD0: shift_group<U8>(false); break;
    case 0xD1: shift_group<U16>(false); break;
    case 0xD2: shift_group<U8>(true); break;
    case 0xD3: shift_group<U16>(true); break;
    case 0xD4: {
      const U8 base = fetch8();
      commit_ip();
      store_flags();
      adjust_after_multiply(cpu_, base);
      load_flags();
      return r_.ip;
    }
    case 0xD5: {
      const U8 base = fetch8();
      store_flags();
      adjust_before_divide(r_, base);
      load_flags();
      break;
    }
    case 0xD6: reg8(r_, 0) = flag_set(flag::kCarry) ? 0xFF : 0x00; break;
    case 0xD7:
      reg8(r_, 0) = load<U8>(cpu_, data_segment(kDs), static_cast<U16>(r_.bx + reg8(r_, 0)));
      break;
    CASE8(0xD8):
      if (!escape(cpu_, opcode, m_, physical(r_.cs, start_ip_))) return start_ip_ | kUnsupported;
      break;
    case 0xE0: case 0xE1: case 0xE2: {
      const auto displacement = static_cast<std::int8_t>(fetch8());
      --r_.cx;
      bool taken = r_.cx != 0;
      if (opcode == 0xE0) taken = taken && !flag_set(flag::kZero);
      if (opcode == 0xE1) taken = taken && flag_set(flag::kZero);
      if (taken) return jump_relative(displacement);
      break;
    }
    case 0xE3: {
      const auto displacement = static_cast<std::int8_t>(fetch8());
      if (r_.cx == 0) return jump_relative(displacement);
      break;
    }
    case 0xE4: reg8(r_, 0) = device_in(fetch8()); break;
    case 0xE5: {
      const U8 port = fetch8();
      const U8 low = device_in(port);
      r_.ax = static_cast<U16>(low | device_in(static_cast<U8>(port + 1)) << 8);
      break;
    }
    case 0xE6: device_out(fetch8(), reg8(r_, 0)); break;
    case 0xE7: {
      const U8 port = fetch8();
      device_out(port, reg8(r_, 0));
      device_out(static_cast<U8>(port + 1), reg8(r_, 4));
      break;
    }
    case 0xE8: {
      const U16 displacement = fetch16();
      push(cpu_, next_ip());
      return jump_relative(static_cast<std::int16_t>(displacement));
    }
    case 0xE9: return jump_relative(static_cast<std::int16_t>(fetch16()));
    case 0xEA: {
      const U16 offset = fetch16();
      r_.cs = fetch16();
      return offset;
    }
    case 0xEB: return jump_relative(static_cast<std::int8_t>(fetch8()));
    case 0xEC: reg8(r_, 0) = device_in(r_.dx); break;
    case 0xED: {
      const U8 low = device_in(r_.dx);
      r_.ax = static_cast<U16>(low | device_in(static_cast<U16>(r_.dx + 1)) << 8);
      break;
    }
    case 0xEE: device_out(r_.dx, reg8(r_, 0)); break;
    case 0xEF:
      device_out(r_.dx, reg8(r_, 0));
      device_out(static_cast<U16>(r_.dx + 1), reg8(r_, 4));
      break;
    case 0xF4: return next_ip() | kHalted;
    case 0xF5: flags_ ^= flag::kCarry; break;
    case 0xF6: group3<U8>(); return r_.ip;
    case 0xF7: group3<U16>(); return r_.ip;
    case 0xF8: flags_ &= static_cast<U16>(~flag::kCarry); break;
    case 0xF9: flags_ |= flag::kCarry; break;
    case 0xFA: flags_ &= static_cast<U16>(~flag::kInterrupt); break;
    case 0xFB: flags_ |= flag::kInterrupt; break;
    case 0xFC: flags_ &= static_cast<U16>(~flag::kDirection); break;
    case 0xFD: flags_ |= flag::kDirection; break;
    case 0xFE: group5<U8>(); return r_.ip;
    case 0xFF: group5<U16>(); return r_.ip;
    default: __builtin_unreachable();  // every byte has its case
  }
  return next_ip();
}

#define EXECUTE_CASE(n) \
  case (n): return execute<(n)>(rep_allowance);
#define EXECUTE_CASE16(h)                                                         \
  EXECUTE_CASE(h + 0x0) EXECUTE_CASE(h + 0x1) EXECUTE_CASE(h + 0x2) EXECUTE_CASE(h + 0x3) \
  EXECUTE_CASE(h + 0x4) EXECUTE_CASE(h + 0x5) EXECUTE_CASE(h + 0x6) EXECUTE_CASE(h + 0x7) \
  EXECUTE_CASE(h + 0x8) EXECUTE_CASE(h + 0x9) EXECUTE_CASE(h + 0xA) EXECUTE_CASE(h + 0xB) \
  EXECUTE_CASE(h + 0xC) EXECUTE_CASE(h + 0xD) EXECUTE_CASE(h + 0xE) EXECUTE_CASE(h + 0xF)
std::uint64_t Executor::execute(U8 opcode, std::uint64_t rep_allowance) {
  switch (opcode) {
    EXECUTE_CASE16(0x00) EXECUTE_CASE16(0x10) EXECUTE_CASE16(0x20) EXECUTE_CASE16(0x30)
    EXECUTE_CASE16(0x40) EXECUTE_CASE16(0x50) EXECUTE_CASE16(0x60) EXECUTE_CASE16(0x70)
    EXECUTE_CASE16(0x80) EXECUTE_CASE16(0x90) EXECUTE_CASE16(0xA0) EXECUTE_CASE16(0xB0)
    EXECUTE_CASE16(0xC0) EXECUTE_CASE16(0xD0) EXECUTE_CASE16(0xE0) EXECUTE_CASE16(0xF0)
  }
  __builtin_unreachable();
}
#undef EXECUTE_CASE16
#undef EXECUTE_CASE


// --- the block runner ------------------------------------------------------------------

#if defined(__GNUC__)
#define MACHINE_THREADED_DISPATCH 1
// Label addresses (computed goto) are a GNU extension, the one this runner relies on.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#else
#define MACHINE_THREADED_DISPATCH 0
#endif

template <bool kThreaded>
std::uint64_t Executor::run_blocks(Cpu& cpu, U16& ip, std::uint64_t remaining,
                                   std::uint64_t& special) {
  Executor e(cpu);
  Registers& r = cpu.regs;
  std::uint64_t total = 0;
  std::uint32_t linear = physical(r.cs, ip);
  Block* block;
  BlockOp* op;
  BlockOp* linking = nullptr;  // a block exit whose successor is being looked up
  std::uint64_t next;
  special = 0;
next_block:
  if (total == remaining) goto out;
  block = &cpu.blocks_.find(cpu, cpu.code_pages, cpu.memory, r.cs, ip, linear);
  if (block->count == 0 || block->count > remaining - total) goto interpret;
  if (linking != nullptr) {
    linking->link = block;
    linking->link_ip = ip;
    linking->link_cs = r.cs;
    linking->link_epoch = cpu.code_pages.link_epoch;
  }
enter_linked:
  cpu.watch_low = block->linear;
  cpu.watch_size = block->size;
enter_block:
  linking = nullptr;
  cpu.watch_hit = false;
  op = block->ops;
#if MACHINE_THREADED_DISPATCH
  if constexpr (kThreaded) {
    // One entry per opcode, each with the case for that opcode alone, and the address of
    // its entry in every decoded instruction: dispatch is one indirect jump.
#define HANDLER_ADDRESS16(p, h)                                                                \
  &&p##h##0, &&p##h##1, &&p##h##2, &&p##h##3, &&p##h##4, &&p##h##5, &&p##h##6, &&p##h##7,      \
      &&p##h##8, &&p##h##9, &&p##h##A, &&p##h##B, &&p##h##C, &&p##h##D, &&p##h##E, &&p##h##F
#define HANDLER_ADDRESSES(p)                                                                   \
  HANDLER_ADDRESS16(p, 0), HANDLER_ADDRESS16(p, 1), HANDLER_ADDRESS16(p, 2), HANDLER_ADDRESS16(p, 3), \
      HANDLER_ADDRESS16(p, 4), HANDLER_ADDRESS16(p, 5), HANDLER_ADDRESS16(p, 6),                \
      HANDLER_ADDRESS16(p, 7), HANDLER_ADDRESS16(p, 8), HANDLER_ADDRESS16(p, 9),                \
      HANDLER_ADDRESS16(p, A), HANDLER_ADDRESS16(p, B), HANDLER_ADDRESS16(p, C),                \
      HANDLER_ADDRESS16(p, D), HANDLER_ADDRESS16(p, E), HANDLER_ADDRESS16(p, F)
    static const void* const kHandlers[256] = {HANDLER_ADDRESSES(op_)};
    static const void* const kFlagsUnreadHandlers[256] = {HANDLER_ADDRESSES(unread_)};
#undef HANDLER_ADDRESSES
#undef HANDLER_ADDRESS16
    // The operand forms' entries: ALU forms by kind, width, operation and whether the
    // flags are read; shifts by width and operation; moves by kind and width.
#define FORM_ADDRESS_PAIR(kind, w, n) {&&kind##_##w##_##n##_0, &&kind##_##w##_##n##_1}
#define FORM_ADDRESSES8(kind, w)                                                  \
  {FORM_ADDRESS_PAIR(kind, w, 0), FORM_ADDRESS_PAIR(kind, w, 1),                   \
   FORM_ADDRESS_PAIR(kind, w, 2), FORM_ADDRESS_PAIR(kind, w, 3),                   \
   FORM_ADDRESS_PAIR(kind, w, 4), FORM_ADDRESS_PAIR(kind, w, 5),                   \
   FORM_ADDRESS_PAIR(kind, w, 6), FORM_ADDRESS_PAIR(kind, w, 7)}
#define FORM_ADDRESSES(kind) {FORM_ADDRESSES8(kind, 0), FORM_ADDRESSES8(kind, 1)}
    static const void* const kAluForms[3][2][8][2] = {
        FORM_ADDRESSES(alu_register), FORM_ADDRESSES(alu_immediate),
        FORM_ADDRESSES(alu_from_memory)};
#undef FORM_ADDRESSES
#undef FORM_ADDRESSES8
#undef FORM_ADDRESS_PAIR
#define SHIFT_ADDRESSES(w) \
  {&&shift_##w##_0, &&shift_##w##_1, &&shift_##w##_2, &&shift_##w##_3, \
   &&shift_##w##_4, &&shift_##w##_5, &&shift_##w##_6, &&shift_##w##_7}
    static const void* const kShiftForms[2][8] = {SHIFT_ADDRESSES(0), SHIFT_ADDRESSES(1)};
#undef SHIFT_ADDRESSES
    static const void* const kMoveForms[5][2] = {
        {&&move_register_0, &&move_register_1}, {&&move_immediate_0, &&move_immediate_1},
        {&&load_0, &&load_1}, {&&store_0, &&store_1},
        {&&store_immediate_0, &&store_immediate_1}};
    static const void* const kDirectForms[2][2] = {{&&load_direct_0, &&load_direct_1},
                                                   {&&store_direct_0, &&store_direct_1}};
    static const void* const kMultiplyForms[2][2][2] = {
        {{&&multiply_register_0_0, &&multiply_register_0_1},
         {&&multiply_register_1_0, &&multiply_register_1_1}},
        {{&&multiply_memory_0_0, &&multiply_memory_0_1},
         {&&multiply_memory_1_0, &&multiply_memory_1_1}}};
    static const void* const kLoadStringForms[2] = {&&load_string_0, &&load_string_1};
    if (!block->bound) {
      for (unsigned i = 0; i < block->count; ++i) {
        BlockOp& decoded = block->ops[i];
        const unsigned memory = (decoded.traits & BlockOp::kMemory) ? 1 : 0;
        const bool flags_read = !(decoded.traits & BlockOp::kFlagsUnread);
        const unsigned wide = decoded.wide, operation = decoded.operation & 7;
        const void* handler = flags_read ? kHandlers[decoded.opcode]
                                         : kFlagsUnreadHandlers[decoded.opcode];
        switch (decoded.form) {
          case OperandForm::kGeneral: break;
          case OperandForm::kAluRegister:
            handler = kAluForms[0][wide][operation][flags_read];
            break;
          case OperandForm::kAluImmediate:
            handler = kAluForms[1][wide][operation][flags_read];
            break;
          case OperandForm::kAluFromMemory:
            handler = kAluForms[2][wide][operation][flags_read];
            break;
          case OperandForm::kMoveRegister: handler = kMoveForms[0][wide]; break;
          case OperandForm::kMoveImmediate: handler = kMoveForms[1][wide]; break;
          case OperandForm::kLoad: handler = kMoveForms[2][wide]; break;
          case OperandForm::kStore: handler = kMoveForms[3][wide]; break;
          case OperandForm::kStoreImmediate: handler = kMoveForms[4][wide]; break;
          case OperandForm::kShiftOnce: handler = kShiftForms[wide][operation]; break;
          case OperandForm::kPush: handler = &&push_register; break;
          case OperandForm::kPop: handler = &&pop_register; break;
          case OperandForm::kBranch: handler = &&branch; break;
          case OperandForm::kLoop: handler = &&loop; break;
          case OperandForm::kJump: handler = &&jump; break;
          case OperandForm::kCall: handler = &&call; break;
          case OperandForm::kReturn: handler = &&return_near; break;
          case OperandForm::kSegmentFromRegister: handler = &&segment_from_register; break;
          case OperandForm::kSegmentFromMemory: handler = &&segment_from_memory; break;
          case OperandForm::kLoadDirect: handler = kDirectForms[0][wide]; break;
          case OperandForm::kStoreDirect: handler = kDirectForms[1][wide]; break;
          case OperandForm::kPopMemory: handler = &&pop_memory; break;
          case OperandForm::kPushMemory: handler = &&push_memory; break;
          case OperandForm::kLoadFarPointer: handler = &&load_far_pointer; break;
          case OperandForm::kCallFar: handler = &&call_far; break;
          case OperandForm::kReturnFar: handler = &&return_far; break;
          case OperandForm::kMultiply: handler = kMultiplyForms[memory][wide][operation & 1]; break;
          case OperandForm::kLoadString: handler = kLoadStringForms[wide]; break;
        }
        decoded.handler = handler;
      }
      block->bound = true;
    }
    goto* op->handler;
    // The operand forms. Each goes on to the next instruction unless it may end the
    // block: a store into the block's own bytes, a transfer.
#define NEXT_OP \
  ++op;         \
  goto* op->handler
#define AFTER_STORE                    \
  if (cpu.watch_hit) [[unlikely]] {    \
    next = op->next_ip;                \
    goto done;                         \
  }                                    \
  NEXT_OP
#define ALU_FORM_PAIR(kind, w, T, n, kOp)          \
  kind##_##w##_##n##_0:                            \
  e.kind##_form<T, kOp, false>(*op);               \
  NEXT_OP;                                         \
  kind##_##w##_##n##_1:                            \
  e.kind##_form<T, kOp, true>(*op);                \
  NEXT_OP;
#define ALU_FORMS8(kind, w, T)                                                              \
  ALU_FORM_PAIR(kind, w, T, 0, alu::Op::kAdd) ALU_FORM_PAIR(kind, w, T, 1, alu::Op::kOr)   \
  ALU_FORM_PAIR(kind, w, T, 2, alu::Op::kAdc) ALU_FORM_PAIR(kind, w, T, 3, alu::Op::kSbb)  \
  ALU_FORM_PAIR(kind, w, T, 4, alu::Op::kAnd) ALU_FORM_PAIR(kind, w, T, 5, alu::Op::kSub)  \
  ALU_FORM_PAIR(kind, w, T, 6, alu::Op::kXor) ALU_FORM_PAIR(kind, w, T, 7, alu::Op::kCmp)
#define ALU_FORMS(kind) ALU_FORMS8(kind, 0, U8) ALU_FORMS8(kind, 1, U16)
    ALU_FORMS(alu_register)
    ALU_FORMS(alu_immediate)
    ALU_FORMS(alu_from_memory)
#undef ALU_FORMS
#undef ALU_FORMS8
#undef ALU_FORM_PAIR
#define SHIFT_FORM(w, T, n)                                       \
  shift_##w##_##n:                                                \
  e.shift_form<T, static_cast<alu::Shift>(n)>(*op);               \
  NEXT_OP;
#define SHIFT_FORMS(w, T)                                                            \
  SHIFT_FORM(w, T, 0) SHIFT_FORM(w, T, 1) SHIFT_FORM(w, T, 2) SHIFT_FORM(w, T, 3) \
  SHIFT_FORM(w, T, 4) SHIFT_FORM(w, T, 5) SHIFT_FORM(w, T, 6) SHIFT_FORM(w, T, 7)
    SHIFT_FORMS(0, U8)
    SHIFT_FORMS(1, U16)
#undef SHIFT_FORMS
#undef SHIFT_FORM
#define MOVE_FORMS(w, T)                                                    \
  move_register_##w:                                                        \
  *static_cast<T*>(op->destination) = *static_cast<const T*>(op->source);   \
  NEXT_OP;                                                                  \
  move_immediate_##w:                                                       \
  *static_cast<T*>(op->destination) = static_cast<T>(op->immediate);        \
  NEXT_OP;                                                                  \
  load_##w:                                                                 \
  e.load_form<T>(*op);                                                      \
  NEXT_OP;                                                                  \
  store_##w:                                                                \
  e.store_form<T>(*op, *static_cast<const T*>(op->destination));            \
  AFTER_STORE;                                                              \
  store_immediate_##w:                                                      \
  e.store_form<T>(*op, static_cast<T>(op->immediate));                      \
  AFTER_STORE;
    MOVE_FORMS(0, U8)
    MOVE_FORMS(1, U16)
#undef MOVE_FORMS
    // The accumulator and memory at an offset: not a ModRM operand, so not the last one.
#define DIRECT_FORMS(w, T)                                                                 \
  load_direct_##w:                                                                         \
  *static_cast<T*>(op->destination) = load<T>(cpu, *op->segment_register, op->immediate);  \
  NEXT_OP;                                                                                 \
  store_direct_##w:                                                                        \
  store<T>(cpu, *op->segment_register, op->immediate, *static_cast<const T*>(op->destination)); \
  AFTER_STORE;
    DIRECT_FORMS(0, U8)
    DIRECT_FORMS(1, U16)
#undef DIRECT_FORMS
    // MUL and IMUL; a repeat prefix negates the product, as in the interpreter.
#define MULTIPLY_FORMS(w, T, kSigned)                                                          \
  multiply_register_##w##_##kSigned:                                                         \
  multiply<T>(cpu, *static_cast<const T*>(op->source), kSigned, op->repeat != 0, e.flags_);  \
  NEXT_OP;                                                                                   \
  multiply_memory_##w##_##kSigned:                                                           \
  e.take_memory_operand(*op);                                                                \
  multiply<T>(cpu, load<T>(cpu, static_cast<U16>(e.m_.segment), static_cast<U16>(e.m_.offset)), \
              kSigned, op->repeat != 0, e.flags_);                                           \
  NEXT_OP;
    MULTIPLY_FORMS(0, U8, 0)
    MULTIPLY_FORMS(0, U8, 1)
    MULTIPLY_FORMS(1, U16, 0)
    MULTIPLY_FORMS(1, U16, 1)
#undef MULTIPLY_FORMS
    // LODS without a repeat: the accumulator from the source segment at SI, SI stepped.
#define LOAD_STRING_FORM(w, T)                                                             \
  load_string_##w:                                                                         \
  *static_cast<T*>(op->destination) = load<T>(cpu, *op->segment_register, r.si);           \
  r.si = static_cast<U16>(r.si + ((e.flags_ & flag::kDirection) ? -int{sizeof(T)}         \
                                                                 : int{sizeof(T)}));       \
  NEXT_OP;
    LOAD_STRING_FORM(0, U8)
    LOAD_STRING_FORM(1, U16)
#undef LOAD_STRING_FORM
    // Segment register loads. Their hold-off of interrupts is not set: a form runs only
    // where the block goes on after it, so the boundary it covers is one nobody sees.
  segment_from_register:
    *static_cast<U16*>(op->destination) = *static_cast<const U16*>(op->source);
    NEXT_OP;
  segment_from_memory:
    e.load_form<U16>(*op);
    NEXT_OP;
  load_far_pointer:
    e.take_memory_operand(*op);
    *static_cast<U16*>(op->destination) =
        cpu.read16(static_cast<U16>(e.m_.segment), static_cast<U16>(e.m_.offset));
    *static_cast<U16*>(op->source) =
        cpu.read16(static_cast<U16>(e.m_.segment), static_cast<U16>(e.m_.offset + 2));
    NEXT_OP;
  pop_memory: {
    // The operand's address is taken before the pop, as the instruction decodes it.
    e.take_memory_operand(*op);
    const U16 value = pop(cpu);
    cpu.write16(static_cast<U16>(e.m_.segment), static_cast<U16>(e.m_.offset), value);
    AFTER_STORE;
  }
  push_memory:
    e.take_memory_operand(*op);
    push(cpu, cpu.read16(static_cast<U16>(e.m_.segment), static_cast<U16>(e.m_.offset)));
    AFTER_STORE;
  push_register:
    // PUSH SP stores SP as it is after the decrement.
    r.sp = static_cast<U16>(r.sp - 2);
    cpu.write16(r.ss, r.sp, *static_cast<const U16*>(op->source));
    AFTER_STORE;
  pop_register: {
    const U16 value = pop(cpu);
    *static_cast<U16*>(op->destination) = value;
    NEXT_OP;
  }
    // A transfer taken to the block's own start runs the block again at once when the
    // whole block fits the budget. Nothing else can stop the run there: no instruction
    // of a block raises an event but a segment load's hold-off, which has passed by the
    // transfer (the block's exit drops it), and no store of the block has hit its own
    // bytes (one that does ends it).
#define TAKE_TRANSFER                                                                 \
  if (op->traits & BlockOp::kLoopsToStart) {                                          \
    const std::uint64_t ran = total + op->position;                                   \
    if (block->count <= remaining - ran) [[likely]] {                                 \
      total = ran;                                                                    \
      op = block->ops;                                                                \
      goto* op->handler;                                                              \
    }                                                                                 \
  }                                                                                   \
  next = op->immediate;                                                               \
  goto transferred
    // A conditional transfer not taken: the next instruction, in the block or after it.
#define NOT_TAKEN                           \
  if (op->traits & BlockOp::kEndsBlock) {   \
    next = op->next_ip;                     \
    goto done;                              \
  }                                         \
  NEXT_OP
  branch:
    if (e.condition(op->opcode & 0x0F)) {
      TAKE_TRANSFER;
    }
    NOT_TAKEN;
  loop:
    r.cx = static_cast<U16>(r.cx - 1);
    if (r.cx != 0) {
      TAKE_TRANSFER;
    }
    NOT_TAKEN;
  jump:
    TAKE_TRANSFER;
  call:
    push(cpu, op->next_ip);
    next = op->immediate;
    goto transferred;
  return_near:
    next = pop(cpu);
    goto transferred;
  call_far:
    push(cpu, r.cs);
    push(cpu, op->next_ip);
    r.cs = op->far_segment;
    next = op->immediate;
    goto done;
  return_far:
    next = pop(cpu);
    r.cs = pop(cpu);
    r.sp = static_cast<U16>(r.sp + op->immediate);
    goto done;
  transferred:
    // The exit of a near transfer: as at `done`, without the segment load, and a block
    // runs under one code segment only, so a link from here is always to the same one.
    total += op->position;
    ip = static_cast<U16>(next);
    if (op->link_epoch == cpu.code_pages.link_epoch && op->link_ip == ip &&
        op->link->count <= remaining - total) [[likely]] {
      cpu.events_ = 0;
      block = op->link;
      goto enter_linked;
    }
    cpu.events_ &= static_cast<std::uint8_t>(~Cpu::kInhibitEvent);
    linking = op;
    goto next_instruction;
#undef NOT_TAKEN
#undef TAKE_TRANSFER
#undef AFTER_STORE
#undef NEXT_OP
    // An opcode that cannot branch goes on to the next instruction: the case's own
    // answer is not needed.
#define HANDLER(h, l)                                                 \
  op_##h##l:                                                          \
  e.enter<0x##h##l>(*block, *op);                                     \
  if constexpr (kBlockMayBranch[0x##h##l]) {                          \
    next = e.execute<0x##h##l>(1);                                    \
    if (e.leaves(*op, static_cast<U16>(next))) goto done;     \
  } else {                                                            \
    e.execute<0x##h##l>(1);                                           \
    if (e.ends(*op)) {                                        \
      next = op->next_ip;                                             \
      goto done;                                                      \
    }                                                                 \
  }                                                                   \
  ++op;                                                               \
  goto* op->handler;                                                  \
  unread_##h##l:                                                      \
  if constexpr (flags_optional(0x##h##l)) {                           \
    e.enter<0x##h##l>(*block, *op);                                   \
    e.execute<0x##h##l, false>(1);                                    \
    if (e.ends(*op)) {                                                \
      next = op->next_ip;                                             \
      goto done;                                                      \
    }                                                                 \
    ++op;                                                             \
    goto* op->handler;                                                \
  } else {                                                            \
    goto op_##h##l;                                                   \
  }
#define HANDLER16(h)                                                                   \
  HANDLER(h, 0) HANDLER(h, 1) HANDLER(h, 2) HANDLER(h, 3) HANDLER(h, 4) HANDLER(h, 5) \
  HANDLER(h, 6) HANDLER(h, 7) HANDLER(h, 8) HANDLER(h, 9) HANDLER(h, A) HANDLER(h, B) \
  HANDLER(h, C) HANDLER(h, D) HANDLER(h, E) HANDLER(h, F)
    HANDLER16(0) HANDLER16(1) HANDLER16(2) HANDLER16(3) HANDLER16(4) HANDLER16(5)
    HANDLER16(6) HANDLER16(7) HANDLER16(8) HANDLER16(9) HANDLER16(A) HANDLER16(B)
    HANDLER16(C) HANDLER16(D) HANDLER16(E) HANDLER16(F)
#undef HANDLER16
#undef HANDLER
  } else
#endif
  {
    for (;;) {
      e.enter(*block, *op);
      next = e.execute(op->opcode, 1);
      if (e.leaves(*op, static_cast<U16>(next))) goto done;
      ++op;
    }
  }
interpret:
  linking = nullptr;
  // Out of line, so that the interpreter's state does not crowd the handlers' registers.
  e.store_flags();
  e.store_operand();
  next = run_one(cpu, ip, linear, remaining - total);
  e.load_flags();
  e.load_operand();
  if (next & kSpecial) [[unlikely]] {
    if ((next & kSpecial) != kRepeated) {
      special = next;
      goto out;
    }
    total += next >> 32;
  }
  total += 1;
  ip = static_cast<U16>(next);
  block = nullptr;
  goto next_instruction;
done:
  // A segment register load holds interrupts off until one more instruction has run:
  // the hold-off is left only when the block's last instruction made one.
  if (!kLoadsSegment[op->opcode]) cpu.events_ &= static_cast<std::uint8_t>(~Cpu::kInhibitEvent);
  total += op->position;
  ip = static_cast<U16>(next);
  // The block this exit went on to last time follows at once while the link holds and
  // the block fits the budget: a link is made only to a block that does not start at a
  // trap address, the trap set unchanged since, and no event but a hold-off can be
  // pending after a block (see TAKE_TRANSFER), which lapses as the run goes on.
  if (op->link_epoch == cpu.code_pages.link_epoch && op->link_ip == ip &&
      op->link_cs == r.cs && op->link->count <= remaining - total) [[likely]] {
    cpu.events_ = 0;
    block = op->link;
    goto enter_linked;
  }
  linking = op;
next_instruction:
  // The next instruction follows at once unless the run loop has to look first: at a
  // pending event or a native trap. A segment register load alone holds interrupts off
  // until the next instruction has run, and nothing here can raise one before that; the
  // hold-off stays when the run ends here.
  if (cpu.events_ & ~Cpu::kInhibitEvent) [[unlikely]] goto out;
  linear = physical(r.cs, ip);
  if (cpu.trap_count_ != 0 && cpu.trap_map_[linear]) goto out;
  if (cpu.events_ != 0) [[unlikely]] {
    if (total == remaining) goto out;
    cpu.events_ = 0;
  }
  // A block that goes back to its own start runs again without a lookup: only its own
  // instructions can have changed memory since it was checked, and they are watched.
  if (block != nullptr && linear == block->linear && ip == block->ops[0].ip &&
      !cpu.watch_hit && block->count <= remaining - total) {
    goto enter_block;
  }
  goto next_block;
out:
  cpu.watch_size = 0;
  // The interpreter's unprefixed path counts on these.
  e.override_ = kNoOverride;
  e.rep_ = 0;
  e.store_flags();
  e.store_operand();
  return total;
}

#if MACHINE_THREADED_DISPATCH
#pragma GCC diagnostic pop
#endif

#undef CASE4
#undef CASE8
#undef SPREAD2
#undef SPREAD8
#undef ALU_BLOCK

// --- the processor ---------------------------------------------------------------------

Cpu::Cpu() = default;

void Cpu::note_code_write(std::uint32_t address, std::uint32_t count) {
  if (code_pages.note_writes(address, count) && address < watch_low + watch_size &&
      watch_low < address + count) {
    watch_hit = true;
  }
}

void Cpu::note_wrapping_writes(std::uint32_t address, std::uint32_t count) {
  while (count != 0) {
    const std::uint32_t piece = std::min(count, kMemorySize - address);
    note_code_write(address, piece);
    count -= piece;
    address = 0;
  }
}

void Cpu::note_writes(std::uint16_t segment, std::uint16_t offset, std::uint32_t count) {
  while (count != 0) {
    const std::uint32_t piece = std::min(count, 0x10000u - offset);
    note_writes(physical(segment, offset), piece);
    count -= piece;
    offset = 0;
  }
}

void Cpu::interrupt(std::uint8_t type) {
  const U16 offset = read16(0, static_cast<U16>(type * 4));
  const U16 segment = read16(0, static_cast<U16>(type * 4 + 2));
  regs.sp = static_cast<U16>(regs.sp - 2);
  write16(regs.ss, regs.sp, regs.flags);
  regs.flags &= static_cast<U16>(~(flag::kInterrupt | flag::kTrap));
  regs.sp = static_cast<U16>(regs.sp - 2);
  write16(regs.ss, regs.sp, regs.cs);
  regs.sp = static_cast<U16>(regs.sp - 2);
  write16(regs.ss, regs.sp, regs.ip);
  regs.cs = segment;
  regs.ip = offset;
}

void Cpu::add_trap(std::uint32_t address) {
  address &= kMemorySize - 1;
  if (!is_trap(address)) {
    trap_map_[address] = 1;
    ++trap_count_;
    blocks_.invalidate();
    ++code_pages.link_epoch;
  }
}

void Cpu::remove_trap(std::uint32_t address) {
  address &= kMemorySize - 1;
  if (is_trap(address)) {
    trap_map_[address] = 0;
    --trap_count_;
    blocks_.invalidate();
    ++code_pages.link_epoch;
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
  for (U16 ip = start_ip;; ++ip) {
    const U8 byte = byte_at(physical(regs.cs, ip));
    std::snprintf(buffer, sizeof buffer, " %02X", byte);
    text += buffer;
    if (byte >= 0xD8 && byte <= 0xDF) {
      std::snprintf(buffer, sizeof buffer, " %02X",
                    byte_at(physical(regs.cs, static_cast<U16>(ip + 1))));
      text += buffer;
      break;
    }
    if (ip - start_ip > kMaxPrefixes) break;
  }
  std::snprintf(buffer, sizeof buffer, " at %04X:%04X", regs.cs, start_ip);
  return text + buffer;
}

// The loop keeps IP and the count of instructions left in host registers. TF is looked
// at only while kTracingEvent is set: at the start of a run and after the
// instructions that load the flags word, so that the common case pays nothing for it.
// One instruction with TF set: it runs alone (a repeated string instruction one element
// at a time) and interrupt 1 is due after it. Out of line, so that the run loop carries
// no state for it. Works on regs.ip and regs.flags.
std::uint64_t Cpu::run_traced_instruction() {
  const std::uint64_t next = Executor::run_one(*this, regs.ip, physical(regs.cs, regs.ip), 1);
  if (!(next & Executor::kUnsupported)) events_ |= kStepEvent;
  return next;
}

template <bool kWithTraps, bool kResume>
RunResult Cpu::run_loop(std::uint64_t budget, std::uint64_t done, std::uint64_t pending) {
  RunResult result;
  std::uint64_t remaining = budget - done;
  Executor executor(*this);
  U16 ip = regs.ip;  // regs.ip is brought up to date wherever the loop is left
  // Where CS:IP is in memory: computed once per instruction, for the trap check and for
  // fetching.
  std::uint32_t linear = physical(regs.cs, ip);
  set_tracing((regs.flags & flag::kTrap) != 0);
  std::uint64_t next = pending;
  if constexpr (kResume) {
    if (pending != 0) goto executed;
  }
  for (;;) {
    if (remaining == 0) {
      result.reason = StopReason::kBudgetExhausted;
      break;
    }
    if (events_ != 0) [[unlikely]] {
      if (events_ == kInhibitEvent) {
        // A segment register load just before: nothing else pending, nothing to take.
        events_ = 0;
      } else {
        regs.ip = ip;
        executor.store_flags();
        if (events_ & ~kTracingEvent) {
          const bool taken = take_pending_interrupts();
          if (taken) {
            executor.load_flags();
            ip = regs.ip;
            set_tracing((regs.flags & flag::kTrap) != 0);
            linear = physical(regs.cs, ip);
            if (kWithTraps && trap_map_[linear]) {
              result.reason = StopReason::kTrapReached;
              break;
            }
            continue;
          }
        }
        if ((events_ & kTracingEvent) && (regs.flags & flag::kTrap)) {
          executor.store_operand();
          next = run_traced_instruction();
          executor.load_flags();
          executor.load_operand();
          goto executed;
        }
      }
    }
    if (kResume && engine != Engine::kInterpreter && events_ == 0) {
      executor.store_flags();
      executor.store_operand();
      std::uint64_t special;
      const std::uint64_t ran =
          engine == Engine::kBlocks ? Executor::run_blocks<true>(*this, ip, remaining, special)
                                    : Executor::run_blocks<false>(*this, ip, remaining, special);
      executor.load_flags();
      executor.load_operand();
      remaining -= ran;
      if (special != 0) {
        next = special;
        goto executed;
      }
      linear = physical(regs.cs, ip);
      if (kWithTraps && trap_map_[linear]) {
        result.reason = StopReason::kTrapReached;
        break;
      }
      continue;
    }
    next = executor.run(ip, linear, remaining);
  executed:
    ip = static_cast<U16>(next);
    if (next & Executor::kSpecial) [[unlikely]] {
      if (next & Executor::kUnsupported) {
        regs.ip = ip;
        result.detail = describe_unsupported(ip);
        result.reason = StopReason::kUnsupportedInstruction;
        break;
      }
      remaining -= 1 + (next >> 32);
      set_tracing((executor.flags() & flag::kTrap) != 0);
      if (next & Executor::kHalted) {
        result.reason = StopReason::kHalted;
        break;
      }
    } else {
      --remaining;
    }
    // Traps are checked before each instruction but the first of the run.
    linear = physical(regs.cs, ip);
    if (kWithTraps && trap_map_[linear]) {
      result.reason = StopReason::kTrapReached;
      break;
    }
  }
  regs.ip = ip;
  executor.store_flags();
  executor.store_operand();
  set_tracing(false);
  const std::uint64_t executed = budget - remaining;
  total_executed += executed;
  result.executed = executed;
  result.address = physical(regs.cs, regs.ip);
  return result;
}

// Most runs start with nothing pending and TF clear: then the block runner starts at
// once, and the run loop takes over only where it hands back before the run is over.
RunResult Cpu::run(std::uint64_t budget) {
  std::uint64_t done = 0, pending = 0;
  if (engine != Engine::kInterpreter && events_ == 0 && budget != 0 &&
      (regs.flags & flag::kTrap) == 0) [[likely]] {
    U16 ip = regs.ip;
    done = engine == Engine::kBlocks ? Executor::run_blocks<true>(*this, ip, budget, pending)
                                     : Executor::run_blocks<false>(*this, ip, budget, pending);
    regs.ip = ip;
    if (pending == 0) {
      const std::uint32_t linear = physical(regs.cs, ip);
      const bool at_trap = trap_count_ != 0 && trap_map_[linear];
      if (at_trap || done == budget) {
        total_executed += done;
        RunResult result;
        result.reason = at_trap ? StopReason::kTrapReached : StopReason::kBudgetExhausted;
        result.executed = done;
        result.address = linear;
        return result;
      }
    }
  }
  if (engine == Engine::kInterpreter)
    return trap_count_ == 0 ? run_loop<false, false>(budget, 0, 0) : run_loop<true, false>(budget, 0, 0);
  return trap_count_ == 0 ? run_loop<false, true>(budget, done, pending)
                          : run_loop<true, true>(budget, done, pending);
}

RunResult Cpu::step() {
  RunResult result;
  if (events_) take_pending_interrupts();
  const bool stepping = (regs.flags & flag::kTrap) != 0;
  const std::uint64_t next = Executor::run_one(*this, regs.ip, physical(regs.cs, regs.ip),
                                               std::numeric_limits<std::uint64_t>::max());
  regs.ip = static_cast<U16>(next);
  std::uint64_t executed = 0;
  if (next & Executor::kUnsupported) {
    result.detail = describe_unsupported(regs.ip);
    result.reason = StopReason::kUnsupportedInstruction;
  } else {
    executed = 1 + (next >> 32);
    if (stepping) events_ |= kStepEvent;
    result.reason = (next & Executor::kHalted) ? StopReason::kHalted : StopReason::kBudgetExhausted;
  }
  total_executed += executed;
  result.executed = executed;
  result.address = physical(regs.cs, regs.ip);
  return result;
}

}  // namespace machine
