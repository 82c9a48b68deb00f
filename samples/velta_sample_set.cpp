#include "velta_sample_set.h"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace samples {
namespace {

static_assert(std::endian::native == std::endian::little,
              "guest values are passed as the host's own bytes");

// The bytes of one actual argument, as the routine sees them in guest memory.
template <class T>
velta::Argument bytes_of(T& value) {
  return {reinterpret_cast<std::uint8_t*>(&value), sizeof value};
}

}  // namespace

VeltaSampleSet::VeltaSampleSet(velta::Session& session, std::vector<velta::Definition> definitions)
    : session_(session), definitions_(std::move(definitions)) {}

const velta::Definition& VeltaSampleSet::definition(std::string_view name) const {
  for (const auto& d : definitions_)
    if (d.name == name) return d;
  throw std::out_of_range("no routine " + std::string(name) + " in the definitions");
}

void VeltaSampleSet::call(std::string_view name, std::span<const velta::Argument> arguments,
                          std::uint16_t character_length) {
  const velta::Definition& d = definition(name);
  session_.call(static_cast<std::int16_t>(d.number), arguments,
                velta::result_area_size(d.type, character_length), last_);
  check(name);
}

void VeltaSampleSet::check(std::string_view name) {
  output_ += last_.output;
  if (!last_.returned)
    throw CallFailed(std::string(name) + ": the host ended with exit status " +
                     std::to_string(last_.exit_status) + ": " + last_.error_output);
  if (last_.status != velta::Status::kOk)
    throw CallFailed(std::string(name) + ": status " + velta::to_string(last_.status));
}

std::int32_t VeltaSampleSet::imult(std::int32_t i, std::int32_t j) {
  const velta::Argument args[] = {bytes_of(i), bytes_of(j)};
  call("IMULT", args);
  return static_cast<std::int32_t>(std::uint32_t{last_.registers.dx} << 16 | last_.registers.ax);
}

void VeltaSampleSet::ineg(std::int32_t& n) {
  const velta::Argument args[] = {bytes_of(n)};
  call("INEG", args);
}

void VeltaSampleSet::imat34(Matrix34& a) {
  const velta::Argument args[] = {bytes_of(a)};
  call("IMAT34", args);
}

std::int16_t VeltaSampleSet::izero() {
  call("IZERO", {});
  return static_cast<std::int16_t>(last_.registers.ax);
}

void VeltaSampleSet::rvadd(const Vector10& x, const Vector10& y, Vector10& z) {
  Vector10 first = x, second = y;
  const velta::Argument args[] = {bytes_of(first), bytes_of(second), bytes_of(z)};
  call("RVADD", args);
}

void VeltaSampleSet::rvadd_in_place(Vector10& x, const Vector10& y) {
  // X given twice: the velta library passes one copy under both far addresses.
  Vector10 second = y;
  const velta::Argument args[] = {bytes_of(x), bytes_of(second), bytes_of(x)};
  call("RVADD", args);
}

Complex VeltaSampleSet::cxadd(Complex a, Complex b) {
  const velta::Argument args[] = {bytes_of(a), bytes_of(b)};
  call("CXADD", args);
  Complex sum;
  if (last_.result.size() != sizeof sum) throw CallFailed("CXADD: no 8-byte result area");
  std::memcpy(&sum, last_.result.data(), sizeof sum);
  return sum;
}

std::int32_t VeltaSampleSet::land(std::int32_t p, std::int32_t q) {
  const velta::Argument args[] = {bytes_of(p), bytes_of(q)};
  call("LAND", args);
  return static_cast<std::int32_t>(std::uint32_t{last_.registers.dx} << 16 | last_.registers.ax);
}

void VeltaSampleSet::chcopy(Chars15& s, const Chars15& t) {
  Chars15 from = t;
  const velta::Argument args[] = {bytes_of(s), bytes_of(from)};
  call("CHCOPY", args);
}

Chars24 VeltaSampleSet::greet(const Chars12& name) {
  Chars12 argument = name;
  const velta::Argument args[] = {bytes_of(argument)};
  Chars24 text{};
  call("GREET", args, text.size());
  if (last_.result.size() != text.size()) throw CallFailed("GREET: no 24-byte result area");
  std::memcpy(text.data(), last_.result.data(), text.size());
  return text;
}

void VeltaSampleSet::dsplit(Doubles3& a, Doubles3& b, const Doubles23& c) {
  Doubles23 source = c;
  const velta::Argument args[] = {bytes_of(a), bytes_of(b), bytes_of(source)};
  call("DSPLIT", args);
}

std::vector<std::string> VeltaSampleSet::take_records() {
  return split_records(std::exchange(output_, {}));
}

std::vector<std::string> split_records(std::string_view text) {
  std::vector<std::string> records;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view record = text.substr(0, end);
    if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
    records.emplace_back(record);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return records;
}

}  // namespace samples
