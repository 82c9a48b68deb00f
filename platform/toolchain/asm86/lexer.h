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
};

struct LexedLine {
  std::vector<Token> tokens;  // always ends with a kEnd token
  std::string error;          // empty when the line was read without fault
  int error_column = 0;       // 0-based offset of the fault in the line
};

// Comments (from `;` on) are dropped. Numbers take the assembler's suffixes: H hex,
// B binary, O or Q octal, D decimal, none: `radix` (.RADIX); a number starts with a digit.
LexedLine tokenize(std::string_view line, int radix = 10);

using format::upper;

}  // namespace toolchain::asm86
