// libFuzzer: any bytes as a FORTRAN source through the source form, lexer, parser,
// checker (with -W's warnings) and code generator; diagnostics are fine, a crash or a
// hang is not. The corpus to start from: programs/*.f, ../../samples/routines.f and
// fuzz_seeds/*.f (the findings so far), for example
//   fuzz_fortran86 -max_total_time=600 -timeout=10 -max_len=4096 CORPUS_DIR
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "toolchain/fortran86/fortran86.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  toolchain::fortran86::CompileOptions options;
  options.warnings = true;  // the warnings' looks over the tree too
  toolchain::fortran86::compile(text, "fuzz.f", options);
  return 0;
}
