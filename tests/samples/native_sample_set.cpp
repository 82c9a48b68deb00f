#include "native_sample_set.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <utility>

namespace samples {
namespace {

// gfortran's calling convention: every argument by reference, a CHARACTER
// argument's length as a hidden trailing argument, a CHARACTER function's result
// as two leading hidden arguments, COMPLEX results in registers like a pair of
// floats.
struct NativeComplex {
  float re, im;
};
using ImultFn = std::int32_t (*)(const std::int32_t*, const std::int32_t*);
using InegFn = void (*)(std::int32_t*);
using Imat34Fn = void (*)(std::int32_t*);
using IzeroFn = std::int16_t (*)();
using RvaddFn = void (*)(const float*, const float*, float*);
using CxaddFn = NativeComplex (*)(const NativeComplex*, const NativeComplex*);
using LandFn = std::int32_t (*)(const std::int32_t*, const std::int32_t*);
using ChcopyFn = void (*)(char*, const char*, std::size_t, std::size_t);
using GreetFn = void (*)(char*, std::size_t, const char*, std::size_t);
using DsplitFn = void (*)(double*, double*, const double*);
using FlushFn = void (*)();

class NativeSampleSet final : public SampleSet {
 public:
  explicit NativeSampleSet(void* library) : library_(library) {}
  ~NativeSampleSet() override { dlclose(library_); }
  NativeSampleSet(const NativeSampleSet&) = delete;
  NativeSampleSet& operator=(const NativeSampleSet&) = delete;

  bool bind(std::string& error) {
    return bind_one(imult_, "imult_", error) && bind_one(ineg_, "ineg_", error) &&
           bind_one(imat34_, "imat34_", error) && bind_one(izero_, "izero_", error) &&
           bind_one(rvadd_, "rvadd_", error) && bind_one(cxadd_, "cxadd_", error) &&
           bind_one(land_, "land_", error) && bind_one(chcopy_, "chcopy_", error) &&
           bind_one(greet_, "greet_", error) && bind_one(dsplit_, "dsplit_", error) &&
           bind_one(flush_, "nflush_", error);
  }

  std::int32_t imult(std::int32_t i, std::int32_t j) override { return imult_(&i, &j); }
  void ineg(std::int32_t& n) override { ineg_(&n); }
  void imat34(Matrix34& a) override {
    captured([&] { imat34_(a.data()); });
  }
  std::int16_t izero() override { return izero_(); }
  void rvadd(const Vector10& x, const Vector10& y, Vector10& z) override {
    rvadd_(x.data(), y.data(), z.data());
  }
  void rvadd_in_place(Vector10& x, const Vector10& y) override {
    rvadd_(x.data(), y.data(), x.data());
  }
  Complex cxadd(Complex a, Complex b) override {
    const NativeComplex na{a.re, a.im}, nb{b.re, b.im};
    const NativeComplex sum = cxadd_(&na, &nb);
    return {sum.re, sum.im};
  }
  std::int32_t land(std::int32_t p, std::int32_t q) override { return land_(&p, &q); }
  void chcopy(Chars15& s, const Chars15& t) override {
    chcopy_(s.data(), t.data(), s.size(), t.size());
  }
  Chars24 greet(const Chars12& name) override {
    Chars24 result{};
    captured([&] { greet_(result.data(), result.size(), name.data(), name.size()); });
    return result;
  }
  void dsplit(Doubles3& a, Doubles3& b, const Doubles23& c) override {
    dsplit_(a.data(), b.data(), c.data());
  }

  std::vector<std::string> take_records() override { return std::exchange(records_, {}); }

 private:
  template <class Fn>
  bool bind_one(Fn& fn, const char* name, std::string& error) {
    fn = reinterpret_cast<Fn>(dlsym(library_, name));
    if (fn == nullptr) error = std::string("no symbol ") + name + " in the library";
    return fn != nullptr;
  }

  // Runs `call` with standard output sent to a temporary file, and keeps what the
  // FORTRAN run-time wrote there as records.
  void captured(const std::function<void()>& call) {
    std::fflush(stdout);
    std::FILE* sink = std::tmpfile();
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(sink), STDOUT_FILENO);
    call();
    flush_();
    dup2(saved, STDOUT_FILENO);
    close(saved);

    std::rewind(sink);
    std::string text;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, sink)) > 0;)
      text.append(buffer, n);
    std::fclose(sink);

    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      records_.push_back(line.empty() ? line : line.substr(1));  // carriage control
  }

  void* library_;
  ImultFn imult_ = nullptr;
  InegFn ineg_ = nullptr;
  Imat34Fn imat34_ = nullptr;
  IzeroFn izero_ = nullptr;
  RvaddFn rvadd_ = nullptr;
  CxaddFn cxadd_ = nullptr;
  LandFn land_ = nullptr;
  ChcopyFn chcopy_ = nullptr;
  GreetFn greet_ = nullptr;
  DsplitFn dsplit_ = nullptr;
  FlushFn flush_ = nullptr;
  std::vector<std::string> records_;
};

}  // namespace

std::unique_ptr<SampleSet> load_native_sample_set(const std::string& path, std::string& error) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    error = dlerror();
    return nullptr;
  }
  auto set = std::make_unique<NativeSampleSet>(library);
  if (!set->bind(error)) return nullptr;
  return set;
}

}  // namespace samples
