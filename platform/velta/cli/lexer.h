// Tokens of one script line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velta::cli {

struct Token {
  enum class Kind {
    kWord,        // a name or keyword, upper-cased: IMULT, INTEGER, SHOW
    kCallWord,    // a name directly followed by "(": the "(" is part of it, IMULT(
    kNumber,      // 42, -7, 1.5, 2.5E3, 1D0
    kString,      // 'TEXT' (text holds the characters, '' read as ')
    kLogical,     // .TRUE. .FALSE. .T. .F. (text is TRUE or FALSE)
    kHex,         // Z'7FF8' (text holds the hex digits)
    kLeft, kRight, kComma, kStar, kEquals,
    kEnd,
  };
  Kind kind = Kind::kEnd;
  std::string text;
  int column = 0;  // 1-based
};

// Splits a line; "!" starts a comment, and the kEnd token stands where the comment
// begins (or just past the line), so the statement's own text is what lies before it. Throws ScriptError (column set) on a character
// that begins no token or an unterminated string.
std::vector<Token> tokenize(std::string_view line);

}  // namespace velta::cli
