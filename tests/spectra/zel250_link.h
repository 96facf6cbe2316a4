#pragma once
// The ZEL-250 simulator on a pseudo-terminal as the instrument of the spectrometer port (COM7),
// the link and the simulator on one scripted clock, the simulator driving a simulated board
// while it sweeps; and the scan set-up the ZEL-250 run tests start from (440..450 nm emission
// scan at 2000 nm/min, excitation fixed at 350 nm).

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "scripted_clock.h"
#include "sim/sim_board.h"
#include "sim/zel250_sim.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_port.h"
#include "spectro/wave_pulse_table.h"
#include "spectro/zel250_driver.h"

namespace spectra {

class Zel250Link {
 public:
  // Opens the link; a failure is reported to the running test.
  void open(fxtest::ScriptedClock& clock, sim::SimBoard& board) {
    ASSERT_TRUE(zel.ok());
    clock_ = &clock;
    setenv("FLUXORA_COM7", zel.device().c_str(), 1);
    spectro::gScanSettings.ComNumber = 7;
    zel.setMoveMs(20);
    zel.setBoard(&board);
    port.setClock(&clock);
    zel.setClock(&clock);
    clock.settleOn(port.MSComm, zel);
    previous_ = spectro::SetCurrentSpectrometerPort(&port);
    spectro::LoadWavePulseTable();
    core::gZel250Installed = -1;
    spectro::OpenZel250Link();
    ASSERT_EQ(spectro::gZel250Connected, core::kTrue);
    spectro::ScanSetup& s = spectro::gScanSettings;
    s.ScannigMonochromator = 1;
    s.FixedMonochromator = 0;
    s.Mode = 0;
    s.LowerEnd[1] = 440;
    s.UpperEnd[1] = 450;
    s.ScanRepeat[1] = 1;
    s.FixedWavelength[0] = 350;
    s.FixedWavelengthNb[0] = 1;
    s.FixedWavelengthStep[0] = 0;
    s.Speed[1] = 2;
    s.EmissionSlit = 2;
    s.ExcitationSlit = 1;
    s.Trigger = 0;
    s.Reference = 0;
    spectro::gWavelengthStep = 1;
    zel.clearCommands();
  }
  void close() {
    port.MSComm.close();
    if (clock_) clock_->setSettled({});
    if (previous_) spectro::SetCurrentSpectrometerPort(previous_);
    unsetenv("FLUXORA_COM7");
    core::gZel250Installed = 0;
    spectro::gZel250Connected = 0;
  }

  sim::Zel250Sim zel;
  spectro::SpectrometerPort port;

 private:
  fxtest::ScriptedClock* clock_ = nullptr;
  spectro::SpectrometerPort* previous_ = nullptr;
};

}  // namespace spectra
