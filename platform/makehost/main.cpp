// makehost: a thin wrapper around makehost::run. The host entry module and the
// run-time objects lie in share/makehost beside the folder this program is in, in
// the build tree as in an installed one.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "makehost.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::error_code ec;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) program = std::filesystem::absolute(argc > 0 ? argv[0] : "makehost", ec);
  const std::filesystem::path share = program.parent_path().parent_path() / "share" / "makehost";
  return makehost::run(arguments, share, std::cout, std::cerr);
}
