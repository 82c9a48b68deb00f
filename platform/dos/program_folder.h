// Reading a program for guest EXEC from the folder that the model maps as drive C:, with
// the same containment as the file services (folder.h): nothing outside it is reachable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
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

// `guest_path` is resolved against `current`, the current directory's components.
FolderFile read_from_folder(const std::filesystem::path& folder, std::string_view guest_path,
                            std::span<const std::string> current = {});

}  // namespace dos
