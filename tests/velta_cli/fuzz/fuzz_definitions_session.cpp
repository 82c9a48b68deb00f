// libFuzzer target: a definitions file and a script, split at the first NUL byte. A
// file the reader takes is used with the real sample host, whatever it says about the
// host's routines: wrong types, wrong calling words, numbers past the table.
#include <cstring>

#include "fuzz_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view definitions_text = input.substr(0, split);
  const std::string_view script =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  std::vector<velta::Definition> definitions;
  try {
    definitions = velta::parse_definitions(definitions_text, "fuzz.def");
  } catch (const velta::DefinitionError&) {
    return 0;
  }
  velta::Session session = velta_fuzz::start_sample_host();
  // Each definition called once as the definitions say, then the script.
  for (const velta::Definition& d : definitions) {
    if (!session.host_running()) return 0;
    std::uint8_t bytes[2][16] = {};
    velta::Argument arguments[] = {bytes[0], bytes[1]};
    try {
      session.call(d, d.takes_arguments ? std::span<const velta::Argument>(arguments)
                                        : std::span<const velta::Argument>(),
                   8);
    } catch (const velta::Error&) {
      return 0;
    }
  }
  velta_fuzz::SessionHost host(session);
  velta_fuzz::run_script(script, definitions, host, true);
  try {
    if (session.host_running()) session.end();
  } catch (const velta::Error&) {
    // A host the calls left broken need not end through its exit entry; velta says so.
  }
  return 0;
}
