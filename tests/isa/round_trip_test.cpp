// The assembler and the disassembler against each other, both read from the one
// instruction set: every form the assembler knows is assembled from an instance,
// disassembled, and the text assembled again to the same bytes; and every instruction
// text the disassembler prints is one the assembler accepts.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "isa/coprocessor.h"
#include "machine/decode_table.h"
#include "machine/disassembler.h"
#include "toolchain/asm86/asm86.h"
#include "toolchain/asm86/instruction_table.h"

namespace {

using toolchain::asm86::InstructionForm;
using toolchain::asm86::Operand;

constexpr std::uint16_t kOrigin = 0x100;  // where the instructions stand and are read

struct Assembled {
  std::vector<std::uint8_t> bytes;
  std::string error;  // empty when the text assembled
};

// The bytes of `lines`, assembled at kOrigin of a code segment.
Assembled assemble(const std::string& lines) {
  const std::string source = "CODE SEGMENT BYTE PUBLIC 'CODE'\nASSUME CS:CODE\nORG 100h\n" +
                             lines + "\nCODE ENDS\nEND\n";
  const auto result = toolchain::asm86::assemble(source, "round.asm");
  Assembled out;
  if (!result.ok()) {
    out.error = result.errors.front().to_string();
    return out;
  }
  for (const auto& d : result.module.data) {
    if (out.bytes.size() < d.offset + d.bytes.size()) out.bytes.resize(d.offset + d.bytes.size());
    std::copy(d.bytes.begin(), d.bytes.end(), out.bytes.begin() + d.offset);
  }
  if (out.bytes.size() >= kOrigin) out.bytes.erase(out.bytes.begin(), out.bytes.begin() + kOrigin);
  return out;
}

// One line per instruction in `bytes`, as read from kOrigin.
std::vector<std::string> disassemble(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const auto d = machine::disassemble(std::span(bytes).subspan(at), static_cast<std::uint16_t>(kOrigin + at));
    lines.push_back(d.text);
    at += static_cast<std::size_t>(d.length);
  }
  return lines;
}

// The disassembly as source. The assembler writes WAIT before each 8087 instruction
// itself (after the prefix words of its line), so a WAIT that the disassembler shows
// before one is part of it: the instruction, or for an FN form its waiting twin (WAIT,
// FNINIT reads as FINIT).
std::string as_source(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string line = lines[k];
    const bool wait = line == "wait" || (line.size() > 5 && line.ends_with(" wait"));
    if (wait && k + 1 < lines.size() && lines[k + 1].rfind('f', 0) == 0) {
      const std::string prefixes = line.substr(0, line.size() - 4);
      line = lines[++k];
      const std::string mnemonic = line.substr(0, line.find(' '));
      for (const isa::CoprocessorRow& row : isa::kCoprocessor) {
        if (row.mnemonic == mnemonic && !row.waiting.empty()) {
          line = std::string(row.waiting) + line.substr(mnemonic.size());
          break;
        }
      }
      line = prefixes + line;
    }
    text += (text.empty() ? "" : "\n") + line;
  }
  return text;
}

// Operands that stand for each class: registers that differ from each other, so that
// an exchanged reg and rm field shows, and every kind of address.
std::vector<std::string> instances(Operand o) {
  switch (o) {
    case Operand::kAl: return {"AL"};
    case Operand::kAx: return {"AX"};
    case Operand::kCl: return {"CL"};
    case Operand::kDx: return {"DX"};
    case Operand::kReg8: return {"DH"};
    case Operand::kReg16: return {"SI"};
    case Operand::kSreg: return {"ES", "SS"};
    case Operand::kRm8: return {"CL", "BYTE PTR [BX+SI+12h]"};
    case Operand::kRm16: return {"DI", "WORD PTR [BP-2]"};
    case Operand::kMem: return {"[BX+DI+1234h]"};
    case Operand::kMem16: return {"WORD PTR [DI]"};
    case Operand::kMem32: return {"DWORD PTR ES:[BX+4]"};
    case Operand::kMem64: return {"QWORD PTR [BP-8]"};
    case Operand::kMem80: return {"TBYTE PTR CS:[SI]"};
    case Operand::kMoffs8: return {"BYTE PTR [1234h]"};
    case Operand::kMoffs16: return {"WORD PTR DS:[2345h]"};
    case Operand::kImm8: return {"7Fh"};
    case Operand::kImm16: return {"1234h"};
    case Operand::kSimm8: return {"-3"};
    case Operand::kOne: return {"1"};
    case Operand::kThree: return {"3"};
    case Operand::kRel8: return {"120h"};
    case Operand::kRel16: return {"4321h"};
    case Operand::kSt0: return {"ST"};
    case Operand::kSti: return {"ST(3)"};
    case Operand::kNone: case Operand::kFarPtr: case Operand::kRmEsc: return {};
  }
  return {};
}

// The source lines of every operand combination of a form; none for the forms whose
// operand has no text that reads back (a far target is a label, ESC is read as the
// coprocessor instruction it encodes).
std::vector<std::string> instances(const InstructionForm& form) {
  const std::string mnemonic(form.mnemonic);
  if (form.operand_count() == 0) return {mnemonic};
  std::vector<std::string> lines;
  for (const std::string& a : instances(form.operands[0])) {
    if (form.operand_count() == 1) {
      lines.push_back(mnemonic + " " + a);
      continue;
    }
    for (const std::string& b : instances(form.operands[1])) lines.push_back(mnemonic + " " + a + ", " + b);
  }
  return lines;
}

// Whether `bytes` are the form's encoding: its opcode bytes after the WAIT and segment
// prefix it may have, the register bits of the last one aside.
bool encoded_by(const InstructionForm& form, const std::vector<std::uint8_t>& bytes) {
  std::size_t k = 0;
  if (form.flags & toolchain::asm86::kWait) ++k;
  while (k < bytes.size() && (bytes[k] & 0xE7) == 0x26) ++k;
  if (bytes.size() < k + form.opcode_length) return false;
  std::uint8_t register_bits = 0;
  if (form.plus_register >= 0) register_bits = form.operands[form.plus_register] == Operand::kSreg ? 0x18 : 0x07;
  for (int i = 0; i < form.opcode_length; ++i) {
    const std::uint8_t mask = i + 1 == form.opcode_length ? static_cast<std::uint8_t>(~register_bits) : 0xFF;
    if ((bytes[k + static_cast<std::size_t>(i)] & mask) != form.opcode[i]) return false;
  }
  return true;
}

TEST(RoundTrip, EveryFormAssemblesDisassemblesAndAssemblesAgainToTheSameBytes) {
  int checked = 0;
  for (const InstructionForm& form : toolchain::asm86::instruction_forms()) {
    // Some instance must take this form: a form that a shorter or earlier one always
    // beats is dead.
    bool taken = instances(form).empty();
    for (const std::string& line : instances(form)) {
      const Assembled first = assemble(line);
      ASSERT_TRUE(first.error.empty()) << line << ": " << first.error;
      ASSERT_FALSE(first.bytes.empty()) << line;
      taken = taken || encoded_by(form, first.bytes);
      const std::vector<std::string> text = disassemble(first.bytes);
      for (const std::string& t : text) {
        EXPECT_NE(t.rfind("esc ", 0), 0u) << line << " reads back as " << t;
        EXPECT_NE(t.rfind("db ", 0), 0u) << line << " reads back as " << t;
      }
      const Assembled second = assemble(as_source(text));
      EXPECT_TRUE(second.error.empty()) << line << " -> " << as_source(text) << ": " << second.error;
      EXPECT_EQ(second.bytes, first.bytes) << line << " -> " << as_source(text);
      ++checked;
    }
    EXPECT_TRUE(taken) << form.mnemonic << " with opcode " << int{form.opcode[0]} << " is never chosen";
  }
  EXPECT_GT(checked, 0);
}

// Texts the disassembler prints for what the 8086 executes but no source writes: a far
// target as numbers (a source names a label), a far transfer through a register, LEA,
// LES and LDS of a register, the group 5 transfers and PUSH on a byte (FEh), loads of CS,
// and the escapes outside the 8087's instructions.
bool written_by_no_source(std::string text) {
  for (const char* prefix : {"es ", "cs ", "ss ", "ds ", "lock ", "rep ", "repz ", "repnz "}) {
    if (text.rfind(prefix, 0) == 0) text.erase(0, std::string(prefix).size());
  }
  const std::string mnemonic = text.substr(0, text.find(' '));
  const std::string operands = text.substr(mnemonic.size());
  if (mnemonic == "esc" || text.find("far ") != std::string::npos) return true;
  if ((mnemonic == "call" || mnemonic == "jmp") && operands.find(':') != std::string::npos &&
      operands.find('[') == std::string::npos)
    return true;
  if ((mnemonic == "lea" || mnemonic == "les" || mnemonic == "lds") && operands.find('[') == std::string::npos)
    return true;
  if ((mnemonic == "call" || mnemonic == "jmp" || mnemonic == "push") &&
      (operands.find("byte ptr") != std::string::npos || operands.size() == 3))  // " al"
    return true;
  return text == "pop cs" || text.rfind("mov cs, ", 0) == 0;
}

// Each opcode with each ModRM byte (or the given ones), behind `prefix` when it is not
// zero, followed by operand bytes that give every displacement and immediate a value of
// its own.
std::vector<std::vector<std::uint8_t>> encodings(std::uint8_t prefix, const std::vector<unsigned>& modrms) {
  std::vector<std::vector<std::uint8_t>> all;
  for (unsigned opcode = 0; opcode < 256; ++opcode) {
    const machine::decode::Form form = machine::decode::kRows[opcode].form;
    if (form == machine::decode::Form::kPrefix) continue;
    const bool has_modrm = machine::decode::has_modrm(form);
    for (const unsigned modrm : has_modrm ? modrms : std::vector<unsigned>{0}) {
      std::vector<std::uint8_t> bytes;
      if (prefix != 0) bytes.push_back(prefix);
      bytes.push_back(static_cast<std::uint8_t>(opcode));
      if (has_modrm) bytes.push_back(static_cast<std::uint8_t>(modrm));
      for (const std::uint8_t b : {0x12, 0x84, 0x56, 0x78}) bytes.push_back(b);
      all.push_back(bytes);
    }
  }
  return all;
}

TEST(RoundTrip, EveryTextTheDisassemblerPrintsIsAccepted) {
  std::vector<unsigned> every_modrm(256);
  for (unsigned m = 0; m < 256; ++m) every_modrm[m] = m;
  std::vector<std::vector<std::uint8_t>> set = encodings(0, every_modrm);
  for (const std::uint8_t prefix : {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}) {
    for (auto& e : encodings(prefix, {0x06, 0x1F, 0x47, 0x87, 0xC1})) set.push_back(e);
  }
  int checked = 0;
  for (const auto& bytes : set) {
    const machine::Disassembly d = machine::disassemble(bytes, kOrigin);
    if (written_by_no_source(d.text)) continue;
    const Assembled first = assemble(d.text);
    ASSERT_TRUE(first.error.empty()) << d.text << ": " << first.error;
    const std::vector<std::string> text = disassemble(first.bytes);
    const Assembled second = assemble(as_source(text));
    EXPECT_EQ(second.bytes, first.bytes) << d.text << " -> " << as_source(text);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
