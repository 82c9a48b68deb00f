// asm86 [-l] [-o OUT.OBJ] SOURCE.ASM: assembles one source file into an OMF object.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "toolchain/asm86/asm86.h"
#include "toolchain/omf/omf.h"

namespace {

constexpr const char* kUsage =
    "usage: asm86 [-l] [-o OUT.OBJ] SOURCE.ASM\n"
    "Assembles an 8086/8087 source in the Microsoft macro assembler's syntax into an\n"
    "OMF object file.\n"
    "  -o OUT.OBJ  the object file (default: the source's name with .OBJ)\n"
    "  -l          also write a listing, the source's name with .LST\n"
    "  --help      this text\n"
    "Errors are reported as file(line): error: message; then no object is written\n"
    "and the exit status is 1.\n";

std::filesystem::path with_extension(const std::string& source, const char* extension) {
  std::filesystem::path p(source);
  p.replace_extension(extension);
  return p;
}

// Writes through a temporary file so that a failed write leaves no half file behind.
bool write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool want_listing = false;
  std::string output, source;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "-l" || arg == "/l" || arg == "/L") {
      want_listing = true;
    } else if (arg == "-o") {
      if (++i >= argc) {
        std::cerr << "asm86: -o needs a file name\n" << kUsage;
        return 2;
      }
      output = argv[i];
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "asm86: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else if (source.empty()) {
      source = arg;
    } else {
      std::cerr << "asm86: only one source file is assembled at a time\n" << kUsage;
      return 2;
    }
  }
  if (source.empty()) {
    std::cerr << kUsage;
    return 2;
  }

  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::cerr << "asm86: cannot open " << source << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  toolchain::asm86::AssembleResult result = toolchain::asm86::assemble(text.str(), source);

  if (want_listing) {
    std::filesystem::path listing_path = with_extension(source, ".LST");
    std::string listing;
    for (char c : result.listing) {
      if (c == '\n') listing += '\r';
      listing += c;
    }
    if (!write_file(listing_path, listing)) {
      std::cerr << "asm86: cannot write " << listing_path.string() << "\n";
      return 1;
    }
  }
  if (!result.ok()) {
    for (const auto& e : result.errors) std::cerr << e.to_string() << "\n";
    std::cerr << "asm86: " << result.errors.size() << " error"
              << (result.errors.size() == 1 ? "" : "s") << "; no object written\n";
    return 1;
  }
  std::vector<std::uint8_t> object;
  try {
    object = toolchain::omf::write_object(result.module);
  } catch (const toolchain::omf::OmfError& e) {
    std::cerr << source << ": error: " << e.what() << "\n";
    return 1;
  }
  std::filesystem::path object_path =
      output.empty() ? with_extension(source, ".OBJ") : std::filesystem::path(output);
  if (!write_file(object_path, std::string(object.begin(), object.end()))) {
    std::cerr << "asm86: cannot write " << object_path.string() << "\n";
    return 1;
  }
  return 0;
}
