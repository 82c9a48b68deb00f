// Runs every instruction captured from a real 8086 (one file per opcode, or per opcode
// and ModRM reg field) and compares registers and the memory bytes listed, with the
// flags that the metadata marks undefined masked out. The folder comes from the
// CPU_TEST_DATA_DIR environment variable or, failing that, the build setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "conformance_data.h"
#include "machine/machine.h"

namespace {

namespace fs = std::filesystem;
using conformance::data_dir;
using conformance::parse_bytes;
using conformance::read_gzip;
using conformance::split;
using machine::Machine;
using machine::Registers;

struct Expectation {
  std::string status;
  std::uint16_t flags_mask = 0xFFFF;
};

// metadata.txt: "opcode[.reg] status mask" per line.
std::map<std::string, Expectation> read_metadata(const fs::path& file) {
  std::map<std::string, Expectation> table;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string key, status, mask;
    fields >> key >> status >> mask;
    table[key] = {status, static_cast<std::uint16_t>(std::stoul(mask, nullptr, 16))};
  }
  return table;
}

// Registers in the order of the files: ax bx cx dx cs ss ds es sp bp si di ip flags.
constexpr std::uint16_t Registers::*kRegisterOrder[14] = {
    &Registers::ax, &Registers::bx, &Registers::cx, &Registers::dx, &Registers::cs,
    &Registers::ss, &Registers::ds, &Registers::es, &Registers::sp, &Registers::bp,
    &Registers::si, &Registers::di, &Registers::ip, &Registers::flags};
constexpr const char* kRegisterNames[14] = {"ax", "bx", "cx", "dx", "cs", "ss", "ds",
                                            "es", "sp", "bp", "si", "di", "ip", "flags"};

Registers parse_registers(const std::string& text) {
  Registers regs;
  std::istringstream in(text);
  for (auto member : kRegisterOrder) {
    std::string word;
    in >> word;
    regs.*member = static_cast<std::uint16_t>(std::stoul(word, nullptr, 16));
  }
  return regs;
}

std::vector<std::pair<std::uint32_t, std::uint8_t>> parse_ram(const std::string& text) {
  std::vector<std::pair<std::uint32_t, std::uint8_t>> ram;
  if (text.empty()) return ram;
  for (const std::string& pair : split(text, ',')) {
    const std::size_t colon = pair.find(':');
    ram.emplace_back(std::stoul(pair.substr(0, colon), nullptr, 16),
                     static_cast<std::uint8_t>(std::stoul(pair.substr(colon + 1), nullptr, 16)));
  }
  return ram;
}

bool is_prefix(std::uint8_t byte) {
  return byte == 0x26 || byte == 0x2E || byte == 0x36 || byte == 0x3E || byte == 0xF0 ||
         byte == 0xF1 || byte == 0xF2 || byte == 0xF3;
}

struct FileResult {
  std::string name;
  std::map<std::string, std::pair<int, int>> by_status;  // passed, run
  std::vector<std::string> failures;                      // normal/alias/undocumented only
};

// One instruction. The interpreter steps it; the block engines run it from a block, to
// a trap set where the capture says it ends (a repeated string instruction with all its
// elements, an interrupt into its handler).
void execute_one(Machine& m, const Registers& want) {
  if (m.engine() == machine::Engine::kInterpreter) {
    m.step();
    return;
  }
  const std::uint32_t end = machine::physical(want.cs, want.ip);
  m.add_trap(end);
  m.run(0x20000);
  m.remove_trap(end);
}

FileResult run_file(Machine& m, const fs::path& file,
                    const std::map<std::string, Expectation>& metadata) {
  FileResult result;
  result.name = file.filename().string();
  const std::string base = result.name.substr(0, result.name.find(".txt"));
  const std::string text = read_gzip(file);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    const std::vector<std::string> f = split(line, '\t');
    if (f.size() < 7) continue;
    const std::vector<std::uint8_t> bytes = parse_bytes(f[2]);
    std::size_t at = 0;
    while (at < bytes.size() && is_prefix(bytes[at])) ++at;
    const std::uint8_t opcode = at < bytes.size() ? bytes[at] : 0;
    // The metadata lists group opcodes by reg field; a file may hold all of them.
    std::string key = base.substr(0, 2);
    if (at + 1 < bytes.size()) {
      const std::string with_reg = key + "." + std::to_string((bytes[at + 1] >> 3) & 7);
      if (metadata.count(with_reg)) key = with_reg;
    }
    const auto found = metadata.find(key);
    if (found == metadata.end() || found->second.status == "fpu" ||
        found->second.status == "prefix") {
      continue;
    }
    const Expectation& expect = found->second;

    const auto init_ram = parse_ram(f[4]);
    const auto final_ram = parse_ram(f[6]);
    for (auto [address, value] : init_ram) m.write_byte(address, value);
    m.registers() = parse_registers(f[3]);
    const Registers want = parse_registers(f[5]);
    execute_one(m, want);
    const Registers got = m.registers();

    // A divide error pushes the flags: their undefined bits are in the frame too.
    const unsigned reg = at + 1 < bytes.size() ? (bytes[at + 1] >> 3) & 7 : 0;
    const bool divides = ((opcode == 0xF6 || opcode == 0xF7) && reg >= 6) || opcode == 0xD4;
    const std::uint16_t vector_offset = static_cast<std::uint16_t>(m.read_word(0, 0));
    const bool divide_error = divides && want.ip == vector_offset && want.cs == m.read_word(0, 2);
    const std::uint32_t flags_at =
        machine::physical(want.ss, static_cast<std::uint16_t>(want.sp + 4));

    std::ostringstream why;
    for (int i = 0; i < 14; ++i) {
      std::uint16_t w = want.*kRegisterOrder[i], g = got.*kRegisterOrder[i];
      if (i == 13) {
        w &= expect.flags_mask;
        g &= expect.flags_mask;
      }
      if (w != g) {
        why << " " << kRegisterNames[i] << "=" << std::hex << g << " want " << w << std::dec;
      }
    }
    for (auto [address, value] : final_ram) {
      std::uint8_t w = value, g = m.read_byte(address);
      if (divide_error && (address == flags_at || address == ((flags_at + 1) & 0xFFFFF))) {
        const std::uint8_t mask = static_cast<std::uint8_t>(
            address == flags_at ? expect.flags_mask : expect.flags_mask >> 8);
        w &= mask;
        g &= mask;
      }
      if (w != g) {
        why << " [" << std::hex << address << "]=" << unsigned{g} << " want " << unsigned{w}
            << std::dec;
      }
    }
    auto& [passed, run] = result.by_status[expect.status];
    ++run;
    if (why.str().empty()) {
      ++passed;
    } else if (expect.status != "undefined" && result.failures.size() < 5) {
      result.failures.push_back(f[0] + " " + f[1] + " (" + f[2] + "):" + why.str());
    }
    // Leave memory as the next test expects to find it: clear.
    for (auto [address, value] : init_ram) m.write_byte(address, 0);
    for (auto [address, value] : final_ram) m.write_byte(address, 0);
  }
  return result;
}

TEST(Conformance, EveryDocumentedAliasAndUndocumentedOpcodeMatchesTheHardware) {
  const fs::path dir = data_dir();
  if (!fs::exists(dir / "metadata.txt")) GTEST_SKIP() << "no conformance data at " << dir;
  const auto metadata = read_metadata(dir / "metadata.txt");
  const std::vector<fs::path> files = conformance::instruction_files(dir);
  ASSERT_FALSE(files.empty());

  for (const machine::Engine engine :
       {machine::Engine::kInterpreter, machine::Engine::kBlocks, machine::Engine::kBlocksLooped}) {
    const char* const engine_name = engine == machine::Engine::kInterpreter ? "interpreter"
                                    : engine == machine::Engine::kBlocks    ? "blocks"
                                                                            : "blocks, looped";
    SCOPED_TRACE(engine_name);
    std::vector<FileResult> results(files.size());
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
      Machine m;
      m.set_engine(engine);
      for (std::size_t i = next++; i < files.size(); i = next++) {
        results[i] = run_file(m, files[i], metadata);
      }
    };
    const unsigned threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (auto& thread : pool) thread.join();

    std::map<std::string, std::pair<int, int>> totals;
    for (const FileResult& file : results) {
      for (const auto& [status, counts] : file.by_status) {
        totals[status].first += counts.first;
        totals[status].second += counts.second;
        if (status != "undefined") {
          EXPECT_EQ(counts.first, counts.second) << file.name << " (" << status << ")";
        }
      }
      for (const std::string& failure : file.failures)
        ADD_FAILURE() << file.name << ": " << failure;
    }
    for (const auto& [status, counts] : totals) {
      std::cout << engine_name << ", " << status << ": " << counts.first << " of " << counts.second
                << " passed (" << (counts.second ? 100.0 * counts.first / counts.second : 0.0)
                << "%)\n";
    }
    EXPECT_GT(totals["normal"].second, 0);
  }
}

}  // namespace
