#include "dos/psp.h"

#include "machine/far_pointer.h"

namespace dos {
namespace {

constexpr std::size_t kEnvironmentLimit = 0x8000;

using machine::write_far;

}  // namespace

void write_psp(machine::Machine& machine, std::uint16_t segment, const PspFields& fields) {
  const std::uint32_t base = machine::physical(segment, 0);
  std::array<std::uint8_t, 256> zero{};
  machine.write_bytes(base, zero);
  auto byte = [&](std::uint16_t offset, std::uint8_t value) {
    machine.write_byte(machine::physical(segment, offset), value);
  };
  byte(0x00, 0xCD);  // 00h: INT 20h, so a program may end by jumping to PSP:0000
  byte(0x01, 0x20);
  machine.write_word(segment, 0x02, fields.top);  // 02h: segment after the memory block
  byte(0x05, 0x9A);                               // 05h: far call to the CP/M-style entry
  write_far(machine, segment, 0x06, fields.cpm_call);
  write_far(machine, segment, 0x0A, fields.terminate);       // 0Ah: terminate address
  write_far(machine, segment, 0x0E, fields.ctrl_break);      // 0Eh: Ctrl-Break handler
  write_far(machine, segment, 0x12, fields.critical_error);  // 12h: critical-error handler
  machine.write_word(segment, 0x16, fields.parent);          // 16h: parent's PSP
  machine.write_bytes(machine::physical(segment, kHandleTableOffset), fields.handles);  // 18h
  machine.write_word(segment, 0x2C, fields.environment);  // 2Ch: environment segment
  // 2Eh: SS:SP at the last INT 21h call, written when the program starts a child.
  machine.write_word(segment, 0x32, kHandleCount);  // 32h: size of the handle table
  write_far(machine, segment, 0x34, {kHandleTableOffset, segment});  // 34h: where it lies
  write_far(machine, segment, 0x38, {0xFFFF, 0xFFFF});               // 38h: previous PSP (none)
  byte(0x40, 5);                                                     // 40h: version to report, 5.0
  byte(0x50, 0xCD);                                                  // 50h: INT 21h, RETF
  byte(0x51, 0x21);
  byte(0x52, 0xCB);
  // 5Ch and 6Ch: the two default FCBs, drive 0 and a blank name.
  for (std::uint16_t fcb : {std::uint16_t{0x5C}, std::uint16_t{0x6C}}) {
    for (std::uint16_t i = 1; i <= 11; ++i) byte(static_cast<std::uint16_t>(fcb + i), ' ');
  }
  machine.write_bytes(machine::physical(segment, 0x80), fields.tail);  // 80h: command tail
}

std::vector<std::uint8_t> make_environment(std::span<const std::string> strings) {
  std::vector<std::uint8_t> block;
  for (const std::string& text : strings) {
    block.insert(block.end(), text.begin(), text.end());
    block.push_back(0);
  }
  block.push_back(0);
  block.push_back(0);  // no program path follows: a count word of 0
  block.push_back(0);
  return block;
}

std::optional<std::vector<std::uint8_t>> inherit_environment(const machine::Machine& machine,
                                                             std::uint16_t source,
                                                             std::string_view path) {
  std::vector<std::uint8_t> block;
  const std::uint32_t base = machine::physical(source, 0);
  // The strings end at the first empty one: a zero byte at the start or after a zero.
  bool ended = false;
  for (std::size_t i = 0; i < kEnvironmentLimit && !ended; ++i) {
    const std::uint8_t value =
        machine.read_byte(static_cast<std::uint32_t>(base + i) & (machine::kMemorySize - 1));
    ended = value == 0 && (block.empty() || block.back() == 0);
    block.push_back(value);
  }
  if (!ended) return std::nullopt;
  block.push_back(1);
  block.push_back(0);
  block.insert(block.end(), path.begin(), path.end());
  block.push_back(0);
  return block;
}

}  // namespace dos
