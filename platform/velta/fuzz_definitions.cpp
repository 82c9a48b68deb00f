// libFuzzer target: any text as a definitions file is read or refused with a
// DefinitionError, never anything worse.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "velta/velta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    velta::parse_definitions(std::string_view(reinterpret_cast<const char*>(data), size),
                             "fuzz.def");
  } catch (const velta::DefinitionError&) {
  }
  return 0;
}
