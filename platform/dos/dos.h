// The MS-DOS model: program loading (MZ and COM), the program segment prefix, the memory
// arena, EXEC and termination, and the INT 20h / INT 21h services that programs use.
//
// Files: the folder a tool maps (Options::program_directory) is drive C:, and the handle
// services (3Ch to 46h, 5Bh), folders (39h to 3Bh, 47h), find first / next (4Eh, 4Fh) and
// the rest work inside it, with a handle table in each PSP and one system file table of
// 20 entries (FILES=20). Errors are the MS-DOS codes with the carry set.
//
// A Dos lives over one machine::Machine and owns guest memory above the vector table.
// Its services are native C++: the INT 20h and INT 21h vectors point at entry points in
// guest memory where a native trap stands on an IRET. `run` executes the machine, and
// whenever the guest reaches one of those entry points it performs the service on the
// registers and the interrupt frame (errors through the carry flag in the saved flags)
// and resumes, so the IRET takes the guest back. Guest code can read, replace and chain
// these vectors as on a PC; every other vector points at a plain IRET.
//
// A native parent (a C++ program such as the VELTA parent) owns a block of guest memory
// with a PSP of its own, and starts a child through `exec` as a guest program would
// through INT 21h 4B00h. When the child ends, `run` stops with kChildExited and the exit
// status; the registers are then set for a return to the terminate address that the
// parent gave, on the stack that it gave.
//
// No process-wide state: several Dos/Machine pairs can run side by side.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"

namespace dos {

// Receives bytes the guest writes, in the order written. Never called with an empty view.
using OutputSink = std::function<void(std::string_view bytes)>;
// Fills the start of `buffer` with console input, as much as is ready (a terminal gives
// a line), and says how many bytes it gave; 0 at the end of the input. The bytes are the
// program's as they come: line ends and Ctrl-Z are not translated.
using InputSource = std::function<std::size_t(std::span<std::uint8_t> buffer)>;
// Receives one readable line (no line end) about something the guest did that the model
// does not support or refused, for example an unsupported INT 21h function.
using DiagnosticSink = std::function<void(std::string_view message)>;

struct Options {
  OutputSink standard_output;  // CON, through every handle but 2; functions 02h, 06h, 09h
  OutputSink standard_error;   // CON through handle 2
  InputSource standard_input;  // CON read through any handle; unset: no input
  DiagnosticSink diagnostics;  // unset: diagnostics are dropped
  // Host folder that guest programs see as drive C: EXEC (INT 21h 4B00h) loads programs
  // from it and the file services (3Ch to 57h) work in it. Guest paths name files inside
  // it ("C:\SUB\CHILD.EXE", "CHILD.EXE"); a path that leaves it is refused. Unset: guest
  // EXEC and the file services find no file.
  std::optional<std::filesystem::path> program_directory;
  // Whether guest programs may change the folder (create, write, delete, rename, make and
  // remove folders); otherwise every such request fails with error 5, access denied.
  bool directory_writable = false;
  // Strings of the native parent's environment ("NAME=value"), copied into the
  // environment of every child it starts.
  std::vector<std::string> environment = {"PATH=C:\\"};
};

// Paragraph (16-byte) counts and segment values of guest memory.
inline constexpr std::uint16_t kConventionalTop = 0xA000;  // 640 KB ends here

// A block of guest memory owned by a native parent, beginning with its PSP.
struct NativeParent {
  std::uint16_t psp = 0;         // segment of its PSP, also the segment of the block
  std::uint16_t paragraphs = 0;  // size of the block, the PSP's 10h paragraphs included
  // First paragraph after the PSP: the parent's own storage (stack, arguments, the
  // instructions at its trap points) runs from here to psp + paragraphs.
  std::uint16_t first_free() const { return static_cast<std::uint16_t>(psp + 0x10); }
};

struct ExecRequest {
  std::span<const std::uint8_t> image;  // the whole file: MZ executable or COM program
  std::string path;                     // DOS path stored after the environment, e.g.
                                        // "C:\CALLHOST.EXE"; an image without the MZ
                                        // signature runs only when it ends in ".COM"
  // Command tail: PSP:80h receives `tail_length` as given, PSP:81h onwards receives
  // `tail_text` byte for byte (at most 127 bytes; the rest of the tail is zero). Nothing
  // is added, not even a carriage return.
  std::uint8_t tail_length = 0;
  std::vector<std::uint8_t> tail_text;
  machine::FarAddress return_point;  // the terminate address, stored at the child's PSP:0Ah
  machine::FarAddress parent_stack;  // SS:SP (offset = SP) set when the child has ended
};

struct ExecResult {
  std::string error;          // empty on success; otherwise why the program was not started
  std::uint16_t psp = 0;      // the child's PSP segment
  machine::FarAddress entry;  // CS:IP at the child's first instruction
  machine::FarAddress stack;  // SS:SP (offset = SP)
  explicit operator bool() const { return error.empty(); }
};

enum class StopReason {
  kTrapReached,             // a trap that is not the DOS model's; CS:IP stands on it
  kChildExited,             // a child of the native parent ended; see exit_status
  kHalted,                  // HLT; CS:IP is after it
  kBudgetExhausted,         // the instruction budget of this run was used up
  kTimeExhausted,           // the run's deadline passed
  kUnsupportedInstruction,  // the machine met an instruction it does not model
};

const char* to_string(StopReason reason);

// How a program ended, as INT 21h 4Dh reports it in AH.
enum class Termination : std::uint8_t {
  kNormal = 0,
  kCtrlC = 1,
  kCriticalError = 2,
  kResident = 3
};

struct RunResult {
  StopReason reason = StopReason::kBudgetExhausted;
  std::uint64_t executed = 0;    // instructions executed during this run
  // Host work of the DOS services during this run (one unit per byte moved or scanned, 64
  // per folder entry listed), counted against the run's budget with the instructions, so
  // that the budget bounds the run's time however much a single service is asked to do.
  std::uint64_t service_work = 0;
  machine::FarAddress where;     // CS:IP when the run stopped
  std::uint32_t address = 0;     // the same as a physical address
  std::uint8_t exit_status = 0;  // kChildExited: the child's return code (AL of 4Ch)
  Termination termination = Termination::kNormal;  // kChildExited
  // kUnsupportedInstruction: from the machine; kChildExited: why a program was aborted
  std::string detail;
};

// One line for the user: why the run stopped, with CS:IP, the status or the detail.
std::string describe(const RunResult& result);

// One memory control block of the arena, as found in guest memory.
struct MemoryBlock {
  std::uint16_t segment = 0;     // first paragraph of the block (the MCB is one below)
  std::uint16_t paragraphs = 0;  // size of the block
  std::uint16_t owner = 0;       // PSP segment of its owner; 0 = free
};

class Dos {
 public:
  // Lays out the vector table, the DOS entry points and an empty arena over `machine`,
  // which must outlive this object. The machine's memory below the arena is overwritten.
  Dos(machine::Machine& machine, Options options);
  ~Dos();
  Dos(Dos&&) noexcept;
  Dos& operator=(Dos&&) noexcept;
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  machine::Machine& machine();

  // Allocates a block of `paragraphs` (at least 10h, for the PSP) and builds a PSP at its
  // start, which becomes the running program's PSP (INT 21h 51h/62h). Its parent field
  // points at itself. Empty when the arena has no block that large.
  std::optional<NativeParent> create_native_parent(std::uint16_t paragraphs);

  // Loads `request.image` as a child of `parent` (which must be the running program):
  // memory, PSP, environment with the program path, relocations, and the machine's
  // registers at the child's entry as MS-DOS sets them (EXE: CS:IP and SS:SP from the
  // header; COM: CS = DS = ES = SS = PSP, IP = 100h, SP = FFFEh with a zero word there;
  // DS = ES = PSP; AX = 0). The child becomes the running program. On failure nothing
  // in the machine has changed and the result says why.
  ExecResult exec(const NativeParent& parent, const ExecRequest& request);

  // Runs the machine, servicing the DOS model's own entry points, until a foreign trap,
  // the end of a child of the native parent, HLT, `budget` instructions (the services'
  // work counted with them), the deadline, or an instruction the machine does not model.
  // A caller that handled a foreign trap may call `run` again: the guest resumes at CS:IP.
  // Diagnostics repeated during the run come once, followed by how often they came again.
  RunResult run(std::uint64_t budget,
                std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

  // The running program's PSP segment.
  std::uint16_t current_psp() const;

  // The arena's blocks in address order; empty if the chain in guest memory is damaged.
  std::vector<MemoryBlock> memory_blocks() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace dos
