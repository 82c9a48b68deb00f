// libFuzzer target: whatever object read_object accepts, linking it alone (and
// twice, against itself) ends in a result or in errors, never in a crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "toolchain/link86/link86.h"
#include "toolchain/omf/omf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    toolchain::LinkInput input{"fuzz.obj",
                               toolchain::read_object(std::span(data, size), "fuzz.obj")};
    toolchain::LinkOptions options;
    options.map = true;
    toolchain::link({input}, options);
    options.format = toolchain::OutputFormat::kCom;
    toolchain::link({input, input}, options);
  } catch (const toolchain::OmfError&) {
  }
  return 0;
}
