// The assembler's instruction forms: mnemonic and operand classes -> bytes, built from the
// instruction set's 8086 and 8087 rows (platform/isa) and the assembler's own spellings.
// The encoder picks, among the rows of a mnemonic whose operand classes match, the one
// giving the shortest bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace toolchain::asm86 {

enum class Operand : std::uint8_t {
  kNone,
  kAl, kAx, kCl, kDx,  // fixed registers
  kReg8, kReg16, kSreg,
  kRm8, kRm16,     // register or memory of that size
  kMem,            // memory of any size (LEA, LDS, LES, ESC)
  kMem16, kMem32, kMem64, kMem80,  // memory of exactly 2, 4, 8, 10 bytes
  kMoffs8, kMoffs16,  // a direct address, no base or index register
  kImm8, kImm16,
  kSimm8,          // a constant that sign-extends from one byte to the word
  kOne, kThree,    // the constants 1 (shift counts) and 3 (INT 3)
  kRel8, kRel16,   // jump targets, relative to the next instruction
  kFarPtr,         // a far direct target: offset word, segment word
  kSt0, kSti,      // coprocessor stack top and ST(i)
  kRmEsc,          // ESC: any register or memory
};

// A hash for the short words the assembler looks up (mnemonics, directive words): a
// byte-wise one is cheaper than the library's for a few letters.
struct ShortWordHash {
  std::size_t operator()(std::string_view s) const {
    std::size_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
  }
};

// What stands in the ModRM reg field.
inline constexpr std::int8_t kNoModrm = -1;
inline constexpr std::int8_t kModrmReg = 8;  // the register operand

enum FormFlag : std::uint8_t {
  kFlagNone = 0,
  kWait = 1,         // a coprocessor instruction that the assembler precedes with WAIT
  kWordDefault = 2,  // a memory operand without a type counts as a word (PUSH, JMP, ...)
  kIndirect = 4,     // a jump or call through memory: a label is not its operand
  kTieLoses = 8,     // among encodings of one length, this form is taken last
};

struct InstructionForm {
  std::string_view mnemonic;
  Operand operands[2];
  std::uint8_t opcode[2];
  std::uint8_t opcode_length;
  std::int8_t modrm;    // kNoModrm, 0..7 (a /digit), or kModrmReg
  std::int8_t plus_register;  // operand whose register number is added to the last opcode byte
  std::uint8_t flags;

  int operand_count() const {
    return operands[0] == Operand::kNone ? 0 : operands[1] == Operand::kNone ? 1 : 2;
  }
};

// Every row, grouped by mnemonic.
std::span<const InstructionForm> instruction_forms();
// The rows of one mnemonic (upper case); empty when it is not an instruction.
std::span<const InstructionForm> forms_of(std::string_view mnemonic);

// Prefixes written as their own word before an instruction.
int prefix_byte(std::string_view mnemonic);  // -1 when not a prefix

}  // namespace toolchain::asm86
