// The definitions file: one line per routine that tells VELTA its routine
// number, its type word, how it is called and its name.

#include <charconv>
#include <cstring>
#include <ostream>

#include "generator.h"

namespace generator {

void write_definitions(Run& run, std::string& name) {
  OutputFile file = open_output_file(run.console, name);
  if (!file) return;

  std::string line;
  std::uint64_t number = 1;
  for (Declaration* record = run.declarations.first; record; record = record->link) {
    // In the record itself: the name storage keeps one spare byte for this.
    if (record->argument_count != 0) std::strcat(record->name(), "(");
    char digits[24];
    line.assign(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    line.append(" ").append(type_word_for_code(record->type_code));
    line.append(record->argument_count != 0 ? " LANG.CALL " : " LANG.NO.ARGS ");
    line.append(record->name()).append("\n");
    file.write(line);
    ++number;
  }

  if (close_output_file(run.console, file, name)) {
    run.console.out << "VELTA FORTRAN DEFINITIONS CREATED IN " << name << "\n";
  }
}

}  // namespace generator
