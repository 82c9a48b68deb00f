// makehost's faults: each names the source (and its line where there is one), ends
// with a non-zero status and leaves the output folder as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "makehost/makehost.h"

namespace {
namespace fs = std::filesystem;

// Runs makehost::run inside the test process on small sources written to a temporary folder, then
// looks at the status, the captured output and the files left behind. A table of faults feeds one
// parameterised test, and separate tests cover the -v listing, an old host that must survive a
// failed build, and the -I search path. Tests that use relative names switch the process's current
// directory and switch it back afterwards. That directory is shared by the whole process and the
// folder names are fixed, so two runs of the same test must not overlap.
struct FaultCase {
  // Also becomes the test's suffix and part of its folder name, so it must be unique and keep to
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  // Pairs of file name and contents. The pointers lead to string literals, so copies of a case
  // stay valid for the whole program.
  std::vector<std::pair<const char*, const char*>> files;  // written into the case's folder
  std::vector<std::string> arguments;                      // before "-o HOST.EXE"
  // Every piece must occur somewhere in the error stream; their order is not checked.
  std::vector<std::string> message_holds;
};

// A routine that does nothing but return, and its declaration.
constexpr const char* kRoutine =
    "CODE_TEXT SEGMENT BYTE PUBLIC 'CODE'\n"
    "          ASSUME CS:CODE_TEXT\n"
    "          PUBLIC NOTHING\n"
    "NOTHING   PROC FAR\n"
    "          RET\n"
    "NOTHING   ENDP\n"
    "CODE_TEXT ENDS\n"
    "          END\n";
// Six blanks put the statement in column 7, where fixed-form FORTRAN statements begin. The name
// must match the routine above for the pair to build.
constexpr const char* kDeclaration = "      SUBROUTINE NOTHING\n";

const std::vector<FaultCase>& fault_cases() {
  // Built on the first call, so the table is ready whenever test registration asks for it.
  // Positions in the expected messages follow from the sources: FROBNICATE stands on the third
  // line, hence r.asm(3, and in "      CALL ELSEWHERE(1)" the name starts after 6 + 4 + 1
  // characters, hence column 12. Editing a source text can therefore shift the numbers its case
  // expects.
  static const std::vector<FaultCase> cases = {
      {"MissingSource", {{"r.dcl", kDeclaration}}, {"absent.asm", "r.dcl"}, {"absent.asm"}},
      {"UnknownKindOfSource", {{"r.dcl", kDeclaration}, {"r.txt", "x"}}, {"r.txt", "r.dcl"}, {"r.txt"}},
      {"SourceGivenTwice", {{"r.asm", kRoutine}, {"r.dcl", kDeclaration}}, {"r.asm", "./r.asm", "r.dcl"},
       {"makehost: ./r.asm: given twice"}},
      {"AssemblyWithoutDeclarations", {{"r.asm", kRoutine}}, {"r.asm"}, {"no declarations"}},
      {"BadDeclarationLine",
       {{"r.asm", kRoutine}, {"r.dcl", "      SUBROUTINE NOTHING\n      BANANA SPLIT(A)\n"}},
       {"r.asm", "-d", "r.dcl"},
       {"r.dcl(2)", "UNSUPPORTED KEYWORD"}},
      {"AssemblyError",
       {{"r.asm", "CODE_TEXT SEGMENT BYTE PUBLIC 'CODE'\n          ASSUME CS:CODE_TEXT\n"
                  "          FROBNICATE AX\nCODE_TEXT ENDS\n          END\n"},
        {"r.dcl", kDeclaration}},
       {"r.asm", "r.dcl"},
       {"r.asm(3"}},
      {"FortranError", {{"r.f", "      SUBROUTINE BROKEN(A\n      END\n"}}, {"r.f"}, {"r.f:1"}},
      {"UnresolvedExternal",
       {{"r.asm",
         "CODE_TEXT SEGMENT BYTE PUBLIC 'CODE'\n          ASSUME CS:CODE_TEXT\n"
         "          PUBLIC NOTHING\n          EXTRN ELSEWHERE:FAR\n"
         "NOTHING   PROC FAR\n          CALL ELSEWHERE\n          RET\nNOTHING   ENDP\n"
         "CODE_TEXT ENDS\n          END\n"},
        {"r.dcl", kDeclaration}},
       {"r.asm", "r.dcl"},
       {"ELSEWHERE", "r.asm"}},
      {"FortranCallsARoutineNothingDefines",
       {{"r.f", "      SUBROUTINE NOTHING\n      CALL ELSEWHERE(1)\n      END\n"}},
       {"r.f"},
       {"r.f:2:12: error: ELSEWHERE is called here, but no source given defines it", "CALL ELSEWHERE(1)\n"}},
      {"DeclaredButNotDefined",
       {{"r.asm", kRoutine}, {"r.dcl", "      SUBROUTINE NOTHING\n      INTEGER FUNCTION NOTHERE(I)\n"}},
       {"r.asm", "r.dcl"},
       {"r.dcl(2): error: NOTHERE is declared, but no routine source defines it"}},
      {"DeclarationDisagreesWithTheFortranSource",
       {{"r.f", "      INTEGER FUNCTION ISUM(I, J)\n      ISUM = I + J\n      END\n"
                "      SUBROUTINE NOTHING\n      END\n"},
        {"r.dcl", "      SUBROUTINE NOTHING\n      SUBROUTINE ISUM(I)\n"}},
       {"r.f", "r.dcl"},
       {"r.dcl(2): error: the declaration of ISUM (SUBROUTINE, 1 argument(s)) disagrees with its "
        "FORTRAN source (INTEGER FUNCTION, 2 argument(s))"}},
      {"EmptyDeclarations", {{"r.asm", kRoutine}, {"d7.dcl", ""}}, {"r.asm", "d7.dcl"},
       {"d7.dcl: error: no declarations"}},
      {"FortranWithoutRoutines", {{"b.f", "      BLOCK DATA\n      END\n"}}, {"b.f"},
       {"makehost: no declarations: the FORTRAN sources have no SUBROUTINE or FUNCTION"}},
      {"MainProgramAmongTheRoutines",
       {{"r.f", "      SUBROUTINE NOTHING\n      END\n"}, {"p.f", "C A MAIN PROGRAM\n      PROGRAM P\n      END\n"}},
       {"r.f", "p.f"},
       {"p.f:2:7: error: a host's routines cannot include a main program (PROGRAM P)"}},
  };
  return cases;
}

// Test names and failure lines show the case by its name, not its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// An empty fixture that ties the parameter type to the test, so that GetParam() yields a
// FaultCase.
class MakeHostFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(MakeHostFault, NamesTheSourceAndWritesNothing) {
  const FaultCase& c = GetParam();
  const fs::path folder = fs::temp_directory_path() / ("makehost_test_" + std::string(c.name));
  // A run that was cut short may have left this folder behind, and its files would upset the entry
  // count at the end.
  fs::remove_all(folder);
  fs::create_directories(folder);
  // Each temporary stream closes at the end of its statement, so the text is on disk before
  // makehost reads it. Binary mode keeps the line ends as written.
  for (const auto& [name, text] : c.files) std::ofstream(folder / name, std::ios::binary) << text;
  // The sources are named as a user in that folder names them.
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  std::vector<std::string> arguments = c.arguments;
  arguments.insert(arguments.end(), {"-o", "HOST.EXE"});
  std::ostringstream out, err;
  const int status = makehost::run(arguments, MAKEHOST_SHARE, out, err);
  // Go back before the folder is removed, since a process should not delete the directory it
  // stands in, and some systems refuse it.
  fs::current_path(previous);

  EXPECT_NE(status, 0);
  for (const std::string& piece : c.message_holds) EXPECT_NE(err.str().find(piece), std::string::npos) << err.str();
  // The map and definition names share the stem of the -o argument, HOST.
  for (const char* output : {"HOST.EXE", "HOST.MAP", "HOST.DEF"}) EXPECT_FALSE(fs::exists(folder / output)) << output;
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  // The count catches leftovers under names the loop above does not know, such as an intermediate
  // file. It relies on each case listing distinct file names.
  EXPECT_EQ(entries, c.files.size()) << "only the case's own files remain";
  fs::remove_all(folder);
}

// The lambda turns the case name into the last part of the test name, as in
// Cases/MakeHostFault.NamesTheSourceAndWritesNothing/MissingSource.
INSTANTIATE_TEST_SUITE_P(Cases, MakeHostFault, ::testing::ValuesIn(fault_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// With -v each step is shown as a command line, the declarations file by its name.
TEST(MakeHost, EachStepShownIsACommand) {
  const fs::path folder = fs::temp_directory_path() / "makehost_test_steps";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "r.asm") << kRoutine;
  std::ofstream(folder / "r.dcl") << kDeclaration;
  std::ofstream(folder / "f.f") << "      SUBROUTINE NOTHING\n      END\n";
  const struct {
    std::vector<std::string> arguments;
    // The leading newline demands that the command starts a line. In the first case the closing
    // newline also demands that nothing follows it; in the second, where no .dcl file is given, a
    // # remark must follow the command.
    const char* table_step;
  } cases[] = {
      {{"-v", "r.asm", "r.dcl"}, "\nbridgegen r.dcl /T=HOST /D=HOST\n"},
      {{"-v", "f.f"}, "\nbridgegen FORTRAN.DCL /T=HOST /D=HOST   # FORTRAN.DCL: "},
  };
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  // Both cases write HOST.EXE in the same folder, so the second build also has to succeed with a
  // host already there.
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"-o", "HOST.EXE"});
    std::ostringstream out, err;
    EXPECT_EQ(makehost::run(arguments, MAKEHOST_SHARE, out, err), 0) << err.str();
    EXPECT_NE(out.str().find(c.table_step), std::string::npos) << out.str();
    // The step has to name a file, so this descriptive phrase must not turn up in the listing.
    EXPECT_EQ(out.str().find("the FORTRAN sources"), std::string::npos) << out.str();
  }
  fs::current_path(previous);
  fs::remove_all(folder);
}

// An existing host is left as it was when the new one cannot be built.
TEST(MakeHost, AFailedBuildLeavesTheOldHostAlone) {
  const fs::path folder = fs::temp_directory_path() / "makehost_test_old_host";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "HOST.EXE") << "old";
  std::ostringstream out, err;
  // Full paths make a change of directory unnecessary here. The source is never created, which is
  // what makes the build fail.
  const std::vector<std::string> arguments = {(folder / "absent.asm").string(), "-o",
                                              (folder / "HOST.EXE").string()};
  EXPECT_NE(makehost::run(arguments, MAKEHOST_SHARE, out, err), 0);
  std::ifstream in(folder / "HOST.EXE");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "old");
  fs::remove_all(folder);
}

// An assembly source's INCLUDE looks in its own folder, then in each -I folder.
TEST(MakeHost, AssemblyIncludesAreFoundOnTheGivenPath) {
  const fs::path folder = fs::temp_directory_path() / "makehost_test_include";
  fs::remove_all(folder);
  fs::create_directories(folder / "lib");
  std::ofstream(folder / "r.asm") << "CODE_TEXT SEGMENT BYTE PUBLIC 'CODE'\n"
                                     "          ASSUME CS:CODE_TEXT\n"
                                     "          INCLUDE NOTHING.INC\n"
                                     "CODE_TEXT ENDS\n"
                                     "          END\n";
  // The routine itself lives in the included file, one folder below r.asm, so a search of the
  // source's own folder cannot find it.
  std::ofstream(folder / "lib" / "NOTHING.INC") << "          PUBLIC NOTHING\n"
                                                   "NOTHING   PROC FAR\n"
                                                   "          RET\n"
                                                   "NOTHING   ENDP\n";
  std::ofstream(folder / "r.dcl") << kDeclaration;
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  std::ostringstream out, err, out_with, err_with;
  // The run without -I must fail, which proves that the success of the next one comes from the
  // option.
  const int without = makehost::run(std::vector<std::string>{"r.asm", "r.dcl", "-o", "HOST.EXE"},
                                    MAKEHOST_SHARE, out, err);
  // Recorded now because the second run writes the same name, and while the current directory is
  // still the test's folder.
  const bool written_without = fs::exists("HOST.EXE");
  const int with = makehost::run(std::vector<std::string>{"-I", "lib", "r.asm", "r.dcl", "-o", "HOST.EXE"},
                                 MAKEHOST_SHARE, out_with, err_with);
  const bool written_with = fs::exists("HOST.EXE");
  fs::current_path(previous);
  // Everything the checks need is already held in locals, so the folder can go before the first
  // expectation and no failure leaves it behind.
  fs::remove_all(folder);

  EXPECT_NE(without, 0);
  EXPECT_NE(err.str().find("NOTHING.INC"), std::string::npos) << err.str();
  EXPECT_FALSE(written_without);
  EXPECT_EQ(with, 0) << err_with.str();
  EXPECT_TRUE(written_with);
}

}  // namespace
