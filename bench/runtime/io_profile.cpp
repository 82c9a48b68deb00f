// Where IOBENCH.EXE's guest instructions go: runs it once with the machine's observer,
// counts the instructions executed at each address and adds them up by procedure of the
// run-time (and of the program), and counts the MS-DOS calls by function. Procedures
// (with how often each was entered: its first instruction's count, so a loop back to
// it counts too) come from the assembler's listings (their offsets inside the module's code) placed by
// the link map (where the module's public procedures lie). A tool for reading, run by
// hand: `runtime_io_profile`; it changes nothing in the benchmark's own run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "iobench_guest.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Procedure {
  std::uint32_t start = 0;  // physical address
  std::string name;
};

// Publics by value in the map: " SSSS:OOOO      NAME".
std::map<std::string, std::uint32_t> map_publics(const std::string& map) {
  std::map<std::string, std::uint32_t> publics;
  static const std::regex line(R"(^ ([0-9A-F]{4}):([0-9A-F]{4})  (?:Abs|   ) (\S+)\s*$)");
  std::istringstream in(map);
  for (std::string text; std::getline(in, text);) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::smatch m;
    if (std::regex_match(text, m, line))
      publics[m[3]] = std::stoul(m[1], nullptr, 16) * 16 + std::stoul(m[2], nullptr, 16);
  }
  return publics;
}

// The procedures of one listing, placed where the map puts its public ones; `load` is
// the program's load paragraph times 16 (map addresses are relative to the image).
void add_listing(const std::string& listing, const std::string& module,
                 const std::map<std::string, std::uint32_t>& publics, std::uint32_t load,
                 std::vector<Procedure>& out) {
  static const std::regex proc(R"(^([0-9A-F]{4})\s+(?:[0-9A-F]{2} )*\s*(\w+)\s+PROC\b.*)",
                               std::regex::icase);
  std::vector<std::pair<std::uint32_t, std::string>> found;
  std::istringstream in(listing);
  for (std::string text; std::getline(in, text);) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::smatch m;
    if (std::regex_match(text, m, proc)) found.emplace_back(std::stoul(m[1], nullptr, 16), m[2]);
  }
  for (const auto& [offset, name] : found) {
    const auto at = publics.find(name);
    if (at == publics.end()) continue;
    const std::uint32_t base = at->second - offset;
    for (const auto& [o, n] : found) out.push_back({load + base + o, module + ":" + n});
    return;
  }
  std::fprintf(stderr, "%s: no public procedure found in the map; left out\n", module.c_str());
}

}  // namespace

int main() {
  const std::vector<std::uint8_t> image = runtime_bench::iobench_image();
  const std::map<std::string, std::uint32_t> publics = map_publics(read_text(IOBENCH_MAP));

  machine::Machine machine;
  const fs::path folder = fs::temp_directory_path() / "frtio_profile";
  fs::create_directories(folder);
  dos::Dos dos(machine, runtime_bench::iobench_options(folder));
  if (!runtime_bench::start_iobench(machine, dos, image)) {
    std::fprintf(stderr, "IOBENCH.EXE did not start\n");
    return 1;
  }
  // The image's first paragraph: the program's CS at entry less the header's CS.
  const machine::Registers& start = machine.registers();
  const std::uint32_t load = (start.cs - (image[0x16] | image[0x17] << 8)) * 16u;

  std::vector<std::uint64_t> hits(1 << 20);
  std::map<int, std::uint64_t> dos_calls;
  machine.set_observer([&](const machine::Machine& m) {
    const machine::Registers& r = m.registers();
    const std::uint32_t at = (r.cs * 16u + r.ip) & 0xFFFFF;
    ++hits[at];
    if (m.read_byte(at) == 0xCD && m.read_byte((at + 1) & 0xFFFFF) == 0x21) ++dos_calls[r.ax >> 8];
  });
  const dos::RunResult result = dos.run(20'000'000'000ULL);
  fs::remove_all(folder);
  if (result.reason != dos::StopReason::kChildExited || result.exit_status != 0) {
    std::fprintf(stderr, "IOBENCH.EXE did not end with status 0\n");
    return 1;
  }

  std::vector<Procedure> procedures;
  for (const auto& entry : fs::directory_iterator(IOBENCH_LISTINGS)) {
    if (entry.path().extension() != ".lst") continue;
    add_listing(read_text(entry.path()), entry.path().stem().string(), publics, load, procedures);
  }
  std::sort(procedures.begin(), procedures.end(),
            [](const Procedure& a, const Procedure& b) { return a.start < b.start; });
  std::map<std::string, std::uint64_t> by_procedure, entered;
  for (const Procedure& p : procedures) entered[p.name] += hits[p.start];
  std::uint64_t total = 0;
  for (std::uint32_t at = 0; at < hits.size(); ++at) {
    if (!hits[at]) continue;
    total += hits[at];
    const auto after = std::upper_bound(procedures.begin(), procedures.end(), at,
                                        [](std::uint32_t a, const Procedure& p) { return a < p.start; });
    by_procedure[after == procedures.begin() ? "(outside the program)" : std::prev(after)->name] += hits[at];
  }
  std::vector<std::pair<std::uint64_t, std::string>> ranked;
  for (const auto& [name, count] : by_procedure) ranked.emplace_back(count, name);
  std::sort(ranked.rbegin(), ranked.rend());
  constexpr double kValues = 2.0 * 13618 * 5;
  std::printf("%llu instructions, %.0f per value\n\n%14s %8s %7s %10s  procedure\n",
              static_cast<unsigned long long>(total), total / kValues, "instructions",
              "/value", "share", "entered");
  for (const auto& [count, name] : ranked) {
    if (count * 1000 < total) break;
    std::printf("%14llu %8.1f %6.1f%% %10llu  %s\n", static_cast<unsigned long long>(count),
                count / kValues, 100.0 * count / total,
                static_cast<unsigned long long>(entered[name]), name.c_str());
  }
  std::printf("\nMS-DOS calls by function:\n");
  for (const auto& [function, count] : dos_calls)
    std::printf("  %02Xh %10llu\n", function, static_cast<unsigned long long>(count));
  return 0;
}
