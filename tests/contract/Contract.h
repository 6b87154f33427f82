// The contract suite's fixture: each case gets a fresh backend, so a fresh
// scratch folder and scratch key. The backends instantiate it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "contract/Backend.h"

namespace pinwell::contract {

class Contract : public ::testing::TestWithParam<BackendFactory> {
 protected:
  void SetUp() override { backend_ = GetParam().make(); }
  void TearDown() override { backend_.reset(); }

  Backend& B() { return *backend_; }
  Platform& P() { return backend_->platform(); }
  // A path in this case's scratch folder.
  std::string At(const std::string& name) { return backend_->Scratch() + "\\" + name; }

 private:
  std::unique_ptr<Backend> backend_;
};

}  // namespace pinwell::contract

// Skips the case on Wine, where it cannot show Windows' answer; the model and
// real Windows still run it.
#define PINWELL_SKIP_ON_WINE(why) \
  if (B().UnderWine()) GTEST_SKIP() << "the model's alone, Wine differs from Windows: " << why
