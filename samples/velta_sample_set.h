// The sample routines as VELTA calls them: through a velta::Session on CALLHOST.EXE,
// each by the routine number that the definitions file gives its name.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sample_set.h"
#include "velta/velta.h"

namespace samples {

// A call that did not come back with status ok: the host ended inside it, or the
// call entry reported a fault or an unknown routine.
class CallFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class VeltaSampleSet final : public SampleSet {
 public:
  // `definitions` must name the ten routines; the session must have been started on
  // a host linked with them.
  VeltaSampleSet(velta::Session& session, std::vector<velta::Definition> definitions);

  std::int32_t imult(std::int32_t i, std::int32_t j) override;
  void ineg(std::int32_t& n) override;
  void imat34(Matrix34& a) override;
  std::int16_t izero() override;
  void rvadd(const Vector10& x, const Vector10& y, Vector10& z) override;
  void rvadd_in_place(Vector10& x, const Vector10& y) override;
  Complex cxadd(Complex a, Complex b) override;
  std::int32_t land(std::int32_t p, std::int32_t q) override;
  void chcopy(Chars15& s, const Chars15& t) override;
  Chars24 greet(const Chars12& name) override;
  void dsplit(Doubles3& a, Doubles3& b, const Doubles23& c) override;
  std::vector<std::string> take_records() override;

  // The definition of routine `name`; throws std::out_of_range for an unknown name.
  const velta::Definition& definition(std::string_view name) const;
  // The last call as the parent saw it: status, registers, result area, output.
  const velta::CallResult& last_call() const { return last_; }

 private:
  // Calls `name` with `arguments` and the result area its type takes; throws
  // CallFailed unless it returned with status ok.
  void call(std::string_view name, std::span<const velta::Argument> arguments,
            std::uint16_t character_length = 0);
  // Keeps the call's output; throws CallFailed unless it returned with status ok.
  void check(std::string_view name);

  velta::Session& session_;
  std::vector<velta::Definition> definitions_;
  velta::CallResult last_;
  std::string output_;  // console text not yet split into records
};

// Splits console text into records: CR LF (or LF) ends each one; a record without its
// line end yet is kept as the last.
std::vector<std::string> split_records(std::string_view text);

}  // namespace samples
