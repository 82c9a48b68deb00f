// asm86: an assembler for 8086/8087 sources in the Microsoft macro assembler's syntax.
//
// assemble() reads one source text and returns the object module it defines, every
// diagnostic and, when asked for, the listing. The module is meaningful only when ok(); write it with
// toolchain::omf::write_object (omf/omf.h). A compiler hands over its code with the
// instructions already taken apart instead (program.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolchain/omf/object_module.h"

namespace toolchain::asm86 {

struct Diagnostic {
  std::string file;
  int line = 0;    // 1-based source line
  int column = 0;  // 1-based column of the fault; 0 when the fault is the line as a whole
  std::string message;
  std::string source_line;  // the line as written, for the caret form
  bool warning = false;
  // Where the statement came from when it was not written in the source itself, innermost
  // first: "main.asm(12): note: in the expansion of macro SAVE", "main.asm(3): note: in
  // the file included here".
  std::vector<std::string> notes;

  // "file(line,column): error: message" (or "file(line): ..." without a column), the
  // form editors and build tools parse.
  std::string to_string() const;
  // to_string(), then the source line and a caret under the fault, control bytes of
  // the line shown as \xNN, then the notes.
  std::string with_source() const;

 private:
  std::string source_and_caret() const;  // "\nline\n   ^"
};

struct AssembleResult {
  omf::ObjectModule module;
  std::string listing;  // with AssembleOptions::listing: offset, bytes and source per line,
                        // then the symbol table
  std::vector<Diagnostic> errors;
  std::vector<Diagnostic> warnings;  // with AssembleOptions::warning_level; never stop the object

  bool ok() const { return errors.empty(); }
};

struct AssembleOptions {
  bool listing = false;
  // Where INCLUDE looks for a file after the folder of the file that includes it.
  std::vector<std::string> include_paths = {};
  // -W0: no warnings; -W1: values changed on the way (a negative byte below -128 kept
  // as its low eight bits); -W2: also code that could be better (a near JMP that could
  // be SHORT, an ALIGN beyond what the segment's own alignment keeps when linked).
  int warning_level = 1;
};

AssembleResult assemble(std::string_view source, const std::string& file_name,
                        const AssembleOptions& options = {});

// Whether `word` (upper case) is a register, a type or an instruction, which no label,
// public or external name can be.
bool is_reserved_word(std::string_view word);

}  // namespace toolchain::asm86
