/*
 * Runs a small FORTRAN-like script one line at a time against a host that calls numbered routines.
 * execute() cuts the line into tokens and hands a Parser to statement(), which picks a handler by
 * the first word. Declarations and assignments fill variables_, and the call handlers pass through
 * arguments(), marshal(), the host and report() before anything is printed about the outcome.
 * Handlers signal trouble by throwing, and execute() turns that into messages, the error count and
 * the decision to go on. line_number_ and statement_text_ are set before a handler runs because
 * reports and messages read them, and once host_ended_ is set no further line runs.
 */
#include "velta/cli/interpreter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "format/little_endian.h"
#include "velta/cli/lexer.h"
#include "velta/cli/parser.h"
#include "velta/cli/report.h"
#include "velta/cli/script_error.h"

namespace velta::cli {

// The name is added in parentheses when it is not empty, so a routine called by number without a
// definition is described by its number alone.
std::string explain_status(Status status, int number, std::string_view name) {
  std::string routine = "routine " + std::to_string(number);
  if (!name.empty()) routine += " (" + std::string(name) + ")";
  switch (status) {
    case Status::kOk: return "ok";
    case Status::kNoSuchRoutine:
      return "no such routine: the host's table has no routine " + std::to_string(number) +
             "; nothing was called";
    case Status::kNmi:
      return "non-maskable interrupt in " + routine + ": the routine was abandoned";
    case Status::kDivideError: return "divide error in " + routine + ": the routine was abandoned";
  }
  // Reached for a status value outside the cases above, so an unexpected code is still reported as
  // a number.
  return "unknown status " + std::to_string(static_cast<unsigned>(status));
}

namespace {

using Kind = Token::Kind;

// The map is built on first use and then shared. std::less<> lets it be searched without first
// building a std::string. DOUBLE stands for itself here, and declaration() reads the PRECISION
// that has to follow it.
const std::map<std::string, BaseType, std::less<>>& type_keywords() {
  static const std::map<std::string, BaseType, std::less<>> keywords = {
      {"INTEGER", BaseType::kInteger},  {"REAL", BaseType::kReal},
      {"DOUBLE", BaseType::kDouble},    {"DOUBLEPRECISION", BaseType::kDouble},
      {"COMPLEX", BaseType::kComplex},  {"LOGICAL", BaseType::kLogical},
      {"CHARACTER", BaseType::kCharacter},
  };
  return keywords;
}

// The types a size after '*' names: INTEGER*2, REAL*8, COMPLEX*16 and the default sizes.
std::optional<BaseType> sized_type(BaseType base, int size) {
  struct Row {
    BaseType base;
    int size;
    BaseType type;
  };
  static constexpr Row kRows[] = {
      {BaseType::kInteger, 2, BaseType::kInteger2}, {BaseType::kInteger, 4, BaseType::kInteger},
      {BaseType::kReal, 4, BaseType::kReal},        {BaseType::kReal, 8, BaseType::kDouble},
      {BaseType::kLogical, 4, BaseType::kLogical},  {BaseType::kComplex, 8, BaseType::kComplex},
      {BaseType::kComplex, 16, BaseType::kComplex16},
  };
  // A pair without a row gives nullopt, which declaration() turns into an error. LOGICAL*2 is
  // refused this way, and so is DOUBLE PRECISION*8, because kDouble has no row as a base.
  for (const Row& row : kRows) {
    if (row.base == base && row.size == size) return row.type;
  }
  return std::nullopt;
}

std::string trim(std::string_view text) {
  const std::size_t b = text.find_first_not_of(" \t\r\n");
  // Blank text returns here, since substr() would throw when given npos as its start.
  if (b == std::string_view::npos) return {};
  const std::size_t e = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(b, e - b + 1));
}

// A word followed by "(" (IMULT(, A() is the name without it.
std::string bare_name(const Token& t) {
  return t.kind == Kind::kCallWord ? t.text.substr(0, t.text.size() - 1) : t.text;
}

// Offset of element `subscripts` (1-based) in a column-ordered array.
std::size_t element_index(const Variable& v, const std::vector<Subscript>& subscripts) {
  // The count has to match exactly, so a subscript on a scalar, which has no dimensions, is
  // refused here too. An empty list has no column to point at and passes 0, which execute() raises
  // to 1.
  if (subscripts.size() != v.dimensions.size()) {
    throw ScriptError(subscripts.empty() ? 0 : subscripts.front().column,
                      v.name + " has " + std::to_string(v.dimensions.size()) + " dimension(s)");
  }
  // The first subscript varies fastest. For A(3,4), element A(2,3) gives 1*1 + 2*3 = 7, the stride
  // having grown from 1 to 3 after the first dimension.
  std::size_t index = 0, stride = 1;
  for (std::size_t i = 0; i < subscripts.size(); ++i) {
    const auto [value, column] = subscripts[i];
    // Just the upper bound is tested here, so subscripts must arrive as 1 or more; the subtraction
    // below depends on it.
    if (value > v.dimensions[i]) {
      throw ScriptError(column, "subscript " + std::to_string(value) + " of " + v.name +
                                    " is outside 1 to " + std::to_string(v.dimensions[i]));
    }
    index += static_cast<std::size_t>(value - 1) * stride;
    stride *= static_cast<std::size_t>(v.dimensions[i]);
  }
  return index;
}

// Stores the values from element `first` on: all elements from there, or one.
void store_values(Variable& v, std::size_t first, const std::vector<ValueRun>& runs,
                  int column) {
  std::size_t given = 0;
  // A run counts with its repeats: 12*0 is one run but twelve values.
  for (const ValueRun& run : runs) given += run.count;
  const std::size_t room = v.element_count() - first;
  if (given != room && !(first > 0 && given == 1)) {
    throw ScriptError(column, v.name + " takes " + std::to_string(room) + " value(s), " +
                                  std::to_string(given) + " given");
  }
  const std::size_t size = v.type.element_size();
  // Values are converted into a copy that replaces the variable's bytes at the end. If the third
  // value of a list cannot be converted, the variable keeps all its old contents instead of a
  // mixture.
  std::vector<std::uint8_t> bytes(v.bytes);
  std::size_t at = first;
  for (const ValueRun& run : runs) {
    try {
      store(run.value, v.type, bytes.data() + at * size);
    } catch (const ValueError& e) {
      // The error is thrown again with the column of the value that failed, so the message points
      // into the list and not at its start.
      throw ScriptError(run.value.column, e.what());
    }
    // The first element of a run was converted above, and the others are byte copies of it, hence
    // the start at 1.
    for (std::size_t k = 1; k < run.count; ++k) {
      std::memcpy(bytes.data() + (at + k) * size, bytes.data() + at * size, size);
    }
    at += run.count;
  }
  v.bytes = std::move(bytes);
}

// The element type in which a function's result comes back.
std::optional<Type> result_value_type(ResultType type, int character_length) {
  // nullopt means there is no result to show, as for a subroutine. The length matters for
  // CHARACTER alone; the other types have a fixed element size.
  switch (type) {
    case ResultType::kSubroutine: return std::nullopt;
    case ResultType::kCharacter: return Type{BaseType::kCharacter, character_length};
    case ResultType::kInteger2: return Type{BaseType::kInteger2};
    case ResultType::kInteger: return Type{BaseType::kInteger};
    case ResultType::kReal: return Type{BaseType::kReal};
    case ResultType::kDoublePrecision: return Type{BaseType::kDouble};
    case ResultType::kComplex: return Type{BaseType::kComplex};
    case ResultType::kComplex16: return Type{BaseType::kComplex16};
    case ResultType::kLogical: return Type{BaseType::kLogical};
  }
  return std::nullopt;
}

}  // namespace

// The host and both streams are held by reference and must outlive the interpreter, while the
// definitions are taken over.
Interpreter::Interpreter(std::vector<Definition> definitions, Host& host, std::ostream& out,
                         std::ostream& err, InterpreterOptions options)
    : definitions_(std::move(definitions)), host_(host), out_(out), err_(err), options_(options) {}

// The pointer stays good while the interpreter lives: std::map does not move its nodes when others
// are added, and variables are not erased.
const Variable* Interpreter::find_variable(std::string_view name) const {
  const auto it = variables_.find(name);
  return it == variables_.end() ? nullptr : &it->second;
}

const Definition* Interpreter::find_definition(std::string_view name) const {
  for (const Definition& d : definitions_) {
    if (d.name == name) return &d;
  }
  return nullptr;
}

// declaration     = type name ["(" dimension {"," dimension} ")"] ["=" values]
// function-length = "CHARACTER" ["*" number] "FUNCTION" word
// type            = ("INTEGER" | "REAL" | "DOUBLE" "PRECISION" | "COMPLEX" | "LOGICAL"
//                    | "CHARACTER") ["*" number]
void Interpreter::declaration(Parser& p) {
  const Token keyword = p.next();
  // The lookup is not tested because statement() comes here only after finding the word in the
  // same map.
  Type type{type_keywords().find(keyword.text)->second};
  if (keyword.text == "DOUBLE") {
    const Token& t = p.expect(Kind::kWord, "PRECISION after DOUBLE");
    if (t.text != "PRECISION") throw ScriptError(t.column, "expected PRECISION after DOUBLE");
  }
  if (p.accept(Kind::kStar)) {
    // The column is taken before the number is consumed, so a refused size is reported where it
    // stands.
    const int column = p.peek().column;
    const int size = p.positive_number("a size after '*'");
    if (type.base == BaseType::kCharacter) {
      // After CHARACTER the number is a length and any positive one is taken, whereas for the
      // other types it selects a different base type.
      type.length = size;
    } else {
      const std::optional<BaseType> sized = sized_type(type.base, size);
      if (!sized) throw ScriptError(column, keyword.text + "*" + std::to_string(size) + " is not a type");
      type.base = *sized;
    }
  } else if (type.base == BaseType::kCharacter) {
    type.length = 1;
  }

  // FUNCTION is tested before the word could be read as a variable name. This form creates no
  // variable; it records a result length that marshal() looks up when the routine is called.
  if (p.at_word("FUNCTION")) {
    p.next();
    const Token& name = p.expect(Kind::kWord, "the function's name");
    const Definition* d = find_definition(name.text);
    if (!d) throw ScriptError(name.column, "unknown word: " + name.text + " is not a routine");
    if (type.base != BaseType::kCharacter || d->type != ResultType::kCharacter) {
      throw ScriptError(keyword.column, "wrong type: only a CHARACTER function's result length "
                                        "is stated, and " + name.text + " is " +
                                            type_word(d->type));
    }
    // Trailing text is refused before the length is recorded. A later statement for the same
    // function replaces the earlier length.
    p.expect_end();
    character_lengths_[name.text] = type.length;
    return;
  }

  Variable v;
  v.type = type;
  const Token& name = p.peek();
  if (name.kind != Kind::kWord && name.kind != Kind::kCallWord) {
    throw ScriptError(name.column, "expected a variable name after " + type.name());
  }
  p.next();
  v.name = bare_name(name);
  // statement() looks for routines before variables, so a variable sharing a routine's name could
  // not be assigned to.
  if (find_definition(v.name)) throw ScriptError(name.column, v.name + " is the name of a routine");
  // A variable keeps its one type and shape: a second declaration is refused, not a new one.
  if (const auto first = declared_at_.find(v.name); first != declared_at_.end()) {
    throw ScriptError(name.column, v.name + " is declared twice: first at line " +
                                       std::to_string(first->second));
  }
  // Failures from here on are remembered under the variable's name. The duplicate check above
  // stays outside, so a refused second declaration does not mark the existing variable as failed.
  try {
    // No variable is larger than the parent's argument storage, where it has to fit to be
    // passed; checked at every dimension, so the product never wraps.
    std::size_t size = v.type.element_size();
    const auto too_large = [&] {
      return ScriptError(name.column, v.name + " is too large: the parent's argument storage "
                                      "holds " + std::to_string(kArgumentStorageBytes) + " bytes");
    };
    // This test covers a scalar, where the dimension loop does not run: a long CHARACTER*n can be
    // too large by itself.
    if (size > kArgumentStorageBytes) throw too_large();
    if (name.kind == Kind::kCallWord) {
      // The opening parenthesis belongs to the name's token, so the loop starts directly at the
      // first dimension.
      do {
        v.dimensions.push_back(p.positive_number("a dimension"));
        size *= static_cast<std::size_t>(v.dimensions.back());
        if (size > kArgumentStorageBytes) throw too_large();
      } while (p.accept(Kind::kComma));
      p.expect(Kind::kRight, "')' after the dimensions");
    }
    // Storage without given values starts as blanks for CHARACTER and as zero bytes for the other
    // types.
    v.bytes.assign(size, type.base == BaseType::kCharacter ? ' ' : 0);
    if (p.accept(Kind::kEquals)) {
      const int column = p.peek().column;
      store_values(v, 0, p.values(), column);
    }
    // The line has to be complete before the variable is registered, so trailing text leaves no
    // variable behind.
    p.expect_end();
  } catch (const ScriptError&) {
    failed_declarations_[v.name] = line_number_;
    throw;
  }
  // A declaration that succeeds clears an earlier failure. Since declared_at_ is written on
  // success alone, a failed declaration can be corrected on a later line without counting as a
  // duplicate.
  failed_declarations_.erase(v.name);
  declared_at_[v.name] = line_number_;
  // The move comes last because it empties v, and v.name is the key for all three maps.
  variables_[v.name] = std::move(v);
}

// The message for a word that names neither a routine nor a variable.
std::string Interpreter::unknown(const std::string& word, const char* what) const {
  // A failed declaration is checked first, so later uses of the name lead back to the line that
  // caused the trouble instead of calling the word unknown.
  const auto failed = failed_declarations_.find(word);
  if (failed != failed_declarations_.end()) {
    return word + " was not declared: its declaration at line " + std::to_string(failed->second) +
           " failed";
  }
  return "unknown word: " + word + what;
}

// assignment = name ["(" subscripts] "=" values      (one value for an element)
void Interpreter::assignment(Parser& p) {
  const Token& name = p.next();
  const bool element = name.kind == Kind::kCallWord;
  // statement() has already found this variable, so the lookup is dereferenced without a test.
  Variable& v = variables_.find(bare_name(name))->second;
  const std::size_t first = element ? element_index(v, p.subscripts()) : 0;
  p.expect(Kind::kEquals, "'=' in an assignment");
  const int column = p.peek().column;
  const std::vector<ValueRun> values = p.values();
  // Both tests are needed: "1, 2" is two runs, while 3*0 is a single run with a count of 3.
  if (element && (values.size() != 1 || values.front().count != 1)) {
    throw ScriptError(column, "one value is stored in an element");
  }
  store_values(v, first, values, column);
}

// show = "SHOW" {name [","]}      (every variable when no name is given)
void Interpreter::show(Parser& p) {
  p.next();
  std::vector<const Variable*> shown;
  while (!p.at(Kind::kEnd)) {
    const Token& t = p.expect(Kind::kWord, "a variable name");
    const Variable* v = find_variable(t.text);
    // All names are resolved before anything is printed, so one unknown name means no output from
    // the whole statement.
    if (!v) throw ScriptError(t.column, unknown(t.text, " is not a variable"));
    shown.push_back(v);
    p.accept(Kind::kComma);
  }
  if (shown.empty()) {
    // Without names the variables come out sorted by name, the map's order, and not in the order
    // of declaration.
    for (const auto& [name, v] : variables_) shown.push_back(&v);
  }
  if (options_.json) {
    for (const Variable* v : shown) {
      out_ << "{\"variable\": " << json_string(v->name) << ", \"type\": "
           << json_string(v->type.name()) << ", \"value\": " << json_value(*v) << "}\n";
    }
    return;
  }
  if (options_.echo) out_ << statement_text_ << "\n";
  for (const Variable* v : shown) print_variable_text(out_, *v);
}

// coprocessor = "COPROCESSOR" constant      (a 16-bit value)
void Interpreter::coprocessor(Parser& p) {
  p.next();
  const Literal value = p.constant();
  std::uint8_t word[2];
  try {
    // The value is first converted as a signed INTEGER*2. When that is refused, a whole number
    // from 0 to FFFFh is still taken as a bit pattern: 40000 becomes 9C40h, stored as bytes 40h
    // and 9Ch.
    store(value, Type{BaseType::kInteger2}, word);
  } catch (const ValueError&) {
    if (value.kind != Literal::Kind::kInteger || value.integer < 0 || value.integer > 0xFFFF) {
      throw ScriptError(value.column, "a control word is a 16-bit value, e.g. Z'0377'");
    }
    format::put_le16(word, 0, static_cast<std::uint16_t>(value.integer));
  }
  // The end of the line is checked before the host is touched, so a malformed statement leaves the
  // control word as it was.
  p.expect_end();
  host_.set_coprocessor_control(format::le16(word, 0));
  if (options_.echo && !options_.json) {
    char text[64];
    // The low byte is stored first, so the bytes are printed in reverse: 77h and 03h appear as
    // 0377h.
    std::snprintf(text, sizeof text, "coprocessor control word %02X%02Xh loaded\n", word[1],
                  word[0]);
    out_ << text;
  }
}

// numbered-call = "CALL" number ["(" {argument} ")"]
void Interpreter::numbered_call(Parser& p) {
  p.next();
  const int column = p.peek().column;
  const Token& number = p.expect(Kind::kNumber, "a routine number after CALL");
  const long value = std::strtol(number.text.c_str(), nullptr, 10);
  // strtol() stops at a point or an exponent and would read 1.5 as 1, so the text is searched for
  // them. A number too long for a long is clamped by strtol() and then fails the range test.
  if (number.text.find_first_of(".ED") != std::string::npos || value < -32768 ||
      value > 32767) {
    throw ScriptError(column, "a routine number is a whole number from -32768 to 32767");
  }
  // No match is not an error here: d stays null and the call goes to the host without a name or
  // result type. The loop does not stop at a match, so the last definition with the number is the
  // one used.
  const Definition* d = nullptr;
  for (const Definition& def : definitions_) {
    if (def.number == value) d = &def;
  }
  const bool has_list = p.accept(Kind::kLeft);
  call(p, d, static_cast<std::int16_t>(value), has_list);
}

// named-call = word                            (a LANG.NO.ARGS routine)
//            | word "(" {argument} ")"         (a LANG.CALL routine; "(" is part of the word)
void Interpreter::named_call(Parser& p) {
  const Token& first = p.peek();
  const std::string name = bare_name(first);
  const Definition* d = find_definition(name);
  // statement() has found the routine, so d is not null. The two checks make the way the word is
  // written agree with the definition, and has_list then follows from the same token.
  if (first.kind == Kind::kCallWord && !d->takes_arguments) {
    throw ScriptError(first.column, name + " is LANG.NO.ARGS: it takes no arguments");
  }
  if (first.kind == Kind::kWord && d->takes_arguments) {
    throw ScriptError(first.column, name + "( is LANG.CALL: write " + name + "( arguments )");
  }
  const bool has_list = first.kind == Kind::kCallWord;
  p.next();
  call(p, d, static_cast<std::int16_t>(d->number), has_list);
}

// argument = (name ["(" subscripts] | constant) [","]
std::vector<Interpreter::Actual> Interpreter::arguments(Parser& p) {
  std::vector<Actual> actuals;
  // The closing parenthesis is tested first, so an empty list gives no arguments. Commas are
  // optional, and one before the parenthesis is accepted.
  while (!p.accept(Kind::kRight)) {
    const Token& t = p.peek();
    // Reports a missing parenthesis as such, before the end token could be read as a constant.
    if (t.kind == Kind::kEnd) throw ScriptError(t.column, "expected ')' closing the argument list");
    Actual actual;
    if (t.kind == Kind::kWord || t.kind == Kind::kCallWord) {
      const std::string name = bare_name(t);
      const auto it = variables_.find(name);
      if (it == variables_.end()) throw ScriptError(t.column, unknown(name, " is not a variable"));
      p.next();
      actual.variable = &it->second;
      if (t.kind == Kind::kCallWord) {
        // The element index becomes a byte offset: A(2,3) of INTEGER A(3,4) is element 7 of 4
        // bytes each, so offset 28.
        actual.offset = element_index(it->second, p.subscripts()) * it->second.type.element_size();
      }
    } else {
      const Literal lit = p.constant();
      Variable& temporary = actual.temporary;
      try {
        temporary.type = natural_type(lit);
        temporary.name = lit.text;
        temporary.is_constant = true;
        // The storage is sized before store() writes into it. A constant gets its own temporary,
        // so whatever the routine writes there does not reach a script variable.
        temporary.bytes.assign(temporary.type.element_size(), 0);
        store(lit, temporary.type, temporary.bytes.data());
      } catch (const ValueError& e) {
        throw ScriptError(lit.column, e.what());
      }
    }
    actuals.push_back(std::move(actual));
    p.accept(Kind::kComma);
  }
  return actuals;
}

// Each actual as the host sees it: its bytes from the element passed to the end of its
// storage. The variables' bytes are kept to tell afterwards what the routine changed.
Interpreter::Marshalled Interpreter::marshal(std::vector<Actual>& actuals,
                                             const Definition* d) const {
  Marshalled m;
  int character_length = 0;
  if (d && d->type == ResultType::kCharacter) {
    const auto it = character_lengths_.find(d->name);
    if (it == character_lengths_.end()) {
      // The result area depends on the length, so the call is refused before the host is involved.
      throw ScriptError(1, d->name + " returns CHARACTER: state its length first, e.g. "
                           "CHARACTER*24 FUNCTION " + d->name);
    }
    character_length = it->second;
  }
  if (d) {
    m.result_size = result_area_size(d->type, static_cast<std::uint16_t>(character_length));
    m.result_type = result_value_type(d->type, character_length);
  }
  for (Actual& a : actuals) {
    std::vector<std::uint8_t>& bytes = a.variable ? a.variable->bytes : a.temporary.bytes;
    // Arguments refer to the storage itself, so what the routine writes lands in the variable.
    // With offset 28 in an array of 48 bytes, the argument covers the remaining 20. The actuals
    // must therefore stay alive and unmoved until the call is over.
    m.arguments.emplace_back(bytes.data() + a.offset, bytes.size() - a.offset);
    // A variable passed twice is saved once, so it is listed once among the changes. Constants
    // have a null variable and are not saved.
    const bool seen = std::any_of(m.before.begin(), m.before.end(),
                                  [&](const auto& b) { return b.first == a.variable; });
    if (a.variable && !seen) m.before.emplace_back(a.variable, a.variable->bytes);
  }
  return m;
}

CallReport Interpreter::report(const CallResult& r, const Marshalled& m, const Definition* d,
                               std::int16_t number, std::size_t argument_count) const {
  CallReport report;
  report.line = line_number_;
  report.call = statement_text_;
  report.routine = number;
  report.name = d ? d->name : std::string();
  report.returned = r.returned;
  report.status = r.status;
  report.exit_status = r.exit_status;
  report.output = r.output;
  report.error_output = r.error_output;
  if (r.output_dropped != 0) {
    report.notes.push_back("output truncated after " + std::to_string(r.output.size()) +
                           " bytes (" + std::to_string(r.output_dropped) + " more not kept)");
  }
  if (r.error_output_dropped != 0) {
    report.notes.push_back("error output truncated after " +
                           std::to_string(r.error_output.size()) + " bytes (" +
                           std::to_string(r.error_output_dropped) + " more not kept)");
  }
  report.instructions = r.instructions;
  for (const auto& [variable, bytes] : m.before) {
    // Contents are compared, not writes: a routine that stores the value already there does not
    // count as having changed the variable.
    if (variable->bytes != bytes) report.changed.push_back(variable);
  }
  report.result_type = m.result_type;
  // A result is taken from a routine that came back with status ok. After an abandoned one the
  // area and registers hold nothing meaningful, and report.result stays as it was.
  if (r.returned && r.status == Status::kOk && m.result_type) {
    if (m.result_size != 0) {
      report.result = r.result;
    } else {
      // Without a result area the value comes in registers, DX holding the high half: DX = 0001h
      // and AX = 0002h give 00010002h, or 65538. Four bytes are kept whatever the result type.
      const std::uint32_t dx_ax = (std::uint32_t{r.registers.dx} << 16) | r.registers.ax;
      report.result.resize(4);
      std::memcpy(report.result.data(), &dx_ax, 4);
    }
  }
  // damage_note() speaks of earlier calls here, since call() updates damaged_at_ after this report
  // is made.
  report.message = r.returned
                       ? explain_status(r.status, number, report.name)
                       : "the host ended inside routine " + std::to_string(number) +
                             (report.name.empty() ? "" : " (" + report.name + ")") +
                             " with exit status " + std::to_string(r.exit_status) +
                             "; no further call is possible" + damage_note();

  // A routine that removed more or fewer bytes than the call placed above its return
  // address (an argument count that does not match its declaration) leaves SP off, and
  // the host's own stack above the frame may be damaged.
  const std::uint16_t s_top = host_.stack_top();
  // A stack top of 0 means it is unknown, and then the check is skipped.
  if (r.returned && r.status == Status::kOk && s_top != 0) {
    // The cast to 16 bits gives a signed distance even when SP wraps around. With a stack top of
    // FF00h and an 8-byte result area SP should be FEF8h; if it is FEFCh, off is 4 and the routine
    // removed 4 bytes too many.
    const int off = static_cast<std::int16_t>(r.registers.sp - (s_top - m.result_size));
    if (off != 0) {
      report.warning = "the routine removed " + std::to_string(off > 0 ? off : -off) +
                       " byte(s) " + (off > 0 ? "more" : "fewer") + " than the call at line " +
                       std::to_string(line_number_) + " placed: " +
                       std::to_string(argument_count) + " argument(s) may not be what " +
                       (report.name.empty() ? "it" : report.name) +
                       " declares; the host's stack may be damaged";
    }
  }
  return report;
}

// The call itself, after its word: the arguments read, marshalled, the call made, its
// report printed.
void Interpreter::call(Parser& p, const Definition* d, std::int16_t number, bool has_list) {
  std::vector<Actual> actuals;
  if (has_list) actuals = arguments(p);
  // The whole line is checked before marshalling, so trailing text means that nothing is called.
  p.expect_end();
  Marshalled m = marshal(actuals, d);
  // The opening is printed before the call, while the variables still hold the values being
  // passed. It is therefore already out if the host throws.
  if (!options_.json) {
    std::vector<const Variable*> shown;
    for (const Actual& a : actuals) shown.push_back(a.variable ? a.variable : &a.temporary);
    print_call_opening(out_, statement_text_, options_.echo, shown);
  }
  const CallResult result = host_.call(number, m.arguments, m.result_size);
  // The report has to follow the call directly, because it compares the variables' current bytes
  // with those saved by marshal().
  const CallReport r = report(result, m, d, number, actuals.size());
  if (!r.warning.empty()) damaged_at_ = line_number_;
  if (!result.returned) {
    // The host ending is not thrown as an error: the report below is still printed, and execute()
    // returns false because of this flag.
    host_ended_ = true;
    ending_ = {Ending::kHostEnded, line_number_, r.message, damaged_at_};
  }
  if (options_.json) {
    print_report_json(out_, r);
  } else {
    print_report_text(out_, r);
  }
}

// statement = declaration | function-length | show | coprocessor | numbered-call
//           | named-call | assignment | (nothing)
void Interpreter::statement(Parser& p) {
  const Token& first = p.peek();
  // A blank line or one holding just a comment is a valid statement that does nothing.
  if (first.kind == Kind::kEnd) return;
  if (first.kind != Kind::kWord && first.kind != Kind::kCallWord) {
    throw ScriptError(first.column, "a statement begins with a word, not '" + first.text + "'");
  }
  const std::string name = bare_name(first);
  // The order of these tests decides what a word means. A type keyword already declared as a
  // variable, as by INTEGER REAL, is from then on the variable, so REAL = 5 assigns to it. SHOW,
  // COPROCESSOR and CALL win over routines and variables of the same name.
  if (first.kind == Kind::kWord && type_keywords().count(first.text) && !find_variable(name)) {
    declaration(p);
  } else if (p.at_word("SHOW")) {
    show(p);
  } else if (p.at_word("COPROCESSOR")) {
    coprocessor(p);
  } else if (p.at_word("CALL")) {
    numbered_call(p);
  } else if (find_definition(name)) {
    named_call(p);
  } else if (find_variable(name)) {
    assignment(p);
  } else if (failed_declarations_.count(name)) {
    throw ScriptError(first.column, unknown(name, ""));
  } else {
    throw ScriptError(first.column, "unknown word: " + name +
                                        (first.kind == Kind::kCallWord
                                             ? " is no routine of the definitions file"
                                             : " is no routine, variable or statement"));
  }
}

void Interpreter::script_error(std::string_view source, int column, const std::string& message) {
  ++errors_;
  err_ << source << ":" << line_number_ << ":" << column << ": error: " << message << "\n";
  // In JSON mode the error also goes to the output stream, where it keeps its place among the call
  // reports.
  if (options_.json) {
    out_ << "{\"error\": " << json_string(message) << ", \"file\": " << json_string(source)
         << ", \"line\": " << line_number_ << ", \"column\": " << column << "}\n";
  }
}

std::string Interpreter::damage_note() const {
  if (damaged_at_ == 0) return {};
  return " (after the call at line " + std::to_string(damaged_at_) +
         ", which may have damaged the host's stack)";
}

// What to do about a call that ran past the budget; nothing for other failures.
std::string Interpreter::budget_hint(const velta::Error& failure) {
  // The cast gives null for other kinds of failure, and the hint is then empty.
  if (!dynamic_cast<const BudgetExhausted*>(&failure)) return {};
  return "; --max-instructions N raises the budget, but a routine that does not return is "
         "most often called with the wrong number or types of arguments";
}

bool Interpreter::execute(std::string_view line, int line_number, std::string_view source) {
  if (host_ended_) return false;
  line_number_ = line_number;
  // Cleared first, so that a line failing in tokenize() does not leave the previous statement's
  // text behind.
  statement_text_.clear();
  try {
    std::vector<Token> tokens = tokenize(line);
    // The statement's own text ends where the end token stands: at its comment, if any.
    const auto end = static_cast<std::size_t>(tokens.back().column - 1);
    // Columns count from 1, so the column less one is the length of the text before the end token.
    // For "I = 5 ! note" that is 6 characters, trimmed to "I = 5".
    statement_text_ = trim(line.substr(0, end));
    line_number_ = line_number;
    Parser p(std::move(tokens));
    statement(p);
  } catch (const ScriptError& e) {
    // Errors without a position carry column 0, and the message shows at least 1.
    script_error(source, std::max(e.column(), 1), e.what());
    return !options_.stop_on_error;
  } catch (const velta::Error& e) {
    // The session can make no further call: the machine stopped where no protocol step
    // leads (a budget, a failed control word load).
    ++errors_;
    host_ended_ = true;
    // The ending keeps the bare message and the damaged line separately, while the printed message
    // below joins them with the hint.
    ending_ = {Ending::kSessionFailed, line_number, e.what(), damaged_at_};
    const std::string message = e.what() + damage_note() + budget_hint(e);
    err_ << source << ":" << line_number << ": the session failed: " << message << "\n";
    if (options_.json) {
      out_ << "{\"line\": " << line_number << ", \"statement\": " << json_string(statement_text_)
           << ", \"session_failed\": true, \"message\": " << json_string(message) << "}\n";
    }
    return false;
  } catch (const std::exception& e) {
    // A call the library refused before anything ran (arguments that do not fit the
    // parent's storage or stack): the session goes on.
    script_error(source, 1, e.what());
    return !options_.stop_on_error;
  }
  // A host that ended inside a call arrives here without an exception, so the script stops
  // although errors_ was not raised for it.
  return !host_ended_;
}

}  // namespace velta::cli
