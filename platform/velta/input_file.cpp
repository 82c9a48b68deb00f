#include "velta/input_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace velta {

InputFile read_input_file(const std::filesystem::path& path, std::size_t limit,
                          const char* what) {
  InputFile in;
  const std::string name = path.string();
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    in.error = "cannot read " + name + ": is a directory";
    return in;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    in.error = "cannot open " + name + ": " + std::strerror(errno);
    return in;
  }
  // One byte past the limit tells a file of exactly `limit` bytes from a longer one.
  std::string bytes(limit + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file.bad()) {
    in.error = "cannot read " + name;
    return in;
  }
  const auto count = static_cast<std::size_t>(file.gcount());
  if (count > limit) {
    in.error = name + " is larger than " + std::to_string(limit) + " bytes, the most velta reads as " +
               what;
    return in;
  }
  bytes.resize(count);
  in.bytes = std::move(bytes);
  return in;
}

}  // namespace velta
