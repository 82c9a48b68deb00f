// OMF records -> ObjectModule, for objects from any 16-bit OMF producer.
#include <array>
#include <cstdio>

#include "toolchain/omf/codes.h"
#include "toolchain/omf/omf.h"
#include "toolchain/omf/records.h"

namespace toolchain::omf {

namespace {

using omf::FieldReader;
using omf::FormatError;

// Deepest LIDATA block nesting accepted; real producers nest two or three levels.
constexpr int kMaxIterationDepth = 16;

class Reader {
 public:
  ObjectModule run(std::span<const std::uint8_t> bytes) {
    const std::vector<omf::Record> records = omf::split_records(bytes);
    for (const omf::Record& record : records) {
      if (seen_modend_) break;
      try {
        read_record(record);
      } catch (const FormatError& error) {
        throw FormatError(where(record) + error.what());
      }
    }
    if (!seen_modend_) throw FormatError("no MODEND record: the file is truncated");
    return std::move(module_);
  }

  // Context for an error in a record.
  static std::string where(const omf::Record& record) {
    return "record at " + omf::hex4(static_cast<std::uint32_t>(record.offset)) + " (" +
           omf::type_name(record.type) + "): ";
  }

 private:
  void read_record(const omf::Record& record) {
    const bool wide = omf::is_32bit(record.type);
    FieldReader fields(record.payload, wide);
    switch (omf::base_type(record.type)) {
      case omf::kTheadr:
      case omf::kLheadr:
        module_.name = fields.name();
        break;
      case omf::kComent:
        // Class 9Eh asks for the DOS segment order; other comments are notes.
        if (record.payload.size() >= 2 && record.payload[1] == 0x9E) module_.dosseg = true;
        break;
      case omf::kTypdef:
      case omf::kLinnum:
      case omf::kLinsym:
        break;  // translator notes, debug types and line numbers
      case omf::kLnames:
      case omf::kLlnames:
        while (!fields.at_end()) names_.push_back(fields.name());
        break;
      case omf::kSegdef:
        read_segdef(record.payload, wide);
        break;
      case omf::kGrpdef:
        read_grpdef(fields);
        break;
      case omf::kExtdef:
      case omf::kLextdef:
        while (!fields.at_end()) {
          ExternDef external{fields.name(), omf::base_type(record.type) == omf::kLextdef};
          fields.index();  // type index: not used
          module_.externs.push_back(std::move(external));
        }
        break;
      case omf::kPubdef:
      case omf::kLpubdef:
        read_pubdef(fields, omf::base_type(record.type) == omf::kLpubdef);
        break;
      case omf::kLedata:
        read_ledata(fields);
        break;
      case omf::kLidata:
        read_lidata(fields);
        break;
      case omf::kFixupp:
        read_fixupp(record.payload, wide);
        break;
      case omf::kModend:
        read_modend(fields);
        break;
      case omf::kComdef:
      case omf::kLcomdef:
        while (!fields.at_end()) {
          ExternDef external{fields.name(), omf::base_type(record.type) == omf::kLcomdef};
          fields.index();  // type index: not used
          external.communal = true;
          const std::uint8_t kind = fields.u8();
          if (kind == omf::kCommunalFar) {
            external.far = true;
            external.elements = omf::read_communal_length(fields);
            external.element_size = omf::read_communal_length(fields);
          } else if (kind == omf::kCommunalNear) {
            external.element_size = omf::read_communal_length(fields);
          } else {
            throw FormatError("communal data type " + omf::hex2(kind) + " not supported");
          }
          module_.externs.push_back(std::move(external));
        }
        break;
      case omf::kLibHeader:
      case omf::kLibEnd:
        throw FormatError("this is a library, not an object module");
      default:
        throw FormatError("record type not supported");
    }
  }

  std::string name_at(int index, const char* what) const {
    if (index == 0) return {};
    if (index > static_cast<int>(names_.size())) {
      throw FormatError(std::string(what) + " name index " + std::to_string(index) +
                        " is not in LNAMES");
    }
    return names_[index - 1];
  }

  // 1-based OMF index -> 0-based position, which must be defined already.
  static int position(int index, std::size_t count, const char* what) {
    if (index < 1 || index > static_cast<int>(count)) {
      throw FormatError(std::string(what) + " index " + std::to_string(index) + " is not defined");
    }
    return index - 1;
  }
  int segment_at(int index) const { return position(index, module_.segments.size(), "segment"); }
  int group_at(int index) const { return position(index, module_.groups.size(), "group"); }
  int extern_at(int index) const { return position(index, module_.externs.size(), "external"); }

  void read_segdef(std::span<const std::uint8_t> payload, bool wide) {
    const omf::SegdefFields fields = omf::read_segdef(payload, wide);
    SegmentDef segment;
    if (fields.align > 5)
      throw FormatError("alignment " + std::to_string(fields.align) + " not supported");
    segment.align = static_cast<Align>(fields.align);
    switch (fields.combine) {
      case 0:
        segment.combine = Combine::kPrivate;
        break;
      case 2:
      case 4:
      case 7:
        segment.combine = Combine::kPublic;
        break;
      case 5:
        segment.combine = Combine::kStack;
        break;
      case 6:
        segment.combine = Combine::kCommon;
        break;
      default:
        throw FormatError("combination " + std::to_string(fields.combine) + " not supported");
    }
    if (fields.big) {
      if (wide || fields.length != 0) throw FormatError("segment longer than 64K");
      segment.length = 0x10000;
    } else if (fields.length > 0x10000) {
      throw FormatError("segment longer than 64K");
    } else {
      segment.length = fields.length;
    }
    segment.absolute_frame = fields.frame;
    if (fields.name == 0) throw FormatError("segment without a name");
    segment.name = name_at(fields.name, "segment");
    segment.class_name = name_at(fields.class_name, "class");
    segment.overlay_name = name_at(fields.overlay, "overlay");
    module_.segments.push_back(std::move(segment));
  }

  void read_grpdef(FieldReader& fields) {
    GroupDef group;
    group.name = name_at(fields.index(), "group");
    while (!fields.at_end()) {
      if (fields.u8() != 0xFF) throw FormatError("group component is not a segment index");
      group.segments.push_back(segment_at(fields.index()));
    }
    module_.groups.push_back(std::move(group));
  }

  void read_pubdef(FieldReader& fields, bool local) {
    const int group_index = fields.index();
    const int segment_index = fields.index();
    PublicDef base;
    base.local = local;
    base.group = group_index == 0 ? -1 : group_at(group_index);
    base.segment = segment_index == 0 ? -1 : segment_at(segment_index);
    if (segment_index == 0) base.absolute_frame = fields.u16();
    while (!fields.at_end()) {
      PublicDef symbol = base;
      symbol.name = fields.name();
      const std::uint32_t offset = fields.word_or_dword();
      if (offset > 0xFFFF) throw FormatError("offset of " + symbol.name + " beyond 64K");
      symbol.offset = static_cast<std::uint16_t>(offset);
      fields.index();  // type index: not used
      module_.publics.push_back(std::move(symbol));
    }
  }

  SegmentData& start_data(FieldReader& fields, bool iterated) {
    SegmentData data;
    data.segment = segment_at(fields.index());
    data.offset = fields.word_or_dword();
    if (data.offset > module_.segments[data.segment].length) {
      throw FormatError("data offset " + omf::hex4(data.offset) + " beyond the end of segment " +
                        module_.segments[data.segment].name);
    }
    module_.data.push_back(std::move(data));
    last_data_iterated_ = iterated;
    return module_.data.back();
  }

  void check_fits(const SegmentData& data) const {
    const SegmentDef& segment = module_.segments[data.segment];
    if (data.offset + data.bytes.size() > segment.length) {
      throw FormatError("data runs past the end of segment " + segment.name);
    }
  }

  void read_ledata(FieldReader& fields) {
    SegmentData& data = start_data(fields, false);
    const auto bytes = fields.rest();
    data.bytes.assign(bytes.begin(), bytes.end());
    check_fits(data);
  }

  void read_lidata(FieldReader& fields) {
    SegmentData& data = start_data(fields, true);
    const std::size_t room = module_.segments[data.segment].length - data.offset;
    while (!fields.at_end()) expand_block(fields, data.bytes, room, 0);
  }

  // One iterated data block: repeat count, block count, then either nested blocks
  // or counted content; every copy is appended, never more than `room` bytes in all.
  void expand_block(FieldReader& fields, std::vector<std::uint8_t>& out, std::size_t room,
                    int depth) {
    if (depth > kMaxIterationDepth) throw FormatError("iterated data nested too deeply");
    const std::uint32_t repeat = fields.word_or_dword();
    const std::uint16_t blocks = fields.u16();
    const std::size_t first = out.size();
    if (blocks == 0) {
      const auto content = fields.bytes(fields.u8());
      if (out.size() + content.size() > room) throw FormatError("iterated data too long");
      out.insert(out.end(), content.begin(), content.end());
    } else {
      for (std::uint16_t i = 0; i < blocks; ++i) expand_block(fields, out, room, depth + 1);
    }
    const std::size_t once = out.size() - first;
    if (repeat == 0) {
      out.resize(first);
      return;
    }
    if (once == 0) return;  // any number of copies of nothing is nothing
    if (once != 0 && (repeat - 1) > (room - out.size()) / once) {
      throw FormatError("iterated data runs past the end of the segment");
    }
    for (std::uint32_t i = 1; i < repeat; ++i) {
      out.insert(out.end(), out.begin() + static_cast<std::ptrdiff_t>(first),
                 out.begin() + static_cast<std::ptrdiff_t>(first + once));
    }
  }

  struct Thread {
    bool defined = false;
    int method = 0;
    int datum = 0;
  };

  struct Reference {
    TargetKind target_kind = TargetKind::kSegment;
    int target_index = 0;
    FrameKind frame_kind = FrameKind::kTarget;
    int frame_index = 0;
    std::int32_t displacement = 0;
  };

  // The 0-based position named by a datum of method 0 (segment), 1 (group), 2 (external).
  int checked_index(int method, int datum) const {
    switch (method) {
      case 0:
        return segment_at(datum);
      case 1:
        return group_at(datum);
      case 2:
        return extern_at(datum);
      default:
        return 0;
    }
  }

  Reference resolve(const omf::FixData& fix, bool wide) const {
    int frame_method = fix.frame;
    int frame_datum = fix.frame_datum;
    if (fix.frame_thread) {
      const Thread& thread = frame_threads_[fix.frame & 3];
      if (!thread.defined) throw FormatError("fixup uses an undefined frame thread");
      frame_method = thread.method;
      frame_datum = thread.datum;
    }
    int target_method = fix.target;
    int target_datum = fix.target_datum;
    if (fix.target_thread) {
      const Thread& thread = target_threads_[fix.target & 3];
      if (!thread.defined) throw FormatError("fixup uses an undefined target thread");
      target_method = thread.method;
      target_datum = thread.datum;
    }
    Reference reference;
    const auto frame_kind = omf::frame_kind(frame_method);
    if (!frame_kind) {
      throw FormatError("frame method F" + std::to_string(frame_method) + " not supported");
    }
    reference.frame_kind = *frame_kind;
    if (frame_method < 3) reference.frame_index = checked_index(frame_method, frame_datum);
    const auto target_kind = omf::target_kind(target_method);
    if (!target_kind) {
      throw FormatError("target method T" + std::to_string(target_method) + " not supported");
    }
    reference.target_kind = *target_kind;
    reference.target_index = checked_index(target_method & 3, target_datum);
    if (fix.has_displacement) {
      reference.displacement = wide ? static_cast<std::int32_t>(fix.displacement)
                                    : static_cast<std::int16_t>(fix.displacement);
    }
    return reference;
  }

  void read_fixupp(std::span<const std::uint8_t> payload, bool wide) {
    for (const omf::FixuppEntry& entry : omf::read_fixupp(payload, wide)) {
      if (entry.is_thread) {
        Thread& thread =
            entry.frame_thread ? frame_threads_[entry.thread] : target_threads_[entry.thread];
        thread = Thread{true, entry.method, entry.datum};
        continue;
      }
      if (module_.data.empty()) throw FormatError("fixup without a preceding data record");
      if (last_data_iterated_) throw FormatError("fixups in iterated data are not supported");
      SegmentData& data = module_.data.back();
      const auto location = omf::fixup_location(entry.location);
      if (!location) {
        throw FormatError("location type " + std::to_string(entry.location) + " not supported");
      }
      if (entry.data_offset + omf::location_width(*location) > data.bytes.size()) {
        throw FormatError("fixup at " + omf::hex4(static_cast<std::uint32_t>(entry.data_offset)) +
                          " lies outside its data record");
      }
      const Reference reference = resolve(entry.fix, wide);
      Fixup fixup;
      fixup.offset = data.offset + static_cast<std::uint32_t>(entry.data_offset);
      fixup.location = *location;
      fixup.self_relative = !entry.segment_relative;
      fixup.target_kind = reference.target_kind;
      fixup.target_index = reference.target_index;
      fixup.frame_kind = reference.frame_kind;
      fixup.frame_index = reference.frame_index;
      fixup.displacement = reference.displacement;
      data.fixups.push_back(fixup);
    }
  }

  void read_modend(FieldReader& fields) {
    seen_modend_ = true;
    const std::uint8_t type = fields.u8();
    if ((type & 0x40) == 0) return;
    if ((type & 0x01) == 0) throw FormatError("physical start addresses are not supported");
    const Reference reference = resolve(omf::read_fix_data(fields), fields.wide());
    if (reference.frame_kind == FrameKind::kLocation) {
      throw FormatError("start address with a location frame");
    }
    module_.start =
        StartAddress{reference.target_kind, reference.target_index, reference.frame_kind,
                     reference.frame_index, static_cast<std::uint16_t>(reference.displacement)};
  }

  ObjectModule module_;
  std::vector<std::string> names_;
  std::array<Thread, 4> frame_threads_{};
  std::array<Thread, 4> target_threads_{};
  bool last_data_iterated_ = false;
  bool seen_modend_ = false;
};

}  // namespace

ObjectModule read_object(std::span<const std::uint8_t> bytes, const std::string& file_name) {
  if (bytes.empty()) throw OmfError(file_name, "empty file");
  if (bytes[0] != omf::kTheadr && bytes[0] != omf::kLheadr) {
    throw OmfError(file_name, "not an OMF object module (no THEADR record at the start)");
  }
  Reader reader;
  try {
    return reader.run(bytes);
  } catch (const FormatError& error) {
    throw OmfError(file_name, error.what());
  }
}

}  // namespace toolchain::omf
