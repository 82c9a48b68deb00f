// The MZ executable: a header of 1Ch bytes, the relocation table it points at (the
// rest of the header's paragraphs), then the load module.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/little_endian.h"

namespace format {

struct MzHeader {
  std::array<std::uint8_t, 2> signature{'M', 'Z'};  // 00h: "MZ" (loaders accept "ZM" too)
  Le16 last_page_bytes;                   // 02h: bytes used in the last 512-byte page, 0 = all
  Le16 pages;                             // 04h: 512-byte pages in the file, header included
  Le16 relocation_count;                  // 06h: entries in the relocation table
  Le16 header_paragraphs;                 // 08h: header size, relocation table included
  Le16 min_extra;                         // 0Ah: paragraphs needed beyond the load module
  Le16 max_extra{0xFFFF};                 // 0Ch: paragraphs wanted beyond the load module
  Le16 ss;                                // 0Eh: initial SS, relative to the load segment
  Le16 sp;                                // 10h: initial SP
  Le16 checksum;                          // 12h: unused by loaders
  Le16 ip;                                // 14h: initial IP
  Le16 cs;                                // 16h: initial CS, relative to the load segment
  Le16 relocation_offset{0x1C};           // 18h: file offset of the relocation table
  Le16 overlay;                           // 1Ah: 0 for the main program
};
inline constexpr std::size_t kMzHeaderSize = 0x1C;
static_assert(sizeof(MzHeader) == kMzHeaderSize && alignof(MzHeader) == 1);
static_assert(offsetof(MzHeader, min_extra) == 0x0A && offsetof(MzHeader, ip) == 0x14 &&
              offsetof(MzHeader, relocation_offset) == 0x18);

// One relocation table entry: the segment word at segment:offset of the load module
// gets the load segment added.
struct MzRelocation {
  Le16 offset;
  Le16 segment;
};
static_assert(sizeof(MzRelocation) == 4);

inline constexpr std::size_t kMzPage = 512;

// The file size the header gives: whole pages, less what the last one does not use.
inline std::size_t mz_file_size(const MzHeader& header) {
  const std::size_t pages = header.pages;
  const std::size_t last = header.last_page_bytes;
  return pages * kMzPage - (last == 0 ? 0 : kMzPage - last);
}

}  // namespace format
