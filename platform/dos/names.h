// Names as MS-DOS sees them: paths on drive C: with either separator, each component in
// 8.3 form and upper case, the device names that exist in every folder, and the wildcard
// match of find first / find next on the 11-character form of a name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// A guest path resolved against the current directory, "." and ".." applied.
struct GuestPath {
  std::uint16_t error = 0;           // 0, or the MS-DOS error code (3, or 5 for ".." above C:\)
  std::vector<std::string> folders;  // from the root, each an upper-case 8.3 name
  std::string name;                  // the last component; empty when the path names a folder
  bool leaves_root = false;          // error 5 because ".." climbed above the root
  // "C:\SUB\NAME.TXT"
  std::string dos_path() const;
};

// The longest path a guest may give, without its terminating zero.
inline constexpr std::size_t kMaxGuestPath = 127;

// Parses `text` (a drive letter C: and a leading separator optional) against `current`,
// the current directory's components. Names longer than 8.3 are cut to 8.3, as MS-DOS
// cuts them; `?` and `*` are accepted in the last component only when `wildcards`.
GuestPath parse_guest_path(std::string_view text, std::span<const std::string> current,
                           bool wildcards);

// The guest's name for a host file name: its upper-case 8.3 form, or nothing when the host
// name has none (too long, several dots, characters MS-DOS does not allow).
std::optional<std::string> guest_name(std::string_view host_name);

// "NAME.EXT" as the 11 characters "NAME    EXT"; a `*` fills the rest of its part with `?`.
std::array<char, 11> fcb_form(std::string_view name);
// `?` in the pattern matches any character, blanks included.
bool matches(const std::array<char, 11>& pattern, const std::array<char, 11>& name);

// The character devices, whose names exist in every folder, whatever the extension.
enum class Device : std::uint8_t { kNone, kConsole, kAux, kPrinter, kNull };
Device device_named(std::string_view name);

}  // namespace dos
