// link86: OMF object modules -> an MS-DOS executable (MZ, or a COM image).
//
//   std::vector<LinkInput> inputs = {{"main.obj", read_object(bytes, "main.obj")}, ...};
//   LinkResult result = link(inputs, {.map = true});
//   if (!result.ok()) for (auto& e : result.errors) std::cerr << e << '\n';
//   else write result.file (and result.map)
//
// Segments with the same name and class are combined (PUBLIC and STACK end to end,
// COMMON overlaid, PRIVATE never); segments are placed by class in order of first
// appearance, so the first module's first segment starts the program. Names of
// segments, groups and symbols compare case-insensitively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/mz.h"
#include "toolchain/omf/object_module.h"

namespace toolchain::link86 {

struct LinkInput {
  std::string file_name;  // names the module in messages and in the map
  omf::ObjectModule module;
};

enum class OutputFormat : std::uint8_t {
  kExe,  // MZ header, relocation table, load module
  kCom,  // the image from offset 100h on: no segment relocations, entry at 0000:0100h
};

struct LinkOptions {
  OutputFormat format = OutputFormat::kExe;
  bool map = false;  // fill LinkResult::map
};

struct Relocation {
  std::uint16_t offset = 0;   // of the segment word to adjust, in its frame
  std::uint16_t segment = 0;  // that frame, relative to the load segment
  bool operator==(const Relocation&) const = default;
};

struct LinkResult {
  std::vector<std::string> errors;    // "file: error: message"; nothing written if any
  std::vector<std::string> warnings;  // "link86: warning: message"
  std::vector<std::uint8_t> image;    // the load module, from the first segment on
  std::vector<Relocation> relocations;
  format::MzHeader header;         // also for COM output: CS:IP and SS:SP as laid out
  std::vector<std::uint8_t> file;  // the whole output file
  std::string map;                 // with LinkOptions::map; '\n' line ends

  bool ok() const { return errors.empty(); }
};

LinkResult link(const std::vector<LinkInput>& inputs, const LinkOptions& options = {});

}  // namespace toolchain::link86
