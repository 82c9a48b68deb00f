// The table source: an assembler module that defines _vltiftbl, the far
// addresses of the routines in routine-number order, and _vltifsiz, their count.

#include <charconv>
#include <ostream>

#include "generator.h"

namespace generator {

const std::array<const char*, 14> table_header_lines = {
    "FOR_TBL_TEXT\tSEGMENT  WORD PUBLIC 'CODE'",
    "FOR_TBL_TEXT\tENDS",
    "_DATA\tSEGMENT  WORD PUBLIC 'DATA'",
    "_DATA\tENDS",
    "CONST\tSEGMENT  WORD PUBLIC 'CONST'",
    "CONST\tENDS",
    "_BSS\tSEGMENT  WORD PUBLIC 'BSS'",
    "_BSS\tENDS",
    "DGROUP\tGROUP\tCONST, _BSS, _DATA",
    "ASSUME  CS: FOR_TBL_TEXT, DS: DGROUP, SS: DGROUP",
    "PUBLIC  _vltiftbl",
    "PUBLIC  _vltifsiz",
    "; ALL SUBROUTINES AND FUNCTIONS USED BY VELTA",
    "; MUST BE DECLARED HERE",
};

const std::array<const char*, 3> table_middle_lines = {
    "_DATA      SEGMENT",
    "; THIS IS THE TABLE OF SUBROUTINES AND FUNCTIONS USED BY VELTA",
    "; THE ROUTINE NUMBER REFERS TO THIS TABLE",
};

// The count is worked out by the assembler, from the rows above it.
const std::array<const char*, 5> table_trailer_lines = {
    "; THIS VARIABLE DEFINES THE TABLE SIZE, THERE IS",
    "; NO NEED TO ALTER THE FOLLOWING EXPRESSION",
    "_vltifsiz\tDW\t($ - _vltiftbl) / 4",
    "_DATA\tENDS",
    "END",
};

void write_template_lines(OutputFile& file, std::span<const char* const> lines) {
  for (const char* line : lines) {
    file.put(line);
    file.end_line();
  }
}

void write_table_source(Run& run, std::string& name) {
  OutputFile file = open_output_file(run.console, name);
  if (!file) return;

  write_template_lines(file, table_header_lines);
  for (const Declaration* record = run.declarations.first; record; record = record->link) {
    file.put("\tEXTRN ");
    file.put(record->name());
    file.put(":FAR");
    file.end_line();
  }
  write_template_lines(file, table_middle_lines);

  // Routine numbers are counted without a 16-bit bound, so that an over-long
  // list shows its true row numbers instead of wrapped ones.
  std::uint64_t number = 1;
  for (const Declaration* record = run.declarations.first; record; record = record->link) {
    // Later rows stand under the first, behind blanks as wide as its label.
    file.put(number == 1 ? "_vltiftbl" : "         ");
    file.put(" DD ");
    file.put(record->name());
    file.put("\t; FUNCTION/SUBROUTINE ");
    char digits[24];
    file.put({digits, std::to_chars(digits, digits + sizeof digits, number).ptr});
    file.end_line();
    ++number;
  }
  write_template_lines(file, table_trailer_lines);

  if (close_output_file(run.console, file, name)) {
    run.console.out << "FORTRAN FUNCTION TABLE CREATED IN " << name << "\n";
  }
}

}  // namespace generator
