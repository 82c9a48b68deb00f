#include "toolchain/asm86/lexer.h"

#include <cctype>

namespace toolchain::asm86 {

namespace {

bool is_name_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '$' ||
         c == '?' || c == '.' || c == '%';
}

bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '$' ||
         c == '?';
}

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

}  // namespace

LexedLine tokenize(std::string_view line, int radix) {
  LexedLine out;
  out.tokens.reserve(8);
  std::size_t i = 0;
  std::size_t token_start = 0;
  auto fail = [&](std::string message) {
    if (!out.error.empty()) return;
    out.error = std::move(message);
    out.error_column = static_cast<int>(token_start);
  };
  while (i < line.size()) {
    char c = line[i];
    if (c == ';') break;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\x1a') {
      ++i;
      continue;
    }
    Token token;
    token.column = static_cast<int>(i);
    token_start = i;
    if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t start = i;
      while (i < line.size() && std::isalnum(static_cast<unsigned char>(line[i]))) ++i;
      bool real = false;
      if (i < line.size() && line[i] == '.') {
        // A decimal real: digits, point, digits, an optional exponent.
        real = true;
        ++i;
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
        if (i < line.size() && (line[i] == 'E' || line[i] == 'e')) {
          ++i;
          if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
          while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
        }
      }
      token.spelling = std::string(line.substr(start, i - start));
      if (real) {
        token.kind = TokenKind::kReal;
        token.text = token.spelling;
        bool digits_only = true;
        for (char d : token.spelling.substr(0, token.spelling.find('.')))
          digits_only = digits_only && std::isdigit(static_cast<unsigned char>(d));
        if (!digits_only) fail("bad real number '" + token.spelling + "'");
      } else {
        token.kind = TokenKind::kNumber;
        token.text = upper(token.spelling);
        if (!parse_number(token.text, radix, token.number))
          fail("bad number '" + token.spelling + "'");
      }
    } else if (c == '\'' || c == '"') {
      token.kind = TokenKind::kString;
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
    } else if (is_name_start(c)) {
      std::size_t start = i++;
      while (i < line.size() && is_name_char(line[i])) ++i;
      token.kind = TokenKind::kIdentifier;
      token.spelling = std::string(line.substr(start, i - start));
      // Object files hold names of up to 255 characters.
      if (token.spelling.size() > 255) fail("name is longer than 255 characters");
      token.text = upper(token.spelling);
      if (token.text == ".") {
        token.kind = TokenKind::kPunct;
      }
    } else if (std::string_view(",:[]()+-*/<>=").find(c) != std::string_view::npos) {
      token.kind = TokenKind::kPunct;
      token.text = std::string(1, c);
      token.spelling = token.text;
      ++i;
    } else {
      fail("unexpected character '" + format::visible(std::string_view(&c, 1)) + "'");
      ++i;
      continue;
    }
    out.tokens.push_back(std::move(token));
  }
  Token end;
  end.column = static_cast<int>(line.size());
  out.tokens.push_back(end);
  return out;
}

}  // namespace toolchain::asm86
