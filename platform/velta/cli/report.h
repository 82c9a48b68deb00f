// What one call did, and its two printed forms: text for a person, one JSON object per
// call for a program. Both print variables through one value printer.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "velta/cli/values.h"
#include "velta/velta.h"

namespace velta::cli {

struct CallReport {
  int line = 0;
  std::string call;          // the statement as written, without its comment
  int routine = 0;
  std::string name;          // empty for a CALL by a number the definitions lack
  bool returned = false;     // false: the host ended inside the call
  Status status = Status::kOk;
  std::uint8_t exit_status = 0;
  std::string message;       // the status or the end, in words
  std::string warning;       // the stack did not come back as the call left it
  std::optional<Type> result_type;
  std::vector<std::uint8_t> result;        // empty when there is no result to show
  std::vector<const Variable*> changed;    // variables the routine changed
  std::string output;        // the host's console output as it wrote it
  std::string error_output;
  std::vector<std::string> notes;  // "output truncated after N bytes ..."
  std::uint64_t instructions = 0;
};

// A variable as the text form shows it: "  I INTEGER = 6", a matrix row by row.
void print_variable_text(std::ostream& out, const Variable& variable);
// A variable's value as JSON: one element, or an array of them in storage order.
std::string json_value(const Variable& variable);

// The call's line and its arguments, printed before the call so that a trace and the
// host's output follow them.
void print_call_opening(std::ostream& out, std::string_view call, bool echo,
                        const std::vector<const Variable*>& arguments);
void print_report_text(std::ostream& out, const CallReport& report);
void print_report_json(std::ostream& out, const CallReport& report);

// The host's console text with CR LF read as the host's own newline.
std::string console_text(std::string_view text);

}  // namespace velta::cli
