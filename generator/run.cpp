// One run of bridgegen: banner, options, reading, then the two writers.

#include <istream>
#include <ostream>

#include "generator.h"

namespace generator {
namespace {

// What an option or the input name contributes to an output name; with the
// four-character extension a formed name fits an output name buffer.
constexpr std::size_t kBaseNameLimit = kOutputNameLimit - 4;

constexpr std::string_view kUsage = "SYNTAX: bridgegen file [/D=file] [/T=file]\n";

}  // namespace

std::string base_name(std::string_view text) {
  std::size_t start = text.find_first_not_of('.');
  if (start == std::string_view::npos) return {};
  std::string_view stretch = text.substr(start);
  stretch = stretch.substr(0, stretch.find('.'));
  return std::string(stretch.substr(0, kBaseNameLimit));
}

int run_bridgegen(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
                  std::ostream& err) {
  Run run(Console{in, out, err});

  // Banner: an empty line, the title, the notice, an empty line.
  out << "\nBRIDGEGEN V1.0 - FORTRAN conversion tool\n"
      << "FREE SOFTWARE FOR THE VELTA FORTRAN BRIDGE, WITHOUT WARRANTY\n\n";
  if (arguments.empty()) {
    out << kUsage;
    return 1;
  }

  // Options. The first argument is the input name, whatever it looks like;
  // an option is known by its first three characters, in upper case, and a
  // repeated one replaces the value given before it.
  const std::string& input_name = arguments.front();
  std::string table_name;
  std::string definitions_name;
  for (const std::string& argument : arguments.subspan(1)) {
    if (argument.starts_with("/T=")) {
      table_name = base_name(std::string_view(argument).substr(3));
    } else if (argument.starts_with("/D=")) {
      definitions_name = base_name(std::string_view(argument).substr(3));
    } else {
      err << "IGNORED UNKNOWN ARGUMENT " << argument << "\n";
    }
  }

  // Reading. Nothing is written unless every statement was accepted.
  if (read_declarations(run, input_name) == 0) {
    out << "FORTRAN STATEMENTS READ FROM " << input_name << "\n";

    // Writing: the table source first, since the definitions writer changes
    // the stored names. The second file is attempted whatever became of the first.
    if (table_name.empty()) table_name = base_name(input_name);
    table_name += ".asm";
    write_table_source(run, table_name);

    if (definitions_name.empty()) definitions_name = base_name(input_name);
    definitions_name += ".def";
    write_definitions(run, definitions_name);
  }

  free_declarations(run.declarations);
  return 0;
}

}  // namespace generator
