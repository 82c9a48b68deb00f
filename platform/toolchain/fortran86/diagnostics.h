// Source files and the diagnostics that point into them.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace toolchain::fortran86 {

struct Position {
  int file = 0;    // index in SourceFiles
  int line = 0;    // 1-based
  int column = 0;  // 1-based
};

struct SourceFile {
  std::string name;
  std::string text;
  std::vector<std::string_view> lines;  // of `text`, without line ends

  SourceFile() = default;
  SourceFile(const SourceFile&) = delete;  // the lines point into `text`
  SourceFile& operator=(const SourceFile&) = delete;
};

struct SourceFiles {
  std::deque<SourceFile> files;  // adding one (an INCLUDE) leaves the others in place
  // Statements of several lines as one line each (what -S shows above their code); views
  // of them, like views of the files' lines, stay good while these live.
  std::deque<std::string> joined;
  // Adds a file from its text; returns its index.
  int add(const std::string& name, std::string text);
};

struct Diagnostic {
  bool error = true;
  Position pos;
  std::string message;
};

class Diagnostics {
 public:
  explicit Diagnostics(const SourceFiles& files) : files_(files) {}
  void error(Position pos, std::string message);
  void warning(Position pos, std::string message);
  bool has_errors() const { return errors_ > 0; }
  const std::vector<Diagnostic>& all() const { return list_; }
  // "file:line:column: error: message", the source line and a caret under the column.
  std::string format(const Diagnostic& d) const;

 private:
  const SourceFiles& files_;
  std::vector<Diagnostic> list_;
  int errors_ = 0;
};

}  // namespace toolchain::fortran86
