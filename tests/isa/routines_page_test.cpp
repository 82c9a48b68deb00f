// The routine writers' page lists the 8087 instructions the machine executes. The list
// is the instruction set's coprocessor rows, one line per mnemonic, so the page is
// checked against the rows here; on a difference the test prints the list as the rows
// give it, ready to paste.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "isa/coprocessor.h"

namespace {

using isa::FpuOperand;

// An operand form as the page writes it; memory operands by size and format.
const char* operand_text(FpuOperand operand) {
  switch (operand) {
    case FpuOperand::kNone: return "";
    case FpuOperand::kSti: return "st(i)";
    case FpuOperand::kStSti: return "st, st(i)";
    case FpuOperand::kStiSt: return "st(i), st";
    case FpuOperand::kInt16: return "m16int";
    case FpuOperand::kInt32: return "m32int";
    case FpuOperand::kInt64: return "m64int";
    case FpuOperand::kReal32: return "m32real";
    case FpuOperand::kReal64: return "m64real";
    case FpuOperand::kReal80: return "m80real";
    case FpuOperand::kBcd80: return "m80bcd";
    case FpuOperand::kWord: return "m2byte";
    case FpuOperand::kEnvironment: return "m14byte";
    case FpuOperand::kState: return "m94byte";
  }
  return "?";
}

// The table as the rows give it: the mnemonics in alphabetical order, each with its
// operand forms in a fixed order and, for the forms that do not wait, the one that does.
std::string expected_table() {
  struct Line {
    std::vector<FpuOperand> operands;
    std::string waiting;
  };
  std::map<std::string, Line> lines;
  for (const isa::CoprocessorRow& row : isa::kCoprocessor) {
    Line& line = lines[std::string(row.mnemonic)];
    if (std::find(line.operands.begin(), line.operands.end(), row.operand) == line.operands.end())
      line.operands.push_back(row.operand);
    line.waiting = std::string(row.waiting);
  }
  std::ostringstream out;
  out << "| instruction | operands | waiting form |\n|---|---|---|\n";
  for (auto& [mnemonic, line] : lines) {
    std::sort(line.operands.begin(), line.operands.end());
    out << "| `" << mnemonic << "` | ";
    for (std::size_t i = 0; i < line.operands.size(); ++i) {
      const std::string text = operand_text(line.operands[i]);
      out << (i ? ", " : "") << (text.empty() ? "none" : "`" + text + "`");
    }
    out << " | " << (line.waiting.empty() ? "" : "`" + line.waiting + "`") << " |\n";
  }
  return out.str();
}

// The page's table: from its header line to the first line that is not a table row.
std::string page_table() {
  std::ifstream in(ROUTINES_PAGE);
  std::string text, table;
  bool inside = false;
  while (std::getline(in, text)) {
    if (text.starts_with("| instruction | operands | waiting form |")) inside = true;
    if (inside && !text.starts_with("|")) break;
    if (inside) table += text + "\n";
  }
  return table;
}

TEST(RoutinesPage, ListsEvery8087InstructionOfTheInstructionSet) {
  const std::string page = page_table();
  ASSERT_FALSE(page.empty()) << ROUTINES_PAGE << " has no table of 8087 instructions";
  EXPECT_EQ(page, expected_table()) << "the list as the instruction set gives it:\n" << expected_table();
}

}  // namespace
