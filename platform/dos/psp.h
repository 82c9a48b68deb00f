// The program segment prefix and the environment block, laid out as MS-DOS 3 and later
// lay them out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/psp.h"
#include "machine/machine.h"

namespace dos {

inline constexpr std::uint16_t kPspParagraphs = sizeof(format::Psp) / 16;
inline constexpr std::uint16_t kHandleTableOffset = offsetof(format::Psp, handles);
inline constexpr std::uint16_t kHandleCount = format::kPspHandleCount;
inline constexpr std::uint8_t kClosedHandle = 0xFF;

struct PspFields {
  std::uint16_t top = 0;               // first segment after the program's memory block
  std::uint16_t parent = 0;            // parent's PSP segment
  std::uint16_t environment = 0;       // environment segment
  machine::FarAddress terminate;       // where the program returns when it ends
  machine::FarAddress ctrl_break;      // vector 23h when it started
  machine::FarAddress critical_error;  // vector 24h when it started
  machine::FarAddress cpm_call;        // target of the CP/M-style far call at 05h
  // The handle table: 0 to 2 are the console (CON), 3 AUX, 4 PRN, the rest closed. A child
  // inherits its parent's table.
  std::array<std::uint8_t, kHandleCount> handles = {1,    1,    1,    0,    2,    0xFF, 0xFF,
                                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::array<std::uint8_t, 128> tail{};  // PSP:80h to FFh: length byte, then the text
};

// Writes the 256 bytes of the PSP at `segment`:0000.
void write_psp(machine::Machine& machine, std::uint16_t segment, const PspFields& fields);

// The PSP at `segment`:0000 as it stands now (programs may change it).
format::Psp read_psp(const machine::Machine& machine, std::uint16_t segment);

inline machine::FarAddress far_address(format::FarPointer pointer) {
  return {pointer.offset, pointer.segment};
}

// An environment block: the strings, each ended by a zero byte, an empty string, then
// (for a program's own block) the word 0001h and the program's path, ended by a zero.
std::vector<std::uint8_t> make_environment(std::span<const std::string> strings);

// A child's environment: the strings of the block at `source` (copied up to and including
// the empty string that ends them), then 0001h and `path`. Empty when the block at
// `source` has no end within the 32 KB an environment may take.
std::optional<std::vector<std::uint8_t>> inherit_environment(const machine::Machine& machine,
                                                             std::uint16_t source,
                                                             std::string_view path);

}  // namespace dos
