// Reading the captured 8086 instructions: where they are, and the plain-text fields of
// their compressed files.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace conformance {

namespace fs = std::filesystem;

// The CPU_TEST_DATA_DIR environment variable, or else the build setting.
inline fs::path data_dir() {
  if (const char* env = std::getenv("CPU_TEST_DATA_DIR")) return env;
  return CPU_TEST_DATA_DIR;
}

// The instruction files (XX.txt.gz, XX.R.txt.gz), sorted.
inline std::vector<fs::path> instruction_files(const fs::path& dir) {
  std::vector<fs::path> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().string().ends_with(".txt.gz")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline std::string read_gzip(const fs::path& file) {
  std::string text;
  gzFile in = gzopen(file.string().c_str(), "rb");
  if (!in) return text;
  char buffer[1 << 16];
  int n;
  while ((n = gzread(in, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  gzclose(in);
  return text;
}

inline std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

inline std::vector<std::uint8_t> parse_bytes(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

}  // namespace conformance
