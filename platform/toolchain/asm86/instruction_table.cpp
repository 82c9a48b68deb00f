#include "toolchain/asm86/instruction_table.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace toolchain::asm86 {

namespace {

using enum Operand;

constexpr std::int8_t kNoPlus = -1;

struct TableBuilder {
  std::vector<InstructionForm> rows;

  void add(std::string_view mnemonic, Operand a, Operand b, std::uint8_t op0, std::int8_t modrm,
           std::int8_t plus = kNoPlus, std::uint8_t flags = kFlagNone) {
    rows.push_back({mnemonic, {a, b}, {op0, 0}, 1, modrm, plus, flags});
  }
  void add2(std::string_view mnemonic, Operand a, Operand b, std::uint8_t op0, std::uint8_t op1,
            std::int8_t modrm, std::int8_t plus = kNoPlus, std::uint8_t flags = kFlagNone) {
    rows.push_back({mnemonic, {a, b}, {op0, op1}, 2, modrm, plus, flags});
  }
  void simple(std::string_view mnemonic, std::uint8_t opcode) {
    add(mnemonic, kNone, kNone, opcode, kNoModrm);
  }
};

void add_integer_rows(TableBuilder& t) {
  // The eight two-operand arithmetic and logic operations share one layout; the
  // accumulator and sign-extended forms come first so that ties go to them.
  static constexpr std::string_view kAlu[] = {"ADD", "OR", "ADC", "SBB", "AND", "SUB", "XOR", "CMP"};
  for (int n = 0; n < 8; ++n) {
    std::string_view m = kAlu[n];
    auto base = static_cast<std::uint8_t>(n * 8);
    auto digit = static_cast<std::int8_t>(n);
    t.add(m, kAl, kImm8, base + 4, kNoModrm);
    t.add(m, kAx, kImm16, base + 5, kNoModrm);
    t.add(m, kRm16, kSimm8, 0x83, digit);
    t.add(m, kRm8, kImm8, 0x80, digit);
    t.add(m, kRm16, kImm16, 0x81, digit);
    t.add(m, kReg8, kRm8, base + 2, kModrmReg);
    t.add(m, kReg16, kRm16, base + 3, kModrmReg);
    t.add(m, kRm8, kReg8, base + 0, kModrmReg);
    t.add(m, kRm16, kReg16, base + 1, kModrmReg);
  }

  t.add("MOV", kAl, kMoffs8, 0xA0, kNoModrm);
  t.add("MOV", kAx, kMoffs16, 0xA1, kNoModrm);
  t.add("MOV", kMoffs8, kAl, 0xA2, kNoModrm);
  t.add("MOV", kMoffs16, kAx, 0xA3, kNoModrm);
  t.add("MOV", kReg8, kImm8, 0xB0, kNoModrm, 0);
  t.add("MOV", kReg16, kImm16, 0xB8, kNoModrm, 0);
  t.add("MOV", kReg8, kRm8, 0x8A, kModrmReg);
  t.add("MOV", kReg16, kRm16, 0x8B, kModrmReg);
  t.add("MOV", kRm8, kReg8, 0x88, kModrmReg);
  t.add("MOV", kRm16, kReg16, 0x89, kModrmReg);
  t.add("MOV", kRm16, kSreg, 0x8C, kModrmReg);
  t.add("MOV", kSreg, kRm16, 0x8E, kModrmReg);
  t.add("MOV", kRm8, kImm8, 0xC6, 0);
  t.add("MOV", kRm16, kImm16, 0xC7, 0);

  t.add("TEST", kAl, kImm8, 0xA8, kNoModrm);
  t.add("TEST", kAx, kImm16, 0xA9, kNoModrm);
  t.add("TEST", kRm8, kImm8, 0xF6, 0);
  t.add("TEST", kRm16, kImm16, 0xF7, 0);
  t.add("TEST", kRm8, kReg8, 0x84, kModrmReg);
  t.add("TEST", kReg8, kRm8, 0x84, kModrmReg);
  t.add("TEST", kRm16, kReg16, 0x85, kModrmReg);
  t.add("TEST", kReg16, kRm16, 0x85, kModrmReg);

  t.add("XCHG", kAx, kReg16, 0x90, kNoModrm, 1);
  t.add("XCHG", kReg16, kAx, 0x90, kNoModrm, 0);
  t.add("XCHG", kReg8, kRm8, 0x86, kModrmReg);
  t.add("XCHG", kRm8, kReg8, 0x86, kModrmReg);
  t.add("XCHG", kReg16, kRm16, 0x87, kModrmReg);
  t.add("XCHG", kRm16, kReg16, 0x87, kModrmReg);

  t.add("INC", kReg16, kNone, 0x40, kNoModrm, 0);
  t.add("INC", kRm8, kNone, 0xFE, 0);
  t.add("INC", kRm16, kNone, 0xFF, 0);
  t.add("DEC", kReg16, kNone, 0x48, kNoModrm, 0);
  t.add("DEC", kRm8, kNone, 0xFE, 1);
  t.add("DEC", kRm16, kNone, 0xFF, 1);

  // PUSH and POP of a segment register: 06h + 8 * register number (POP CS is refused).
  t.add("PUSH", kReg16, kNone, 0x50, kNoModrm, 0);
  t.add("PUSH", kSreg, kNone, 0x06, kNoModrm, 0);
  t.add("PUSH", kRm16, kNone, 0xFF, 6, kNoPlus, kWordDefault);
  t.add("POP", kReg16, kNone, 0x58, kNoModrm, 0);
  t.add("POP", kSreg, kNone, 0x07, kNoModrm, 0);
  t.add("POP", kRm16, kNone, 0x8F, 0, kNoPlus, kWordDefault);

  static constexpr std::string_view kUnary[] = {"NOT", "NEG", "MUL", "IMUL", "DIV", "IDIV"};
  for (int n = 0; n < 6; ++n) {
    t.add(kUnary[n], kRm8, kNone, 0xF6, static_cast<std::int8_t>(n + 2));
    t.add(kUnary[n], kRm16, kNone, 0xF7, static_cast<std::int8_t>(n + 2));
  }

  static constexpr std::pair<std::string_view, std::int8_t> kShifts[] = {
      {"ROL", 0}, {"ROR", 1}, {"RCL", 2}, {"RCR", 3}, {"SHL", 4}, {"SAL", 4}, {"SHR", 5}, {"SAR", 7}};
  for (auto [m, digit] : kShifts) {
    t.add(m, kRm8, kOne, 0xD0, digit);
    t.add(m, kRm16, kOne, 0xD1, digit);
    t.add(m, kRm8, kCl, 0xD2, digit);
    t.add(m, kRm16, kCl, 0xD3, digit);
  }

  t.add("LEA", kReg16, kMem, 0x8D, kModrmReg);
  t.add("LDS", kReg16, kMem, 0xC5, kModrmReg);
  t.add("LES", kReg16, kMem, 0xC4, kModrmReg);

  t.add("IN", kAl, kImm8, 0xE4, kNoModrm);
  t.add("IN", kAx, kImm8, 0xE5, kNoModrm);
  t.add("IN", kAl, kDx, 0xEC, kNoModrm);
  t.add("IN", kAx, kDx, 0xED, kNoModrm);
  t.add("OUT", kImm8, kAl, 0xE6, kNoModrm);
  t.add("OUT", kImm8, kAx, 0xE7, kNoModrm);
  t.add("OUT", kDx, kAl, 0xEE, kNoModrm);
  t.add("OUT", kDx, kAx, 0xEF, kNoModrm);

  t.add("INT", kThree, kNone, 0xCC, kNoModrm);
  t.add("INT", kImm8, kNone, 0xCD, kNoModrm);
  t.add2("AAM", kNone, kNone, 0xD4, 0x0A, kNoModrm);
  t.add("AAM", kImm8, kNone, 0xD4, kNoModrm);
  t.add2("AAD", kNone, kNone, 0xD5, 0x0A, kNoModrm);
  t.add("AAD", kImm8, kNone, 0xD5, kNoModrm);
  t.add("ESC", kImm8, kRmEsc, 0xD8, kModrmReg);

  for (std::string_view m : {"RET", "RETN"}) {
    t.simple(m, 0xC3);
    t.add(m, kImm16, kNone, 0xC2, kNoModrm);
  }
  t.simple("RETF", 0xCB);
  t.add("RETF", kImm16, kNone, 0xCA, kNoModrm);

  static constexpr std::pair<std::string_view, std::uint8_t> kConditional[] = {
      {"JO", 0x70},   {"JNO", 0x71},  {"JB", 0x72},    {"JC", 0x72},   {"JNAE", 0x72},
      {"JAE", 0x73},  {"JNB", 0x73},  {"JNC", 0x73},   {"JE", 0x74},   {"JZ", 0x74},
      {"JNE", 0x75},  {"JNZ", 0x75},  {"JBE", 0x76},   {"JNA", 0x76},  {"JA", 0x77},
      {"JNBE", 0x77}, {"JS", 0x78},   {"JNS", 0x79},   {"JP", 0x7A},   {"JPE", 0x7A},
      {"JNP", 0x7B},  {"JPO", 0x7B},  {"JL", 0x7C},    {"JNGE", 0x7C}, {"JGE", 0x7D},
      {"JNL", 0x7D},  {"JLE", 0x7E},  {"JNG", 0x7E},   {"JG", 0x7F},   {"JNLE", 0x7F},
      {"JCXZ", 0xE3}, {"LOOP", 0xE2}, {"LOOPE", 0xE1}, {"LOOPZ", 0xE1}, {"LOOPNE", 0xE0},
      {"LOOPNZ", 0xE0}};
  for (auto [m, opcode] : kConditional) t.add(m, kRel8, kNone, opcode, kNoModrm);

  t.add("JMP", kRel8, kNone, 0xEB, kNoModrm);
  t.add("JMP", kRel16, kNone, 0xE9, kNoModrm);
  t.add("JMP", kFarPtr, kNone, 0xEA, kNoModrm);
  t.add("JMP", kRm16, kNone, 0xFF, 4, kNoPlus, kWordDefault | kIndirect);
  t.add("JMP", kMem32, kNone, 0xFF, 5, kNoPlus, kIndirect);
  t.add("CALL", kRel16, kNone, 0xE8, kNoModrm);
  t.add("CALL", kFarPtr, kNone, 0x9A, kNoModrm);
  t.add("CALL", kRm16, kNone, 0xFF, 2, kNoPlus, kWordDefault | kIndirect);
  t.add("CALL", kMem32, kNone, 0xFF, 3, kNoPlus, kIndirect);

  static constexpr std::pair<std::string_view, std::uint8_t> kSingle[] = {
      {"AAA", 0x37},   {"AAS", 0x3F},   {"DAA", 0x27},   {"DAS", 0x2F},   {"CBW", 0x98},
      {"CWD", 0x99},   {"CLC", 0xF8},   {"CLD", 0xFC},   {"CLI", 0xFA},   {"CMC", 0xF5},
      {"STC", 0xF9},   {"STD", 0xFD},   {"STI", 0xFB},   {"HLT", 0xF4},   {"INTO", 0xCE},
      {"IRET", 0xCF},  {"LAHF", 0x9F},  {"SAHF", 0x9E},  {"NOP", 0x90},   {"POPF", 0x9D},
      {"PUSHF", 0x9C}, {"WAIT", 0x9B},  {"FWAIT", 0x9B}, {"XLAT", 0xD7},  {"XLATB", 0xD7},
      {"MOVSB", 0xA4}, {"MOVSW", 0xA5}, {"CMPSB", 0xA6}, {"CMPSW", 0xA7}, {"STOSB", 0xAA},
      {"STOSW", 0xAB}, {"LODSB", 0xAC}, {"LODSW", 0xAD}, {"SCASB", 0xAE}, {"SCASW", 0xAF}};
  for (auto [m, opcode] : kSingle) t.simple(m, opcode);
}

void add_coprocessor_rows(TableBuilder& t) {
  // Each instruction exists in a waiting form (WAIT first) and, for the control
  // instructions, in the FN form that does not wait.
  for (auto [m, wait] : {std::pair{"FNINIT", kFlagNone}, std::pair{"FINIT", kWait}})
    t.add2(m, kNone, kNone, 0xDB, 0xE3, kNoModrm, kNoPlus, wait);
  for (auto [m, wait] : {std::pair{"FNCLEX", kFlagNone}, std::pair{"FCLEX", kWait}})
    t.add2(m, kNone, kNone, 0xDB, 0xE2, kNoModrm, kNoPlus, wait);
  t.add("FLDCW", kMem16, kNone, 0xD9, 5, kNoPlus, kWait | kWordDefault);
  t.add("FNSTCW", kMem16, kNone, 0xD9, 7, kNoPlus, kWordDefault);
  t.add("FSTCW", kMem16, kNone, 0xD9, 7, kNoPlus, kWait | kWordDefault);
  t.add("FNSTSW", kMem16, kNone, 0xDD, 7, kNoPlus, kWordDefault);
  t.add("FSTSW", kMem16, kNone, 0xDD, 7, kNoPlus, kWait | kWordDefault);

  t.add("FLD", kMem32, kNone, 0xD9, 0, kNoPlus, kWait);
  t.add("FLD", kMem64, kNone, 0xDD, 0, kNoPlus, kWait);
  t.add("FLD", kMem80, kNone, 0xDB, 5, kNoPlus, kWait);
  t.add2("FLD", kSti, kNone, 0xD9, 0xC0, kNoModrm, 0, kWait);
  t.add("FST", kMem32, kNone, 0xD9, 2, kNoPlus, kWait);
  t.add("FST", kMem64, kNone, 0xDD, 2, kNoPlus, kWait);
  t.add2("FST", kSti, kNone, 0xDD, 0xD0, kNoModrm, 0, kWait);
  t.add("FSTP", kMem32, kNone, 0xD9, 3, kNoPlus, kWait);
  t.add("FSTP", kMem64, kNone, 0xDD, 3, kNoPlus, kWait);
  t.add("FSTP", kMem80, kNone, 0xDB, 7, kNoPlus, kWait);
  t.add2("FSTP", kSti, kNone, 0xDD, 0xD8, kNoModrm, 0, kWait);
  static constexpr std::pair<std::string_view, std::int8_t> kInteger[] = {
      {"FILD", 0}, {"FIST", 2}, {"FISTP", 3}};
  for (auto [m, digit] : kInteger) {
    t.add(m, kMem16, kNone, 0xDF, digit, kNoPlus, kWait);
    t.add(m, kMem32, kNone, 0xDB, digit, kNoPlus, kWait);
  }

  // The arithmetic group: reg field n of D8h (ST, ST(i)) and DCh (ST(i), ST); in the
  // DCh and DEh forms the subtract and divide pairs swap their register digits.
  struct Arith {
    std::string_view name, popping;
    int n;
  };
  static constexpr Arith kArith[] = {{"FADD", "FADDP", 0}, {"FMUL", "FMULP", 1},
                                     {"FSUB", "FSUBP", 4}, {"FSUBR", "FSUBRP", 5},
                                     {"FDIV", "FDIVP", 6}, {"FDIVR", "FDIVRP", 7}};
  for (const Arith& a : kArith) {
    int reversed = a.n >= 4 ? (a.n ^ 1) : a.n;
    auto d = static_cast<std::int8_t>(a.n);
    auto st_i = static_cast<std::uint8_t>(0xC0 + 8 * a.n);
    auto i_st = static_cast<std::uint8_t>(0xC0 + 8 * reversed);
    t.add(a.name, kMem32, kNone, 0xD8, d, kNoPlus, kWait);
    t.add(a.name, kMem64, kNone, 0xDC, d, kNoPlus, kWait);
    t.add2(a.name, kSt0, kSti, 0xD8, st_i, kNoModrm, 1, kWait);
    t.add2(a.name, kSti, kSt0, 0xDC, i_st, kNoModrm, 0, kWait);
    // Without operands: the popping form on ST(1), ST.
    t.add2(a.name, kNone, kNone, 0xDE, static_cast<std::uint8_t>(i_st + 1), kNoModrm, kNoPlus,
           kWait);
    t.add2(a.popping, kSti, kSt0, 0xDE, i_st, kNoModrm, 0, kWait);
    t.add2(a.popping, kNone, kNone, 0xDE, static_cast<std::uint8_t>(i_st + 1), kNoModrm, kNoPlus,
           kWait);
  }
  for (auto [m, digit] : {std::pair{"FCOM", 2}, std::pair{"FCOMP", 3}}) {
    auto d = static_cast<std::int8_t>(digit);
    auto reg = static_cast<std::uint8_t>(0xC0 + 8 * digit);
    t.add(m, kMem32, kNone, 0xD8, d, kNoPlus, kWait);
    t.add(m, kMem64, kNone, 0xDC, d, kNoPlus, kWait);
    t.add2(m, kSti, kNone, 0xD8, reg, kNoModrm, 0, kWait);
    t.add2(m, kNone, kNone, 0xD8, static_cast<std::uint8_t>(reg + 1), kNoModrm, kNoPlus, kWait);
  }
  t.add2("FCOMPP", kNone, kNone, 0xDE, 0xD9, kNoModrm, kNoPlus, kWait);
  t.add2("FXCH", kSti, kNone, 0xD9, 0xC8, kNoModrm, 0, kWait);
  t.add2("FXCH", kNone, kNone, 0xD9, 0xC9, kNoModrm, kNoPlus, kWait);
  static constexpr std::pair<std::string_view, std::uint8_t> kFixed[] = {
      {"FTST", 0xE4}, {"FCHS", 0xE0}, {"FABS", 0xE1}, {"FLDZ", 0xEE}, {"FLD1", 0xE8}};
  for (auto [m, second] : kFixed) t.add2(m, kNone, kNone, 0xD9, second, kNoModrm, kNoPlus, kWait);
}

std::vector<InstructionForm> build_table() {
  TableBuilder t;
  add_integer_rows(t);
  add_coprocessor_rows(t);
  std::stable_sort(t.rows.begin(), t.rows.end(),
                   [](const InstructionForm& a, const InstructionForm& b) {
                     return a.mnemonic < b.mnemonic;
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
    std::unordered_map<std::string_view, std::span<const InstructionForm>> map;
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
  static constexpr std::pair<std::string_view, int> kPrefixes[] = {
      {"LOCK", 0xF0}, {"REP", 0xF3},   {"REPE", 0xF3},
      {"REPZ", 0xF3}, {"REPNE", 0xF2}, {"REPNZ", 0xF2}};
  for (auto [name, byte] : kPrefixes)
    if (name == mnemonic) return byte;
  return -1;
}

}  // namespace toolchain::asm86
