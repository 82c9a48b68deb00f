// Programs taken apart: each instruction's operands become the values the expression
// reader would give for their source text, and go to the encoder as a line of text would.
// The second pass gives again the bytes of the first wherever an instruction stands at
// the same place and its operands had their values in the first pass (all but those
// that name a label ahead of them), instead of encoding it again.
#include "toolchain/asm86/program.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "toolchain/asm86/assembler.h"

namespace toolchain::asm86 {

namespace {

constexpr std::string_view kWordNames[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
constexpr std::string_view kByteNames[] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
constexpr std::string_view kSegmentNames[] = {"es", "cs", "ss", "ds"};

std::string register_text(Register r) {
  switch (r.kind) {
    case RegisterKind::kByte: return std::string(kByteNames[r.code & 7]);
    case RegisterKind::kWord: return std::string(kWordNames[r.code & 7]);
    case RegisterKind::kSegment: return std::string(kSegmentNames[r.code & 3]);
    case RegisterKind::kStack: return r.code == 0 ? std::string("st") : std::string("st(").append(std::to_string(r.code)).append(")");
    case RegisterKind::kNone: break;
  }
  return "";
}

std::string displacement_text(std::int64_t d, bool after_something) {
  if (d == 0) return after_something ? "" : "0";
  if (d < 0 || !after_something) return std::to_string(d);
  std::string text(1, '+');
  return text.append(std::to_string(d));
}

std::string number_text(const ProgramOperand& o) {
  if (!o.hex || o.number < 0) return std::to_string(o.number);
  // A digit first, then the h suffix: 0FCFFh.
  char digits[20];
  char* at = digits + sizeof digits;
  *--at = 'h';
  std::uint64_t n = static_cast<std::uint64_t>(o.number);
  do {
    *--at = "0123456789ABCDEF"[n & 15];
    n >>= 4;
  } while (n > 0);
  if (*at > '9') *--at = '0';
  return std::string(at, digits + sizeof digits);
}

std::string_view ptr_text(DataType t) {
  switch (t) {
    case DataType::kByte: return "BYTE PTR ";
    case DataType::kWord: return "WORD PTR ";
    case DataType::kDword: return "DWORD PTR ";
    case DataType::kQword: return "QWORD PTR ";
    case DataType::kTbyte: return "TBYTE PTR ";
    case DataType::kNear: return "NEAR PTR ";
    case DataType::kFar: return "FAR PTR ";
    case DataType::kNone: break;
  }
  return "";
}

std::string operand_text(const ProgramOperand& o) {
  using Kind = ProgramOperand::Kind;
  switch (o.kind) {
    case Kind::kNone: return "";
    case Kind::kRegister: return register_text(o.reg);
    case Kind::kNumber: return number_text(o);
    case Kind::kOffset: return std::string("OFFSET ").append(o.symbol).append(displacement_text(o.number, true));
    case Kind::kSegment: return std::string("SEG ").append(o.symbol);
    case Kind::kTarget: return std::string(o.is_short ? "SHORT " : o.near_ptr ? "NEAR PTR " : "") + o.symbol;
    case Kind::kMemory: break;
  }
  std::string text(ptr_text(o.type));
  if (o.segment >= 0) text.append(kSegmentNames[o.segment & 3]).append(":");
  if (!o.brackets) return text + o.symbol + displacement_text(o.number, !o.symbol.empty());
  std::string inside;
  auto part = [&](std::string_view p) {
    if (!inside.empty()) inside += '+';
    inside.append(p);
  };
  if (o.base >= 0) part(kWordNames[o.base]);
  if (o.index >= 0) part(kWordNames[o.index]);
  if (!o.symbol.empty()) part(o.symbol);
  inside += displacement_text(o.number, !inside.empty());
  return text + "[" + inside + "]";
}

}  // namespace

std::string source_text(const ProgramLine& line) {
  switch (line.kind) {
    case ProgramLine::Kind::kText: return line.text;
    case ProgramLine::Kind::kLabel: return line.text + ":\n";
    case ProgramLine::Kind::kInstruction: break;
  }
  std::string text = "        ";
  if (!line.prefix.empty()) text.append(line.prefix.view()).push_back(' ');
  text += line.mnemonic.view();
  for (int i = 0; i < line.operand_count; ++i) {
    if (i == 0) text.resize(std::max<std::size_t>(text.size() + 1, 16), ' ');
    else text += ", ";
    text += operand_text(line.operands[i]);
  }
  if (!line.text.empty()) {  // the comment
    text.resize(std::max<std::size_t>(text.size() + 1, 40), ' ');
    text += "; " + line.text;
  }
  return text + "\n";
}

namespace {

// A name read eight letters at a time rather than letter by letter: the words below cover
// every letter (the last ones overlapping the ones before), so whether one is lower case
// can be told from them, and equal names give equal words.
struct NameWords {
  std::uint64_t first = 0, last = 0;  // the first and last eight letters (all of a shorter name)
  std::uint64_t middle = 0;           // a hash of the words between, for names of more than 16
  bool lower = false;                 // a letter a-z
};

std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

std::uint64_t load4(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Whether a byte of `w` is one of a-z (bytes of 80h and above are none).
bool has_lower(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  const std::uint64_t low7 = w & ~kHigh;  // no carry leaves a byte below
  const std::uint64_t from_a = low7 + kOnes * (0x80 - 'a');
  const std::uint64_t past_z = low7 + kOnes * (0x80 - 'z' - 1);
  return (from_a & ~past_z & ~w & kHigh) != 0;
}

NameWords name_words(std::string_view name) {
  NameWords words;
  const char* p = name.data();
  const std::size_t n = name.size();
  if (n >= 8) {
    words.first = load8(p);
    words.last = load8(p + n - 8);
    bool lower = has_lower(words.first) || has_lower(words.last);
    for (std::size_t i = 8; i + 8 < n; i += 8) {
      const std::uint64_t w = load8(p + i);
      lower = lower || has_lower(w);
      words.middle = (words.middle ^ w) * 0x9E3779B97F4A7C15u;
    }
    words.lower = lower;
  } else if (n >= 4) {
    words.first = load4(p) | load4(p + n - 4) << 32;
    words.lower = has_lower(words.first);
  } else if (n > 0) {
    words.first = static_cast<std::uint8_t>(p[0]) |
                  static_cast<std::uint64_t>(static_cast<std::uint8_t>(p[n / 2])) << 8 |
                  static_cast<std::uint64_t>(static_cast<std::uint8_t>(p[n - 1])) << 16;
    words.lower = has_lower(words.first);
  }
  return words;
}

std::uint64_t name_hash(const NameWords& words, std::size_t size) {
  std::uint64_t h = (words.first ^ size) * 0x9E3779B97F4A7C15u;
  h = (h ^ (h >> 29) ^ words.last) * 0xBF58476D1CE4E5B9u;
  h ^= words.middle;
  return h ^ (h >> 32);
}

}  // namespace

inline Symbol& Assembler::recent_symbol(std::string_view upper_name, std::string_view spelling,
                                        std::uint64_t hash) {
  RecentName& recent = recent_names_[hash % recent_names_.size()];
  // The same hash tells a name apart but for a collision, which the letters rule out.
  if (recent.symbol && recent.hash == hash && recent.name == upper_name) [[likely]]
    return *recent.symbol;
  return find_recent_symbol(upper_name, spelling, hash, recent);
}

Symbol& Assembler::find_recent_symbol(std::string_view upper_name, std::string_view spelling,
                                      std::uint64_t hash, RecentName& recent) {
  // One search, finding the symbol or making it.
  const auto [it, made] = symbols_.try_emplace(std::string(upper_name));
  if (made) it->second.name = spelling;
  recent = {it->first, &it->second, hash};
  return it->second;
}

inline std::string_view Assembler::program_name(std::string_view name, std::uint64_t& hash) {
  // Names mostly come in upper case already: those are taken as they are, their hash made
  // from the words that show them to be upper case.
  std::string_view upper_name = name;
  NameWords words = name_words(upper_name);
  if (words.lower) {
    upper_name = upper_name_ = upper(name);
    words = name_words(upper_name);
  }
  hash = name_hash(words, upper_name.size());
  return upper_name;
}

// The value of a symbol as the expression reader gives it, the symbol made known; `known`
// keeps where it is for the next pass. The value stays valid until the next symbol is made.
inline const Value& Assembler::program_symbol(const std::string& name, Symbol*& known) {
  const bool arguments = !procedures_.empty() && !procedures_.back().arguments.empty();
  if (arguments || !known) {
    std::uint64_t hash;
    const std::string_view upper_name = program_name(name, hash);
    if (arguments) {
      const auto& list = procedures_.back().arguments;
      if (auto it = list.find(std::string(upper_name)); it != list.end()) return it->second;
    }
    if (!known) known = &recent_symbol(upper_name, name, hash);
  }
  const Symbol& s = *known;
  if (s.kind != SymbolKind::kUndefined) return s.value;
  if (pass_ > 1) error("undefined symbol " + name);
  static const Value kUndefined = [] {
    Value v;
    v.undefined = true;
    return v;
  }();
  return kUndefined;
}

inline void Assembler::program_operand(const ProgramOperand& o, Symbol*& known, Value& v) {
  using Kind = ProgramOperand::Kind;
  switch (o.kind) {
    case Kind::kNone: break;
    case Kind::kRegister: v.reg = o.reg; break;
    case Kind::kNumber: v.number = o.number; break;
    case Kind::kOffset:
      v = program_symbol(o.symbol, known);
      if (v.undefined) return;
      v.memory = false;
      v.type = DataType::kNone;
      v.type_from_ptr = false;
      v.segment_override = -1;
      v.number += o.number;
      break;
    case Kind::kSegment: {
      const Value& s = program_symbol(o.symbol, known);
      if (s.undefined) {
        v = s;
        return;
      }
      v.ref = s.ref;
      v.frame = s.frame;
      v.segment_value = true;
      break;
    }
    case Kind::kTarget:
      v = program_symbol(o.symbol, known);
      if (o.near_ptr) {
        v.type = DataType::kNear;
        v.type_from_ptr = true;
      }
      v.is_short = o.is_short;
      break;
    case Kind::kMemory: {
      if ((o.base >= 0 && o.base != kRegBx && o.base != kRegBp) || (o.index >= 0 && o.index != kRegSi && o.index != kRegDi)) {
        error("only BX, BP, SI and DI can address memory");
        v.undefined = true;
        return;
      }
      if (!o.symbol.empty()) v = program_symbol(o.symbol, known);
      const bool undefined = v.undefined;
      if (undefined) {
        // What the reader keeps of an unknown name: the registers, the override and
        // the written type (which a displacement after a PTR, outside brackets, drops).
        v = Value{};
        v.undefined = true;
      }
      v.number += o.number;
      if (o.brackets) {
        if (o.base >= 0) v.base = o.base;
        if (o.index >= 0) v.index = o.index;
        v.memory = true;
      }
      if (o.segment >= 0) {
        v.segment_override = o.segment;
        v.memory = true;
      }
      if (o.type != DataType::kNone) {
        v.type = o.type;
        v.type_from_ptr = !undefined || o.brackets || o.number == 0;
      }
      break;
    }
  }
}

inline const Assembler::ProgramMnemonic& Assembler::program_mnemonic(const Word& written) {
  // A Word's letters past its count are zeros and its last byte is the count, so its
  // bytes taken as a number are the same for the same text and differ otherwise.
  static_assert(sizeof(Word) == sizeof(std::uint64_t) && std::is_trivially_copyable_v<Word>);
  std::uint64_t packed;
  std::memcpy(&packed, &written, sizeof packed);
  // A program uses a few dozen mnemonics: the last one under each of a few hashes is
  // tried before the table.
  RecentMnemonic& recent = recent_mnemonics_[(packed * 0x9E3779B97F4A7C15u) >> 58];
  if (recent.mnemonic && recent.packed == packed) [[likely]]
    return *recent.mnemonic;
  return find_mnemonic(written, packed, recent);
}

const Assembler::ProgramMnemonic& Assembler::find_mnemonic(const Word& written,
                                                           std::uint64_t packed,
                                                           RecentMnemonic& recent) {
  auto [at, added] = mnemonics_.try_emplace(packed);
  recent = {packed, &at->second};
  ProgramMnemonic& mnemonic = at->second;
  if (added) {
    mnemonic.name = upper(written.view());
    mnemonic.forms = forms_of(mnemonic.name);
    const std::string_view name = mnemonic.name;
    mnemonic.is_return = name == "RET" || name == "RETF" || name == "RETN";
    mnemonic.shaped = encodes_by_shape(name, mnemonic.forms);
  }
  return mnemonic;
}

Encoding Assembler::kept_encoding(const ProgramEncoding& kept) const {
  Encoding e;
  for (std::size_t i = 0; i < kept.size; ++i) e.bytes.push_back(kept.bytes[i]);
  for (std::size_t j = 0; j < kept.fixup_count; ++j) e.fixups.push_back(program_fixups_[kept.first_fixup + j]);
  return e;
}

namespace {

// A prefix and every byte a kept encoding has room for: what a direct emission writes.
constexpr std::size_t kKeptRoom = 1 + decltype(Encoding::bytes)::kCapacity;

}  // namespace

inline bool Assembler::emit_kept_directly(const ProgramEncoding& kept, Segment& s) {
  // As emit_byte() and emit_encoding() would, where the bytes fit the segment's buffer
  // at its end; the caller has seen that nothing else wants them (no listing, no
  // capture, no AT segment).
  const std::uint32_t size = kept.size + (kept.prefix >= 0 ? 1u : 0u);
  const std::uint32_t at = s.location;
  if (s.overflowed || at != s.length || at + kKeptRoom > kSegmentLimit || size == 0) return false;
  if (at + kKeptRoom > s.bytes.size())  // grown as emit() grows it
    s.bytes.resize(
        std::min<std::size_t>(std::max(at + kKeptRoom, 2 * s.bytes.size()), kSegmentLimit), 0);
  std::uint8_t* to = s.bytes.data() + at;
  if (kept.prefix >= 0) *to++ = static_cast<std::uint8_t>(kept.prefix);
  // All the encoding's room at once, one move: nothing lies past the segment's end yet,
  // and what this puts there is written over by the next emission or is in no record.
  static_assert(sizeof kept.bytes == kKeptRoom - 1);
  std::memcpy(to, kept.bytes.data(), sizeof kept.bytes);
  const std::uint32_t end = at + size;
  if (!s.runs.empty() && s.runs.back().second == at) s.runs.back().second = end;
  else s.runs.emplace_back(at, end);
  s.location = end;
  s.length = end;
  return true;
}

void Assembler::emit_kept_fixups(const ProgramEncoding& kept) {
  const std::uint32_t start =
      segments_[static_cast<std::size_t>(kept.segment)].location - kept.size;
  for (std::size_t j = 0; j < kept.fixup_count; ++j) emit_fixup(program_fixups_[kept.first_fixup + j], start);
}

void Assembler::emit_kept(const ProgramEncoding& kept) {
  Segment& s = segments_[static_cast<std::size_t>(kept.segment)];
  if (s.def.align != omf::Align::kAbsolute && listing_.empty() && !captured_ &&
      emit_kept_directly(kept, s)) {
    emit_kept_fixups(kept);
    return;
  }
  if (kept.prefix >= 0) emit_byte(static_cast<std::uint8_t>(kept.prefix));
  emit_encoding(kept_encoding(kept));
}

inline void Assembler::pass_over(const ProgramEncoding& encoding, int segment) {
  // The first pass's bytes and fixups are never the object's (a later pass always
  // follows): what emitting cannot fault only takes its room.
  if (segment >= 0) {
    Segment& s = segments_[static_cast<std::size_t>(segment)];
    bool faultless =
        s.def.align != omf::Align::kAbsolute && s.location + encoding.size <= kSegmentLimit;
    for (std::size_t j = 0; j < encoding.fixup_count && faultless; ++j) {
      const FixupValue& v = program_fixups_[encoding.first_fixup + j].value;
      faultless = !(v.ref && !v.undefined && (v.number < -0x8000 || v.number > 0xFFFF));
    }
    if (faultless) {
      s.location += encoding.size;
      s.length = std::max(s.length, s.location);
      return;
    }
  }
  emit_encoding(kept_encoding(encoding));
}

std::uint32_t Assembler::emit_kept_run(std::uint32_t line) {
  // The run goes on while the next line that is neither blank nor a comment is a kept
  // instruction right after the one before in its segment.
  const std::vector<SourceLine>& lines = files_[0].lines;
  const std::size_t last = std::min(lines.size(), program_index_.size());
  const ProgramEncoding* kept = &program_encodings_[static_cast<std::size_t>(program_index_[line])];
  Segment& s = segments_[static_cast<std::size_t>(kept->segment)];
  const bool direct = s.def.align != omf::Align::kAbsolute && listing_.empty() && !captured_;
  // Room for the segment's fixups at once, not grown a step at a time.
  if (const auto at = static_cast<std::size_t>(kept->segment); at < kept_fixups_.size())
    if (s.fixups.capacity() < kept_fixups_[at]) s.fixups.reserve(kept_fixups_[at]);
  std::uint32_t end = line + 1;
  for (std::uint32_t at = line + 1;; ++at) {
    if (!direct || !emit_kept_directly(*kept, s))
      emit_kept(*kept);
    else if (kept->fixup_count > 0)
      emit_kept_fixups(*kept);
    for (; at < last; ++at) {
      const int here = program_index_[at];
      if (here >= 0 || !lines[at].no_statement) break;
    }
    if (at >= last || program_index_[at] < 0) return end;
    // Only an instruction's encoding is ever valid.
    const ProgramEncoding& next = program_encodings_[static_cast<std::size_t>(program_index_[at])];
    if (!next.valid || next.segment != kept->segment ||
        next.location != kept->location + kept->size + (kept->prefix >= 0 ? 1u : 0u))
      return end;
    kept = &next;
    end = at + 1;
  }
}

inline bool Assembler::encode_again(const EncodingShape& shape, std::span<const Value> operands,
                                    ProgramEncoding& out) {
  const ShapeEntry*& recent = recent_shapes_[shape.hash >> 56];
  if (!recent || !(recent->first == shape)) [[unlikely]]
    if (!find_shape(shape, recent)) return false;
  const ShapedEncoding& kept = recent->second;
  keep(out, kept.encoding);
  for (std::size_t j = 0; j < out.fixup_count; ++j)
    program_fixups_[out.first_fixup + j].value =
        operands[static_cast<std::size_t>(kept.fixup_operand[j])];
  return true;
}

inline void Assembler::shape_operand(const Value& v, bool plain, std::uint64_t (&words)[2]) {
  using U = std::uint64_t;
  if (plain) {
    // What the words below come to for such a Value.
    words[0] = static_cast<U>(v.number);
    words[1] = 1 | static_cast<U>(v.reg.kind) << 40 | static_cast<U>(v.reg.code & 0xFF) << 48;
    return;
  }
  const bool relocatable = v.ref.kind != RefKind::kNone;
  const bool framed = v.frame.kind != RefKind::kNone;
  // The segment register of a memory operand that names no segment, group or external
  // follows from its override and base, which the shape holds already.
  const std::uint64_t segment = relocatable || framed ? shape_segment(v) : 0;
  words[0] = relocatable ? 0 : static_cast<U>(v.number);
  words[1] = 1 | U{relocatable} << 1 | U{framed} << 2 | U{v.segment_value} << 3 | U{v.memory} << 4 |
             U{v.type_from_ptr} << 5 | U{v.is_short} << 6 | U{v.undefined} << 7 |
             static_cast<U>(v.base + 1) << 8 | static_cast<U>(v.index + 1) << 16 |
             static_cast<U>(v.segment_override + 1) << 24 | static_cast<U>(v.type) << 32 |
             static_cast<U>(v.reg.kind) << 40 | static_cast<U>(v.reg.code & 0xFF) << 48 |
             static_cast<U>(v.part) << 56 | segment << 60;
}

bool Assembler::program_statement() {
  if (collecting() || skipping()) return false;
  const Statement& s = statements_[static_cast<std::size_t>(statement_)];
  if (s.expanded || s.file != 0 || s.line >= program_index_.size()) return false;
  const int index = program_index_[s.line];
  if (index < 0) return false;
  const auto k = static_cast<std::size_t>(index);
  focus_column_ = -1;
  operand_columns_.clear();
  if (!listing_.empty()) list_location();
  const int segment = current_segment();
  const std::uint32_t location = segment >= 0 ? segments_[static_cast<std::size_t>(segment)].location : 0;
  ProgramEncoding& first = program_encodings_[k];
  // The second pass is kept only when no symbol and no segment's length changed from the
  // first: then an instruction whose operands all had their values in the first pass
  // has them again, and its bytes are those of the first pass.
  if (pass_ == 2 && first.valid && first.segment == segment && first.location == location) {
    // So have the instructions after it in its run (emit_kept_run): they follow it in the
    // segment, read as lines of their own they would be given again one by one. Without
    // a listing they are given at once, as part of this statement.
    if (want_listing_ || s.expansion >= 0) {
      emit_kept(first);
      return true;
    }
    const std::uint32_t end = emit_kept_run(s.line);
    if (end > s.line + 1 && !inputs_.empty()) inputs_.back().next = end;  // (too many errors empty it)
    return true;
  }
  const ProgramLine& line = *program_[k];
  if (line.kind == ProgramLine::Kind::kLabel) {
    // A label has no operands: its symbol is kept where the first operand's would be.
    Symbol*& label = program_symbols_[2 * k];
    if (!label) {
      std::uint64_t hash;
      const std::string_view name = program_name(line.text, hash);
      if (reserved_label(name)) {
        Token t;
        t.kind = TokenKind::kIdentifier;
        t.spelling = line.text;
        t.text = name;
        define_label(t, DataType::kNear);  // the error
        return true;
      }
      label = &recent_symbol(name, line.text, hash);
    }
    if (require_segment()) define_label_symbol(*label, DataType::kNear, location);
    return true;
  }
  int prefix = -1;
  if (!line.prefix.empty()) {
    if (!require_segment()) return true;
    prefix = prefix_byte(upper(line.prefix.view()));
    emit_byte(static_cast<std::uint8_t>(prefix));
  }
  if (line.operand_count < 0 || line.operand_count > 2) {
    error("an instruction takes at most two operands");
    return true;
  }
  const auto count = static_cast<std::size_t>(line.operand_count);
  // Only as many values as there are operands are made: a Value is large.
  union Values {
    Values() {}
    Value items[2];
  } made;
  static_assert(std::is_trivially_destructible_v<Value>);
  Value* const values = made.items;
  const ProgramMnemonic*& known_mnemonic = program_mnemonics_[k];
  if (!known_mnemonic) known_mnemonic = &program_mnemonic(line.mnemonic);
  const ProgramMnemonic& mnemonic = *known_mnemonic;
  bool known = true;
  // The shape is made on the way where the first pass may keep the encoding by it.
  bool shaped = mnemonic.shaped != ShapeUse::kNever && pass_ == 1;
  EncodingShape shape;
  shape.forms = mnemonic.forms.data();
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(shape.forms);
  for (std::size_t i = 0; i < count; ++i) {
    const ProgramOperand& o = line.operands[i];
    new (&values[i]) Value;
    program_operand(o, program_symbols_[2 * k + i], values[i]);
    known = known && !values[i].undefined;
    if (shaped && mnemonic.shaped == ShapeUse::kAtFixedTargets) shaped = fixed_target(values[i]);
    if (shaped && mnemonic.shaped == ShapeUse::kAtUnknownTargets) shaped = values[i].undefined;
    if (!shaped) continue;
    using Kind = ProgramOperand::Kind;
    shape_operand(values[i], o.kind == Kind::kRegister || o.kind == Kind::kNumber, shape.operands[i]);
    for (std::uint64_t x : shape.operands[i]) h = (h ^ x) * 0x9E3779B97F4A7C15u;
  }
  shape.hash = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9u;  // the top bits choose a recent_shapes_ entry
  std::span<const Value> operands(values, count);
  bool framed = false;
  if (mnemonic.is_return) framed = procedure_return(operands, argument_bytes_);
  if (pass_ != 1 || framed || (!known && !shaped)) {
    assemble_instruction(mnemonic.name, mnemonic.forms, operands);
    return true;
  }
  // The first pass keeps what the instruction gives when it gives bytes and no fault, and
  // its operands all have their values; an instruction of a shape met before takes that
  // one's bytes (where an operand has no value yet, only for the room they take).
  const std::size_t errors = errors_.size(), warnings = warnings_.size();
  if (shaped && encode_again(shape, operands, first)) {
    pass_over(first, segment);
    first.valid = known && errors_.size() == errors && warnings_.size() == warnings;
  } else {
    Encoding& made = program_encoding_;
    captured_ = &made;
    captures_ = 0;
    assemble_instruction(mnemonic.name, mnemonic.forms, operands);
    captured_ = nullptr;
    const bool clean = captures_ == 1 && errors_.size() == errors && warnings_.size() == warnings;
    if (shaped && clean) remember(shape, operands, made);
    first.valid = known && clean;
    if (first.valid) keep(first, made);
  }
  first.segment = segment;
  first.location = location;
  first.prefix = static_cast<std::int16_t>(prefix);
  if (first.valid && first.fixup_count > 0) {
    const auto at = static_cast<std::size_t>(segment);
    if (at >= kept_fixups_.size()) kept_fixups_.resize(at + 1);
    kept_fixups_[at] += first.fixup_count;
  }
  return true;
}

AssembleResult assemble(std::span<const std::span<const ProgramLine>> pieces, const std::string& file_name,
                        const AssembleOptions& options) {
  // The source the assembler reads: the text lines as they are, an empty line in
  // place of each other statement, so that line numbers are those of the source text.
  std::string source;
  std::vector<int> index;  // per line: the statement taken apart that stands there, or -1
  std::vector<const ProgramLine*> statements;
  std::size_t lines = 0;  // at least a line each
  for (std::span<const ProgramLine> piece : pieces) lines += piece.size();
  source.reserve(lines);
  index.reserve(lines);
  statements.reserve(lines);
  for (std::span<const ProgramLine> piece : pieces)
    for (const ProgramLine& line : piece) {
      if (line.kind != ProgramLine::Kind::kText) {
        source += '\n';
        index.push_back(static_cast<int>(statements.size()));
        statements.push_back(&line);
        continue;
      }
      if (line.text.empty()) continue;  // no line at all
      source += line.text;
      if (line.text.back() != '\n') source += '\n';
      index.resize(index.size() + static_cast<std::size_t>(std::count(line.text.begin(), line.text.end(), '\n')) +
                       (line.text.back() != '\n' ? 1 : 0),
                   -1);
    }
  Assembler assembler(source, file_name);
  assembler.use_program(statements, index);
  AssembleResult result = assembler.run(options);
  for (auto* faults : {&result.errors, &result.warnings})
    for (Diagnostic& d : *faults) {
      const std::size_t at = static_cast<std::size_t>(d.line - 1);
      if (d.file != file_name || d.line < 1 || at >= index.size()) continue;
      if (int i = index[at]; i >= 0) {
        d.source_line = source_text(*statements[static_cast<std::size_t>(i)]);
        d.source_line.pop_back();
      }
    }
  return result;
}

AssembleResult assemble(std::span<const ProgramLine> program, const std::string& file_name,
                        const AssembleOptions& options) {
  const std::span<const ProgramLine> pieces[] = {program};
  return assemble(std::span<const std::span<const ProgramLine>>(pieces), file_name, options);
}

}  // namespace toolchain::asm86
