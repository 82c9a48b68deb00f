// Reading the statements of a pass: the lines of the source, of the files it includes
// and of macro expansions, one by one, each with where it came from.
#include <algorithm>
#include <filesystem>

#include "files/files.h"

#include "toolchain/asm86/assembler.h"

namespace toolchain::asm86 {

namespace {

// The file `p` names, or else one in its folder whose name differs only in case: sources
// written for MS-DOS name their include files in any case.
std::optional<std::filesystem::path> existing_file(const std::filesystem::path& p) {
  namespace fs = std::filesystem;
  // Every filesystem call reports through ec, so a missing or unreadable folder ends as "not
  // found" instead of throwing.
  std::error_code ec;
  if (fs::is_regular_file(p, ec)) return p;
  const fs::path folder = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  const std::string wanted = upper(p.filename().string());
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path name = it->path().filename();
    // The name is joined to the parent as it was given, so a search for "DEFS.INC" returns
    // "defs.inc" and not "./defs.inc". If several names differ only in case, the first one the
    // directory lists wins.
    if (upper(name.string()) == wanted && fs::is_regular_file(it->path(), ec)) return p.parent_path() / name;
  }
  return std::nullopt;
}

// Returns text.size() for a blank line, so compare the result with the size before indexing with
// it.
std::size_t first_nonblank(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return i;
}

}  // namespace

// Keeps its own copy of the text and records each line as an offset and length into it, without
// the line ending: "A\r\n\nB" gives (0,1), (3,0) and (4,1). A final newline starts no further
// line.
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
    if (text[start] == '\n') {  // an empty line (a program's statement taken apart stands on one)
      file.lines.push_back({static_cast<std::uint32_t>(start), 0, true});
      ++start;
      continue;
    }
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line_text = text.substr(start, end - start);
    if (!line_text.empty() && line_text.back() == '\r') line_text.remove_suffix(1);
    SourceLine line{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(line_text.size()), false};
    // Inside a COMMENT block the whole closing line is skipped too, along with whatever follows
    // the delimiter on it.
    if (comment_delimiter) {
      line.no_statement = true;
      if (line_text.find(comment_delimiter) != std::string_view::npos) comment_delimiter = 0;
    } else if (const std::size_t first = first_nonblank(line_text); first == line_text.size() || line_text[first] == ';') {
      line.no_statement = true;
    } else if (int column = 0; (line_text[first] == 'C' || line_text[first] == 'c') &&
                               first_token_is(line_text.substr(first), "COMMENT", column)) {
      // COMMENT d ... d: everything up to the line holding the second delimiter.
      std::size_t after = first + static_cast<std::size_t>(column) + 7;
      // In "COMMENT * a *" the search starts at 7, just past the word, and finds the delimiter at
      // 8. The second one at 12 closes the block on the same line; without it, comment_delimiter
      // stays set for the lines that follow.
      std::size_t d = line_text.find_first_not_of(" \t", after);
      line.no_statement = true;
      if (d != std::string_view::npos) {
        char delimiter = line_text[d];
        if (line_text.find(delimiter, d + 1) == std::string_view::npos) comment_delimiter = delimiter;
      } else {
        line.no_statement = false;  // reported as a missing delimiter
      }
    }
    file.lines.push_back(line);
    start = end + 1;
  }
}

// Fills s from the next line of an expansion, or returns false when none is left. The span is
// filed under statements_.size(), so s must be the next statement appended. in.next is not
// advanced here.
bool Assembler::expansion_statement(Input& in, Statement& s) {
  if (in.next >= in.lines.size()) return false;
  const BodyLine& line = in.lines[in.next];
  s.expanded = true;
  s.file = line.file;
  s.line = line.line;
  expanded_spans_.push_back({static_cast<std::uint32_t>(statements_.size()),
                             static_cast<std::uint32_t>(expanded_text_.size()),
                             static_cast<std::uint32_t>(line.text.size())});
  expanded_text_ += line.text;
  return true;
}

void Assembler::too_many_statements() {
  error_at(-1, "the expansions make more than " + std::to_string(kMaxStatements) + " lines");
  inputs_.clear();
  ended_ = true;
}

// Packs the expansion's path into the high 32 bits and the position into the low ones: path 2,
// position 5 gives 0x200000005. Path 0 means outside any expansion.
std::uint64_t Assembler::place(std::size_t statement) const {
  const Statement& s = statements_[statement];
  const std::uint64_t path = s.expansion < 0 ? 0 : expansions_[static_cast<std::size_t>(s.expansion)].path;
  return path << 32 | s.position;
}

// Relies on expanded_spans_ being sorted by statement and on this statement having a span. With
// spans for 3, 3 and 5, index 3 gets the second. The view points into expanded_text_, so it does
// not outlive the next append there.
std::string_view Assembler::expanded_statement_text(std::size_t index) const {
  // The last span of the statement: text equates may have rewritten its text.
  auto after = std::upper_bound(expanded_spans_.begin(), expanded_spans_.end(), index,
                                [](std::size_t i, const ExpandedSpan& span) { return i < span.statement; });
  const ExpandedSpan& span = *(after - 1);
  return std::string_view(expanded_text_).substr(span.start, span.length);
}

// The earlier text stays in expanded_text_; the new span takes over because it comes later. This
// keeps the spans sorted only while no later statement has one.
void Assembler::set_statement_text(std::string_view text) {
  Statement& s = statements_[static_cast<std::size_t>(statement_)];
  s.expanded = true;
  expanded_spans_.push_back({static_cast<std::uint32_t>(statement_), static_cast<std::uint32_t>(expanded_text_.size()),
                             static_cast<std::uint32_t>(text.size())});
  expanded_text_ += text;
}

// A place seen before gets its old number back; a new one gets the next, counting from 1 because 0
// stands for no expansion.
std::uint32_t Assembler::site_path() {
  const auto [it, added] =
      paths_.try_emplace(place(static_cast<std::size_t>(statement_)), static_cast<std::uint32_t>(paths_.size() + 1));
  return it->second;
}

void Assembler::push_expansion(std::vector<BodyLine> lines, std::string what) {
  const Statement& site = statements_[static_cast<std::size_t>(statement_)];
  Expansion e;
  e.site = statement_;
  e.path = site_path();
  e.what = std::move(what);
  // An included file passes its level on unchanged, so a macro that calls itself through an
  // INCLUDE still reaches the limit.
  e.macro_level = (site.expansion >= 0 ? expansions_[static_cast<std::size_t>(site.expansion)].macro_level : 0) + 1;
  if (e.macro_level > kMaxMacroDepth) {
    error("macros nested more than " + std::to_string(kMaxMacroDepth) +
          " deep: does " + e.what + " call itself without end?");
    return;
  }
  expansions_.push_back(std::move(e));
  Input in;
  in.lines = std::move(lines);
  in.expansion = static_cast<int>(expansions_.size()) - 1;
  in.conditions = conditions_.size();
  inputs_.push_back(std::move(in));
}

// Drops the innermost macro expansion together with any files included from inside it, and the
// conditionals opened since it began. With a file, a macro and an include stacked, only the first
// file remains. Returns false when no macro is being read.
bool Assembler::exit_macro() {
  for (std::size_t i = inputs_.size(); i-- > 0;) {
    if (inputs_[i].file >= 0) continue;
    // The min keeps resize() from adding conditions when fewer are open now than at the start.
    conditions_.resize(std::min(conditions_.size(), inputs_[i].conditions));
    inputs_.resize(i);
    return true;
  }
  return false;
}

void Assembler::include_file(std::string_view name, int column) {
  namespace fs = std::filesystem;
  const Statement& site = statements_[static_cast<std::size_t>(statement_)];
  int depth = 0;
  for (const Input& in : inputs_) depth += in.file >= 0 && in.expansion >= 0;
  if (depth >= kMaxIncludeDepth) {
    error_at(column, "INCLUDE nested more than " + std::to_string(kMaxIncludeDepth) +
                         " deep: does a file include itself?");
    return;
  }
  // The folder of the including file first, then the include paths in order.
  std::vector<fs::path> candidates;
  std::string slashes(name);
  std::replace(slashes.begin(), slashes.end(), '\\', '/');  // an MS-DOS path
  const fs::path written(slashes);
  if (written.is_absolute()) {
    candidates.push_back(written);
  } else {
    // For an INCLUDE in a macro body, site.file is the file recorded with the body line, so the
    // search starts in that file's folder.
    candidates.push_back(fs::path(files_[site.file].name).parent_path() / written);
    for (const std::string& dir : include_paths_) candidates.push_back(fs::path(dir) / written);
  }
  std::optional<fs::path> found;
  // Each folder is tried in full before the next, so a name differing in case in an earlier folder
  // beats an exact match in a later one.
  for (const fs::path& p : candidates)
    if ((found = existing_file(p))) break;
  if (!found) {
    error_at(column, "cannot find include file " + std::string(name));
    return;
  }
  // Normalized so that "inc/../a.inc" and "a.inc" compare equal and a file included again reuses
  // its entry in files_ without being read again.
  const std::string path = found->lexically_normal().string();
  std::size_t index = 0;
  while (index < files_.size() && files_[index].name != path) ++index;
  if (index == files_.size()) {
    // Stops at 65536 files, which keeps every index within 16 bits.
    if (files_.size() > UINT16_MAX) {
      error_at(column, "too many include files");
      return;
    }
    const files::Input input = files::read_input(*found, kIncludeLimit);
    if (!input.ok()) {
      error_at(column, input.error);
      return;
    }
    add_file(path, std::string_view(reinterpret_cast<const char*>(input.bytes.data()), input.bytes.size()));
  }
  Expansion e;
  e.site = statement_;
  e.path = site_path();
  e.included = true;
  e.macro_level = site.expansion >= 0 ? expansions_[static_cast<std::size_t>(site.expansion)].macro_level : 0;
  expansions_.push_back(std::move(e));
  Input in;
  in.file = static_cast<int>(index);
  in.expansion = static_cast<int>(expansions_.size()) - 1;
  in.conditions = conditions_.size();
  inputs_.push_back(std::move(in));
}

// The result is the shared statement_tokens_, overwritten by the next call, and its numbers are
// read with radix_ as it stands now.
const LexedLine& Assembler::lex_statement() {
  LexedLine& lexed = statement_tokens_;
  tokenize(statement_text(), radix_, lexed);
  const auto& t = lexed.tokens;
  // Listing titles and messages are free text: an apostrophe there opens no string.
  if (t[0].is("TITLE") || t[0].is("SUBTTL") || t[0].is("%OUT")) lexed.error.clear();
  return lexed;
}

}  // namespace toolchain::asm86
