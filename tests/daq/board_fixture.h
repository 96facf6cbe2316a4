#pragma once
// A simulated board on the manual clock, installed as the board in use, with every device flag
// and calibration back at its start value; restored afterwards.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/daq_state.h"
#include "platform/beep.h"
#include "platform/board_in_use.h"
#include "sim/sim_board.h"
#include "spectro/spectro_state.h"

namespace fxtest {

// The detector adaptor's end of the serial link: data sampled at each rising clock edge (line
// 1), the word taken at each rising latch edge (line 0); -1 for a latch after a count of clock
// pulses other than 15.
inline std::vector<std::int32_t> ReceivedWords(const std::vector<sim::LineWrite>& writes) {
  int level[3] = {0, 0, 0};
  std::int32_t shift = 0;
  int bits = 0;
  std::vector<std::int32_t> words;
  for (const sim::LineWrite& w : writes) {
    if (w.port != 0 || w.line > 2) continue;
    const bool rising = level[w.line] == 0 && w.value == 1;
    level[w.line] = w.value;
    if (w.line == 1 && rising) {
      shift = ((shift << 1) | level[2]) & 0x7FFF;
      ++bits;
    }
    if (w.line == 0 && rising) {
      words.push_back(bits == 15 ? shift : -1);
      shift = 0;
      bits = 0;
    }
  }
  return words;
}

// The installation holding the devices of an installed-devices mask (no board).
inline core::Installation InstallationOf(std::int32_t mask) {
  core::Installation i;
  i.zel450 = (mask & core::kZel450Device) != 0;
  i.orvex = (mask & core::kOrvexDevice) != 0;
  i.externalDevice = (mask & core::kExternalDevice) != 0;
  i.stoppedFlow = (mask & core::kStoppedFlowDevice) != 0;
  i.peltier = (mask & core::kPeltierDevice) != 0;
  i.zel200 = (mask & core::kZel200Device) != 0;
  i.zel250 = (mask & core::kZel250Device) != 0;
  i.j810 = (mask & core::kJ810Device) != 0;
  i.conductimeter = (mask & core::kConductimeterDevice) != 0;
  return i;
}

class BoardFixture : public ::testing::Test {
 protected:
  BoardFixture() {
    board.setManualClock(true);
    board.setNoiseEnabled(false);
    board.setAutoTriggerDelayMs(-1);
    previousBoard_ = platform::SetCurrentBoard(&board);
    previousBeep_ = platform::SetBeepHandler([this] { ++beeps; });
  }
  ~BoardFixture() override {
    platform::SetBeepHandler(previousBeep_);
    platform::SetCurrentBoard(previousBoard_);
  }
  // For tests that start over within one test.
  static void resetAll() {
    core::ResetAppState();
    core::ResetInstalledDevices();
    daq::ResetDaqState();
    spectro::ResetSpectroState();
  }

  sim::SimBoard board;
  int beeps = 0;

 private:
  platform::Board* previousBoard_ = nullptr;
  std::function<void()> previousBeep_;
};

}  // namespace fxtest
