// omfdump: prints the records of OMF object files as text.
#include <cstdio>
#include <iostream>
#include <string_view>

#include "files/files.h"
#include "toolchain/omf/omf.h"

namespace {

// Far more than any 16-bit object module holds.
constexpr std::size_t kObjectLimit = 16 << 20;

constexpr const char* kUsage =
    "usage: omfdump FILE.OBJ...\n"
    "Prints each record of each OMF object file: offset, type, decoded fields.\n"
    "A file that cannot be read or is not an object module makes the exit status 1.\n"
    "  -h, --help   this text\n"
    "  --version    the version\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string_view first = argc < 2 ? "" : argv[1];
  if (argc < 2) {
    std::cerr << kUsage;
    return 2;
  }
  if (first == "--help" || first == "-h") {
    std::cout << kUsage;
    return 0;
  }
  if (first == "--version") {
    std::cout << "omfdump 1.0\n";
    return 0;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const files::Input input = files::read_input(argv[i], kObjectLimit);
    if (!input.ok()) {
      std::cerr << "omfdump: " << input.error << '\n';
      status = 1;
      continue;
    }
    if (argc > 2) std::cout << argv[i] << ":\n";
    try {
      std::cout << toolchain::omf::dump_object(input.bytes, argv[i]);
    } catch (const toolchain::omf::OmfError& error) {
      std::cerr << error.what() << '\n';
      status = 1;
    }
  }
  if (!std::cout.flush()) {
    std::cerr << "omfdump: cannot write to standard output\n";
    return 1;
  }
  return status;
}
