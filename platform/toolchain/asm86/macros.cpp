// The macro layer: MACRO definitions and their calls, REPT, IRP and IRPC, EXITM, PURGE,
// text equates (EQU <text>, CATSTR, SUBSTR, INSTR, SIZESTR) and INCLUDE. It works on
// the text of statements; what it makes is read again as statements (source.cpp).
//
// In a macro body a parameter or LOCAL name is replaced wherever it stands as a whole
// name, and inside quotes where an & touches it; an & next to a replaced name is taken
// away. In arguments, <text> is taken literally, !c is the character c and %expr is the
// expression's value. A ;; comment is not kept in the expansion.
#include <algorithm>
#include <cctype>

#include "toolchain/asm86/assembler.h"

namespace toolchain::asm86 {

namespace {

bool name_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '$' || c == '?';
}

bool name_char(char c) { return name_start(c) || std::isdigit(static_cast<unsigned char>(c)); }

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The line up to a ;; comment.
std::string without_macro_comment(std::string_view text) {
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      if (i + 1 < text.size() && text[i + 1] == ';') {
        while (i > 0 && blank(text[i - 1])) --i;
        return std::string(text.substr(0, i));
      }
      break;
    }
  }
  return std::string(text);
}

bool is_one_of(const Token& t, std::initializer_list<std::string_view> words) {
  if (t.kind != TokenKind::kIdentifier) return false;
  for (std::string_view w : words)
    if (t.text == w) return true;
  return false;
}

bool opens_body(const std::vector<Token>& t) {
  return is_one_of(t[0], {"REPT", "IRP", "IRPC", "MACRO"}) || (t.size() > 1 && t[1].is("MACRO"));
}

// Whether `t` is one of the words the macro layer acts on, first or second in a line:
// a quick no for the instructions and directives that make up most lines.
[[gnu::always_inline]] inline bool is_macro_word(const Token& t) {
  if (t.kind != TokenKind::kIdentifier) return false;
  const std::string_view s = t.text;
  // By length and first letter first: most words are ruled out without a compare.
  switch (s.size()) {
    case 3:
      return (s[0] == 'I' && s == "IRP") || (s[0] == 'E' && s == "EQU");
    case 4:
      return (s[0] == 'R' && s == "REPT") || (s[0] == 'I' && s == "IRPC") || (s[0] == 'E' && s == "ENDM");
    case 5:
      switch (s[0]) {
        case 'M': return s == "MACRO";
        case 'E': return s == "EXITM";
        case 'L': return s == "LOCAL";
        case 'P': return s == "PURGE";
        case 'I': return s == "INSTR";
        case '.': return s == ".LALL" || s == ".XALL" || s == ".SALL";
        default: return false;
      }
    case 6:
      return (s[0] == 'C' && s == "CATSTR") || (s[0] == 'S' && s == "SUBSTR");
    case 7:
      return (s[0] == 'I' && s == "INCLUDE") || (s[0] == 'S' && s == "SIZESTR");
    default:
      return false;
  }
}

// The words after which the name before them is being defined, not used.
bool defines_text(const Token& t) { return is_one_of(t, {"EQU", "CATSTR", "SUBSTR", "INSTR", "SIZESTR", "MACRO"}); }

}  // namespace

// Reads the arguments of a statement from `at` on: macro call arguments, IRP items,
// CATSTR texts.
class ArgumentReader {
 public:
  ArgumentReader(Assembler& a, std::string_view text, std::size_t at) : a_(a), text_(text), at_(at) {}

  // All arguments up to the end of the line or a comment; false (after an error) on a
  // <text> that is not closed.
  bool read_all(std::vector<std::string>& out) {
    skip_blanks();
    if (at_end()) return true;
    for (;;) {
      std::string arg;
      if (!read_one(arg)) return false;
      out.push_back(std::move(arg));
      if (at_ < text_.size() && text_[at_] == ',') {
        ++at_;
        continue;
      }
      return true;
    }
  }

  // The inside of a <...> at `at`, as written; false when there is none.
  bool raw_angle(std::string& out) {
    skip_blanks();
    if (at_ >= text_.size() || text_[at_] != '<') return false;
    const std::size_t start = ++at_;
    int depth = 1;
    for (; at_ < text_.size(); ++at_) {
      const char c = text_[at_];
      if (c == '!' && at_ + 1 < text_.size()) {
        ++at_;
      } else if (c == '<') {
        ++depth;
      } else if (c == '>' && --depth == 0) {
        out = std::string(text_.substr(start, at_ - start));
        ++at_;
        return true;
      }
    }
    a_.error_at(static_cast<int>(start) - 1, "'<' is not closed with '>'");
    return false;
  }

  bool expect_comma() {
    skip_blanks();
    if (at_ < text_.size() && text_[at_] == ',') {
      ++at_;
      return true;
    }
    return false;
  }

  bool at_end() {
    skip_blanks();
    return at_ >= text_.size() || text_[at_] == ';';
  }
  std::size_t position() const { return at_; }

 private:
  void skip_blanks() {
    while (at_ < text_.size() && blank(text_[at_])) ++at_;
  }

  bool read_one(std::string& arg) {
    skip_blanks();
    if (at_ < text_.size() && text_[at_] == '%') {
      // %expr: the value, up to the next comma.
      const std::size_t start = ++at_;
      while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != ';') ++at_;
      arg = a_.expression_text(text_.substr(start, at_ - start), static_cast<int>(start));
      return true;
    }
    std::size_t plain_end = 0;  // trailing blanks of plain text are not kept
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == ',' || c == ';') break;
      if (c == '<') {
        std::string raw;
        if (!raw_angle(raw)) return false;
        arg += literal(raw);
        plain_end = arg.size();
        continue;
      }
      if (c == '!' && at_ + 1 < text_.size()) {
        arg += text_[at_ + 1];
        at_ += 2;
        plain_end = arg.size();
        continue;
      }
      if (c == '\'' || c == '"') {
        const std::size_t close = text_.find(c, at_ + 1);
        const std::size_t end = close == std::string_view::npos ? text_.size() : close + 1;
        arg += text_.substr(at_, end - at_);
        at_ = end;
        plain_end = arg.size();
        continue;
      }
      arg += c;
      ++at_;
      if (!blank(c)) plain_end = arg.size();
    }
    arg.resize(plain_end);
    return true;
  }

  // <text> as it stands for: !c is c.
 public:
  static std::string literal(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '!' && i + 1 < raw.size()) ++i;
      out += raw[i];
    }
    return out;
  }

 private:
  Assembler& a_;
  std::string_view text_;
  std::size_t at_;
};

namespace {

// A body line with the parameters' values put in; false when it grew past the limit.
bool substitute(std::string_view line, const std::vector<std::string>& names,
                const std::vector<std::string>& values, std::string& out) {
  out.clear();
  char quote = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      // A number (10H, 0FFh) is never a name.
      const std::size_t start = i;
      while (i < line.size() && name_char(line[i])) ++i;
      out.append(line.substr(start, i - start));
      continue;
    }
    if (!name_start(c)) {
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      }
      out += c;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && name_char(line[end])) ++end;
    const std::string word = upper(line.substr(i, end - i));
    const auto found = std::find(names.begin(), names.end(), word);
    const bool joined_before = i > 0 && line[i - 1] == '&';
    const bool joined_after = end < line.size() && line[end] == '&';
    if (found != names.end() && (!quote || joined_before || joined_after)) {
      if (joined_before && !out.empty() && out.back() == '&') out.pop_back();
      out += values[static_cast<std::size_t>(found - names.begin())];
      if (joined_after) ++end;
    } else {
      out.append(line.substr(i, end - i));
    }
    i = end;
    if (out.size() > kMaxLineLength) return false;
  }
  return out.size() <= kMaxLineLength;
}

}  // namespace

std::string Assembler::expression_text(std::string_view text, int column) {
  // The expression is lexed where it stands, so that its faults point into the line.
  std::string padded(static_cast<std::size_t>(std::max(column, 0)), ' ');
  padded += text;
  const LexedLine lexed = tokenize(padded);
  if (!lexed.error.empty()) {
    error_at(lexed.error_column, lexed.error);
    return "0";
  }
  if (lexed.tokens[0].kind == TokenKind::kEnd) {
    error_at(column, "% needs an expression");
    return "0";
  }
  std::size_t pos = 0;
  const Value v = evaluate(lexed.tokens, pos);
  if (lexed.tokens[pos].kind != TokenKind::kEnd) {
    error_at(lexed.tokens[pos].column, "unexpected '" + lexed.tokens[pos].spelling + "'");
    return "0";
  }
  if (v.undefined) {
    if (pass_ > 1) error_at(column, "the value after % cannot be determined");
    return "0";
  }
  if (!v.is_constant()) {
    error_at(column, "% needs a constant expression");
    return "0";
  }
  return std::to_string(v.number);
}

bool Assembler::substitute_text_equates(std::string& text) {
  bool replaced = false;
  // A text may name other text equates: they are put in too, a few rounds deep.
  for (int round = 0; round < 16; ++round) {
    std::string out;
    bool any = false;
    char quote = 0;
    int angle = 0;
    bool first_name = true;
    bool names_a_test = false;  // IFDEF name and its kin ask about the name itself
    std::size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (!quote && c == ';') {
        out.append(text, i, std::string::npos);
        break;
      }
      if (std::isdigit(static_cast<unsigned char>(c)) || (quote || angle || !name_start(c))) {
        if (quote) {
          if (c == quote) quote = 0;
        } else if (!angle && (c == '\'' || c == '"')) {
          quote = c;
        } else if (c == '<') {
          ++angle;
        } else if (c == '>' && angle > 0) {
          --angle;
        }
        const std::size_t start = i++;
        if (std::isdigit(static_cast<unsigned char>(c)))
          while (i < text.size() && name_char(text[i])) ++i;
        out.append(text, start, i - start);
        continue;
      }
      std::size_t end = i;
      while (end < text.size() && name_char(text[end])) ++end;
      const std::string word = upper(std::string_view(text).substr(i, end - i));
      const std::string* found = text_equate(word);
      bool defined_here = false;
      if (first_name && found) {
        // `NAME EQU <...>` and its kin define the name rather than use it.
        std::size_t next = end;
        while (next < text.size() && blank(text[next])) ++next;
        std::size_t next_end = next;
        while (next_end < text.size() && name_char(text[next_end])) ++next_end;
        Token t;
        t.kind = TokenKind::kIdentifier;
        t.text = upper(std::string_view(text).substr(next, next_end - next));
        defined_here = defines_text(t);
      }
      if (first_name) {
        // (the point of .ERRDEF is not part of a name here)
        names_a_test = word == "IFDEF" || word == "IFNDEF" || word == "ELSEIFDEF" || word == "ELSEIFNDEF" ||
                       word == "ERRDEF" || word == "ERRNDEF";
      } else if (names_a_test) {
        defined_here = true;
        names_a_test = false;
      }
      first_name = false;
      if (found && !defined_here) {
        out += *found;
        any = true;
      } else {
        out.append(text, i, end - i);
      }
      i = end;
    }
    if (!any) break;
    replaced = true;
    text = std::move(out);
    if (text.size() > kMaxLineLength) {
      error_at(-1, "the line is longer than " + std::to_string(kMaxLineLength) +
                       " characters with its text equates put in");
      text.resize(kMaxLineLength);
      break;
    }
  }
  return replaced;
}

void Assembler::define_text(const Token& name, std::string text) {
  if (const Symbol* s = find_symbol(name.text); s && s->kind != SymbolKind::kUndefined) {
    error("symbol " + s->name + " is already defined (line " + std::to_string(s->line) + ")");
    return;
  }
  if (macros_.contains(name.text)) {
    error(name.spelling + " is a macro");
    return;
  }
  text_equates_[name.text] = std::move(text);
}

void Assembler::collect(std::string_view text) {
  Collecting& c = *collecting_;
  // A body line is checked when it is expanded; here only its first words count.
  const LexedLine lexed = tokenize(text);
  const auto& t = lexed.tokens;
  if (t[0].is("ENDM")) {
    if (c.depth-- == 0) {
      Collecting done = std::move(c);
      collecting_.reset();
      const int endm = statement_;
      statement_ = done.site;
      if (done.kind == "MACRO") {
        macros_[upper(done.macro.name)] = std::move(done.macro);
      } else {
        // The repetition is made where it was written.
        std::vector<std::string> names = done.macro.parameters;
        std::vector<BodyLine> lines;
        std::string line;
        auto add_round = [&](const std::vector<std::string>& values) {
          for (const BodyLine& b : done.macro.body) {
            if (!substitute(b.text, names, values, line)) {
              error("a line of " + done.kind + " is longer than " + std::to_string(kMaxLineLength) + " characters");
              return false;
            }
            lines.push_back({line, b.line, b.file});
          }
          return true;
        };
        const std::size_t rounds = done.kind == "REPT" ? static_cast<std::size_t>(done.count) : done.items.size();
        bool ok = true;
        if (rounds > 0 && done.macro.body.size() > kMaxStatements / rounds) {
          error(done.kind + " makes more than " + std::to_string(kMaxStatements) + " lines");
          ok = false;
        } else if (done.kind == "REPT") {
          for (long long i = 0; i < done.count && ok; ++i) ok = add_round({});
        } else {
          for (const std::string& item : done.items) {
            if (!(ok = add_round({item}))) break;
          }
        }
        if (ok) push_expansion(std::move(lines), done.kind);
      }
      statement_ = endm;
      return;
    }
  } else if (opens_body(t)) {
    ++c.depth;
  }
  if (c.kind == "MACRO" && c.depth == 0 && t[0].is("LOCAL") && !c.code_seen) {
    for (std::size_t i = 1; t[i].kind != TokenKind::kEnd; ++i) {
      if (t[i].is(',')) continue;
      if (t[i].kind != TokenKind::kIdentifier) {
        error_at(t[i].column, "LOCAL needs names");
        break;
      }
      c.macro.locals.push_back(t[i].text);
    }
    return;
  }
  c.code_seen = c.code_seen || t[0].kind != TokenKind::kEnd;
  const Statement& written = statements_[static_cast<std::size_t>(statement_)];
  c.macro.body.push_back({without_macro_comment(text), written.line, written.file});
}

bool Assembler::macro_statement(const LexedLine& line) {
  const auto& t = line.tokens;
  const Token& first = t[0];
  if (first.kind != TokenKind::kIdentifier) return false;
  const Token& second = t[1];  // a line with a name has its end token after it
  const bool after_label = second.is(':') && !register_named(first.text);
  if (!(after_label && is_macro_word(t[2])) &&
      (macros_.empty() && !is_macro_word(first) && !is_macro_word(second)))
    return false;
  const std::string_view text = statement_text();

  // label: before a macro call, a repetition, INCLUDE, ...: the label, then the rest.
  if (after_label && t[2].kind == TokenKind::kIdentifier &&
      ((is_macro_word(t[2]) && !is_one_of(t[2], {"EQU", "CATSTR", "SUBSTR", "INSTR", "SIZESTR"})) ||
       macros_.contains(t[2].text))) {
    if (first.text == "@@") define_label(anonymous_label(++anonymous_labels_), DataType::kNear);
    else define_label(first, DataType::kNear);
    LexedLine rest;
    rest.tokens.assign(t.begin() + 2, t.end());
    macro_statement(rest);
    return true;
  }

  // name MACRO [parameter, ...]
  if (second.is("MACRO") || first.is("MACRO")) {
    if (first.is("MACRO")) {
      error("MACRO needs a name");
      return true;
    }
    Collecting c;
    c.kind = "MACRO";
    c.macro.name = first.spelling;
    c.site = statement_;
    for (std::size_t i = 2; t[i].kind != TokenKind::kEnd; ++i) {
      if (t[i].is(',')) continue;
      if (t[i].kind != TokenKind::kIdentifier) {
        error_at(t[i].column, "a macro parameter must be a name");
        break;
      }
      c.macro.parameters.push_back(t[i].text);
    }
    collecting_ = std::move(c);
    return true;
  }
  // REPT count / IRP name, <item, ...> / IRPC name, text
  if (first.is("REPT") || first.is("IRP") || first.is("IRPC")) {
    Collecting c;
    c.kind = first.text;
    c.site = statement_;
    if (first.is("REPT")) {
      std::size_t pos = 1;
      const Value v = t[1].kind == TokenKind::kEnd ? Value{} : evaluate(t, pos);
      if (t[1].kind == TokenKind::kEnd || v.undefined || !v.is_constant() || v.number < 0 ||
          t[pos].kind != TokenKind::kEnd) {
        error_at(t[1].kind == TokenKind::kEnd ? -1 : t[1].column, "REPT needs a constant count of 0 or more");
      } else {
        c.count = v.number;
      }
    } else {
      if (second.kind != TokenKind::kIdentifier || !t[2].is(',')) {
        error_at(second.column, first.spelling + " needs a parameter name and a comma");
      } else {
        c.macro.parameters.push_back(second.text);
        ArgumentReader reader(*this, text, static_cast<std::size_t>(t[2].column) + 1);
        std::string raw;
        if (first.is("IRP")) {
          if (!reader.raw_angle(raw)) {
            error_at(t[3].column, "IRP needs its items in <...>");
          } else {
            ArgumentReader items(*this, raw, 0);
            items.read_all(c.items);
            if (c.items.empty()) c.items.push_back("");
          }
        } else {
          std::vector<std::string> args;
          reader.read_all(args);
          for (char ch : args.empty() ? std::string() : args[0]) c.items.push_back(std::string(1, ch));
        }
      }
    }
    collecting_ = std::move(c);
    return true;
  }
  if (first.is(".LALL") || first.is(".XALL") || first.is(".SALL")) {
    expansion_listing_ = first.is(".LALL")   ? ExpansionListing::kAll
                         : first.is(".XALL") ? ExpansionListing::kCode
                                             : ExpansionListing::kNone;
    return true;
  }
  if (first.is("ENDM")) {
    error("ENDM without MACRO, REPT, IRP or IRPC");
    return true;
  }
  if (first.is("EXITM")) {
    if (!exit_macro()) error("EXITM outside a macro");
    return true;
  }
  if (first.is("LOCAL")) {
    error("LOCAL belongs at the start of a macro");
    return true;
  }
  if (first.is("PURGE")) {
    for (std::size_t i = 1; t[i].kind != TokenKind::kEnd; ++i) {
      if (t[i].is(',')) continue;
      if (t[i].kind != TokenKind::kIdentifier || macros_.erase(t[i].text) == 0) {
        error_at(t[i].column, "PURGE: '" + t[i].spelling + "' is not a macro");
        break;
      }
    }
    return true;
  }
  if (first.is("INCLUDE")) {
    std::string_view name = trimmed(text.substr(static_cast<std::size_t>(first.column) + first.text.size()));
    if (auto semicolon = name.find(';'); semicolon != std::string_view::npos) name = trimmed(name.substr(0, semicolon));
    if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"' || name.front() == '<'))
      name = name.substr(1, name.size() - 2);
    if (name.empty()) error("INCLUDE needs a file name");
    else include_file(name, second.column);
    return true;
  }

  // Text equates: name EQU <text>, name CATSTR text, ..., SUBSTR, INSTR, SIZESTR.
  if (second.is("EQU") && t[2].is('<')) {
    ArgumentReader reader(*this, text, static_cast<std::size_t>(t[2].column));
    std::string raw;
    if (!reader.raw_angle(raw)) return true;
    if (!reader.at_end()) {
      error_at(static_cast<int>(reader.position()), "unexpected text after '>'");
      return true;
    }
    define_text(first, ArgumentReader::literal(raw));
    return true;
  }
  if (is_one_of(second, {"CATSTR", "SUBSTR", "INSTR", "SIZESTR"})) {
    std::vector<std::string> args;
    ArgumentReader reader(*this, text, static_cast<std::size_t>(second.column) + second.text.size());
    if (!reader.read_all(args)) return true;
    auto number = [&](const std::string& arg, long long& out) {
      const std::string value = expression_text(arg, second.column);
      out = std::stoll(value);
      return true;
    };
    if (second.is("CATSTR")) {
      std::string joined;
      for (const std::string& a : args) joined += a;
      define_text(first, joined);
    } else if (second.is("SIZESTR")) {
      if (args.size() != 1) error_at(second.column, "SIZESTR needs one text");
      else synthetic_line(first.spelling + " = " + std::to_string(args[0].size()));
    } else if (second.is("SUBSTR")) {
      long long start = 0, length = 0;
      if (args.size() < 2 || args.size() > 3) {
        error_at(second.column, "SUBSTR needs a text, a start and an optional length");
        return true;
      }
      number(args[1], start);
      const long long size = static_cast<long long>(args[0].size());
      length = size - start + 1;
      if (args.size() == 3) number(args[2], length);
      if (start < 1 || start > size + 1 || length < 0 || start - 1 + length > size) {
        error_at(second.column, "SUBSTR: positions " + std::to_string(start) + " to " +
                                    std::to_string(start + length - 1) + " lie outside the text of " +
                                    std::to_string(size) + " characters");
        return true;
      }
      define_text(first, args[0].substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length)));
    } else {  // INSTR [start,] text, searched
      long long start = 1;
      if (args.size() == 3) number(args[0], start);
      if (args.size() < 2 || args.size() > 3) {
        error_at(second.column, "INSTR needs [start,] a text and the text to find");
        return true;
      }
      const std::string& in = args[args.size() - 2];
      const std::string& what = args.back();
      if (start < 1 || start > static_cast<long long>(in.size()) + 1) {
        error_at(second.column, "INSTR: start " + std::to_string(start) + " lies outside the text");
        return true;
      }
      const std::size_t at = in.find(what, static_cast<std::size_t>(start - 1));
      synthetic_line(first.spelling + " = " + std::to_string(at == std::string::npos ? 0 : at + 1));
    }
    return true;
  }

  // A macro call.
  const auto found = macros_.find(first.text);
  if (found == macros_.end()) return false;
  const Macro& m = found->second;
  std::vector<std::string> args;
  ArgumentReader reader(*this, text, static_cast<std::size_t>(first.column) + first.text.size());
  if (!reader.read_all(args)) return true;
  if (args.size() > m.parameters.size()) {
    error("macro " + m.name + " takes " + std::to_string(m.parameters.size()) + " argument" +
          (m.parameters.size() == 1 ? "" : "s") + ", not " + std::to_string(args.size()));
    return true;
  }
  std::vector<std::string> names = m.parameters;
  args.resize(m.parameters.size());
  for (const std::string& local : m.locals) {
    names.push_back(local);
    args.push_back("??" + format::hex(static_cast<std::uint32_t>(local_names_++ & 0xFFFF), 4));
  }
  std::vector<BodyLine> lines;
  lines.reserve(m.body.size());
  std::string expanded;
  for (const BodyLine& b : m.body) {
    if (!substitute(b.text, names, args, expanded)) {
      error("a line of macro " + m.name + " is longer than " + std::to_string(kMaxLineLength) +
            " characters with its arguments put in");
      return true;
    }
    lines.push_back({expanded, b.line, b.file});
  }
  push_expansion(std::move(lines), "macro " + m.name);
  return true;
}

}  // namespace toolchain::asm86
