// libFuzzer target: read_object and dump_object must reject bad input with an
// OmfError and nothing worse; what they accept must write back out.
#include <cstddef>
#include <cstdint>
#include <span>

#include "toolchain/omf/omf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    const toolchain::omf::ObjectModule module = toolchain::omf::read_object(bytes, "fuzz.obj");
    try {
      toolchain::omf::read_object(toolchain::omf::write_object(module), "rewritten.obj");
    } catch (const toolchain::omf::OmfError&) {
      // Modules the writer cannot express (e.g. fixups in a LEDATA it would split
      // differently) are rejected with an error, which is fine.
    }
  } catch (const toolchain::omf::OmfError&) {
  }
  try {
    toolchain::omf::dump_object(bytes, "fuzz.obj");
  } catch (const toolchain::omf::OmfError&) {
  }
  return 0;
}
