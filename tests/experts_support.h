// Test support of the resource expert: the discovery tests' machine, driver
// and store, with an expert in place of the scanner, held as the host holds
// it (one reference).
#pragma once

#include <gtest/gtest.h>

#include "experts/resource_expert.h"
#include "tests/discovery_support.h"

namespace vestoq {
namespace testing_support {

class ExpertTest : public MachineTest {
 protected:
  void NewSubject() override { NewExpert(); }
  void DropSubject() override { DropExpert(); }

  void NewExpert() {
    DropExpert();
    expert_ = new ResourceExpert();
    expert_->AddRef();
  }

  // The host's last Release: the expert goes, and with it the driver library it bound.
  void DropExpert() {
    if (expert_ != nullptr) {
      EXPECT_EQ(expert_->Release(), 0u);
    }
    expert_ = nullptr;
  }

  HRESULT Discover() { return expert_->Discover(Config(), 0); }

  ResourceExpert* expert_ = nullptr;
};

}  // namespace testing_support
}  // namespace vestoq
