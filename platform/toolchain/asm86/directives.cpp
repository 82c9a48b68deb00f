// Directives: segments and groups, symbols and their scope, data, location control.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "toolchain/asm86/assembler.h"

namespace toolchain::asm86 {

namespace {

// item(), dup() and list() call one another for nested DUPs, so this limit bounds the recursion.
// The outermost DUP runs at depth 0, which means 32 levels are read and the 33rd is refused.
constexpr int kMaxDupDepth = 32;

// What a directive word asks for: carried out (which one), passed over (the printed
// listing and the processor choice, which change nothing in the object) or refused.
enum class DirectiveKind : std::uint8_t { kCarriedOut, kHarmless, kUnsupported };
// kNone is what the harmless and unsupported words carry. run() answers those before its switch,
// so the value matters only for words that are carried out.
enum class Directive : std::uint8_t {
  kNone, kSegment, kEnds, kGroup, kProc, kEndp, kLabel, kEqu, kDb, kDw, kDd, kDq, kDt, kAssume, kPublic,
  kExtrn, kComm, kOrg, kEven, kAlign, kEnd, kName, kComment,
};
struct DirectiveWord {
  DirectiveKind kind = DirectiveKind::kCarriedOut;
  Directive directive = Directive::kNone;
};

// Every word that starts a directive, looked up once per statement: a quick no on
// instruction lines.
const std::unordered_map<std::string_view, DirectiveWord, ShortWordHash>& directive_words() {
  // Built on the first call and shared afterwards. The keys are views of string literals, which
  // last as long as the program, so a word added here must be a literal too.
  static const auto words = [] {
    std::unordered_map<std::string_view, DirectiveWord, ShortWordHash> all;
    using D = Directive;
    for (auto [w, d] : std::initializer_list<std::pair<std::string_view, Directive>>{
             {"SEGMENT", D::kSegment}, {"ENDS", D::kEnds},     {"GROUP", D::kGroup},   {"PROC", D::kProc},
             {"ENDP", D::kEndp},       {"LABEL", D::kLabel},   {"EQU", D::kEqu},       {"DB", D::kDb},
             {"DW", D::kDw},           {"DD", D::kDd},         {"DQ", D::kDq},         {"DT", D::kDt},
             {"ASSUME", D::kAssume},   {"PUBLIC", D::kPublic}, {"EXTRN", D::kExtrn},   {"EXTERN", D::kExtrn},
             {"ORG", D::kOrg},         {"EVEN", D::kEven},     {"ALIGN", D::kAlign},   {"END", D::kEnd},
             {"NAME", D::kName},       {"COMMENT", D::kComment}, {"COMM", D::kComm}})
      all.emplace(w, DirectiveWord{DirectiveKind::kCarriedOut, d});
    // run() accepts these without reading the rest of the line, so whatever follows, such as the
    // free text of TITLE, is not checked.
    for (std::string_view w :
         {"TITLE", "SUBTTL", "PAGE", "%OUT", ".8086", ".8087", ".LIST", ".XLIST", ".LALL", ".SALL",
          ".XALL", ".CREF", ".XCREF", ".LFCOND", ".SFCOND", ".TFCOND"})
      all.emplace(w, DirectiveWord{DirectiveKind::kHarmless});
    // These get an error but still count as directives, so the line is not tried as something else
    // afterwards.
    for (std::string_view w : {"INCLUDELIB", ".ALPHA", ".SEQ", ".186", ".286", ".286C", ".286P",
                               ".386", ".386P", ".287", ".387"})
      all.emplace(w, DirectiveWord{DirectiveKind::kUnsupported});
    return all;
  }();
  return words;
}

bool one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (w == word) return true;
  return false;
}

// The 80-bit extended format: 64-bit significand with its integer bit, 15-bit exponent.
void extended_bytes(long double value, std::uint8_t out[10]) {
  std::memset(out, 0, 10);
  bool negative = std::signbit(value);
  long double magnitude = std::fabs(value);
  std::uint16_t exponent_field = 0;
  std::uint64_t significand = 0;
  // Infinity has the largest exponent field and just the integer bit in its significand. Zero
  // takes neither branch: all its bits stay clear except the sign, so -0.0 keeps its 80h in the
  // last byte.
  if (std::isinf(magnitude)) {
    exponent_field = 0x7FFF;
    significand = 0x8000000000000000ULL;
  } else if (magnitude != 0) {
    int exponent = 0;
    // frexp gives a fraction below 1, so scaling it by 2^64 still fits 64 bits and puts the
    // integer bit on top. The format counts its significand from 1 rather than from one half,
    // hence exponent - 1. For 1.0: fraction 0.5, exponent 1, significand 8000000000000000h and
    // exponent field 3FFFh.
    long double fraction = std::frexp(magnitude, &exponent);  // [0.5, 1)
    significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    exponent_field = static_cast<std::uint16_t>(exponent - 1 + 16383);
  }
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(significand >> (8 * i));
  out[8] = static_cast<std::uint8_t>(exponent_field & 0xFF);
  out[9] = static_cast<std::uint8_t>(((exponent_field >> 8) & 0x7F) | (negative ? 0x80 : 0));
}

// The boundary the linker keeps for a segment's start; an AT segment keeps its place.
std::uint32_t alignment_bytes(omf::Align align) {
  // Used by align() to see whether a requested boundary survives linking. The absolute case
  // returns more than the 256 that ALIGN accepts, so an AT segment does not draw the warning.
  // Paragraph alignment is the default case.
  switch (align) {
    case omf::Align::kByte: return 1;
    case omf::Align::kWord: return 2;
    case omf::Align::kDword: return 4;
    case omf::Align::kPage: return 256;
    case omf::Align::kAbsolute: return 0x10000;
    default: return 16;
  }
}

// Segments, groups, external names and names are numbered by OMF indices of 15 bits.
constexpr std::size_t kMaxObjectIndex = 0x7FFF;

// a * b, or the largest value where that would not fit: sizes compared with a
// segment's limit, never wrapped round to small ones.
std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
  // The test divides instead of multiplying, so it cannot overflow itself, and b is checked first
  // to avoid dividing by zero.
  if (b != 0 && a > UINT64_MAX / b) return UINT64_MAX;
  return a * b;
}

}  // namespace

bool Assembler::is_named_directive(const Token& token) {
  // Tells whether the word is one that may stand after a name. MACRO, STRUC and RECORD are listed
  // although directive_words() does not hold them, so a yes here does not mean that
  // DirectiveRunner can carry the word out.
  return token.kind == TokenKind::kIdentifier &&
         one_of(token.text, {"SEGMENT", "ENDS", "GROUP", "PROC", "ENDP", "LABEL", "EQU", "DB",
                             "DW", "DD", "DQ", "DT", "MACRO", "STRUC", "RECORD"});
}

// Carries out one directive, or reads one list of data items, by moving pos_ along the tokens of a
// statement. The handlers change the Assembler directly and return true once the line counts as a
// directive, even when they reported an error. Data flows from items() through list() and item()
// to value(), constant(), real() or dup(), which emit into the current segment. The runner borrows
// the assembler, the tokens and the name, so it must not outlive the statement.
class DirectiveRunner : TokenCursor {
 public:
  DirectiveRunner(Assembler& a, const std::vector<Token>& t, std::size_t pos, const Token* name)
      : TokenCursor(t, pos), a_(a), name_(name) {}

  // Expects pos_ on the directive word. Apart from '=' and the model directives, pos_ is moved
  // past the word before the switch, so the handlers start at their first operand. False means the
  // statement is not one of these directives, and pos_ is then put back.
  bool run() {
    const Token& d = t_[pos_];
    std::string_view w = d.text;
    if (d.is('=')) return equate(true);
    if (d.kind == TokenKind::kIdentifier && !name_ && a_.model_directive(t_, pos_)) return true;
    if (d.kind != TokenKind::kIdentifier) return false;
    const auto word = directive_words().find(w);
    if (word == directive_words().end()) return false;
    if (word->second.kind == DirectiveKind::kHarmless) return true;
    if (word->second.kind == DirectiveKind::kUnsupported) {
      // Only the processor words get the longer message: .286 is explained by the 8086 target,
      // INCLUDELIB is just not supported.
      const bool later_processor = (w.starts_with(".1") || w.starts_with(".2") || w.starts_with(".3"));
      a_.error(d.spelling + " is not supported" +
               (later_processor ? ": the routines run on an 8086 with an 8087" : ""));
      return true;
    }
    ++pos_;
    switch (word->second.directive) {
      case Directive::kSegment: return named() && segment();
      case Directive::kEnds: return named() && ends();
      case Directive::kGroup: return named() && group();
      case Directive::kProc: return named() && proc();
      case Directive::kEndp: return named() && endp();
      case Directive::kLabel: return named() && label();
      case Directive::kEqu: return equate(false);
      case Directive::kDb: return data(DataType::kByte);
      case Directive::kDw: return data(DataType::kWord);
      case Directive::kDd: return data(DataType::kDword);
      case Directive::kDq: return data(DataType::kQword);
      case Directive::kDt: return data(DataType::kTbyte);
      case Directive::kAssume: return assume();
      case Directive::kPublic: return publics();
      case Directive::kExtrn: return externs();
      case Directive::kComm: return communals();
      case Directive::kOrg: return org();
      case Directive::kEven: return align(2);
      case Directive::kAlign: return align_directive();
      case Directive::kEnd: return end();
      case Directive::kName: return module_name();
      case Directive::kComment:
        a_.error("COMMENT needs a delimiter character");
        return true;
      case Directive::kNone: break;
    }
    --pos_;
    return false;
  }

 private:
  // The usual last step of a handler: tokens left over are an error, but the directive has already
  // taken effect and the line still counts as handled.
  bool done() {
    if (!at_end()) a_.error_at(peek().column, "unexpected '" + peek().spelling + "'");
    return true;
  }
  bool named() {
    if (name_) return true;
    a_.error(t_[pos_ - 1].spelling + " needs a name before it");
    return false;
  }
  // Symbols, groups and segment_stack_ keep segment indices rather than references, so they remain
  // right as segments_ grows. The index is not checked here.
  Segment& segment_at(int index) { return a_.segments_[static_cast<std::size_t>(index)]; }

  // The line that defines the first entry past what an OMF index can number says so
  // (in every pass, since each pass reports its own errors).
  void check_index(int index, const char* table) {
    // Indices here count from 0 while OMF counts from 1, so index 7FFEh is the 32767th entry and
    // still fits; 7FFFh is the first that does not. Testing for equality keeps the further entries
    // from repeating the message.
    if (static_cast<std::size_t>(index) == kMaxObjectIndex) {
      a_.error("more than " + std::to_string(kMaxObjectIndex) + " " + table +
               ": the object module cannot number them");
    }
  }

  // name SEGMENT [align] [combine] ['class']
  bool segment() {
    omf::SegmentDef def;
    def.name = name_->spelling;
    // Remembers whether any attribute was written. A bare SEGMENT line reopens a segment as it is,
    // so its default attributes must not be compared with the ones given earlier.
    bool given = false;
    while (!at_end()) {
      const Token& t = peek();
      ++pos_;
      given = true;
      if (t.kind == TokenKind::kString) {
        def.class_name = t.text;
      } else if (t.is("BYTE") || t.is("WORD") || t.is("PARA") || t.is("PAGE")) {
        def.align = t.is("BYTE") ? omf::Align::kByte : t.is("WORD") ? omf::Align::kWord
                    : t.is("PARA") ? omf::Align::kParagraph : omf::Align::kPage;
      } else if (t.is("PUBLIC") || t.is("MEMORY")) {
        // MEMORY is combined in the same way as PUBLIC.
        def.combine = omf::Combine::kPublic;
      } else if (t.is("STACK")) {
        def.combine = omf::Combine::kStack;
      } else if (t.is("COMMON")) {
        def.combine = omf::Combine::kCommon;
      } else if (t.is("PRIVATE")) {
        def.combine = omf::Combine::kPrivate;
      } else if (t.is("AT")) {
        Value v = a_.evaluate(t_, pos_);
        if (!v.undefined && !v.is_constant()) a_.error("AT needs a constant paragraph number");
        def.align = omf::Align::kAbsolute;
        def.absolute_frame = static_cast<std::uint16_t>(v.number & 0xFFFF);
      } else {
        a_.error("unknown segment attribute '" + t.spelling + "'");
        return true;
      }
    }
    Symbol& s = a_.symbol(*name_);
    int index;
    if (s.kind == SymbolKind::kSegment) {
      index = s.value.ref.index;
      // After DATA SEGMENT WORD, both a plain DATA SEGMENT and the same line again are accepted,
      // while DATA SEGMENT BYTE is an error. Later passes find the symbol already there and come
      // this way too, comparing each line with the attributes kept from before.
      Segment& seg = segment_at(index);
      if (given && seg.attributes_given &&
          (seg.def.align != def.align || seg.def.combine != def.combine ||
           seg.def.class_name != def.class_name || seg.def.absolute_frame != def.absolute_frame)) {
        a_.error("segment " + seg.def.name + " is opened again with other attributes");
        return true;
      }
      // The segment was created without attributes, by GROUP or by a bare SEGMENT line, and this
      // line supplies them. The name is carried over first, because replacing def would otherwise
      // change its spelling to the one used here.
      if (given && !seg.attributes_given) {
        def.name = seg.def.name;
        seg.def = def;
        seg.attributes_given = true;
        seg.is_code = upper(def.class_name).ends_with("CODE");
      }
    } else if (s.kind == SymbolKind::kUndefined) {
      index = new_segment(*name_, def, given);
    } else {
      a_.error(name_->spelling + " is already defined as something other than a segment");
      return true;
    }
    check_index(index, "segments");
    s.defined_pass = a_.pass_;
    s.line = a_.current_line();
    // Segments nest: the newest entry is the open one, and ENDS brings back the one below it.
    a_.segment_stack_.push_back(index);
    return true;
  }

  // Adds the segment and turns its name into a symbol for the segment itself; segment_value marks
  // it as a segment address rather than an offset inside one. group() calls this for names not
  // opened yet, with `given` false so that a later SEGMENT line can fill in the attributes.
  // changed_ records that this pass added something.
  int new_segment(const Token& name, const omf::SegmentDef& def, bool given) {
    Segment seg;
    seg.def = def;
    seg.attributes_given = given;
    // A class counts as code by its ending, in any case: 'code' and 'FAR_CODE' both do. externs()
    // relies on this to decide where a data symbol lives.
    seg.is_code = upper(def.class_name).ends_with("CODE");
    a_.segments_.push_back(std::move(seg));
    int index = static_cast<int>(a_.segments_.size() - 1);
    Symbol& s = a_.symbol(name);
    s.kind = SymbolKind::kSegment;
    s.value = Value{};
    s.value.ref = {RefKind::kSegment, index};
    s.value.segment_value = true;
    a_.changed_ = true;
    return index;
  }

  bool ends() {
    int top = a_.current_segment();
    if (top < 0) {
      a_.error("ENDS without an open segment");
      return true;
    }
    // Only the innermost segment can be closed. With A open and B opened inside it, A ENDS is an
    // error and leaves both open. def.name keeps its source spelling, so it is folded before the
    // comparison with the token's text.
    if (upper(segment_at(top).def.name) != name_->text) {
      a_.error(name_->spelling + " ENDS does not match the open segment " + segment_at(top).def.name);
      return true;
    }
    a_.segment_stack_.pop_back();
    return done();
  }

  // name GROUP segment, segment, ...
  bool group() {
    // A group may be listed on several lines, and members add up. Later passes meet the same lines
    // again and add nothing, since the segments already carry this group's index. An error in the
    // middle of the list leaves the members before it in the group.
    Symbol& g = a_.symbol(*name_);
    int index;
    if (g.kind == SymbolKind::kGroup) {
      index = g.value.ref.index;
    } else if (g.kind == SymbolKind::kUndefined) {
      a_.groups_.push_back({name_->spelling, {}});
      index = static_cast<int>(a_.groups_.size() - 1);
      g.kind = SymbolKind::kGroup;
      g.value = Value{};
      g.value.ref = {RefKind::kGroup, index};
      g.value.segment_value = true;
      a_.changed_ = true;
    } else {
      a_.error(name_->spelling + " is already defined as something other than a group");
      return true;
    }
    check_index(index, "groups");
    g.defined_pass = a_.pass_;
    g.line = a_.current_line();
    while (!at_end()) {
      const Token& t = peek();
      if (t.kind != TokenKind::kIdentifier) {
        a_.error("segment name expected in GROUP");
        return true;
      }
      ++pos_;
      Symbol& s = a_.symbol(t);
      int seg;
      if (s.kind == SymbolKind::kSegment) {
        seg = s.value.ref.index;
      } else if (s.kind == SymbolKind::kUndefined) {
        // A group may name a segment that is opened further down.
        omf::SegmentDef def;
        def.name = t.spelling;
        seg = new_segment(t, def, false);
      } else {
        a_.error(t.spelling + " is not a segment");
        return true;
      }
      // Taken after new_segment() may have added to segments_, so the reference is to the entry as
      // it now stands. A negative group means the segment belongs to none; it can join one group
      // only.
      Segment& segment = segment_at(seg);
      if (segment.group >= 0 && segment.group != index) {
        a_.error("segment " + segment.def.name + " is already in group " +
                 a_.groups_[static_cast<std::size_t>(segment.group)].name);
        return true;
      }
      if (segment.group < 0) {
        segment.group = index;
        a_.groups_[static_cast<std::size_t>(index)].segments.push_back(seg);
        a_.changed_ = true;
      }
      if (peek().is(',')) ++pos_;
      else break;
    }
    return done();
  }

  bool proc() {
    // Without NEAR or FAR the memory model decides the distance. The procedure stays on
    // procedures_ until its ENDP.
    bool far = far_code(a_.model_);
    if (peek().is("FAR")) {
      far = true;
      ++pos_;
    } else if (peek().is("NEAR")) {
      far = false;
      ++pos_;
    }
    a_.define_label(*name_, far ? DataType::kFar : DataType::kNear);
    Assembler::Procedure procedure;
    procedure.name = name_->text;
    procedure.far = far;
    a_.procedures_.push_back(std::move(procedure));
    // Whatever follows the distance describes the frame. The entry is pushed first so that
    // procedure_frame() works on the one in the stack, not on the local that has been moved from.
    if (!at_end()) a_.procedure_frame(t_, pos_, a_.procedures_.back());
    return true;
  }

  bool endp() {
    // Procedures close in reverse order of opening. A name that does not match the innermost one
    // leaves the stack as it was.
    if (a_.procedures_.empty() || a_.procedures_.back().name != name_->text) {
      a_.error(name_->spelling + " ENDP does not match an open procedure");
      return true;
    }
    a_.procedures_.pop_back();
    return done();
  }

  bool label() {
    auto type = Assembler::type_keyword(peek().text);
    if (!type) {
      a_.error("LABEL needs a type: BYTE, WORD, DWORD, QWORD, TBYTE, NEAR or FAR");
      return true;
    }
    ++pos_;
    // The label only gives a name and type to the present location; no bytes are placed. BUF LABEL
    // BYTE in front of a DW line therefore names the same storage as bytes.
    a_.define_label(*name_, *type);
    return done();
  }

  // name EQU expression; name = expression (may be defined again)
  bool equate(bool redefinable) {
    if (!named()) return true;
    // run() leaves pos_ on '=', but has already stepped past the word EQU.
    if (redefinable) ++pos_;
    if (at_end()) {
      a_.error("EQU needs a value");
      return true;
    }
    // The expression is read before the symbol is defined, so N = N + 1 uses the old value: with N
    // at 4, the right side gives 5 and only then is N replaced.
    Value v = a_.evaluate(t_, pos_);
    if (!at_end()) {
      a_.error("unexpected ','");
      return true;
    }
    if (redefinable && (v.is_register() || v.has_registers())) {
      a_.error("= needs a constant or an address");
      return true;
    }
    Symbol& s = a_.symbol(*name_);
    // A name fixed by EQU cannot be changed by '=' in the same pass. The pass is compared because
    // symbols keep their definition from the pass before, which is no conflict when the line is
    // read again.
    if (redefinable && s.kind == SymbolKind::kEquate && !s.redefinable && s.defined_pass == a_.pass_) {
      a_.error("symbol " + s.name + " is already defined (line " + std::to_string(s.line) + ")");
      return true;
    }
    if (s.kind != SymbolKind::kUndefined && s.kind != SymbolKind::kEquate &&
        s.kind != SymbolKind::kExternal) {
      a_.error("symbol " + s.name + " is already defined (line " + std::to_string(s.line) + ")");
      return true;
    }
    // After the first pass every symbol has been seen: a value still unknown refers
    // to itself, and stays unknown.
    if (v.undefined && a_.pass_ > 1) a_.error("the value of " + s.name + " cannot be determined");
    a_.define(s, SymbolKind::kEquate, v, redefinable);
    return true;
  }

  // [name] DB|DW|DD|DQ|DT item, item, ...
  bool data(DataType type) {
    if (!a_.require_segment()) return true;
    // The start is saved before the items move the location, because the name is defined only
    // afterwards, when its length is known. BUF DB 3 DUP (0), 1 places four bytes but gets length
    // 3, the count of the leading DUP; without such a DUP the length is 1.
    std::uint32_t start = location();
    std::size_t first = pos_;
    items(type);
    int length = first_length_ > 0 ? first_length_ : 1;
    if (a_.in_structure())
      a_.define_field(name_, type, length, start, std::span<const Token>(t_).subspan(first));
    else if (name_)
      a_.define_label_at(*name_, type, length, start);
    return true;
  }

 public:
  // The items of a data definition of `type`, up to the end of the tokens.
  void items(DataType type) {
    // Resets the state that belongs to one definition and reads the list at depth 0. A segment
    // must be open by now, since location() uses the current segment's index unchecked; data()
    // makes sure of it with require_segment().
    unit_ = type_size(type);
    first_length_ = 0;
    seen_item_ = false;
    if (at_end()) a_.error("data expected");
    else list(0);
    if (!at_end()) a_.error("unexpected '" + peek().spelling + "'");
  }
  std::size_t position() const { return pos_; }

 private:

  std::uint32_t location() {
    return a_.segments_[static_cast<std::size_t>(a_.current_segment())].location;
  }
  bool overflowed() {
    return a_.segments_[static_cast<std::size_t>(a_.current_segment())].overflowed;
  }

  // item { , item }
  void list(int depth) {
    for (;;) {
      item(depth);
      // Once the segment is full the remaining items are left unread, so one overflow does not
      // bring an error for each of them. pos_ may then stand in the middle of the list, which
      // dup() has to allow for.
      if (overflowed()) return;
      if (!peek().is(',')) return;
      ++pos_;
    }
  }

  // Tells whether the token before stands alone as an item. In 5, the number is the whole item; in
  // 5 + 1 or 5 DUP (0) it is the start of something longer and goes to the evaluator.
  bool ends_item(std::size_t ahead) const {
    const Token& t = peek(ahead);
    return t.kind == TokenKind::kEnd || t.is(',') || t.is(')');
  }

  void item(int depth) {
    // Only a DUP that opens the outermost list sets the length, so in 5 DUP (2 DUP (0)) it is 5
    // and the inner count is ignored.
    bool first_item = depth == 0 && !seen_item_;
    if (depth == 0) seen_item_ = true;
    const Token& t = peek();
    if (depth == 0) a_.focus_column_ = t.column;
    if (t.is("?") && ends_item(1)) {
      ++pos_;
      a_.reserve(static_cast<std::uint64_t>(unit_));
      return;
    }
    // DB takes a string of any length as bytes. In wider units a short string goes on to the
    // evaluator as a number: up to 4 characters in DD and up to 2 in the others. So DW 'AB' passes
    // on, and DW 'ABC' is refused here without placing any bytes.
    if (t.kind == TokenKind::kString && ends_item(1) && (unit_ == 1 || t.text.size() > 2 + 2 * (unit_ == 4))) {
      ++pos_;
      if (unit_ != 1) {
        a_.error("a string longer than its unit is allowed only in DB");
        return;
      }
      a_.emit(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(t.text.data()),
                                            t.text.size()));
      return;
    }
    bool negative = false;
    std::size_t sign = 0;
    // A sign in front of a real is taken here and handed to real(), so -1.5 is read as one item
    // rather than as an expression.
    if ((t.is('-') || t.is('+')) && peek(1).kind == TokenKind::kReal) {
      negative = t.is('-');
      sign = 1;
    }
    if (peek(sign).kind == TokenKind::kReal) {
      const Token& r = peek(sign);
      pos_ += sign + 1;
      real(r.text, negative);
      return;
    }
    // A number standing alone (most items) is its bytes, without an expression's value.
    if (t.kind == TokenKind::kNumber && ends_item(1) &&
        t.number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      ++pos_;
      constant(static_cast<std::int64_t>(t.number));
      return;
    }
    // The evaluator stops at the first token it does not use. If that is DUP, the value just read
    // was its count and not an item.
    Value v = a_.evaluate_part(t_, pos_);
    if (peek().is("DUP")) {
      ++pos_;
      dup(v, depth, first_item);
      return;
    }
    if (!ends_item(0)) {
      a_.error("unexpected '" + peek().spelling + "'");
      while (!ends_item(0)) ++pos_;
    }
    value(v);
  }

  // count DUP ( item, ... )
  void dup(const Value& count, int depth, bool first_item) {
    if (depth >= kMaxDupDepth) {
      a_.error("DUP is nested too deeply");
      skip_rest();
      return;
    }
    if (!peek().is('(')) {
      a_.error("'(' expected after DUP");
      skip_rest();
      return;
    }
    ++pos_;
    // Stays 0 when the count is unknown or wrong; the body is then skipped and nothing is placed.
    std::int64_t n = 0;
    if (!count.undefined) {
      if (!count.is_constant() || count.number < 0) a_.error("DUP needs a count that is a constant");
      else n = count.number;
    }
    // LENGTH of a variable: the count of a DUP that stands first in its definition.
    if (first_item) first_length_ = static_cast<int>(std::min<std::int64_t>(n, 0xFFFF));
    // Each repetition reads the items again from here, because an item may depend on its place: 3
    // DUP ($) gives three different values.
    std::size_t body = pos_;
    // n DUP (?): reserved space, no data.
    if (peek().is("?") && peek(1).is(')')) {
      a_.reserve(saturating_product(static_cast<std::uint64_t>(n), static_cast<std::uint64_t>(unit_)));
      pos_ += 2;
      return;
    }
    if (n == 0) {
      skip_group();
      return;
    }
    for (std::int64_t i = 0; i < n; ++i) {
      pos_ = body;
      std::uint32_t before = location();
      std::size_t fixups = current().fixups.size();
      list(depth + 1);
      // Stop where a repetition adds nothing (an error inside) or the segment is full.
      if (overflowed() || location() == before) break;
      if (i == 0 && n > 1 && repeats_exactly(body, before, fixups)) {
        // The same bytes every time: copy them instead of reading the items again.
        std::vector<std::uint8_t> once(current().bytes.begin() + before,
                                       current().bytes.begin() + location());
        // Only as much as could fit: what lies beyond the segment's end is an error.
        std::uint64_t wanted = saturating_product(static_cast<std::uint64_t>(n - 1), once.size());
        std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, kSegmentLimit + 1));
        std::vector<std::uint8_t> rest(count);
        std::size_t filled = std::min(once.size(), count);
        std::copy_n(once.begin(), filled, rest.begin());
        while (filled < count) {  // doubling copies of what is there
          std::size_t chunk = std::min(filled, count - filled);
          std::copy_n(rest.begin(), chunk, rest.begin() + static_cast<std::ptrdiff_t>(filled));
          filled += chunk;
        }
        a_.emit(rest);
        break;
      }
    }
    // pos_ is not at the closing bracket when the list stopped early, on a full segment or on an
    // unexpected token. Scanning again from the start of the body finds the matching bracket, or
    // reports that there is none.
    if (!peek().is(')')) {
      pos_ = body;
      skip_group();
      return;
    }
    ++pos_;
  }

  Segment& current() { return a_.segments_[static_cast<std::size_t>(a_.current_segment())]; }

  // True when one repetition of a DUP body (from `body` to pos_) gives the same bytes as
  // every other: no `$`, no fixup, nothing left uninitialised.
  bool repeats_exactly(std::size_t body, std::uint32_t start, std::size_t fixups) {
    // `$` changes with each repetition, a fixup has to be requested for each copy since copying
    // bytes does not copy it, and a `?` inside, as in 3 DUP (1, ?), must remain reserved rather
    // than become data.
    for (std::size_t i = body; i < pos_; ++i)
      if (t_[i].is("$")) return false;
    Segment& s = current();
    return s.fixups.size() == fixups && s.holds_data(start, s.location);
  }

  // Moves past the ')' that closes the group pos_ is in.
  void skip_group() {
    // Starts at 1 for the bracket already passed. In 1, 2 DUP (3)) the inner pair goes to 2 and
    // back to 1, and the last bracket brings it to 0.
    int depth = 1;
    while (!at_end()) {
      if (peek().is('(')) ++depth;
      if (peek().is(')') && --depth == 0) {
        ++pos_;
        return;
      }
      ++pos_;
    }
    a_.error("')' expected");
  }
  // Drops the rest of the statement after an error, so that items() does not complain about the
  // leftover tokens as well.
  void skip_rest() {
    while (!at_end()) ++pos_;
  }

  void value(const Value& v) {
    // Each path through this method places one unit, also after an error, so what follows keeps
    // its offset. An unknown value gets zeros for the same reason: its size does not depend on
    // what it turns out to be. Ten bytes cover the largest unit, DT.
    const std::uint8_t bytes[10] = {};  // of a value that is not a plain number
    auto emit = [&] { a_.emit(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(unit_))); };
    if (v.undefined) {
      emit();
      return;
    }
    if (v.is_register() || v.has_registers()) {
      a_.error("a register cannot be a data value");
      emit();
      return;
    }
    if (v.ref) {
      FixupRequest r;
      r.value = v;
      // An address is left to the linker, and unit and value together choose the fixup: DW OFFSET
      // X takes an offset, DW SEG X a segment base, DD X a full pointer and DB LOW X the low byte.
      // Combinations not listed, such as DQ X, are refused.
      if (v.part != BytePart::kWhole && unit_ <= 2)  // LOW or HIGH of an address
        r.location = v.part == BytePart::kLow ? omf::FixupLocation::kLowByte : omf::FixupLocation::kHighByte;
      else if (unit_ == 1 && !v.segment_value) r.location = omf::FixupLocation::kLowByte;  // DB OFFSET x
      else if (unit_ == 2) r.location = v.segment_value ? omf::FixupLocation::kBase : omf::FixupLocation::kOffset;
      else if (unit_ == 4 && !v.segment_value && v.part == BytePart::kWhole) r.location = omf::FixupLocation::kPointer;
      else {
        a_.error(unit_ == 1 ? "a byte cannot hold a segment value" : "this unit cannot hold an address");
        emit();
        return;
      }
      // The fixup belongs to the first byte of the unit, so the location is taken before the bytes
      // move it on. In a full segment there is nothing to fix up.
      std::uint32_t start = location();
      emit();
      if (!overflowed()) a_.emit_fixup(r, start);
      return;
    }
    if (v.segment_value) {
      a_.error("a segment value needs DW");
      emit();
      return;
    }
    constant(v.number);
  }

  // A plain number in the unit's bytes.
  void constant(std::int64_t n) {
    std::uint8_t bytes[10] = {};
    // The ranges admit both the signed and the unsigned reading of a unit, so DW takes -1 as well
    // as 65535. DB goes down to -256 but warns below -128: -200 is kept as 38h. A number that does
    // not fit is reported and its low bytes are still placed, so later offsets hold.
    bool fits = unit_ == 1 ? (n >= -256 && n <= 255)
                : unit_ == 2 ? (n >= -32768 && n <= 65535)
                : unit_ == 4 ? (n >= -2147483648LL && n <= 4294967295LL)
                : true;
    if (!fits) a_.error("value " + std::to_string(n) + " does not fit in " + std::to_string(unit_) + " byte" + (unit_ == 1 ? "" : "s"));
    else if (unit_ == 1 && n < -128)
      a_.warning_at(1, a_.focus_column_, "value " + std::to_string(n) + " is kept as the byte " +
                                             format::hex(static_cast<std::uint32_t>(n & 0xFF), 2, "h"));
    if (unit_ == 10) {
      packed_decimal(n, bytes);
    } else {
      // Lowest byte first: DW 1234h becomes 34h 12h. The shift is done unsigned, which leaves a
      // negative number in two's complement.
      for (int i = 0; i < unit_; ++i)
        bytes[i] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(n) >> (8 * i)) & 0xFF);
    }
    a_.emit(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(unit_)));
  }

  // DT with an integer: 18 packed decimal digits and a sign byte.
  void packed_decimal(std::int64_t n, std::uint8_t out[10]) {
    bool negative = n < 0;
    // Negating as unsigned also works for the smallest 64-bit number, whose magnitude has no
    // signed form. Two digits go in each byte, lowest first, so -1234 gives 34h, 12h, seven zero
    // bytes and the sign byte 80h.
    std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    for (int i = 0; i < 9; ++i) {
      int low = static_cast<int>(m % 10);
      m /= 10;
      int high = static_cast<int>(m % 10);
      m /= 10;
      out[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    if (m != 0) a_.error("value has more than 18 decimal digits");
    out[9] = negative ? 0x80 : 0x00;
  }

  void real(const std::string& text, bool negative) {
    std::uint8_t bytes[10] = {};
    // DB and DW cannot hold a real; the zero bytes keep the offsets of what follows.
    if (unit_ < 4) {
      a_.error("a real number needs DD, DQ or DT");
      a_.emit(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(unit_)));
      return;
    }
    long double value = std::strtold(text.c_str(), nullptr);
    if (negative) value = -value;
    if (unit_ == 4) {
      // A value beyond the range of float turns into infinity when narrowed, which is how overflow
      // is noticed; DQ does the same with double. memcpy takes the host's own bytes, so this
      // counts on a little-endian host with IEEE formats: 1.0 in DD is 00 00 80 3F.
      float f = static_cast<float>(value);
      if (std::isinf(f)) a_.error("real number is too large for DD");
      std::memcpy(bytes, &f, 4);
    } else if (unit_ == 8) {
      double d = static_cast<double>(value);
      if (std::isinf(d)) a_.error("real number is too large for DQ");
      std::memcpy(bytes, &d, 8);
    } else {
      extended_bytes(value, bytes);
    }
    a_.emit(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(unit_)));
  }

  // ASSUME reg:name [, reg:name ...] | NOTHING
  bool assume() {
    while (!at_end()) {
      if (peek().is("NOTHING")) {
        ++pos_;
        // NOTHING without a register clears the assumption for all segment registers; after a
        // register it clears just that one. Pairs take effect as they are read, so those before a
        // faulty pair stay in force.
        a_.assume_ = {};
      } else {
        auto reg = Assembler::register_named(peek().text);
        if (!reg || reg->kind != RegisterKind::kSegment || !peek(1).is(':')) {
          a_.error("ASSUME expects segment-register:name");
          return true;
        }
        pos_ += 2;
        Ref& slot = a_.assume_[static_cast<std::size_t>(reg->code)];
        if (peek().is("NOTHING")) {
          ++pos_;
          slot = {};
        } else {
          Value v = a_.evaluate(t_, pos_);
          // A name not known yet leaves the register without an assumption instead of raising an
          // error, since a later pass may know it. An external segment value does the same,
          // because the segment behind it is not known here.
          if (v.undefined) {
            slot = {};
          } else if (v.segment_value && v.number == 0 &&
                     (v.ref.kind == RefKind::kSegment || v.ref.kind == RefKind::kGroup)) {
            slot = v.ref;
          } else if (v.segment_value && v.ref.kind == RefKind::kExternal) {
            slot = {};
          } else {
            a_.error("ASSUME needs a segment or group name");
            return true;
          }
        }
      }
      if (peek().is(',')) ++pos_;
      else break;
    }
    return done();
  }

  bool publics() {
    while (!at_end()) {
      const Token& t = peek();
      if (t.kind != TokenKind::kIdentifier) {
        a_.error("symbol name expected in PUBLIC");
        return true;
      }
      // Looking the name up makes a symbol for it even if its definition comes further down.
      a_.symbol(t);
      a_.publics_.push_back({t.text, a_.statement_, t.column});
      ++pos_;
      if (peek().is(',')) ++pos_;
      else break;
    }
    return done();
  }

  // EXTRN name:type [, name:type ...]
  bool externs() {
    while (!at_end()) {
      const Token& n = peek();
      if (n.kind != TokenKind::kIdentifier || !peek(1).is(':')) {
        a_.error("EXTRN expects name:type");
        return true;
      }
      const Token& type_token = peek(2);
      pos_ += 3;
      // PROC is the model's distance for code, NEAR without a memory model.
      std::optional<DataType> type = type_token.is("PROC") ? (far_code(a_.model_) ? DataType::kFar : DataType::kNear)
                                                            : Assembler::type_keyword(type_token.text);
      // ABS is a plain number from another module: it gets no type and is not treated as memory.
      bool absolute = type_token.is("ABS");
      if (!type && !absolute) {
        a_.error("unknown EXTRN type '" + type_token.spelling + "'");
        return true;
      }
      Symbol& s = a_.symbol(n);
      if (s.kind != SymbolKind::kUndefined && s.kind != SymbolKind::kExternal) {
        a_.error(s.name + " is defined in this module and cannot be EXTRN");
        return true;
      }
      // An EXTRN written inside a segment names the segment its symbol lives in; a
      // data symbol declared in a code segment is taken to live elsewhere, reached
      // through the segment register that addresses it.
      int segment = a_.current_segment();
      // A size above zero separates data from code labels. A routine declared inside a code
      // segment therefore stays tied to that segment, while a variable declared there does not.
      bool data = type && type_size(*type) > 0;
      if (segment >= 0 && data && segment_at(segment).is_code) segment = -1;
      Value v;
      // This has to come before declare_external(), which makes the symbol an external:
      // external_for() tells a new name from a known one by that kind.
      v.ref = external_for(s, segment);
      v.memory = !absolute;
      v.type = absolute ? DataType::kNone : *type;
      declare_external(s, v, "EXTRN");
      if (peek().is(',')) ++pos_;
      else break;
    }
    return done();
  }

  // The external a declaration names: the one declared before, or a new one that lives
  // in `segment` (-1: reached through the segment register assumed for it).
  Ref external_for(const Symbol& s, int segment) {
    Ref ref = s.value.ref;
    if (s.kind != SymbolKind::kExternal) {
      // externs_ and extern_segments_ run in parallel under one index and must grow together. A
      // name declared again keeps its first index and segment.
      a_.externs_.push_back(s.name);
      a_.extern_segments_.push_back(segment);
      ref = {RefKind::kExternal, static_cast<int>(a_.externs_.size() - 1)};
    }
    check_index(ref.index, "external names");
    return ref;
  }

  // Defines the external as `v`; declared again in one pass, it must say the same.
  void declare_external(Symbol& s, const Value& v, const std::string& directive) {
    // Only a repeat within the same pass is compared. The first declaration in a later pass
    // defines the symbol anew, so a value that was still unknown can settle.
    if (s.kind == SymbolKind::kExternal && s.defined_pass == a_.pass_) {
      if (!(s.value == v)) a_.error(s.name + " is declared " + directive + " again with another type");
    } else {
      a_.define(s, SymbolKind::kExternal, v);
    }
  }

  // COMM [NEAR|FAR] name:type[:count], ...: a variable every module may declare and the
  // linker gives room once, unless a module defines it. The type is a data type or a
  // structure; the count gives a far variable's elements (and multiplies a near one).
  bool communals() {
    while (!at_end()) {
      bool far = false;
      if (peek().is("NEAR") || peek().is("FAR")) {
        far = peek().is("FAR");
        ++pos_;
      }
      const Token& n = peek();
      if (n.kind != TokenKind::kIdentifier || !peek(1).is(':')) {
        a_.error_at(n.column, "COMM expects [NEAR|FAR] name:type[:count]");
        return true;
      }
      const Token& type_token = peek(2);
      pos_ += 3;
      std::optional<DataType> type = Assembler::type_keyword(type_token.text);
      std::uint32_t size = type ? static_cast<std::uint32_t>(type_size(*type)) : 0;
      int structure = -1;
      if (const UserType* user = a_.type_named(type_token.text); !type && user) {
        // The structure is kept as its index in types_, which works because type_named() points
        // into that table. A word that is neither a data type nor a structure leaves the size at 0
        // and is refused below.
        structure = static_cast<int>(user - a_.types_.data());
        size = user->size;
        type = type_of_size(size);
      }
      if (size == 0) {
        a_.error_at(type_token.column, "COMM needs a data type or a structure, not '" + type_token.spelling + "'");
        return true;
      }
      // One element is assumed when no count is written, and also while the count is still
      // unknown.
      std::int64_t count = 1;
      if (peek().is(':')) {
        ++pos_;
        int column = peek().column;
        Value v = a_.evaluate_part(t_, pos_);
        if (!v.undefined && (!v.is_constant() || v.number < 1 || v.number > 0xFFFF)) {
          a_.error_at(column, "the count of a communal variable is a constant 1 to 65535");
          return true;
        }
        if (!v.undefined) count = v.number;
      }
      Symbol& s = a_.symbol(n);
      if (s.kind != SymbolKind::kUndefined && s.kind != SymbolKind::kExternal) {
        a_.error_at(n.column, s.name + " is defined in this module and cannot be COMM");
        return true;
      }
      Value v;
      v.ref = external_for(s, -1);
      omf::ExternDef def{s.name};
      def.communal = true;
      def.far = far;
      // A far variable keeps element size and count apart, a near one is a single block. With
      // WORD:100, FAR gives size 2 and 100 elements, near gives size 200 and 1 element. The
      // symbol's length is 100 in both cases.
      def.element_size = far ? size : static_cast<std::uint32_t>(size * count);
      def.elements = far ? static_cast<std::uint32_t>(count) : 1;
      a_.communals_[v.ref.index] = def;
      v.memory = true;
      v.type = *type;
      v.length = static_cast<int>(count);
      v.structure = structure;
      declare_external(s, v, "COMM");
      if (peek().is(',')) ++pos_;
      else break;
    }
    return done();
  }

  bool org() {
    if (!a_.require_segment()) return true;
    Value v = a_.evaluate(t_, pos_);
    if (v.undefined) return done();
    // Lets ORG $ + 16 through: that is an address, not a constant, but it lies in the open
    // segment, so its number is an offset to move to. A value still unknown leaves the location
    // where it is.
    bool here = v.ref == Ref{RefKind::kSegment, a_.current_segment()} && !v.segment_value;
    if ((!v.is_constant() && !here) || v.has_registers() || v.number < 0) {
      a_.error("ORG needs a constant or an address in this segment");
      return true;
    }
    a_.set_location(static_cast<std::uint64_t>(v.number));
    return done();
  }

  bool align(std::uint32_t boundary) {
    if (!a_.require_segment()) return true;
    Segment& s = a_.segments_[static_cast<std::size_t>(a_.current_segment())];
    // Padding is counted from the segment's start, and the linker keeps only the segment's own
    // alignment for that start. ALIGN 16 in a WORD segment is therefore reached within the segment
    // but not necessarily in memory.
    if (const std::uint32_t kept = alignment_bytes(s.def.align); !s.hidden && boundary > kept) {
      a_.warning_at(2, a_.focus_column_, "segment " + s.def.name + " is aligned to " + std::to_string(kept) +
                                             " byte" + (kept == 1 ? "" : "s") + " when linked: an alignment to " +
                                             std::to_string(boundary) + " holds only within it");
    }
    while (s.location % boundary != 0 && !s.overflowed) a_.emit_byte(padding_byte(s));
    return done();
  }

  bool align_directive() {
    Value v = a_.evaluate(t_, pos_);
    if (v.undefined) return done();
    // A power of two has a single bit set, so ANDing it with the number below gives 0: 16 & 15 is
    // 0, but 48 & 47 is 32. Zero would pass that test, which is why it is excluded separately.
    if (!v.is_constant() || v.number <= 0 || v.number > 256 || (v.number & (v.number - 1)) != 0) {
      a_.error("ALIGN needs a power of two up to 256");
      return true;
    }
    return align(static_cast<std::uint32_t>(v.number));
  }

  bool end() {
    a_.close_simplified_segment();
    // Set before the operand is looked at, so a faulty start address still ends the source.
    a_.ended_ = true;
    if (at_end()) return true;
    Value v = a_.evaluate(t_, pos_);
    if (v.undefined) return done();
    // The start must be a place in a segment or an external label: constants, segment values,
    // register expressions and groups are refused.
    if (!v.ref || v.segment_value || v.has_registers() || v.ref.kind == RefKind::kGroup) {
      a_.error("END needs a label as the start address");
      return true;
    }
    omf::StartAddress start;
    start.displacement = static_cast<std::uint16_t>(v.number & 0xFFFF);
    start.target_index = v.ref.index;
    start.target_kind = v.ref.kind == RefKind::kSegment ? omf::TargetKind::kSegment : omf::TargetKind::kExternal;
    // When the label's segment belongs to a group, the start address is framed by the group, so
    // its offset is counted from the group's base. Otherwise the target itself is the frame.
    int group = a_.group_of_ref(v.ref);
    if (group >= 0) {
      start.frame_kind = omf::FrameKind::kGroup;
      start.frame_index = group;
    } else {
      start.frame_kind = omf::FrameKind::kTarget;
    }
    a_.start_ = start;
    return done();
  }

  bool module_name() {
    if (peek().kind != TokenKind::kIdentifier) {
      a_.error("NAME needs a module name");
      return true;
    }
    a_.module_name_ = peek().spelling;
    ++pos_;
    return done();
  }

  Assembler& a_;
  // Null when nothing stands before the directive. Handlers that need a name go through named()
  // first, while data() accepts a definition without one.
  const Token* name_;
  // Bytes per item of the list being read, set by items() and used by each method that places
  // data.
  int unit_ = 1;
  int first_length_ = 0;
  bool seen_item_ = false;
};

void Assembler::data_items(const std::vector<Token>& tokens, std::size_t& pos, DataType type) {
  // Reads only the items: no name is defined, and no check is made here that a segment is open.
  // The caller gets back the position where reading stopped.
  DirectiveRunner runner(*this, tokens, pos, nullptr);
  runner.items(type);
  pos = runner.position();
}

bool Assembler::directive(const std::vector<Token>& tokens, std::size_t pos, const Token* name) {
  // False leaves the statement to the caller as something other than a directive; true includes
  // lines whose errors have been reported.
  DirectiveRunner runner(*this, tokens, pos, name);
  return runner.run();
}

}  // namespace toolchain::asm86
