// Pass: the output file. An MZ executable is the header, the relocation table and
// the load module; a COM program is the load module from offset 100h on.
#include "toolchain/link86/context.h"

namespace toolchain::link86 {

namespace {

constexpr std::uint32_t kMzFixedHeader = 0x1C;
constexpr std::uint32_t kComOrigin = 0x100;

void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::uint32_t paragraphs(std::uint32_t bytes) {
  return (bytes + 15) / 16;
}

void write_exe(LinkContext& context) {
  LinkResult& result = context.result;
  MzHeader& header = result.header;
  if (result.relocations.size() > 0xFFFF) {
    context.error("link86", "more than 65535 segment relocations");
    return;
  }
  const std::uint32_t header_bytes =
      paragraphs(kMzFixedHeader + 4 * static_cast<std::uint32_t>(result.relocations.size())) * 16;
  const std::uint32_t file_size = header_bytes + context.image_end;
  header.relocation_count = static_cast<std::uint16_t>(result.relocations.size());
  header.header_paragraphs = static_cast<std::uint16_t>(header_bytes / 16);
  header.pages = static_cast<std::uint16_t>((file_size + 511) / 512);
  header.last_page_bytes = static_cast<std::uint16_t>(file_size % 512);
  // Uninitialised segments after the last initialised byte (BSS, the stack) are
  // not in the file; the loader must give the program that much memory beyond it.
  header.min_alloc =
      static_cast<std::uint16_t>(paragraphs(context.program_end) - paragraphs(context.image_end));
  header.max_alloc = 0xFFFF;
  header.relocation_offset = kMzFixedHeader;

  std::vector<std::uint8_t>& out = result.file;
  out.clear();
  out.push_back('M');  // +00 signature
  out.push_back('Z');
  put16(out, header.last_page_bytes);                        // +02
  put16(out, header.pages);                                  // +04
  put16(out, header.relocation_count);                       // +06
  put16(out, header.header_paragraphs);                      // +08
  put16(out, header.min_alloc);                              // +0A
  put16(out, header.max_alloc);                              // +0C
  put16(out, header.ss);                                     // +0E
  put16(out, header.sp);                                     // +10
  put16(out, header.checksum);                               // +12
  put16(out, header.ip);                                     // +14
  put16(out, header.cs);                                     // +16
  put16(out, header.relocation_offset);                      // +18
  put16(out, header.overlay);                                // +1A
  for (const Relocation& relocation : result.relocations) {  // +1C offset, segment
    put16(out, relocation.offset);
    put16(out, relocation.segment);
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
                      hex(result.header.cs) + ":" + hex(result.header.ip));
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
