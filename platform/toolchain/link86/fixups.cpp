// Passes: apply every fixup to the image (with an MZ relocation entry for each
// segment word), then find the entry point and the initial stack.
//
// The arithmetic, for a target T (its address plus the displacement), a frame F
// and a location L of `width` bytes, with A the bytes already at L:
//   offset                 T - F.base + A
//   self-relative offset   T - (L + width) + A      (L and T both within F)
//   base                   F.paragraph + A          (and a relocation entry at L)
//   pointer                offset at L, base at L + 2
#include "toolchain/link86/context.h"

#include "format/little_endian.h"
#include "toolchain/omf/codes.h"

namespace toolchain::link86 {

namespace {

struct Resolved {
  Address address;
  Frame frame;
  const char* kind = "";              // for messages: "symbol", "segment", "group"
  const std::string* name = nullptr;  // its name
  std::string description() const { return std::string(kind) + " " + *name; }
};

// Where a fixup lies, spelled out only when a message needs it.
struct Site {
  const OutputSegment* segment = nullptr;  // none: the start address
  std::uint32_t location = 0;
  std::string text() const {
    if (segment == nullptr) return "start address";
    return "fixup at " + segment->name + ":" + hex(location - segment->frame().base());
  }
};

class FixupApplier {
 public:
  explicit FixupApplier(LinkContext& context) : context_(context) {}

  // The target of a fixup or the start address, or nothing (the reason reported).
  std::optional<Resolved> resolve(const Module& module, omf::TargetKind target_kind, int target_index,
                                  omf::FrameKind frame_kind, int frame_index, const Site& where) {
    Resolved target;
    std::optional<Frame> target_frame;
    switch (target_kind) {
      case omf::TargetKind::kSegment: {
        const Piece& piece = context_.pieces[module.piece_of_segment[target_index]];
        if (piece.output == -1) return std::nullopt;
        const OutputSegment& segment = context_.segments[piece.output];
        target.address = Address{piece.start, segment.absolute};
        target_frame = segment.frame();
        target.kind = "segment";
        target.name = &segment.name;
        break;
      }
      case omf::TargetKind::kGroup: {
        const auto group = group_frame(module, target_index, where);
        if (!group) return std::nullopt;
        target.address = Address{group->base(), group->absolute};
        target_frame = group;
        target.kind = "group";
        target.name = &context_.groups[module.output_group[target_index]].name;
        break;
      }
      case omf::TargetKind::kExternal: {
        const int symbol = module.extern_symbol[target_index];
        if (symbol == -1 || !context_.symbols[symbol].frame) return std::nullopt;  // reported
        target.address = context_.symbols[symbol].address;
        target_frame = context_.symbols[symbol].frame;
        target.kind = "symbol";
        target.name = &context_.symbols[symbol].name;
        break;
      }
    }

    switch (frame_kind) {
      case omf::FrameKind::kSegment: {
        const Piece& piece = context_.pieces[module.piece_of_segment[frame_index]];
        if (piece.output == -1) return std::nullopt;
        target.frame = context_.segments[piece.output].frame();
        break;
      }
      case omf::FrameKind::kGroup: {
        const auto group = group_frame(module, frame_index, where);
        if (!group) return std::nullopt;
        target.frame = *group;
        break;
      }
      case omf::FrameKind::kExternal: {
        const int symbol = module.extern_symbol[frame_index];
        if (symbol == -1 || !context_.symbols[symbol].frame) return std::nullopt;
        target.frame = *context_.symbols[symbol].frame;
        break;
      }
      case omf::FrameKind::kLocation:
        if (where.segment == nullptr) return std::nullopt;
        target.frame = where.segment->frame();
        break;
      case omf::FrameKind::kTarget:
        target.frame = *target_frame;
        break;
    }
    return target;
  }

  void apply(const Module& module, const omf::SegmentData& data, const omf::Fixup& fixup) {
    const Piece& piece = context_.pieces[module.piece_of_segment[data.segment]];
    if (piece.output == -1) return;
    const OutputSegment& segment = context_.segments[piece.output];
    const std::uint32_t location = piece.start + fixup.offset;
    const Site where{&segment, location};
    const auto target = resolve(module, fixup.target_kind, fixup.target_index, fixup.frame_kind,
                                fixup.frame_index, where);
    if (!target) return;
    const Frame frame = target->frame;
    auto& image = context_.result.image;
    const auto fail = [&](const std::string& message) {
      context_.error(module.file(), where.text() + " (" + target->description() + "): " + message);
    };

    if (fixup.location == omf::FixupLocation::kBase) {
      if (fixup.self_relative) return fail("a segment base cannot be self-relative");
      put_base(location, frame, segment);
      return;
    }
    if (target->address.absolute != frame.absolute) {
      return fail("target and frame are not both absolute or both relocatable");
    }
    const std::int64_t frame_offset = std::int64_t{target->address.linear} - frame.base();
    if (frame_offset < 0 || frame_offset > 0xFFFF) {
      return fail("target is not within the frame at " + hex(frame.paragraph) + " (offset " +
                  std::to_string(frame_offset) + ")");
    }
    const std::uint32_t width = omf::location_width(fixup.location);
    const std::int64_t target_address = std::int64_t{target->address.linear} + fixup.displacement;
    std::int64_t value = target_address - frame.base();
    if (fixup.self_relative) {
      const std::int64_t location_offset = std::int64_t{location} - frame.base();
      if (frame.absolute || location_offset < 0 || location_offset > 0xFFFF) {
        return fail("the location is not within the target's frame");
      }
      value = target_address - (std::int64_t{location} + width);
    }

    switch (fixup.location) {
      case omf::FixupLocation::kLowByte: {
        value += static_cast<std::int8_t>(image[location]);
        const bool fits = fixup.self_relative ? (value >= -0x80 && value <= 0x7F)
                                              : (value >= -0x80 && value <= 0xFF);
        if (!fits) return fail("value " + std::to_string(value) + " does not fit in a byte");
        image[location] = static_cast<std::uint8_t>(value);
        break;
      }
      case omf::FixupLocation::kHighByte:
        if (fixup.self_relative) return fail("a high byte cannot be self-relative");
        value += std::int64_t{image[location]} << 8;
        image[location] = static_cast<std::uint8_t>(value >> 8);
        break;
      case omf::FixupLocation::kOffset:
        value += word_at(location);
        // Self-relative words wrap within the 64K frame, as near jumps do.
        if (!fixup.self_relative && (value < -0x8000 || value > 0xFFFF)) {
          return fail("value " + std::to_string(value) + " does not fit in a word");
        }
        put_word(location, static_cast<std::uint16_t>(value));
        break;
      case omf::FixupLocation::kPointer:
        if (fixup.self_relative) return fail("a far pointer cannot be self-relative");
        value += word_at(location);
        if (value < -0x8000 || value > 0xFFFF) {
          return fail("offset " + std::to_string(value) + " does not fit in a word");
        }
        put_word(location, static_cast<std::uint16_t>(value));
        put_base(location + 2, frame, segment);
        break;
      case omf::FixupLocation::kBase:
        break;
    }
  }

 private:
  std::optional<Frame> group_frame(const Module& module, int group_index, const Site& where) {
    const OutputGroup& group = context_.groups[module.output_group[group_index]];
    if (group.segments.empty()) {
      context_.error(module.file(), where.text() + ": group " + group.name + " has no segments");
      return std::nullopt;
    }
    return group.frame;
  }

  // The word at a location, as a signed addend.
  std::int64_t word_at(std::uint32_t location) const {
    return static_cast<std::int16_t>(format::le16(context_.result.image, location));
  }

  void put_word(std::uint32_t location, std::uint16_t value) {
    format::put_le16(context_.result.image, location, value);
  }

  // A segment word: the frame's paragraph added to what is there; a relocatable
  // frame also gets an entry in the relocation table, so the loader adds the load segment.
  void put_base(std::uint32_t location, Frame frame, const OutputSegment& location_segment) {
    put_word(location, static_cast<std::uint16_t>(word_at(location) + frame.paragraph));
    if (!frame.absolute) {
      const Frame at = location_segment.frame();
      context_.result.relocations.push_back(
          Relocation{static_cast<std::uint16_t>(location - at.base()),
                     static_cast<std::uint16_t>(at.paragraph)});
    }
  }

  LinkContext& context_;
};

}  // namespace

void apply_fixups(LinkContext& context) {
  FixupApplier applier(context);
  for (const Module& module : context.modules) {
    for (const omf::SegmentData& data : module.object().data) {
      for (const omf::Fixup& fixup : data.fixups) applier.apply(module, data, fixup);
    }
  }
}

void find_entry_and_stack(LinkContext& context) {
  format::MzHeader& header = context.result.header;
  for (int m = 0; m < static_cast<int>(context.modules.size()); ++m) {
    const Module& module = context.modules[m];
    if (!module.object().start) continue;
    if (context.entry_module != -1) {
      context.error(module.file(), "a second start address; the first is in " +
                                       context.modules[context.entry_module].file());
      continue;
    }
    context.entry_module = m;
    const omf::StartAddress& start = *module.object().start;
    FixupApplier applier(context);
    const auto target = applier.resolve(module, start.target_kind, start.target_index,
                                        start.frame_kind, start.frame_index, Site{});
    if (!target) continue;
    const std::int64_t ip =
        std::int64_t{target->address.linear} + start.displacement - target->frame.base();
    if (target->frame.absolute || target->address.absolute) {
      context.error(module.file(), "start address in an AT segment");
    } else if (ip < 0 || ip > 0xFFFF) {
      context.error(module.file(), "start address is not within its frame");
    } else {
      header.cs = static_cast<std::uint16_t>(target->frame.paragraph);
      header.ip = static_cast<std::uint16_t>(ip);
      context.entry_address =
          Address{static_cast<std::uint32_t>(target->address.linear + start.displacement), false};
      context.entry_frame = target->frame;
    }
  }
  if (context.entry_module == -1 && context.options.format == OutputFormat::kExe) {
    context.warning("no start address; the entry point is 0000:0000");
  }

  for (const OutputSegment& segment : context.segments) {
    if (segment.combine != omf::Combine::kStack || segment.absolute) continue;
    header.ss = static_cast<std::uint16_t>(segment.frame().paragraph);
    header.sp = static_cast<std::uint16_t>(segment.start + segment.length - segment.frame().base());
    return;
  }
  if (context.options.format == OutputFormat::kExe) context.warning("no stack segment");
}

}  // namespace toolchain::link86
