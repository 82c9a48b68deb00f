// Stage 4: names resolved, types checked and converted, storage placed.
//
// Every name of a unit becomes a Symbol: a variable or array in the unit's static block
// (or in a COMMON block), a dummy argument reached through its far address, a PARAMETER
// constant (folded into the tree), an intrinsic, an external procedure or a statement
// function (expanded in place). Mixed-mode operands get explicit kConvert nodes, so the
// code generator sees operands of one type.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string_view>

#include "toolchain/asm86/asm86.h"
#include "toolchain/fortran86/intrinsics.h"
#include "toolchain/fortran86/stages.h"

namespace toolchain::fortran86 {
namespace {

using namespace std::string_view_literals;  // compares with a literal of known length

// Checks parsed FORTRAN units and fills a CheckedUnit for each with symbols, storage offsets and
// the bytes DATA sets. check makes a new Checker per unit, and check_unit runs its stages in a
// fixed order, each building on what earlier ones left in the symbols. Expressions go through
// check_expr, which picks a method by the node's kind and may replace the node behind the ExprPtr;
// convert adds conversion nodes and fold turns operations on constants into constants. Errors go
// to the shared Diagnostics and checking continues, with BaseType::kNone marking an expression
// that got no type.
constexpr Type kInteger{BaseType::kInteger, 4};
constexpr Type kLogical{BaseType::kLogical, 4};
constexpr Type kReal{BaseType::kReal, 4};
constexpr Type kDouble{BaseType::kDouble, 8};

bool is_numeric(BaseType b) {
  return b == BaseType::kInteger || b == BaseType::kReal || b == BaseType::kDouble ||
         b == BaseType::kComplex || b == BaseType::kDoubleComplex;
}
bool is_complex(BaseType b) { return b == BaseType::kComplex || b == BaseType::kDoubleComplex; }
// The order of promotion in mixed arithmetic. Types that are not numeric get 0, so common_type
// gives a useful answer for numeric operands only.
int rank(BaseType b) {
  switch (b) {
    case BaseType::kInteger: return 1;
    case BaseType::kReal: return 2;
    case BaseType::kDouble: return 3;
    case BaseType::kComplex: return 4;
    case BaseType::kDoubleComplex: return 5;
    default: return 0;
  }
}
// Gives the full-size type of a base, so an INTEGER*2 operand comes back as the 4-byte INTEGER.
// CHARACTER gives no type here, because its length does not follow from the base.
Type type_of(BaseType b) {
  switch (b) {
    case BaseType::kInteger: return kInteger;
    case BaseType::kReal: return kReal;
    case BaseType::kDouble: return kDouble;
    case BaseType::kComplex: return {BaseType::kComplex, 8};
    case BaseType::kDoubleComplex: return {BaseType::kDoubleComplex, 16};
    case BaseType::kLogical: return kLogical;
    default: return {};
  }
}

// The type both operands of a numeric operation convert to: the higher ranked, and
// COMPLEX with a DOUBLE PRECISION operand is COMPLEX*16.
Type common_type(BaseType a, BaseType b) {
  // Rank alone would pick COMPLEX for COMPLEX with DOUBLE PRECISION, and its 4-byte parts would
  // lose the double's digits. The test below widens just that pair.
  Type common = type_of(rank(a) >= rank(b) ? a : b);
  if (is_complex(common.base) && (a == BaseType::kDouble || b == BaseType::kDouble))
    common = {BaseType::kDoubleComplex, 16};
  return common;
}

// Keeps the low 32 bits, as 32-bit arithmetic would: 2147483648 becomes -2147483648.
std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// The unit's symbols by name, in front of its ordered map (whose order the generator
// reads): open addressing over a table of pointers, twice as large as it is full at
// least. The checker looks a name up for every reference; most find it.
class SymbolIndex {
 public:
  SymbolIndex() : slots_(kFirstSize, nullptr) {}
  Symbol* find(std::string_view name) const {
    // Probes slot after slot from the hash and stops at the name or at an empty slot, whose null
    // means not found. The loop has no other end, so it depends on add keeping at least half of
    // the table empty.
    for (std::size_t i = hash(name) & mask();; i = (i + 1) & mask())
      if (Symbol* s = slots_[i]; !s || same(s->name, name)) return s;
  }
  void add(Symbol* s) {
    // Tests the count as it will be after this entry: in 64 slots the 33rd symbol gives 66 > 64
    // and the table grows to 128 first.
    if (2 * (count_ + 1) > slots_.size()) grow();
    place(s);
    ++count_;
  }

 private:
  static constexpr std::size_t kFirstSize = 64;
  // Works as a remainder only because the size is a power of two: 64 at first, doubled by each
  // grow.
  std::size_t mask() const { return slots_.size() - 1; }
  // Names are short: compared in line, not through memcmp.
  static bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  // Mixes in one byte at a time by exclusive or and a multiplication that wraps in unsigned
  // arithmetic. The cast keeps a negative char from spreading its sign into the high bits.
  static std::size_t hash(std::string_view name) {
    std::size_t h = 14695981039346656037u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u;
    return h;
  }
  // Does not look for an equal name; the caller must know that the symbol is new, as symbol() does
  // after its failed find.
  void place(Symbol* s) {
    std::size_t i = hash(s->name) & mask();
    while (slots_[i]) i = (i + 1) & mask();
    slots_[i] = s;
  }
  // After the swap `old` holds the former table and slots_ the empty, doubled one. Entries are
  // placed afresh because a larger mask sends them to other slots, and count_ stays as it is since
  // place does not count.
  void grow() {
    std::vector<Symbol*> old(2 * slots_.size(), nullptr);
    old.swap(slots_);
    for (Symbol* s : old)
      if (s) place(s);
  }
  // Pointers only: the map in the CheckedUnit owns the symbols through unique_ptr, so their
  // addresses hold while the map grows.
  std::vector<Symbol*> slots_;
  std::size_t count_ = 0;
};

// Good for one unit. Labels, symbols in order, COMMON members and EQUIVALENCE links gather in the
// members below and are not cleared by check_unit, so a second unit would inherit them.
class Checker {
 public:
  Checker(Diagnostics& diag, bool warnings) : diag_(diag), warnings_(warnings) {}

  void check_unit(Unit& u, CheckedUnit& cu) {
    u_ = &u;
    cu_ = &cu;
    storage_refused_ = false;
    cu.unit = &u;
    if (u.kind == Unit::kSubroutine || u.kind == Unit::kFunction) no_assembler_word(u.name, u.pos);
    // The label under which storage() files the unit's own variables. The cast to unsigned char
    // matters, because toupper is undefined for a negative char.
    block_ = u.name + "$L";
    for (char& c : block_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The order carries the work: declarations needs implicit_ to type names, check_block needs
    // the labels further down for a forward GO TO, storage needs the symbols that statements
    // create on first sight, and data needs the offsets and images that storage makes. Unused
    // names can be told only after all of these.
    implicit_rules();
    declarations();
    collect_labels(u.body);
    // A FORMAT's label goes into both sets, so label_exists can refuse it as the target of a jump
    // while ASSIGN can still accept it.
    for (const auto& [label, text] : u.formats) labels_.insert(label), format_labels_.insert(label);
    check_block(u.body);
    storage();
    data();
    if (warnings_) warn_unused();
  }

 private:
  // ---- typing ----

  void implicit_rules() {
    for (char c = 'A'; c <= 'Z'; ++c)
      implicit_[c - 'A'] = (c >= 'I' && c <= 'N') ? kInteger : kReal;
    if (u_->implicit_none)
      for (auto& t : implicit_) t = {};
    for (const auto& r : u_->implicit)
      for (char c = r.from; c <= r.to; ++c) implicit_[c - 'A'] = r.type;
  }

  Symbol* find(const std::string& name) { return index_.find(name); }

  // The symbol of `name`, made (and typed by the implicit rules) on first sight.
  Symbol* symbol(const std::string& name, Position pos, bool implicit_warning = true) {
    if (Symbol* known = index_.find(name)) return known;
    // The map owns the symbol, while index_ and order_ point at it. All three need the entry:
    // storage and warn_unused walk order_, and a symbol absent from index_ would be made a second
    // time.
    auto& s = cu_->symbols.try_emplace(name).first->second;
    s = std::make_unique<Symbol>();
    s->name = name;
    s->pos = pos;
    // A first character outside A to Z leaves the symbol without a type. `typed` stays false in
    // any case, which tells an implicit type from a declared one.
    char first = name.empty() ? 'A' : name[0];
    if (first >= 'A' && first <= 'Z') s->type = implicit_[first - 'A'];
    Symbol* raw = s.get();
    index_.add(raw);
    order_.push_back(raw);
    (void)implicit_warning;
    return raw;
  }

  // Called where a name is used as a value or a function, not where it is made. The two sets keep
  // each message to one per symbol, however often the name occurs.
  void need_type(Symbol* s, Position pos) {
    if (s->type.base == BaseType::kNone && !s->typed && !reported_untyped_.count(s)) {
      reported_untyped_.insert(s);
      diag_.error(pos, s->name + " has no type (IMPLICIT NONE is in effect)");
    } else if (warnings_ && !s->typed && s->kind != Symbol::kIntrinsic &&
               !warned_implicit_.count(s) && s->type.base != BaseType::kNone) {
      warned_implicit_.insert(s);
      diag_.warning(pos, s->name + " is typed " + type_name(s->type) + " by the implicit rules");
    }
  }

  // ---- declarations ----

  void declarations() {
    Unit& u = *u_;
    for (std::size_t i = 0; i < u.dummies.size(); ++i) {
      Symbol* s = symbol(u.dummies[i].name, u.dummies[i].pos);
      if (s->dummy >= 0) diag_.error(u.dummies[i].pos, s->name + " is already a dummy argument");
      s->dummy = static_cast<int>(i);
      // One entry per argument position, even when a name is repeated, so the list keeps the order
      // and number of the arguments.
      cu_->dummy_symbols.push_back(s);
    }
    if (u.kind == Unit::kFunction) {
      // A function's name is an ordinary symbol that holds the result. A type in the FUNCTION
      // statement counts as declared; without one the implicit rules or a later declaration
      // decide.
      Symbol* r = symbol(u.name, u.pos);
      r->kind = Symbol::kFunctionResult;
      if (u.result_type.base != BaseType::kNone) {
        r->type = u.result_type;
        r->typed = true;
      }
      cu_->result = r;
    } else {
      Symbol* n = symbol(u.name, u.pos);
      n->kind = Symbol::kUnitName;
    }
    // Types first, then the PARAMETERs (which may be typed above), then lengths and
    // bounds (which may use the PARAMETERs).
    for (auto& d : u.type_decls) {
      Symbol* s = symbol(d.entity.name, d.entity.pos);
      // An entry without a type is left to the second walk over type_decls, which handles lengths
      // and bounds.
      if (d.type.base == BaseType::kNone) continue;
      if (s->typed && s->kind != Symbol::kFunctionResult)
        diag_.error(d.entity.pos, s->name + " has its type already");
      if (d.star_length)
        diag_.error(d.entity.pos,
                    "CHARACTER*(*) cannot cross the interface, which passes no lengths; "
                    "give " + s->name + " its length");
      s->type = d.type;
      s->typed = true;
      if (s->kind == Symbol::kUnitName) diag_.error(d.entity.pos, s->name + " names the program unit");
    }
    for (auto& [d, value] : u.parameters) {
      Symbol* s = symbol(d.name, d.pos);
      // PARAMETERs are handled in the order written. A value may use those before it, because
      // name() has by then a constant to put in their place.
      check_expr(value);
      if (value->kind != Expr::kConstant) {
        diag_.error(value->pos, "a PARAMETER's value is a constant expression");
        continue;
      }
      if (s->type.base == BaseType::kNone) {
        diag_.error(d.pos, s->name + " has no type (IMPLICIT NONE is in effect)");
        continue;
      }
      // The value takes the type of the name. Conversion can leave a kConvert node that fold does
      // not resolve, so the kind has to be tested a second time.
      convert(value, s->type);
      fold(value);
      if (value->kind != Expr::kConstant) {
        diag_.error(value->pos, "a PARAMETER's value is a constant expression");
        continue;
      }
      s->kind = Symbol::kParameter;
      // A plain pointer into the Unit's parameter list, which keeps ownership. name() clones it
      // for each reference, so the unit must stay in place while it is checked.
      s->value = value.get();
    }
    for (auto& d : u.type_decls) {
      Symbol* s = symbol(d.entity.name, d.entity.pos);
      if (d.length) {
        check_expr(d.length);
        std::int64_t n = 0;
        if (constant_integer(*d.length, n) && n > 0) s->type.size = static_cast<int>(n);
        else diag_.error(d.length->pos, "a CHARACTER length is a positive constant here");
      }
      if (d.has_dims) dimension(s, d);
    }
    for (auto& c : u.commons) {
      std::string block = c.block.empty() ? "" : c.block;
      for (auto& m : c.members) {
        Symbol* s = symbol(m.entity.name, m.entity.pos);
        // s->common is filled in only by storage(), so during the declarations common_member_ is
        // what catches a name listed twice.
        if (!s->common.empty() || common_member_.count(s)) {
          diag_.error(m.entity.pos, s->name + " is already in COMMON");
          continue;
        }
        if (s->dummy >= 0) {
          diag_.error(m.entity.pos, "the dummy argument " + s->name + " cannot be in COMMON");
          continue;
        }
        if (m.has_dims) dimension(s, m);
        common_member_.insert(s);
        // Several COMMON statements for one block add to the same list, and the order of the list
        // fixes the offsets. Blank COMMON is kept under the empty name.
        commons_[block].push_back(s);
      }
    }
    for (const auto& e : u.externals) {
      Symbol* s = symbol(e.name, e.pos);
      s->kind = Symbol::kExternal;
    }
    for (const auto& e : u.intrinsics) {
      Symbol* s = symbol(e.name, e.pos);
      if (!is_intrinsic_name(e.name)) diag_.error(e.pos, e.name + " is no intrinsic function");
      s->kind = Symbol::kIntrinsic;
    }
    for (const auto& e : u.saves) {
      Symbol* s = symbol(e.name, e.pos);
      if (s->dummy >= 0) diag_.error(e.pos, "a dummy argument cannot be SAVEd");
    }
    // Statement functions (their bodies are checked where they are referenced).
    for (auto& st : u.body)
      if (st->kind == Stmt::kStatementFunction) {
        Symbol* s = symbol(st->lhs->text, st->lhs->pos);
        if (s->kind == Symbol::kArray || s->dummy >= 0) {
          diag_.error(st->pos, s->name + " cannot be a statement function");
          continue;
        }
        s->kind = Symbol::kStatementFunction;
        s->statement_function = st.get();
        std::set<std::string> seen;
        for (auto& a : st->lhs->args)
          if (!seen.insert(a->text).second)
            diag_.error(a->pos, "a statement function names each dummy once");
      }
  }

  void dimension(Symbol* s, Unit::TypeDecl& d) {
    if (s->kind == Symbol::kArray) {
      diag_.error(d.entity.pos, s->name + " has its bounds already");
      return;
    }
    if (s->kind == Symbol::kFunctionResult) {
      diag_.error(d.entity.pos, "a function's result cannot be an array");
      return;
    }
    s->kind = Symbol::kArray;
    s->elements = 1;
    for (std::size_t k = 0; k < d.dims.size(); ++k) {
      Dimension& dim = d.dims[k];
      // These stand when a bound is omitted or not constant: the lower bound defaults to 1, and 0
      // as the upper one is a placeholder that goes with `adjustable`.
      std::int64_t lo = 1, hi = 0;
      bool constant = true;
      if (dim.lower) {
        check_bound(dim.lower);
        if (!constant_integer(*dim.lower, lo)) constant = false;
      }
      if (!dim.upper) {
        if (k + 1 != d.dims.size()) diag_.error(d.entity.pos, "only the last upper bound can be *");
        if (s->dummy < 0) diag_.error(d.entity.pos, "an assumed-size array is a dummy argument");
        constant = false;
      } else {
        check_bound(dim.upper);
        if (!constant_integer(*dim.upper, hi)) constant = false;
      }
      // The pointer stays null for an omitted lower bound and for an upper bound of *. io_item
      // depends on a null last upper bound to recognise an assumed-size array.
      s->lower.push_back(dim.lower.get());
      s->upper.push_back(dim.upper.get());
      s->lower_value.push_back(lo);
      s->upper_value.push_back(hi);
      if (constant) {
        if (hi < lo) diag_.error(d.entity.pos, "an upper bound below its lower bound");
        // Saturated: a count beyond any storage stays a count, not an overflow.
        const std::int64_t extent = std::max<std::int64_t>(0, hi - lo + 1);
        // Bounds 0:9 and 5 have extents 10 and 5 and make 50 elements. Dividing the limit first
        // tells whether the product would pass it without computing that product; an extent of 0
        // is tested before the division.
        s->elements = extent && s->elements > kHugeStorage / extent ? kHugeStorage : s->elements * extent;
      } else {
        s->adjustable = true;
      }
    }
    if (s->adjustable && s->dummy < 0)
      diag_.error(d.entity.pos, "an array with bounds that are not constant is a dummy argument");
  }

  void check_bound(ExprPtr& e) {
    check_expr(e);
    if (e->type.base != BaseType::kInteger) diag_.error(e->pos, "an array bound is an INTEGER");
    // Walks the tree after check_expr, because it needs the symbols that check_expr attaches.
    // PARAMETER names have turned into constants by then and raise no question.
    std::function<void(const Expr&)> only_dummies = [&](const Expr& x) {
      if (x.kind == Expr::kName && x.symbol && x.symbol->dummy < 0 &&
          !common_member_.count(x.symbol) && x.symbol->kind != Symbol::kParameter)
        diag_.error(x.pos, "a bound uses constants, dummy arguments and COMMON only");
      for (const auto& a : x.args) only_dummies(*a);
    };
    only_dummies(*e);
  }

  // ---- labels ----

  void collect_labels(const Block& b) {
    // Goes down through loop bodies, IF arms, the ELSE part and the statement of a logical IF, so
    // that every label is known before the first reference is checked. A label of 0 means the
    // statement has none.
    for (const auto& s : b) {
      if (s->label) labels_.insert(s->label);
      collect_labels(s->body);
      for (const auto& arm : s->arms) collect_labels(arm.second);
      collect_labels(s->else_body);
      if (s->inner && s->inner->label) labels_.insert(s->inner->label);
    }
  }

  void label_exists(int label, Position pos, bool format = false) {
    if (label == 0) return;
    if (format) {
      if (!format_labels_.count(label))
        diag_.error(pos, "no FORMAT statement has label " + std::to_string(label));
      return;
    }
    // FORMAT labels are in labels_ too, so being found there is not enough to be the target of a
    // jump.
    if (!labels_.count(label) || format_labels_.count(label))
      diag_.error(pos, "no executable statement has label " + std::to_string(label));
  }

  // FORTRAN 77 lets nothing but the DO itself change an active DO's variable.
  void not_a_do_variable(const Expr& target) {
    if (target.kind == Expr::kName && target.symbol && active_do_.count(target.symbol))
      diag_.error(target.pos, "the DO variable " + target.text + " is changed inside its loop");
  }

  // ---- statements ----

  void check_block(Block& b) {
    for (auto& s : b) check_statement(*s);
  }

  void check_statement(Stmt& s) {
    switch (s.kind) {
      case Stmt::kAssign: {
        check_variable(s.lhs, true);
        not_a_do_variable(*s.lhs);
        check_expr(s.rhs);
        assignable(s.lhs->type, s.rhs, s.rhs->pos);
        break;
      }
      case Stmt::kLogicalIf:
        condition(s.cond);
        if (s.inner) check_statement(*s.inner);
        break;
      case Stmt::kBlockIf:
        for (auto& [cond, body] : s.arms) {
          condition(cond);
          check_block(body);
        }
        check_block(s.else_body);
        break;
      case Stmt::kArithIf:
        check_expr(s.cond);
        if (!is_numeric(s.cond->type.base) || is_complex(s.cond->type.base))
          diag_.error(s.cond->pos, "an arithmetic IF tests an INTEGER, REAL or DOUBLE PRECISION value");
        for (std::size_t i = 0; i < s.labels.size(); ++i) label_exists(s.labels[i], s.label_pos[i]);
        break;
      case Stmt::kDo: {
        check_variable(s.var, true);
        // INTEGER, REAL or DOUBLE PRECISION; the parameters take the variable's type.
        const BaseType vb = s.var->type.base;
        const bool real_do = vb == BaseType::kReal || vb == BaseType::kDouble;
        if ((vb != BaseType::kInteger && !real_do) || s.var->kind != Expr::kName)
          diag_.error(s.var->pos, "a DO variable is an INTEGER, REAL or DOUBLE PRECISION variable");
        // The step may be absent, hence the null test. Each parameter is brought to the variable's
        // type, so DO X = 1, 2 with a REAL X gets REAL constants.
        for (ExprPtr* e : {&s.start, &s.limit, &s.step})
          if (*e) {
            check_expr(*e);
            BaseType b = (*e)->type.base;
            if (b == BaseType::kNone) continue;
            if (!is_numeric(b) || is_complex(b))
              diag_.error((*e)->pos, "a DO parameter is an INTEGER, REAL or DOUBLE PRECISION expression");
            else if (vb == BaseType::kInteger) convert(*e, kInteger);
            else if (real_do) convert(*e, s.var->type);
          }
        // Comes after the conversion, which decides where a constant keeps its value: an INTEGER 0
        // written as the step of a REAL loop is by now a REAL constant, so rvalue is read and not
        // ivalue.
        if (s.step && s.step->kind == Expr::kConstant &&
            (real_do ? s.step->rvalue == 0 : s.step->ivalue == 0))
          diag_.error(s.step->pos, "a DO increment of zero");
        if (s.var->symbol) {
          if (active_do_.count(s.var->symbol))
            diag_.error(s.var->pos, "the DO variable " + s.var->text + " is already an active DO's");
          // The variable counts as active just while the body is checked. not_a_do_variable reads
          // the set for assignments, ASSIGN and READ items, and the erase after the body makes the
          // variable free for the next loop.
          active_do_.insert(s.var->symbol);
        }
        check_block(s.body);
        if (s.var->symbol) active_do_.erase(s.var->symbol);
        if (s.do_label && !s.body.empty()) {
          const Stmt& last = *s.body.back();
          Stmt::Kind k = last.kind;
          // Nested loops may end on one label: for DO 10 inside DO 10, the outer body's last
          // statement is the inner DO itself, and its equal do_label makes that legal.
          bool shared_end = k == Stmt::kDo && last.do_label == s.do_label;
          if (k == Stmt::kGoto || k == Stmt::kAssignedGoto || k == Stmt::kArithIf ||
              k == Stmt::kReturn || k == Stmt::kStop || (k == Stmt::kDo && !shared_end) ||
              k == Stmt::kBlockIf)
            diag_.error(last.pos, "this statement cannot end a DO");
        }
        break;
      }
      case Stmt::kDoWhile:
        condition(s.cond);
        check_block(s.body);
        break;
      case Stmt::kGoto:
        label_exists(s.labels[0], s.label_pos[0]);
        break;
      case Stmt::kComputedGoto:
        for (std::size_t i = 0; i < s.labels.size(); ++i) label_exists(s.labels[i], s.label_pos[i]);
        check_expr(s.cond);
        if (s.cond->type.base != BaseType::kInteger)
          diag_.error(s.cond->pos, "a computed GO TO takes an INTEGER expression");
        else convert(s.cond, kInteger);
        break;
      case Stmt::kAssignedGoto:
      case Stmt::kAssignLabel:
        check_variable(s.var, true);
        if (s.kind == Stmt::kAssignLabel) not_a_do_variable(*s.var);
        if (s.var->type != kInteger || s.var->kind != Expr::kName)
          diag_.error(s.var->pos, "ASSIGN and an assigned GO TO take an INTEGER variable");
        // ASSIGN may also name a FORMAT, so a label known as one skips the test for an executable
        // statement. The list of an assigned GO TO gets no such exception.
        for (std::size_t i = 0; i < s.labels.size(); ++i)
          if (s.kind == Stmt::kAssignedGoto || !format_labels_.count(s.labels[i]))
            label_exists(s.labels[i], s.label_pos[i], false);
        break;
      case Stmt::kCall:
        call(s);
        break;
      case Stmt::kStop:
      case Stmt::kReturn:
      case Stmt::kContinue:
      case Stmt::kPause:
      case Stmt::kFormat:
      case Stmt::kStatementFunction:
      case Stmt::kEndDo:
      case Stmt::kElse:
        break;
      case Stmt::kIo:
        io(s);
        break;
    }
  }

  void condition(ExprPtr& e) {
    check_expr(e);
    if (e->type.base != BaseType::kLogical && e->type.base != BaseType::kNone)
      diag_.error(e->pos, "a condition is a LOGICAL expression, not " + type_name(e->type));
  }

  void assignable(Type to, ExprPtr& rhs, Position pos) {
    Type from = rhs->type;
    // An operand without a type is passed over in silence, so an error found further down does not
    // draw a second message here.
    if (to.base == BaseType::kNone || from.base == BaseType::kNone) return;
    bool ok = (is_numeric(to.base) && is_numeric(from.base)) || (to.base == from.base);
    if (!ok) {
      diag_.error(pos, "a " + type_name(from) + " value cannot be assigned to " + type_name(to));
      return;
    }
    // CHARACTER values pass as they are, even with different lengths; no conversion node stands
    // for padding or cutting them.
    if (to.base != BaseType::kCharacter) convert(rhs, to);
  }

  // A variable, array element or substring that can be defined.
  void check_variable(ExprPtr& e, bool define) {
    // `define` keeps name() from putting a constant in a PARAMETER's place, so the node is still a
    // name when the tests below look at it.
    check_expr(e, define);
    if (e->kind == Expr::kName && e->symbol) {
      Symbol* s = e->symbol;
      if (s->kind == Symbol::kParameter || s->kind == Symbol::kExternal ||
          s->kind == Symbol::kIntrinsic || s->kind == Symbol::kUnitName ||
          s->kind == Symbol::kStatementFunction)
        diag_.error(e->pos, s->name + " cannot be assigned a value");
      else if (s->kind == Symbol::kArray)
        diag_.error(e->pos, "the array " + s->name + " needs subscripts here");
    } else if (e->kind == Expr::kConstant) {
      diag_.error(e->pos, "a constant cannot be assigned a value");
    } else if (e->kind != Expr::kApply && e->kind != Expr::kSubstring && e->kind != Expr::kName) {
      diag_.error(e->pos, "expected a variable");
    } else if (e->kind == Expr::kApply && !(e->symbol && e->symbol->kind == Symbol::kArray)) {
      // An element and a function reference share the kind kApply. They differ by the symbol:
      // apply() sets it to an array for an element, and intrinsic() clears it.
      diag_.error(e->pos, "expected a variable, not a function reference");
    }
  }

  void call(Stmt& s) {
    Symbol* sym = symbol(s.lhs->text, s.lhs->pos);
    sym->used = true;
    if (sym->kind == Symbol::kArray || sym->kind == Symbol::kParameter ||
        sym->kind == Symbol::kStatementFunction || sym->kind == Symbol::kFunctionResult) {
      diag_.error(s.lhs->pos, s.lhs->text + " is not a subroutine");
      return;
    }
    if (sym->kind == Symbol::kIntrinsic) {
      diag_.error(s.lhs->pos, "the intrinsic function " + s.lhs->text + " cannot be CALLed");
      return;
    }
    // CALL turns a name into an external procedure without an EXTERNAL statement.
    sym->kind = Symbol::kExternal;
    s.lhs->symbol = sym;
    // A dummy procedure is reached through the argument it was passed in, so its name is no symbol
    // for the linker and stays off the list.
    if (sym->dummy < 0) note_external(sym->name, s.lhs->pos);
    for (auto& a : s.args) actual_argument(a);
  }

  void note_external(const std::string& name, Position pos) {
    auto& v = cu_->externals_called;
    // One entry per name, with the position of its first use. The test for the assembler's words
    // therefore also runs once per routine.
    if (std::any_of(v.begin(), v.end(), [&](const CheckedUnit::ExternalCall& c) { return c.name == name; })) return;
    v.push_back({name, pos});
    no_assembler_word(name, pos);
  }

  // A routine's name is its public symbol, and the assembler keeps its own words.
  void no_assembler_word(const std::string& name, Position pos) {
    if (asm86::is_reserved_word(name))
      diag_.error(pos, name + " is a word of the assembler (a register, type, instruction or operator) and cannot name a routine");
  }

  void actual_argument(ExprPtr& a) {
    // Names of arrays and procedures may stand bare in an argument list, though name() would
    // report them, so they are caught before check_expr. find() is used and not symbol(), so that
    // looking does not create a variable.
    if (a->kind == Expr::kName) {
      Symbol* s = find(a->text);
      if (s && (s->kind == Symbol::kExternal || s->kind == Symbol::kIntrinsic)) {
        if (s->kind == Symbol::kIntrinsic) {
          diag_.error(a->pos, "passing the intrinsic " + s->name + " as an argument is not supported");
          return;
        }
        a->symbol = s;
        s->used = true;
        if (s->dummy < 0) note_external(s->name, a->pos);
        return;
      }
      if (s && s->kind == Symbol::kArray) {
        a->symbol = s;
        s->used = true;
        a->type = s->type;
        return;
      }
    }
    check_expr(a);
  }

  // ---- input/output ----

  void io(Stmt& s) {
    for (auto& [key, value] : s.control) {
      // FMTLABEL, ERR and END carry a statement label as a number in ivalue, not an expression, so
      // they must be taken out before the general checks.
      if (key == "FMTLABEL"sv) {
        label_exists(static_cast<int>(value->ivalue), value->pos, true);
        continue;
      }
      if (key == "ERR"sv || key == "END"sv) {
        label_exists(static_cast<int>(value->ivalue), value->pos);
        continue;
      }
      // A specifier may come without an expression, and the code below reads through the pointer.
      if (!value) continue;
      static const std::set<std::string> kKnown = {
          "UNIT", "FMT", "REC", "IOSTAT", "FILE", "STATUS", "ACCESS", "FORM", "RECL",
          "BLANK", "EXIST", "OPENED", "NUMBER", "NAMED", "NAME", "SEQUENTIAL", "DIRECT",
          "FORMATTED", "UNFORMATTED", "NEXTREC"};
      if (!kKnown.count(key)) {
        diag_.error(value->pos, "unknown specifier " + key + "=");
        continue;
      }
      // A whole array is accepted as a specifier's value. It has to be caught here because name()
      // would ask for subscripts.
      if (value->kind == Expr::kName) {
        Symbol* sym = find(value->text);
        if (sym && sym->kind == Symbol::kArray) {
          value->symbol = sym;
          value->type = sym->type;
          sym->used = true;
          continue;
        }
      }
      // These are the specifiers a statement writes to, so they need a variable and a constant is
      // refused. Which ones they are depends on the statement: ACCESS= is a value in OPEN but a
      // result in INQUIRE, where all but UNIT and FILE are results.
      bool result = key == "IOSTAT"sv || key == "EXIST"sv || key == "OPENED"sv || key == "NUMBER"sv ||
                    key == "NAMED"sv || key == "NEXTREC"sv ||
                    (s.io == "INQUIRE"sv && key != "UNIT"sv && key != "FILE"sv);
      if (result) check_variable(value, true);
      else check_expr(value);
      // An INTEGER variable holds a FORMAT's label from an ASSIGN.
      bool assigned = value->kind == Expr::kName && value->type == kInteger;
      if (key == "FMT"sv && value->type.base != BaseType::kCharacter && !assigned)
        diag_.error(value->pos, "a format is a label, * or a CHARACTER expression, or an INTEGER variable ASSIGNed one");
    }
    for (auto& item : s.items) io_item(item, s.io == "READ"sv);
  }

  void io_item(IoItem& item, bool input) {
    // An item is either an expression or, with a null expr, an implied DO with its variable,
    // bounds and inner items. The method calls itself on the inner items with the same `input`, so
    // a READ also checks them as variables to be defined.
    if (item.expr) {
      if (item.expr->kind == Expr::kName) {
        Symbol* sym = find(item.expr->text);
        if (sym && sym->kind == Symbol::kArray) {
          item.expr->symbol = sym;
          item.expr->type = sym->type;
          sym->used = true;
          // A null last bound marks an array declared with *, whose number of elements is unknown
          // here, so the transfer would have no end.
          if (sym->upper.size() && !sym->upper.back())
            diag_.error(item.expr->pos, "an assumed-size array cannot be an item as a whole");
          return;
        }
      }
      if (input) {
        check_variable(item.expr, true);
        not_a_do_variable(*item.expr);
      } else {
        check_expr(item.expr);
      }
      if (item.expr->type.base == BaseType::kNone) return;
      return;
    }
    check_variable(item.var, true);
    if (item.var->type.base != BaseType::kInteger || item.var->kind != Expr::kName)
      diag_.error(item.var->pos, "an implied DO's variable is an INTEGER variable here");
    for (ExprPtr* e : {&item.start, &item.limit, &item.step})
      if (*e) {
        check_expr(*e);
        convert(*e, kInteger);
      }
    for (auto& sub : item.items) io_item(sub, input);
  }

  // ---- expressions ----

  void check_expr(ExprPtr& e, bool define = false) {
    // `x` names the node as it is on entry. The methods called below may put another node behind
    // `e`, which destroys this one, so `x` must not be read after such a call.
    Expr& x = *e;
    switch (x.kind) {
      case Expr::kConstant:
        constant(x);
        return;
      case Expr::kName:
        name(e, define);
        return;
      case Expr::kApply:
        apply(e);
        return;
      case Expr::kSubstring:
        substring(e);
        return;
      case Expr::kComplexPair: {
        for (auto& a : x.args) check_expr(a);
        Type t = {BaseType::kComplex, 8};
        // The loop settles the type from both parts before either is converted, so a DOUBLE
        // PRECISION part in either place makes both 8 bytes wide: (1, 2D0) becomes COMPLEX*16.
        for (auto& a : x.args) {
          if (!is_numeric(a->type.base) || is_complex(a->type.base)) {
            diag_.error(a->pos, "a complex constant's parts are integer or real");
            x.type = t;
            return;
          }
          if (a->type.base == BaseType::kDouble) t = {BaseType::kDoubleComplex, 16};
        }
        Type part = t.base == BaseType::kComplex ? kReal : kDouble;
        for (auto& a : x.args) convert(a, part);
        x.type = t;
        fold(e);
        return;
      }
      case Expr::kConvert: {
        // From a statement function's expansion: the actual argument to the dummy's type.
        if (x.args[0]->type.base == BaseType::kNone) check_expr(x.args[0]);
        // Copied out because the moves into `e` below destroy the node that `x` refers to. convert
        // then wraps the argument again, which drops a conversion between equal types and folds
        // one of a constant.
        Type to = x.type;
        ExprPtr inner = std::move(x.args[0]);
        if (to.base == BaseType::kCharacter || inner->type.base == BaseType::kCharacter ||
            to.base == BaseType::kLogical) {
          if (inner->type.base != to.base)
            diag_.error(inner->pos, "the argument's type does not fit the statement function's dummy");
          e = std::move(inner);
          return;
        }
        e = std::move(inner);
        convert(e, to);
        return;
      }
      case Expr::kUnary:
        unary(e);
        return;
      case Expr::kBinary:
        binary(e);
        return;
    }
  }

  void constant(Expr& x) {
    // A REAL constant is rounded to single precision first, so folding and DATA work with the
    // value that fits 4 bytes and not with extra digits.
    if (x.type.base == BaseType::kReal) {
      x.rvalue = static_cast<double>(std::strtof(x.text.c_str(), nullptr));
    } else if (x.type.base == BaseType::kDouble) {
      x.rvalue = std::strtod(x.text.c_str(), nullptr);
    } else if (x.type.base == BaseType::kInteger && x.ivalue > 2147483647LL && !x.text.empty()) {
      // 2147483648 only as the operand of a minus sign; the unary minus folds it.
      if (!in_negation_) diag_.error(x.pos, "integer constant out of range");
    }
  }

  void name(ExprPtr& e, bool define) {
    Expr& x = *e;
    Symbol* s = symbol(x.text, x.pos);
    x.symbol = s;
    s->used = true;
    switch (s->kind) {
      case Symbol::kParameter: {
        if (define) {
          diag_.error(x.pos, s->name + " is a PARAMETER constant and cannot be given a value");
          return;
        }
        // A copy, because the value is shared by all references and the copy may be converted or
        // folded in its new place. It takes the reference's position so that messages point at the
        // use.
        ExprPtr c = clone(*s->value);
        c->pos = x.pos;
        e = std::move(c);
        return;
      }
      case Symbol::kArray:
        diag_.error(x.pos, "the array " + s->name + " needs subscripts here");
        x.type = s->type;
        return;
      case Symbol::kStatementFunction:
      case Symbol::kExternal:
      case Symbol::kIntrinsic:
        diag_.error(x.pos, s->name + " is a function and needs its arguments");
        x.type = s->type;
        return;
      case Symbol::kUnitName:
        diag_.error(x.pos, s->name + " names the program unit");
        return;
      default:
        break;
    }
    need_type(s, x.pos);
    (void)define;
    // Remembered so that apply() can refuse a later reference to the same name with arguments
    // instead of turning the variable into a function.
    s->as_value = true;
    x.type = s->type;
  }

  void apply(ExprPtr& e) {
    Expr& x = *e;
    // Arrays, statement functions, intrinsics and external functions look alike in the source, so
    // the symbol decides, in that order. find() leaves the table alone: an intrinsic needs no
    // symbol, and only the external case makes one.
    Symbol* s = find(x.text);
    if (s && s->kind == Symbol::kArray) {
      x.symbol = s;
      s->used = true;
      if (x.args.size() != s->lower.size()) {
        diag_.error(x.pos, s->name + " has " + std::to_string(s->lower.size()) +
                               " subscript(s), not " + std::to_string(x.args.size()));
      }
      for (auto& a : x.args) {
        check_expr(a);
        if (a->type.base != BaseType::kInteger) diag_.error(a->pos, "a subscript is an INTEGER expression");
        else convert(a, kInteger);
      }
      x.type = s->type;
      return;
    }
    if (s && s->kind == Symbol::kStatementFunction) {
      s->used = true;
      expand_statement_function(e, s);
      return;
    }
    if (s && s->kind == Symbol::kFunctionResult) {
      diag_.error(x.pos, "a function cannot call itself");
      return;
    }
    // A name the unit has already seen can still mean the intrinsic, provided the implicit rules
    // alone gave it its type and it is neither a dummy nor in COMMON. EXTERNAL changes the kind
    // and so takes the name away from the intrinsic.
    if ((!s || s->kind == Symbol::kIntrinsic || (s->kind == Symbol::kVariable && !s->typed && s->dummy < 0 &&
                                                  !common_member_.count(s))) &&
        is_intrinsic_name(x.text) && !(s && s->kind == Symbol::kExternal)) {
      intrinsic(e);
      return;
    }
    // An external function.
    if (!s) s = symbol(x.text, x.pos);
    // Once the name has served as a variable, or has a place in COMMON, it cannot become a
    // function. Without this test the kind would change below and the variable would get no
    // storage.
    if (s->kind == Symbol::kVariable && (common_member_.count(s) || s->as_value)) {
      diag_.error(x.pos, s->name + " is a variable, not a function");
      return;
    }
    // A dummy used so without EXTERNAL is a dummy function, as FORTRAN 77 allows.
    s->kind = Symbol::kExternal;
    s->used = true;
    need_type(s, x.pos);
    x.symbol = s;
    if (s->type.base == BaseType::kCharacter && s->dummy >= 0)
      diag_.error(x.pos, "a CHARACTER dummy function is not supported");
    if (s->dummy < 0) note_external(s->name, x.pos);
    for (auto& a : x.args) actual_argument(a);
    x.type = s->type;
  }

  void expand_statement_function(ExprPtr& e, Symbol* s) {
    const Stmt& sf = *s->statement_function;
    if (e->args.size() != sf.dummies.size()) {
      diag_.error(e->pos, s->name + " takes " + std::to_string(sf.dummies.size()) + " argument(s)");
      return;
    }
    if (expanding_.count(s)) {
      diag_.error(e->pos, "the statement function " + s->name + " refers to itself");
      return;
    }
    // Each reference is expanded in place: chains of references that multiply are cut
    // off before they take the compiler's memory.
    if (++sf_depth_ > 32 || ++sf_expansions_ > kMaxExpansions) {
      // The depth is limited to 32 and the count to kMaxExpansions over the whole unit. The
      // expansion that first passes the count still reports, and the later ones return without a
      // word, since chains that multiply would otherwise repeat the message thousands of times.
      if (sf_expansions_ <= kMaxExpansions + 1)
        diag_.error(e->pos, "statement functions refer to each other too deep");
      --sf_depth_;
      return;
    }
    expanding_.insert(s);
    std::map<std::string, const Expr*> actual;
    for (std::size_t i = 0; i < sf.dummies.size(); ++i) {
      check_expr(e->args[i]);
      // Pointers into e->args, which must live until the body has been built; `e` is therefore
      // replaced at the very end.
      actual[sf.dummies[i]] = e->args[i].get();
    }
    std::function<ExprPtr(const Expr&)> substitute = [&](const Expr& x) -> ExprPtr {
      // Each use of a dummy gets its own clone of the argument beneath a conversion to the dummy's
      // type, which comes from the symbol of that name in the unit. An argument used twice in the
      // body thus appears twice in the tree.
      if (x.kind == Expr::kName && actual.count(x.text)) {
        auto c = std::make_unique<Expr>();
        c->kind = Expr::kConvert;
        c->pos = x.pos;
        Symbol* d = symbol(x.text, x.pos);
        c->type = d->type;
        c->args.push_back(clone(*actual[x.text]));
        return c;
      }
      return copy_node(x, substitute);  // checked afresh, in the reference's place
    };
    // Works on a copy: the statement's own right-hand side stays as parsed and can serve the next
    // reference.
    ExprPtr body = substitute(*sf.rhs);
    check_expr(body);
    need_type(s, e->pos);
    if (s->type.base != BaseType::kCharacter) {
      if (is_numeric(s->type.base) && is_numeric(body->type.base)) convert(body, s->type);
      else if (body->type.base != s->type.base)
        diag_.error(e->pos, "the statement function's expression does not fit its type");
    } else if (body->type.base != BaseType::kCharacter) {
      diag_.error(e->pos, "the statement function's expression does not fit its type");
    }
    // Undoes the marks set on entry. No path returns between the insert above and this point; a
    // return added there would leave the function marked and have later references reported as
    // recursion.
    --sf_depth_;
    expanding_.erase(s);
    e = std::move(body);
  }

  void intrinsic(ExprPtr& e) {
    Expr& x = *e;
    for (auto& a : x.args) check_expr(a);
    if (x.args.empty()) {
      diag_.error(x.pos, x.text + " needs arguments");
      return;
    }
    // The first argument's type picks the variant of the intrinsic, and the others must then have
    // the same base type. They are not converted to it, so MAX(1, 2.0) is an error.
    BaseType arg = x.args[0]->type.base;
    bool known = false;
    const Intrinsic* in = find_intrinsic(x.text, arg, &known);
    if (!in) {
      diag_.error(x.args[0]->pos, "the intrinsic " + x.text + " takes no " +
                                      type_name(x.args[0]->type) + " argument");
      return;
    }
    // A negative max_args means there is no upper limit, and the message then says so with `or
    // more`.
    int n = static_cast<int>(x.args.size());
    if (n < in->min_args || (in->max_args >= 0 && n > in->max_args)) {
      diag_.error(x.pos, "the intrinsic " + x.text + " takes " +
                             (in->max_args < 0 ? std::to_string(in->min_args) + " or more"
                              : in->min_args == in->max_args ? std::to_string(in->min_args)
                              : std::to_string(in->min_args) + " or " + std::to_string(in->max_args)) +
                             " argument(s)");
      return;
    }
    for (auto& a : x.args) {
      // The two conversions to complex take any argument type at this point; their two-argument
      // form checks and converts its parts below.
      bool fits = a->type.base == in->arg ||
                  (in->op == Op::kToComplex || in->op == Op::kToDoubleComplex);
      if (!fits) {
        diag_.error(a->pos, "the arguments of " + x.text + " have one type, " +
                                type_name(type_of(in->arg)) + " here");
        return;
      }
    }
    if ((in->op == Op::kToComplex || in->op == Op::kToDoubleComplex) && n == 2) {
      Type part = in->op == Op::kToComplex ? kReal : kDouble;
      for (auto& a : x.args) {
        if (!is_numeric(a->type.base) || is_complex(a->type.base)) {
          diag_.error(a->pos, "CMPLX(X, Y) takes integer or real parts");
          return;
        }
        convert(a, part);
      }
    }
    // The base type matches already but the size may not: this widens INTEGER*2 arguments to the
    // 4-byte INTEGER.
    if (in->arg == BaseType::kInteger)
      for (auto& a : x.args) convert(a, kInteger);
    x.intrinsic = intrinsic_index(in);
    x.type = in->result == BaseType::kCharacter ? Type{BaseType::kCharacter, 1}
                                                : type_of(in->result);
    if (in->op == Op::kTruncate || in->op == Op::kRoundWhole || in->op == Op::kAbs ||
        in->op == Op::kMod || in->op == Op::kSign || in->op == Op::kDim || in->op == Op::kMax ||
        in->op == Op::kMin || in->op == Op::kSqrt)
      if (in->result == in->arg) x.type = type_of(in->arg);
    x.symbol = nullptr;
    fold(e);
  }

  void substring(ExprPtr& e) {
    Expr& x = *e;
    check_expr(x.args[0]);
    const Expr& base = *x.args[0];
    if (base.type.base != BaseType::kCharacter) {
      diag_.error(x.pos, "only a CHARACTER value has substrings");
      return;
    }
    if (base.kind != Expr::kName && base.kind != Expr::kApply && base.kind != Expr::kConstant) {
      diag_.error(x.pos, "a substring is taken of a variable or array element");
    }
    for (ExprPtr* b : {&x.lo, &x.hi})
      if (*b) {
        check_expr(*b);
        if ((*b)->type.base != BaseType::kInteger) diag_.error((*b)->pos, "a substring bound is an INTEGER");
        else convert(*b, kInteger);
      }
    // An omitted bound keeps its default here, 1 or the full length. With constant bounds (3:5)
    // the type gets length 3; after an error the length is still at least 1, so the code that
    // follows sees a usable size.
    std::int64_t lo = 1, hi = base.type.size;
    bool constant = (!x.lo || constant_integer(*x.lo, lo)) && (!x.hi || constant_integer(*x.hi, hi));
    if (constant) {
      if (lo < 1 || hi > base.type.size || hi < lo)
        diag_.error(x.pos, "substring (" + std::to_string(lo) + ":" + std::to_string(hi) +
                               ") outside 1 to " + std::to_string(base.type.size));
      x.type = {BaseType::kCharacter, static_cast<int>(std::max<std::int64_t>(1, hi - lo + 1))};
    } else {
      // Length 0 stands for unknown, and a concatenation with such an operand is of unknown length
      // too.
      x.type = {BaseType::kCharacter, 0};  // length known at run time
    }
  }

  void unary(ExprPtr& e) {
    Expr& x = *e;
    bool negation = x.text == "-"sv;
    // The flag covers just a literal directly beneath the sign and is cleared right after it. In
    // -2147483648 the literal alone exceeds the range by one; fold then negates it in 64 bits and
    // the result fits.
    if (negation && x.args[0]->kind == Expr::kConstant) in_negation_ = true;
    check_expr(x.args[0]);
    in_negation_ = false;
    Type t = x.args[0]->type;
    // Parentheses stay in the tree as a unary node around anything but a constant. One effect is
    // that check_variable does not take (A) for a variable.
    if (x.text == "("sv) {
      x.type = t;
      // Parentheses around a constant or a name change nothing for the code.
      if (x.args[0]->kind == Expr::kConstant) e = std::move(x.args[0]);
      return;
    }
    if (x.text == ".NOT."sv) {
      if (t.base != BaseType::kLogical) diag_.error(x.pos, ".NOT. takes a LOGICAL operand");
      x.type = kLogical;
    } else {
      if (!is_numeric(t.base)) {
        diag_.error(x.pos, "a sign takes a numeric operand");
        return;
      }
      // Arithmetic is done in 4 bytes, so an INTEGER*2 operand is widened before its sign is
      // applied.
      if (t.base == BaseType::kInteger) convert(x.args[0], kInteger);
      x.type = t.base == BaseType::kInteger ? kInteger : t;
    }
    fold(e);
  }

  void binary(ExprPtr& e) {
    Expr& x = *e;
    check_expr(x.args[0]);
    check_expr(x.args[1]);
    Type a = x.args[0]->type, b = x.args[1]->type;
    if (a.base == BaseType::kNone || b.base == BaseType::kNone) return;
    const std::string& op = x.text;
    if (op == "//"sv) {
      if (a.base != BaseType::kCharacter || b.base != BaseType::kCharacter) {
        diag_.error(x.pos, "// joins CHARACTER values");
        return;
      }
      // Lengths 3 and 4 make 7. A length of 0 means unknown until run time and makes the sum
      // unknown as well.
      x.type = {BaseType::kCharacter, (a.size && b.size) ? a.size + b.size : 0};
      return;
    }
    if (op == ".AND."sv || op == ".OR."sv || op == ".EQV."sv || op == ".NEQV."sv) {
      if (a.base != BaseType::kLogical || b.base != BaseType::kLogical)
        diag_.error(x.pos, op + " takes LOGICAL operands");
      x.type = kLogical;
      fold(e);
      return;
    }
    // Concatenation and the logical operators have returned above, so an operator that still
    // begins with a period is a comparison.
    bool relational = op[0] == '.';
    if (relational) {
      if (a.base == BaseType::kCharacter || b.base == BaseType::kCharacter) {
        if (a.base != b.base) diag_.error(x.pos, "a CHARACTER value compares with a CHARACTER value only");
        x.type = kLogical;
        return;
      }
      if (!is_numeric(a.base) || !is_numeric(b.base)) {
        diag_.error(x.pos, op + " compares numeric or CHARACTER values");
        return;
      }
      if ((is_complex(a.base) || is_complex(b.base)) && op != ".EQ."sv && op != ".NE."sv) {
        diag_.error(x.pos, "complex values compare with .EQ. and .NE. only");
        return;
      }
      Type common = common_type(a.base, b.base);
      convert(x.args[0], common);
      convert(x.args[1], common);
      x.type = kLogical;
      fold(e);
      return;
    }
    if (!is_numeric(a.base) || !is_numeric(b.base)) {
      diag_.error(x.pos, "'" + op + "' takes numeric operands, not " + type_name(a) + " and " + type_name(b));
      return;
    }
    // X**2 keeps a REAL X and an INTEGER exponent, and the result has the base's type. For 2**X
    // this test fails, and the general rule below converts both operands to REAL.
    if (op == "**"sv && b.base == BaseType::kInteger) {
      // An integer exponent stays integer: repeated squaring.
      convert(x.args[1], kInteger);
      if (a.base == BaseType::kInteger) convert(x.args[0], kInteger);
      x.type = a.base == BaseType::kInteger ? kInteger : type_of(a.base);
      fold(e);
      return;
    }
    // Both operands and the result share one type: an INTEGER plus a DOUBLE PRECISION converts the
    // first and gives DOUBLE PRECISION.
    Type common = common_type(a.base, b.base);
    convert(x.args[0], common);
    convert(x.args[1], common);
    x.type = common;
    fold(e);
  }

 public:
  // Wraps `e` in a conversion to `to` when its type differs.
  static void convert(ExprPtr& e, Type to) {
    // Sizes count in this comparison, so INTEGER*2 to INTEGER makes a node. CHARACTER and LOGICAL
    // pass through untouched. Afterwards the old node is a child of the new one, or gone if fold
    // made a constant of it, so a reference to it must not be kept.
    if (e->type == to || to.base == BaseType::kNone || e->type.base == BaseType::kNone) return;
    if (!is_numeric(to.base) || !is_numeric(e->type.base)) return;
    auto c = std::make_unique<Expr>();
    c->kind = Expr::kConvert;
    c->pos = e->pos;
    c->type = to;
    c->args.push_back(std::move(e));
    e = std::move(c);
    fold(e);
  }

  // Evaluates an operation whose operands are all constants (integer and logical
  // arithmetic, conversions of constants, signs); leaves anything else alone.
  static void fold(ExprPtr& e) {
    // Where nothing can be folded `e` is left as it was, so callers may call this without a test.
    // An assignment to `e` destroys `x` and its operands, which is why each branch computes its
    // result first and then returns.
    Expr& x = *e;
    for (const auto& a : x.args)
      if (a->kind != Expr::kConstant) return;
    if (x.args.empty()) return;
    const Expr& a = *x.args[0];
    // A new constant at the old node's position. It has no source text, which keeps constant()
    // from range-checking it like a literal.
    auto make = [&](Type t) {
      auto c = std::make_unique<Expr>();
      c->kind = Expr::kConstant;
      c->pos = x.pos;
      c->type = t;
      return c;
    };
    if (x.kind == Expr::kConvert) {
      auto c = make(x.type);
      double re = a.type.base == BaseType::kInteger ? static_cast<double>(a.ivalue) : a.rvalue;
      // A complex constant holds its real part in rvalue and its imaginary part in ivalue_im. An
      // operand that is not complex contributes 0.
      double im = is_complex(a.type.base) ? a.ivalue_im : 0;
      switch (x.type.base) {
        case BaseType::kInteger:
          // INTEGER*2 keeps the low 16 bits, so 40000 becomes 40000 - 65536 = -25536.
          if (a.type.base == BaseType::kInteger) c->ivalue = x.type.size == 2
              ? static_cast<std::int16_t>(a.ivalue) : wrap32(a.ivalue);
          else return;  // truncation of a real constant is left to the code (range faults)
          break;
        case BaseType::kReal: c->rvalue = static_cast<float>(re); break;
        case BaseType::kDouble: c->rvalue = re; break;
        case BaseType::kComplex:
          c->rvalue = static_cast<float>(re);
          c->ivalue_im = static_cast<float>(im);
          break;
        case BaseType::kDoubleComplex:
          c->rvalue = re;
          c->ivalue_im = im;
          break;
        default: return;
      }
      e = std::move(c);
      return;
    }
    // check_expr has already converted both parts to one real type, so each of them has its value
    // in rvalue.
    if (x.kind == Expr::kComplexPair) {
      auto c = make(x.type);
      c->rvalue = x.args[0]->rvalue;
      c->ivalue_im = x.args[1]->rvalue;
      e = std::move(c);
      return;
    }
    if (x.kind == Expr::kUnary) {
      if (x.text == ".NOT."sv && a.type.base == BaseType::kLogical) {
        auto c = make(kLogical);
        c->ivalue = !a.ivalue;
        e = std::move(c);
      } else if (x.text == "-"sv && a.type.base == BaseType::kInteger) {
        auto c = make(kInteger);
        c->ivalue = wrap32(-a.ivalue);
        e = std::move(c);
      } else if (x.text == "-"sv && (a.type.base == BaseType::kReal || a.type.base == BaseType::kDouble)) {
        auto c = make(a.type);
        c->rvalue = -a.rvalue;
        e = std::move(c);
      } else if (x.text == "+"sv) {
        e = std::move(x.args[0]);
      }
      return;
    }
    // Only pairs of INTEGER and pairs of LOGICAL constants are computed here. An operation on
    // REAL, DOUBLE PRECISION or complex constants stays in the tree.
    if (x.kind == Expr::kBinary && x.args.size() == 2) {
      const Expr& b = *x.args[1];
      if (a.type.base == BaseType::kInteger && b.type.base == BaseType::kInteger) {
        std::int64_t p = a.ivalue, q = b.ivalue, r = 0;
        const std::string& op = x.text;
        // Sums are formed in 64 bits and cut to 32 by wrap32 at the end, so 2147483647 + 1 gives
        // -2147483648. The product is taken in unsigned 32-bit arithmetic, whose low bits are
        // those of the signed product and whose overflow is defined.
        if (op == "+"sv) r = p + q;
        else if (op == "-"sv) r = p - q;
        else if (op == "*"sv) r = static_cast<std::int64_t>(static_cast<std::uint32_t>(p) * static_cast<std::uint32_t>(q));
        else if (op == "/"sv) {
          if (q == 0) return;  // left to the divide error at run time
          // The quotient 2147483648 has no 32-bit form, so the dividend is the answer. Other
          // quotients are cut towards zero, as FORTRAN asks: -7 / 2 is -3.
          if (p == -2147483648LL && q == -1) r = p;
          else r = p / q;
        } else if (op == "**"sv) {
          // A negative power is the whole part of a reciprocal: 2**(-1) is 0, 1 stays 1, and -1
          // gives -1 or 1 as the exponent is odd or even. A base of 0 has no reciprocal and is
          // left unfolded by the return further down.
          if (q < 0) r = (p == 1) ? 1 : (p == -1) ? ((q % 2) ? -1 : 1) : (p == 0 ? 0 : 0);
          else {
            // Unsigned arithmetic lets the power wrap without undefined behaviour: 2**31 ends as
            // -2147483648 after the cast.
            std::uint32_t base = static_cast<std::uint32_t>(p), acc = 1;
            for (std::int64_t i = 0; i < q && i < 64; ++i) acc *= base;
            if (q >= 64 && base != 0 && base != 1 && static_cast<std::int32_t>(base) != -1) return;
            if (p == 0 && q < 0) return;
            r = static_cast<std::int32_t>(acc);
          }
          if (q < 0 && p == 0) return;
        } else if (op[0] == '.') {
          bool v = op == ".EQ."sv ? p == q : op == ".NE."sv ? p != q : op == ".LT."sv ? p < q
                 : op == ".LE."sv ? p <= q : op == ".GT."sv ? p > q : p >= q;
          auto c = make(kLogical);
          c->ivalue = v;
          e = std::move(c);
          return;
        } else {
          return;
        }
        auto c = make(kInteger);
        c->ivalue = wrap32(r);
        e = std::move(c);
        return;
      }
      if (a.type.base == BaseType::kLogical && b.type.base == BaseType::kLogical) {
        const std::string& op = x.text;
        bool p = a.ivalue != 0, q = b.ivalue != 0, v;
        if (op == ".AND."sv) v = p && q;
        else if (op == ".OR."sv) v = p || q;
        else if (op == ".EQV."sv) v = p == q;
        else if (op == ".NEQV."sv) v = p != q;
        else return;
        auto c = make(kLogical);
        c->ivalue = v;
        e = std::move(c);
      }
    }
  }

  static bool constant_integer(const Expr& e, std::int64_t& out) {
    // `out` is written only on success. substring and dimension count on that, setting a default
    // before the call and keeping it when the bound is no constant.
    if (e.kind != Expr::kConstant || e.type.base != BaseType::kInteger) return false;
    out = e.ivalue;
    return true;
  }

 private:
  // ---- storage ----

  struct Class {
    // The place of a symbol in its EQUIVALENCE class: it starts `rel` bytes after the start of
    // `root`, or before it when `rel` is negative.
    Symbol* root;
    std::int64_t rel;
  };

  // Saturates at kHugeStorage as the element count does, so that the sums of sizes in storage()
  // are kept from overflowing and fits_a_segment can refuse them.
  std::int64_t size_of(const Symbol* s) const {
    std::int64_t n = s->type.size;
    if (s->kind == Symbol::kArray && s->elements > 0)
      n = n > kHugeStorage / s->elements ? kHugeStorage : n * s->elements;
    return n;
  }

  // The byte offset of an EQUIVALENCE item within its symbol.
  bool item_offset(ExprPtr& item, Symbol*& sym, std::int64_t& offset) {
    // Accepts a name, an array element or a substring of either. False means the item has no fixed
    // place; `offset` is then not to be used.
    Expr* x = item.get();
    std::int64_t char_offset = 0;
    if (x->kind == Expr::kSubstring) {
      std::int64_t lo = 1;
      if (x->lo) {
        check_expr(x->lo);
        if (!constant_integer(*x->lo, lo)) return false;
      }
      // Character positions count from 1, so an item that starts at (3:) lies 2 bytes into its
      // variable.
      char_offset = lo - 1;
      x = x->args[0].get();
    }
    sym = symbol(x->text, x->pos);
    sym->used = true;
    if (sym->dummy >= 0) {
      diag_.error(x->pos, "a dummy argument cannot be in EQUIVALENCE");
      return false;
    }
    if (sym->kind != Symbol::kVariable && sym->kind != Symbol::kArray &&
        sym->kind != Symbol::kFunctionResult) {
      diag_.error(x->pos, sym->name + " cannot be in EQUIVALENCE");
      return false;
    }
    offset = char_offset;
    if (x->kind == Expr::kApply) {
      if (sym->kind != Symbol::kArray) {
        diag_.error(x->pos, sym->name + " is no array");
        return false;
      }
      // FORTRAN stores the first subscript fastest, so the stride grows by one extent per
      // dimension. In a REAL A(4,5) the element A(2,3) is 1 + 2 * 4 = 9 elements in, which is 36
      // bytes.
      std::int64_t linear = 0, stride = 1;
      if (x->args.size() != sym->lower.size() && x->args.size() != 1) {
        diag_.error(x->pos, "wrong number of subscripts");
        return false;
      }
      for (std::size_t k = 0; k < x->args.size(); ++k) {
        check_expr(x->args[k]);
        std::int64_t v;
        if (!constant_integer(*x->args[k], v)) {
          diag_.error(x->args[k]->pos, "an EQUIVALENCE subscript is a constant");
          return false;
        }
        std::int64_t lo = x->args.size() == 1 ? 1 : sym->lower_value[k];
        linear += (v - lo) * stride;
        stride *= sym->upper_value[k] - sym->lower_value[k] + 1;
      }
      offset += linear * sym->type.size;
    }
    return true;
  }

  // Climbs the links of parent_ and adds up the distances. A symbol without a link is its own root
  // at distance 0, so a variable in no EQUIVALENCE forms a class by itself.
  Class find_class(Symbol* s) {
    std::int64_t rel = 0;
    while (parent_.count(s)) {
      rel += parent_[s].rel;
      s = parent_[s].root;
    }
    return {s, rel};
  }

  void storage() {
    // EQUIVALENCE: weighted union of (symbol, offset): rel(s) is s's start relative to
    // its class root.
    for (auto& set : u_->equivalences) {
      Symbol* first = nullptr;
      std::int64_t first_off = 0;
      for (auto& item : set) {
        Symbol* s;
        std::int64_t off;
        if (!item_offset(item, s, off)) continue;
        if (!first) {
          first = s;
          first_off = off;
          continue;
        }
        // For EQUIVALENCE (A(3), B) with a REAL A, first_off is 8 and off is 0, so B must start 8
        // bytes after A.
        Class a = find_class(first), b = find_class(s);
        // start(s) + off == start(first) + first_off
        std::int64_t want = a.rel + first_off - off;  // s relative to a.root
        // Already in one class, so the distance is fixed. An equal one is merely redundant, and a
        // different one cannot be met.
        if (a.root == b.root) {
          if (b.rel != want) diag_.error(item->pos, "this EQUIVALENCE contradicts an earlier one");
          continue;
        }
        // Links root to root, not symbol to symbol, so that the members of the second class move
        // along. Its root lies b.rel before `s`, hence the subtraction.
        parent_[b.root] = {a.root, want - b.rel};
      }
    }
    // COMMON blocks: members in order, then what EQUIVALENCE hangs on them.
    for (auto& [block, members] : commons_) {
      // Members follow each other without gaps, in the order they were declared. `block` is the
      // assembler label, while `common` is the key into cu_->commons, with // for blank COMMON.
      std::string seg = common_symbol(block);
      std::int64_t at = 0;
      for (Symbol* s : members) {
        s->block = seg;
        s->common = block.empty() ? "//" : block;
        s->offset = at;
        at += size_of(s);
        s->placed = true;
      }
      // Starts at the end of the listed members and grows when an equivalenced variable reaches
      // further: a 40-byte array laid over a single 4-byte member makes the block 40 bytes.
      std::int64_t end = at;
      for (Symbol* s : members) {
        Class c = find_class(s);
        for (Symbol* o : order_) {
          if (o->placed) continue;
          Class oc = find_class(o);
          if (oc.root != c.root) continue;
          o->block = seg;
          o->common = s->common;
          // Both distances are taken from the class's root, so their difference is the distance
          // between the two symbols. Setting `placed` keeps these symbols out of the local storage
          // below.
          o->offset = s->offset + (oc.rel - c.rel);
          if (o->offset < 0) diag_.error(o->pos, "EQUIVALENCE extends COMMON /" + block + "/ before its start");
          end = std::max(end, o->offset + size_of(o));
          o->placed = true;
        }
      }
      auto& image = cu_->commons[block.empty() ? "//" : block];
      image.size = std::max(image.size, end);
      const std::string& common = block;  // not every compiler captures a structured binding
      if (!fits_a_segment(image.size, members.empty() ? u_->pos : members.front()->pos,
                          [&] { return "COMMON /" + common + "/"; }))
        image.size = 0;
      // `set` has one flag per byte for what DATA has initialised. After a refusal both are empty,
      // and data_target's bounds test then drops values for this block.
      image.bytes.assign(static_cast<std::size_t>(image.size), 0);
      image.set.assign(static_cast<std::size_t>(image.size), false);
    }
    // Locals: each EQUIVALENCE class in one piece, word aligned.
    std::int64_t at = 0;
    // The first symbol of a class to come up brings all its members with it, and `placed` makes
    // the walk skip them later. Offsets therefore follow the order in which names were first seen.
    for (Symbol* s : order_) {
      if (s->placed || s->dummy >= 0) continue;
      if (s->kind != Symbol::kVariable && s->kind != Symbol::kArray &&
          s->kind != Symbol::kFunctionResult)
        continue;
      if (s->type.base == BaseType::kNone) continue;
      Class c = find_class(s);
      std::vector<Symbol*>& members = class_members_;
      members.clear();
      std::int64_t lo = 0, hi = 0;
      bool first = true;
      for (Symbol* o : order_) {
        if (o->placed || o->dummy >= 0) continue;
        // A cheap test ahead of find_class: a symbol with no link that is neither `s` nor the root
        // belongs to a class of its own.
        if (o != s && !parent_.count(o) && o != c.root) continue;
        Class oc = find_class(o);
        if (oc.root != c.root) continue;
        members.push_back(o);
        // lo and hi span the class, measured from its root. With A at 0 for 12 bytes and B at -4
        // for 4, the span is 16 bytes; subtracting lo puts B at the start of the piece and A 4
        // bytes into it.
        std::int64_t r = oc.rel;
        if (first || r < lo) lo = r;
        if (first || r + size_of(o) > hi) hi = r + size_of(o);
        first = false;
      }
      if (std::find(members.begin(), members.end(), s) == members.end()) members.push_back(s);
      for (Symbol* o : members) {
        o->block = block_;
        o->offset = at + (find_class(o).rel - lo);
        o->placed = true;
      }
      at += hi - lo;
      // Rounds an odd end up, so 5 becomes 6 and the next class begins on a word.
      at += at & 1;
    }
    if (!fits_a_segment(at, u_->pos, [&] { return "the variables of " + u_->name; })) at = 0;
    cu_->local_size = at;
    cu_->local_image.assign(static_cast<std::size_t>(at), 0);
    cu_->local_initialised.assign(static_cast<std::size_t>(at), false);
  }

  // Storage lies in DGROUP, 64K at most, which the code generator checks for the whole
  // source; a block far beyond it is refused here already, before its image is made.
  // `what` names the block for the message.
  template <typename Name>
  bool fits_a_segment(std::int64_t bytes, Position pos, Name what) {
    // Lets up to 1048576 bytes pass, so this bounds the memory for the images and is not the real
    // limit. A negative sum counts as too large.
    if (bytes >= 0 && bytes <= (std::int64_t{1} << 20)) return true;
    storage_refused_ = true;
    diag_.error(pos, what() + ": " + (bytes < 0 ? std::string("more") : std::to_string(bytes)) +
                         " bytes, far beyond the 64K of DGROUP");
    return false;
  }

  // The label at the start of COMMON block `block`'s segment (COMMON$block).
  static std::string common_symbol(const std::string& block) { return block + "$COMMON"; }

  // ---- DATA ----

  void data() {
    for (auto& d : u_->data) {
      // The values, each with its repeat count.
      std::vector<const Expr*> values;
      std::vector<ExprPtr> keep;
      // Values are collected before the targets are visited, since one list feeds all targets in
      // order. The list holds pointers into the statement's own expressions.
      for (auto& [repeat, value] : d.values) {
        std::int64_t n = 1;
        if (repeat) {
          check_expr(repeat);
          if (!constant_integer(*repeat, n) || n < 1) {
            diag_.error(repeat->pos, "a repeat count is a positive integer constant");
            n = 1;
          }
        }
        check_expr(value);
        if (value->kind != Expr::kConstant) {
          diag_.error(value->pos, "a DATA value is a constant");
          continue;
        }
        // A repeat count of 3 stores the same pointer three times. The cap of a million entries
        // keeps a huge count from filling memory.
        for (std::int64_t i = 0; i < n && values.size() < 1000000; ++i) values.push_back(value.get());
      }
      std::size_t next = 0;
      std::map<std::string, std::int64_t> loop_vars;
      // Calls itself for nested implied DOs. loop_vars holds the current value of each enclosing
      // loop, so an inner bound or a subscript may use an outer variable.
      std::function<void(IoItem&)> target = [&](IoItem& item) {
        if (item.expr) {
          data_target(item.expr, loop_vars, values, next, d.pos);
          return;
        }
        std::int64_t lo, hi, step = 1;
        auto value_of = [&](ExprPtr& e, std::int64_t& v) {
          ExprPtr c = substitute_loops(*e, loop_vars);
          check_expr(c);
          return constant_integer(*c, v);
        };
        if (!value_of(item.start, lo) || !value_of(item.limit, hi) ||
            (item.step && !value_of(item.step, step)) || step == 0) {
          diag_.error(item.var->pos, "an implied DO in DATA has constant bounds");
          return;
        }
        const std::string var = item.var->text;
        // Runs the loop at compile time: (A(I), I=1,5,2) visits A(1), A(3) and A(5). The test
        // turns round for a negative step, and a step of 0 was refused above because the loop
        // would not end.
        for (std::int64_t v = lo; step > 0 ? v <= hi : v >= hi; v += step) {
          loop_vars[var] = v;
          for (auto& sub : item.items) target(sub);
        }
        loop_vars.erase(var);
      };
      for (auto& t : d.targets) target(t);
      // Where storage was refused (and said so), the values cannot be counted against it.
      if (next < values.size() && !storage_refused_) diag_.error(d.pos, "more DATA values than items");
    }
  }

  static ExprPtr substitute_loops(const Expr& e, const std::map<std::string, std::int64_t>& vars) {
    // Builds a new tree and leaves the original alone, because the same target is visited again
    // with the next value of the loop. A loop variable becomes an INTEGER constant, which
    // check_expr can then fold into subscripts and bounds.
    if (e.kind == Expr::kName && vars.count(e.text)) {
      auto c = std::make_unique<Expr>();
      c->kind = Expr::kConstant;
      c->pos = e.pos;
      c->type = kInteger;
      c->ivalue = vars.at(e.text);
      return c;
    }
    ExprPtr c = clone(e);
    c->args.clear();
    for (const auto& a : e.args) c->args.push_back(substitute_loops(*a, vars));
    if (e.lo) c->lo = substitute_loops(*e.lo, vars);
    if (e.hi) c->hi = substitute_loops(*e.hi, vars);
    return c;
  }

  void data_target(ExprPtr& t, const std::map<std::string, std::int64_t>& vars,
                   const std::vector<const Expr*>& values, std::size_t& next, Position pos) {
    // The names of enclosing loops turn into constants here, so the rest sees a target with fixed
    // subscripts.
    ExprPtr e = substitute_loops(*t, vars);
    Symbol* s = find(e->kind == Expr::kSubstring ? e->args[0]->text : e->text);
    if (!s) s = symbol(e->text, e->pos);
    s->used = true;
    if (s->dummy >= 0 || (s->kind != Symbol::kVariable && s->kind != Symbol::kArray &&
                          s->kind != Symbol::kFunctionResult)) {
      diag_.error(e->pos, s->name + " cannot be given a value by DATA");
      return;
    }
    if (s->type.base == BaseType::kNone) return;
    std::vector<std::int64_t> offsets;
    std::int64_t length = s->type.size;
    if (e->kind == Expr::kName) {
      // Each element takes a value; past the values there are, one more is enough to
      // say so (an array too large to have storage may still be named here).
      std::int64_t n = s->kind == Symbol::kArray ? s->elements : 1;
      // `next` can stand one past the end once the values have run out, and the unsigned
      // subtraction would then wrap to a huge number.
      const std::size_t left = next <= values.size() ? values.size() - next : 0;
      for (std::int64_t i = 0; i < n && offsets.size() <= left; ++i) offsets.push_back(i * s->type.size);
    } else {
      Symbol* sym;
      std::int64_t off;
      if (!item_offset(e, sym, off)) {
        diag_.error(e->pos, "a DATA item's subscripts are constants");
        return;
      }
      if (e->kind == Expr::kSubstring) {
        // The substring's length replaces that of the variable: (2:4) takes 4 - 2 + 1 = 3 bytes.
        // Its start is already part of `off`.
        std::int64_t lo = 1, hi = s->type.size;
        if (e->lo) constant_integer(*e->lo, lo);
        if (e->hi) constant_integer(*e->hi, hi);
        length = hi - lo + 1;
      }
      offsets.push_back(off);
    }
    std::vector<std::uint8_t>* image;
    std::vector<bool>* set;
    // storage() must have run: it sets s->common and s->offset and sizes the images written below.
    if (!s->common.empty()) {
      auto& c = cu_->commons[s->common];
      image = &c.bytes;
      set = &c.set;
    } else {
      image = &cu_->local_image;
      set = &cu_->local_initialised;
    }
    for (std::int64_t off : offsets) {
      if (next >= values.size()) {
        diag_.error(pos, "fewer DATA values than items");
        next = values.size() + 1;
        return;
      }
      const Expr& v = *values[next++];
      std::int64_t at = s->offset + off;
      // Drops the value when the item does not lie wholly inside the image. This is also what
      // happens for a block whose storage was refused, since its image is empty.
      if (at < 0 || at + length > static_cast<std::int64_t>(image->size())) return;
      if (!encode(v, s->type, length, image->data() + at)) {
        if (s->type.base == BaseType::kInteger && is_numeric(v.type.base))
          diag_.error(v.pos, "the value lies beyond the range of " + type_name(s->type));
        else
          diag_.error(v.pos, "a " + type_name(v.type) + " value cannot initialise " + type_name(s->type));
        continue;
      }
      for (std::int64_t k = 0; k < length; ++k) {
        // Kept per byte and not per symbol, so two names that share storage through EQUIVALENCE
        // are also caught.
        if ((*set)[static_cast<std::size_t>(at + k)])
          diag_.error(e->pos, s->name + " is given a value twice by DATA");
        (*set)[static_cast<std::size_t>(at + k)] = true;
      }
    }
  }

 public:
  // The bytes of constant `v` as a value of type `t` (`length` bytes for CHARACTER).
  static bool encode(const Expr& v, Type t, std::int64_t length, std::uint8_t* out) {
    // `out` must have room for the type's size, or for `length` bytes with CHARACTER. Values are
    // copied in the host's own layout, so the host has to store the low byte first, as the 8086
    // does; INTEGER*2 takes the first two bytes of a 32-bit value.
    auto put = [&](const void* p, std::size_t n) { std::memcpy(out, p, n); };
    double re = v.type.base == BaseType::kInteger ? static_cast<double>(v.ivalue) : v.rvalue;
    switch (t.base) {
      case BaseType::kInteger: {
        if (v.type.base == BaseType::kCharacter || v.type.base == BaseType::kLogical) return false;
        // The cast truncates towards zero, so anything strictly between these limits fits:
        // 2147483647.9 gives 2147483647. Written as a negated range, the test also refuses a NaN,
        // for which the cast would be undefined.
        if (v.type.base != BaseType::kInteger && !(re > -2147483649.0 && re < 2147483648.0)) return false;
        std::int64_t i = v.type.base == BaseType::kInteger ? v.ivalue : static_cast<std::int64_t>(re);
        std::int32_t w = wrap32(i);
        put(&w, static_cast<std::size_t>(t.size));
        return true;
      }
      case BaseType::kReal: {
        if (!is_numeric(v.type.base)) return false;
        float f = static_cast<float>(re);
        put(&f, 4);
        return true;
      }
      case BaseType::kDouble: {
        if (!is_numeric(v.type.base)) return false;
        put(&re, 8);
        return true;
      }
      case BaseType::kComplex: {
        if (!is_numeric(v.type.base)) return false;
        // The real part comes first, then the imaginary one, which is 0 for a value that is not
        // complex.
        float f[2] = {static_cast<float>(re), static_cast<float>(is_complex(v.type.base) ? v.ivalue_im : 0)};
        put(f, 8);
        return true;
      }
      case BaseType::kDoubleComplex: {
        if (!is_numeric(v.type.base)) return false;
        double d[2] = {re, is_complex(v.type.base) ? v.ivalue_im : 0};
        put(d, 16);
        return true;
      }
      case BaseType::kLogical: {
        if (v.type.base != BaseType::kLogical) return false;
        std::int32_t w = v.ivalue ? 1 : 0;
        put(&w, 4);
        return true;
      }
      case BaseType::kCharacter: {
        if (v.type.base != BaseType::kCharacter) return false;
        // Cuts a longer constant and fills a shorter one with blanks: in 3 bytes ABCDE becomes
        // ABC, and A is followed by two blanks.
        for (std::int64_t k = 0; k < length; ++k)
          out[k] = static_cast<std::uint8_t>(k < static_cast<std::int64_t>(v.cvalue.size()) ? v.cvalue[static_cast<std::size_t>(k)] : ' ');
        return true;
      }
      default:
        return false;
    }
  }

 private:
  void warn_unused() {
    // Must follow storage(), which sets `common`. An unused member of a COMMON block gets no
    // warning, since it still holds its place in a layout shared with other units.
    for (Symbol* s : order_) {
      if (s->used || s->kind == Symbol::kUnitName || s->kind == Symbol::kFunctionResult) continue;
      if (s->dummy >= 0) {
        diag_.warning(s->pos, "the dummy argument " + s->name + " is never used");
      } else if (s->kind == Symbol::kVariable || s->kind == Symbol::kArray) {
        if (s->common.empty()) diag_.warning(s->pos, s->name + " is declared but never used");
      }
    }
  }

  Diagnostics& diag_;
  bool warnings_;
  Unit* u_ = nullptr;
  CheckedUnit* cu_ = nullptr;
  SymbolIndex index_;  // of cu_->symbols
  std::vector<Symbol*> class_members_;  // storage(): the locals of one EQUIVALENCE class
  bool storage_refused_ = false;  // this unit's storage or a COMMON block was too large
  std::string block_;
  Type implicit_[26];
  // The symbols in order of first sight. Local offsets and the order of the unused warnings follow
  // from it.
  std::vector<Symbol*> order_;
  std::set<int> labels_, format_labels_;
  std::set<Symbol*> common_member_, active_do_, reported_untyped_, warned_implicit_;
  std::map<std::string, std::vector<Symbol*>> commons_;
  // A link from a symbol to another of its EQUIVALENCE class, and its distance from there. Roots
  // have no entry.
  std::map<Symbol*, Class> parent_;
  bool in_negation_ = false;
  int sf_depth_ = 0;
  static constexpr std::int64_t kHugeStorage = std::int64_t{1} << 40;  // bytes or elements
  static constexpr int kMaxExpansions = 100000;
  int sf_expansions_ = 0;
  std::set<const Symbol*> expanding_;
};

}  // namespace

std::string type_name(Type t) {
  switch (t.base) {
    case BaseType::kInteger: return t.size == 2 ? "INTEGER*2" : "INTEGER";
    case BaseType::kReal: return "REAL";
    case BaseType::kDouble: return "DOUBLE PRECISION";
    case BaseType::kComplex: return "COMPLEX";
    case BaseType::kDoubleComplex: return "COMPLEX*16";
    case BaseType::kLogical: return "LOGICAL";
    case BaseType::kCharacter: return "CHARACTER*" + std::to_string(t.size);
    default: return "no type";
  }
}

std::vector<CheckedUnit> check(std::vector<Unit>& units, Diagnostics& diag, bool warnings) {
  // Looks at the units before check_unit rewrites their trees; warn further down works on the
  // checked result.
  if (warnings) warn_constants(units, diag);
  // Sized at once so that each unit is checked into its final place. The results point back into
  // `units`, through cu.unit and the PARAMETER values, so the caller must keep that vector alive
  // and unmoved while it uses them.
  std::vector<CheckedUnit> out(units.size());
  std::set<std::string> names;
  const Unit* main_program = nullptr;  // a source has one entry for the run-time's start-up
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i].kind == Unit::kProgram) {
      if (main_program)
        diag.error(units[i].pos, "a second main program (the first, " + main_program->name + ", begins at line " +
                                     std::to_string(main_program->pos.line) + ")");
      else
        main_program = &units[i];
    }
    // A main program called MAIN is left out of the set, so a subprogram of the same name does not
    // clash with it.
    if (units[i].kind != Unit::kProgram || units[i].name != "MAIN")
      if (!names.insert(units[i].name).second)
        diag.error(units[i].pos, "a second program unit named " + units[i].name);
    Checker(diag, warnings).check_unit(units[i], out[i]);
  }
  if (warnings) warn(out, diag);
  return out;
}

// Shared with the code generator: the bytes of a constant of a given type.
bool encode_constant(const Expr& v, Type t, std::int64_t length, std::uint8_t* out) {
  return Checker::encode(v, t, length, out);
}

}  // namespace toolchain::fortran86
