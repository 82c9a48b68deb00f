// The routine writers' page against what it quotes: its list of the 8087 instructions the
// machine executes is the instruction set's coprocessor rows, one line per mnemonic (on
// a difference the test prints the list as the rows give it, ready to paste), and its
// worked routine is samples/routines.asm's, line for line.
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

std::vector<std::string> lines_of(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string text; std::getline(in, text);) lines.push_back(text);
  return lines;
}

// A line with its runs of blanks folded to one and none at either end.
std::string folded(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t') out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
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

// The code lines of the worked routine (indented four blanks under its heading) stand in
// the sample routines' source in the same order.
TEST(RoutinesPage, TheWorkedRoutineIsTheSampleSourceLineForLine) {
  std::vector<std::string> quoted;
  bool inside = false;
  for (const std::string& line : lines_of(ROUTINES_PAGE)) {
    if (line.starts_with("## ")) inside = line.starts_with("## A worked routine");
    if (inside && line.starts_with("    ")) quoted.push_back(folded(line));
  }
  ASSERT_GE(quoted.size(), 10u) << ROUTINES_PAGE << " shows no worked routine";
  const std::vector<std::string> source = lines_of(SAMPLE_ROUTINES);
  std::size_t at = 0;
  for (const std::string& line : quoted) {
    while (at < source.size() && folded(source[at]) != line) ++at;
    ASSERT_LT(at, source.size()) << "not in " << SAMPLE_ROUTINES << " after the lines before it: " << line;
    ++at;
  }
}

}  // namespace
