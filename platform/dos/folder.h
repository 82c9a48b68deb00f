// The host folder that the model shows to guest programs as drive C:, read-only unless a
// tool maps it for writing. Every access walks the guest path one folder at a time from a
// descriptor of the folder itself, so that no name leads out of it: a file or folder
// reached through a link is used only where the link's target lies inside the folder,
// nothing that changes the folder goes through a link at the last step, and new files are
// created exclusively, so that a planted link or a file's second name outside the folder
// is never written through. Only host names with an 8.3 form are visible.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/names.h"

namespace dos {

// A host file descriptor, closed with its owner.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release();
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// What a folder operation gives back: an MS-DOS error code, and for a refusal that keeps
// the guest inside the folder or off a read-only folder, a line for the diagnostics.
struct FolderAnswer {
  std::uint16_t error = 0;
  std::string refusal;
  Descriptor descriptor;  // open_file, create_file
  struct stat info {};    // open_file, create_file, attributes
  explicit operator bool() const { return error == 0; }
};

// One entry of a guest folder.
struct FolderEntry {
  std::string host_name;
  std::string guest_name;  // upper-case 8.3
  struct stat info {};     // of the target, for a link that stays inside
};

class Folder {
 public:
  Folder(std::filesystem::path root, bool writable);
  bool writable() const { return writable_; }

  // The folder `folders` (components from the root) as a descriptor.
  FolderAnswer open_folder(std::span<const std::string> folders) const;
  // The entries with an 8.3 name, links that lead out left out, sorted by guest name.
  std::vector<FolderEntry> list(std::span<const std::string> folders, std::uint16_t& error) const;

  // An existing regular file, for reading, or for writing too.
  FolderAnswer open_file(const GuestPath& path, bool write) const;
  // A file emptied or made: an existing one is emptied unless `must_be_new`.
  FolderAnswer create_file(const GuestPath& path, bool must_be_new) const;
  FolderAnswer remove_file(const GuestPath& path) const;
  FolderAnswer make_folder(const GuestPath& path) const;
  FolderAnswer remove_folder(const GuestPath& path) const;
  FolderAnswer rename(const GuestPath& from, const GuestPath& to) const;
  // `info` of a file or folder (a link that stays inside is followed).
  FolderAnswer attributes(const GuestPath& path) const;
  // Read-only on or off; the other attributes have no place on the host and are kept nowhere.
  FolderAnswer set_read_only(const GuestPath& path, bool read_only) const;

 private:
  FolderAnswer refuse_write(const GuestPath& path) const;
  // The folder of `path` and, in it, the entry named `path.name` if there is one.
  FolderAnswer find(const GuestPath& path, std::optional<FolderEntry>& entry) const;
  bool inside(int fd) const;

  std::filesystem::path root_;
  bool writable_;
};

}  // namespace dos
