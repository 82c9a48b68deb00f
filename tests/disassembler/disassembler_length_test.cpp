// A trace prints one line per instruction the CPU executes, so the length the
// disassembler reports must be the number of bytes the CPU consumes. Checked by running
// every opcode with every ModRM byte, alone and behind each prefix, one step on the
// machine; and the coprocessor encodings the disassembler names must be exactly those
// the machine executes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "encodings.h"
#include "machine/disassembler.h"
#include "machine/machine.h"

namespace {

using machine::Machine;
using machine::physical;
using machine::StopReason;
using disassembler_test::every_encoding;
using disassembler_test::opcode_index;
using disassembler_test::reg_field;

constexpr std::uint16_t kCode = 0x1000;
constexpr std::uint16_t kIp = 0x0100;
constexpr std::uint16_t kStack = 0x2000;
constexpr std::uint16_t kData = 0x4000;
constexpr std::uint16_t kHandler = 0x3000;  // every interrupt vector points to 3000:0000

Machine prepared_machine() {
  Machine m;
  for (unsigned type = 0; type < 256; ++type) {
    m.write_word(0, static_cast<std::uint16_t>(type * 4), 0);
    m.write_word(0, static_cast<std::uint16_t>(type * 4 + 2), kHandler);
  }
  return m;
}

// Instructions that leave CS:IP somewhere other than after themselves even with zero
// operand bytes (with zeros a relative jump lands on the next instruction).
bool transfers_control(const std::vector<std::uint8_t>& instruction) {
  const std::uint8_t opcode = instruction[opcode_index(instruction)];
  switch (opcode) {
    case 0x9A: case 0xEA:                        // far call and jump
    case 0xC0: case 0xC1: case 0xC2: case 0xC3:  // near returns
    case 0xC8: case 0xC9: case 0xCA: case 0xCB:  // far returns
    case 0xCC: case 0xCD: case 0xCF:             // interrupts and their return
      return true;
    case 0xFE: case 0xFF:
      return reg_field(instruction) >= 2 && reg_field(instruction) <= 5;  // indirect calls, jumps
    default:
      return false;
  }
}

// Divisions by the zero operand and AAM 0 take interrupt 0, as they should.
bool may_raise_divide_error(const std::vector<std::uint8_t>& instruction) {
  const std::uint8_t opcode = instruction[opcode_index(instruction)];
  if (opcode == 0xD4) return true;
  return (opcode == 0xF6 || opcode == 0xF7) && reg_field(instruction) >= 6;
}

bool shown_as_escape(const std::string& text) { return text.find("esc ") != std::string::npos; }

class Runner {
 public:
  // Steps `instruction` (followed by zero bytes) at 1000:0100 and checks that IP moves
  // on by the disassembled length. Returns false when the machine refused it as an
  // unsupported coprocessor instruction, which must then show as one.
  bool step_and_compare(const std::vector<std::uint8_t>& instruction) {
    if (machine_.nmi_pending()) machine_ = prepared_machine();
    std::vector<std::uint8_t> code = instruction;
    code.resize(instruction.size() + machine::kMaxInstructionLength, 0);
    machine_.write_bytes(physical(kCode, kIp), code);
    auto& r = machine_.registers();
    r = machine::Registers{};
    r.cs = kCode;
    r.ip = kIp;
    r.ss = kStack;
    r.sp = 0x1000;
    r.ds = r.es = kData;

    const machine::Disassembly d = machine::disassemble(code, kIp);
    const machine::RunResult result = machine_.step();
    const std::string shown = hex(instruction) + " \"" + d.text + "\"";
    if (result.reason == StopReason::kUnsupportedInstruction) {
      EXPECT_TRUE(shown_as_escape(d.text)) << shown << " is refused by the machine";
      return false;
    }
    if (transfers_control(instruction)) return true;
    if (r.cs == kHandler && r.ip == 0) {
      EXPECT_TRUE(may_raise_divide_error(instruction)) << shown << " took an interrupt";
      return true;
    }
    EXPECT_EQ(r.ip, kIp + d.length) << shown;
    return true;
  }

 private:
  static std::string hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char buffer[4];
    for (const std::uint8_t b : bytes) {
      std::snprintf(buffer, sizeof buffer, "%02X ", b);
      text += buffer;
    }
    return text;
  }

  Machine machine_ = prepared_machine();
};

TEST(DisassemblerLength, EveryOpcodeAndModrmAsTheCpuConsumesThem) {
  Runner runner;
  for (const auto& instruction : every_encoding()) runner.step_and_compare(instruction);
}

TEST(DisassemblerLength, BehindEachPrefixAndAtThePrefixLimit) {
  Runner runner;
  const std::uint8_t prefixes[] = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF1, 0xF2, 0xF3};
  for (const std::uint8_t prefix : prefixes) {
    for (auto instruction : every_encoding()) {
      // ModRM bytes that cover each mod with a displacement-free and a direct address.
      if (instruction.size() == 2 && instruction[1] != 0x06 && instruction[1] != 0x47 &&
          instruction[1] != 0x87 && instruction[1] != 0xC1 && instruction[1] != 0x1F) {
        continue;
      }
      instruction.insert(instruction.begin(), prefix);
      runner.step_and_compare(instruction);
    }
  }
  for (const std::size_t count : {15, 16, 17, 20}) {
    std::vector<std::uint8_t> instruction(count, 0x26);
    instruction.push_back(0x40);
    runner.step_and_compare(instruction);
  }
}

TEST(DisassemblerLength, CoprocessorNamesExactlyWhatTheMachineExecutes) {
  Runner runner;
  int executed = 0;
  int refused = 0;
  for (unsigned opcode = 0xD8; opcode <= 0xDF; ++opcode) {
    for (unsigned modrm = 0; modrm < 256; ++modrm) {
      const std::vector<std::uint8_t> instruction = {static_cast<std::uint8_t>(opcode),
                                                     static_cast<std::uint8_t>(modrm)};
      const bool ran = runner.step_and_compare(instruction);
      const std::uint8_t padded[8] = {instruction[0], instruction[1]};
      const std::string text = machine::disassemble(padded, kIp).text;
      EXPECT_EQ(ran, !shown_as_escape(text)) << text;
      (ran ? executed : refused) += 1;
    }
  }
  // Both sides of the subset are exercised.
  EXPECT_GT(executed, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
