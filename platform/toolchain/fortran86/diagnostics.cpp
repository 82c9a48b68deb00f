/*
 * Splits source text into lines and turns recorded faults into printable messages.
 * SourceFiles::add gives each file an index, which a Position carries until format looks the line
 * up again. Diagnostics keeps only a reference to the files, so they must outlive it.
 */
#include "toolchain/fortran86/diagnostics.h"

#include <algorithm>
#include <string_view>

namespace toolchain::fortran86 {

int SourceFiles::add(const std::string& name, std::string text) {
  SourceFile& f = files.emplace_back();
  f.name = name;
  f.text = std::move(text);
  // Views f.text, not the parameter: the lines must point into storage that lives as long as the
  // file.
  std::string_view rest(f.text);
  rest = rest.substr(0, rest.find('\x1A'));  // an MS-DOS end-of-file mark ends the text
  f.lines.reserve(static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')) + 1);
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A final line end adds no empty line: "a\n\nb\n" gives "a", "" and "b".
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    f.lines.emplace_back(line);
  }
  return static_cast<int>(files.size()) - 1;
}

void Diagnostics::error(Position pos, std::string message) {
  list_.push_back({true, pos, std::move(message)});
  ++errors_;
}

void Diagnostics::warning(Position pos, std::string message) {
  // Leaves errors_ alone, so warnings by themselves don't stop compile from generating code.
  list_.push_back({false, pos, std::move(message)});
}

std::string Diagnostics::format(const Diagnostic& d) const {
  std::string name = "?";
  std::string line;
  if (d.pos.file >= 0 && d.pos.file < static_cast<int>(files_.files.size())) {
    const SourceFile& f = files_.files[static_cast<std::size_t>(d.pos.file)];
    name = f.name;
    if (d.pos.line >= 1 && d.pos.line <= static_cast<int>(f.lines.size()))
      line = std::string(f.lines[static_cast<std::size_t>(d.pos.line - 1)]);
  }
  std::string out = name + ":" + std::to_string(d.pos.line) + ":" + std::to_string(d.pos.column) +
                    (d.error ? ": error: " : ": warning: ") + d.message + "\n";
  if (d.pos.line >= 1) {
    out += line + "\n";
    std::string caret;
    // Tabs are copied so that the caret lines up under the source; column 80 of a 10-character
    // line puts it at column 11.
    for (int i = 1; i < d.pos.column && i <= static_cast<int>(line.size()); ++i)
      caret += line[static_cast<std::size_t>(i - 1)] == '\t' ? '\t' : ' ';
    out += caret + "^\n";
    // A statement cut at column 72 is the likely cause of a fault on its line.
    if (line.size() > 72 && line.find_first_not_of(" \t", 72) != std::string::npos)
      out += name + ":" + std::to_string(d.pos.line) +
             ":73: note: the text from column 73 on is not part of the statement (fixed form ends at column 72)\n";
  }
  return out;
}

}  // namespace toolchain::fortran86
