#include "format/text.h"
#include "velta/cli/trace.h"

#include <cstdio>
#include <string>

#include "machine/disassembler.h"

namespace velta::cli {

std::string hex4(unsigned value) { return format::hex(value & 0xFFFF, 4); }

namespace {

// A far call through memory (FF /3), after any prefixes: how the call entry enters the
// routine through its table row.
bool is_far_indirect_call(const machine::Machine& m, const machine::Registers& r) {
  std::uint16_t ip = r.ip;
  for (int i = 0; i < 4; ++i) {
    std::uint8_t b = m.read_byte(machine::physical(r.cs, ip));
    if (b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E) {
      ++ip;
      continue;
    }
    if (b != 0xFF) return false;
    std::uint8_t modrm = m.read_byte(machine::physical(r.cs, static_cast<std::uint16_t>(ip + 1)));
    return ((modrm >> 3) & 7) == 3;
  }
  return false;
}

}  // namespace

void print_hand_over(std::ostream& out, const HandOver& h) {
  out << "hand-over at the parent hook:\n"
      << "  " << machine::format_registers(h.registers) << "\n"
      << "  call entry DX:AX = " << hex4(h.call_entry.segment) << ":" << hex4(h.call_entry.offset)
      << ", exit entry DX:CX = " << hex4(h.exit_entry.segment) << ":"
      << hex4(h.exit_entry.offset) << ", host data segment " << hex4(h.host_data_segment)
      << ", S = " << hex4(h.saved_stack_top) << "h\n";
}

void CallTracer::begin() {
  seen_ = 0;
  repeats_ = 0;
  last_address_ = 0xFFFFFFFF;
  frame_drawn_ = false;
  after_far_call_ = false;
}

void CallTracer::before_instruction(const machine::Machine& m) {
  const machine::Registers& r = m.registers();
  if (seen_ == 0) {
    at_entry_ = r;
    out_ << "  call entry " << hex4(r.cs) << ":" << hex4(r.ip) << " with BX=" << hex4(r.bx)
         << " (routine number) CX=" << hex4(r.cx) << " (argument block) DX=" << hex4(r.dx)
         << " (result area)\n";
  }
  if (after_far_call_ && !frame_drawn_) {
    draw_frame(m);
    frame_drawn_ = true;
  }
  after_far_call_ = r.cs == hand_over_.call_entry.segment && is_far_indirect_call(m, r);
  const std::uint32_t address = machine::physical(r.cs, r.ip);
  if (address == last_address_) {
    ++repeats_;  // one more iteration of a REP string instruction
    ++seen_;
    return;
  }
  flush_repeats();
  last_address_ = address;
  if (seen_ < limit_) {
    machine::Disassembly d = machine::disassemble(m, r.cs, r.ip);
    std::string bytes;
    for (int i = 0; i < d.length && i < 7; ++i) {
      char b[4];
      std::snprintf(b, sizeof b, "%02X", m.read_byte(machine::physical(
                                             r.cs, static_cast<std::uint16_t>(r.ip + i))));
      bytes += b;
    }
    if (d.length > 7) bytes += "..";
    char line[160];
    std::snprintf(line, sizeof line, "    %04X:%04X  %-16s %s\n", r.cs, r.ip, bytes.c_str(),
                  d.text.c_str());
    out_ << line;
  }
  ++seen_;
}

void CallTracer::draw_frame(const machine::Machine& m) {
  const machine::Registers& r = m.registers();
  const unsigned s = hand_over_.saved_stack_top;
  const unsigned cx = at_entry_.cx, dx = at_entry_.dx;
  const unsigned base = (s - dx - cx) & 0xFFFF;
  out_ << "  frame at routine entry " << hex4(r.cs) << ":" << hex4(r.ip) << ", SS = " << hex4(r.ss)
       << ", S = " << hex4(s) << "h:\n"
       << "    address  contents  meaning\n";
  const unsigned arguments = cx % 4 == 0 ? cx / 4 : 0;
  for (unsigned at = (s - 2) & 0xFFFF; ; at = (at - 2) & 0xFFFF) {
    std::string meaning;
    if (dx != 0 && at >= s - dx) {
      meaning = "result area (" + std::to_string(dx) + " bytes, zeroed)";
    } else if (at >= base) {
      if (arguments == 0) {
        meaning = "argument block";
      } else {
        unsigned k = (at - base) / 4;  // 0: the lowest, the last argument
        meaning = std::string((at - base) % 4 == 0 ? "offset" : "segment") + " of argument " +
                  std::to_string(arguments - k);
      }
    } else if (dx != 0 && at == base - 2) {
      meaning = "result pointer: offset " + hex4(s - dx) + "h of the result area";
    } else if (at == r.sp + 2u) {
      meaning = "return segment (into the call entry)";
    } else if (at == r.sp) {
      meaning = "return offset (into the call entry)";
    } else {
      meaning = "";
    }
    char line[128];
    std::snprintf(line, sizeof line, "    %04Xh    %04X     %s\n", at,
                  m.read_word(r.ss, static_cast<std::uint16_t>(at)), meaning.c_str());
    out_ << line;
    if (at == r.sp || at < r.sp || s - at > 0x200) break;
  }
}

void CallTracer::flush_repeats() {
  if (repeats_ != 0 && seen_ - repeats_ <= limit_) {
    out_ << "                 (" << repeats_ << " more iteration(s) of the string instruction)\n";
  }
  repeats_ = 0;
}

void CallTracer::end(const CallResult& result) {
  flush_repeats();
  last_address_ = 0xFFFFFFFF;
  if (seen_ > limit_) {
    out_ << "    ... " << (seen_ - limit_) << " more instruction(s) not shown (--trace-limit)\n";
  }
  out_ << "  " << seen_ << " instruction(s); registers on return:\n"
       << "  " << machine::format_registers(result.registers) << "\n";
}

}  // namespace velta::cli
