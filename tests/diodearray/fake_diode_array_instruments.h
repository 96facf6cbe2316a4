#pragma once
// The instruments a test hands the diode-array run and window: a driver, what it says is
// installed, a right to acquire of their own, and the controller installed for the test unless
// it hands its own (null: none).

#include "core/installed_devices.h"
#include "daq/acquisition_right.h"
#include "diodearray/orvex_driver.h"
#include "tests/support/fake_instruments.h"

namespace fxtest {

struct FakeDiodeArrayInstruments : diodearray::DiodeArrayInstruments {
  explicit FakeDiodeArrayInstruments(diodearray::OrvexDriver& d) : driver(d) {}
  diodearray::OrvexDriver& orvexDriver() override { return driver; }
  core::Installation installation() const override { return installed; }
  ucn::ShotController* shotController() override { return devices.shotsInUse(); }
  daq::AcquisitionRight& acquisitionRight() override { return right; }

  diodearray::OrvexDriver& driver;
  core::Installation installed;
  HandedDevices devices;
  daq::AcquisitionRight right;
};

}  // namespace fxtest
