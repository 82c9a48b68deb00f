// Instructions: the rows of the instruction table whose operand classes match the
// operands are encoded, and the shortest encoding is kept.
#include <algorithm>
#include <array>

#include "toolchain/asm86/assembler.h"

namespace toolchain::asm86 {

namespace {

// From this pass on, an instruction's size may grow but not shrink, so that sizes that
// depend on each other's values settle instead of taking turns.
constexpr int kGrowOnlyPass = 5;

bool fits_signed_byte(std::int64_t n) { return n >= -128 && n <= 127; }
bool fits_byte(std::int64_t n) { return n >= -256 && n <= 255; }
bool fits_word(std::int64_t n) { return n >= -32768 && n <= 65535; }
// A word immediate the processor sign-extends from one byte.
bool sign_extends(std::int64_t n) {
  std::int64_t word = n & 0xFFFF;
  return word <= 0x7F || word >= 0xFF80;
}

bool is_memory(const Value& v) {
  return !v.is_register() && !v.segment_value && (v.memory || v.has_registers());
}

// A value without a data type of its own: its size comes from the other operand.
bool untyped(const Value& v) {
  return v.type == DataType::kNone ||
         ((v.type == DataType::kNear || v.type == DataType::kFar) && !v.type_from_ptr);
}

bool immediate(const Value& v) {
  return !v.is_register() && !v.memory && !v.has_registers();
}

// LOW or HIGH of an address: a byte the linker writes.
bool address_byte(const Value& v) { return immediate(v) && v.ref && v.part != BytePart::kWhole; }

FixupLocation byte_location(const Value& v) {
  return v.part == BytePart::kHigh ? FixupLocation::kHighByte : FixupLocation::kLowByte;
}

// A label (or constant) that a jump or call goes to directly.
bool direct_target(const Value& v) {
  if (v.is_register() || v.has_registers() || v.segment_value) return false;
  if (v.type != DataType::kNone && v.type != DataType::kNear && v.type != DataType::kFar)
    return false;
  if (v.undefined) return true;
  return v.ref || !v.memory;
}

bool sizes_the_other(Operand o) {
  switch (o) {
    case Operand::kAl: case Operand::kAx: case Operand::kReg8: case Operand::kReg16:
    case Operand::kSreg: return true;
    default: return false;
  }
}

enum class Match { kNo, kYes, kSizeUnknown };

Match memory_of_size(const Value& v, int size, const InstructionForm& form, Operand other) {
  if (!is_memory(v)) return Match::kNo;
  // A code label (also one written NEAR PTR or FAR PTR) is where a jump goes, not a
  // word to jump through.
  bool code_label = (v.type == DataType::kNear || v.type == DataType::kFar) && !v.has_registers();
  if ((form.flags & kIndirect) && code_label) return Match::kNo;
  if (untyped(v) || v.undefined) {
    if (sizes_the_other(other)) return Match::kYes;
    if ((form.flags & kWordDefault) && size == 2) return Match::kYes;
    return Match::kSizeUnknown;
  }
  int have = type_size(v.type);
  if (v.type == DataType::kNear) have = 2;
  if (v.type == DataType::kFar) have = 4;
  return have == size ? Match::kYes : Match::kNo;
}

Match matches(Operand o, const Value& v, const InstructionForm& form, Operand other) {
  auto yes = [](bool b) { return b ? Match::kYes : Match::kNo; };
  const Register& r = v.reg;
  auto constant_or_unknown = [&] { return immediate(v) && !v.ref && !v.segment_value; };
  switch (o) {
    case Operand::kNone: return Match::kNo;
    case Operand::kAl: return yes(r.kind == RegisterKind::kByte && r.code == 0);
    case Operand::kAx: return yes(r.kind == RegisterKind::kWord && r.code == 0);
    case Operand::kCl: return yes(r.kind == RegisterKind::kByte && r.code == 1);
    case Operand::kDx: return yes(r.kind == RegisterKind::kWord && r.code == 2);
    case Operand::kReg8: return yes(r.kind == RegisterKind::kByte);
    case Operand::kReg16: return yes(r.kind == RegisterKind::kWord);
    case Operand::kSreg: return yes(r.kind == RegisterKind::kSegment);
    case Operand::kRm8:
      return r.kind == RegisterKind::kByte ? Match::kYes : memory_of_size(v, 1, form, other);
    case Operand::kRm16:
      return r.kind == RegisterKind::kWord ? Match::kYes : memory_of_size(v, 2, form, other);
    case Operand::kMem: return yes(is_memory(v));
    case Operand::kMem16: return memory_of_size(v, 2, form, other);
    case Operand::kMem32: return memory_of_size(v, 4, form, other);
    case Operand::kMem64: return memory_of_size(v, 8, form, other);
    case Operand::kMem80: return memory_of_size(v, 10, form, other);
    case Operand::kMoffs8:
    case Operand::kMoffs16:
      if (!is_memory(v) || v.has_registers()) return Match::kNo;
      return memory_of_size(v, o == Operand::kMoffs8 ? 1 : 2, form, other);
    case Operand::kImm8:
      return yes(address_byte(v) || (constant_or_unknown() && (v.undefined || fits_byte(v.number))));
    case Operand::kSimm8:
      return yes(constant_or_unknown() && (v.undefined || sign_extends(v.number)) &&
                 (v.undefined || fits_word(v.number)));
    case Operand::kImm16: return yes(immediate(v) && (v.ref || v.undefined || fits_word(v.number)));
    case Operand::kOne: return yes(constant_or_unknown() && !v.undefined && v.number == 1);
    case Operand::kThree: return yes(constant_or_unknown() && !v.undefined && v.number == 3);
    case Operand::kRel8:
      // JMP NEAR PTR asks for the near form.
      if (form.mnemonic == "JMP" && v.type == DataType::kNear && v.type_from_ptr) return Match::kNo;
      return yes(direct_target(v) && v.type != DataType::kFar);
    case Operand::kRel16:
      return yes(direct_target(v) && v.type != DataType::kFar && !v.is_short);
    case Operand::kFarPtr:
      return yes(direct_target(v) && !v.undefined && v.type == DataType::kFar && !v.is_short);
    case Operand::kSt0: return yes(r.kind == RegisterKind::kStack && r.code == 0);
    case Operand::kSti: return yes(r.kind == RegisterKind::kStack);
    case Operand::kRmEsc:
      return yes(r.kind == RegisterKind::kByte || r.kind == RegisterKind::kWord || is_memory(v));
  }
  return Match::kNo;
}

// What an operand is, as a bit, and per operand class the kinds that it can take: a row
// whose class does not take the operand's kind is passed over before the full match.
enum ValueKind : unsigned {
  kByteRegister = 1, kWordRegister = 2, kSegmentRegister = 4, kStackRegister = 8, kMemoryValue = 16,
  kOtherValue = 32,  // a constant, an address, a segment value, a jump target
};

unsigned value_kind(const Value& v) {
  switch (v.reg.kind) {
    case RegisterKind::kByte: return kByteRegister;
    case RegisterKind::kWord: return kWordRegister;
    case RegisterKind::kSegment: return kSegmentRegister;
    case RegisterKind::kStack: return kStackRegister;
    case RegisterKind::kNone: break;
  }
  return is_memory(v) ? kMemoryValue : kOtherValue;
}

constexpr auto kAccepted = [] {
  std::array<unsigned, static_cast<std::size_t>(Operand::kRmEsc) + 1> a{};
  auto take = [&](Operand o, unsigned kinds) { a[static_cast<std::size_t>(o)] = kinds; };
  take(Operand::kAl, kByteRegister);
  take(Operand::kCl, kByteRegister);
  take(Operand::kReg8, kByteRegister);
  take(Operand::kAx, kWordRegister);
  take(Operand::kDx, kWordRegister);
  take(Operand::kReg16, kWordRegister);
  take(Operand::kSreg, kSegmentRegister);
  take(Operand::kSt0, kStackRegister);
  take(Operand::kSti, kStackRegister);
  take(Operand::kRm8, kByteRegister | kMemoryValue);
  take(Operand::kRm16, kWordRegister | kMemoryValue);
  take(Operand::kRmEsc, kByteRegister | kWordRegister | kMemoryValue);
  for (Operand o : {Operand::kMem, Operand::kMem16, Operand::kMem32, Operand::kMem64, Operand::kMem80,
                    Operand::kMoffs8, Operand::kMoffs16})
    take(o, kMemoryValue);
  for (Operand o : {Operand::kImm8, Operand::kImm16, Operand::kSimm8, Operand::kOne, Operand::kThree})
    take(o, kOtherValue);
  // A label is a memory value and a jump's target.
  for (Operand o : {Operand::kRel8, Operand::kRel16, Operand::kFarPtr}) take(o, kMemoryValue | kOtherValue);
  return a;
}();

int default_segment(const Value& v) { return v.base == kRegBp ? kSegSs : kSegDs; }

void push_word(Encoding& e, std::int64_t n) {
  e.bytes.push_back(static_cast<std::uint8_t>(n & 0xFF));
  e.bytes.push_back(static_cast<std::uint8_t>((n >> 8) & 0xFF));
}

}  // namespace

class InstructionEncoder {
 public:
  InstructionEncoder(Assembler& a, std::uint32_t location) : a_(a), location_(location) {}

  // Encodes `form`; false with `reason` when the operands fit the classes but not
  // the form (a short jump out of range, ...).
  bool encode(const InstructionForm& form, std::span<const Value> ops, Encoding& e,
              std::string& reason) {
    if (form.flags & kWait) e.bytes.push_back(0x9B);
    int memory_operand = -1;
    for (int i = 0; i < form.operand_count(); ++i)
      if (is_memory(ops[static_cast<std::size_t>(i)]) && form.operands[i] != Operand::kRel8 &&
          form.operands[i] != Operand::kRel16 && form.operands[i] != Operand::kFarPtr)
        memory_operand = i;
    int segment_register = -1;
    if (memory_operand >= 0) {
      const Value& m = ops[static_cast<std::size_t>(memory_operand)];
      segment_register = segment_for(m);
      if (segment_register != default_segment(m))
        e.bytes.push_back(static_cast<std::uint8_t>(0x26 + 8 * segment_register));
    }
    for (int i = 0; i < form.opcode_length; ++i) e.bytes.push_back(form.opcode[i]);
    if (form.plus_register >= 0) {
      const Value& r = ops[static_cast<std::size_t>(form.plus_register)];
      int add = r.reg.kind == RegisterKind::kSegment ? 8 * r.reg.code : r.reg.code;
      e.bytes.back() = static_cast<std::uint8_t>(e.bytes.back() + add);
    }
    if (form.modrm != kNoModrm) {
      int rm = -1, reg_field = form.modrm;
      for (int i = 0; i < form.operand_count(); ++i) {
        Operand o = form.operands[i];
        bool reg_class = o == Operand::kReg8 || o == Operand::kReg16 || o == Operand::kSreg;
        if (form.modrm == kModrmReg && reg_class) reg_field = ops[static_cast<std::size_t>(i)].reg.code;
        else if (o != Operand::kImm8 && o != Operand::kImm16 && o != Operand::kSimm8 &&
                 o != Operand::kOne && o != Operand::kCl)
          rm = i;
      }
      if (rm < 0 || reg_field > 7) {
        reason = "internal: bad instruction row";
        return false;
      }
      if (!modrm(e, reg_field, ops[static_cast<std::size_t>(rm)], segment_register, reason))
        return false;
    }
    for (int i = 0; i < form.operand_count(); ++i) {
      const Value& v = ops[static_cast<std::size_t>(i)];
      switch (form.operands[i]) {
        case Operand::kMoffs8:
        case Operand::kMoffs16:
          if (!displacement16(e, v, segment_register, reason)) return false;
          break;
        case Operand::kImm8:
        case Operand::kSimm8:
          if (address_byte(v)) {
            e.fixups.push_back({static_cast<int>(e.bytes.size()), byte_location(v), false, v, -1});
            e.bytes.push_back(0);
            break;
          }
          if (!v.undefined && v.number < -128) e.truncated_operand = i;
          e.bytes.push_back(static_cast<std::uint8_t>(v.number & 0xFF));
          break;
        case Operand::kImm16: immediate16(e, v); break;
        case Operand::kRel8:
        case Operand::kRel16:
          if (!relative(form, e, v, form.operands[i] == Operand::kRel8, reason)) return false;
          break;
        case Operand::kFarPtr:
          if (!v.ref) {
            reason = "a far jump or call needs a label";
            return false;
          }
          e.fixups.push_back({static_cast<int>(e.bytes.size()), FixupLocation::kPointer, false, v, -1});
          push_word(e, 0);
          push_word(e, 0);
          break;
        default: break;
      }
    }
    return true;
  }

  // The segment register through which a memory operand is reached: the one written,
  // or one that an ASSUME gives for the variable's segment, or the default.
  int segment_for(const Value& m) const {
    if (m.segment_override >= 0) return m.segment_override;
    Ref where = m.frame ? m.frame : m.ref;
    if (where) {
      int s = a_.segment_register_for(where, default_segment(m));
      if (s >= 0) return s;
    }
    return default_segment(m);
  }

 private:
  bool modrm(Encoding& e, int reg_field, const Value& v, int segment_register,
             std::string& reason) {
    if (v.is_register()) {
      e.bytes.push_back(static_cast<std::uint8_t>(0xC0 | (reg_field << 3) | v.reg.code));
      return true;
    }
    int rm;
    if (v.base == kRegBx) rm = v.index == kRegSi ? 0 : v.index == kRegDi ? 1 : 7;
    else if (v.base == kRegBp) rm = v.index == kRegSi ? 2 : v.index == kRegDi ? 3 : 6;
    else if (v.index >= 0) rm = v.index == kRegSi ? 4 : 5;
    else {
      e.bytes.push_back(static_cast<std::uint8_t>((reg_field << 3) | 6));
      return displacement16(e, v, segment_register, reason);
    }
    bool relocatable = static_cast<bool>(v.ref);
    if (!relocatable && (v.number == 0 || v.undefined) && rm != 6) {
      e.bytes.push_back(static_cast<std::uint8_t>((reg_field << 3) | rm));
    } else if (!relocatable && (fits_signed_byte(v.number) || v.undefined)) {
      e.bytes.push_back(static_cast<std::uint8_t>(0x40 | (reg_field << 3) | rm));
      e.bytes.push_back(static_cast<std::uint8_t>(v.number & 0xFF));
    } else {
      e.bytes.push_back(static_cast<std::uint8_t>(0x80 | (reg_field << 3) | rm));
      return displacement16(e, v, segment_register, reason);
    }
    return true;
  }

  bool displacement16(Encoding& e, const Value& v, int segment_register, std::string& reason) {
    if (v.ref) {
      e.fixups.push_back(
          {static_cast<int>(e.bytes.size()), FixupLocation::kOffset, false, v, segment_register});
      push_word(e, 0);
      return true;
    }
    if (!v.undefined && !fits_word(v.number)) {
      reason = "displacement does not fit in 16 bits";
      return false;
    }
    push_word(e, v.number);
    return true;
  }

  void immediate16(Encoding& e, const Value& v) {
    if (address_byte(v)) {  // the byte's value in a word: the high byte stays 0
      e.fixups.push_back({static_cast<int>(e.bytes.size()), byte_location(v), false, v, -1});
      push_word(e, 0);
      return;
    }
    if (v.ref) {
      e.fixups.push_back({static_cast<int>(e.bytes.size()),
                          v.segment_value ? FixupLocation::kBase : FixupLocation::kOffset, false,
                          v, -1});
      push_word(e, 0);
      return;
    }
    push_word(e, v.number);
  }

  bool relative(const InstructionForm& form, Encoding& e, const Value& v, bool short_form,
                std::string& reason) {
    std::uint32_t end = location_ + static_cast<std::uint32_t>(e.bytes.size()) + (short_form ? 1 : 2);
    if (v.undefined) {
      // Not known yet: assume it is close; a later pass sees where it is.
      e.bytes.push_back(0);
      if (!short_form) e.bytes.push_back(0);
      return true;
    }
    bool here = !v.ref || (v.ref.kind == RefKind::kSegment && v.ref.index == a_.current_segment());
    if (!here) {
      if (short_form) {
        reason = v.is_short || form.mnemonic != "JMP"
                     ? "a short jump cannot reach a label in another segment"
                     : "";
        return false;
      }
      e.fixups.push_back({static_cast<int>(e.bytes.size()), FixupLocation::kOffset, true, v, -1});
      push_word(e, 0);
      return true;
    }
    std::int64_t distance = v.number - static_cast<std::int64_t>(end);
    if (short_form) {
      if (!fits_signed_byte(distance)) {
        std::int64_t beyond = distance > 0 ? distance - 127 : -128 - distance;
        reason = "jump out of range by " + std::to_string(beyond) + " byte" +
                 (beyond == 1 ? "" : "s");
        e.bytes.push_back(0);
        return false;
      }
      e.bytes.push_back(static_cast<std::uint8_t>(distance & 0xFF));
      return true;
    }
    push_word(e, distance);
    return true;
  }

  Assembler& a_;
  std::uint32_t location_;
};

namespace {

struct StringInstruction {
  std::string_view name;
  std::uint8_t byte_opcode;
  int operands;
  int source;       // operand reached through DS:SI (overridable), or -1
  int destination;  // operand reached through ES:DI, or -1
};

constexpr StringInstruction kStringInstructions[] = {
    {"MOVS", 0xA4, 2, 1, 0}, {"CMPS", 0xA6, 2, 0, 1}, {"STOS", 0xAA, 1, -1, 0},
    {"LODS", 0xAC, 1, 0, -1}, {"SCAS", 0xAE, 1, -1, 0}, {"XLAT", 0xD7, 1, 0, -1},
    {"XLATB", 0xD7, 1, 0, -1}};

}  // namespace

// A message that says more than "invalid operands" for the faults people make most.
bool Assembler::operand_hint(std::string_view mnemonic, std::span<const Value> ops) {
  auto column_of = [&](std::size_t i) { return i < operand_columns_.size() ? operand_columns_[i] : focus_column_; };
  static constexpr std::string_view kShifts[] = {"SHL", "SAL", "SHR", "SAR", "ROL", "ROR", "RCL", "RCR"};
  const bool shift = std::find(std::begin(kShifts), std::end(kShifts), mnemonic) != std::end(kShifts);
  if (shift && ops.size() == 2 && ops[1].is_constant() && !ops[1].undefined && ops[1].number != 1) {
    error_at(column_of(1), "the 8086 shifts by 1 or by CL, not by " + std::to_string(ops[1].number));
    return true;
  }
  const bool byte_destination = !ops.empty() && (ops[0].reg.kind == RegisterKind::kByte ||
                                                 (ops[0].memory && ops[0].type == DataType::kByte));
  if (ops.size() == 2 && byte_destination && ops[1].is_constant() && !ops[1].undefined &&
      (ops[1].number < -256 || ops[1].number > 255)) {
    error_at(column_of(1), "value " + std::to_string(ops[1].number) + " does not fit in a byte");
    return true;
  }
  return false;
}

void Assembler::assemble_instruction(std::string_view mnemonic, std::span<const InstructionForm> forms,
                                     std::span<const Value> ops) {
  if (!require_segment()) return;
  std::uint32_t location = segments_[static_cast<std::size_t>(current_segment())].location;
  InstructionEncoder encoder(*this, location);

  // String instructions with operands: the operands give the size and the source's
  // segment; the bytes are those of the B or W form.
  // MOVS, CMPS, STOS, LODS and SCAS have no rows of their own; XLAT and XLATB have one.
  const bool string_like = forms.empty() || mnemonic.starts_with("XLAT");
  for (const StringInstruction& s : kStringInstructions) {
    if (!string_like) break;
    if (s.name != mnemonic) continue;
    if (ops.empty() && s.byte_opcode == 0xD7) break;  // XLAT alone: the table row
    if (ops.empty()) {
      error(std::string(mnemonic) + " needs its memory operands; " + std::string(mnemonic) +
            "B and " + std::string(mnemonic) + "W take none");
      return;
    }
    if (static_cast<int>(ops.size()) != s.operands) {
      error(std::string(mnemonic) + " takes " + std::to_string(s.operands) + " operand" +
            (s.operands == 1 ? "" : "s"));
      return;
    }
    DataType type = DataType::kNone;
    for (const Value& v : ops) {
      if (!is_memory(v)) {
        error(std::string(mnemonic) + " operands must be memory");
        return;
      }
      if (v.type == DataType::kByte || v.type == DataType::kWord) type = v.type;
    }
    bool is_xlat = s.byte_opcode == 0xD7;
    if (type == DataType::kNone && !is_xlat) {
      error("operand size is not known: write BYTE PTR or WORD PTR");
      return;
    }
    if (s.destination >= 0) {
      int o = ops[static_cast<std::size_t>(s.destination)].segment_override;
      if (o >= 0 && o != kSegEs) {
        error("the destination of " + std::string(mnemonic) + " is always ES:[DI]");
        return;
      }
    }
    Encoding e;
    if (s.source >= 0) {
      int seg = encoder.segment_for(ops[static_cast<std::size_t>(s.source)]);
      if (seg != kSegDs) e.bytes.push_back(static_cast<std::uint8_t>(0x26 + 8 * seg));
    }
    e.bytes.push_back(static_cast<std::uint8_t>(s.byte_opcode + (type == DataType::kWord ? 1 : 0)));
    emit_encoding(e);
    return;
  }

  if (mnemonic == "RET" && !procedures_.empty() && procedures_.back().far) {
    mnemonic = "RETF";
    forms = forms_of(mnemonic);
  }
  const bool esc = mnemonic == "ESC";
  if (esc) {
    if (ops.size() == 2 && ops[0].is_constant() && (ops[0].number < 0 || ops[0].number > 63)) {
      error("ESC takes an opcode number 0 to 63");
      return;
    }
  }
  // The 8086 would execute these encodings, but a program that loads CS this way jumps
  // somewhere it cannot know.
  if (!ops.empty() && ops[0].reg == Register{RegisterKind::kSegment, kSegCs} &&
      (mnemonic == "MOV" || mnemonic == "POP")) {
    error("CS cannot be loaded with " + std::string(mnemonic));
    return;
  }

  if (!ops.empty() && ops[0].is_register() && (mnemonic == "FSTSW" || mnemonic == "FNSTSW")) {
    error("the 8087 stores its status word only to memory: " + std::string(mnemonic) +
          " takes a word operand, not a register");
    return;
  }

  if (ops.size() > 2) {
    error("too many operands for " + std::string(mnemonic));
    return;
  }
  // Candidates are encoded in turn into the slot that does not hold the shortest so far.
  Encoding* const slots = candidates_;
  Encoding* best = nullptr;
  Encoding* e = &slots[0];
  std::optional<Encoding> fallback;
  std::string reason;
  bool size_unknown = false;
  SizeHints* kept = nullptr;  // what this statement kept from the pass before, once looked up
  auto hints = [&]() -> SizeHints& {
    if (!kept) kept = &size_hints_[place(static_cast<std::size_t>(statement_))];
    return *kept;
  };
  const unsigned kinds[2] = {ops.size() > 0 ? value_kind(ops[0]) : 0u, ops.size() > 1 ? value_kind(ops[1]) : 0u};
  for (const InstructionForm& form : forms) {
    if (static_cast<std::size_t>(form.operand_count()) != ops.size()) continue;
    bool ok = true;
    for (std::size_t i = 0; i < ops.size(); ++i)
      if (!(kAccepted[static_cast<std::size_t>(form.operands[i])] & kinds[i])) ok = false;
    for (std::size_t i = 0; i < ops.size() && ok; ++i) {
      if (ops[i].is_short && form.operands[i] != Operand::kRel8) ok = false;
      Operand other = ops.size() == 2 ? form.operands[1 - i] : Operand::kNone;
      Match m = ok ? matches(form.operands[i], ops[i], form, other) : Match::kNo;
      if (m == Match::kSizeUnknown) size_unknown = true;
      ok = m == Match::kYes;
    }
    if (!ok) continue;
    bool short_jump = form.operands[0] == Operand::kRel8 && form.mnemonic == "JMP";
    if (short_jump && !ops[0].is_short && hints().long_jump) continue;
    e->clear();
    if (esc) {
      // ESC n, r/m: opcode D8h + n / 8, ModRM reg field n mod 8.
      int n = ops[0].undefined ? 0 : static_cast<int>(ops[0].number);
      InstructionForm esc = form;
      esc.opcode[0] = static_cast<std::uint8_t>(0xD8 + n / 8);
      esc.modrm = static_cast<std::int8_t>(n % 8);
      esc.operands[0] = Operand::kRmEsc;
      esc.operands[1] = Operand::kNone;
      if (!encoder.encode(esc, ops.subspan(1), *e, reason)) continue;
    } else {
      std::string why;
      if (!encoder.encode(form, ops, *e, why)) {
        if (short_jump && !why.empty() && pass_ > 1 && !ops[0].is_short) hints().long_jump = true;
        if (!why.empty()) reason = why;
        // A jump that cannot reach keeps its size, so that the labels after it (and
        // the distance in the message) stay where they are.
        if (form.operands[0] == Operand::kRel8 && e->bytes.size() == form.opcode_length + 1u)
          fallback = *e;
        continue;
      }
    }
    if (!best || e->bytes.size() < best->bytes.size()) {
      best = e;
      e = e == &slots[0] ? &slots[1] : &slots[0];
    }
  }
  if (!best) {
    if (forms.empty()) error("unknown instruction " + std::string(mnemonic));
    else if (!reason.empty()) {
      error(reason);
      if (fallback) emit_encoding(*fallback);
    }
    else if (size_unknown) error("operand size is not known: write BYTE PTR or WORD PTR");
    else if (!operand_hint(mnemonic, ops)) error("invalid operands for " + std::string(mnemonic));
    return;
  }
  if (pass_ >= kGrowOnlyPass - 1) {
    std::size_t floor = pass_ >= kGrowOnlyPass ? hints().min_size : 0;
    for (std::size_t n = best->bytes.size(); n < floor; ++n) best->bytes.push_back(0x90);
    hints().min_size = static_cast<std::uint16_t>(std::max(best->bytes.size(), floor));
  }
  warn_about(mnemonic, ops, *best, location);
  emit_encoding(*best);
}

void Assembler::warn_about(std::string_view mnemonic, std::span<const Value> ops,
                           const Encoding& e, std::uint32_t location) {
  auto column_of = [&](std::size_t i) { return i < operand_columns_.size() ? operand_columns_[i] : focus_column_; };
  if (e.truncated_operand >= 0) {
    const auto i = static_cast<std::size_t>(e.truncated_operand);
    warning_at(1, column_of(i), "value " + std::to_string(ops[i].number) + " is kept as the byte " +
                                    format::hex(static_cast<std::uint32_t>(ops[i].number & 0xFF), 2, "h"));
  }
  // A near JMP whose target lies within a short jump's reach (written so, or kept near
  // while the layout settled).
  if (mnemonic == "JMP" && ops.size() == 1 && e.bytes.size() == 3 && e.bytes.data()[0] == 0xE9 &&
      !ops[0].undefined && !ops[0].type_from_ptr &&
      ops[0].ref == Ref{RefKind::kSegment, current_segment()}) {
    const std::int64_t distance = ops[0].number - (static_cast<std::int64_t>(location) + 2);
    if (fits_signed_byte(distance))
      warning_at(2, column_of(0), "this JMP could be SHORT: its target is " + std::to_string(distance) +
                                      " bytes away");
  }
}

Assembler::ShapeUse Assembler::encodes_by_shape(std::string_view mnemonic,
                                                std::span<const InstructionForm> forms) {
  // ESC takes its opcode from an operand's value; a RET may be made a RETF by the
  // procedure it stands in.
  if (forms.empty() || mnemonic == "ESC" || mnemonic == "RET" || mnemonic == "RETN" || mnemonic == "RETF")
    return ShapeUse::kNever;
  // A jump's bytes and size hang on its distance, which is not known yet where its target
  // is not; a near call's bytes on its target's distance only where the target lies in
  // the segment it stands in.
  ShapeUse use = ShapeUse::kAlways;
  for (const InstructionForm& form : forms)
    for (Operand o : form.operands) {
      if (o == Operand::kRel8) return ShapeUse::kAtUnknownTargets;
      if (o == Operand::kRel16 || o == Operand::kFarPtr) use = ShapeUse::kAtFixedTargets;
    }
  return use;
}

bool Assembler::fixed_target(const Value& v) {
  // A relative row takes a far label never, and an external's distance from a fixup.
  return !direct_target(v) || v.type == DataType::kFar || v.ref.kind == RefKind::kExternal;
}

std::uint64_t Assembler::shape_segment(const Value& v) {
  return is_memory(v) ? static_cast<std::uint64_t>(InstructionEncoder(*this, 0).segment_for(v) + 1)
                      : 0;
}

bool Assembler::find_shape(const EncodingShape& shape, const ShapeEntry*& recent) const {
  const auto it = shapes_.find(shape);
  if (it == shapes_.end()) return false;
  recent = &*it;
  return true;
}

void Assembler::remember(const EncodingShape& shape, std::span<const Value> operands, const Encoding& encoding) {
  ShapedEncoding kept;
  kept.encoding = encoding;
  for (std::size_t j = 0; j < encoding.fixups.size(); ++j) {
    // Which operand the fixup is of: an encoding whose fixups could be of either is not kept.
    const FixupValue& value = encoding.fixups.begin()[j].value;
    int of = -1;
    for (std::size_t i = 0; i < operands.size(); ++i)
      if (FixupValue(operands[i]) == value) {
        if (of >= 0) return;
        of = static_cast<int>(i);
      }
    if (of < 0) return;
    kept.fixup_operand[j] = of;
  }
  shapes_.emplace(shape, kept);
}

}  // namespace toolchain::asm86
