#pragma once
// Instruments a test hands a mode's runs and windows: the installation it chooses, the board,
// syringe controller, spectrometer drivers and detector adaptor it gives (the board in use, the
// controller installed for the test, the plain drivers and adaptor, unless it gives its own
// fake), and a right to acquire of their own.

#include "board_services.h"
#include "daq/acquisition_right.h"
#include "daq/detector_adaptor.h"
#include "daq/mode_instruments.h"
#include "installed_controller.h"
#include "platform/board.h"
#include "platform/board_in_use.h"
#include "spectro/spectrometer_services.h"
#include "ucn/shot_controller.h"

namespace fxtest {

// The board and the controller a test hands, or those in use for it.
struct HandedDevices {
  platform::Board* board = nullptr;  // null: the board in use
  bool handsShots = false;           // else the controller installed for the test
  ucn::ShotController* shots = nullptr;

  platform::Board& boardInUse() const { return board ? *board : platform::BoardInUse(); }
  ucn::ShotController* shotsInUse() const {
    return handsShots ? shots : fxtest::InstalledController();
  }
  // Hands these to the runs, and nothing from the process: no controller unless given.
  void handOnly(platform::Board& b, ucn::ShotController* s = nullptr) {
    board = &b;
    handsShots = true;
    shots = s;
  }
};

// The mode instruments of a test over any interface that extends them (Base).
template <typename Base>
class FakeInstrumentsOf : public Base {
 public:
  core::Installation installation() const override { return installed; }
  platform::Board& board() override { return devices.boardInUse(); }
  ucn::ShotController* shotController() override { return devices.shotsInUse(); }
  daq::AcquisitionRight& acquisitionRight() override { return right; }
  // The plain drivers work on the board the instruments hand.
  spectro::SpectrometerServices& spectrometers() override {
    if (services == &plainServices) plainServices.setBoard(devices.boardInUse());
    return *services;
  }
  daq::DetectorAdaptor& detectorAdaptor() override { return *adaptor; }

  core::Installation installed;
  HandedDevices devices;
  daq::AcquisitionRight right;
  BoardServices plainServices;
  spectro::SpectrometerServices* services = &plainServices;
  daq::DetectorAdaptor plainAdaptor{platform::BoardInUse()};
  daq::DetectorAdaptor* adaptor = &plainAdaptor;
};

using FakeInstruments = FakeInstrumentsOf<daq::ModeInstruments>;

}  // namespace fxtest
