// The makehost command line.
#include <ostream>

#include "makehost.h"

namespace makehost {
namespace {

// Turns the command line into an Options record, passes it to build() and, when that reports no
// errors, gives the result to write(). The exit status tells the outcome: 0 for success, help and
// version, 1 when building or writing fails, 2 for a command line that cannot be used. Help, the
// version and the -v steps go to `out`, errors to `err`.
constexpr const char* kVersion = "1.0";

constexpr const char* kUsage =
    "usage: makehost [options] SOURCE... [-o HOST.EXE]\n"
    "  Builds a host VELTA can call: the host entry module, the routines, their routine\n"
    "  table and the run-time modules they need, linked into HOST.EXE, with HOST.MAP and\n"
    "  HOST.DEF (the definitions file for velta) beside it. Every step runs from the\n"
    "  sources; on any error nothing is written.\n"
    "SOURCE:\n"
    "  *.dcl, -d FILE    the declarations (one SUBROUTINE or FUNCTION statement a line);\n"
    "                    without one, FORTRAN sources' own SUBROUTINE and FUNCTION\n"
    "                    statements, in source order\n"
    "  *.asm             8086 assembly routines\n"
    "  *.obj             OMF object modules\n"
    "  *.f, *.for, *.f77 FORTRAN routines\n"
    "options:\n"
    "  -o FILE           the host (default HOST.EXE)\n"
    "  -I DIR            where INCLUDE in an assembly source looks after the source's\n"
    "                    own folder (repeatable, searched in the order given)\n"
    "  -v                show each step's command line as it runs\n"
    "  --help, --version\n"
    "example:\n"
    "  makehost routines.asm routines.dcl -o HOST.EXE && velta HOST.EXE HOST.DEF calls.vlt\n";

}  // namespace

int run(std::span<const std::string> arguments, const std::filesystem::path& share, std::ostream& out,
        std::ostream& err) {
  Options options;
  options.share = share;
  bool verbose = false;
  // Arguments act from left to right: --help returns at once, but a bad option before it wins. A
  // repeated -o or -d replaces the earlier one, while -I adds up.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "--help" || arg == "-h") {
      out << kUsage;
      return 0;
    }
    if (arg == "--version") {
      out << "makehost " << kVersion << "\n";
      return 0;
    }
    if (arg == "-o" || arg == "-d") {
      // The next argument is taken whatever it looks like, so `-o -v` names a file "-v". The test
      // must come before ++i, which would otherwise index past the end.
      if (i + 1 >= arguments.size()) {
        err << "makehost: " << arg << " needs a file name\n" << kUsage;
        return 2;
      }
      (arg == "-o" ? options.output : options.declarations) = arguments[++i];
    } else if (arg == "-I") {
      if (i + 1 >= arguments.size()) {
        err << "makehost: -I needs a folder\n" << kUsage;
        return 2;
      }
      options.include_paths.push_back(arguments[++i]);
    } else if (arg == "-v") {
      verbose = true;
    } else if (!arg.empty() && arg[0] == '-') {
      err << "makehost: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else {
      options.sources.emplace_back(arg);
    }
  }
  if (options.sources.empty()) {
    err << "makehost: no sources\n" << kUsage;
    return 2;
  }
  Host host = build(options, verbose ? &out : nullptr);
  // These messages already name their source, so they get no "makehost:" in front, unlike the one
  // from write().
  for (const std::string& e : host.errors) err << e << "\n";
  if (!host.ok()) return 1;
  if (std::string e = write(host, options.output); !e.empty()) {
    err << "makehost: " << e << "\n";
    return 1;
  }
  if (verbose) out << "wrote " << options.output.string() << ", its .MAP and .DEF\n";
  return 0;
}

}  // namespace makehost
