// makehost: a thin wrapper around makehost::run. The host entry module and the
// run-time objects lie in share/makehost beside the folder this program is in, in
// the build tree as in an installed one.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "files/files.h"
#include "makehost.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::filesystem::path share = files::share_folder(argc > 0 ? argv[0] : "makehost", "makehost");
  return makehost::run(arguments, share, std::cout, std::cerr);
}
