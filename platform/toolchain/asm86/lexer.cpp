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
  kLower = 64,  // a-z: a name or number that has none is its own upper case
};

constexpr std::array<std::uint8_t, 256> kClasses = [] {
  std::array<std::uint8_t, 256> c{};
  for (char s : std::string_view(" \t\r\n\f\x1a")) c[static_cast<unsigned char>(s)] |= kSpace;
  for (int d = '0'; d <= '9'; ++d) c[d] |= kDigit | kNameChar;
  for (int l = 'A'; l <= 'Z'; ++l) {
    c[l] |= kLetter | kNameStart | kNameChar;
    c[l + 'a' - 'A'] |= kLetter | kNameStart | kNameChar | kLower;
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

// Where a token lies in its line and what it is, before its text is made.
struct Extent {
  TokenKind kind = TokenKind::kEnd;
  std::size_t start = 0;
  std::size_t end = 0;  // one past its last character
  bool closed = true;   // a string: its closing quote was found
  bool lower = false;   // a name or number: it holds a lower-case letter
};

// Reads a line token by token; the first fault is kept and reading goes on past it.
class LineReader {
 public:
  LineReader(std::string_view line, int radix) : line_(line), radix_(radix) {}

  // Finds the next token, or false at the end of the line (or at its comment). Inlined:
  // next() calls it for every token of every line.
  [[gnu::always_inline]] bool scan(Extent& e);
  // The next token, or false at the end of the line. Every field of `token` is set,
  // whatever it held before.
  bool next(Token& token);
  std::string_view line() const { return line_; }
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

inline bool LineReader::scan(Extent& e) {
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
    e.start = i;
    e.closed = true;
    std::uint8_t seen = 0;  // the classes of a name's or number's characters
    if (has(c, kDigit)) {
      e.kind = TokenKind::kNumber;
      for (; i < line.size() && has(line[i], kDigit | kLetter); ++i)
        seen |= kClasses[static_cast<unsigned char>(line[i])];
      if (i < line.size() && line[i] == '.') {
        // A decimal real: digits, point, digits, an optional exponent.
        e.kind = TokenKind::kReal;
        ++i;
        while (i < line.size() && has(line[i], kDigit)) ++i;
        if (i < line.size() && (line[i] == 'E' || line[i] == 'e')) {
          ++i;
          if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
          while (i < line.size() && has(line[i], kDigit)) ++i;
        }
      }
    } else if (c == '\'' || c == '"') {
      e.kind = TokenKind::kString;
      e.closed = false;
      ++i;
      while (i < line.size()) {
        if (line[i] == c) {
          if (i + 1 < line.size() && line[i + 1] == c) {
            i += 2;
            continue;
          }
          ++i;
          e.closed = true;
          break;
        }
        ++i;
      }
    } else if (has(c, kNameStart)) {
      seen = kClasses[static_cast<unsigned char>(c)];
      for (++i; i < line.size() && has(line[i], kNameChar); ++i)
        seen |= kClasses[static_cast<unsigned char>(line[i])];
      e.kind = i - e.start == 1 && c == '.' ? TokenKind::kPunct : TokenKind::kIdentifier;
    } else if (has(c, kPunctChar)) {
      e.kind = TokenKind::kPunct;
      ++i;
    } else {
      fail("unexpected character '" + format::visible(std::string_view(&c, 1)) + "'");
      ++i;
      continue;
    }
    e.end = i;
    e.lower = (seen & kLower) != 0;
    return true;
  }
  return false;
}

bool LineReader::next(Token& token) {
  Extent e;
  if (!scan(e)) return false;
  const std::string_view written = line_.substr(e.start, e.end - e.start);
  token.kind = e.kind;
  token.column = static_cast<int>(e.start);
  token.number = 0;
  switch (e.kind) {
    case TokenKind::kNumber:
      token.spelling.assign(written);
      token.text = token.spelling;
      if (e.lower) format::upper_in_place(token.text);
      if (!parse_number(token.text, radix_, token.number)) fail("bad number '" + token.spelling + "'");
      break;
    case TokenKind::kReal: {
      token.spelling.assign(written);
      token.text = token.spelling;
      bool digits_only = true;
      for (char d : written.substr(0, written.find('.'))) digits_only = digits_only && has(d, kDigit);
      if (!digits_only) fail("bad real number '" + token.spelling + "'");
      break;
    }
    case TokenKind::kString: {
      // Without the quotes, a doubled quote read as one.
      const char quote = written[0];
      token.text.clear();
      for (std::size_t j = 1; j < written.size(); ++j) {
        if (written[j] == quote) {
          if (j + 1 < written.size() && written[j + 1] == quote) {
            token.text += quote;
            ++j;
            continue;
          }
          break;
        }
        token.text += written[j];
      }
      if (!e.closed) fail("string is not closed");
      if (token.text.size() > 255) fail("string is longer than 255 characters");
      token.spelling = token.text;
      break;
    }
    case TokenKind::kIdentifier:
      token.spelling.assign(written);
      // Object files hold names of up to 255 characters.
      if (token.spelling.size() > 255) fail("name is longer than 255 characters");
      token.text = token.spelling;
      if (e.lower) format::upper_in_place(token.text);
      break;
    default:
      token.text.assign(written);
      token.spelling = token.text;
      break;
  }
  return true;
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

bool first_token_is(std::string_view line, std::string_view word, int& column) {
  LineReader reader(line, 10);
  Extent e;
  if (!reader.scan(e) || e.kind != TokenKind::kIdentifier || e.end - e.start != word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    const char c = line[e.start + k];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c) != word[k]) return false;
  }
  column = static_cast<int>(e.start);
  return true;
}

}  // namespace toolchain::asm86
