#pragma once
// Instruments a test hands a mode's runs and windows: the installation it chooses and the
// spectrometer drivers and detector adaptor it gives (the plain ones unless it gives its own fake).

#include "daq/detector_adaptor.h"
#include "daq/mode_instruments.h"
#include "spectro/spectrometer_services.h"

namespace fxtest {

class FakeInstruments : public daq::ModeInstruments {
 public:
  core::Installation installation() const override { return installed; }
  spectro::SpectrometerServices& spectrometers() override { return *services; }
  daq::DetectorAdaptor& detectorAdaptor() override { return *adaptor; }

  core::Installation installed;
  spectro::SpectrometerServices plainServices;
  spectro::SpectrometerServices* services = &plainServices;
  daq::DetectorAdaptor plainAdaptor;
  daq::DetectorAdaptor* adaptor = &plainAdaptor;
};

}  // namespace fxtest
