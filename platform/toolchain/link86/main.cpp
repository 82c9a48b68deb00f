// link86 command line: link86 [-o FILE.EXE] [/MAP | -m] OBJ...
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "format/text.h"
#include "toolchain/link86/link86.h"
#include "toolchain/omf/omf.h"

namespace {

using format::upper;

constexpr const char* kUsage =
    "usage: link86 [options] OBJ...\n"
    "Links OMF object files into an MS-DOS executable.\n"
    "\n"
    "  -o FILE      output file (default: the first object's name with .EXE);\n"
    "               a name ending in .COM makes a COM program (entry at 0000:0100H,\n"
    "               no segment relocations)\n"
    "  -m, /MAP     also write a map file next to the output (.MAP): segments,\n"
    "               groups, publics by name and by address, the entry point\n"
    "  -h, --help   this text\n"
    "\n"
    "Segments of the same name and class are combined (PUBLIC, STACK: end to end;\n"
    "COMMON: overlaid; PRIVATE: never) and placed by class in order of first\n"
    "appearance. Names compare case-insensitively. On any error nothing is written.\n";

// Writes through a temporary file, so a failed write leaves no half file behind.
bool write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) ||
        !out.flush()) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

std::string with_crlf(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> objects;
  std::string output;
  bool map = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "-m" || upper(arg) == "/MAP") {
      map = true;
    } else if (arg == "-o") {
      if (i + 1 == argc) {
        std::cerr << "link86: -o needs a file name\n" << kUsage;
        return 2;
      }
      output = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::cerr << "link86: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else {
      objects.push_back(arg);
    }
  }
  if (objects.empty()) {
    std::cerr << "link86: no object files\n" << kUsage;
    return 2;
  }
  std::filesystem::path output_path =
      output.empty() ? std::filesystem::path(objects.front()).replace_extension(".EXE")
                     : std::filesystem::path(output);

  bool failed = false;
  std::vector<toolchain::link86::LinkInput> inputs;
  for (const std::string& name : objects) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
      std::cerr << name << ": error: cannot open\n";
      failed = true;
      continue;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    try {
      inputs.push_back({name, toolchain::omf::read_object(bytes, name)});
    } catch (const toolchain::omf::OmfError& error) {
      std::cerr << error.file() << ": error: " << error.message() << '\n';
      failed = true;
    }
  }
  if (failed) return 1;

  toolchain::link86::LinkOptions options;
  options.map = map;
  options.format = upper(output_path.extension().string()) == ".COM"
                       ? toolchain::link86::OutputFormat::kCom
                       : toolchain::link86::OutputFormat::kExe;
  const toolchain::link86::LinkResult result = toolchain::link86::link(inputs, options);
  for (const std::string& warning : result.warnings) std::cerr << warning << '\n';
  for (const std::string& error : result.errors) std::cerr << error << '\n';
  if (!result.ok()) return 1;

  if (!write_file(output_path, std::string(result.file.begin(), result.file.end()))) {
    std::cerr << output_path.string() << ": error: cannot write\n";
    return 1;
  }
  if (map) {
    std::filesystem::path map_path = output_path;
    map_path.replace_extension(".MAP");
    if (!write_file(map_path, with_crlf(result.map))) {
      std::cerr << map_path.string() << ": error: cannot write\n";
      std::error_code ignored;
      std::filesystem::remove(output_path, ignored);
      return 1;
    }
  }
  return 0;
}
