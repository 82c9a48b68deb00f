// How a diagnostic reads: the position editors parse, then the line and a caret.
#include "toolchain/asm86/asm86.h"

#include <algorithm>

#include "format/text.h"

namespace toolchain::asm86 {

namespace {

bool shown_escaped(unsigned char byte) { return (byte < 0x20 && byte != '\t') || byte >= 0x7F; }

// Of a longer line only this much around the fault is shown.
constexpr std::size_t kShownWidth = 160;

}  // namespace

std::string Diagnostic::to_string() const {
  std::string where = file;
  where.push_back('(');
  where.append(std::to_string(line));
  if (column > 0) {
    where.push_back(',');
    where.append(std::to_string(column));
  }
  where.append(warning ? "): warning: " : "): error: ");
  where.append(message);
  return where;
}

std::string Diagnostic::with_source() const {
  std::string out = to_string();
  if (!source_line.empty() || column != 0) out += source_and_caret();
  for (const std::string& note : notes) {
    out.push_back('\n');
    out.append(note);
  }
  return out;
}

std::string Diagnostic::source_and_caret() const {
  std::string out;
  // The caret line copies the tabs in front of the fault, so that it lines up in any
  // tab setting, and leaves room for every escape.
  std::string shown, caret;
  std::size_t first = 0, last = source_line.size();
  if (last > kShownWidth) {
    std::size_t fault = column > 0 ? static_cast<std::size_t>(column - 1) : 0;
    first = fault > kShownWidth / 2 ? std::min(fault - kShownWidth / 2, last - kShownWidth) : 0;
    last = first + kShownWidth;
  }
  if (first > 0) {
    shown = "...";
    caret = "   ";
  }
  for (std::size_t i = first; i < last; ++i) {
    const auto byte = static_cast<unsigned char>(source_line[i]);
    const bool escaped = shown_escaped(byte);
    if (escaped) {
      shown.append("\\x");
      shown.append(format::hex(byte, 2));
    } else {
      shown.push_back(source_line[i]);
    }
    if (static_cast<int>(i) + 1 < column) {
      if (byte == '\t') caret.push_back('\t');
      else caret.append(escaped ? 4 : 1, ' ');
    }
  }
  if (last < source_line.size()) shown += "...";
  out.push_back('\n');
  out.append(shown);
  if (column > 0) {
    out.push_back('\n');
    out.append(caret);
    out.push_back('^');
  }
  return out;
}

}  // namespace toolchain::asm86
