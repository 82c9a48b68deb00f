// Small helpers shared by the assembler tests.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "toolchain/asm86/asm86.h"

namespace asm86_test {

// The initialised bytes of one segment, gaps as zeros.
inline std::vector<std::uint8_t> segment_bytes(const toolchain::omf::ObjectModule& m, int segment) {
  std::vector<std::uint8_t> image;
  for (const auto& d : m.data) {
    if (d.segment != segment) continue;
    if (image.size() < d.offset + d.bytes.size()) image.resize(d.offset + d.bytes.size());
    std::copy(d.bytes.begin(), d.bytes.end(), image.begin() + d.offset);
  }
  return image;
}

// "B8 34 12"
inline std::string hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  for (std::uint8_t b : bytes) {
    char two[4];
    std::snprintf(two, sizeof two, "%02X", b);
    if (!out.empty()) out += ' ';
    out += two;
  }
  return out;
}

inline std::vector<toolchain::omf::Fixup> segment_fixups(const toolchain::omf::ObjectModule& m, int segment) {
  std::vector<toolchain::omf::Fixup> out;
  for (const auto& d : m.data)
    if (d.segment == segment) out.insert(out.end(), d.fixups.begin(), d.fixups.end());
  return out;
}

// Wraps lines in one code segment, CS assumed, and an END.
inline std::string in_code_segment(const std::string& body) {
  return "CODE SEGMENT BYTE PUBLIC 'CODE'\nASSUME CS:CODE\n" + body + "\nCODE ENDS\nEND\n";
}

inline std::string first_error(const toolchain::asm86::AssembleResult& r) {
  return r.errors.empty() ? std::string("(no error)") : r.errors.front().to_string();
}

// The whole of a file, as bytes.
inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace asm86_test
