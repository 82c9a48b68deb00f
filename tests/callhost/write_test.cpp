// The run-time's formatted WRITE, through WRTEST: the statement's compiled description
// comes from the test, items are INTEGER values or CHARACTER texts.
#include <variant>

#include "test_host.h"

namespace callhost_test {
namespace {

using Item = std::variant<std::int32_t, std::string>;

// WRTEST(D, V, C): D the compiled description, V one word pair per item (the INTEGER
// value, or the CHARACTER item's offset in C), C the texts one after the other.
struct Statement {
  std::vector<std::uint8_t> description, values, texts;

  Statement(const std::string& format, const std::vector<Item>& items,
            std::uint8_t unit = 0xFF) {
    description = {unit, static_cast<std::uint8_t>(items.size())};
    for (const Item& item : items) {
      std::uint32_t value = 0;
      std::uint16_t length = 4;
      if (const auto* number = std::get_if<std::int32_t>(&item)) {
        description.push_back(1);
        value = static_cast<std::uint32_t>(*number);
      } else {
        const std::string& text = std::get<std::string>(item);
        description.push_back(2);
        length = static_cast<std::uint16_t>(text.size());
        value = static_cast<std::uint32_t>(texts.size());
        texts.insert(texts.end(), text.begin(), text.end());
      }
      description.push_back(static_cast<std::uint8_t>(length));
      description.push_back(static_cast<std::uint8_t>(length >> 8));
      const auto bytes = bytes_of(value);
      values.insert(values.end(), bytes.begin(), bytes.end());
    }
    description.push_back(static_cast<std::uint8_t>(format.size()));
    description.insert(description.end(), format.begin(), format.end());
    if (values.empty()) values.resize(4);
    if (texts.empty()) texts.resize(1);
  }

  velta::CallResult run(velta::Session& session) {
    const velta::Argument arguments[] = {description, values, texts};
    return session.call(kWrtest, arguments);
  }
};

struct WriteCase {
  const char* name;
  std::string format;
  std::vector<Item> items;
  std::string output;
};

// The case as test output names it, not as raw bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class Write : public ::testing::TestWithParam<WriteCase> {};

TEST_P(Write, WritesTheRecords) {
  const WriteCase& c = GetParam();
  velta::Session session = start_test_host();
  Statement statement(c.format, c.items);
  const velta::CallResult result = statement.run(session);
  ASSERT_TRUE(result.returned) << result.error_output;
  EXPECT_EQ(result.status, velta::Status::kOk);
  EXPECT_EQ(result.output, c.output);
  EXPECT_EQ(result.registers.sp, session.hand_over().saved_stack_top)
      << "the routine and FRTWRITE removed exactly their arguments";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Write,
    ::testing::Values(
        WriteCase{"literal_integers_text", "(' ',I3,I5,A)", {5, -42, std::string("HELLO")},
                  "  5  -42HELLO\r\n"},
        WriteCase{"integers_too_wide", "(' ',I3,I3,I4,I1)", {1000, -100, -999, 0},
                  "******-9990\r\n"},
        WriteCase{"integer_extremes", "(' ',I11,I10)", {INT32_MIN, INT32_MIN},
                  "-2147483648**********\r\n"},
        WriteCase{"character_widths", "(' ',A6,A2,A)",
                  {std::string("AB"), std::string("XYZ"), std::string("Q")},
                  "    ABXYQ\r\n"},
        WriteCase{"doubled_apostrophe", "(' IT''S ',I1)", {7}, "IT'S 7\r\n"},
        WriteCase{"repeat_counts", "(' ',3I2,2A1,2'-')",
                  {1, 2, 3, std::string("X"), std::string("Y")}, " 1 2 3XY--\r\n"},
        WriteCase{"blanks_and_lower_case", "( ' ' , i3 , a2 )", {12, std::string("OK")},
                  " 12OK\r\n"},
        WriteCase{"carriage_control_0", "('0',I2)", {9}, "\r\n 9\r\n"},
        WriteCase{"carriage_control_1", "('1',I2)", {9}, "\f 9\r\n"},
        WriteCase{"carriage_control_plus", "('+',I2)", {9}, " 9\r\n"},
        WriteCase{"format_used_again", "(' ',I2,I2)", {1, 2, 3}, " 1 2\r\n 3\r\n"},
        WriteCase{"ends_at_a_field_without_item", "(' ',I2,' END',I2,' MORE')", {4},
                  " 4 END\r\n"},
        WriteCase{"no_items", "(' NOTHING')", {}, "NOTHING\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FaultCase {
  const char* name;
  std::string format;
  std::vector<Item> items;
  std::string message;
  std::uint8_t unit = 0xFF;
};

// The case as test output names it, not as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class WriteFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(WriteFault, IsARunTimeError) {
  const FaultCase& c = GetParam();
  velta::Session session = start_test_host();
  Statement statement(c.format, c.items, c.unit);
  const velta::CallResult result = statement.run(session);
  EXPECT_FALSE(result.returned);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.error_output, "run-time error F" + c.message + "\r\n");
}

TEST(FailedWrite, IsRunTimeError3) {
  velta::Session session = start_test_host();
  ASSERT_EQ(session.call(kShut).status, velta::Status::kOk);
  Statement statement("(' ',I1)", {1});
  const velta::CallResult result = statement.run(session);
  EXPECT_FALSE(result.returned);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.error_output, "run-time error F3: write error on unit *\r\n");
}

const std::string kLong(200, 'L');

INSTANTIATE_TEST_SUITE_P(
    Formats, WriteFault,
    ::testing::Values(
        FaultCase{"unknown_descriptor", "(' ',Q3)", {1}, "2: error in format"},
        FaultCase{"no_parenthesis", "' ',I3", {1}, "2: error in format"},
        FaultCase{"not_closed", "(' ',I3", {1, 2}, "2: error in format"},
        FaultCase{"literal_not_closed", "(' ,I3)", {1}, "2: error in format"},
        FaultCase{"zero_width", "(' ',I0)", {1}, "2: error in format"},
        FaultCase{"integer_for_character", "(' ',A3)", {1}, "2: error in format"},
        FaultCase{"character_for_integer", "(' ',I3)", {std::string("X")},
                  "2: error in format"},
        FaultCase{"items_but_no_field", "(' ')", {1}, "2: error in format"},
        FaultCase{"record_too_long", "(' ',A,A)", {kLong, kLong}, "4: record too long"},
        FaultCase{"unit_not_connected", "(' ',I1)", {1}, "5: unit not connected", 6}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace callhost_test

namespace callhost_test {
namespace {

// A routine that writes without end cannot run velta out of memory: the sink sees every
// byte as it is written, the call's result keeps the first kKeptOutputBytes and counts
// the rest.
TEST(ConsoleOutput, IsStreamedToTheSinkAndKeptUpToTheCap) {
  std::uint64_t streamed = 0;
  velta::SessionOptions options;
  options.standard_output = [&streamed](std::string_view bytes) { streamed += bytes.size(); };
  velta::Session session = start_test_host(options);
  const velta::CallResult result = session.call(kFlood);
  ASSERT_TRUE(result.returned);
  EXPECT_EQ(result.status, velta::Status::kOk);
  EXPECT_EQ(streamed, 32u * 40000u);
  EXPECT_EQ(result.output.size(), velta::kKeptOutputBytes);
  EXPECT_EQ(result.output_dropped, 32u * 40000u - velta::kKeptOutputBytes);
  // The next call starts with nothing kept and nothing dropped.
  const velta::CallResult next = session.call(kShut);  // writes nothing
  EXPECT_EQ(next.output, "");
  EXPECT_EQ(next.output_dropped, 0u);
}

}  // namespace
}  // namespace callhost_test
