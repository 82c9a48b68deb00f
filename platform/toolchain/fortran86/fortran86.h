// fortran86: a FORTRAN 77 compiler (fixed form) for the 8086, in the host's convention.
//
//   CompileResult r = compile(source_text, "ROUTINES.F", {});
//   if (!r.ok()) for (auto& d : r.diagnostics) std::cerr << d;
//   else write toolchain::omf::write_object(r.module), or r.assembly (options.assembly) for -S
//
// The stages (stages.h) turn the source into asm86 source; its instructions go to the
// asm86 library taken apart (asm86/program.h), and give the object asm86 makes of the
// text that -S shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolchain/omf/object_module.h"

namespace toolchain::fortran86 {

struct CompileOptions {
  int optimize = 1;       // -O0 or -O1
  bool warnings = false;  // -W: unused variables, implicit typing
  std::string module;     // the object's module name; default the source's stem, upper case
  bool assembly = false;  // also CompileResult::assembly (-S)
};

// A routine the source calls but does not define, and the error to report at its first
// call when nothing linked with the source defines it either.
struct ExternalUse {
  std::string name;
  std::string undefined;  // "file:line:column: error: ..." + line + caret
};

struct CompileResult {
  std::vector<std::string> diagnostics;  // each "file:line:column: error: ..." + line + caret
  int errors = 0;
  std::string assembly;      // with CompileOptions::assembly: the asm86 source
  std::string declarations;  // one bridge declaration per SUBROUTINE and FUNCTION
  omf::ObjectModule module;
  bool has_main = false;     // a main program is among the units
  // With has_main: the main program's name (MAIN without a PROGRAM statement) and where
  // it begins, "file:line:column".
  std::string main_name;
  std::string main_at;
  std::vector<ExternalUse> externals;

  bool ok() const { return errors == 0; }
};

CompileResult compile(std::string_view source, const std::string& file_name,
                      const CompileOptions& options = {});

// The uses in `externals` of routines that none of `linked` defines as a public name.
std::vector<const ExternalUse*> undefined_calls(const std::vector<ExternalUse>& externals,
                                                const std::vector<const omf::ObjectModule*>& linked);

}  // namespace toolchain::fortran86
