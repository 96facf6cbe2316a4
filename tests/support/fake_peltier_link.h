#pragma once
// The Peltier set-point outputs a test chooses, as the instrument bench would offer them.

#include "titrator/peltier.h"

namespace fxtest {

struct FakePeltierLink : titrator::PeltierLink {
  FakePeltierLink() = default;
  explicit FakePeltierLink(titrator::PeltierOutputs o) : outputs(o) {}
  titrator::PeltierOutputs peltierOutputs() override { return outputs; }
  titrator::PeltierOutputs outputs;
};

}  // namespace fxtest
