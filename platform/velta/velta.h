// velta: the parent environment of the interface host.
//
// VELTA loads a definitions file, starts the interface host as a child program of the
// MS-DOS model, and then meets the host only through its register protocol:
//
//   1. read_definitions      one Definition per routine, in routine-number order
//   2. Session::start        EXEC of the host with the parent hook's far address in the
//                            first four bytes of the command tail; the host jumps to the
//                            hook with the call entry in DX:AX and the exit entry in DX:CX
//   3. Session::call         the far addresses of the actual arguments pushed on the
//                            parent's own stack (first argument first), BX = routine
//                            number, CX = argument block size, DX = result area size, a
//                            far call of the call entry; status in CX, the result in
//                            AX / DX:AX or in the DX bytes at SS:SP
//   4. Session::end          the exit entry; the host ends through the run-time's
//                            termination and the EXEC returns
//
// The parent owns one memory block in the guest: its PSP, its stack, the storage of the
// actual arguments, and the trap points at which control comes back to it (the hook, the
// call return, the end of the child). It touches the host's memory only where the
// protocol says: the result area at SS:SP after a call.
//
// Results. INTEGER, LOGICAL and INTEGER*2 functions return in DX:AX / AX (read them from
// CallResult::registers). Every other function returns through a result area whose
// offset the host passes as the routine's last argument: COMPLEX 8 bytes, COMPLEX*16 16,
// REAL 4, DOUBLE PRECISION 8, CHARACTER*n n bytes (n given by the caller, since the
// definitions file carries no lengths). REAL and DOUBLE PRECISION results therefore come
// back in CallResult::result too, not in registers. result_area_size gives the sizes.
//
// Hot path: a CallResult passed in by reference keeps its buffers from call to call, so
// a call that reuses one allocates nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"

namespace velta {

// ---------------------------------------------------------------------------------------
// Definitions file: one line "N TYPE.WORD CALLING.WORD NAME" per routine, CR LF or LF.

// The type code of a routine, as the definitions file's type word names it.
enum class ResultType : std::int16_t {
  kSubroutine = 0,       // FORTRAN.SUBROUTINE
  kCharacter = 1,        // FORTRAN.CHARACTER
  kInteger2 = 2,         // FORTRAN.INTEGER*2
  kInteger = 3,          // FORTRAN.INTEGER
  kReal = 4,             // FORTRAN.REAL
  kDoublePrecision = 5,  // FORTRAN.DOUBLE.PRECISION
  kComplex = 6,          // FORTRAN.COMPLEX
  kComplex16 = 7,        // FORTRAN.COMPLEX*16
  kLogical = 8,          // FORTRAN.LOGICAL
};

struct Definition {
  int number = 0;                 // routine number, 1-based: the line's position
  ResultType type = ResultType::kSubroutine;
  bool takes_arguments = false;   // LANG.CALL (true) or LANG.NO.ARGS (false)
  std::string name;               // the routine name, without the "(" of LANG.CALL
};

// A malformed definitions file; what() is "file:line: message".
class DefinitionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A host's routine table lies in one segment and holds a far pointer per routine, so no
// host has a routine number above this.
inline constexpr int kMostRoutines = 16383;
// The longest definitions file read: far more than kMostRoutines lines take.
inline constexpr std::size_t kMostDefinitionBytes = 1 << 20;

// Reads a definitions file strictly: every line must be well formed, numbered in
// sequence from 1 up to kMostRoutines, with a known type word and calling word, and a
// name that ends in "(" exactly when the calling word is LANG.CALL. A Ctrl-Z ends the
// file; a file without a line is refused. Throws DefinitionError naming the file and
// line of the first fault.
std::vector<Definition> read_definitions(const std::filesystem::path& path);
// The same for text already in memory; `file_name` is used in the error messages.
std::vector<Definition> parse_definitions(std::string_view text, std::string_view file_name);

const char* type_word(ResultType type);  // "FORTRAN.INTEGER", ...
std::optional<ResultType> result_type_from_word(std::string_view word);

// Size in bytes of the result area that a function of `type` takes: COMPLEX 8,
// COMPLEX*16 16, REAL 4, DOUBLE PRECISION 8, CHARACTER `character_length`, every other
// type (results in registers, subroutines) 0.
std::uint16_t result_area_size(ResultType type, std::uint16_t character_length = 0);

// ---------------------------------------------------------------------------------------
// Status codes that the call entry leaves in CX.

enum class Status : std::uint16_t {
  kOk = 0,               // the routine was called and returned
  kNoSuchRoutine = 2,    // BX <= 0 or BX > the table's count; nothing was called
  kNmi = 0xFFFE,         // interrupt 2 (also the coprocessor's exception) was taken
  kDivideError = 0xFFFF  // interrupt 0 was taken
};

// "ok", "no such routine", "NMI", "divide error"; "unknown status" for any other value.
const char* to_string(Status status);

// ---------------------------------------------------------------------------------------
// Session: one host, started, called and ended.

// A failure of the session itself: the host did not reach the hook, a routine ran past
// the instruction budget, the machine stopped where no protocol step leads, a call after
// the host ended. After any of these the session can make no further call.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A call that ran past the instruction budget: a routine that does not return, or a
// budget too small for it.
class BudgetExhausted : public Error {
 public:
  using Error::Error;
};

// Receives console output of the host as it is written (standard output or error).
using ConsoleSink = std::function<void(std::string_view)>;

struct SessionOptions {
  // Most guest instructions one operation may take: the start-up until the hook, each
  // call, the end. A call that runs past it is stopped with velta::Error.
  std::uint64_t instruction_budget = 50'000'000;
  // Optional sinks, called as the host writes; the output of each call is also kept in
  // its CallResult, and that of the start and the end in the session, up to
  // kKeptOutputBytes per stream.
  ConsoleSink standard_output;
  ConsoleSink standard_error;
  // Program name under which the host is run (its path as the host sees it).
  std::string program_name = "CALLHOST.EXE";
  // Text of the command tail after the four hook bytes; a carriage return follows it.
  std::string tail_text;
  // Host folder the routines see as drive C: through the DOS file services; read-only
  // unless `folder_writable`. Unset: they find no file.
  std::optional<std::filesystem::path> folder;
  bool folder_writable = false;
};

// What the parent found at the hook.
struct HandOver {
  machine::Registers registers;   // the registers as control reached the hook
  machine::FarAddress call_entry;  // DX:AX
  machine::FarAddress exit_entry;  // DX:CX
  std::uint16_t host_data_segment = 0;  // DS = SS at the hook
  std::uint16_t saved_stack_top = 0;    // SP at the hook: S
  std::uint16_t host_psp = 0;           // ES at the hook
  std::uint16_t signature = 0;          // the word at offset 0 of the entries' segment
};

// Vectors 0 (divide error) and 2 (non-maskable interrupt).
struct FaultVectors {
  machine::FarAddress divide_error;
  machine::FarAddress nmi;
  friend bool operator==(const FaultVectors&, const FaultVectors&) = default;
};

// One actual argument: the caller's bytes. They are copied into the parent's argument
// storage before the call and copied back after it, so changes the routine made show.
// The same span given twice is one copy in the guest, so both far addresses name it.
using Argument = std::span<std::uint8_t>;

// The parent's room for one call: its argument storage holds a copy of each actual
// argument (each at an even offset), its stack the far address of each.
inline constexpr std::size_t kArgumentStorageBytes = 0xF000;
inline constexpr std::size_t kMostArguments = 831;

// The most console output of one stream that a CallResult or EndResult keeps; the
// sinks get all of it as it is written.
inline constexpr std::size_t kKeptOutputBytes = 1 << 20;

struct CallResult {
  // False when the host ended inside the call (a run-time error of the FORTRAN
  // run-time): then `exit_status` and `error_output` tell how, and no registers,
  // status or result are meaningful.
  bool returned = false;
  Status status = Status::kOk;
  machine::Registers registers;      // as the parent got control back from the call
  std::vector<std::uint8_t> result;  // status ok: the result-area bytes at SS:SP
  std::string output;                // standard output written during the call
  std::string error_output;          // standard error written during the call
  std::uint64_t output_dropped = 0;        // bytes written past kKeptOutputBytes, not kept
  std::uint64_t error_output_dropped = 0;
  std::uint8_t exit_status = 0;      // !returned: the host's exit status
  std::uint64_t instructions = 0;    // guest instructions the call took
};

namespace testing {
class SessionAccess;  // settings that only tests use: velta/testing.h
}

enum class ExitMethod { kFarCall, kFarJump };

struct EndResult {
  std::uint8_t exit_status = 0;
  std::string output;        // written while the host ended
  std::string error_output;
  FaultVectors vectors;      // vectors 0 and 2 once the host had ended
};

class Session {
 public:
  // Loads the host executable into a fresh machine and MS-DOS model, starts it, and runs
  // it to the parent hook. Throws velta::Error when the host ends or stops first (its
  // exit status and standard error text in the message).
  static Session start(std::span<const std::uint8_t> executable, SessionOptions options = {});
  static Session start(const std::filesystem::path& executable, SessionOptions options = {});

  Session(Session&&) noexcept;
  Session& operator=(Session&&) noexcept;
  ~Session();

  const HandOver& hand_over() const;
  // Vectors 0 and 2 as they were before the host was started.
  const FaultVectors& vectors_before_start() const;
  // Vectors 0 and 2 as they are now.
  FaultVectors vectors() const;
  // Output the host wrote before it reached the hook.
  const std::string& start_output() const;
  const std::string& start_error_output() const;

  // True from the hand-over until the host has ended (by end(), or inside a call).
  bool host_running() const;

  // Calls routine `number` with the far addresses of `arguments` as its argument block
  // (CX = 4 per argument) and a result area of `result_size` bytes (DX).
  // Throws std::invalid_argument, and calls nothing, when the arguments do not fit the
  // parent's argument storage (kArgumentStorageBytes) or its stack (kMostArguments).
  void call(std::int16_t number, std::span<const Argument> arguments,
            std::uint16_t result_size, CallResult& into);
  CallResult call(std::int16_t number, std::span<const Argument> arguments = {},
                  std::uint16_t result_size = 0);
  // Calls the routine of `definition`, with the result area its type takes.
  // `character_length` is the length of a CHARACTER function's result. Throws
  // std::invalid_argument when arguments are given to a LANG.NO.ARGS routine.
  CallResult call(const Definition& definition, std::span<const Argument> arguments = {},
                  std::uint16_t character_length = 0);
  // Loads the coprocessor's control word (FLDCW) from the parent's own code, for
  // example to unmask exceptions; the host never sets it. The exception flags are
  // cleared first (FNCLEX), so that an exception already flagged under a mask does not
  // raise the interrupt the moment it is unmasked.
  void set_coprocessor_control(std::uint16_t control_word);

  // Enters the exit entry and runs the host to its end.
  EndResult end(ExitMethod method = ExitMethod::kFarCall);

  // The machine the host runs in, for tests and tracing.
  machine::Machine& machine();
  const machine::Machine& machine() const;

 private:
  friend class testing::SessionAccess;
  struct State;
  explicit Session(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace velta
