// What the script fuzzers share: the input cut into lines and run through one
// interpreter, and a host over a real session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>
#include <vector>

#include "velta/cli/interpreter.h"
#include "velta/velta.h"

namespace velta_fuzz {

// Runs `text` line by line until the interpreter says the script is over.
inline void run_script(std::string_view text, std::vector<velta::Definition> definitions,
                       velta::cli::Host& host, bool json) {
  std::ostringstream out, err;
  velta::cli::Interpreter interpreter(std::move(definitions), host, out, err,
                                      {.json = json, .stop_on_error = false, .echo = true});
  int line_number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!interpreter.execute(line, ++line_number, "fuzz.vlt")) break;
  }
}

class SessionHost : public velta::cli::Host {
 public:
  explicit SessionHost(velta::Session& session) : session_(session) {}
  velta::CallResult call(std::int16_t number, std::span<const velta::Argument> arguments,
                         std::uint16_t result_size) override {
    velta::CallResult result;
    session_.call(number, arguments, result_size, result);
    return result;
  }
  std::uint16_t stack_top() const override { return session_.hand_over().saved_stack_top; }
  void set_coprocessor_control(std::uint16_t word) override {
    session_.set_coprocessor_control(word);
  }

 private:
  velta::Session& session_;
};

// The sample host, started afresh for each input with a small budget, so that a
// routine sent into a loop costs little.
inline velta::Session start_sample_host() {
  velta::SessionOptions options;
  options.instruction_budget = 200'000;
  return velta::Session::start(std::filesystem::path(CALLHOST_EXE), options);
}

}  // namespace velta_fuzz
