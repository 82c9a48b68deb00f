// The passes over the source, statements, emission and the object module.
#include "toolchain/asm86/assembler.h"

#include <algorithm>

namespace toolchain::asm86 {

// Reads the source again and again until nothing moves, then builds the object module from the
// last pass. Assembler::run() repeats run_pass(), which feeds each statement through the macro and
// conditional layers to statement(); from there bytes and fixups go into the current segment
// through emit() and emit_fixup(). Symbols keep their values between passes, which is how a
// forward reference gets its value, while segment contents, open blocks and faults start afresh.
// When symbol values and segment lengths match those of the pass before, or the passes run out,
// finish_module() turns segments, groups, externals and publics into the module.
std::uint8_t padding_byte(const Segment& segment) { return segment.is_code ? 0x90 : 0x00; }

// True when every byte of [from, to) was emitted, even across several runs. With runs {0,4} and
// {4,10}, asking for 2 to 8 reaches 4 by the first run, then 10 by the second. An empty range is
// true.
bool Segment::holds_data(std::uint32_t from, std::uint32_t to) const {
  // The bytes asked about were mostly emitted last: the search starts there.
  for (std::uint32_t at = from; at < to;) {
    std::uint32_t reach = at;
    for (auto run = runs.rbegin(); run != runs.rend() && reach < to; ++run)
      if (run->first <= at && run->second > reach) reach = run->second;
    // No run covers the byte at `at`, so there is a gap, such as reserved space or bytes an ORG
    // skipped.
    if (reach == at) return false;
    at = reach;
  }
  return true;
}

// The runs in offset order, with overlapping and touching ones joined: {0,4}, {10,12}, {2,6}
// become {0,6}, {10,12}. finish_module() needs them disjoint, so that each byte and each fixup
// lands in one data record.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Segment::merged_runs() const {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sorted = runs;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> merged;
  for (const auto& run : sorted) {
    // The maximum matters when a run lies inside the one before: {0,10} then {2,4} must still end
    // at 10.
    if (!merged.empty() && run.first <= merged.back().second) merged.back().second = std::max(merged.back().second, run.second);
    else merged.push_back(run);
  }
  return merged;
}

AssembleResult assemble(std::string_view source, const std::string& file_name,
                        const AssembleOptions& options) {
  Assembler assembler(source, file_name);
  return assembler.run(options);
}

// The main source becomes files_[0], which faults of the source as a whole and run_pass() rely on.
// The module is named after the file without its folder, cut to 255 characters because an object
// module stores a name's length in one byte.
Assembler::Assembler(std::string_view source, std::string file_name)
    : file_name_(std::move(file_name)) {
  add_file(file_name_, source);
  std::string base = file_name_;
  if (auto slash = base.find_last_of("/\\"); slash != std::string::npos) base = base.substr(slash + 1);
  module_name_ = base.substr(0, 255);
}

// Statement lines count from 0 and the result from 1. Outside any statement it is the last line of
// the main source, and 1 for an empty one.
int Assembler::current_line() const {
  if (statement_ < 0 || static_cast<std::size_t>(statement_) >= statements_.size())
    return std::max<int>(1, static_cast<int>(files_[0].lines.size()));
  return static_cast<int>(statements_[static_cast<std::size_t>(statement_)].line) + 1;
}

// Places the fault at focus_column_, which the code working on a statement keeps up to date; -1
// there means no particular column.
void Assembler::error(std::string message) { error_at(focus_column_, std::move(message)); }

void Assembler::error_at(int column, std::string message) {
  report(errors_, column, std::move(message));
}

// A higher level is a less pressing warning: with warning_level_ at 1, a level 2 warning is
// dropped, and at 0 both are.
void Assembler::warning_at(int level, int column, std::string message) {
  if (level <= warning_level_) report(warnings_, column, std::move(message));
}

// Turns a message into a Diagnostic at the current statement. `faults` is errors_ or warnings_,
// told apart by address, and the two keep separate counts.
void Assembler::report(std::vector<Fault>& faults, int column, std::string message) {
  // Faults of the source as a whole are listed after its last statement.
  const bool whole = statement_ < 0 || static_cast<std::size_t>(statement_) >= statements_.size();
  // One more than the last statement's index, so the sort in run() puts such faults after those of
  // statements. They all share this number, so the test below keeps just the first of several in a
  // row.
  const int at = whole ? static_cast<int>(statements_.size()) : statement_;
  // One per statement: the first fault usually explains the rest.
  if (!faults.empty() && faults.back().statement == at) return;
  // The list ends at kMaxErrors + 1 entries: the last is the message made below, and everything
  // after it is dropped here. Warnings stop at kMaxErrors without such a message.
  if (faults.size() > kMaxErrors) return;
  if (faults.size() == kMaxErrors) {
    // Past this many, more messages help nobody, and a runaway expansion makes them
    // by the thousand.
    if (&faults == &warnings_) return;
    column = -1;
    message = "more than " + std::to_string(kMaxErrors) + " errors: the assembly stops here";
    inputs_.clear();
    // Ends the statement loop in run_pass().
    ended_ = true;
  }
  Diagnostic d;
  d.warning = &faults == &warnings_;
  // Columns count from 0 inside the assembler and from 1 in a Diagnostic, so -1 becomes 0, a fault
  // of the whole line.
  d.column = column >= 0 ? column + 1 : 0;
  d.message = std::move(message);
  if (whole) {
    const SourceFile& f = files_[0];
    d.file = f.name;
    d.line = std::max<int>(1, static_cast<int>(f.lines.size()));
    if (!f.lines.empty())
      d.source_line = f.text.substr(f.lines.back().start, f.lines.back().length);
  } else {
    const Statement& s = statements_[static_cast<std::size_t>(statement_)];
    d.file = files_[s.file].name;
    d.line = static_cast<int>(s.line) + 1;
    d.source_line = std::string(statement_text());
    // The expansions and INCLUDEs that led here, the innermost few of a deep chain.
    int more = 0;
    // Each expansion's site is the statement that called for it, and that statement may itself
    // come from an expansion, so the walk goes outwards until -1. Notes past kMaxNotes are just
    // counted.
    for (int e = s.expansion; e >= 0;) {
      const Expansion& x = expansions_[static_cast<std::size_t>(e)];
      const Statement& site = statements_[static_cast<std::size_t>(x.site)];
      if (d.notes.size() < kMaxNotes)
        d.notes.push_back(files_[site.file].name + "(" + std::to_string(site.line + 1) + "): note: " +
                          (x.included ? "in the file included here" : "in the expansion of " + x.what));
      else
        ++more;
      e = site.expansion;
    }
    if (more > 0) d.notes.push_back("note: and " + std::to_string(more) + " more around them");
  }
  faults.push_back({at, std::move(d)});
}

Symbol* Assembler::find_symbol(std::string_view upper_name) {
  auto it = symbols_.find(upper_name);
  return it == symbols_.end() ? nullptr : &it->second;
}

// Finds the symbol or creates it. The key is upper case; the name shown in messages and written to
// the object is the spelling met first.
Symbol& Assembler::symbol(std::string_view upper_name, std::string_view spelling) {
  auto it = symbols_.find(upper_name);
  if (it != symbols_.end()) return it->second;
  Symbol s;
  s.name = spelling;
  return symbols_.emplace(upper_name, std::move(s)).first->second;
}

// Gives a symbol its value for this pass. A second definition in the same pass is an error unless
// both the old and the new one are redefinable; a definition left from an earlier pass is simply
// replaced.
void Assembler::define(Symbol& s, SymbolKind kind, const Value& value, bool redefinable) {
  if (s.defined_pass == pass_ && !(s.redefinable && redefinable)) {
    error("symbol " + s.name + " is already defined (line " + std::to_string(s.line) + ")");
    return;
  }
  if (s.kind == SymbolKind::kExternal && kind != SymbolKind::kExternal) {
    error(s.name + " is declared EXTRN and cannot be defined here");
    return;
  }
  // Forward references see the value from the pass before; a change means another pass.
  if (s.defined_pass != pass_) {
    // Compares with the first value of the last pass, not its final one. A symbol set to 1 and
    // then to 2 enters the next pass holding 2; comparing that with 1 would report a change every
    // time and the passes would not settle.
    if (s.kind != kind || !(s.first_value == value)) changed_ = true;
    s.first_value = value;
  }
  s.kind = kind;
  s.value = value;
  s.defined_pass = pass_;
  s.line = current_line();
  s.redefinable = redefinable;
}

// The result is always false, so that a check can report and fail in one expression.
bool Assembler::no_segment() {
  error("no segment is open");
  return false;
}

bool Assembler::reserved_label(std::string_view upper_name) {
  return register_named(upper_name) || type_keyword(upper_name) || !forms_of(upper_name).empty();
}

// Defines a label at a location that need not be the current one; define_label() is the usual
// case, at the location counter.
void Assembler::define_label_at(const Token& name, DataType type, int length,
                                std::uint32_t location, int structure) {
  if (reserved_label(name.text)) {
    error("'" + name.spelling + "' is a reserved word");
    return;
  }
  if (!require_segment()) return;
  define_label_symbol(symbol(name), type, location, length, structure);
}

// A label is its segment plus an offset in `number`. Because the offset is part of the value
// define() compares, a label that moves asks for another pass.
void Assembler::define_label_symbol(Symbol& label, DataType type, std::uint32_t location, int length,
                                    int structure) {
  Value v;
  v.ref = {RefKind::kSegment, current_segment()};
  v.number = location;
  v.memory = true;
  v.type = type;
  v.length = length;
  v.structure = structure;
  define(label, SymbolKind::kLabel, v);
}

void Assembler::define_label(const Token& name, DataType type, int length) {
  // Checked here although define_label_at() checks again: the location argument is worked out
  // first, and with no open segment it would index segments_ with -1.
  if (!require_segment()) return;
  define_label_at(name, type, length,
                  segments_[static_cast<std::size_t>(current_segment())].location);
}

// The current location as a value. Without an open segment it is undefined and no error is
// reported; that is left to the caller. Unlike a label, it does not set `memory`.
Value Assembler::here(DataType type) const {
  Value v;
  if (current_segment() < 0) {
    v.undefined = true;
    return v;
  }
  v.ref = {RefKind::kSegment, current_segment()};
  v.number = segments_[static_cast<std::size_t>(current_segment())].location;
  v.type = type;
  return v;
}

// Writes at the location counter, not at the end of the buffer, since an ORG may have moved back
// over earlier bytes. The bytes, the run list, the location and the length must change together,
// because finish_module() takes its data from the runs.
void Assembler::emit(std::span<const std::uint8_t> bytes) {
  if (!require_segment()) return;
  Segment& s = segments_[static_cast<std::size_t>(current_segment())];
  if (s.def.align == omf::Align::kAbsolute && !bytes.empty()) {
    error("an AT segment holds labels only, not code or data");
    return;
  }
  // The inner minimum keeps the subtraction from wrapping. With 3 bytes of room and 5 given, the
  // first 3 are kept and the error is reported once per segment and pass, as run_pass() clears
  // `overflowed`.
  std::size_t room = kSegmentLimit - std::min(s.location, kSegmentLimit);
  if (bytes.size() > room) {
    if (!s.overflowed) error("segment " + s.def.name + " is larger than 64K");
    s.overflowed = true;
    bytes = bytes.first(room);
  }
  std::size_t end = s.location + bytes.size();
  if (s.bytes.size() < end) {
    // Doubling keeps growth cheap, but leaves the buffer longer than the segment. Use s.length or
    // the runs for what is really there, not bytes.size().
    std::size_t size = std::min<std::size_t>(std::max(end, s.bytes.size() * 2), kSegmentLimit);
    s.bytes.resize(size, 0);
  }
  // An instruction's few bytes are copied one by one: a call to copy them costs more.
  std::uint8_t* to = s.bytes.data() + s.location;
  if (bytes.size() <= 8) {
    for (std::size_t i = 0; i < bytes.size(); ++i) to[i] = bytes[i];
  } else {
    std::copy(bytes.begin(), bytes.end(), to);
  }
  // Bytes that follow straight on extend the last run. Three bytes at 0 and two at 3 give {0,5};
  // after ORG 16, one more byte starts {16,17}.
  if (!s.runs.empty() && s.runs.back().second == s.location) s.runs.back().second = static_cast<std::uint32_t>(end);
  else if (!bytes.empty()) s.runs.emplace_back(s.location, static_cast<std::uint32_t>(end));
  s.location = static_cast<std::uint32_t>(end);
  // The length is the furthest point reached, so an ORG back lowers the location but not the
  // length.
  s.length = std::max(s.length, s.location);
  if (listing_.empty()) return;  // no listing asked for
  ListingLine& listed = listing_[static_cast<std::size_t>(statement_)];
  // One statement may emit several times, for instance a prefix and then its instruction. `first`
  // is set at the first byte; the later ones follow it in listing_bytes_, up to kMaxBytes.
  if (listed.count == 0) listed.first = static_cast<std::uint32_t>(listing_bytes_.size());
  for (std::size_t i = 0; i < bytes.size() && listed.count < ListingLine::kMaxBytes; ++i, ++listed.count) {
    listing_bytes_.push_back(bytes[i]);
  }
}

// Moves the counter without emitting. Space skipped this way counts towards the length but joins
// no run, so it gets no data record unless something is emitted there later.
void Assembler::set_location(std::uint64_t location) {
  if (!require_segment()) return;
  Segment& s = segments_[static_cast<std::size_t>(current_segment())];
  if (location > kSegmentLimit) {
    if (!s.overflowed) error("segment " + s.def.name + " is larger than 64K");
    s.overflowed = true;
    location = kSegmentLimit;
  }
  s.location = static_cast<std::uint32_t>(location);
  s.length = std::max(s.length, s.location);
}

void Assembler::reserve(std::uint64_t count) {
  if (!require_segment()) return;
  // Anything past the segment's end is an error however far past: no sum can wrap.
  count = std::min<std::uint64_t>(count, kSegmentLimit + 1);
  set_location(segments_[static_cast<std::size_t>(current_segment())].location + count);
}

// The segment a reference lies in, or -1 for a group, for no reference, or for an external with no
// segment recorded.
int Assembler::segment_of(const Ref& ref) const {
  if (ref.kind == RefKind::kSegment) return ref.index;
  if (ref.kind == RefKind::kExternal) return extern_segments_[static_cast<std::size_t>(ref.index)];
  return -1;
}

int Assembler::group_of_ref(const Ref& ref) const {
  if (ref.kind == RefKind::kGroup) return ref.index;
  int s = segment_of(ref);
  return s >= 0 ? segments_[static_cast<std::size_t>(s)].group : -1;
}

// Picks the segment register whose ASSUME covers the target, or -1 when none does. `preferred`
// wins whenever it reaches, even if DS does too. With just DS assumed to DGROUP, a variable in
// DGROUP asked for with SS preferred gives DS.
int Assembler::segment_register_for(const Ref& ref, int preferred) const {
  int seg = segment_of(ref);
  int group = group_of_ref(ref);
  if (seg < 0 && group < 0) return -1;
  auto reaches = [&](int r) {
    // An ASSUME may name the segment itself or the group it belongs to; either makes the target
    // reachable.
    const Ref& a = assume_[static_cast<std::size_t>(r)];
    return (seg >= 0 && a == Ref{RefKind::kSegment, seg}) ||
           (group >= 0 && a == Ref{RefKind::kGroup, group});
  };
  if (reaches(preferred)) return preferred;
  for (int r : {kSegDs, kSegSs, kSegEs, kSegCs})
    if (reaches(r)) return r;
  return -1;
}

// Records that the linker must fill in a field. `item_start` is where the instruction or data item
// began, and request.offset counts from there. A plain number, with no reference, needs no fixup.
void Assembler::emit_fixup(const FixupRequest& request, std::uint32_t item_start) {
  const FixupValue& v = request.value;
  if (!v.ref || v.undefined || current_segment() < 0) return;
  // Signed and unsigned 16-bit offsets are both accepted: -1 and 0FFFFh fit, 10000h does not.
  if (v.number < -0x8000 || v.number > 0xFFFF) {
    error("offset " + std::to_string(v.number) + " from " +
          (v.ref.kind == RefKind::kExternal ? externs_[static_cast<std::size_t>(v.ref.index)]
                                             : std::string("its segment")) +
          " does not fit in 16 bits");
    return;
  }
  Segment& here_segment = segments_[static_cast<std::size_t>(current_segment())];
  omf::Fixup f;
  f.offset = item_start + static_cast<std::uint32_t>(request.offset);
  f.location = request.location;
  f.self_relative = request.self_relative;
  switch (v.ref.kind) {
    case RefKind::kSegment: f.target_kind = omf::TargetKind::kSegment; break;
    case RefKind::kGroup: f.target_kind = omf::TargetKind::kGroup; break;
    default: f.target_kind = omf::TargetKind::kExternal; break;
  }
  f.target_index = v.ref.index;
  // A segment base field holds no offset, so the displacement is dropped.
  f.displacement = request.location == omf::FixupLocation::kBase ? 0 : static_cast<std::int32_t>(v.number);

  // The frame: written (`DGROUP:x`), else the group of the target's segment (offsets in
  // a group are group-relative), else what the segment register used is assumed to.
  auto frame_of = [&](const Ref& r) {
    f.frame_kind = r.kind == RefKind::kGroup ? omf::FrameKind::kGroup : omf::FrameKind::kSegment;
    f.frame_index = r.index;
  };
  int group = group_of_ref(v.ref);
  int seg = segment_of(v.ref);
  // The first case that applies decides, so the order matters: a written frame beats everything,
  // and the ASSUME is consulted only when the target itself tells nothing.
  if (v.frame) {
    frame_of(v.frame);
  } else if (f.self_relative) {
    // A self-relative distance is measured within the frame of the code that jumps, so this takes
    // the group of the current segment, not the target's.
    if (here_segment.group >= 0) frame_of({RefKind::kGroup, here_segment.group});
    else f.frame_kind = omf::FrameKind::kLocation;
  } else if (v.ref.kind == RefKind::kGroup) {
    f.frame_kind = omf::FrameKind::kTarget;
  } else if (v.ref.kind == RefKind::kSegment) {
    if (group >= 0) frame_of({RefKind::kGroup, group});
    else f.frame_kind = omf::FrameKind::kTarget;
  } else if (request.location == omf::FixupLocation::kBase ||
             request.location == omf::FixupLocation::kPointer || v.type == DataType::kFar) {
    // A far external is reached through its own segment (or its group, which the
    // defining module's PUBDEF names).
    f.frame_kind = omf::FrameKind::kTarget;
  } else if (group >= 0) {
    frame_of({RefKind::kGroup, group});
  } else if (seg >= 0) {
    frame_of({RefKind::kSegment, seg});
  } else if (request.segment_register >= 0 &&
             assume_[static_cast<std::size_t>(request.segment_register)]) {
    frame_of(assume_[static_cast<std::size_t>(request.segment_register)]);
  } else {
    f.frame_kind = omf::FrameKind::kTarget;
  }
  here_segment.fixups.push_back(f);
}

void Assembler::emit_encoding(const Encoding& encoding) {
  if (!require_segment()) return;
  if (captured_) {
    *captured_ = encoding;
    ++captures_;
  }
  // Must be read before emit() moves the location, since the fixups count from the first byte of
  // the encoding.
  std::uint32_t start = segments_[static_cast<std::size_t>(current_segment())].location;
  emit(std::span<const std::uint8_t>(encoding.bytes.data(), encoding.bytes.size()));
  // Once the segment is full the bytes may have been cut short, and a fixup could point past them.
  if (segments_[static_cast<std::size_t>(current_segment())].overflowed) return;
  for (const FixupRequest& r : encoding.fixups) emit_fixup(r, start);
}

// Notes where the statement starts, so it has to run before anything is emitted. An empty listing_
// means no listing was asked for.
void Assembler::list_location() {
  if (current_segment() < 0 || listing_.empty()) return;
  ListingLine& l = listing_[static_cast<std::size_t>(statement_)];
  l.segment = current_segment();
  l.offset = segments_[static_cast<std::size_t>(current_segment())].location;
  l.has_offset = true;
}

// Takes a line apart from the left: label, segment prefix, directive, instruction prefix,
// instruction. The tokens end in kEnd, so looking one token ahead is allowed whenever the current
// one is not kEnd.
void Assembler::statement(const std::vector<Token>& tokens) {
  std::size_t pos = 0;
  if (tokens[0].kind == TokenKind::kEnd) return;
  list_location();
  // name:
  if (tokens[0].kind == TokenKind::kIdentifier && tokens[1].is(':') &&
      !register_named(tokens[0].text)) {
    if (tokens[0].text == "@@") {
      // An anonymous label: @B names the last one, @F the next.
      define_label(anonymous_label(++anonymous_labels_), DataType::kNear);
    } else {
      define_label(tokens[0], DataType::kNear);
    }
    pos = 2;
  }
  if (tokens[pos].kind == TokenKind::kEnd) return;
  // ES: as a prefix on its own.
  if (std::optional<Register> r;
      tokens[pos + 1].is(':') && (r = register_named(tokens[pos].text)) && r->kind == RegisterKind::kSegment) {
    // The override bytes lie 8 apart in register order: ES 26h, CS 2Eh, SS 36h, DS 3Eh. DS has
    // code 3, and 26h + 24 is 3Eh.
    emit_byte(static_cast<std::uint8_t>(0x26 + 8 * r->code));
    pos += 2;
    if (tokens[pos].kind == TokenKind::kEnd) return;
  }
  const Token& first = tokens[pos];
  focus_column_ = first.column;
  if (first.kind != TokenKind::kIdentifier) {
    error("syntax error at '" + first.spelling + "'");
    return;
  }
  if (type_directive(tokens, pos)) return;
  // A name in front of a directive or '=' counts only as the very first token, so this form cannot
  // follow a label or a prefix.
  if (pos == 0 && (is_named_directive(tokens[1]) || tokens[1].is('='))) {
    directive(tokens, 1, &tokens[0]);
    return;
  }
  if (directive(tokens, pos, nullptr)) return;
  // A prefix may stand alone on its line or be followed by its instruction. Its byte is emitted at
  // once, ahead of the instruction's.
  if (int prefix = prefix_byte(first.text); prefix >= 0) {
    if (!require_segment()) return;
    emit_byte(static_cast<std::uint8_t>(prefix));
    ++pos;
    if (tokens[pos].kind == TokenKind::kEnd) return;
    if (tokens[pos].kind != TokenKind::kIdentifier) {
      error("instruction expected after " + first.spelling);
      return;
    }
  }
  const Token& mnemonic = tokens[pos];
  static constexpr std::string_view kStringForms[] = {"MOVS", "CMPS", "STOS", "LODS", "SCAS"};
  const std::span<const InstructionForm> forms = forms_of(mnemonic.text);
  // The string instructions without a size in their name are let through even when they have no
  // forms of their own; assemble_instruction() deals with them.
  if (forms.empty() &&
      std::find(std::begin(kStringForms), std::end(kStringForms), mnemonic.text) == std::end(kStringForms)) {
    // Reached only when a label or prefix came before the name, since a named directive at the
    // start of the line was handled above.
    if (tokens[pos + 1].kind == TokenKind::kIdentifier && is_named_directive(tokens[pos + 1]))
      error("'" + mnemonic.spelling + "' cannot be named here");
    else
      error("unknown instruction or directive '" + mnemonic.spelling + "'");
    return;
  }
  ++pos;
  std::vector<Value> operands;
  if (tokens[pos].kind != TokenKind::kEnd) operands.reserve(2);  // as many as an instruction takes
  operand_columns_.clear();
  while (tokens[pos].kind != TokenKind::kEnd) {
    operand_columns_.push_back(tokens[pos].column);
    operands.push_back(evaluate(tokens, pos));
    if (tokens[pos].is(',')) {
      ++pos;
      if (tokens[pos].kind == TokenKind::kEnd) {
        error_at(tokens[pos - 1].column, "operand expected after ','");
        return;
      }
    }
  }
  std::span<const Value> given(operands);
  Value count;
  if (mnemonic.is("RET") || mnemonic.is("RETF") || mnemonic.is("RETN")) procedure_return(given, count);
  assemble_instruction(mnemonic.text, forms, given);
}

Token Assembler::anonymous_label(int number) {
  Token t;
  t.kind = TokenKind::kIdentifier;
  t.text = t.spelling = "@@ " + std::to_string(number);  // a name no source can write
  return t;
}

// One full reading of the source. Symbols, groups and externals are not cleared here, and segments
// keep their places in segments_, so an index stored in a symbol's value stays good in the next
// pass.
void Assembler::run_pass() {
  ++pass_;
  changed_ = false;
  // Restarting the count gives each @@ label the same number in every pass, so @F finds the value
  // from the pass before.
  anonymous_labels_ = 0;
  conditions_.clear();
  for (Segment& s : segments_) {
    s.location = 0;
    s.length = 0;
    s.bytes.clear();
    s.runs.clear();
    s.fixups.clear();
    s.overflowed = false;
  }
  segment_stack_.clear();
  assume_ = {};
  procedures_.clear();
  model_ = MemoryModel::kNone;
  language_ = Language::kNone;
  simplified_segment_ = -1;
  dosseg_ = false;
  types_.clear();
  open_structure_ = -1;
  radix_ = 10;
  publics_.clear();
  start_.reset();
  ended_ = false;
  // Only the faults of the last pass are reported; earlier ones may come from forward references
  // not yet known.
  errors_.clear();
  warnings_.clear();
  listing_.clear();
  listing_bytes_.clear();
  // As many statements as the pass before, or as the source has lines.
  const std::size_t expected = std::max(statements_.size(), files_[0].lines.size());
  statements_.clear();
  statements_.reserve(expected);
  expanded_text_.clear();
  expanded_spans_.clear();
  expansions_.clear();
  inputs_.assign(1, Input{});
  inputs_[0].file = 0;
  collecting_.reset();
  local_names_ = 0;
  expansion_listing_ = ExpansionListing::kCode;

  while (!ended_ && next_statement()) {
    if (!program_.empty() && program_statement()) continue;
    // Lines of a block being collected are stored as written, before text equates are replaced or
    // the line is split into tokens.
    if (collecting()) {
      collect(statement_text());
      continue;
    }
    if (statements_[static_cast<std::size_t>(statement_)].no_statement) continue;
    if (!text_equates_.empty() || statement_text().find('@') != std::string_view::npos) {
      std::string text(statement_text());
      if (substitute_text_equates(text)) set_statement_text(text);
    }
    const LexedLine& line = lex_statement();
    expression_depth_ = 0;
    focus_column_ = line.tokens[0].kind == TokenKind::kEnd ? -1 : line.tokens[0].column;
    // Comes before the test for lexer errors, so a line the macro layer accepts is not faulted for
    // text that does not split into tokens.
    if (!skipping() && macro_statement(line)) {
      list_location();  // the macro layer emits nothing: where the line stands
      continue;
    }
    if (!line.error.empty()) {
      if (!skipping()) error_at(line.error_column, line.error);
      continue;
    }
    // conditional() is called even while skipping, because nested IFs and the ENDIF that ends the
    // skipping must still be seen.
    if (conditional(line.tokens) || skipping()) continue;
    statement(line.tokens);
  }
  if (collecting()) {
    // Puts the fault on the statement that opened the block, not on the end of the source where it
    // is noticed.
    statement_ = collecting_->site;
    error(collecting_->kind + " has no ENDM");
  }
  // The listing shows the lines after END too.
  if (want_listing_)
    while (next_statement()) {
    }

  statement_ = -1;
  focus_column_ = -1;  // faults of the whole source
  if (!ended_) error("END is missing");
  if (!conditions_.empty())
    error("IF of line " + std::to_string(conditions_.back().line) + " has no ENDIF");
  if (!segment_stack_.empty())
    error("segment " + segments_[static_cast<std::size_t>(segment_stack_.back())].def.name +
          " is not closed with ENDS");
  if (!procedures_.empty()) error("procedure " + procedures_.back().name + " has no ENDP");

  // Publics must be defined here, as a label, variable or constant.
  for (auto& [name, statement, column] : publics_) {
    // Publics are checked after the last statement because a name may be defined after its PUBLIC.
    // The saved statement and column bring the fault back to where the name was listed.
    statement_ = statement;
    focus_column_ = column;
    Symbol* s = find_symbol(name);
    if (!s || s->kind == SymbolKind::kUndefined) {
      error("public symbol " + (s ? s->name : name) + " is not defined");
    } else if (s->kind == SymbolKind::kExternal) {
      error(s->name + " is declared EXTRN and cannot be PUBLIC");
    } else if (s->kind == SymbolKind::kSegment || s->kind == SymbolKind::kGroup ||
               s->value.is_register() || s->value.has_registers() || s->value.segment_value ||
               (s->value.ref && s->value.ref.kind != RefKind::kSegment)) {
      error(s->name + " cannot be made PUBLIC");
    }
  }

  for (Segment& s : segments_) {
    // Code can grow after the last label without moving any symbol, so the lengths are compared
    // too.
    if (s.length != s.previous_length) changed_ = true;
    s.previous_length = s.length;
  }
}

// Builds the module from what the last pass left. It also runs when there were errors, so a public
// may have no symbol here.
void Assembler::finish_module(AssembleResult& result) {
  omf::ObjectModule& m = result.module;
  m.name = module_name_;
  // The object's segment numbers: the hidden structure segment takes none.
  std::vector<int> number(segments_.size(), -1);
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    if (segments_[i].hidden) continue;
    number[i] = static_cast<int>(m.segments.size());
    omf::SegmentDef def = segments_[i].def;
    def.length = segments_[i].length;
    m.segments.push_back(def);
  }
  auto renumber = [&](int& segment) { segment = number[static_cast<std::size_t>(segment)]; };
  for (const Group& g : groups_) {
    m.groups.push_back({g.name, g.segments});
    for (int& s : m.groups.back().segments) renumber(s);
  }
  // The order of externs_ is kept, as fixups refer to externals by this index; a communal replaces
  // the plain entry in its place.
  for (std::size_t i = 0; i < externs_.size(); ++i) {
    auto communal = communals_.find(static_cast<int>(i));
    m.externs.push_back(communal != communals_.end() ? communal->second : omf::ExternDef{externs_[i]});
  }

  std::vector<std::string> seen;
  for (const PublicName& public_name : publics_) {
    const std::string& name = public_name.name;
    // A name listed in several PUBLIC statements is written once.
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
    seen.push_back(name);
    Symbol* s = find_symbol(name);
    if (!s) continue;
    omf::PublicDef p;
    p.name = s->name;
    // The mask turns a negative constant into its 16-bit form: -1 becomes 0FFFFh. A constant has
    // no segment, so the fields below stay as they were initialised.
    p.offset = static_cast<std::uint16_t>(s->value.number & 0xFFFF);
    if (s->value.ref.kind == RefKind::kSegment) {
      p.group = segments_[static_cast<std::size_t>(s->value.ref.index)].group;
      p.segment = number[static_cast<std::size_t>(s->value.ref.index)];
    }
    m.publics.push_back(p);
  }

  // One data record per run of initialised bytes, carrying the fixups that lie in it.
  for (std::size_t si = 0; si < segments_.size(); ++si) {
    const Segment& s = segments_[si];
    if (s.hidden) continue;
    // Fixups come in offset order unless an ORG went back: then each run scans them all.
    const bool in_order = std::is_sorted(
        s.fixups.begin(), s.fixups.end(),
        [](const omf::Fixup& a, const omf::Fixup& b) { return a.offset < b.offset; });
    const auto runs = s.merged_runs();
    m.data.reserve(m.data.size() + runs.size());
    for (const auto& [i, j] : runs) {
      omf::SegmentData d;
      d.offset = static_cast<std::uint32_t>(i);
      d.bytes.assign(s.bytes.begin() + static_cast<std::ptrdiff_t>(i),
                     s.bytes.begin() + static_cast<std::ptrdiff_t>(j));
      d.segment = number[si];
      auto first = s.fixups.begin();
      auto last = s.fixups.end();
      if (in_order) {
        auto below = [](const omf::Fixup& f, std::size_t at) { return f.offset < at; };
        // Finds the fixups in [i, j) by halving: for the run {10,20} and fixups at 4, 12, 18 and
        // 20, it selects 12 and 18.
        first = std::lower_bound(first, last, i, below);
        last = std::lower_bound(first, last, j, below);
        d.fixups.reserve(static_cast<std::size_t>(last - first));
      }
      for (auto it = first; it != last; ++it) {
        omf::Fixup f = *it;
        // Does the selecting when the fixups are out of order and each run goes through the whole
        // list.
        if (f.offset < i || f.offset >= j) continue;
        // Only segment indexes shift when a hidden segment is left out; group and external indexes
        // already match the module's lists.
        if (f.target_kind == omf::TargetKind::kSegment) renumber(f.target_index);
        if (f.frame_kind == omf::FrameKind::kSegment) renumber(f.frame_index);
        d.fixups.push_back(f);
      }
      m.data.push_back(std::move(d));
    }
  }
  m.start = start_;
  if (m.start && m.start->target_kind == omf::TargetKind::kSegment) renumber(m.start->target_index);
  m.dosseg = dosseg_;
}

// Repeats the passes until one changes nothing, at most kMaxPasses in all. Two are the least, even
// for a source without forward references.
AssembleResult Assembler::run(const AssembleOptions& options) {
  want_listing_ = options.listing;
  include_paths_ = options.include_paths;
  warning_level_ = options.warning_level;
  bool settled = false;
  while (pass_ < kMaxPasses) {
    run_pass();
    // The first pass only meets the symbols; a later one that changed nothing has
    // seen every value as it stays.
    if (pass_ > 1 && !changed_) {
      settled = true;
      break;
    }
  }
  if (!settled) {
    // Not one statement's fault: never folded into another error of the last line.
    Diagnostic d;
    d.file = file_name_;
    d.line = static_cast<int>(files_[0].lines.size());
    d.message = "the layout does not settle: sizes depend on labels that move with them";
    // The index lies one past that of whole-source faults, so this message sorts last.
    errors_.push_back({static_cast<int>(statements_.size()) + 1, std::move(d)});
  }
  AssembleResult result;
  // Needed because faults for a missing ENDM or a PUBLIC are found after the last statement but
  // belong to earlier ones. A stable sort keeps faults of the same statement in the order they
  // were found.
  std::stable_sort(errors_.begin(), errors_.end(),
                   [](const Fault& a, const Fault& b) { return a.statement < b.statement; });
  finish_module(result);
  if (options.listing) result.listing = listing();
  for (const Fault& f : errors_) result.errors.push_back(f.diagnostic);
  for (const Fault& f : warnings_) result.warnings.push_back(f.diagnostic);
  return result;
}

bool is_reserved_word(std::string_view word) {
  return Assembler::register_named(word) || Assembler::type_keyword(word) || !forms_of(word).empty() ||
         is_operator_word(format::upper(word));
}

}  // namespace toolchain::asm86
