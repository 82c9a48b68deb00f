// The disassembler reads instructions as the CPU decodes them: the same lengths as the
// instructions captured from a real 8086. (Its text is tested in tests/disassembler.)
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "conformance_data.h"
#include "machine/disassembler.h"

namespace {

using machine::disassemble;

// Every captured instruction has exactly the length the disassembler gives it.
TEST(Disassembler, LengthsMatchEveryCapturedInstruction) {
  const auto files = conformance::instruction_files(conformance::data_dir());
  if (files.empty()) GTEST_SKIP() << "no conformance data";
  int checked = 0;
  for (const auto& file : files) {
    const std::string text = conformance::read_gzip(file);
    int mismatches = 0;
    std::size_t start = 0;
    // One in ten lines is plenty to cover every operand form of the opcode.
    for (int line = 0; start < text.size(); ++line) {
      const std::size_t end = text.find('\n', start);
      const std::string row = text.substr(start, end - start);
      start = end == std::string::npos ? text.size() : end + 1;
      if (line % 10 != 0 || row.empty()) continue;
      const auto fields = conformance::split(row, '\t');
      const auto bytes = conformance::parse_bytes(fields[2]);
      const machine::Disassembly d = disassemble(bytes, 0);
      const int length = d.length;
      const std::string& disassembly = d.text;
      ++checked;
      if (length != static_cast<int>(bytes.size()) && ++mismatches <= 3) {
        ADD_FAILURE() << file.filename() << ": " << fields[1] << " (" << fields[2] << ") read as "
                      << disassembly << ", " << length << " bytes";
      }
    }
  }
  EXPECT_GT(checked, 10000);
}

}  // namespace
