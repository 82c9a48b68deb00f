// velta reads the host, the definitions file and the map whole through
// files::read_input, with a size limit, so that a directory, a device or an endless
// stream given as a file is refused with a message instead of read without end. Two of
// the refusals are worded velta's way: a file it cannot open, and one past the limit.
#pragma once

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

#include "files/files.h"

namespace velta {

// Reads `path` whole, at most `limit` bytes; `what` names the kind of file in the
// message for a longer one. On failure the error is velta's message, naming the file.
inline files::Input read_input_file(const std::filesystem::path& path, std::size_t limit,
                                    const char* what) {
  files::Input in = files::read_input(path, limit);
  const std::string name = path.string();
  if (in.fault == files::Input::Fault::kOpen) {
    in.error = "cannot open " + name + ": " + std::strerror(in.system_error);
  } else if (in.fault == files::Input::Fault::kTooLarge) {
    in.error = name + " is larger than " + std::to_string(limit) + " bytes, the most velta reads as " + what;
  }
  return in;
}

}  // namespace velta
