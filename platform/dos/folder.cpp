#include "dos/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "dos/errors.h"

namespace dos {
namespace {

namespace fs = std::filesystem;

constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

FolderAnswer failure(std::uint16_t code, std::string refusal = {}) {
  FolderAnswer answer;
  answer.error = code;
  answer.refusal = std::move(refusal);
  return answer;
}

FolderAnswer leads_out(const GuestPath& path) {
  return failure(error::kAccessDenied, "refused " + path.dos_path() + ": it leads out of the folder");
}

// The path the kernel gives for an open descriptor: where the file really is.
std::optional<std::string> real_path(int fd) {
  std::error_code ignored;
  const fs::path link = "/proc/self/fd/" + std::to_string(fd);
  fs::path target = fs::read_symlink(link, ignored);
  if (ignored) return std::nullopt;
  return target.string();
}

// The entry `name` of the open folder `dir`, if its guest name is `wanted`.
std::optional<FolderEntry> entry_at(int dir, const std::string& name, std::string_view wanted) {
  const std::optional<std::string> guest = guest_name(name);
  if (!guest || *guest != wanted) return std::nullopt;
  FolderEntry entry;
  if (::fstatat(dir, name.c_str(), &entry.info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  entry.host_name = name;
  entry.guest_name = *guest;
  return entry;
}

// Every name in the open folder `dir`, in host order.
std::vector<std::string> host_names(int dir) {
  std::vector<std::string> names;
  const int copy = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return names;
  DIR* stream = ::fdopendir(copy);
  if (stream == nullptr) {
    ::close(copy);
    return names;
  }
  while (const dirent* item = ::readdir(stream)) names.emplace_back(item->d_name);
  ::closedir(stream);
  return names;
}

}  // namespace

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

int Descriptor::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

Folder::Folder(fs::path root, bool writable) : root_(std::move(root)), writable_(writable) {}

bool Folder::inside(int fd) const {
  std::error_code failed;
  const fs::path root = fs::canonical(root_, failed);
  const std::optional<std::string> real = real_path(fd);
  if (failed || !real) return false;
  const std::string base = root.string();
  return *real == base || real->starts_with(base == "/" ? base : base + "/");
}

namespace {

// The entry of the open folder `dir` whose guest name is `name`: the name as given and in
// lower case first, then every entry in name order.
std::optional<FolderEntry> lookup(int dir, const std::string& name) {
  if (auto entry = entry_at(dir, name, name)) return entry;
  if (auto entry = entry_at(dir, lower(name), name)) return entry;
  std::vector<std::string> names = host_names(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& host : names) {
    if (auto entry = entry_at(dir, host, name)) return entry;
  }
  return std::nullopt;
}

}  // namespace

FolderAnswer Folder::open_folder(std::span<const std::string> folders) const {
  Descriptor dir(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return failure(error::kPathNotFound, "the folder " + root_.string() + " cannot be read");
  for (const std::string& folder : folders) {
    const std::optional<FolderEntry> entry = lookup(dir.get(), folder);
    if (!entry) return failure(error::kPathNotFound);
    const bool link = S_ISLNK(entry->info.st_mode);
    // What was no link when looked at is opened as no link, so a link put there meanwhile
    // is not followed unchecked.
    Descriptor next(::openat(dir.get(), entry->host_name.c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link ? 0 : O_NOFOLLOW)));
    if (!next) return failure(link ? error::kAccessDenied : error::kPathNotFound);
    if (link && !inside(next.get())) {
      GuestPath shown;
      shown.folders.assign(folders.begin(), folders.end());
      return leads_out(shown);
    }
    dir = std::move(next);
  }
  FolderAnswer answer;
  answer.descriptor = std::move(dir);
  return answer;
}

std::vector<FolderEntry> Folder::list(std::span<const std::string> folders,
                                      std::uint16_t& error) const {
  std::vector<FolderEntry> entries;
  FolderAnswer dir = open_folder(folders);
  error = dir.error;
  if (!dir) return entries;
  for (const std::string& host : host_names(dir.descriptor.get())) {
    const std::optional<std::string> guest = guest_name(host);
    if (!guest) continue;
    std::optional<FolderEntry> entry = entry_at(dir.descriptor.get(), host, *guest);
    if (!entry) continue;
    if (S_ISLNK(entry->info.st_mode)) {
      Descriptor target(::openat(dir.descriptor.get(), host.c_str(), O_PATH | O_CLOEXEC));
      if (!target || !inside(target.get()) || ::fstat(target.get(), &entry->info) != 0) continue;
    }
    entries.push_back(std::move(*entry));
  }
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    return a.guest_name != b.guest_name ? a.guest_name < b.guest_name : a.host_name < b.host_name;
  });
  // Two host names with one guest name: the first is the one the guest sees.
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const FolderEntry& a, const FolderEntry& b) {
                              return a.guest_name == b.guest_name;
                            }),
                entries.end());
  return entries;
}

FolderAnswer Folder::find(const GuestPath& path, std::optional<FolderEntry>& entry) const {
  FolderAnswer dir = open_folder(path.folders);
  if (dir && !path.name.empty()) entry = lookup(dir.descriptor.get(), path.name);
  return dir;
}

FolderAnswer Folder::refuse_write(const GuestPath& path) const {
  return failure(error::kAccessDenied,
                 "refused to change " + path.dos_path() + ": the folder is mapped read-only");
}

FolderAnswer Folder::open_file(const GuestPath& path, bool write) const {
  if (write && !writable_) return refuse_write(path);
  std::optional<FolderEntry> entry;
  FolderAnswer dir = find(path, entry);
  if (!dir) return dir;
  if (!entry) return failure(error::kFileNotFound);
  const bool link = S_ISLNK(entry->info.st_mode);
  // Writing never goes through a link; reading follows one that stays inside.
  if (link && write) return failure(error::kAccessDenied, "refused to write " + path.dos_path() + ": it is a link");
  const int flags = write  ? O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK
                    : link ? kReadFlags
                           : kReadFlags | O_NOFOLLOW;
  FolderAnswer answer;
  answer.descriptor = Descriptor(::openat(dir.descriptor.get(), entry->host_name.c_str(), flags));
  if (!answer.descriptor) {
    if (link && errno == ENOENT) return leads_out(path);
    return failure(error::kAccessDenied);
  }
  if (link && !inside(answer.descriptor.get())) return leads_out(path);
  if (::fstat(answer.descriptor.get(), &answer.info) != 0 || !S_ISREG(answer.info.st_mode)) {
    return failure(error::kAccessDenied);
  }
  // The read-only attribute is the owner's missing write permission, whoever runs this.
  if (write && (answer.info.st_mode & S_IWUSR) == 0) return failure(error::kAccessDenied);
  // A file with another name may be a file outside the folder under a name inside it.
  if (write && answer.info.st_nlink > 1) {
    return failure(error::kAccessDenied,
                   "refused to write " + path.dos_path() + ": the file has other names on the host");
  }
  const int status = ::fcntl(answer.descriptor.get(), F_GETFL);
  if (status >= 0) ::fcntl(answer.descriptor.get(), F_SETFL, status & ~O_NONBLOCK);
  return answer;
}

FolderAnswer Folder::create_file(const GuestPath& path, bool must_be_new) const {
  if (!writable_) return refuse_write(path);
  if (path.name.empty()) return failure(error::kPathNotFound);
  std::optional<FolderEntry> entry;
  FolderAnswer dir = find(path, entry);
  if (!dir) return dir;
  if (entry) {
    if (must_be_new) return failure(error::kFileExists);
    FolderAnswer answer = open_file(path, true);
    if (answer && ::ftruncate(answer.descriptor.get(), 0) != 0) return failure(error::kAccessDenied);
    return answer;
  }
  // Exclusive creation: whatever appeared under this name meanwhile is not opened.
  FolderAnswer answer;
  answer.descriptor = Descriptor(::openat(dir.descriptor.get(), path.name.c_str(),
                                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!answer.descriptor || ::fstat(answer.descriptor.get(), &answer.info) != 0) {
    return failure(error::kAccessDenied);
  }
  return answer;
}

FolderAnswer Folder::remove_file(const GuestPath& path) const {
  if (!writable_) return refuse_write(path);
  std::optional<FolderEntry> entry;
  FolderAnswer dir = find(path, entry);
  if (!dir) return dir;
  if (!entry) return failure(error::kFileNotFound);
  // A read-only file is not deleted, as MS-DOS keeps it.
  if (!S_ISREG(entry->info.st_mode) || (entry->info.st_mode & S_IWUSR) == 0) {
    return failure(error::kAccessDenied);
  }
  if (::unlinkat(dir.descriptor.get(), entry->host_name.c_str(), 0) != 0) {
    return failure(error::kAccessDenied);
  }
  return {};
}

FolderAnswer Folder::make_folder(const GuestPath& path) const {
  if (!writable_) return refuse_write(path);
  if (path.name.empty()) return failure(error::kAccessDenied);
  std::optional<FolderEntry> entry;
  FolderAnswer dir = find(path, entry);
  if (!dir) return dir;
  if (entry || ::mkdirat(dir.descriptor.get(), path.name.c_str(), 0777) != 0) {
    return failure(error::kAccessDenied);
  }
  return {};
}

FolderAnswer Folder::remove_folder(const GuestPath& path) const {
  if (!writable_) return refuse_write(path);
  std::optional<FolderEntry> entry;
  FolderAnswer dir = find(path, entry);
  if (!dir) return dir;
  if (!entry || !S_ISDIR(entry->info.st_mode)) return failure(error::kPathNotFound);
  if (::unlinkat(dir.descriptor.get(), entry->host_name.c_str(), AT_REMOVEDIR) != 0) {
    return failure(error::kAccessDenied);
  }
  return {};
}

FolderAnswer Folder::rename(const GuestPath& from, const GuestPath& to) const {
  if (!writable_) return refuse_write(from);
  std::optional<FolderEntry> entry;
  FolderAnswer from_dir = find(from, entry);
  if (!from_dir) return from_dir;
  if (!entry) return failure(error::kFileNotFound);
  if (S_ISLNK(entry->info.st_mode)) return failure(error::kAccessDenied);
  if (to.name.empty()) return failure(error::kPathNotFound);
  std::optional<FolderEntry> existing;
  FolderAnswer to_dir = find(to, existing);
  if (!to_dir) return to_dir;
  if (existing) return failure(error::kAccessDenied);
  // Never over an existing name, even one that appeared meanwhile.
  if (::renameat2(from_dir.descriptor.get(), entry->host_name.c_str(), to_dir.descriptor.get(),
                  to.name.c_str(), RENAME_NOREPLACE) != 0) {
    return failure(error::kAccessDenied);
  }
  return {};
}

FolderAnswer Folder::attributes(const GuestPath& path) const {
  if (path.name.empty()) return failure(error::kFileNotFound);
  std::optional<FolderEntry> entry;
  FolderAnswer dir = find(path, entry);
  if (!dir) return dir;
  if (!entry) return failure(error::kFileNotFound);
  FolderAnswer answer;
  answer.info = entry->info;
  if (S_ISLNK(entry->info.st_mode)) {
    Descriptor target(::openat(dir.descriptor.get(), entry->host_name.c_str(), O_PATH | O_CLOEXEC));
    if (!target || !inside(target.get())) return leads_out(path);
    if (::fstat(target.get(), &answer.info) != 0) return failure(error::kAccessDenied);
  }
  return answer;
}

FolderAnswer Folder::set_read_only(const GuestPath& path, bool read_only) const {
  if (!writable_) return refuse_write(path);
  std::optional<FolderEntry> entry;
  FolderAnswer dir = find(path, entry);
  if (!dir) return dir;
  if (!entry) return failure(error::kFileNotFound);
  if (S_ISLNK(entry->info.st_mode)) return failure(error::kAccessDenied);
  const Descriptor file(::openat(dir.descriptor.get(), entry->host_name.c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat info {};
  if (!file || ::fstat(file.get(), &info) != 0) return failure(error::kAccessDenied);
  const mode_t mode = read_only ? info.st_mode & ~mode_t{0222} : info.st_mode | S_IWUSR;
  if (::fchmod(file.get(), mode & 07777) != 0) return failure(error::kAccessDenied);
  return {};
}

}  // namespace dos
