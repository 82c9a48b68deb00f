// The start-up and the hand-over: what the parent finds at its hook.
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>

#include "test_host.h"

namespace callhost_test {
namespace {

using machine::physical;

struct HandOverCase {
  const char* name;
  std::uint16_t hook_offset;
  std::string tail_text;
  std::optional<std::uint8_t> tail_length;
};

// The case as test output names it, not as raw bytes.
void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.name; }

class HandOver : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(HandOver, GivesBothEntriesOnTheHostStack) {
  const HandOverCase& c = GetParam();
  velta::SessionOptions options;
  options.tail_text = c.tail_text;
  velta::Session session =
      start_test_host(options, {.hook_offset = c.hook_offset, .tail_length = c.tail_length});
  const velta::HandOver& h = session.hand_over();
  const machine::Registers& r = h.registers;
  const machine::Machine& m = session.machine();

  EXPECT_EQ(r.ax, 0x0030);
  EXPECT_EQ(r.cx, 0x001E);
  EXPECT_EQ(r.bx, 0x0081);
  EXPECT_EQ(h.call_entry, (machine::FarAddress{0x0030, r.dx}));
  EXPECT_EQ(h.exit_entry, (machine::FarAddress{0x001E, r.dx}));
  EXPECT_EQ(m.read_word(r.dx, 0), 0x3F71);
  EXPECT_EQ(r.ds, r.ss);
  EXPECT_NE(r.flags & machine::flag::kInterrupt, 0);

  // ES is the host's PSP: INT 20h at 0, the parent's PSP at 16h, the tail as given.
  EXPECT_EQ(m.read_word(r.es, 0x00), 0x20CD);
  const std::uint16_t parent = m.read_word(r.es, 0x16);
  EXPECT_EQ(m.read_word(r.es, 0x81), c.hook_offset);
  EXPECT_EQ(m.read_word(r.es, 0x83), parent);
  EXPECT_EQ(m.read_byte(physical(r.es, 0x80)),
            c.tail_length.value_or(static_cast<std::uint8_t>(4 + c.tail_text.size())));

  // SP is S, recorded in the first host data word; BP in the second.
  EXPECT_EQ(m.read_word(r.ds, 0), r.sp);
  EXPECT_EQ(m.read_word(r.ds, 2), r.bp);
  // At S: the far return address into the start-up code.
  EXPECT_NE(m.read_word(r.ss, static_cast<std::uint16_t>(r.sp + 2)), r.dx);

  std::array<std::uint8_t, 4> i = bytes_of<std::int32_t>(6), j = bytes_of<std::int32_t>(7);
  const velta::Argument arguments[] = {i, j};
  const velta::CallResult result = session.call(kIprod, arguments);
  ASSERT_TRUE(result.returned);
  EXPECT_EQ(result.status, velta::Status::kOk);
  EXPECT_EQ(dx_ax(result.registers), 42);
}

INSTANTIATE_TEST_SUITE_P(
    Tails, HandOver,
    ::testing::Values(HandOverCase{"plain", 0x0104, "", std::nullopt},
                      HandOverCase{"first_hook_byte_is_CR", 0x010D, "", std::nullopt},
                      HandOverCase{"first_hook_byte_is_NUL", 0x0100, " X", std::nullopt},
                      HandOverCase{"length_byte_0", 0x0120, " ARGS", 0},
                      HandOverCase{"length_byte_FF", 0x0104, "", 0xFF}),
    [](const auto& info) { return std::string(info.param.name); });

std::string far_string(const machine::Machine& m, machine::FarAddress at) {
  std::string text;
  for (std::uint16_t i = 0; char c = static_cast<char>(m.read_byte(
                                physical(at.segment, static_cast<std::uint16_t>(at.offset + i))));
       ++i) {
    text += c;
  }
  return text;
}

machine::FarAddress far_at(const machine::Machine& m, std::uint16_t segment,
                           std::uint16_t offset) {
  return {m.read_word(segment, offset), m.read_word(segment, static_cast<std::uint16_t>(offset + 2))};
}

// The tail's parts as the start-up code splits them: from PSP:81h up to the first CR or
// NUL, separated by blanks and tabs.
std::vector<std::string> tail_parts(const std::vector<std::uint8_t>& tail) {
  std::vector<std::string> parts;
  std::string part;
  for (const std::uint8_t byte : tail) {
    if (byte == '\r' || byte == 0) break;
    if (byte == ' ' || byte == '\t') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += static_cast<char>(byte);
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

class MainArguments : public ::testing::TestWithParam<std::uint16_t> {};

// The hook bytes stand first in the tail, so the scan may stop or split inside them.
TEST_P(MainArguments, AreTheTailsPartsAndThePspStaysAsItWas) {
  velta::SessionOptions options;
  options.tail_text = " ALPHA  BETA\tGAMMA";
  const std::uint16_t hook_offset = GetParam();
  velta::testing::StartSettings settings;
  settings.hook_offset = hook_offset;
  velta::Session session = start_test_host(options, settings);
  const machine::Registers& r = session.hand_over().registers;
  const machine::Machine& m = session.machine();
  const std::uint16_t s = r.sp;
  const std::vector<std::uint8_t> tail = guest_bytes(m, r.es, 0x81, 4 + options.tail_text.size() + 1);

  // Above the return address at S: argc, then the far addresses of argv and envp.
  const std::uint16_t argc = m.read_word(r.ss, static_cast<std::uint16_t>(s + 4));
  const machine::FarAddress argv = far_at(m, r.ss, static_cast<std::uint16_t>(s + 6));
  const machine::FarAddress envp = far_at(m, r.ss, static_cast<std::uint16_t>(s + 10));
  std::vector<std::string> arguments;
  for (std::uint16_t k = 0; k < argc; ++k) {
    arguments.push_back(
        far_string(m, far_at(m, argv.segment, static_cast<std::uint16_t>(argv.offset + 4 * k))));
  }
  std::vector<std::string> expected = tail_parts(tail);
  expected.insert(expected.begin(), "C:\\CALLHOST.EXE");
  EXPECT_EQ(arguments, expected);
  EXPECT_EQ(far_at(m, argv.segment, static_cast<std::uint16_t>(argv.offset + 4 * argc)),
            (machine::FarAddress{0, 0}));
  EXPECT_EQ(far_string(m, far_at(m, envp.segment, envp.offset)), "PATH=C:\\");
  EXPECT_EQ(far_at(m, envp.segment, static_cast<std::uint16_t>(envp.offset + 4)),
            (machine::FarAddress{0, 0}));

  // The PSP's tail is still the parent's, byte for byte.
  std::vector<std::uint8_t> given = {static_cast<std::uint8_t>(hook_offset),
                                     static_cast<std::uint8_t>(hook_offset >> 8),
                                     static_cast<std::uint8_t>(m.read_word(r.es, 0x16)),
                                     static_cast<std::uint8_t>(m.read_word(r.es, 0x16) >> 8)};
  given.insert(given.end(), options.tail_text.begin(), options.tail_text.end());
  given.push_back('\r');
  EXPECT_EQ(tail, given);
}

// 0104h: no separator in the offset; 0120h: a blank first; 0109h: a tab; 010Dh: a CR
// first; 0100h: a NUL first.
INSTANTIATE_TEST_SUITE_P(HookBytes, MainArguments,
                         ::testing::Values(0x0104, 0x0120, 0x0109, 0x010D, 0x0100));

// The start-up shrinks the host's block (which the header asked to be all memory) to the
// PSP, the code and 64 KB of data group, and the rest is free again.
TEST(StartUp, KeepsThePspTheCodeAnd64KBOfDataGroup) {
  velta::Session session = start_test_host();
  const velta::HandOver& h = session.hand_over();
  const machine::Machine& m = session.machine();
  const std::uint16_t mcb = h.host_psp - 1;  // the block's memory control block
  EXPECT_EQ(m.read_word(mcb, 1), h.host_psp) << "owner";
  const std::uint16_t size = m.read_word(mcb, 3);
  EXPECT_EQ(size, h.host_data_segment - h.host_psp + 0x1000);
  const std::uint16_t next = mcb + 1 + size;
  EXPECT_EQ(m.read_word(next, 1), 0) << "the memory after the block is free";
  EXPECT_GT(m.read_word(next, 3), 0x1000);
}

TEST(StartUp, RefusesAHookOutsideTheParentsHookArea) {
  velta::testing::StartSettings settings;
  settings.hook_offset = 0x0200;
  EXPECT_THROW(start_test_host({}, settings), std::invalid_argument);
}

struct NotAHostCase {
  const char* name;
  std::vector<std::uint8_t> image;  // a COM program: its bytes run from PSP:0100h
  const char* message;              // what the error says, in part
};

// The case as test output names it, not as raw bytes.
void PrintTo(const NotAHostCase& c, std::ostream* os) { *os << c.name; }

class NotAHost : public ::testing::TestWithParam<NotAHostCase> {};

TEST_P(NotAHost, IsReportedAtTheStart) {
  const NotAHostCase& c = GetParam();
  velta::SessionOptions options;
  options.instruction_budget = 100'000;
  options.program_name = "NOTHOST.COM";  // a name that lets DOS run the bytes as a COM program
  try {
    velta::Session::start(c.image, options);
    FAIL() << "started";
  } catch (const velta::Error& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, NotAHost,
    ::testing::Values(
        // mov ax, 4C03h; int 21h
        NotAHostCase{"ends_first", {0xB8, 0x03, 0x4C, 0xCD, 0x21},
                     "exit status 3 before it reached the parent hook (a host links the host entry module"},
        // mov ah, 9; mov dx, 010Ch; int 21h; mov ax, 4C00h; int 21h; "hi$": what it wrote is shown
        NotAHostCase{"writes_and_ends",
                     {0xB4, 0x09, 0xBA, 0x0C, 0x01, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21, 'h', 'i', '$'},
                     "exit status 0 before it reached the parent hook (a host links the host entry module"
                     " first, as makehost does); it wrote: hi"},
        // mov bx, 0081h; jmp far [bx]: DX:0000 is not the signature
        NotAHostCase{"no_signature", {0xBB, 0x81, 0x00, 0xFF, 0x2F},
                     "does not begin with the host signature 3F71h"},
        // jmp $
        NotAHostCase{"never_hands_over", {0xEB, 0xFE}, "did not reach the parent hook within"}),
    [](const auto& info) { return std::string(info.param.name); });

// The entry module's code segment is the program's first, with the entries at fixed
// offsets; the map shows them, and the image begins with the signature.
TEST(LinkedHost, HasTheEntriesAtTheirOffsets) {
  std::ifstream map_file(TESTHOST_MAP);
  ASSERT_TRUE(map_file) << TESTHOST_MAP;
  const std::string map{std::istreambuf_iterator<char>(map_file), {}};
  EXPECT_TRUE(std::regex_search(map, std::regex(R"(\n 00000H \S+ \S+ CALLHOST_TEXT )")))
      << map;
  const std::pair<const char*, const char*> entries[] = {
      {"main", "0002"},
      {"callhost_exit", "001E"},
      {"callhost_call", "0030"},
      {"callhost_nmi_trap", "00B3"},
      {"callhost_divide_trap", "00B8"},
  };
  for (const auto& [name, offset] : entries) {
    EXPECT_TRUE(std::regex_search(
        map, std::regex(std::string(R"(\n 0000:)") + offset + R"( +\S* *)" + name + "\r?\n",
                        std::regex::icase)))
        << name << " not at " << offset;
  }

  std::ifstream exe(TESTHOST_EXE, std::ios::binary);
  const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(exe), {}};
  ASSERT_GT(image.size(), 0x20u);
  const std::size_t load_module = 16 * (image[8] | image[9] << 8);
  ASSERT_GT(image.size(), load_module + 2);
  EXPECT_EQ(image[load_module], 0x71);
  EXPECT_EQ(image[load_module + 1], 0x3F);
  EXPECT_EQ(image[0x0C] | image[0x0D] << 8, 0xFFFF) << "maximum allocation";
}

}  // namespace
}  // namespace callhost_test
