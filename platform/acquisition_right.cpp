/*
 * Passes one shared flag between the right and its holds: taking sets the flag and copies the
 * pointer, releasing clears the flag and drops the pointer, so a moved-from hold has nothing left
 * to clear.
 */
#include "platform/acquisition_right.h"

#include <utility>

#include "platform/msgbox.h"

namespace platform {

AcquisitionHold& AcquisitionHold::operator=(AcquisitionHold&& other) noexcept {
  if (this != &other) {
    // A right already held here goes back first; overwriting the pointer alone would leave its
    // flag true for good.
    release();
    held_ = std::move(other.held_);
  }
  return *this;
}

bool AcquisitionHold::take(AcquisitionRight& right) {
  if (held_) return false;
  AcquisitionHold taken = right.take();
  if (!taken) return false;
  held_ = std::move(taken.held_);
  return true;
}

void AcquisitionHold::release() {
  if (held_) *std::exchange(held_, nullptr) = false;
}

AcquisitionHold AcquisitionRight::take() {
  if (*held_) return {};
  *held_ = true;
  return AcquisitionHold(held_);
}

AcquisitionHold TakeOutsideRuns(AcquisitionRight& right, const std::string& doing,
                                const std::string& title) {
  AcquisitionHold hold = right.take();
  if (!hold) {
    MsgBox("An acquisition is running: stop it before " + doing + ".", MsgButtons::Ok,
           MsgIcon::Exclamation, title);
  }
  return hold;
}

}  // namespace platform
