#include "dos/loader.h"

#include "dos/text.h"

namespace dos {
namespace {

std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// The MZ header: the fixed part of 1Ch bytes at the start of the file.
struct MzHeader {
  std::uint16_t last_page_bytes;    // 02h: bytes used in the last 512-byte page, 0 = all
  std::uint16_t pages;              // 04h: 512-byte pages in the file, header included
  std::uint16_t relocation_count;   // 06h: entries in the relocation table
  std::uint16_t header_paragraphs;  // 08h: header size, relocation table included
  std::uint16_t min_extra;          // 0Ah: paragraphs needed beyond the load module
  std::uint16_t max_extra;          // 0Ch: paragraphs wanted beyond the load module
  std::uint16_t ss;                 // 0Eh: initial SS, relative to the load segment
  std::uint16_t sp;                 // 10h: initial SP
  std::uint16_t ip;                 // 14h: initial IP (12h is the unused checksum)
  std::uint16_t cs;                 // 16h: initial CS, relative to the load segment
  std::uint16_t relocation_offset;  // 18h: file offset of the relocation table
};
constexpr std::size_t kMzHeaderSize = 0x1C;

MzHeader read_header(std::span<const std::uint8_t> file) {
  return {.last_page_bytes = word_at(file, 0x02),
          .pages = word_at(file, 0x04),
          .relocation_count = word_at(file, 0x06),
          .header_paragraphs = word_at(file, 0x08),
          .min_extra = word_at(file, 0x0A),
          .max_extra = word_at(file, 0x0C),
          .ss = word_at(file, 0x0E),
          .sp = word_at(file, 0x10),
          .ip = word_at(file, 0x14),
          .cs = word_at(file, 0x16),
          .relocation_offset = word_at(file, 0x18)};
}

ParsedProgram failure(std::string message) {
  return {.error = std::move(message), .image = {}};
}

ParsedProgram parse_exe(std::span<const std::uint8_t> file) {
  if (file.size() < kMzHeaderSize) {
    return failure(
        format("truncated MZ header: %zu bytes, the header needs %zu", file.size(), kMzHeaderSize));
  }
  const MzHeader header = read_header(file);
  if (header.pages == 0 || header.last_page_bytes > 512) {
    return failure(
        format("MZ header gives an impossible file size (%u pages, %u bytes in "
               "the last)",
               header.pages, header.last_page_bytes));
  }
  const std::size_t file_size = std::size_t{header.pages} * 512 -
                                (header.last_page_bytes == 0 ? 0 : 512 - header.last_page_bytes);
  if (file_size > file.size()) {
    return failure(format("file is truncated: the MZ header gives %zu bytes, the file has %zu",
                          file_size, file.size()));
  }
  const std::size_t header_size = std::size_t{header.header_paragraphs} * 16;
  if (header_size < kMzHeaderSize || header_size > file_size) {
    return failure(format("MZ header size of %zu bytes does not fit a file of %zu bytes",
                          header_size, file_size));
  }
  const std::size_t table_end =
      std::size_t{header.relocation_offset} + std::size_t{header.relocation_count} * 4;
  if (header.relocation_count != 0 &&
      (header.relocation_offset < kMzHeaderSize || table_end > header_size)) {
    return failure(
        format("relocation table (%u entries at %04Xh) lies past the end of "
               "the %zu-byte header",
               header.relocation_count, header.relocation_offset, header_size));
  }

  ProgramImage image;
  image.is_exe = true;
  image.load_module = file.subspan(header_size, file_size - header_size);
  image.min_extra = header.min_extra;
  image.max_extra = header.max_extra < header.min_extra ? header.min_extra : header.max_extra;
  image.entry = {header.cs, header.ip};
  image.stack = {header.ss, header.sp};
  image.relocations.reserve(header.relocation_count);
  for (std::size_t i = 0; i < header.relocation_count; ++i) {
    const std::size_t at = header.relocation_offset + i * 4;
    const SegmentOffset where{word_at(file, at + 2), word_at(file, at)};
    const std::size_t target = std::size_t{where.segment} * 16 + where.offset;
    if (target + 2 > image.load_module.size()) {
      return failure(
          format("relocation %zu at %04X:%04X lies past the end of the "
                 "%zu-byte load module",
                 i + 1, where.segment, where.offset, image.load_module.size()));
    }
    image.relocations.push_back(where);
  }
  return {.error = {}, .image = std::move(image)};
}

ParsedProgram parse_com(std::span<const std::uint8_t> file) {
  if (file.empty()) return failure("empty program file");
  if (file.size() > kMaxComSize) {
    return failure(
        format("COM program of %zu bytes is larger than the %zu bytes a COM "
               "program may have",
               file.size(), kMaxComSize));
  }
  ProgramImage image;
  image.load_module = file;
  image.entry = {0, 0x100};
  image.stack = {0, 0xFFFE};
  return {.error = {}, .image = std::move(image)};
}

}  // namespace

ParsedProgram parse_program(std::span<const std::uint8_t> file) {
  const bool mz = file.size() >= 2 &&
                  ((file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M'));
  return mz ? parse_exe(file) : parse_com(file);
}

}  // namespace dos
