/*
 * Keeps one shared flag for the right to acquire: taking sets it, releasing or replacing a hold
 * clears it, and a take meanwhile returns an empty hold.
 */
#include "daq/acquisition_right.h"

#include <utility>

namespace daq {

AcquisitionHold& AcquisitionHold::operator=(AcquisitionHold&& other) noexcept {
  if (this != &other) {
    release();
    held_ = std::move(other.held_);
  }
  return *this;
}

void AcquisitionHold::release() {
  if (held_) *std::exchange(held_, nullptr) = false;
}

AcquisitionHold AcquisitionRight::take() {
  if (*held_) return {};
  *held_ = true;
  return AcquisitionHold(held_);
}

}  // namespace daq
