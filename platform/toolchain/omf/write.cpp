// ObjectModule -> OMF records.
#include <algorithm>
#include <map>

#include "toolchain/omf/codes.h"
#include "toolchain/omf/omf.h"
#include "toolchain/omf/records.h"

namespace toolchain::omf {

namespace {

using omf::RecordBuilder;

// Writes one module as a byte stream, with the methods appending to out_ in the order run() calls
// them. References between records are one-based positions in the tables already written, while
// the module counts from 0 and uses -1 for none, which is why + 1 appears wherever an index is
// stored. Records must therefore keep the order of the module's vectors.
class Writer {
 public:
  explicit Writer(const ObjectModule& module)
      : module_(module), label_(module.name.empty() ? "<unnamed module>" : module.name) {}

  std::vector<std::uint8_t> run() {
    // Consistency is checked before any byte is produced, and only the first fault is reported.
    // The methods below rely on it and do not repeat those checks.
    if (const auto faults = object_faults(module_); !faults.empty()) fail(faults.front());
    check_count(module_.segments.size(), "segments");
    check_count(module_.groups.size(), "groups");
    check_count(module_.externs.size(), "external names");
    try {
      write_theadr();
      if (module_.dosseg) write_dosseg();
      // Must come before the SEGDEFs and GRPDEFs: it fills name_index_, and their at() lookups
      // would throw on an empty map.
      write_lnames();
      write_segdefs();
      write_grpdefs();
      write_extdefs();
      write_pubdefs();
      for (const SegmentData& data : module_.data) write_data(data);
      write_modend();
    } catch (const omf::FormatError& error) {
      // Encoding errors, such as a name over 255 characters or an index out of range, know nothing
      // of the module, so they are rethrown with its label.
      fail(error.what());
    }
    // out_ is a member, so without the move it would be copied. The Writer is good for one run.
    return std::move(out_);
  }

 private:
  [[noreturn]] void fail(const std::string& message) const { throw OmfError(label_, message); }

  // Indices are 15 bits: a table longer than that cannot be referred to.
  void check_count(std::size_t count, const char* table) const {
    // LNAMES has no such check, but its entries are referred to through RecordBuilder::index,
    // which throws above 7FFFh.
    if (count > 0x7FFF) {
      fail("more than 32767 " + std::string(table) + " (" + std::to_string(count) +
           "): an object module cannot number them");
    }
  }

  void write_theadr() {
    RecordBuilder record(omf::kTheadr);
    record.name(module_.name);
    record.append_to(out_);
  }

  // COMENT: attribute 80h (kept by tools that strip comments), class 9Eh, no text.
  void write_dosseg() {
    RecordBuilder record(omf::kComent);
    record.u8(0x80);
    record.u8(0x9E);
    record.append_to(out_);
  }

  // Every segment, class, overlay and group name once, in order of first use.
  void write_lnames() {
    auto add = [this](const std::string& name) {
      // The size is taken before the insertion, so the first name gets 1. A repeated name is not
      // inserted and uses up no number: A, B, A, C gives A = 1, B = 2, C = 3.
      if (name_index_.emplace(name, static_cast<int>(name_index_.size()) + 1).second) {
        name_order_.push_back(&name);
      }
    };
    for (const SegmentDef& segment : module_.segments) {
      add(segment.name);
      add(segment.class_name);
      add(segment.overlay_name);
    }
    for (const GroupDef& group : module_.groups) add(group.name);
    RecordBuilder record(omf::kLnames);
    for (const std::string* name : name_order_) {
      // The extra 1 is the length byte. A 10-character name still fits at size 1013 and starts a
      // new record at 1014. Numbering runs on across LNAMES records, so the split changes no
      // index.
      if (record.size() + name->size() + 1 > omf::kMaxPayload) flush(record);
      record.name(*name);
    }
    flush(record);
  }

  void write_segdefs() {
    for (const SegmentDef& segment : module_.segments) {
      RecordBuilder record(omf::kSegdef);
      // A length of 10000h does not fit the word: it is stored as 0 with the big bit set, while
      // FFFFh is stored as it is.
      const bool big = segment.length == 0x10000;
      record.u8(static_cast<std::uint8_t>(static_cast<int>(segment.align) << 5 |
                                          static_cast<int>(segment.combine) << 2 | (big ? 2 : 0)));
      // These three bytes belong between the attributes and the length, where read_segdef looks
      // for them.
      if (segment.align == Align::kAbsolute) {
        record.u16(segment.absolute_frame);
        record.u8(0);
      }
      record.u16(static_cast<std::uint16_t>(segment.length));
      record.index(name_index_.at(segment.name));
      record.index(name_index_.at(segment.class_name));
      record.index(name_index_.at(segment.overlay_name));
      record.append_to(out_);
    }
  }

  void write_grpdefs() {
    for (const GroupDef& group : module_.groups) {
      RecordBuilder record(omf::kGrpdef);
      record.index(name_index_.at(group.name));
      for (int segment : group.segments) {
        record.u8(0xFF);  // component: a segment index
        record.index(segment + 1);
      }
      record.append_to(out_);
    }
  }

  // Runs of externals of one kind (global, local, communal) share a record; indices stay
  // in order.
  void write_extdefs() {
    RecordBuilder record(omf::kExtdef);
    for (const ExternDef& external : module_.externs) {
      const std::uint8_t type = external.communal ? (external.local ? omf::kLcomdef : omf::kComdef)
                                : external.local  ? omf::kLextdef
                                                  : omf::kExtdef;
      constexpr std::size_t kCommunalFields = 11;  // data type and two lengths, at most
      // The 2 covers the name's length byte and the type index. The 11 is one data type byte plus
      // two lengths of up to five bytes each, and it is reserved for plain externals too.
      if (record.type() != type || record.size() + external.name.size() + 2 + kCommunalFields > omf::kMaxPayload) {
        flush(record);
        // A change of kind closes the record even if the kind recurs later: global, communal,
        // global gives three records, numbered 1, 2, 3 in module order. Merging the two globals
        // would renumber them.
        record = RecordBuilder(type);
      }
      record.name(external.name);
      record.index(0);  // no type
      if (!external.communal) continue;
      record.u8(external.far ? omf::kCommunalFar : omf::kCommunalNear);
      // A far variable stores the element count first and the element size second; a near one has
      // a single length.
      if (external.far) {
        omf::write_communal_length(record, external.elements);
        omf::write_communal_length(record, external.element_size);
      } else {
        omf::write_communal_length(record, external.element_size);
      }
    }
    flush(record);
  }

  // Consecutive publics with the same base share a record.
  void write_pubdefs() {
    // Points at the symbol that opened the current record; null makes the first symbol open one.
    const PublicDef* base = nullptr;
    RecordBuilder record(omf::kPubdef);
    for (const PublicDef& symbol : module_.publics) {
      const bool same_base =
          base != nullptr && base->segment == symbol.segment && base->group == symbol.group &&
          base->local == symbol.local &&
          (symbol.segment != -1 || base->absolute_frame == symbol.absolute_frame);
      // The 4 covers the length byte, the offset word and the type index. A record split for size
      // repeats the base fields, because they apply only within their own record.
      if (!same_base || record.size() + symbol.name.size() + 4 > omf::kMaxPayload) {
        flush(record);
        record = RecordBuilder(symbol.local ? omf::kLpubdef : omf::kPubdef);
        // A group or segment of -1 becomes index 0, meaning none; a segment index of 0 is what
        // calls for the frame word.
        record.index(symbol.group + 1);
        record.index(symbol.segment + 1);
        if (symbol.segment == -1) record.u16(symbol.absolute_frame);
        base = &symbol;
      }
      record.name(symbol.name);
      record.u16(symbol.offset);
      record.index(0);  // no type
    }
    flush(record);
  }

  omf::FixData fix_data(TargetKind target_kind, int target_index, FrameKind frame_kind,
                        int frame_index, std::int32_t displacement, bool always_displacement,
                        const char* what) const {
    omf::FixData fix;
    fix.frame = omf::frame_method(frame_kind);
    fix.frame_datum = frame_index + 1;
    fix.target = omf::target_method(target_kind);
    fix.target_datum = target_index + 1;
    // Accepts both signed and unsigned 16-bit values. They share one encoding after the mask
    // below: -2 and 65534 both become FFFEh.
    if (displacement < -0x8000 || displacement > 0xFFFF) {
      fail(std::string(what) + ": displacement " + std::to_string(displacement) +
           " does not fit 16 bits");
    }
    // A zero displacement is normally left out to save the word; always_displacement keeps it for
    // the start address.
    fix.has_displacement = always_displacement || displacement != 0;
    if (!fix.has_displacement) fix.target += 4;  // T4-T6: the same target, no displacement
    fix.displacement = static_cast<std::uint32_t>(displacement) & 0xFFFF;
    return fix;
  }

  // LEDATA records of at most kMaxPayload bytes, each followed by the FIXUPP of the
  // fixups in it; a chunk ends early rather than split the bytes of one fixup.
  void write_data(const SegmentData& data) {
    std::vector<const Fixup*> fixups;
    for (const Fixup& fixup : data.fixups) fixups.push_back(&fixup);
    // Both loops below stop at the first fixup past the chunk, so they need ascending offsets.
    // Sorting pointers leaves the module untouched, and the stable sort keeps fixups at the same
    // offset in their given order.
    std::stable_sort(fixups.begin(), fixups.end(),
                     [](const Fixup* a, const Fixup* b) { return a->offset < b->offset; });

    std::size_t begin = 0;
    std::size_t next_fixup = 0;
    const std::size_t size = data.bytes.size();
    // Bounds the data bytes alone. It must not exceed 1024, because a fixup's offset within its
    // record has only ten bits.
    const std::size_t kChunk = omf::kMaxPayload;
    while (begin < size) {
      std::size_t end = std::min(size, begin + kChunk);
      for (std::size_t i = next_fixup; i < fixups.size(); ++i) {
        const std::size_t start = fixups[i]->offset - data.offset;
        if (start >= end) break;
        // A two-byte fixup at 1023 would end at 1025, past a chunk end of 1024, so the chunk stops
        // at 1023 and the fixup opens the next one at offset 0.
        if (start + omf::location_width(fixups[i]->location) > end) end = start;
      }
      RecordBuilder ledata(omf::kLedata);
      ledata.index(data.segment + 1);
      ledata.u16(static_cast<std::uint16_t>(data.offset + begin));
      ledata.bytes(std::span(data.bytes).subspan(begin, end - begin));
      ledata.append_to(out_);

      // Has to follow its LEDATA directly, since the offsets count from the start of that data
      // record. next_fixup carries over between chunks, so a fixup is written once.
      RecordBuilder fixupp(omf::kFixupp);
      for (; next_fixup < fixups.size(); ++next_fixup) {
        const Fixup& fixup = *fixups[next_fixup];
        const std::size_t start = fixup.offset - data.offset;
        if (start >= end) break;
        const std::size_t in_record = start - begin;
        // Offset 12Ch with location code 1, segment-relative, gives C0h | 04h | 01h = C5h, then
        // 2Ch.
        fixupp.u8(static_cast<std::uint8_t>(0x80 | (fixup.self_relative ? 0 : 0x40) |
                                            omf::location_code(fixup.location) << 2 |
                                            in_record >> 8));
        fixupp.u8(static_cast<std::uint8_t>(in_record));
        omf::write_fix_data(fixupp,
                            fix_data(fixup.target_kind, fixup.target_index, fixup.frame_kind,
                                     fixup.frame_index, fixup.displacement, false, "fixup"));
      }
      // Writes nothing if no fixup fell into this chunk.
      flush(fixupp);
      begin = end;
    }
  }

  void write_modend() {
    RecordBuilder record(omf::kModend);
    if (!module_.start) {
      record.u8(0x00);  // not a main module, no start address
    } else {
      const StartAddress& start = *module_.start;
      record.u8(0xC1);  // main module, start address given, logical address
      omf::write_fix_data(record,
                          fix_data(start.target_kind, start.target_index, start.frame_kind,
                                   start.frame_index, start.displacement, true, "start address"));
    }
    record.append_to(out_);
  }

  // An empty record is dropped, so callers may flush without checking. The builder is then
  // replaced by an empty one of the same type, ready for more fields.
  void flush(RecordBuilder& record) {
    if (!record.empty()) record.append_to(out_);
    record = RecordBuilder(record.type());
  }

  // Held by reference, and name_order_ points at its strings, so the module must outlive the
  // Writer and stay unchanged.
  const ObjectModule& module_;
  std::string label_;
  std::vector<std::uint8_t> out_;
  // Name to one-based LNAMES position. The map sorts by name, so name_order_ keeps the order in
  // which names are written.
  std::map<std::string, int> name_index_;
  std::vector<const std::string*> name_order_;
};

}  // namespace

std::vector<std::uint8_t> write_object(const ObjectModule& module) {
  return Writer(module).run();
}

}  // namespace toolchain::omf
