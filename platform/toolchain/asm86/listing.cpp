// The listing: offset, bytes and source text per line, then segments, groups and symbols.
#include <algorithm>
#include <span>

#include "format/text.h"
#include "toolchain/asm86/assembler.h"

namespace toolchain::asm86 {

namespace {

constexpr std::size_t kBytesPerRow = 6;

using format::hex;

std::string pad(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string_view type_name(DataType type) {
  switch (type) {
    case DataType::kByte: return "BYTE";
    case DataType::kWord: return "WORD";
    case DataType::kDword: return "DWORD";
    case DataType::kQword: return "QWORD";
    case DataType::kTbyte: return "TBYTE";
    case DataType::kNear: return "NEAR";
    case DataType::kFar: return "FAR";
    default: return "";
  }
}

std::string_view align_name(omf::Align a) {
  switch (a) {
    case omf::Align::kAbsolute: return "AT";
    case omf::Align::kByte: return "BYTE";
    case omf::Align::kWord: return "WORD";
    case omf::Align::kParagraph: return "PARA";
    case omf::Align::kPage: return "PAGE";
    default: return "";
  }
}

std::string_view combine_name(omf::Combine c) {
  switch (c) {
    case omf::Combine::kPublic: return "PUBLIC";
    case omf::Combine::kStack: return "STACK";
    case omf::Combine::kCommon: return "COMMON";
    default: return "NONE";
  }
}

}  // namespace

std::string Assembler::listing() const {
  std::string out = "asm86 listing of " + file_name_ + "\n\nOffs  Bytes              Source\n\n";
  // Errors are in statement order: one walk through them beside the statements.
  auto error = errors_.begin();
  for (std::size_t i = 0; i < statements_.size(); ++i) {
    const ListingLine& l = i < listing_.size() ? listing_[i] : ListingLine{};
    const std::span<const std::uint8_t> line_bytes(listing_bytes_.data() + l.first, l.count);
    // Lines of included files are marked C, lines of expansions with their depth.
    char mark = ' ';
    if (const int e = statements_[i].expansion; e >= 0) {
      const Expansion& x = expansions_[static_cast<std::size_t>(e)];
      const bool faulty = error != errors_.end() && error->statement == static_cast<int>(i);
      if (x.included) mark = 'C';
      else if (l.expansions == ExpansionListing::kNone && !faulty) continue;
      else if (l.expansions == ExpansionListing::kCode && l.count == 0 && !faulty) continue;
      else mark = static_cast<char>('0' + std::min(x.macro_level, 9));
    }
    std::size_t shown = 0;
    do {
      std::string row = l.has_offset && shown == 0 ? hex(l.offset + static_cast<std::uint32_t>(shown), 4) : "    ";
      row += "  ";
      std::string bytes;
      for (std::size_t b = shown; b < line_bytes.size() && b < shown + kBytesPerRow; ++b)
        bytes += hex(line_bytes[b], 2) + " ";
      row += pad(bytes, 3 * kBytesPerRow);
      row += shown == 0 ? mark : ' ';
      if (shown == 0) row += statement_text(i);
      out += row;
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out += '\n';
      shown += kBytesPerRow;
    } while (shown < line_bytes.size());
    for (; error != errors_.end() && error->statement <= static_cast<int>(i); ++error)
      out += "*** error: " + error->diagnostic.message + '\n';
  }
  for (; error != errors_.end(); ++error) out += "*** error: " + error->diagnostic.message + '\n';

  out += "\nSegments and groups:\n\n";
  for (const Segment& s : segments_) {
    if (s.hidden) continue;
    out += pad(s.def.name, 32) + hex(s.length, 4) + "  " + std::string(align_name(s.def.align)) +
           " " + std::string(combine_name(s.def.combine));
    if (!s.def.class_name.empty()) out += " '" + s.def.class_name + "'";
    out += '\n';
  }
  for (const Group& g : groups_) {
    out += pad(g.name, 32) + "GROUP";
    for (int s : g.segments) out += " " + segments_[static_cast<std::size_t>(s)].def.name;
    out += '\n';
  }

  out += "\nSymbols:\n\n";
  std::vector<std::pair<std::string_view, const Symbol*>> sorted;
  for (const auto& [key, s] : symbols_)
    if ((s.kind == SymbolKind::kLabel || s.kind == SymbolKind::kEquate ||
         s.kind == SymbolKind::kExternal) && !key.starts_with("@@ "))
      sorted.emplace_back(key, &s);
  std::sort(sorted.begin(), sorted.end());
  for (const auto& [key, s] : sorted) {
    const Value& v = s->value;
    std::string line = pad(s->name, 32);
    if (s->kind == SymbolKind::kExternal) {
      line += pad(v.memory ? std::string(type_name(v.type)) : "ABS", 8) + "External";
    } else if (s->kind == SymbolKind::kLabel) {
      line += pad(std::string(type_name(v.type)), 8) +
              hex(static_cast<std::uint32_t>(v.number & 0xFFFF), 4) + "  " +
              segments_[static_cast<std::size_t>(v.ref.index)].def.name;
    } else if (v.is_constant()) {
      line += pad("NUMBER", 8) + hex(static_cast<std::uint32_t>(v.number & 0xFFFF), 4);
    } else {
      line += "EQU";
    }
    out += line + '\n';
  }
  return out;
}

}  // namespace toolchain::asm86
