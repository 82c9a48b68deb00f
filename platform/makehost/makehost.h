// makehost: one command from a routine writer's sources to a host VELTA can call.
//
//   makehost routines.asm samples.dcl -o HOST.EXE     (or routines.f, no .dcl needed)
//
// Every step runs in-process and always from the sources: the declarations become the
// routine table and the definitions file (bridgegen, in a scratch folder), each source
// is assembled or compiled, and the host entry module, the routines, the table and the
// run-time modules they need are linked into HOST.EXE, with HOST.MAP and HOST.DEF
// beside it. Nothing is written unless every step succeeded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace makehost {

struct Options {
  std::vector<std::filesystem::path> sources;  // .asm, .obj, .f/.for/.f77, .dcl
  std::filesystem::path declarations;          // -d; else the one .dcl among sources
  std::filesystem::path output = "HOST.EXE";
  // -I: where an assembly source's INCLUDE looks after the source's own folder.
  std::vector<std::string> include_paths;
  // The folder with the host entry module (callhost.obj), the run-time objects and
  // runtime.txt, which lists them: the start-up module first, always linked, then the
  // others in link order, each linked when it defines a name still unresolved.
  std::filesystem::path share;
};

struct Host {
  std::vector<std::uint8_t> executable;
  std::string map;          // CR LF line ends, as link86 -m writes it
  std::string definitions;  // the definitions file as bridgegen wrote it
  std::vector<std::string> errors;  // each names the source (and line where there is one)
  bool ok() const { return errors.empty(); }
};

// Builds the host without writing anything but the scratch folder, which is removed.
// With `steps`, each step's command line is shown there as it runs.
Host build(const Options& options, std::ostream* steps = nullptr);

// Writes HOST.EXE, and HOST.MAP and HOST.DEF beside it; returns the error, or "".
std::string write(const Host& host, const std::filesystem::path& output);

// The whole command: `arguments` without the program name; `share` as in Options.
int run(std::span<const std::string> arguments, const std::filesystem::path& share,
        std::ostream& out, std::ostream& err);

}  // namespace makehost
