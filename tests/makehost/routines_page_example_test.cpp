// The first example of the routine writers' page, run as the page shows it: the files it
// gives are written into a folder, each command of its session runs there, and what
// each prints is what the page says it prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "makehost/makehost.h"

namespace {
namespace fs = std::filesystem;

// An indented block of the page and the backquoted name on the line before it, if any.
struct Block {
  std::string name;
  std::vector<std::string> lines;  // with the four blanks of indentation removed
};

// The indented blocks of the section `heading`, in order.
std::vector<Block> blocks_of_section(const std::string& heading) {
  std::ifstream in(ROUTINES_PAGE);
  std::vector<Block> blocks;
  std::string previous, text;
  bool inside = false, in_block = false;
  while (std::getline(in, text)) {
    if (text.starts_with("## ")) inside = text == heading;
    if (!inside) continue;
    if (text.starts_with("    ")) {
      if (!in_block) {
        Block b;
        const std::size_t close = previous.rfind('`');
        const std::size_t open = close == std::string::npos ? close : previous.rfind('`', close - 1);
        if (open != std::string::npos) b.name = previous.substr(open + 1, close - open - 1);
        blocks.push_back(b);
      }
      blocks.back().lines.push_back(text.substr(4));
      in_block = true;
    } else if (!text.empty()) {
      in_block = false;
      previous = text;
    } else if (in_block) {
      blocks.back().lines.push_back("");
    }
  }
  for (Block& b : blocks)
    while (!b.lines.empty() && b.lines.back().empty()) b.lines.pop_back();
  return blocks;
}

std::vector<std::string> words(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string run_velta(const fs::path& folder, const std::vector<std::string>& arguments) {
  std::string command = "cd '" + folder.string() + "' && '" VELTA_BINARY "'";
  for (const std::string& a : arguments) command += " '" + a + "'";
  command += " 2>&1";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

TEST(RoutinesPage, TheFirstRoutineBuildsAndAnswersAsThePageShows) {
  const std::vector<Block> blocks = blocks_of_section("## Build and call");
  ASSERT_GE(blocks.size(), 4u) << ROUTINES_PAGE;
  const fs::path folder = fs::temp_directory_path() / "makehost_routines_page";
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_FALSE(blocks[i].name.empty()) << "block " << i + 1 << " has no file name before it";
    std::ofstream file(folder / blocks[i].name);
    for (const std::string& line : blocks[i].lines) file << line << "\n";
  }

  // The session: "$ command" lines, each followed by what it prints.
  std::vector<std::pair<std::string, std::string>> session;
  for (const std::string& line : blocks[3].lines) {
    if (line.starts_with("$ ")) session.emplace_back(line.substr(2), "");
    else if (!session.empty()) session.back().second += line + "\n";
  }
  ASSERT_EQ(session.size(), 2u) << "the page's session is makehost, then velta";
  for (const auto& [command, shown] : session) {
    std::vector<std::string> arguments = words(command);
    const std::string program = arguments.front();
    arguments.erase(arguments.begin());
    std::string printed;
    if (program == "$B/bin/makehost") {
      const fs::path previous = fs::current_path();
      fs::current_path(folder);
      std::ostringstream out, err;
      makehost::run(arguments, MAKEHOST_SHARE, out, err);
      fs::current_path(previous);
      printed = out.str() + err.str();
    } else {
      ASSERT_EQ(program, "$B/platform/velta/cli/velta");
      printed = run_velta(folder, arguments);
    }
    EXPECT_EQ(printed, shown) << command;
  }
  fs::remove_all(folder);
}

}  // namespace
