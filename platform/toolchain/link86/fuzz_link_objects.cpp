// libFuzzer target: the input split at each "\n//\n" into several object files, each
// read and the accepted ones linked together, as EXE and as COM. Symbols, segments and
// groups then meet across modules; the link ends in a result or in errors.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "toolchain/link86/link86.h"
#include "toolchain/omf/omf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kSeparator = "\n//\n";
  std::vector<toolchain::link86::LinkInput> inputs;
  for (std::size_t start = 0; start <= all.size() && inputs.size() < 16;) {
    std::size_t end = all.find(kSeparator, start);
    if (end == std::string_view::npos) end = all.size();
    const auto piece = std::span(data + start, end - start);
    try {
      inputs.push_back({"m" + std::to_string(inputs.size()) + ".obj",
                        toolchain::omf::read_object(piece, "fuzz.obj")});
    } catch (const toolchain::omf::OmfError&) {
    }
    start = end + kSeparator.size();
  }
  if (inputs.empty()) return 0;
  toolchain::link86::LinkOptions options;
  options.map = true;
  const auto exe = toolchain::link86::link(inputs, options);
  if (exe.ok() && exe.file.size() < exe.image.size()) __builtin_trap();
  options.format = toolchain::link86::OutputFormat::kCom;
  toolchain::link86::link(inputs, options);
  return 0;
}
