// The 8087 subset that compiled FORTRAN uses for REAL, DOUBLE PRECISION and COMPLEX
// work. Numbers are 80-bit extended inside; precision and rounding control are
// honoured; every exception sets its flag in the status word, and one that the control
// word leaves unmasked raises the coprocessor's interrupt request, which the PC wires
// to the NMI.
#pragma once

#include <cstdint>
#include <span>

namespace machine {

class Fpu {
 public:
  Fpu();

  // The state after FNINIT: control word 037Fh, status word 0, every register empty.
  void reset();

  // Executes one ESC instruction: `opcode` is its first byte (D8h to DFh), `modrm` its
  // ModRM byte. For a memory operand, `segment`:`offset` is the effective address, and
  // multi-byte operands are read and written in `memory` (the machine's 1 MB) byte by
  // byte with the offset wrapping inside the segment. Returns false, changing nothing,
  // when the encoding lies outside the supported subset.
  bool execute(std::uint8_t opcode, std::uint8_t modrm, std::uint16_t segment,
               std::uint16_t offset, std::span<std::uint8_t> memory);

  // True once for each instruction that raised an exception which the control word
  // does not mask; the CPU then latches its NMI input.
  bool take_interrupt_request();

  std::uint16_t control_word() const;
  std::uint16_t status_word() const;
  std::uint16_t tag_word() const;

 private:
  struct Register {
    long double value = 0;  // x86-64 long double is the 8087's 80-bit extended format
    bool empty = true;
  };
  Register registers_[8];
  std::uint16_t control_ = 0x037F;
  std::uint16_t status_ = 0;  // TOP lives in bits 11-13
  bool interrupt_request_ = false;
};

}  // namespace machine
