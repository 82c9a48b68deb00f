// Pass: gather every module's segments into output segments, and its groups into
// output groups.
#include <cctype>
#include <cstdio>

#include "toolchain/link86/context.h"

namespace toolchain::link86 {

namespace {

const char* combine_name(omf::Combine combine) {
  switch (combine) {
    case omf::Combine::kPrivate:
      return "PRIVATE";
    case omf::Combine::kPublic:
      return "PUBLIC";
    case omf::Combine::kStack:
      return "STACK";
    case omf::Combine::kCommon:
      return "COMMON";
  }
  return "?";
}

// PUBLIC and STACK pieces are laid end to end and may share a segment; COMMON
// pieces overlay each other and share only with COMMON.
bool combinable(omf::Combine a, omf::Combine b) {
  if (a == omf::Combine::kCommon || b == omf::Combine::kCommon) return a == b;
  return true;
}

}  // namespace

void gather_segments(LinkContext& context) {
  // (upper-case name, upper-case class) -> output segment, for combinable segments.
  std::map<std::pair<std::string, std::string>, int> by_name;
  std::map<std::string, int> group_by_name;
  for (int m = 0; m < static_cast<int>(context.modules.size()); ++m) {
    Module& module = context.modules[m];
    const omf::ObjectModule& object = module.object();
    for (int s = 0; s < static_cast<int>(object.segments.size()); ++s) {
      const omf::SegmentDef& def = object.segments[s];
      const int piece = static_cast<int>(context.pieces.size());
      context.pieces.push_back(Piece{m, s, -1, 0});
      module.piece_of_segment.push_back(piece);

      int output = -1;
      const auto key = std::make_pair(upper(def.name), upper(def.class_name));
      const bool shares = def.combine != omf::Combine::kPrivate && def.align != omf::Align::kAbsolute;
      if (shares) {
        if (const auto found = by_name.find(key); found != by_name.end()) {
          OutputSegment& existing = context.segments[found->second];
          if (!combinable(existing.combine, def.combine)) {
            context.error(module.file(),
                          "segment " + def.name + " is " + combine_name(def.combine) +
                              " here but " + combine_name(existing.combine) + " in " +
                              context.modules[context.pieces[existing.pieces[0]].module].file());
            continue;
          }
          if (def.combine == omf::Combine::kStack) existing.combine = omf::Combine::kStack;
          output = found->second;
        }
      }
      if (output == -1) {
        output = static_cast<int>(context.segments.size());
        OutputSegment segment;
        segment.name = def.name;
        segment.class_name = def.class_name;
        segment.combine = def.combine;
        segment.absolute = def.align == omf::Align::kAbsolute;
        segment.absolute_frame = def.absolute_frame;
        context.segments.push_back(segment);
        if (shares) by_name.emplace(key, output);
      }
      context.segments[output].pieces.push_back(piece);
      context.pieces[piece].output = output;
    }

    for (const omf::GroupDef& def : object.groups) {
      const std::string key = upper(def.name);
      auto [found, added] = group_by_name.emplace(key, static_cast<int>(context.groups.size()));
      if (added) context.groups.push_back(OutputGroup{def.name, {}, {}});
      const int group = found->second;
      module.output_group.push_back(group);
      for (int s : def.segments) {
        const int output = context.pieces[module.piece_of_segment[s]].output;
        if (output == -1) continue;  // its segment failed to combine: reported above
        OutputSegment& segment = context.segments[output];
        if (segment.group == -1) {
          segment.group = group;
          context.groups[group].segments.push_back(output);
        } else if (segment.group != group) {
          context.error(module.file(), "segment " + segment.name + " is in group " + def.name +
                                           " here and in group " +
                                           context.groups[segment.group].name + " elsewhere");
        }
      }
    }
  }
}

}  // namespace toolchain::link86
