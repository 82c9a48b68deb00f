#include "dos/loader.h"

#include <algorithm>
#include <cctype>

#include "dos/text.h"
#include "format/mz.h"

namespace dos {
namespace {

using format::kMzHeaderSize;

ParsedProgram failure(std::string message) {
  return {.error = std::move(message), .image = {}};
}

ParsedProgram parse_exe(std::span<const std::uint8_t> file) {
  if (file.size() < kMzHeaderSize) {
    return failure(
        format("truncated MZ header: %zu bytes, the header needs %zu", file.size(), kMzHeaderSize));
  }
  const auto header = format::read_layout<format::MzHeader>(file);
  if (header.pages == 0 || header.last_page_bytes > format::kMzPage) {
    return failure(
        format("MZ header gives an impossible file size (%u pages, %u bytes in "
               "the last)",
               unsigned{header.pages}, unsigned{header.last_page_bytes}));
  }
  const std::size_t file_size = format::mz_file_size(header);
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
      std::size_t{header.relocation_offset} +
      std::size_t{header.relocation_count} * sizeof(format::MzRelocation);
  if (header.relocation_count != 0 &&
      (header.relocation_offset < kMzHeaderSize || table_end > header_size)) {
    return failure(
        format("relocation table (%u entries at %04Xh) lies past the end of "
               "the %zu-byte header",
               unsigned{header.relocation_count}, unsigned{header.relocation_offset}, header_size));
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
    const auto entry = format::read_layout<format::MzRelocation>(
        file.subspan(header.relocation_offset + i * sizeof(format::MzRelocation)));
    const SegmentOffset where{entry.segment, entry.offset};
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

// Without the MZ signature only the name tells a program from any other file.
bool names_com_file(std::string_view name) {
  constexpr std::string_view kExtension = ".COM";
  if (name.size() < kExtension.size()) return false;
  const std::string_view tail = name.substr(name.size() - kExtension.size());
  return std::equal(tail.begin(), tail.end(), kExtension.begin(), [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace

ParsedProgram parse_program(std::span<const std::uint8_t> file, std::string_view name) {
  const bool mz = file.size() >= 2 &&
                  ((file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M'));
  if (mz) return parse_exe(file);
  if (!names_com_file(name)) return failure("not an MS-DOS program (no MZ header, and not a .COM file)");
  return parse_com(file);
}

}  // namespace dos
