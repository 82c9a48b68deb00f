// The parent's side of the host protocol: start, call, end.
//
// The parent is native code, but it keeps its state where a guest parent would: one
// block of guest memory, laid out as below (offsets in the block's segment P). Control
// comes back to it at trap points, each of which holds a HLT that never runs.
//
//   0000h  its PSP
//   0100h  the parent hook (anywhere up to 01FFh: testing::StartSettings::hook_offset)
//   0200h  trap: the call entry returns here
//   0204h  trap: the terminate address, where MS-DOS returns when the host has ended
//   0210h  FNCLEX; FWAIT; FLDCW [0220h], then trap 0217h: the coprocessor control stub
//   0220h  the control word for the stub
//   0300h  its stack, up to 1000h
//   1000h  the actual arguments of a call, up to the end of the segment
#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

#include "dos/dos.h"
#include "format/little_endian.h"
#include "format/text.h"
#include "machine/far_pointer.h"
#include "velta/input_file.h"
#include "velta/testing.h"
#include "velta/velta.h"

namespace velta {
namespace {

constexpr std::uint16_t kBlockParagraphs = 0x1000;
constexpr std::uint16_t kHookLowest = 0x0100;
constexpr std::uint16_t kHookHighest = 0x01FF;
constexpr std::uint16_t kCallReturn = 0x0200;
constexpr std::uint16_t kTerminate = 0x0204;
constexpr std::uint16_t kControlStub = 0x0210;
constexpr std::uint16_t kControlDone = 0x0217;
constexpr std::uint16_t kControlWord = 0x0220;
constexpr std::uint16_t kStackTop = 0x1000;
constexpr std::uint16_t kStackBottom = 0x0300;
constexpr std::uint32_t kArgumentStorage = 0x1000;
constexpr std::uint32_t kArgumentStorageEnd = 0x10000;
constexpr std::size_t kBlockRoom = kStackTop - kStackBottom - 4;
static_assert(kArgumentStorageEnd - kArgumentStorage == kArgumentStorageBytes);
static_assert(kBlockRoom / 4 == kMostArguments);

constexpr std::uint8_t kHlt = 0xF4;
constexpr std::uint16_t kHostSignature = 0x3F71;
constexpr std::uint16_t kParentFlags = 0xF202;  // interrupts enabled, nothing else

std::string hex(std::uint32_t value, int digits) { return format::hex(value, digits, "h"); }

std::string where(const machine::Registers& r) {
  return hex(r.cs, 4) + ":" + hex(r.ip, 4);
}

using machine::interrupt_vector;

}  // namespace

const char* to_string(Status status) {
  switch (status) {
    case Status::kOk: return "ok";
    case Status::kNoSuchRoutine: return "no such routine";
    case Status::kNmi: return "NMI";
    case Status::kDivideError: return "divide error";
  }
  return "unknown status";
}

struct Session::State {
  State(SessionOptions session_options, const testing::StartSettings& start_settings)
      : options(std::move(session_options)), settings(start_settings) {}

  SessionOptions options;
  testing::StartSettings settings;
  machine::Machine machine;
  machine::Registers& regs = machine.registers();  // they stay where they are
  std::unique_ptr<dos::Dos> dos;
  dos::NativeParent parent;
  HandOver hand_over;
  FaultVectors vectors_before;
  std::string start_output;
  std::string start_error;
  // Where console output is kept while an operation runs, and where the bytes past
  // kKeptOutputBytes are counted.
  std::string* output = nullptr;
  std::string* error_output = nullptr;
  std::uint64_t* output_dropped = nullptr;
  std::uint64_t* error_output_dropped = nullptr;
  std::uint64_t dropped_elsewhere = 0;  // for the start and the end, which keep no count

  void keep_output(std::string* into, std::uint64_t* dropped, std::string_view bytes) {
    if (!into) return;
    const std::size_t room = kKeptOutputBytes - std::min(into->size(), kKeptOutputBytes);
    const std::size_t kept = std::min(room, bytes.size());
    into->append(bytes.substr(0, kept));
    *(dropped ? dropped : &dropped_elsewhere) += bytes.size() - kept;
  }
  void collect_output(std::string* into, std::string* error_into,
                      std::uint64_t* dropped = nullptr, std::uint64_t* error_dropped = nullptr) {
    output = into;
    error_output = error_into;
    output_dropped = dropped;
    error_output_dropped = error_dropped;
  }
  bool running = false;
  std::string ended_why = "the host has not been started";

  std::uint32_t parent_base = 0;  // physical address of the parent's segment
  std::uint32_t call_return = 0;  // physical address of the call entry's return trap
  // What a call pushes, as it lies on the stack: the far return address (the same for
  // every call, written once at the start) and above it the argument block.
  std::array<std::uint8_t, 4 + kBlockRoom> frame;
  std::span<std::uint8_t> block_room() { return std::span(frame).subspan(4); }
  // The last call's arguments as laid out: the argument block in `frame`, and where each
  // argument's copy lies (0 for a repeat, whose copy is the first one's). A call that
  // passes the same caller storage again (a routine called over and over with the same
  // variables) takes it as it is.
  std::vector<Argument> laid_out;
  std::array<std::uint16_t, kMostArguments> offsets;
  void lay_out(std::span<const Argument> arguments);

  std::uint16_t segment() const { return parent.psp; }
  std::uint32_t trap(std::uint16_t offset) const { return machine::physical(segment(), offset); }

  void require_running() const {
    if (!running) throw Error(ended_why + ": no further operation on this host");
  }

  template <class Failure = Error>
  [[noreturn]] void fail(std::string message) {
    running = false;
    ended_why = message;
    throw Failure(std::move(message));
  }

  // The parent's own stack and segments, as it reloads them after every protocol step.
  void own_state(machine::Registers& r) const {
    r.ss = r.ds = r.es = segment();
    r.sp = kStackTop;
    r.flags = kParentFlags;
  }

  // Bytes at segment:offset, the offset wrapping inside the segment as the 8086 has it.
  void write_in_segment(std::uint16_t segment, std::uint16_t offset,
                        std::span<const std::uint8_t> bytes) {
    if (offset + bytes.size() <= 0x10000) {
      machine.write_bytes(machine::physical(segment, offset), bytes);
      return;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      machine.write_byte(machine::physical(segment, static_cast<std::uint16_t>(offset + i)),
                         bytes[i]);
    }
  }

  void read_in_segment(std::uint16_t segment, std::uint16_t offset,
                       std::span<std::uint8_t> bytes) const {
    if (offset + bytes.size() <= 0x10000) {
      machine.read_bytes(machine::physical(segment, offset), bytes);
      return;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = machine.read_byte(machine::physical(segment, static_cast<std::uint16_t>(offset + i)));
    }
  }

  void push_word(machine::Registers& r, std::uint16_t value) {
    r.sp = static_cast<std::uint16_t>(r.sp - 2);
    machine.write_word(r.ss, r.sp, value);
  }

  // Runs until something the parent has to look at; the NMI line is raised once
  // `nmi_after` instructions have run, when that is not 0.
  dos::RunResult run(std::uint64_t nmi_after) {
    const std::uint64_t budget = options.instruction_budget;
    if (nmi_after == 0 || nmi_after >= budget) return dos->run(budget);
    dos::RunResult first = dos->run(nmi_after);
    if (first.reason != dos::StopReason::kBudgetExhausted) return first;
    machine.raise_nmi();
    dos::RunResult rest = dos->run(budget - first.executed);
    rest.executed += first.executed;
    return rest;
  }

  std::string stop_text(const dos::RunResult& result) const { return dos::describe(result); }

  // Pushes the frame with the first `block_size` bytes of its argument block: at the top
  // of the parent's own stack (which never wraps) in one write, or on the host's stack
  // below S.
  void push_frame(std::size_t block_size, testing::CallStack stack);
  void push_on_host_stack(std::span<const std::uint8_t> block);
  void call(std::int16_t number, std::span<const Argument> arguments, std::uint16_t result_size,
            CallResult& into, const testing::CallSettings& settings);
  void call_with_block(std::int16_t number, std::span<const std::uint8_t> block,
                       std::uint16_t result_size, CallResult& into,
                       const testing::CallSettings& settings);
  // Inline, so that a call is one function from the library's entry to the DOS run.
  [[gnu::always_inline]] inline void run_call(std::int16_t number, std::size_t block_size,
                                              std::uint16_t result_size, CallResult& into,
                                              const testing::CallSettings& settings);
  // The call did not come back to the return trap: the host ended or failed.
  [[gnu::noinline]] void not_returned(std::int16_t number, const dos::RunResult& result,
                                      CallResult& into);
  static Session start(std::span<const std::uint8_t> executable, SessionOptions options,
                       const testing::StartSettings& settings);
};

Session::Session(std::unique_ptr<State> state) : state_(std::move(state)) {}
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;
Session::~Session() = default;

namespace {

std::vector<std::uint8_t> read_executable(const std::filesystem::path& executable) {
  // No program larger than the guest's whole memory can be loaded.
  files::Input file = read_input_file(executable, machine::kMemorySize, "a host executable");
  if (!file.ok()) throw Error(file.error);
  return std::move(file.bytes);
}

}  // namespace

Session Session::start(const std::filesystem::path& executable, SessionOptions options) {
  return start(read_executable(executable), std::move(options));
}

Session Session::start(std::span<const std::uint8_t> executable, SessionOptions options) {
  return State::start(executable, std::move(options), {});
}

Session Session::State::start(std::span<const std::uint8_t> executable, SessionOptions options,
                              const testing::StartSettings& settings) {
  if (settings.hook_offset < kHookLowest || settings.hook_offset > kHookHighest) {
    throw std::invalid_argument("hook offset " + hex(settings.hook_offset, 4) +
                                " lies outside 0100h to 01FFh of the parent's block");
  }
  auto state = std::make_unique<State>(std::move(options), settings);
  State& s = *state;
  dos::Options dos_options;
  dos_options.standard_output = [&s](std::string_view bytes) {
    s.keep_output(s.output, s.output_dropped, bytes);
    if (s.options.standard_output) s.options.standard_output(bytes);
  };
  dos_options.program_directory = s.options.folder;
  dos_options.directory_writable = s.options.folder_writable;
  dos_options.standard_error = [&s](std::string_view bytes) {
    s.keep_output(s.error_output, s.error_output_dropped, bytes);
    if (s.options.standard_error) s.options.standard_error(bytes);
  };
  s.dos = std::make_unique<dos::Dos>(s.machine, std::move(dos_options));
  const std::optional<dos::NativeParent> parent = s.dos->create_native_parent(kBlockParagraphs);
  if (!parent) throw Error("no guest memory for the parent's block");
  s.parent = *parent;
  if (machine::physical(s.segment(), 0) + 0x10000 > machine::kMemorySize) {
    throw Error("the parent's block lies too high in guest memory");
  }
  s.parent_base = machine::physical(s.segment(), 0);
  s.call_return = s.trap(kCallReturn);
  format::put_le16(s.frame, 0, kCallReturn);
  format::put_le16(s.frame, 2, s.segment());
  s.vectors_before = {interrupt_vector(s.machine, 0), interrupt_vector(s.machine, 2)};

  const std::uint16_t hook = s.settings.hook_offset;
  for (const std::uint16_t point : {hook, kCallReturn, kTerminate, kControlDone}) {
    s.machine.write_byte(s.trap(point), kHlt);
    s.machine.add_trap(s.trap(point));
  }
  const std::uint8_t stub[] = {0xDB, 0xE2, 0x9B, 0xD9, 0x2E, kControlWord & 0xFF, kControlWord >> 8};
  s.machine.write_bytes(s.trap(kControlStub), stub);

  // The command tail: the hook's far address, offset first, then any text and a CR.
  dos::ExecRequest request;
  request.image = executable;
  request.path = "C:\\" + s.options.program_name;
  format::append_le16(request.tail_text, hook);
  format::append_le16(request.tail_text, s.segment());
  request.tail_text.insert(request.tail_text.end(), s.options.tail_text.begin(),
                           s.options.tail_text.end());
  const auto natural_length = static_cast<std::uint8_t>(request.tail_text.size());
  request.tail_text.push_back('\r');
  request.tail_length = s.settings.tail_length.value_or(natural_length);
  request.return_point = {kTerminate, s.segment()};
  request.parent_stack = {kStackTop, s.segment()};
  const dos::ExecResult started = s.dos->exec(s.parent, request);
  if (!started) throw Error("cannot start the host: " + started.error);

  s.collect_output(&s.start_output, &s.start_error);
  const dos::RunResult result = s.run(0);
  s.collect_output(nullptr, nullptr);
  machine::Registers& r = s.machine.registers();
  if (result.reason == dos::StopReason::kChildExited) {
    // Most often a program that is no host at all: say what makes one, and what it wrote.
    std::string message = "the host ended with exit status " + std::to_string(result.exit_status) +
                          " before it reached the parent hook (a host links the host entry module"
                          " first, as makehost does)";
    const auto shown = [](std::string text) {
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      return format::visible(text);
    };
    if (!s.start_output.empty()) message += "; it wrote: " + shown(s.start_output);
    if (!s.start_error.empty()) message += "; on standard error: " + shown(s.start_error);
    throw Error(message);
  }
  if (result.reason == dos::StopReason::kBudgetExhausted) {
    throw Error("the host did not reach the parent hook within " +
                std::to_string(s.options.instruction_budget) + " instructions");
  }
  if (result.reason != dos::StopReason::kTrapReached || result.address != s.trap(hook)) {
    throw Error("the host stopped before it reached the parent hook: " + s.stop_text(result));
  }

  HandOver& h = s.hand_over;
  h.registers = r;
  h.call_entry = {r.ax, r.dx};
  h.exit_entry = {r.cx, r.dx};
  h.host_data_segment = r.ds;
  h.saved_stack_top = r.sp;
  h.host_psp = r.es;
  h.signature = s.machine.read_word(r.dx, 0);
  if (h.signature != kHostSignature) {
    throw Error("the program jumped to the parent hook, but the segment it handed over (" +
                hex(r.dx, 4) + ") does not begin with the host signature 3F71h");
  }
  s.own_state(r);
  s.running = true;
  s.ended_why.clear();
  return Session(std::move(state));
}

const HandOver& Session::hand_over() const { return state_->hand_over; }
const FaultVectors& Session::vectors_before_start() const { return state_->vectors_before; }
FaultVectors Session::vectors() const {
  return {interrupt_vector(state_->machine, 0), interrupt_vector(state_->machine, 2)};
}
const std::string& Session::start_output() const { return state_->start_output; }
const std::string& Session::start_error_output() const { return state_->start_error; }
bool Session::host_running() const { return state_->running; }
machine::Machine& Session::machine() { return state_->machine; }
const machine::Machine& Session::machine() const { return state_->machine; }

namespace {

void check_block_size(std::size_t size) {
  if (size > kBlockRoom) {
    throw std::invalid_argument("an argument block of " + std::to_string(size) +
                                " bytes does not fit the parent's stack (at most " +
                                std::to_string(kMostArguments) + " arguments)");
  }
}

}  // namespace

void Session::State::push_frame(std::size_t block_size, testing::CallStack stack) {
  if (stack == testing::CallStack::kHost) {
    push_on_host_stack(block_room().first(block_size));
    return;
  }
  machine::Registers& r = regs;
  r.ss = segment();
  r.sp = static_cast<std::uint16_t>(kStackTop - block_size - 4);
  machine.write_bytes(parent_base + r.sp, std::span(frame).first(block_size + 4));
}

void Session::State::push_on_host_stack(std::span<const std::uint8_t> block) {
  machine::Registers& r = regs;
  r.ss = hand_over.host_data_segment;
  r.sp = static_cast<std::uint16_t>(hand_over.saved_stack_top - block.size());
  write_in_segment(r.ss, r.sp, block);
  // The far call: return address, segment word above offset word.
  push_word(r, segment());
  push_word(r, kCallReturn);
}

// With the block and return address at the top of the stack SS:SP: enters the call
// entry, runs the call and takes in what it left.
void Session::State::run_call(std::int16_t number, std::size_t block_size,
                              std::uint16_t result_size, CallResult& into,
                              const testing::CallSettings& settings) {
  machine::Registers& r = regs;
  r.ds = r.es = segment();
  r.bx = static_cast<std::uint16_t>(number);
  r.cx = static_cast<std::uint16_t>(block_size);
  r.dx = result_size;
  r.cs = hand_over.call_entry.segment;
  r.ip = hand_over.call_entry.offset;
  r.flags = kParentFlags;

  into.output.clear();
  into.error_output.clear();
  into.output_dropped = into.error_output_dropped = 0;
  into.result.clear();
  collect_output(&into.output, &into.error_output, &into.output_dropped,
                 &into.error_output_dropped);
  const dos::RunResult result = run(settings.raise_nmi_after);
  collect_output(nullptr, nullptr);
  into.instructions = result.executed;

  if (result.reason == dos::StopReason::kTrapReached && result.address == call_return)
      [[likely]] {
    into.returned = true;
    into.status = static_cast<Status>(r.cx);
    into.registers = r;
    if (into.status == Status::kOk && result_size != 0) {
      into.result.resize(result_size);
      read_in_segment(r.ss, r.sp, into.result);
    }
    own_state(r);
    return;
  }
  not_returned(number, result, into);
}

void Session::State::not_returned(std::int16_t number, const dos::RunResult& result,
                                  CallResult& into) {
  machine::Registers& r = machine.registers();
  if (result.reason == dos::StopReason::kChildExited) {
    into.returned = false;
    into.exit_status = result.exit_status;
    into.registers = r;
    running = false;
    ended_why = "the host ended with exit status " + std::to_string(result.exit_status) +
                " inside routine " + std::to_string(number);
    return;
  }
  if (result.reason == dos::StopReason::kBudgetExhausted) {
    fail<BudgetExhausted>("routine " + std::to_string(number) +
                          " ran past the instruction budget of " +
                          std::to_string(options.instruction_budget) + " instructions at " +
                          where(r) + "; the host was stopped");
  }
  fail("routine " + std::to_string(number) + " stopped the host: " + stop_text(result));
}

void Session::State::call_with_block(std::int16_t number, std::span<const std::uint8_t> block,
                                     std::uint16_t result_size, CallResult& into,
                                     const testing::CallSettings& settings) {
  require_running();
  check_block_size(block.size());
  laid_out.clear();
  std::ranges::copy(block, block_room().begin());
  push_frame(block.size(), settings.stack);
  run_call(number, block.size(), result_size, into, settings);
}

// Each argument is copied into the storage at an even offset, and its far address goes
// into the block, the first argument's highest, as pushing them first to last leaves
// them. The storage is laid out before anything is written, so that arguments that do
// not fit leave the guest as it was.
void Session::State::lay_out(std::span<const Argument> arguments) {
  laid_out.clear();
  const std::size_t count = arguments.size();
  check_block_size(4 * count);
  const std::span<std::uint8_t> block = block_room();
  std::uint32_t next = kArgumentStorage;
  for (std::size_t i = 0; i < count; ++i) {
    const Argument& argument = arguments[i];
    // The same caller storage passed twice (RVADD( X Y X )) is one actual argument in
    // the guest too: both far addresses name one copy, so the routine sees the aliasing.
    // The first match is always the first use, since repeats come after it.
    std::uint16_t offset = 0;
    for (std::size_t j = 0; j < i; ++j) {
      if (arguments[j].data() == argument.data() && arguments[j].size() == argument.size()) {
        offset = offsets[j];
        break;
      }
    }
    if (offset == 0) {
      if (argument.size() > kArgumentStorageEnd - next) {
        throw std::invalid_argument(
            "the arguments do not fit the parent's argument storage of " +
            std::to_string(kArgumentStorageBytes) + " bytes");
      }
      offset = static_cast<std::uint16_t>(next);
      offsets[i] = offset;
      next += static_cast<std::uint32_t>((argument.size() + 1) & ~std::size_t{1});
    } else {
      offsets[i] = 0;
    }
    const std::size_t slot = 4 * (count - 1 - i);
    format::put_le16(block, slot, offset);
    format::put_le16(block, slot + 2, segment());
  }
  laid_out.assign(arguments.begin(), arguments.end());
}

// The parent's storage and stack are guest memory, written through the machine.
void Session::State::call(std::int16_t number, std::span<const Argument> arguments,
                          std::uint16_t result_size, CallResult& into,
                          const testing::CallSettings& settings) {
  require_running();
  const auto same = [](const Argument& a, const Argument& b) {
    return a.data() == b.data() && a.size() == b.size();
  };
  if (!std::ranges::equal(arguments, laid_out, same)) lay_out(arguments);
  const std::size_t count = arguments.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (offsets[i] != 0) machine.write_bytes(parent_base + offsets[i], arguments[i]);
  }
  push_frame(4 * count, settings.stack);
  run_call(number, 4 * count, result_size, into, settings);
  for (std::size_t i = 0; i < count; ++i) {
    if (offsets[i] != 0) machine.read_bytes(parent_base + offsets[i], arguments[i]);
  }
}

void Session::call(std::int16_t number, std::span<const Argument> arguments,
                   std::uint16_t result_size, CallResult& into) {
  state_->call(number, arguments, result_size, into, {});
}

CallResult Session::call(std::int16_t number, std::span<const Argument> arguments,
                         std::uint16_t result_size) {
  CallResult result;
  call(number, arguments, result_size, result);
  return result;
}

CallResult Session::call(const Definition& definition, std::span<const Argument> arguments,
                         std::uint16_t character_length) {
  if (!definition.takes_arguments && !arguments.empty()) {
    throw std::invalid_argument(definition.name + " is LANG.NO.ARGS and takes no arguments");
  }
  return call(static_cast<std::int16_t>(definition.number), arguments,
              result_area_size(definition.type, character_length));
}

void Session::set_coprocessor_control(std::uint16_t control_word) {
  State& s = *state_;
  s.require_running();
  machine::Registers& r = s.machine.registers();
  s.machine.write_word(s.segment(), kControlWord, control_word);
  s.own_state(r);
  r.cs = s.segment();
  r.ip = kControlStub;
  const dos::RunResult result = s.run(0);
  if (result.reason != dos::StopReason::kTrapReached || result.address != s.trap(kControlDone)) {
    s.fail("loading the coprocessor control word stopped the machine: " + s.stop_text(result));
  }
  s.own_state(r);
}

EndResult Session::end(ExitMethod method) {
  State& s = *state_;
  s.require_running();
  EndResult end;
  machine::Registers& r = s.machine.registers();
  s.own_state(r);
  if (method == ExitMethod::kFarCall) {
    s.push_word(r, s.segment());
    s.push_word(r, kCallReturn);
  }
  r.cs = s.hand_over.exit_entry.segment;
  r.ip = s.hand_over.exit_entry.offset;
  s.collect_output(&end.output, &end.error_output);
  const dos::RunResult result = s.run(0);
  s.collect_output(nullptr, nullptr);
  if (result.reason != dos::StopReason::kChildExited) {
    s.fail("the host did not end through its exit entry: " + s.stop_text(result));
  }
  s.running = false;
  s.ended_why = "the host has ended";
  end.exit_status = result.exit_status;
  end.vectors = vectors();
  return end;
}

namespace testing {

Session SessionAccess::start(std::span<const std::uint8_t> executable, SessionOptions options,
                             const StartSettings& settings) {
  return Session::State::start(executable, std::move(options), settings);
}

Session start(const std::filesystem::path& executable, SessionOptions options,
              const StartSettings& settings) {
  return SessionAccess::start(read_executable(executable), std::move(options), settings);
}

void SessionAccess::call(Session& session, std::int16_t number,
                         std::span<const Argument> arguments, std::uint16_t result_size,
                         CallResult& into, const CallSettings& settings) {
  session.state_->call(number, arguments, result_size, into, settings);
}

void SessionAccess::call_with_block(Session& session, std::int16_t number,
                                    std::span<const std::uint8_t> block,
                                    std::uint16_t result_size, CallResult& into,
                                    const CallSettings& settings) {
  session.state_->call_with_block(number, block, result_size, into, settings);
}

}  // namespace testing
}  // namespace velta
