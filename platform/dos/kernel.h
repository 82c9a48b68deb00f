// The inside of the DOS model: guest memory layout, processes, loading and termination,
// and the INT 21h dispatcher. `Dos` (dos.h) is its public face.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/arena.h"
#include "dos/dos.h"
#include "machine/machine.h"

namespace dos {

// Guest memory below the arena. The DOS segment holds one byte per entry point:
//   0000h IRET  every vector without a service of its own points here
//   0001h IRET  INT 20h entry (a native trap)
//   0002h IRET  INT 21h entry (a native trap); the IRET returns from the service
//   0003h RETF  target of the CP/M-style far call at PSP:0005h, which does nothing
inline constexpr std::uint16_t kDosSegment = 0x0060;
inline constexpr machine::FarAddress kIretStub{0x0000, kDosSegment};
inline constexpr machine::FarAddress kInt20Entry{0x0001, kDosSegment};
inline constexpr machine::FarAddress kInt21Entry{0x0002, kDosSegment};
inline constexpr machine::FarAddress kCpmEntry{0x0003, kDosSegment};
inline constexpr std::uint16_t kFirstMcb = 0x0070;

class Kernel {
 public:
  Kernel(machine::Machine& machine, Options options);

  machine::Machine& machine() { return *machine_; }
  std::optional<NativeParent> create_native_parent(std::uint16_t paragraphs);
  ExecResult exec(const NativeParent& parent, const ExecRequest& request);
  RunResult run(std::uint64_t budget);
  std::uint16_t current_psp() const { return current_psp_; }
  std::vector<MemoryBlock> memory_blocks() const { return arena_.blocks(); }

 private:
  // A program started by EXEC that has not ended, with what its parent resumes with.
  struct Process {
    std::uint16_t psp = 0;
    std::uint16_t parent_psp = 0;
    bool native_parent = false;
    machine::Registers parent_registers;  // CS:IP is replaced by the terminate address
  };

  struct LoadRequest {
    std::span<const std::uint8_t> file;
    std::string_view path;
    std::array<std::uint8_t, 128> tail{};
    std::uint16_t parent_psp = 0;
    std::uint16_t environment_source = 0;
    machine::FarAddress terminate;
  };
  struct Loaded {
    std::uint16_t error = 0;  // MS-DOS error code
    std::string message;
    std::uint16_t psp = 0;
    machine::FarAddress entry;
    machine::FarAddress stack;
  };

  enum class Outcome { kResume, kChildExited };

  void lay_out_low_memory();
  Loaded load(const LoadRequest& request);
  void enter_child(const Loaded& loaded);
  // Ends the running program; kChildExited when its parent is native.
  Outcome terminate(std::uint8_t code, Termination how);
  Outcome ended_to_native_parent(std::uint8_t code, Termination how);

  // INT 21h, with the registers as the guest left them and the interrupt frame at SS:SP.
  Outcome int21();
  // The flags that the IRET will restore, in the frame at SS:SP.
  void set_frame_flag(std::uint16_t mask, bool on);
  void set_carry(bool on);
  void fail(std::uint16_t code);
  void unsupported(std::uint16_t function, bool has_subfunction);
  void write_console(int handle, std::uint16_t segment, std::uint16_t offset, std::uint16_t count);
  void put_character(std::uint8_t c);  // AL = the character, as functions 02h and 06h leave it
  void print_dollar_string();
  void write_handle();
  void close_handle();
  void device_information();
  void exec_from_guest();
  std::uint32_t handle_slot(std::uint16_t handle) const;  // its byte in the PSP
  void diagnose(std::string_view message);

  machine::Machine* machine_;
  Options options_;
  Arena arena_;
  std::uint16_t current_psp_ = 0;
  std::vector<Process> processes_;
  std::set<std::uint16_t> native_parents_;
  std::uint16_t return_code_ = 0;            // what INT 21h 4Dh reports next
  RunResult last_exit_;                      // filled by terminate for a native parent's child
  std::set<std::uint16_t> reported_;         // unsupported functions, already diagnosed
  std::set<std::uint16_t> refused_handles_;  // writes to AUX/PRN, already diagnosed
};

}  // namespace dos
