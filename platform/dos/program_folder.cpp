#include "dos/program_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/errors.h"
#include "dos/folder.h"
#include "dos/names.h"

namespace dos {
namespace {

FolderFile refusal(std::uint16_t code, std::string message) {
  FolderFile file;
  file.error = code;
  file.message = std::move(message);
  return file;
}

}  // namespace

FolderFile read_from_folder(const std::filesystem::path& folder, std::string_view guest_path,
                            std::span<const std::string> current) {
  const std::string shown(guest_path);
  const GuestPath path = parse_guest_path(guest_path, current, false);
  if (path.leaves_root) {
    return refusal(error::kAccessDenied, "refused " + shown + ": it leaves the program folder");
  }
  if (guest_path.empty() || (path.error == 0 && path.name.empty())) {
    return refusal(error::kFileNotFound, "no such file: " + shown);
  }
  if (path.error != 0) return refusal(path.error, "no such file: " + shown);
  FolderAnswer opened = Folder(folder, false).open_file(path, false);
  if (!opened) {
    if (!opened.refusal.empty()) {
      return refusal(opened.error, "refused " + shown + ": it leaves the program folder");
    }
    if (opened.error == error::kAccessDenied) return refusal(opened.error, "not a file: " + shown);
    return refusal(opened.error, "no such file: " + shown);
  }
  if (static_cast<std::uintmax_t>(opened.info.st_size) > kMaxProgramFile) {
    return refusal(error::kNotEnoughMemory, "too large to load: " + shown);
  }
  FolderFile file;
  file.bytes.resize(static_cast<std::size_t>(opened.info.st_size));
  std::size_t got = 0;
  while (got < file.bytes.size()) {
    const ssize_t n = ::read(opened.descriptor.get(), file.bytes.data() + got, file.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return refusal(error::kAccessDenied, "cannot read " + shown);
    got += static_cast<std::size_t>(n);
  }
  file.dos_path = path.dos_path();
  return file;
}

}  // namespace dos
