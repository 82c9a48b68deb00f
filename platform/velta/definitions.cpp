// The definitions file: one line "N TYPE.WORD CALLING.WORD NAME" per routine, its four
// fields separated by single blanks, numbered from 1 in order.
#include <array>
#include <fstream>
#include <sstream>

#include "velta/input_file.h"
#include "velta/velta.h"

namespace velta {
namespace {

struct TypeRow {
  ResultType type;
  const char* word;
};

constexpr std::array<TypeRow, 9> kTypeWords{{
    {ResultType::kSubroutine, "FORTRAN.SUBROUTINE"},
    {ResultType::kCharacter, "FORTRAN.CHARACTER"},
    {ResultType::kInteger2, "FORTRAN.INTEGER*2"},
    {ResultType::kInteger, "FORTRAN.INTEGER"},
    {ResultType::kReal, "FORTRAN.REAL"},
    {ResultType::kDoublePrecision, "FORTRAN.DOUBLE.PRECISION"},
    {ResultType::kComplex, "FORTRAN.COMPLEX"},
    {ResultType::kComplex16, "FORTRAN.COMPLEX*16"},
    {ResultType::kLogical, "FORTRAN.LOGICAL"},
}};

constexpr std::string_view kCallWithArguments = "LANG.CALL";
constexpr std::string_view kCallWithoutArguments = "LANG.NO.ARGS";
constexpr char kEndOfFile = '\x1A';

class LineReader {
 public:
  LineReader(std::string_view file_name, int line) : file_name_(file_name), line_(line) {}

  [[noreturn]] void fail(const std::string& message) const {
    std::ostringstream text;
    text << file_name_ << ':' << line_ << ": " << message;
    throw DefinitionError(text.str());
  }

 private:
  std::string_view file_name_;
  int line_;
};

// Splits at single blanks; any other run of blanks, or a blank at either end, is a fault.
std::vector<std::string_view> split_fields(std::string_view line, const LineReader& reader) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t blank = line.find(' ', start);
    const std::string_view field = line.substr(start, blank - start);
    if (field.empty()) reader.fail("fields must be separated by single blanks");
    fields.push_back(field);
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  return fields;
}

Definition parse_line(std::string_view line, int expected_number, const LineReader& reader) {
  for (const char c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      reader.fail("control character in the line");
    }
  }
  const std::vector<std::string_view> fields = split_fields(line, reader);
  if (fields.size() != 4) {
    reader.fail("expected four fields: number, type word, calling word, name; found " +
                std::to_string(fields.size()));
  }
  Definition definition;
  const std::string_view number = fields[0];
  const bool digits_only = number.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digits_only || number.front() == '0' || number.size() > 5) {
    reader.fail("routine number '" + std::string(number) + "' is not a number from 1");
  }
  definition.number = std::stoi(std::string(number));
  if (definition.number > kMostRoutines) {
    reader.fail("routine number " + std::string(number) + " is more than a host's table holds (" +
                std::to_string(kMostRoutines) + " routines)");
  }
  if (definition.number != expected_number) {
    reader.fail("routine number " + std::string(number) + " out of sequence: expected " +
                std::to_string(expected_number));
  }
  const std::optional<ResultType> type = result_type_from_word(fields[1]);
  if (!type) reader.fail("unknown type word '" + std::string(fields[1]) + "'");
  definition.type = *type;
  if (fields[2] == kCallWithArguments) {
    definition.takes_arguments = true;
  } else if (fields[2] != kCallWithoutArguments) {
    reader.fail("unknown calling word '" + std::string(fields[2]) + "'");
  }
  std::string_view name = fields[3];
  const bool ends_in_parenthesis = name.back() == '(';
  if (definition.takes_arguments != ends_in_parenthesis) {
    reader.fail(definition.takes_arguments
                    ? "the name of a LANG.CALL routine must end in '('"
                    : "the name of a LANG.NO.ARGS routine must not end in '('");
  }
  if (ends_in_parenthesis) name.remove_suffix(1);
  if (name.empty() || name.find('(') != std::string_view::npos) {
    reader.fail("malformed routine name '" + std::string(fields[3]) + "'");
  }
  definition.name = std::string(name);
  return definition;
}

}  // namespace

std::vector<Definition> parse_definitions(std::string_view text, std::string_view file_name) {
  const std::size_t end_of_file = text.find(kEndOfFile);
  if (end_of_file != std::string_view::npos) text = text.substr(0, end_of_file);
  std::vector<Definition> definitions;
  int line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const LineReader reader(file_name, line_number);
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) reader.fail("the last line has no line end");
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) reader.fail("empty line");
    definitions.push_back(parse_line(line, static_cast<int>(definitions.size()) + 1, reader));
  }
  if (definitions.empty()) {
    throw DefinitionError(std::string(file_name) + ": the definitions file is empty: it names no routine");
  }
  return definitions;
}

std::vector<Definition> read_definitions(const std::filesystem::path& path) {
  const files::Input file = read_input_file(path, kMostDefinitionBytes, "a definitions file");
  if (!file.ok()) throw DefinitionError(file.error);
  return parse_definitions(file.text(), path.string());
}

const char* type_word(ResultType type) {
  for (const TypeRow& row : kTypeWords) {
    if (row.type == type) return row.word;
  }
  return "FORTRAN.UNKNOWN";
}

std::optional<ResultType> result_type_from_word(std::string_view word) {
  for (const TypeRow& row : kTypeWords) {
    if (word == row.word) return row.type;
  }
  return std::nullopt;
}

std::uint16_t result_area_size(ResultType type, std::uint16_t character_length) {
  switch (type) {
    case ResultType::kComplex: return 8;
    case ResultType::kComplex16: return 16;
    case ResultType::kReal: return 4;
    case ResultType::kDoublePrecision: return 8;
    case ResultType::kCharacter: return character_length;
    case ResultType::kSubroutine:
    case ResultType::kInteger2:
    case ResultType::kInteger:
    case ResultType::kLogical: return 0;
  }
  return 0;
}

}  // namespace velta
