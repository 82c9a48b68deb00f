// run86: runs an MS-DOS program in the machine model, with its console output on the
// terminal, and ends with the program's exit status.
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "dos/dos.h"
#include "files/files.h"
#include "format/text.h"
#include "machine/disassembler.h"
#include "machine/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: run86 [--max-instructions N] [--max-seconds S] [--stats] [--trace] [--trace-limit N]\n"
    "             [--dir DIR[:rw] | --write-dir DIR] PROGRAM.EXE [arguments]\n"
    "Runs an MS-DOS program (an MZ executable, or a .COM file) on the 8086 model.\n"
    "  --max-instructions N  stop the program after N instructions (exit status 1);\n"
    "                        default 1000000000, 0 for no limit; what DOS services do\n"
    "                        for the program counts too (one per byte they move)\n"
    "  --max-seconds S       stop the program after S seconds (exit status 1)\n"
    "  --stats               print the instructions executed and the emulated MIPS\n"
    "  --trace               list every instruction executed, with its address,\n"
    "                        disassembly and the registers before it, on standard error\n"
    "  --trace-limit N       list at most N instructions (default 100000); implies --trace\n"
    "  --dir DIR             folder the program sees as drive C:, read-only: it may\n"
    "                        open and read files there and load programs by EXEC\n"
    "                        (default: the program's own folder)\n"
    "  --dir DIR:rw, --write-dir DIR\n"
    "                        the same, and the program may also create, write,\n"
    "                        rename and delete files and folders inside it\n"
    "  --help                show this text\n"
    "  --version             show the version\n";

constexpr int kFailure = 1;  // run86 itself failed, or stopped the program
constexpr int kBadUsage = 2;
// Larger than any program that fits in conventional memory, with room for overlays.
constexpr std::size_t kProgramLimit = 4 << 20;

struct Settings {
  // A runaway program ends with a message instead of spinning for ever.
  std::uint64_t max_instructions = 1'000'000'000;
  std::optional<double> max_seconds;
  bool stats = false;
  bool trace = false;
  std::uint64_t trace_limit = 100000;
  std::optional<fs::path> dir;
  bool writable = false;
  fs::path program;
  std::vector<std::string> arguments;
};

int usage_error(const std::string& message) {
  std::fprintf(stderr, "run86: %s\n%s", message.c_str(), kUsage);
  return kBadUsage;
}

// Parses the command line; options stop at the program name, whose arguments follow.
std::optional<int> parse(int argc, char** argv, Settings& settings) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (option == "--version") {
      std::fputs("run86 1.0\n", stdout);
      return 0;
    }
    if (option == "--stats") {
      settings.stats = true;
    } else if (option == "--trace") {
      settings.trace = true;
    } else if (option == "--max-instructions" || option == "--dir" || option == "--write-dir" ||
               option == "--trace-limit" || option == "--max-seconds") {
      if (i + 1 == argc) return usage_error(option + " needs a value");
      std::string value = argv[++i];
      if (option == "--max-seconds") {
        char* end = nullptr;
        errno = 0;
        const double seconds = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || errno != 0 || !(seconds > 0) || seconds > 1e9) {
          return usage_error("--max-seconds needs a positive number of seconds, not \"" + value +
                             "\"");
        }
        settings.max_seconds = seconds;
        continue;
      }
      if (option == "--dir" || option == "--write-dir") {
        settings.writable = option == "--write-dir";
        if (option == "--dir" && value.size() > 3 && value.ends_with(":rw")) {
          value.resize(value.size() - 3);
          settings.writable = true;
        }
        settings.dir = value;
        continue;
      }
      char* end = nullptr;
      errno = 0;
      const unsigned long long n = std::strtoull(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || errno != 0 || value[0] == '-' ||
          (n == 0 && option == "--trace-limit")) {
        return usage_error(option + " needs a positive number, not \"" + value + "\"");
      }
      if (option == "--trace-limit") {
        settings.trace = true;
        settings.trace_limit = n;
        continue;
      }
      settings.max_instructions = n;
    } else if (option.size() > 1 && option[0] == '-' && option != "--") {
      return usage_error("unknown option " + option);
    } else {
      if (option == "--") ++i;
      break;
    }
  }
  if (std::error_code failed; settings.dir && !fs::is_directory(*settings.dir, failed)) {
    return usage_error("no such folder: " + settings.dir->string());
  }
  if (i >= argc) return usage_error("no program given");
  settings.program = argv[i++];
  settings.arguments.assign(argv + i, argv + argc);
  return std::nullopt;
}

using format::upper;

// The program's DOS path: C:\ and its place inside the mapped folder, or its name alone.
std::string dos_path(const fs::path& folder, const fs::path& program) {
  std::error_code failure;
  const fs::path relative = fs::relative(fs::absolute(program), fs::absolute(folder), failure);
  const bool inside = !failure && !relative.empty() && *relative.begin() != "..";
  std::string path = "C:";
  for (const fs::path& part : inside ? relative : program.filename()) {
    path += '\\';
    path += upper(part.string());
  }
  return path;
}

// `failed` is set once a write does not go through: the run then ends with status 1.
void write_out(FILE* stream, std::string_view bytes, bool& failed) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) failed = true;
  // Keeps the two streams in the order the program wrote them.
  if (std::fflush(stream) != 0) failed = true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (const auto done = parse(argc, argv, settings)) return *done;

  const files::Input program = files::read_input(settings.program, kProgramLimit);
  if (!program.ok()) {
    std::fprintf(stderr, "run86: %s\n", program.error.c_str());
    return kFailure;
  }
  const std::vector<std::uint8_t>& image = program.bytes;

  // DOS tail: each argument after a blank, then a carriage return that the length leaves
  // out; 126 characters at most, so that the carriage return fits.
  std::string tail;
  for (const std::string& argument : settings.arguments) tail += " " + argument;
  if (tail.size() > 126) {
    std::fprintf(stderr, "run86: the arguments take %zu characters; MS-DOS allows 126\n",
                 tail.size());
    return kFailure;
  }

  const fs::path folder = settings.dir.value_or(
      settings.program.parent_path().empty() ? fs::path(".") : settings.program.parent_path());
  machine::Machine machine;
  dos::Options options;
  bool output_failed = false;
  options.standard_output = [&](std::string_view bytes) { write_out(stdout, bytes, output_failed); };
  options.standard_error = [&](std::string_view bytes) { write_out(stderr, bytes, output_failed); };
  options.diagnostics = [](std::string_view message) {
    std::fprintf(stderr, "run86: %.*s\n", static_cast<int>(message.size()), message.data());
  };
  options.standard_input = [](std::span<std::uint8_t> buffer) -> std::size_t {
    // One read: a line from a terminal, or what a pipe or file has ready.
    while (true) {
      const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return 0;
    }
  };
  options.program_directory = folder;
  options.directory_writable = settings.writable;
  dos::Dos dos(machine, std::move(options));

  // run86's own block: its PSP, then a HLT at the return point (never executed: the run
  // stops when the program ends) and 256 bytes of stack above it.
  const auto parent = dos.create_native_parent(0x30);
  if (!parent) {
    std::fputs("run86: no memory for the parent block\n", stderr);
    return kFailure;
  }
  const machine::FarAddress return_point{0x0000, parent->first_free()};
  machine.write_byte(return_point.linear(), 0xF4);
  machine.add_trap(return_point.linear());

  dos::ExecRequest request;
  request.image = image;
  request.path = dos_path(folder, settings.program);
  request.tail_length = static_cast<std::uint8_t>(tail.size());
  request.tail_text.assign(tail.begin(), tail.end());
  request.tail_text.push_back('\r');
  request.return_point = return_point;
  request.parent_stack = {0x0200, parent->first_free()};
  const dos::ExecResult started = dos.exec(*parent, request);
  if (!started) {
    std::fprintf(stderr, "run86: %s: %s\n", settings.program.string().c_str(),
                 started.error.c_str());
    return kFailure;
  }

  const std::uint64_t budget = settings.max_instructions != 0
                                   ? settings.max_instructions
                                   : std::numeric_limits<std::uint64_t>::max();
  std::uint64_t traced = 0;
  if (settings.trace) {
    machine.set_observer([&](const machine::Machine& m) {
      if (traced++ >= settings.trace_limit) return;
      const machine::Registers& r = m.registers();
      const machine::Disassembly d = machine::disassemble(m, r.cs, r.ip);
      std::fprintf(stderr, "%04X:%04X  %-28s %s\n", r.cs, r.ip, d.text.c_str(),
                   machine::format_registers(r).c_str());
    });
  }
  const auto start = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (settings.max_seconds) {
    deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(*settings.max_seconds));
  }
  const dos::RunResult result = dos.run(budget, deadline);
  if (settings.trace && traced > settings.trace_limit) {
    std::fprintf(stderr, "run86: %llu more instruction(s) not listed (--trace-limit)\n",
                 static_cast<unsigned long long>(traced - settings.trace_limit));
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

  if (settings.stats) {
    const double seconds = elapsed.count();
    std::fprintf(stderr, "run86: %llu instructions in %.3f s, %.2f emulated MIPS\n",
                 static_cast<unsigned long long>(result.executed), seconds,
                 seconds > 0 ? static_cast<double>(result.executed) / seconds / 1e6 : 0.0);
  }
  if (output_failed) {
    std::fputs("run86: the program's output could not be written\n", stderr);
    return kFailure;
  }
  // A program that ended by itself gives its status; one that DOS aborted fails.
  if (result.reason == dos::StopReason::kChildExited && result.detail.empty()) {
    return result.exit_status;
  }
  std::fprintf(stderr, "run86: %s\n", dos::describe(result).c_str());
  return kFailure;
}
