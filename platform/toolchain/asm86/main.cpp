// asm86 [-l] [-W0|-W1|-W2] [-I DIR]... [-o OUT.OBJ] SOURCE.ASM: assembles one source file into an OMF object.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <string>
#include <vector>

#include "files/files.h"
#include "toolchain/asm86/asm86.h"
#include "toolchain/omf/omf.h"

namespace {

// Takes one source through fixed stages: command line, reading, assembly, warnings, optional
// listing, errors, object file. The first stage that fails ends the run, with status 2 for a
// command line that cannot be used and 1 for a failure to read, assemble or write. Warnings and
// faults go to standard error, while the help and version asked for go to standard output. The
// listing is written before the errors are looked at, so a source with faults still gets one.
constexpr const char* kUsage =
    "usage: asm86 [-l] [-W0|-W1|-W2] [-I DIR]... [-o OUT.OBJ] SOURCE.ASM\n"
    "Assembles an 8086/8087 source in the Microsoft macro assembler's syntax into an\n"
    "OMF object file.\n"
    "  -o OUT.OBJ  the object file (default: the source's name with .OBJ, in the\n"
    "              current folder)\n"
    "  -l          also write a listing, the source's name with .LST, in the current folder\n"
    "              (an output's extension is lower case when the source's is)\n"
    "  -I DIR      look for INCLUDE files in DIR after the including file's folder\n"
    "              (may be given more than once; searched in order)\n"
    "  -W0 -W1 -W2 warnings: none; values changed on the way, such as a byte below\n"
    "              -128 kept as its low eight bits (-W1, the default); also code that\n"
    "              could be better: a near JMP that could be SHORT, an ALIGN beyond the\n"
    "              segment's own alignment (-W2). Warnings never stop the object.\n"
    "  --help      this text\n"
    "  --version   the version\n"
    "Errors are reported as file(line,column): error: message, with the source line\n"
    "and a caret under the fault; then no object is written\n"
    "and the exit status is 1.\n";

// A source larger than this is refused before it is assembled.
constexpr std::size_t kSourceLimit = 8 << 20;

}  // namespace

int main(int argc, char** argv) {
  bool want_listing = false;
  std::string output, source;
  std::vector<std::string> include_paths;
  int warning_level = 1;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "asm86 1.0\n";
      return 0;
    }
    // Other words that begin with a slash are not refused as unknown options: they fall through to
    // the source name, so that a path from the root can be given.
    if (arg == "-l" || arg == "/l" || arg == "/L") {
      want_listing = true;
    } else if (arg == "-I" || (arg.starts_with("-I") && arg.size() > 2)) {
      // -Iinc gives "inc", the text from the third character on. A bare -I takes the next word
      // whatever it looks like, and moves i so that the loop does not read that word again.
      if (arg.size() > 2) {
        include_paths.push_back(arg.substr(2));
      } else if (++i < argc) {
        include_paths.push_back(argv[i]);
      } else {
        std::cerr << "asm86: -I needs a folder\n" << kUsage;
        return 2;
      }
    } else if (arg == "-W0" || arg == "-W1" || arg == "-W2") {
      // The comparison above leaves 0, 1 or 2 as the third character, so -W2 gives '2' - '0' = 2.
      warning_level = arg[2] - '0';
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
      // An empty argument also comes here and leaves source empty, so it counts as no source at
      // all.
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

  const files::Input input = files::read_input(source, kSourceLimit);
  if (!input.ok()) {
    std::cerr << "asm86: " << input.error << "\n";
    return 1;
  }
  // A view of the bytes held by input, not a copy: input has to outlive the assembly.
  const std::string_view text(reinterpret_cast<const char*>(input.bytes.data()), input.bytes.size());
  toolchain::asm86::AssembleResult result = toolchain::asm86::assemble(
      text, source, {.listing = want_listing, .include_paths = include_paths, .warning_level = warning_level});
  for (const auto& w : result.warnings) std::cerr << w.with_source() << "\n";

  if (want_listing) {
    std::filesystem::path listing_path = files::default_output(source, ".LST");
    std::string listing;
    for (char c : result.listing) {
      // Each line end becomes CR LF, so "a\nb\n" grows from four characters to six.
      if (c == '\n') listing += '\r';
      listing += c;
    }
    if (const std::string error = files::write_file(listing_path, listing); !error.empty()) {
      std::cerr << "asm86: " << error << "\n";
      return 1;
    }
  }
  if (!result.ok()) {
    for (const auto& e : result.errors) std::cerr << e.with_source() << "\n";
    std::cerr << "asm86: " << result.errors.size() << " error"
              << (result.errors.size() == 1 ? "" : "s") << "; no object written\n";
    return 1;
  }
  std::vector<std::uint8_t> object;
  try {
    // A module assembled without errors can still be refused by the writer. The throw comes before
    // the object file is written, so this failure writes none.
    object = toolchain::omf::write_object(result.module);
  } catch (const toolchain::omf::OmfError& e) {
    std::cerr << source << ": error: " << e.what() << "\n";
    return 1;
  }
  std::filesystem::path object_path =
      output.empty() ? files::default_output(source, ".OBJ") : std::filesystem::path(output);
  if (const std::string error = files::write_file(object_path, object); !error.empty()) {
    std::cerr << "asm86: " << error << "\n";
    return 1;
  }
  return 0;
}
