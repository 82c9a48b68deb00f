// The test host and helpers shared by the callhost tests.
//
// TESTHOST.EXE is the host entry module and the run-time linked with testroutines.asm,
// under the routine numbers of testhost.dcl; EMPTYHOST.EXE has a routine table without
// rows.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "velta/testing.h"
#include "velta/velta.h"

namespace callhost_test {

// Routine numbers of testhost.dcl.
enum Routine : std::int16_t { kIprod = 1, kIquot, kRdiv, kWrtest, kSpin, kShut, kFlood, kProbe };
// PROBE is the last row, so the frame tests also call routine number _vltifsiz.
inline constexpr std::int16_t kRoutineCount = kProbe;

inline velta::Session start_test_host(velta::SessionOptions options = {},
                                      const velta::testing::StartSettings& settings = {}) {
  return velta::testing::start(std::filesystem::path(TESTHOST_EXE), std::move(options), settings);
}

inline velta::Session start_empty_host() {
  return velta::Session::start(std::filesystem::path(EMPTYHOST_EXE));
}

// FORTRAN values as they cross the interface: low byte first.
template <class T>
std::array<std::uint8_t, sizeof(T)> bytes_of(T value) {
  std::array<std::uint8_t, sizeof(T)> bytes;
  std::memcpy(bytes.data(), &value, sizeof(T));
  return bytes;
}

template <class T>
T value_of(std::span<const std::uint8_t> bytes) {
  T value;
  std::memcpy(&value, bytes.data(), sizeof(T));
  return value;
}

inline std::int32_t dx_ax(const machine::Registers& r) {
  return static_cast<std::int32_t>(std::uint32_t{r.dx} << 16 | r.ax);
}

// The bytes at segment:offset, `count` of them, the offset wrapping in the segment.
inline std::vector<std::uint8_t> guest_bytes(const machine::Machine& m, std::uint16_t segment,
                                             std::uint16_t offset, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = m.read_byte(machine::physical(segment, static_cast<std::uint16_t>(offset + i)));
  }
  return bytes;
}

}  // namespace callhost_test
