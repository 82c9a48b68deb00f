// velta HOST.EXE DEFINITIONS.DEF [SCRIPT]: the parent environment as a command.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "format/text.h"
#include "velta/cli/interpreter.h"
#include "velta/cli/trace.h"
#include "velta/velta.h"

namespace {

constexpr const char* kVersion = "velta 1.0";

constexpr const char* kUsage =
    "usage: velta [options] HOST.EXE DEFINITIONS.DEF [SCRIPT]\n"
    "\n"
    "Loads the definitions file, starts the interface host, runs the script of calls (a\n"
    "file, or standard input: interactive with a prompt when it is a terminal) and ends\n"
    "the host at the end of the script.\n"
    "\n"
    "options:\n"
    "  --json                 one JSON object per call (and per SHOW) instead of text\n"
    "  --stop-on-error        end the script at its first error (default: go on)\n"
    "  --max-instructions N   most guest instructions the host's start-up, one call, or\n"
    "                         its end may take (default 50000000)\n"
    "  --trace                show the road of each call: hand-over, registers, the frame\n"
    "                         below S, every instruction executed, registers on return\n"
    "  --trace-limit N        most instructions listed per call (default 400)\n"
    "  --help                 this text\n"
    "  --version              the version\n"
    "\n"
    "script statements (one per line, ! starts a comment):\n"
    "  INTEGER I = 6                  declare a variable: INTEGER, INTEGER*2, REAL,\n"
    "  REAL X(10) = 10*1.5            DOUBLE PRECISION, COMPLEX, COMPLEX*16, LOGICAL,\n"
    "  CHARACTER*12 S = 'HELLO'       CHARACTER*n; dimensions; values by columns\n"
    "  I = -5                         assign (a whole variable or one element A(2,3))\n"
    "  IMULT( I J )                   call a routine by its word; constants become\n"
    "  IZERO                          temporaries; a LANG.NO.ARGS word takes none\n"
    "  CHARACTER*24 FUNCTION GREET    state a CHARACTER function's result length\n"
    "  CALL 11                        call by routine number\n"
    "  SHOW I X                       show variables (all without names)\n"
    "  COPROCESSOR Z'0372'            load the 8087 control word (here: overflow unmasked)\n";

struct Arguments {
  bool json = false;
  bool stop_on_error = false;
  std::uint64_t max_instructions = 50'000'000;
  bool trace = false;
  std::size_t trace_limit = 400;
  std::vector<std::string> files;
};

// Parses the command line; returns an exit status when the run is over already.
std::optional<int> parse_arguments(int argc, char** argv, Arguments& args) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (a == "--version") {
      std::cout << kVersion << "\n";
      return 0;
    }
    if (a == "--json") {
      args.json = true;
    } else if (a == "--stop-on-error") {
      args.stop_on_error = true;
    } else if (a == "--trace") {
      args.trace = true;
    } else if (a == "--trace-limit") {
      if (i + 1 >= argc) {
        std::cerr << "velta: --trace-limit needs a number\n";
        return 2;
      }
      std::string n = argv[++i];
      auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), args.trace_limit);
      if (ec != std::errc() || end != n.data() + n.size()) {
        std::cerr << "velta: --trace-limit needs a number, not '" << n << "'\n";
        return 2;
      }
      args.trace = true;
    } else if (a == "--max-instructions") {
      if (i + 1 >= argc) {
        std::cerr << "velta: --max-instructions needs a number\n";
        return 2;
      }
      std::string n = argv[++i];
      auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), args.max_instructions);
      if (ec != std::errc() || end != n.data() + n.size() || args.max_instructions == 0) {
        std::cerr << "velta: --max-instructions needs a positive number, not '" << n << "'\n";
        return 2;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      std::cerr << "velta: unknown option " << a << "\n" << kUsage;
      return 2;
    } else {
      args.files.push_back(a);
    }
  }
  if (args.files.size() < 2 || args.files.size() > 3) {
    std::cerr << "velta: expected HOST.EXE DEFINITIONS.DEF and an optional SCRIPT, got "
              << args.files.size() << " name(s)\n"
              << kUsage;
    return 2;
  }
  if (args.trace && args.json) {
    std::cerr << "velta: --trace draws text; it cannot be combined with --json\n";
    return 2;
  }
  return std::nullopt;
}

class SessionHost : public velta::cli::Host {
 public:
  SessionHost(velta::Session& session, velta::cli::CallTracer* tracer)
      : session_(session), tracer_(tracer) {}

  std::uint16_t stack_top() const override { return session_.hand_over().saved_stack_top; }
  void set_coprocessor_control(std::uint16_t control_word) override {
    session_.set_coprocessor_control(control_word);
  }

  velta::CallResult call(std::int16_t number, std::span<const velta::Argument> arguments,
                         std::uint16_t result_size) override {
    velta::CallResult result;
    if (!tracer_) {
      session_.call(number, arguments, result_size, result);
      return result;
    }
    tracer_->begin();
    machine::Machine& m = session_.machine();
    m.set_observer([this](const machine::Machine& at) { tracer_->before_instruction(at); });
    try {
      session_.call(number, arguments, result_size, result);
    } catch (...) {
      m.set_observer({});
      throw;
    }
    m.set_observer({});
    tracer_->end(result);
    return result;
  }

 private:
  velta::Session& session_;
  velta::cli::CallTracer* tracer_;
};

std::string hex4(unsigned value) { return format::hex(value & 0xFFFF, 4); }

void print_console(std::ostream& out, const std::string& text) {
  for (char c : text) {
    if (c != '\r') out << c;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (auto status = parse_arguments(argc, argv, args)) return *status;

  std::vector<velta::Definition> definitions;
  try {
    definitions = velta::read_definitions(args.files[1]);
  } catch (const velta::DefinitionError& e) {
    std::cerr << "velta: " << e.what() << "\n";
    return 1;
  }

  std::ifstream script_file;
  std::istream* script = &std::cin;
  std::string script_name = "<stdin>";
  if (args.files.size() == 3) {
    script_file.open(args.files[2], std::ios::binary);
    if (!script_file) {
      std::cerr << "velta: cannot open script " << args.files[2] << "\n";
      return 1;
    }
    script = &script_file;
    script_name = args.files[2];
  }
  bool interactive = script == &std::cin && isatty(STDIN_FILENO) != 0;

  velta::SessionOptions options;
  options.instruction_budget = args.max_instructions;
  std::optional<velta::Session> session;
  try {
    session.emplace(velta::Session::start(std::filesystem::path(args.files[0]), options));
  } catch (const velta::Error& e) {
    std::cerr << "velta: the host did not start: " << e.what() << "\n";
    return 1;
  }
  print_console(std::cout, session->start_output());
  print_console(std::cerr, session->start_error_output());
  const velta::HandOver& h = session->hand_over();
  if (args.json) {
    std::cout << "{\"start\": true, \"definitions\": " << definitions.size()
              << ", \"call_entry\": \"" << hex4(h.call_entry.segment) << ":"
              << hex4(h.call_entry.offset) << "\", \"exit_entry\": \""
              << hex4(h.exit_entry.segment) << ":" << hex4(h.exit_entry.offset) << "\"}\n";
  } else {
    char line[128];
    std::snprintf(line, sizeof line,
                  "host started: %zu definition(s) loaded, call entry %04X:%04X, exit entry "
                  "%04X:%04X\n",
                  definitions.size(), h.call_entry.segment, h.call_entry.offset,
                  h.exit_entry.segment, h.exit_entry.offset);
    std::cout << line;
  }

  std::optional<velta::cli::CallTracer> tracer;
  if (args.trace && !args.json) {
    velta::cli::print_hand_over(std::cout, session->hand_over());
    tracer.emplace(std::cout, session->hand_over(), args.trace_limit);
  }
  SessionHost host(*session, tracer ? &*tracer : nullptr);
  velta::cli::Interpreter interpreter(
      definitions, host, std::cout, std::cerr,
      {.json = args.json, .stop_on_error = args.stop_on_error, .echo = !interactive});
  std::string line;
  int line_number = 0;
  for (;;) {
    if (interactive) {
      std::cout << "velta> " << std::flush;
    }
    if (!std::getline(*script, line)) break;
    ++line_number;
    if (!interpreter.execute(line, line_number, script_name)) break;
    std::cout << std::flush;
  }
  if (interactive) std::cout << "\n";

  int status = interpreter.error_count() == 0 ? 0 : 1;
  if (interpreter.host_ended() || !session->host_running()) {
    if (!args.json) std::cout << "host ended inside a call\n";
    return 1;
  }
  try {
    velta::EndResult end = session->end();
    print_console(std::cout, end.output);
    print_console(std::cerr, end.error_output);
    if (args.json) {
      std::cout << "{\"end\": true, \"exit_status\": " << unsigned{end.exit_status} << "}\n";
    } else {
      std::cout << "host ended through its exit entry, exit status " << unsigned{end.exit_status}
                << " (the host gives it no meaning)\n";
    }
  } catch (const velta::Error& e) {
    std::cerr << "velta: the host did not end cleanly: " << e.what() << "\n";
    return 1;
  }
  return status;
}
