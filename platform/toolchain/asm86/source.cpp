// Reading the statements of a pass: the lines of the source file, one by one.
#include <algorithm>

#include "toolchain/asm86/assembler.h"

namespace toolchain::asm86 {

void Assembler::add_file(std::string name, std::string_view text) {
  // A Ctrl-Z ends the text, as MS-DOS editors leave it.
  if (auto eof = text.find('\x1a'); eof != std::string_view::npos) text = text.substr(0, eof);
  SourceFile& file = files_.emplace_back();
  file.name = std::move(name);
  file.text.assign(text);
  file.lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t start = 0;
  char comment_delimiter = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line_text = text.substr(start, end - start);
    if (!line_text.empty() && line_text.back() == '\r') line_text.remove_suffix(1);
    SourceLine line{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(line_text.size()), false};
    if (comment_delimiter) {
      line.in_comment_block = true;
      if (line_text.find(comment_delimiter) != std::string_view::npos) comment_delimiter = 0;
    } else if (const LexedLine lexed = tokenize(line_text); lexed.tokens[0].is("COMMENT")) {
      // COMMENT d ... d: everything up to the line holding the second delimiter.
      std::size_t after = static_cast<std::size_t>(lexed.tokens[0].column) + 7;
      std::size_t d = line_text.find_first_not_of(" \t", after);
      line.in_comment_block = true;
      if (d != std::string_view::npos) {
        char delimiter = line_text[d];
        if (line_text.find(delimiter, d + 1) == std::string_view::npos) comment_delimiter = delimiter;
      } else {
        line.in_comment_block = false;  // reported as a missing delimiter
      }
    }
    file.lines.push_back(line);
    start = end + 1;
  }
}

bool Assembler::next_statement() {
  const SourceFile& file = files_[0];
  if (next_line_ >= file.lines.size()) return false;
  const SourceLine& line = file.lines[next_line_];
  Statement s;
  s.start = line.start;
  s.length = line.length;
  s.line = static_cast<std::uint32_t>(next_line_);
  s.in_comment_block = line.in_comment_block;
  ++next_line_;
  statement_ = static_cast<int>(statements_.size());
  statements_.push_back(s);
  if (long_jump_.size() < statements_.size()) {
    long_jump_.push_back(0);
    min_size_.push_back(0);
  }
  if (want_listing_) listing_.emplace_back();
  return true;
}

LexedLine Assembler::lex_statement() const {
  LexedLine lexed = tokenize(statement_text());
  const auto& t = lexed.tokens;
  // Listing titles and messages are free text: an apostrophe there opens no string.
  if (t[0].is("TITLE") || t[0].is("SUBTTL") || t[0].is("%OUT")) lexed.error.clear();
  return lexed;
}

}  // namespace toolchain::asm86
