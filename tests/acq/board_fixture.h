#pragma once
// A simulated board on the manual clock, installed as the board in use, with every device flag
// and calibration back at its start value; restored afterwards.

#include <gtest/gtest.h>

#include "acq/acq_state.h"
#include "app/app_state.h"
#include "app/installed_devices.h"
#include "platform/beep.h"
#include "sim/sim_board.h"
#include "spectro/spectro_state.h"

namespace fxtest {

class BoardFixture : public ::testing::Test {
 protected:
  BoardFixture() {
    board.setManualClock(true);
    board.setNoiseEnabled(false);
    board.setAutoTriggerDelayMs(-1);
    previousBoard_ = platform::SetCurrentBoard(&board);
    previousBeep_ = platform::SetBeepHandler([this] { ++beeps; });
    resetAll();
  }
  ~BoardFixture() override {
    platform::SetBeepHandler(previousBeep_);
    platform::SetCurrentBoard(previousBoard_);
    resetAll();
  }
  static void resetAll() {
    app::ResetAppState();
    app::ResetInstalledDevices();
    acq::ResetAcqState();
    spectro::ResetSpectroState();
  }

  sim::SimBoard board;
  int beeps = 0;

 private:
  platform::Board* previousBoard_ = nullptr;
  std::function<void()> previousBeep_;
};

}  // namespace fxtest
