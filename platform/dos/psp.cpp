#include "dos/psp.h"

#include <algorithm>

namespace dos {
namespace {

constexpr std::size_t kEnvironmentLimit = 0x8000;

format::FarPointer far_pointer(machine::FarAddress address) {
  return {address.offset, address.segment};
}

}  // namespace

void write_psp(machine::Machine& machine, std::uint16_t segment, const PspFields& fields) {
  format::Psp psp;
  psp.top = fields.top;
  psp.cpm_call = far_pointer(fields.cpm_call);
  psp.terminate = far_pointer(fields.terminate);
  psp.ctrl_break = far_pointer(fields.ctrl_break);
  psp.critical_error = far_pointer(fields.critical_error);
  psp.parent = fields.parent;
  psp.handles = fields.handles;
  psp.environment = fields.environment;
  psp.handle_table = {kHandleTableOffset, segment};
  // The two default FCBs: drive 0 and a blank name.
  std::fill_n(psp.fcb1.begin() + 1, 11, ' ');
  std::fill_n(psp.fcb2.begin() + 1, 11, ' ');
  psp.tail = fields.tail;
  machine.write_bytes(machine::physical(segment, 0), format::layout_bytes(psp));
}

format::Psp read_psp(const machine::Machine& machine, std::uint16_t segment) {
  std::array<std::uint8_t, sizeof(format::Psp)> bytes;
  machine.read_bytes(machine::physical(segment, 0), bytes);
  return format::read_layout<format::Psp>(bytes);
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
