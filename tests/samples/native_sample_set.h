// The sample routines as gfortran compiled them, loaded from a shared library.
#pragma once

#include <memory>
#include <string>

#include "sample_set.h"

namespace samples {

// Loads the library at `path`; returns null when it cannot be loaded (gfortran was
// absent at build time, for example). `error` then says why.
std::unique_ptr<SampleSet> load_native_sample_set(const std::string& path, std::string& error);

}  // namespace samples
