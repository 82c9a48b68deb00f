// libFuzzer target: any text as a script, run against a host that records nothing and
// answers every call; the interpreter reports or refuses each line, never worse.
#include <cstring>

#include "fuzz_script.h"

namespace {

std::vector<velta::Definition> definitions() {
  using velta::ResultType;
  return {{1, ResultType::kInteger, true, "IMULT"},     {2, ResultType::kSubroutine, true, "SWAP"},
          {3, ResultType::kCharacter, true, "GREET"},   {4, ResultType::kInteger2, false, "IZERO"},
          {5, ResultType::kReal, true, "RSUM"},         {6, ResultType::kDoublePrecision, true, "DSUM"},
          {7, ResultType::kComplex, true, "CADD"},      {8, ResultType::kComplex16, true, "ZADD"},
          {9, ResultType::kLogical, true, "LAND"},      {10, ResultType::kSubroutine, false, "STOP"}};
}

// Answers like a host: status from the routine number, the result area filled, the
// arguments changed in place; routine 10 ends the host, routine 11 fails the session.
class AnsweringHost : public velta::cli::Host {
 public:
  velta::CallResult call(std::int16_t number, std::span<const velta::Argument> arguments,
                         std::uint16_t result_size) override {
    if (number == 11) throw velta::Error("the session failed");
    velta::CallResult r;
    r.returned = number != 10;
    r.status = number > 0 && number <= 10 ? velta::Status::kOk : velta::Status::kNoSuchRoutine;
    if (number == 12) r.status = velta::Status::kDivideError;
    r.result.assign(result_size, 0x41);
    for (const velta::Argument& a : arguments) {
      if (!a.empty()) a[0] = static_cast<std::uint8_t>(a[0] + 1);
    }
    r.registers.ax = 0x1234;
    r.registers.sp = static_cast<std::uint16_t>(0x7000 - result_size + (number == 1 ? 4 : 0));
    r.output = "A LINE\r\nAND ONE WITHOUT END";
    return r;
  }
  std::uint16_t stack_top() const override { return 0x7000; }
  void set_coprocessor_control(std::uint16_t word) override {
    if (word == 0xFFFF) throw velta::Error("the control word stopped the machine");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AnsweringHost host;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  velta_fuzz::run_script(text, definitions(), host, size % 2 == 0);
  return 0;
}
