// Pass: the map: segments, groups, publics by name and by address, entry point.
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "toolchain/link86/context.h"

namespace toolchain::link86 {

namespace {

std::string far_address(Frame frame, std::uint32_t linear) {
  char text[24];
  std::snprintf(text, sizeof text, "%04X:%04X", frame.paragraph & 0xFFFF,
                (linear - frame.base()) & 0xFFFF);
  return text;
}

}  // namespace

void write_map(LinkContext& context) {
  std::ostringstream out;
  char line[160];
  out << "\n Start  Stop   Length Name                   Class\n";
  for (const OutputSegment& segment : context.segments) {
    std::snprintf(line, sizeof line, " %05XH %05XH %05XH %-22s %s\n", segment.start,
                  (segment.start + segment.length - 1) & 0xFFFFF, segment.length,
                  segment.name.c_str(), segment.class_name.c_str());
    out << line;
  }

  out << "\n Origin   Group\n";
  for (const OutputGroup& group : context.groups) {
    if (group.segments.empty()) continue;
    std::snprintf(line, sizeof line, " %04X:0   %s\n", group.frame.paragraph, group.name.c_str());
    out << line;
  }

  std::vector<const Symbol*> symbols;
  for (const Symbol& symbol : context.symbols) {
    if (symbol.frame) symbols.push_back(&symbol);
  }
  const auto print = [&](const char* title) {
    out << "\n  Address         Publics by " << title << "\n\n";
    for (const Symbol* symbol : symbols) {
      std::snprintf(line, sizeof line, " %s  %s %s\n",
                    far_address(*symbol->frame, symbol->address.linear).c_str(),
                    symbol->address.absolute ? "Abs" : "   ", symbol->name.c_str());
      out << line;
    }
  };
  std::stable_sort(symbols.begin(), symbols.end(), [](const Symbol* a, const Symbol* b) {
    return upper(a->name) < upper(b->name);
  });
  print("Name");
  std::stable_sort(symbols.begin(), symbols.end(), [](const Symbol* a, const Symbol* b) {
    return a->address.linear < b->address.linear;
  });
  print("Value");

  if (context.entry_frame) {
    out << "\nProgram entry point at "
        << far_address(*context.entry_frame, context.entry_address->linear) << "\n";
  }
  context.result.map = out.str();
}

}  // namespace toolchain::link86
