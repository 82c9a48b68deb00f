// link86 command line: link86 [-o FILE.EXE] [/MAP | -m] OBJ...
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "files/files.h"
#include "format/text.h"
#include "toolchain/link86/link86.h"
#include "toolchain/omf/omf.h"

namespace {

using format::upper;

constexpr const char* kUsage =
    "usage: link86 [options] OBJ...\n"
    "Links OMF object files into an MS-DOS executable.\n"
    "\n"
    "  -o FILE      output file (default: the first object's name with .EXE, .exe\n"
    "               when its extension is lower case, in the current folder);\n"
    "               a name ending in .COM makes a COM program (entry at 0000:0100H,\n"
    "               no segment relocations)\n"
    "  -m, /MAP     also write a map file next to the output (.MAP): segments,\n"
    "               groups, publics by name and by address, the entry point\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "\n"
    "Segments of the same name and class are combined (PUBLIC, STACK: end to end;\n"
    "COMMON: overlaid; PRIVATE: never) and placed by class in order of first\n"
    "appearance. Communal variables (COMDEF) that no module defines get room: near\n"
    "ones in segment c_common of DGROUP, far ones in FAR_BSS segments. Names compare\n"
    "case-insensitively. On any error nothing is written.\n";

// Far more than any 16-bit object module holds.
constexpr std::size_t kObjectLimit = 16 << 20;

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
    if (arg == "--version") {
      std::cout << "link86 1.0\n";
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
      output.empty() ? files::default_output(objects.front(), ".EXE") : std::filesystem::path(output);

  bool failed = false;
  std::vector<toolchain::link86::LinkInput> inputs;
  for (const std::string& name : objects) {
    const files::Input input = files::read_input(name, kObjectLimit);
    if (!input.ok()) {
      std::cerr << "link86: error: " << input.error << '\n';
      failed = true;
      continue;
    }
    try {
      inputs.push_back({name, toolchain::omf::read_object(input.bytes, name)});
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

  // Both files are complete before either replaces an old one.
  files::Output program(output_path);
  program.write(result.file);
  std::optional<files::Output> map_file;
  if (map) {
    map_file.emplace(files::with_extension(output_path, ".MAP"));
    map_file->write(with_crlf(result.map));
  }
  for (const files::Output* file : {&program, map_file ? &*map_file : nullptr}) {
    if (file != nullptr && !file->ok()) {
      std::cerr << "link86: error: " << file->error() << '\n';
      return 1;
    }
  }
  if (!program.commit() || (map_file && !map_file->commit())) {
    std::cerr << "link86: error: " << (program.ok() ? map_file->error() : program.error()) << '\n';
    return 1;
  }
  return 0;
}
