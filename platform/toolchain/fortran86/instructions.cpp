// The code generator's instructions taken apart for the assembler's program entry: an
// instruction of the few forms it writes (lower-case mnemonic; registers, numbers,
// OFFSET, SEG, labels and memory operands) becomes a structured instruction; anything
// else stays a line of text.
#include <algorithm>
#include <array>
#include <optional>

#include "toolchain/fortran86/operands.h"

namespace toolchain::fortran86 {

namespace {

using asm86::DataType;
using asm86::ProgramLine;
using asm86::ProgramOperand;
using asm86::Register;
using asm86::RegisterKind;
using Kind = ProgramOperand::Kind;

std::string_view trim(std::string_view v) {
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

// The generator's text is ASCII: plain range tests, no locale.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// The characters of a name, by table: every memory operand's symbol is checked.
constexpr auto kSymbolChars = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[static_cast<std::size_t>(c)] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                     c == '$' || c == '_' || c == '@' || c == '?';
  return t;
}();
bool symbol_char(char c) { return kSymbolChars[static_cast<unsigned char>(c)]; }

// Where the first of the characters `a` or `b` is at or after `from`, else the size: the
// generator's operands are a few characters long, too short for a library search to pay.
std::size_t first_of(std::string_view v, char a, char b, std::size_t from = 0) {
  for (std::size_t i = from; i < v.size(); ++i)
    if (v[i] == a || v[i] == b) return i;
  return v.size();
}


}  // namespace

bool is_symbol(std::string_view v) {
  if (v.empty() || is_digit(v[0])) return false;
  for (char c : v)
    if (!symbol_char(c)) return false;
  return true;
}

namespace {

std::optional<Register> register_of(std::string_view v) { return register_named(v); }

// A number as the generator writes it: decimal, or hexadecimal with an h suffix.
std::optional<std::int64_t> number_of(std::string_view v, bool* hex = nullptr) {
  if (v.empty()) return std::nullopt;
  bool negative = v[0] == '-';
  if (negative) v.remove_prefix(1);
  if (v.empty() || v.size() > 17 || !is_digit(v[0])) return std::nullopt;
  const bool h = v.back() == 'h';
  if (h) v.remove_suffix(1);
  if (h && v.size() > 9) return std::nullopt;  // more than a 32-bit word (and a digit first)
  std::int64_t n = 0;
  for (char c : v) {
    int d = is_digit(c) ? c - '0' : (h && c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    n = n * (h ? 16 : 10) + d;
  }
  if (hex) *hex = h;
  return negative ? -n : n;
}

// +n-m...: the sum of the numbers.
bool displacements(std::string_view v, std::int64_t& sum) {
  while (!v.empty()) {
    if (v[0] != '+' && v[0] != '-') return false;
    const std::size_t end = first_of(v, '+', '-', 1);
    auto n = number_of(v[0] == '+' ? v.substr(1, end - 1) : v.substr(0, end));
    if (!n) return false;
    sum += *n;
    v.remove_prefix(end);
  }
  return true;
}

// symbol, symbol+n, symbol-n+m: the symbol and the displacement.
bool symbol_and_displacement(std::string_view v, ProgramOperand& o) {
  const std::size_t sign = first_of(v, '+', '-');
  if (!is_symbol(v.substr(0, sign))) return false;
  o.symbol.assign(v.substr(0, sign));
  return displacements(v.substr(sign), o.number);
}

// [bx+si+SYM-8]: registers, at most one symbol, then a displacement.
bool bracketed(std::string_view v, ProgramOperand& o) {
  o.brackets = true;
  std::size_t at = 0;
  while (at < v.size()) {
    const std::size_t end = first_of(v, '+', '-', at + 1);
    std::string_view part = v.substr(at, end - at);
    const bool plus = part[0] == '+';
    if (plus) part.remove_prefix(1);
    if (part.empty()) return false;
    if (auto r = register_of(part); r && r->kind == RegisterKind::kWord && (at == 0 || plus)) {
      if (r->code == asm86::kRegBx || r->code == asm86::kRegBp) o.base = r->code;
      else if (r->code == asm86::kRegSi || r->code == asm86::kRegDi) o.index = r->code;
      else return false;
    } else if (is_symbol(part) && o.symbol.empty() && (at == 0 || plus)) {
      o.symbol.assign(part);
    } else if (is_digit(part[0]) || part[0] == '-') {
      // The displacement: the numbers to the end.
      return at > 0 && displacements(v.substr(at), o.number);
    } else {
      return false;
    }
    at = end;
  }
  return true;
}

bool operand_of(std::string_view v, bool jump, ProgramOperand& o) {
  v = trim(v);
  if (auto r = register_of(v)) {
    o.kind = Kind::kRegister;
    o.reg = *r;
    return true;
  }
  bool hex = false;
  if (auto n = number_of(v, &hex)) {
    o.kind = Kind::kNumber;
    o.hex = hex;
    o.number = *n;
    return true;
  }
  // Every keyword is followed by a space: an operand without one names none.
  const bool spaced = first_of(v, ' ', ' ') < v.size();
  auto word = [&](std::string_view w) {
    if (!spaced || !v.starts_with(w)) return false;
    v = trim(v.substr(w.size()));
    return true;
  };
  if (word("OFFSET ")) {
    o.kind = Kind::kOffset;
    return symbol_and_displacement(v, o);
  }
  if (word("SEG ")) {
    o.kind = Kind::kSegment;
    return is_symbol(v) && (o.symbol.assign(v), true);
  }
  if (jump) {
    // A label, or else memory that holds the address (CALL DWORD PTR [bp+10]).
    o.kind = Kind::kTarget;
    if (word("SHORT ")) o.is_short = true;
    else if (word("NEAR PTR ")) o.near_ptr = true;
    if (o.is_short || o.near_ptr || is_symbol(v)) return is_symbol(v) && (o.symbol.assign(v), true);
  }
  o.kind = Kind::kMemory;
  static constexpr std::pair<std::string_view, DataType> kTypes[] = {
      {"BYTE PTR ", DataType::kByte}, {"WORD PTR ", DataType::kWord}, {"DWORD PTR ", DataType::kDword},
      {"QWORD PTR ", DataType::kQword}, {"TBYTE PTR ", DataType::kTbyte}};
  if (spaced)
    for (auto [name, type] : kTypes)
      if (word(name)) {
        o.type = type;
        break;
      }
  if (v.size() > 3 && v[2] == ':') {
    auto r = register_of(v.substr(0, 2));
    if (!r || r->kind != RegisterKind::kSegment) return false;
    o.segment = r->code;
    v.remove_prefix(3);
  }
  if (v.size() > 2 && v.front() == '[' && v.back() == ']') return bracketed(v.substr(1, v.size() - 2), o);
  return symbol_and_displacement(v, o);
}

// An instruction as the generator writes it, without indent or comment; false when
// it is of another form.
bool instruction_of(std::string_view line, ProgramLine& out) {
  line = trim(line);
  if (line.empty() || !is_lower(line[0])) return false;
  out.kind = ProgramLine::Kind::kInstruction;
  std::size_t space = first_of(line, ' ', ' ');
  std::string_view mnemonic = line.substr(0, space);
  std::string_view rest = trim(line.substr(space));
  if (mnemonic == "rep") {
    out.prefix = "rep";
    space = first_of(rest, ' ', ' ');
    mnemonic = rest.substr(0, space);
    rest = trim(rest.substr(space));
  }
  if (mnemonic.empty() || mnemonic.size() > asm86::Word::kCapacity) return false;
  for (char c : mnemonic)
    if (!is_lower(c) && !is_digit(c)) return false;
  out.mnemonic = mnemonic;
  const bool jump = mnemonic[0] == 'j' || mnemonic == "call" || mnemonic == "loop";
  while (!rest.empty()) {
    if (out.operand_count == 2) return false;
    const std::size_t comma = first_of(rest, ',', ',');
    if (!operand_of(rest.substr(0, comma), jump, out.operands[out.operand_count++])) return false;
    rest = comma == rest.size() ? std::string_view() : rest.substr(comma + 1);
  }
  return true;
}

}  // namespace

bool operand_of(std::string_view text, ProgramOperand& out) { return operand_of(text, false, out); }

void instruction_line(std::string_view text, std::string_view comment, Code& out) {
  ProgramLine& line = out.emplace_back();
  if (instruction_of(text, line)) {
    line.text.assign(comment);
    return;
  }
  std::string shown = "        ";
  shown.append(text);
  if (!comment.empty()) {
    shown.resize(std::max<std::size_t>(shown.size() + 1, 40), ' ');
    shown.append("; ").append(comment);
  }
  line = ProgramLine::lines(shown + "\n");
}

void take_apart(std::string_view code, std::vector<asm86::ProgramLine>& out) {
  for (std::size_t at = 0; at < code.size();) {
    std::size_t end = std::min(code.find('\n', at), code.size());
    const std::string_view line = code.substr(at, end - at);
    at = end + 1;
    if (line.starts_with("        ") && line.size() > 8 && is_lower(line[8])) {
      const std::size_t semi = std::min(line.find(';'), line.size());
      instruction_line(line.substr(8, semi - 8), semi < line.size() ? trim(line.substr(semi + 1)) : std::string_view(),
                       out);
    } else if (line.size() > 1 && line.back() == ':' && is_symbol(line.substr(0, line.size() - 1))) {
      out.push_back(ProgramLine::label(std::string(line.substr(0, line.size() - 1))));
    } else {
      out.push_back(ProgramLine::lines(std::string(line) + "\n"));
    }
  }
}

std::string source_text(const std::vector<Code>& pieces) {
  std::string text;
  for (const Code& code : pieces)
    for (const ProgramLine& line : code) text += asm86::source_text(line);
  return text;
}

}  // namespace toolchain::fortran86
