#include "dos/program_folder.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <system_error>

#include "dos/errors.h"
#include "format/text.h"

namespace dos {
namespace {

namespace fs = std::filesystem;

using format::upper;

FolderFile refusal(std::uint16_t code, std::string message) {
  FolderFile file;
  file.error = code;
  file.message = std::move(message);
  return file;
}

// The entry of `directory` whose name matches `component` without regard to case, as
// the FAT file system matches names.
std::optional<fs::path> find_entry(const fs::path& directory, std::string_view component) {
  std::error_code failure;
  const std::string wanted = upper(component);
  for (fs::directory_iterator it(directory, failure), end; !failure && it != end;
       it.increment(failure)) {
    if (upper(it->path().filename().string()) == wanted) return it->path();
  }
  return std::nullopt;
}

bool is_inside(const fs::path& root, const fs::path& candidate) {
  const auto mismatch = std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end());
  return mismatch.first == root.end();
}

}  // namespace

FolderFile read_from_folder(const fs::path& folder, std::string_view guest_path) {
  const std::string shown(guest_path);
  std::string_view rest = guest_path;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    rest.remove_prefix(2);
  }
  // Split at either separator; "." stays, ".." goes back one level inside the folder.
  std::vector<std::string> parts;
  while (!rest.empty()) {
    const std::size_t cut = rest.find_first_of("\\/");
    const std::string_view part = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) {
        return refusal(error::kAccessDenied, "refused " + shown + ": it leaves the program folder");
      }
      parts.pop_back();
      continue;
    }
    if (part.find_first_of(":*?<>|\"") != std::string_view::npos) {
      return refusal(error::kPathNotFound, "no such file: " + shown);
    }
    parts.emplace_back(part);
  }
  if (parts.empty()) return refusal(error::kFileNotFound, "no such file: " + shown);

  std::error_code failure;
  const fs::path root = fs::canonical(folder, failure);
  if (failure) return refusal(error::kPathNotFound, "program folder is not readable");
  fs::path here = root;
  std::string dos_path = "C:";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto entry = find_entry(here, parts[i]);
    if (!entry) {
      const bool last = i + 1 == parts.size();
      return refusal(last ? error::kFileNotFound : error::kPathNotFound, "no such file: " + shown);
    }
    here = *entry;
    dos_path += '\\';
    dos_path += upper(parts[i]);
  }
  const fs::path real = fs::canonical(here, failure);
  if (failure || !is_inside(root, real)) {
    return refusal(error::kAccessDenied, "refused " + shown + ": it leaves the program folder");
  }
  if (!fs::is_regular_file(real, failure)) {
    return refusal(error::kAccessDenied, "not a file: " + shown);
  }
  const std::uintmax_t size = fs::file_size(real, failure);
  if (failure || size > kMaxProgramFile) {
    return refusal(error::kNotEnoughMemory, "too large to load: " + shown);
  }
  std::ifstream stream(real, std::ios::binary);
  FolderFile file;
  file.bytes.resize(static_cast<std::size_t>(size));
  if (!stream.read(reinterpret_cast<char*>(file.bytes.data()),
                   static_cast<std::streamsize>(file.bytes.size()))) {
    return refusal(error::kAccessDenied, "cannot read " + shown);
  }
  file.dos_path = std::move(dos_path);
  return file;
}

}  // namespace dos
