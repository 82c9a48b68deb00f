// The ALU's portable flag code, which every host without the x86-64 path runs, gives
// what the x86-64 path gives. The portable code is the one a constant evaluation
// takes, so its results are tabled at compile time and compared with the results of
// the same calls made at run time.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "machine/alu.h"

namespace {

namespace alu = machine::alu;

struct Outcome {
  std::uint16_t result = 0;
  std::uint16_t flags = 0;
  friend constexpr bool operator==(Outcome, Outcome) = default;
};

enum class Op : std::uint8_t { kAdd, kSub, kInc, kDec, kXor };

template <class T>
constexpr Outcome apply(Op op, T a, T b, unsigned carry) {
  std::uint16_t flags = 0;
  T result = 0;
  switch (op) {
    case Op::kAdd: result = alu::add<T>(a, b, carry, flags); break;
    case Op::kSub: result = alu::sub<T>(a, b, carry, flags); break;
    case Op::kInc: result = alu::inc<T>(a, flags); break;
    case Op::kDec: result = alu::dec<T>(a, flags); break;
    case Op::kXor: result = alu::logic_result<T>(static_cast<T>(a ^ b), flags); break;
  }
  return {result, flags};
}

// Every pair of bytes, for one operation and one carry in.
template <Op kOp, unsigned kCarry>
constexpr std::array<Outcome, 65536> byte_table() {
  std::array<Outcome, 65536> table{};
  for (unsigned n = 0; n < 65536; ++n) {
    table[n] = apply<std::uint8_t>(kOp, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n), kCarry);
  }
  return table;
}

// Word pairs from a fixed sequence, with the edges every flag turns on.
constexpr std::size_t kWordPairs = 4096;
constexpr std::array<std::uint16_t, 12> kEdges = {0x0000, 0x0001, 0x000F, 0x0010, 0x007F, 0x0080,
                                                  0x00FF, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
constexpr std::pair<std::uint16_t, std::uint16_t> word_pair(std::size_t n) {
  if (n < kEdges.size() * kEdges.size()) return {kEdges[n / kEdges.size()], kEdges[n % kEdges.size()]};
  std::uint32_t x = static_cast<std::uint32_t>(n) * 2654435761u;
  x ^= x >> 15;
  return {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(x >> 16)};
}
template <Op kOp, unsigned kCarry>
constexpr std::array<Outcome, kWordPairs> word_table() {
  std::array<Outcome, kWordPairs> table{};
  for (std::size_t n = 0; n < kWordPairs; ++n) {
    const auto [a, b] = word_pair(n);
    table[n] = apply<std::uint16_t>(kOp, a, b, kCarry);
  }
  return table;
}

template <Op kOp, unsigned kCarry>
void expect_bytes_agree() {
  static constexpr auto kPortable = byte_table<kOp, kCarry>();
  int faults = 0;
  for (unsigned n = 0; n < 65536 && faults < 8; ++n) {
    const Outcome host = apply<std::uint8_t>(kOp, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n), kCarry);
    if (host == kPortable[n]) continue;
    ++faults;
    ADD_FAILURE() << "op " << int(kOp) << " carry " << kCarry << ": " << (n >> 8) << ", " << (n & 0xFF)
                  << ": host " << host.result << "/" << std::hex << host.flags << ", portable " << std::dec
                  << kPortable[n].result << "/" << std::hex << kPortable[n].flags;
  }
}

template <Op kOp, unsigned kCarry>
void expect_words_agree() {
  static constexpr auto kPortable = word_table<kOp, kCarry>();
  for (std::size_t n = 0; n < kWordPairs; ++n) {
    const auto [a, b] = word_pair(n);
    const Outcome host = apply<std::uint16_t>(kOp, a, b, kCarry);
    ASSERT_EQ(host, kPortable[n]) << "op " << int(kOp) << " carry " << kCarry << ": " << a << ", " << b
                                  << ": host flags " << std::hex << host.flags << ", portable "
                                  << kPortable[n].flags;
  }
}

TEST(PortableFlags, AgreeWithTheHostPathForEveryBytePairAndCarry) {
  expect_bytes_agree<Op::kAdd, 0>();
  expect_bytes_agree<Op::kAdd, 1>();
  expect_bytes_agree<Op::kSub, 0>();
  expect_bytes_agree<Op::kSub, 1>();
  expect_bytes_agree<Op::kXor, 0>();  // the sign, zero and parity of every result
}

TEST(PortableFlags, AgreeWithTheHostPathForASampleOfWordPairs) {
  expect_words_agree<Op::kAdd, 0>();
  expect_words_agree<Op::kAdd, 1>();
  expect_words_agree<Op::kSub, 0>();
  expect_words_agree<Op::kSub, 1>();
  expect_words_agree<Op::kInc, 0>();
  expect_words_agree<Op::kDec, 0>();
  expect_words_agree<Op::kXor, 0>();
}

}  // namespace
