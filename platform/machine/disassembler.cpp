// The disassembler: prefixes, the row of the decode table, then the row's form.
#include "disassembler.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "decode_table.h"

namespace machine {
namespace {

using decode::Form;

constexpr std::array<std::string_view, 8> kRegister8 = {"al", "cl", "dl", "bl",
                                                        "ah", "ch", "dh", "bh"};
constexpr std::array<std::string_view, 8> kRegister16 = {"ax", "cx", "dx", "bx",
                                                         "sp", "bp", "si", "di"};
constexpr std::array<std::string_view, 4> kSegment = {"es", "cs", "ss", "ds"};
constexpr std::array<std::string_view, 8> kBase = {"bx+si", "bx+di", "bp+si", "bp+di",
                                                   "si",    "di",    "bp",    "bx"};

// MASM hexadecimal: a trailing h, and a leading 0 where the number starts with a letter.
std::string hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer + 1, sizeof buffer - 1, "%0*Xh", digits, value);
  buffer[0] = '0';
  const bool letter_first = buffer[1] >= 'A' && buffer[1] <= 'F';
  return std::string(letter_first ? buffer : buffer + 1);
}
std::string hex8(unsigned value) { return hex(value & 0xFF, 2); }
std::string hex16(unsigned value) { return hex(value & 0xFFFF, 4); }

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t u8() { return position_ < bytes_.size() ? bytes_[position_++] : (++position_, 0); }
  std::uint16_t u16() {
    const std::uint8_t low = u8();
    return static_cast<std::uint16_t>(low | u8() << 8);
  }
  int position() const { return static_cast<int>(position_); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

struct ModRm {
  unsigned mod, reg, rm;
};

enum class Size { kNone, kByte, kWord, kDword, kQword, kTbyte };

std::string_view size_ptr(Size size) {
  switch (size) {
    case Size::kByte: return "byte ptr ";
    case Size::kWord: return "word ptr ";
    case Size::kDword: return "dword ptr ";
    case Size::kQword: return "qword ptr ";
    case Size::kTbyte: return "tbyte ptr ";
    case Size::kNone: break;
  }
  return "";
}

class Disassembler {
 public:
  Disassembler(std::span<const std::uint8_t> bytes, std::uint16_t ip) : in_(bytes), ip_(ip) {}

  std::string run();
  int length() const { return in_.position(); }

 private:
  ModRm modrm() {
    const std::uint8_t byte = in_.u8();
    return {unsigned{byte} >> 6, (byte >> 3) & 7u, byte & 7u};
  }
  // The r/m operand; memory operands carry `size` when no register operand shows it.
  std::string rm(const ModRm& m, bool word, Size size) {
    if (m.mod == 3) return std::string(word ? kRegister16[m.rm] : kRegister8[m.rm]);
    std::string text(size_ptr(size));
    text += segment_prefix();
    text += '[';
    if (m.mod == 0 && m.rm == 6) {
      text += hex16(in_.u16());
    } else {
      text += kBase[m.rm];
      if (m.mod == 1) {
        const auto displacement = static_cast<std::int8_t>(in_.u8());
        text += displacement < 0 ? '-' : '+';
        text += hex8(static_cast<unsigned>(displacement < 0 ? -displacement : displacement));
      } else if (m.mod == 2) {
        text += '+';
        text += hex16(in_.u16());
      }
    }
    return text + ']';
  }
  std::string segment_prefix() {
    if (segment_ < 0) return "";
    override_used_ = true;
    return std::string(kSegment[static_cast<unsigned>(segment_)]) + ":";
  }
  std::string memory_offset() { return segment_prefix() + "[" + hex16(in_.u16()) + "]"; }
  std::string target(int displacement) {
    return hex16(static_cast<unsigned>(ip_ + in_.position() + displacement));
  }
  std::string operands(std::string_view mnemonic, std::uint8_t opcode, Form form);
  std::string coprocessor(std::uint8_t opcode);

  Reader in_;
  std::uint16_t ip_;
  int segment_ = -1;
  bool override_used_ = false;
  std::uint8_t rep_ = 0;
  bool lock_ = false;
};

std::string join(std::string_view mnemonic, const std::string& a, const std::string& b = "") {
  std::string text(mnemonic);
  if (!a.empty()) text += " " + a;
  if (!b.empty()) text += ", " + b;
  return text;
}

std::string Disassembler::operands(std::string_view mnemonic, std::uint8_t opcode, Form form) {
  const bool word = opcode & 1;
  switch (form) {
    case Form::kNone:
    case Form::kPrefix:
      return std::string(mnemonic);
    case Form::kEbGb:
    case Form::kEwGw: {
      const ModRm m = modrm();
      const std::string target_operand = rm(m, word, Size::kNone);
      return join(mnemonic, target_operand, std::string(word ? kRegister16[m.reg] : kRegister8[m.reg]));
    }
    case Form::kGbEb:
    case Form::kGwEw: {
      const ModRm m = modrm();
      return join(mnemonic, std::string(word ? kRegister16[m.reg] : kRegister8[m.reg]),
                  rm(m, word, Size::kNone));
    }
    case Form::kAlIb: return join(mnemonic, "al", hex8(in_.u8()));
    case Form::kAxIw: return join(mnemonic, "ax", hex16(in_.u16()));
    case Form::kSegment: return join(mnemonic, std::string(kSegment[(opcode >> 3) & 3]));
    case Form::kReg16: return join(mnemonic, std::string(kRegister16[opcode & 7]));
    case Form::kXchgAx: return join(mnemonic, "ax", std::string(kRegister16[opcode & 7]));
    case Form::kRel8: {
      const auto displacement = static_cast<std::int8_t>(in_.u8());
      return join(mnemonic, target(displacement));
    }
    case Form::kRel16: {
      const auto displacement = static_cast<std::int16_t>(in_.u16());
      return join(mnemonic, target(displacement));
    }
    case Form::kGroup1EbIb:
    case Form::kGroup1EwIw:
    case Form::kGroup1EwIb: {
      const ModRm m = modrm();
      const bool is_word = form != Form::kGroup1EbIb;
      const std::string destination = rm(m, is_word, is_word ? Size::kWord : Size::kByte);
      std::string immediate;
      if (form == Form::kGroup1EbIb) {
        immediate = hex8(in_.u8());
      } else if (form == Form::kGroup1EwIw) {
        immediate = hex16(in_.u16());
      } else {
        immediate = hex16(static_cast<std::uint16_t>(static_cast<std::int8_t>(in_.u8())));
      }
      return join(decode::kGroup1[m.reg], destination, immediate);
    }
    case Form::kEwSw: {
      const ModRm m = modrm();
      const std::string destination = rm(m, true, Size::kNone);
      return join(mnemonic, destination, std::string(kSegment[m.reg & 3]));
    }
    case Form::kSwEw: {
      const ModRm m = modrm();
      return join(mnemonic, std::string(kSegment[m.reg & 3]), rm(m, true, Size::kNone));
    }
    case Form::kGwM: {
      const ModRm m = modrm();
      return join(mnemonic, std::string(kRegister16[m.reg]), rm(m, true, Size::kNone));
    }
    case Form::kEw: {
      const ModRm m = modrm();
      return join(mnemonic, rm(m, true, Size::kWord));
    }
    case Form::kFarPointer: {
      const std::uint16_t offset = in_.u16();
      const std::uint16_t segment = in_.u16();
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "%04X:%04X", segment, offset);
      return join(std::string(mnemonic) + " far", buffer);
    }
    case Form::kAlMoffs: return join(mnemonic, "al", memory_offset());
    case Form::kAxMoffs: return join(mnemonic, "ax", memory_offset());
    case Form::kMoffsAl: return join(mnemonic, memory_offset(), "al");
    case Form::kMoffsAx: return join(mnemonic, memory_offset(), "ax");
    case Form::kReg8Ib: return join(mnemonic, std::string(kRegister8[opcode & 7]), hex8(in_.u8()));
    case Form::kReg16Iw:
      return join(mnemonic, std::string(kRegister16[opcode & 7]), hex16(in_.u16()));
    case Form::kIw: return join(mnemonic, hex16(in_.u16()));
    case Form::kIb: return join(mnemonic, hex8(in_.u8()));
    case Form::kEbIb: {
      const ModRm m = modrm();
      const std::string destination = rm(m, false, Size::kByte);
      return join(mnemonic, destination, hex8(in_.u8()));
    }
    case Form::kEwIw: {
      const ModRm m = modrm();
      const std::string destination = rm(m, true, Size::kWord);
      return join(mnemonic, destination, hex16(in_.u16()));
    }
    case Form::kShiftEb1:
    case Form::kShiftEw1:
    case Form::kShiftEbCl:
    case Form::kShiftEwCl: {
      const ModRm m = modrm();
      const bool by_cl = form == Form::kShiftEbCl || form == Form::kShiftEwCl;
      return join(decode::kShiftGroup[m.reg], rm(m, word, word ? Size::kWord : Size::kByte),
                  by_cl ? "cl" : "1");
    }
    case Form::kEsc: return coprocessor(opcode);
    case Form::kAlPort: return join(mnemonic, "al", hex8(in_.u8()));
    case Form::kAxPort: return join(mnemonic, "ax", hex8(in_.u8()));
    case Form::kPortAl: return join(mnemonic, hex8(in_.u8()), "al");
    case Form::kPortAx: return join(mnemonic, hex8(in_.u8()), "ax");
    case Form::kAlDx: return join(mnemonic, "al", "dx");
    case Form::kAxDx: return join(mnemonic, "ax", "dx");
    case Form::kDxAl: return join(mnemonic, "dx", "al");
    case Form::kDxAx: return join(mnemonic, "dx", "ax");
    case Form::kGroup3Eb:
    case Form::kGroup3Ew: {
      const ModRm m = modrm();
      const std::string operand = rm(m, word, word ? Size::kWord : Size::kByte);
      if (m.reg < 2) return join("test", operand, word ? hex16(in_.u16()) : hex8(in_.u8()));
      return join(decode::kGroup3[m.reg], operand);
    }
    case Form::kGroup4Eb:
    case Form::kGroup5Ew: {
      const ModRm m = modrm();
      const bool far = m.reg == 3 || m.reg == 5;
      const Size size = far ? Size::kDword : (word ? Size::kWord : Size::kByte);
      std::string_view name = decode::kGroup5[m.reg];
      if (far) name = m.reg == 3 ? "call" : "jmp";
      return join(name, rm(m, word, size));
    }
  }
  return std::string(mnemonic);
}

// The 8087 instructions by their ESC opcode and ModRM byte, as far as compiled
// FORTRAN uses them; anything else is shown as the raw escape.
std::string Disassembler::coprocessor(std::uint8_t opcode) {
  const ModRm m = modrm();
  static constexpr std::array<std::string_view, 8> kArithmetic = {
      "fadd", "fmul", "fcom", "fcomp", "fsub", "fsubr", "fdiv", "fdivr"};
  const std::string st_i = "st(" + std::to_string(m.rm) + ")";
  if (m.mod != 3) {
    auto memory = [&](std::string_view name, Size size) { return join(name, rm(m, true, size)); };
    switch (opcode) {
      case 0xD8: return memory(kArithmetic[m.reg], Size::kDword);
      case 0xDC: return memory(kArithmetic[m.reg], Size::kQword);
      case 0xD9:
        if (m.reg == 0) return memory("fld", Size::kDword);
        if (m.reg == 2) return memory("fst", Size::kDword);
        if (m.reg == 3) return memory("fstp", Size::kDword);
        if (m.reg == 5) return memory("fldcw", Size::kWord);
        if (m.reg == 7) return memory("fnstcw", Size::kWord);
        break;
      case 0xDD:
        if (m.reg == 0) return memory("fld", Size::kQword);
        if (m.reg == 2) return memory("fst", Size::kQword);
        if (m.reg == 3) return memory("fstp", Size::kQword);
        if (m.reg == 7) return memory("fnstsw", Size::kWord);
        break;
      case 0xDB:
        if (m.reg == 0) return memory("fild", Size::kDword);
        if (m.reg == 2) return memory("fist", Size::kDword);
        if (m.reg == 3) return memory("fistp", Size::kDword);
        if (m.reg == 5) return memory("fld", Size::kTbyte);
        if (m.reg == 7) return memory("fstp", Size::kTbyte);
        break;
      case 0xDF:
        if (m.reg == 0) return memory("fild", Size::kWord);
        if (m.reg == 2) return memory("fist", Size::kWord);
        if (m.reg == 3) return memory("fistp", Size::kWord);
        break;
      default: break;
    }
    return join("esc", hex8(opcode), rm(m, true, Size::kNone));
  }
  const unsigned byte = m.mod << 6 | m.reg << 3 | m.rm;
  switch (opcode) {
    case 0xD8:
      if (m.reg == 2 || m.reg == 3) return join(kArithmetic[m.reg], st_i);
      return join(kArithmetic[m.reg], "st", st_i);
    case 0xDC:
    case 0xDE: {
      // With the destination in ST(i) the reversed forms swap encodings.
      static constexpr std::array<std::string_view, 8> kToRegister = {
          "fadd", "fmul", "fcom", "fcomp", "fsubr", "fsub", "fdivr", "fdiv"};
      if (opcode == 0xDE && byte == 0xD9) return "fcompp";
      if (m.reg == 2 || m.reg == 3) break;
      std::string name(kToRegister[m.reg]);
      if (opcode == 0xDE) name += "p";
      return join(name, st_i, "st");
    }
    case 0xD9:
      if (m.reg == 0) return join("fld", st_i);
      if (m.reg == 1) return join("fxch", st_i);
      if (byte == 0xE0) return "fchs";
      if (byte == 0xE1) return "fabs";
      if (byte == 0xE4) return "ftst";
      if (byte == 0xE8) return "fld1";
      if (byte == 0xEE) return "fldz";
      break;
    case 0xDD:
      if (m.reg == 2) return join("fst", st_i);
      if (m.reg == 3) return join("fstp", st_i);
      break;
    case 0xDB:
      if (byte == 0xE2) return "fnclex";
      if (byte == 0xE3) return "fninit";
      break;
    default: break;
  }
  return join("esc", hex8(opcode), hex8(byte));
}

std::string Disassembler::run() {
  std::uint8_t opcode = in_.u8();
  // The CPU ends an instruction after 16 prefixes; so does the text.
  for (int prefixes = 0; decode::kRows[opcode].form == Form::kPrefix && prefixes < 16;
       ++prefixes) {
    if (opcode >= 0xF2) {
      rep_ = opcode;
    } else if (opcode >= 0xF0) {
      lock_ = true;
    } else {
      segment_ = (opcode >> 3) & 3;
    }
    opcode = in_.u8();
  }
  const decode::Row& row = decode::kRows[opcode];
  std::string text = operands(row.mnemonic, opcode, row.form);
  std::string prefix;
  if (lock_) prefix += "lock ";
  if (rep_) {
    const bool compares = opcode == 0xA6 || opcode == 0xA7 || opcode == 0xAE || opcode == 0xAF;
    prefix += rep_ == 0xF2 ? "repne " : compares ? "repe " : "rep ";
  }
  if (segment_ >= 0 && !override_used_) {
    prefix += std::string(kSegment[static_cast<unsigned>(segment_)]) + " ";
  }
  return prefix + text;
}

}  // namespace

std::string disassemble(std::span<const std::uint8_t> bytes, std::uint16_t ip, int* length) {
  Disassembler disassembler(bytes, ip);
  std::string text = disassembler.run();
  if (length) *length = disassembler.length();
  return text;
}

}  // namespace machine
