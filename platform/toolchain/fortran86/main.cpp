// fortran86 [options] SOURCE.F...: FORTRAN 77 to 8086 objects, or a linked program.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "files/files.h"
#include "toolchain/asm86/asm86.h"
#include "toolchain/fortran86/fortran86.h"
#include "toolchain/link86/library.h"
#include "toolchain/link86/link86.h"
#include "toolchain/omf/omf.h"

#ifndef FORTRAN86_VERSION
#define FORTRAN86_VERSION "1.0"
#endif

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: fortran86 [options] SOURCE.F...\n"
    "Compiles fixed-form FORTRAN 77 for the 8086 in the host's calling convention.\n"
    "Without -c or -S every source is compiled and linked with the FORTRAN run-time\n"
    "into an MS-DOS program; its main program becomes the run-time's main.\n"
    "\n"
    "  -c                 one object per source (NAME.OBJ in the current folder), not linked\n"
    "  -S                 the assembler source instead (NAME.ASM), each statement\n"
    "                     as a comment above its code\n"
    "  -o FILE            the output: the program (default the first source's name,\n"
    "                     in the current folder, with .EXE), or with -c / -S and one\n"
    "                     source, that file;\n"
    "                     an extension is lower case when the source's is\n"
    "  --declarations F   also write one declaration per SUBROUTINE and FUNCTION\n"
    "                     into F, for bridgegen\n"
    "  -O0, -O1           no optimisation, or the default local optimisation\n"
    "  -W                 warnings: unused variables and labels, implicitly typed\n"
    "                     names, values read before any is given, calls of one\n"
    "                     routine that disagree in their arguments, REAL constants\n"
    "                     with more digits than REAL keeps\n"
    "  --runtime DIR      the run-time's objects, listed in DIR/runtime.txt (default:\n"
    "                     share/makehost beside the folder of this program)\n"
    "  -m                 with linking, also write the map (NAME.MAP)\n"
    "  --help, --version  this text, the version\n"
    "\n"
    "Errors are reported as file:line:column: error: message, with the source line\n"
    "and a caret; then nothing is written and the exit status is 1.\n";

// Far more than any source or run-time module this compiler is given.
constexpr std::size_t kSourceLimit = 16 << 20;

// The whole file, or false with the reason in `error` ("cannot read F: No such file ...").
bool read_file(const std::string& path, std::string& out, std::string& error) {
  files::Input input = files::read_input(path, kSourceLimit);
  if (!input.ok()) {
    error = input.error;
    return false;
  }
  out.assign(input.text());
  return true;
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  bool object_only = false, assembly_only = false, map = false;
  std::string output, declarations_path;
  // The run-time's objects: makehost's, in the build tree as in an installed one.
  fs::path runtime_dir = files::share_folder(argc > 0 ? argv[0] : "fortran86", "makehost");
  std::vector<std::string> sources;
  toolchain::fortran86::CompileOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "fortran86: " << arg << " needs " << what << "\n" << kUsage;
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "fortran86 " << FORTRAN86_VERSION << " (FORTRAN 77 for the 8086)\n";
      return 0;
    }
    if (arg == "-c") object_only = true;
    else if (arg == "-S") assembly_only = options.assembly = true;
    else if (arg == "-m") map = true;
    else if (arg == "-o") output = value("a file name");
    else if (arg == "--declarations") declarations_path = value("a file name");
    else if (arg == "--runtime") runtime_dir = value("a folder");
    else if (arg == "-O0") options.optimize = 0;
    else if (arg == "-O1" || arg == "-O") options.optimize = 1;
    else if (arg == "-W") options.warnings = true;
    else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "fortran86: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else {
      sources.push_back(arg);
    }
  }
  if (sources.empty()) {
    std::cerr << "fortran86: no source files\n" << kUsage;
    return 2;
  }
  if (object_only && assembly_only) {
    std::cerr << "fortran86: -c and -S exclude each other\n";
    return 2;
  }
  if (!output.empty() && (object_only || assembly_only) && sources.size() > 1) {
    std::cerr << "fortran86: -o with -c or -S takes one source\n";
    return 2;
  }

  // Compile everything first; write nothing unless all of it compiled.
  struct Compiled {
    std::string source;
    toolchain::fortran86::CompileResult result;
  };
  std::vector<Compiled> compiled;
  bool failed = false;
  std::string declarations;
  for (const std::string& source : sources) {
    std::string text, error;
    if (!read_file(source, text, error)) {
      std::cerr << "fortran86: " << error << "\n";
      failed = true;
      continue;
    }
    Compiled c{source, toolchain::fortran86::compile(text, source, options)};
    for (const std::string& d : c.result.diagnostics) std::cerr << d;
    if (!c.result.ok()) failed = true;
    declarations += c.result.declarations;
    compiled.push_back(std::move(c));
  }
  if (failed) return 1;

  std::vector<std::pair<fs::path, std::string>> outputs;
  if (assembly_only || object_only) {
    for (const Compiled& c : compiled) {
      fs::path path = !output.empty() ? fs::path(output) : files::default_output(c.source, assembly_only ? ".ASM" : ".OBJ");
      if (assembly_only) {
        outputs.emplace_back(path, crlf(c.result.assembly));
      } else {
        try {
          std::vector<std::uint8_t> bytes = toolchain::omf::write_object(c.result.module);
          outputs.emplace_back(path, std::string(bytes.begin(), bytes.end()));
        } catch (const toolchain::omf::OmfError& e) {
          std::cerr << c.source << ": error: " << e.what() << "\n";
          return 1;
        }
      }
    }
  } else {
    // A program: the start-up module first, the compiled units, the rest of the run-time.
    std::vector<std::string> errors;
    std::vector<toolchain::link86::LinkInput> runtime =
        toolchain::link86::read_library(runtime_dir / "runtime.txt", "fortran86: ", errors);
    for (const std::string& e : errors) std::cerr << e << "\n";
    if (!errors.empty()) return 1;
    if (runtime.empty()) {
      std::cerr << "fortran86: " << (runtime_dir / "runtime.txt").string() << " lists no run-time modules\n";
      return 1;
    }
    std::vector<toolchain::link86::LinkInput> inputs;
    inputs.push_back(std::move(runtime.front()));
    runtime.erase(runtime.begin());
    bool main_found = false;
    for (Compiled& c : compiled) {
      main_found = main_found || c.result.has_main;
      inputs.push_back({c.source, std::move(c.result.module)});
    }
    if (!main_found) {
      std::cerr << "fortran86: no main program among the sources; use -c for routines\n";
      return 1;
    }
    for (auto& r : toolchain::link86::needed_modules(inputs, std::move(runtime))) inputs.push_back(std::move(r));
    // A routine called but defined nowhere is reported at its first call.
    std::vector<const toolchain::omf::ObjectModule*> modules;
    for (const auto& in : inputs) modules.push_back(&in.module);
    bool undefined = false;
    for (const Compiled& c : compiled)
      for (const auto* e : toolchain::fortran86::undefined_calls(c.result.externals, modules)) {
        std::cerr << e->undefined;
        undefined = true;
      }
    if (undefined) return 1;
    toolchain::link86::LinkOptions lo;
    lo.map = map;
    toolchain::link86::LinkResult linked = toolchain::link86::link(inputs, lo);
    for (const std::string& w : linked.warnings) std::cerr << w << "\n";
    for (const std::string& e : linked.errors) std::cerr << e << "\n";
    if (!linked.ok()) return 1;
    fs::path path = !output.empty() ? fs::path(output) : files::default_output(sources.front(), ".EXE");
    outputs.emplace_back(path, std::string(linked.file.begin(), linked.file.end()));
    if (map) outputs.emplace_back(files::with_extension(path, ".MAP"), crlf(linked.map));
  }
  if (!declarations_path.empty()) outputs.emplace_back(declarations_path, declarations);
  for (const auto& [path, bytes] : outputs)
    if (std::string error = files::write_file(path, bytes); !error.empty()) {
      std::cerr << "fortran86: " << error << "\n";
      return 1;
    }
  return 0;
}
