// The tokens of one script line, read from left to right, and the pieces that several
// statements share: numbers, constants, value lists, subscripts.
//
//   constant = number | string | logical | hex | "(" number "," number ")"
//   values   = { [count "*"] constant [","] }
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "velta/cli/lexer.h"
#include "velta/cli/values.h"

namespace velta::cli {

// `count` copies of one constant, as "n*v" writes them (count 1 without a star).
struct ValueRun {
  std::size_t count = 1;
  Literal value;
};

// A subscript and the column where it was written.
struct Subscript {
  int value = 0;
  int column = 0;
};

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  const Token& peek(std::size_t ahead = 0) const;
  const Token& next();
  bool accept(Token::Kind kind);
  bool at(Token::Kind kind) const { return peek().kind == kind; }
  bool at_word(const char* word) const {
    return peek().kind == Token::Kind::kWord && peek().text == word;
  }
  // The next token, which must be of `kind`; ScriptError "expected WHAT" otherwise.
  const Token& expect(Token::Kind kind, const char* what);
  void expect_end();

  // A whole number from 1 to 32767.
  int positive_number(const char* what);
  Literal constant();
  std::vector<ValueRun> values();
  // subscripts = number { "," number } ")"   (the "(" is part of the word before them)
  std::vector<Subscript> subscripts();

 private:
  std::vector<Token> tokens_;
  std::size_t at_ = 0;
};

}  // namespace velta::cli
