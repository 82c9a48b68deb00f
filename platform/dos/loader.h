// Reading a program file: the MZ executable header with its relocation table, or a COM
// program. Pure functions over the file's bytes; placing the image in guest memory is the
// caller's job (see kernel.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Offsets inside the load module, in paragraphs and bytes, as the MZ header gives them.
struct SegmentOffset {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

struct ProgramImage {
  bool is_exe = false;
  std::span<const std::uint8_t> load_module;  // bytes copied to the load segment
  std::vector<SegmentOffset> relocations;     // words that receive the load segment
  // Paragraphs wanted beyond the load module (EXE only; a COM program takes its block).
  std::uint16_t min_extra = 0;
  std::uint16_t max_extra = 0;
  SegmentOffset entry;  // CS:IP, CS relative to the load segment
  SegmentOffset stack;  // SS:SP, SS relative to the load segment
};

struct ParsedProgram {
  std::string error;  // empty when the file is a program this loader can place
  ProgramImage image;
  explicit operator bool() const { return error.empty(); }
};

// The largest COM program: a 64 KB segment less the PSP's 100h bytes.
inline constexpr std::size_t kMaxComSize = 0xFF00;

// Reads `file` as an MZ executable when it begins with "MZ" or "ZM", else as a COM
// program when `name` (its name or path) ends in ".COM", in any case; any other file is
// no program. Every size and offset of the header is checked against the file, so a
// damaged or hostile file gives an error, never an access outside `file`.
ParsedProgram parse_program(std::span<const std::uint8_t> file, std::string_view name);

}  // namespace dos
