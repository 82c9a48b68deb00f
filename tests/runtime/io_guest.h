// Runs one of the input/output test programs (built into IO_PROGRAMS_DIR) as the child of
// a native parent and collects what it printed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "machine/machine.h"

namespace runtime_test {

inline std::filesystem::path programs_dir() { return IO_PROGRAMS_DIR; }

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct GuestRun {
  bool started = false;
  dos::RunResult result;
  std::string out, err;
};

// Runs `name` with `folder` as its drive C: (written to when `writable`) and `input` as
// its standard input.
inline GuestRun run_program(const std::string& name,
                            const std::filesystem::path& folder = programs_dir(),
                            bool writable = false, const std::string& input = {},
                            std::uint64_t budget = 200'000'000) {
  GuestRun run;
  machine::Machine machine;
  dos::Options options;
  options.standard_output = [&run](std::string_view bytes) { run.out += bytes; };
  options.standard_error = [&run](std::string_view bytes) { run.err += bytes; };
  std::size_t input_at = 0;
  options.standard_input = [&input, &input_at](std::span<std::uint8_t> buffer) {
    // One line at a time, as the console gives it.
    std::size_t n = 0;
    while (n < buffer.size() && input_at < input.size()) {
      const char c = input[input_at++];
      buffer[n++] = static_cast<std::uint8_t>(c);
      if (c == '\n') break;
    }
    return n;
  };
  options.program_directory = folder;
  options.directory_writable = writable;
  dos::Dos dos(machine, std::move(options));
  const auto parent = dos.create_native_parent(0x20);
  if (!parent) return run;
  const machine::FarAddress back{0, parent->first_free()};
  machine.add_trap(back.linear());
  const std::string image_bytes = read_file(programs_dir() / name);
  const std::vector<std::uint8_t> image(image_bytes.begin(), image_bytes.end());
  dos::ExecRequest request;
  request.image = image;
  request.path = "C:\\" + name;
  request.return_point = back;
  request.parent_stack = {0x100, parent->first_free()};
  const dos::ExecResult child = dos.exec(*parent, request);
  if (!child) return run;
  run.started = true;
  run.result = dos.run(budget);
  return run;
}

// gfortran's output as the run-time prints the same records: lines end with CR LF, and
// for formatted records on the asterisk unit the first character of each line is carriage
// control (in the programs compared, never one that adds a line or a page) and not printed.
inline std::string as_printed(const std::string& text, bool carriage_control) {
  std::string out;
  std::size_t start = 0;
  const std::size_t skip = carriage_control ? 1 : 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out += text.substr(start + skip, end - start - skip);
    out += "\r\n";
    start = end + 1;
  }
  return out;
}

}  // namespace runtime_test
