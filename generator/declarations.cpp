// The declarations file: one SUBROUTINE or typed FUNCTION header per line,
// checked against the forms the interface supports and gathered into the
// declaration list in file order.

#include <array>
#include <cstring>
#include <new>
#include <ostream>

#include "generator.h"

namespace generator {
namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upper_case(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// How normalise_statement treats each character; the end of the line is its
// newline or the terminator.
enum class CharacterKind : unsigned char { kOther, kBlank, kOpen, kClose, kEnd };

constexpr std::array<CharacterKind, 256> kCharacterKind = [] {
  std::array<CharacterKind, 256> kinds{};
  kinds[' '] = kinds['\t'] = CharacterKind::kBlank;
  kinds['('] = CharacterKind::kOpen;
  kinds[')'] = CharacterKind::kClose;
  kinds['\n'] = kinds['\0'] = CharacterKind::kEnd;
  return kinds;
}();

char* skip_non_letters(char* p) {
  while (*p != '\0' && !is_letter(*p)) ++p;
  return p;
}

bool begins_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

std::int16_t read_declarations(Run& run, const std::string& name) {
  DosTextReader file;
  if (!file.open(name.c_str())) {
    run.console.err << "COULD NOT OPEN " << name << "\n";
    return -1;
  }
  StatementBuffer statement;
  std::int16_t result = 0;
  while (read_statement_line(file, run.line) == 0) {
    if (normalise_statement(run.line, statement) != 0) {
      report_statement_error(run, "UNMATCHED PARENTHESES");
      result = -1;
      break;
    }
    if (parse_declaration(run, statement.data()) != 0) {
      result = -1;
      break;
    }
  }
  // A read error must not pass for the end of the file: the routines after it
  // would be missing from both outputs without a word.
  if (result == 0 && file.failed()) {
    run.console.err << "COULD NOT READ " << name << "\n";
    result = -1;
  }
  file.close();
  return result;
}

std::int16_t read_statement_line(DosTextReader& file, LineBuffer& line) {
  do {
    line.length = file.read_line(line.text.data(), kLineLimit);
    line.text[line.length] = '\0';
    if (line.length == 0) return -1;
  } while (line.text[0] == '\n');  // an empty line is passed over
  return 0;
}

// Blanks and tabs vanish, letters are upper-cased, the outermost pair of
// parentheses stays and inner pairs become brackets with nothing between them.
std::int16_t normalise_statement(const LineBuffer& line, StatementBuffer& statement) {
  std::int16_t depth = 0;
  char* out = statement.data();
  for (const char* p = line.text.data();; ++p) {
    const char c = *p;
    switch (kCharacterKind[static_cast<unsigned char>(c)]) {
      case CharacterKind::kOther:
        *out = upper_case(c);
        out += depth < 2;  // nothing is kept inside inner parentheses
        continue;
      case CharacterKind::kBlank:
        continue;
      case CharacterKind::kOpen:
        *out++ = depth == 0 ? '(' : '[';
        ++depth;
        continue;
      case CharacterKind::kClose:
        --depth;
        *out++ = depth == 0 ? ')' : ']';
        continue;
      case CharacterKind::kEnd:
        break;
    }
    break;
  }
  *out = '\0';
  return depth;
}

std::int16_t parse_declaration(Run& run, char* statement) {
  std::size_t keyword_length = 0;
  std::int16_t type_code = find_keyword(statement, keyword_length);
  if (type_code < 0) {
    report_statement_error(run, "UNSUPPORTED KEYWORD");
    return -1;
  }
  char* p = statement + keyword_length;

  if (type_code == 1) {  // CHARACTER, then its length
    if (begins_with(p, "*(*)")) {
      report_statement_error(run, "VARIABLE LENGTH NOT SUPPORTED");
      return -1;
    }
    p = skip_non_letters(p);
  }
  if (type_code != 0) {  // a function
    if (*p == '*') {
      report_statement_error(run, "SIZE MODIFIER NOT SUPPORTED");
      return -1;
    }
    if (!begins_with(p, "FUNCTION")) {
      report_statement_error(run, "EXPECTED FUNCTION KEYWORD MISSING");
      return -1;
    }
    p += std::strlen("FUNCTION");
  }
  p = skip_non_letters(p);

  char* name = p;
  char* open = std::strchr(name, '(');
  std::int16_t argument_count = 0;
  if (open != nullptr) {
    *open = '\0';
    argument_count = count_arguments(open + 1);
    if (argument_count < 0) {
      report_statement_error(run, "TEXT FOLLOWS ARGUMENT LIST");
      return -1;
    }
  } else if (type_code != 0) {
    report_statement_error(run, "MISSING ARGUMENT LIST");
    return -1;
  }
  // Only a SUBROUTINE gets here without a name (a function without one has no
  // argument list either); an empty name would make the table unassemblable.
  if (*name == '\0') {
    report_statement_error(run, "MISSING ROUTINE NAME");
    return -1;
  }
  return add_declaration(run, name, argument_count, type_code);
}

// The normalised text holds no "(" or ")" between the opening "(" and its ")",
// and the ")" is always there, since the depth came back to 0.
std::int16_t count_arguments(const char* text) {
  std::int16_t commas = 0;
  bool any_item = false;
  const char* p = text;
  for (; *p != '\0' && *p != ')'; ++p) {
    if (*p == ',') {
      ++commas;
    }
    any_item = true;
  }
  if (*p == ')' && p[1] != '\0') return -1;
  return any_item ? static_cast<std::int16_t>(commas + 1) : 0;
}

std::int16_t add_declaration(Run& run, std::string_view name, std::int16_t argument_count,
                             std::int16_t type_code) {
  DeclarationList& list = run.declarations;
  if (list.count == kMaxRoutines) {
    report_statement_error(run, "TOO MANY ROUTINES: THE TABLE HOLDS 16383");
    return -1;
  }
  // The name, its terminator and the one character the definitions writer adds.
  void* storage = list.allocate(sizeof(Declaration) + name.size() + 2);
  if (storage == nullptr) {
    run.console.err << "INSUFFICIENT MEMORY\n";
    return -1;
  }
  auto* record = new (storage) Declaration{nullptr, type_code, argument_count};
  std::memcpy(record->name(), name.data(), name.size());
  record->name()[name.size()] = '\0';
  if (list.first == nullptr) {
    list.first = record;
  } else {
    list.last->link = record;
  }
  list.last = record;
  ++list.count;
  return 0;
}

void report_statement_error(Run& run, const char* message) {
  run.console.err << message << ": ";
  run.console.err.write(run.line.text.data(), static_cast<std::streamsize>(run.line.length));
  run.console.err << "\n";
}

void free_declarations(DeclarationList& list) {
  Declaration* record = list.first;
  while (record != nullptr) {
    Declaration* next = record->link;
    record->~Declaration();
    std::free(record);
    record = next;
  }
  list.first = list.last = nullptr;
  list.count = 0;
}

}  // namespace generator
