// The operands of the code generator's instructions, built without text: each is the
// operand instruction_line reads from the text the generator would write for it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolchain/asm86/program.h"
#include "toolchain/fortran86/stages.h"

namespace toolchain::fortran86 {

using OperandKind = asm86::ProgramOperand::Kind;

inline std::string num(std::int64_t v) { return std::to_string(v); }

// The 8086's register numbers: ax cx dx bx sp bp si di; al cl dl bl ah ch dh bh; es cs
// ss ds; st, st(i). Inline, so that the generator's reg("ax") is a constant.
[[gnu::always_inline]] constexpr std::optional<asm86::Register> register_named(std::string_view v) {
  using asm86::Register;
  using asm86::RegisterKind;
  if (v.size() == 5 && v[0] == 's' && v[1] == 't' && v[2] == '(' && v[4] == ')' && v[3] >= '0' && v[3] <= '7')
    return Register{RegisterKind::kStack, v[3] - '0'};
  if (v.size() != 2) return std::nullopt;
  const char a = v[0], b = v[1];
  if (a == 's' && b == 't') return Register{RegisterKind::kStack, 0};
  if (b == 'x' || b == 'l' || b == 'h') {
    const int i = a == 'a' ? 0 : a == 'c' ? 1 : a == 'd' ? 2 : a == 'b' ? 3 : -1;
    if (i < 0) return std::nullopt;
    if (b == 'x') return Register{RegisterKind::kWord, i};
    return Register{RegisterKind::kByte, b == 'l' ? i : i + 4};
  }
  if (b == 'p' || b == 'i') {  // sp bp si di
    const int i = b == 'p' ? (a == 's' ? 4 : a == 'b' ? 5 : -1) : (a == 's' ? 6 : a == 'd' ? 7 : -1);
    if (i >= 0) return Register{RegisterKind::kWord, i};
    return std::nullopt;
  }
  if (b == 's') {  // es cs ss ds
    const int i = a == 'e' ? 0 : a == 'c' ? 1 : a == 's' ? 2 : a == 'd' ? 3 : -1;
    if (i >= 0) return Register{RegisterKind::kSegment, i};
  }
  return std::nullopt;
}

// A memory operand: SYM+disp in DGROUP, [bx+SYM+disp] in DGROUP, or es:[bx+disp].
// Inside an optimised loop SI holds the loop variable's multiple of an element size,
// and the elements it indexes are es:[bx+si+disp] or [si+SYM+disp].
struct Mem {
  bool es = false;
  bool bx = false;
  bool si = false;
  bool named = false;    // sym is a symbol: checked once, by name(), not for every operand
  std::string_view sym;  // a name that stays for the module: a symbol's block, a constant's
  std::int64_t disp = 0;

  void name(std::string_view s) {
    sym = s;
    named = is_symbol(s);
  }

  std::string at(std::int64_t extra = 0) const { return typed("", extra); }
  std::string w(std::int64_t extra = 0) const { return typed("WORD PTR ", extra); }

  // The same as operands built without text, as instruction_line reads at() and w(),
  // and OFFSET at(), but for the symbol, which is `sym`; false where it reads them as no
  // operand of its forms.
  bool operand(asm86::OperandParts& o, std::int64_t extra = 0) const {
    if (!(sym.empty() ? es : named)) return false;
    o.kind = OperandKind::kMemory;
    o.number = disp + extra;
    o.brackets = es || bx || si;
    if (es) o.segment = asm86::kSegEs;
    if (es || bx) o.base = asm86::kRegBx;
    if (si && (es || !bx)) o.index = asm86::kRegSi;  // [bx+SYM] shows no SI
    return true;
  }
  bool offset(asm86::OperandParts& o, std::int64_t extra = 0) const {
    if (es || bx || si || !named) return false;
    o.kind = OperandKind::kOffset;
    o.number = disp + extra;
    return true;
  }

 private:
  // Built in one string: the generator writes several of these per instruction.
  std::string typed(std::string_view type, std::int64_t extra) const {
    std::string out;
    out.reserve(type.size() + sym.size() + 24);
    out.append(type);
    if (es) out.append(si ? "es:[bx+si" : "es:[bx");
    else if (bx) out.append("[bx+");
    else if (si) out.append("[si+");
    if (es && !sym.empty()) out.push_back('+');
    out.append(sym);
    if (const std::int64_t d = disp + extra; d != 0) {
      if (d > 0) out.push_back('+');
      out.append(num(d));
    }
    if (es || bx || si) out.push_back(']');
    return out;
  }
};

// One operand of an instruction the generator builds without text: a register, a
// number, a label, or a memory operand or OFFSET of a Mem. Where a Mem's operand is
// of no form instruction_line knows, the instruction goes to it as text.
struct Arg {
  enum class Is : std::uint8_t { kNone, kRegister, kNumber, kLabel, kMemory, kOffset };
  Is is = Is::kNone;
  asm86::OperandParts o;  // and the symbol(): the label's name or the Mem's
  bool built = true;
  std::string_view name;  // a register's or label's
  Mem mem;                // with its displacement and the type ("WORD PTR")
  std::string_view type;

  // Names that outlive the instruction's making: the generator's or the module's.
  std::string_view symbol() const {
    return is == Is::kLabel ? name : is == Is::kMemory || is == Is::kOffset ? mem.sym : std::string_view();
  }

  std::string text() const {
    switch (is) {
      case Is::kRegister:
      case Is::kLabel: return std::string(name);
      case Is::kNumber: return o.hex ? hex_text(o.number) : num(o.number);
      case Is::kMemory: {
        // [bp+N] of the frame (frame_at), else the Mem.
        const std::string place = o.base == asm86::kRegBp ? "[bp+" + num(o.number) + "]" : mem.at();
        return type.empty() ? place : std::string(type) + " " + place;
      }
      case Is::kOffset: return "OFFSET " + mem.at();
      case Is::kNone: break;
    }
    return {};
  }

 private:
  // As asm86 reads a hexadecimal number: a digit first, then the h suffix (0FCFFh).
  static std::string hex_text(std::int64_t v) {
    std::string digits;
    do {
      digits.insert(digits.begin(), "0123456789ABCDEF"[v & 15]);
      v >>= 4;
    } while (v > 0);
    if (digits[0] > '9') digits.insert(digits.begin(), '0');
    return digits + "h";
  }
};

// Always inlined: with a literal name (nearly every call) the register is a constant.
[[gnu::always_inline]] inline Arg reg(std::string_view name) {
  Arg a;
  a.is = Arg::Is::kRegister;
  a.name = name;
  const std::optional<asm86::Register> r = register_named(name);
  a.built = r.has_value();
  if (r) {
    a.o.kind = OperandKind::kRegister;
    a.o.reg = *r;
  }
  return a;
}
inline Arg imm(std::int64_t n) {
  Arg a;
  a.is = Arg::Is::kNumber;
  a.o.kind = OperandKind::kNumber;
  a.o.number = n;
  a.built = n > -1'000'000'000'000'000 && n < 1'000'000'000'000'000;  // as instruction_line reads numbers
  return a;
}
// A mask or constant word shown in hexadecimal (0FCFFh); not negative.
inline Arg hex(std::uint16_t n) {
  Arg a = imm(n);
  a.o.hex = true;
  return a;
}
// No operand: an instruction without any is ins("cwd", none()).
inline Arg none() { return {}; }
// The type a "WORD PTR" names ("" for none); false for any other text. One comparison,
// of a length known here, for the generator's every memory operand.
constexpr bool ptr_type(std::string_view v, asm86::DataType& t) {
  using asm86::DataType;
  if (v.empty()) {
    t = DataType::kNone;
    return true;
  }
  if (v.size() == 8 && v[0] == 'W') return (t = DataType::kWord, v == "WORD PTR");
  if (v.size() == 8 && v[0] == 'B') return (t = DataType::kByte, v == "BYTE PTR");
  if (v.size() == 9 && v[0] == 'D') return (t = DataType::kDword, v == "DWORD PTR");
  if (v.size() == 9 && v[0] == 'Q') return (t = DataType::kQword, v == "QWORD PTR");
  if (v.size() == 9 && v[0] == 'T') return (t = DataType::kTbyte, v == "TBYTE PTR");
  return false;
}

// type [bp+disp], of the routine's frame: a dummy argument's address or a result area's
// offset; `type` as typed() takes it.
inline Arg frame_at(std::int64_t disp, std::string_view type = "") {
  Arg a;
  a.is = Arg::Is::kMemory;
  a.o.kind = OperandKind::kMemory;
  a.type = type;
  a.built = ptr_type(type, a.o.type) && disp > 0;  // as the generator writes it: [bp+N]
  a.o.brackets = true;
  a.o.base = asm86::kRegBp;
  a.o.number = disp;
  return a;
}
// Where a jump or call goes.
inline Arg jump_to(std::string_view name) {
  Arg a;
  a.is = Arg::Is::kLabel;
  a.name = name;
  a.o.kind = OperandKind::kTarget;
  a.built = is_symbol(name);
  return a;
}
// type m.at(extra), as "DWORD PTR X+4"; m.at(extra) without a type.
inline Arg typed(const Mem& m, std::string_view type, std::int64_t extra = 0) {
  Arg a;
  a.is = Arg::Is::kMemory;
  a.mem = m;
  a.mem.disp += extra;
  a.type = type;
  a.built = ptr_type(type, a.o.type) && m.operand(a.o, extra);
  return a;
}
inline Arg word(const Mem& m, std::int64_t extra = 0) { return typed(m, "WORD PTR", extra); }
inline Arg at(const Mem& m, std::int64_t extra = 0) { return typed(m, "", extra); }
// OFFSET m.at(extra).
inline Arg offset(const Mem& m, std::int64_t extra = 0) {
  Arg a;
  a.is = Arg::Is::kOffset;
  a.mem = m;
  a.mem.disp += extra;
  a.built = m.offset(a.o, extra);
  return a;
}

// "mnemonic a, b" written as text and read back: the rare operand of no built form.
[[gnu::noinline]] inline void instruction_line_from_text(std::string_view mnemonic, const Arg& a, const Arg& b,
                                                    std::string_view comment, Code& out) {
  std::string text(mnemonic);
  text.resize(std::max<std::size_t>(text.size() + 1, 8), ' ');
  text += a.text();
  if (b.is != Arg::Is::kNone) text += ", " + b.text();
  instruction_line(text, comment, out);
}

// The line instruction_line makes of "mnemonic a, b", appended to `out`. Only a jump or
// call takes a label, and none takes memory. Inlined into the generator's few callers:
// it runs once for each of its instructions.
[[gnu::always_inline]] inline void instruction_line(std::string_view mnemonic, const Arg& a, const Arg& b,
                                                    std::string_view comment, Code& out) {
  if (a.built && b.built && !mnemonic.empty() && mnemonic.size() <= asm86::Word::kCapacity) [[likely]] {
    asm86::ProgramLine& line = out.emplace_back();
    line.kind = asm86::ProgramLine::Kind::kInstruction;
    line.mnemonic = mnemonic;
    for (const Arg* x : {&a, &b}) {
      if (x->is == Arg::Is::kNone) continue;
      asm86::ProgramOperand& o = line.operands[line.operand_count++];
      static_cast<asm86::OperandParts&>(o) = x->o;  // the symbol stays empty without one
      // Appended to the new line's empty strings: fewer tests than assign's.
      if (const std::string_view symbol = x->symbol(); !symbol.empty()) o.symbol.append(symbol);
    }
    if (!comment.empty()) line.text.append(comment);
    return;
  }
  instruction_line_from_text(mnemonic, a, b, comment, out);
}

}  // namespace toolchain::fortran86
