// -W: warnings found by a look over the units, beside the checker's own (unused names,
// implicit typing):
//   - a REAL constant with more digits than REAL keeps (looked at before checking, while
//     constants still have their spelling and their own type);
//   - a label that no statement refers to;
//   - a local variable read before any statement gives it a value, in the straight-line
//     start of a unit (up to the first label, loop or jump);
//   - calls of one routine that disagree in the number or the types of their arguments,
//     with each other or with the routine's definition in the same source.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "toolchain/fortran86/stages.h"

namespace toolchain::fortran86 {
namespace {

// Every statement of a block, nested ones included (a logical IF's statement too).
void each_statement(const Block& b, const std::function<void(const Stmt&)>& f) {
  for (const auto& s : b) {
    f(*s);
    if (s->inner) f(*s->inner);
    each_statement(s->body, f);
    for (const auto& arm : s->arms) each_statement(arm.second, f);
    each_statement(s->else_body, f);
  }
}

void each_item_expr(const std::vector<IoItem>& items, const std::function<void(const Expr&)>& f) {
  for (const auto& item : items) {
    for (const ExprPtr* e : {&item.expr, &item.var, &item.start, &item.limit, &item.step})
      if (*e) f(**e);
    each_item_expr(item.items, f);
  }
}

// The expressions a statement holds directly (not those of nested statements).
void each_expr(const Stmt& s, const std::function<void(const Expr&)>& f) {
  for (const ExprPtr* e : {&s.lhs, &s.rhs, &s.cond, &s.var, &s.start, &s.limit, &s.step})
    if (*e) f(**e);
  for (const auto& arm : s.arms)
    if (arm.first) f(*arm.first);
  for (const auto& a : s.args) f(*a);
  for (const auto& c : s.control)
    if (c.second) f(*c.second);
  each_item_expr(s.items, f);
}

void each_node(const Expr& e, const std::function<void(const Expr&)>& f) {
  f(e);
  for (const auto& a : e.args) each_node(*a, f);
  if (e.lo) each_node(*e.lo, f);
  if (e.hi) each_node(*e.hi, f);
}

// ---- REAL constants ----

// The constant as the REAL it becomes, in the fewest digits that give that REAL back.
std::string shortest(float f) {
  char buf[64];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) break;
  }
  return buf;
}

// Whether the REAL nearest `text` (digits, a point, an E exponent) written with as many
// significant digits as `text` has is `text` itself.
bool real_keeps(const std::string& text) {
  int digits = 0;
  bool leading = true;
  for (char c : text) {
    if (c == 'E') break;
    if (c < '0' || c > '9') continue;
    if (leading && c == '0') continue;
    leading = false;
    ++digits;
  }
  if (digits <= 6) return true;  // every six-digit decimal survives a REAL
  if (digits > 17) digits = 17;
  const double written = std::strtod(text.c_str(), nullptr);
  const float f = static_cast<float>(written);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, static_cast<double>(f));
  char again[64];
  std::snprintf(again, sizeof again, "%.*e", digits - 1, written);
  return std::strtod(buf, nullptr) == std::strtod(again, nullptr);
}

void real_constants(const Unit& u, Diagnostics& diag) {
  std::set<std::pair<int, int>> seen;  // line, column: one warning per constant
  auto look = [&](const Expr& root) {
    each_node(root, [&](const Expr& e) {
      if (e.kind != Expr::kConstant || e.text.empty()) return;
      const std::string& t = e.text;
      if (t[0] < '0' || t[0] > '9') {
        if (t[0] != '.' || t.size() < 2 || t[1] < '0' || t[1] > '9') return;
      }
      if (t.find_first_of(".E") == std::string::npos || t.find('D') != std::string::npos) return;
      if (real_keeps(t) || !seen.insert({e.pos.line, e.pos.column}).second) return;
      diag.warning(e.pos, t + " has more digits than REAL keeps (" +
                              shortest(static_cast<float>(std::strtod(t.c_str(), nullptr))) +
                              "); a D exponent makes it DOUBLE PRECISION");
    });
  };
  each_statement(u.body, [&](const Stmt& s) { each_expr(s, look); });
  for (const auto& p : u.parameters)
    if (p.second) look(*p.second);
  for (const auto& d : u.data)
    for (const auto& v : d.values) {
      if (v.first) look(*v.first);
      if (v.second) look(*v.second);
    }
}

// ---- labels ----

void unused_labels(const Unit& u, Diagnostics& diag) {
  std::set<int> referred;
  each_statement(u.body, [&](const Stmt& s) {
    for (int l : s.labels) referred.insert(l);
    if (s.do_label) referred.insert(s.do_label);
    for (const auto& [key, value] : s.control)
      if (value && (key == "FMTLABEL" || key == "ERR" || key == "END"))
        referred.insert(static_cast<int>(value->ivalue));
  });
  auto check = [&](int label, Position pos) {
    if (label && !referred.count(label))
      diag.warning(pos, "the label " + std::to_string(label) + " is never used");
  };
  each_statement(u.body, [&](const Stmt& s) { check(s.label, s.pos); });
  for (const auto& [label, pos] : u.format_positions) check(label, pos);
}

// ---- values used before any is given ----

void used_before_set(const CheckedUnit& cu, Diagnostics& diag) {
  // Candidates: local scalars with no DATA value, sharing storage with no other name.
  std::set<const Symbol*> unset;
  for (const auto& [name, s] : cu.symbols) {
    if (s->kind != Symbol::kVariable || s->dummy >= 0 || !s->common.empty() || s->block.empty()) continue;
    const std::size_t from = static_cast<std::size_t>(std::max<std::int64_t>(s->offset, 0));
    const std::size_t to = std::min(from + static_cast<std::size_t>(std::max(s->type.size, 0)),
                                    cu.local_initialised.size());
    bool initialised = false;
    for (std::size_t at = from; at < to && !initialised; ++at) initialised = cu.local_initialised[at];
    if (!initialised) unset.insert(s.get());
  }
  // Names that share storage (EQUIVALENCE) may be given values through each other: the
  // blocks' pieces in order of their start, each overlapping the furthest end before it.
  std::vector<std::tuple<std::string, std::int64_t, std::int64_t, const Symbol*>> pieces;
  for (const auto& [name, s] : cu.symbols)
    if (!s->block.empty())
      pieces.emplace_back(s->block, s->offset,
                          s->offset + s->type.size * (s->kind == Symbol::kArray ? s->elements : 1), s.get());
  std::sort(pieces.begin(), pieces.end());
  const Symbol* furthest = nullptr;
  std::int64_t furthest_end = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto& [block, start, end, s] = pieces[i];
    if (i > 0 && std::get<0>(pieces[i - 1]) != block) furthest = nullptr;
    if (furthest && start < furthest_end) {
      unset.erase(s);
      unset.erase(furthest);
    }
    if (!furthest || end > furthest_end) furthest = s, furthest_end = end;
  }
  std::set<const Symbol*> reported;
  auto reads = [&](const Expr& root) {
    each_node(root, [&](const Expr& e) {
      if (e.kind == Expr::kName && unset.count(e.symbol) && reported.insert(e.symbol).second)
        diag.warning(e.pos, e.text + " is used before it is given a value");
    });
  };
  // A name handed to a routine may come back with a value; its subscripts are read.
  auto passes = [&](const Expr& a) {
    if (a.kind == Expr::kName) unset.erase(a.symbol);
    else reads(a);
  };
  std::function<void(const Expr&)> sets = [&](const Expr& target) {
    if (target.kind == Expr::kSubstring) {
      for (const ExprPtr* e : {&target.lo, &target.hi})
        if (*e) reads(**e);
      sets(*target.args[0]);
      return;
    }
    for (const auto& a : target.args) reads(*a);
    if (target.lo) reads(*target.lo);
    if (target.hi) reads(*target.hi);
    unset.erase(target.symbol);
  };
  std::function<void(const Expr&)> expression = [&](const Expr& e) {
    if (e.kind == Expr::kApply && e.symbol && e.symbol->kind == Symbol::kExternal) {
      for (const auto& a : e.args) passes(*a);
      return;
    }
    if (e.kind == Expr::kName) {
      reads(e);
      return;
    }
    for (const auto& a : e.args) expression(*a);
    if (e.lo) expression(*e.lo);
    if (e.hi) expression(*e.hi);
  };
  std::function<bool(const Stmt&)> statement = [&](const Stmt& s) -> bool {
    if (s.label) return false;
    switch (s.kind) {
      case Stmt::kAssign:
        expression(*s.rhs);
        sets(*s.lhs);
        return true;
      case Stmt::kCall:
        for (const auto& a : s.args) passes(*a);
        return true;
      case Stmt::kLogicalIf:
        expression(*s.cond);
        // The statement may not run: what it sets counts as set, what it reads is read.
        return s.inner && statement(*s.inner);
      case Stmt::kIo:
        for (const auto& c : s.control)
          if (c.second) {
            if (c.first == "IOSTAT" || s.io == "INQUIRE") passes(*c.second);
            else expression(*c.second);
          }
        if (s.io == "READ") {
          std::function<void(const std::vector<IoItem>&)> items = [&](const std::vector<IoItem>& list) {
            for (const auto& item : list) {
              if (item.expr) sets(*item.expr);
              if (item.var) unset.erase(item.var->symbol);
              items(item.items);
            }
          };
          items(s.items);
        } else {
          each_item_expr(s.items, [&](const Expr& e) { expression(e); });
        }
        return true;
      case Stmt::kContinue:
      case Stmt::kFormat:
      case Stmt::kStatementFunction:
        return true;
      default:
        return false;  // loops, jumps, blocks: the straight line ends
    }
  };
  for (const auto& s : cu.unit->body)
    if (!statement(*s)) break;
}

// ---- calls ----

struct Call {
  std::vector<Type> args;  // kNone for a procedure name
  Position pos;
  bool definition = false;
};

Call call_of(const ExprList& args, Position pos) {
  Call c;
  c.pos = pos;
  for (const auto& a : args)
    c.args.push_back(a->symbol && a->symbol->kind == Symbol::kExternal ? Type{} : a->type);
  return c;
}

bool same_kind(Type a, Type b) {
  if (a.base == BaseType::kNone || b.base == BaseType::kNone) return true;
  if (a.base == BaseType::kCharacter) return b.base == BaseType::kCharacter;
  return a == b;
}

void calls(const std::vector<CheckedUnit>& units, Diagnostics& diag) {
  std::map<std::string, Call> first;  // the definition, or else the first call
  for (const auto& cu : units) {
    const Unit& u = *cu.unit;
    if (u.kind != Unit::kSubroutine && u.kind != Unit::kFunction) continue;
    Call d;
    d.pos = u.pos;
    d.definition = true;
    for (const Symbol* s : cu.dummy_symbols)
      d.args.push_back(s && s->kind != Symbol::kExternal ? s->type : Type{});
    first.emplace(u.name, d);
  }
  auto compare = [&](const std::string& name, const Call& c) {
    auto [it, fresh] = first.emplace(name, c);
    if (fresh) return;
    const Call& f = it->second;
    const std::string there = f.definition ? "in its definition" : "at line " + std::to_string(f.pos.line);
    if (f.args.size() != c.args.size()) {
      diag.warning(c.pos, name + " has " + std::to_string(c.args.size()) + " argument(s) here, " +
                              std::to_string(f.args.size()) + " " + there);
      return;
    }
    for (std::size_t i = 0; i < c.args.size(); ++i)
      if (!same_kind(c.args[i], f.args[i])) {
        diag.warning(c.pos, "argument " + std::to_string(i + 1) + " of " + name + " is " +
                                type_name(c.args[i]) + " here, " + type_name(f.args[i]) + " " + there);
        return;
      }
  };
  for (const auto& cu : units)
    each_statement(cu.unit->body, [&](const Stmt& s) {
      if (s.kind == Stmt::kCall && s.lhs && s.lhs->symbol && s.lhs->symbol->dummy < 0)
        compare(s.lhs->symbol->name, call_of(s.args, s.lhs->pos));
      each_expr(s, [&](const Expr& root) {
        each_node(root, [&](const Expr& e) {
          if (e.kind == Expr::kApply && e.symbol && e.symbol->kind == Symbol::kExternal && e.symbol->dummy < 0)
            compare(e.symbol->name, call_of(e.args, e.pos));
        });
      });
    });
}

}  // namespace

void warn_constants(const std::vector<Unit>& units, Diagnostics& diag) {
  for (const Unit& u : units) real_constants(u, diag);
}

void warn(const std::vector<CheckedUnit>& units, Diagnostics& diag) {
  for (const auto& cu : units) {
    if (!cu.unit) continue;
    unused_labels(*cu.unit, diag);
    used_before_set(cu, diag);
  }
  calls(units, diag);
}

}  // namespace toolchain::fortran86
