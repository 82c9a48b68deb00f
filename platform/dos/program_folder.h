// The one host folder that a tool may show to guest programs, read-only, so that guest
// EXEC can load programs from it. A guest path names a file inside the folder; the drive
// letter and a leading backslash name the folder itself. Nothing outside it is reachable:
// ".." may not climb above it, and a link that leads out of it is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct FolderFile {
  std::uint16_t error = 0;  // 0, or the MS-DOS error code for the guest
  std::string message;      // why, when error != 0
  std::string dos_path;     // "C:\SUB\CHILD.EXE", upper case
  std::vector<std::uint8_t> bytes;
};

// The largest file handed to a guest: more than conventional memory could ever hold.
inline constexpr std::uintmax_t kMaxProgramFile = 0x100000;

FolderFile read_from_folder(const std::filesystem::path& folder, std::string_view guest_path);

}  // namespace dos
