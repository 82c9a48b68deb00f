// The few text forms that every tool's messages, listings and maps share.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace format {

// Names compare without regard to case on MS-DOS and in the object format. Only the
// letters a-z change, whatever the host's locale.
inline void upper_in_place(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
}

inline std::string upper(std::string_view text) {
  std::string out(text);
  upper_in_place(out);
  return out;
}

// Upper-case hexadecimal digits, zero-padded to `digits`, then `suffix`:
// hex(0x4A, 4, "h") == "004Ah". Wider values keep all their digits.
inline std::string hex(std::uint32_t value, int digits = 4, std::string_view suffix = {}) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  if (out.size() < static_cast<std::size_t>(digits)) {
    out.insert(0, static_cast<std::size_t>(digits) - out.size(), '0');
  }
  out += suffix;
  return out;
}

// `text` as a message may show it: control bytes and bytes above 7Eh as \xNN, so
// that a NUL, an escape sequence or a stray byte of a binary file cannot reach the
// terminal raw.
inline std::string visible(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) {
      out += "\\x" + hex(byte, 2);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace format
