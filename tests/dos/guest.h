// Runs one of the test programs (built by asm86 and link86 into DOS_PROGRAMS_DIR) as the
// child of a native parent, with its console output and the diagnostics collected.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "machine/machine.h"

namespace dos::test {

inline std::filesystem::path programs_dir() {
  return DOS_PROGRAMS_DIR;
}

inline std::vector<std::uint8_t> read_program(const std::string& name) {
  std::ifstream file(programs_dir() / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Guest {
  machine::Machine machine;
  std::unique_ptr<Dos> dos;
  NativeParent parent;
  std::vector<std::uint8_t> image;
  ExecResult child;
  RunResult result;
  std::string out, err;  // standard output and standard error, as written
  std::string console;   // both, in the order written
  std::vector<std::string> diagnostics;
};

// Loads `name` with the tail text given (length byte = its size unless given) and runs it
// to its end or `budget` instructions; `adjust` may change the options first (the folder
// mapped, for example: by default the programs' folder, read-only).
inline std::unique_ptr<Guest> run_program(const std::string& name, std::string tail = {},
                                          int length = -1, std::uint64_t budget = 1'000'000,
                                          const std::function<void(Options&)>& adjust = {}) {
  auto guest = std::make_unique<Guest>();
  Guest& g = *guest;
  Options options;
  options.standard_output = [&g](std::string_view bytes) {
    g.out += bytes;
    g.console += bytes;
  };
  options.standard_error = [&g](std::string_view bytes) {
    g.err += bytes;
    g.console += bytes;
  };
  options.diagnostics = [&g](std::string_view message) { g.diagnostics.emplace_back(message); };
  options.program_directory = programs_dir();
  if (adjust) adjust(options);
  g.dos = std::make_unique<Dos>(g.machine, std::move(options));
  g.parent = *g.dos->create_native_parent(0x20);
  const machine::FarAddress back{0, g.parent.first_free()};
  g.machine.add_trap(back.linear());
  g.image = read_program(name);
  ExecRequest request;
  request.image = g.image;
  request.path = "C:\\" + name;
  request.tail_length = static_cast<std::uint8_t>(length < 0 ? tail.size() : length);
  request.tail_text.assign(tail.begin(), tail.end());
  request.return_point = back;
  request.parent_stack = {0x100, g.parent.first_free()};
  g.child = g.dos->exec(g.parent, request);
  if (g.child) g.result = g.dos->run(budget);
  return guest;
}

inline std::string hex4(unsigned value) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (int shift = 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
  return text;
}

}  // namespace dos::test
