#pragma once
// While one lives, calls through seams that nothing installed are collected here in place of
// failing the test: for the tests of that failure itself.

#include <string>
#include <utility>
#include <vector>

#include "platform/missing_seam.h"

namespace fxtest {

class MissingSeams {
 public:
  MissingSeams()
      : previous_(platform::SetMissingSeamHandler(
            [this](const std::string& seam) { seen.push_back(seam); })) {}
  ~MissingSeams() { platform::SetMissingSeamHandler(std::move(previous_)); }
  MissingSeams(const MissingSeams&) = delete;
  MissingSeams& operator=(const MissingSeams&) = delete;

  std::vector<std::string> seen;

 private:
  platform::MissingSeamHandler previous_;
};

}  // namespace fxtest
