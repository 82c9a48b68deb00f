// The disassembler: prefixes, then the opcode's row of the decode table, whose form says
// which operand bytes follow and how they read. An escape reads as the instruction set's
// 8087 row for its opcode and ModRM byte.
#include "machine/disassembler.h"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "isa/coprocessor.h"
#include "machine/decode_table.h"

namespace machine {
namespace {

using decode::Form;

constexpr std::array<std::string_view, 8> kByteRegisters = {"al", "cl", "dl", "bl",
                                                            "ah", "ch", "dh", "bh"};
constexpr std::array<std::string_view, 8> kWordRegisters = {"ax", "cx", "dx", "bx",
                                                            "sp", "bp", "si", "di"};
// The 8086 decodes only two bits of a segment register number: 4-7 name ES-DS again.
constexpr std::array<std::string_view, 4> kSegmentRegisters = {"es", "cs", "ss", "ds"};
// Address bases by ModRM rm field; rm 6 with mod 0 is a direct address instead of [bp].
constexpr std::array<std::string_view, 8> kBases = {"bx+si", "bx+di", "bp+si", "bp+di",
                                                    "si",    "di",    "bp",    "bx"};

// Hex with the assembler's h suffix and a leading 0 before a letter; 0-9 read the same in
// either base and stand as digits.
std::string number(unsigned value) {
  if (value < 10) return std::string(1, static_cast<char>('0' + value));
  char buffer[16] = "0";
  std::snprintf(buffer + 1, sizeof buffer - 1, "%Xh", value);
  return buffer[1] > '9' ? buffer : buffer + 1;
}

// Text by appending parts (GCC 12 misreads `"literal" + std::string` as an overlapping
// copy when optimising).
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

std::string displacement(int value) {
  return cat({value < 0 ? "-" : "+", number(static_cast<unsigned>(value < 0 ? -value : value))});
}

// A direct address: "[1234h]".
std::string direct(std::uint16_t offset) { return cat({"[", number(offset), "]"}); }

std::string_view register_name(unsigned n, bool word) {
  return word ? kWordRegisters[n] : kByteRegisters[n];
}

// --- the coprocessor -------------------------------------------------------------------

// The size word of a memory operand; empty for the environment and state blocks, which
// have no size of their own.
constexpr std::string_view memory_size(isa::FpuOperand operand) {
  switch (operand) {
    case isa::FpuOperand::kInt16: case isa::FpuOperand::kWord: return "word";
    case isa::FpuOperand::kInt32: case isa::FpuOperand::kReal32: return "dword";
    case isa::FpuOperand::kInt64: case isa::FpuOperand::kReal64: return "qword";
    case isa::FpuOperand::kReal80: case isa::FpuOperand::kBcd80: return "tbyte";
    default: return {};
  }
}

// The register operands of a row: "st(3)", "st, st(3)", "st(3), st"; empty without any.
std::string stack_operands(isa::FpuOperand operand, unsigned modrm) {
  const std::string i = cat({"st(", std::to_string(modrm & 7), ")"});
  switch (operand) {
    case isa::FpuOperand::kSti: return i;
    case isa::FpuOperand::kStSti: return cat({"st, ", i});
    case isa::FpuOperand::kStiSt: return cat({i, ", st"});
    default: return {};
  }
}

// --- reading bytes ---------------------------------------------------------------------

// The instruction's bytes; reading past the end yields zero and marks the text as cut.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t byte() {
    if (position_ < bytes_.size()) return bytes_[position_++];
    ++position_;
    truncated_ = true;
    return 0;
  }
  std::uint16_t word() {
    const unsigned low = byte();
    return static_cast<std::uint16_t>(low | byte() << 8);
  }
  std::uint8_t peek() const { return bytes_[position_]; }
  bool at_end() const { return position_ >= bytes_.size(); }
  int position() const { return static_cast<int>(position_); }
  bool truncated() const { return truncated_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool truncated_ = false;
};

struct ModRm {
  unsigned byte = 0, mod = 0, reg = 0, rm = 0;
  std::string address;  // memory operand without its segment: "[bp+si-2]", "[1234h]"
  bool memory() const { return mod != 3; }
};

// --- one instruction -------------------------------------------------------------------

class Decoder {
 public:
  Decoder(std::span<const std::uint8_t> bytes, std::uint16_t ip)
      : bytes_(bytes), in_(bytes), ip_(ip) {}

  Disassembly run() {
    std::uint8_t opcode = 0;
    bool prefixes_only = false;
    for (;;) {
      opcode = in_.byte();
      if (decode::kRows[opcode].form != Form::kPrefix) break;
      prefixes_.push_back(opcode);
      if (opcode < 0x40) override_ = static_cast<int>(prefixes_.size()) - 1;
      // The CPU ends an instruction of prefixes alone at the limit; the next prefix
      // begins the next instruction.
      if (static_cast<int>(prefixes_.size()) == kMaxInstructionPrefixes && !in_.at_end() &&
          decode::kRows[in_.peek()].form == Form::kPrefix) {
        prefixes_only = true;
        break;
      }
    }
    std::string body = prefixes_only ? std::string() : instruction(opcode);
    if (in_.truncated()) return cut();
    std::string text = prefix_words(opcode);
    if (!text.empty() && !body.empty()) text += ' ';
    return {text + body, in_.position()};
  }

 private:
  // The bytes there are, when the instruction runs past them.
  Disassembly cut() const {
    std::string text = "db";
    for (std::size_t k = 0; k < bytes_.size(); ++k) {
      text += (k == 0 ? " " : ", ") + number(bytes_[k]);
    }
    return {text, static_cast<int>(bytes_.size())};
  }

  std::string instruction(std::uint8_t opcode);
  std::string escape(std::uint8_t opcode);

  // The prefixes as words, in order, except the segment override that went into an
  // operand. F3h reads as repz before the compare strings, where it tests ZF.
  std::string prefix_words(std::uint8_t opcode) const {
    std::string text;
    for (std::size_t k = 0; k < prefixes_.size(); ++k) {
      if (static_cast<int>(k) == override_ && override_used_) continue;
      const std::uint8_t prefix = prefixes_[k];
      std::string_view word = decode::kRows[prefix].mnemonic;
      if (prefix == 0xF3 && (opcode == 0xA6 || opcode == 0xA7 || opcode == 0xAE || opcode == 0xAF)) {
        word = "repz";
      }
      if (!text.empty()) text += ' ';
      text += word;
    }
    return text;
  }

  // "es:" for the override in force, which the operand then carries.
  std::string segment() {
    if (override_ < 0) return {};
    override_used_ = true;
    return cat({kSegmentRegisters[(prefixes_[override_] >> 3) & 3], ":"});
  }

  ModRm modrm() {
    ModRm m;
    m.byte = in_.byte();
    m.mod = m.byte >> 6;
    m.reg = (m.byte >> 3) & 7;
    m.rm = m.byte & 7;
    if (m.mod == 0 && m.rm == 6) {
      m.address = direct(in_.word());
    } else if (m.mod == 1) {
      m.address = cat({"[", kBases[m.rm], displacement(static_cast<std::int8_t>(in_.byte())), "]"});
    } else if (m.mod == 2) {
      m.address = cat({"[", kBases[m.rm], displacement(static_cast<std::int16_t>(in_.word())), "]"});
    } else if (m.mod == 0) {
      m.address = cat({"[", kBases[m.rm], "]"});
    }
    return m;
  }

  // A memory operand with its size: "word ptr es:[bx+2]".
  std::string memory(std::string_view size, const std::string& address) {
    return cat({size, " ptr ", segment(), address});
  }
  // The ModRM operand: the register of the rm field, or the memory operand.
  std::string operand(const ModRm& m, bool word) {
    if (!m.memory()) return std::string(register_name(m.rm, word));
    return memory(word ? "word" : "byte", m.address);
  }
  std::string immediate(bool word) { return number(word ? in_.word() : in_.byte()); }
  std::string target(int displacement_value) {
    return number(static_cast<std::uint16_t>(ip_ + in_.position() + displacement_value));
  }

  std::span<const std::uint8_t> bytes_;
  Reader in_;
  std::uint16_t ip_;
  std::vector<std::uint8_t> prefixes_;
  int override_ = -1;  // index of the segment override in force: the last one
  bool override_used_ = false;
};

std::string operation(std::string_view mnemonic, std::string_view operands = {}) {
  return operands.empty() ? std::string(mnemonic) : cat({mnemonic, " ", operands});
}

std::string Decoder::instruction(std::uint8_t opcode) {
  const decode::Row& row = decode::kRows[opcode];
  const std::string_view name = row.mnemonic;
  const bool word = (opcode & 1) != 0;  // the width bit of the forms that have one
  switch (row.form) {
    case Form::kNone:
      // String sources and XLAT honour a segment override, which needs the explicit form.
      if (override_ >= 0) {
        const std::string_view size = word ? "word" : "byte";
        const std::string stem(name.substr(0, 4));
        switch (opcode) {
          case 0xA4: case 0xA5:
            return cat({stem, " ", size, " ptr es:[di], ", memory(size, "[si]")});
          case 0xA6: case 0xA7:
            return cat({stem, " ", memory(size, "[si]"), ", ", size, " ptr es:[di]"});
          case 0xAC: case 0xAD:
            return cat({stem, " ", memory(size, "[si]")});
          case 0xD7:
            return cat({"xlat ", memory("byte", "[bx]")});
          default:
            break;
        }
      }
      return std::string(name);
    case Form::kPrefix:
      return {};  // not reached: prefixes are taken before the opcode
    case Form::kEbGb: case Form::kEwGw: {
      const ModRm m = modrm();
      // XCHG of two registers reads as the assembler writes it: the reg field first.
      if ((opcode == 0x86 || opcode == 0x87) && !m.memory()) {
        return operation(name, cat({register_name(m.reg, word), ", ", register_name(m.rm, word)}));
      }
      return operation(name, cat({operand(m, word), ", ", register_name(m.reg, word)}));
    }
    case Form::kGbEb: case Form::kGwEw: {
      const ModRm m = modrm();
      return operation(name, cat({register_name(m.reg, word), ", ", operand(m, word)}));
    }
    case Form::kAlIb: return operation(name, cat({"al, ", immediate(false)}));
    case Form::kAxIw: return operation(name, cat({"ax, ", immediate(true)}));
    case Form::kSegment: return operation(name, kSegmentRegisters[(opcode >> 3) & 3]);
    case Form::kReg16: return operation(name, kWordRegisters[opcode & 7]);
    case Form::kXchgAx: return operation(name, cat({"ax, ", kWordRegisters[opcode & 7]}));
    case Form::kRel8: {
      const auto offset = static_cast<std::int8_t>(in_.byte());
      return operation(name, target(offset));
    }
    case Form::kRel16: {
      const auto offset = static_cast<std::int16_t>(in_.word());
      return operation(name, target(offset));
    }
    case Form::kGroup1EbIb: case Form::kGroup1EwIw: {
      const ModRm m = modrm();
      const bool wide = row.form == Form::kGroup1EwIw;
      const std::string destination = operand(m, wide);
      return operation(decode::kGroup1[m.reg], cat({destination, ", ", immediate(wide)}));
    }
    case Form::kGroup1EwIb: {
      const ModRm m = modrm();
      const std::string destination = operand(m, true);
      const auto value = static_cast<std::uint16_t>(static_cast<std::int8_t>(in_.byte()));
      return operation(decode::kGroup1[m.reg], cat({destination, ", ", number(value)}));
    }
    case Form::kEwSw: {
      const ModRm m = modrm();
      return operation(name, cat({operand(m, true), ", ", kSegmentRegisters[m.reg & 3]}));
    }
    case Form::kSwEw: {
      const ModRm m = modrm();
      return operation(name, cat({kSegmentRegisters[m.reg & 3], ", ", operand(m, true)}));
    }
    case Form::kGwM: {
      // LEA takes the offset alone; LES and LDS load a far pointer.
      const ModRm m = modrm();
      const std::string source = !m.memory()  ? std::string(kWordRegisters[m.rm])
                                 : opcode == 0x8D ? cat({segment(), m.address})
                                                  : memory("dword", m.address);
      return operation(name, cat({kWordRegisters[m.reg], ", ", source}));
    }
    case Form::kEw: return operation(name, operand(modrm(), true));
    case Form::kFarPointer: {
      const std::uint16_t offset = in_.word();
      const std::uint16_t segment_value = in_.word();
      return operation(name, cat({number(segment_value), ":", number(offset)}));
    }
    case Form::kAlMoffs: return operation(name, cat({"al, ", memory("byte", direct(in_.word()))}));
    case Form::kAxMoffs: return operation(name, cat({"ax, ", memory("word", direct(in_.word()))}));
    case Form::kMoffsAl: return operation(name, cat({memory("byte", direct(in_.word())), ", al"}));
    case Form::kMoffsAx: return operation(name, cat({memory("word", direct(in_.word())), ", ax"}));
    case Form::kReg8Ib: return operation(name, cat({kByteRegisters[opcode & 7], ", ", immediate(false)}));
    case Form::kReg16Iw: return operation(name, cat({kWordRegisters[opcode & 7], ", ", immediate(true)}));
    case Form::kIw: return operation(name, immediate(true));
    case Form::kIb: return operation(name, immediate(false));
    case Form::kEbIb: case Form::kEwIw: {
      const ModRm m = modrm();
      const std::string destination = operand(m, word);
      return operation(name, cat({destination, ", ", immediate(word)}));
    }
    case Form::kShiftEb1: case Form::kShiftEw1: case Form::kShiftEbCl: case Form::kShiftEwCl: {
      const ModRm m = modrm();
      const bool by_cl = row.form == Form::kShiftEbCl || row.form == Form::kShiftEwCl;
      return operation(decode::kShiftGroup[m.reg], operand(m, word) + (by_cl ? ", cl" : ", 1"));
    }
    case Form::kEsc: return escape(opcode);
    case Form::kAlPort: return operation(name, cat({"al, ", immediate(false)}));
    case Form::kAxPort: return operation(name, cat({"ax, ", immediate(false)}));
    case Form::kPortAl: return operation(name, cat({immediate(false), ", al"}));
    case Form::kPortAx: return operation(name, cat({immediate(false), ", ax"}));
    case Form::kAlDx: return operation(name, "al, dx");
    case Form::kAxDx: return operation(name, "ax, dx");
    case Form::kDxAl: return operation(name, "dx, al");
    case Form::kDxAx: return operation(name, "dx, ax");
    case Form::kGroup3Eb: case Form::kGroup3Ew: {
      const ModRm m = modrm();
      const std::string target_operand = operand(m, word);
      if (m.reg < 2) return operation(decode::kGroup3[m.reg], cat({target_operand, ", ", immediate(word)}));
      return operation(decode::kGroup3[m.reg], target_operand);
    }
    case Form::kGroup4Eb: case Form::kGroup5Ew: {
      // FEh runs every reg field of FFh, on a byte operand. A far call or jump through
      // memory reads its pointer as two elements of that size, the word form a dword.
      const ModRm m = modrm();
      const std::string_view group_name = decode::kGroup5[m.reg];
      const bool far = m.reg == 3 || m.reg == 5;
      if (far && word && m.memory()) return operation(group_name, memory("dword", m.address));
      return operation(far ? cat({group_name, " far"}) : std::string(group_name), operand(m, word));
    }
  }
  return {};
}

// ESC: the 8087 instruction when the encoding is one; otherwise `esc` with the opcode and
// ModRM bytes, and the memory operand when there is one.
std::string Decoder::escape(std::uint8_t opcode) {
  const ModRm m = modrm();
  const std::int16_t n = isa::kCoprocessorRowOf[opcode & 7][m.byte];
  if (n >= 0) {
    const isa::CoprocessorRow& row = isa::kCoprocessor[static_cast<std::size_t>(n)];
    if (!m.memory()) return operation(row.mnemonic, stack_operands(row.operand, m.byte));
    const std::string_view size = memory_size(row.operand);
    if (size.empty()) return operation(row.mnemonic, cat({segment(), m.address}));
    return operation(row.mnemonic, memory(size, m.address));
  }
  if (m.memory()) return cat({"esc ", number(opcode), ", ", number(m.byte), ", ", segment(), m.address});
  return cat({"esc ", number(opcode), ", ", number(m.byte)});
}

}  // namespace

Disassembly disassemble(std::span<const std::uint8_t> bytes, std::uint16_t ip) {
  if (bytes.empty()) return {};
  return Decoder(bytes, ip).run();
}

Disassembly disassemble(const Machine& machine, std::uint16_t segment, std::uint16_t offset) {
  std::array<std::uint8_t, kMaxInstructionLength> bytes;
  for (unsigned k = 0; k < bytes.size(); ++k) {
    bytes[k] = machine.read_byte(physical(segment, static_cast<std::uint16_t>(offset + k)));
  }
  return disassemble(bytes, offset);
}

std::string format_registers(const Registers& r) {
  static constexpr struct {
    char letter;
    std::uint16_t mask;
  } kFlags[] = {{'O', flag::kOverflow}, {'D', flag::kDirection}, {'I', flag::kInterrupt},
                {'T', flag::kTrap},     {'S', flag::kSign},      {'Z', flag::kZero},
                {'A', flag::kAuxiliary}, {'P', flag::kParity},   {'C', flag::kCarry}};
  char buffer[128];
  std::snprintf(buffer, sizeof buffer,
                "AX=%04X BX=%04X CX=%04X DX=%04X SP=%04X BP=%04X SI=%04X DI=%04X "
                "DS=%04X ES=%04X SS=%04X CS=%04X IP=%04X ",
                r.ax, r.bx, r.cx, r.dx, r.sp, r.bp, r.si, r.di, r.ds, r.es, r.ss, r.cs, r.ip);
  std::string text = buffer;
  for (const auto& f : kFlags) text += (r.flags & f.mask) ? f.letter : '-';
  return text;
}

}  // namespace machine
