// omfdump: prints the records of OMF object files as text.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string_view>
#include <vector>

#include "toolchain/omf/omf.h"

int main(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") {
    std::cout << "usage: omfdump FILE.OBJ...\n"
                 "Prints each record of each OMF object file: offset, type, decoded fields.\n";
    return argc < 2 ? 1 : 0;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << argv[i] << ": cannot open\n";
      status = 1;
      continue;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (argc > 2) std::cout << argv[i] << ":\n";
    try {
      std::cout << toolchain::omf::dump_object(bytes, argv[i]);
    } catch (const toolchain::omf::OmfError& error) {
      std::cerr << error.what() << '\n';
      status = 1;
    }
  }
  return status;
}
