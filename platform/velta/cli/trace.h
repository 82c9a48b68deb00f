// The road of one call made visible: BX, CX and DX at the call entry, every instruction
// executed with its address and disassembly, the frame the routine finds below S, and
// the registers on return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "machine/machine.h"
#include "velta/velta.h"

namespace velta::cli {

// A register's value as four upper-case hexadecimal digits.
std::string hex4(unsigned value);

class CallTracer {
 public:
  // `limit`: most instructions listed per call; the rest are counted.
  CallTracer(std::ostream& out, const HandOver& hand_over, std::size_t limit)
      : out_(out), hand_over_(hand_over), limit_(limit) {}

  void begin();
  void before_instruction(const machine::Machine& machine);
  void end(const CallResult& result);

 private:
  void draw_frame(const machine::Machine& machine);

  std::ostream& out_;
  const HandOver& hand_over_;
  std::size_t limit_;
  std::size_t seen_ = 0;
  bool frame_drawn_ = false;
  bool after_far_call_ = false;  // the last instruction was the call entry's far call
  std::uint32_t last_address_ = 0xFFFFFFFF;  // a string instruction repeats at one address
  std::size_t repeats_ = 0;
  void flush_repeats();
  machine::Registers at_entry_;
};

// The registers at the hand-over, as the parent found them at its hook.
void print_hand_over(std::ostream& out, const HandOver& hand_over);

}  // namespace velta::cli
