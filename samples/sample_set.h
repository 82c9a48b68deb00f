// The ten sample routines behind one C++ interface, so that the same calls can be
// made on CALLHOST.EXE (through the velta library) and on the gfortran build of the
// FORTRAN sources, and their values and console records compared.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace samples {

struct Complex {
  float re = 0;
  float im = 0;
  friend bool operator==(const Complex&, const Complex&) = default;
};

using Matrix34 = std::array<std::int32_t, 12>;  // INTEGER A(3, 4), memory order
using Vector10 = std::array<float, 10>;         // REAL X(10)
using Doubles3 = std::array<double, 3>;         // DOUBLE PRECISION A(3)
using Doubles23 = std::array<double, 6>;        // DOUBLE PRECISION C(2, 3), memory order
using Chars12 = std::array<char, 12>;
using Chars15 = std::array<char, 15>;
using Chars24 = std::array<char, 24>;

class SampleSet {
 public:
  virtual ~SampleSet() = default;

  virtual std::int32_t imult(std::int32_t i, std::int32_t j) = 0;
  virtual void ineg(std::int32_t& n) = 0;
  virtual void imat34(Matrix34& a) = 0;
  virtual std::int16_t izero() = 0;
  virtual void rvadd(const Vector10& x, const Vector10& y, Vector10& z) = 0;
  virtual void rvadd_in_place(Vector10& x, const Vector10& y) = 0;  // RVADD(X, Y, X)
  virtual Complex cxadd(Complex a, Complex b) = 0;
  virtual std::int32_t land(std::int32_t p, std::int32_t q) = 0;
  virtual void chcopy(Chars15& s, const Chars15& t) = 0;
  virtual Chars24 greet(const Chars12& name) = 0;
  virtual void dsplit(Doubles3& a, Doubles3& b, const Doubles23& c) = 0;

  // The console records written since the last take, each without its carriage
  // control character and without its line end.
  virtual std::vector<std::string> take_records() = 0;
};

}  // namespace samples
