// Helpers for the bridgegen tests: a scratch directory that each test runs in,
// file contents as strings, and one whole in-process run with its console.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "generator/generator.h"

namespace generator::testing {

// Each test runs in a fresh directory of its own, so relative names work as
// they would for a user; the directory goes when the test ends.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "bridgegen-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;

 private:
  std::filesystem::path previous_;
};

inline void write_file(const std::filesystem::path& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string read_file(const std::filesystem::path& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline bool exists(const std::filesystem::path& name) { return std::filesystem::exists(name); }

// The files of the current directory, sorted.
inline std::vector<std::string> files_here() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

inline Outcome run(std::initializer_list<std::string> arguments, const std::string& input = "") {
  std::vector<std::string> args(arguments);
  std::istringstream in(input);
  std::ostringstream out, err;
  int status = run_bridgegen(args, in, out, err);
  return {status, out.str(), err.str()};
}

// What every run prints first.
inline const std::string kBanner =
    "\nBRIDGEGEN V1.0 - FORTRAN conversion tool\n"
    "FREE SOFTWARE FOR THE VELTA FORTRAN BRIDGE, WITHOUT WARRANTY\n\n";

}  // namespace generator::testing
