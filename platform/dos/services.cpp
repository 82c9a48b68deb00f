// INT 21h: the functions that programs built for this platform use. Each reads the
// registers the guest left, answers in them, and reports success or failure through the
// carry flag of the interrupt frame at SS:SP, which the IRET at the entry point restores.
#include <array>
#include <string>
#include <vector>

#include "dos/errors.h"
#include "dos/kernel.h"
#include "dos/program_folder.h"
#include "dos/psp.h"
#include "dos/text.h"

namespace dos {
namespace {

constexpr std::uint8_t kDollar = '$';

std::uint8_t high(std::uint16_t value) {
  return static_cast<std::uint8_t>(value >> 8);
}
std::uint8_t low(std::uint16_t value) {
  return static_cast<std::uint8_t>(value);
}

}  // namespace

void Kernel::set_frame_flag(std::uint16_t mask, bool on) {
  const machine::Registers& r = machine_->registers();
  const auto at = static_cast<std::uint16_t>(r.sp + 4);
  const std::uint16_t flags = machine_->read_word(r.ss, at);
  machine_->write_word(r.ss, at, static_cast<std::uint16_t>(on ? flags | mask : flags & ~mask));
}

void Kernel::set_carry(bool on) {
  set_frame_flag(machine::flag::kCarry, on);
}

void Kernel::fail(std::uint16_t code) {
  machine_->registers().ax = code;
  set_carry(true);
}

void Kernel::unsupported(std::uint16_t function, bool has_subfunction) {
  const std::uint16_t key =
      has_subfunction ? function : static_cast<std::uint16_t>(function & 0xFF00);
  if (reported_.insert(key).second) {
    diagnose(has_subfunction ? format("INT 21h function %02Xh subfunction %02Xh is not supported",
                                      high(function), low(function))
                             : format("INT 21h function %02Xh is not supported", high(function)));
  }
  fail(error::kInvalidFunction);
}

void Kernel::put_character(std::uint8_t c) {
  write_standard_output(std::span(&c, 1));
  machine::Registers& r = machine_->registers();
  r.ax = static_cast<std::uint16_t>((r.ax & 0xFF00) | c);
}

void Kernel::print_dollar_string() {
  machine::Registers& r = machine_->registers();
  // Up to the dollar sign, within the segment; a string without one prints nothing.
  std::vector<std::uint8_t> text;
  std::uint8_t c = 0;
  while (text.size() < 0x10000 &&
         (c = machine_->read_byte(machine::physical(
              r.ds, static_cast<std::uint16_t>(r.dx + text.size())))) != kDollar) {
    text.push_back(c);
  }
  charge(text.size());
  if (c == kDollar) write_standard_output(text);
  r.ax = static_cast<std::uint16_t>((r.ax & 0xFF00) | kDollar);
}

Kernel::Outcome Kernel::int21() {
  machine::Registers& r = machine_->registers();
  const std::uint8_t function = high(r.ax);
  if (!probe_refusal_.empty() && function != 0x3D) settle_refused_probe();
  switch (function) {
    case 0x00:  // terminate
      return terminate(0, Termination::kNormal);
    case 0x02:  // character output
      put_character(low(r.dx));
      break;
    case 0x06:  // direct console I/O: DL = FFh asks for input, of which there is none
      if (low(r.dx) == 0xFF) {
        r.ax &= 0xFF00;
        set_frame_flag(machine::flag::kZero, true);
      } else {
        put_character(low(r.dx));
      }
      break;
    case 0x09:
      print_dollar_string();
      break;
    case 0x25:  // set vector AL to DS:DX
      machine_->write_word(0, static_cast<std::uint16_t>(low(r.ax) * 4), r.dx);
      machine_->write_word(0, static_cast<std::uint16_t>(low(r.ax) * 4 + 2), r.ds);
      break;
    case 0x30:  // version 5.0, OEM FFh, no serial number
      r.ax = 0x0005;
      r.bx = 0xFF00;
      r.cx = 0;
      break;
    case 0x35:  // get vector AL into ES:BX
      r.bx = machine_->read_word(0, static_cast<std::uint16_t>(low(r.ax) * 4));
      r.es = machine_->read_word(0, static_cast<std::uint16_t>(low(r.ax) * 4 + 2));
      break;
    case 0x44:
      if (low(r.ax) == 0x00) {
        device_information();
      } else {
        unsupported(r.ax, true);
      }
      break;
    case 0x48: {  // allocate BX paragraphs
      const ArenaAnswer answer = arena_.allocate(r.bx, current_psp_);
      if (answer.error != 0) {
        r.bx = answer.largest;
        fail(answer.error);
      } else {
        r.ax = answer.segment;
        set_carry(false);
      }
      break;
    }
    case 0x49: {  // free the block at ES
      const ArenaAnswer answer = arena_.free(r.es);
      if (answer.error != 0) {
        fail(answer.error);
      } else {
        set_carry(false);
      }
      break;
    }
    case 0x4A: {  // resize the block at ES to BX paragraphs
      const ArenaAnswer answer = arena_.resize(r.es, r.bx);
      if (answer.error != 0) {
        if (answer.error == error::kNotEnoughMemory) r.bx = answer.largest;
        fail(answer.error);
      } else {
        set_carry(false);
      }
      break;
    }
    case 0x4B:
      if (low(r.ax) == 0x00) {
        exec_from_guest();
      } else {
        unsupported(r.ax, true);
      }
      break;
    case 0x4C:
      return terminate(low(r.ax), Termination::kNormal);
    case 0x4D:  // the return code of the last child, once
      r.ax = return_code_;
      return_code_ = 0;
      set_carry(false);
      break;
    case 0x51:
    case 0x62:
      r.bx = current_psp_;
      break;
    default:
      if (!file_service(function)) unsupported(r.ax, false);
      break;
  }
  return Outcome::kResume;
}

void Kernel::exec_from_guest() {
  machine::Registers& r = machine_->registers();
  std::string name;
  for (std::uint16_t i = 0; i < 128; ++i) {
    const std::uint8_t c =
        machine_->read_byte(machine::physical(r.ds, static_cast<std::uint16_t>(r.dx + i)));
    if (c == 0) break;
    name.push_back(static_cast<char>(c));
  }
  if (!options_.program_directory) {
    diagnose("INT 21h function 4Bh: no program folder, cannot load " + name);
    return fail(error::kFileNotFound);
  }
  FolderFile file = read_from_folder(*options_.program_directory, name, current_directory_);
  if (file.error != 0) {
    diagnose("INT 21h function 4Bh: " + file.message);
    return fail(file.error);
  }
  // Parameter block at ES:BX: environment segment (0 = the parent's), command tail.
  const std::uint16_t environment = machine_->read_word(r.es, r.bx);
  const machine::FarAddress tail{machine_->read_word(r.es, static_cast<std::uint16_t>(r.bx + 2)),
                                 machine_->read_word(r.es, static_cast<std::uint16_t>(r.bx + 4))};
  // The caller's return address in the interrupt frame becomes the terminate address.
  const machine::FarAddress back{machine_->read_word(r.ss, r.sp),
                                 machine_->read_word(r.ss, static_cast<std::uint16_t>(r.sp + 2))};
  const std::uint16_t frame_flags = machine_->read_word(r.ss, static_cast<std::uint16_t>(r.sp + 4));
  LoadRequest request{.file = file.bytes,
                      .path = file.dos_path,
                      .tail = {},
                      .parent_psp = current_psp_,
                      .environment_source =
                          environment != 0 ? environment : machine_->read_word(current_psp_, 0x2C),
                      .terminate = back};
  for (std::uint16_t i = 0; i < request.tail.size(); ++i) {
    request.tail[i] = machine_->read_byte(
        machine::physical(tail.segment, static_cast<std::uint16_t>(tail.offset + i)));
  }
  const Loaded loaded = load(request);
  if (loaded.error != 0) {
    diagnose("INT 21h function 4Bh: " + file.dos_path + ": " + loaded.message);
    return fail(loaded.error);
  }
  // The parent resumes after its INT 21h with the frame gone and the carry clear; DOS
  // keeps its SS:SP at PSP:2Eh.
  machine_->write_word(current_psp_, 0x2E, r.sp);
  machine_->write_word(current_psp_, 0x30, r.ss);
  machine::Registers resume = r;
  resume.sp = static_cast<std::uint16_t>(r.sp + 6);
  resume.flags = static_cast<std::uint16_t>(frame_flags & ~machine::flag::kCarry);
  processes_.push_back({.psp = loaded.psp,
                        .parent_psp = current_psp_,
                        .native_parent = false,
                        .parent_registers = resume,
                        .parent_dta = dta_});
  enter_child(loaded);
}

}  // namespace dos
