// A program handed to the assembler as statements already taken apart: instructions with
// their operands as registers, numbers and memory references, labels, and lines of
// source text for everything else (segments, procedures, data). A compiler builds one
// instead of printing text for the assembler to read again; source_text() prints each
// statement as the source that assembles to the same bytes.
//
//   std::vector<ProgramLine> p;
//   p.push_back(ProgramLine::lines("CODE SEGMENT\n"));
//   p.push_back(ProgramLine::label("AGAIN"));
//   ProgramLine& inc = p.emplace_back();  // inc ax
//   inc.kind = ProgramLine::Kind::kInstruction;
//   inc.text = "inc";
//   inc.operands[inc.operand_count++] = {.kind = ProgramOperand::Kind::kRegister, .reg = {RegisterKind::kWord, kRegAx}};
//   ...
//   AssembleResult r = assemble(p, "PROG.ASM");
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "toolchain/asm86/asm86.h"
#include "toolchain/asm86/value.h"

namespace toolchain::asm86 {

struct ProgramOperand {
  enum class Kind : std::uint8_t {
    kNone,
    kRegister,  // `reg`
    kNumber,    // `number`
    kMemory,    // [type PTR] [segment:] symbol+number, or [base+index+symbol+number]
    kOffset,    // OFFSET symbol+number
    kSegment,   // SEG symbol
    kTarget,    // a label a jump or call goes to: [SHORT | NEAR PTR] symbol
  };
  Kind kind = Kind::kNone;
  Register reg;
  std::int64_t number = 0;  // a number, or the displacement
  std::string symbol;       // as written; empty when none
  int base = -1, index = -1;  // BX or BP, SI or DI in brackets
  int segment = -1;           // ES: CS: SS: DS: written before the operand
  bool brackets = false;
  DataType type = DataType::kNone;  // written with PTR
  bool is_short = false, near_ptr = false;  // kTarget: SHORT, NEAR PTR
  bool hex = false;  // kNumber: shown in hexadecimal
};

struct ProgramLine {
  enum class Kind : std::uint8_t { kText, kLabel, kInstruction };
  Kind kind = Kind::kText;
  std::string text;  // kText: whole lines, each ending in '\n' (none when empty); kLabel: the name;
                     // kInstruction: the mnemonic, and a prefix before it ("rep movsb")
  std::string prefix;
  ProgramOperand operands[2];
  int operand_count = 0;
  std::string comment;  // kInstruction: shown after it

  static ProgramLine lines(std::string text) {
    ProgramLine l;
    l.text = std::move(text);
    return l;
  }
  static ProgramLine label(std::string name) {
    ProgramLine l;
    l.kind = Kind::kLabel;
    l.text = std::move(name);
    return l;
  }
};

// The statement as asm86 source, ending in '\n'.
std::string source_text(const ProgramLine& line);

// As assemble() on the source text of the lines, without reading that text: the same
// object, and the same errors for what the lines hold (a fault in a line of kInstruction
// or kLabel shows that line's source text).
AssembleResult assemble(std::span<const ProgramLine> program, const std::string& file_name,
                        const AssembleOptions& options = {});
// The same for a program in pieces, read one after the other.
AssembleResult assemble(std::span<const std::span<const ProgramLine>> pieces, const std::string& file_name,
                        const AssembleOptions& options = {});

}  // namespace toolchain::asm86
