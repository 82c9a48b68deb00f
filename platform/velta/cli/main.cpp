// velta HOST.EXE DEFINITIONS.DEF [SCRIPT]: the parent environment as a command.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "format/text.h"
#include "velta/cli/interpreter.h"
#include "velta/cli/trace.h"
#include "velta/host_check.h"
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
    "  --json                 JSON: one object per call and per variable shown\n"
    "  --stop-on-error        end the script at its first error (default: go on)\n"
    "  --max-instructions N   most guest instructions the host's start-up, one call, or\n"
    "                         its end may take (default 50000000)\n"
    "  --trace                show the road of each call: hand-over, registers, the frame\n"
    "                         below S, every instruction executed, registers on return\n"
    "  --trace-limit N        most instructions listed per call (default 400)\n"
    "  --dir DIR              folder the host's routines see as drive C:, read-only\n"
    "                         (without it they find no files at all)\n"
    "  --dir DIR:rw, --write-dir DIR\n"
    "                         the same, and they may also create, write and delete\n"
    "                         files there (nothing outside the folder is reachable)\n"
    "  --no-check             do not check the host's routine table against the\n"
    "                         definitions file (checked when HOST.MAP lies beside it)\n"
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
    "  COPROCESSOR Z'0377'            load the 8087 control word (here: overflow unmasked)\n"
    "\n"
    "The arguments of one call share the parent's argument storage of 61440 bytes (no\n"
    "variable is larger) and its stack, which holds at most 831 arguments.\n";

struct Arguments {
  bool json = false;
  bool stop_on_error = false;
  std::uint64_t max_instructions = 50'000'000;
  bool trace = false;
  bool check = true;
  std::size_t trace_limit = 400;
  std::vector<std::string> files;
  std::optional<std::string> folder;
  bool folder_writable = false;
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
    } else if (a == "--no-check") {
      args.check = false;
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
    } else if (a == "--dir" || a == "--write-dir") {
      if (i + 1 >= argc) {
        std::cerr << "velta: " << a << " needs a folder\n";
        return 2;
      }
      std::string folder = argv[++i];
      args.folder_writable = a == "--write-dir";
      if (a == "--dir" && folder.size() > 3 && folder.ends_with(":rw")) {
        folder.resize(folder.size() - 3);
        args.folder_writable = true;
      }
      args.folder = folder;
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
  if (std::error_code failed; args.folder && !std::filesystem::is_directory(*args.folder, failed)) {
    std::cerr << "velta: no such folder: " << *args.folder << "\n";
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

void print_console(std::ostream& out, const std::string& text) {
  for (char c : text) {
    if (c != '\r') out << c;
  }
}

}  // namespace

// The longest script line read; a longer one (or an endless stream without a line end)
// ends the script with an error.
constexpr std::size_t kLongestLine = 1 << 16;

enum class LineRead { kLine, kEnd, kTooLong };

LineRead read_line(std::istream& in, std::string& line) {
  line.clear();
  for (;;) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) return line.empty() ? LineRead::kEnd : LineRead::kLine;
    if (c == '\n') return LineRead::kLine;
    if (line.size() == kLongestLine) return LineRead::kTooLong;
    line += static_cast<char>(c);
  }
}

// Standard output could not be written (a full disk, a closed pipe): the results are
// lost, so the run is a failure whatever the script did.
bool output_failed() {
  std::cout.flush();
  return !std::cout;
}

// The host comes first: an MZ executable begins with "MZ" (or "ZM").
bool is_mz_executable(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char magic[2] = {};
  file.read(magic, 2);
  return file.gcount() == 2 &&
         ((magic[0] == 'M' && magic[1] == 'Z') || (magic[0] == 'Z' && magic[1] == 'M'));
}

// The host against the definitions file, through the map beside it: what the start line
// says about it, and the warnings.
struct HostCheck {
  std::string note;
  std::vector<std::string> warnings;
};

HostCheck check_host(const Arguments& args, const velta::Session& session,
                     const std::vector<velta::Definition>& definitions) {
  HostCheck check;
  if (!args.check) {
    check.note = "not checked (--no-check)";
    return check;
  }
  const std::filesystem::path host(args.files[0]);
  const std::optional<std::filesystem::path> map = velta::map_beside(host);
  if (!map) {
    check.note = "the check against the host was not possible: no " +
                 std::filesystem::path(host).replace_extension(".MAP").filename().string() +
                 " beside it";
    return check;
  }
  try {
    check.warnings = velta::check_host(session, velta::read_host_map(*map), definitions);
    check.note = "checked against " + map->filename().string();
  } catch (const velta::Error& e) {
    check.note = std::string("the check against the host was not possible: ") + e.what();
  }
  return check;
}

int finish(int status) {
  if (!output_failed()) return status;
  std::cerr << "velta: cannot write standard output\n";
  return 1;
}

// The definitions file, or why it cannot be read (with a hint when the script seems to
// stand in its place).
std::optional<std::vector<velta::Definition>> read_definitions(const Arguments& args) {
  try {
    return velta::read_definitions(args.files[1]);
  } catch (const velta::DefinitionError& e) {
    // A script given before the definitions file is the likely mistake when the
    // third name is the .DEF.
    const bool swapped = args.files.size() == 3 &&
                         format::upper(std::filesystem::path(args.files[2]).extension().string()) == ".DEF";
    std::cerr << "velta: " << e.what()
              << (swapped ? "; the definitions file comes second, the script third" : "") << "\n";
    return std::nullopt;
  }
}

// Where the statements come from: the script file, or standard input.
struct Script {
  std::ifstream file;
  std::istream* in = &std::cin;
  std::string name = "<stdin>";
  bool interactive = false;  // standard input is a terminal: prompt, do not echo
};

bool open_script(const Arguments& args, Script& script) {
  if (args.files.size() == 3) {
    std::error_code ec;
    if (std::filesystem::is_directory(args.files[2], ec)) {
      std::cerr << "velta: cannot read " << args.files[2] << ": is a directory\n";
      return false;
    }
    script.file.open(args.files[2], std::ios::binary);
    if (!script.file) {
      std::cerr << "velta: cannot open the script " << args.files[2] << ": " << std::strerror(errno)
                << "\n";
      return false;
    }
    script.in = &script.file;
    script.name = args.files[2];
  }
  script.interactive = script.in == &std::cin && isatty(STDIN_FILENO) != 0;
  return true;
}

// The start line (or its JSON record) and the check's warnings.
void report_start(const Arguments& args, const velta::Session& session, std::size_t definitions,
                  const HostCheck& check) {
  const velta::HandOver& h = session.hand_over();
  if (args.json) {
    std::cout << "{\"start\": true, \"definitions\": " << definitions
              << ", \"call_entry\": \"" << velta::cli::hex4(h.call_entry.segment) << ":"
              << velta::cli::hex4(h.call_entry.offset) << "\", \"exit_entry\": \""
              << velta::cli::hex4(h.exit_entry.segment) << ":" << velta::cli::hex4(h.exit_entry.offset)
              << "\", \"check\": " << velta::cli::json_string(check.note) << ", \"warnings\": [";
    for (std::size_t i = 0; i < check.warnings.size(); ++i) {
      std::cout << (i ? ", " : "") << velta::cli::json_string(check.warnings[i]);
    }
    std::cout << "]}\n";
  } else {
    char line[128];
    std::snprintf(line, sizeof line,
                  "host started: %zu definition(s) loaded, call entry %04X:%04X, exit entry "
                  "%04X:%04X; ",
                  definitions, h.call_entry.segment, h.call_entry.offset,
                  h.exit_entry.segment, h.exit_entry.offset);
    std::cout << line << check.note << "\n";
  }
  for (const std::string& warning : check.warnings) {
    std::cerr << "velta: warning: " << warning << "\n";
  }
}

// Each statement of the script through the interpreter, until the script ends or the
// interpreter stops. False when a line could not be read whole or the script not at all.
bool run_script(Script& script, velta::cli::Interpreter& interpreter, int& line_number) {
  std::string line;
  bool read_all = true;
  for (;;) {
    if (script.interactive) {
      std::cout << "velta> " << std::flush;
    }
    const LineRead read = read_line(*script.in, line);
    if (read == LineRead::kEnd) break;
    ++line_number;
    if (read == LineRead::kTooLong) {
      std::cerr << script.name << ":" << line_number << ": error: the line is longer than "
                << kLongestLine << " characters; the script ends here\n";
      read_all = false;
      break;
    }
    if (!interpreter.execute(line, line_number, script.name)) break;
    if (output_failed()) break;
  }
  if (script.in->bad()) {
    std::cerr << "velta: cannot read " << script.name << "\n";
    read_all = false;
  }
  if (script.interactive) std::cout << "\n";
  return read_all;
}

// Why the session ended before the script did: the host ended inside a call, or the
// session failed and the host was stopped.
void report_early_ending(const Arguments& args, const velta::cli::Interpreter::Ending& ending) {
  const bool host_ended = ending.kind == velta::cli::Interpreter::Ending::kHostEnded;
  std::string why = host_ended ? "the host ended inside a call at line " +
                                     std::to_string(ending.line)
                               : "the session failed at line " + std::to_string(ending.line) +
                                     "; the host was stopped, not ended";
  if (ending.damaged_at != 0) {
    why += ", after the call at line " + std::to_string(ending.damaged_at) +
           " may have damaged the host's stack";
  }
  if (args.json) {
    std::cout << "{\"end\": false, \"reason\": "
              << velta::cli::json_string(host_ended ? "host ended" : "session failed")
              << ", \"line\": " << ending.line << ", \"message\": "
              << velta::cli::json_string(why + ": " + ending.message) << "}\n";
  } else {
    std::cout << why << "\n";
  }
}

// The host ended through its exit entry; false when it did not end cleanly.
bool end_host(const Arguments& args, velta::Session& session, const velta::cli::Interpreter& interpreter,
              int line_number) {
  try {
    velta::EndResult end = session.end();
    print_console(std::cout, end.output);
    print_console(std::cerr, end.error_output);
    if (args.json) {
      std::cout << "{\"end\": true, \"exit_status\": " << unsigned{end.exit_status} << "}\n";
    } else {
      std::cout << "host ended through its exit entry, exit status " << unsigned{end.exit_status}
                << " (the host gives it no meaning)\n";
    }
    return true;
  } catch (const velta::Error& e) {
    const std::string why = "the host did not end cleanly" + interpreter.damage_note() + ": " + e.what();
    std::cerr << "velta: " << why << "\n";
    if (args.json) {
      std::cout << "{\"end\": false, \"reason\": \"session failed\", \"line\": " << line_number
                << ", \"message\": " << velta::cli::json_string(why) << "}\n";
    }
    return false;
  }
}

int main(int argc, char** argv) {
  Arguments args;
  if (auto status = parse_arguments(argc, argv, args)) return *status;

  std::error_code ec;
  if (std::filesystem::is_regular_file(args.files[0], ec) && !is_mz_executable(args.files[0])) {
    std::cerr << "velta: " << args.files[0]
              << " is not an MZ executable; the host comes first, the definitions file second\n";
    return 1;
  }
  const std::optional<std::vector<velta::Definition>> definitions = read_definitions(args);
  if (!definitions) return 1;
  Script script;
  if (!open_script(args, script)) return 1;

  velta::SessionOptions options;
  options.instruction_budget = args.max_instructions;
  if (args.folder) options.folder = *args.folder;
  options.folder_writable = args.folder_writable;
  std::optional<velta::Session> session;
  try {
    session.emplace(velta::Session::start(std::filesystem::path(args.files[0]), options));
  } catch (const velta::Error& e) {
    std::cerr << "velta: the host did not start: " << e.what() << "\n";
    return 1;
  }
  print_console(std::cout, session->start_output());
  print_console(std::cerr, session->start_error_output());
  report_start(args, *session, definitions->size(), check_host(args, *session, *definitions));

  std::optional<velta::cli::CallTracer> tracer;
  if (args.trace && !args.json) {
    velta::cli::print_hand_over(std::cout, session->hand_over());
    tracer.emplace(std::cout, session->hand_over(), args.trace_limit);
  }
  SessionHost host(*session, tracer ? &*tracer : nullptr);
  velta::cli::Interpreter interpreter(
      *definitions, host, std::cout, std::cerr,
      {.json = args.json, .stop_on_error = args.stop_on_error, .echo = !script.interactive});
  int line_number = 0;
  const bool read_all = run_script(script, interpreter, line_number);

  if (interpreter.ending().kind != velta::cli::Interpreter::Ending::kNone) {
    report_early_ending(args, interpreter.ending());
    return finish(1);
  }
  if (!end_host(args, *session, interpreter, line_number)) return finish(1);
  return finish(read_all && interpreter.error_count() == 0 ? 0 : 1);
}
