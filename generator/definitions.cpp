// The definitions file: one line per routine that tells VELTA its routine
// number, its type word, how it is called and its name.

#include <charconv>
#include <ostream>

#include "generator.h"

namespace generator {

void write_definitions(Run& run, std::string& name) {
  OutputFile file = open_output_file(run.console, name);
  if (!file) return;

  std::uint64_t number = 1;
  for (Declaration* record = run.declarations.first; record; record = record->link) {
    std::string_view routine = record->name();
    if (record->argument_count != 0) {
      // In the record itself: the name storage keeps one spare byte for this.
      record->name()[routine.size()] = '(';
      record->name()[routine.size() + 1] = '\0';
      routine = {record->name(), routine.size() + 1};
    }
    char digits[24];
    file.put({digits, std::to_chars(digits, digits + sizeof digits, number).ptr});
    file.put(" ");
    file.put(type_word_for_code(record->type_code));
    file.put(record->argument_count != 0 ? " LANG.CALL " : " LANG.NO.ARGS ");
    file.put(routine);
    file.end_line();
    ++number;
  }

  if (close_output_file(run.console, file, name)) {
    run.console.out << "VELTA FORTRAN DEFINITIONS CREATED IN " << name << "\n";
  }
}

}  // namespace generator
