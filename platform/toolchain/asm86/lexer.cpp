#include "toolchain/asm86/lexer.h"

#include <array>
#include <cstdint>

namespace toolchain::asm86 {

namespace {

// What each byte can be in a line, by a table: every token starts with a look-up.
enum CharClass : std::uint8_t {
  kSpace = 1,      // skipped between tokens
  kDigit = 2,
  kLetter = 4,
  kNameStart = 8,  // letters and _ @ $ ? . %
  kNameChar = 16,  // letters, digits and _ @ $ ?
  kPunctChar = 32,
};

constexpr std::array<std::uint8_t, 256> kClasses = [] {
  std::array<std::uint8_t, 256> c{};
  for (char s : std::string_view(" \t\r\n\f\x1a")) c[static_cast<unsigned char>(s)] |= kSpace;
  for (int d = '0'; d <= '9'; ++d) c[d] |= kDigit | kNameChar;
  for (int l = 'A'; l <= 'Z'; ++l) {
    c[l] |= kLetter | kNameStart | kNameChar;
    c[l + 'a' - 'A'] |= kLetter | kNameStart | kNameChar;
  }
  for (char n : std::string_view("_@$?")) c[static_cast<unsigned char>(n)] |= kNameStart | kNameChar;
  for (char n : std::string_view(".%")) c[static_cast<unsigned char>(n)] |= kNameStart;
  for (char p : std::string_view(",:[]()+-*/<>=")) c[static_cast<unsigned char>(p)] |= kPunctChar;
  return c;
}();

bool has(char c, std::uint8_t classes) { return (kClasses[static_cast<unsigned char>(c)] & classes) != 0; }

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Reads the digits of `body` in `radix`; false on a digit outside it or an overflow.
bool parse_digits(std::string_view body, int radix, std::uint64_t& value) {
  if (body.empty()) return false;
  value = 0;
  for (char c : body) {
    int d = digit_value(c);
    if (d >= radix) return false;
    if (value > (UINT64_MAX - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(radix))
      return false;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
  }
  return true;
}

// `text` is upper case: digits and letters as written, the suffix last. B and D are
// digits, not suffixes, where the radix has them (.RADIX 16).
bool parse_number(const std::string& text, int radix, std::uint64_t& value) {
  char last = text.back();
  std::string_view all = text;
  std::string_view body = all.substr(0, all.size() - 1);
  if (digit_value(last) < radix) return parse_digits(all, radix, value);
  switch (last) {
    case 'H': return parse_digits(body, 16, value);
    case 'B': return parse_digits(body, 2, value);
    case 'O':
    case 'Q': return parse_digits(body, 8, value);
    case 'D': return parse_digits(body, 10, value);
    default: return parse_digits(all, radix, value);
  }
}

// Reads a line token by token; the first fault is kept and reading goes on past it.
class LineReader {
 public:
  LineReader(std::string_view line, int radix) : line_(line), radix_(radix) {}

  // The next token, or false at the end of the line (or at its comment). Every field
  // of `token` is set, whatever it held before.
  bool next(Token& token);
  const std::string& error() const { return error_; }
  int error_column() const { return error_column_; }

 private:
  void fail(std::string message) {
    if (!error_.empty()) return;
    error_ = std::move(message);
    error_column_ = static_cast<int>(token_start_);
  }

  std::string_view line_;
  int radix_;
  std::size_t i_ = 0;
  std::size_t token_start_ = 0;
  std::string error_;
  int error_column_ = 0;
};

bool LineReader::next(Token& token) {
  const std::string_view line = line_;
  std::size_t& i = i_;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ';') return false;
    if (has(c, kSpace)) {
      ++i;
      continue;
    }
    token_start_ = i;
    const std::size_t start = i;
    token.number = 0;
    if (has(c, kDigit)) {
      while (i < line.size() && has(line[i], kDigit | kLetter)) ++i;
      bool real = false;
      if (i < line.size() && line[i] == '.') {
        // A decimal real: digits, point, digits, an optional exponent.
        real = true;
        ++i;
        while (i < line.size() && has(line[i], kDigit)) ++i;
        if (i < line.size() && (line[i] == 'E' || line[i] == 'e')) {
          ++i;
          if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
          while (i < line.size() && has(line[i], kDigit)) ++i;
        }
      }
      token.spelling.assign(line.substr(start, i - start));
      token.text = token.spelling;
      if (real) {
        token.kind = TokenKind::kReal;
        bool digits_only = true;
        for (char d : token.spelling.substr(0, token.spelling.find('.')))
          digits_only = digits_only && has(d, kDigit);
        if (!digits_only) fail("bad real number '" + token.spelling + "'");
      } else {
        token.kind = TokenKind::kNumber;
        format::upper_in_place(token.text);
        if (!parse_number(token.text, radix_, token.number))
          fail("bad number '" + token.spelling + "'");
      }
    } else if (c == '\'' || c == '"') {
      token.kind = TokenKind::kString;
      token.text.clear();
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == c) {
          if (i + 1 < line.size() && line[i + 1] == c) {
            token.text += c;
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        token.text += line[i++];
      }
      if (!closed) fail("string is not closed");
      if (token.text.size() > 255) fail("string is longer than 255 characters");
      token.spelling = token.text;
    } else if (has(c, kNameStart)) {
      ++i;
      while (i < line.size() && has(line[i], kNameChar)) ++i;
      token.kind = TokenKind::kIdentifier;
      token.spelling.assign(line.substr(start, i - start));
      // Object files hold names of up to 255 characters.
      if (token.spelling.size() > 255) fail("name is longer than 255 characters");
      token.text = token.spelling;
      format::upper_in_place(token.text);
      if (token.text == ".") token.kind = TokenKind::kPunct;
    } else if (has(c, kPunctChar)) {
      token.kind = TokenKind::kPunct;
      token.text.assign(1, c);
      token.spelling = token.text;
      ++i;
    } else {
      fail("unexpected character '" + format::visible(std::string_view(&c, 1)) + "'");
      ++i;
      continue;
    }
    token.column = static_cast<int>(start);
    return true;
  }
  return false;
}

}  // namespace

void tokenize(std::string_view line, int radix, LexedLine& out) {
  LineReader reader(line, radix);
  std::size_t count = 0;
  // Each token is read in place, into what an earlier line left there where it can;
  // the one that finds the end of the line is the end token.
  for (;;) {
    Token& token = count < out.tokens.size() ? out.tokens[count] : out.tokens.emplace_back();
    ++count;
    if (!reader.next(token)) {
      token.kind = TokenKind::kEnd;
      token.text.clear();
      token.spelling.clear();
      token.number = 0;
      token.column = static_cast<int>(line.size());
      break;
    }
  }
  out.tokens.resize(count);
  out.error = reader.error();
  out.error_column = reader.error_column();
}

LexedLine tokenize(std::string_view line, int radix) {
  LexedLine out;
  out.tokens.reserve(8);
  tokenize(line, radix, out);
  return out;
}

Token first_token(std::string_view line) {
  LineReader reader(line, 10);
  Token token;
  if (!reader.next(token)) token.column = static_cast<int>(line.size());
  return token;
}

}  // namespace toolchain::asm86
