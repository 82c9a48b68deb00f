// The object compile() builds from the code generator's statements, taken apart, against
// the assembler's object for the same code printed as text (what -S writes): byte for
// byte, over every FORTRAN source of the project, at both optimisation levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "toolchain/asm86/asm86.h"
#include "toolchain/fortran86/fortran86.h"
#include "toolchain/fortran86/stages.h"
#include "toolchain/omf/omf.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> fortran_sources() {
  const fs::path root = SOURCE_DIR;
  std::vector<fs::path> sources = {root / "samples/routines.f"};
  for (const char* folder : {"tests/fortran86/programs", "tests/fortran86/fuzz_seeds", "tests/runtime/fortran"})
    for (const auto& entry : fs::directory_iterator(root / folder))
      if (entry.path().extension() == ".f") sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  return sources;
}

TEST(Fortran86DirectObject, EqualsTheAssembledTextForEverySource) {
  for (const fs::path& source : fortran_sources()) {
    for (int level : {0, 1}) {
      SCOPED_TRACE(source.string() + " -O" + std::to_string(level));
      toolchain::fortran86::CompileOptions options;
      options.optimize = level;
      options.assembly = true;
      auto direct = toolchain::fortran86::compile(read_file(source), source.string(), options);
      // Of the fuzzer's seeds, some are errors.
      if (source.parent_path().filename() == "fuzz_seeds" && !direct.ok()) continue;
      ASSERT_TRUE(direct.ok()) << direct.diagnostics.front();
      // Without -S no comments are made, and the object is the same.
      options.assembly = false;
      EXPECT_EQ(toolchain::omf::write_object(direct.module),
                toolchain::omf::write_object(toolchain::fortran86::compile(read_file(source), source.string(), options).module));
      auto text = toolchain::asm86::assemble(direct.assembly, "T.ASM");
      ASSERT_TRUE(text.ok()) << text.errors.front().to_string();
      text.module.name = direct.module.name;
      EXPECT_EQ(toolchain::omf::write_object(direct.module), toolchain::omf::write_object(text.module));
      // Every instruction line is taken apart: none is left for the assembler to read.
      // (Printed, a statement reads back as itself; one left as text stays text.)
      toolchain::fortran86::Code again;
      toolchain::fortran86::take_apart(direct.assembly, again);
      for (const auto& line : again) {
        if (line.kind != toolchain::asm86::ProgramLine::Kind::kText) continue;
        for (std::size_t at = 0; at < line.text.size(); at = line.text.find('\n', at) + 1)
          EXPECT_FALSE(line.text.compare(at, 8, "        ") == 0 && std::islower(static_cast<unsigned char>(line.text[at + 8])))
              << line.text.substr(at, line.text.find('\n', at) - at);
      }
    }
  }
}

// Code made without comment lines is laid out as if they stood there: a comment line
// counts towards a loop's reach (here LOOP's byte is too short with them).
TEST(Fortran86DirectObject, CommentLinesNotMadeStillCountInALoopsReach) {
  const std::string source =
      "      SUBROUTINE L(A)\n"
      "      INTEGER I\n"
      "      DOUBLE PRECISION A(10)\n"
      "      DO 10 I = 1, 10\n"
      "         A(I) = 1D0\n"
      "         A(I) = 2D0\n"
      "         A(I) = 3D0\n"
      "         A(I) = 4D0\n"
      "         A(I) = 5D0\n"
      "   10 CONTINUE\n"
      "      END\n";
  toolchain::fortran86::CompileOptions options;
  options.assembly = true;
  auto shown = toolchain::fortran86::compile(source, "t.f", options);
  ASSERT_TRUE(shown.ok()) << shown.diagnostics.front();
  EXPECT_NE(shown.assembly.find("dec     cx"), std::string::npos) << shown.assembly;
  options.assembly = false;
  auto object = toolchain::fortran86::compile(source, "t.f", options);
  ASSERT_TRUE(object.ok());
  EXPECT_EQ(toolchain::omf::write_object(object.module), toolchain::omf::write_object(shown.module));
}

// Where the code does not assemble (two main programs: each is `main`), the messages
// name the same lines of the -S text whether or not it is asked for.
TEST(Fortran86DirectObject, MessagesOfCodeThatDoesNotAssembleNameTheLinesOfTheAssemblyText) {
  const std::string source =
      "      PROGRAM A\n"
      "      X = 1.5\n"
      "      END\n"
      "      PROGRAM B\n"
      "      X = 2.5\n"
      "      END\n";
  toolchain::fortran86::CompileOptions options;
  auto object = toolchain::fortran86::compile(source, "t.f", options);
  options.assembly = true;
  auto shown = toolchain::fortran86::compile(source, "t.f", options);
  ASSERT_FALSE(object.ok());
  EXPECT_EQ(object.diagnostics, shown.diagnostics);
}

}  // namespace
