// The script language: values, errors with line and column, and what reaches the host.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "velta/cli/interpreter.h"
#include "velta/cli/lexer.h"
#include "velta/cli/values.h"

namespace velta::cli {
namespace {

// Records each call and answers like a host whose routine 1 adds its two INTEGERs and
// writes a record, whose routine 2 negates its argument in place, and whose routine 3
// returns a 4-character result.
class RecordingHost : public Host {
 public:
  struct Seen {
    std::int16_t number;
    std::vector<std::vector<std::uint8_t>> arguments;
    std::uint16_t result_size;
  };
  std::vector<Seen> calls;
  std::vector<std::uint16_t> control_words;
  void set_coprocessor_control(std::uint16_t word) override {
    if (word == 0xDEAD) throw Error("loading the coprocessor control word stopped the machine");
    control_words.push_back(word);
  }

  CallResult call(std::int16_t number, std::span<const Argument> arguments,
                  std::uint16_t result_size) override {
    // As the session refuses arguments that do not fit the parent's storage.
    if (number == 5) throw std::invalid_argument("the arguments do not fit");
    Seen seen{number, {}, result_size};
    for (const Argument& a : arguments) seen.arguments.emplace_back(a.begin(), a.end());
    calls.push_back(seen);
    CallResult r;
    r.returned = true;
    if (number == 1 && arguments.size() == 2 && arguments[0].size() >= 4 &&
        arguments[1].size() >= 4) {
      std::int32_t x, y;
      std::memcpy(&x, arguments[0].data(), 4);
      std::memcpy(&y, arguments[1].data(), 4);
      std::uint32_t sum = static_cast<std::uint32_t>(x + y);
      r.registers.ax = static_cast<std::uint16_t>(sum);
      r.registers.dx = static_cast<std::uint16_t>(sum >> 16);
      r.output = "SUM\r\n";
    } else if (number == 2 && arguments.size() == 1 && arguments[0].size() >= 4) {
      std::int32_t x;
      std::memcpy(&x, arguments[0].data(), 4);
      x = -x;
      std::memcpy(arguments[0].data(), &x, 4);
    } else if (number == 3) {
      r.result = {'O', 'K', '!', ' '};
    } else {
      r.status = Status::kNoSuchRoutine;
    }
    return r;
  }
};

std::vector<Definition> definitions() {
  return {{1, ResultType::kInteger, true, "ISUM"},
          {2, ResultType::kSubroutine, true, "INEG"},
          {3, ResultType::kCharacter, false, "WORD"},
          {4, ResultType::kInteger2, false, "IZERO"},
          {5, ResultType::kSubroutine, true, "BIG"}};
}

struct ScriptRun {
  RecordingHost host;
  std::ostringstream out, err;
  Interpreter interpreter;
  ScriptRun() : interpreter(definitions(), host, out, err, {}) {}
  void lines(std::initializer_list<const char*> script) {
    int n = 0;
    for (const char* line : script) interpreter.execute(line, ++n, "s.vlt");
  }
};

TEST(ScriptLanguage, CallsPassVariablesAndConstantsAndShowChanges) {
  ScriptRun run;
  run.lines({"INTEGER I = 6   ! six", "ISUM( I 7 )", "INEG( I )", "SHOW I"});
  ASSERT_EQ(run.err.str(), "");
  ASSERT_EQ(run.host.calls.size(), 2u);
  EXPECT_EQ(run.host.calls[0].number, 1);
  EXPECT_EQ(run.host.calls[0].result_size, 0);
  EXPECT_EQ(run.host.calls[0].arguments[1], (std::vector<std::uint8_t>{7, 0, 0, 0}));
  EXPECT_EQ(run.out.str(),
            "ISUM( I 7 )\n"
            "  arguments:\n"
            "  I INTEGER = 6\n"
            "  7 INTEGER (constant)\n"
            "  | SUM\n"
            "  status 0000h: ok\n"
            "  result: 13 (INTEGER)\n"
            "INEG( I )\n"
            "  arguments:\n"
            "  I INTEGER = 6\n"
            "  status 0000h: ok\n"
            "  changed:\n"
            "  I INTEGER = -6\n"
            "SHOW I\n"
            "  I INTEGER = -6\n");
}

TEST(ScriptLanguage, ArraysAreStoredByColumnsAndElementsPassTheirAddress) {
  ScriptRun run;
  run.lines({"INTEGER A(2,3) = 1 2 3 4 5 6", "A(2,3) = 60", "INEG( A(1,2) )", "SHOW A"});
  ASSERT_EQ(run.err.str(), "");
  const Variable* a = run.interpreter.find_variable("A");
  ASSERT_NE(a, nullptr);
  std::int32_t values[6];
  std::memcpy(values, a->bytes.data(), sizeof values);
  // A(1,2) is the third element in memory; the call passed the array from there on.
  EXPECT_EQ(values[2], -3);
  EXPECT_EQ(values[5], 60);
  EXPECT_EQ(run.host.calls[0].arguments[0].size(), 16u);
  EXPECT_NE(run.out.str().find("  A(2,3) INTEGER =\n     1 -3  5\n     2  4 60\n"),
            std::string::npos)
      << run.out.str();
}

// The echoed line is the statement without its comment, whatever quotes either holds.
TEST(ScriptLanguage, EchoLeavesTheCommentOut) {
  ScriptRun run;
  run.lines({"ISUM( 1 2 ) ! it's", "INEG( '!' )   ! 'quoted'", "SHOW ! all"});
  EXPECT_EQ(run.out.str().rfind("ISUM( 1 2 )\n", 0), 0u) << run.out.str();
  EXPECT_NE(run.out.str().find("\nINEG( '!' )\n"), std::string::npos) << run.out.str();
  EXPECT_NE(run.out.str().find("\nSHOW\n"), std::string::npos) << run.out.str();
}

TEST(ScriptLanguage, CharacterFunctionsTakeTheStatedResultLength) {
  ScriptRun run;
  run.lines({"CHARACTER*4 FUNCTION WORD", "WORD"});
  ASSERT_EQ(run.err.str(), "");
  ASSERT_EQ(run.host.calls.size(), 1u);
  EXPECT_EQ(run.host.calls[0].result_size, 4);
  EXPECT_NE(run.out.str().find("result: 'OK! ' (CHARACTER*4)"), std::string::npos);
}

// Each faulty line names its line and column, calls nothing, and the next line runs.
TEST(ScriptLanguage, ErrorsNameLineAndColumnAndLeaveTheHostAlone) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"FROB( 1 )", "s.vlt:1:1: error: unknown word: FROB is no routine of the definitions file"},
      {"ISUM( I 7 )", "s.vlt:1:7: error: unknown word: I is not a variable"},
      {"INTEGER*2 K = 40000", "s.vlt:1:15: error: constant does not fit: 40000 is out of range for INTEGER*2"},
      {"INTEGER K = 'ABC'", "s.vlt:1:13: error: wrong type: 'ABC' is not an INTEGER value"},
      {"INTEGER K = 1.5", "s.vlt:1:13: error: wrong type: 1.5 is not an INTEGER value"},
      {"REAL R = 1.5.5", "s.vlt:1:10: error: malformed number: 1.5.5"},
      {"INTEGER K = 12AB, 3", "s.vlt:1:13: error: malformed number: 12AB"},
      {"REAL R = 1E+5X", "s.vlt:1:10: error: malformed number: 1E+5X"},
      {"LOGICAL L = 1", "s.vlt:1:13: error: wrong type: 1 is not a LOGICAL value"},
      {"REAL X = 1E39", "s.vlt:1:10: error: constant does not fit: 1E39 is out of range for REAL"},
      // Nonzero constants that would be stored as zero.
      {"REAL X = 1E-50", "s.vlt:1:10: error: constant does not fit: 1E-50 is too small for REAL and would be stored as 0.0"},
      {"DOUBLE PRECISION X = -1D-400", "s.vlt:1:22: error: constant does not fit: -1D-400 is too small for DOUBLE PRECISION and would be stored as 0.0"},
      {"INEG( (1, 1E-46) )", "s.vlt:1:7: error: constant does not fit: (1,1E-46) is too small for COMPLEX and would be stored as 0.0"},
      {"REAL X = 1E-5000", "s.vlt:1:10: error: constant does not fit: 1E-5000"},
      {"CHARACTER*2 S = 'ABC'", "s.vlt:1:17: error: constant does not fit: 'ABC' is longer than CHARACTER*2"},
      {"IZERO( 1 )", "s.vlt:1:1: error: IZERO is LANG.NO.ARGS: it takes no arguments"},
      {"ISUM", "s.vlt:1:1: error: ISUM( is LANG.CALL: write ISUM( arguments )"},
      {"WORD", "s.vlt:1:1: error: WORD returns CHARACTER: state its length first"},
      {"INTEGER A(2) = 1 2 3", "s.vlt:1:16: error: A takes 2 value(s), 3 given"},
      {"ISUM( 1 2", "s.vlt:1:10: error: expected ')' closing the argument list"},
      {"S = 'OPEN", "s.vlt:1:5: error: unterminated string"},
      {"INTEGER ISUM", "s.vlt:1:9: error: ISUM is the name of a routine"},
      {"INEG( '' )", "s.vlt:1:7: error: an empty character constant has no length"},
  };
  for (const Case& c : cases) {
    ScriptRun run;
    run.lines({c.line});
    EXPECT_EQ(run.err.str().rfind(c.message, 0), 0u) << c.line << "\n" << run.err.str();
    EXPECT_TRUE(run.host.calls.empty()) << c.line;
    run.interpreter.execute("ISUM( 1 2 )", 2, "s.vlt");
    EXPECT_EQ(run.host.calls.size(), 1u) << c.line;
  }
}

// Lines built to exhaust the interpreter: each is refused with a script error in bounded
// time and memory, nothing is stored or called, and the next line runs.
TEST(ScriptLimits, HostileLinesAreScriptErrors) {
  std::string repeats = "INTEGER A(2) =";
  for (int i = 0; i < 200; ++i) repeats += " 32767*1";
  struct Case {
    std::string line;
    std::string message;
  } cases[] = {
      // The element count times the element size wraps in 64 bits.
      {"CHARACTER*1 C(2,7,31,673,853,1669,5821,7621)",
       "s.vlt:1:13: error: C is too large: the parent's argument storage holds 61440 bytes"},
      {"INTEGER A(16384,16384,16384,16384,256)",
       "s.vlt:1:9: error: A is too large: the parent's argument storage holds 61440 bytes"},
      {"CHARACTER*32767 S(2)",
       "s.vlt:1:17: error: S is too large: the parent's argument storage holds 61440 bytes"},
      // Nested parentheses: a complex constant's parts are numbers, never constants.
      {"ISUM( " + std::string(20000, '(') + "1 )",
       "s.vlt:1:8: error: expected a number as the complex real part, found '('"},
      // Repeats are counted, not expanded, before they meet the variable's size.
      {repeats, "s.vlt:1:16: error: A takes 2 value(s), 6553400 given"},
  };
  for (const Case& c : cases) {
    ScriptRun run;
    run.lines({c.line.c_str()});
    EXPECT_EQ(run.err.str(), c.message + "\n") << c.line.substr(0, 60);
    EXPECT_TRUE(run.host.calls.empty());
    EXPECT_EQ(run.interpreter.find_variable("A"), nullptr);
    run.interpreter.execute("ISUM( 1 2 )", 2, "s.vlt");
    EXPECT_EQ(run.host.calls.size(), 1u);
  }
}

// A declaration that failed is named as such where the variable is used later.
TEST(ScriptLimits, UsesOfAFailedDeclarationSayItFailed) {
  ScriptRun run;
  run.lines({"CHARACTER*1 C(2,7,31,673,853,1669,5821,7621)", "C(1,1,1,2,1,1,1,1) = 'Z'",
             "ISUM( C 1 )", "SHOW C", "INTEGER C = 4", "SHOW C"});
  const std::string err = run.err.str();
  EXPECT_NE(err.find("s.vlt:2:1: error: C was not declared: its declaration at line 1 failed\n"),
            std::string::npos) << err;
  EXPECT_NE(err.find("s.vlt:3:7: error: C was not declared: its declaration at line 1 failed\n"),
            std::string::npos) << err;
  EXPECT_NE(err.find("s.vlt:4:6: error: C was not declared: its declaration at line 1 failed\n"),
            std::string::npos) << err;
  EXPECT_EQ(run.interpreter.error_count(), 4);  // the later declaration succeeds
  EXPECT_NE(run.out.str().find("  C INTEGER = 4\n"), std::string::npos);
}

// A variable keeps the type and shape of its one declaration.
TEST(ScriptLanguage, ASecondDeclarationIsRefused) {
  ScriptRun run;
  run.lines({"INTEGER IA(3) = 1 2 3", "REAL IA", "SHOW IA"});
  EXPECT_EQ(run.err.str(), "s.vlt:2:6: error: IA is declared twice: first at line 1\n");
  const Variable* ia = run.interpreter.find_variable("IA");
  ASSERT_NE(ia, nullptr);
  EXPECT_EQ(ia->type.base, BaseType::kInteger);
  EXPECT_EQ(ia->dimensions, std::vector<int>{3});
}

// Whatever the library throws is caught at the statement: a refused call is a script
// error and the session goes on; a failed session ends the script and says where.
TEST(ScriptLimits, LibraryExceptionsAreCaughtAtTheStatement) {
  ScriptRun run;
  run.lines({"INTEGER I = 1", "BIG( I )", "ISUM( 1 2 )", "COPROCESSOR Z'DEAD'", "ISUM( 3 4 )"});
  EXPECT_EQ(run.err.str(),
            "s.vlt:2:1: error: the arguments do not fit\n"
            "s.vlt:4: the session failed: loading the coprocessor control word stopped the "
            "machine\n");
  ASSERT_EQ(run.host.calls.size(), 1u);  // ISUM( 1 2 ) only; nothing after the failure
  EXPECT_EQ(run.interpreter.ending().kind, Interpreter::Ending::kSessionFailed);
  EXPECT_EQ(run.interpreter.ending().line, 4);
  EXPECT_FALSE(run.interpreter.execute("ISUM( 3 4 )", 6, "s.vlt"));
}

TEST(ScriptLanguage, CoprocessorLoadsTheControlWord) {
  ScriptRun run;
  run.lines({"COPROCESSOR Z'0372'", "COPROCESSOR 895", "COPROCESSOR 70000"});
  EXPECT_EQ(run.host.control_words, (std::vector<std::uint16_t>{0x0372, 0x037F}));
  EXPECT_EQ(run.err.str().rfind("s.vlt:3:13: error: a control word is a 16-bit value", 0), 0u)
      << run.err.str();
}

TEST(ScriptLanguage, StopOnErrorEndsTheScript) {
  RecordingHost host;
  std::ostringstream out, err;
  Interpreter interpreter(definitions(), host, out, err, {.stop_on_error = true});
  EXPECT_FALSE(interpreter.execute("FROB", 1, "s"));
  EXPECT_EQ(interpreter.error_count(), 1);
}

TEST(ScriptValues, StoreAndFormatRoundTrip) {
  struct Case {
    const char* literal_line;  // a declaration holding one value
    const char* shown;
  } cases[] = {
      {"INTEGER V = -2147483648", "-2147483648"},
      {"INTEGER*2 V = -32768", "-32768"},
      {"REAL V = 1.5", "1.5"},
      {"REAL V = 0.1", "0.1"},
      {"REAL V = 3", "3.0"},
      {"REAL V = 1E-40", "1e-40"},  // subnormal
      {"REAL V = 0E-50", "0.0"},
      {"DOUBLE PRECISION V = 0.1D0", "0.1"},
      {"DOUBLE PRECISION V = 1D-310", "1e-310"},  // subnormal
      {"DOUBLE PRECISION V = Z'7FF8000000000001'", "NaN(Z'7FF8000000000001')"},
      {"COMPLEX V = (1, 2.5)", "(1.0, 2.5)"},
      {"COMPLEX*16 V = (1D0, -2)", "(1.0, -2.0)"},
      {"LOGICAL V = .TRUE.", ".TRUE."},
      {"LOGICAL V = .F.", ".FALSE."},
      {"CHARACTER*4 V = 'IT''S'", "'IT''S'"},
      {"CHARACTER*4 V = 'AB'", "'AB  '"},
  };
  for (const Case& c : cases) {
    ScriptRun run;
    run.lines({c.literal_line, "SHOW V"});
    ASSERT_EQ(run.err.str(), "") << c.literal_line;
    std::string out = run.out.str();
    std::string value = out.substr(out.find('=') + 2);
    EXPECT_EQ(value, std::string(c.shown) + "\n") << c.literal_line;
  }
}

TEST(ScriptValues, JsonOutputIsOneObjectPerCall) {
  RecordingHost host;
  std::ostringstream out, err;
  Interpreter interpreter(definitions(), host, out, err, {.json = true});
  interpreter.execute("INTEGER I = 2", 1, "s");
  interpreter.execute("INEG( I )", 2, "s");
  EXPECT_EQ(out.str(),
            "{\"line\": 2, \"call\": \"INEG( I )\", \"routine\": 2, \"name\": \"INEG\", "
            "\"returned\": true, \"status\": \"ok\", \"status_code\": 0, \"message\": \"ok\", "
            "\"changed\": {\"I\": -2}, \"output\": \"\", \"error_output\": \"\", "
            "\"instructions\": 0}\n");
}

}  // namespace
}  // namespace velta::cli

namespace velta::cli {
namespace {

TEST(ScriptLanguage, StatusCodesAreExplainedInWords) {
  EXPECT_EQ(explain_status(Status::kOk, 1, "IMULT"), "ok");
  EXPECT_EQ(explain_status(Status::kDivideError, 3, "IMAT34"),
            "divide error in routine 3 (IMAT34): the routine was abandoned");
  EXPECT_EQ(explain_status(Status::kNmi, 5, "RVADD"),
            "non-maskable interrupt in routine 5 (RVADD): the routine was abandoned");
  EXPECT_EQ(explain_status(Status::kNoSuchRoutine, 11, ""),
            "no such routine: the host's table has no routine 11; nothing was called");
}

}  // namespace
}  // namespace velta::cli
