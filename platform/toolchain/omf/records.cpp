/*
 * Cuts raw object-file bytes into checked records, decodes their fields, and builds the same
 * encodings for output. On input, split_records yields spans over the file, and a FieldReader
 * walks one payload with a cursor, so fields must be read in stored order. On output, a
 * RecordBuilder collects a payload and append_to adds the frame around it. The readers and writers
 * of indices, communal lengths and fix data mirror each other, so a layout change on one side
 * needs the same change on the other. Malformed lengths and fields that run short raise
 * FormatError.
 */
#include "toolchain/omf/records.h"

#include <array>
#include <cstdio>
#include <utility>

#include "format/little_endian.h"

namespace toolchain::omf {

namespace {

// Types whose low bit selects 32-bit fields.
bool has_32bit_variant(std::uint8_t base) {
  // Expects the low bit to be cleared already, as base_type does; an odd value matches no case.
  switch (base) {
    case kModend:
    case kPubdef:
    case kLinnum:
    case kSegdef:
    case kFixupp:
    case kLedata:
    case kLidata:
    case kBakpat:
    case kLpubdef:
    case kComdat:
    case kLinsym:
    case kNbkpat:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Clears the low bit only for the types in the switch: A1h becomes A0h, but F1h stays F1h because
// F0h is not listed there. That keeps kLibEnd distinct from kLibHeader.
std::uint8_t base_type(std::uint8_t type) {
  const std::uint8_t even = type & 0xFE;
  return has_32bit_variant(even) ? even : type;
}

// base_type changes a type only by stripping the 32-bit bit, so a difference marks the variant.
// F1h is odd yet gives false.
bool is_32bit(std::uint8_t type) {
  return (type & 1) != 0 && base_type(type) != type;
}

std::string type_name(std::uint8_t type) {
  static constexpr std::array<std::pair<std::uint8_t, const char*>, 27> kNames{{
      {kTheadr, "THEADR"},   {kLheadr, "LHEADR"},    {kComent, "COMENT"},   {kModend, "MODEND"},
      {kExtdef, "EXTDEF"},   {kTypdef, "TYPDEF"},    {kPubdef, "PUBDEF"},   {kLinnum, "LINNUM"},
      {kLnames, "LNAMES"},   {kSegdef, "SEGDEF"},    {kGrpdef, "GRPDEF"},   {kFixupp, "FIXUPP"},
      {kLedata, "LEDATA"},   {kLidata, "LIDATA"},    {kComdef, "COMDEF"},   {kBakpat, "BAKPAT"},
      {kLextdef, "LEXTDEF"}, {kLpubdef, "LPUBDEF"},  {kLcomdef, "LCOMDEF"}, {kCextdef, "CEXTDEF"},
      {kComdat, "COMDAT"},   {kLinsym, "LINSYM"},    {kAlias, "ALIAS"},     {kNbkpat, "NBKPAT"},
      {kLlnames, "LLNAMES"}, {kLibHeader, "LIBHDR"}, {kLibEnd, "LIBEND"},
  }};
  const std::uint8_t base = base_type(type);
  for (const auto& [code, text] : kNames) {
    // The lookup uses the 16-bit code while the suffix comes from the type as passed in, so A1h
    // finds the LEDATA row and returns "LEDATA32".
    if (code == base) return std::string(text) + (is_32bit(type) ? "32" : "");
  }
  char text[16];
  std::snprintf(text, sizeof text, "type %02Xh", type);
  return text;
}

// The payloads are views into file, so its bytes must outlive the records. An empty file gives an
// empty vector, and a file that ends without a MODEND is returned as it is, with no error.
std::vector<Record> split_records(std::span<const std::uint8_t> file) {
  std::vector<Record> records;
  std::size_t pos = 0;
  while (pos < file.size()) {
    // Type, two length bytes and a checksum make 4 bytes the smallest record. Passing this check
    // also keeps the subtraction in the length test below from wrapping.
    if (file.size() - pos < 4) {
      throw FormatError("record at " + hex4(static_cast<std::uint32_t>(pos)) +
                        ": truncated record header");
    }
    const std::uint8_t type = file[pos];
    const std::size_t length = format::le16(file, pos + 1);
    // The length counts the checksum, so 1 means an empty payload. A 0 would make length - 1 wrap
    // in the payload subspan.
    if (length == 0) {
      throw FormatError("record at " + hex4(static_cast<std::uint32_t>(pos)) +
                        ": zero record length");
    }
    if (length > file.size() - pos - 3) {
      throw FormatError("record at " + hex4(static_cast<std::uint32_t>(pos)) + " (" +
                        type_name(type) + "): length runs past the end of the file");
    }
    const auto whole = file.subspan(pos, length + 3);
    // A final byte of 0 means no checksum was computed, so the sum is skipped. Otherwise the sum
    // wraps at 256 and must end at 0: 88 03 00 80 9E 57 (hex) adds up to 200h, whose low byte is
    // 0.
    if (whole.back() != 0) {
      std::uint8_t sum = 0;
      for (std::uint8_t byte : whole) sum = static_cast<std::uint8_t>(sum + byte);
      if (sum != 0) {
        throw FormatError("record at " + hex4(static_cast<std::uint32_t>(pos)) + " (" +
                          type_name(type) + "): bad checksum");
      }
    }
    records.push_back(Record{type, pos, whole.subspan(3, length - 1)});
    pos += length + 3;
    // Tested after the push, so the MODEND is itself the last record returned; base_type makes 8Bh
    // stop the loop as well as 8Ah.
    if (base_type(type) == kModend) break;
  }
  return records;
}

// Compares with what is left instead of adding to pos_, so a huge count cannot overflow. The
// cursor moves only after this check, which keeps pos_ within the payload.
void FieldReader::need(std::size_t count) const {
  if (count > remaining()) throw FormatError("field runs past the end of the record");
}

std::uint8_t FieldReader::u8() {
  need(1);
  return data_[pos_++];
}

std::uint16_t FieldReader::u16() {
  need(2);
  const std::uint16_t value = format::le16(data_, pos_);
  pos_ += 2;
  return value;
}

std::uint32_t FieldReader::u32() {
  // The low word is read in a statement of its own because both reads move the cursor and their
  // order must be fixed.
  const std::uint32_t low = u16();
  return low | (std::uint32_t{u16()} << 16);
}

int FieldReader::index() {
  const std::uint8_t first = u8();
  if ((first & 0x80) == 0) return first;
  // 81h 23h gives (01h << 8) | 23h = 123h; the largest index is 7FFFh.
  return ((first & 0x7F) << 8) | u8();
}

std::string FieldReader::name() {
  const std::size_t length = u8();
  const auto text = bytes(length);
  return std::string(text.begin(), text.end());
}

// Returns a view of the payload, not a copy, and leaves the cursor in place if the bytes are not
// there.
std::span<const std::uint8_t> FieldReader::bytes(std::size_t count) {
  need(count);
  const auto part = data_.subspan(pos_, count);
  pos_ += count;
  return part;
}

std::uint32_t read_communal_length(FieldReader& fields) {
  const std::uint8_t first = fields.u8();
  if (first < 0x80) return first;
  // The prefix selects how many bytes follow; values such as 80h or 82h map to 0 and are rejected.
  int bytes = first == 0x81 ? 2 : first == 0x84 ? 3 : first == 0x88 ? 4 : 0;
  if (bytes == 0) throw FormatError("bad communal length prefix " + hex2(first));
  std::uint32_t value = 0;
  // Lowest byte first: 81h 00h 02h gives 200h. Widening before the shift keeps a fourth byte of
  // 80h or more from overflowing int.
  for (int i = 0; i < bytes; ++i) value |= std::uint32_t{fields.u8()} << (8 * i);
  return value;
}

void write_communal_length(RecordBuilder& record, std::uint32_t value) {
  // Picks the shortest form the reader accepts: 7Fh stays one byte, 80h becomes 81h 80h 00h, and
  // 30D40h becomes 84h 40h 0Dh 03h.
  int bytes = value < 0x80 ? 0 : value <= 0xFFFF ? 2 : value <= 0xFFFFFF ? 3 : 4;
  if (bytes > 0) record.u8(bytes == 2 ? 0x81 : bytes == 3 ? 0x84 : 0x88);
  // Without a prefix the value is its own single byte, so the loop must still run once.
  if (bytes == 0) bytes = 1;
  for (int i = 0; i < bytes; ++i) record.u8(static_cast<std::uint8_t>(value >> (8 * i)));
}

void RecordBuilder::u16(std::uint16_t value) {
  format::append_le16(payload_, value);
}

void RecordBuilder::u32(std::uint32_t value) {
  u16(static_cast<std::uint16_t>(value));
  u16(static_cast<std::uint16_t>(value >> 16));
}

void RecordBuilder::index(int value) {
  if (value < 0 || value > 0x7FFF) throw FormatError("index out of range");
  if (value < 0x80) {
    u8(static_cast<std::uint8_t>(value));
  } else {
    // The high byte carries the flag bit: 123h goes out as 81h 23h. The range check above keeps
    // value >> 8 within the 7 bits left beside it.
    u8(static_cast<std::uint8_t>(0x80 | (value >> 8)));
    u8(static_cast<std::uint8_t>(value));
  }
}

void RecordBuilder::name(std::string_view text) {
  if (text.size() > 255) {
    throw FormatError("name longer than 255 characters: " + std::string(text.substr(0, 32)) +
                      "...");
  }
  u8(static_cast<std::uint8_t>(text.size()));
  payload_.insert(payload_.end(), text.begin(), text.end());
}

void RecordBuilder::bytes(std::span<const std::uint8_t> data) {
  payload_.insert(payload_.end(), data.begin(), data.end());
}

// Appends to whatever out already holds. The size check comes before the first push, so an
// oversized payload leaves out unchanged.
void RecordBuilder::append_to(std::vector<std::uint8_t>& out) const {
  const std::size_t length = payload_.size() + 1;
  if (length > 0xFFFF) throw FormatError(type_name(type_) + " record too long");
  const std::size_t start = out.size();
  out.push_back(type_);
  format::append_le16(out, static_cast<std::uint16_t>(length));
  out.insert(out.end(), payload_.begin(), payload_.end());
  // Sums from start so that earlier records in out do not count. The negated sum brings the total
  // to 0 modulo 256: a sum of A9h gives the checksum 57h.
  std::uint8_t sum = 0;
  for (std::size_t i = start; i < out.size(); ++i) sum = static_cast<std::uint8_t>(sum + out[i]);
  out.push_back(static_cast<std::uint8_t>(-sum));
}

}  // namespace toolchain::omf

namespace toolchain::omf {

namespace {

// A datum follows an index-taking method (0-2) or an absolute frame number (3).
int read_datum(FieldReader& fields, int method) {
  // Methods above 3 have no datum, so no byte is consumed and the cursor stays on the next field.
  // write_datum must skip the same methods.
  if (method < 3) return fields.index();
  if (method == 3) return fields.u16();
  return 0;
}

void write_datum(RecordBuilder& record, int method, int datum) {
  if (method < 3) {
    record.index(datum);
  } else if (method == 3) {
    record.u16(static_cast<std::uint16_t>(datum));
  }
}

}  // namespace

FixData read_fix_data(FieldReader& fields) {
  const std::uint8_t byte = fields.u8();
  FixData fix;
  fix.frame_thread = (byte & 0x80) != 0;
  fix.frame = (byte >> 4) & 7;
  fix.target_thread = (byte & 0x08) != 0;
  fix.has_displacement = (byte & 0x04) == 0;
  // A thread number has two bits, so bit 2 is dropped for threads; it is still recorded in
  // has_displacement. For a method it stays in, giving T4-T7.
  fix.target = fix.target_thread ? (byte & 3) : (byte & 7);
  if (!fix.frame_thread) fix.frame_datum = read_datum(fields, fix.frame);
  // T4-T7 take the same datum as T0-T3, hence the mask. Byte 54h means F5 and T4: no frame datum,
  // one target index, no displacement.
  if (!fix.target_thread) fix.target_datum = read_datum(fields, fix.target & 3);
  if (fix.has_displacement) fix.displacement = fields.word_or_dword();
  return fix;
}

void write_fix_data(RecordBuilder& record, const FixData& fix) {
  std::uint8_t byte = static_cast<std::uint8_t>((fix.frame & 7) << 4);
  if (fix.frame_thread) byte |= 0x80;
  if (fix.target_thread) byte |= 0x08;
  if (!fix.has_displacement) byte |= 0x04;
  // Only the low two bits of target are used; bit 2 comes from has_displacement alone, so that
  // flag decides whether T0 or T4 is written.
  byte |= static_cast<std::uint8_t>(fix.target & 3);
  record.u8(byte);
  if (!fix.frame_thread) write_datum(record, fix.frame, fix.frame_datum);
  if (!fix.target_thread) write_datum(record, fix.target & 3, fix.target_datum);
  // Always a word, so the enclosing record has to be of a 16-bit type.
  if (fix.has_displacement) record.u16(static_cast<std::uint16_t>(fix.displacement));
}

std::vector<FixuppEntry> read_fixupp(std::span<const std::uint8_t> payload, bool wide) {
  FieldReader fields(payload, wide);
  std::vector<FixuppEntry> entries;
  while (!fields.at_end()) {
    FixuppEntry entry;
    const std::uint8_t first = fields.u8();
    if ((first & 0x80) == 0) {
      entry.is_thread = true;
      entry.frame_thread = (first & 0x40) != 0;
      entry.method = (first >> 2) & 7;
      // Without the mask a set bit 4 would make read_datum consume nothing, and the datum would be
      // parsed as the next subrecord.
      if (!entry.frame_thread) entry.method &= 3;  // target threads carry T0-T3
      entry.thread = first & 3;
      entry.datum = read_datum(fields, entry.method);
    } else {
      entry.segment_relative = (first & 0x40) != 0;
      entry.location = (first >> 2) & 0x0F;
      // Ten bits, so offsets reach 1023. C5h 10h means segment-relative, location 1, offset 110h.
      entry.data_offset = ((first & 3) << 8) | fields.u8();
      entry.fix = read_fix_data(fields);
    }
    entries.push_back(entry);
  }
  return entries;
}

SegdefFields read_segdef(std::span<const std::uint8_t> payload, bool wide) {
  FieldReader fields(payload, wide);
  SegdefFields segdef;
  const std::uint8_t acbp = fields.u8();
  segdef.align = acbp >> 5;
  segdef.combine = (acbp >> 2) & 7;
  segdef.big = (acbp & 2) != 0;
  // The frame fields exist only for alignment 0; reading them otherwise would take three bytes of
  // the length and the name indices.
  if (segdef.align == 0) {
    segdef.frame = fields.u16();
    segdef.frame_offset = fields.u8();
  }
  segdef.length = fields.word_or_dword();
  segdef.name = fields.index();
  segdef.class_name = fields.index();
  segdef.overlay = fields.index();
  return segdef;
}

}  // namespace toolchain::omf
