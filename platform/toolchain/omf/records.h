// The OMF record layer: framing (type, length, payload, checksum) and the field
// encodings records share (little-endian words, 1- or 2-byte indices, counted
// names). It knows nothing of what a record means; read.cpp and write.cpp read and build
// ObjectModules on top of it, dump.cpp prints records with it.
//
// A record on disk:
//   +0  type      1 byte; odd types are the 32-bit variants
//   +1  length    2 bytes: payload + checksum
//   +3  payload   length - 1 bytes
//   +n  checksum  1 byte: all bytes of the record sum to 0 mod 256 (0 = not computed)
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "format/text.h"

namespace toolchain::omf {

// Record types (the 16-bit form; the 32-bit variant is type | 1).
inline constexpr std::uint8_t kTheadr = 0x80;
inline constexpr std::uint8_t kLheadr = 0x82;
inline constexpr std::uint8_t kComent = 0x88;
inline constexpr std::uint8_t kModend = 0x8A;
inline constexpr std::uint8_t kExtdef = 0x8C;
inline constexpr std::uint8_t kTypdef = 0x8E;
inline constexpr std::uint8_t kPubdef = 0x90;
inline constexpr std::uint8_t kLinnum = 0x94;
inline constexpr std::uint8_t kLnames = 0x96;
inline constexpr std::uint8_t kSegdef = 0x98;
inline constexpr std::uint8_t kGrpdef = 0x9A;
inline constexpr std::uint8_t kFixupp = 0x9C;
inline constexpr std::uint8_t kLedata = 0xA0;
inline constexpr std::uint8_t kLidata = 0xA2;
inline constexpr std::uint8_t kComdef = 0xB0;
inline constexpr std::uint8_t kBakpat = 0xB2;
inline constexpr std::uint8_t kLextdef = 0xB4;
inline constexpr std::uint8_t kLpubdef = 0xB6;
inline constexpr std::uint8_t kLcomdef = 0xB8;
inline constexpr std::uint8_t kCextdef = 0xBC;
inline constexpr std::uint8_t kComdat = 0xC2;
inline constexpr std::uint8_t kLinsym = 0xC4;
inline constexpr std::uint8_t kAlias = 0xC6;
inline constexpr std::uint8_t kNbkpat = 0xC8;
inline constexpr std::uint8_t kLlnames = 0xCA;
inline constexpr std::uint8_t kLibHeader = 0xF0;
inline constexpr std::uint8_t kLibEnd = 0xF1;

// Payload limit the writer keeps to, as OMF tools conventionally do.
inline constexpr std::size_t kMaxPayload = 1024;

// "004Ah": how offsets and values appear in messages and dumps.
inline std::string hex4(std::uint32_t value) { return format::hex(value, 4, "h"); }
inline std::string hex2(std::uint32_t value) { return format::hex(value, 2, "h"); }

// The 16-bit form of a type (clears the 32-bit bit of the types that have one).
std::uint8_t base_type(std::uint8_t type);
bool is_32bit(std::uint8_t type);
// "LEDATA", "SEGDEF32", ... or "type 4Eh".
std::string type_name(std::uint8_t type);

// A malformed field or frame. The reader adds the file name and record offset.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Record {
  std::uint8_t type = 0;
  std::size_t offset = 0;  // of the type byte in the file
  std::span<const std::uint8_t> payload;
};

// Splits a file into records, checking lengths and checksums. Stops after the
// first MODEND: what follows it (padding, a second module) is not this module.
// Throws FormatError naming the offset of the bad record.
std::vector<Record> split_records(std::span<const std::uint8_t> file);

// Reads the fields of one payload front to back; every read checks the bounds.
class FieldReader {
 public:
  FieldReader(std::span<const std::uint8_t> payload, bool wide) : data_(payload), wide_(wide) {}

  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  // A word in the 16-bit form of a record, a dword in the 32-bit form.
  std::uint32_t word_or_dword() { return wide_ ? u32() : u16(); }
  // An index: one byte below 80h, else two bytes, high byte first with bit 7 set.
  int index();
  // A counted name: length byte, then the characters.
  std::string name();
  std::span<const std::uint8_t> bytes(std::size_t count);
  std::span<const std::uint8_t> rest() { return bytes(remaining()); }

  bool at_end() const { return pos_ == data_.size(); }
  std::size_t remaining() const { return data_.size() - pos_; }
  std::size_t position() const { return pos_; }
  bool wide() const { return wide_; }

 private:
  void need(std::size_t count) const;
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  bool wide_ = false;
};

class RecordBuilder;

// COMDEF lengths: below 80h one byte, else 81h + 2 bytes, 84h + 3 bytes or 88h + 4 bytes.
std::uint32_t read_communal_length(FieldReader& fields);
void write_communal_length(RecordBuilder& record, std::uint32_t value);
// COMDEF data types: a far variable gives a count and an element size, a near one its size.
inline constexpr std::uint8_t kCommunalFar = 0x61;
inline constexpr std::uint8_t kCommunalNear = 0x62;

// The frame and target part of a fixup, as FIXUPP and MODEND encode it.
//   fix data byte: bit 7 F (frame from a thread), bits 6-4 frame method or thread,
//                  bit 3 T (target from a thread), bit 2 P (no displacement),
//                  bits 1-0 target method (low two bits) or thread
//   then the frame datum, the target datum, the displacement (each only if present)
struct FixData {
  bool frame_thread = false;
  int frame = 0;        // frame method F0-F6, or thread number
  int frame_datum = 0;  // index (F0-F2) or frame number (F3)
  bool target_thread = false;
  int target = 0;        // target method T0-T7 (P included), or thread number
  int target_datum = 0;  // index (T0-T2, T4-T6) or frame number (T3, T7)
  bool has_displacement = false;
  std::uint32_t displacement = 0;  // word or dword as the record's form says
};
FixData read_fix_data(FieldReader& fields);
void write_fix_data(RecordBuilder& record, const FixData& fix);

// One FIXUPP subrecord: a thread definition or a fixup.
//   thread: bit 7 = 0, bit 6 D (1 = frame thread), bits 4-2 method,
//           bits 1-0 thread number; then the datum as in FixData
//   fixup:  bit 7 = 1, bit 6 M (1 = segment-relative), bits 5-2 location,
//           bits 1-0 + next byte: offset within the preceding data record; then FixData
struct FixuppEntry {
  bool is_thread = false;
  // thread
  bool frame_thread = false;
  int method = 0;
  int thread = 0;
  int datum = 0;
  // fixup
  bool segment_relative = true;
  int location = 0;
  int data_offset = 0;
  FixData fix;
};
std::vector<FixuppEntry> read_fixupp(std::span<const std::uint8_t> payload, bool wide);

// SEGDEF attributes byte ACBP: bits 7-5 alignment, bits 4-2 combination,
// bit 1 big (length is exactly 64K, or 4G in the 32-bit form), bit 0 unused here.
struct SegdefFields {
  int align = 0;
  int combine = 0;
  bool big = false;
  std::uint16_t frame = 0;  // only for alignment 0 (absolute)
  std::uint8_t frame_offset = 0;
  std::uint32_t length = 0;  // as stored (0 with big = 64K)
  int name = 0;
  int class_name = 0;
  int overlay = 0;
};
SegdefFields read_segdef(std::span<const std::uint8_t> payload, bool wide);

// Builds one record's payload; append_to() frames it with length and checksum.
class RecordBuilder {
 public:
  explicit RecordBuilder(std::uint8_t type) : type_(type) {}

  void u8(std::uint8_t value) { payload_.push_back(value); }
  void u16(std::uint16_t value);
  void u32(std::uint32_t value);
  void index(int value);             // 1-based OMF index, 0 for none; at most 7FFFh
  void name(std::string_view text);  // at most 255 characters
  void bytes(std::span<const std::uint8_t> data);

  std::size_t size() const { return payload_.size(); }
  bool empty() const { return payload_.empty(); }
  std::uint8_t type() const { return type_; }
  void append_to(std::vector<std::uint8_t>& out) const;

 private:
  std::uint8_t type_;
  std::vector<std::uint8_t> payload_;
};

}  // namespace toolchain::omf
