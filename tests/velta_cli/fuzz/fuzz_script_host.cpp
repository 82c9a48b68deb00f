// libFuzzer target: any text as a script, run against the real sample host with a
// small instruction budget: every line is a call, an error or the end of the session.
#include "fuzz_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<velta::Definition> definitions = velta::read_definitions(SAMPLES_DEF);
  velta::Session session = velta_fuzz::start_sample_host();
  velta_fuzz::SessionHost host(session);
  velta_fuzz::run_script(std::string_view(reinterpret_cast<const char*>(data), size), definitions,
                         host, false);
  try {
    if (session.host_running()) session.end();
  } catch (const velta::Error&) {
  }
  return 0;
}
