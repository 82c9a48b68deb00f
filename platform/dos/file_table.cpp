#include "dos/file_table.h"

namespace dos {
namespace {

constexpr std::uint16_t kStandard = 0xFFFF;  // references of the standard devices: never closed

struct Denies {
  bool read, write;
};

Denies denies(std::uint8_t mode) {
  const std::uint8_t sharing = (mode >> open_mode::kSharingShift) & 7;
  return {.read = sharing == open_mode::kDenyAll || sharing == open_mode::kDenyRead,
          .write = sharing == open_mode::kDenyAll || sharing == open_mode::kDenyWrite};
}

// Whether `holder`'s sharing mode excludes an open for `mode`'s access.
bool excludes(std::uint8_t holder, std::uint8_t mode) {
  const Denies d = denies(holder);
  const std::uint8_t access = mode & open_mode::kAccessMask;
  return (d.read && access != open_mode::kWrite) || (d.write && access != open_mode::kRead);
}

}  // namespace

FileTable::FileTable() {
  const std::pair<std::uint8_t, Device> standard[] = {
      {kAux, Device::kAux}, {kConsole, Device::kConsole}, {kPrinter, Device::kPrinter}};
  for (const auto& [index, device] : standard) {
    entries_[index].device = device;
    entries_[index].dos_path = index == kConsole ? "CON" : index == kAux ? "AUX" : "PRN";
    entries_[index].references = kStandard;
  }
}

std::optional<std::uint8_t> FileTable::add(OpenFile file) {
  for (std::uint8_t i = 0; i < kEntries; ++i) {
    if (entries_[i].references != 0) continue;
    entries_[i] = std::move(file);
    entries_[i].references = 1;
    return i;
  }
  return std::nullopt;
}

bool FileTable::in_use(std::uint8_t index) const {
  return index < kEntries && entries_[index].references != 0;
}

void FileTable::retain(std::uint8_t index) {
  if (in_use(index) && entries_[index].references != kStandard) ++entries_[index].references;
}

void FileTable::release(std::uint8_t index) {
  if (!in_use(index) || entries_[index].references == kStandard) return;
  if (--entries_[index].references == 0) entries_[index] = OpenFile{};
}

bool FileTable::conflicts(dev_t host_device, ino_t host_inode, std::uint8_t mode) const {
  for (const OpenFile& open : entries_) {
    if (open.references == 0 || open.device != Device::kNone) continue;
    if (open.host_device != host_device || open.host_inode != host_inode) continue;
    if (excludes(open.mode, mode) || excludes(mode, open.mode)) return true;
  }
  return false;
}

}  // namespace dos
