// One object module as the assembler produces it and the linker consumes it: the
// meaning of an OMF object, independent of how its records are laid out.
//
// omf.h (this folder) turns an ObjectModule into OMF records and back; asm86 builds ObjectModules,
// link86 reads them from any OMF producer (asm86, NASM's -f obj, ...).
//
// Indices are 0-based positions in the module's own vectors; OMF's 1-based indices are
// the record layer's business.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace toolchain::omf {

enum class Align : std::uint8_t {
  kAbsolute = 0,
  kByte = 1,
  kWord = 2,
  kParagraph = 3,
  kPage = 4,
  kDword = 5,  // written by 386-era assemblers (NASM's align=4)
};
enum class Combine : std::uint8_t {
  kPrivate = 0,
  kPublic = 2,
  kStack = 5,
  kCommon = 6,
};

struct SegmentDef {
  std::string name;        // as written; symbols compare case-insensitively
  std::string class_name;  // 'CODE', 'DATA', ... without quotes; may be empty
  std::string overlay_name;
  Align align = Align::kParagraph;
  Combine combine = Combine::kPrivate;
  std::uint32_t length = 0;  // bytes, uninitialised tail included
  std::uint16_t absolute_frame = 0;  // only for Align::kAbsolute (AT segments)

  bool operator==(const SegmentDef&) const = default;
};

struct GroupDef {
  std::string name;
  std::vector<int> segments;  // indices into ObjectModule::segments

  bool operator==(const GroupDef&) const = default;
};

struct PublicDef {
  std::string name;
  int segment = -1;  // index into segments; -1 for an absolute symbol
  int group = -1;    // index into groups, or -1
  std::uint16_t offset = 0;  // offset in the segment (or the absolute value)
  std::uint16_t absolute_frame = 0;  // frame of an absolute symbol
  bool local = false;  // LPUBDEF: seen only by this module's local externals

  bool operator==(const PublicDef&) const = default;
};

struct ExternDef {
  std::string name;
  bool local = false;  // LEXTDEF: resolved by a local public of this module only
  // COMDEF: a communal variable, which the linker gives room where no module defines it.
  bool communal = false;
  bool far = false;                // FAR: in a segment of its own; NEAR: in DGROUP
  std::uint32_t element_size = 0;  // bytes of an element (NEAR: of the whole variable)
  std::uint32_t elements = 1;

  bool operator==(const ExternDef&) const = default;
};

// What a fixup refers to.
enum class TargetKind : std::uint8_t { kSegment, kGroup, kExternal };
// Against which frame (segment base) an offset is taken.
enum class FrameKind : std::uint8_t {
  kSegment,   // frame_index: a segment
  kGroup,     // frame_index: a group
  kExternal,  // frame_index: an external (the frame of its segment)
  kTarget,    // the frame of the target itself
  kLocation,  // the frame of the segment the fixup lies in
};
// What is written at the location.
enum class FixupLocation : std::uint8_t {
  kLowByte,    // 8-bit offset (or 8-bit self-relative displacement)
  kOffset,     // 16-bit offset
  kBase,       // 16-bit segment base (an MZ relocation entry)
  kPointer,    // 32-bit far pointer: offset, then base (an MZ relocation entry)
  kHighByte,   // high byte of a 16-bit offset
};

struct Fixup {
  std::uint32_t offset = 0;  // of the location, from the start of the segment
  FixupLocation location = FixupLocation::kOffset;
  bool self_relative = false;  // value relative to the end of the location (jumps, calls)
  TargetKind target_kind = TargetKind::kSegment;
  int target_index = 0;
  FrameKind frame_kind = FrameKind::kTarget;
  int frame_index = 0;
  std::int32_t displacement = 0;  // added to the target; the bytes at the location are
                                  // added as well, as the Microsoft linker does

  bool operator==(const Fixup&) const = default;
};

// Initialised bytes of one segment, at an offset; fixups of this record's bytes.
struct SegmentData {
  int segment = 0;
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> bytes;
  std::vector<Fixup> fixups;  // Fixup::offset counts from the start of the segment

  bool operator==(const SegmentData&) const = default;
};

struct StartAddress {
  TargetKind target_kind = TargetKind::kSegment;
  int target_index = 0;
  FrameKind frame_kind = FrameKind::kTarget;
  int frame_index = 0;
  std::uint16_t displacement = 0;

  bool operator==(const StartAddress&) const = default;
};

struct ObjectModule {
  std::string name;  // THEADR
  std::vector<SegmentDef> segments;
  std::vector<GroupDef> groups;
  std::vector<PublicDef> publics;
  std::vector<ExternDef> externs;
  std::vector<SegmentData> data;
  std::optional<StartAddress> start;  // MODEND; set for the main module only
  bool dosseg = false;  // COMENT class 9Eh: the linker lays segments out in the DOS order

  bool operator==(const ObjectModule&) const = default;
};

}  // namespace toolchain::omf
