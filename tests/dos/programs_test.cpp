// DOS programs built by asm86 and link86, run as children of a native parent.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

#include "guest.h"

namespace dos {
namespace {

using test::hex4;
using test::run_program;

// The program ended through DOS, and every block it owned was given back.
void expect_clean_end(const test::Guest& g, int status) {
  ASSERT_TRUE(g.child) << g.child.error;
  ASSERT_EQ(g.result.reason, StopReason::kChildExited) << describe(g.result);
  EXPECT_EQ(g.result.exit_status, status);
  EXPECT_EQ(g.dos->current_psp(), g.parent.psp);
  const auto blocks = g.dos->memory_blocks();
  ASSERT_FALSE(blocks.empty());
  for (const MemoryBlock& block : blocks) EXPECT_NE(block.owner, g.child.psp);
  // Back at the parent's return point, on its stack.
  EXPECT_EQ(g.machine.registers().cs, g.parent.first_free());
  EXPECT_EQ(g.machine.registers().ip, 0);
  EXPECT_EQ(g.machine.registers().ss, g.parent.first_free());
  EXPECT_EQ(g.machine.registers().sp, 0x100);
}

TEST(Programs, HelloWorldAsComAndExe) {
  const struct {
    const char* name;
    const char* output;
  } cases[] = {{"HELLO.COM", "Hello, world!"}, {"HELLO.EXE", "Hello, world!\r\n"}};
  for (const auto& c : cases) {
    const auto g = run_program(c.name);
    expect_clean_end(*g, 0);
    EXPECT_EQ(g->out, c.output) << c.name;
    EXPECT_TRUE(g->diagnostics.empty()) << c.name;
  }
}

TEST(Programs, TailAndPspFieldsAsTheChildSeesThem) {
  // Carriage return and zero inside the text, and a length byte that says otherwise.
  const std::string text("\x01\x02 a\r\0b", 7);
  for (const int length : {7, 3, 0}) {
    const auto g = run_program("TAIL.EXE", text, length);
    expect_clean_end(*g, 0);
    const std::uint16_t psp = g->child.psp;
    const auto& m = g->machine;
    const std::string expected =
        "TAIL " + hex4(length) + " [" + text.substr(0, length) + "]\r\n" +  //
        "PSP " + hex4(psp) + " SAME TOP " + hex4(m.read_word(psp, 2)) + " PARENT " +
        hex4(g->parent.psp) + " ENV " + hex4(m.read_word(psp, 0x2C)) + " TERM " +
        hex4(g->parent.first_free()) + ":0000\r\n" + "PATH C:\\TAIL.EXE\r\n";
    EXPECT_EQ(g->out, expected);
    // The program asked for all memory (maximum FFFFh) and got the largest block.
    EXPECT_EQ(m.read_word(psp, 2), kConventionalTop);
  }
}

TEST(Programs, ParentExecsChildAndReadsItsReturnCode) {
  const auto g = run_program("PARENT.EXE");
  expect_clean_end(*g, 0);
  const std::string& out = g->out;
  const std::size_t at = out.find("PARENT ");
  ASSERT_NE(at, std::string::npos) << out;
  const std::string parent_psp = out.substr(at + 7, 4);
  const std::size_t child_psp_at = out.find("] PSP ");
  ASSERT_NE(child_psp_at, std::string::npos) << out;
  const std::string child_psp = out.substr(child_psp_at + 6, 4);
  const std::string params = out.substr(out.find("REFUSED") + 15, 4);
  EXPECT_EQ(out, "PARENT " + parent_psp + "\r\n" + "REFUSED 1 0005 " + params + "\r\n" +
                     "REFUSED 1 000B " + params + "\r\n" +  // no MZ header, not a .COM file
                     "CHILD [ from parent] PSP " + child_psp + " PARENT " + parent_psp + "\r\n" +
                     "HANDLE4 1 0006 0004\r\n" +  // closed by the parent before EXEC
                     "RETURNED 0 002A 0000\r\n" + "STACK SAME\r\n" + "AGAIN 0 0000 0000\r\n");
  // The child's memory went back to the arena when it ended.
  const auto blocks = g->dos->memory_blocks();
  EXPECT_TRUE(std::none_of(blocks.begin(), blocks.end(),
                           [&](const MemoryBlock& b) { return hex4(b.owner) == child_psp; }));
  ASSERT_EQ(g->diagnostics.size(), 2u);
  EXPECT_NE(g->diagnostics[0].find("leaves the program folder"), std::string::npos);
  EXPECT_EQ(g->diagnostics[1], "INT 21h function 4Bh: C:\\PARENT.OBJ: not an MS-DOS program (no MZ header, and not a .COM file)");
}

TEST(Programs, AllocationAndResizeAnswerAsDosDoes) {
  const auto g = run_program("MEMORY.EXE");
  expect_clean_end(*g, 0);
  const unsigned psp = g->child.psp;
  const std::string next = hex4(psp + 0x101);  // the first block after its own 100h
  const std::string largest = hex4(kConventionalTop - (psp + 0x100) - 1);
  EXPECT_EQ(g->out,
            "SHRINK 0\r\n"
            "ALL 1 0008 " +
                largest +
                "\r\n"
                "LARGEST 0 " +
                next + " " + largest +
                "\r\n"
                "NONE 1 0008 0000\r\n"
                "FREE 0\r\n"
                "ALLOC 0 " +
                next +
                " 0010\r\n"
                "GROW 0\r\n"
                "OWN 1 0008 0100\r\n"
                "FREE 0\r\n"
                "TWICE 1 0009 0100\r\n"
                "MOST 1 0008 " +
                hex4(kConventionalTop - psp) +
                "\r\n"
                "ALL 1 0008 0000\r\n");
  // The failed grow left the block as large as it could be: to the end of memory.
  EXPECT_EQ(g->machine.read_word(static_cast<std::uint16_t>(psp - 1), 3), kConventionalTop - psp);
}

TEST(Programs, VectorsCanBeSetReadAndChained) {
  const auto g = run_program("VECTOR.EXE");
  expect_clean_end(*g, 0);
  EXPECT_EQ(g->out, "SET SAME\r\nINT60\r\nCHAINED 0001\r\nRESTORED SAME\r\nAFTER 0008\r\n");
}

TEST(Programs, SmallServicesAndUnsupportedFunctions) {
  const auto g = run_program("SERVICES.EXE");
  expect_clean_end(*g, 0);
  EXPECT_EQ(g->out,
            "VERSION 0 0005 0000\r\n"
            "FCBOPEN 1 0001 0000\r\n"
            "FCBOPEN 1 0001 0000\r\n"
            "IOCTL0 0 80D3 80D3\r\n"
            "IOCTL1 0 80D3 80D3\r\n"
            "IOCTL2 0 80D3 80D3\r\n"
            "CLOSE 0\r\n"
            "CLOSE 1 0006 0004\r\n"
            "BADWRITE 1 0006 0007\r\n"
            "06");
  EXPECT_EQ(g->err, "TO STDERR\r\n");
  EXPECT_NE(g->console.find("BADWRITE 1 0006 0007\r\nTO STDERR\r\n06"), std::string::npos);
  // Asked twice, reported once.
  ASSERT_EQ(g->diagnostics.size(), 1u);
  EXPECT_EQ(g->diagnostics[0], "INT 21h function 0Fh is not supported");
}

TEST(Programs, ARunawayProgramStopsAtTheBudgetAndCanGoOn) {
  const auto g = run_program("LOOP.EXE", {}, -1, 1000);
  ASSERT_TRUE(g->child) << g->child.error;
  EXPECT_EQ(g->result.reason, StopReason::kBudgetExhausted);
  EXPECT_EQ(g->result.executed, 1000u);
  EXPECT_NE(describe(g->result).find("budget"), std::string::npos);
  EXPECT_EQ(g->dos->run(500).executed, 500u);
}

// What a service does on the host counts against the budget: 1,000,000 units end a loop
// of 09h calls that each scan a 64 KB segment after a few dozen calls, not 300,000.
TEST(Programs, ServiceWorkCountsAgainstTheBudget) {
  const auto g = run_program("DOLLAR.EXE", {}, -1, 1'000'000);
  ASSERT_TRUE(g->child) << g->child.error;
  EXPECT_EQ(g->result.reason, StopReason::kBudgetExhausted);
  EXPECT_LT(g->result.executed, 1000u);
  EXPECT_GE(g->result.executed + g->result.service_work, 1'000'000u);
  EXPECT_NE(describe(g->result).find("DOS service work counted as"), std::string::npos)
      << describe(g->result);
}

TEST(Programs, ADeadlineStopsAProgramThatRunsOn) {
  const auto g = run_program("LOOP.EXE", {}, -1, 0);
  ASSERT_TRUE(g->child) << g->child.error;
  const RunResult result = g->dos->run(std::numeric_limits<std::uint64_t>::max(),
                                       std::chrono::steady_clock::now());
  EXPECT_EQ(result.reason, StopReason::kTimeExhausted);
  EXPECT_NE(describe(result).find("time limit reached after"), std::string::npos);
}

TEST(Programs, RepeatedDiagnosticsAreFolded) {
  const auto g = run_program("EXECLOOP.EXE");
  expect_clean_end(*g, 0);
  ASSERT_EQ(g->diagnostics.size(), 2u);
  EXPECT_EQ(g->diagnostics[0], "INT 21h function 4Bh: no such file: MISSING.EXE");
  EXPECT_EQ(g->diagnostics[1], "... repeated 1,000 times");
}

// Without a handler of its own, a divide error ends the program as MS-DOS ends it.
TEST(Programs, ADivideOverflowEndsAProgramWithoutAHandler) {
  const auto g = run_program("DIVIDE.EXE");
  expect_clean_end(*g, 0);
  EXPECT_EQ(g->result.termination, Termination::kCtrlC);
  EXPECT_EQ(g->out, "BEFORE\r\n");
  EXPECT_EQ(g->err, "Divide overflow\r\n");
  EXPECT_EQ(describe(g->result), "program aborted (divide overflow), exit status 0");
}

TEST(Programs, AForeignTrapIsHandedToTheCaller) {
  // A trap of the caller's own inside the child: run stops on it and resumes past it.
  const auto g = run_program("LOOP.EXE", {}, -1, 0);
  ASSERT_TRUE(g->child) << g->child.error;
  const std::uint32_t entry = g->child.entry.linear();
  g->machine.add_trap(entry);
  const RunResult first = g->dos->run(100);
  EXPECT_EQ(first.reason, StopReason::kTrapReached);
  EXPECT_EQ(first.address, entry);
}

}  // namespace
}  // namespace dos
