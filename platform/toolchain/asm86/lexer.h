// Splitting a source line into tokens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/text.h"

namespace toolchain::asm86 {

enum class TokenKind : std::uint8_t {
  kIdentifier,  // names, keywords, registers, `$` and `?`
  kNumber,      // integer in the radix its suffix gives
  kReal,        // decimal number with a point: a DD/DQ/DT initialiser
  kString,      // '...' or "..." with the quotes removed and doubled quotes merged
  kPunct,       // one of , : [ ] ( ) + - * / . < > =
  kEnd,
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;   // identifiers upper-cased; strings without quotes; reals as written
  std::string spelling;  // identifiers as written
  std::uint64_t number = 0;
  int column = 0;  // 0-based offset into the line

  bool is(char punct) const {
    return kind == TokenKind::kPunct && text.size() == 1 && text[0] == punct;
  }
  bool is(std::string_view word) const { return kind == TokenKind::kIdentifier && text == word; }
  // Against a literal word, letter by letter: no library call for its few letters.
  template <std::size_t N>
  bool is(const char (&word)[N]) const {
    if (kind != TokenKind::kIdentifier || text.size() != N - 1) return false;
    for (std::size_t i = 0; i + 1 < N; ++i)
      if (text[i] != word[i]) return false;
    return true;
  }
};

struct LexedLine {
  std::vector<Token> tokens;  // always ends with a kEnd token
  std::string error;          // empty when the line was read without fault
  int error_column = 0;       // 0-based offset of the fault in the line
};

// Comments (from `;` on) are dropped. Numbers take the assembler's suffixes: H hex,
// B binary, O or Q octal, D decimal, none: `radix` (.RADIX); a number starts with a digit.
LexedLine tokenize(std::string_view line, int radix = 10);
// The same into `out`, whose storage is used again: one LexedLine can serve line after line.
void tokenize(std::string_view line, int radix, LexedLine& out);
// Whether the line's first token, as tokenize() reads it, is the name `word` (upper
// case) in any case of its letters; `column` is then where it starts. Nothing else of
// the line is read.
bool first_token_is(std::string_view line, std::string_view word, int& column);

// A place in one statement's tokens, for the stages that read a directive's operands;
// reading past the end gives the end token again.
class TokenCursor {
 protected:
  TokenCursor(const std::vector<Token>& tokens, std::size_t pos) : t_(tokens), pos_(pos) {}
  const Token& peek(std::size_t ahead = 0) const {
    std::size_t i = pos_ + ahead;
    return i < t_.size() ? t_[i] : t_.back();
  }
  bool at_end() const { return peek().kind == TokenKind::kEnd; }

  const std::vector<Token>& t_;
  std::size_t pos_;
};

using format::upper;

}  // namespace toolchain::asm86
