// Reading inputs and writing outputs the same way in every command: an input is
// read whole up to a size limit, and an output appears whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// The whole of `path`, at most `limit` bytes. On failure `error` says why, naming the
// file: "cannot read DIR: is a directory", "cannot read F: No such file or directory",
// "F is larger than the 1048576 bytes an input may have" (an endless device such as
// /dev/zero stops there too).
// `fault` and `system_error` let a command word the message its own way.
struct Input {
  enum class Fault : std::uint8_t { kNone, kOpen, kDirectory, kRead, kTooLarge };
  std::vector<std::uint8_t> bytes;
  std::string error;
  Fault fault = Fault::kNone;
  int system_error = 0;  // errno of a failed open or read
  bool ok() const { return error.empty(); }
  std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
};
Input read_input(const std::filesystem::path& path, std::size_t limit);

// An output file written piece by piece into a temporary file of its own, created
// exclusively under a unique name in the target's folder, and renamed over the
// target by commit(). A target that exists but is not a regular file (a device, a
// folder, a link) is refused. Whatever is not committed is removed.
class Output {
 public:
  explicit Output(std::filesystem::path target);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Empty once the temporary file is open, else why not: "cannot write F: not a
  // regular file", "cannot write F: Permission denied".
  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }

  void write(std::span<const std::uint8_t> bytes);
  void write(std::string_view text);
  // Flushes, closes and renames; false (and error() says why) when any step failed.
  bool commit();

 private:
  void fail(const std::string& reason);
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  std::string error_;
};

// The name of an output made from `path`: its extension replaced by `extension`, in
// lower case when the name's own extension (or the name, without one) is lower case:
// hello.asm -> hello.obj, HELLO.ASM -> HELLO.OBJ, Prog.f -> Prog.obj.
std::filesystem::path with_extension(std::filesystem::path path, std::string_view extension);

// An output's name when none is given: the source's name with `extension`, in the
// current folder (as compilers and linkers do), not in the source's: src/hello.f ->
// hello.obj.
std::filesystem::path default_output(const std::filesystem::path& source, std::string_view extension);

// PREFIX/share/NAME, where this program lies in PREFIX/bin: where a command finds the
// files installed with it, in the build tree as after an install. `argv0` serves when
// the system cannot say where the program is.
std::filesystem::path share_folder(const char* argv0, std::string_view name);

// write_file(path, bytes): an Output written in one piece. Returns the error, or "".
std::string write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
std::string write_file(const std::filesystem::path& path, std::string_view text);

}  // namespace files
