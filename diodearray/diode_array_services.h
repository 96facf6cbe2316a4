#pragma once
// What the application core calls of the diode-array acquisition: starting the device after an
// installation, connecting it from the Device button, and its two dialogs. The program installs
// one services object over its instruments at start-up; tests install their own.
//
// Until one is installed there is no device to reach: the default object does nothing.

#include "diodearray/orvex_driver.h"

namespace diodearray {

class DiodeArrayServices {
 public:
  virtual ~DiodeArrayServices() = default;
  // Opens the driver and initialises the device; sets gOrvexConnected when it answers and
  // reports its own failures.
  virtual void InitDiodeArray() {}
  // Starts the device after a device installation that chose it.
  virtual void StartDiodeArray() {}
  // The status panel ctrlDAD and the configuration dialog ConfigDAD, each shown modally.
  virtual void ShowCtrlDAD() {}
  virtual void ShowConfigDAD() {}
};

// The device reached through the driver the instruments hold when asked; no dialogs (the
// windows' services add them).
class DriverDiodeArrayServices : public DiodeArrayServices {
 public:
  explicit DriverDiodeArrayServices(DiodeArrayInstruments& instruments)
      : instruments_(&instruments) {}
  void InitDiodeArray() override;
  void StartDiodeArray() override;
  void setInstruments(DiodeArrayInstruments& instruments) { instruments_ = &instruments; }

 protected:
  OrvexDriver& driver() { return instruments_->orvexDriver(); }
  daq::AcquisitionRight& acquisitionRight() { return instruments_->acquisitionRight(); }

 private:
  DiodeArrayInstruments* instruments_;
};

DiodeArrayServices& DiodeArray();

// Installs services (null: the default) and returns the previous ones (null for the default).
DiodeArrayServices* SetDiodeArray(DiodeArrayServices* services);

}  // namespace diodearray
