// Expressions, in the assembler's precedence, lowest first:
//
//   expression     := or-expr
//   or-expr        := and-expr { (OR | XOR) and-expr }
//   and-expr       := not-expr { AND not-expr }
//   not-expr       := NOT not-expr | relation
//   relation       := additive [ (EQ | NE | LT | LE | GT | GE) additive ]
//   additive       := multiplicative { (+ | -) multiplicative }
//   multiplicative := unary { (* | / | MOD | SHL | SHR) unary }
//   unary          := (+ | -) unary | (HIGH | LOW) unary | operator
//   operator       := type PTR operator | (OFFSET | SEG | TYPE | LENGTH | SIZE | SHORT) operator
//                   | (MASK | WIDTH) name | THIS type | override
//   override       := postfix [ ":" operator ]
//   postfix        := primary { "[" expression "]" | "." field }
//   primary        := number | string | $ | name | register | ST(i) | "(" expression ")"
//                   | "[" expression "]"
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "toolchain/asm86/assembler.h"

namespace toolchain::asm86 {

// Gives the size in bytes of the data types. NEAR, FAR and kNone fall to the default and give 0,
// so a SIZE computed from a code label comes out as 0.
int type_size(DataType type) {
  switch (type) {
    case DataType::kByte: return 1;
    case DataType::kWord: return 2;
    case DataType::kDword: return 4;
    case DataType::kQword: return 8;
    case DataType::kTbyte: return 10;
    default: return 0;
  }
}

// The reverse of type_size for the five data sizes. Another size gives kNone: a structure of 4
// bytes counts as a doubleword under PTR, one of 6 bytes has no data type and is known by its
// structure index alone.
DataType type_of_size(std::uint32_t size) {
  switch (size) {
    case 1: return DataType::kByte;
    case 2: return DataType::kWord;
    case 4: return DataType::kDword;
    case 8: return DataType::kQword;
    case 10: return DataType::kTbyte;
    default: return DataType::kNone;
  }
}

// What a type is worth as a number in an expression. NEAR and FAR have no size, so they get two
// values at the top of the 16-bit range, which no result of type_size can equal.
int type_value(DataType type) {
  switch (type) {
    case DataType::kNear: return 0xFFFF;
    case DataType::kFar: return 0xFFFE;
    default: return type_size(type);
  }
}

// The match is exact and the table is in capitals, so the word must already be in upper case. A
// word that is no type gives nullopt, which callers use as the test.
std::optional<DataType> Assembler::type_keyword(std::string_view word) {
  static constexpr std::pair<std::string_view, DataType> kTypes[] = {
      {"BYTE", DataType::kByte},   {"WORD", DataType::kWord},   {"DWORD", DataType::kDword},
      {"QWORD", DataType::kQword}, {"TBYTE", DataType::kTbyte}, {"NEAR", DataType::kNear},
      {"FAR", DataType::kFar}};
  for (auto [name, type] : kTypes)
    if (name == word) return type;
  return std::nullopt;
}

// The size test comes first because both letters are indexed below. The numbers produced are the
// 8086 encodings and also the indexes into the name tables of describe(), so the order of letters
// in each string matters.
std::optional<Register> Assembler::register_named(std::string_view word) {
  if (word.size() != 2) return std::nullopt;
  // By the second letter; the first one's place then gives the register's number.
  auto named = [&](RegisterKind kind, std::string_view firsts,
                   int first_number) -> std::optional<Register> {
    // DH looks for 'D' in "ACDB", finds place 2 and adds 4, giving 6. SS looks for 'S' in "ECSD"
    // and gives 2. A first letter that is not in the string, as in "XL", means the word is no
    // register.
    const std::size_t at = firsts.find(word[0]);
    if (at == std::string_view::npos) return std::nullopt;
    return Register{kind, first_number + static_cast<int>(at)};
  };
  switch (word[1]) {
    case 'L': return named(RegisterKind::kByte, "ACDB", 0);  // AL CL DL BL
    case 'H': return named(RegisterKind::kByte, "ACDB", 4);  // AH CH DH BH
    case 'X': return named(RegisterKind::kWord, "ACDB", 0);  // AX CX DX BX
    case 'P': return named(RegisterKind::kWord, "SB", 4);  // SP BP
    case 'I': return named(RegisterKind::kWord, "SD", 6);  // SI DI
    case 'S': return named(RegisterKind::kSegment, "ECSD", 0);  // ES CS SS DS
    case 'T': return named(RegisterKind::kStack, "S", 0);  // ST
    default: return std::nullopt;
  }
}

// Words that primary() refuses as symbol names. Type names and registers are absent because
// primary() has already handled them by the time it asks. The set is built once, and its views
// point at literals, which live as long as the program.
bool is_operator_word(std::string_view w) {
  static const std::unordered_set<std::string_view> words = {
      "OR", "XOR", "AND", "NOT", "EQ", "NE", "LT", "LE", "GT", "GE", "MOD", "SHL", "SHR",
      "HIGH", "LOW", "PTR", "OFFSET", "SEG", "TYPE", "LENGTH", "SIZE", "SHORT", "THIS",
      "MASK", "WIDTH"};
  return words.contains(w);
}

namespace {

// Bounds the recursion so that deep nesting ends in an error message and not in a stack overflow.
// not_expr, unary, operator_expr and primary each count one level, so a pair of parentheses costs
// four: a number inside 49 pairs is reached at level 200 and accepted, and a 50th pair is refused.
constexpr int kMaxExpressionDepth = 200;

}  // namespace

// Evaluation of one expression over a token vector; errors go to the assembler.
class ExpressionParser {
 public:
  // Keeps references to the assembler and the tokens, so both must outlive the parser. The vector
  // must not be empty and must end in a kEnd token, since peek() falls back on the last element.
  ExpressionParser(Assembler& a, const std::vector<Token>& tokens, std::size_t pos)
      : a_(a), t_(tokens), pos_(pos) {}

  Value expression() {
    // An operand of one token (a register, a name, a number: most operands and data
    // items) is read without the levels above the primary one, none of which would take
    // another token; a number is its own value.
    if (a_.expression_depth_ == 0) {
      const Token& t = peek();
      const Token& after = peek(1);
      // These are the tokens that can follow a complete operand at the outermost level. Anything
      // else, such as an operator, a bracket or a colon, may continue the expression and needs the
      // full descent.
      if (after.kind == TokenKind::kEnd || after.is(',') || after.is(')') || after.is("DUP")) {
        // A number above the signed 64-bit maximum is not taken here. It goes down the full path,
        // where primary() reports it.
        if (t.kind == TokenKind::kNumber &&
            t.number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          ++pos_;
          return number(static_cast<std::int64_t>(t.number));
        }
        // A prefix operator standing alone, such as OFFSET before a comma, must take the full
        // path, so that the level which owns the word reports the missing operand.
        if (t.kind == TokenKind::kIdentifier && !prefix_operator(t.text)) return primary();
      }
    }
    return or_expr();
  }
  std::size_t pos() const { return pos_; }

 private:
  // Reading past the end yields the last token again, so lookahead by one needs no bounds check in
  // the callers. The reference stays valid when pos_ moves, which lets methods keep using a token
  // after stepping over it.
  const Token& peek(std::size_t ahead = 0) const {
    std::size_t i = pos_ + ahead;
    return i < t_.size() ? t_[i] : t_.back();
  }
  bool at_end() const { return peek().kind == TokenKind::kEnd; }
  Value fail(const std::string& message) { return fail_at(peek().column, message); }
  // Reports the error and returns an undefined value in place of throwing. Parsing goes on, and
  // the operators above pass an undefined operand along without another message.
  Value fail_at(int column, const std::string& message) {
    a_.error_at(column, message);
    Value v;
    v.undefined = true;
    return v;
  }

  // Counts a level for as long as the enclosing method runs, and the destructor gives it back on
  // each of the many early returns. The counter lives in the assembler, not in the parser, and
  // expression() also reads it to tell the outermost call from a nested one.
  struct Depth {
    explicit Depth(Assembler& a) : a_(a) { ++a_.expression_depth_; }
    ~Depth() { --a_.expression_depth_; }
    Assembler& a_;
  };

  // The number is lost, but what is known of the operand's form is kept: whether it is memory, and
  // its type, the left one winning when both have one.
  static Value undefined_like(const Value& a, const Value& b) {
    Value v;
    v.undefined = true;
    v.memory = a.memory || b.memory;
    v.type = a.type != DataType::kNone ? a.type : b.type;
    return v;
  }

  // Both operands of an arithmetic operator must be plain numbers.
  bool constants(const Value& a, const Value& b, std::string_view op) {
    // False without a message: an undefined operand comes either from an error already reported or
    // from a forward reference in the first pass. Callers treat both kinds of false alike and
    // continue with undefined_like().
    if (a.undefined || b.undefined) return false;
    auto plain = [](const Value& v) {
      return !v.ref && !v.segment_value && !v.has_registers() && !v.is_register();
    };
    if (!plain(a) || !plain(b)) {
      fail_at(op_column_, "operator " + std::string(op) + " needs constant operands");
      return false;
    }
    return true;
  }

  // A word that a level above the primary one reads before its operand.
  static bool prefix_operator(std::string_view word) {
    static constexpr std::string_view kWords[] = {"NOT",  "HIGH",  "LOW",   "OFFSET", "SEG",   "TYPE",
                                                  "LENGTH", "SIZE", "MASK", "WIDTH",  "SHORT", "THIS"};
    for (std::string_view w : kWords)
      if (w == word) return true;
    return false;
  }

  static Value number(std::int64_t n) {
    Value v;
    v.number = n;
    return v;
  }

  Value or_expr() {
    Value left = and_expr();
    while (peek().is("OR") || peek().is("XOR")) {
      bool is_or = peek().is("OR");
      int at = peek().column;
      ++pos_;
      Value right = and_expr();
      // Set only after the right operand is parsed, because operators inside that operand
      // overwrite op_column_. In A OR (B + C) the parse of the parentheses leaves the column of
      // the plus sign, while an error in OR must point at OR. The other operator levels follow the
      // same order.
      op_column_ = at;
      if (!constants(left, right, is_or ? "OR" : "XOR")) {
        left = undefined_like(left, right);
        continue;
      }
      left = number(is_or ? (left.number | right.number) : (left.number ^ right.number));
    }
    return left;
  }

  Value and_expr() {
    Value left = not_expr();
    while (peek().is("AND")) {
      int at = peek().column;
      ++pos_;
      Value right = not_expr();
      op_column_ = at;
      if (!constants(left, right, "AND")) {
        left = undefined_like(left, right);
        continue;
      }
      left = number(left.number & right.number);
    }
    return left;
  }

  // NOT binds more loosely than the relations: NOT 1 EQ 2 is NOT (1 EQ 2), that is NOT 0, which
  // gives -1. It recurses into itself, so NOT NOT X works and is subject to the depth limit.
  Value not_expr() {
    Depth depth(a_);
    if (a_.expression_depth_ > kMaxExpressionDepth) return fail("expression is nested too deeply");
    if (peek().is("NOT")) {
      int at = peek().column;
      ++pos_;
      Value v = not_expr();
      op_column_ = at;
      if (!constants(v, number(0), "NOT")) return undefined_like(v, v);
      return number(~v.number);
    }
    return relation();
  }

  // Takes at most one relation, as there is no loop around the operators. In 1 EQ 1 EQ 1 the
  // second EQ is left unread, and evaluate() then reports it as unexpected.
  Value relation() {
    Value left = additive();
    static constexpr std::string_view kRelations[] = {"EQ", "NE", "LT", "LE", "GT", "GE"};
    for (int r = 0; r < 6; ++r) {
      if (!peek().is(kRelations[r])) continue;
      int at = peek().column;
      ++pos_;
      Value right = additive();
      op_column_ = at;
      if (!constants(left, right, kRelations[r])) return undefined_like(left, right);
      std::int64_t a = left.number, b = right.number;
      bool result = r == 0 ? a == b : r == 1 ? a != b : r == 2 ? a < b : r == 3 ? a <= b
                    : r == 4 ? a > b : a >= b;
      // True is -1, all bits set, so the bitwise AND, OR, XOR and NOT also work as logical
      // operators on results: NOT -1 is 0, and -1 AND 5 is 5.
      return number(result ? -1 : 0);
    }
    return left;
  }

  Value additive() {
    Value left = multiplicative();
    while (peek().is('+') || peek().is('-')) {
      bool plus = peek().is('+');
      int at = peek().column;
      ++pos_;
      Value right = multiplicative();
      op_column_ = at;
      left = plus ? add(left, right) : subtract(left, right);
    }
    return left;
  }

  // All five operators share one level and group from the left: 2 SHL 3 * 4 is (2 SHL 3) * 4,
  // which is 64.
  Value multiplicative() {
    Value left = unary();
    for (;;) {
      std::string op;
      if (peek().is('*')) op = "*";
      else if (peek().is('/')) op = "/";
      else if (peek().is("MOD")) op = "MOD";
      else if (peek().is("SHL")) op = "SHL";
      else if (peek().is("SHR")) op = "SHR";
      else break;
      int at = peek().column;
      ++pos_;
      Value right = unary();
      op_column_ = at;
      if (!constants(left, right, op)) {
        left = undefined_like(left, right);
        continue;
      }
      std::int64_t a = left.number, b = right.number;
      // Tested after constants(), so an undefined divisor, whose number means nothing, does not
      // raise a false division by zero.
      if ((op == "/" || op == "MOD") && b == 0) {
        left = fail_at(op_column_, "division by zero");
        continue;
      }
      // Products and shifts are done on unsigned values so that overflow wraps and is not
      // undefined behaviour. SHR therefore fills with zeros even for a negative number: -1 SHR 60
      // is 15. A shift count below 0 or above 63 gives 0, since C++ does not define such a shift.
      if (op == "*") left = number(static_cast<std::int64_t>(static_cast<std::uint64_t>(a) *
                                                             static_cast<std::uint64_t>(b)));
      else if (op == "/") left = number(b == -1 ? -a : a / b);
      else if (op == "MOD") left = number(b == -1 ? 0 : a % b);
      else if (op == "SHL") left = number(b < 0 || b >= 64 ? 0 : static_cast<std::int64_t>(
                                                                      static_cast<std::uint64_t>(a) << b));
      else left = number(b < 0 || b >= 64 ? 0 : static_cast<std::int64_t>(
                                                    static_cast<std::uint64_t>(a) >> b));
    }
    return left;
  }

  Value unary() {
    Depth depth(a_);
    if (a_.expression_depth_ > kMaxExpressionDepth) return fail("expression is nested too deeply");
    if (peek().is('+')) {
      ++pos_;
      return unary();
    }
    // The sign binds tighter than the operators above it, so -2 * 3 is (-2) * 3. Only constants
    // can be negated; a label or an address with registers is refused by constants(), which gets
    // number(0) as a harmless second operand.
    if (peek().is('-')) {
      int at = peek().column;
      ++pos_;
      Value v = unary();
      op_column_ = at;
      if (!constants(v, number(0), "-")) return undefined_like(v, v);
      return number(-v.number);
    }
    if (peek().is("HIGH") || peek().is("LOW")) {
      bool high = peek().is("HIGH");
      int at = peek().column;
      ++pos_;
      Value v = unary();
      op_column_ = at;
      // Of an address: the byte the linker writes.
      if (v.ref && !v.undefined && !v.segment_value && !v.has_registers() && v.part == BytePart::kWhole) {
        v.part = high ? BytePart::kHigh : BytePart::kLow;
        v.memory = false;
        v.type = DataType::kNone;
        v.type_from_ptr = false;
        v.segment_override = -1;
        return v;
      }
      if (!constants(v, number(0), high ? "HIGH" : "LOW")) return undefined_like(v, v);
      // HIGH 1234H is 12H and LOW 1234H is 34H. The mask drops the bits above 16, so HIGH of a
      // negative number is also one byte.
      return number(high ? (v.number >> 8) & 0xFF : v.number & 0xFF);
    }
    return operator_expr();
  }

  Value operator_expr() {
    Depth depth(a_);
    if (a_.expression_depth_ > kMaxExpressionDepth) return fail("expression is nested too deeply");
    const Token& t = peek();
    if (t.kind == TokenKind::kIdentifier) {
      // A type name counts as a prefix only when PTR follows; otherwise it falls through to
      // primary(), where WORD is the number 2. The operand is read by operator_expr(), so in BYTE
      // PTR ES:[BX] the type applies to the whole overridden address. With two PTRs in a row the
      // outer one is set last and wins.
      if (auto type = Assembler::type_keyword(t.text); type && peek(1).is("PTR")) {
        pos_ += 2;
        Value v = operator_expr();
        if (v.is_register()) return fail("PTR cannot be applied to a register");
        v.type = *type;
        v.type_from_ptr = true;
        return v;
      }
      if (const UserType* user = peek(1).is("PTR") ? a_.type_named(t.text) : nullptr) {
        pos_ += 2;
        Value v = operator_expr();
        if (v.is_register()) return fail("PTR cannot be applied to a register");
        v.type = type_of_size(user->size);
        v.type_from_ptr = true;
        // A structure is remembered by its index in types_, found by pointer subtraction, so
        // type_named() must return an element of that vector. The other markers of the value are
        // kept as they were.
        v.structure = static_cast<int>(user - a_.types_.data());
        return v;
      }
      if (t.is("OFFSET")) {
        ++pos_;
        Value v = operator_expr();
        if (v.undefined) return v;
        if (v.is_register() || v.has_registers() || v.segment_value)
          return fail("OFFSET needs a label, variable or constant");
        // What remains is the ref and the number, a plain address that can be used as an
        // immediate. Memory, type and override are dropped because they describe access to the
        // variable and not its offset.
        v.memory = false;
        v.type = DataType::kNone;
        v.type_from_ptr = false;
        v.segment_override = -1;
        return v;
      }
      if (t.is("SEG")) {
        ++pos_;
        Value v = operator_expr();
        if (v.undefined) return v;
        if (!v.ref) return fail("SEG needs a relocatable operand");
        // Starts from a fresh value so that the offset, type and registers of the operand do not
        // leak into the segment value. Its number stays 0.
        Value s;
        s.ref = v.ref;
        s.frame = v.frame;
        s.segment_value = true;
        return s;
      }
      if (t.is("TYPE") || t.is("LENGTH") || t.is("SIZE")) {
        std::string op = t.text;
        ++pos_;
        Value v = operator_expr();
        // A structure's own size goes before that of its data type, which is 0 when the structure
        // size matches no data type. For ten words LENGTH is 10 and SIZE is 10 * 2, which is 20.
        const UserType* user = a_.user_type(v);
        const std::int64_t unit = user ? user->size : type_size(v.type);
        if (op == "TYPE") {
          if (v.is_register())
            return number(v.reg.kind == RegisterKind::kByte ? 1 : 2);
          return number(user ? unit : type_value(v.type));
        }
        if (op == "LENGTH") return number(v.length);
        return number(static_cast<std::int64_t>(v.length) * unit);
      }
      if (t.is("MASK") || t.is("WIDTH")) {
        const Token& name = peek(1);
        ++pos_;
        if (name.kind != TokenKind::kIdentifier)
          return fail_at(name.column, t.text + " needs a record or record field name");
        ++pos_;
        if (auto n = a_.record_operator(t.text, name.text)) return number(*n);
        if (a_.pass_ == 1) {  // the record may be defined further down
          Value v;
          v.undefined = true;
          return v;
        }
        return fail_at(name.column, name.spelling + " is not a record or record field");
      }
      if (t.is("SHORT")) {
        ++pos_;
        Value v = operator_expr();
        // Only a mark on the value. add() and subtract() carry it over from either side, so SHORT
        // may stand before a label that is part of a sum.
        v.is_short = true;
        return v;
      }
      if (t.is("THIS")) {
        ++pos_;
        auto type = Assembler::type_keyword(peek().text);
        if (!type) return fail("THIS needs a type");
        ++pos_;
        Value v = a_.here(*type);
        v.memory = true;
        return v;
      }
    }
    return override_expr();
  }

  // Reads a left side and, only if a colon follows, a right one. The right side goes back to
  // operator_expr(), so ES:BYTE PTR [BX] is accepted as well as BYTE PTR ES:[BX].
  Value override_expr() {
    Value left = postfix();
    if (!peek().is(':')) return left;
    int at = peek().column;
    ++pos_;
    Value right = operator_expr();
    op_column_ = at;
    // A segment register is stored as its number in segment_override, ES being 0 and DS 3, with -1
    // for no override. A segment or group name is stored in frame and leaves segment_override
    // alone. An undefined left side passes silently and the right side is kept without either.
    if (left.reg.kind == RegisterKind::kSegment) {
      right.segment_override = left.reg.code;
    } else if (left.segment_value && left.ref &&
               (left.ref.kind == RefKind::kSegment || left.ref.kind == RefKind::kGroup) &&
               left.number == 0) {
      right.frame = left.ref;
    } else if (!left.undefined) {
      return fail("':' must follow a segment register, segment or group");
    }
    if (right.is_register()) return fail("a register cannot take a segment override");
    // An override makes even a bare number a memory operand: ES:5 means the byte or word at offset
    // 5, not the constant 5.
    right.memory = true;
    return right;
  }

  Value postfix() {
    Value v = primary();
    for (;;) {
      // Adjoining brackets are summed, so TABLE[BX][SI] equals TABLE[BX+SI]. The dot of a field
      // can come as its own token or joined to the name in one identifier token, and both forms go
      // to field().
      if (peek().is('[')) v = add(v, bracket());
      else if (peek().is('.') || (peek().kind == TokenKind::kIdentifier && peek().text.size() > 1 &&
                                  peek().text[0] == '.'))
        v = field(v);
      else return v;
    }
  }

  // x.field, [BX].field: the field's offset added, the field's type taken.
  Value field(const Value& v) {
    const Token& t = peek();
    int column = t.column;
    ++pos_;
    if (t.is('.') && peek().kind != TokenKind::kIdentifier) return fail_at(column, "a field name must follow '.'");
    std::string name = t.is('.') ? peek().text : t.text.substr(1);
    if (t.is('.')) ++pos_;
    const TypeField* f = a_.field_named(name, false);
    if (!f) return fail_at(column, "'" + name + "' is not a structure field");
    Value offset = number(f->offset);
    op_column_ = column;
    Value r = add(v, offset);
    // The field's type and length replace those of the base, even ones given by PTR, and structure
    // is cleared because the result is no longer the whole structure. With a field at offset 4,
    // [BX+2].field has number 6 and base BX.
    r.type = f->type;
    r.type_from_ptr = false;
    r.length = f->length;
    r.structure = -1;
    // A relocatable base or one with registers becomes memory. A plain number stays as it was, so
    // a constant plus a field is still a constant.
    r.memory = r.memory || r.ref || r.has_registers();
    return r;
  }

  Value bracket() {
    ++pos_;  // '['
    // While this count is above zero, register_operand() turns BX, BP, SI and DI into parts of an
    // address. It is raised before the inner expression is read and lowered right after, also when
    // that expression failed.
    ++in_brackets_;
    Value v = expression();
    --in_brackets_;
    if (!peek().is(']')) return fail("']' expected");
    ++pos_;
    if (v.is_register()) return fail("register " + describe(v.reg) + " cannot address memory");
    // Even a constant in brackets is a memory operand: [5] is the contents of offset 5.
    v.memory = true;
    return v;
  }

  static std::string describe(const Register& r) {
    static constexpr std::string_view kByte[] = {"AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH"};
    static constexpr std::string_view kWord[] = {"AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI"};
    static constexpr std::string_view kSeg[] = {"ES", "CS", "SS", "DS"};
    switch (r.kind) {
      case RegisterKind::kByte: return std::string(kByte[r.code & 7]);
      case RegisterKind::kWord: return std::string(kWord[r.code & 7]);
      case RegisterKind::kSegment: return std::string(kSeg[r.code & 3]);
      default: return "ST";
    }
  }

  Value primary() {
    Depth depth(a_);
    if (a_.expression_depth_ > kMaxExpressionDepth) return fail("expression is nested too deeply");
    const Token& t = peek();
    switch (t.kind) {
      case TokenKind::kNumber:
        ++pos_;
        if (t.number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
          return fail("number too large");
        return number(static_cast<std::int64_t>(t.number));
      case TokenKind::kString: {
        ++pos_;
        if (t.text.empty() || t.text.size() > 4)
          return fail("a character constant holds one to four characters");
        // Characters go in from the left, the first ending in the highest byte: 'AB' is 65 * 256 +
        // 66, which is 16706. Reading them as unsigned char keeps codes above 127 from counting as
        // negative.
        std::int64_t n = 0;
        for (unsigned char c : t.text) n = n * 256 + c;
        return number(n);
      }
      case TokenKind::kReal: ++pos_; return fail("a real number is allowed only in DD, DQ and DT");
      case TokenKind::kPunct:
        if (t.is('(')) {
          ++pos_;
          Value v = expression();
          if (!peek().is(')')) return fail("')' expected");
          ++pos_;
          return v;
        }
        if (t.is('[')) return bracket();
        return fail(at_end() ? "operand expected" : "unexpected '" + t.text + "'");
      // The end token is not stepped over, so pos_ still points at it when evaluate() looks at
      // what follows.
      case TokenKind::kEnd: return fail("operand expected");
      case TokenKind::kIdentifier: break;
    }
    ++pos_;
    if (t.text == "$") return a_.here();
    if (t.text == "?") return fail_at(t.column, "'?' is allowed only in data definitions");
    // Registers and type names are tested before symbols, so a symbol of the same name cannot be
    // reached from an expression.
    if (auto reg = Assembler::register_named(t.text)) return register_operand(*reg, t.column);
    if (auto type = Assembler::type_keyword(t.text)) return number(type_value(*type));
    // A symbol whose name was found to be no reserved word is not tested again.
    Symbol* known = a_.find_symbol(t.text);
    // The checks against operators, instructions and prefixes run until they pass once for a
    // symbol, after which plain_name skips them. A name not yet in the table is checked each time.
    if (!known || !known->plain_name) {
      if (is_operator_word(t.text) || !forms_of(t.text).empty() || prefix_byte(t.text) >= 0)
        return fail_at(t.column, "unexpected '" + t.spelling + "'");
      if (known) known->plain_name = true;
    }
    if (t.text == "@F" || t.text == "@B") {
      // anonymous_labels_ counts the @@: labels met so far. After two of them @B means label 2 and
      // @F label 3. In the first pass label 3 may still be to come, so it is undefined without an
      // error; in a later pass its absence is final.
      int n = a_.anonymous_labels_ + (t.text == "@F" ? 1 : 0);
      if (n == 0) return fail_at(t.column, "@B before any @@: label");
      Symbol& s = a_.symbol(Assembler::anonymous_label(n));
      if (s.kind == SymbolKind::kUndefined) {
        if (a_.pass_ > 1) return fail_at(t.column, "@F after the last @@: label");
        Value v;
        v.undefined = true;
        return v;
      }
      return s.value;
    }
    // Arguments of the innermost open procedure are looked up before the general symbols, so they
    // hide a symbol of the same name.
    if (!a_.procedures_.empty()) {
      const auto& arguments = a_.procedures_.back().arguments;
      if (auto it = arguments.find(t.text); it != arguments.end()) return it->second;
    }
    Symbol& s = known ? *known : a_.symbol(t);
    if (s.kind == SymbolKind::kUndefined) {
      // In the first pass the symbol may be defined further down, so the operand is only marked
      // undefined. From the second pass on that is an error.
      if (a_.pass_ > 1) {
        // The run-time's entries all start with FRT; a routine reaches them by EXTRN.
        std::string hint = t.text.starts_with("FRT") ? ": a run-time entry is declared with EXTRN " + t.spelling + ":FAR" : "";
        a_.error_at(t.column, "undefined symbol " + t.spelling + hint);
      }
      Value v;
      v.undefined = true;
      return v;
    }
    return s.value;
  }

  Value register_operand(Register reg, int column) {
    // The parenthesis is read only after ST, and ST alone stays number 0. For ST(3) the opening
    // parenthesis, the 3 and the closing one are consumed and the code becomes 3.
    if (reg.kind == RegisterKind::kStack && peek().is('(')) {
      ++pos_;
      const Token& n = peek();
      if (n.kind != TokenKind::kNumber || n.number > 7 || !peek(1).is(')'))
        return fail("ST(i) needs a register number 0 to 7");
      reg.code = static_cast<int>(n.number);
      pos_ += 2;
    }
    Value v;
    // Inside brackets a register becomes a base or index and not a register operand, so add() can
    // combine [BX+SI] into one value. Segment and byte registers are refused there, which is why
    // an override is written in front of the bracket, as in ES:[BX].
    if (in_brackets_ > 0 && reg.kind == RegisterKind::kWord) {
      if (reg.code == kRegBx || reg.code == kRegBp) v.base = reg.code;
      else if (reg.code == kRegSi || reg.code == kRegDi) v.index = reg.code;
      else return fail_at(column, "only BX, BP, SI and DI can address memory");
      v.memory = true;
      return v;
    }
    if (in_brackets_ > 0) return fail_at(column, "only BX, BP, SI and DI can address memory");
    v.reg = reg;
    return v;
  }

  Value add(const Value& a, const Value& b) {
    if (a.is_register() || b.is_register()) {
      if (a.undefined || b.undefined) return undefined_like(a, b);
      return fail_at(op_column_, "a register cannot be part of an expression outside brackets");
    }
    if (a.undefined || b.undefined) {
      // The registers, override and SHORT mark survive although the number is unknown, so a
      // forward reference such as LATER[BX] still shows in the first pass that BX is used.
      Value v = undefined_like(a, b);
      v.base = a.base >= 0 ? a.base : b.base;
      v.index = a.index >= 0 ? a.index : b.index;
      v.segment_override = a.segment_override >= 0 ? a.segment_override : b.segment_override;
      v.is_short = a.is_short || b.is_short;
      return v;
    }
    if (a.ref && b.ref) return fail_at(op_column_, "two relocatable values cannot be added");
    if (a.segment_value || b.segment_value) return fail_at(op_column_, "a segment value cannot be added to");
    if (a.base >= 0 && b.base >= 0) return fail_at(op_column_, "only one base register (BX or BP) is allowed");
    if (a.index >= 0 && b.index >= 0) return fail_at(op_column_, "only one index register (SI or DI) is allowed");
    // The relocatable side, if there is one, is the starting copy, so its ref, type and structure
    // win; otherwise the right side is. The other side only fills gaps: type with its length,
    // override and frame. TABLE[BX+2] has the ref of TABLE, its offset plus 2, base BX and the
    // type of TABLE.
    Value v = a.ref ? a : b;
    const Value& other = a.ref ? b : a;
    v.number = a.number + b.number;
    v.memory = a.memory || b.memory;
    v.base = a.base >= 0 ? a.base : b.base;
    v.index = a.index >= 0 ? a.index : b.index;
    if (v.type == DataType::kNone) {
      v.type = other.type;
      v.type_from_ptr = other.type_from_ptr;
      v.length = other.length;
    }
    if (v.segment_override < 0) v.segment_override = other.segment_override;
    if (!v.frame) v.frame = other.frame;
    v.is_short = a.is_short || b.is_short;
    return v;
  }

  Value subtract(const Value& a, const Value& b) {
    if (a.is_register() || b.is_register()) {
      if (a.undefined || b.undefined) return undefined_like(a, b);
      return fail_at(op_column_, "a register cannot be part of an expression outside brackets");
    }
    if (b.has_registers()) return fail_at(op_column_, "a register cannot be subtracted");
    if (a.undefined || b.undefined) {
      Value v = undefined_like(a, b);
      v.base = a.base;
      v.index = a.index;
      return v;
    }
    if (a.segment_value || b.segment_value) return fail_at(op_column_, "a segment value cannot be subtracted");
    if (b.ref) {
      // Subtracting a label works only from a value with the same ref, as the unknown start of the
      // segment cancels out. A plain number minus a label fails here too.
      if (a.ref != b.ref)
        return fail_at(op_column_, "the difference of values in different segments is not a constant");
      // The distance between two places in one segment: a plain number.
      Value v = number(a.number - b.number);
      // The registers of the left side are kept, so [BX+FINISH-START] with the labels at 10 and 4
      // becomes [BX+6]. Without registers the result is a constant and not memory.
      v.base = a.base;
      v.index = a.index;
      v.memory = a.has_registers();
      return v;
    }
    // Here the right side is a plain number, so the left keeps its ref, type and registers, and
    // only its number moves.
    Value v = a;
    v.number = a.number - b.number;
    v.is_short = a.is_short || b.is_short;
    return v;
  }

  Assembler& a_;
  const std::vector<Token>& t_;
  std::size_t pos_;
  int in_brackets_ = 0;
  int op_column_ = -1;  // where the operator being applied stands
};

// Reads one operand starting at pos and leaves pos on the comma or end token after it. If
// something else follows, it reports that and skips ahead to the next comma or the end, so the
// caller can carry on with the next operand. The scan relies on the closing kEnd token.
Value Assembler::evaluate(const std::vector<Token>& tokens, std::size_t& pos) {
  ExpressionParser parser(*this, tokens, pos);
  Value v = parser.expression();
  pos = parser.pos();
  if (!(tokens[pos].kind == TokenKind::kEnd || tokens[pos].is(','))) {
    error("unexpected '" + tokens[pos].spelling + "'");
    v.undefined = true;
    while (tokens[pos].kind != TokenKind::kEnd && !tokens[pos].is(',')) ++pos;
  }
  return v;
}

// Like evaluate(), but does not object to what follows the expression: pos is left on the first
// unread token, and the caller must decide whether that token is acceptable.
Value Assembler::evaluate_part(const std::vector<Token>& tokens, std::size_t& pos) {
  ExpressionParser parser(*this, tokens, pos);
  Value v = parser.expression();
  pos = parser.pos();
  return v;
}

}  // namespace toolchain::asm86
