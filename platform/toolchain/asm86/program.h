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
//   inc.mnemonic = "inc";
//   ProgramOperand& ax = inc.operands[inc.operand_count++];
//   ax.kind = ProgramOperand::Kind::kRegister;
//   ax.reg = {RegisterKind::kWord, kRegAx};
//   ...
//   AssembleResult r = assemble(p, "PROG.ASM");
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "toolchain/asm86/asm86.h"
#include "toolchain/asm86/value.h"

namespace toolchain::asm86 {

// A mnemonic or prefix as written ("mov", "rep"), kept in the line itself: no 8086 or
// 8087 mnemonic is longer than kCapacity letters (fyl2xp1), and a longer word is cut
// there (to one the assembler knows as no instruction).
class Word {
 public:
  static constexpr std::size_t kCapacity = 7;

  Word() = default;
  Word(std::string_view v) : size_(static_cast<std::uint8_t>(std::min(v.size(), kCapacity))) {  // NOLINT: a word is text
    // In two overlapping moves of a fixed size: no library call for a few letters.
    static_assert(kCapacity < 8);
    const char* from = v.data();
    const std::size_t n = size_;
    if (n >= 4) {
      std::memcpy(chars_, from, 4);
      std::memcpy(chars_ + n - 4, from + n - 4, 4);
    } else if (n > 0) {
      chars_[0] = from[0];
      chars_[n / 2] = from[n / 2];
      chars_[n - 1] = from[n - 1];
    }
  }
  Word(const char* v) : Word(std::string_view(v)) {}  // NOLINT
  Word(const std::string& v) : Word(std::string_view(v)) {}  // NOLINT

  std::string_view view() const { return {chars_, size_}; }
  operator std::string_view() const { return view(); }  // NOLINT
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  char operator[](std::size_t i) const { return chars_[i]; }
  bool operator==(const Word& w) const { return view() == w.view(); }
  bool operator==(std::string_view v) const { return view() == v; }
  // Against a literal, letter by letter: no call for the few letters of a mnemonic.
  template <std::size_t N>
  bool operator==(const char (&v)[N]) const {
    if (size_ != N - 1) return false;
    for (std::size_t i = 0; i + 1 < N; ++i)
      if (chars_[i] != v[i]) return false;
    return true;
  }

 private:
  char chars_[kCapacity] = {};
  std::uint8_t size_ = 0;
};

// An operand but for its symbol: plain values, copied as one (24 bytes: the flags are
// bits, so that the register and the number follow without padding).
struct OperandParts {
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
  DataType type = DataType::kNone;  // written with PTR
  std::int8_t base = -1, index = -1;  // BX or BP, SI or DI in brackets
  std::int8_t segment = -1;           // ES: CS: SS: DS: written before the operand
  bool brackets : 1 = false;
  bool is_short : 1 = false, near_ptr : 1 = false;  // kTarget: SHORT, NEAR PTR
  bool hex : 1 = false;  // kNumber: shown in hexadecimal
  Register reg;
  std::int64_t number = 0;  // a number, or the displacement
};

struct ProgramOperand : OperandParts {
  std::string symbol;  // as written; empty when none
};

struct ProgramLine {
  enum class Kind : std::uint8_t { kText, kLabel, kInstruction };
  // Provided, so that a line made in place (emplace_back()) takes only its members'
  // initial values, without the whole line being cleared to zeros first.
  ProgramLine() {}
  Kind kind = Kind::kText;
  std::int8_t operand_count = 0;
  Word mnemonic;  // kInstruction
  Word prefix;    // kInstruction: before the mnemonic ("rep movsb"); empty when none
  // kText: whole lines, each ending in '\n' (none when empty); kLabel: the name;
  // kInstruction: the comment shown after it (empty when none)
  std::string text;
  ProgramOperand operands[2];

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
