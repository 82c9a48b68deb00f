// Far pointers as the 8086 keeps them in memory (offset word, then segment word),
// and the interrupt vector table at 0000:0000 that holds 256 of them.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace machine {

inline FarAddress read_far(const Machine& m, std::uint16_t segment, std::uint16_t offset) {
  return {m.read_word(segment, offset), m.read_word(segment, static_cast<std::uint16_t>(offset + 2))};
}

inline void write_far(Machine& m, std::uint16_t segment, std::uint16_t offset, FarAddress address) {
  m.write_word(segment, offset, address.offset);
  m.write_word(segment, static_cast<std::uint16_t>(offset + 2), address.segment);
}

inline FarAddress interrupt_vector(const Machine& m, std::uint8_t number) {
  return read_far(m, 0, static_cast<std::uint16_t>(number * 4));
}

inline void set_interrupt_vector(Machine& m, std::uint8_t number, FarAddress address) {
  write_far(m, 0, static_cast<std::uint16_t>(number * 4), address);
}

}  // namespace machine
