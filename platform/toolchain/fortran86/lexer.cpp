// Stage 2: a statement's text to tokens.
//
// The text has no blanks left, so a keyword and the name after it arrive as one kName
// token (INTEGERFUNCTIONIMULT); the parser splits such a token where the statement's
// form says a keyword ends. A digit string followed by a dotted operator is an integer
// (1.EQ.J), otherwise a point makes it a real constant.
#include <array>
#include <cstdint>
#include <string_view>

#include "toolchain/fortran86/stages.h"

namespace toolchain::fortran86 {
namespace {

constexpr std::string_view kDotted[] = {".EQ.",  ".NE.",   ".LT.",  ".LE.",   ".GT.",
                                        ".GE.",  ".AND.",  ".OR.",  ".NOT.",  ".EQV.",
                                        ".NEQV.", ".TRUE.", ".FALSE."};

// The statement's text is upper case outside character constants: plain ASCII tests,
// one table look-up per character.
enum CharClass : std::uint8_t { kOther = 0, kLetter = 1, kDigit = 2, kNameOnly = 4, kOperatorChar = 8 };
constexpr auto kClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kLetter;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kLetter;
  for (int c = '0'; c <= '9'; ++c) t[c] = kDigit;
  t['_'] = t['$'] = kNameOnly;
  for (unsigned char c : std::string_view("+-*/(),=:")) t[c] = kOperatorChar;
  return t;
}();
std::uint8_t class_of(char c) { return kClass[static_cast<unsigned char>(c)]; }
bool is_letter(char c) { return class_of(c) == kLetter; }
bool is_digit(char c) { return class_of(c) == kDigit; }
// Letters, digits, _ and $ continue a name.
bool continues_name(char c) { return (class_of(c) & (kLetter | kDigit | kNameOnly)) != 0; }
bool is_operator_character(char c) { return class_of(c) == kOperatorChar; }

}  // namespace

void tokenize(const Statement& s, std::size_t begin, std::size_t end, Diagnostics& diag,
              std::vector<Token>& out) {
  const auto& text = s.text;
  out.reserve(out.size() + (end - begin) / 2 + 2);
  auto at = [&](std::size_t i) { return i < end ? text[i].c : '\0'; };
  // The dotted operator starting at i, or an empty view. No operator's spelling starts
  // another's, so the first that matches is the one; most differ in their letter after
  // the point.
  auto dotted = [&](std::size_t i) -> std::string_view {
    const char letter = at(i + 1);
    for (std::string_view d : kDotted) {
      if (d[1] != letter) continue;
      bool match = true;
      for (std::size_t k = 0; k < d.size() && match; ++k) match = at(i + k) == d[k];
      if (match) return d;
    }
    return {};
  };
  std::size_t i = begin;
  while (i < end) {
    Token& t = out.emplace_back();
    t.pos = s.position(i);
    t.begin = i;
    char c = text[i].c;
    if (is_letter(c)) {
      std::size_t k = i + 1;
      while (k < end && continues_name(text[k].c)) ++k;
      t.text.resize(k - i);
      char* out_char = t.text.data();
      for (; i < k; ++i) *out_char++ = text[i].c;
      t.kind = Tok::kName;
    } else if (is_operator_character(c)) {
      t.kind = Tok::kOperator;
      t.text.assign(1, c);
      ++i;
      if ((c == '*' || c == '/') && at(i) == c) t.text += text[i++].c;
    } else if (is_digit(c) || (c == '.' && is_digit(at(i + 1)))) {
      t.kind = Tok::kInteger;
      while (is_digit(at(i))) t.text += text[i++].c;
      // 1.EQ.J and 1.XY.J: a point that starts letters and a point ends the integer.
      std::size_t k = i + 1;
      while (is_letter(at(k))) ++k;
      bool operator_follows = at(i) == '.' && k > i + 1 && at(k) == '.';
      if (at(i) == '.' && dotted(i).empty() && !operator_follows) {
        t.kind = Tok::kReal;
        t.text += text[i++].c;
        while (is_digit(at(i))) t.text += text[i++].c;
      }
      char e = at(i);
      std::size_t digits_at = i + 1;
      if (at(digits_at) == '+' || at(digits_at) == '-') ++digits_at;
      if ((e == 'E' || e == 'D' || e == 'Q') && is_digit(at(digits_at))) {
        t.kind = e == 'E' ? Tok::kReal : Tok::kDouble;
        t.text += 'E';
        for (++i; i < digits_at; ++i) t.text += text[i].c;
        while (is_digit(at(i))) t.text += text[i++].c;
      }
    } else if (c == '\'' || c == '"') {
      t.kind = Tok::kCharacter;
      ++i;
      bool closed = false;
      while (i < end) {
        if (text[i].c == c) {
          if (at(i + 1) == c) {
            t.text += c;
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        t.text += text[i++].c;
      }
      if (!closed) diag.error(t.pos, "character constant without its closing quote");
    } else if (c == '.') {
      std::string_view d = dotted(i);
      if (d.empty()) {
        diag.error(t.pos, "unknown operator starting with '.'");
        out.pop_back();
        ++i;
        continue;
      }
      t.kind = d == ".TRUE." || d == ".FALSE." ? Tok::kLogical : Tok::kOperator;
      t.text.assign(d);
      i += d.size();
    } else {
      diag.error(t.pos, std::string("unexpected character '") + c + "'");
      out.pop_back();
      ++i;
      continue;
    }
    t.end = i;
  }
  Token& e = out.emplace_back();
  e.kind = Tok::kEnd;
  e.pos = end > begin ? s.position(end - 1) : (begin < text.size() ? s.position(begin) : Position{});
  if (end > begin) ++e.pos.column;
  e.begin = e.end = end;
}

}  // namespace toolchain::fortran86
