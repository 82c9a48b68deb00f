#include "format/text.h"
#include "velta/cli/lexer.h"

#include <cctype>

#include "velta/cli/script_error.h"

namespace velta::cli {

namespace {

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool is_name_char(char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '.'; }

using format::upper;

// Length of the number at `text` (sign, digits, fraction, exponent with E or D), or 0.
std::size_t number_length(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.' &&
      !(i + 1 < text.size() && is_letter(text[i + 1]) &&
        std::toupper(static_cast<unsigned char>(text[i + 1])) != 'E' &&
        std::toupper(static_cast<unsigned char>(text[i + 1])) != 'D')) {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < text.size() && (std::toupper(static_cast<unsigned char>(text[i])) == 'E' ||
                          std::toupper(static_cast<unsigned char>(text[i])) == 'D')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && is_digit(text[j])) {
      while (j < text.size() && is_digit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

// Length of the malformed number at `text`: the whole run of characters that continue it,
// so that the message shows it as written.
std::size_t malformed_length(std::string_view text) {
  std::size_t i = 1;
  while (i < text.size()) {
    const char c = text[i];
    const char before = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i - 1])));
    const bool exponent_sign = (c == '+' || c == '-') && (before == 'E' || before == 'D');
    if (!is_name_char(c) && c != '\'' && !exponent_sign) break;
    ++i;
  }
  return i;
}

}  // namespace

std::vector<Token> tokenize(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  auto add = [&](Token::Kind kind, std::string text, std::size_t start) {
    tokens.push_back({kind, std::move(text), static_cast<int>(start) + 1});
  };
  std::size_t end = line.size();
  while (i < line.size()) {
    char c = line[i];
    std::size_t start = i;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (c == '!') {
      end = i;
      break;
    } else if ((c == 'Z' || c == 'z') && i + 1 < line.size() && line[i + 1] == '\'') {
      std::size_t close = line.find('\'', i + 2);
      if (close == std::string_view::npos) throw ScriptError(int(start) + 1, "unterminated hex constant");
      std::string digits(line.substr(i + 2, close - i - 2));
      for (char d : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(d)) || digits.empty()) {
          throw ScriptError(int(start) + 1, "a hex constant holds hex digits only");
        }
      }
      if (digits.empty()) throw ScriptError(int(start) + 1, "empty hex constant");
      add(Token::Kind::kHex, upper(digits), start);
      i = close + 1;
    } else if (is_letter(c)) {
      while (i < line.size() && is_name_char(line[i])) ++i;
      std::string word = upper(line.substr(start, i - start));
      if (i < line.size() && line[i] == '(') {
        add(Token::Kind::kCallWord, word + "(", start);
        ++i;
      } else {
        add(Token::Kind::kWord, word, start);
      }
    } else if (c == '.' && i + 1 < line.size() && is_letter(line[i + 1])) {
      std::size_t close = line.find('.', i + 1);
      std::string word = close == std::string_view::npos
                             ? std::string()
                             : upper(line.substr(i + 1, close - i - 1));
      if (word == "TRUE" || word == "T") {
        add(Token::Kind::kLogical, "TRUE", start);
      } else if (word == "FALSE" || word == "F") {
        add(Token::Kind::kLogical, "FALSE", start);
      } else {
        throw ScriptError(int(start) + 1, "expected .TRUE. or .FALSE.");
      }
      i = close + 1;
    } else if (number_length(line.substr(i)) > 0) {
      const std::size_t n = number_length(line.substr(i));
      if (i + n < line.size() && (is_name_char(line[i + n]) || line[i + n] == '\'')) {
        const std::string_view written = line.substr(i, malformed_length(line.substr(i)));
        throw ScriptError(int(start) + 1, "malformed number: " + std::string(written));
      }
      add(Token::Kind::kNumber, upper(line.substr(i, n)), start);
      i += n;
    } else if (c == '\'') {
      std::string text;
      ++i;
      for (;;) {
        if (i >= line.size()) throw ScriptError(int(start) + 1, "unterminated string");
        if (line[i] == '\'') {
          if (i + 1 < line.size() && line[i + 1] == '\'') {
            text += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += line[i++];
      }
      add(Token::Kind::kString, std::move(text), start);
    } else {
      Token::Kind kind;
      switch (c) {
        case '(': kind = Token::Kind::kLeft; break;
        case ')': kind = Token::Kind::kRight; break;
        case ',': kind = Token::Kind::kComma; break;
        case '*': kind = Token::Kind::kStar; break;
        case '=': kind = Token::Kind::kEquals; break;
        default:
          throw ScriptError(int(start) + 1, std::string("unexpected character '") + c + "'");
      }
      add(kind, std::string(1, c), start);
      ++i;
    }
  }
  tokens.push_back({Token::Kind::kEnd, "", static_cast<int>(end) + 1});
  return tokens;
}

}  // namespace velta::cli
