// The 8087 numeric coprocessor: every instruction it has. Numbers are 80-bit extended
// inside; precision, rounding and infinity control are honoured; every exception sets
// its flag in the status word, and one that the control word leaves unmasked raises the
// coprocessor's interrupt request, which the PC wires to the NMI.
#pragma once

#include <cstdint>
#include <span>

#include "machine/fpu_host.h"

namespace machine {

struct FpuInstruction;  // a decoded ESC instruction (fpu.cpp)
class FpuOperand;       // a memory operand (fpu.cpp)

class Fpu {
 public:
  Fpu();

  // The state after FNINIT: control word 037Fh, status word 0, every register empty.
  void reset();

  // Executes one ESC instruction: `opcode` is its first byte (D8h to DFh), `modrm` its
  // ModRM byte. For a memory operand, `segment`:`offset` is the effective address, and
  // multi-byte operands are read and written in `memory` (the machine's 1 MB) byte by
  // byte with the offset wrapping inside the segment. `instruction_address` is the
  // 20-bit address of the instruction (its first prefix, if any), which the unit keeps
  // for FSTENV and FSAVE. Returns false, changing nothing, when the encoding is not an
  // 8087 instruction.
  bool execute(std::uint8_t opcode, std::uint8_t modrm, std::uint16_t segment, std::uint16_t offset,
               std::span<std::uint8_t> memory, std::uint32_t instruction_address = 0);

  // True once for each instruction that raised an exception which the control word
  // does not mask (an FLDCW that unmasks an exception whose flag is already set counts
  // as raising it); the CPU then latches its NMI input. With the interrupt-enable mask
  // (control word bit 7) set, the status word's bit 7 is set but no request is made.
  bool take_interrupt_request();

  std::uint16_t control_word() const;
  std::uint16_t status_word() const;
  std::uint16_t tag_word() const;

 private:
  using Instruction = FpuInstruction;
  using Operand = FpuOperand;
  struct Register {
    fpu_host::Extended value;  // the 8087's 80-bit extended format, bit for bit
    bool empty = true;
  };

  void run(const Instruction& instruction, const Operand& operand);
  void note_pointers(const Instruction& instruction, const Operand& operand, std::uint8_t opcode,
                     std::uint8_t modrm, std::uint32_t instruction_address);
  fpu_host::Outcome<fpu_host::Extended> source(const Instruction& instruction,
                                               const Operand& operand);
  void load(const Instruction& instruction, const Operand& operand);
  void store(const Instruction& instruction, const Operand& operand);
  void arithmetic(const Instruction& instruction, const Operand& operand);
  void compare(const Instruction& instruction, const Operand& operand);
  void exchange(const Instruction& instruction);
  void change_sign(bool absolute);
  void load_constant(const Instruction& instruction);
  void examine();
  void stack_operation(const Instruction& instruction);
  void load_control(const Operand& operand);
  void set_interrupt_mask(bool masked);
  void store_environment(const Operand& operand, unsigned at) const;
  void load_environment(const Operand& operand, unsigned at);
  void save(const Operand& operand);
  void restore(const Operand& operand);
  bool projective() const;
  std::uint16_t refused_operand(const fpu_host::Extended& raw, bool denormal_too) const;
  std::uint16_t tiny(const fpu_host::Extended& result) const;
  std::uint16_t tiny_in_memory(fpu_host::Format format, const fpu_host::Bytes& bytes) const;

  unsigned top() const;
  void set_top(unsigned top);
  Register& st(unsigned index);
  void push(const fpu_host::Extended& value, std::uint16_t exceptions);
  void pop(unsigned count);
  std::uint16_t host_control() const;
  bool unmasked(std::uint16_t exceptions) const;
  void raise(std::uint16_t exceptions);
  void request_interrupt();

  Register registers_[8];  // by physical number; ST(i) is registers_[(TOP + i) & 7]
  std::uint16_t control_ = 0x037F;
  std::uint16_t status_ = 0;  // TOP lives in bits 11-13
  bool interrupt_request_ = false;
  // The last non-control instruction: its address, its opcode (the low three bits of
  // the ESC byte, then the ModRM byte) and its memory operand's 20-bit address.
  std::uint32_t instruction_pointer_ = 0;
  std::uint16_t last_opcode_ = 0;
  std::uint32_t operand_pointer_ = 0;
};

}  // namespace machine
