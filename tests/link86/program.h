// Small object modules for the linker tests, built as ObjectModule values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolchain/link86/link86.h"
#include "toolchain/omf/omf.h"

namespace toolchain::testing {

using namespace toolchain::omf;
using namespace toolchain::link86;

inline SegmentDef segment(std::string name, std::string class_name, Align align, Combine combine,
                          std::uint32_t length) {
  SegmentDef def;
  def.name = std::move(name);
  def.class_name = std::move(class_name);
  def.align = align;
  def.combine = combine;
  def.length = length;
  return def;
}

inline PublicDef public_symbol(std::string name, int segment, std::uint16_t offset,
                               int group = -1) {
  PublicDef def;
  def.name = std::move(name);
  def.segment = segment;
  def.offset = offset;
  def.group = group;
  return def;
}

inline Fixup fixup(std::uint32_t offset, FixupLocation location, TargetKind target_kind,
                   int target_index, FrameKind frame_kind = FrameKind::kTarget, int frame_index = 0,
                   std::int32_t displacement = 0, bool self_relative = false) {
  return Fixup{offset,       location,   self_relative, target_kind,
               target_index, frame_kind, frame_index,   displacement};
}

inline SegmentData data(int segment, std::uint32_t offset, std::vector<std::uint8_t> bytes,
                        std::vector<Fixup> fixups = {}) {
  return SegmentData{segment, offset, std::move(bytes), std::move(fixups)};
}

// Through the OMF writer and reader, as modules reach the linker from files.
inline LinkInput as_file(const std::string& file_name, const ObjectModule& module) {
  return LinkInput{file_name, read_object(write_object(module), file_name)};
}

inline std::uint16_t word_at_image(const LinkResult& result, std::size_t offset) {
  return static_cast<std::uint16_t>(result.image.at(offset) | result.image.at(offset + 1) << 8);
}

}  // namespace toolchain::testing
