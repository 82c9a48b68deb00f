#include "velta/cli/parser.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "velta/cli/script_error.h"

namespace velta::cli {

using Kind = Token::Kind;

namespace {

// An integer or a real, as written; a number token always is one of them.
Literal read_number(const Token& t) {
  Literal lit;
  lit.column = t.column;
  lit.text = t.text;
  std::string text = t.text;
  const bool has_fraction = text.find_first_of(".ED") != std::string::npos;
  if (!has_fraction) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0) throw ScriptError(t.column, "constant does not fit: " + text);
    lit.kind = Literal::Kind::kInteger;
    lit.integer = value;
    return lit;
  }
  const bool is_double = text.find('D') != std::string::npos;
  std::replace(text.begin(), text.end(), 'D', 'E');
  errno = 0;
  char* end = nullptr;
  const long double value = std::strtold(text.c_str(), &end);
  // Out of even the widest range: too large, or nonzero and read as zero.
  if (errno == ERANGE) throw ScriptError(t.column, "constant does not fit: " + t.text);
  lit.kind = is_double ? Literal::Kind::kDouble : Literal::Kind::kReal;
  lit.real = value;
  return lit;
}

Literal hex_constant(const Token& t) {
  Literal lit;
  lit.column = t.column;
  lit.kind = Literal::Kind::kHex;
  lit.text = "Z'" + t.text + "'";
  // The lexer gives upper-case hex digits; pairs from the right, low byte first.
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  const std::string& digits = t.text;
  for (std::size_t end = digits.size(); end > 0; end = end >= 2 ? end - 2 : 0) {
    int byte = nibble(digits[end - 1]);
    if (end >= 2) byte |= nibble(digits[end - 2]) << 4;
    lit.hex_bytes.push_back(static_cast<std::uint8_t>(byte));
  }
  return lit;
}

}  // namespace

const Token& Parser::peek(std::size_t ahead) const {
  return tokens_[std::min(at_ + ahead, tokens_.size() - 1)];
}

const Token& Parser::next() {
  const Token& t = peek();
  if (at_ < tokens_.size() - 1) ++at_;
  return t;
}

bool Parser::accept(Kind kind) {
  if (peek().kind != kind) return false;
  next();
  return true;
}

const Token& Parser::expect(Kind kind, const char* what) {
  if (peek().kind != kind) {
    throw ScriptError(peek().column, std::string("expected ") + what +
                                         (peek().kind == Kind::kEnd
                                              ? " at the end of the line"
                                              : ", found '" + peek().text + "'"));
  }
  return next();
}

void Parser::expect_end() {
  if (peek().kind != Kind::kEnd) {
    throw ScriptError(peek().column, "unexpected '" + peek().text + "' after the statement");
  }
}

int Parser::positive_number(const char* what) {
  const Token& t = expect(Kind::kNumber, what);
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(t.text.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || value < 1 || value > 32767) {
    throw ScriptError(t.column, std::string(what) + " must be a whole number from 1 to 32767");
  }
  return static_cast<int>(value);
}

// constant = number | string | logical | hex | "(" number "," number ")"
Literal Parser::constant() {
  const Token& t = peek();
  Literal lit;
  lit.column = t.column;
  lit.text = t.text;
  switch (t.kind) {
    case Kind::kNumber:
      return read_number(next());
    case Kind::kString:
      next();
      lit.kind = Literal::Kind::kCharacter;
      lit.characters = t.text;
      lit.text = "'" + t.text + "'";
      return lit;
    case Kind::kLogical:
      next();
      lit.kind = Literal::Kind::kLogical;
      lit.logical = t.text == "TRUE";
      lit.text = "." + t.text + ".";
      return lit;
    case Kind::kHex:
      return hex_constant(next());
    case Kind::kLeft: {
      next();
      const Literal re = read_number(expect(Kind::kNumber, "a number as the complex real part"));
      expect(Kind::kComma, "',' between the parts of a complex constant");
      const Literal im =
          read_number(expect(Kind::kNumber, "a number as the complex imaginary part"));
      expect(Kind::kRight, "')' closing the complex constant");
      auto part = [](const Literal& l) -> long double {
        return l.kind == Literal::Kind::kInteger ? static_cast<long double>(l.integer) : l.real;
      };
      lit.kind = Literal::Kind::kComplex;
      lit.real = part(re);
      lit.imaginary = part(im);
      lit.complex_double = re.kind == Literal::Kind::kDouble || im.kind == Literal::Kind::kDouble;
      lit.text = "(" + re.text + "," + im.text + ")";
      return lit;
    }
    default:
      throw ScriptError(t.column, t.kind == Kind::kEnd
                                      ? "expected a value at the end of the line"
                                      : "expected a value, found '" + t.text + "'");
  }
}

// values = { [count "*"] constant [","] }
std::vector<ValueRun> Parser::values() {
  std::vector<ValueRun> runs;
  while (!at(Kind::kEnd)) {
    ValueRun run;
    if (at(Kind::kNumber) && peek(1).kind == Kind::kStar) {
      run.count = static_cast<std::size_t>(positive_number("a repeat count"));
      next();  // the star
    }
    run.value = constant();
    runs.push_back(std::move(run));
    accept(Kind::kComma);
  }
  return runs;
}

// subscripts = number { "," number } ")"
std::vector<Subscript> Parser::subscripts() {
  std::vector<Subscript> out;
  do {
    const int column = peek().column;
    out.push_back({positive_number("a subscript"), column});
  } while (accept(Kind::kComma));
  expect(Kind::kRight, "')' after the subscripts");
  return out;
}

}  // namespace velta::cli
