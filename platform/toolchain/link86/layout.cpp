// Passes: lay out the output segments (order, addresses, group frames), place the
// public symbols, and copy the initialised bytes into the image.
#include <algorithm>
#include <numeric>

#include "toolchain/link86/context.h"

namespace toolchain::link86 {

namespace {

constexpr std::uint32_t kMaxProgram = 0x100000;  // 1 MB: the 8086's address space

std::uint32_t alignment_bytes(omf::Align align) {
  switch (align) {
    case omf::Align::kAbsolute:
    case omf::Align::kByte:
      return 1;
    case omf::Align::kWord:
      return 2;
    case omf::Align::kDword:
      return 4;
    case omf::Align::kParagraph:
      return 16;
    case omf::Align::kPage:
      return 256;
  }
  return 16;
}

std::uint32_t align_up(std::uint32_t value, std::uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// Output segments by class in order of first appearance, and within a class in
// order of first appearance; pieces and groups follow the new indices.
// When a module asks for the DOS order (DOSSEG), the classes then go: code, other
// segments outside DGROUP, then DGROUP's class BEGDATA, its other classes, BSS, STACK.
int dos_rank(const LinkContext& context, const OutputSegment& segment) {
  const std::string class_name = upper(segment.class_name);
  if (class_name.ends_with("CODE")) return 0;
  if (segment.group < 0 || upper(context.groups[segment.group].name) != "DGROUP") return 1;
  if (class_name == "BEGDATA") return 2;
  if (class_name == "BSS") return 4;
  if (class_name == "STACK") return 5;
  return 3;
}

void order_by_class(LinkContext& context) {
  std::map<std::string, int> class_rank;
  for (const OutputSegment& segment : context.segments) {
    class_rank.emplace(upper(segment.class_name), static_cast<int>(class_rank.size()));
  }
  const bool dosseg = std::any_of(context.modules.begin(), context.modules.end(),
                                  [](const Module& m) { return m.object().dosseg; });
  auto rank = [&](int i) {
    const OutputSegment& segment = context.segments[i];
    return std::make_pair(dosseg ? dos_rank(context, segment) : 0, class_rank[upper(segment.class_name)]);
  };
  std::vector<int> order(context.segments.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rank(a) < rank(b); });
  std::vector<int> new_index(order.size());
  std::vector<OutputSegment> sorted;
  for (int i = 0; i < static_cast<int>(order.size()); ++i) {
    new_index[order[i]] = i;
    sorted.push_back(std::move(context.segments[order[i]]));
  }
  context.segments = std::move(sorted);
  for (Piece& piece : context.pieces) {
    if (piece.output != -1) piece.output = new_index[piece.output];
  }
  for (OutputGroup& group : context.groups) {
    for (int& segment : group.segments) segment = new_index[segment];
  }
}

}  // namespace

void lay_out(LinkContext& context) {
  order_by_class(context);

  std::uint32_t cursor = 0;
  for (OutputSegment& segment : context.segments) {
    const auto def_of = [&](int piece) -> const omf::SegmentDef& {
      const Piece& p = context.pieces[piece];
      return context.modules[p.module].object().segments[p.segment];
    };
    if (segment.absolute) {
      segment.start = std::uint32_t{segment.absolute_frame} * 16;
      for (int piece : segment.pieces) {
        context.pieces[piece].start = segment.start;
        segment.length = std::max(segment.length, def_of(piece).length);
      }
      continue;
    }
    const std::uint32_t first = align_up(cursor, alignment_bytes(def_of(segment.pieces[0]).align));
    segment.start = first;
    std::uint32_t end = first;
    for (int piece : segment.pieces) {
      const omf::SegmentDef& def = def_of(piece);
      std::uint32_t start = first;
      if (segment.combine != omf::Combine::kCommon) start = align_up(end, alignment_bytes(def.align));
      context.pieces[piece].start = start;
      end = std::max(end, start + def.length);
    }
    segment.length = end - first;
    cursor = end;
    if (end - segment.frame().base() > 0x10000) {
      context.error("link86", "segment " + segment.name + " is longer than 64K (" +
                                  hex(segment.length, 5) + " bytes)");
    }
  }
  context.program_end = cursor;
  if (cursor > kMaxProgram) {
    context.error("link86", "program is larger than 1 MB (" + hex(cursor, 6) + " bytes)");
  }

  for (OutputGroup& group : context.groups) {
    if (group.segments.empty()) continue;
    std::uint32_t lowest = kMaxProgram * 16;
    for (int s : group.segments) {
      const OutputSegment& segment = context.segments[s];
      if (segment.absolute) {
        context.error("link86", "AT segment " + segment.name + " cannot be in group " + group.name);
      }
      lowest = std::min(lowest, segment.start);
    }
    group.frame = Frame{lowest >> 4, false};
    for (int s : group.segments) {
      const OutputSegment& segment = context.segments[s];
      if (segment.start + segment.length - group.frame.base() > 0x10000) {
        context.error("link86", "group " + group.name + " is larger than 64K: segment " +
                                    segment.name + " ends " +
                                    hex(segment.start + segment.length - group.frame.base(), 5) +
                                    " bytes after the group's start");
      }
    }
  }
}

void place_symbols(LinkContext& context) {
  for (Symbol& symbol : context.symbols) {
    const Module& module = context.modules[symbol.module];
    const omf::PublicDef& def = module.object().publics[symbol.public_index];
    if (def.segment == -1) {
      symbol.address = Address{std::uint32_t{def.absolute_frame} * 16 + def.offset, true};
      symbol.frame = Frame{def.absolute_frame, true};
      continue;
    }
    const Piece& piece = context.pieces[module.piece_of_segment[def.segment]];
    if (piece.output == -1) continue;
    const OutputSegment& segment = context.segments[piece.output];
    symbol.address = Address{piece.start + def.offset, segment.absolute};
    if (def.group != -1 && !context.groups[module.output_group[def.group]].segments.empty()) {
      symbol.frame = context.groups[module.output_group[def.group]].frame;
    } else {
      symbol.frame = segment.frame();
    }
  }
}

void copy_data(LinkContext& context) {
  for (const Module& module : context.modules) {
    for (const omf::SegmentData& data : module.object().data) {
      const Piece& piece = context.pieces[module.piece_of_segment[data.segment]];
      if (piece.output == -1 || data.bytes.empty()) continue;
      const OutputSegment& segment = context.segments[piece.output];
      if (segment.absolute) {
        context.error(module.file(), "AT segment " + segment.name +
                                         " holds data, which an executable cannot load");
        continue;
      }
      context.image_end = std::max<std::uint32_t>(
          context.image_end,
          piece.start + data.offset + static_cast<std::uint32_t>(data.bytes.size()));
    }
  }
  if (context.failed()) return;
  context.result.image.assign(context.image_end, 0);
  for (const Module& module : context.modules) {
    for (const omf::SegmentData& data : module.object().data) {
      const Piece& piece = context.pieces[module.piece_of_segment[data.segment]];
      if (piece.output == -1) continue;
      std::copy(data.bytes.begin(), data.bytes.end(),
                context.result.image.begin() + piece.start + data.offset);
    }
  }
}

}  // namespace toolchain::link86
