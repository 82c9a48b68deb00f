// IOBENCH.EXE as the benchmark and the profile run it: its image, and its start as the
// child of a native parent, with a writable folder as its drive C:.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "dos/dos.h"
#include "machine/machine.h"

namespace runtime_bench {

inline std::vector<std::uint8_t> iobench_image() {
  std::ifstream file(IOBENCH_EXE, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline dos::Options iobench_options(const std::filesystem::path& folder) {
  dos::Options options;
  options.program_directory = folder;
  options.directory_writable = true;
  return options;
}

// False when the program could not be started.
inline bool start_iobench(machine::Machine& machine, dos::Dos& dos,
                          const std::vector<std::uint8_t>& image) {
  const auto parent = dos.create_native_parent(0x20);
  if (!parent) return false;
  const machine::FarAddress back{0, parent->first_free()};
  machine.add_trap(back.linear());
  dos::ExecRequest request;
  request.image = image;
  request.path = "C:\\IOBENCH.EXE";
  request.return_point = back;
  request.parent_stack = {0x100, parent->first_free()};
  return static_cast<bool>(dos.exec(*parent, request));
}

}  // namespace runtime_bench
