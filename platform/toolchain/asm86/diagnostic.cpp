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
  std::string where = file + "(" + std::to_string(line);
  if (column > 0) where += "," + std::to_string(column);
  return where + "): " + (warning ? "warning" : "error") + ": " + message;
}

std::string Diagnostic::with_source() const {
  std::string out = to_string();
  if (source_line.empty() && column == 0) return out;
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
    std::string piece = shown_escaped(byte) ? "\\x" + format::hex(byte, 2) : std::string(1, source_line[i]);
    shown += piece;
    if (static_cast<int>(i) + 1 < column) caret += byte == '\t' ? std::string("\t") : std::string(piece.size(), ' ');
  }
  if (last < source_line.size()) shown += "...";
  out += "\n" + shown;
  if (column > 0) out += "\n" + caret + "^";
  return out;
}

}  // namespace toolchain::asm86
