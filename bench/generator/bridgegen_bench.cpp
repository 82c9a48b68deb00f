// bridgegen on generated declarations files of 10,000, 100,000 and 1,000,000
// statements, each run as a child process the way a user runs it. Reports the
// time of a run, the input rate, the time per statement (also net of the cost
// of a run on an empty file) and the child's peak memory.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

extern char** environ;

namespace {

// Statements of every accepted form, with argument lists of 0 to 6 items,
// some of them array elements, in varied spacing and case and with both
// kinds of line end.
class StatementMaker {
 public:
  std::string next() {
    std::string name = routine_name();
    std::string line = (draw(4) == 0) ? "      " : "";
    switch (draw(11)) {
      case 0: line += "SUBROUTINE " + name; break;
      case 1: line += "SUBROUTINE " + name + arguments(); break;
      case 2: line += "subroutine " + name + arguments(); break;
      case 3: line += "INTEGER FUNCTION " + name + arguments(); break;
      case 4: line += "INTEGER*2 FUNCTION " + name + arguments(); break;
      case 5: line += "REAL FUNCTION " + name + arguments(); break;
      case 6: line += "DOUBLE PRECISION FUNCTION " + name + arguments(); break;
      case 7: line += "COMPLEX FUNCTION " + name + arguments(); break;
      case 8: line += "COMPLEX*16 FUNCTION " + name + arguments(); break;
      case 9: line += "LOGICAL FUNCTION " + name + arguments(); break;
      default: line += "CHARACTER*" + std::to_string(1 + draw(80)) + " FUNCTION " + name + arguments();
    }
    line += (draw(2) == 0) ? "\r\n" : "\n";
    return line;
  }

 private:
  std::uint32_t draw(std::uint32_t below) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % below;
  }
  std::string routine_name() {
    std::string name(1, static_cast<char>('A' + draw(26)));
    for (std::uint32_t i = 0, n = 3 + draw(4); i < n; ++i) {
      name += "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[draw(36)];
    }
    return name;
  }
  std::string arguments() {
    std::string list = "(";
    for (std::uint32_t i = 0, n = draw(7); i < n; ++i) {
      if (i > 0) list += ", ";
      list += static_cast<char>('A' + draw(26));
      list += std::to_string(draw(100));
      if (draw(5) == 0) list += "(1, " + std::to_string(draw(9)) + ")";
    }
    return list + ")";
  }
  std::uint32_t state_ = 12345;
};

const std::filesystem::path& workplace() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "bridgegen-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] { std::filesystem::remove_all(workplace()); });
    return std::filesystem::path(pattern);
  }();
  return dir;
}

// decl<count>.dcl in the workplace, made once.
std::string declarations_file(std::int64_t count) {
  std::string name = "decl" + std::to_string(count) + ".dcl";
  std::filesystem::path path = workplace() / name;
  if (!std::filesystem::exists(path)) {
    std::ofstream file(path, std::ios::binary);
    StatementMaker maker;
    for (std::int64_t i = 0; i < count; ++i) file << maker.next();
  }
  return name;
}

struct ChildRun {
  double seconds;
  double peak_megabytes;
};

// Runs bridgegen on `name` in the workplace, console to /dev/null, after
// removing the outputs of the previous run so that no question is asked.
ChildRun run_bridgegen(const std::string& name) {
  const std::string base = name.substr(0, name.find('.'));
  std::filesystem::remove(workplace() / (base + ".asm"));
  std::filesystem::remove(workplace() / (base + ".def"));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string input = (workplace() / name).string();
  // Absolute input name, outputs named by option: they land in the current
  // directory, which the child shares with this process.
  std::string table = "/T=" + base, definitions = "/D=" + base;
  char* argv[] = {const_cast<char*>(BRIDGEGEN_PROGRAM), const_cast<char*>(input.c_str()),
                  table.data(), definitions.data(), nullptr};

  auto start = std::chrono::steady_clock::now();
  pid_t child;
  if (posix_spawn(&child, BRIDGEGEN_PROGRAM, &actions, nullptr, argv, environ) != 0) std::abort();
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  if (!std::filesystem::exists(workplace() / (base + ".def"))) std::abort();
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss / 1024.0};
}

// The fixed cost of a run: process start, banner, opening and closing files.
double empty_run_seconds() {
  static const double seconds = [] {
    std::string name = declarations_file(0);
    double best = 1e9;
    for (int i = 0; i < 20; ++i) best = std::min(best, run_bridgegen(name).seconds);
    return best;
  }();
  return seconds;
}

void BM_Bridgegen(benchmark::State& state) {
  const std::int64_t statements = state.range(0);
  std::filesystem::current_path(workplace());
  const std::string name = declarations_file(statements);
  const double bytes = static_cast<double>(std::filesystem::file_size(workplace() / name));
  const double fixed = empty_run_seconds();

  double total = 0, peak = 0;
  for (auto _ : state) {
    ChildRun run = run_bridgegen(name);
    state.SetIterationTime(run.seconds);
    total += run.seconds;
    peak = std::max(peak, run.peak_megabytes);
  }
  const double per_run = total / static_cast<double>(state.iterations());
  state.counters["input_MB"] = bytes / 1e6;
  state.counters["input_MB_per_s"] = bytes / 1e6 / per_run;
  state.counters["ns_per_statement"] = per_run * 1e9 / static_cast<double>(statements);
  state.counters["net_ns_per_statement"] =
      (per_run - fixed) * 1e9 / static_cast<double>(statements);
  state.counters["peak_MB"] = peak;
}

BENCHMARK(BM_Bridgegen)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
