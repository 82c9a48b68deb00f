// The dialogue before an existing output file is replaced.

#include <gtest/gtest.h>

#include "scratch.h"

namespace generator::testing {
namespace {

struct Dialogue {
  bool opened;
  std::string name;  // the output name buffer afterwards
  std::string out;
  std::string err;
  std::string input_left;
};

Dialogue open_with_answers(std::string name, const std::string& answers) {
  std::istringstream in(answers);
  std::ostringstream out, err;
  Console console{in, out, err};
  OutputFile file = open_output_file(console, name);
  Dialogue dialogue{static_cast<bool>(file), name, out.str(), err.str(), {}};
  if (file) close_output_file(console, file, name);
  std::getline(in, dialogue.input_left, '\0');
  return dialogue;
}

const std::string kAsk = "FILE old.asm EXISTS, REPLACE? (Y or N) ";
const std::string kNewName = "ENTER NEW FILE NAME: ";

class OutputDialogue : public Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    write_file("old.asm", "OLD");
  }
};

TEST_F(OutputDialogue, AbsentFileOpensWithoutAQuestion) {
  Dialogue d = open_with_answers("new.asm", "n\n");
  EXPECT_TRUE(d.opened);
  EXPECT_EQ(d.out, "");
  EXPECT_EQ(d.input_left, "n\n");
  EXPECT_TRUE(exists("new.asm"));
}

TEST_F(OutputDialogue, AnswerBeginningWithYReplacesTheFile) {
  for (const char* answer : {"y\n", "Y\n", "yes\n", "YES", "yonder\n"}) {
    SCOPED_TRACE(answer);
    write_file("old.asm", "OLD");
    Dialogue d = open_with_answers("old.asm", answer);
    EXPECT_TRUE(d.opened);
    EXPECT_EQ(d.name, "old.asm");
    EXPECT_EQ(d.out, kAsk);
    EXPECT_EQ(read_file("old.asm"), "") << "cut to zero length once opened";
  }
}

TEST_F(OutputDialogue, AnyOtherAnswerAsksForANewNameAndAnEmptyOneGivesNoFile) {
  // The end of input reads as an empty line.
  for (const char* answers : {"n\n\n", "N\n\n", "no\n\n", "\n\n", " y\n\n", "n\n", ""}) {
    SCOPED_TRACE(answers);
    Dialogue d = open_with_answers("old.asm", answers);
    EXPECT_FALSE(d.opened);
    EXPECT_EQ(d.out, kAsk + kNewName);
    EXPECT_EQ(d.err, "");
    EXPECT_EQ(read_file("old.asm"), "OLD");
    EXPECT_EQ(files_here(), std::vector<std::string>{"old.asm"});
  }
}

TEST_F(OutputDialogue, NewNameIsUsedAsTypedAndAskedAboutWhenItExists) {
  write_file("other.ASM", "OTHER");
  Dialogue d = open_with_answers("old.asm", "n\nother.ASM\nno\nnew\ny\n");
  EXPECT_TRUE(d.opened);
  EXPECT_EQ(d.name, "new");
  EXPECT_EQ(d.out, kAsk + kNewName + "FILE other.ASM EXISTS, REPLACE? (Y or N) " + kNewName);
  EXPECT_EQ(d.input_left, "y\n");
  EXPECT_EQ(read_file("old.asm"), "OLD");
  EXPECT_EQ(read_file("other.ASM"), "OTHER");
  EXPECT_TRUE(exists("new"));

  // A last answer without its line end counts all the same.
  d = open_with_answers("old.asm", "n\nlast.asm");
  EXPECT_TRUE(d.opened);
  EXPECT_EQ(d.name, "last.asm");
}

TEST_F(OutputDialogue, OverLongRepliesAndNamesAreNeverTakenInPieces) {
  // The rest of a long reply is dropped, not read as the new name.
  Dialogue d = open_with_answers("old.asm", "n" + std::string(200, 'Y') + "\nnew.asm\n");
  EXPECT_EQ(d.name, "new.asm");
  EXPECT_EQ(d.out, kAsk + kNewName);

  // 80 characters are a name; 81 are refused and the question comes again.
  const std::string name80(80, 'L');
  d = open_with_answers("old.asm", "n\n" + name80 + "\n");
  EXPECT_TRUE(d.opened);
  EXPECT_EQ(d.name, name80);
  EXPECT_TRUE(exists(name80));

  d = open_with_answers("old.asm", "n\n" + name80 + "M\nshort.asm\n");
  EXPECT_TRUE(d.opened);
  EXPECT_EQ(d.name, "short.asm");
  EXPECT_EQ(d.out, kAsk + kNewName + kNewName);
  EXPECT_EQ(d.err, "FILE NAME TOO LONG\n");
  EXPECT_FALSE(exists(name80 + "M"));
}

TEST_F(OutputDialogue, FailedOpenIsReportedWithoutRetry) {
  Dialogue d = open_with_answers("no-such-folder/x.asm", "y\n");
  EXPECT_FALSE(d.opened);
  EXPECT_EQ(d.out, "");
  EXPECT_EQ(d.err, "COULD NOT OPEN no-such-folder/x.asm\n");
  EXPECT_EQ(d.input_left, "y\n");

  // A directory of that name exists, so the question comes; the open decides.
  std::filesystem::create_directory("dir.asm");
  d = open_with_answers("dir.asm", "y\n");
  EXPECT_FALSE(d.opened);
  EXPECT_EQ(d.out, "FILE dir.asm EXISTS, REPLACE? (Y or N) ");
  EXPECT_EQ(d.err, "COULD NOT OPEN dir.asm\n");
}

TEST_F(OutputDialogue, RunAsksForEachFileAndGoesOnAfterARefusal) {
  write_file("decl.dcl", "SUBROUTINE A(X)\n");
  write_file("decl.asm", "OLD TABLE");
  write_file("decl.def", "OLD WORDS");
  // Table: keep it and give no name. Definitions: a new name.
  Outcome outcome = run({"decl.dcl"}, "n\n\nn\nwords.def\n");
  EXPECT_EQ(outcome.out, kBanner +
                             "FORTRAN STATEMENTS READ FROM decl.dcl\n"
                             "FILE decl.asm EXISTS, REPLACE? (Y or N) ENTER NEW FILE NAME: "
                             "FILE decl.def EXISTS, REPLACE? (Y or N) ENTER NEW FILE NAME: "
                             "VELTA FORTRAN DEFINITIONS CREATED IN words.def\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(read_file("decl.asm"), "OLD TABLE");
  EXPECT_EQ(read_file("decl.def"), "OLD WORDS");
  EXPECT_EQ(read_file("words.def"), "1 FORTRAN.SUBROUTINE LANG.CALL A(\r\n");
}

}  // namespace
}  // namespace generator::testing
