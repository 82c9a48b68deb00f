// FORTRAN programs compiled by fortran86 and run on the DOS model against gfortran's
// build of the same source. The programs print floating-point results as the bits of
// their storage (EQUIVALENCE with INTEGERs), so agreement is bit for bit.
//
// Known differences, kept out of the programs: intermediates that overflow or underflow
// the double range (the 8087 keeps its wider exponent), and which NaN wins when both
// operands are NaN.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "machine/machine.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Outcome {
  bool started = false;
  int status = -1;
  std::string out, err;
};

Outcome run_guest(const std::string& name) {
  Outcome run;
  machine::Machine machine;
  dos::Options options;
  options.standard_output = [&run](std::string_view bytes) { run.out += bytes; };
  options.standard_error = [&run](std::string_view bytes) { run.err += bytes; };
  options.program_directory = PROGRAMS_DIR;
  dos::Dos dos(machine, std::move(options));
  const auto parent = dos.create_native_parent(0x20);
  if (!parent) return run;
  const machine::FarAddress back{0, parent->first_free()};
  machine.add_trap(back.linear());
  const std::string bytes = read_file(fs::path(PROGRAMS_DIR) / name);
  const std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
  dos::ExecRequest request;
  request.image = image;
  request.path = "C:\\" + name;
  request.return_point = back;
  request.parent_stack = {0x100, parent->first_free()};
  if (!dos.exec(*parent, request)) return run;
  run.started = true;
  dos::RunResult result = dos.run(200'000'000);
  run.status = result.reason == dos::StopReason::kChildExited ? result.exit_status : -1;
  return run;
}

Outcome run_native(const std::string& name) {
  Outcome run;
  const std::string stem = ::testing::TempDir() + "/f86_" + name;
  const std::string command = std::string(PROGRAMS_DIR) + "/" + name + " > " + stem + ".out 2> " +
                              stem + ".err";
  int raw = std::system(command.c_str());
  run.started = true;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = read_file(stem + ".out");
  run.err = read_file(stem + ".err");
  return run;
}

// gfortran's text as the run-time writes it: CR LF line ends, and for the programs'
// formatted records the carriage-control character (a blank here) not printed.
std::string as_printed(const std::string& text, bool carriage_control) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t skip = carriage_control && end > start ? 1 : 0;
    out += text.substr(start + skip, end - start - skip) + "\r\n";
    start = end + 1;
  }
  return out;
}

class Program : public ::testing::TestWithParam<const char*> {};

TEST_P(Program, PrintsWhatGfortransBuildPrints) {
  if (!HAVE_GFORTRAN) GTEST_SKIP() << "gfortran is not installed";
  std::string name = GetParam();
  std::string upper;
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Outcome ours = run_guest(upper + ".EXE");
  ASSERT_TRUE(ours.started) << upper << ".EXE did not start";
  Outcome reference = run_native(name + "_gfortran");
  ASSERT_FALSE(reference.out.empty()) << "gfortran's build printed nothing";
  EXPECT_EQ(ours.out, as_printed(reference.out, true));
  EXPECT_EQ(ours.err, as_printed(reference.err, false));
  EXPECT_EQ(ours.status, reference.status);
}

INSTANTIATE_TEST_SUITE_P(Fortran, Program,
                         ::testing::Values("intops", "reals", "cplx", "chars", "storage", "blas1",
                                           "lu", "loops", "realdo"));

}  // namespace

namespace {

// "NAME  i  low high" lines: the bits of a DOUBLE PRECISION as two INTEGERs.
struct Result {
  std::string key;
  std::uint64_t bits = 0;
};

std::vector<Result> results(const std::string& text) {
  std::vector<Result> out;
  std::istringstream in(text);
  std::string name;
  long index = 0, low = 0, high = 0;
  while (in >> name >> index >> low >> high) {
    Result r;
    r.key = name + " " + std::to_string(index);
    r.bits = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) |
             static_cast<std::uint32_t>(low);
    out.push_back(r);
  }
  return out;
}

bool is_nan(std::uint64_t bits) {
  return (bits & 0x7FF0000000000000ULL) == 0x7FF0000000000000ULL && (bits & 0x000FFFFFFFFFFFFFULL);
}

// Distance in units in the last place between two doubles of the same sign.
std::uint64_t ulps(std::uint64_t a, std::uint64_t b) {
  if ((a ^ b) >> 63) return a == b ? 0 : ~std::uint64_t{0};
  return a > b ? a - b : b - a;
}

// Within one unit in the last place of gfortran's results (the C library's, correctly
// rounded or nearly) for every line of `program`; any NaN matches any NaN (the 8087's
// indefinite is negative). Lines whose name starts with F hold a REAL widened to
// DOUBLE PRECISION: one unit of its last place is 2**29 of the double's.
void expect_within_one_ulp(const std::string& program, std::size_t at_least) {
  std::string upper;
  for (char c : program) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Outcome ours = run_guest(upper + ".EXE");
  ASSERT_TRUE(ours.started);
  Outcome reference = run_native(program + "_gfortran");
  std::vector<Result> got = results(ours.out), want = results(reference.out);
  ASSERT_EQ(got.size(), want.size()) << ours.out;
  ASSERT_GT(want.size(), at_least);
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(got[i].key, want[i].key);
    if (is_nan(want[i].bits)) {
      EXPECT_TRUE(is_nan(got[i].bits)) << want[i].key;
      continue;
    }
    const std::uint64_t one = want[i].key[0] == 'F' ? std::uint64_t{1} << 29 : 1;
    EXPECT_LE(ulps(got[i].bits, want[i].bits), one)
        << want[i].key << ": " << std::hex << got[i].bits << " against " << want[i].bits;
  }
}

TEST(ElementaryFunctions, WithinOneUlpOfGfortransOnATableOfArgumentsAndEdges) {
  if (!HAVE_GFORTRAN) GTEST_SKIP() << "gfortran is not installed";
  expect_within_one_ulp("elem", 200);
}

// CSQRT, CEXP, CLOG, CSIN, CCOS and complex powers, COMPLEX and COMPLEX*16: signed zeros
// on the cuts, parts beyond the range, large imaginary parts.
TEST(ElementaryFunctions, ComplexOnesWithinOneUlpOfGfortransOnATableOfArgumentsAndEdges) {
  if (!HAVE_GFORTRAN) GTEST_SKIP() << "gfortran is not installed";
  expect_within_one_ulp("cmath", 500);
}

}  // namespace
