#include "dos/names.h"

#include <algorithm>
#include <cctype>

#include "dos/errors.h"
#include "format/text.h"

namespace dos {
namespace {

using format::upper;

bool allowed(unsigned char c) {
  if (std::isalnum(c)) return c < 0x80;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// One component in upper-case 8.3 form, cut to 8 and 3 when `cut`; empty when invalid.
std::string component(std::string_view text, bool cut, bool wildcards) {
  const std::size_t dot = text.find('.');
  std::string_view base = text.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  if (base.empty() || extension.find('.') != std::string_view::npos) return {};
  if (!cut && (base.size() > 8 || extension.size() > 3)) return {};
  base = base.substr(0, 8);
  extension = extension.substr(0, 3);
  for (const std::string_view part : {base, extension}) {
    for (const char c : part) {
      const bool wild = c == '?' || c == '*';
      if (!(allowed(static_cast<unsigned char>(c)) || (wildcards && wild))) return {};
    }
  }
  std::string result = upper(base);
  if (!extension.empty()) {
    result += '.';
    result += upper(extension);
  }
  return result;
}

}  // namespace

std::string GuestPath::dos_path() const {
  std::string path = "C:";
  for (const std::string& folder : folders) {
    path += '\\';
    path += folder;
  }
  if (!name.empty() || folders.empty()) {
    path += '\\';
    path += name;
  }
  return path;
}

GuestPath parse_guest_path(std::string_view text, std::span<const std::string> current,
                           bool wildcards) {
  GuestPath path;
  auto fail = [&](std::uint16_t code) {
    path.error = code;
    path.folders.clear();
    path.name.clear();
    return path;
  };
  if (text.empty() || text.size() > kMaxGuestPath) return fail(error::kPathNotFound);
  if (text.size() >= 2 && text[1] == ':') {
    if (std::toupper(static_cast<unsigned char>(text[0])) != 'C') return fail(error::kPathNotFound);
    text.remove_prefix(2);
  }
  std::vector<std::string> parts;
  if (text.empty() || (text[0] != '\\' && text[0] != '/')) {
    parts.assign(current.begin(), current.end());
  }
  std::vector<std::string_view> pieces;
  while (!text.empty()) {
    const std::size_t cut = text.find_first_of("\\/");
    pieces.push_back(text.substr(0, cut));
    text = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i];
    const bool last = i + 1 == pieces.size();
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (parts.empty()) {
        fail(error::kAccessDenied);
        path.leaves_root = true;
        return path;
      }
      parts.pop_back();
      continue;
    }
    std::string name = component(piece, true, wildcards && last);
    if (name.empty()) return fail(error::kPathNotFound);
    parts.push_back(std::move(name));
  }
  // A path that ends in a separator, ".", or ".." names a folder.
  const bool names_folder = pieces.empty() || pieces.back().empty() || pieces.back() == "." ||
                            pieces.back() == "..";
  if (!names_folder && !parts.empty()) {
    path.name = std::move(parts.back());
    parts.pop_back();
  }
  path.folders = std::move(parts);
  return path;
}

std::optional<std::string> guest_name(std::string_view host_name) {
  if (host_name == "." || host_name == "..") return std::nullopt;
  std::string name = component(host_name, false, false);
  if (name.empty()) return std::nullopt;
  return name;
}

std::array<char, 11> fcb_form(std::string_view name) {
  std::array<char, 11> form;
  form.fill(' ');
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  auto fill = [&](std::string_view part, std::size_t from, std::size_t width) {
    for (std::size_t i = 0; i < width && i < part.size(); ++i) {
      if (part[i] == '*') {
        std::fill(form.begin() + static_cast<std::ptrdiff_t>(from + i),
                  form.begin() + static_cast<std::ptrdiff_t>(from + width), '?');
        return;
      }
      form[from + i] = part[i];
    }
  };
  fill(base, 0, 8);
  fill(extension, 8, 3);
  return form;
}

bool matches(const std::array<char, 11>& pattern, const std::array<char, 11>& name) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

Device device_named(std::string_view name) {
  const std::string base = upper(name.substr(0, name.find('.')));
  if (base == "CON") return Device::kConsole;
  if (base == "NUL") return Device::kNull;
  if (base == "AUX" || base == "COM1" || base == "COM2" || base == "COM3" || base == "COM4") {
    return Device::kAux;
  }
  if (base == "PRN" || base == "LPT1" || base == "LPT2" || base == "LPT3") return Device::kPrinter;
  return Device::kNone;
}

}  // namespace dos
