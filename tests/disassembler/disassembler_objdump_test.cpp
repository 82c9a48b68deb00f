// The disassembler against binutils' objdump in its 8086 mode, over every opcode with
// every ModRM byte and varied operand bytes, plain and behind prefixes. Lengths must agree
// exactly; mnemonics after mapping objdump's synonyms; operands as tokens, which evens
// out the two syntaxes' number styles and objdump's explicit default segments. Left out
// are the encodings where objdump follows later processors rather than the 8086. Skipped
// where objdump is not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "encodings.h"
#include "machine/disassembler.h"

namespace {

using disassembler_test::every_encoding;
using disassembler_test::opcode_index;
using disassembler_test::reg_field;

constexpr std::size_t kSlot = 16;  // each instruction at its own offset, NOPs after it

struct Listed {
  int length = 0;
  std::string text;
};

std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

bool objdump_present() {
  return run("objdump --version 2>/dev/null").find("GNU objdump") != std::string::npos;
}

// objdump's listing by address: "   1f:\t26 8b 47 fe \tmov    ax,WORD PTR es:[bx-0x2]".
std::map<std::size_t, Listed> objdump(const std::vector<std::uint8_t>& image) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("disassembler_objdump_" + std::to_string(getpid()) + ".bin");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  const std::string listing = run("objdump -D -b binary -m i8086 -M intel --insn-width=16 '" +
                                  path.string() + "'");
  std::filesystem::remove(path);

  std::map<std::size_t, Listed> lines;
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(start, end - start);
    start = end + 1;
    const std::size_t colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    const std::size_t tab = line.find('\t', colon + 2);
    if (tab == std::string::npos) continue;
    Listed listed;
    const std::string bytes = line.substr(colon + 2, tab - colon - 2);
    for (std::size_t k = 0; k + 1 < bytes.size(); k += 3) {
      if (std::isxdigit(static_cast<unsigned char>(bytes[k]))) ++listed.length;
    }
    listed.text = line.substr(tab + 1);
    lines[std::stoul(line.substr(0, colon), nullptr, 16)] = listed;
  }
  return lines;
}

// --- the comparison ----------------------------------------------------------------------

const std::map<std::string, std::string> kSynonyms = {
    {"je", "jz"},         {"jne", "jnz"},     {"jae", "jnb"},   {"jge", "jnl"},
    {"loope", "loopz"},   {"loopne", "loopnz"}, {"fwait", "wait"}, {"repz", "rep"},
    {"repe", "rep"},      {"repne", "repnz"}, {"bnd", "repnz"},
};
const std::set<std::string> kSizes = {"byte", "word", "dword", "qword", "tbyte"};
const std::set<std::string> kStrings = {"movs", "cmps", "stos", "lods", "scas"};

bool is_number_start(const std::string& text, std::size_t k) {
  return std::isdigit(static_cast<unsigned char>(text[k])) != 0;
}

// Words, numbers as "#value" modulo 64K (objdump's jump targets run past 16 bits), and the
// punctuation that carries meaning; "ptr", brackets and explicit "ds:" fall away.
std::vector<std::string> tokens(std::string text) {
  // objdump marks the 8087's own instructions: "fneni(8087 only)".
  if (const std::size_t note = text.find("(8087 only)"); note != std::string::npos) text.erase(note);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::vector<std::string> out;
  for (std::size_t k = 0; k < text.size();) {
    const char c = text[k];
    if (std::isalpha(static_cast<unsigned char>(c))) {
      std::size_t end = k;
      while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
      out.push_back(text.substr(k, end - k));
      k = end;
    } else if (is_number_start(text, k)) {
      std::size_t end = k;
      unsigned long value;
      if (text.compare(k, 2, "0x") == 0) {
        end = k + 2;
        while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
        value = std::stoul(text.substr(k + 2, end - k - 2), nullptr, 16);
      } else {
        while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end < text.size() && text[end] == 'h') {
          value = std::stoul(text.substr(k, end - k), nullptr, 16);
          ++end;
        } else {
          value = std::stoul(text.substr(k, end - k), nullptr, 10);
        }
      }
      out.push_back(std::string("#").append(std::to_string(value & 0xFFFF)));
      k = end;
    } else {
      if (std::string("+-:,()").find(c) != std::string::npos) out.push_back(std::string(1, c));
      ++k;
    }
  }
  std::vector<std::string> kept;
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (out[k] == "ptr") continue;
    if (out[k] == "ds" && k + 1 < out.size() && out[k + 1] == ":") {
      ++k;
      continue;
    }
    const auto synonym = kSynonyms.find(out[k]);
    kept.push_back(synonym == kSynonyms.end() ? out[k] : synonym->second);
  }
  return kept;
}

// objdump spells the string instructions and XLAT with their default operands; ours name
// the element size in the mnemonic and leave the operands out.
std::vector<std::string> without_default_string_operands(std::vector<std::string> t) {
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (t[k] == "xlat") {
      t.resize(k + 1);
      break;
    }
    if (kStrings.count(t[k]) != 0) {
      const bool word = std::find(t.begin() + static_cast<std::ptrdiff_t>(k), t.end(), "word") != t.end();
      t[k] += word ? "w" : "b";
      t.resize(k + 1);
      break;
    }
  }
  return t;
}

// XCHG names its two registers in either order.
std::vector<std::string> with_xchg_sorted(std::vector<std::string> t) {
  if (t.size() == 4 && t[0] == "xchg" && t[2] == ",") {
    if (t[1] > t[3]) std::swap(t[1], t[3]);
  }
  return t;
}

std::vector<std::string> normalised_objdump(const std::string& text) {
  return with_xchg_sorted(without_default_string_operands(tokens(text)));
}

// Ours, with the sizes dropped where objdump writes none (the accumulator forms).
std::vector<std::string> normalised_ours(const std::string& text,
                                         const std::vector<std::string>& theirs) {
  std::vector<std::string> t = with_xchg_sorted(tokens(text));
  const bool sized = std::any_of(theirs.begin(), theirs.end(),
                                 [](const std::string& s) { return kSizes.count(s) != 0; });
  if (!sized) std::erase_if(t, [](const std::string& s) { return kSizes.count(s) != 0; });
  return t;
}

std::string joined(const std::vector<std::string>& t) {
  std::string text;
  for (const auto& s : t) text += s + " ";
  return text;
}

// Encodings that objdump decodes as later processors do, or refuses, where the 8086
// executes something else; the table tests cover them.
bool objdump_differs(const std::vector<std::uint8_t>& instruction) {
  const std::size_t k = opcode_index(instruction);
  for (std::size_t p = 0; p < k; ++p) {
    if (instruction[p] == 0xF1) return true;  // objdump: int1
  }
  const std::uint8_t opcode = instruction[k];
  const bool has_modrm = machine::decode::has_modrm(machine::decode::kRows[opcode].form);
  const unsigned mod = has_modrm ? instruction[k + 1] >> 6 : 0;
  const unsigned reg = has_modrm ? reg_field(instruction) : 0;
  if (opcode == 0x0F || (opcode >= 0x60 && opcode <= 0x6F)) return true;  // pop cs; 60h-6Fh
  if (opcode == 0xC0 || opcode == 0xC1 || opcode == 0xC8 || opcode == 0xC9) return true;
  if (opcode == 0xD6) return true;                                     // salc
  if (opcode >= 0xD0 && opcode <= 0xD3 && reg == 6) return true;       // setmo
  if ((opcode == 0x8C || opcode == 0x8E) && reg >= 4) return true;     // fs, gs
  if ((opcode == 0x8D || opcode == 0xC4 || opcode == 0xC5) && mod == 3) return true;
  if ((opcode == 0x8F || opcode == 0xC6 || opcode == 0xC7) && reg != 0) return true;
  if (opcode == 0xFE && reg >= 2) return true;
  if (opcode == 0xFF && (reg == 7 || ((reg == 3 || reg == 5) && mod == 3))) return true;
  if (k > 0 && instruction[k - 1] == 0xF3 && opcode == 0x90) return true;  // pause
  // A segment override on a string source or XLAT: objdump spells it differently.
  if (k > 0 && instruction[0] < 0x40 &&
      ((opcode >= 0xA4 && opcode <= 0xA7) || opcode == 0xAC || opcode == 0xAD || opcode == 0xD7)) {
    return true;
  }
  return false;
}

// The operand bytes after opcode and ModRM: random, so that displacements and immediates
// take both signs, from a fixed seed so that a failure repeats.
std::vector<std::vector<std::uint8_t>> instruction_set() {
  std::mt19937 random(8086);
  std::vector<std::vector<std::uint8_t>> set;
  const auto add = [&](std::vector<std::uint8_t> instruction) {
    // A WAIT before an ESC is one instruction to objdump: NOPs follow WAIT.
    const bool wait = instruction == std::vector<std::uint8_t>{0x9B};
    for (int k = 0; k < 4 && !wait; ++k) instruction.push_back(static_cast<std::uint8_t>(random()));
    if (!objdump_differs(instruction)) set.push_back(instruction);
  };
  for (const auto& instruction : every_encoding()) add(instruction);
  for (const std::uint8_t prefix : {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}) {
    for (const std::uint8_t opcode : {0x01, 0x8B, 0xA1, 0xA4, 0xA7, 0xAB, 0xD7, 0xDD, 0xF7, 0x90}) {
      for (const std::uint8_t modrm : {0x06, 0x1F, 0x46, 0x87, 0xD9}) add({prefix, opcode, modrm});
    }
  }
  return set;
}

TEST(DisassemblerObjdump, AgreesOnLengthsMnemonicsAndOperands) {
  if (!objdump_present()) GTEST_SKIP() << "objdump is not installed";
  const auto set = instruction_set();
  std::vector<std::uint8_t> image(set.size() * kSlot, 0x90);
  for (std::size_t n = 0; n < set.size(); ++n) {
    std::copy(set[n].begin(), set[n].end(), image.begin() + static_cast<std::ptrdiff_t>(n * kSlot));
  }
  const std::map<std::size_t, Listed> listing = objdump(image);
  ASSERT_FALSE(listing.empty()) << "objdump printed no listing";

  int compared_texts = 0;
  for (std::size_t n = 0; n < set.size(); ++n) {
    const std::size_t address = n * kSlot;
    const machine::Disassembly ours =
        machine::disassemble(std::span(image).subspan(address, kSlot), static_cast<std::uint16_t>(address));
    const auto theirs = listing.find(address);
    ASSERT_NE(theirs, listing.end()) << "objdump lost step at " << address;
    const std::string shown = "at " + std::to_string(address) + ": ours \"" + ours.text +
                              "\", objdump \"" + theirs->second.text + "\"";
    EXPECT_EQ(ours.length, theirs->second.length) << shown;
    if (ours.text.rfind("esc ", 0) == 0) continue;  // outside the subset: length only
    const auto expected = normalised_objdump(theirs->second.text);
    EXPECT_EQ(joined(normalised_ours(ours.text, expected)), joined(expected)) << shown;
    ++compared_texts;
  }
  EXPECT_GT(compared_texts, 10000);
}

}  // namespace
