#pragma once

#include <stdexcept>
#include <string>

namespace velta::cli {

// A fault in a script line; the interpreter adds the file and line.
class ScriptError : public std::runtime_error {
 public:
  ScriptError(int column, const std::string& message)
      : std::runtime_error(message), column_(column) {}
  int column() const { return column_; }

 private:
  int column_;
};

}  // namespace velta::cli
