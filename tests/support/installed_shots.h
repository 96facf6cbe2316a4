#pragma once
// A syringe controller of the test's own, installed as ucn::Shots() for as long as it lives; the
// one installed before it is installed again when it goes. Its poll timer stays stopped: a test
// ticks the poll itself, on its own clock.

#include "core/app_state.h"
#include "installed_controller.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"

namespace fxtest {

class InstalledShots {
 public:
  InstalledShots() { previous_ = ucn::InstallShotController(&shots_); }
  ~InstalledShots() { ucn::InstallShotController(previous_); }
  InstalledShots(const InstalledShots&) = delete;
  InstalledShots& operator=(const InstalledShots&) = delete;

  ucn::ShotController& operator*() { return shots_; }
  ucn::ShotController* operator->() { return &shots_; }

 private:
  ucn::ShotController* previous_ = nullptr;
  ucn::ShotController shots_;
};

// The installed controller on line with a sequence armed and shot mode ready: a shot asked for
// is requested at once, without a download (the test plays the poll that fires it).
inline void ReadyForShots(std::int32_t shotsLeft) {
  ucn::LinkOf(ucn::Shots()).UcnConnected = ucn::LinkOf(ucn::Shots()).UcnPortOpen = core::kTrue;
  ucn::LinkOf(ucn::Shots()).UcnAutoMode = core::kTrue;
  ucn::LinkOf(ucn::Shots()).UcnShotsLeft = shotsLeft;
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
}

}  // namespace fxtest
