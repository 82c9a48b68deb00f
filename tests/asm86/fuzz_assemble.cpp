// libFuzzer entry: any bytes as a source text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "toolchain/asm86/asm86.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  auto result = toolchain::asm86::assemble(source, "fuzz.asm");
  // Touch what a caller reads, so that a corrupt result shows up here.
  std::size_t total = result.listing.size();
  for (const auto& d : result.module.data) total += d.bytes.size() + d.fixups.size();
  return total == static_cast<std::size_t>(-1) ? 1 : 0;
}
