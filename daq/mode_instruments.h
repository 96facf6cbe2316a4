#pragma once
// What the program hands the runs and windows of an acquisition mode: what is installed, the
// acquisition board, the syringe controller, the spectrometer drivers, the detector adaptor and
// the right to acquire. The program's instrument bench is one; tests hand their own.

#include "core/installed_devices.h"
#include "daq/acquisition_right.h"

namespace platform {
class Board;
}

namespace spectro {
class SpectrometerServices;
}

namespace ucn {
class ShotController;
}

namespace daq {

class DetectorAdaptor;

class ModeInstruments {
 public:
  virtual ~ModeInstruments() = default;
  // What is installed now: the Device dialog may change it while a window is open, so a holder
  // asks when it needs it rather than keeping a copy.
  virtual core::Installation installation() const = 0;
  // The acquisition board.
  virtual platform::Board& board() = 0;
  // The syringe controller; null when the program has none (a run that needs it refuses).
  virtual ucn::ShotController* shotController() = 0;
  // The right to acquire, which every mode's runs share.
  virtual AcquisitionRight& acquisitionRight() = 0;
  // The spectrometer drivers.
  virtual spectro::SpectrometerServices& spectrometers() = 0;
  // The ZEL-250 detector adaptor.
  virtual DetectorAdaptor& detectorAdaptor() = 0;
};

}  // namespace daq
