// The OMF numbers behind the ObjectModule enums, in one place for writer and reader.
#pragma once

#include <cstdint>
#include <optional>

#include "toolchain/omf/object_module.h"

namespace toolchain::omf {

// Frame methods F0-F5 (F3, an absolute frame number, has no ObjectModule form).
constexpr int frame_method(FrameKind kind) {
  switch (kind) {
    case FrameKind::kSegment:
      return 0;
    case FrameKind::kGroup:
      return 1;
    case FrameKind::kExternal:
      return 2;
    case FrameKind::kLocation:
      return 4;
    case FrameKind::kTarget:
      return 5;
  }
  return 5;
}

constexpr std::optional<FrameKind> frame_kind(int method) {
  switch (method) {
    case 0:
      return FrameKind::kSegment;
    case 1:
      return FrameKind::kGroup;
    case 2:
      return FrameKind::kExternal;
    case 4:
      return FrameKind::kLocation;
    case 5:
      return FrameKind::kTarget;
    default:
      return std::nullopt;
  }
}

// Target methods T0-T2 (T4-T6 are the same without displacement; T3 is absolute).
constexpr int target_method(TargetKind kind) {
  return static_cast<int>(kind);
}

constexpr std::optional<TargetKind> target_kind(int method) {
  switch (method & 3) {
    case 0:
      return TargetKind::kSegment;
    case 1:
      return TargetKind::kGroup;
    case 2:
      return TargetKind::kExternal;
    default:
      return std::nullopt;
  }
}

// Location types: 0 low byte, 1 offset, 2 base, 3 pointer, 4 high byte,
// 5 loader-resolved offset (an offset to a linker).
constexpr int location_code(FixupLocation location) {
  switch (location) {
    case FixupLocation::kLowByte:
      return 0;
    case FixupLocation::kOffset:
      return 1;
    case FixupLocation::kBase:
      return 2;
    case FixupLocation::kPointer:
      return 3;
    case FixupLocation::kHighByte:
      return 4;
  }
  return 1;
}

constexpr std::optional<FixupLocation> fixup_location(int code) {
  switch (code) {
    case 0:
      return FixupLocation::kLowByte;
    case 1:
    case 5:
      return FixupLocation::kOffset;
    case 2:
      return FixupLocation::kBase;
    case 3:
      return FixupLocation::kPointer;
    case 4:
      return FixupLocation::kHighByte;
    default:
      return std::nullopt;
  }
}

constexpr std::uint32_t location_width(FixupLocation location) {
  switch (location) {
    case FixupLocation::kLowByte:
    case FixupLocation::kHighByte:
      return 1;
    case FixupLocation::kOffset:
    case FixupLocation::kBase:
      return 2;
    case FixupLocation::kPointer:
      return 4;
  }
  return 2;
}

}  // namespace toolchain::omf
