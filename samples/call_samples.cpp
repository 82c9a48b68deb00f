// call_samples: every sample routine called through the velta library. Starts
// CALLHOST.EXE, calls each of the ten sample routines by the routine number that the
// definitions file gives it, and shows for every call what went in, what came back
// and what the routine wrote on the console.
//
//   call_samples CALLHOST.EXE SAMPLES.DEF
//
// Exits 0 when every call came back with status ok and the host, once ended, had given
// vectors 0 and 2 back; 1 otherwise.
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "format/text.h"
#include "velta_sample_set.h"

namespace {

using samples::VeltaSampleSet;

std::string hex4(std::uint16_t value) { return format::hex(value, 4); }

std::string far(std::uint16_t segment, std::uint16_t offset) {
  return hex4(segment) + ":" + hex4(offset);
}

template <class Range>
std::string list(const Range& values) {
  std::ostringstream out;
  const char* separator = "";
  for (const auto& v : values) {
    out << separator << v;
    separator = " ";
  }
  return out.str();
}

template <std::size_t N>
std::string quoted(const std::array<char, N>& text) {
  return "'" + std::string(text.data(), N) + "'";
}

std::string complex(samples::Complex c) {
  std::ostringstream out;
  out << "(" << c.re << ", " << c.im << ")";
  return out.str();
}

std::string logical(std::int32_t value) {
  return value != 0 ? ".TRUE." : ".FALSE.";
}

// One call: its heading, then status, result, the arguments after it and console output.
class Report {
 public:
  explicit Report(VeltaSampleSet& set) : set_(set) {}

  void call(const std::string& name, const std::string& arguments,
            const std::function<std::string()>& run,
            const std::function<std::string()>& changed = {}) {
    const auto& d = set_.definition(name);
    std::cout << "\nroutine " << d.number << "  " << name << "(" << arguments << ")  "
              << velta::type_word(d.type) << "\n";
    std::string result;
    try {
      result = run();
    } catch (const samples::CallFailed& failure) {
      std::cout << "   call failed: " << failure.what() << "\n";
      ++failures_;
      return;
    }
    const auto& r = set_.last_call();
    std::cout << "   status   " << static_cast<unsigned>(r.status) << " ("
              << velta::to_string(r.status) << "), " << r.instructions << " guest instructions\n";
    if (!result.empty()) std::cout << "   result   " << result << "\n";
    if (changed) std::cout << "   after    " << changed() << "\n";
    for (const auto& record : samples::split_records(r.output))
      std::cout << "   console  |" << record << "\n";
    set_.take_records();
  }

  int failures() const { return failures_; }

 private:
  VeltaSampleSet& set_;
  int failures_ = 0;
};

int run(const char* executable, const char* definitions_file) {
  auto definitions = velta::read_definitions(definitions_file);
  std::cout << "Definitions file " << definitions_file << ":\n";
  for (const auto& d : definitions)
    std::cout << "  " << d.number << " " << velta::type_word(d.type) << " "
              << (d.takes_arguments ? "LANG.CALL " : "LANG.NO.ARGS ") << d.name
              << (d.takes_arguments ? "(" : "") << "\n";

  velta::Session session = velta::Session::start(std::filesystem::path(executable));
  const auto& h = session.hand_over();
  std::cout << "\nStarted " << executable << ": call entry "
            << far(h.call_entry.segment, h.call_entry.offset) << ", exit entry "
            << far(h.exit_entry.segment, h.exit_entry.offset) << ", host data segment "
            << hex4(h.host_data_segment) << ", stack top " << hex4(h.saved_stack_top) << "\n";

  std::cout << "\nEach call below: the routine and its arguments, the status code that the"
               " call entry\nleft in CX, the result, the arguments as they are after the call,"
               " and what the\nroutine wrote on the console (after carriage control).\n";

  VeltaSampleSet set(session, std::move(definitions));
  Report report(set);

  report.call("IMULT", "6, 7", [&] { return std::to_string(set.imult(6, 7)); });
  report.call("IMULT", "65536, 65536",
              [&] { return std::to_string(set.imult(65536, 65536)) + " (low 32 bits)"; });

  std::int32_t n = -2147483647 - 1;
  report.call(
      "INEG", "N = -5",
      [&] {
        n = -5;
        set.ineg(n);
        return std::string();
      },
      [&] { return "N = " + std::to_string(n); });
  report.call(
      "INEG", "N = -2147483648",
      [&] {
        n = -2147483647 - 1;
        set.ineg(n);
        return std::string();
      },
      [&] { return "N = " + std::to_string(n) + " (no positive counterpart)"; });

  samples::Matrix34 a = {1000, 4, 7, 2, -100, 8, 3, 6, 9, 0, 1, 12};
  report.call(
      "IMAT34", "A(3, 4) = " + list(a) + " in memory order",
      [&] {
        set.imat34(a);
        return std::string();
      },
      [&] { return "A = " + list(a); });
  report.call(
      "IMAT34", "A(3, 4) = " + list(a),
      [&] {
        set.imat34(a);
        return std::string();
      },
      [&] { return "A = " + list(a); });

  report.call("IZERO", "", [&] { return std::to_string(set.izero()); });

  samples::Vector10 x, y, z{};
  for (int i = 0; i < 10; ++i) x[i] = 0.5f * static_cast<float>(i + 1), y[i] = 0.25f;
  report.call(
      "RVADD", "X = " + list(x) + "; Y = " + list(y) + "; Z",
      [&] {
        set.rvadd(x, y, z);
        return std::string();
      },
      [&] { return "Z = " + list(z); });

  const samples::Complex c1{1, 2}, c2{3, 4};
  report.call("CXADD", complex(c1) + ", " + complex(c2), [&] {
    const auto sum = set.cxadd(c1, c2);
    const auto& r = set.last_call().registers;
    return complex(sum) + " in the result area at " + far(r.dx, r.ax);
  });

  for (const auto& operands : {std::pair{1, 1}, {1, 0}, {0, 1}}) {
    const auto [p, q] = operands;
    report.call("LAND", logical(p) + ", " + logical(q),
                [&set, p = p, q = q] { return logical(set.land(p, q)); });
  }

  samples::Chars15 to, from;
  std::memcpy(to.data(), "...............", 15);
  std::memcpy(from.data(), "FORTRAN STRINGS", 15);
  report.call(
      "CHCOPY", "TO = " + quoted(to) + ", FROM = " + quoted(from),
      [&] {
        set.chcopy(to, from);
        return std::string();
      },
      [&] { return "TO = " + quoted(to); });

  samples::Chars12 name;
  std::memcpy(name.data(), "VELTA USERS!", 12);
  report.call("GREET", quoted(name), [&] { return quoted(set.greet(name)); });

  samples::Doubles23 source = {1, 2, 3, 4, 5, 6};
  samples::Doubles3 first{}, second{};
  report.call(
      "DSPLIT", "A, B, C(2, 3) = " + list(source) + " in memory order",
      [&] {
        set.dsplit(first, second, source);
        return std::string();
      },
      [&] { return "A = " + list(first) + "; B = " + list(second); });

  const velta::EndResult end = session.end();
  const bool vectors_back = end.vectors == session.vectors_before_start();
  std::cout << "\nHost ended with exit status " << unsigned{end.exit_status} << "; vectors 0 and 2 "
            << (vectors_back ? "given back" : "NOT given back") << ".\n";
  return report.failures() == 0 && vectors_back ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: call_samples CALLHOST.EXE DEFINITIONS-FILE\n";
    return 2;
  }
  try {
    return run(argv[1], argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "call_samples: " << error.what() << "\n";
    return 1;
  }
}
