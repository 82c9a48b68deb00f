// The command line and the course of a run: banner, usage, options, the output
// names, and that a faulty declarations file leaves every output alone.

#include <gtest/gtest.h>

#include "scratch.h"

namespace generator::testing {
namespace {

using CommandLine = Scratch;

TEST_F(CommandLine, WithoutArgumentsShowsTheUsageLineOnly) {
  Outcome outcome = run({});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, kBanner + "SYNTAX: bridgegen file [/D=file] [/T=file]\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_TRUE(files_here().empty());
}

TEST_F(CommandLine, ReportsEachStepOfASuccessfulRun) {
  write_file("decl.for", "SUBROUTINE A\n");
  Outcome outcome = run({"decl.for"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, kBanner +
                             "FORTRAN STATEMENTS READ FROM decl.for\n"
                             "FORTRAN FUNCTION TABLE CREATED IN decl.asm\n"
                             "VELTA FORTRAN DEFINITIONS CREATED IN decl.def\n");
  EXPECT_EQ(outcome.err, "");
}

TEST_F(CommandLine, OutputNamesComeFromOptionsOrTheInputName) {
  const std::string n90(90, 'N'), n76(76, 'N'), o100(100, 'O'), o76(76, 'O');
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> written;  // the table source name, then the definitions name
    std::string err;
  };
  const Case cases[] = {
      {{"decl.for"}, {"decl.asm", "decl.def"}, ""},
      {{"decl.for", "/T=tab.src", "/D=words"}, {"tab.asm", "words.def"}, ""},
      {{"decl.for", "/D=words", "/T=tab"}, {"tab.asm", "words.def"}, ""},
      {{"decl.for", "/T="}, {"decl.asm", "decl.def"}, ""},
      {{"decl.for", "/T=..."}, {"decl.asm", "decl.def"}, ""},
      {{"decl.for", "/T=..x.y"}, {"x.asm", "decl.def"}, ""},
      {{"..\\src\\decl.for"}, {"\\src\\decl.asm", "\\src\\decl.def"}, ""},
      {{"a.b.c"}, {"a.asm", "a.def"}, ""},
      {{"decl", "/t=x"}, {"decl.asm", "decl.def"}, "IGNORED UNKNOWN ARGUMENT /t=x\n"},
      {{"decl", "-T=x", "/T"}, {"decl.asm", "decl.def"},
       "IGNORED UNKNOWN ARGUMENT -T=x\nIGNORED UNKNOWN ARGUMENT /T\n"},
      // A repeated option replaces the value before it; an empty one leaves
      // the name to the input name.
      {{"decl.for", "/T=x", "/T=y", "/D=p", "/D=q"}, {"y.asm", "q.def"}, ""},
      {{"decl.for", "/T=x", "/T="}, {"decl.asm", "decl.def"}, ""},
      // What a text contributes is cut to 76 characters; the other name keeps its option.
      {{n90 + ".dcl", "/D=short"}, {n76 + ".asm", "short.def"}, ""},
      {{"decl.for", "/T=" + o100}, {o76 + ".asm", "decl.def"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
    write_file(c.arguments.front(), "SUBROUTINE A\n");
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(run_bridgegen(c.arguments, in, out, err), 0);
    EXPECT_EQ(err.str(), c.err);
    std::vector<std::string> expected = {c.arguments.front(), c.written[0], c.written[1]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_here(), expected);
    for (const std::string& name : files_here()) std::filesystem::remove(name);
  }
}

TEST_F(CommandLine, FirstArgumentIsAlwaysTheInputName) {
  Outcome outcome = run({"/T=x"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, kBanner);
  EXPECT_EQ(outcome.err, "COULD NOT OPEN /T=x\n");
  EXPECT_TRUE(files_here().empty());
}

TEST_F(CommandLine, FaultyDeclarationsLeaveExistingOutputsAsTheyWere) {
  write_file("decl.for", "SUBROUTINE A\nSUBROUTINE B(X)\nREAL FUNCTION F\n");
  write_file("decl.asm", "old table");
  write_file("decl.def", "old words");
  // The answer would replace both files, were the question ever asked.
  Outcome outcome = run({"decl.for"}, "y\ny\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, kBanner);
  EXPECT_EQ(outcome.err, "MISSING ARGUMENT LIST: REAL FUNCTION F\n\n");
  EXPECT_EQ(read_file("decl.asm"), "old table");
  EXPECT_EQ(read_file("decl.def"), "old words");

  std::filesystem::remove("decl.asm");
  std::filesystem::remove("decl.def");
  run({"decl.for"});
  EXPECT_EQ(files_here(), std::vector<std::string>{"decl.for"});
}

TEST_F(CommandLine, AListLongerThanOneTableSegmentHoldsWritesNothing) {
  std::string full;
  for (int i = 1; i <= 16383; ++i) full += "SUBROUTINE R" + std::to_string(i) + "\n";
  write_file("full.for", full);
  EXPECT_EQ(run({"full.for"}).err, "");
  EXPECT_TRUE(exists("full.asm"));
  EXPECT_TRUE(exists("full.def"));

  write_file("over.for", full + "SUBROUTINE R16384\nSUBROUTINE R16385\n");
  const Outcome outcome = run({"over.for"});
  EXPECT_EQ(outcome.err, "TOO MANY ROUTINES: THE TABLE HOLDS 16383: SUBROUTINE R16384\n\n");
  EXPECT_EQ(outcome.out, kBanner);
  EXPECT_FALSE(exists("over.asm"));
  EXPECT_FALSE(exists("over.def"));
}

}  // namespace
}  // namespace generator::testing
