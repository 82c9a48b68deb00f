// bridgegen: reads a file of FORTRAN header statements (one SUBROUTINE or typed
// FUNCTION per line) and writes the routine table source for the assembler and
// the definitions file that tells VELTA one word per routine.
//
// The program is a plain sequence of operations over one Run: the command line
// (run.cpp), the declaration statements (declarations.cpp, keyword_table.cpp),
// the two writers (table_source.cpp, definitions.cpp) and the opening of their
// files (output_file.cpp). Every interface between those stages is in this
// header, by section.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "dos_text.h"

namespace generator {

//
// Console: where messages and prompts go and where answers come from.
// Progress and prompts go to `out`, faults to `err`; both use the host newline.
//

struct Console {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

//
// Declaration records (declarations.cpp)
//

// One accepted statement. The name is stored behind the record in the same
// allocation, with room for its terminator and one character more: the
// definitions writer appends "(" there to the names of routines that take
// arguments.
struct Declaration {
  Declaration* link;
  std::int16_t type_code;
  std::int16_t argument_count;

  char* name() { return reinterpret_cast<char*>(this + 1); }
  const char* name() const { return reinterpret_cast<const char*>(this + 1); }
};

struct DeclarationList;

// The routine table is one segment of far pointers, 4 bytes each, behind its count
// word: 16,383 of them fill the 64 KB. A longer list could not be assembled.
inline constexpr std::size_t kMaxRoutines = 16383;

// Releases every record of the list, taking each link before its record goes.
void free_declarations(DeclarationList& list);

// The records in file order; record n describes routine number n.
struct DeclarationList {
  Declaration* first = nullptr;
  Declaration* last = nullptr;
  std::size_t count = 0;
  // Where records come from; replaceable so that running out of memory can be
  // shown. Records are released with std::free.
  void* (*allocate)(std::size_t) = std::malloc;

  DeclarationList() = default;
  DeclarationList(const DeclarationList&) = delete;
  DeclarationList& operator=(const DeclarationList&) = delete;
  ~DeclarationList() { free_declarations(*this); }
};

// A line is read in pieces of at most this many characters, its newline counted.
inline constexpr std::size_t kLineLimit = 255;

// The current line exactly as read, newline included when it had one. A NUL
// byte ends its text as a terminated string, though the report shows it all.
struct LineBuffer {
  std::array<char, kLineLimit + 1> text{};
  std::size_t length = 0;
};

// The normalised statement text: no blanks, tabs or newline, letters upper
// case, inner parentheses as "[" and "]"; a terminated string.
using StatementBuffer = std::array<char, kLineLimit + 1>;

//
// One run of bridgegen: its console, its declaration list and the line that a
// fault report shows.
//

struct Run {
  explicit Run(Console console) : console(console) {}
  Console console;
  DeclarationList declarations;
  LineBuffer line;
};

//
// Keyword table (keyword_table.cpp)
//

// Type codes: 0 SUBROUTINE, 1 to 8 the result type of a FUNCTION, -1 none.
struct Keyword {
  const char* keyword;    // as it begins the statement text
  const char* type_word;  // the VELTA word for the routine's type
  std::int16_t type_code;
};

// Nine rows in matching order, then the end row (no keyword, type code -1).
extern const std::array<Keyword, 10> keyword_table;

// Type code of the first row whose keyword begins `statement`, storing the
// keyword's length; -1 (length untouched) when none does.
std::int16_t find_keyword(const char* statement, std::size_t& length);

// The type word of the first row holding `type_code`.
const char* type_word_for_code(std::int16_t type_code);

//
// Reading the declarations file (declarations.cpp). Each returns 0 on
// success and -1 on failure, having printed its own message.
//

std::int16_t read_declarations(Run& run, const std::string& name);

// Next non-empty piece of at most kLineLimit characters; -1 at the end.
std::int16_t read_statement_line(DosTextReader& file, LineBuffer& line);

// Writes the statement text of `line`; returns the nesting depth at its end.
std::int16_t normalise_statement(const LineBuffer& line, StatementBuffer& statement);

// Checks one statement text and appends its record. Ends the name in place
// where the argument list begins.
std::int16_t parse_declaration(Run& run, char* statement);

// `text` is just after the "(" that opens the argument list: the number of
// arguments, or -1 when anything follows the closing ")".
std::int16_t count_arguments(const char* text);

std::int16_t add_declaration(Run& run, std::string_view name, std::int16_t argument_count,
                             std::int16_t type_code);

// "%s: %s\n" on the error stream: the message, then the current line as read.
void report_statement_error(Run& run, const char* message);

//
// Output files (output_file.cpp)
//

// Longest name an output name buffer holds, terminator aside.
inline constexpr std::size_t kOutputNameLimit = 80;

// Asks before an existing file is replaced and lets the user type another
// name, which then replaces `name`. Returns a file open for writing, or a
// closed one when the user gave an empty name or the open failed (reported).
OutputFile open_output_file(Console& console, std::string& name);

// Closes a written file. When a write or the close failed, reports
// "COULD NOT WRITE %s", removes the incomplete file and returns false.
bool close_output_file(Console& console, OutputFile& file, const std::string& name);

//
// The writers (table_source.cpp, definitions.cpp). Each opens its file through
// open_output_file and, once the file is complete, names it on standard output.
//

extern const std::array<const char*, 14> table_header_lines;
extern const std::array<const char*, 3> table_middle_lines;
extern const std::array<const char*, 5> table_trailer_lines;

// Each line of `lines`, followed by a line end.
void write_template_lines(OutputFile& file, std::span<const char* const> lines);

void write_table_source(Run& run, std::string& name);

// Appends "(" to the names of routines with arguments: runs after the table
// source writer, which needs the names as declared.
void write_definitions(Run& run, std::string& name);

//
// The command line and the whole run (run.cpp)
//

// What a text contributes to an output name: its first stretch without ".",
// leading dots passed over, cut to 76 characters.
std::string base_name(std::string_view text);

// One run of bridgegen. `arguments` excludes the program name. Returns the exit
// status: 1 after the bare usage line, 0 otherwise.
int run_bridgegen(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
                  std::ostream& err);

}  // namespace generator
