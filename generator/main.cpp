#include <iostream>
#include <string>
#include <vector>

#include "generator.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return generator::run_bridgegen(arguments, std::cin, std::cout, std::cerr);
}
