// The memory model and the simplified segment directives: .MODEL, .CODE, .DATA, .DATA?,
// .CONST, .STACK, .FARDATA, .FARDATA?, and the frames that PROC builds for its USES
// registers and named arguments.
//
// Each simplified directive stands for the lines a programmer writes by hand (segment,
// group and ASSUME), and is carried out as those lines, so that both forms give the
// same segments, classes and group.
#include <algorithm>

#include "toolchain/asm86/assembler.h"

namespace toolchain::asm86 {

namespace {

// Turns each simplified directive into lines of ordinary source, which synthetic_line() runs
// through the same statement() as written ones. .MODEL has to come first: it sets the model and
// language that the later directives and procedure frames depend on, and makes DGROUP. A segment
// directive then closes the simplified segment before it, opens its own and may add it to the
// group. procedure_frame() records in the Procedure what it pushed and where the arguments lie,
// and procedure_return() undoes it from that record.
struct ModelName {
  std::string_view word;
  MemoryModel model;
};
constexpr ModelName kModels[] = {{"SMALL", MemoryModel::kSmall},   {"MEDIUM", MemoryModel::kMedium},
                                 {"COMPACT", MemoryModel::kCompact}, {"LARGE", MemoryModel::kLarge},
                                 {"HUGE", MemoryModel::kHuge}};

}  // namespace

bool far_code(MemoryModel model) {
  return model == MemoryModel::kMedium || model == MemoryModel::kLarge || model == MemoryModel::kHuge;
}

// 0 stands for near data, 1 for far and 2 for huge. The number becomes @DATASIZE, and
// procedure_frame() takes anything but 0 to mean that a plain PTR is a doubleword. With no model
// set the answer is 0.
int data_size(MemoryModel model) {
  return model == MemoryModel::kCompact || model == MemoryModel::kLarge ? 1
         : model == MemoryModel::kHuge                                 ? 2
                                                                       : 0;
}

// Runs made-up text as part of the current statement. The focus column is put back afterwards,
// since a column of this text means nothing in the line the programmer wrote.
void Assembler::synthetic_line(const std::string& text) {
  LexedLine lexed = tokenize(text);
  int focus = focus_column_;
  statement(lexed.tokens);
  focus_column_ = focus;
}

const std::string* Assembler::text_equate(const std::string& upper_name) {
  // The source's own text equates come first, so they hide the built-in names below. A built-in
  // answer lives in predefined_text_, which the next built-in lookup overwrites: use the result
  // before asking again. Names must arrive in upper case.
  if (auto it = text_equates_.find(upper_name); it != text_equates_.end()) return &it->second;
  // The text macros every source has: its base name, and the name of the open segment.
  if (upper_name == "@FILENAME") {
    std::string base = files_[0].name;
    if (auto slash = base.find_last_of("/\\"); slash != std::string::npos) base.erase(0, slash + 1);
    // The cut is at the last dot, and a leading dot stays: src/demo.v2.asm gives DEMO.V2, while
    // .asm gives .ASM.
    if (auto dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);
    predefined_text_ = upper(base);
  } else if (upper_name == "@CURSEG") {
    predefined_text_ = current_segment() >= 0 ? segments_[static_cast<std::size_t>(current_segment())].def.name : "";
  } else {
    return nullptr;
  }
  return &predefined_text_;
}

void Assembler::close_simplified_segment() {
  // Pops only while the simplified segment is the innermost one. If another was opened inside it,
  // or it was closed by hand, the stack is left alone and just the note of it is dropped.
  if (simplified_segment_ >= 0 && current_segment() == simplified_segment_) segment_stack_.pop_back();
  simplified_segment_ = -1;
}

std::string Assembler::code_segment_name() const {
  // Near code shares _TEXT. Far code gets a segment per module, cut at the first dot and with
  // other characters made underscores: my-prog.asm gives MY_PROG_TEXT.
  if (!far_code(model_)) return "_TEXT";
  std::string base = module_name_;
  if (auto dot = base.find('.'); dot != std::string::npos) base.resize(dot);
  for (char& c : base)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
  return upper(base) + "_TEXT";
}

bool Assembler::model_directive(const std::vector<Token>& tokens, std::size_t pos) {
  const Token& d = tokens[pos];
  const std::string& w = d.text;
  static constexpr std::string_view kWords[] = {".MODEL", ".CODE",     ".DATA",     ".DATA?", ".CONST",
                                                ".STACK", ".FARDATA", ".FARDATA?", "DOSSEG"};
  // False means that the line is not one of these directives. After this point the result is true
  // even when an error was reported, because the line has been dealt with.
  if (std::find(std::begin(kWords), std::end(kWords), w) == std::end(kWords)) return false;
  const Token& arg = tokens[pos + 1];
  auto rest_is_empty = [&](std::size_t at) {
    if (tokens[at].kind == TokenKind::kEnd) return true;
    error_at(tokens[at].column, "unexpected '" + tokens[at].spelling + "'");
    return false;
  };
  if (w == "DOSSEG") {
    dosseg_ = true;
    rest_is_empty(pos + 1);
    return true;
  }
  if (w == ".MODEL") {
    auto it = std::find_if(std::begin(kModels), std::end(kModels),
                           [&](const ModelName& m) { return arg.is(m.word); });
    if (it == std::end(kModels)) {
      error_at(arg.column, ".MODEL needs SMALL, MEDIUM, COMPACT, LARGE or HUGE");
      return true;
    }
    // kNone doubles as the mark that no .MODEL has been accepted yet.
    if (model_ != MemoryModel::kNone) {
      error(".MODEL is given twice");
      return true;
    }
    // Set before the rest of the line is read, so a fault further on does not make the later
    // directives ask for .MODEL again.
    model_ = it->model;
    std::size_t at = pos + 2;
    if (tokens[at].is(',')) {
      const Token& language = tokens[at + 1];
      if (language.is("FORTRAN") || language.is("PASCAL")) {
        language_ = Language::kPascalOrder;
      } else if (language.is("C")) {
        language_ = Language::kC;
      } else {
        error_at(language.column, "the language of .MODEL is FORTRAN, PASCAL or C");
        return true;
      }
      at += 2;
    }
    if (!rest_is_empty(at)) return true;
    // The group starts without segments so that ASSUME can name it at once; the segment directives
    // add theirs later. For COMPACT the two sizes below come to 0 and 1, for HUGE to 1 and 2.
    synthetic_line("DGROUP GROUP");
    synthetic_line("ASSUME DS:DGROUP, SS:DGROUP");
    synthetic_line("@DATA EQU DGROUP");
    synthetic_line("@CODESIZE EQU " + std::to_string(far_code(model_) ? 1 : 0));
    synthetic_line("@DATASIZE EQU " + std::to_string(data_size(model_)));
    return true;
  }
  if (model_ == MemoryModel::kNone) {
    error(d.spelling + " needs a .MODEL first");
    return true;
  }
  struct Standard {
    std::string_view word;
    std::string_view name;
    std::string_view attributes;
    bool in_dgroup;
  };
  static constexpr Standard kStandard[] = {
      {".DATA", "_DATA", "WORD PUBLIC 'DATA'", true},
      {".CONST", "CONST", "WORD PUBLIC 'CONST'", true},
      {".DATA?", "_BSS", "WORD PUBLIC 'BSS'", true},
      {".STACK", "STACK", "PARA STACK 'STACK'", true},
      {".FARDATA", "FAR_DATA", "PARA PRIVATE 'FAR_DATA'", false},
      {".FARDATA?", "FAR_BSS", "PARA PRIVATE 'FAR_BSS'", false},
  };
  // Done before the arguments are checked, so a faulty directive still ends the simplified segment
  // before it.
  close_simplified_segment();
  std::string name, attributes = "WORD PUBLIC 'CODE'";
  bool in_dgroup = false;
  std::size_t at = pos + 1;
  if (w == ".CODE") {
    name = code_segment_name();
    // With near code a name is not taken here, and rest_is_empty() reports it as unexpected.
    if (arg.kind == TokenKind::kIdentifier && far_code(model_)) {
      name = arg.spelling;
      ++at;
    }
  } else {
    // The search cannot fail: .MODEL, DOSSEG and .CODE are handled above, and the table has a row
    // for each of the other words in kWords.
    const Standard& s = *std::find_if(std::begin(kStandard), std::end(kStandard),
                                      [&](const Standard& x) { return x.word == w; });
    name = s.name;
    attributes = s.attributes;
    in_dgroup = s.in_dgroup;
    if (w.starts_with(".FARDATA") && arg.kind == TokenKind::kIdentifier) {
      name = arg.spelling;
      ++at;
    }
  }
  std::string stack_size;
  if (w == ".STACK") {
    stack_size = "1024";
    if (tokens[at].kind != TokenKind::kEnd) {
      // A copy of the position, so that an error points at the start of the expression. The value
      // goes back into text in decimal: .STACK 200h ends as DB 512 DUP (?).
      std::size_t p = at;
      Value v = evaluate(tokens, p);
      if (v.undefined || !v.is_constant() || v.number < 0 || v.number > 0xFFFF) {
        error_at(tokens[at].column, ".STACK needs a constant size up to 65535 bytes");
        return true;
      }
      stack_size = std::to_string(v.number);
      at = p;
    }
  }
  if (!rest_is_empty(at)) return true;
  synthetic_line(name + " SEGMENT " + attributes);
  // If the SEGMENT line failed, no segment of ours was opened. Noting the current one anyway would
  // let the next directive close a segment the programmer opened by hand.
  if (errors_.empty() || errors_.back().statement != statement_) {
    simplified_segment_ = current_segment();
  }
  if (in_dgroup) synthetic_line("DGROUP GROUP " + name);
  if (w == ".CODE") {
    synthetic_line("ASSUME CS:" + name);
    synthetic_line("@CODE = " + name);
  }
  if (w == ".STACK") {
    synthetic_line("DB " + stack_size + " DUP (?)");
    close_simplified_segment();
  }
  return true;
}

// name PROC [NEAR|FAR] [USES reg ...] [,] [argument[:type] [, argument[:type]] ...]
// With arguments, BP is pushed and set to SP, and each argument becomes a name for its
// [BP+n]; then the USES registers are pushed. In FORTRAN and PASCAL order the last
// argument lies next to the return address, and RET removes the arguments.
void Assembler::procedure_frame(const std::vector<Token>& tokens, std::size_t pos, Procedure& p) {
  auto reg_value = [](Register r) {
    Value v;
    v.reg = r;
    return v;
  };
  if (tokens[pos].is("USES")) {
    ++pos;
    while (tokens[pos].kind == TokenKind::kIdentifier) {
      auto r = register_named(tokens[pos].text);
      // The first name that is not a word register ends the list and is read as an argument, so
      // the comma between them may be left out. Segment registers are of another kind and end it
      // too.
      if (!r || r->kind != RegisterKind::kWord) break;
      p.uses.push_back(*r);
      ++pos;
    }
    if (p.uses.empty()) {
      error_at(tokens[pos].column, "USES needs word registers");
      return;
    }
  }
  if (tokens[pos].is(',')) ++pos;
  struct Argument {
    const Token* name;
    DataType type;
  };
  std::vector<Argument> arguments;
  while (tokens[pos].kind != TokenKind::kEnd) {
    const Token& n = tokens[pos];
    if (n.kind != TokenKind::kIdentifier || register_named(n.text) || type_keyword(n.text)) {
      error_at(n.column, "argument name expected");
      return;
    }
    DataType type = DataType::kWord;
    ++pos;
    if (tokens[pos].is(':')) {
      ++pos;
      // The PTR forms are tried before the plain types, since NEAR and FAR alone may also be type
      // words.
      if (tokens[pos].is("FAR") && tokens[pos + 1].is("PTR")) {
        type = DataType::kDword;
        pos += 2;
      } else if (tokens[pos].is("NEAR") && tokens[pos + 1].is("PTR")) {
        type = DataType::kWord;
        pos += 2;
      } else if (tokens[pos].is("PTR")) {
        type = data_size(model_) ? DataType::kDword : DataType::kWord;
        ++pos;
      } else if (auto t = type_keyword(tokens[pos].text); t && type_size(*t) > 0) {
        type = *t;
        ++pos;
      } else {
        error_at(tokens[pos].column, "argument type expected: BYTE, WORD, DWORD, QWORD, TBYTE or PTR");
        return;
      }
    }
    arguments.push_back({&n, type});
    if (tokens[pos].is(',')) {
      ++pos;
    } else if (tokens[pos].kind != TokenKind::kEnd) {
      error_at(tokens[pos].column, "unexpected '" + tokens[pos].spelling + "'");
      return;
    }
  }
  const int return_size = p.far ? 4 : 2;
  // BP points at its own saved copy, so the first argument is at [BP+4] in a near procedure and at
  // [BP+6] in a far one.
  int offset = 2 + return_size;  // past the saved BP and the return address
  auto place = [&](const Argument& a) {
    Value v;
    v.memory = true;
    v.base = kRegBp;
    v.number = offset;
    v.type = a.type;
    // A byte argument takes a pushed word like the others.
    offset += std::max(2, type_size(a.type));
    p.arguments.emplace(a.name->text, v);
  };
  // For a near procedure with a:WORD, b:DWORD, C order puts a at 4 and b at 6, while the other
  // order puts b at 4 and a at 8. Both end with offset 10, so argument_bytes is 10 - 2 - 2 = 6.
  if (language_ == Language::kC) {
    for (const Argument& a : arguments) place(a);
  } else {
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) place(*it);
  }
  p.frame = !arguments.empty();
  p.argument_bytes = offset - 2 - return_size;
  if (p.frame) {
    // BP has to be set before the USES registers are pushed, or each push would move the arguments
    // two bytes further from it.
    assemble_instruction("PUSH", {reg_value({RegisterKind::kWord, kRegBp})});
    assemble_instruction("MOV", {reg_value({RegisterKind::kWord, kRegBp}), reg_value({RegisterKind::kWord, kRegSp})});
  }
  for (Register r : p.uses) assemble_instruction("PUSH", {reg_value(r)});
}

// RET inside a procedure with a frame: the USES registers and BP are restored first,
// and a FORTRAN or PASCAL procedure removes its arguments.
bool Assembler::procedure_return(std::span<const Value>& operands, Value& count) {
  // False leaves a plain RET to the caller. True means that the POPs have been assembled ahead of
  // it and that operands may have been changed. The innermost open procedure decides.
  if (procedures_.empty()) return false;
  const Procedure& p = procedures_.back();
  if (!p.frame && p.uses.empty()) return false;
  auto reg_value = [](Register r) {
    Value v;
    v.reg = r;
    return v;
  };
  // The reverse of the pushes: USES SI DI pops DI, SI and then BP. SP is not reloaded from BP, so
  // the body must leave it where the frame did.
  for (auto it = p.uses.rbegin(); it != p.uses.rend(); ++it) assemble_instruction("POP", {reg_value(*it)});
  if (p.frame) assemble_instruction("POP", {reg_value({RegisterKind::kWord, kRegBp})});
  // A count written after RET is kept as it is. Otherwise six bytes of arguments make this RET 6;
  // in C the calling code removes them. The count sits in the caller's variable because operands
  // points to it after this method returns.
  if (operands.empty() && language_ != Language::kC && p.argument_bytes > 0) {
    count = Value{};
    count.number = p.argument_bytes;
    operands = std::span<const Value>(&count, 1);
  }
  return true;
}

}  // namespace toolchain::asm86
