// The assembler's working state and the interfaces between its stages:
//
//   lexer.cpp        source line -> tokens
//   expression.cpp   tokens -> Value (numbers, symbols, memory operands)
//   encoder.cpp      mnemonic + operand Values -> bytes and fixups, by the instruction table
//   directives.cpp   SEGMENT, GROUP, ASSUME, PUBLIC, EXTRN, PROC, DB/DW/DD, ...
//   diagnostic.cpp   how a message reads: position, source line, caret
//   conditionals.cpp IF..., ELSEIF..., ELSE, ENDIF, .ERR...
//   structures.cpp   STRUC and RECORD types, their instances, COMM
//   model.cpp        .MODEL, simplified segments, PROC frames
//   assembler.cpp    the passes over the source, statements, the object module
//   listing.cpp      the listing text
//
// The source is read as often as it takes for every symbol to keep its value from one
// pass to the next (jumps are sized on the way); the last pass's bytes, fixups and
// errors are the result.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolchain/asm86/asm86.h"
#include "toolchain/asm86/instruction_table.h"
#include "toolchain/asm86/lexer.h"
#include "toolchain/asm86/program.h"
#include "toolchain/asm86/value.h"
#include "toolchain/omf/object_module.h"

namespace toolchain::asm86 {

// The encoder names the kind of each fixup it asks for in the object format's terms.
using omf::FixupLocation;

inline constexpr int kMaxPasses = 100;
inline constexpr std::uint32_t kSegmentLimit = 0x10000;

enum class SymbolKind : std::uint8_t {
  kUndefined,  // referenced, not (yet) defined
  kLabel,      // a code label, procedure or variable: an offset in a segment
  kEquate,     // EQU or =: a value of any kind
  kSegment,
  kGroup,
  kExternal,
  kType,  // a structure or record name
};

// The memory model of .MODEL: the distance of code and of data.
enum class MemoryModel : std::uint8_t { kNone, kSmall, kMedium, kCompact, kLarge, kHuge };
bool far_code(MemoryModel model);

// A word of the expression syntax (OFFSET, PTR, SHORT, MOD, ...), given in upper case.
bool is_operator_word(std::string_view word);
int data_size(MemoryModel model);  // @DataSize: 0 near, 1 far, 2 huge
// The order of a procedure's arguments: FORTRAN and PASCAL push the first argument
// first and the procedure removes them; C pushes the last first and the caller removes.
enum class Language : std::uint8_t { kNone, kPascalOrder, kC };

struct Symbol {
  std::string name;  // as first written
  SymbolKind kind = SymbolKind::kUndefined;
  Value value;       // what a reference to the symbol evaluates to
  Value first_value;  // its first value in the pass (= may change it later in the pass)
  int defined_pass = 0;
  int line = 0;
  bool redefinable = false;  // defined with =
  bool plain_name = false;   // its name was found to be no reserved word (expression.cpp)
};

struct Segment {
  omf::SegmentDef def;
  bool attributes_given = false;
  int group = -1;
  bool is_code = false;  // class name ends in CODE: padding is NOP
  std::uint32_t location = 0;
  std::uint32_t length = 0;   // highest location reached in this pass
  std::uint32_t previous_length = 0;
  std::vector<std::uint8_t> bytes;
  // Where bytes[] holds data: [start, end) of each emission, in the order emitted (an
  // emission right after the one before extends its run).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  // The runs in order of place, those that overlap or touch made one.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> merged_runs() const;
  bool holds_data(std::uint32_t from, std::uint32_t to) const;  // every byte of [from, to)
  std::vector<omf::Fixup> fixups;
  bool overflowed = false;
  bool hidden = false;  // where structure fields are laid out: not part of the object
};

struct Group {
  std::string name;
  std::vector<int> segments;
};

// Of the value a fixup is for, what the fixup is made from.
struct FixupValue {
  std::int64_t number = 0;
  Ref ref;
  Ref frame;
  DataType type = DataType::kNone;
  bool undefined = false;

  FixupValue() = default;
  FixupValue(const Value& v)  // NOLINT: a value stands for its fixup's part of it
      : number(v.number), ref(v.ref), frame(v.frame), type(v.type), undefined(v.undefined) {}
  bool operator==(const FixupValue&) const = default;
};

// A fixup as the encoder asks for it; the assembler picks target and frame.
struct FixupRequest {
  int offset = 0;  // from the start of the instruction or data item
  omf::FixupLocation location = omf::FixupLocation::kOffset;
  bool self_relative = false;
  FixupValue value;
  int segment_register = -1;  // through which a memory operand is reached, if any
};

// A few elements in place: an instruction has at most a handful of bytes and two fixups,
// and candidates are built for every matching row.
template <class T, std::size_t N>
class InlineVector {
 public:
  static constexpr std::size_t kCapacity = N;
  void push_back(const T& value) {
    if (size_ < N) items_[size_++] = value;
  }
  void clear() { size_ = 0; }
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return items_[i]; }
  T& back() { return items_[size_ - 1]; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + size_; }
  const T* data() const { return items_.data(); }

 private:
  std::array<T, N> items_{};
  std::size_t size_ = 0;
};

struct Encoding {
  InlineVector<std::uint8_t, 16> bytes;
  InlineVector<FixupRequest, 2> fixups;
  int truncated_operand = -1;  // an immediate byte below -128, kept as its low eight bits

  void clear() {
    bytes.clear();
    fixups.clear();
    truncated_operand = -1;
  }
};

// A structure (STRUC) or record (RECORD) type and its fields.
struct TypeField {
  std::string name;  // upper case
  std::uint32_t offset = 0;  // structure: bytes from the start; record: the shift count
  DataType type = DataType::kNone;  // structure: the field's data type
  int length = 1;                   // structure: LENGTH of the field
  std::uint32_t size = 0;           // structure: bytes of the field
  int width = 0;                    // record: bits
  std::int64_t default_value = 0;   // record
  std::vector<Token> initialiser;   // structure: the default value's tokens, ending in kEnd
  bool overridable = false;         // structure: a single value that an instance may replace
};

struct UserType {
  std::string name;  // as written
  bool record = false;
  std::uint32_t size = 0;  // bytes of an instance
  int width = 0;           // record: bits of all fields
  std::vector<TypeField> fields;
};

// A line of a source file, by its place in the file's text: lines are lexed again in
// each pass rather than kept as tokens, so that what the assembler holds stays near
// the size of the source.
struct SourceLine {
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  bool no_statement = false;  // blank, a comment, or inside COMMENT delimiters
};

struct SourceFile {
  std::string name;
  std::string text;
  std::vector<SourceLine> lines;
};

// One line after expansion, as the pass assembles it. Everything the assembler keeps per
// line (jump sizes from pass to pass, the listing, where errors are) is kept per
// statement, by its index in Assembler::statements_.
struct Statement {
  std::uint32_t line = 0;    // 0-based line of files_[file] it was written on
  std::int32_t expansion = -1;  // the expansion or INCLUDE it was read from, or -1
  std::uint32_t position = 0;   // its line in what it was read from: the file or the expansion
  std::uint16_t file = 0;
  bool expanded = false;     // its text is not the line's but lies in expanded_text_
  bool no_statement = false;  // a SourceLine's no_statement
};

// Where the text of an expanded statement lies in expanded_text_.
struct ExpandedSpan {
  std::uint32_t statement = 0;
  std::uint32_t start = 0;
  std::uint32_t length = 0;
};

// A macro expansion, a repetition or an included file, made by the statement `site`.
struct Expansion {
  int site = -1;
  // Names the place of its site among all the expansions a pass makes, the same in
  // every pass however many lines the expansions before it make (Assembler::place).
  std::uint32_t path = 0;
  std::string what;     // "macro NAME", "REPT", ...; empty for an INCLUDE
  int macro_level = 0;  // macro expansions it lies in, itself included
  bool included = false;
};

// A line of a macro body or a repetition, and where it was written. Definitions outlive
// the pass that read them (a macro library is often included in the first pass only).
struct BodyLine {
  std::string text;
  std::uint32_t line = 0;  // 0-based, of files_[file]
  std::uint16_t file = 0;
};

struct Macro {
  std::string name;
  std::vector<std::string> parameters;  // upper case
  std::vector<std::string> locals;      // upper case
  std::vector<BodyLine> body;
};

inline constexpr int kMaxMacroDepth = 100;
inline constexpr int kMaxIncludeDepth = 16;
inline constexpr std::size_t kMaxStatements = 200'000;  // per pass, expansions included
inline constexpr std::size_t kMaxErrors = 100;  // then the assembly stops
inline constexpr std::size_t kMaxLineLength = 8192;       // after substitution
inline constexpr std::size_t kMaxNotes = 8;  // expansion sites named under a message
inline constexpr std::size_t kIncludeLimit = 8 << 20;     // bytes of one include file

// Which lines of macro expansions the listing shows: .LALL all, .XALL those that give
// bytes (and those with errors), .SALL none.
enum class ExpansionListing : std::uint8_t { kAll, kCode, kNone };

// What the listing shows beside a line: its offset and its first bytes, which lie in
// Assembler::listing_bytes_ from `first` on.
struct ListingLine {
  static constexpr std::uint8_t kMaxBytes = 64;
  int segment = -1;
  std::uint32_t offset = 0;
  std::uint32_t first = 0;
  std::uint8_t count = 0;
  bool has_offset = false;
  ExpansionListing expansions = ExpansionListing::kCode;  // in force at the statement
};

class Assembler {
 public:
  Assembler(std::string_view source, std::string file_name);
  AssembleResult run(const AssembleOptions& options = {});
  // program.cpp: statements already taken apart stand for the source's lines where
  // `index` (per line) names one of them.
  // Both lie with the caller while the assembler runs.
  void use_program(std::span<const ProgramLine* const> statements, std::span<const int> index) {
    program_ = statements;
    program_index_ = index;
    program_symbols_.assign(2 * program_.size(), nullptr);
    program_mnemonics_.assign(program_.size(), nullptr);
    program_encodings_.assign(program_.size(), ProgramEncoding());
    program_fixups_.reserve(program_.size());  // about one in two instructions has one
  }

 private:
  // The stage classes work on the whole state below; nothing outside the assembler's
  // own sources reaches it.
  friend class ExpressionParser;
  friend class InstructionEncoder;
  friend class DirectiveRunner;
  friend class ArgumentReader;
  friend class TypeRunner;
  friend bool is_reserved_word(std::string_view word);

  // --- expression.cpp ------------------------------------------------------------
  // Evaluates tokens[pos..) up to a top-level comma or the end; pos moves past it.
  Value evaluate(const std::vector<Token>& tokens, std::size_t& pos);
  // As evaluate, but stops quietly at the first token that cannot continue the
  // expression (a DUP, ...).
  Value evaluate_part(const std::vector<Token>& tokens, std::size_t& pos);
  static std::optional<DataType> type_keyword(std::string_view word);
  static std::optional<Register> register_named(std::string_view word);

  // --- encoder.cpp ---------------------------------------------------------------
  void assemble_instruction(std::string_view mnemonic, std::initializer_list<Value> operands) {
    assemble_instruction(mnemonic, forms_of(mnemonic), std::span<const Value>(operands.begin(), operands.size()));
  }
  // The same with the mnemonic's rows, where the caller has looked them up already.
  void assemble_instruction(std::string_view mnemonic, std::span<const InstructionForm> forms,
                            std::span<const Value> operands);
  bool operand_hint(std::string_view mnemonic, std::span<const Value> operands);
  void warn_about(std::string_view mnemonic, std::span<const Value> operands, const Encoding& e,
                  std::uint32_t location);
  Encoding candidates_[2];  // assemble_instruction's encodings in the making, kept to spare their setup
  // What an instruction's encoding depends on, as far as its mnemonic has no row whose
  // bytes depend on where it stands (jumps, calls, LOOP): its rows, and per operand what
  // the encoder reads of it. Of a relocatable value only that it is one counts (its
  // offset and base go into a fixup, never into the bytes), with the segment register
  // through which a memory operand is reached.
  // Its hash is made with it, once.
  struct EncodingShape {
    const InstructionForm* forms = nullptr;
    std::uint64_t operands[2][2] = {};
    std::uint64_t hash = 0;
    bool operator==(const EncodingShape&) const = default;
  };
  struct EncodingShapeHash {
    std::size_t operator()(const EncodingShape& shape) const { return static_cast<std::size_t>(shape.hash); }
  };
  // An encoding of a shape; each fixup's value is the operand fixup_operand names.
  struct ShapedEncoding {
    Encoding encoding;
    int fixup_operand[2] = {-1, -1};
  };
  // Whether the mnemonic's encodings may be kept by shape: never, always, (a call) only
  // where every operand is a fixed_target(), or (a jump) only where every operand is
  // undefined, which makes the encoding one that stands for the room it takes.
  enum class ShapeUse : std::uint8_t { kNever, kAlways, kAtFixedTargets, kAtUnknownTargets };
  static ShapeUse encodes_by_shape(std::string_view mnemonic,
                                   std::span<const InstructionForm> forms);
  // Whether the operand gives the same bytes wherever the instruction stands: it is no
  // target whose distance from the instruction a relative row would hold.
  static bool fixed_target(const Value& operand);
  // An operand's words of a shape; `plain`: it is a Value{} but for its register or number.
  void shape_operand(const Value& operand, bool plain, std::uint64_t (&words)[2]);
  // Of a relocatable or framed operand: 1 + the segment register through which it is
  // reached where it is memory, else 0.
  std::uint64_t shape_segment(const Value& operand);
  // Gives an encoding of `shape` made before for the operands, into `out` (its fixups
  // into program_fixups_); false when there is none.
  struct ProgramEncoding;
  bool encode_again(const EncodingShape& shape, std::span<const Value> operands, ProgramEncoding& out);
  void remember(const EncodingShape& shape, std::span<const Value> operands, const Encoding& encoding);
  std::unordered_map<EncodingShape, ShapedEncoding, EncodingShapeHash> shapes_;  // of the first pass
  using ShapeEntry = std::pair<const EncodingShape, ShapedEncoding>;
  // A program repeats a few hundred shapes: the last one found under each of a few
  // hashes is tried before the table.
  std::array<const ShapeEntry*, 256> recent_shapes_{};
  // The table's part of encode_again(): the shape's entry into `recent`; false when none.
  bool find_shape(const EncodingShape& shape, const ShapeEntry*& recent) const;

  // --- directives.cpp ------------------------------------------------------------
  // True when tokens[pos] starts a directive, which it then carries out. `name` is the
  // token before it for directives that take a name (SEGMENT, PROC, DB, EQU, ...).
  bool directive(const std::vector<Token>& tokens, std::size_t pos, const Token* name);
  static bool is_named_directive(const Token& token);

  // --- model.cpp -----------------------------------------------------------------
  // True when tokens[pos] is .MODEL, a simplified segment directive or DOSSEG.
  bool model_directive(const std::vector<Token>& tokens, std::size_t pos);
  struct Procedure;
  // The frame of `name PROC ... USES ... args` from tokens[pos] on.
  void procedure_frame(const std::vector<Token>& tokens, std::size_t pos, Procedure& p);
  // Restores what the procedure's frame saved before a RET; true when it had one. A RET
  // without operands that removes the arguments gets their byte count, kept in `count`.
  bool procedure_return(std::span<const Value>& operands, Value& count);
  void close_simplified_segment();
  // Assembles one line written here rather than in the source, as part of the line
  // being assembled.
  void synthetic_line(const std::string& text);
  std::string code_segment_name() const;
  // True when the line is IF..., ELSE or ENDIF, which it then follows.
  bool conditional(const std::vector<Token>& tokens);
  bool condition_holds(int test, const std::vector<Token>& tokens, bool& known);
  bool skipping() const { return !conditions_.empty() && !conditions_.back().active; }

  // --- structures.cpp ----------------------------------------------------------
  // True when the statement from tokens[pos] on is STRUC, RECORD, .RADIX, the ENDS
  // that closes a structure, an instance of a structure or record (`[name] TYPE <...>`),
  // or a line a structure cannot hold; it is then carried out.
  bool type_directive(const std::vector<Token>& tokens, std::size_t pos);
  // A data definition inside STRUC: a field, not a label.
  void define_field(const Token* name, DataType type, int length, std::uint32_t offset,
                    std::span<const Token> initialiser);
  bool in_structure() const { return open_structure_ >= 0; }
  // The type a value's structure index names, if it is defined by now in this pass.
  const UserType* user_type(const Value& v) const;
  // The structure or record type a name stands for, once it is defined in this pass.
  const UserType* type_named(std::string_view upper_name);
  // The structure field or record field of that name, if any.
  const TypeField* field_named(std::string_view upper_name, bool record) const;
  // MASK or WIDTH of a record or record field name.
  std::optional<std::int64_t> record_operator(std::string_view op, std::string_view upper_name);
  // --- directives.cpp (data items) ------------------------------------------------
  // Emits data items of `type` from tokens[pos..], as DB/DW/... would; pos moves past them.
  void data_items(const std::vector<Token>& tokens, std::size_t& pos, DataType type);
  // --- macros.cpp ----------------------------------------------------------------
  // True when the statement belongs to the macro layer (MACRO and the call of one, REPT,
  // IRP, IRPC, EXITM, PURGE, ENDM, a text equate, INCLUDE), which it then carries out.
  bool macro_statement(const LexedLine& line);
  // While a definition or repetition is read, takes each statement into its body.
  void collect(std::string_view text);
  bool collecting() const { return collecting_.has_value(); }
  // Puts the text equates' texts in place of their names; false when none was found.
  bool substitute_text_equates(std::string& text);
  void define_text(const Token& name, std::string text);
  // The value of the expression `text` as decimal text (the % operator); `column` is
  // where it stands in the statement.
  std::string expression_text(std::string_view text, int column);

  // --- source.cpp ----------------------------------------------------------------
  // Reads the statements `lines` next, as an expansion made by the current statement.
  void push_expansion(std::vector<BodyLine> lines, std::string what);
  void include_file(std::string_view name, int column);
  // Ends the innermost macro expansion or repetition (EXITM); false outside one.
  bool exit_macro();

  // --- listing.cpp ---------------------------------------------------------------
  std::string listing() const;

  // --- program.cpp ---------------------------------------------------------------
  // True when the current statement is one of the program's, which it then assembles.
  bool program_statement();
  // The operand's value, into `value`, which the caller gives as Value{}.
  void program_operand(const ProgramOperand& operand, Symbol*& known, Value& value);
  const Value& program_symbol(const std::string& name, Symbol*& known);
  // The name in upper case, its hash into `hash`: `name` itself where it has no lower-case
  // letter, else upper_name_, valid until the next call.
  std::string_view program_name(std::string_view name, std::uint64_t& hash);
  std::string upper_name_;  // program_name's copy of a name written in lower case
  // As symbol(), for the names a program repeats from statement to statement: the last
  // symbol found under each hash of a name is kept (with its name, which is its key in
  // symbols_) and tried first. `hash` is program_name()'s hash of it.
  Symbol& recent_symbol(std::string_view upper_name, std::string_view spelling, std::uint64_t hash);
  struct RecentName {
    std::string_view name;
    Symbol* symbol = nullptr;
    std::uint64_t hash = 0;
  };
  // The table's part of it, where the recent ones do not hold it.
  Symbol& find_recent_symbol(std::string_view upper_name, std::string_view spelling,
                             std::uint64_t hash, RecentName& recent);
  std::array<RecentName, 512> recent_names_{};
  std::span<const ProgramLine* const> program_;
  std::span<const int> program_index_;
  std::vector<Symbol*> program_symbols_;  // per operand: the symbol it names, once found
  struct ProgramMnemonic {
    std::string name;  // upper case, empty until made
    std::span<const InstructionForm> forms;
    bool is_return = false;  // RET, RETF or RETN: a procedure's arguments may give the count
    ShapeUse shaped = ShapeUse::kNever;  // whether its encodings are kept by shape (EncodingShape)
  };
  std::vector<const ProgramMnemonic*> program_mnemonics_;  // per statement, once found
  // By the mnemonic as written: the bytes of its Word (letters, zeros, the count) as a number.
  std::unordered_map<std::uint64_t, ProgramMnemonic> mnemonics_;
  struct RecentMnemonic {
    std::uint64_t packed = 0;
    const ProgramMnemonic* mnemonic = nullptr;
  };
  std::array<RecentMnemonic, 64> recent_mnemonics_{};
  const ProgramMnemonic& program_mnemonic(const Word& written);
  // The table's part of it, where the recent ones do not hold it.
  const ProgramMnemonic& find_mnemonic(const Word& written, std::uint64_t packed,
                                       RecentMnemonic& recent);
  // What an instruction whose operands all had values gave in the first pass, given
  // again in the second where it stands at the same place.
  // Small, as there is one per statement: the bytes in place, the fixups (which about
  // half the instructions have) in program_fixups_.
  // All zeros to begin with: its other fields count only once `valid` is set.
  struct ProgramEncoding {
    std::array<std::uint8_t, decltype(Encoding::bytes)::kCapacity> bytes{};
    std::uint32_t location = 0;  // of the statement, its prefix included
    std::int32_t segment = 0;
    std::uint32_t first_fixup = 0;  // in program_fixups_
    std::int16_t prefix = 0;        // the prefix byte emitted before the encoding, or -1
    std::uint8_t size = 0;          // of `bytes`
    std::uint8_t fixup_count = 0;
    bool valid = false;
  };
  std::vector<ProgramEncoding> program_encodings_;
  std::vector<FixupRequest> program_fixups_;
  std::vector<std::uint32_t> kept_fixups_;  // per segment: the fixups of its kept instructions
  Encoding program_encoding_;  // the first pass's encoding of a statement in the making
  Value argument_bytes_;       // what a RET's operands may come to name (procedure_return)
  // `encoding` into `kept` (inline: the first pass does it for nearly every instruction).
  void keep(ProgramEncoding& kept, const Encoding& encoding) {
    static_assert(sizeof kept.bytes == decltype(Encoding::bytes)::kCapacity);
    std::memcpy(kept.bytes.data(), encoding.bytes.data(), sizeof kept.bytes);  // all the room: one fixed move
    kept.size = static_cast<std::uint8_t>(encoding.bytes.size());
    kept.first_fixup = static_cast<std::uint32_t>(program_fixups_.size());
    kept.fixup_count = static_cast<std::uint8_t>(encoding.fixups.size());
    for (const FixupRequest& r : encoding.fixups) program_fixups_.push_back(r);
  }
  Encoding kept_encoding(const ProgramEncoding& kept) const;
  // Gives the kept instruction of source line `line` and the run after it: the kept
  // instructions that lie one after the other in its segment with nothing but blank and
  // comment lines between them. Returns the line after the run's last.
  std::uint32_t emit_kept_run(std::uint32_t line);
  // As emit_encoding() in the first pass (in `segment`, the current one), but where no
  // fault can come of it only moves the location past the bytes.
  void pass_over(const ProgramEncoding& encoding, int segment);
  void emit_kept(const ProgramEncoding& kept);  // gives a kept statement's bytes again
  // The same straight into the segment's buffer; false (nothing done) where it cannot.
  // Its fixups follow with emit_kept_fixups(), right after it.
  bool emit_kept_directly(const ProgramEncoding& kept, Segment& segment);
  void emit_kept_fixups(const ProgramEncoding& kept);
  Encoding* captured_ = nullptr;  // emit_encoding() keeps a copy of what it emits here
  int captures_ = 0;

  // --- shared by the stages ------------------------------------------------------
  std::string_view statement_text(std::size_t index) const {
    const Statement& s = statements_[index];
    if (s.expanded) return expanded_statement_text(index);
    const SourceFile& file = files_[s.file];
    const SourceLine& line = file.lines[s.line];
    return std::string_view(file.text).substr(line.start, line.length);
  }
  std::string_view expanded_statement_text(std::size_t index) const;
  std::string_view statement_text() const { return statement_text(static_cast<std::size_t>(statement_)); }
  // The 1-based line, in its file, of the statement being assembled.
  int current_line() const;
  // An error of the statement being assembled, its caret under focus_column_.
  void error(std::string message);
  void error_at(int column, std::string message);  // column: 0-based in the line, -1 none
  // A warning of `level` (1: a value changed on the way, 2: code that could be better),
  // reported when the -W level reaches it.
  void warning_at(int level, int column, std::string message);
  Symbol& symbol(const Token& name_token) { return symbol(name_token.text, name_token.spelling); }
  // Found by its upper-case name or created (kUndefined) with its name as written.
  Symbol& symbol(std::string_view upper_name, std::string_view spelling);
  Symbol* find_symbol(std::string_view upper_name);
  void define(Symbol& s, SymbolKind kind, const Value& value, bool redefinable = false);
  void define_label(const Token& name, DataType type, int length = 1);
  static bool reserved_label(std::string_view upper_name);  // a word no label can be named
  void define_label_at(const Token& name, DataType type, int length, std::uint32_t location,
                       int structure = -1);
  // The label part of define_label_at(), for a symbol already found, a segment open.
  void define_label_symbol(Symbol& label, DataType type, std::uint32_t location, int length = 1,
                           int structure = -1);
  Value here(DataType type = DataType::kNear) const;  // $ as a value
  static Token anonymous_label(int number);  // the name of the n-th @@: label

  int current_segment() const { return segment_stack_.empty() ? -1 : segment_stack_.back(); }
  // True when a segment is open; else an error. Inline: every emitted item asks.
  bool require_segment() { return current_segment() >= 0 || no_segment(); }
  bool no_segment();  // the error; false
  void emit(std::span<const std::uint8_t> bytes);
  void emit_byte(std::uint8_t byte) { emit(std::span<const std::uint8_t>(&byte, 1)); }
  void reserve(std::uint64_t count);  // uninitialised bytes
  void emit_fixup(const FixupRequest& request, std::uint32_t item_start);
  void emit_encoding(const Encoding& encoding);
  void set_location(std::uint64_t location);
  // The segment register assumed to reach `ref`'s segment or group, preferring `preferred`.
  int segment_register_for(const Ref& ref, int preferred) const;
  // The segment (or -1) and group (or -1) that a relocatable reference lives in.
  int segment_of(const Ref& ref) const;
  int group_of_ref(const Ref& ref) const;

  std::string file_name_;
  std::vector<SourceFile> files_;  // the source first
  // Looked up by std::string_view as well, without making a string of the name.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
  };
  std::unordered_map<std::string, Symbol, NameHash, std::equal_to<>> symbols_;
  std::vector<Segment> segments_;
  std::vector<Group> groups_;
  std::vector<std::string> externs_;  // names, in EXTRN order
  std::vector<int> extern_segments_;  // the segment each EXTRN was written in, or -1
  std::unordered_map<int, omf::ExternDef> communals_;  // external index: its COMM

  // Per pass.
  int pass_ = 0;
  bool changed_ = false;  // a symbol or segment length differs from the pass before
  int statement_ = 0;     // index of the statement being assembled in statements_;
                          // -1 while the source as a whole is checked
  std::vector<Statement> statements_;
  std::string expanded_text_;  // the text of statements made by expansion
  std::vector<ExpandedSpan> expanded_spans_;  // in statement order
  std::vector<Expansion> expansions_;
  // What the statements are read from: the source, included files and expansions.
  struct Input {
    int file = -1;  // the lines of files_[file], or else `lines`
    std::size_t next = 0;
    std::vector<BodyLine> lines;
    int expansion = -1;
    std::size_t conditions = 0;  // of conditions_ when it began
  };
  std::vector<Input> inputs_;
  // Kept from pass to pass, as symbols are.
  std::unordered_map<std::string, Macro> macros_;
  std::unordered_map<std::string, std::string> text_equates_;  // upper-case name: text
  // The text a name stands for: a text equate, or @FileName and @CurSeg (model.cpp).
  const std::string* text_equate(const std::string& upper_name);
  std::string predefined_text_;  // what text_equate last gave for @FileName or @CurSeg
  // A definition or repetition whose body is being read up to its ENDM.
  struct Collecting {
    Macro macro;
    std::string kind;  // MACRO, REPT, IRP, IRPC
    int depth = 0;     // definitions and repetitions opened inside it
    bool code_seen = false;  // a line other than a comment: LOCAL comes before it
    long long count = 0;  // REPT
    std::vector<std::string> items;  // IRP, IRPC: the values of its parameter
    int site = -1;
  };
  std::optional<Collecting> collecting_;
  int local_names_ = 0;  // ??nnnn names given in this pass
  ExpansionListing expansion_listing_ = ExpansionListing::kCode;
  std::vector<std::string> include_paths_;
  std::vector<int> segment_stack_;
  std::array<Ref, 4> assume_{};
  struct Procedure {
    std::string name;
    bool far = false;
    bool frame = false;  // BP was pushed and set for the arguments
    std::vector<Register> uses;
    std::unordered_map<std::string, Value> arguments;  // upper-case name: [BP+n]
    int argument_bytes = 0;
  };
  std::vector<Procedure> procedures_;
  struct PublicName {
    std::string name;  // upper case
    int statement;
    int column;
  };
  std::vector<PublicName> publics_;
  std::optional<omf::StartAddress> start_;
  bool ended_ = false;
  int anonymous_labels_ = 0;  // @@: labels so far in this pass
  struct Condition {
    bool active;       // lines here are assembled
    bool else_active;  // lines after ELSE would be
    bool seen_else;
    int line;  // of its file, 1-based
  };
  std::vector<Condition> conditions_;
  std::string module_name_;
  struct Fault {
    int statement;  // where it is listed and sorted; statements_.size() for the whole source
    Diagnostic diagnostic;
  };
  std::vector<Fault> errors_;
  std::vector<Fault> warnings_;  // in statement order
  int warning_level_ = 1;
  void report(std::vector<Fault>& faults, int column, std::string message);
  int expression_depth_ = 0;
  int focus_column_ = -1;  // 0-based column of the token a plain error() points at
  std::vector<int> operand_columns_;  // where each operand of the instruction starts
  MemoryModel model_ = MemoryModel::kNone;
  Language language_ = Language::kNone;
  int simplified_segment_ = -1;  // the segment the last simplified directive opened
  bool dosseg_ = false;
  std::vector<UserType> types_;  // STRUC and RECORD types in order of definition
  int open_structure_ = -1;      // index in types_ of the STRUC being defined
  int structure_segment_ = -1;   // the hidden segment fields are laid out in (kept)
  int radix_ = 10;               // .RADIX: of numbers without a suffix

  // Kept from pass to pass, per statement, by its place.
  struct SizeHints {
    bool long_jump = false;     // a jump found out of short range stays long
    std::uint16_t min_size = 0;  // instruction sizes grow only, late in the run
  };
  std::unordered_map<std::uint64_t, SizeHints> size_hints_;
  std::unordered_map<std::uint64_t, std::uint32_t> paths_;  // an expansion site's place: its path
  // What identifies a statement from pass to pass: the path of the expansion it was read
  // from (0 for the source) and its line there. A statement index would not do: an
  // expansion that makes a line more or fewer than in the pass before moves every index
  // after it.
  std::uint64_t place(std::size_t statement) const;
  std::uint32_t site_path();  // the path of an expansion made by the current statement
  bool want_listing_ = false;
  std::vector<ListingLine> listing_;  // per statement; empty unless a listing is wanted
  std::vector<std::uint8_t> listing_bytes_;

  void run_pass();
  void statement(const std::vector<Token>& tokens);
  // The listing shows the current statement at the location it starts at.
  void list_location();
  void finish_module(AssembleResult& result);
  void add_file(std::string name, std::string_view text);
  // Reads the next statement into statements_ and makes it the current one; false at
  // the end of the source. Inline: every line of every pass comes through here.
  [[gnu::always_inline]] bool next_statement() {
    Statement s;
    for (;;) {
      if (inputs_.empty()) return false;
      Input& in = inputs_.back();
      if (in.file >= 0) {
        const std::vector<SourceLine>& lines = files_[static_cast<std::size_t>(in.file)].lines;
        if (in.next >= lines.size()) {
          inputs_.pop_back();
          continue;
        }
        s.file = static_cast<std::uint16_t>(in.file);
        s.line = static_cast<std::uint32_t>(in.next);
        s.no_statement = lines[in.next].no_statement;
      } else if (!expansion_statement(in, s)) {
        inputs_.pop_back();
        continue;
      }
      s.expansion = in.expansion;
      s.position = static_cast<std::uint32_t>(in.next);
      ++in.next;
      break;
    }
    statement_ = static_cast<int>(statements_.size());
    statements_.push_back(s);
    if (want_listing_) listing_.emplace_back().expansions = expansion_listing_;
    if (statements_.size() >= kMaxStatements) too_many_statements();
    return true;
  }
  // The next line of the expansion `in` into `s`, its text kept; false past its end.
  bool expansion_statement(Input& in, Statement& s);
  void too_many_statements();  // the error; the pass ends
  // Makes `text` the text of the current statement.
  void set_statement_text(std::string_view text);
  // The tokens of the current statement, valid until the next statement is lexed.
  const LexedLine& lex_statement();
  LexedLine statement_tokens_;  // one for the pass: its storage serves line after line
};

std::uint8_t padding_byte(const Segment& segment);

}  // namespace toolchain::asm86
