// Pass: the output file. An MZ executable is the header, the relocation table and
// the load module; a COM program is the load module from offset 100h on.
#include "toolchain/link86/context.h"

namespace toolchain::link86 {

namespace {

constexpr std::uint32_t kComOrigin = 0x100;

std::uint32_t paragraphs(std::uint32_t bytes) {
  return (bytes + 15) / 16;
}

void write_exe(LinkContext& context) {
  LinkResult& result = context.result;
  format::MzHeader& header = result.header;
  if (result.relocations.size() > 0xFFFF) {
    context.error("link86", "more than 65535 segment relocations");
    return;
  }
  const std::uint32_t table_bytes =
      static_cast<std::uint32_t>(result.relocations.size() * sizeof(format::MzRelocation));
  const std::uint32_t header_bytes = paragraphs(format::kMzHeaderSize + table_bytes) * 16;
  const std::uint32_t file_size = header_bytes + context.image_end;
  header.relocation_count = static_cast<std::uint16_t>(result.relocations.size());
  header.header_paragraphs = static_cast<std::uint16_t>(header_bytes / 16);
  header.pages = static_cast<std::uint16_t>((file_size + format::kMzPage - 1) / format::kMzPage);
  header.last_page_bytes = static_cast<std::uint16_t>(file_size % format::kMzPage);
  // Uninitialised segments after the last initialised byte (BSS, the stack) are
  // not in the file; the loader must give the program that much memory beyond it.
  header.min_extra =
      static_cast<std::uint16_t>(paragraphs(context.program_end) - paragraphs(context.image_end));
  header.max_extra = 0xFFFF;
  header.relocation_offset = format::kMzHeaderSize;

  std::vector<std::uint8_t>& out = result.file;
  const auto header_fields = format::layout_bytes(header);
  out.assign(header_fields.begin(), header_fields.end());
  for (const Relocation& relocation : result.relocations) {
    const format::MzRelocation entry{relocation.offset, relocation.segment};
    const auto bytes = format::layout_bytes(entry);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  out.resize(header_bytes, 0);
  out.insert(out.end(), result.image.begin(), result.image.end());
}

void write_com(LinkContext& context) {
  LinkResult& result = context.result;
  if (!result.relocations.empty()) {
    const Relocation& first = result.relocations.front();
    context.error("link86", "a COM program cannot hold segment addresses; the first is at " +
                                hex(first.segment) + ":" + hex(first.offset));
  }
  if (result.header.cs != 0 || result.header.ip != kComOrigin) {
    context.error("link86",
                  "a COM program must start at 0000:0100H (ORG 100H in the first "
                  "segment), not at " +
                      hex(std::uint16_t{result.header.cs}) + ":" + hex(std::uint16_t{result.header.ip}));
  }
  if (context.program_end > 0x10000) {
    context.error("link86", "a COM program must fit in 64K; this one needs " +
                                hex(context.program_end, 5) + " bytes");
  }
  if (context.failed()) return;
  result.file.assign(result.image.begin() + std::min(kComOrigin, context.image_end),
                     result.image.end());
}

}  // namespace

void write_output(LinkContext& context) {
  if (context.options.format == OutputFormat::kCom) {
    write_com(context);
  } else {
    write_exe(context);
  }
}

}  // namespace toolchain::link86
