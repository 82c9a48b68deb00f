// libFuzzer target: whatever object read_object accepts, linking it alone (and
// twice, against itself) ends in a result or in errors, never in a crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "toolchain/link86/link86.h"
#include "toolchain/omf/omf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    toolchain::link86::LinkInput input{"fuzz.obj",
                               toolchain::omf::read_object(std::span(data, size), "fuzz.obj")};
    toolchain::link86::LinkOptions options;
    options.map = true;
    toolchain::link86::link({input}, options);
    options.format = toolchain::link86::OutputFormat::kCom;
    toolchain::link86::link({input, input}, options);
  } catch (const toolchain::omf::OmfError&) {
  }
  return 0;
}
