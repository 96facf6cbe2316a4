#pragma once
// What the program hands the runs and windows of an acquisition mode: what is installed, the
// spectrometer drivers and the detector adaptor. The program's instrument bench is one; tests hand
// their own.

#include "core/installed_devices.h"

namespace spectro {
class SpectrometerServices;
}

namespace daq {

class DetectorAdaptor;

class ModeInstruments {
 public:
  virtual ~ModeInstruments() = default;
  // What is installed now: the Device dialog may change it while a window is open, so a holder
  // asks when it needs it rather than keeping a copy.
  virtual core::Installation installation() const = 0;
  // The spectrometer drivers.
  virtual spectro::SpectrometerServices& spectrometers() = 0;
  // The ZEL-250 detector adaptor.
  virtual DetectorAdaptor& detectorAdaptor() = 0;
};

}  // namespace daq
