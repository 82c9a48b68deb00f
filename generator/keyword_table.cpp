#include "generator.h"

namespace generator {

// Searched in this order, and the first keyword that begins the statement wins:
// INTEGER*2 must come before INTEGER and COMPLEX*16 before COMPLEX, or their
// statements would read as a size modifier. The statement text has no blanks,
// hence DOUBLEPRECISION.
const std::array<Keyword, 10> keyword_table = {{
    {"SUBROUTINE", "FORTRAN.SUBROUTINE", 0},
    {"CHARACTER", "FORTRAN.CHARACTER", 1},
    {"INTEGER*2", "FORTRAN.INTEGER*2", 2},
    {"INTEGER", "FORTRAN.INTEGER", 3},
    {"REAL", "FORTRAN.REAL", 4},
    {"DOUBLEPRECISION", "FORTRAN.DOUBLE.PRECISION", 5},
    {"COMPLEX*16", "FORTRAN.COMPLEX*16", 7},
    {"COMPLEX", "FORTRAN.COMPLEX", 6},
    {"LOGICAL", "FORTRAN.LOGICAL", 8},
    {nullptr, nullptr, -1},
}};

std::int16_t find_keyword(const char* statement, std::size_t& length) {
  const Keyword* row = keyword_table.data();
  for (; row->keyword != nullptr; ++row) {
    const char* k = row->keyword;
    const char* s = statement;
    while (*k != '\0' && *k == *s) ++k, ++s;
    if (*k == '\0') {
      length = static_cast<std::size_t>(k - row->keyword);
      break;
    }
  }
  return row->type_code;
}

const char* type_word_for_code(std::int16_t type_code) {
  const Keyword* row = keyword_table.data();
  while (row->keyword != nullptr && row->type_code != type_code) ++row;
  return row->type_word;
}

}  // namespace generator
