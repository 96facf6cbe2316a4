#pragma once
// Instruments a test hands a mode's runs and windows: the installation it chooses and the
// spectrometer drivers it gives (the plain drivers unless it gives its own fake).

#include "daq/mode_instruments.h"
#include "spectro/spectrometer_services.h"

namespace fxtest {

class FakeInstruments : public daq::ModeInstruments {
 public:
  core::Installation installation() const override { return installed; }
  spectro::SpectrometerServices& spectrometers() override { return *services; }

  core::Installation installed;
  spectro::SpectrometerServices plainServices;
  spectro::SpectrometerServices* services = &plainServices;
};

}  // namespace fxtest
