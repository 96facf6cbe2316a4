#pragma once
// The J-810 simulator on a pseudo-terminal as the instrument of the spectrometer port (COM3),
// reached through the program's own port and driver, the link and the simulator on one scripted
// clock.

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/app_state.h"
#include "scripted_clock.h"
#include "sim/j810_sim.h"
#include "spectro/j810_driver.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_port.h"
#include "spectro/spectrometer_services.h"

namespace fxtest {

class J810Link {
 public:
  // Opens the link of drivers; a failure is reported to the running test.
  void open(ScriptedClock& clock, spectro::SpectrometerServices& drivers) {
    ASSERT_TRUE(sim.ok());
    clock_ = &clock;
    drivers_ = &drivers;
    setenv("FLUXORA_COM3", sim.device().c_str(), 1);
    spectro::gScanSettings.ComNumber = 3;
    port.setClock(&clock);
    sim.setClock(&clock);
    clock.settleOn(port.MSComm, sim);
    previous_ = spectro::SetCurrentSpectrometerPort(&port);
    spectro::OpenJ810Link(drivers.findings());
    ASSERT_EQ(drivers.findings().j810Connected(), core::kTrue);
  }
  void close() {
    port.MSComm.close();
    if (clock_) clock_->setSettled({});
    spectro::SetCurrentSpectrometerPort(previous_);
    unsetenv("FLUXORA_COM3");
    if (drivers_) drivers_->findings().j810Connected() = core::kFalse;
  }

  sim::J810Sim sim;
  spectro::SpectrometerPort port;

 private:
  ScriptedClock* clock_ = nullptr;
  spectro::SpectrometerServices* drivers_ = nullptr;
  spectro::SpectrometerPort* previous_ = nullptr;
};

}  // namespace fxtest
