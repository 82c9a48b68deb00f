// The same calls on CALLHOST.EXE and on the gfortran build of routines.f: the values,
// the changed arguments and the console records (without carriage control) agree.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

#include "native_sample_set.h"
#include "sample_host.h"

namespace samples {
namespace {

std::string hex(float v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08" PRIX32, std::bit_cast<std::uint32_t>(v));
  return text;
}
std::string hex(double v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIX64, std::bit_cast<std::uint64_t>(v));
  return text;
}
template <class Range>
std::string join(const Range& values) {
  std::string out;
  for (const auto& v : values) {
    if constexpr (std::is_floating_point_v<std::decay_t<decltype(v)>>)
      out += hex(v);
    else
      out += std::to_string(v);
    out += ' ';
  }
  return out;
}

// Runs the same series of calls on `set` and returns one line per observation: each
// result, each changed argument, each record.
std::vector<std::string> exercise(SampleSet& set) {
  std::vector<std::string> seen;
  const auto note = [&](std::string what) { seen.push_back(std::move(what)); };
  const auto records = [&](const char* name) {
    for (const auto& r : set.take_records()) note(std::string(name) + " record |" + r + "|");
  };
  constexpr float kInf = std::numeric_limits<float>::infinity();

  const std::int32_t integers[] = {0,     1,      -1,        7,         -7,       65535,
                                   65536, -65536, 123456789, INT32_MAX, INT32_MIN};
  for (auto i : integers)
    for (auto j : integers) note("IMULT " + std::to_string(set.imult(i, j)));
  for (auto i : integers) {
    std::int32_t n = i;
    set.ineg(n);
    note("INEG " + std::to_string(n));
  }

  Matrix34 a = {1000, -100, 999, -99, 0, 5, 12, 345, -7, 8, 9, 10};
  set.imat34(a);
  note("IMAT34 " + join(a));
  set.imat34(a);
  note("IMAT34 " + join(a));
  records("IMAT34");

  note("IZERO " + std::to_string(set.izero()));

  // Sums that round, overflow, cancel, and meet denormals and infinities.
  const Vector10 x = {1.5f, 0.1f, 16777216.0f, 3e38f, 1e-45f, -0.0f, kInf, kInf, 1.0f, -2.5f};
  const Vector10 y = {2.25f, 0.2f, 1.0f, 3e38f, 1e-45f, 0.0f, 1.0f, -kInf, 1e-8f, 2.5f};
  Vector10 z{};
  set.rvadd(x, y, z);
  note("RVADD " + join(z));
  Vector10 w = x;
  set.rvadd_in_place(w, y);
  note("RVADD in place " + join(w));

  const Complex c = set.cxadd({1, 2}, {3, 4});
  note("CXADD " + hex(c.re) + " " + hex(c.im));
  const Complex d = set.cxadd({0.1f, -1e30f}, {0.2f, 1e30f});
  note("CXADD " + hex(d.re) + " " + hex(d.im));

  for (int p : {0, 1})
    for (int q : {0, 1}) note("LAND " + std::to_string(set.land(p, q)));

  Chars15 to, from;
  std::memcpy(to.data(), "...............", 15);
  std::memcpy(from.data(), "COPY ME ENTIRE ", 15);
  set.chcopy(to, from);
  note("CHCOPY " + std::string(to.data(), 15));

  for (const char* name : {"ABCDEFGHIJKL", "  spaced out", "x         yz"}) {
    Chars12 n;
    std::memcpy(n.data(), name, 12);
    const Chars24 text = set.greet(n);
    note("GREET " + std::string(text.data(), 24));
  }
  records("GREET");

  Doubles23 source;
  const std::uint64_t bits[6] = {0x3FF0000000000000, 0x7FF0000000000001, 0xFFF8DEADBEEF0001,
                                 0x8000000000000000, 0x0000000000000001, 0x4010000000000000};
  std::memcpy(source.data(), bits, sizeof bits);
  Doubles3 first{}, second{};
  set.dsplit(first, second, source);
  note("DSPLIT " + join(first) + "/ " + join(second));
  return seen;
}

class DifferentialTest : public SampleHostTest {};

TEST_F(DifferentialTest, CallhostAndGfortranAgree) {
  if (std::string(NATIVE_SAMPLES_LIBRARY).empty()) GTEST_SKIP() << "gfortran is absent";
  std::string error;
  auto native = load_native_sample_set(NATIVE_SAMPLES_LIBRARY, error);
  ASSERT_TRUE(native) << error;

  const auto expected = exercise(*native);
  const auto actual = exercise(set());
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(actual[i], expected[i]) << "observation " << i;
}

}  // namespace
}  // namespace samples
