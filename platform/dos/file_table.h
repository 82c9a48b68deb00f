// The system file table: every open file and device, shared by the handles that lead to
// it from the programs' handle tables (in each PSP). As after booting with FILES=20, it
// has 20 entries, of which the first three are AUX, CON and PRN for the standard handles
// 0 to 4; they stay open. A file entry is closed when its last handle is.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "dos/folder.h"
#include "dos/names.h"

namespace dos {

// The open mode byte of INT 21h 3Dh.
namespace open_mode {
inline constexpr std::uint8_t kRead = 0, kWrite = 1, kReadWrite = 2;
inline constexpr std::uint8_t kAccessMask = 0x07;
inline constexpr std::uint8_t kSharingShift = 4;
inline constexpr std::uint8_t kCompatible = 0, kDenyAll = 1, kDenyWrite = 2, kDenyRead = 3,
                              kDenyNone = 4;
inline constexpr std::uint8_t kPrivate = 0x80;  // not inherited by child programs
}  // namespace open_mode

struct OpenFile {
  Device device = Device::kNone;  // kNone: a file of the folder
  Descriptor file;
  std::uint8_t mode = open_mode::kReadWrite;
  std::uint32_t position = 0;
  dev_t host_device = 0;  // which host file, for the sharing modes
  ino_t host_inode = 0;
  std::string dos_path;
  std::uint16_t references = 0;

  std::uint8_t access() const { return mode & open_mode::kAccessMask; }
  bool readable() const { return access() != open_mode::kWrite; }
  bool writable() const { return access() != open_mode::kRead; }
};

class FileTable {
 public:
  static constexpr std::size_t kEntries = 20;
  static constexpr std::uint8_t kAux = 0, kConsole = 1, kPrinter = 2;

  FileTable();

  // A new entry with one reference; empty when all are in use.
  std::optional<std::uint8_t> add(OpenFile file);
  bool in_use(std::uint8_t index) const;
  OpenFile& at(std::uint8_t index) { return entries_[index]; }
  void retain(std::uint8_t index);
  void release(std::uint8_t index);
  // Whether an open entry of the same host file excludes opening it with `mode`, or would
  // be excluded by it, under the sharing modes.
  bool conflicts(dev_t host_device, ino_t host_inode, std::uint8_t mode) const;

 private:
  std::array<OpenFile, kEntries> entries_;
};

}  // namespace dos
