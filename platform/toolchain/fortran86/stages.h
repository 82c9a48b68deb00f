// What each stage of the compiler hands the next.
//
//   source_form.cpp  fixed-form lines           -> Statement (label, text, positions)
//   lexer.cpp        one statement's text        -> Token list
//   parser.cpp       statements and their tokens -> Unit (a tree per program unit)
//   checker.cpp      Unit                        -> Unit with symbols typed and placed
//   codegen.cpp      checked Unit                -> asm86 program (instructions taken apart)
//
// fortran86.cpp runs them in that order and assembles the program with the asm86 library.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolchain/asm86/program.h"
#include "toolchain/fortran86/diagnostics.h"
#include "toolchain/fortran86/node_pool.h"

namespace toolchain::fortran86 {

// ---- Stage 1: fixed-form source to statements ------------------------------------------

// One character of a statement's text and where it stands in its file (a statement's
// lines are all of one file; the text ends at column 72).
struct SourceChar {
  int line;
  std::uint8_t column;
  char c;
};

// One statement: its label (0 when none) and its text joined over continuation lines.
// `text` has the blanks outside character constants removed and letters outside them in
// upper case; `raw` keeps every character of a FORMAT statement (it needs its blanks and
// its Hollerith), and is empty for the others.
struct Statement {
  int label = 0;
  Position pos;  // of the first character of the text
  std::vector<SourceChar, NodeAllocator<SourceChar>> text;
  std::string raw;
  // The statement as written, one line, for the -S comments: a view of its line, or of
  // its lines joined in SourceFiles::joined.
  std::string_view shown;
  // Where text[i] stands in the source.
  Position position(std::size_t i) const { return {pos.file, text[i].line, text[i].column}; }
};

// Reads the fixed-form `source` of `file` (and the files it INCLUDEs) into statements.
std::vector<Statement> read_statements(SourceFiles& files, int file, Diagnostics& diag);

// ---- Stage 2: a statement's text to tokens ---------------------------------------------

enum class Tok : std::uint8_t {
  kName,       // a symbolic name or a keyword run together with what follows
  kInteger,    // digits
  kReal,       // a real constant with E or no exponent
  kDouble,     // a real constant with a D exponent
  kCharacter,  // 'text', with doubled apostrophes undone
  kOperator,   // + - * / ** // ( ) , = : and the dotted operators (.EQ. .AND. ...)
  kLogical,    // .TRUE. .FALSE.
  kEnd,        // the end of the statement
};

struct Token {
  Tok kind = Tok::kEnd;
  std::string text;  // names and operators in upper case; the value of a constant
  Position pos;
  std::size_t begin = 0, end = 0;  // the characters of Statement::text it spans
};

// Splits s.text[begin, end) into tokens appended to `out`; the last token is kEnd.
void tokenize(const Statement& s, std::size_t begin, std::size_t end, Diagnostics& diag,
              std::vector<Token>& out);

// ---- Stage 3: the tree of a program unit -----------------------------------------------

enum class BaseType : std::uint8_t {
  kNone, kInteger, kReal, kDouble, kComplex, kDoubleComplex, kLogical, kCharacter
};

struct Type {
  BaseType base = BaseType::kNone;
  int size = 0;  // bytes: INTEGER 2 or 4, LOGICAL 4, REAL 4, ...; CHARACTER its length
  bool operator==(const Type&) const = default;
};

struct Symbol;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;
// A node's operands or a call's arguments.
using ExprList = std::vector<ExprPtr, NodeAllocator<ExprPtr>>;

struct Expr final {  // final: its storage comes in blocks of its own size (NodePool)
  enum Kind : std::uint8_t {
    kConstant,   // integer, real, double, complex, logical or character value
    kName,       // a variable, array, constant, dummy procedure
    kApply,      // name(args): array element, function or statement function reference
    kSubstring,  // base(lo:hi), either bound may be missing
    kUnary,      // op: + - .NOT.
    kBinary,     // op: + - * / ** // .EQ. ... .AND. .OR. .EQV. .NEQV.
    kConvert,    // to `type` from args[0] (added by the checker)
    kComplexPair,// (re, im) with non-constant parts
  };
  Kind kind;
  Position pos;
  std::string text;  // name, operator, or the spelling of a constant
  ExprList args;
  std::unique_ptr<Expr> lo, hi;  // substring bounds
  // Constants (after checking, also folded PARAMETERs):
  std::int64_t ivalue = 0;
  double rvalue = 0, ivalue_im = 0;
  std::string cvalue;
  // Filled by the checker:
  Type type;
  Symbol* symbol = nullptr;
  int intrinsic = -1;  // index in the intrinsic table for an intrinsic reference

  static void* operator new(std::size_t) { return NodePool<sizeof(Expr)>::take(); }
  static void operator delete(void* p) { NodePool<sizeof(Expr)>::give(p); }
};

// An item of an input/output list: an expression or an implied-DO list.
struct IoItem {
  ExprPtr expr;                      // when not an implied DO
  std::vector<IoItem> items;         // the implied DO's list
  ExprPtr var, start, limit, step;   // the implied DO's control
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr, NodeAllocator<StmtPtr>>;

struct Stmt final {  // final: as Expr
  enum Kind : std::uint8_t {
    kAssign, kLogicalIf, kBlockIf, kArithIf, kDo, kDoWhile, kGoto, kComputedGoto,
    kAssignedGoto, kAssignLabel, kCall, kReturn, kStop, kPause, kContinue, kIo, kFormat,
    kStatementFunction, kEndDo, kElse,
  };
  Kind kind;
  int label = 0;
  Position pos;
  std::string_view shown;  // Statement::shown: good while the SourceFiles live
  ExprPtr lhs, rhs, cond;
  // kBlockIf: one condition and block per IF / ELSE IF, then `else_body`; `else_shown`
  // holds the ELSE IF statements as written, then the ELSE when there is one
  std::vector<std::pair<ExprPtr, Block>> arms;
  std::vector<std::string> else_shown;
  Block body, else_body;
  std::unique_ptr<Stmt> inner;  // kLogicalIf's statement
  // kDo: var = start, limit, step; do_label 0 for DO ... END DO
  ExprPtr var, start, limit, step;
  int do_label = 0;
  // GO TO forms, arithmetic IF, ASSIGN: the labels
  std::vector<int> labels;
  std::vector<Position> label_pos;
  // kCall: lhs is the name, args in `args`; kIo: control and items
  ExprList args;
  std::string io;  // READ WRITE PRINT OPEN CLOSE ...
  std::vector<std::pair<std::string, ExprPtr>> control;  // keyword (UNIT, FMT...) -> value
  std::string format_text;  // FORMAT statement text from its '('; `FMT=*` is "*"
  std::vector<IoItem> items;
  std::vector<std::string> dummies;  // kStatementFunction

  static void* operator new(std::size_t) { return NodePool<sizeof(Stmt)>::take(); }
  static void operator delete(void* p) { NodePool<sizeof(Stmt)>::give(p); }
};

// A declared entity as the declarations give it.
struct Dimension {
  ExprPtr lower, upper;  // upper null for '*'
};

struct Declared {
  std::string name;
  Position pos;
};

struct Unit {
  enum Kind : std::uint8_t { kProgram, kSubroutine, kFunction, kBlockData };
  Kind kind = kProgram;
  std::string name;
  Position pos;
  Type result_type;  // of a FUNCTION when given in its statement
  std::vector<Declared> dummies;
  Block body;
  std::map<int, std::string> formats;  // label -> FORMAT text from '('
  std::map<int, Position> format_positions;

  // Declarations in order of appearance (the checker reads them).
  struct TypeDecl {
    Type type;
    bool star_length = false;  // CHARACTER*(*)
    Declared entity;
    ExprPtr length;            // CHARACTER*(expr) of the entity
    std::vector<Dimension> dims;
    bool has_dims = false;
  };
  std::vector<TypeDecl> type_decls;    // also DIMENSION (type kNone)
  struct ImplicitRule { char from, to; Type type; };
  std::vector<ImplicitRule> implicit;
  bool implicit_none = false;
  Position implicit_none_pos;
  std::vector<std::pair<Declared, ExprPtr>> parameters;
  struct Common { std::string block; Position pos; std::vector<Unit::TypeDecl> members; };
  std::vector<Common> commons;
  std::vector<std::vector<ExprPtr>> equivalences;
  struct Data { std::vector<IoItem> targets; std::vector<std::pair<ExprPtr, ExprPtr>> values; Position pos; };
  std::vector<Data> data;
  std::vector<Declared> externals, intrinsics, saves;
  bool save_all = false;
  Position end_pos;
};

// Takes the statements: each one's `text` is released once its unit is read, and
// `statements` is left empty (the tree keeps their `shown` views).
std::vector<Unit> parse(std::vector<Statement>& statements, SourceFiles& files,
                        Diagnostics& diag);

// A copy of one node's spelling, values and type, its children made by `child`; the
// checker's symbol and intrinsic are left out.
ExprPtr copy_node(const Expr& e, const std::function<ExprPtr(const Expr&)>& child);
// A copy of the whole tree below `e`, the checker's links included.
ExprPtr clone(const Expr& e);

// ---- Stage 4: checked types and storage ------------------------------------------------

struct Symbol final {  // final: as Expr
  enum Kind : std::uint8_t {
    kVariable, kArray, kParameter, kFunctionResult, kExternal, kIntrinsic,
    kStatementFunction, kUnitName,
  };
  Kind kind = kVariable;
  std::string name;
  Position pos;
  Type type;
  bool typed = false;   // declared, not implicitly typed
  bool used = false;
  bool as_value = false;  // a statement has read or set it as a variable
  int dummy = -1;       // index of the dummy argument, or -1
  // Arrays: bounds (constant, or expressions of dummies and COMMON for adjustable arrays)
  std::vector<const Expr*> lower, upper;  // nullptr upper for '*'
  std::vector<std::int64_t> lower_value, upper_value;
  bool adjustable = false;
  std::int64_t elements = 1;  // constant-bounds arrays
  // Storage: a static block and an offset in it (locals, COMMON), or a dummy's address
  std::string block;    // asm symbol of the storage block
  std::int64_t offset = 0;
  std::string common;   // COMMON block name, "" when local
  bool placed = false;  // given its storage
  const Expr* value = nullptr;     // kParameter
  const Stmt* statement_function = nullptr;
  std::map<std::string, Symbol*> sf_dummies;

  static void* operator new(std::size_t) { return NodePool<sizeof(Symbol)>::take(); }
  static void operator delete(void* p) { NodePool<sizeof(Symbol)>::give(p); }
};

// The order of std::less on names (byte by byte, then length), compared in line: names
// are short, and the checker looks one up for every reference.
struct NameOrder {
  bool operator()(const std::string& a, const std::string& b) const {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    return a.size() < b.size();
  }
};

struct CheckedUnit {
  Unit* unit;
  std::map<std::string, std::unique_ptr<Symbol>, NameOrder,
           NodeAllocator<std::pair<const std::string, std::unique_ptr<Symbol>>>>
      symbols;
  std::vector<Symbol*> dummy_symbols;
  Symbol* result = nullptr;   // a FUNCTION's result variable
  std::int64_t local_size = 0;            // bytes of the unit's static block
  std::vector<std::uint8_t> local_image;  // DATA values (zero elsewhere)
  std::vector<bool> local_initialised;
  struct CommonImage { std::int64_t size = 0; std::vector<std::uint8_t> bytes; std::vector<bool> set; };
  std::map<std::string, CommonImage> commons;  // blocks this unit names
  struct ExternalCall {
    std::string name;
    Position pos;  // the first call
  };
  std::vector<ExternalCall> externals_called;  // procedures it calls
};

std::vector<CheckedUnit> check(std::vector<Unit>& units, Diagnostics& diag, bool warnings);

// A type as messages name it: INTEGER, CHARACTER*8, ...
std::string type_name(Type t);

// -W's looks (warnings.cpp): over the parsed units before checking, and over the checked
// units after the checker's own warnings.
void warn_constants(const std::vector<Unit>& units, Diagnostics& diag);
void warn(const std::vector<CheckedUnit>& units, Diagnostics& diag);

// ---- Stage 5: 8086 code ----------------------------------------------------------------

struct CodegenOptions {
  int optimize = 1;
  std::string module;  // the module's name, which its constants' labels also carry
  bool comments = true;  // the statements and notes shown as comments (-S); the object is the same without
};

// The code segment of a program unit: NAME_TEXT.
std::string code_segment(const Unit& unit);

// The module as the assembler's program: instructions, labels and lines of text (the
// segments, data and comments); asm86::source_text prints it as the -S source.
using Code = std::vector<asm86::ProgramLine>;

// The whole module, in pieces to be read one after the other (its head, each unit's
// code segment, its end); declarations receives one bridge declaration per SUBROUTINE
// and FUNCTION.
std::vector<Code> generate(std::vector<CheckedUnit>& units, const CodegenOptions& options, Diagnostics& diag,
                           std::string* declarations);

// instructions.cpp: one instruction as the generator writes it, "mov     ax, WORD PTR
// X+2", taken apart (a line of text when of a form it does not know), and lines of code
// each taken apart so, appended to `out`.
void instruction_line(std::string_view text, std::string_view comment, Code& out);
void take_apart(std::string_view code, Code& out);
// One operand of such an instruction (not of a jump), and whether a name is a symbol
// there: for operands the generator builds without text.
bool operand_of(std::string_view text, asm86::ProgramOperand& out);
bool is_symbol(std::string_view name);

// The module's source text, as -S writes it.
std::string source_text(const std::vector<Code>& pieces);

}  // namespace toolchain::fortran86
