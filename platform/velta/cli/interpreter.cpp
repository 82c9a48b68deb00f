#include "velta/cli/interpreter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "velta/cli/lexer.h"
#include "velta/cli/script_error.h"

namespace velta::script {

std::size_t Variable::element_count() const {
  std::size_t count = 1;
  for (int d : dimensions) count *= static_cast<std::size_t>(d);
  return count;
}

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
  return "unknown status " + std::to_string(static_cast<unsigned>(status));
}

namespace {

using Kind = Token::Kind;

const std::map<std::string, BaseType, std::less<>>& type_keywords() {
  static const std::map<std::string, BaseType, std::less<>> keywords = {
      {"INTEGER", BaseType::kInteger},  {"REAL", BaseType::kReal},
      {"DOUBLE", BaseType::kDouble},    {"DOUBLEPRECISION", BaseType::kDouble},
      {"COMPLEX", BaseType::kComplex},  {"LOGICAL", BaseType::kLogical},
      {"CHARACTER", BaseType::kCharacter},
  };
  return keywords;
}

std::string trim(std::string_view text) {
  std::size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  std::size_t e = text.find_last_not_of(" \t\r\n");
  std::string out(text.substr(b, e - b + 1));
  if (std::size_t bang = out.find('!'); bang != std::string::npos && out.find('\'') == std::string::npos) {
    out = trim(out.substr(0, bang));
  }
  return out;
}

// The host's console text with CR LF read as the host's own newline.
std::string console_text(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace

struct Interpreter::Parser {
  std::vector<Token> tokens;
  std::size_t at = 0;

  const Token& peek(std::size_t ahead = 0) const {
    return tokens[std::min(at + ahead, tokens.size() - 1)];
  }
  const Token& next() {
    const Token& t = peek();
    if (at < tokens.size() - 1) ++at;
    return t;
  }
  bool accept(Kind kind) {
    if (peek().kind != kind) return false;
    next();
    return true;
  }
  const Token& expect(Kind kind, const char* what) {
    if (peek().kind != kind) {
      throw ScriptError(peek().column, std::string("expected ") + what +
                                           (peek().kind == Kind::kEnd
                                                ? " at the end of the line"
                                                : ", found '" + peek().text + "'"));
    }
    return next();
  }
  void expect_end() {
    if (peek().kind != Kind::kEnd) {
      throw ScriptError(peek().column, "unexpected '" + peek().text + "' after the statement");
    }
  }
  int positive_number(const char* what) {
    const Token& t = expect(Kind::kNumber, what);
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(t.text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || value < 1 || value > 32767) {
      throw ScriptError(t.column, std::string(what) + " must be a whole number from 1 to 32767");
    }
    return static_cast<int>(value);
  }

  // A constant: number, string, logical, hex, or (re, im).
  Literal literal() {
    const Token& t = peek();
    Literal lit;
    lit.column = t.column;
    lit.text = t.text;
    switch (t.kind) {
      case Kind::kNumber: {
        next();
        read_number(t, lit);
        return lit;
      }
      case Kind::kString:
        next();
        lit.kind = Literal::Kind::kCharacter;
        lit.characters = t.text;
        lit.text = "'" + t.text + "'";
        return lit;
      case Kind::kLogical:
        next();
        lit.kind = Literal::Kind::kLogical;
        lit.logical = t.text == "TRUE";
        lit.text = "." + t.text + ".";
        return lit;
      case Kind::kHex: {
        next();
        lit.kind = Literal::Kind::kHex;
        lit.text = "Z'" + t.text + "'";
        std::string digits = t.text;
        if (digits.size() % 2 != 0) digits.insert(0, "0");
        for (std::size_t i = digits.size(); i >= 2; i -= 2) {
          lit.hex_bytes.push_back(
              static_cast<std::uint8_t>(std::stoul(digits.substr(i - 2, 2), nullptr, 16)));
        }
        return lit;
      }
      case Kind::kLeft: {
        next();
        Literal re = literal();
        expect(Kind::kComma, "',' between the parts of a complex constant");
        Literal im = literal();
        expect(Kind::kRight, "')' closing the complex constant");
        auto part = [](const Literal& l) -> long double {
          if (l.kind == Literal::Kind::kInteger) return static_cast<long double>(l.integer);
          if (l.kind == Literal::Kind::kReal || l.kind == Literal::Kind::kDouble) return l.real;
          throw ScriptError(l.column, "a complex part must be a number");
        };
        lit.kind = Literal::Kind::kComplex;
        lit.real = part(re);
        lit.imaginary = part(im);
        lit.complex_double =
            re.kind == Literal::Kind::kDouble || im.kind == Literal::Kind::kDouble;
        lit.text = "(" + re.text + "," + im.text + ")";
        return lit;
      }
      default:
        throw ScriptError(t.column, t.kind == Kind::kEnd ? "expected a value at the end of the line"
                                                         : "expected a value, found '" + t.text + "'");
    }
  }

  static void read_number(const Token& t, Literal& lit) {
    std::string text = t.text;
    bool has_fraction = text.find_first_of(".ED") != std::string::npos;
    if (!has_fraction) {
      errno = 0;
      char* end = nullptr;
      long long value = std::strtoll(text.c_str(), &end, 10);
      if (errno != 0) throw ScriptError(t.column, "constant does not fit: " + text);
      lit.kind = Literal::Kind::kInteger;
      lit.integer = value;
      return;
    }
    bool is_double = text.find('D') != std::string::npos;
    std::replace(text.begin(), text.end(), 'D', 'E');
    errno = 0;
    char* end = nullptr;
    long double value = std::strtold(text.c_str(), &end);
    if (errno == ERANGE && value != 0) throw ScriptError(t.column, "constant does not fit: " + t.text);
    lit.kind = is_double ? Literal::Kind::kDouble : Literal::Kind::kReal;
    lit.real = value;
  }

  // Values of a declaration or assignment: [n*]constant, separated by blanks or commas.
  std::vector<Literal> values() {
    std::vector<Literal> out;
    while (peek().kind != Kind::kEnd) {
      if (peek().kind == Kind::kNumber && peek(1).kind == Kind::kStar) {
        int count = positive_number("a repeat count");
        next();  // the star
        Literal value = literal();
        out.insert(out.end(), static_cast<std::size_t>(count), value);
      } else {
        out.push_back(literal());
      }
      accept(Kind::kComma);
    }
    return out;
  }
};

Interpreter::Interpreter(std::vector<Definition> definitions, Host& host, std::ostream& out,
                         std::ostream& err, InterpreterOptions options)
    : definitions_(std::move(definitions)), host_(host), out_(out), err_(err), options_(options) {}

const Variable* Interpreter::find_variable(std::string_view name) const {
  auto it = variables_.find(name);
  return it == variables_.end() ? nullptr : &it->second;
}

namespace {

const Definition* find_definition(const std::vector<Definition>& definitions,
                                  std::string_view name) {
  for (const Definition& d : definitions) {
    if (d.name == name) return &d;
  }
  return nullptr;
}

// Offset of element `subscripts` (1-based) in a column-ordered array.
std::size_t element_index(const Variable& v, const std::vector<std::pair<int, int>>& subscripts) {
  if (subscripts.size() != v.dimensions.size()) {
    throw ScriptError(subscripts.empty() ? 0 : subscripts.front().second,
                      v.name + " has " + std::to_string(v.dimensions.size()) + " dimension(s)");
  }
  std::size_t index = 0, stride = 1;
  for (std::size_t i = 0; i < subscripts.size(); ++i) {
    auto [value, column] = subscripts[i];
    if (value < 1 || value > v.dimensions[i]) {
      throw ScriptError(column, "subscript " + std::to_string(value) + " of " + v.name +
                                    " is outside 1 to " + std::to_string(v.dimensions[i]));
    }
    index += static_cast<std::size_t>(value - 1) * stride;
    stride *= static_cast<std::size_t>(v.dimensions[i]);
  }
  return index;
}

}  // namespace

namespace {
std::vector<std::pair<int, int>> read_subscripts(Interpreter::Parser& p) {
  // The "(" was part of the call word.
  std::vector<std::pair<int, int>> subscripts;
  do {
    int column = p.peek().column;
    subscripts.emplace_back(p.positive_number("a subscript"), column);
  } while (p.accept(Kind::kComma));
  p.expect(Kind::kRight, "')' after the subscripts");
  return subscripts;
}

void store_values(Variable& v, std::size_t first, const std::vector<Literal>& values,
                  int column) {
  std::size_t size = v.type.element_size();
  std::size_t room = v.element_count() - first;
  if (values.size() != room && !(first > 0 && values.size() == 1)) {
    throw ScriptError(column, v.name + " takes " + std::to_string(room) + " value(s), " +
                                  std::to_string(values.size()) + " given");
  }
  std::vector<std::uint8_t> bytes(v.bytes);
  for (std::size_t i = 0; i < values.size(); ++i) {
    try {
      store(values[i], v.type, bytes.data() + (first + i) * size);
    } catch (const ValueError& e) {
      throw ScriptError(values[i].column, e.what());
    }
  }
  v.bytes = std::move(bytes);
}
}  // namespace

void Interpreter::declare(Parser& p) {
  const Token& keyword = p.next();
  Type type{type_keywords().find(keyword.text)->second};
  if (keyword.text == "DOUBLE") {
    const Token& t = p.expect(Kind::kWord, "PRECISION after DOUBLE");
    if (t.text != "PRECISION") throw ScriptError(t.column, "expected PRECISION after DOUBLE");
  }
  if (p.accept(Kind::kStar)) {
    int column = p.peek().column;
    int size = p.positive_number("a size after '*'");
    if (type.base == BaseType::kCharacter) {
      type.length = size;
    } else if (type.base == BaseType::kInteger && size == 2) {
      type.base = BaseType::kInteger2;
    } else if (type.base == BaseType::kComplex && size == 16) {
      type.base = BaseType::kComplex16;
    } else if (!((type.base == BaseType::kInteger || type.base == BaseType::kReal ||
                  type.base == BaseType::kLogical) && size == 4) &&
               !(type.base == BaseType::kComplex && size == 8) &&
               !(type.base == BaseType::kReal && size == 8 && (type.base = BaseType::kDouble, true))) {
      throw ScriptError(column, keyword.text + "*" + std::to_string(size) + " is not a type");
    }
  } else if (type.base == BaseType::kCharacter) {
    type.length = 1;
  }

  // CHARACTER*n FUNCTION NAME: the result length of a CHARACTER function.
  if (p.peek().kind == Kind::kWord && p.peek().text == "FUNCTION") {
    p.next();
    const Token& name = p.expect(Kind::kWord, "the function's name");
    const Definition* d = find_definition(definitions_, name.text);
    if (!d) throw ScriptError(name.column, "unknown word: " + name.text + " is not a routine");
    if (type.base != BaseType::kCharacter || d->type != ResultType::kCharacter) {
      throw ScriptError(keyword.column, "wrong type: only a CHARACTER function's result length "
                                        "is stated, and " + name.text + " is " +
                                            type_word(d->type));
    }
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
  v.name = name.kind == Kind::kCallWord ? name.text.substr(0, name.text.size() - 1) : name.text;
  if (find_definition(definitions_, v.name)) {
    throw ScriptError(name.column, v.name + " is the name of a routine");
  }
  if (name.kind == Kind::kCallWord) {
    do {
      v.dimensions.push_back(p.positive_number("a dimension"));
    } while (p.accept(Kind::kComma));
    p.expect(Kind::kRight, "')' after the dimensions");
    if (v.element_count() * v.type.element_size() > 0x8000) {
      throw ScriptError(name.column, v.name + " is too large for the parent's argument storage");
    }
  }
  v.bytes.assign(v.element_count() * v.type.element_size(),
                 type.base == BaseType::kCharacter ? ' ' : 0);
  if (p.accept(Kind::kEquals)) {
    int column = p.peek().column;
    store_values(v, 0, p.values(), column);
  }
  p.expect_end();
  variables_[v.name] = std::move(v);
}

void Interpreter::assign(Parser& p) {
  const Token& name = p.next();
  bool element = name.kind == Kind::kCallWord;
  std::string key = element ? name.text.substr(0, name.text.size() - 1) : name.text;
  Variable& v = variables_.find(key)->second;
  std::size_t first = element ? element_index(v, read_subscripts(p)) : 0;
  p.expect(Kind::kEquals, "'=' in an assignment");
  int column = p.peek().column;
  std::vector<Literal> values = p.values();
  if (element && values.size() != 1) {
    throw ScriptError(column, "one value is stored in an element");
  }
  store_values(v, first, values, column);
}

void Interpreter::print_variable(const Variable& v) {
  std::size_t size = v.type.element_size();
  std::string shape;
  for (std::size_t i = 0; i < v.dimensions.size(); ++i) {
    shape += i ? ',' : '(';
    shape += std::to_string(v.dimensions[i]);
  }
  if (!shape.empty()) shape += ")";
  if (options_.json) {
    out_ << "{\"variable\": " << json_string(v.name) << ", \"type\": " << json_string(v.type.name())
         << ", \"value\": ";
    if (v.dimensions.empty()) {
      out_ << json_element(v.type, v.bytes.data());
    } else {
      out_ << "[";
      for (std::size_t i = 0; i < v.element_count(); ++i) {
        out_ << (i ? ", " : "") << json_element(v.type, v.bytes.data() + i * size);
      }
      out_ << "]";
    }
    out_ << "}\n";
    return;
  }
  out_ << "  " << v.name << shape << " " << v.type.name() << " =";
  if (v.dimensions.size() == 2) {
    // A matrix row by row, as it is read; memory holds it by columns.
    int rows = v.dimensions[0], columns = v.dimensions[1];
    std::vector<std::string> cells;
    std::size_t width = 0;
    for (std::size_t i = 0; i < v.element_count(); ++i) {
      cells.push_back(format_element(v.type, v.bytes.data() + i * size));
      width = std::max(width, cells.back().size());
    }
    out_ << "\n";
    for (int r = 0; r < rows; ++r) {
      out_ << "   ";
      for (int c = 0; c < columns; ++c) {
        const std::string& cell = cells[static_cast<std::size_t>(r + rows * c)];
        out_ << " " << std::string(width - cell.size(), ' ') << cell;
      }
      out_ << "\n";
    }
    return;
  }
  for (std::size_t i = 0; i < v.element_count(); ++i) {
    out_ << " " << format_element(v.type, v.bytes.data() + i * size);
  }
  out_ << "\n";
}

void Interpreter::show(Parser& p, std::string_view line) {
  p.next();
  std::vector<const Variable*> shown;
  while (p.peek().kind != Kind::kEnd) {
    const Token& t = p.expect(Kind::kWord, "a variable name");
    const Variable* v = find_variable(t.text);
    if (!v) throw ScriptError(t.column, "unknown word: " + t.text + " is not a variable");
    shown.push_back(v);
    p.accept(Kind::kComma);
  }
  if (shown.empty()) {
    for (const auto& [name, v] : variables_) shown.push_back(&v);
  }
  if (options_.echo && !options_.json) out_ << trim(line) << "\n";
  for (const Variable* v : shown) print_variable(*v);
}

namespace {


// The element type in which a function's result comes back.
std::optional<Type> result_value_type(ResultType type, int character_length) {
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

// Console text as indented lines, each behind `mark`.
void print_console(std::ostream& out, std::string_view text, std::string_view mark) {
  std::string lines = console_text(text);
  std::size_t start = 0;
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    out << "  " << mark << " " << lines.substr(start, end - start) << "\n";
    start = end + 1;
  }
}

}  // namespace

void Interpreter::call(Parser& p, const Definition* d, std::int16_t number, bool has_list,
                       std::string_view call_text, int line_number) {
  struct Actual {
    Variable* variable = nullptr;  // a script variable, or null for a constant
    std::size_t offset = 0;        // byte offset of the element passed
    Variable temporary;            // a constant's storage
  };
  std::vector<Actual> actuals;
  if (has_list) {
    for (;;) {
      const Token& t = p.peek();
      if (t.kind == Kind::kRight) break;
      if (t.kind == Kind::kEnd) throw ScriptError(t.column, "expected ')' closing the argument list");
      Actual actual;
      if (t.kind == Kind::kWord || t.kind == Kind::kCallWord) {
        bool element = t.kind == Kind::kCallWord;
        std::string name = element ? t.text.substr(0, t.text.size() - 1) : t.text;
        auto it = variables_.find(name);
        if (it == variables_.end()) throw ScriptError(t.column, "unknown word: " + name + " is not a variable");
        p.next();
        actual.variable = &it->second;
        if (element) {
          actual.offset = element_index(it->second, read_subscripts(p)) * it->second.type.element_size();
        }
      } else {
        Literal lit = p.literal();
        try {
          actual.temporary.type = natural_type(lit);
          actual.temporary.name = lit.text;
          actual.temporary.bytes.assign(actual.temporary.type.element_size(), 0);
          store(lit, actual.temporary.type, actual.temporary.bytes.data());
        } catch (const ValueError& e) {
          throw ScriptError(lit.column, e.what());
        }
      }
      actuals.push_back(std::move(actual));
      p.accept(Kind::kComma);
    }
    p.next();  // ")"
  }
  p.expect_end();

  std::uint16_t result_size = 0;
  int character_length = 0;
  if (d && d->type == ResultType::kCharacter) {
    auto it = character_lengths_.find(d->name);
    if (it == character_lengths_.end()) {
      throw ScriptError(1, d->name + " returns CHARACTER: state its length first, e.g. "
                           "CHARACTER*24 FUNCTION " + d->name);
    }
    character_length = it->second;
  }
  if (d) result_size = result_area_size(d->type, static_cast<std::uint16_t>(character_length));

  std::vector<Argument> arguments;
  for (Actual& a : actuals) {
    std::vector<std::uint8_t>& bytes = a.variable ? a.variable->bytes : a.temporary.bytes;
    arguments.emplace_back(bytes.data() + a.offset, bytes.size() - a.offset);
  }
  std::vector<std::pair<Variable*, std::vector<std::uint8_t>>> before;
  for (Actual& a : actuals) {
    if (a.variable && std::none_of(before.begin(), before.end(),
                                   [&](const auto& b) { return b.first == a.variable; })) {
      before.emplace_back(a.variable, a.variable->bytes);
    }
  }

  std::string name = d ? d->name : std::string();
  std::string text = trim(call_text);
  // The call's own line first, so a trace and the host's output follow it.
  if (!options_.json) {
    if (options_.echo) out_ << text << "\n";
    if (!actuals.empty()) out_ << "  arguments:\n";
    for (const Actual& a : actuals) {
      if (a.variable) {
        print_variable(*a.variable);
      } else {
        out_ << "  " << a.temporary.name << " " << a.temporary.type.name() << " (constant)\n";
      }
    }
  }
  CallResult r = host_.call(number, arguments, result_size);

  std::vector<const Variable*> changed;
  for (auto& [variable, bytes] : before) {
    if (variable->bytes != bytes) changed.push_back(variable);
  }
  std::optional<Type> value_type = d ? result_value_type(d->type, character_length) : std::nullopt;
  std::vector<std::uint8_t> value;
  if (r.returned && r.status == Status::kOk && value_type) {
    if (result_size != 0) {
      value = r.result;
    } else {
      std::uint32_t dx_ax = (std::uint32_t{r.registers.dx} << 16) | r.registers.ax;
      value.resize(4);
      std::memcpy(value.data(), &dx_ax, 4);
    }
  }

  if (!r.returned) host_ended_ = true;
  std::string message =
      r.returned ? explain_status(r.status, number, name)
                 : "the host ended inside routine " + std::to_string(number) +
                       (name.empty() ? "" : " (" + name + ")") + " with exit status " +
                       std::to_string(r.exit_status) + "; no further call is possible";

  // A routine that removed more or fewer bytes than the call placed above its return
  // address (an argument count that does not match its declaration) leaves SP off, and
  // the host's own stack above the frame may be damaged.
  std::string warning;
  const std::uint16_t s_top = host_.stack_top();
  if (r.returned && r.status == Status::kOk && s_top != 0) {
    const int off = static_cast<std::int16_t>(r.registers.sp - (s_top - result_size));
    if (off != 0) {
      warning = "the routine removed " + std::to_string(off > 0 ? off : -off) + " byte(s) " +
                (off > 0 ? "more" : "fewer") + " than the call placed: " +
                std::to_string(actuals.size()) + " argument(s) may not be what " +
                (name.empty() ? "it" : name) + " declares; the host's stack may be damaged";
    }
  }

  if (options_.json) {
    out_ << "{\"line\": " << line_number << ", \"call\": " << json_string(text)
         << ", \"routine\": " << number << ", \"name\": " << json_string(name)
         << ", \"returned\": " << (r.returned ? "true" : "false");
    if (r.returned) {
      out_ << ", \"status\": " << json_string(to_string(r.status))
           << ", \"status_code\": " << static_cast<unsigned>(r.status);
    } else {
      out_ << ", \"exit_status\": " << static_cast<unsigned>(r.exit_status);
    }
    out_ << ", \"message\": " << json_string(message);
    if (!warning.empty()) out_ << ", \"warning\": " << json_string(warning);
    if (!value.empty()) {
      out_ << ", \"result\": {\"type\": " << json_string(value_type->name())
           << ", \"value\": " << json_element(*value_type, value.data()) << "}";
    }
    out_ << ", \"changed\": {";
    for (std::size_t i = 0; i < changed.size(); ++i) {
      const Variable& v = *changed[i];
      out_ << (i ? ", " : "") << json_string(v.name) << ": ";
      if (v.dimensions.empty()) {
        out_ << json_element(v.type, v.bytes.data());
      } else {
        out_ << "[";
        for (std::size_t k = 0; k < v.element_count(); ++k) {
          out_ << (k ? ", " : "") << json_element(v.type, v.bytes.data() + k * v.type.element_size());
        }
        out_ << "]";
      }
    }
    out_ << "}, \"output\": " << json_string(console_text(r.output))
         << ", \"error_output\": " << json_string(console_text(r.error_output))
         << ", \"instructions\": " << r.instructions << "}\n";
    return;
  }

  print_console(out_, r.output, "|");
  print_console(out_, r.error_output, "!");
  out_ << "  status: " << message << "\n";
  if (!warning.empty()) out_ << "  warning: " << warning << "\n";
  if (!value.empty()) {
    out_ << "  result: " << format_element(*value_type, value.data()) << " ("
         << value_type->name() << ")\n";
  }
  if (!changed.empty()) out_ << "  changed:\n";
  for (const Variable* v : changed) print_variable(*v);
}

bool Interpreter::execute(std::string_view line, int line_number, std::string_view source) {
  if (host_ended_) return false;
  try {
    Parser p{tokenize(line)};
    const Token& first = p.peek();
    if (first.kind == Kind::kEnd) return true;
    if (first.kind == Kind::kWord && type_keywords().count(first.text) &&
        !find_variable(first.text)) {
      declare(p);
    } else if (first.kind == Kind::kWord && first.text == "SHOW") {
      show(p, line);
    } else if (first.kind == Kind::kWord && first.text == "COPROCESSOR") {
      p.next();
      Literal value = p.literal();
      std::uint8_t word[2];
      try {
        store(value, Type{BaseType::kInteger2}, word);
      } catch (const ValueError&) {
        if (value.kind != Literal::Kind::kInteger || value.integer < 0 || value.integer > 0xFFFF) {
          throw ScriptError(value.column, "a control word is a 16-bit value, e.g. Z'0372'");
        }
        word[0] = static_cast<std::uint8_t>(value.integer);
        word[1] = static_cast<std::uint8_t>(value.integer >> 8);
      }
      p.expect_end();
      host_.set_coprocessor_control(static_cast<std::uint16_t>(word[0] | word[1] << 8));
      if (options_.echo && !options_.json) {
        char text[64];
        std::snprintf(text, sizeof text, "coprocessor control word %02X%02Xh loaded\n", word[1],
                      word[0]);
        out_ << text;
      }
    } else if (first.kind == Kind::kWord && first.text == "CALL") {
      p.next();
      int column = p.peek().column;
      const Token& number = p.expect(Kind::kNumber, "a routine number after CALL");
      long value = std::strtol(number.text.c_str(), nullptr, 10);
      if (number.text.find_first_of(".ED") != std::string::npos || value < -32768 ||
          value > 32767) {
        throw ScriptError(column, "a routine number is a whole number from -32768 to 32767");
      }
      const Definition* d = nullptr;
      for (const Definition& def : definitions_) {
        if (def.number == value) d = &def;
      }
      bool has_list = p.accept(Kind::kLeft);
      call(p, d, static_cast<std::int16_t>(value), has_list, line, line_number);
    } else if (first.kind == Kind::kCallWord || first.kind == Kind::kWord) {
      std::string name = first.kind == Kind::kCallWord
                             ? first.text.substr(0, first.text.size() - 1)
                             : first.text;
      const Definition* d = find_definition(definitions_, name);
      if (d) {
        if (first.kind == Kind::kCallWord && !d->takes_arguments) {
          throw ScriptError(first.column, name + " is LANG.NO.ARGS: it takes no arguments");
        }
        if (first.kind == Kind::kWord && d->takes_arguments) {
          throw ScriptError(first.column, name + "( is LANG.CALL: write " + name +
                                              "( arguments )");
        }
        p.next();
        call(p, d, static_cast<std::int16_t>(d->number), first.kind == Kind::kCallWord, line,
             line_number);
      } else if (find_variable(name)) {
        assign(p);
      } else {
        throw ScriptError(first.column, "unknown word: " + first.text);
      }
    } else {
      throw ScriptError(first.column, "a statement begins with a word, not '" + first.text + "'");
    }
  } catch (const ScriptError& e) {
    ++errors_;
    err_ << source << ":" << line_number << ":" << std::max(e.column(), 1) << ": error: "
         << e.what() << "\n";
    return !options_.stop_on_error;
  } catch (const velta::Error& e) {
    ++errors_;
    host_ended_ = true;
    err_ << source << ":" << line_number << ": the session failed: " << e.what() << "\n";
    return false;
  }
  return !host_ended_;
}

}  // namespace velta::script
