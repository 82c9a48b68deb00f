// The script language of the velta command: FORTRAN-typed variables, calls written with
// the words of the definitions file, and SHOW. One line is one statement.
//
//   ! a comment
//   INTEGER I = 6                        declarations, optional dimensions and values
//   INTEGER A(3,4) = 12*0                (arrays stored by columns; n*v repeats v)
//   CHARACTER*24 FUNCTION GREET          a CHARACTER function's result length
//   I = -5                               assignment (whole variable or one element)
//   IMULT( I J )                         a call: variables, elements or constants
//   IZERO                                a LANG.NO.ARGS routine
//   CALL 11                              a call by routine number, arguments optional
//   SHOW I A                             show variables (all of them without names)
//   COPROCESSOR Z'0377'                  load the 8087 control word (unmask exceptions)
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velta/cli/values.h"
#include "velta/velta.h"

namespace velta::cli {

class Parser;
struct CallReport;

// What the interpreter needs of a host: calls by number. A velta::Session in the
// program, something simpler in tests.
class Host {
 public:
  virtual ~Host() = default;
  // Calls routine `number`; `result_size` bytes of result area. Throws velta::Error when
  // the session failed (it can make no further call).
  virtual CallResult call(std::int16_t number, std::span<const Argument> arguments,
                          std::uint16_t result_size) = 0;
  // S, the host's saved stack top, when known (0 otherwise): after a call with status ok
  // SP must stand at S minus the result-area size.
  virtual std::uint16_t stack_top() const { return 0; }
  // Loads the coprocessor's control word (the host itself never sets it).
  virtual void set_coprocessor_control(std::uint16_t control_word) = 0;
};

struct InterpreterOptions {
  bool json = false;            // one JSON object per call instead of text
  bool stop_on_error = false;   // a script error ends the script
  bool echo = true;             // print each call's and SHOW's line before its output
};

class Interpreter {
 public:
  Interpreter(std::vector<Definition> definitions, Host& host, std::ostream& out,
              std::ostream& err, InterpreterOptions options);

  // Runs one line. Returns false when the script must end: the host ended, the session
  // failed, or an error with stop_on_error. `source` names the script in messages.
  bool execute(std::string_view line, int line_number, std::string_view source);

  // Errors reported so far.
  int error_count() const { return errors_; }
  bool host_ended() const { return host_ended_; }

  const Variable* find_variable(std::string_view name) const;

  // Why the script ended early, if it did: the host ended inside a call, or the session
  // failed (the machine stopped where no protocol step leads).
  struct Ending {
    enum Kind { kNone, kHostEnded, kSessionFailed } kind = kNone;
    int line = 0;
    std::string message;
    int damaged_at = 0;  // an earlier call that may have damaged the host's stack
  };
  const Ending& ending() const { return ending_; }

  // " (after the call at line N, which may have damaged the host's stack)" or nothing.
  std::string damage_note() const;

 private:
  // One actual argument: a script variable from an element on, or a constant's storage.
  struct Actual {
    Variable* variable = nullptr;
    std::size_t offset = 0;  // byte offset of the element passed
    Variable temporary;
  };
  // An argument list ready for the host, and what is needed to see what changed.
  struct Marshalled {
    std::vector<Argument> arguments;
    std::uint16_t result_size = 0;
    std::optional<Type> result_type;
    std::vector<std::pair<const Variable*, std::vector<std::uint8_t>>> before;
  };

  void statement(Parser& p);
  void declaration(Parser& p);
  void assignment(Parser& p);
  void show(Parser& p);
  void coprocessor(Parser& p);
  void numbered_call(Parser& p);
  void named_call(Parser& p);
  void call(Parser& p, const Definition* definition, std::int16_t number, bool has_list);
  std::vector<Actual> arguments(Parser& p);
  Marshalled marshal(std::vector<Actual>& actuals, const Definition* definition) const;
  CallReport report(const CallResult& result, const Marshalled& marshalled,
                    const Definition* definition, std::int16_t number,
                    std::size_t argument_count) const;

  const Definition* find_definition(std::string_view name) const;
  std::string unknown(const std::string& word, const char* what) const;
  static std::string budget_hint(const velta::Error& failure);
  void script_error(std::string_view source, int column, const std::string& message);
  std::vector<Definition> definitions_;
  Host& host_;
  std::ostream& out_;
  std::ostream& err_;
  InterpreterOptions options_;
  std::map<std::string, Variable, std::less<>> variables_;
  std::map<std::string, int, std::less<>> character_lengths_;
  // The line of each variable's declaration, for a second one to name.
  std::map<std::string, int, std::less<>> declared_at_;
  // Names whose declaration failed, with its line, so that a later use says so.
  std::map<std::string, int, std::less<>> failed_declarations_;
  int errors_ = 0;
  bool host_ended_ = false;
  Ending ending_;
  int damaged_at_ = 0;  // the last call that left SP off
  // The line being run: its number and its statement without the comment.
  int line_number_ = 0;
  std::string statement_text_;
};

// Explains a status code for the routine named: "divide error in routine 3 (IMAT34):
// the routine was abandoned".
std::string explain_status(Status status, int number, std::string_view name);

}  // namespace velta::cli
