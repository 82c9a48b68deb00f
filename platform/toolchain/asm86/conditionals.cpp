// Conditional assembly: IF, IFE, IFDEF, IFNDEF, ELSE, ENDIF.
#include "toolchain/asm86/assembler.h"

namespace toolchain::asm86 {

// IF expr, IFE expr, IFDEF name, IFNDEF name, ELSE, ENDIF: whether the lines between
// are assembled. Seen on every line, also the skipped ones, so that nesting is followed.
bool Assembler::conditional(const std::vector<Token>& tokens) {
  const Token& w = tokens[0];
  if (w.kind != TokenKind::kIdentifier) return false;
  bool enclosing = conditions_.empty() || conditions_.back().active;
  if (w.is("IF") || w.is("IFE") || w.is("IFDEF") || w.is("IFNDEF")) {
    bool truth = false;
    if (enclosing) {
      if (w.is("IFDEF") || w.is("IFNDEF")) {
        if (tokens[1].kind != TokenKind::kIdentifier || tokens[2].kind != TokenKind::kEnd) {
          error(w.spelling + " needs one symbol name");
        } else {
          Symbol* s = find_symbol(tokens[1].text);
          truth = (s && s->kind != SymbolKind::kUndefined) == w.is("IFDEF");
        }
      } else if (tokens[1].kind == TokenKind::kEnd) {
        error(w.spelling + " needs a condition");
      } else {
        std::size_t pos = 1;
        Value v = evaluate(tokens, pos);
        if (!v.undefined && !v.is_constant()) error(w.spelling + " needs a constant condition");
        else if (v.undefined && pass_ > 1) error("the condition of " + w.spelling + " cannot be determined");
        else if (!v.undefined) truth = (v.number != 0) == w.is("IF");
      }
    }
    conditions_.push_back({enclosing && truth, enclosing && !truth, false, line_index_ + 1});
    return true;
  }
  if (w.is("ELSE") || w.is("ENDIF")) {
    if (conditions_.empty()) {
      error(w.spelling + " without IF");
      return true;
    }
    Condition& c = conditions_.back();
    if (w.is("ENDIF")) {
      conditions_.pop_back();
    } else if (c.seen_else) {
      error("a second ELSE for the IF of line " + std::to_string(c.line));
    } else {
      c.seen_else = true;
      c.active = c.else_active;
    }
    if (tokens[1].kind != TokenKind::kEnd) error("unexpected '" + tokens[1].spelling + "'");
    return true;
  }
  return false;
}

}  // namespace toolchain::asm86
