// Conditional assembly: the IF family with ELSEIF forms, ELSE and ENDIF, and the .ERR
// family of forced errors.
#include <algorithm>
#include <cctype>

#include "toolchain/asm86/assembler.h"

namespace toolchain::asm86 {

namespace {

// What a condition tests; the IF and ELSEIF forms and the .ERR forms share them.
enum class Test : std::uint8_t {
  kTrue,      // .ERR
  kNonZero,   // IF, .ERRNZ
  kZero,      // IFE, .ERRE
  kPass1,     // IF1, .ERR1
  kPass2,     // IF2, .ERR2
  kDefined,   // IFDEF, .ERRDEF
  kUndefined, // IFNDEF, .ERRNDEF
  kBlank,     // IFB, .ERRB
  kNotBlank,  // IFNB, .ERRNB
  kIdentical, kIdenticalNoCase, kDifferent, kDifferentNoCase,
};

struct TestWord {
  std::string_view suffix;  // after IF, ELSEIF or .ERR
  Test test;
};

constexpr TestWord kIfWords[] = {
    {"", Test::kNonZero},    {"E", Test::kZero},          {"1", Test::kPass1},
    {"2", Test::kPass2},     {"DEF", Test::kDefined},     {"NDEF", Test::kUndefined},
    {"B", Test::kBlank},     {"NB", Test::kNotBlank},     {"IDN", Test::kIdentical},
    {"IDNI", Test::kIdenticalNoCase}, {"DIF", Test::kDifferent}, {"DIFI", Test::kDifferentNoCase},
};

constexpr TestWord kErrorWords[] = {
    {"", Test::kTrue},        {"NZ", Test::kNonZero},     {"E", Test::kZero},
    {"1", Test::kPass1},      {"2", Test::kPass2},        {"DEF", Test::kDefined},
    {"NDEF", Test::kUndefined}, {"B", Test::kBlank},      {"NB", Test::kNotBlank},
    {"IDN", Test::kIdentical}, {"IDNI", Test::kIdenticalNoCase}, {"DIF", Test::kDifferent},
    {"DIFI", Test::kDifferentNoCase},
};

template <std::size_t N>
const TestWord* find_test(std::string_view word, std::string_view prefix, const TestWord (&table)[N]) {
  if (!word.starts_with(prefix)) return nullptr;
  word.remove_prefix(prefix.size());
  for (const TestWord& t : table)
    if (t.suffix == word) return &t;
  return nullptr;
}

// A <text> argument of IFB, IFIDN, ...: what lies between the angle brackets, which
// may nest. `at` moves past the closing bracket and a following comma.
bool angle_text(std::string_view line, std::size_t& at, std::string& text) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  if (at >= line.size() || line[at] != '<') return false;
  int depth = 0;
  std::size_t start = at + 1;
  for (; at < line.size(); ++at) {
    if (line[at] == '<') ++depth;
    else if (line[at] == '>' && --depth == 0) break;
  }
  if (at >= line.size()) return false;
  text = std::string(line.substr(start, at - start));
  ++at;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  if (at < line.size() && line[at] == ',') ++at;
  return true;
}

bool same_text(std::string a, std::string b, bool fold_case) {
  if (fold_case) {
    a = upper(a);
    b = upper(b);
  }
  return a == b;
}

}  // namespace

// Whether the test of `word` (tokens[0]) holds for the rest of the line; `known` is
// false when an operand cannot be evaluated yet (a forward reference in pass 1).
bool Assembler::condition_holds(int test_code, const std::vector<Token>& tokens, bool& known) {
  const Test test = static_cast<Test>(test_code);
  const Token& w = tokens[0];
  known = true;
  switch (test) {
    case Test::kTrue: return true;
    case Test::kPass1: return pass_ == 1;
    case Test::kPass2: return pass_ > 1;
    case Test::kDefined:
    case Test::kUndefined: {
      if (tokens[1].kind != TokenKind::kIdentifier || tokens[2].kind != TokenKind::kEnd) {
        error(w.spelling + " needs one symbol name");
        known = false;
        return false;
      }
      Symbol* s = find_symbol(tokens[1].text);
      const bool defined = (s && s->kind != SymbolKind::kUndefined) || text_equates_.contains(tokens[1].text) ||
                           macros_.contains(tokens[1].text);
      return defined == (test == Test::kDefined);
    }
    case Test::kNonZero:
    case Test::kZero: {
      if (tokens[1].kind == TokenKind::kEnd) {
        error(w.spelling + " needs a condition");
        known = false;
        return false;
      }
      std::size_t pos = 1;
      Value v = evaluate(tokens, pos);
      known = false;
      if (!v.undefined && !v.is_constant()) error_at(tokens[1].column, w.spelling + " needs a constant condition");
      else if (v.undefined && pass_ > 1) error_at(tokens[1].column, "the condition of " + w.spelling + " cannot be determined");
      else if (!v.undefined) known = true;
      return known && (v.number != 0) == (test == Test::kNonZero);
    }
    default: break;
  }
  // The text forms read the line itself: what stands in angle brackets is text.
  const std::string_view line = statement_text();
  std::size_t at = static_cast<std::size_t>(w.column) + w.text.size();
  std::string first, second;
  const bool two = test != Test::kBlank && test != Test::kNotBlank;
  if (!angle_text(line, at, first) || (two && !angle_text(line, at, second))) {
    error_at(tokens[1].column, w.spelling + (two ? " needs two <text> arguments" : " needs a <text> argument"));
    known = false;
    return false;
  }
  auto blank = [](const std::string& t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c == ' ' || c == '\t'; });
  };
  switch (test) {
    case Test::kBlank: return blank(first);
    case Test::kNotBlank: return !blank(first);
    case Test::kIdentical: return same_text(first, second, false);
    case Test::kIdenticalNoCase: return same_text(first, second, true);
    case Test::kDifferent: return !same_text(first, second, false);
    default: return !same_text(first, second, true);
  }
}

// IF..., ELSEIF..., ELSE, ENDIF: whether the lines between are assembled. Seen on every
// line, also the skipped ones, so that nesting is followed. The .ERR forms stop the
// assembly with an error where they are assembled.
bool Assembler::conditional(const std::vector<Token>& tokens) {
  const Token& w = tokens[0];
  if (w.kind != TokenKind::kIdentifier) return false;
  // IF..., ELSE..., ENDIF and .ERR...: most lines are ruled out by their first letter.
  if (const char first = w.text[0]; first != 'I' && first != 'E' && first != '.') return false;
  bool enclosing = conditions_.empty() || conditions_.back().active;
  if (const TestWord* t = find_test(w.text, "IF", kIfWords)) {
    bool truth = false, known = true;
    if (enclosing) truth = condition_holds(static_cast<int>(t->test), tokens, known);
    conditions_.push_back({enclosing && truth, enclosing && !truth, false, current_line()});
    return true;
  }
  if (const TestWord* t = find_test(w.text, "ELSEIF", kIfWords)) {
    if (conditions_.empty()) {
      error(w.spelling + " without IF");
      return true;
    }
    Condition& c = conditions_.back();
    if (c.seen_else) {
      error(w.spelling + " after the ELSE of the IF of line " + std::to_string(c.line));
      return true;
    }
    // else_active: no branch before was taken and the IF itself is assembled.
    bool truth = false, known = true;
    if (c.else_active) truth = condition_holds(static_cast<int>(t->test), tokens, known);
    c.active = c.else_active && truth;
    if (c.active) c.else_active = false;
    return true;
  }
  if (w.is("ELSE") || w.is("ENDIF")) {
    if (conditions_.empty()) {
      error(w.spelling + " without IF");
      return true;
    }
    Condition& c = conditions_.back();
    if (w.is("ENDIF")) {
      conditions_.pop_back();
    } else if (c.seen_else) {
      error("a second ELSE for the IF of line " + std::to_string(c.line));
    } else {
      c.seen_else = true;
      c.active = c.else_active;
      c.else_active = false;
    }
    if (tokens[1].kind != TokenKind::kEnd) error_at(tokens[1].column, "unexpected '" + tokens[1].spelling + "'");
    return true;
  }
  if (const TestWord* t = find_test(w.text, ".ERR", kErrorWords)) {
    if (!enclosing) return true;
    bool known = true;
    // The last pass stands for both passes of a two-pass assembler: .ERR1 and .ERR2
    // are reported alike.
    const Test test = t->test == Test::kPass1 || t->test == Test::kPass2 ? Test::kTrue : t->test;
    if (condition_holds(static_cast<int>(test), tokens, known) && known)
      error(w.spelling + ": forced error");
    return true;
  }
  return false;
}

}  // namespace toolchain::asm86
