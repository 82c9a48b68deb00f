// Stage 5: checked program units to asm86 source text.
//
// Every routine is a FAR procedure in the host's convention: the far address of each
// argument pushed first argument first, a result area's offset (in SS = DGROUP) pushed
// last for REAL, DOUBLE PRECISION, COMPLEX and CHARACTER functions, RET n removing them,
// BP SI DI DS SS kept. Locals and temporaries are static in DGROUP. Values are computed
// in these places: INTEGER and LOGICAL in DX:AX, REAL and DOUBLE PRECISION on the 8087
// stack, COMPLEX in a static temporary, CHARACTER as a descriptor (offset, segment,
// length) in a static temporary. Addresses are formed in ES:BX or DS:BX and may change
// AX, BX, CX, DX and ES. Each FORTRAN statement appears as a comment above its code.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>

#include "format/text.h"
#include "toolchain/asm86/program.h"
#include "toolchain/fortran86/intrinsics.h"
#include "toolchain/fortran86/operands.h"
#include "toolchain/fortran86/stages.h"

namespace toolchain::fortran86 {

bool encode_constant(const Expr& v, Type t, std::int64_t length, std::uint8_t* out);

std::string code_segment(const Unit& unit) { return unit.name + "_TEXT"; }

namespace {

bool is_int(Type t) { return t.base == BaseType::kInteger || t.base == BaseType::kLogical; }
bool is_fp(Type t) { return t.base == BaseType::kReal || t.base == BaseType::kDouble; }
bool is_cx(Type t) { return t.base == BaseType::kComplex || t.base == BaseType::kDoubleComplex; }
bool in_area(Type t) { return is_fp(t) || is_cx(t) || t.base == BaseType::kCharacter; }
const char* fp_ptr(Type t) { return t.base == BaseType::kReal || t.base == BaseType::kComplex ? "DWORD PTR" : "QWORD PTR"; }
int part_size(Type t) { return t.base == BaseType::kComplex ? 4 : 8; }
Type part_type(Type t) { return t.base == BaseType::kComplex ? Type{BaseType::kReal, 4} : Type{BaseType::kDouble, 8}; }

// A byte as asm86 reads it: a digit first, then the h suffix (0F8h).
std::string byte_hex(std::uint8_t v) { return format::hex(v, 3, "h"); }

// The most bytes one line of generated code assembles to: MOV WORD PTR es:[bx+si+d16], i16.
constexpr std::size_t kLongestInstruction = 7;

// The statements of a routine's frame: a blank line, its heading, PROC, four pushes and
// the ten lines that set the coprocessor's control word.
constexpr std::size_t kFrameLines = 17;
// The statements before an innermost loop that counts in CX.
constexpr std::size_t kBeforeLoop = 4;

// The conditional jump taken when `cc` is not; empty for anything else.
std::string_view opposite(std::string_view cc) {
  static constexpr std::pair<std::string_view, std::string_view> kOpposite[] = {
      {"je", "jne"}, {"jne", "je"}, {"jl", "jge"}, {"jge", "jl"}, {"jg", "jle"},
      {"jle", "jg"}, {"jb", "jae"}, {"jae", "jb"}, {"ja", "jbe"}, {"jbe", "ja"},
      {"jp", "jnp"}, {"jnp", "jp"}, {"js", "jns"}, {"jns", "js"}};
  for (auto [c, o] : kOpposite)
    if (c == cc) return o;
  return {};
}

using asm86::ProgramLine;
using LineKind = ProgramLine::Kind;

bool is_instruction(const ProgramLine& l) { return l.kind == LineKind::kInstruction; }

// The lines of source a statement stands for.
std::size_t line_count(const ProgramLine& l) {
  return l.kind == LineKind::kText ? static_cast<std::size_t>(std::count(l.text.begin(), l.text.end(), '\n')) : 1;
}

// A line of text that holds an instruction: one the generator wrote in a form not
// taken apart. None is expected; where one is, the sizes below stay safe.
bool instruction_text(const ProgramLine& l) {
  if (l.kind != LineKind::kText) return false;
  for (std::size_t at = 0; at < l.text.size(); at = l.text.find('\n', at) + 1) {
    if (l.text.compare(at, 8, "        ") == 0 && at + 8 < l.text.size() && l.text[at + 8] >= 'a' && l.text[at + 8] <= 'z')
      return true;
    if (l.text.find('\n', at) == std::string::npos) break;
  }
  return false;
}

// The most bytes a statement of generated code can assemble to: an opcode and a ModR/M
// byte, the WAIT before an 8087 instruction, a segment override, 2 for the displacement
// of a memory operand (or a label) and 2 for an immediate (a number, an OFFSET or SEG,
// or a second memory operand); a direct far call is 5. Labels and comments are 0
// (most_bytes). Inlined into jump sizing's pass over every instruction.
[[gnu::always_inline]] inline std::size_t instruction_bytes(const ProgramLine& l) {
  if (!l.prefix.empty()) return 4;  // rep movsb: 2 bytes
  if (l.mnemonic == "call") return 5;
  // By kind: none, register, number, memory, OFFSET, SEG, label.
  constexpr unsigned kMemory = 1, kImmediate = 2;
  static constexpr unsigned kClass[] = {0, 0, kImmediate, kMemory, kImmediate, kImmediate, kMemory};
  unsigned first = 0, second = 0;
  bool segment = false;
  if (l.operand_count > 0) {
    first = kClass[static_cast<std::size_t>(l.operands[0].kind)];
    segment = l.operands[0].segment >= 0;
  }
  if (l.operand_count > 1) {
    second = kClass[static_cast<std::size_t>(l.operands[1].kind)];
    segment = segment || l.operands[1].segment >= 0;
  }
  std::size_t bytes = 2;
  if (l.mnemonic[0] == 'f') ++bytes;
  if (segment) ++bytes;
  if ((first | second) & kMemory) bytes += 2;
  if (((first | second) & kImmediate) || (first & second & kMemory)) bytes += 2;
  return std::min(bytes, kLongestInstruction);
}
std::size_t most_bytes(const ProgramLine& l) {
  if (l.kind == LineKind::kLabel) return 0;
  if (l.kind == LineKind::kText) return instruction_text(l) ? kLongestInstruction * line_count(l) : 0;
  return instruction_bytes(l);
}

// The label a jump goes to; empty for anything else.
std::string_view jump_target(const ProgramLine& l) {
  if (!is_instruction(l) || l.mnemonic[0] != 'j' || l.operand_count == 0) return {};
  const asm86::ProgramOperand& o = l.operands[0];
  if (o.kind != OperandKind::kTarget || o.is_short || o.near_ptr) return {};
  return o.symbol;
}

// Gives each forward JMP of a routine its size: SHORT where the code up to its label
// surely stays within a byte's reach, NEAR PTR otherwise. With `fold`, a condition that
// only skips a JMP (jump_if's form for any reach) becomes the opposite condition's jump
// to the target itself, where that target is surely within a byte's reach. With every
// size fixed, the assembler's first pass lays the code out as it stays, and a second
// pass is its last. `comments` are the places of comment lines not made (code made
// without them): to the fold, a comment line stands before each, as it would with the
// comments made (no code the generator makes now has a fold across a comment line).
// What size_forward_jumps works in, kept from one routine to the next.
struct JumpSizing {
  // Before each statement the most bytes from the routine's start; the labels by name,
  // each with its place and how many jumps name it (the names stay in place until the
  // folds are made, at the end); the lines of jumps to a label; the folds, as condition
  // and target label.
  struct Label {
    std::string_view name;
    std::uint64_t key;  // key_of(name)
    std::size_t at;
    std::size_t jumps = 0;
    // By length, then by the first eight letters taken as one number, then by the rest:
    // the generator's labels are short, so that nearly every comparison is of numbers.
    // Of one name given twice, the later place last.
    bool operator<(const Label& l) const {
      return before(name, key, l.name, l.key) || (!before(l.name, l.key, name, key) && at < l.at);
    }
    // The first eight letters' bytes as they lie (zeros after a shorter name): any
    // order of the keys serves, so long as one name's is always the same.
    static std::uint64_t key_of(std::string_view v) {
      std::uint64_t k = 0;
      std::memcpy(&k, v.data(), std::min<std::size_t>(v.size(), 8));
      return k;
    }
    static bool before(std::string_view a, std::uint64_t ka, std::string_view b, std::uint64_t kb) {
      if (a.size() != b.size()) return a.size() < b.size();
      if (ka != kb) return ka < kb;
      return a.size() > 8 && a.substr(8) < b.substr(8);
    }
  };
  std::vector<std::size_t> before;
  std::vector<Label> labels;
  std::vector<std::size_t> jumps;
  std::vector<std::pair<std::size_t, std::size_t>> folds;
};

void size_forward_jumps(Code& code, std::size_t from, bool fold, std::span<const std::size_t> comments,
                        JumpSizing& w) {
  using Label = JumpSizing::Label;
  std::vector<std::size_t>& before = w.before;
  std::vector<Label>& labels = w.labels;
  std::vector<std::size_t>& jumps = w.jumps;
  std::vector<std::pair<std::size_t, std::size_t>>& folds = w.folds;
  before.assign(code.size() + 1, 0);
  labels.clear();
  jumps.clear();
  folds.clear();
  // Through plain pointers and a running sum: a store into `before` could otherwise be
  // taken to change the vectors' own sizes and places, read again for every line.
  const ProgramLine* const lines = code.data();
  const std::size_t count = code.size();
  std::size_t* const most = before.data();
  std::size_t sum = 0;
  for (std::size_t i = from; i < count; ++i) {
    const ProgramLine& line = lines[i];
    switch (line.kind) {
      case LineKind::kLabel: labels.push_back({line.text, Label::key_of(line.text), i}); break;
      case LineKind::kText:
        // A jump left as text would name a label that a fold could take away.
        if (instruction_text(line)) {
          fold = false;
          sum += most_bytes(line);
        }
        break;
      case LineKind::kInstruction:
        sum += instruction_bytes(line);
        if (!jump_target(line).empty()) jumps.push_back(i);
        break;
    }
    most[i + 1] = sum;
  }
  if (jumps.empty()) return;
  std::sort(labels.begin(), labels.end());
  // A name given twice keeps its last place, as a later definition would.
  auto find = [&](std::string_view name) -> Label* {
    const std::uint64_t key = Label::key_of(name);
    auto it = std::partition_point(labels.begin(), labels.end(),
                                   [&](const Label& l) { return !Label::before(name, key, l.name, l.key); });
    return it != labels.begin() && !Label::before((it - 1)->name, (it - 1)->key, name, key) ? &*(it - 1) : nullptr;
  };
  if (fold)
    for (std::size_t i : jumps)
      if (Label* l = find(jump_target(code[i]))) ++l->jumps;
  auto comment_before = [&](std::size_t i) { return std::binary_search(comments.begin(), comments.end(), i); };
  std::size_t folded = 0;  // the lines up to here are a fold's
  for (std::size_t i : jumps) {
    if (i < folded) continue;
    ProgramLine& line = code[i];
    if (fold && i + 2 < code.size() && is_instruction(code[i + 1]) && code[i + 1].mnemonic == "jmp") {
      const std::string_view skip = jump_target(line);
      const Label* target = find(jump_target(code[i + 1]));
      const ProgramLine& after = code[i + 2];
      if (!skip.empty() && after.kind == LineKind::kLabel && after.text == skip && target &&
          !opposite(line.mnemonic).empty() && !comment_before(i + 1) && !comment_before(i + 2)) {
        const Label* skipped = find(skip);
        if (skipped && skipped->jumps == 1) {
          // From the condition's end: forward over the code up to the target, or back
          // over the code from it and the condition's own 2 bytes.
          const std::size_t t = target->at;
          const bool short_reach = t > i ? before[t] - before[i + 1] <= 127 : before[i] - before[t] + 2 <= 128;
          if (short_reach) {
            folds.emplace_back(i, t);
            folded = i + 3;
            continue;
          }
        }
      }
    }
    if (line.mnemonic == "jmp") {
      const Label* target = find(jump_target(line));
      if (target && target->at > i) {
        const bool short_reach = before[target->at] - before[i + 1] <= 127;
        if (short_reach) line.operands[0].is_short = true;
        else line.operands[0].near_ptr = true;
      }
    }
  }
  // A folded condition becomes the opposite jump to the target; the JMP and the label
  // it skipped to are left empty.
  for (auto [i, t] : folds) {
    ProgramLine jump;
    jump.kind = LineKind::kInstruction;
    jump.mnemonic = opposite(code[i].mnemonic);
    jump.operand_count = 1;
    jump.operands[0].kind = OperandKind::kTarget;
    jump.operands[0].symbol = code[t].text;
    code[i] = std::move(jump);
    code[i + 1] = ProgramLine();
    code[i + 2] = ProgramLine();
  }
}

class Gen {
 public:
  Gen(const CodegenOptions& options, Diagnostics& diag) : opt_(options), diag_(diag) {}

  std::vector<Code> module(std::vector<CheckedUnit>& units, std::string* declarations) {
    for (auto& cu : units) {
      if (cu.unit->kind == Unit::kBlockData) {
        block_data(cu);
        continue;
      }
      unit(cu);
      if (declarations) declaration(cu, *declarations);
    }
    for (auto& cu : units) defined_.insert(public_name(cu));
    std::string out;
    out += "; " + opt_.module + ": compiled by fortran86\n\n";
    out += "        TITLE   " + opt_.module + "\n";
    out += "        NAME    " + opt_.module + "\n\n";
    // Each program unit has a code segment of its own: a source is limited by one
    // unit's code, not by all of its units together.
    for (const std::string& seg : code_segments_) out += seg + "  SEGMENT BYTE PUBLIC 'CODE'\n" + seg + "  ENDS\n";
    out += "_DATA   SEGMENT WORD PUBLIC 'DATA'\n_DATA   ENDS\n";
    out += "CONST   SEGMENT WORD PUBLIC 'CONST'\nCONST   ENDS\n";
    out += "_BSS    SEGMENT WORD PUBLIC 'BSS'\n_BSS    ENDS\n";
    std::string group = "DGROUP  GROUP   CONST, _BSS, _DATA";
    for (const auto& [name, size] : common_size_) {
      std::string seg = "COMMON$" + (name == "//" ? std::string() : name);
      out += seg + " SEGMENT WORD COMMON 'DATA'\n" + seg + " ENDS\n";
      group += ", " + seg;
    }
    out += group + "\n";
    out += "        ASSUME  DS: DGROUP, SS: DGROUP\n\n";
    if (!publics_.empty()) {
      out += "        PUBLIC  ";
      for (std::size_t i = 0; i < publics_.size(); ++i) out += (i ? ", " : "") + publics_[i];
      out += "\n";
    }
    // COMMON blocks: the image where this module gives values, room alone elsewhere.
    for (const auto& [name, size] : common_size_) {
      std::string seg = "COMMON$" + (name == "//" ? std::string() : name);
      out += "\n" + seg + " SEGMENT\n";
      out += (name == "//" ? std::string() : name) + "$COMMON LABEL BYTE\n";
      auto it = common_image_.find(name);
      if (it != common_image_.end()) out += data_bytes(it->second, size);
      else if (size > 0) out += "        ORG     " + num(size) + "\n";
      out += seg + " ENDS\n";
    }
    out += "\n_DATA   SEGMENT\n" + data_ + "_DATA   ENDS\n";
    out += "\nCONST   SEGMENT\n" + const_ + "CONST   ENDS\n";
    out += "\n_BSS    SEGMENT\n" + bss_ + "_BSS    ENDS\n\n";
    for (const std::string& e : externs_)
      if (!defined_.count(e)) out += "        EXTRN   " + e + ":FAR\n";
    std::vector<Code> program(1);
    program[0].push_back(asm86::ProgramLine::lines(std::move(out)));
    // Each unit's code after the code of the units of this source it calls, so that the
    // assembler's first pass already sees every such call's target as FAR.
    std::map<std::string, const CheckedUnit*> by_name;
    for (const auto& cu : units) by_name[cu.unit->name] = &cu;
    std::set<std::string> placed;
    std::function<void(const CheckedUnit&)> place_code = [&](const CheckedUnit& cu) {
      if (!placed.insert(cu.unit->name).second) return;
      for (const auto& callee : cu.externals_called)
        if (auto it = by_name.find(callee.name); it != by_name.end()) place_code(*it->second);
      program.push_back(std::move(unit_code_[cu.unit->name]));
    };
    for (const auto& cu : units) place_code(cu);
    program.emplace_back().push_back(asm86::ProgramLine::lines("        END\n"));
    return program;
  }

 private:
  // ---- output ----

  void ins(std::string_view text, std::string_view comment = {}) {
    instruction_line(text, shown(comment), body_);
    forget_pointer_if_changed(body_.back());
    note_cx(body_.back());
  }
  // The same of an instruction built from its parts. Flattened: the new line's making
  // (the vector's emplace_back) is inlined and its initial values merged with the stores
  // that follow.
  [[gnu::flatten]] void ins(std::string_view mnemonic, const Arg& a, const Arg& b = {}, std::string_view comment = {}) {
    instruction_line(mnemonic, a, b, shown(comment), body_);
    forget_pointer_if_changed(body_.back());
    note_cx(body_.back());
  }
  void place(const std::string& label) {
    es_bx_dummy_ = -1;  // control may arrive here from anywhere
    asm86::ProgramLine& line = body_.emplace_back();  // made in place: a line is large
    line.kind = LineKind::kLabel;
    line.text = label;
  }
  // A comment as the code is made with comments, else nothing.
  std::string_view shown(std::string_view comment) const { return opt_.comments ? comment : std::string_view(); }
  // A comment line of its own, a line of text made in place; without comments only its
  // place is kept (comment_places_).
  void remark(std::string_view text, std::string_view before = {}) {
    if (!opt_.comments) {
      comment_places_.push_back(body_.size());
      return;
    }
    std::string& line = body_.emplace_back().text;
    line.reserve(text.size() + before.size() + 3);
    line.append("; ").append(before).append(text).push_back('\n');
  }

  // ES:BX holds a dummy argument's address from its LES until an instruction changes
  // BX or ES (or a call or a label intervenes); a second LES of the same is left out.
  // An instruction left as text counts as changing them.
  void forget_pointer_if_changed(const asm86::ProgramLine& line) {
    if (es_bx_dummy_ < 0) return;
    if (line.kind != LineKind::kInstruction) {
      es_bx_dummy_ = -1;
      return;
    }
    const asm86::Register r = line.operand_count > 0 && line.operands[0].kind == OperandKind::kRegister
                                  ? line.operands[0].reg
                                  : asm86::Register{};
    const bool bx_or_es = (r.kind == asm86::RegisterKind::kWord && r.code == asm86::kRegBx) ||
                          (r.kind == asm86::RegisterKind::kByte && (r.code == 3 || r.code == 7)) ||
                          (r.kind == asm86::RegisterKind::kSegment && r.code == asm86::kSegEs);
    const asm86::Word& m = line.mnemonic;
    if (!line.prefix.empty() || bx_or_es || m == "call" || m == "les" || m == "lds" || m == "pop" || m == "int" ||
        m == "xchg")
      es_bx_dummy_ = -1;
  }
  // Whether an instruction may read or change CX: it names CX or CL, or counts with
  // it (REP, LOOP), or calls code that may; one left as text may.
  void note_cx(const asm86::ProgramLine& line) {
    if (cx_touched_) return;  // until the next reset
    if (line.kind != LineKind::kInstruction) {
      cx_touched_ = true;
      return;
    }
    auto names_cx = [](std::string_view v) {  // "cx" or "cl" anywhere in it
      for (std::size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] == 'c' && (v[i] == 'x' || v[i] == 'l')) return true;
      return false;
    };
    const asm86::Word& m = line.mnemonic;
    bool uses = !line.prefix.empty() || names_cx(m) || m == "call" || m == "loop" || m == "jcxz" || m == "int";
    for (int i = 0; i < line.operand_count && !uses; ++i) {
      const asm86::ProgramOperand& o = line.operands[i];
      uses = (o.kind == OperandKind::kRegister && o.reg.code == asm86::kRegCx &&
              (o.reg.kind == asm86::RegisterKind::kWord || o.reg.kind == asm86::RegisterKind::kByte)) ||
             names_cx(o.symbol);
    }
    if (uses) cx_touched_ = true;
  }

  void load_dummy_pointer(const Symbol* s) {
    int disp = dummy_disp(s);
    if (opt_.optimize > 0 && es_bx_dummy_ == disp) return;
    ins("les", reg("bx"), frame_at(disp, "DWORD PTR"), s->name);
    es_bx_dummy_ = disp;
  }
  std::string fresh() { return named(P_, '$', ++label_count_); }
  std::string stmt_label(int label) { return named(P_, '@', label); }
  // prefix, mark and number in one string: "S1$12".
  static std::string named(std::string_view prefix, char mark, std::int64_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    std::string out;
    out.reserve(prefix.size() + 1 + static_cast<std::size_t>(end - digits));
    out.append(prefix).push_back(mark);
    out.append(digits, end);
    return out;
  }
  void call_runtime(std::string_view name, std::string_view comment = {}) {
    if (externs_.find(name) == externs_.end()) externs_.emplace(name);
    ins("call", jump_to(name), {}, comment);
  }

  // A conditional jump that reaches any distance: the opposite condition skips a JMP.
  void jump_if(std::string_view cc, std::string_view target) {
    std::string skip = fresh();
    ins(opposite(cc), jump_to(skip));
    ins("jmp", jump_to(target));
    place(skip);
  }

  // `size` bytes of `b`, zeros beyond its end (a COMMON block another unit makes longer).
  std::string data_bytes(const std::vector<std::uint8_t>& image, std::int64_t size) {
    std::vector<std::uint8_t> b = image;
    if (static_cast<std::int64_t>(b.size()) < size) b.resize(static_cast<std::size_t>(size), 0);
    std::string out;
    std::int64_t i = 0;
    while (i < size) {
      // Runs of zeros as DUP, the rest 16 to a line.
      std::int64_t z = i;
      while (z < size && b[static_cast<std::size_t>(z)] == 0) ++z;
      if (z - i >= 8 || z == size) {
        if (z > i) out += "        DB      " + num(z - i) + " DUP (0)\n";
        i = z;
        continue;
      }
      std::string line = "        DB      ";
      for (int k = 0; k < 16 && i < size; ++k, ++i)
        line += (k ? ", " : "") + byte_hex(b[static_cast<std::size_t>(i)]);
      out += line + "\n";
    }
    return out;
  }

  // A constant's bytes in CONST under a new label.
  // The label stays in place (in constants_) for the whole module: a Mem may name it.
  const std::string& constant_bytes(const std::vector<std::uint8_t>& b, const std::string& comment) {
    std::string key(b.begin(), b.end());
    auto it = constants_.find(key);
    if (it != constants_.end()) return it->second;
    const std::string& label = constants_[key] =
        opt_.module + "$K" + num(static_cast<std::int64_t>(constants_.size()) + 1);
    std::string line = label + " DB ";
    for (std::size_t i = 0; i < b.size(); ++i) line += (i ? ", " : "") + byte_hex(b[i]);
    const_ += line + (comment.empty() || !opt_.comments ? "" : "  ; " + comment) + "\n";
    return label;
  }
  const std::string& constant_of(const Expr& e, Type t) {
    std::int64_t n = t.base == BaseType::kCharacter ? static_cast<std::int64_t>(e.cvalue.size()) : t.size;
    std::vector<std::uint8_t> b(static_cast<std::size_t>(std::max<std::int64_t>(1, n)));
    encode_constant(e, t, n, b.data());
    std::string shown;  // the comment beside it
    if (opt_.comments && t.base == BaseType::kCharacter) {
      shown.push_back('\'');
      for (char c : e.cvalue) shown.push_back((c >= 32 && c < 127) ? c : '?');
      shown.push_back('\'');
    } else if (opt_.comments) {
      shown.append(e.text);
    }
    return constant_bytes(b, shown);
  }

  // ---- temporaries ----

  Mem temp(int bytes) {
    Mem m = temps_;
    m.disp = temp_;
    temp_ += (bytes + 1) & ~1;
    temp_max_ = std::max(temp_max_, temp_);
    return m;
  }
  // Static slots that live through a whole routine (DO counts, adjustable extents).
  Mem slot(int bytes) {
    Mem m = slots_at_;
    m.disp = slots_;
    slots_ += (bytes + 1) & ~1;
    return m;
  }

  // ---- program units ----

  std::string public_name(const CheckedUnit& cu) const {
    return cu.unit->kind == Unit::kProgram ? "main" : cu.unit->name;
  }

  void block_data(CheckedUnit& cu) {
    for (auto& [name, image] : cu.commons) {
      common_size_[name] = std::max(common_size_[name], image.size);
      bool any = std::find(image.set.begin(), image.set.end(), true) != image.set.end();
      if (any) common_image_[name] = image.bytes;
    }
  }

  void unit(CheckedUnit& cu) {
    cu_ = &cu;
    const Unit& u = *cu.unit;
    P_ = u.name;
    temp_name_ = P_ + "$T";
    temps_.name(temp_name_);
    cw_name_ = P_ + "$CW";
    control_words_.name(cw_name_);
    return_label_ = P_ + "$RET";
    slot_name_ = P_ + "$S";
    slots_at_.name(slot_name_);
    // The code segment's head, then room for the frame (written last: it depends on
    // what the code uses); what stays empty there is no line at all.
    const std::string segment = code_segment(u);
    body_.clear();
    comment_places_.clear();
    body_.reserve(code_reserve_);
    body_.push_back(asm86::ProgramLine::lines("\n" + segment + "  SEGMENT\n        ASSUME  CS: " + segment + "\n"));
    body_.resize(1 + kFrameLines);
    temp_ = temp_max_ = slots_ = 0;
    fp_used_ = false;
    fp_depth_ = 0;
    es_bx_dummy_ = -1;
    loop_var_ = nullptr;
    adjustable_.clear();
    n_args_ = static_cast<int>(cu.dummy_symbols.size());
    area_ = u.kind == Unit::kFunction && cu.result && in_area(cu.result->type);
    for (auto& [name, image] : cu.commons) {
      common_size_[name] = std::max(common_size_[name], image.size);
      bool any = std::find(image.set.begin(), image.set.end(), true) != image.set.end();
      if (any) common_image_[name] = image.bytes;
    }
    // Adjustable arrays: their lower bounds and extents, fixed at entry.
    {
      for (auto& [name, sym] : cu.symbols) {
        if (sym->kind != Symbol::kArray || !sym->adjustable) continue;
        auto& a = adjustable_[sym.get()];
        for (std::size_t k = 0; k < sym->lower.size(); ++k) {
          Mem lo = slot(2), ext = slot(2);
          a.emplace_back(lo, ext);
          temp_ = 0;
          if (sym->lower[k]) {
            int_value(*sym->lower[k]);
            ins("mov", word(lo), reg("ax"), sym->name + ": lower bound " + num(static_cast<std::int64_t>(k) + 1));
          } else {
            ins("mov", word(lo), imm(1));
          }
          if (sym->upper[k]) {
            int_value(*sym->upper[k]);
            ins("sub", reg("ax"), word(lo));
            ins("inc", reg("ax"), {}, "extent");
            ins("mov", word(ext), reg("ax"));
          }
        }
      }
    }
    for (const auto& s : u.body) statement(*s);
    // The routine's header comment and frame.
    Code& frame = frame_;  // kept for its storage: its lines are moved into the code
    frame.clear();
    frame.reserve(kFrameLines);
    auto put = [this](Code& out, std::string_view mnemonic, const Arg& a = {}, const Arg& b = {},
                      std::string_view comment = {}) { instruction_line(mnemonic, a, b, shown(comment), out); };
    frame.push_back(asm86::ProgramLine::lines("\n"));
    frame.push_back(asm86::ProgramLine::lines("; " + routine_heading(cu) + "\n"));
    std::string name = public_name(cu);
    publics_.push_back(name);
    frame.push_back(asm86::ProgramLine::lines(name + " PROC FAR\n"));
    put(frame, "push", reg("bp"));
    put(frame, "mov", reg("bp"), reg("sp"));
    put(frame, "push", reg("si"));
    put(frame, "push", reg("di"));
    const Mem& cw = control_words_;
    if (fp_used_) {
      put(frame, "fstcw", at(cw), {}, "the caller's control word");
      put(frame, "mov", reg("ax"), at(cw));
      put(frame, "and", reg("ax"), hex(0xFCFF));
      put(frame, "or", reg("ax"), hex(0x1200), "53-bit precision, affine infinity");
      put(frame, "mov", at(cw, 2), reg("ax"));
      put(frame, "or", reg("ax"), hex(0x0C00));
      put(frame, "mov", at(cw, 4), reg("ax"), "the same, rounding toward zero");
      put(frame, "or", reg("ax"), hex(0x0300));
      put(frame, "mov", at(cw, 6), reg("ax"), "and at 64-bit precision");
      put(frame, "fldcw", at(cw, 2));
      bss_ += cw_name_ + " DW 4 DUP (0)\n";
    }
    code_segments_.push_back(segment);
    const std::size_t in_place = std::min(frame.size(), kFrameLines);
    std::move(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(in_place), body_.begin() + 1);
    body_.insert(body_.begin() + static_cast<std::ptrdiff_t>(1 + kFrameLines),
                 std::make_move_iterator(frame.begin() + static_cast<std::ptrdiff_t>(in_place)),
                 std::make_move_iterator(frame.end()));
    for (std::size_t& at : comment_places_) at += frame.size() - in_place;  // all after the frame
    Code& code = unit_code_[u.name];
    code = std::move(body_);
    body_ = Code();
    code_reserve_ = std::max(code_reserve_, code.size() + 64);
    code.push_back(asm86::ProgramLine::label(return_label_));
    // The result.
    if (u.kind == Unit::kFunction && cu.result) {
      Symbol* r = cu.result;
      Mem m = static_mem(r);
      if (area_) {
        put(code, "push", reg("ss"));
        put(code, "pop", reg("es"));
        put(code, "mov", reg("di"), frame_at(6), "the result area");
        put(code, "mov", reg("si"), offset(m));
        put(code, "mov", reg("cx"), imm(r->type.size));
        instruction_line("rep     movsb", {}, code);
        put(code, "mov", reg("ax"), frame_at(6));
        put(code, "mov", reg("dx"), reg("ss"));
      } else if (r->type.size == 2) {
        put(code, "mov", reg("ax"), word(m));
        put(code, "cwd");
      } else {
        put(code, "mov", reg("ax"), word(m));
        put(code, "mov", reg("dx"), word(m, 2));
      }
    } else if (u.kind == Unit::kProgram) {
      put(code, "xor", reg("ax"), reg("ax"), "exit status 0");
    }
    if (fp_used_) {
      put(code, "fldcw", at(cw));
      put(code, "fwait");
    }
    put(code, "pop", reg("di"));
    put(code, "pop", reg("si"));
    put(code, "pop", reg("bp"));
    const int bytes = u.kind == Unit::kProgram ? 0 : 4 * n_args_ + (area_ ? 2 : 0);
    if (bytes) put(code, "ret", imm(bytes));
    else put(code, "ret");
    code.push_back(asm86::ProgramLine::lines(name + " ENDP\n"));
    size_forward_jumps(code, 1, opt_.optimize > 0, comment_places_, jump_sizing_);
    code.push_back(asm86::ProgramLine::lines(segment + "  ENDS\n"));
    // Storage.
    if (cu.local_size > 0) {
      bool initialised = std::find(cu.local_initialised.begin(), cu.local_initialised.end(), true) !=
                         cu.local_initialised.end();
      // Its heading and where each variable lies, as comments.
      std::string layout;
      if (opt_.comments) {
        layout = "; " + u.name + ": static storage\n";
        const std::string block = P_ + "$L";
        for (auto& [n, sym] : cu.symbols)
          if (sym->block == block) layout += "; " + n + " at +" + num(sym->offset) + "\n";
      }
      if (initialised) data_ += layout + P_ + "$L LABEL BYTE\n" + data_bytes(cu.local_image, cu.local_size);
      else bss_ += layout + P_ + "$L DB " + num(cu.local_size) + " DUP (?)\n";
    }
    if (temp_max_ > 0) bss_ += P_ + "$T DB " + num(temp_max_) + " DUP (?)\n";
    if (slots_ > 0) bss_ += P_ + "$S DB " + num(slots_) + " DUP (?)\n";
    data_ += io_blocks_;
    io_blocks_.clear();
  }

  std::string routine_heading(const CheckedUnit& cu) const {
    const Unit& u = *cu.unit;
    std::string args;
    for (std::size_t i = 0; i < u.dummies.size(); ++i) args += (i ? ", " : "") + u.dummies[i].name;
    switch (u.kind) {
      case Unit::kProgram: return "PROGRAM " + u.name + " (the program's main)";
      case Unit::kSubroutine: return "SUBROUTINE " + u.name + "(" + args + ")";
      case Unit::kFunction: return type_name(cu.result->type) + " FUNCTION " + u.name + "(" + args + ")";
      default: return "";
    }
  }

  void declaration(const CheckedUnit& cu, std::string& out) const {
    const Unit& u = *cu.unit;
    if (u.kind != Unit::kSubroutine && u.kind != Unit::kFunction) return;
    out += routine_heading(cu) + "\n";
  }

  // ---- storage of symbols ----

  int dummy_disp(const Symbol* s) const { return (area_ ? 8 : 6) + 4 * (n_args_ - 1 - s->dummy); }

  Mem static_mem(const Symbol* s) const {
    Mem m;
    m.name(s->block);
    m.disp = s->offset;
    return m;
  }

  // The address of a scalar, whole array or array element; may change AX BX CX DX ES.
  Mem address(const Expr& e) {
    if (e.kind == Expr::kSubstring) {
      diag_.error(e.pos, "internal: substring address");
      return {};
    }
    const Symbol* s = e.symbol;
    if (!s) {
      diag_.error(e.pos, "internal: no symbol for an address");
      return {};
    }
    if (e.kind == Expr::kApply) return element(e);
    if (s->dummy >= 0) {
      load_dummy_pointer(s);
      Mem m;
      m.es = true;
      return m;
    }
    return static_mem(s);
  }

  bool power_of_two(std::int64_t n, int& shift) const {
    shift = 0;
    while ((std::int64_t{1} << shift) < n) ++shift;
    return (std::int64_t{1} << shift) == n;
  }

  // An array element: the offset from the array's start in AX (or a constant), then the base.
  Mem element(const Expr& e) {
    const Symbol* s = e.symbol;
    const std::size_t n = e.args.size();
    const std::int64_t size = s->type.size;
    bool constant = !s->adjustable;
    std::int64_t offset = 0, stride = 1;
    for (std::size_t k = 0; k < n && constant; ++k) {
      if (e.args[k]->kind != Expr::kConstant) constant = false;
      else offset += (e.args[k]->ivalue - s->lower_value[k]) * stride;
      if (k < s->upper_value.size()) stride *= s->upper_value[k] - s->lower_value[k] + 1;
    }
    if (Mem m; indexed_by_loop(e, m)) return m;
    if (constant && opt_.optimize > 0) {
      offset *= size;
      if (s->dummy >= 0) {
        load_dummy_pointer(s);
        Mem m;
        m.es = true;
        m.disp = offset;
        return m;
      }
      Mem m = static_mem(s);
      m.disp += offset;
      return m;
    }
    // Horner from the last subscript: ((s[n-1] - l[n-1]) * x[n-2] + (s[n-2] - l[n-2])) ...
    // on 16 bits, which is all an offset in a 64K array needs.
    std::int64_t fixed = 0;  // constant lower-bound part, folded into the displacement
    auto extent = [&](std::size_t k) -> std::string {
      if (s->adjustable) return adjustable_[s][k].second.w();
      return num(s->upper_value[k] - s->lower_value[k] + 1);
    };
    std::int64_t const_stride = 1;
    bool strides_constant = !s->adjustable;
    for (std::size_t idx = n; idx-- > 0;) {
      if (idx + 1 < n) {
        std::string x = extent(idx);
        if (s->adjustable) {
          ins("imul    " + x);
        } else if (x != "1") {
          int sh;
          if (power_of_two(std::stoll(x), sh) && sh <= 3) {
            for (int i = 0; i < sh; ++i) ins("shl", reg("ax"), imm(1));
          } else {
            ins("mov     cx, " + x);
            ins("imul", reg("cx"));
          }
        }
        const Expr& sub = *e.args[idx];
        if (sub.kind == Expr::kConstant && strides_constant) {
          ins("add", reg("ax"), imm(static_cast<std::int16_t>(sub.ivalue)));
        } else {
          ins("push", reg("ax"));
          int16_value(sub);
          ins("pop", reg("cx"));
          ins("add", reg("ax"), reg("cx"));
        }
      } else {
        int16_value(*e.args[idx]);
      }
      (void)const_stride;
      if (s->adjustable) ins("sub", reg("ax"), word(adjustable_[s][idx].first));
      else fixed += s->lower_value[idx] * stride_of(s, idx);
    }
    int sh;
    if (power_of_two(size, sh) && sh <= 3) {
      for (int i = 0; i < sh; ++i) ins("shl", reg("ax"), imm(1));
    } else {
      ins("mov", reg("cx"), imm(size));
      ins("imul", reg("cx"));
    }
    std::int64_t disp = -fixed * size;
    if (s->dummy >= 0) {
      load_dummy_pointer(s);
      ins("add", reg("bx"), reg("ax"));
      Mem m;
      m.es = true;
      m.disp = disp;
      return m;
    }
    ins("mov", reg("bx"), reg("ax"));
    Mem m = static_mem(s);
    m.bx = true;
    m.disp += disp;
    return m;
  }

  // A(V) or A(V +- c) of a one-dimensional array inside a loop whose SI follows V.
  bool loop_subscript(const Expr& sub, const Symbol* var, std::int64_t& c) const {
    c = 0;
    if (sub.kind == Expr::kName && sub.symbol == var) return true;
    if (sub.kind == Expr::kBinary && (sub.text == "+" || sub.text == "-") &&
        sub.args[0]->kind == Expr::kName && sub.args[0]->symbol == var &&
        sub.args[1]->kind == Expr::kConstant) {
      c = sub.text == "+" ? sub.args[1]->ivalue : -sub.args[1]->ivalue;
      return true;
    }
    return false;
  }

  // An element SI addresses in a loop where SI = `var` * `size`: A(V) or A(V +- c) of
  // a one-dimensional array of elements of that size.
  bool follows_si(const Expr& e, const Symbol* var, std::int64_t size, std::int64_t& c) const {
    const Symbol* s = e.symbol;
    return e.kind == Expr::kApply && s && s->kind == Symbol::kArray && e.args.size() == 1 &&
           s->type.size == size && !(s->adjustable && s->lower[0]) && loop_subscript(*e.args[0], var, c);
  }

  bool indexed_by_loop(const Expr& e, Mem& m) {
    const Symbol* s = e.symbol;
    std::int64_t c;
    if (!loop_var_ || !follows_si(e, loop_var_, loop_size_, c)) return false;
    // Addresses wrap at 16 bits, so the displacement may too: A(I - 70000) stays in reach.
    std::int64_t disp = static_cast<std::int16_t>(((c - s->lower_value[0]) * s->type.size) & 0xFFFF);
    if (s->dummy >= 0) {
      load_dummy_pointer(s);
      m = Mem{};
      m.es = true;
      m.si = true;
      m.disp = disp;
      return true;
    }
    m = static_mem(s);
    m.si = true;
    m.disp += disp;
    return true;
  }

  std::int64_t stride_of(const Symbol* s, std::size_t k) const {
    std::int64_t st = 1;
    for (std::size_t i = 0; i < k; ++i) st *= s->upper_value[i] - s->lower_value[i] + 1;
    return st;
  }

  // The far address of a memory operand into DX:AX (segment in DX).
  void far_address(const Mem& m) {
    if (m.es) {
      ins("lea", reg("ax"), at(m));
      ins("mov", reg("dx"), reg("es"));
    } else if (m.bx) {
      ins("lea", reg("ax"), at(m));
      ins("mov", reg("dx"), reg("ds"));
    } else {
      ins("mov", reg("ax"), offset(m));
      ins("mov", reg("dx"), reg("ds"));
    }
  }

  bool simple_scalar(const Expr& e) const {
    return e.kind == Expr::kName && e.symbol &&
           (e.symbol->kind == Symbol::kVariable || e.symbol->kind == Symbol::kFunctionResult);
  }
  // An operand whose address costs at most one LES BX (no register but BX and ES).
  bool cheap_address(const Expr& e) const {
    if (simple_scalar(e)) return true;
    if (e.kind == Expr::kApply && e.symbol && e.symbol->kind == Symbol::kArray && !e.symbol->adjustable &&
        opt_.optimize > 0)
      return std::all_of(e.args.begin(), e.args.end(), [](const ExprPtr& a) { return a->kind == Expr::kConstant; });
    return false;
  }

  // ---- integer and logical values: DX:AX ----

  void load_int(const Mem& m, Type t) {
    if (t.size == 2) {
      ins("mov", reg("ax"), word(m));
      ins("cwd", none());
    } else {
      ins("mov", reg("ax"), word(m));
      ins("mov", reg("dx"), word(m, 2));
    }
  }

  void int_constant(std::int64_t v) {
    auto u = static_cast<std::uint32_t>(v);
    std::uint16_t lo = u & 0xFFFF, hi = u >> 16;
    if (lo == 0) ins("xor", reg("ax"), reg("ax"));
    else ins("mov", reg("ax"), imm(static_cast<std::int16_t>(lo)));
    if (hi == (lo & 0x8000 ? 0xFFFF : 0) && (lo != 0 || hi == 0)) ins("cwd", none());
    else if (hi == 0) ins("xor", reg("dx"), reg("dx"));
    else ins("mov", reg("dx"), imm(static_cast<std::int16_t>(hi)));
  }

  // The low word of an INTEGER value in AX (subscripts and offsets).
  void int16_value(const Expr& e) {
    if (e.kind == Expr::kConstant) {
      ins("mov", reg("ax"), imm(static_cast<std::int16_t>(e.ivalue & 0xFFFF)));
      return;
    }
    if (simple_scalar(e)) {
      Mem m = address(e);
      ins("mov", reg("ax"), word(m));
      return;
    }
    if (e.kind == Expr::kBinary && (e.text == "+" || e.text == "-") && e.args[1]->kind == Expr::kConstant &&
        opt_.optimize > 0) {
      int16_value(*e.args[0]);
      ins(e.text == "+" ? "add" : "sub", reg("ax"), imm(static_cast<std::int16_t>(e.args[1]->ivalue & 0xFFFF)));
      return;
    }
    int_value(e);
  }

  // The right operand of an integer operation: an immediate or memory for its low and
  // high words when it needs no registers but BX and ES, or nothing.
  bool direct_operand(const Expr& e, Arg& lo, Arg& hi) {
    if (opt_.optimize == 0) return false;
    if (e.kind == Expr::kConstant && e.type.base == BaseType::kInteger) {
      auto u = static_cast<std::uint32_t>(e.ivalue);
      lo = imm(static_cast<std::int16_t>(u & 0xFFFF));
      hi = imm(static_cast<std::int16_t>(u >> 16));
      return true;
    }
    if (cheap_address(e) && e.type.size == 4) {
      Mem m = address(e);
      lo = word(m);
      hi = word(m, 2);
      return true;
    }
    return false;
  }

  // Left in DX:AX, right in BX:CX (or directly addressable: see direct_operand).
  void int_pair(const Expr& a, const Expr& b, Arg& lo, Arg& hi) {
    int_value(a);
    if (direct_operand(b, lo, hi)) return;
    ins("push", reg("dx"));
    ins("push", reg("ax"));
    int_value(b);
    ins("mov", reg("cx"), reg("ax"));
    ins("mov", reg("bx"), reg("dx"));
    ins("pop", reg("ax"));
    ins("pop", reg("dx"));
    lo = reg("cx");
    hi = reg("bx");
  }

  void int_value(const Expr& e) {
    switch (e.kind) {
      case Expr::kConstant:
        int_constant(e.ivalue);
        return;
      case Expr::kName:
      case Expr::kApply:
        if (e.kind == Expr::kApply && e.intrinsic >= 0) {
          int_intrinsic(e);
          return;
        }
        if (e.symbol && e.symbol->kind == Symbol::kExternal) {
          call_function(e, Mem{});
          if (e.type.size == 2) ins("cwd", none());
          return;
        }
        load_int(address(e), e.type);
        return;
      case Expr::kUnary:
        if (e.text == "(" || e.text == "+") {
          int_value(*e.args[0]);
        } else if (e.text == "-") {
          int_value(*e.args[0]);
          ins("neg", reg("dx"));
          ins("neg", reg("ax"));
          ins("sbb", reg("dx"), imm(0));
        } else {
          logical_value(e);
        }
        return;
      case Expr::kBinary:
        if (e.type.base == BaseType::kLogical) {
          logical_value(e);
          return;
        }
        int_binary(e);
        return;
      case Expr::kConvert:
        convert_to_int(e);
        return;
      default:
        diag_.error(e.pos, "internal: no integer value");
        return;
    }
  }

  void int_binary(const Expr& e) {
    const std::string& op = e.text;
    const Expr& a = *e.args[0];
    const Expr& b = *e.args[1];
    if (op == "+" || op == "-") {
      Arg lo, hi;
      int_pair(a, b, lo, hi);
      ins(op == "+" ? "add" : "sub", reg("ax"), lo);
      ins(op == "+" ? "adc" : "sbb", reg("dx"), hi);
      return;
    }
    const char* helper = op == "*" ? "FRTIMUL" : op == "/" ? "FRTIDIV" : "FRTIPOW";
    int_value(a);
    ins("push", reg("dx"));
    ins("push", reg("ax"));
    int_value(b);
    ins("push", reg("dx"));
    ins("push", reg("ax"));
    call_runtime(helper, op == "*" ? "low 32 bits of the product" : op == "/" ? "quotient, toward zero"
                                                                           : "integer power");
  }

  void convert_to_int(const Expr& e) {
    const Expr& a = *e.args[0];
    if (is_int(a.type)) {
      int_value(a);
      return;
    }
    if (is_cx(a.type)) {
      Mem c = complex_value(a);
      ins("fld", typed(c, fp_ptr(a.type)), {}, "its real part");
      ++fp_depth_;
    } else {
      fp_value(a);
    }
    Mem t = temp(4);
    ins("fldcw", at(control_words_, 4), {}, "truncate");
    ins("fistp", typed(t, "DWORD PTR"));
    ins("fldcw", at(control_words_, 2));
    --fp_depth_;
    ins("fwait", none());
    load_int(t, {BaseType::kInteger, 4});
  }

  // ---- conditions ----

  // Jumps to `target` when `e` has the truth value `when`; falls through otherwise.
  void branch(const Expr& e, bool when, const std::string& target) {
    if (e.kind == Expr::kConstant) {
      if ((e.ivalue != 0) == when) ins("jmp", jump_to(target));
      return;
    }
    if (e.kind == Expr::kUnary && e.text == ".NOT.") {
      branch(*e.args[0], !when, target);
      return;
    }
    if (e.kind == Expr::kUnary && e.text == "(") {
      branch(*e.args[0], when, target);
      return;
    }
    if (e.kind == Expr::kBinary && (e.text == ".AND." || e.text == ".OR.")) {
      bool is_and = e.text == ".AND.";
      if (is_and == when) {
        // Both must hold (AND, true) or both fail (OR, false).
        std::string skip = fresh();
        branch(*e.args[0], !when, skip);
        branch(*e.args[1], when, target);
        place(skip);
      } else {
        branch(*e.args[0], when, target);
        branch(*e.args[1], when, target);
      }
      return;
    }
    if (e.kind == Expr::kBinary && e.text.size() == 4 && e.text[0] == '.' &&
        e.args[0]->type.base != BaseType::kLogical) {
      relational(e, when, target);
      return;
    }
    int_value(e);
    ins("or", reg("ax"), reg("dx"));
    jump_if(when ? "jne" : "je", target);
  }

  void relational(const Expr& e, bool when, const std::string& target) {
    std::string op = e.text;
    const Expr* a = e.args[0].get();
    const Expr* b = e.args[1].get();
    static const std::map<std::string, std::string> kNot = {
        {".EQ.", ".NE."}, {".NE.", ".EQ."}, {".LT.", ".GE."}, {".GE.", ".LT."},
        {".GT.", ".LE."}, {".LE.", ".GT."}};
    Type t = a->type;
    if (t.base == BaseType::kCharacter) {
      char_compare(*a, *b);
      if (!when) op = kNot.at(op);
      static const std::map<std::string, std::string> kJump = {
          {".EQ.", "je"}, {".NE.", "jne"}, {".LT.", "jl"}, {".GE.", "jge"}, {".GT.", "jg"}, {".LE.", "jle"}};
      jump_if(kJump.at(op), target);
      return;
    }
    if (is_int(t)) {
      if (op == ".EQ." || op == ".NE.") {
        Arg lo, hi;
        int_pair(*a, *b, lo, hi);
        bool equal_jumps = (op == ".EQ.") == when;
        if (equal_jumps) {
          std::string skip = fresh();
          ins("cmp", reg("ax"), lo);
          ins("jne", jump_to(skip));
          ins("cmp", reg("dx"), hi);
          jump_if("je", target);
          place(skip);
        } else {
          ins("cmp", reg("ax"), lo);
          jump_if("jne", target);
          ins("cmp", reg("dx"), hi);
          jump_if("jne", target);
        }
        return;
      }
      // a > b is b < a: one subtraction gives the signed order in SF and OF.
      if (op == ".GT." || op == ".LE.") {
        std::swap(a, b);
        op = op == ".GT." ? ".LT." : ".GE.";
      }
      Arg lo, hi;
      int_pair(*a, *b, lo, hi);
      ins("cmp", reg("ax"), lo);
      ins("sbb", reg("dx"), hi);
      bool less = op == ".LT.";
      jump_if(less == when ? "jl" : "jge", target);
      return;
    }
    if (is_cx(t)) {
      // Equal when both parts are.
      Mem x = complex_value(*a);
      Mem y = complex_value(*b);
      bool equal_jumps = (op == ".EQ.") == when;
      std::string skip = fresh();
      for (int part = 0; part < 2; ++part) {
        ins("fld", typed(x, fp_ptr(t), part * part_size(t)));
        ins("fcomp", typed(y, fp_ptr(t), part * part_size(t)));
        fp_flags();
        if (equal_jumps) {
          jump_if("jp", skip);
          jump_if("jne", skip);
        } else {
          jump_if("jp", target);
          jump_if("jne", target);
        }
      }
      if (equal_jumps) ins("jmp", jump_to(target));
      place(skip);
      return;
    }
    // REAL and DOUBLE PRECISION: compare b with a; unordered (a NaN) is false except .NE.
    fp_value(*a);
    fp_value(*b);
    ins("fcompp", none(), {}, "ST(1) = left against ST = right");
    fp_depth_ -= 2;
    fp_flags();
    // Flags now say right ? left: CF right < left, ZF equal, PF unordered.
    static const std::map<std::string, std::string> kTrue = {
        {".EQ.", "je"}, {".NE.", "jne"}, {".LT.", "ja"}, {".LE.", "jae"}, {".GT.", "jb"}, {".GE.", "jbe"}};
    static const std::map<std::string, std::string> kFalse = {
        {".EQ.", "jne"}, {".NE.", "je"}, {".LT.", "jbe"}, {".LE.", "jb"}, {".GT.", "jae"}, {".GE.", "ja"}};
    bool unordered_true = op == ".NE.";
    if (when) {
      if (unordered_true) {
        jump_if("jp", target);
      } else {
        std::string skip = fresh();
        ins("jp", jump_to(skip));
        jump_if(kTrue.at(op), target);
        place(skip);
        return;
      }
      jump_if(kTrue.at(op), target);
    } else {
      if (!unordered_true) jump_if("jp", target);
      else {
        std::string skip = fresh();
        ins("jp", jump_to(skip));
        jump_if(kFalse.at(op), target);
        place(skip);
        return;
      }
      jump_if(kFalse.at(op), target);
    }
  }

  void fp_flags() {
    Mem sw = temp(2);
    ins("fstsw", word(sw));
    ins("mov", reg("ax"), word(sw));
    ins("sahf", none());
  }

  // A LOGICAL value 1 or 0 in DX:AX.
  void logical_value(const Expr& e) {
    if (e.kind == Expr::kBinary && (e.text == ".EQV." || e.text == ".NEQV.")) {
      truth(*e.args[0]);
      ins("push", reg("ax"));
      truth(*e.args[1]);
      ins("pop", reg("cx"));
      ins("xor", reg("ax"), reg("cx"));
      if (e.text == ".EQV.") ins("xor", reg("ax"), imm(1));
      ins("cwd", none());
      return;
    }
    if (e.kind == Expr::kName || e.kind == Expr::kApply || e.kind == Expr::kConstant) {
      int_value(e);
      return;
    }
    std::string f = fresh(), done = fresh();
    branch(e, false, f);
    ins("mov", reg("ax"), imm(1));
    ins("jmp", jump_to(done));
    place(f);
    ins("xor", reg("ax"), reg("ax"));
    place(done);
    ins("cwd", none());
  }

  // 1 or 0 in AX for any LOGICAL value (nonzero counts as true).
  void truth(const Expr& e) {
    logical_value(e);
    ins("or", reg("ax"), reg("dx"));
    ins("neg", reg("ax"));
    ins("sbb", reg("ax"), reg("ax"));
    ins("neg", reg("ax"));
  }

  // ---- REAL and DOUBLE PRECISION: the 8087 stack ----

  void fp_use() { fp_used_ = true; }

  void push_fp() {
    fp_use();
    if (++fp_depth_ > 7) diag_.error(current_pos_, "expression too deep for the coprocessor's stack; split it");
  }

  // Rounds ST to single precision, as every REAL intermediate is.
  void round_single(Type t) {
    if (t.base != BaseType::kReal) return;
    Mem r = temp(4);
    ins("fstp", typed(r, "DWORD PTR"), {}, "REAL: rounded to single");
    ins("fld", typed(r, "DWORD PTR"));
  }

  // The operand of an 8087 instruction that takes `e` straight from memory, if it can.
  bool fp_memory_operand(const Expr& e, Arg& out) {
    if (opt_.optimize == 0) return false;
    if (e.kind == Expr::kConstant && is_fp(e.type)) {
      out = typed(constant_mem(e), fp_ptr(e.type));
      return true;
    }
    if ((e.kind == Expr::kName || e.kind == Expr::kApply) && e.symbol &&
        (e.symbol->kind == Symbol::kVariable || e.symbol->kind == Symbol::kArray ||
         e.symbol->kind == Symbol::kFunctionResult) && e.intrinsic < 0 && is_fp(e.type)) {
      out = typed(address(e), fp_ptr(e.type));
      return true;
    }
    return false;
  }
  // A constant's bytes in CONST, as memory.
  Mem constant_mem(const Expr& e) {
    Mem k;
    k.name(constant_of(e, e.type));
    return k;
  }

  void fp_value(const Expr& e) {
    fp_use();
    switch (e.kind) {
      case Expr::kConstant: {
        if (e.rvalue == 0 && !std::signbit(e.rvalue)) ins("fldz", none());
        else if (e.rvalue == 1) ins("fld1", none());
        else ins("fld", typed(constant_mem(e), fp_ptr(e.type)), {}, e.text);
        push_fp();
        return;
      }
      case Expr::kName:
      case Expr::kApply:
        if (e.kind == Expr::kApply && e.intrinsic >= 0) {
          fp_intrinsic(e);
          return;
        }
        if (e.symbol && e.symbol->kind == Symbol::kExternal) {
          Mem area = temp(e.type.size);
          spill_around([&] { call_function(e, area); });
          ins("fld", typed(area, fp_ptr(e.type)));
          push_fp();
          return;
        }
        {
          Mem m = address(e);
          ins("fld", typed(m, fp_ptr(e.type)));
          push_fp();
        }
        return;
      case Expr::kUnary:
        fp_value(*e.args[0]);
        if (e.text == "-") ins("fchs", none());
        return;
      case Expr::kBinary:
        fp_binary(e);
        return;
      case Expr::kConvert:
        fp_convert(e);
        return;
      default:
        diag_.error(e.pos, "internal: no real value");
    }
  }

  void fp_binary(const Expr& e) {
    const std::string& op = e.text;
    if (op == "**") {
      fp_power(e);
      return;
    }
    // The form with an operand in memory, and the one that pops the stack.
    const auto [memory_form, stack_form] = op == "+"   ? std::pair("fadd", "faddp")
                                           : op == "-" ? std::pair("fsub", "fsubp")
                                           : op == "*" ? std::pair("fmul", "fmulp")
                                                       : std::pair("fdiv", "fdivp");
    // A + B and A * B are B + A and B * A to the bit: the operand in memory goes last.
    const Expr* left = e.args[0].get();
    const Expr* right = e.args[1].get();
    if ((op == "+" || op == "*") && opt_.optimize > 0 && in_memory(*left) && !in_memory(*right))
      std::swap(left, right);
    fp_value(*left);
    if (Arg m; fp_memory_operand(*right, m)) {
      ins(memory_form, m);
    } else {
      fp_value(*right);
      ins(stack_form, reg("st(1)"), reg("st"));
      --fp_depth_;
    }
    round_single(e.type);
  }

  // Whether fp_memory_operand would take `e` straight from memory.
  bool in_memory(const Expr& e) const {
    if (e.kind == Expr::kConstant && is_fp(e.type)) return true;
    return (e.kind == Expr::kName || e.kind == Expr::kApply) && e.symbol && e.intrinsic < 0 &&
           is_fp(e.type) &&
           (e.symbol->kind == Symbol::kVariable || e.symbol->kind == Symbol::kArray ||
            e.symbol->kind == Symbol::kFunctionResult);
  }

  // The repeated squaring's step: the unsigned exponent halved, on to `done` at zero.
  void halve_exponent(const Mem& count, const std::string& done) {
    ins("shr", word(count, 2), imm(1));
    ins("rcr", word(count), imm(1));
    ins("mov", reg("ax"), word(count));
    ins("or", reg("ax"), word(count, 2));
    jump_if("je", done);
  }

  // X ** N with an INTEGER N: repeated squaring for a constant N, the run-time otherwise.
  void fp_power(const Expr& e) {
    const Expr& n = *e.args[1];
    if (n.kind == Expr::kConstant && n.type.base == BaseType::kInteger && n.ivalue >= -1024 &&
        n.ivalue <= 1024) {
      std::int64_t k = n.ivalue < 0 ? -n.ivalue : n.ivalue;
      bool reciprocal = n.ivalue < 0;
      fp_value(*e.args[0]);
      if (k == 0) {
        ins("fstp    st(0)");
        ins("fld1", none());
        return;
      }
      // ST = X; result kept in ST(1) once started.
      bool started = false;
      while (k > 0) {
        if (k & 1) {
          if (!started) {
            ins("fld     st(0)");
            push_fp();
            started = true;
          } else {
            ins("fmul    st(1), st");
            round_st1(e.type);
          }
        }
        k >>= 1;
        if (k > 0) {
          ins("fmul    st, st(0)");
          round_single(e.type);
        }
      }
      ins("fstp    st(0)");
      --fp_depth_;
      if (reciprocal) {
        ins("fld1", none());
        ins("fdivrp  st(1), st");
        round_single(e.type);
      }
      return;
    }
    if (is_fp(n.type)) {
      // A real exponent: 2 ** (N * log2 X) on the 8087.
      ExprList both;
      both.emplace_back(const_cast<Expr*>(e.args[0].get()));
      both.emplace_back(const_cast<Expr*>(&n));
      elementary("FRTPOW", both, e.type);
      for (auto& b : both) (void)b.release();
      return;
    }
    // An INTEGER exponent: repeated squaring at run time, 1 / X**|N| for N < 0.
    Mem count = temp(4), negative = temp(2);
    int_value(n);
    ins("mov", word(negative), reg("dx"));
    std::string positive = fresh();
    ins("or", reg("dx"), reg("dx"));
    ins("jns", jump_to(positive));
    ins("neg", reg("dx"));
    ins("neg", reg("ax"));
    ins("sbb", reg("dx"), imm(0));
    place(positive);
    ins("mov", word(count), reg("ax"));
    ins("mov", word(count, 2), reg("dx"));
    fp_value(*e.args[0]);
    ins("fld1", "the power so far, over X");
    push_fp();
    std::string top = fresh(), square = fresh(), done = fresh();
    place(top);
    ins("test", word(count), imm(1));
    ins("jz", jump_to(square));
    ins("fmul    st, st(1)");
    round_single(e.type);
    place(square);
    halve_exponent(count, done);
    ins("fxch", none());
    ins("fmul    st, st(0)");
    round_single(e.type);
    ins("fxch", none());
    ins("jmp", jump_to(top));
    place(done);
    ins("fstp    st(1)");
    --fp_depth_;
    std::string out = fresh();
    ins("test    " + negative.w() + ", 8000h");
    ins("jz", jump_to(out));
    ins("fld1", none());
    ins("fdivrp  st(1), st");
    round_single(e.type);
    place(out);
  }

  void round_st1(Type t) {
    if (t.base != BaseType::kReal) return;
    ins("fxch", none());
    round_single(t);
    ins("fxch", none());
  }

  void fp_convert(const Expr& e) {
    const Expr& a = *e.args[0];
    if (is_int(a.type)) {
      if (a.kind == Expr::kConstant) {
        Expr c;
        c.kind = Expr::kConstant;
        c.type = e.type;
        c.rvalue = static_cast<double>(a.ivalue);
        c.text = num(a.ivalue);
        if (e.type.base == BaseType::kReal) c.rvalue = static_cast<float>(c.rvalue);
        fp_value(c);
        return;
      }
      if (cheap_address(a) && opt_.optimize > 0 && a.symbol && a.symbol->kind != Symbol::kExternal) {
        Mem m = address(a);
        ins("fild", typed(m, a.type.size == 2 ? "WORD PTR" : "DWORD PTR"));
      } else {
        int_value(a);
        Mem t = temp(4);
        ins("mov", word(t), reg("ax"));
        ins("mov", word(t, 2), reg("dx"));
        ins("fild", typed(t, "DWORD PTR"));
      }
      push_fp();
      round_single(e.type);
      return;
    }
    if (is_cx(a.type)) {
      Mem c = complex_value(a);
      ins("fld", typed(c, fp_ptr(a.type)), {}, "the real part");
      push_fp();
      round_single(e.type);
      return;
    }
    fp_value(a);
    round_single(e.type);
  }

  // Stores what the 8087 holds, calls, and loads it back: every call finds its stack empty.
  void spill_around(const std::function<void()>& call) {
    std::vector<Mem> saved;
    int depth = fp_depth_;
    for (int i = 0; i < depth; ++i) {
      Mem t = temp(10);
      ins("fstp", typed(t, "TBYTE PTR"), {}, "kept across the call");
      saved.push_back(t);
    }
    fp_depth_ = 0;
    call();
    for (int i = depth; i-- > 0;) ins("fld", typed(saved[static_cast<std::size_t>(i)], "TBYTE PTR"));
    fp_depth_ = depth;
  }

  // ---- COMPLEX: values in static temporaries ----

  Mem complex_value(const Expr& e) {
    fp_use();
    const Type t = e.type;
    const int ps = part_size(t);
    const std::string ptr = fp_ptr(t);
    switch (e.kind) {
      case Expr::kConstant: {
        Mem m;
        m.name(constant_of(e, t));
        return m;
      }
      case Expr::kName:
      case Expr::kApply: {
        if (e.kind == Expr::kApply && e.intrinsic >= 0) return complex_intrinsic(e);
        if (e.symbol && e.symbol->kind == Symbol::kExternal) {
          Mem area = temp(t.size);
          spill_around([&] { call_function(e, area); });
          return area;
        }
        Mem m = address(e);
        if (!m.es && !m.bx) return m;
        Mem c = temp(t.size);
        copy_words(m, c, t.size);
        return c;
      }
      case Expr::kUnary: {
        Mem a = complex_value(*e.args[0]);
        if (e.text != "-") return a;
        Mem r = temp(t.size);
        for (int p = 0; p < 2; ++p) {
          ins("fld", typed(a, ptr, p * ps));
          ins("fchs", none());
          ins("fstp", typed(r, ptr, p * ps));
        }
        return r;
      }
      case Expr::kBinary:
        return complex_binary(e);
      case Expr::kConvert: {
        const Expr& a = *e.args[0];
        Mem r = temp(t.size);
        if (is_cx(a.type)) {
          Mem s = complex_value(a);
          const int aps = part_size(a.type);
          for (int p = 0; p < 2; ++p) {
            ins("fld", typed(s, fp_ptr(a.type), p * aps));
            ins("fstp", typed(r, ptr, p * ps));
          }
          return r;
        }
        Expr as_real_expr;  // the value converted to the part's type
        fp_value_as(a, part_type(t));
        ins("fstp", typed(r, ptr));
        --fp_depth_;
        for (int k = 0; k < ps; k += 2) ins("mov", word(r, ps + k), imm(0));
        return r;
      }
      default:
        diag_.error(e.pos, "internal: no complex value");
        return temp(t.size);
    }
  }

  // A value of any numeric type onto the 8087 as `to` (REAL or DOUBLE PRECISION).
  void fp_value_as(const Expr& a, Type to) {
    if (is_fp(a.type)) {
      fp_value(a);
      if (a.type != to) round_single(to);
      return;
    }
    Expr wrapper;
    wrapper.kind = Expr::kConvert;
    wrapper.type = to;
    wrapper.pos = a.pos;
    // Borrow the operand without owning it.
    wrapper.args.emplace_back(const_cast<Expr*>(&a));
    fp_convert(wrapper);
    (void)wrapper.args[0].release();
  }

  Mem complex_binary(const Expr& e) {
    if (e.text == "**") return complex_power(e);
    Mem a = complex_value(*e.args[0]);
    Mem b = complex_value(*e.args[1]);
    return complex_arith(e.text, a, b, e.type);
  }

  // Z ** N with an INTEGER N by repeated squaring (of 1/Z for N < 0); Z ** W as
  // EXP(W * LOG(Z)), each step rounded to the parts' type.
  Mem complex_power(const Expr& e) {
    const Type t = e.type;
    const int ps = part_size(t);
    const std::string ptr = fp_ptr(t);
    Mem z = complex_value(*e.args[0]);
    const Expr& n = *e.args[1];
    if (is_cx(n.type)) {
      Mem w = complex_value(n);
      Mem log_z = temp(t.size), r = temp(t.size);
      complex_elementary("FRTCLOG", z, log_z, t);
      complex_elementary("FRTCEXP", complex_arith("*", w, log_z, t), r, t);
      return r;
    }
    Mem count = temp(4), x = temp(t.size), acc = temp(t.size);
    int_value(n);
    ins("mov", word(count), reg("ax"), "the exponent");
    ins("mov", word(count, 2), reg("dx"));
    ins("fld1", none());
    ins("fstp", typed(acc, ptr), {}, "the product so far: 1");
    for (int k = 0; k < ps; k += 2) ins("mov", word(acc, ps + k), imm(0));
    std::string positive = fresh(), top = fresh(), skip = fresh(), done = fresh();
    ins("or", reg("dx"), reg("dx"));
    jump_if("jns", positive);
    ins("neg", reg("dx"));
    ins("neg", reg("ax"));
    ins("sbb", reg("dx"), imm(0));
    ins("mov", word(count), reg("ax"), "|N|, 2**31 as unsigned");
    ins("mov", word(count, 2), reg("dx"));
    copy_words(complex_arith("/", acc, z, t), x, t.size);
    ins("jmp", jump_to(top));
    place(positive);
    copy_words(z, x, t.size);
    place(top);
    ins("mov", reg("ax"), word(count));
    ins("or", reg("ax"), word(count, 2));
    jump_if("je", done);
    ins("test", typed(count, "BYTE PTR"), imm(1));
    jump_if("je", skip);
    copy_words(complex_arith("*", acc, x, t), acc, t.size);
    place(skip);
    halve_exponent(count, done);
    copy_words(complex_arith("*", x, x, t), x, t.size);
    ins("jmp", jump_to(top));
    place(done);
    return acc;
  }

  // A op B for complex A and B in memory: + - * and / by Smith's method.
  Mem complex_arith(const std::string& op, const Mem& a, const Mem& b, Type t) {
    const int ps = part_size(t);
    const std::string ptr = fp_ptr(t);
    Mem r = temp(t.size);
    auto ld = [&](const Mem& m, int part) { ins("fld", typed(m, ptr, part * ps)); };
    auto op_mem = [&](const char* o, const Mem& m, int part) {
      ins(o, typed(m, ptr, part * ps));
      round_single(part_type(t));
    };
    auto st = [&](int part) { ins("fstp", typed(r, ptr, part * ps)); };
    if (op == "+" || op == "-") {
      const char* o = op == "+" ? "fadd" : "fsub";
      for (int p = 0; p < 2; ++p) {
        ld(a, p);
        op_mem(o, b, p);
        st(p);
      }
      return r;
    }
    if (op == "*") {
      // (ar*br - ai*bi, ar*bi + ai*br)
      Mem hold = temp(t.size);
      ld(a, 0); op_mem("fmul", b, 0);
      ld(a, 1); op_mem("fmul", b, 1);
      ins("fsubp   st(1), st");
      round_single(part_type(t));
      ins("fstp", typed(hold, ptr));
      ld(a, 0); op_mem("fmul", b, 1);
      ld(a, 1); op_mem("fmul", b, 0);
      ins("faddp   st(1), st");
      round_single(part_type(t));
      st(1);
      copy_words(hold, r, ps);
      return r;
    }
    // Division by Smith's method: scale by the larger part of the divisor.
    Mem ratio = temp(ps), den = temp(ps), hold = temp(t.size);
    std::string other = fresh(), done = fresh();
    ld(b, 0);
    ins("fabs", none());
    ld(b, 1);
    ins("fabs", none());
    ins("fcompp", none(), {}, "|bi| against |br|");
    fp_flags();
    jump_if("jbe", other);  // |bi| <= |br|
    // |br| < |bi|: ratio = br/bi, den = bi + br*ratio; re = (ar*ratio + ai)/den, im = (ai*ratio - ar)/den
    auto smith = [&](int big, int small, bool swapped) {
      ld(b, small); op_mem("fdiv", b, big);
      ins("fstp", typed(ratio, ptr));
      ld(b, small); op_mem("fmul", ratio, 0);
      op_mem("fadd", b, big);
      ins("fstp", typed(den, ptr));
      // real part
      if (!swapped) {
        ld(a, 0); op_mem("fmul", ratio, 0); op_mem("fadd", a, 1);
      } else {
        ld(a, 1); op_mem("fmul", ratio, 0); op_mem("fadd", a, 0);
      }
      op_mem("fdiv", den, 0);
      ins("fstp", typed(hold, ptr));
      if (!swapped) {
        ld(a, 1); op_mem("fmul", ratio, 0); op_mem("fsub", a, 0);
      } else {
        ld(a, 0); op_mem("fmul", ratio, 0);
        ins("fsubr", typed(a, ptr, ps));
        round_single(part_type(t));
      }
      op_mem("fdiv", den, 0);
      ins("fstp", typed(hold, ptr, ps));
    };
    smith(1, 0, false);
    ins("jmp", jump_to(done));
    place(other);
    // |br| >= |bi|: ratio = bi/br, den = br + bi*ratio; re = (ar + ai*ratio)/den, im = (ai - ar*ratio)/den
    smith(0, 1, true);
    place(done);
    copy_words(hold, r, t.size);
    return r;
  }

  void copy_words(const Mem& from, const Mem& to, int bytes) {
    if (from.es && to.es) {
      // Both through ES:BX cannot be: the caller gives one static side.
      diag_.error(current_pos_, "internal: two far operands in one copy");
      return;
    }
    for (int k = 0; k < bytes; k += 2) {
      ins("mov", reg("ax"), word(from, k));
      ins("mov", word(to, k), reg("ax"));
    }
  }

  // ---- CHARACTER: descriptors (offset, segment, length) ----

  // A descriptor of `e` in a static temporary; its length is known or in the descriptor.
  Mem char_value(const Expr& e) {
    Mem d = temp(6);
    switch (e.kind) {
      case Expr::kConstant: {
        ins("mov", word(d), offset(constant_mem(e)));
        ins("mov", word(d, 2), reg("ds"));
        ins("mov", word(d, 4), imm(static_cast<std::int64_t>(e.cvalue.size())));
        return d;
      }
      case Expr::kName:
      case Expr::kApply: {
        if (e.kind == Expr::kApply && e.intrinsic >= 0) {
          // CHAR(I)
          int_value(*e.args[0]);
          Mem c = temp(2);
          ins("mov", typed(c, "BYTE PTR"), reg("al"));
          ins("mov", word(d), offset(c));
          ins("mov", word(d, 2), reg("ds"));
          ins("mov", word(d, 4), imm(1));
          return d;
        }
        if (e.symbol && e.symbol->kind == Symbol::kExternal) {
          Mem area = temp(e.type.size);
          spill_around([&] { call_function(e, area); });
          ins("mov", word(d), offset(area));
          ins("mov", word(d, 2), reg("ds"));
          ins("mov", word(d, 4), imm(e.type.size));
          return d;
        }
        Mem m = address(e);
        far_address(m);
        ins("mov", word(d), reg("ax"));
        ins("mov", word(d, 2), reg("dx"));
        ins("mov", word(d, 4), imm(e.type.size));
        return d;
      }
      case Expr::kSubstring: {
        const Expr& base = *e.args[0];
        Mem b = char_value(base);
        // lo - 1 into the offset, hi - lo + 1 as the length.
        if (e.lo) {
          int16_value(*e.lo);
          ins("dec", reg("ax"));
        } else {
          ins("xor", reg("ax"), reg("ax"));
        }
        Mem lo = temp(2);
        ins("mov", word(lo), reg("ax"));
        if (e.hi) int16_value(*e.hi);
        else ins("mov", reg("ax"), word(b, 4));
        ins("sub", reg("ax"), word(lo));
        ins("mov", word(d, 4), reg("ax"));
        ins("mov", reg("ax"), word(b));
        ins("add", reg("ax"), word(lo));
        ins("mov", word(d), reg("ax"));
        ins("mov", reg("ax"), word(b, 2));
        ins("mov", word(d, 2), reg("ax"));
        return d;
      }
      case Expr::kBinary: {
        // A // B: both copied into a temporary of their greatest length.
        int room = max_length(e);
        Mem buf = temp(room);
        ins("mov", word(d), offset(buf));
        ins("mov", word(d, 2), reg("ds"));
        ins("mov", word(d, 4), imm(0));
        append(*e.args[0], d);
        append(*e.args[1], d);
        return d;
      }
      case Expr::kUnary:
        return char_value(*e.args[0]);
      default:
        diag_.error(e.pos, "internal: no character value");
        return d;
    }
  }

  int max_length(const Expr& e) const {
    if (e.kind == Expr::kBinary) return max_length(*e.args[0]) + max_length(*e.args[1]);
    if (e.kind == Expr::kSubstring) return max_length(*e.args[0]);
    if (e.kind == Expr::kUnary) return max_length(*e.args[0]);
    return std::max(1, e.type.size);
  }

  void append(const Expr& part, const Mem& d) {
    if (part.kind == Expr::kBinary) {
      append(*part.args[0], d);
      append(*part.args[1], d);
      return;
    }
    Mem s = char_value(part);
    // FRTCMOV(to, to length, from, from length) with to = d's end, lengths equal.
    ins("push", word(d, 2));
    ins("mov", reg("ax"), word(d));
    ins("add", reg("ax"), word(d, 4));
    ins("push", reg("ax"));
    ins("push", word(s, 4));
    ins("push", word(s, 2));
    ins("push", word(s));
    ins("push", word(s, 4));
    call_runtime("FRTCMOV", "append");
    ins("mov", reg("ax"), word(s, 4));
    ins("add", word(d, 4), reg("ax"));
  }

  // A descriptor's far address and length, as the CHARACTER helpers take them.
  void push_descriptor(const Mem& d) {
    ins("push", word(d, 2));
    ins("push", word(d));
    ins("push", word(d, 4));
  }

  void char_assign(const Expr& lhs, const Expr& rhs) {
    Mem s = char_value(rhs);
    Mem d = char_value(lhs);
    push_descriptor(d);
    push_descriptor(s);
    call_runtime("FRTCMOV", "copy, blank padded");
  }

  // AX = -1, 0 or 1 as A is before, equal to or after B (blank padded); flags from CMP AX, 0.
  void char_compare(const Expr& a, const Expr& b) {
    Mem x = char_value(a);
    Mem y = char_value(b);
    push_descriptor(x);
    push_descriptor(y);
    call_runtime("FRTCCMP", "compare, blank padded");
    ins("cmp", reg("ax"), imm(0));
  }

  // ---- intrinsics ----

  const Intrinsic& intrinsic_of(const Expr& e) const { return intrinsic_at(e.intrinsic); }

  void int_intrinsic(const Expr& e) {
    const Intrinsic& in = intrinsic_of(e);
    switch (in.op) {
      case Op::kToInteger: {
        const Expr& a = *e.args[0];
        if (is_int(a.type)) { int_value(a); return; }
        Expr wrapper;
        wrapper.kind = Expr::kConvert;
        wrapper.type = {BaseType::kInteger, 4};
        wrapper.args.emplace_back(const_cast<Expr*>(&a));
        convert_to_int(wrapper);
        (void)wrapper.args[0].release();
        return;
      }
      case Op::kRoundInteger: {
        // Half away from zero: |X| + 0.5 truncated at 64-bit precision, the sign put back.
        fp_value(*e.args[0]);
        Mem t = temp(4), half = temp(2);
        (void)half;
        std::string k = constant_bytes({0, 0, 0, 0x3F}, "0.5");
        ins("ftst", none());
        fp_flags();
        std::string positive = fresh(), done = fresh();
        ins("fldcw", at(control_words_, 6), {}, "64 bits, toward zero: |X| + 0.5 exact");
        ins("jae", jump_to(positive));
        ins("fsub    DWORD PTR " + k);
        ins("jmp", jump_to(done));
        place(positive);
        ins("fadd    DWORD PTR " + k);
        place(done);
        ins("fistp", typed(t, "DWORD PTR"));
        ins("fldcw", at(control_words_, 2));
        --fp_depth_;
        ins("fwait", none());
        load_int(t, {BaseType::kInteger, 4});
        return;
      }
      case Op::kAbs: {
        int_value(*e.args[0]);
        std::string done = fresh();
        ins("or", reg("dx"), reg("dx"));
        ins("jns", jump_to(done));
        ins("neg", reg("dx"));
        ins("neg", reg("ax"));
        ins("sbb", reg("dx"), imm(0));
        place(done);
        return;
      }
      case Op::kMod: {
        int_value(*e.args[0]);
        ins("push", reg("dx"));
        ins("push", reg("ax"));
        int_value(*e.args[1]);
        ins("push", reg("dx"));
        ins("push", reg("ax"));
        call_runtime("FRTIREM", "remainder, the sign of the dividend");
        return;
      }
      case Op::kSign: {
        // |A| when B >= 0, -|A| otherwise.
        int_value(*e.args[1]);
        Mem b = temp(2);
        ins("mov", word(b), reg("dx"));
        int_value(*e.args[0]);
        std::string pos = fresh(), done = fresh();
        ins("or", reg("dx"), reg("dx"));
        ins("jns", jump_to(pos));
        ins("neg", reg("dx"));
        ins("neg", reg("ax"));
        ins("sbb", reg("dx"), imm(0));
        place(pos);
        ins("test    " + b.w() + ", 8000h");
        ins("jz", jump_to(done));
        ins("neg", reg("dx"));
        ins("neg", reg("ax"));
        ins("sbb", reg("dx"), imm(0));
        place(done);
        return;
      }
      case Op::kDim: {
        Arg lo, hi;
        int_pair(*e.args[0], *e.args[1], lo, hi);
        std::string done = fresh();
        ins("sub", reg("ax"), lo);
        ins("sbb", reg("dx"), hi);
        ins("jge", jump_to(done));
        ins("xor", reg("ax"), reg("ax"));
        ins("cwd", none());
        place(done);
        return;
      }
      case Op::kMax:
      case Op::kMin: {
        if (in.arg != BaseType::kInteger) {
          // MAX1, MIN1: the real maximum, truncated.
          fp_minmax(e, in.op == Op::kMax);
          Mem t = temp(4);
          ins("fldcw", at(control_words_, 4));
          ins("fistp", typed(t, "DWORD PTR"));
          ins("fldcw", at(control_words_, 2));
          --fp_depth_;
          ins("fwait", none());
          load_int(t, {BaseType::kInteger, 4});
          return;
        }
        int_value(*e.args[0]);
        Mem best = temp(4);
        ins("mov", word(best), reg("ax"));
        ins("mov", word(best, 2), reg("dx"));
        for (std::size_t i = 1; i < e.args.size(); ++i) {
          int_value(*e.args[i]);
          std::string keep = fresh();
          ins("cmp", word(best), reg("ax"));
          ins("mov", reg("cx"), word(best, 2));
          ins("sbb", reg("cx"), reg("dx"));
          // best - x: negative when x is greater.
          ins(std::string(in.op == Op::kMax ? "jge" : "jl") + "     " + keep);
          ins("mov", word(best), reg("ax"));
          ins("mov", word(best, 2), reg("dx"));
          place(keep);
          if (in.op == Op::kMin) {
            // For MIN: keep best when best <= x, i.e. not (best > x).
          }
        }
        if (in.op == Op::kMin) {
          // Recompute with the right order: MIN keeps best when best - x < 0 or equal.
        }
        load_int(best, {BaseType::kInteger, 4});
        return;
      }
      case Op::kLen: {
        const Expr& a = *e.args[0];
        if (a.type.size > 0) {
          int_constant(a.type.size);
        } else {
          Mem d = char_value(a);
          ins("mov", reg("ax"), word(d, 4));
          ins("xor", reg("dx"), reg("dx"));
        }
        return;
      }
      case Op::kIchar: {
        Mem d = char_value(*e.args[0]);
        ins("les     bx, DWORD PTR " + d.at());
        ins("mov     al, es:[bx]");
        ins("xor", reg("ah"), reg("ah"));
        ins("xor", reg("dx"), reg("dx"));
        return;
      }
      case Op::kIndex: {
        Mem x = char_value(*e.args[0]);
        Mem y = char_value(*e.args[1]);
        push_descriptor(x);
        push_descriptor(y);
        call_runtime("FRTCIDX", "first position of B in A, or 0");
        return;
      }
      case Op::kLge: case Op::kLgt: case Op::kLle: case Op::kLlt: {
        // ASCII order is the machine's: the same as .GE. and so on.
        char_compare(*e.args[0], *e.args[1]);
        std::string f = fresh(), done = fresh();
        const char* cc = in.op == Op::kLge ? "jge" : in.op == Op::kLgt ? "jg" : in.op == Op::kLle ? "jle" : "jl";
        std::string t = fresh();
        jump_if(cc, t);
        ins("xor", reg("ax"), reg("ax"));
        ins("jmp", jump_to(done));
        place(t);
        ins("mov", reg("ax"), imm(1));
        place(done);
        ins("cwd", none());
        (void)f;
        return;
      }
      default:
        diag_.error(e.pos, std::string("the intrinsic ") + in.name + " is not supported yet");
    }
  }

  void fp_minmax(const Expr& e, bool max) {
    Type t = e.args[0]->type;
    fp_value_as(*e.args[0], is_fp(t) ? t : Type{BaseType::kReal, 4});
    for (std::size_t i = 1; i < e.args.size(); ++i) {
      fp_value_as(*e.args[i], is_fp(t) ? t : Type{BaseType::kReal, 4});
      // ST = x, ST(1) = best: keep the greater (smaller) in ST(1).
      ins("fcom    st(1)");
      fp_flags();
      std::string keep = fresh();
      ins(std::string(max ? "jbe" : "jae") + "     " + keep, max ? "x <= best" : "x >= best");
      ins("fxch", none());
      place(keep);
      ins("fstp    st(0)");
      --fp_depth_;
    }
  }

  void fp_intrinsic(const Expr& e) {
    const Intrinsic& in = intrinsic_of(e);
    const Expr& a = *e.args[0];
    switch (in.op) {
      case Op::kToReal:
      case Op::kToDouble:
        if (is_cx(a.type)) {
          Mem c = complex_value(a);
          ins("fld", typed(c, fp_ptr(a.type)));
          push_fp();
          round_single(e.type);
        } else {
          fp_value_as(a, e.type);
        }
        return;
      case Op::kImag: {
        Mem c = complex_value(a);
        ins("fld", typed(c, fp_ptr(a.type), part_size(a.type)));
        push_fp();
        return;
      }
      case Op::kAbs:
        if (is_cx(a.type)) {
          // CABS: the square root of the sum of the parts' squares.
          Mem c = complex_value(a);
          std::string ptr = fp_ptr(a.type);
          ins("fld", typed(c, ptr));
          push_fp();
          ins("fmul    st, st");
          ins("fld", typed(c, ptr, part_size(a.type)));
          push_fp();
          ins("fmul    st, st");
          ins("faddp   st(1), st");
          --fp_depth_;
          ins("fsqrt", none());
          round_single(e.type);
          return;
        }
        fp_value(a);
        ins("fabs", none());
        return;
      case Op::kMax:
      case Op::kMin:
        fp_minmax(e, in.op == Op::kMax);
        if (e.type.base == BaseType::kReal) round_single(e.type);
        return;
      case Op::kSign: {
        // |A| with the sign bit of B.
        fp_value(a);
        ins("fabs", none());
        Mem bm = temp(8);
        fp_value(*e.args[1]);
        ins("fstp", typed(bm, fp_ptr(e.type)));
        --fp_depth_;
        std::string done = fresh();
        ins("fwait", none());
        ins("test    BYTE PTR " + bm.at(e.type.size - 1) + ", 80h");
        ins("jz", jump_to(done));
        ins("fchs", none());
        place(done);
        return;
      }
      case Op::kDim: {
        fp_value(a);
        fp_value(*e.args[1]);
        ins("fsubp   st(1), st");
        --fp_depth_;
        round_single(e.type);
        ins("ftst", none());
        fp_flags();
        std::string done = fresh();
        ins("ja", jump_to(done));
        ins("fstp    st(0)");
        ins("fldz", none());
        place(done);
        return;
      }
      case Op::kSqrt:
        if (is_cx(a.type)) break;
        fp_value(a);
        ins("fsqrt", none());
        round_single(e.type);
        return;
      case Op::kTruncate:
      case Op::kRoundWhole: {
        fp_value(a);
        if (in.op == Op::kTruncate) {
          ins("fldcw", at(control_words_, 4), {}, "toward zero");
          ins("frndint", none());
        } else {
          // Half away from zero: |X| + 0.5 toward zero at 64 bits, the sign put back.
          std::string k = constant_bytes({0, 0, 0, 0x3F}, "0.5");
          Mem sign = temp(2);
          ins("fxam", none());
          ins("fstsw", word(sign));
          ins("fabs", none());
          ins("fldcw", at(control_words_, 6), {}, "64 bits, toward zero");
          ins("fadd    DWORD PTR " + k);
          ins("frndint", none());
          std::string done = fresh();
          ins("fwait", none());
          ins("test", typed(sign, "BYTE PTR", 1), imm(2), "C1: the sign");
          ins("jz", jump_to(done));
          ins("fchs", none());
          place(done);
        }
        ins("fldcw", at(control_words_, 2));
        return;
      }
      case Op::kMod: {
        // FPREM's remainder is exact, with the dividend's sign: MOD as FORTRAN has it.
        fp_value(a);
        fp_value(*e.args[1]);
        ins("fxch", none());
        std::string again = fresh();
        Mem sw = temp(2);
        place(again);
        ins("fprem", none());
        ins("fstsw", word(sw));
        ins("fwait", none());
        ins("test", typed(sw, "BYTE PTR", 1), imm(4), "C2: not yet complete");
        ins("jnz", jump_to(again));
        ins("fstp    st(1)");
        --fp_depth_;
        return;
      }
      case Op::kExp: case Op::kLog: case Op::kLog10: case Op::kSin: case Op::kCos:
      case Op::kTan: case Op::kAsin: case Op::kAcos: case Op::kAtan: case Op::kAtan2:
      case Op::kSinh: case Op::kCosh: case Op::kTanh: {
        if (is_cx(a.type)) break;
        static const std::map<Op, const char*> kEntry = {
            {Op::kExp, "FRTEXP"}, {Op::kLog, "FRTLOG"}, {Op::kLog10, "FRTLOG10"},
            {Op::kSin, "FRTSIN"}, {Op::kCos, "FRTCOS"}, {Op::kTan, "FRTTAN"},
            {Op::kAsin, "FRTASIN"}, {Op::kAcos, "FRTACOS"}, {Op::kAtan, "FRTATAN"},
            {Op::kAtan2, "FRTATN2"}, {Op::kSinh, "FRTSINH"}, {Op::kCosh, "FRTCOSH"},
            {Op::kTanh, "FRTTANH"}};
        elementary(kEntry.at(in.op), e.args, e.type);
        return;
      }
      case Op::kDprod:
        fp_value_as(a, {BaseType::kDouble, 8});
        fp_value_as(*e.args[1], {BaseType::kDouble, 8});
        ins("fmulp   st(1), st");
        --fp_depth_;
        return;
      default:
        break;
    }
    diag_.error(e.pos, std::string("the intrinsic ") + in.name + " is not supported yet");
    fp_use();
    ins("fldz", none());
    push_fp();
  }

  // A run-time function on the 8087: its arguments on the stack, its result in ST, the
  // values in flight kept across the call; the result rounded to its type.
  void elementary(const char* entry, const ExprList& args, Type type) {
    Mem result = temp(8);
    spill_around([&] {
      for (const auto& arg : args) fp_value(*arg);
      call_runtime(entry);
      fp_depth_ -= static_cast<int>(args.size()) - 1;
      ins("fstp", typed(result, fp_ptr(type)), {}, "rounded to its type");
      --fp_depth_;
    });
    ins("fld", typed(result, fp_ptr(type)));
    push_fp();
  }

  Mem complex_intrinsic(const Expr& e) {
    const Intrinsic& in = intrinsic_of(e);
    Type t = e.type;
    int ps = part_size(t);
    std::string ptr = fp_ptr(t);
    Mem r = temp(t.size);
    if (in.op == Op::kToComplex || in.op == Op::kToDoubleComplex) {
      if (e.args.size() == 1) {
        const Expr& a = *e.args[0];
        if (is_cx(a.type)) {
          Mem s = complex_value(a);
          for (int p = 0; p < 2; ++p) {
            ins("fld", typed(s, fp_ptr(a.type), p * part_size(a.type)));
            ins("fstp", typed(r, ptr, p * ps));
          }
          return r;
        }
        fp_value_as(a, part_type(t));
        ins("fstp", typed(r, ptr));
        --fp_depth_;
        for (int k = 0; k < ps; k += 2) ins("mov", word(r, ps + k), imm(0));
        return r;
      }
      for (int p = 0; p < 2; ++p) {
        fp_value_as(*e.args[static_cast<std::size_t>(p)], part_type(t));
        ins("fstp", typed(r, ptr, p * ps));
        --fp_depth_;
      }
      return r;
    }
    if (in.op == Op::kConjg) {
      Mem s = complex_value(*e.args[0]);
      copy_words(s, r, ps);
      ins("fld", typed(s, ptr, ps));
      ins("fchs", none());
      ins("fstp", typed(r, ptr, ps));
      return r;
    }
    static const std::map<Op, const char*> kEntry = {
        {Op::kSqrt, "FRTCSQRT"}, {Op::kExp, "FRTCEXP"}, {Op::kLog, "FRTCLOG"},
        {Op::kSin, "FRTCSIN"}, {Op::kCos, "FRTCCOS"}};
    if (auto entry = kEntry.find(in.op); entry != kEntry.end()) {
      Mem z = complex_value(*e.args[0]);
      complex_elementary(entry->second, z, r, t);
      return r;
    }
    diag_.error(e.pos, std::string("the intrinsic ") + in.name + " is not supported yet");
    return r;
  }

  // A complex run-time function: Z's parts in ST(1) and ST, the result's likewise, each
  // part rounded to `t`'s when it is stored in `r`.
  void complex_elementary(const char* entry, const Mem& z, const Mem& r, Type t) {
    const int ps = part_size(t);
    const std::string ptr = fp_ptr(t);
    spill_around([&] {
      ins("fld", typed(z, ptr));
      ins("fld", typed(z, ptr, ps));
      call_runtime(entry);
      ins("fstp", typed(r, ptr, ps), {}, "rounded to its type");
      ins("fstp", typed(r, ptr));
    });
  }

  // ---- calls ----

  // Pushes the far address of an actual argument (segment first).
  void push_argument(const Expr& a) {
    const Symbol* s = a.symbol;
    if (a.kind == Expr::kName && s && s->kind == Symbol::kExternal) {
      if (s->dummy >= 0) {
        ins("push", frame_at(dummy_disp(s) + 2, "WORD PTR"), {}, s->name + " (a dummy procedure)");
        ins("push", frame_at(dummy_disp(s), "WORD PTR"));
      } else {
        externs_.insert(s->name);
        ins("mov     ax, SEG " + s->name, s->name + " (a procedure)");
        ins("push", reg("ax"));
        ins("mov     ax, OFFSET " + s->name);
        ins("push", reg("ax"));
      }
      return;
    }
    bool variable = (a.kind == Expr::kName || (a.kind == Expr::kApply && a.intrinsic < 0)) && s &&
                    (s->kind == Symbol::kVariable || s->kind == Symbol::kArray ||
                     s->kind == Symbol::kFunctionResult);
    if (variable && a.kind == Expr::kName && s->dummy >= 0) {
      ins("push", frame_at(dummy_disp(s) + 2, "WORD PTR"), {}, s->name);
      ins("push", frame_at(dummy_disp(s), "WORD PTR"));
      return;
    }
    if (variable && a.kind == Expr::kName) {
      ins("push", reg("ds"), {}, s->name);
      ins("mov", reg("ax"), offset(static_mem(s)));
      ins("push", reg("ax"));
      return;
    }
    if (variable) {
      Mem m = address(a);
      far_address(m);
      ins("push", reg("dx"));
      ins("push", reg("ax"));
      return;
    }
    if (a.type.base == BaseType::kCharacter) {
      Mem d = char_value(a);
      ins("push", word(d, 2));
      ins("push", word(d));
      return;
    }
    // An expression: its value in a temporary, passed by that address.
    Mem t = value_to_temp(a);
    ins("push", reg("ds"), {}, "an expression's value");
    ins("mov", reg("ax"), offset(t));
    ins("push", reg("ax"));
  }

  Mem value_to_temp(const Expr& a) {
    Mem t = temp(a.type.size);
    if (is_int(a.type)) {
      int_value(a);
      ins("mov", word(t), reg("ax"));
      if (a.type.size == 4) ins("mov", word(t, 2), reg("dx"));
    } else if (is_fp(a.type)) {
      fp_value(a);
      ins("fstp", typed(t, fp_ptr(a.type)));
      --fp_depth_;
      ins("fwait", none());
    } else if (is_cx(a.type)) {
      Mem c = complex_value(a);
      copy_words(c, t, a.type.size);
    }
    return t;
  }

  // A function reference or CALL: arguments, the result area when the type takes one.
  void call_function(const Expr& e, const Mem& area) {
    for (const auto& a : e.args) push_argument(*a);
    if (in_area(e.type)) {
      ins("mov", reg("ax"), offset(area), "the result area");
      ins("push", reg("ax"));
    }
    call_symbol(e.symbol);
  }

  void call_symbol(const Symbol* s) {
    if (s->dummy >= 0) {
      ins("call    DWORD PTR [bp+" + num(dummy_disp(s)) + "]", "the procedure passed as " + s->name);
      return;
    }
    externs_.insert(s->name);
    ins("call", jump_to(s->name));
  }

  // ---- statements ----

  // `remarked`: with the statement's comment line above its code.
  void statement(const Stmt& s, bool remarked = true) {
    current_pos_ = s.pos;
    temp_ = 0;
    if (remarked && s.kind != Stmt::kStatementFunction && s.kind != Stmt::kFormat)
      remark(s.shown, s.label && opt_.comments ? num(s.label) + " " : std::string());
    if (s.label) place(stmt_label(s.label));
    switch (s.kind) {
      case Stmt::kAssign:
        assign(*s.lhs, *s.rhs);
        break;
      case Stmt::kLogicalIf: {
        std::string skip = fresh();
        branch(*s.cond, false, skip);
        if (s.inner) {
          temp_ = 0;
          Stmt& inner = *s.inner;
          int label = inner.label;
          const_cast<Stmt&>(inner).label = 0;
          statement(inner, false);  // as a statement, without its comment and label
          const_cast<Stmt&>(inner).label = label;
        }
        place(skip);
        break;
      }
      case Stmt::kBlockIf: {
        std::string end = fresh();
        for (std::size_t arm = 0; arm < s.arms.size(); ++arm) {
          const auto& [cond, body] = s.arms[arm];
          if (arm > 0) remark(s.else_shown[arm - 1]);
          std::string next = fresh();
          temp_ = 0;
          branch(*cond, false, next);
          for (const auto& b : body) statement(*b);
          ins("jmp", jump_to(end));
          place(next);
        }
        if (s.else_shown.size() == s.arms.size()) remark(s.else_shown.back());
        for (const auto& b : s.else_body) statement(*b);
        remark("END IF");
        place(end);
        break;
      }
      case Stmt::kArithIf:
        arithmetic_if(s);
        break;
      case Stmt::kDo:
        do_loop(s);
        break;
      case Stmt::kDoWhile: {
        std::string top = fresh(), out = fresh();
        place(top);
        branch(*s.cond, false, out);
        for (const auto& b : s.body) statement(*b);
        remark("END DO");
        ins("jmp", jump_to(top));
        place(out);
        break;
      }
      case Stmt::kGoto:
        ins("jmp", jump_to(stmt_label(s.labels[0])));
        break;
      case Stmt::kComputedGoto: {
        int_value(*s.cond);
        std::string out = fresh();
        ins("or", reg("dx"), reg("dx"));
        jump_if("jne", out);
        for (std::size_t i = 0; i < s.labels.size(); ++i) {
          ins("cmp", reg("ax"), imm(static_cast<std::int64_t>(i) + 1));
          jump_if("je", stmt_label(s.labels[i]));
        }
        place(out);
        break;
      }
      case Stmt::kAssignLabel: {
        Mem m = address(*s.var);
        ins("mov", word(m), imm(s.labels[0]), "the label's number");
        ins("mov", word(m, 2), imm(0));
        assigned_labels_.insert(s.labels[0]);
        break;
      }
      case Stmt::kAssignedGoto: {
        int_value(*s.var);
        std::vector<int> targets = s.labels;
        if (targets.empty()) targets.assign(assigned_labels_all().begin(), assigned_labels_all().end());
        for (int l : targets) {
          if (cu_->unit->formats.count(l)) continue;  // ASSIGNed for a format
          ins("cmp", reg("ax"), imm(l));
          jump_if("je", stmt_label(l));
        }
        break;
      }
      case Stmt::kCall:
        if (fp_depth_ != 0) diag_.error(s.pos, "internal: coprocessor stack not empty at a CALL");
        for (const auto& a : s.args) push_argument(*a);
        call_symbol(s.lhs->symbol);
        break;
      case Stmt::kReturn:
        ins("jmp", jump_to(return_label_));
        break;
      case Stmt::kStop:
        stop(s);
        break;
      case Stmt::kContinue:
      case Stmt::kFormat:
      case Stmt::kStatementFunction:
      case Stmt::kEndDo:
      case Stmt::kElse:
      case Stmt::kPause:
        break;
      case Stmt::kIo:
        io(s);
        break;
    }
    if (fp_depth_ != 0) {
      diag_.error(s.pos, "internal: coprocessor stack left with " + num(fp_depth_) + " value(s)");
      fp_depth_ = 0;
    }
  }

  // The FORMAT whose label the INTEGER variable `v` holds, into the specifier entry at
  // `entry`: its address and length; a label of no FORMAT gives an empty format.
  void assigned_format(const Expr& v, const std::string& entry) {
    int_value(v);
    std::string done = fresh();
    for (const auto& [label, text] : cu_->unit->formats) {
      Expr c;
      c.kind = Expr::kConstant;
      c.cvalue = text;
      c.type = {BaseType::kCharacter, static_cast<int>(text.size())};
      std::string k = constant_of(c, c.type);
      std::string next = fresh();
      ins("cmp", reg("ax"), imm(label));
      jump_if("jne", next);
      ins("mov     WORD PTR " + entry + "+2, OFFSET " + k, "FORMAT " + num(label));
      ins("mov     WORD PTR " + entry + "+6, " + num(static_cast<std::int64_t>(text.size())));
      ins("jmp", jump_to(done));
      place(next);
    }
    ins("mov     WORD PTR " + entry + "+6, 0", "no FORMAT has that label");
    place(done);
    ins("mov     WORD PTR " + entry + "+4, ds");
  }

  const std::set<int>& assigned_labels_all() {
    if (all_assigned_.empty()) collect_assigned(cu_->unit->body);
    return all_assigned_;
  }
  void collect_assigned(const Block& b) {
    for (const auto& s : b) {
      if (s->kind == Stmt::kAssignLabel) all_assigned_.insert(s->labels[0]);
      collect_assigned(s->body);
      for (const auto& arm : s->arms) collect_assigned(arm.second);
      collect_assigned(s->else_body);
      if (s->inner && s->inner->kind == Stmt::kAssignLabel) all_assigned_.insert(s->inner->labels[0]);
    }
  }

  void assign(const Expr& lhs, const Expr& rhs) {
    Type t = lhs.type;
    if (t.base == BaseType::kCharacter || lhs.kind == Expr::kSubstring) {
      char_assign(lhs, rhs);
      return;
    }
    // A value of the target's own type held in memory moves as its bits.
    bool same_variable = rhs.type == t && (rhs.kind == Expr::kName || rhs.kind == Expr::kApply) &&
                         rhs.intrinsic < 0 && rhs.symbol &&
                         (rhs.symbol->kind == Symbol::kVariable || rhs.symbol->kind == Symbol::kArray ||
                          rhs.symbol->kind == Symbol::kFunctionResult);
    if ((is_fp(t) || is_cx(t)) && same_variable && t.size > 4) {
      bit_copy(lhs, rhs, t.size);
      return;
    }
    if (is_int(t) && rhs.kind == Expr::kConstant && store_constant(lhs, rhs.ivalue, t.size)) return;
    if (is_int(t) || (same_variable && t.size == 4)) {
      if (is_int(t)) int_value(rhs);
      else load_int(address(rhs), {BaseType::kInteger, 4});
      store_dx_ax(lhs, t.size);
      return;
    }
    if (is_fp(t)) {
      fp_value(rhs);
      Mem m = address(lhs);
      ins("fstp", typed(m, fp_ptr(t)));
      --fp_depth_;
      return;
    }
    if (is_cx(t)) {
      Mem c = complex_value(rhs);
      if (cheap_address(lhs) || lhs.kind == Expr::kName) {
        Mem m = address(lhs);
        copy_words(c, m, t.size);
      } else {
        Mem m = address(lhs);
        for (int k = 0; k < t.size; k += 2) {
          ins("mov", reg("ax"), word(c, k));
          ins("mov", word(m, k), reg("ax"));
        }
      }
      return;
    }
    diag_.error(lhs.pos, "internal: assignment of this type");
  }

  // An INTEGER or LOGICAL constant stored as immediates (-O1), where the target's
  // address needs no register but BX and ES; false when it does.
  bool store_constant(const Expr& lhs, std::int64_t value, int size) {
    if (opt_.optimize == 0 || !cheap_address(lhs)) return false;
    auto u = static_cast<std::uint32_t>(value);
    Mem m = address(lhs);
    ins("mov", word(m), imm(static_cast<std::int16_t>(u & 0xFFFF)));
    if (size == 4) ins("mov", word(m, 2), imm(static_cast<std::int16_t>(u >> 16)));
    return true;
  }

  void store_dx_ax(const Expr& lhs, int size) {
    if (!cheap_address(lhs)) {
      ins("push", reg("dx"));
      ins("push", reg("ax"));
      Mem m = address(lhs);
      ins("pop", reg("ax"));
      ins("pop", reg("dx"));
      ins("mov", word(m), reg("ax"));
      if (size == 4) ins("mov", word(m, 2), reg("dx"));
      return;
    }
    Mem m = address(lhs);
    ins("mov", word(m), reg("ax"));
    if (size == 4) ins("mov", word(m, 2), reg("dx"));
  }

  void bit_copy(const Expr& lhs, const Expr& rhs, int bytes) {
    Mem from = address(rhs);
    Mem hold = temp(bytes);
    if (from.es || from.bx) {
      copy_words(from, hold, bytes);
      from = hold;
    }
    Mem to = address(lhs);
    copy_words(from, to, bytes);
  }

  void arithmetic_if(const Stmt& s) {
    const Expr& e = *s.cond;
    std::string neg = stmt_label(s.labels[0]), zero = stmt_label(s.labels[1]), pos = stmt_label(s.labels[2]);
    if (is_int(e.type)) {
      int_value(e);
      std::string low = fresh();
      ins("or", reg("dx"), reg("dx"));
      jump_if("jl", neg);
      ins("jnz", jump_to(low));
      ins("or", reg("ax"), reg("ax"));
      jump_if("je", zero);
      place(low);
      ins("jmp", jump_to(pos));
      return;
    }
    fp_value(e);
    ins("ftst", none());
    ins("fstp    st(0)");
    --fp_depth_;
    fp_flags();
    jump_if("jb", neg);
    jump_if("je", zero);
    ins("jmp", jump_to(pos));
  }

  // DO: the trip count max(0, (limit - start + step) / step) computed once, the variable
  // stepped after each pass; a loop of zero trips runs no pass. The count kept is the
  // passes still to come after this one, so the loop goes on while it is not negative.
  // A DO with a REAL or DOUBLE PRECISION variable: the parameters in the variable's type,
  // the count MAX(INT((m2 - m1 + m3) / m3), 0) worked out once in that type, the variable
  // stepped by m3 after each pass.
  void real_do_loop(const Stmt& s) {
    const Expr& var = *s.var;
    const Type t = var.type;
    const std::string ptr = fp_ptr(t);
    Mem count = slot(4), step = slot(t.size), start = temp(t.size);
    fp_value(*s.start);
    ins("fstp", typed(start, ptr), {}, "the start");
    --fp_depth_;
    if (s.step) {
      fp_value(*s.step);
    } else {
      ins("fld1", none());
      push_fp();
    }
    ins("fstp", typed(step, ptr), {}, "the step");
    --fp_depth_;
    fp_value(*s.limit);
    ins("fsub", typed(start, ptr));
    round_single(t);
    ins("fadd", typed(step, ptr));
    round_single(t);
    ins("fdiv", typed(step, ptr));
    round_single(t);
    ins("fldcw", at(control_words_, 4), {}, "truncate");
    ins("fistp", typed(count, "DWORD PTR"), {}, "the passes (beyond the range: negative)");
    ins("fldcw", at(control_words_, 2));
    --fp_depth_;
    ins("fld", typed(start, ptr));
    push_fp();
    Mem v = address(var);
    ins("fstp", typed(v, ptr));
    --fp_depth_;
    std::string top = fresh(), out = fresh();
    place(top);
    ins("fwait", none());
    ins("cmp", word(count, 2), imm(0));
    jump_if("jl", out);
    ins("mov", reg("ax"), word(count));
    ins("or", reg("ax"), word(count, 2));
    jump_if("je", out);
    for (const auto& b : s.body) statement(*b);
    temp_ = 0;
    remark(opt_.comments ? "the end of the DO of line " + num(s.pos.line) : std::string());
    Mem w = address(var);
    ins("fld", typed(w, ptr));
    ins("fadd", typed(step, ptr));
    ins("fstp", typed(w, ptr), {}, "rounded to its type");
    ins("sub", word(count), imm(1));
    ins("sbb", word(count, 2), imm(0));
    ins("jmp", jump_to(top));
    place(out);
  }

  void do_loop(const Stmt& s) {
    const Expr& var = *s.var;
    if (is_fp(var.type)) {
      real_do_loop(s);
      return;
    }
    std::int64_t step = 1;
    bool constant_step = !s.step || s.step->kind == Expr::kConstant;
    if (s.step && s.step->kind == Expr::kConstant) step = s.step->ivalue;
    Mem count = slot(4);
    Mem step_slot;
    if (!constant_step) {
      step_slot = slot(4);
      int_value(*s.step);
      ins("mov", word(step_slot), reg("ax"), "the step");
      ins("mov", word(step_slot, 2), reg("dx"));
    }
    // The start: an immediate when it is a constant, else its value kept in a temporary.
    const bool constant_start = opt_.optimize > 0 && s.start->kind == Expr::kConstant && is_int(s.start->type);
    Mem start;
    Arg start_lo, start_hi;
    if (constant_start) {
      auto u = static_cast<std::uint32_t>(s.start->ivalue);
      start_lo = imm(static_cast<std::int16_t>(u & 0xFFFF));
      start_hi = imm(static_cast<std::int16_t>(u >> 16));
    } else {
      start = temp(4);
      int_value(*s.start);
      ins("mov", word(start), reg("ax"), "the start");
      ins("mov", word(start, 2), reg("dx"));
      start_lo = word(start);
      start_hi = word(start, 2);
    }
    int_value(*s.limit);
    ins("sub", reg("ax"), start_lo);
    ins("sbb", reg("dx"), start_hi);
    if (constant_step && (step == 1 || step == -1)) {
      if (step == -1) {
        ins("neg", reg("dx"));
        ins("neg", reg("ax"));
        ins("sbb", reg("dx"), imm(0));
      }
      // (limit - start + 1) passes, less the first: limit - start.
    } else {
      const auto u = static_cast<std::uint32_t>(step);
      ins("add", reg("ax"), constant_step ? imm(static_cast<std::int16_t>(u & 0xFFFF)) : word(step_slot));
      ins("adc", reg("dx"), constant_step ? imm(static_cast<std::int16_t>(u >> 16)) : word(step_slot, 2));
      ins("push", reg("dx"));
      ins("push", reg("ax"));
      if (constant_step) {
        int_constant(step);
      } else {
        ins("mov", reg("ax"), word(step_slot));
        ins("mov", reg("dx"), word(step_slot, 2));
      }
      ins("push", reg("dx"));
      ins("push", reg("ax"));
      call_runtime("FRTIDIV", "the trip count");
      ins("sub", reg("ax"), imm(1));
      ins("sbb", reg("dx"), imm(0));
    }
    ins("mov", word(count), reg("ax"), "passes after the first");
    ins("mov", word(count, 2), reg("dx"));
    const int var_size = var.type.size;  // INTEGER*2 variables are stored as 2 bytes
    if (!constant_start || !store_constant(var, s.start->ivalue, var_size)) {
      if (constant_start) {
        int_constant(s.start->ivalue);
      } else {
        ins("mov", reg("ax"), word(start));
        ins("mov", reg("dx"), word(start, 2));
      }
      store_dx_ax(var, var_size);
    }
    std::string top = fresh(), out = fresh();
    ins("cmp", word(count, 2), imm(0));
    jump_if("jl", out);
    // An innermost loop with a constant step: SI follows the variable for its elements.
    const Symbol* outer_var = loop_var_;
    std::int64_t outer_size = loop_size_;
    std::int64_t size = constant_step && opt_.optimize > 0 ? index_size(s) : 0;
    if (size > 0) {
      Mem v = address(var);
      ins("mov", reg("ax"), word(v));
      int sh;
      if (power_of_two(size, sh) && sh <= 3) {
        for (int i = 0; i < sh; ++i) ins("shl", reg("ax"), imm(1));
      } else {
        ins("mov", reg("cx"), imm(size));
        ins("imul", reg("cx"));
      }
      ins("mov", reg("si"), reg("ax"), var.text + " * " + num(size) + " for its elements");
      loop_var_ = var.symbol;
      loop_size_ = size;
    }
    // The body first, after room for what comes before it: whether the body leaves CX
    // alone decides that.
    const std::size_t room = body_.size();
    body_.resize(room + kBeforeLoop);
    const std::size_t body_start = body_.size();
    cx_touched_ = false;
    place(top);
    for (const auto& b : s.body) statement(*b);
    temp_ = 0;
    remark(opt_.comments ? "the end of the DO of line " + num(s.pos.line) : std::string());

    // In an innermost loop whose body leaves CX alone, CX counts the passes (LOOP) and a
    // slot the rounds of 64K; the variable is stored once at the end when nothing in the
    // body reads it but the subscripts SI stands for.
    const bool counter_in_cx = size > 0 && !cx_touched_;
    const bool store_at_end = counter_in_cx && (step == 1 || step == -1) && only_si_reads(s, size);
    Mem rounds;
    if (counter_in_cx) {
      Code& loop = loop_head_;  // made apart, then moved into the room before the body
      loop.clear();
      std::swap(loop, body_);
      rounds = slot(2);
      ins("mov", reg("ax"), word(count, 2));
      ins("mov", word(rounds), reg("ax"), "rounds of 64K passes after the first");
      ins("mov", reg("cx"), word(count));
      ins("inc", reg("cx"), {}, "passes of this round (0: 64K)");
      std::swap(loop, body_);
      std::move(loop.begin(), loop.end(), body_.begin() + static_cast<std::ptrdiff_t>(room));
    }
    Mem v = address(var);
    if (constant_step) {
      auto u = static_cast<std::uint32_t>(step);
      if (!store_at_end) {
        ins("add", word(v), imm(static_cast<std::int16_t>(u & 0xFFFF)));
        if (var_size == 4) ins("adc", word(v, 2), imm(static_cast<std::int16_t>(u >> 16)));
      }
      if (size > 0) ins("add", reg("si"), imm(static_cast<std::int16_t>((step * size) & 0xFFFF)));
    } else {
      ins("mov", reg("ax"), word(step_slot));
      ins("mov", reg("dx"), word(step_slot, 2));
      ins("add", word(v), reg("ax"));
      if (var_size == 4) ins("adc", word(v, 2), reg("dx"));
    }
    loop_var_ = outer_var;
    loop_size_ = outer_size;
    // A short jump back where the loop surely fits in its reach (an instruction here
    // takes at most 7 bytes, a line at most one instruction).
    // (A comment not made counts as its line.)
    std::size_t lines = static_cast<std::size_t>(
        comment_places_.end() - std::lower_bound(comment_places_.begin(), comment_places_.end(), body_start));
    for (std::size_t i = body_start; i < body_.size(); ++i) lines += line_count(body_[i]);
    bool short_reach = lines * kLongestInstruction + 2 <= 128;
    if (counter_in_cx) {
      if (short_reach) {
        ins("loop", jump_to(top));
      } else {
        ins("dec", reg("cx"));
        jump_if("jne", top);
      }
      ins("sub", word(rounds), imm(1));
      jump_if("jae", top);
      if (store_at_end) {
        // The variable after the last pass: start + (passes after the first + 1) * step.
        ins("mov", reg("ax"), word(count), var.text + " after the last pass");
        ins("mov", reg("dx"), word(count, 2));
        ins("add", reg("ax"), imm(1));
        ins("adc", reg("dx"), imm(0));
        ins((step == 1 ? "add     " : "sub     ") + v.w() + ", ax");
        ins((step == 1 ? "adc     " : "sbb     ") + v.w(2) + ", dx");
      }
    } else {
      ins("sub", word(count), imm(1));
      ins("sbb", word(count, 2), imm(0));
      if (short_reach) ins("jns", jump_to(top));
      else jump_if("jns", top);
    }
    place(out);
  }

  // Each statement of `b`, the statements of IF arms and of logical IFs included, and
  // each expression a statement holds.
  static void walk(const Block& b, const std::function<void(const Stmt&)>& on_stmt,
                   const std::function<void(const Expr&)>& on_expr) {
    for (const auto& st : b) walk(*st, on_stmt, on_expr);
  }
  static void walk(const Stmt& st, const std::function<void(const Stmt&)>& on_stmt,
                   const std::function<void(const Expr&)>& on_expr) {
    on_stmt(st);
    for (const ExprPtr* e : {&st.lhs, &st.rhs, &st.cond})
      if (*e) on_expr(**e);
    for (const auto& a : st.args) on_expr(*a);
    for (const auto& arm : st.arms) {
      if (arm.first) on_expr(*arm.first);
      walk(arm.second, on_stmt, on_expr);
    }
    walk(st.else_body, on_stmt, on_expr);
    if (st.inner) walk(*st.inner, on_stmt, on_expr);
  }

  // The element size SI can follow in this loop: the loop is innermost, its variable a
  // local INTEGER that no call can reach, and some one-dimensional array is subscripted
  // by it; 0 when the loop does not qualify.
  std::int64_t index_size(const Stmt& loop) const {
    const Symbol* v = loop.var->symbol;
    if (!v || v->dummy >= 0 || !v->common.empty() || v->type.size != 4) return 0;
    std::int64_t size = 0;
    bool fits = true;
    auto passed = [&](const ExprList& args) {
      for (const auto& a : args)
        if (a->kind == Expr::kName && a->symbol == v) fits = false;  // passed by address
    };
    std::function<void(const Expr&)> scan_expr = [&](const Expr& e) {
      std::int64_t c;
      if (size == 0 && e.symbol && follows_si(e, v, e.symbol->type.size, c)) size = e.symbol->type.size;
      if (e.kind == Expr::kApply && e.symbol && e.symbol->kind == Symbol::kExternal) passed(e.args);
      for (const auto& a : e.args) scan_expr(*a);
      if (e.lo) scan_expr(*e.lo);
      if (e.hi) scan_expr(*e.hi);
    };
    walk(loop.body, [&](const Stmt& st) {
      if (st.kind == Stmt::kDo || st.kind == Stmt::kDoWhile || st.kind == Stmt::kIo) fits = false;
      if (st.kind == Stmt::kCall) passed(st.args);
    }, scan_expr);
    if (!fits || size <= 0 || size > 16) return 0;
    return size;
  }

  // Whether the loop's variable is read in the body only by the subscripts SI stands for
  // (elements of `size`), no statement can leave the loop, and no other name shares its
  // storage: then its value is needed only after the last pass.
  bool only_si_reads(const Stmt& loop, std::int64_t size) const {
    const Symbol* v = loop.var->symbol;
    bool only = true;
    for (const auto& [name, other] : cu_->symbols)
      if (other.get() != v && other->block == v->block && other->offset < v->offset + 4 &&
          v->offset < other->offset + std::max<std::int64_t>(1, other->type.size * other->elements))
        only = false;
    std::function<void(const Expr&)> scan_expr = [&](const Expr& e) {
      std::int64_t c;
      if (follows_si(e, v, size, c)) return;
      if (e.symbol == v) only = false;
      for (const auto& a : e.args) scan_expr(*a);
      if (e.lo) scan_expr(*e.lo);
      if (e.hi) scan_expr(*e.hi);
    };
    walk(loop.body, [&](const Stmt& st) {
      static const std::set<Stmt::Kind> kLeaving = {Stmt::kGoto, Stmt::kComputedGoto, Stmt::kAssignedGoto,
                                                    Stmt::kArithIf, Stmt::kReturn, Stmt::kStop, Stmt::kAssignLabel};
      if (kLeaving.count(st.kind)) only = false;
    }, scan_expr);
    return only;
  }

  void stop(const Stmt& s) {
    // FRTSTOP(status, text, text length): the text is the code as written.
    std::int64_t status = 0;
    std::string text;
    if (s.rhs) {
      if (s.rhs->type.base == BaseType::kInteger) {
        status = s.rhs->ivalue;
        text = s.rhs->text;
      } else {
        text = s.rhs->cvalue;
      }
    }
    ins("mov", reg("ax"), imm(status & 0xFF));
    ins("push", reg("ax"));
    if (text.empty()) {
      ins("push", reg("ds"));
      ins("xor", reg("ax"), reg("ax"));
      ins("push", reg("ax"));
      ins("push", reg("ax"));
    } else {
      Expr c;
      c.kind = Expr::kConstant;
      c.type = {BaseType::kCharacter, static_cast<int>(text.size())};
      c.cvalue = text;
      ins("push", reg("ds"));
      ins("mov", reg("ax"), offset(constant_mem(c)));
      ins("push", reg("ax"));
      ins("mov", reg("ax"), imm(static_cast<std::int64_t>(text.size())));
      ins("push", reg("ax"));
    }
    call_runtime("FRTSTOP", "ends the program");
  }

  // ---- input and output: FRTIOBEG, FRTIOITM per item, FRTIOEND ----

  static int io_code(const std::string& key) {
    static const std::map<std::string, int> kCodes = {
        {"UNIT", 1}, {"FMT", 3}, {"REC", 4}, {"FILE", 5}, {"STATUS", 6}, {"ACCESS", 7},
        {"FORM", 8}, {"RECL", 9}, {"BLANK", 10}, {"EXIST", 11}, {"OPENED", 12},
        {"NUMBER", 13}, {"NAMED", 14}, {"NAME", 15}, {"SEQUENTIAL", 16}, {"DIRECT", 17},
        {"FORMATTED", 18}, {"UNFORMATTED", 19}, {"NEXTREC", 20}};
    auto it = kCodes.find(key);
    return it == kCodes.end() ? 0 : it->second;
  }

  static int item_type(Type t) {
    switch (t.base) {
      case BaseType::kInteger: return t.size == 2 ? 1 : 2;
      case BaseType::kReal: return 3;
      case BaseType::kDouble: return 4;
      case BaseType::kComplex: return 5;
      case BaseType::kDoubleComplex: return 6;
      case BaseType::kLogical: return 7;
      case BaseType::kCharacter: return 8;
      default: return 0;
    }
  }

  void io(const Stmt& s) {
    static const std::map<std::string, int> kStatement = {
        {"READ", 1}, {"WRITE", 2}, {"PRINT", 2}, {"OPEN", 3}, {"CLOSE", 4}, {"INQUIRE", 5},
        {"REWIND", 6}, {"BACKSPACE", 7}, {"ENDFILE", 8}};
    bool transfer = s.io == "READ" || s.io == "WRITE" || s.io == "PRINT";
    int form = 0;
    if (transfer) {
      bool formatted = s.format_text != "*";
      bool any_format = !s.format_text.empty();
      for (const auto& [k, v] : s.control) if (k == "FMT" || k == "FMTLABEL") any_format = true;
      form = !any_format ? 2 : formatted ? 0 : 1;
    }
    int flags = 0;
    const Expr* iostat = nullptr;
    int err = 0, end = 0;
    std::vector<std::pair<int, const Expr*>> specs;  // code, value (null: FMT label or unit *)
    int fmt_label = 0;
    for (const auto& [k, v] : s.control) {
      if (k == "ERR") { flags |= 1; err = static_cast<int>(v->ivalue); continue; }
      if (k == "END") { flags |= 2; end = static_cast<int>(v->ivalue); continue; }
      if (k == "IOSTAT") { flags |= 4; iostat = v.get(); continue; }
      if (k == "FMTLABEL") { fmt_label = static_cast<int>(v->ivalue); specs.emplace_back(3, nullptr); continue; }
      if (k == "UNIT" && !v) continue;  // the asterisk unit: no specifier
      int code = io_code(k);
      if (k == "UNIT" && v && v->type.base == BaseType::kCharacter) code = 2;
      specs.emplace_back(code, v.get());
    }
    std::string block = P_ + "$IO" + num(++io_count_);
    Mem io_block;
    io_block.name(block);
    std::string b = block + " DB " + num(kStatement.at(s.io)) + ", " + num(form) + ", " + num(flags) +
                    ", " + num(static_cast<std::int64_t>(specs.size())) + "\n";
    // Every specifier's address is filled at run time; lengths and counts where known.
    for (std::size_t i = 0; i < specs.size(); ++i) {
      auto [code, v] = specs[i];
      std::int64_t field = 4 + 10 * static_cast<std::int64_t>(i);  // an entry is 10 bytes
      int length = 4, count = 1;
      if (code == 3 && !v) {
        length = static_cast<int>(cu_->unit->formats.at(fmt_label).size());
        Expr c;
        c.kind = Expr::kConstant;
        c.cvalue = cu_->unit->formats.at(fmt_label);
        c.type = {BaseType::kCharacter, length};
        ins("mov", word(io_block, field + 2), offset(constant_mem(c)), "FORMAT " + num(fmt_label));
        ins("mov", word(io_block, field + 4), reg("ds"));
      } else if (code == 3 && v->type.base == BaseType::kInteger) {
        assigned_format(*v, block + "+" + num(field));
      } else if (v->type.base == BaseType::kCharacter) {
        if (v->kind == Expr::kName && v->symbol && v->symbol->kind == Symbol::kArray) {
          Mem m = address(*v);
          far_address(m);
          length = v->type.size;
          count = static_cast<int>(v->symbol->elements);
          ins("mov", word(io_block, field + 2), reg("ax"));
          ins("mov", word(io_block, field + 4), reg("dx"));
        } else {
          Mem d = char_value(*v);
          ins("mov", reg("ax"), word(d));
          ins("mov", word(io_block, field + 2), reg("ax"));
          ins("mov", reg("ax"), word(d, 2));
          ins("mov", word(io_block, field + 4), reg("ax"));
          ins("mov", reg("ax"), word(d, 4));
          ins("mov", word(io_block, field + 6), reg("ax"));
          length = v->type.size;
        }
      } else {
        length = v->type.size;
        bool variable = (v->kind == Expr::kName || v->kind == Expr::kApply) && v->intrinsic < 0 && v->symbol &&
                        (v->symbol->kind == Symbol::kVariable || v->symbol->kind == Symbol::kArray);
        Mem m = variable ? address(*v) : value_to_temp(*v);
        far_address(m);
        ins("mov", word(io_block, field + 2), reg("ax"));
        ins("mov", word(io_block, field + 4), reg("dx"));
      }
      b += "        DB      " + num(code) + ", 0\n        DW      0, 0, " + num(length) + ", " + num(count) + "\n";
    }
    io_blocks_ += b;
    ins("push", reg("ds"));
    ins("mov", reg("ax"), offset(io_block));
    ins("push", reg("ax"));
    if (!transfer) {
      call_runtime("FRTIOAUX");
    } else {
      call_runtime("FRTIOBEG");
      for (const auto& item : s.items) io_item(item, s.io == "READ");
      call_runtime("FRTIOEND", "DX:AX = the statement's status");
    }
    if (iostat) {
      ins("push", reg("dx"));
      ins("push", reg("ax"));
      Mem m = address(*iostat);
      ins("pop", reg("ax"));
      ins("pop", reg("dx"));
      ins("mov", word(m), reg("ax"));
      ins("mov", word(m, 2), reg("dx"));
    }
    if (end) {
      ins("or", reg("dx"), reg("dx"));
      jump_if("jl", stmt_label(end));
    }
    if (err) {
      std::string skip = fresh();
      ins("or", reg("dx"), reg("dx"));
      ins("jl", jump_to(skip));
      ins("or", reg("ax"), reg("dx"));
      jump_if("jne", stmt_label(err));
      place(skip);
    }
  }

  void io_item(const IoItem& item, bool input) {
    if (item.expr) {
      const Expr& e = *item.expr;
      int type = item_type(e.type);
      bool whole_array = e.kind == Expr::kName && e.symbol && e.symbol->kind == Symbol::kArray;
      std::int64_t count = 1;
      std::string count_text;
      if (whole_array) {
        if (e.symbol->adjustable) {
          // The element count from the extents fixed at entry.
          const auto& a = adjustable_[e.symbol];
          Mem n = temp(2);
          ins("mov", reg("ax"), imm(1));
          for (const auto& [lo, ext] : a) ins("imul", word(ext));
          ins("mov", word(n), reg("ax"));
          count_text = n.w();
        } else {
          count = e.symbol->elements;
        }
      }
      int length = e.type.size;
      if (e.type.base == BaseType::kCharacter && !whole_array) {
        Mem d = char_value(e);
        ins("push", word(d, 2));
        ins("push", word(d));
        ins("mov", reg("ax"), imm(8));
        ins("push", reg("ax"));
        ins("push", word(d, 4));
      } else {
        bool variable = (e.kind == Expr::kName || e.kind == Expr::kApply) && e.intrinsic < 0 && e.symbol &&
                        (e.symbol->kind == Symbol::kVariable || e.symbol->kind == Symbol::kArray ||
                         e.symbol->kind == Symbol::kFunctionResult);
        if (input && !variable) diag_.error(e.pos, "an input item is a variable");
        Mem m = variable ? address(e) : value_to_temp(e);
        far_address(m);
        ins("push", reg("dx"));
        ins("push", reg("ax"));
        ins("mov", reg("ax"), imm(type));
        ins("push", reg("ax"));
        ins("mov", reg("ax"), imm(length));
        ins("push", reg("ax"));
      }
      if (!count_text.empty()) ins("push    " + count_text);
      else {
        ins("mov", reg("ax"), imm(count));
        ins("push", reg("ax"));
      }
      call_runtime("FRTIOITM");
      temp_ = 0;
      return;
    }
    // An implied DO: a loop of this routine's own around the items. The start is kept
    // at 32 bits for the trip count; the variable has its own size (INTEGER*2: 2 bytes).
    const Expr& var = *item.var;
    const int var_size = var.type.size;
    Mem count = slot(4);
    Mem start = slot(4);
    int_value(*item.start);
    ins("mov", word(start), reg("ax"));
    ins("mov", word(start, 2), reg("dx"));
    store_dx_ax(var, var_size);
    Mem step = slot(4);
    if (item.step) int_value(*item.step);
    else int_constant(1);
    ins("mov", word(step), reg("ax"));
    ins("mov", word(step, 2), reg("dx"));
    int_value(*item.limit);
    ins("sub", reg("ax"), word(start));
    ins("sbb", reg("dx"), word(start, 2));
    ins("add", reg("ax"), word(step));
    ins("adc", reg("dx"), word(step, 2));
    ins("push", reg("dx"));
    ins("push", reg("ax"));
    ins("push", word(step, 2));
    ins("push", word(step));
    call_runtime("FRTIDIV", "the implied DO's trip count");
    ins("mov", word(count), reg("ax"));
    ins("mov", word(count, 2), reg("dx"));
    std::string top = fresh(), out = fresh(), run = fresh();
    ins("cmp", word(count, 2), imm(0));
    jump_if("jl", out);
    ins("jg", jump_to(run));
    ins("cmp", word(count), imm(0));
    jump_if("je", out);
    place(run);
    place(top);
    for (const auto& sub : item.items) io_item(sub, input);
    Mem v2 = address(var);
    ins("mov", reg("ax"), word(step));
    ins("mov", reg("dx"), word(step, 2));
    ins("add", word(v2), reg("ax"));
    if (var_size == 4) ins("adc", word(v2, 2), reg("dx"));
    ins("sub", word(count), imm(1));
    ins("sbb", word(count, 2), imm(0));
    ins("mov", reg("ax"), word(count));
    ins("or", reg("ax"), word(count, 2));
    jump_if("jne", top);
    place(out);
  }

  const CodegenOptions& opt_;
  Diagnostics& diag_;
  std::vector<std::string> code_segments_;
  std::map<std::string, Code> unit_code_;  // each unit's code segment, by the unit's name
  std::size_t code_reserve_ = 256;         // statements a unit's code is likely to take
  std::string data_, const_, bss_, io_blocks_;
  Code body_;
  Code loop_head_;  // do_loop's lines before a counted loop, kept for their storage
  Code frame_;      // unit()'s frame lines, the same
  // Without comments: where in body_ each comment line would stand, before the line
  // made next; in order.
  std::vector<std::size_t> comment_places_;
  std::vector<std::string> publics_;
  std::set<std::string, std::less<>> externs_;  // found by the names as written, without a copy
  std::set<std::string> defined_;
  std::map<std::string, std::string> constants_;
  std::map<std::string, std::int64_t> common_size_;
  std::map<std::string, std::vector<std::uint8_t>> common_image_;
  CheckedUnit* cu_ = nullptr;
  std::string P_;
  std::string temp_name_, slot_name_;  // the unit's temporaries and slots, which Mems name
  Mem temps_, slots_at_;               // their first bytes
  std::string cw_name_, return_label_;
  Mem control_words_;  // the caller's control word, then the routine's three
  JumpSizing jump_sizing_;
  int label_count_ = 0, temp_ = 0, temp_max_ = 0, slots_ = 0, io_count_ = 0;
  int fp_depth_ = 0;
  bool fp_used_ = false;
  int n_args_ = 0;
  bool area_ = false;
  Position current_pos_;
  std::map<const Symbol*, std::vector<std::pair<Mem, Mem>>> adjustable_;
  std::set<int> assigned_labels_, all_assigned_;
  int es_bx_dummy_ = -1;               // the dummy whose address ES:BX holds, by its [bp+n]
  bool cx_touched_ = false;            // an instruction since the last reset may use CX
  const Symbol* loop_var_ = nullptr;   // the innermost loop's variable that SI follows
  std::int64_t loop_size_ = 0;         // SI = that variable * this element size
};

}  // namespace

std::vector<Code> generate(std::vector<CheckedUnit>& units, const CodegenOptions& options, Diagnostics& diag,
                           std::string* declarations) {
  return Gen(options, diag).module(units, declarations);
}

}  // namespace toolchain::fortran86
