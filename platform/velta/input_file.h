// Whole input files read with a size limit, so that a directory, a device or an endless
// stream given as a file is refused with a message instead of read without end.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace velta {

struct InputFile {
  std::string bytes;
  std::string error;  // when not empty: "cannot read F: is a directory", ...; no bytes
};

// Reads `path` whole; refuses a directory, an unreadable file and one longer than
// `limit` bytes (`what` names the kind of file in that message).
InputFile read_input_file(const std::filesystem::path& path, std::size_t limit,
                          const char* what);

}  // namespace velta
