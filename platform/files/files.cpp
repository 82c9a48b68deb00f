#include "files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

namespace files {
namespace {

std::string reason(int error) { return std::strerror(error); }

}  // namespace

std::filesystem::path with_extension(std::filesystem::path path, std::string_view extension) {
  const std::string from = path.has_extension() ? path.extension().string() : path.filename().string();
  const auto lower = [](unsigned char c) { return std::islower(c) != 0; };
  const auto upper = [](unsigned char c) { return std::isupper(c) != 0; };
  std::string wanted(extension);
  if (std::any_of(from.begin(), from.end(), lower) && std::none_of(from.begin(), from.end(), upper)) {
    for (char& c : wanted) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return path.replace_extension(wanted);
}

std::filesystem::path share_folder(const char* argv0, std::string_view name) {
  std::error_code ec;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) program = std::filesystem::absolute(argv0, ec);
  return program.parent_path().parent_path() / "share" / name;
}

std::filesystem::path default_output(const std::filesystem::path& source, std::string_view extension) {
  return with_extension(source.filename(), extension);
}

Input read_input(const std::filesystem::path& path, std::size_t limit) {
  Input input;
  const std::string name = path.string();
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    input.fault = Input::Fault::kOpen;
    input.system_error = errno;
    input.error = "cannot read " + name + ": " + reason(errno);
    return input;
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    input.fault = Input::Fault::kDirectory;
    input.error = "cannot read " + name + ": is a directory";
    return input;
  }
  if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) <= limit) {
    input.bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      input.fault = Input::Fault::kRead;
      input.system_error = errno;
      input.error = "cannot read " + name + ": " + reason(errno);
      break;
    }
    if (got == 0) break;
    if (input.bytes.size() + static_cast<std::size_t>(got) > limit) {
      input.fault = Input::Fault::kTooLarge;
      input.error = name + " is larger than the " + std::to_string(limit) +
                    " bytes an input may have";
      break;
    }
    input.bytes.insert(input.bytes.end(), chunk, chunk + got);
  }
  ::close(fd);
  if (!input.ok()) input.bytes.clear();
  return input;
}

Output::Output(std::filesystem::path target) : target_(std::move(target)) {
  const std::string name = target_.string();
  struct stat info {};
  if (::lstat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    error_ = "cannot write " + name + ": not a regular file";
    return;
  }
  std::filesystem::path folder = target_.parent_path();
  if (folder.empty()) folder = ".";
  std::string leaf = target_.filename().string();
  leaf.insert(0, 1, '.');
  leaf.append(".XXXXXX");
  std::string pattern = (folder / leaf).string();
  fd_ = ::mkstemp(pattern.data());  // O_CREAT | O_EXCL under a name nobody holds
  if (fd_ < 0) {
    error_ = "cannot write " + name + ": " + reason(errno);
    return;
  }
  temporary_ = pattern;
  // The permissions a newly created file would have had, not mkstemp's 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
}

Output::~Output() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void Output::fail(const std::string& why) {
  if (error_.empty()) error_ = "cannot write " + target_.string() + ": " + why;
}

void Output::write(std::span<const std::uint8_t> bytes) {
  while (ok() && !bytes.empty()) {
    const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      fail(reason(errno));
      return;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
}

void Output::write(std::string_view text) {
  write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                      text.size()));
}

bool Output::commit() {
  if (!ok()) return false;
  if (::close(fd_) != 0) fail(reason(errno));
  fd_ = -1;
  if (!ok()) return false;
  // The target may have been replaced by something else since it was checked.
  struct stat info {};
  if (::lstat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    fail("not a regular file");
    return false;
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    fail(reason(errno));
    return false;
  }
  temporary_.clear();
  return true;
}

std::string write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  Output output(path);
  output.write(bytes);
  output.commit();
  return output.error();
}

std::string write_file(const std::filesystem::path& path, std::string_view text) {
  Output output(path);
  output.write(text);
  output.commit();
  return output.error();
}

}  // namespace files
