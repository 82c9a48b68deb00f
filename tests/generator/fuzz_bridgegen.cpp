// libFuzzer target: arbitrary bytes as a declarations file, through the
// reading and both writers. Whatever the bytes, either the reading accepts the
// file and both outputs are whole, or it reports a fault and nothing is written.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "generator/generator.h"

namespace {

struct Workplace {
  Workplace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bridgegen-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
  }
  ~Workplace() { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

long newlines(const std::filesystem::path& name) {
  std::ifstream file(name, std::ios::binary);
  return std::count(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>(), '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Workplace workplace;
  const std::filesystem::path input = workplace.dir / "in.dcl";
  const std::filesystem::path table = workplace.dir / "in.asm";
  const std::filesystem::path definitions = workplace.dir / "in.def";
  std::filesystem::remove(table);
  std::filesystem::remove(definitions);
  std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                               static_cast<std::streamsize>(size));

  std::vector<std::string> arguments = {input.string()};
  std::istringstream in;  // no answers: no output file exists beforehand
  std::ostringstream out, err;
  if (generator::run_bridgegen(arguments, in, out, err) != 0) std::abort();

  const bool accepted = out.str().find("FORTRAN STATEMENTS READ FROM") != std::string::npos;
  if (accepted != err.str().empty()) std::abort();
  if (std::filesystem::exists(table) != accepted) std::abort();
  if (std::filesystem::exists(definitions) != accepted) std::abort();
  // One definitions line per record; the table has 22 fixed lines and two per record.
  if (accepted && newlines(table) != 22 + 2 * newlines(definitions)) std::abort();
  return 0;
}
