// libFuzzer entry: any bytes as a source text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "toolchain/asm86/asm86.h"
#include "toolchain/omf/omf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  auto result = toolchain::asm86::assemble(source, "fuzz.asm",
                                           {.include_paths = {FUZZ_INCLUDE_DIR}, .warning_level = 2});
  // A module assembled without error must be one that OMF can hold: write_object
  // throws (and the fuzzer stops) on anything it cannot write.
  if (result.ok()) toolchain::omf::write_object(result.module);
  // Every message can be shown with its line and caret, whatever bytes the line holds.
  for (const auto& e : result.errors) (void)e.with_source();
  for (const auto& w : result.warnings) (void)w.with_source();
  return 0;
}
