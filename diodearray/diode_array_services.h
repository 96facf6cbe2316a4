#pragma once
// What the application core calls of the diode-array acquisition: starting the device after an
// installation, connecting it from the Device button, and its two dialogs. The program uses one
// services object; tests install their own.
//
// The default object initialises the spectrometer through the driver; its dialogs are installed
// by the windows (the default shows none).

#include <functional>

namespace diodearray {

class DiodeArrayServices {
 public:
  virtual ~DiodeArrayServices() = default;
  // Opens the driver and initialises the device; sets gOrvexConnected when it answers and
  // reports its own failures.
  virtual void InitDiodeArray();
  // Starts the device after a device installation that chose it.
  virtual void StartDiodeArray();
  // The status panel ctrlDAD and the configuration dialog ConfigDAD, each shown modally.
  virtual void ShowCtrlDAD() {}
  virtual void ShowConfigDAD() {}
};

DiodeArrayServices& DiodeArray();

// Installs services (null: the default) and returns the previous ones (null for the default).
DiodeArrayServices* SetDiodeArray(DiodeArrayServices* services);

}  // namespace diodearray
