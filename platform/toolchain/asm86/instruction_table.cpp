#include "toolchain/asm86/instruction_table.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "format/text.h"
#include "isa/coprocessor.h"
#include "isa/opcodes.h"

namespace toolchain::asm86 {

namespace {

using enum Operand;

constexpr std::int8_t kNoPlus = -1;

class TableBuilder {
 public:
  // The mnemonics in upper case, which the rows point into for the life of the program:
  // a set keeps them in place.
  static std::string_view name(std::string_view mnemonic) {
    static std::set<std::string, std::less<>> names;
    return *names.insert(format::upper(mnemonic)).first;
  }

  void add(std::string_view mnemonic, Operand a, Operand b, std::initializer_list<std::uint8_t> opcode,
           std::int8_t modrm, std::int8_t plus = kNoPlus, std::uint8_t flags = kFlagNone) {
    InstructionForm form{name(mnemonic), {a, b}, {0, 0}, 0, modrm, plus, flags};
    for (std::uint8_t byte : opcode) form.opcode[form.opcode_length++] = byte;
    // Rows that differ only in the register bits of the opcode are one form.
    for (std::size_t i : rows_of_[form.mnemonic])
      if (same(rows[i], form)) return;
    push(form);
  }

  // A row as it is, even if another is the same.
  void push(const InstructionForm& form) {
    rows_of_[form.mnemonic].push_back(rows.size());
    rows.push_back(form);
  }

  std::vector<InstructionForm> rows;

 private:
  std::unordered_map<std::string_view, std::vector<std::size_t>> rows_of_;  // mnemonic: rows
  static bool same(const InstructionForm& x, const InstructionForm& y) {
    return x.mnemonic == y.mnemonic && x.operands[0] == y.operands[0] &&
           x.operands[1] == y.operands[1] && x.opcode_length == y.opcode_length &&
           x.opcode[0] == y.opcode[0] && x.opcode[1] == y.opcode[1] && x.modrm == y.modrm &&
           x.flags == y.flags;
  }
};

// --- the 8086 rows ------------------------------------------------------------------------

struct Operands {
  Operand classes[2] = {kNone, kNone};
  std::int8_t plus = kNoPlus;    // operand whose register number goes into the opcode
  bool reg_field = false;        // an operand stands in the ModRM reg field
  std::uint8_t register_bits = 0;  // opcode bits that hold that register
};

Operands operands_of(const std::array<isa::Operand, 2>& templates) {
  Operands out;
  for (std::size_t i = 0; i < 2; ++i) {
    Operand& o = out.classes[i];
    switch (templates[i]) {
      case isa::Operand::kNoOperand: o = kNone; break;
      case isa::Operand::kAl: o = kAl; break;
      case isa::Operand::kAx: o = kAx; break;
      case isa::Operand::kCl: o = kCl; break;
      case isa::Operand::kDx: o = kDx; break;
      case isa::Operand::kOne: o = kOne; break;
      case isa::Operand::kR8: o = kReg8; out.reg_field = true; break;
      case isa::Operand::kR16: o = kReg16; out.reg_field = true; break;
      case isa::Operand::kSreg: o = kSreg; out.reg_field = true; break;
      case isa::Operand::kR8InOpcode: o = kReg8; out.register_bits = 0x07; break;
      case isa::Operand::kR16InOpcode: o = kReg16; out.register_bits = 0x07; break;
      case isa::Operand::kSregInOpcode: o = kSreg; out.register_bits = 0x18; break;
      case isa::Operand::kRm8: o = kRm8; break;
      case isa::Operand::kRm16: o = kRm16; break;
      case isa::Operand::kMem: o = kMem; break;
      case isa::Operand::kMemFar: o = kMem32; break;
      case isa::Operand::kImm8: o = kImm8; break;
      case isa::Operand::kImm16: o = kImm16; break;
      case isa::Operand::kSimm8: o = kSimm8; break;
      case isa::Operand::kRelative8: o = kRel8; break;
      case isa::Operand::kRelative16: o = kRel16; break;
      case isa::Operand::kFarAddress: o = kFarPtr; break;
      case isa::Operand::kMoffs8: o = kMoffs8; break;
      case isa::Operand::kMoffs16: o = kMoffs16; break;
    }
    if (out.register_bits != 0 && out.plus < 0) out.plus = static_cast<std::int8_t>(i);
  }
  return out;
}

bool has_modrm_operand(const Operands& o) {
  for (Operand c : o.classes)
    if (c == kRm8 || c == kRm16 || c == kMem || c == kMem32) return true;
  return false;
}

// An opcode row or a group row, as the encoder's form. `digit` is the reg field of a
// group row.
void add_8086(TableBuilder& t, std::string_view mnemonic, std::uint8_t opcode,
              const std::array<isa::Operand, 2>& templates, std::int8_t digit) {
  const Operands o = operands_of(templates);
  const auto first = static_cast<std::uint8_t>(opcode & ~o.register_bits);
  std::int8_t modrm = kNoModrm;
  if (o.reg_field) modrm = kModrmReg;
  else if (digit >= 0) modrm = digit;
  else if (has_modrm_operand(o)) modrm = 0;  // POP r/m, MOV r/m, imm: reg field 0
  t.add(mnemonic, o.classes[0], o.classes[1], {first}, modrm, o.plus);
}

void add_8086_rows(TableBuilder& t) {
  for (const isa::OpcodeRow& row : isa::kOpcodes) {
    if (row.use == isa::Use::kDuplicate) continue;
    switch (row.layout) {
      case isa::Layout::kPrefix: case isa::Layout::kEsc:
      case isa::Layout::kGroup1EbIb: case isa::Layout::kGroup1EwIw: case isa::Layout::kGroup1EwIb:
      case isa::Layout::kShiftEb1: case isa::Layout::kShiftEw1:
      case isa::Layout::kShiftEbCl: case isa::Layout::kShiftEwCl:
      case isa::Layout::kGroup3Eb: case isa::Layout::kGroup3Ew:
      case isa::Layout::kGroup4Eb: case isa::Layout::kGroup5Ew:
        continue;  // prefixes are words of their own; groups come from their rows
      default:
        add_8086(t, row.mnemonic, row.opcode, row.operands, -1);
    }
  }
  for (const isa::GroupRow& row : isa::kGroupRows) {
    if (row.use == isa::Use::kDuplicate) continue;
    add_8086(t, row.mnemonic, row.opcode, row.operands, static_cast<std::int8_t>(row.reg));
  }
}

// What the assembler accepts beyond the rows: the register operands of TEST and XCHG in
// either order, the forms with a default operand and ESC. Between two registers the
// row's order wins: TEST puts the first in the rm field, XCHG in the reg field.
void add_assembler_forms(TableBuilder& t) {
  const std::size_t count = t.rows.size();
  for (std::size_t i = 0; i < count; ++i) {
    const InstructionForm f = t.rows[i];
    if ((f.mnemonic != "TEST" && f.mnemonic != "XCHG") || f.operands[1] == kNone ||
        f.operands[1] == kImm8 || f.operands[1] == kImm16)
      continue;
    const std::int8_t plus = f.plus_register < 0 ? kNoPlus : static_cast<std::int8_t>(1 - f.plus_register);
    t.add(f.mnemonic, f.operands[1], f.operands[0], {f.opcode[0]}, f.modrm, plus,
          static_cast<std::uint8_t>(f.flags | kTieLoses));
  }
  t.add("INT", kThree, kNone, {0xCC}, kNoModrm);
  t.add("AAM", kNone, kNone, {0xD4, 0x0A}, kNoModrm);
  t.add("AAD", kNone, kNone, {0xD5, 0x0A}, kNoModrm);
  t.add("ESC", kImm8, kRmEsc, {0xD8}, kModrmReg);
}

constexpr std::pair<std::string_view, std::string_view> kSynonyms[] = {
    {"JC", "JB"},     {"JNAE", "JB"},    {"JAE", "JNB"},  {"JNC", "JNB"},   {"JE", "JZ"},
    {"JNE", "JNZ"},   {"JNA", "JBE"},    {"JNBE", "JA"},  {"JPE", "JP"},    {"JPO", "JNP"},
    {"JNGE", "JL"},   {"JGE", "JNL"},    {"JNG", "JLE"},  {"JNLE", "JG"},   {"LOOPE", "LOOPZ"},
    {"LOOPNE", "LOOPNZ"}, {"SAL", "SHL"}, {"RETN", "RET"}, {"FWAIT", "WAIT"}, {"XLATB", "XLAT"}};

void add_synonyms(TableBuilder& t) {
  const std::size_t count = t.rows.size();
  for (auto [synonym, name] : kSynonyms) {
    for (std::size_t i = 0; i < count; ++i) {
      InstructionForm f = t.rows[i];
      if (f.mnemonic != name) continue;
      f.mnemonic = t.name(synonym);
      t.push(f);
    }
  }
}

// --- the 8087 rows ------------------------------------------------------------------------

Operand memory_class(isa::FpuOperand operand) {
  switch (operand) {
    case isa::FpuOperand::kInt16: case isa::FpuOperand::kWord: return kMem16;
    case isa::FpuOperand::kInt32: case isa::FpuOperand::kReal32: return kMem32;
    case isa::FpuOperand::kInt64: case isa::FpuOperand::kReal64: return kMem64;
    case isa::FpuOperand::kReal80: case isa::FpuOperand::kBcd80: return kMem80;
    default: return kMem;  // the environment and the state: any memory operand
  }
}

void add_coprocessor_row(TableBuilder& t, const isa::CoprocessorRow& row, std::string_view mnemonic,
                         std::uint8_t flags) {
  if (row.memory) {
    if (row.operand == isa::FpuOperand::kWord) flags |= kWordDefault;
    t.add(mnemonic, memory_class(row.operand), kNone, {row.escape}, static_cast<std::int8_t>(row.reg),
          kNoPlus, flags);
    return;
  }
  const auto modrm = static_cast<std::uint8_t>(0xC0 | row.reg << 3 | (row.rm == isa::kAnyRm ? 0 : row.rm));
  switch (row.operand) {
    case isa::FpuOperand::kSti: t.add(mnemonic, kSti, kNone, {row.escape, modrm}, kNoModrm, 0, flags); break;
    case isa::FpuOperand::kStSti: t.add(mnemonic, kSt0, kSti, {row.escape, modrm}, kNoModrm, 1, flags); break;
    case isa::FpuOperand::kStiSt: t.add(mnemonic, kSti, kSt0, {row.escape, modrm}, kNoModrm, 0, flags); break;
    default: t.add(mnemonic, kNone, kNone, {row.escape, modrm}, kNoModrm, kNoPlus, flags); break;
  }
}

// Without operands, FXCH, FCOM and FCOMP work on ST(1), and each arithmetic operation,
// with or without its P, is the popping form on ST(1), ST.
void add_default_stack_operand(TableBuilder& t, const isa::CoprocessorRow& row) {
  const auto modrm = static_cast<std::uint8_t>(0xC1 | row.reg << 3);
  if (row.memory || row.rm != isa::kAnyRm) return;
  const bool popping = row.escape == 0xDE && row.operand == isa::FpuOperand::kStiSt;
  const bool on_st1 = row.operand == isa::FpuOperand::kSti &&
                      (row.operation == isa::Fpu::kFxch || row.operation == isa::Fpu::kFcom ||
                       row.operation == isa::Fpu::kFcomp);
  if (!popping && !on_st1) return;
  t.add(row.mnemonic, kNone, kNone, {row.escape, modrm}, kNoModrm, kNoPlus, kWait);
  if (popping) t.add(row.mnemonic.substr(0, row.mnemonic.size() - 1), kNone, kNone, {row.escape, modrm},
                     kNoModrm, kNoPlus, kWait);
}

// Each 8087 instruction is preceded by WAIT, so that the 8086 does not run ahead of the
// 8087; the FN control forms are not, and their waiting twins are.
void add_coprocessor_rows(TableBuilder& t) {
  for (const isa::CoprocessorRow& row : isa::kCoprocessor) {
    if (row.waiting.empty()) {
      add_coprocessor_row(t, row, row.mnemonic, kWait);
    } else {
      add_coprocessor_row(t, row, row.mnemonic, kFlagNone);
      add_coprocessor_row(t, row, row.waiting, kWait);
    }
    add_default_stack_operand(t, row);
  }
}

// --- order and flags ----------------------------------------------------------------------

// Among encodings of one length the first row wins: the accumulator forms, then the
// sign-extended immediates, then a register destination in the reg field, as the
// Microsoft assembler chooses.
int preference(const InstructionForm& f) {
  if (f.flags & kTieLoses) return 4;
  for (Operand o : f.operands)
    if (o == kAl || o == kAx) return 0;
  if (f.operands[1] == kSimm8) return 1;
  if (f.operands[0] == kReg8 || f.operands[0] == kReg16 || f.operands[0] == kSreg) return 2;
  return 3;
}

// A memory operand without a type is a word for the instructions that have no byte form
// (PUSH, POP, JMP, CALL, the control and status word); the r/m forms of a mnemonic that
// also jumps directly go through memory, where a label is no operand.
void set_operand_flags(std::vector<InstructionForm>& rows) {
  struct Kinds {
    bool byte_form = false;
    bool direct = false;
  };
  std::unordered_map<std::string_view, Kinds> kinds;  // mnemonic: what its rows take
  for (const InstructionForm& g : rows) {
    Kinds& k = kinds[g.mnemonic];
    k.byte_form = k.byte_form || g.operands[0] == kRm8 || g.operands[1] == kRm8;
    k.direct = k.direct || g.operands[0] == kRel8 || g.operands[0] == kRel16;
  }
  for (InstructionForm& f : rows) {
    const Kinds& k = kinds[f.mnemonic];
    if (f.operands[0] == kRm16 && f.operands[1] == kNone && !k.byte_form) f.flags |= kWordDefault;
    if (k.direct && (f.operands[0] == kRm16 || f.operands[0] == kMem32)) f.flags |= kIndirect;
  }
}

std::vector<InstructionForm> build_table() {
  TableBuilder t;
  add_8086_rows(t);
  add_assembler_forms(t);
  add_synonyms(t);
  add_coprocessor_rows(t);
  set_operand_flags(t.rows);
  std::stable_sort(t.rows.begin(), t.rows.end(),
                   [](const InstructionForm& a, const InstructionForm& b) {
                     if (a.mnemonic != b.mnemonic) return a.mnemonic < b.mnemonic;
                     return preference(a) < preference(b);
                   });
  return std::move(t.rows);
}

const std::vector<InstructionForm>& table() {
  static const std::vector<InstructionForm> rows = build_table();
  return rows;
}

}  // namespace

std::span<const InstructionForm> instruction_forms() { return table(); }

std::span<const InstructionForm> forms_of(std::string_view mnemonic) {
  // The rows of each mnemonic lie together (the table is sorted by mnemonic).
  static const auto index = [] {
    std::unordered_map<std::string_view, std::span<const InstructionForm>, ShortWordHash> map;
    const auto& rows = table();
    for (std::size_t i = 0; i < rows.size();) {
      std::size_t j = i;
      while (j < rows.size() && rows[j].mnemonic == rows[i].mnemonic) ++j;
      map.emplace(rows[i].mnemonic, std::span<const InstructionForm>(rows.data() + i, j - i));
      i = j;
    }
    return map;
  }();
  auto it = index.find(mnemonic);
  return it == index.end() ? std::span<const InstructionForm>() : it->second;
}

int prefix_byte(std::string_view mnemonic) {
  // A segment register written as a prefix word overrides the segment of the memory
  // operand that follows, or stands alone where there is none, as the disassembler
  // shows it.
  static constexpr std::pair<std::string_view, int> kPrefixes[] = {
      {"LOCK", 0xF0}, {"REP", 0xF3}, {"REPE", 0xF3}, {"REPZ", 0xF3}, {"REPNE", 0xF2},
      {"REPNZ", 0xF2}, {"ES", 0x26}, {"CS", 0x2E}, {"SS", 0x36}, {"DS", 0x3E}};
  for (auto [name, byte] : kPrefixes)
    if (name == mnemonic) return byte;
  return -1;
}

}  // namespace toolchain::asm86
