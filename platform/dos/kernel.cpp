#include "dos/kernel.h"

#include <algorithm>

#include "dos/errors.h"
#include "dos/loader.h"
#include "dos/psp.h"
#include "dos/text.h"
#include "machine/far_pointer.h"

namespace dos {
namespace {

using machine::FarAddress;
using machine::interrupt_vector;
using machine::set_interrupt_vector;
using machine::physical;

constexpr std::uint8_t kIret = 0xCF;
constexpr std::uint8_t kRetf = 0xCB;
constexpr std::uint16_t kInitialFlags = 0xF202;  // interrupts enabled

// 16666 as "16,666".
std::string with_separators(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(digits[i]);
  }
  return text;
}

std::uint16_t paragraphs_for(std::size_t bytes) {
  return static_cast<std::uint16_t>((bytes + 15) / 16);
}

// The program's name for its memory block: the file name without folder and extension.
std::string block_name(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  return std::string(name.substr(0, 8));
}

}  // namespace

Kernel::Kernel(machine::Machine& machine, Options options)
    : machine_(&machine), options_(std::move(options)), arena_(machine, kFirstMcb) {
  if (options_.program_directory) {
    folder_.emplace(*options_.program_directory, options_.directory_writable);
  }
  lay_out_low_memory();
}

void Kernel::lay_out_low_memory() {
  // Everything below the arena: vector table, BIOS data area, the DOS segment.
  std::vector<std::uint8_t> zero(std::size_t{kFirstMcb} * 16, 0);
  machine_->write_bytes(0, zero);
  for (int number = 0; number < 256; ++number) {
    set_interrupt_vector(*machine_, static_cast<std::uint8_t>(number), kIretStub);
  }
  set_interrupt_vector(*machine_, 0x20, kInt20Entry);
  set_interrupt_vector(*machine_, 0x21, kInt21Entry);
  set_interrupt_vector(*machine_, 0x00, kDivideEntry);
  machine_->write_word(0x40, 0x13, kConventionalTop / 64);  // BIOS: memory size in KB
  machine_->write_byte(kIretStub.linear(), kIret);
  machine_->write_byte(kInt20Entry.linear(), kIret);
  machine_->write_byte(kInt21Entry.linear(), kIret);
  machine_->write_byte(kDivideEntry.linear(), kIret);
  machine_->write_byte(kCpmEntry.linear(), kRetf);
  machine_->add_trap(kInt20Entry.linear());
  machine_->add_trap(kInt21Entry.linear());
  machine_->add_trap(kDivideEntry.linear());
  arena_.reset();
}

std::optional<NativeParent> Kernel::create_native_parent(std::uint16_t paragraphs) {
  if (paragraphs < kPspParagraphs) return std::nullopt;
  const auto environment = make_environment(options_.environment);
  const ArenaAnswer block = arena_.allocate(paragraphs, 0xFFFF);
  if (block.error != 0) return std::nullopt;
  const ArenaAnswer env = arena_.allocate(paragraphs_for(environment.size()), block.segment);
  if (env.error != 0) {
    arena_.free(block.segment);
    return std::nullopt;
  }
  machine_->write_bytes(physical(env.segment, 0), environment);
  arena_.set_owner(block.segment, block.segment);
  arena_.set_name(block.segment, "PARENT");
  PspFields fields;
  fields.top = static_cast<std::uint16_t>(block.segment + paragraphs);
  fields.parent = block.segment;  // a native parent is its own parent, as a shell is
  fields.environment = env.segment;
  fields.ctrl_break = interrupt_vector(*machine_, 0x23);
  fields.critical_error = interrupt_vector(*machine_, 0x24);
  fields.terminate = interrupt_vector(*machine_, 0x22);
  fields.cpm_call = kCpmEntry;
  write_psp(*machine_, block.segment, fields);
  native_parents_.insert(block.segment);
  current_psp_ = block.segment;
  dta_ = {0x80, block.segment};
  return NativeParent{.psp = block.segment, .paragraphs = paragraphs};
}

ExecResult Kernel::exec(const NativeParent& parent, const ExecRequest& request) {
  ExecResult result;
  if (!native_parents_.contains(parent.psp)) {
    result.error = "not a native parent of this DOS";
    return result;
  }
  if (current_psp_ != parent.psp) {
    result.error = "the parent is not the running program: a child has not ended yet";
    return result;
  }
  if (request.tail_text.size() > 127) {
    result.error = format("command tail of %zu bytes is longer than the 127 a PSP holds",
                          request.tail_text.size());
    return result;
  }
  LoadRequest load_request{.file = request.image,
                           .path = request.path,
                           .tail = {},
                           .parent_psp = parent.psp,
                           .environment_source = read_psp(*machine_, parent.psp).environment,
                           .terminate = request.return_point};
  load_request.tail[0] = request.tail_length;
  std::copy(request.tail_text.begin(), request.tail_text.end(), load_request.tail.begin() + 1);
  const Loaded loaded = load(load_request);
  if (loaded.error != 0) {
    result.error = loaded.message;
    return result;
  }
  machine::Registers resume = machine_->registers();
  resume.ss = request.parent_stack.segment;
  resume.sp = request.parent_stack.offset;
  resume.ds = resume.es = parent.psp;
  resume.flags = kInitialFlags;
  processes_.push_back({.psp = loaded.psp,
                        .parent_psp = parent.psp,
                        .native_parent = true,
                        .parent_registers = resume,
                        .parent_dta = dta_});
  enter_child(loaded);
  result.psp = loaded.psp;
  result.entry = loaded.entry;
  result.stack = loaded.stack;
  return result;
}

Kernel::Loaded Kernel::load(const LoadRequest& request) {
  Loaded loaded;
  auto refuse = [&](std::uint16_t code, std::string message) {
    loaded.error = code;
    loaded.message = std::move(message);
    return loaded;
  };
  const ParsedProgram program = parse_program(request.file, request.path);
  if (!program) return refuse(error::kBadFormat, program.error);
  const ProgramImage& image = program.image;
  const auto environment = inherit_environment(*machine_, request.environment_source, request.path);
  if (!environment) return refuse(error::kBadEnvironment, "the parent's environment has no end");

  // The block: the PSP, the load module, and what the header asks for beyond it. A COM
  // program takes the largest block, as does an EXE whose maximum exceeds what is free.
  const std::uint32_t module = (image.load_module.size() + 15) / 16;
  const std::uint32_t needed = kPspParagraphs + module + (image.is_exe ? image.min_extra : 0x10u);
  const std::uint32_t wanted =
      image.is_exe ? kPspParagraphs + module + image.max_extra : std::uint32_t{0xFFFF};
  const ArenaAnswer env = arena_.allocate(paragraphs_for(environment->size()), request.parent_psp);
  if (env.error != 0) {
    return refuse(error::kNotEnoughMemory, "not enough memory for the program's environment");
  }
  const std::uint16_t largest = arena_.largest_free();
  if (needed > largest) {
    arena_.free(env.segment);
    return refuse(error::kNotEnoughMemory,
                  format("not enough memory: the program needs %u paragraphs, the largest free "
                         "block has %u",
                         static_cast<unsigned>(needed), static_cast<unsigned>(largest)));
  }
  const auto size = static_cast<std::uint16_t>(std::min<std::uint32_t>(wanted, largest));
  const ArenaAnswer block = arena_.allocate(size, request.parent_psp);
  if (block.error != 0) {
    arena_.free(env.segment);
    return refuse(block.error, "the memory arena is damaged");
  }
  const std::uint16_t psp = block.segment;
  const auto load_segment = static_cast<std::uint16_t>(psp + kPspParagraphs);
  arena_.set_owner(env.segment, psp);
  arena_.set_owner(psp, psp);
  arena_.set_name(psp, block_name(request.path));

  machine_->write_bytes(physical(env.segment, 0), *environment);
  machine_->write_bytes(physical(load_segment, 0), image.load_module);
  for (const SegmentOffset& where : image.relocations) {
    const auto segment = static_cast<std::uint16_t>(load_segment + where.segment);
    machine_->write_word(
        segment, where.offset,
        static_cast<std::uint16_t>(machine_->read_word(segment, where.offset) + load_segment));
  }
  PspFields fields;
  fields.top = static_cast<std::uint16_t>(psp + size);
  fields.parent = request.parent_psp;
  fields.environment = env.segment;
  fields.terminate = request.terminate;
  fields.ctrl_break = interrupt_vector(*machine_, 0x23);
  fields.critical_error = interrupt_vector(*machine_, 0x24);
  fields.cpm_call = kCpmEntry;
  fields.tail = request.tail;
  inherit_handles(request.parent_psp, fields.handles);
  write_psp(*machine_, psp, fields);
  set_interrupt_vector(*machine_, 0x22, request.terminate);

  loaded.psp = psp;
  if (image.is_exe) {
    loaded.entry = {image.entry.offset,
                    static_cast<std::uint16_t>(load_segment + image.entry.segment)};
    loaded.stack = {image.stack.offset,
                    static_cast<std::uint16_t>(load_segment + image.stack.segment)};
  } else {
    // SP at the top of the 64 KB segment, or of the block when it is smaller, with a zero
    // word there, so that a near RET leads to the INT 20h at PSP:0000.
    const std::uint32_t top = std::min<std::uint32_t>(std::uint32_t{size} * 16, 0x10000);
    loaded.entry = {0x100, psp};
    loaded.stack = {static_cast<std::uint16_t>(top - 2), psp};
    machine_->write_word(psp, loaded.stack.offset, 0);
  }
  return loaded;
}

void Kernel::enter_child(const Loaded& loaded) {
  machine::Registers& r = machine_->registers();
  r = machine::Registers{};
  r.cs = loaded.entry.segment;
  r.ip = loaded.entry.offset;
  r.ss = loaded.stack.segment;
  r.sp = loaded.stack.offset;
  r.ds = r.es = loaded.psp;
  r.ax = 0;  // both default FCBs name valid drives
  r.dx = loaded.psp;
  r.flags = kInitialFlags;
  current_psp_ = loaded.psp;
  dta_ = {0x80, loaded.psp};
}

Kernel::Outcome Kernel::terminate(std::uint8_t code, Termination how) {
  return_code_ = static_cast<std::uint16_t>(static_cast<std::uint16_t>(how) << 8 | code);
  const auto it = std::find_if(processes_.rbegin(), processes_.rend(),
                               [&](const Process& p) { return p.psp == current_psp_; });
  // No child running: guest code running as the native parent asked to end, and there is
  // nobody to return to; the native parent hears of it as of a child's end.
  if (it == processes_.rend()) return ended_to_native_parent(code, how);
  const Process process = *it;
  processes_.erase(std::next(it).base(), processes_.end());

  // The vectors the program may have changed through its PSP's copies come back from it.
  const format::Psp psp = read_psp(*machine_, process.psp);
  const FarAddress terminate = far_address(psp.terminate);
  set_interrupt_vector(*machine_, 0x22, terminate);
  set_interrupt_vector(*machine_, 0x23, far_address(psp.ctrl_break));
  set_interrupt_vector(*machine_, 0x24, far_address(psp.critical_error));
  close_handles(process.psp);
  arena_.free_owned_by(process.psp);
  current_psp_ = process.parent_psp;
  dta_ = process.parent_dta;

  machine::Registers& r = machine_->registers();
  r = process.parent_registers;
  r.cs = terminate.segment;
  r.ip = terminate.offset;
  return process.native_parent ? ended_to_native_parent(code, how) : Outcome::kResume;
}

Kernel::Outcome Kernel::ended_to_native_parent(std::uint8_t code, Termination how) {
  last_exit_ = RunResult{};
  last_exit_.reason = StopReason::kChildExited;
  last_exit_.exit_status = code;
  last_exit_.termination = how;
  return Outcome::kChildExited;
}

RunResult Kernel::run_until_stop(std::uint64_t budget, std::optional<Deadline> deadline) {
  // With a deadline the machine runs in slices, and the clock is read between them.
  constexpr std::uint64_t kSlice = 1 << 20;
  RunResult result;
  while (true) {
    const std::uint64_t used = result.executed + result.service_work;
    if (used >= budget) {
      result.reason = StopReason::kBudgetExhausted;
      return result;
    }
    if (deadline && std::chrono::steady_clock::now() >= *deadline) {
      result.reason = StopReason::kTimeExhausted;
      return result;
    }
    const std::uint64_t left = budget - used;
    const machine::RunResult step = machine_->run(deadline ? std::min(left, kSlice) : left);
    result.executed += step.executed;
    switch (step.reason) {
      case machine::StopReason::kTrapReached: {
        Outcome outcome;
        if (step.address == kInt21Entry.linear()) {
          outcome = int21();
        } else if (step.address == kInt20Entry.linear()) {
          outcome = terminate(0, Termination::kNormal);
        } else if (step.address == kDivideEntry.linear()) {
          outcome = divide_overflow();
        } else {
          result.reason = StopReason::kTrapReached;
          return result;
        }
        result.service_work += service_work_;
        service_work_ = 0;
        if (outcome == Outcome::kChildExited) {
          const std::uint64_t executed = result.executed;
          const std::uint64_t work = result.service_work;
          result = last_exit_;
          result.executed = executed;
          result.service_work = work;
          return result;
        }
        break;
      }
      case machine::StopReason::kHalted:
        result.reason = StopReason::kHalted;
        return result;
      case machine::StopReason::kBudgetExhausted:
        break;  // the checks at the top tell which budget it was
      case machine::StopReason::kUnsupportedInstruction:
        result.reason = StopReason::kUnsupportedInstruction;
        result.detail = step.detail;
        return result;
    }
  }
}

RunResult Kernel::run(std::uint64_t budget, std::optional<Deadline> deadline) {
  RunResult result = run_until_stop(budget, deadline);
  const machine::Registers& r = machine_->registers();
  result.where = {r.ip, r.cs};
  result.address = result.where.linear();
  if (!probe_refusal_.empty()) settle_refused_probe();
  if (repeats_ != 0 || !last_diagnostic_.empty()) fold_diagnostics();
  return result;
}

Kernel::Outcome Kernel::divide_overflow() {
  // As MS-DOS's own handler: the message on the console, then the program is aborted as by
  // Ctrl-C. Programs that handle divide errors themselves replace vector 0.
  static constexpr std::string_view kMessage = "Divide overflow\r\n";
  if (options_.standard_error) options_.standard_error(kMessage);
  const Outcome outcome = terminate(0, Termination::kCtrlC);
  last_exit_.detail = "divide overflow";
  return outcome;
}

void Kernel::diagnose(std::string_view message) {
  if (!options_.diagnostics) return;
  if (message == last_diagnostic_) {
    ++repeats_;
    return;
  }
  fold_diagnostics();
  last_diagnostic_ = message;
  options_.diagnostics(message);
}

void Kernel::fold_diagnostics() {
  if (repeats_ == 1) options_.diagnostics(last_diagnostic_);
  if (repeats_ > 1) {
    std::string line = "... repeated ";
    line += with_separators(repeats_);
    line += " times";
    options_.diagnostics(line);
  }
  repeats_ = 0;
  last_diagnostic_.clear();
}

}  // namespace dos
