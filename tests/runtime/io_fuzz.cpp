// A fuzz driver for the run-time's format parser and its input fields, list-directed
// READ included: FFUZZIO.EXE (fortran/fuzzio.f) reads a format from its first input
// line and uses it for a READ and a WRITE, then reads the remaining records
// list-directed; every statement has IOSTAT=, so whatever the input, the program must
// end by itself with status 0 and print nothing on standard error. A run that hangs
// (the instruction budget), stops the machine, or ends otherwise is a finding: its
// input is written to io_fuzz_finding_<n>.txt in the current folder.
//
// The run-time runs inside the machine, so this is a plain program rather than a
// libFuzzer target: `runtime_io_fuzz [seconds] [seed]` runs generated inputs (formats
// from the edit descriptors' grammar with hostile widths, records from the characters
// numbers are made of) until the time is up, and exits 1 when it found anything;
// `runtime_io_fuzz --replay FILE` runs one input again and shows what the program did.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "io_guest.h"

namespace {

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : random_(seed) {}

  std::string input() {
    std::string text = pick(20) == 0 ? noise(pick(40)) : format(0);
    text += "\n";
    const int records = static_cast<int>(pick(4));
    for (int i = 0; i < records; ++i) text += record() + "\n";
    if (pick(4) == 0 && !text.empty()) text.pop_back();  // a last line without its end
    return text;
  }

 private:
  std::uint64_t pick(std::uint64_t n) { return n == 0 ? 0 : random_() % n; }

  // A repeat count: small, since nested groups multiply them.
  std::string repeat() { return pick(2) ? std::to_string(1 + pick(20)) : std::string(); }

  std::string number() {
    switch (pick(8)) {
      case 0: return "0";
      case 1: return std::to_string(32767 + pick(3));
      case 2: return std::to_string(65535 + pick(3));
      case 3: return std::to_string(1000 + pick(100000));
      default: return std::to_string(1 + pick(30));
    }
  }

  std::string descriptor(int depth) {
    static const char* const kData[] = {"I", "F", "E", "D", "G", "L", "A"};
    switch (pick(14)) {
      case 0: case 1: case 2: case 3: case 4: {
        std::string d = kData[pick(7)];
        if (d != "A" || pick(2)) d += number();
        if (d[0] != 'L' && d[0] != 'A' && pick(3)) d.append(".").append(number());
        if ((d[0] == 'E' || d[0] == 'G') && pick(4) == 0) d.append("E").append(number());
        return d;
      }
      case 5: return number().append("X");
      case 6: return std::string(pick(2) ? "T" : pick(2) ? "TL" : "TR").append(number());
      case 7: return "/";
      case 8: return ":";
      case 9: {
        static const char* const kModes[] = {"BN", "BZ", "SP", "SS", "S"};
        return kModes[pick(5)];
      }
      case 10: return std::string(pick(2) ? "-" : "").append(std::to_string(pick(12))).append("P");
      case 11: return pick(2) ? std::string("'li''t'") : std::to_string(pick(4)).append("Hab c");
      default:
        if (depth >= 3) return "I3";
        return repeat().append(format(depth + 1));
    }
  }

  std::string format(int depth) {
    std::string text = "(";
    const int count = static_cast<int>(pick(depth == 0 ? 8 : 4));
    for (int i = 0; i < count; ++i) {
      if (i > 0 && pick(5)) text += pick(8) ? "," : " ";
      text += descriptor(depth);
    }
    if (pick(30)) text += ")";
    return text;
  }

  std::string noise(std::uint64_t length) {
    static const std::string kAll = "()IFEDGLAXTPHSBNZ0123456789.,'/:+- ";
    std::string text;
    for (std::uint64_t i = 0; i < length; ++i) text += kAll[pick(kAll.size())];
    return text;
  }

  std::string record() {
    static const std::string kNumber = "0123456789+-.eEdDqQ ,/*'\"()TtFfInfyaN\t";
    static const char* const kWhole[] = {"1.E400", "-0", "Infinity", "-Inf", "NaN",
                                         "3*", "2*1.5", "(1.0,2.0)", "'it''s'", "99999999999",
                                         "1e-400", "4.9E-324", ".", "+", "E5", "1.5D+", ",,", "/"};
    std::string text;
    const int parts = static_cast<int>(pick(6));
    for (int i = 0; i < parts; ++i) {
      if (pick(3) == 0) {
        text += kWhole[pick(std::size(kWhole))];
      } else {
        const std::uint64_t length = pick(12);
        for (std::uint64_t j = 0; j < length; ++j) text += kNumber[pick(kNumber.size())];
      }
      text += pick(3) ? " " : ",";
    }
    if (pick(40) == 0) text += std::string(1100, '7');  // longer than a record may be
    return text;
  }

  std::mt19937_64 random_;
};

}  // namespace

constexpr std::uint64_t kBudget = 100'000'000;

bool clean(const runtime_test::GuestRun& run) {
  return run.started && run.result.reason == dos::StopReason::kChildExited &&
         run.result.exit_status == 0 && run.err.empty();
}

int replay(const char* file) {
  std::ifstream in(file, std::ios::binary);
  const std::string input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const runtime_test::GuestRun run =
      runtime_test::run_program("FFUZZIO.EXE", runtime_test::programs_dir(), false, input, kBudget);
  std::printf("%s, status %d, %llu instructions\n--- standard output\n%s--- standard error\n%s",
              run.started ? dos::to_string(run.result.reason) : "did not start", run.result.exit_status,
              static_cast<unsigned long long>(run.result.executed), run.out.c_str(), run.err.c_str());
  return clean(run) ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--replay") return replay(argv[2]);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const std::uint64_t seed =
      argc > 2 ? std::strtoull(argv[2], nullptr, 10)
               : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  Generator generator(seed);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  long runs = 0, findings = 0;
  while (std::chrono::steady_clock::now() < until) {
    const std::string input = generator.input();
    const runtime_test::GuestRun run =
        runtime_test::run_program("FFUZZIO.EXE", runtime_test::programs_dir(), false, input, kBudget);
    ++runs;
    if (clean(run)) continue;
    const std::string name = "io_fuzz_finding_" + std::to_string(findings++) + ".txt";
    std::ofstream(name, std::ios::binary) << input;
    std::printf("finding %s: %s, status %d, %s\n", name.c_str(),
                run.started ? dos::to_string(run.result.reason) : "did not start",
                run.result.exit_status, run.err.c_str());
  }
  std::printf("%ld runs in %.0f s (seed %llu), %ld findings\n", runs, seconds,
              static_cast<unsigned long long>(seed), findings);
  return findings == 0 ? 0 : 1;
}
