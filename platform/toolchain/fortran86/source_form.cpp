// Stage 1: fixed-form lines to statements.
//
// Columns 1-5 hold a label, a character other than blank or 0 in column 6 continues the
// previous line, the statement text runs from column 7 to 72. A line whose first
// column is C, c, * or !, or that is blank, is a comment, and so is the rest of a line
// from a ! outside a character constant. A tab within the first six columns starts the
// text at column 7 (a digit 1-9 right after it marks a continuation). Blanks outside
// character constants mean nothing and are dropped here; letters there become upper case.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "toolchain/fortran86/stages.h"

namespace toolchain::fortran86 {
namespace {

constexpr int kLastColumn = 72;
constexpr int kIncludeDepth = 16;

// Where the first character of `line` to column 72 that is no blank or tab stands (at
// the end of those columns when there is none).
std::size_t first_nonblank(std::string_view line) {
  const std::size_t limit = std::min<std::size_t>(line.size(), kLastColumn);
  std::size_t i = 0;
  while (i < limit && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i;
}

// `first` is first_nonblank(line).
bool is_comment_line(std::string_view line, std::size_t first) {
  if (line.empty()) return true;
  char c = line[0];
  if (c == 'C' || c == 'c' || c == '*' || c == '!') return true;
  return first == std::min<std::size_t>(line.size(), kLastColumn) || line[first] == '!';
}

class Reader {
 public:
  Reader(SourceFiles& files, Diagnostics& diag) : files_(files), diag_(diag) {}

  void read(int file, int depth, std::vector<Statement>& out) {
    // An INCLUDE adds a file while this one is read: SourceFiles keeps its lines in place.
    const std::vector<std::string_view>& lines = files_.files[static_cast<std::size_t>(file)].lines;
    out.reserve(out.size() + lines.size());
    Statement current;
    bool open = false;
    char quote = 0;  // the delimiter of a character constant left open at a line end
    for (std::size_t n = 0; n < lines.size(); ++n) {
      const std::string_view line = lines[n];
      const int line_no = static_cast<int>(n) + 1;
      // The blanks before `nonblank` are not looked at again below.
      const std::size_t nonblank = first_nonblank(line);
      if (is_comment_line(line, nonblank)) continue;
      // Where the text starts and whether the line continues the last one.
      std::size_t text_start = 6;
      bool continuation = false;
      std::size_t tab = line.substr(0, 6).find('\t');
      if (tab != std::string_view::npos && tab < 6) {
        text_start = tab + 1;
        if (text_start < line.size() && line[text_start] >= '1' && line[text_start] <= '9') {
          continuation = true;
          ++text_start;
        }
      } else if (line.size() > 5 && line[5] != ' ' && line[5] != '0') {
        continuation = true;
      }
      const std::size_t label_end = tab != std::string_view::npos && tab < 6 ? tab : std::min<std::size_t>(5, line.size());
      if (continuation) {
        if (!open) {
          diag_.error({file, line_no, 6}, "continuation line without a statement to continue");
          continue;
        }
        for (std::size_t i = std::min(nonblank, label_end); i < label_end; ++i)
          if (line[i] != ' ') {
            diag_.error({file, line_no, static_cast<int>(i) + 1},
                        "a continuation line has no label");
            break;
          }
      } else {
        if (open) finish(current, depth, out);
        current = Statement{};
        used_ = 0;
        pieces_.clear();
        open = true;
        quote = 0;
        // The label: digits, blanks ignored.
        int label = 0;
        bool digits = false;
        for (std::size_t i = std::min(nonblank, label_end); i < label_end; ++i) {
          char c = line[i];
          if (c == ' ') continue;
          if (!std::isdigit(static_cast<unsigned char>(c))) {
            diag_.error({file, line_no, static_cast<int>(i) + 1},
                        std::string("a label has digits only, not '") + c + "'");
            digits = false;
            label = 0;
            break;
          }
          digits = true;
          if (label < 100000) label = label * 10 + (c - '0');
        }
        if (digits && label == 0) diag_.error({file, line_no, 1}, "a label cannot be 0");
        if (label > 99999) {
          diag_.error({file, line_no, 1}, "a label has at most five digits");
          label = 0;
        }
        current.label = label;
        current.pos = {file, line_no, static_cast<int>(text_start) + 1};
      }
      // The text, to column 72 or a ! comment.
      std::size_t end = std::min<std::size_t>(line.size(), kLastColumn);
      std::size_t stop = end;  // where the statement's part of the line ends
      // Room for the whole line, written through a local pointer: a store of a character
      // could change the vector's own end, which push_back would load again each time.
      const std::size_t room = used_ + (end > text_start ? end - text_start : 0);
      if (chars_.size() < room) chars_.resize(room + kLastColumn);
      SourceChar* to = chars_.data() + used_;
      // Outside a character constant the blanks before `nonblank` mean nothing.
      for (std::size_t i = quote != 0 ? text_start : std::max(text_start, nonblank); i < end; ++i) {
        char c = line[i];
        const auto column = static_cast<std::uint8_t>(i + 1);
        if (quote != 0) {  // a character constant's text as written
          *to++ = {line_no, column, c};
          if (c == quote) quote = 0;  // a doubled delimiter reopens at once
          continue;
        }
        if (c == ' ' || c == '\t') continue;
        if (c == '!') {
          stop = i;
          break;
        }
        if (c == '\'' || c == '"') quote = c;
        else if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        *to++ = {line_no, column, c};
      }
      used_ = static_cast<std::size_t>(to - chars_.data());
      std::size_t first = std::min(text_start, end), last = std::max(stop, first);
      pieces_.push_back({line_no, first, last});
      // The line's part as written, without its surrounding blanks, for the -S comment: a
      // view of the line, or, from a statement's second line on, joined in `joining_`.
      while (first < last && (line[first] == ' ' || line[first] == '\t')) ++first;
      while (last > first && (line[last - 1] == ' ' || line[last - 1] == '\t')) --last;
      const std::string_view part = line.substr(first, last - first);
      if (pieces_.size() == 1) {
        current.shown = part;
      } else {
        if (pieces_.size() == 2) joining_.assign(current.shown);
        if (!joining_.empty()) joining_ += ' ';
        joining_.append(part);
      }
    }
    if (open) finish(current, depth, out);
  }

 private:
  // Hands a complete statement on, or reads the file an INCLUDE line names.
  void finish(Statement& s, int depth, std::vector<Statement>& out) {
    static const std::string kInclude = "INCLUDE";
    s.text.assign(chars_.data(), chars_.data() + used_);  // in storage of its size
    if (pieces_.size() > 1) s.shown = files_.joined.emplace_back(joining_);
    if (s.text.empty()) {
      if (s.label != 0) diag_.error(s.pos, "a label on an empty statement");
      return;
    }
    if (s.text.size() > kInclude.size() + 2 && s.label == 0) {
      bool head = true;
      for (std::size_t i = 0; i < kInclude.size() && head; ++i) head = s.text[i].c == kInclude[i];
      char q = s.text[kInclude.size()].c;
      if (head && (q == '\'' || q == '"') && s.text.back().c == q) {
        std::string name;
        for (std::size_t i = kInclude.size() + 1; i + 1 < s.text.size(); ++i) name += s.text[i].c;
        include(name, s.position(kInclude.size()), depth, out);
        return;
      }
    }
    // Only FORMAT reads the text as written.
    static const std::string_view kFormat = "FORMAT";
    bool format = s.text.size() >= kFormat.size();
    for (std::size_t i = 0; i < kFormat.size() && format; ++i) format = s.text[i].c == kFormat[i];
    if (format) {
      const std::vector<std::string_view>& lines = files_.files[static_cast<std::size_t>(s.pos.file)].lines;
      for (const Piece& p : pieces_) s.raw.append(lines[static_cast<std::size_t>(p.line - 1)].substr(p.first, p.last - p.first));
    }
    out.push_back(std::move(s));
  }

  void include(const std::string& name, Position pos, int depth, std::vector<Statement>& out) {
    if (depth >= kIncludeDepth) {
      diag_.error(pos, "INCLUDE nested more than " + std::to_string(kIncludeDepth) + " deep");
      return;
    }
    namespace fs = std::filesystem;
    fs::path base = fs::path(files_.files[static_cast<std::size_t>(pos.file)].name).parent_path();
    fs::path path = fs::path(name).is_absolute() ? fs::path(name) : base / name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      diag_.error(pos, "cannot open the INCLUDE file " + name);
      return;
    }
    std::stringstream text;
    text << in.rdbuf();
    int file = files_.add(path.string(), text.str());
    read(file, depth + 1, out);
  }

  SourceFiles& files_;
  Diagnostics& diag_;
  // The text of the statement being read (an INCLUDE's statements use it once the
  // INCLUDE statement is read whole).
  std::vector<SourceChar> chars_;  // the first used_ of them; the rest is room
  std::size_t used_ = 0;
  std::string joining_;  // its -S comment, when it has more than one line
  // The part of each line of the statement being read that is its text as written.
  struct Piece {
    int line;
    std::size_t first, last;
  };
  std::vector<Piece> pieces_;
};

}  // namespace

std::vector<Statement> read_statements(SourceFiles& files, int file, Diagnostics& diag) {
  std::vector<Statement> out;
  Reader(files, diag).read(file, 0, out);
  return out;
}

}  // namespace toolchain::fortran86
