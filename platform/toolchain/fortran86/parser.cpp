// Stage 3: statements to a tree per program unit.
//
// Each statement is tokenized on its own; its kind follows from its form: with an '='
// outside parentheses it is an assignment (or DO, when a comma follows the '=' outside
// parentheses), otherwise it starts with a keyword, which may be run together with the
// name after it. The syntax rule above each function is what it reads; [ ] marks an
// optional part and { } a part that repeats.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "toolchain/fortran86/stages.h"

namespace toolchain::fortran86 {
namespace {

// Whether `t` is written `text` (a name, operator or constant; `text` is not empty).
// The token tests are in line at every use: each is a few compares against a constant.
[[gnu::always_inline]] inline bool spells(const Token& t, std::string_view text) {
  return t.text.size() == text.size() && t.text[0] == text[0] &&
         std::equal(text.begin() + 1, text.end(), t.text.begin() + 1);
}

// The binary operators by how tightly they bind (** apart: it groups to the right).
enum Level : std::uint8_t {
  kNotBinary, kEquivalence, kDisjunction, kConjunction, kRelation, kConcatenation, kSum, kProduct
};
[[gnu::always_inline]] inline Level binary_level(const Token& t) {
  if (t.kind != Tok::kOperator) return kNotBinary;
  const std::string& s = t.text;
  switch (s[0]) {
    case '+': case '-': return kSum;
    case '*': return s.size() == 1 ? kProduct : kNotBinary;
    case '/': return s.size() == 1 ? kProduct : kConcatenation;
    case '.':
      switch (s[1]) {
        case 'E': return s.size() == 4 ? kRelation : kEquivalence;  // .EQ. .EQV.
        case 'N':
          if (s[2] == 'O') return kNotBinary;                        // .NOT.
          return s.size() == 4 ? kRelation : kEquivalence;           // .NE. .NEQV.
        case 'L': case 'G': return kRelation;                        // .LT. .LE. .GT. .GE.
        case 'A': return kConjunction;
        case 'O': return kDisjunction;
        default: return kNotBinary;
      }
    default: return kNotBinary;
  }
}

// The labels a unit has defined so far: a bit for each of 1 to 99999, and the list of
// those set, to clear them for the next unit.
class LabelSet {
 public:
  // Whether `label` is new.
  bool insert(int label) {
    auto bit = bits_[static_cast<std::size_t>(label)];
    if (bit) return false;
    bit = true;
    set_.push_back(label);
    return true;
  }
  void clear() {
    for (int label : set_) bits_[static_cast<std::size_t>(label)] = false;
    set_.clear();
  }

 private:
  std::vector<bool> bits_ = std::vector<bool>(100000);
  std::vector<int> set_;
};

enum class Stop : std::uint8_t { kEnd, kElse, kElseIf, kEndIf, kEndDo, kLabel, kEof };

struct BlockEnd {
  Stop stop = Stop::kEof;
  int label = 0;
  ExprPtr cond;  // ELSE IF's
  Position pos;
  std::string shown;  // ELSE IF or ELSE as written, its label first
};

class Parser {
 public:
  Parser(std::vector<Statement>& statements, SourceFiles& files, Diagnostics& diag)
      : statements_(statements), files_(files), diag_(diag), lexed_(statements.size()) {}

  std::vector<Unit> parse_all() {
    std::vector<Unit> units;
    while (next_ < statements_.size()) {
      const std::size_t first = next_;
      Unit u;
      parse_unit(u);
      units.push_back(std::move(u));
      // A unit's statements are not read again: their text goes now, while the later
      // stages can use its storage.
      for (std::size_t i = first; i < next_; ++i) statements_[i].text = {};
    }
    return units;
  }

 private:
  // ---- tokens of the current statement ----
  const Token& cur() const { return toks_[p_]; }
  const Token& peek(std::size_t k = 1) const {
    return toks_[std::min(p_ + k, toks_.size() - 1)];
  }
  bool at_end() const { return cur().kind == Tok::kEnd; }
  [[gnu::always_inline]] bool is_op(std::string_view op) const {
    return cur().kind == Tok::kOperator && spells(cur(), op);
  }
  [[gnu::always_inline]] bool accept(std::string_view op) {
    if (!is_op(op)) return false;
    ++p_;
    return true;
  }
  bool expect(std::string_view op) {
    if (accept(op)) return true;
    error_here("expected '" + std::string(op) + "'" + found());
    return false;
  }
  std::string found() const {
    if (at_end()) return " at the end of the statement";
    return ", found '" + cur().text + "'";
  }
  void error_here(const std::string& message) {
    if (!statement_failed_) diag_.error(cur().pos, message);
    statement_failed_ = true;
  }
  void error_at(Position pos, const std::string& message) {
    if (!statement_failed_) diag_.error(pos, message);
    statement_failed_ = true;
  }
  void expect_end() {
    if (!at_end()) error_here("unexpected '" + cur().text + "' after the statement");
  }

  // The current kName token starts with `kw`: takes the keyword, and the rest of the
  // name (if any) becomes the tokens that follow.
  [[gnu::always_inline]] bool keyword(std::string_view kw) {
    if (!is_keyword(kw)) return false;
    if (cur().text.size() == kw.size()) {
      ++p_;
      return true;
    }
    split_keyword(kw.size());
    return true;
  }
  // The rest of the current token after its first `length` characters, tokenized again,
  // takes the token's place.
  void split_keyword(std::size_t length) {
    rest_.clear();
    tokenize(*st_, cur().begin + length, cur().end, diag_, rest_);
    rest_.pop_back();  // its kEnd
    const auto at = toks_.begin() + static_cast<std::ptrdiff_t>(p_);
    if (rest_.empty()) {
      toks_.erase(at);
      return;
    }
    // Mostly one name follows (INTEGERN): it takes the token's place.
    *at = std::move(rest_.front());
    toks_.insert(at + 1, std::make_move_iterator(rest_.begin() + 1), std::make_move_iterator(rest_.end()));
  }
  [[gnu::always_inline]] bool is_keyword(std::string_view kw) const {
    const Token& t = cur();
    return t.kind == Tok::kName && t.text[0] == kw[0] && std::string_view(t.text).starts_with(kw);
  }

  // A statement whose tokens are at fault gets no further errors of its own.
  void load(const Statement& s) {
    st_ = &s;
    // A unit's first statement is read twice (is it the unit's header?): its faults count once.
    Diagnostics quiet(files_);
    const std::size_t index = static_cast<std::size_t>(&s - statements_.data());
    bool again = lexed_[index];
    lexed_[index] = true;
    Diagnostics& sink = again ? quiet : diag_;
    std::size_t before = sink.all().size();
    toks_.clear();
    tokenize(s, 0, s.text.size(), sink, toks_);
    p_ = 0;
    statement_failed_ = sink.all().size() != before;
  }

  // An '=' outside parentheses, and whether a comma outside them follows it.
  void scan_level0(bool& equals, bool& comma_after) const {
    int depth = 0;
    equals = comma_after = false;
    for (std::size_t i = p_; i < toks_.size(); ++i) {
      const Token& t = toks_[i];
      if (t.kind != Tok::kOperator) continue;
      if (spells(t, "(")) ++depth;
      else if (spells(t, ")")) --depth;
      else if (depth == 0 && spells(t, "=")) equals = true;
      else if (depth == 0 && spells(t, ",") && equals) comma_after = true;
    }
  }

  std::string name() {
    if (cur().kind != Tok::kName) {
      error_here("expected a name" + found());
      return "";
    }
    return toks_[p_++].text;
  }
  int label_ref() {
    if (cur().kind != Tok::kInteger) {
      error_here("expected a statement label" + found());
      return 0;
    }
    long v = std::strtol(cur().text.c_str(), nullptr, 10);
    if (v <= 0 || v > 99999) error_here("a statement label runs from 1 to 99999");
    ++p_;
    return static_cast<int>(v);
  }

  // ---- program units ----

  // unit := [PROGRAM name | [type] FUNCTION name ( [dummies] ) | SUBROUTINE name
  //          [( [dummies] )] | BLOCK DATA [name]] {statement} END
  void parse_unit(Unit& u) {
    unit_ = &u;
    executable_seen_ = false;
    labels_.clear();
    const Statement& first = statements_[next_];
    load(first);
    u.pos = first.pos;
    bool header = true;
    if (keyword("PROGRAM")) {
      u.kind = Unit::kProgram;
      u.name = name();
      expect_end();
    } else if (keyword("SUBROUTINE")) {
      u.kind = Unit::kSubroutine;
      u.pos = cur().pos;
      u.name = name();
      if (accept("(")) dummy_list(u);
      expect_end();
    } else if (keyword("BLOCKDATA")) {
      u.kind = Unit::kBlockData;
      u.name = at_end() ? "BLOCKDATA" : name();
      expect_end();
    } else if (is_keyword("FUNCTION") && function_header(u, Type{})) {
    } else if (typed_function_header(u)) {
    } else {
      header = false;
      u.kind = Unit::kProgram;
      u.name = "MAIN";
    }
    if (header) ++next_;
    Block body;
    BlockEnd e = parse_block(body, {});
    u.body = std::move(body);
    if (e.stop == Stop::kEof) {
      diag_.error(statements_.back().pos, "the program unit has no END statement");
    } else if (e.stop != Stop::kEnd) {
      diag_.error(e.pos, "this statement does not close an open block");
    }
    u.end_pos = e.pos;
  }

  // dummies := name {, name}
  void dummy_list(Unit& u) {
    if (accept(")")) return;
    do {
      if (is_op("*")) {
        error_here("alternate returns are not supported");
        return;
      }
      Position pos = cur().pos;
      u.dummies.push_back({name(), pos});
    } while (accept(","));
    expect(")");
  }

  bool function_header(Unit& u, Type type) {
    std::size_t save = p_;
    if (!keyword("FUNCTION")) return false;
    if (cur().kind != Tok::kName || peek().kind != Tok::kOperator || !spells(peek(), "(")) {
      p_ = save;
      load(*st_);
      return false;
    }
    u.kind = Unit::kFunction;
    u.result_type = type;
    u.pos = cur().pos;
    u.name = name();
    expect("(");
    dummy_list(u);
    expect_end();
    return true;
  }

  bool typed_function_header(Unit& u) {
    std::size_t save = p_;
    Type t;
    bool star = false;
    ExprPtr len;
    if (!type_spec(t, star, len, true)) return false;
    Position at = cur().pos;
    if (is_keyword("FUNCTION") && function_header(u, t)) {
      if (star) diag_.error(at, "a CHARACTER*(*) function cannot cross the interface; give its length");
      return true;
    }
    p_ = save;
    load(*st_);
    return false;
  }

  // type := INTEGER[*2|*4] | REAL[*4|*8] | DOUBLE PRECISION | COMPLEX[*8|*16]
  //       | DOUBLE COMPLEX | LOGICAL[*4] | CHARACTER[*len]
  // len  := integer | ( expr ) | ( * )
  bool type_spec(Type& t, bool& star_length, ExprPtr& length, bool quiet = false) {
    (void)quiet;
    star_length = false;
    if (keyword("INTEGER")) t = {BaseType::kInteger, 4};
    else if (keyword("REAL")) t = {BaseType::kReal, 4};
    else if (keyword("DOUBLEPRECISION")) { t = {BaseType::kDouble, 8}; return true; }
    else if (keyword("DOUBLECOMPLEX")) { t = {BaseType::kDoubleComplex, 16}; return true; }
    else if (keyword("COMPLEX")) t = {BaseType::kComplex, 8};
    else if (keyword("LOGICAL")) t = {BaseType::kLogical, 4};
    else if (keyword("CHARACTER")) t = {BaseType::kCharacter, 1};
    else return false;
    if (is_op("*") && !(peek().kind == Tok::kOperator && spells(peek(), ","))) {
      Position pos = cur().pos;
      ++p_;
      if (t.base == BaseType::kCharacter) {
        char_length(t, star_length, length);
      } else {
        if (cur().kind != Tok::kInteger) {
          error_here("expected a size in bytes" + found());
          return true;
        }
        int n = std::atoi(cur().text.c_str());
        ++p_;
        if (!size_type(t, n)) error_at(pos, "this size is not one of the type's sizes");
      }
    }
    return true;
  }

  static bool size_type(Type& t, int n) {
    switch (t.base) {
      case BaseType::kInteger:
        if (n != 2 && n != 4) return false;
        t.size = n;
        return true;
      case BaseType::kReal:
        if (n == 4) return true;
        if (n == 8) { t = {BaseType::kDouble, 8}; return true; }
        return false;
      case BaseType::kComplex:
        if (n == 8) return true;
        if (n == 16) { t = {BaseType::kDoubleComplex, 16}; return true; }
        return false;
      case BaseType::kLogical:
        return n == 4;
      default:
        return false;
    }
  }

  void char_length(Type& t, bool& star, ExprPtr& length) {
    if (cur().kind == Tok::kInteger) {
      t.size = std::atoi(cur().text.c_str());
      if (t.size <= 0) error_here("a CHARACTER length is at least 1");
      ++p_;
    } else if (accept("(")) {
      if (accept("*")) {
        star = true;
      } else {
        length = expression();
      }
      expect(")");
    } else {
      error_here("expected a CHARACTER length" + found());
    }
  }

  // ---- blocks of statements ----

  // Reads statements into `out` until one that ends the block: END, ELSE [IF], END IF,
  // END DO, or (with `do_labels`) a statement carrying the label that ends a DO.
  BlockEnd parse_block(Block& out, const std::vector<int>& do_labels) {
    while (next_ < statements_.size()) {
      const Statement& s = statements_[next_++];
      load(s);
      BlockEnd e;
      e.pos = s.pos;
      e.label = s.label;
      if (s.label != 0) {
        if (!labels_.insert(s.label))
          diag_.error(s.pos, "label " + std::to_string(s.label) + " is already defined");
      }
      if (at_end()) continue;
      // Block ends.
      if (keyword("ENDIF")) { expect_end(); e.stop = Stop::kEndIf; return end_label(std::move(e), out, s); }
      if (keyword("ENDDO")) { expect_end(); e.stop = Stop::kEndDo; return end_label(std::move(e), out, s); }
      // END, ELSE IF and ELSE, unless the statement is an assignment (ELSE = 1).
      bool equals = true, comma;
      if (cur().kind == Tok::kName && (spells(cur(), "END") || spells(cur(), "ELSE") || is_keyword("ELSEIF")))
        scan_level0(equals, comma);
      if (!equals) {
        if (cur().kind == Tok::kName && spells(cur(), "END")) {
          ++p_;
          expect_end();
          e.stop = Stop::kEnd;
          return end_label(std::move(e), out, s);
        }
        if (keyword("ELSEIF")) {
          expect("(");
          e.cond = expression();
          expect(")");
          if (!keyword("THEN")) error_here("expected THEN" + found());
          expect_end();
          e.stop = Stop::kElseIf;
          e.shown = shown_with_label(s);
          return e;
        }
        if (cur().kind == Tok::kName && spells(cur(), "ELSE")) {
          ++p_;
          expect_end();
          e.stop = Stop::kElse;
          e.shown = shown_with_label(s);
          return e;
        }
      }
      StmtPtr stmt = statement(s, do_labels);
      if (stmt) {
        stmt->label = s.label;
        stmt->pos = s.pos;
        if (stmt->shown.empty()) stmt->shown = s.shown;
        bool loop_closed = stmt->kind == Stmt::kDo && stmt->do_label != 0;
        int closed_label = loop_closed ? stmt->do_label : 0;
        out.push_back(std::move(stmt));
        // A DO whose terminal statement also ends an enclosing DO.
        if (loop_closed &&
            std::find(do_labels.begin(), do_labels.end(), closed_label) != do_labels.end()) {
          e.stop = Stop::kLabel;
          e.label = closed_label;
          return e;
        }
      }
      if (s.label != 0 && std::find(do_labels.begin(), do_labels.end(), s.label) != do_labels.end()) {
        e.stop = Stop::kLabel;
        return e;
      }
    }
    BlockEnd e;
    e.stop = Stop::kEof;
    if (!statements_.empty()) e.pos = statements_.back().pos;
    return e;
  }

  static std::string shown_with_label(const Statement& s) {
    return s.label != 0 ? std::to_string(s.label) + " " + std::string(s.shown) : std::string(s.shown);
  }

  // A label on END, END IF or END DO stands on a CONTINUE at the block's end.
  BlockEnd end_label(BlockEnd e, Block& out, const Statement& s) {
    if (s.label != 0) {
      auto c = std::make_unique<Stmt>();
      c->kind = Stmt::kContinue;
      c->label = s.label;
      c->pos = s.pos;
      c->shown = s.shown;
      out.push_back(std::move(c));
    }
    return e;
  }

  StmtPtr make(Stmt::Kind k) {
    auto s = std::make_unique<Stmt>();
    s->kind = k;
    s->pos = st_->pos;
    return s;
  }

  void executable() { executable_seen_ = true; }

  // One statement of the unit's body; declarations go into the unit and return null.
  StmtPtr statement(const Statement& s, const std::vector<int>& do_labels) {
    // IF (...) starts a block, arithmetic or logical IF even with an '=' in the rest.
    if (cur().kind == Tok::kName && spells(cur(), "IF") && peek().kind == Tok::kOperator &&
        spells(peek(), "(")) {
      std::size_t close = matching(p_ + 1);
      if (close + 1 < toks_.size() && !(toks_[close + 1].kind == Tok::kOperator &&
                                          spells(toks_[close + 1], "=")))
        return if_statement(s, do_labels);
    }
    bool equals, comma;
    scan_level0(equals, comma);
    if (equals && !(comma && is_keyword("DO"))) return assignment();
    if (keyword("DOWHILE")) return do_while(s, do_labels);
    if (is_keyword("DO") && !is_keyword("DOUBLE")) return do_statement(s, do_labels);
    // Declarations are accepted in any order among the statements.
    if (declaration()) return nullptr;
    if (keyword("FORMAT")) {
      format(s);
      return nullptr;
    }
    executable();
    if (keyword("CONTINUE")) { expect_end(); return make(Stmt::kContinue); }
    if (keyword("GOTO")) return goto_statement();
    if (keyword("CALL")) return call();
    if (keyword("RETURN")) {
      if (!at_end()) error_here("alternate returns are not supported");
      return make(Stmt::kReturn);
    }
    if (keyword("STOP")) return stop(Stmt::kStop);
    if (keyword("PAUSE")) {
      error_at(s.pos, "PAUSE is not supported: a routine has no operator to wait for");
      return nullptr;
    }
    if (keyword("ASSIGN")) return assign_label();
    for (std::string_view io : {"WRITE", "READ", "PRINT", "OPEN", "CLOSE", "INQUIRE",
                                "REWIND", "BACKSPACE", "ENDFILE"})
      if (keyword(io)) return io_statement(std::string(io));
    if (keyword("ENTRY")) {
      error_at(s.pos, "ENTRY is not supported");
      return nullptr;
    }
    error_here("unknown statement" + (cur().kind == Tok::kName ? " " + cur().text : std::string()));
    return nullptr;
  }

  std::size_t matching(std::size_t open) const {
    int depth = 0;
    for (std::size_t i = open; i < toks_.size(); ++i) {
      if (toks_[i].kind != Tok::kOperator) continue;
      if (spells(toks_[i], "(")) ++depth;
      if (spells(toks_[i], ")") && --depth == 0) return i;
    }
    return toks_.size() - 1;
  }

  // assignment := variable = expr | name ( [dummies] ) = expr  (statement function)
  StmtPtr assignment() {
    ExprPtr lhs = primary_designator();
    if (!lhs) return nullptr;
    if (!expect("=")) return nullptr;
    ExprPtr rhs = expression();
    expect_end();
    // A statement function: name(dummies) = expr among the declarations, the name no array.
    if (!executable_seen_ && lhs->kind == Expr::kApply && !is_array_declared(lhs->text) &&
        std::all_of(lhs->args.begin(), lhs->args.end(),
                    [](const ExprPtr& a) { return a->kind == Expr::kName; })) {
      auto s = make(Stmt::kStatementFunction);
      for (auto& a : lhs->args) s->dummies.push_back(a->text);
      s->lhs = std::move(lhs);
      s->rhs = std::move(rhs);
      return s;
    }
    executable();
    auto s = make(Stmt::kAssign);
    s->lhs = std::move(lhs);
    s->rhs = std::move(rhs);
    return s;
  }

  bool is_array_declared(const std::string& n) const {
    for (const auto& d : unit_->type_decls)
      if (d.entity.name == n && (d.has_dims || d.type.base == BaseType::kCharacter)) return true;
    for (const auto& c : unit_->commons)
      for (const auto& m : c.members)
        if (m.entity.name == n && m.has_dims) return true;
    return false;
  }

  // if := IF ( expr ) THEN | IF ( expr ) label, label, label | IF ( expr ) statement
  StmtPtr if_statement(const Statement& s, const std::vector<int>& do_labels) {
    executable();
    keyword("IF");
    expect("(");
    ExprPtr cond = expression();
    expect(")");
    if (cur().kind == Tok::kName && spells(cur(), "THEN") && peek().kind == Tok::kEnd) {
      ++p_;
      auto st = make(Stmt::kBlockIf);
      ExprPtr arm_cond = std::move(cond);
      for (;;) {
        Block body;
        BlockEnd e = parse_block(body, {});
        st->arms.emplace_back(std::move(arm_cond), std::move(body));
        if (e.stop == Stop::kElseIf || e.stop == Stop::kElse) st->else_shown.push_back(std::move(e.shown));
        if (e.stop == Stop::kElseIf) {
          arm_cond = std::move(e.cond);
          continue;
        }
        if (e.stop == Stop::kElse) {
          BlockEnd f = parse_block(st->else_body, {});
          if (f.stop != Stop::kEndIf) block_not_closed(st->pos, "END IF", f);
        } else if (e.stop != Stop::kEndIf) {
          block_not_closed(st->pos, "END IF", e);
        }
        break;
      }
      return st;
    }
    if (cur().kind == Tok::kInteger) {
      auto st = make(Stmt::kArithIf);
      st->cond = std::move(cond);
      for (int i = 0; i < 3; ++i) {
        st->label_pos.push_back(cur().pos);
        st->labels.push_back(label_ref());
        if (i < 2) expect(",");
      }
      expect_end();
      return st;
    }
    auto st = make(Stmt::kLogicalIf);
    st->cond = std::move(cond);
    // The statement after the condition: any executable one but DO, IF blocks and END.
    if (is_keyword("DO") && !is_keyword("DOUBLE")) {
      bool eq, comma;
      scan_level0(eq, comma);
      if (comma) { error_here("a DO statement cannot follow a logical IF"); return nullptr; }
    }
    if (cur().kind == Tok::kName && (spells(cur(), "END") || spells(cur(), "ENDIF"))) {
      error_here("END cannot follow a logical IF");
      return nullptr;
    }
    if (cur().kind == Tok::kName && spells(cur(), "IF") && spells(peek(), "(")) {
      std::size_t close = matching(p_ + 1);
      if (close + 1 < toks_.size() && toks_[close + 1].kind == Tok::kName &&
          spells(toks_[close + 1], "THEN")) {
        error_here("a block IF cannot follow a logical IF");
        return nullptr;
      }
    }
    st->inner = statement(s, do_labels);
    if (st->inner) st->inner->shown = s.shown;
    if (!st->inner && !statement_failed_) error_here("a logical IF needs an executable statement");
    return st;
  }

  void block_not_closed(Position opened, const char* want, const BlockEnd& e) {
    if (e.stop == Stop::kEof || e.stop == Stop::kEnd) {
      diag_.error(opened, std::string("this block has no ") + want);
    } else {
      diag_.error(e.pos, std::string("expected ") + want + " to close the block opened on line " +
                             std::to_string(opened.line));
    }
    if (e.stop == Stop::kEnd) --next_;  // the unit's END still ends the unit
  }

  // do := DO [label [,]] name = expr, expr [, expr]
  StmtPtr do_statement(const Statement& s, const std::vector<int>& do_labels) {
    executable();
    keyword("DO");
    auto st = make(Stmt::kDo);
    if (cur().kind == Tok::kInteger) {
      st->do_label = label_ref();
      accept(",");
    }
    if (cur().kind != Tok::kName) {
      error_here("expected the DO variable" + found());
      return nullptr;
    }
    st->var = name_expr();
    expect("=");
    st->start = expression();
    expect(",");
    st->limit = expression();
    if (accept(",")) st->step = expression();
    expect_end();
    (void)s;
    if (statement_failed_) return nullptr;
    std::vector<int> inner = do_labels;
    if (st->do_label != 0) inner.push_back(st->do_label);
    BlockEnd e = parse_block(st->body, inner);
    if (st->do_label != 0) {
      if (e.stop != Stop::kLabel || e.label != st->do_label) {
        if (e.stop == Stop::kLabel) {
          diag_.error(e.pos, "this statement ends an outer DO before the DO of line " +
                                 std::to_string(st->pos.line) + " ends");
        } else {
          diag_.error(st->pos, "no statement with label " + std::to_string(st->do_label) +
                                   " ends this DO");
          if (e.stop == Stop::kEnd) --next_;
        }
      }
    } else if (e.stop != Stop::kEndDo) {
      block_not_closed(st->pos, "END DO", e);
    }
    return st;
  }

  // do_while := DO [label [,]] WHILE ( expr )   (here: DO WHILE ( expr ) ... END DO)
  StmtPtr do_while(const Statement&, const std::vector<int>& do_labels) {
    executable();
    auto st = make(Stmt::kDoWhile);
    expect("(");
    st->cond = expression();
    expect(")");
    expect_end();
    (void)do_labels;
    BlockEnd e = parse_block(st->body, {});
    if (e.stop != Stop::kEndDo) block_not_closed(st->pos, "END DO", e);
    return st;
  }

  // goto := GO TO label | GO TO ( label {, label} ) [,] expr | GO TO name [[,] ( labels )]
  StmtPtr goto_statement() {
    if (cur().kind == Tok::kInteger) {
      auto st = make(Stmt::kGoto);
      st->label_pos.push_back(cur().pos);
      st->labels.push_back(label_ref());
      expect_end();
      return st;
    }
    if (accept("(")) {
      auto st = make(Stmt::kComputedGoto);
      do {
        st->label_pos.push_back(cur().pos);
        st->labels.push_back(label_ref());
      } while (accept(","));
      expect(")");
      accept(",");
      st->cond = expression();
      expect_end();
      return st;
    }
    auto st = make(Stmt::kAssignedGoto);
    st->var = name_expr();
    accept(",");
    if (accept("(")) {
      do {
        st->label_pos.push_back(cur().pos);
        st->labels.push_back(label_ref());
      } while (accept(","));
      expect(")");
    }
    expect_end();
    return st;
  }

  // assign := ASSIGN label TO name
  StmtPtr assign_label() {
    auto st = make(Stmt::kAssignLabel);
    st->label_pos.push_back(cur().pos);
    st->labels.push_back(label_ref());
    if (!keyword("TO")) {
      error_here("expected TO" + found());
      return nullptr;
    }
    st->var = name_expr();
    expect_end();
    return st;
  }

  // call := CALL name [( [expr {, expr}] )]
  StmtPtr call() {
    auto st = make(Stmt::kCall);
    st->lhs = name_expr();
    if (accept("(")) {
      if (!accept(")")) {
        do {
          if (is_op("*")) {
            error_here("alternate returns are not supported");
            return nullptr;
          }
          st->args.push_back(expression());
        } while (accept(","));
        expect(")");
      }
    }
    expect_end();
    return st;
  }

  // stop := STOP [digits | 'text']
  StmtPtr stop(Stmt::Kind k) {
    auto st = make(k);
    if (cur().kind == Tok::kInteger || cur().kind == Tok::kCharacter) {
      auto e = std::make_unique<Expr>();
      e->kind = Expr::kConstant;
      e->pos = cur().pos;
      if (cur().kind == Tok::kInteger) {
        e->type = {BaseType::kInteger, 4};
        e->ivalue = std::strtoll(cur().text.c_str(), nullptr, 10);
        if (cur().text.size() > 5) error_here("a STOP code has at most five digits");
      } else {
        e->type = {BaseType::kCharacter, static_cast<int>(cur().text.size())};
        e->cvalue = cur().text;
      }
      e->text = cur().text;
      ++p_;
      st->rhs = std::move(e);
    }
    expect_end();
    return st;
  }

  // format := FORMAT ( text )   -- kept as written, from its opening parenthesis
  void format(const Statement& s) {
    if (s.label == 0) {
      error_at(s.pos, "a FORMAT statement needs a label");
      return;
    }
    std::string text;
    bool started = false;
    for (char c : s.raw) {
      if (!started && c == '(') started = true;
      if (started) text += c;
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    if (text.empty() || text.back() != ')') {
      error_at(s.pos, "a FORMAT statement's text is ( ... )");
      return;
    }
    if (text.size() > 255) {
      error_at(s.pos, "a FORMAT text longer than 255 characters");
      return;
    }
    unit_->formats[s.label] = text;
    unit_->format_positions[s.label] = s.pos;
  }

  // io := WRITE ( control ) [items] | READ ( control ) [items] | READ f [, items]
  //     | PRINT f [, items] | OPEN ( control ) | CLOSE ( control ) | ...
  // control := [UNIT=] u [, [FMT=] f] {, keyword = value}
  StmtPtr io_statement(const std::string& which) {
    auto st = make(Stmt::kIo);
    st->io = which;
    bool transfer = which == "WRITE" || which == "READ" || which == "PRINT";
    if (which == "PRINT" || (which == "READ" && !is_op("("))) {
      format_spec(*st);
      if (accept(",")) io_list(st->items);
      expect_end();
      return st;
    }
    if ((which == "REWIND" || which == "BACKSPACE" || which == "ENDFILE") && !is_op("(")) {
      st->control.emplace_back("UNIT", expression());
      expect_end();
      return st;
    }
    if (!expect("(")) return nullptr;
    int position = 0;
    do {
      std::string key;
      if (cur().kind == Tok::kName && peek().kind == Tok::kOperator && spells(peek(), "=")) {
        key = cur().text;
        p_ += 2;
      } else if (position == 0) {
        key = "UNIT";
      } else if (position == 1 && transfer) {
        key = "FMT";
      } else {
        error_here("expected keyword= in the control list" + found());
        return nullptr;
      }
      ++position;
      if (key == "FMT") {
        format_spec(*st);
      } else if (key == "UNIT" && is_op("*")) {
        ++p_;
        st->control.emplace_back("UNIT", nullptr);
      } else if (key == "ERR" || key == "END") {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::kConstant;
        e->pos = cur().pos;
        e->ivalue = label_ref();
        st->control.emplace_back(key, std::move(e));
      } else {
        st->control.emplace_back(key, expression());
      }
    } while (accept(","));
    expect(")");
    if (transfer) io_list(st->items);
    expect_end();
    return st;
  }

  // f := * | label | expr (a CHARACTER expression)
  void format_spec(Stmt& st) {
    if (accept("*")) {
      st.format_text = "*";
      return;
    }
    if (cur().kind == Tok::kInteger && (peek().kind == Tok::kEnd || spells(peek(), ",") ||
                                         spells(peek(), ")"))) {
      auto e = std::make_unique<Expr>();
      e->kind = Expr::kConstant;
      e->pos = cur().pos;
      e->ivalue = label_ref();
      st.control.emplace_back("FMTLABEL", std::move(e));
      return;
    }
    st.control.emplace_back("FMT", expression());
  }

  // items := item {, item};  item := expr | ( items , name = expr, expr [, expr] )
  void io_list(std::vector<IoItem>& items) {
    if (at_end()) return;
    do {
      items.push_back(io_item());
    } while (accept(","));
  }

  bool is_implied_do(std::size_t open) const {
    std::size_t close = matching(open);
    int depth = 0;
    for (std::size_t i = open + 1; i < close; ++i) {
      const Token& t = toks_[i];
      if (t.kind == Tok::kOperator && spells(t, "(")) ++depth;
      if (t.kind == Tok::kOperator && spells(t, ")")) --depth;
      if (depth == 0 && t.kind == Tok::kOperator && spells(t, ",") &&
          toks_[i + 1].kind == Tok::kName && toks_[i + 2].kind == Tok::kOperator &&
          spells(toks_[i + 2], "="))
        return true;
    }
    return false;
  }

  // implied_do := ( element {, element} , name = expr, expr [, expr] ), the elements
  // read by `element`: I/O list items or DATA targets.
  template <typename Element>
  IoItem implied_do(Element element) {
    IoItem item;
    ++p_;
    for (;;) {
      if (cur().kind == Tok::kName && peek().kind == Tok::kOperator && spells(peek(), "=")) break;
      item.items.push_back(element());
      if (!accept(",")) break;
    }
    item.var = name_expr();
    expect("=");
    item.start = expression();
    expect(",");
    item.limit = expression();
    if (accept(",")) item.step = expression();
    expect(")");
    return item;
  }

  IoItem io_item() {
    if (is_op("(") && is_implied_do(p_)) return implied_do([this] { return io_item(); });
    IoItem item;
    item.expr = expression();
    return item;
  }

  // ---- declarations ----

  bool declaration() {
    Unit& u = *unit_;
    std::size_t save = p_;
    if (keyword("IMPLICIT")) {
      implicit(u);
      return true;
    }
    Type t;
    bool star = false;
    ExprPtr len;
    if (type_spec(t, star, len)) {
      if (cur().kind == Tok::kName && cur().text.rfind("FUNCTION", 0) == 0 &&
          peek().kind == Tok::kOperator && spells(peek(), "(") && executable_seen_) {
        p_ = save;
        return false;
      }
      if (at_end()) { error_here("expected a name" + found()); return true; }
      accept(",");  // INTEGER, X is not FORTRAN 77 but is harmless
      do {
        Unit::TypeDecl d;
        d.type = t;
        d.star_length = star;
        if (len) d.length = clone(*len);
        entity(d);
        u.type_decls.push_back(std::move(d));
      } while (accept(","));
      expect_end();
      return true;
    }
    if (keyword("DIMENSION")) {
      do {
        Unit::TypeDecl d;
        entity(d);
        if (!d.has_dims) error_at(d.entity.pos, "DIMENSION needs the array's bounds");
        u.type_decls.push_back(std::move(d));
      } while (accept(","));
      expect_end();
      return true;
    }
    if (keyword("PARAMETER")) {
      expect("(");
      do {
        Declared d{"", cur().pos};
        d.name = name();
        expect("=");
        u.parameters.emplace_back(d, expression());
      } while (accept(","));
      expect(")");
      expect_end();
      return true;
    }
    if (keyword("COMMON")) {
      common(u);
      return true;
    }
    if (keyword("EQUIVALENCE")) {
      do {
        Position open = cur().pos;
        expect("(");
        std::vector<ExprPtr> set;
        do {
          ExprPtr item = primary_designator();
          if (!item) return true;
          set.push_back(std::move(item));
        } while (accept(","));
        expect(")");
        if (set.size() < 2) error_at(open, "an EQUIVALENCE set names two or more items");
        u.equivalences.push_back(std::move(set));
      } while (accept(","));
      expect_end();
      return true;
    }
    if (keyword("DATA")) {
      data(u);
      return true;
    }
    if (keyword("SAVE")) {
      if (at_end()) u.save_all = true;
      while (!at_end()) {
        if (accept("/")) {
          name();
          expect("/");
        } else {
          Position pos = cur().pos;
          u.saves.push_back({name(), pos});
        }
        if (!accept(",")) break;
      }
      expect_end();
      return true;
    }
    bool external = is_keyword("EXTERNAL");
    if (keyword("EXTERNAL") || keyword("INTRINSIC")) {
      do {
        Position pos = cur().pos;
        (external ? u.externals : u.intrinsics).push_back({name(), pos});
      } while (accept(","));
      expect_end();
      return true;
    }
    return false;
  }

  // implicit := IMPLICIT NONE | IMPLICIT type ( letters {, letters} ) {, type ( ... )}
  void implicit(Unit& u) {
    if (cur().kind == Tok::kName && spells(cur(), "NONE")) {
      ++p_;
      u.implicit_none = true;
      u.implicit_none_pos = st_->pos;
      expect_end();
      return;
    }
    do {
      Type t;
      bool star = false;
      ExprPtr len;
      if (!type_spec(t, star, len)) {
        error_here("expected a type" + found());
        return;
      }
      if (star) error_here("IMPLICIT CHARACTER*(*) is not allowed");
      expect("(");
      do {
        Position letters = cur().pos;
        std::string a = name();
        std::string b = a;
        if (accept("-")) b = name();
        if (a.size() != 1 || b.size() != 1 || b[0] < a[0]) {
          error_at(letters, "IMPLICIT takes letters and letter ranges such as A-H");
          return;
        }
        u.implicit.push_back({a[0], b[0], t});
      } while (accept(","));
      expect(")");
    } while (accept(","));
    expect_end();
  }

  // common := COMMON [/[name]/] entities {[,] /[name]/ entities}
  void common(Unit& u) {
    std::string block;
    Position pos = cur().pos;
    bool first = true;
    while (!at_end()) {
      if (is_op("//")) {
        ++p_;
        block.clear();
      } else if (accept("/")) {
        block = is_op("/") ? "" : name();
        expect("/");
      } else if (!first) {
        error_here("expected a COMMON block name or ','" + found());
        return;
      }
      first = false;
      Unit::Common c;
      c.block = block;
      c.pos = pos;
      do {
        if (is_op("/") || is_op("//")) break;
        Unit::TypeDecl d;
        entity(d);
        c.members.push_back(std::move(d));
      } while (accept(","));
      u.commons.push_back(std::move(c));
      if (statement_failed_) return;
    }
    expect_end();
  }

  // entity := name [( dims )] [* len];  dims := dim {, dim};  dim := [expr :] (expr | *)
  void entity(Unit::TypeDecl& d) {
    d.entity.pos = cur().pos;
    d.entity.name = name();
    if (accept("(")) {
      d.has_dims = true;
      do {
        Dimension dim;
        if (accept("*")) {
          dim.upper = nullptr;
        } else {
          ExprPtr first = expression();
          if (accept(":")) {
            dim.lower = std::move(first);
            if (!accept("*")) dim.upper = expression();
          } else {
            dim.upper = std::move(first);
          }
        }
        d.dims.push_back(std::move(dim));
      } while (accept(","));
      expect(")");
      if (d.dims.size() > 7) error_at(d.entity.pos, "an array has at most 7 dimensions");
    }
    if (is_op("*") && d.type.base == BaseType::kCharacter) {
      ++p_;
      bool star = false;
      d.length.reset();
      char_length(d.type, star, d.length);
      d.star_length = star;
    }
  }

  // data := DATA targets / values / {[,] targets / values /}
  // values := value {, value};  value := [r *] [+|-] constant
  void data(Unit& u) {
    while (!at_end()) {
      Unit::Data d;
      d.pos = cur().pos;
      do {
        d.targets.push_back(data_target());
      } while (accept(","));
      if (!expect("/")) return;
      do {
        ExprPtr repeat;
        ExprPtr value = data_value();
        if (accept("*")) {
          repeat = std::move(value);
          value = data_value();
        }
        d.values.emplace_back(std::move(repeat), std::move(value));
      } while (accept(","));
      expect("/");
      u.data.push_back(std::move(d));
      accept(",");
      if (statement_failed_) return;
    }
    expect_end();
  }

  // target := designator | ( target {, target} , name = expr, expr [, expr] )
  IoItem data_target() {
    if (is_op("(") && is_implied_do(p_)) return implied_do([this] { return data_target(); });
    IoItem item;
    item.expr = primary_designator();
    if (!item.expr) item.expr = name_expr();
    return item;
  }

  ExprPtr data_value() {
    if (is_op("(")) return primary();
    if (is_op("-")) {
      ExprPtr n = operator_node(Expr::kUnary, nullptr);
      n->args.push_back(primary());
      return n;
    }
    accept("+");
    return primary();
  }

  // ---- expressions ----

  ExprPtr name_expr() {
    auto e = std::make_unique<Expr>();
    e->kind = Expr::kName;
    e->pos = cur().pos;
    e->text = name();
    return e;
  }

  // A node for the operator at the current token, which it takes, with `first` its
  // first operand (and the only one of a unary operator).
  ExprPtr operator_node(Expr::Kind kind, ExprPtr first) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->text = cur().text;
    e->pos = cur().pos;
    ++p_;
    e->args.reserve(kind == Expr::kBinary ? 2 : 1);
    if (first) e->args.push_back(std::move(first));
    return e;
  }

  // `first` {op first} for the operators of `level`, grouping to the left: A-B-C is (A-B)-C.
  template <ExprPtr (Parser::*operand)()>
  ExprPtr left_to_right(int level, ExprPtr first) {
    ExprPtr e = std::move(first);
    while (binary_level(cur()) == level) {
      e = operator_node(Expr::kBinary, std::move(e));
      e->args.push_back((this->*operand)());
    }
    return e;
  }
  // The sign or .NOT. at the current token applied to what `operand` reads.
  ExprPtr unary(ExprPtr (Parser::*operand)()) {
    ExprPtr e = operator_node(Expr::kUnary, nullptr);
    e->args.push_back((this->*operand)());
    return e;
  }

  // expr := disjunct {(.EQV. | .NEQV.) disjunct}
  // An expression that starts with neither a sign nor .NOT. starts with a factor: read
  // it at once, then what each level up the chain adds to it (for a lone operand,
  // nothing), without a call through every level.
  ExprPtr expression() {
    if (binary_level(cur()) == kSum || is_op(".NOT."))
      return left_to_right<&Parser::disjunct>(kEquivalence, disjunct());
    return after_factor(factor());
  }
  // The levels from term up to expr, each continuing from the operand below it; `e` is
  // their first factor.
  ExprPtr after_factor(ExprPtr e) {
    if (binary_level(cur()) == kNotBinary) return e;
    e = left_to_right<&Parser::factor>(kProduct, std::move(e));       // term
    e = left_to_right<&Parser::term>(kSum, std::move(e));             // sum
    e = left_to_right<&Parser::sum>(kConcatenation, std::move(e));    // concatenation
    e = relation_after(std::move(e));                                 // relation
    e = left_to_right<&Parser::negation>(kConjunction, std::move(e));  // conjunct
    e = left_to_right<&Parser::conjunct>(kDisjunction, std::move(e));  // disjunct
    return left_to_right<&Parser::disjunct>(kEquivalence, std::move(e));
  }
  // disjunct := conjunct {.OR. conjunct}
  ExprPtr disjunct() { return left_to_right<&Parser::conjunct>(kDisjunction, conjunct()); }
  // conjunct := negation {.AND. negation}
  ExprPtr conjunct() { return left_to_right<&Parser::negation>(kConjunction, negation()); }
  // negation := [.NOT.] relation
  ExprPtr negation() { return is_op(".NOT.") ? unary(&Parser::negation) : relation(); }
  // relation := concatenation [relop concatenation]
  ExprPtr relation() { return relation_after(concatenation()); }
  ExprPtr relation_after(ExprPtr e) {
    if (binary_level(cur()) != kRelation) return e;
    e = operator_node(Expr::kBinary, std::move(e));
    e->args.push_back(concatenation());
    return e;
  }
  // concatenation := sum {// sum}
  ExprPtr concatenation() { return left_to_right<&Parser::sum>(kConcatenation, sum()); }
  // sum := [+|-] term {(+|-) term}
  ExprPtr sum() {
    ExprPtr first = binary_level(cur()) == kSum ? unary(&Parser::term) : term();
    return left_to_right<&Parser::term>(kSum, std::move(first));
  }
  // term := factor {(* | /) factor}
  ExprPtr term() { return left_to_right<&Parser::factor>(kProduct, factor()); }
  // factor := primary [** factor]   (a sign after an operator is accepted: A*-B)
  ExprPtr factor() {
    if (binary_level(cur()) == kSum) return unary(&Parser::factor);
    ExprPtr e = primary();
    if (is_op("**")) {
      e = operator_node(Expr::kBinary, std::move(e));
      e->args.push_back(factor());
    }
    return e;
  }

  // designator := name [( args )] [( [expr] : [expr] )]
  ExprPtr primary_designator() {
    if (cur().kind != Tok::kName) {
      error_here("expected a variable" + found());
      return nullptr;
    }
    return primary();
  }

  // primary := constant | designator | ( expr ) | ( expr , expr )
  ExprPtr primary() {
    const Token& t = cur();
    auto e = std::make_unique<Expr>();
    e->pos = t.pos;
    e->text = t.text;
    switch (t.kind) {
      case Tok::kInteger:
        e->kind = Expr::kConstant;
        e->type = {BaseType::kInteger, 4};
        e->ivalue = 0;
        for (char c : t.text) {
          e->ivalue = e->ivalue * 10 + (c - '0');
          if (e->ivalue > 2147483648LL) {
            error_here("integer constant out of range");
            break;
          }
        }
        ++p_;
        return e;
      case Tok::kReal:
      case Tok::kDouble:
        e->kind = Expr::kConstant;
        e->type = t.kind == Tok::kReal ? Type{BaseType::kReal, 4} : Type{BaseType::kDouble, 8};
        ++p_;
        return e;
      case Tok::kCharacter:
        e->kind = Expr::kConstant;
        if (t.text.empty()) error_here("a character constant has at least one character");
        e->type = {BaseType::kCharacter, static_cast<int>(std::max<std::size_t>(1, t.text.size()))};
        e->cvalue = t.text.empty() ? " " : t.text;
        ++p_;
        return substring_after(std::move(e));
      case Tok::kLogical:
        e->kind = Expr::kConstant;
        e->type = {BaseType::kLogical, 4};
        e->ivalue = spells(t, ".TRUE.") ? 1 : 0;
        ++p_;
        return e;
      case Tok::kName: {
        e->kind = Expr::kName;
        ++p_;
        if (is_op("(")) {
          std::size_t open = p_;
          ++p_;
          if (substring_inside(open)) {
            --p_;
            return substring_after(std::move(e));
          }
          e->kind = Expr::kApply;
          if (!accept(")")) {
            e->args.reserve(2);  // a subscript or two, most often
            do {
              e->args.push_back(expression());
            } while (accept(","));
            expect(")");
          }
          return substring_after(std::move(e));
        }
        return e;
      }
      case Tok::kOperator:
        if (spells(t, "(")) {
          ++p_;
          ExprPtr inner = expression();
          if (accept(",")) {
            ExprPtr im = expression();
            expect(")");
            auto c = std::make_unique<Expr>();
            c->kind = Expr::kComplexPair;
            c->pos = e->pos;
            c->args.push_back(std::move(inner));
            c->args.push_back(std::move(im));
            return c;
          }
          expect(")");
          // Parentheses keep their meaning for evaluation order; mark them as a unary '('.
          auto paren = std::make_unique<Expr>();
          paren->kind = Expr::kUnary;
          paren->text = "(";
          paren->pos = e->pos;
          paren->args.push_back(std::move(inner));
          return paren;
        }
        break;
      default:
        break;
    }
    error_here("expected an expression" + found());
    e->kind = Expr::kConstant;
    e->type = {BaseType::kInteger, 4};
    if (!at_end()) ++p_;
    return e;
  }

  // Whether the parenthesis at `open` holds a substring range (a ':' at its top level).
  bool substring_inside(std::size_t open) const {
    std::size_t close = matching(open);
    int depth = 0;
    for (std::size_t i = open + 1; i < close; ++i) {
      const Token& t = toks_[i];
      if (t.kind != Tok::kOperator) continue;
      if (spells(t, "(")) ++depth;
      if (spells(t, ")")) --depth;
      if (depth == 0 && spells(t, ":")) return true;
    }
    return false;
  }

  ExprPtr substring_after(ExprPtr base) {
    if (!is_op("(") || !substring_inside(p_)) return base;
    ++p_;
    auto s = std::make_unique<Expr>();
    s->kind = Expr::kSubstring;
    s->pos = base->pos;
    s->text = base->text;
    if (!is_op(":")) s->lo = expression();
    expect(":");
    if (!is_op(")")) s->hi = expression();
    expect(")");
    s->args.push_back(std::move(base));
    return s;
  }

  std::vector<Statement>& statements_;
  SourceFiles& files_;
  Diagnostics& diag_;
  std::size_t next_ = 0;
  const Statement* st_ = nullptr;
  std::vector<Token> toks_;
  std::vector<Token> rest_;  // a keyword's tail, tokenized again
  std::size_t p_ = 0;
  bool statement_failed_ = false;
  bool executable_seen_ = false;
  Unit* unit_ = nullptr;
  LabelSet labels_;
  std::vector<bool> lexed_;  // per statement: tokenized before (its faults are reported once)
};

}  // namespace

ExprPtr copy_node(const Expr& e, const std::function<ExprPtr(const Expr&)>& child) {
  auto c = std::make_unique<Expr>();
  c->kind = e.kind;
  c->pos = e.pos;
  c->text = e.text;
  c->ivalue = e.ivalue;
  c->rvalue = e.rvalue;
  c->ivalue_im = e.ivalue_im;
  c->cvalue = e.cvalue;
  c->type = e.type;
  for (const auto& a : e.args) c->args.push_back(child(*a));
  if (e.lo) c->lo = child(*e.lo);
  if (e.hi) c->hi = child(*e.hi);
  return c;
}

ExprPtr clone(const Expr& e) {
  ExprPtr c = copy_node(e, clone);
  c->symbol = e.symbol;
  c->intrinsic = e.intrinsic;
  return c;
}

std::vector<Unit> parse(std::vector<Statement>& statements, SourceFiles& files,
                        Diagnostics& diag) {
  std::vector<Unit> units = Parser(statements, files, diag).parse_all();
  std::vector<Statement>().swap(statements);  // read whole: their storage is free for the later stages
  return units;
}

}  // namespace toolchain::fortran86
