// A started CALLHOST.EXE, the sample definitions, and the routines behind them.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "velta/velta.h"
#include "velta_sample_set.h"

namespace samples {

// Starts a new host session before each test and builds the sample set from it and the definitions
// file, so no test inherits another's session.
class SampleHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = std::make_unique<velta::Session>(
        velta::Session::start(std::filesystem::path(CALLHOST_EXE)));
    definitions_ = velta::read_definitions(SAMPLES_DEF);
    // Must come last: session_ is null and definitions_ empty until the steps above fill them.
    set_ = std::make_unique<VeltaSampleSet>(*session_, definitions_);
  }

  velta::Session& session() { return *session_; }
  VeltaSampleSet& set() { return *set_; }
  const velta::Definition& routine(std::string_view name) { return set_->definition(name); }
  std::uint16_t stack_top() { return session_->hand_over().saved_stack_top; }

  // Members are destroyed in reverse order, so set_ goes before the two it was built from.
  std::unique_ptr<velta::Session> session_;
  std::vector<velta::Definition> definitions_;
  std::unique_ptr<VeltaSampleSet> set_;
};

}  // namespace samples
