// Structure and record types: STRUC ... ENDS, RECORD, their instances, and .RADIX.
//
// A structure's fields are laid out in a hidden segment of their own by the same data
// definitions that lay out variables; a field's name is a constant, its offset, with the
// field's type. An instance assembles each field's default, or the value written in its
// place between < and >.
//
// A record packs fields of given widths into a byte or a word, the first field in the
// highest bits; a field's name is its shift count, MASK and WIDTH give the rest.
#include <algorithm>

#include "toolchain/asm86/assembler.h"

namespace toolchain::asm86 {

namespace {

// Handles the source lines that define structure and record types and the lines that place
// instances of them. Assembler::type_directive looks at the first two tokens of a line and hands
// it to a short-lived TypeRunner, whose results go into the Assembler's tables. From
// open_structure to close_structure a hidden segment sits on the segment stack and define_field
// appends to the type at open_structure_, so the three must run in that order. An instance passes
// through items, item and values to structure_value or record_value, which emit into the current
// segment. A type is referred to by its index in types_, carried in Value::structure.
constexpr int kMaxInstanceDepth = 32;
// Bounds one field's width as well as the sum of all widths, since record_value has two bytes to
// emit.
constexpr int kMaxRecordWidth = 16;

bool is_data_word(const Token& t) {
  return t.is("DB") || t.is("DW") || t.is("DD") || t.is("DQ") || t.is("DT");
}

// The callers pass widths of 1 to 16, far from the sign bit: low_bits(3) is 8 - 1 = 7 and
// low_bits(16) is 0xFFFF.
std::int64_t low_bits(int width) { return (std::int64_t{1} << width) - 1; }

// One value of an instance: the tokens between two commas, ending in kEnd.
using Tokens = std::vector<Token>;

}  // namespace

// Serves a single source line: it reads the tokens from `pos` on and keeps no result of its own,
// so a new one is made for each directive.
class TypeRunner : TokenCursor {
 public:
  TypeRunner(Assembler& a, const std::vector<Token>& t, std::size_t pos) : TokenCursor(t, pos), a_(a) {}

  // name STRUC
  void open_structure(const Token& name) {
    // There is one hidden segment and one open_structure_ index, so a nested STRUC would wipe the
    // layout of the outer one.
    if (a_.in_structure()) {
      a_.error("a structure cannot be defined inside another");
      return;
    }
    if (!done()) return;
    // Made on the first STRUC and reused by later ones. It is remembered by index because a
    // push_back on segments_ may move the elements.
    if (a_.structure_segment_ < 0) {
      Segment hidden;
      hidden.hidden = true;
      a_.segments_.push_back(std::move(hidden));
      a_.structure_segment_ = static_cast<int>(a_.segments_.size() - 1);
    }
    Segment& s = a_.segments_[static_cast<std::size_t>(a_.structure_segment_)];
    s.def.name = name.spelling;  // an unclosed structure is reported by this name
    // Starting again at 0 makes a field's location its offset. What the previous structure left in
    // the segment has to go too, above all an overflow flag that would still be set.
    s.location = s.length = 0;
    s.bytes.clear();
    s.runs.clear();
    s.fixups.clear();
    s.overflowed = false;
    a_.segment_stack_.push_back(a_.structure_segment_);
    UserType type;
    type.name = name.spelling;
    // The entry is added before its fields are known because define_field appends to it through
    // open_structure_. The name becomes a type symbol only in close_structure, once the size is
    // final.
    a_.types_.push_back(std::move(type));
    a_.open_structure_ = static_cast<int>(a_.types_.size() - 1);
  }

  // name ENDS, closing the structure being defined
  void close_structure(const Token& name) {
    const int index = a_.open_structure_;
    UserType& type = a_.types_[static_cast<std::size_t>(index)];
    // type.name keeps the spelling of the source, hence the upper-casing. On a mismatch nothing is
    // popped and the structure stays open.
    if (upper(type.name) != name.text) {
      a_.error(name.spelling + " ENDS does not match the open structure " + type.name);
      return;
    }
    const Segment& s = a_.segments_[static_cast<std::size_t>(a_.structure_segment_)];
    type.size = s.length;
    // A field's size is the gap to the next offset, or to the end for the last field. Offsets 0, 2
    // and 3 in a structure of 7 bytes give sizes 2, 1 and 4.
    for (std::size_t i = 0; i < type.fields.size(); ++i) {
      std::uint32_t end = i + 1 < type.fields.size() ? type.fields[i + 1].offset : type.size;
      type.fields[i].size = end - type.fields[i].offset;
    }
    a_.segment_stack_.pop_back();
    a_.open_structure_ = -1;
    define_type(name, index);
    done();
  }

  // name RECORD field:width [= default], ...
  void record(const Token& name) {
    // Built in a local and moved into types_ after the checks, so a rejected RECORD leaves no
    // half-made type. The name tokens are kept aside because a shift count depends on the total
    // width, known only after the last field.
    UserType type;
    type.name = name.spelling;
    type.record = true;
    std::vector<const Token*> names;
    while (!at_end()) {
      const Token& field = peek();
      if (field.kind != TokenKind::kIdentifier || !peek(1).is(':')) {
        a_.error_at(field.column, "RECORD expects field:width");
        return;
      }
      pos_ += 2;
      int width_column = peek().column;
      Value width = a_.evaluate_part(t_, pos_);
      TypeField f;
      f.name = field.text;
      // A width not known yet (a name defined further down) counts as 1 in the first pass.
      const bool later = width.undefined && a_.pass_ == 1;
      if (!later && (width.undefined || !width.is_constant() || width.number < 1 || width.number > kMaxRecordWidth)) {
        a_.error_at(width_column, "the width of field " + field.spelling + " must be 1 to 16 bits");
        return;
      }
      f.width = later ? 1 : static_cast<int>(width.number);
      if (peek().is('=')) {
        ++pos_;
        int column = peek().column;
        Value v = a_.evaluate_part(t_, pos_);
        if (!v.undefined && !v.is_constant()) {
          a_.error_at(column, "the default of a record field is a constant");
          return;
        }
        f.default_value = v.number;
        if (!fits(v.number, f.width)) {
          a_.error_at(column, "value " + std::to_string(v.number) + " does not fit in the " +
                                  std::to_string(f.width) + " bits of field " + field.spelling);
          return;
        }
      }
      type.width += f.width;
      type.fields.push_back(std::move(f));
      names.push_back(&field);
      if (peek().is(',')) ++pos_;
      else if (!at_end()) {
        a_.error_at(peek().column, "unexpected '" + peek().spelling + "'");
        return;
      }
    }
    if (type.fields.empty()) {
      a_.error("RECORD needs at least one field");
      return;
    }
    if (type.width > kMaxRecordWidth) {
      a_.error("record " + name.spelling + " is " + std::to_string(type.width) +
               " bits wide: a record holds at most 16");
      return;
    }
    // Fields are placed from the top down. Widths 3, 4 and 1 add up to 8, so the shifts are 5, 1
    // and 0. Each shift serves twice: as the offset record_value packs with and as the value of
    // the field's name.
    int shift = type.width;
    for (std::size_t i = 0; i < type.fields.size(); ++i) {
      shift -= type.fields[i].width;
      type.fields[i].offset = static_cast<std::uint32_t>(shift);
      Value v;
      v.number = shift;
      a_.define(a_.symbol(*names[i]), SymbolKind::kEquate, v);
    }
    // A record of 8 bits takes one byte, one of 9 bits two. record_value emits exactly this many
    // bytes.
    type.size = type.width <= 8 ? 1 : 2;
    a_.types_.push_back(std::move(type));
    define_type(name, static_cast<int>(a_.types_.size() - 1));
  }

  // [name] TYPE item, ... where item := <values> | count DUP (item, ...)
  void instance(const Token* name, const UserType& type, int index) {
    if (a_.in_structure()) {
      a_.error("a structure cannot hold an instance of another");
      return;
    }
    if (!a_.require_segment()) return;
    // Taken before anything is emitted, since the label belongs to the first byte. The label
    // itself is defined last because its length comes from the first DUP count, which items finds.
    std::uint32_t start = location();
    int length = 1;
    if (at_end()) a_.error_at(peek().column, "'<' expected: an instance is written " + type.name + " <values>");
    else items(type, 0, &length);
    if (!at_end()) a_.error_at(peek().column, "unexpected '" + peek().spelling + "'");
    if (name) a_.define_label_at(*name, type_of_size(type.size), length, start, index);
  }

  // .RADIX n: the radix of numbers without a suffix, n written in decimal.
  void radix() {
    const Token& n = peek();
    int value = 0;
    // Works on the spelling, so the radix now in force plays no part. A character that is no digit
    // sets the value to 100, where the `value < 100` test holds it and the range check refuses it:
    // 12H goes 1, 12, 100.
    for (char c : n.spelling) value = c >= '0' && c <= '9' && value < 100 ? value * 10 + (c - '0') : 100;
    if (n.kind != TokenKind::kNumber || value < 2 || value > 16) {
      a_.error_at(n.column, ".RADIX needs a decimal number 2 to 16");
      return;
    }
    ++pos_;
    if (done()) a_.radix_ = value;
  }

 private:
  // Reports what is left on the line and returns false, so a caller can make its effect depend on
  // a clean end, as radix does.
  bool done() {
    if (at_end()) return true;
    a_.error_at(peek().column, "unexpected '" + peek().spelling + "'");
    return false;
  }
  std::uint32_t location() const {
    return a_.segments_[static_cast<std::size_t>(a_.current_segment())].location;
  }
  bool overflowed() const {
    return a_.segments_[static_cast<std::size_t>(a_.current_segment())].overflowed;
  }
  // Fits in `width` bits, as an unsigned field or a negative value that sign-extends.
  static bool fits(std::int64_t n, int width) {
    // Accepts both readings of the bits: for width 3 the range is -4 to 7, as 1 << 2 is 4 and
    // low_bits(3) is 7.
    return n >= -(std::int64_t{1} << (width - 1)) && n <= low_bits(width);
  }

  // Needs the final size in types_, because that is the value the name gets. `structure` holds the
  // index by which type_named and user_type find the entry again. After a reserved word the entry
  // stays in types_ without a symbol.
  void define_type(const Token& name, int index) {
    if (Assembler::register_named(name.text) || Assembler::type_keyword(name.text) ||
        !forms_of(name.text).empty()) {
      a_.error("'" + name.spelling + "' is a reserved word");
      return;
    }
    Value v;
    v.number = a_.types_[static_cast<std::size_t>(index)].size;
    v.structure = index;
    a_.define(a_.symbol(name), SymbolKind::kType, v);
  }

  // `first_length` reaches the first item alone and is then cleared, and nested DUPs get null. So
  // 2 DUP (3 DUP (<>)) has a length of 2, and a line that begins with < keeps the caller's 1.
  void items(const UserType& type, int depth, int* first_length) {
    for (;;) {
      item(type, depth, first_length);
      first_length = nullptr;
      if (overflowed() || !peek().is(',')) return;
      ++pos_;
    }
  }

  void item(const UserType& type, int depth, int* first_length) {
    if (peek().is('<')) {
      values(type);
      return;
    }
    int column = peek().column;
    Value count = a_.evaluate_part(t_, pos_);
    if (!peek().is("DUP") || !peek(1).is('(')) {
      a_.error_at(column, "'<' expected: an instance is written " + type.name + " <values>");
      // Goes to the last token, so that items sees no comma and returns instead of reading on in
      // the middle of a bad item.
      pos_ = t_.size() - 1;
      return;
    }
    // items and item call each other once per nested DUP; the limit bounds that recursion and with
    // it the stack.
    if (depth >= kMaxInstanceDepth) {
      a_.error("DUP is nested too deeply");
      pos_ = t_.size() - 1;
      return;
    }
    pos_ += 2;
    // Stays 0 for a count that is undefined or refused. The body is then not assembled, but
    // skip_to_close still moves past it.
    std::int64_t n = 0;
    if (!count.undefined) {
      if (!count.is_constant() || count.number < 0) a_.error_at(column, "DUP needs a count that is a constant");
      else n = count.number;
    }
    if (first_length) *first_length = static_cast<int>(std::min<std::int64_t>(n, 0xFFFF));
    const std::size_t body = pos_;
    // Each round sets pos_ back and assembles the same tokens again. The overflow test ends a
    // count far larger than the segment can take.
    for (std::int64_t i = 0; i < n && !overflowed(); ++i) {
      pos_ = body;
      std::uint32_t before = location();
      items(type, depth + 1, nullptr);
      if (location() == before) break;  // an error inside, or nothing to repeat
    }
    // Needed whatever the loop did: with a count of 0 the body was not read, and after an error
    // pos_ is at the end of the line. So the search starts from `body` again.
    skip_to_close(body);
  }

  // Moves past the ')' that closes the DUP whose body starts at `body`.
  void skip_to_close(std::size_t body) {
    pos_ = body;
    // Starts at 1 for the DUP's own parenthesis, which lies before `body`. Inner pairs raise and
    // lower the depth, and the one that brings it to 0 is the match.
    for (int depth = 1; !at_end(); ++pos_) {
      if (peek().is('(')) ++depth;
      if (peek().is(')') && --depth == 0) {
        ++pos_;
        return;
      }
    }
    a_.error("')' expected");
  }

  // < value, value, ... >: one instance, a value left out taking the field's default.
  void values(const UserType& type) {
    int column = peek().column;
    ++pos_;
    // Starts with one empty list, and each comma adds another: <1,,3> gives three lists with the
    // middle one empty. <> leaves a single empty list, which is dropped below so that it counts as
    // no values.
    std::vector<Tokens> given(1);
    while (!peek().is('>')) {
      if (at_end()) {
        a_.error_at(column, "'>' expected: the values of an instance end with >");
        return;
      }
      if (peek().is(',')) given.emplace_back();
      else given.back().push_back(peek());
      ++pos_;
    }
    ++pos_;
    if (given.size() == 1 && given[0].empty()) given.clear();  // <>
    for (Tokens& v : given) {
      // Gives each value an end of its own, so it can be evaluated like a whole line, and an error
      // there points just past its last token. A value left out therefore has size 1, which
      // structure_value and record_value test for.
      Token end;
      end.column = v.empty() ? column : v.back().column + static_cast<int>(v.back().spelling.size());
      v.push_back(end);
    }
    if (given.size() > type.fields.size()) {
      a_.error_at(column, std::to_string(given.size()) + " values for " + type.name + ", which has " +
                              std::to_string(type.fields.size()) + " field" +
                              (type.fields.size() == 1 ? "" : "s"));
      return;
    }
    if (type.record) record_value(type, given);
    else structure_value(type, given);
  }

  void structure_value(const UserType& type, const std::vector<Tokens>& given) {
    for (std::size_t i = 0; i < type.fields.size(); ++i) {
      const TypeField& f = type.fields[i];
      std::size_t p = 0;
      if (i >= given.size() || given[i].size() == 1) {
        a_.data_items(f.initialiser, p, f.type);
        continue;
      }
      std::string field = f.name.empty() ? "field " + std::to_string(i + 1) : "field " + f.name;
      // After the message the default is assembled all the same, which keeps the fields that
      // follow at their offsets.
      if (!f.overridable) {
        a_.error_at(given[i][0].column, field + " of " + type.name + " has more than one value and cannot be given another");
        a_.data_items(f.initialiser, p, f.type);
        continue;
      }
      // The bytes a value takes are measured as a difference of locations. A string of 2
      // characters in a field of 5 bytes gives written = 2 and then three blanks.
      std::uint32_t before = location();
      a_.data_items(given[i], p, f.type);
      std::uint32_t written = location() - before;
      if (written > f.size) {
        a_.error_at(given[i][0].column, "the value of " + field + " is longer than its " +
                                            std::to_string(f.size) + " byte" + (f.size == 1 ? "" : "s"));
      }
      // A shorter string is padded with blanks to the field's size.
      for (; written < f.size && !overflowed(); ++written) a_.emit_byte(' ');
    }
  }

  void record_value(const UserType& type, const std::vector<Tokens>& given) {
    std::int64_t packed = 0;
    for (std::size_t i = 0; i < type.fields.size(); ++i) {
      const TypeField& f = type.fields[i];
      // The default also stands when the given value is undefined or not a constant, so the record
      // keeps its size after an error.
      std::int64_t n = f.default_value;
      if (i < given.size() && given[i].size() > 1) {
        std::size_t p = 0;
        Value v = a_.evaluate(given[i], p);
        if (!v.undefined && !v.is_constant()) {
          a_.error_at(given[i][0].column, "the value of a record field is a constant");
        } else if (!v.undefined) {
          n = v.number;
          if (!fits(n, f.width))
            a_.error_at(given[i][0].column, "value " + std::to_string(n) + " does not fit in the " +
                                                std::to_string(f.width) + " bits of field " + f.name);
        }
      }
      // With shifts 5, 1 and 0 the values <2,5,1> give 64 + 10 + 1 = 75. The mask cuts a negative
      // value to its field, -1 in 3 bits becoming 7, and keeps a value that is too large out of
      // the neighbouring fields.
      packed |= (n & low_bits(f.width)) << f.offset;
    }
    // Low byte first, as the 8086 stores a word. A record of one byte emits just the first
    // element.
    std::uint8_t bytes[2] = {static_cast<std::uint8_t>(packed & 0xFF),
                             static_cast<std::uint8_t>((packed >> 8) & 0xFF)};
    a_.emit(std::span<const std::uint8_t>(bytes, type.size));
  }

  Assembler& a_;
};

// Follows the symbol to its entry and compares the name once more, so an index that leads to some
// other type counts as no type.
const UserType* Assembler::type_named(std::string_view upper_name) {
  const Symbol* s = find_symbol(upper_name);
  if (!s || s->kind != SymbolKind::kType) return nullptr;
  const UserType* type = user_type(s->value);
  return type && upper(type->name) == upper_name ? type : nullptr;
}

// Null for the -1 of a value without a structure and for an index past the table. The pointer is
// good until types_ next grows.
const UserType* Assembler::user_type(const Value& v) const {
  if (v.structure < 0 || static_cast<std::size_t>(v.structure) >= types_.size()) return nullptr;
  return &types_[static_cast<std::size_t>(v.structure)];
}

// The first match in order of definition wins when two types share a field name. The result points
// into types_ and must not be kept across a new definition.
const TypeField* Assembler::field_named(std::string_view upper_name, bool record) const {
  for (const UserType& type : types_) {
    if (type.record != record) continue;
    for (const TypeField& f : type.fields)
      if (f.name == upper_name) return &f;
  }
  return nullptr;
}

// Record names are tried before field names. With widths 3, 4 and 1, MASK of the middle field is
// 15 << 1 = 30 and its WIDTH 4, while MASK of the whole record is 255.
std::optional<std::int64_t> Assembler::record_operator(std::string_view op, std::string_view upper_name) {
  const bool mask = op == "MASK";
  for (const UserType& type : types_) {
    if (!type.record) continue;
    if (upper(type.name) == upper_name) return mask ? low_bits(type.width) : type.width;
  }
  if (const TypeField* f = field_named(upper_name, true))
    return mask ? low_bits(f->width) << f->offset : f->width;
  return std::nullopt;
}

// Needs an open structure, because open_structure_ is used as an index here. The initialiser's
// tokens are copied, since structure_value assembles them again for each instance that keeps the
// default.
void Assembler::define_field(const Token* name, DataType type, int length, std::uint32_t offset,
                             std::span<const Token> initialiser) {
  TypeField f;
  f.offset = offset;
  f.type = type;
  f.length = length;
  f.initialiser.assign(initialiser.begin(), initialiser.end());
  // One value, not a list or a DUP, may be replaced by an instance's own.
  int depth = 0;
  // DW 5 can be replaced by an instance; DB 1,2 and DB 4 DUP (0) cannot. A comma inside
  // parentheses does not make a list.
  f.overridable = true;
  for (const Token& t : initialiser) {
    if (t.is('(')) ++depth;
    if (t.is(')')) --depth;
    if ((t.is(',') && depth == 0) || t.is("DUP")) f.overridable = false;
  }
  if (name) {
    if (register_named(name->text) || type_keyword(name->text) || !forms_of(name->text).empty()) {
      error("'" + name->spelling + "' is a reserved word");
      return;
    }
    f.name = name->text;
    Value v;
    v.number = offset;
    v.type = type;
    v.length = length;
    define(symbol(*name), SymbolKind::kEquate, v);
  }
  types_[static_cast<std::size_t>(open_structure_)].fields.push_back(std::move(f));
}

// True means the line has been dealt with, errors included; false leaves it to the caller. It
// reads tokens[pos + 1], so a token must follow the one at `pos`.
bool Assembler::type_directive(const std::vector<Token>& tokens, std::size_t pos) {
  const Token& first = tokens[pos];
  const Token& second = tokens[pos + 1];
  // Gives the index of the type a token names, or -1. The distance from types_.data() is that
  // index because type_named returns a pointer into the vector.
  auto type_of = [&](const Token& t) -> int {
    if (types_.empty() || t.kind != TokenKind::kIdentifier) return -1;
    const UserType* type = type_named(t.text);
    return type ? static_cast<int>(type - types_.data()) : -1;
  };
  if (pos == 0 && second.kind == TokenKind::kIdentifier) {
    TypeRunner runner(*this, tokens, 2);
    if (second.is("STRUC")) {
      runner.open_structure(first);
      return true;
    }
    if (second.is("RECORD")) {
      runner.record(first);
      return true;
    }
    // With no structure open, ENDS is not taken here and the line goes on to the tests below.
    if (second.is("ENDS") && in_structure()) {
      runner.close_structure(first);
      return true;
    }
    if (int index = type_of(second); index >= 0) {
      runner.instance(&first, types_[static_cast<std::size_t>(index)], index);
      return true;
    }
  }
  if (first.is(".RADIX")) {
    TypeRunner(*this, tokens, pos + 1).radix();
    return true;
  }
  if (in_structure()) {
    // Data lines and END go back to the caller even inside a structure; anything else that gets
    // this far is refused.
    if (is_data_word(first) || (pos == 0 && is_data_word(second)) || first.is("END")) return false;
    error("a structure holds only data definitions");
    return true;
  }
  if (int index = type_of(first); index >= 0) {
    TypeRunner(*this, tokens, pos + 1).instance(nullptr, types_[static_cast<std::size_t>(index)], index);
    return true;
  }
  return false;
}

}  // namespace toolchain::asm86
