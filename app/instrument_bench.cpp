#include "app/instrument_bench.h"

#include <memory>
#include <utility>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/detector_adaptor.h"
#include "graph/graph_window.h"
#include "platform/board_in_use.h"
#include "platform/process_reset.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "ucn/controller_in_use.h"

namespace app {

namespace {

// The services installed in place of the program's own (null: its own). Whoever installs them
// puts the previous ones back; the process reset of tests does too.
spectro::SpectrometerServices* gInstalledSpectrometers = nullptr;

// The program's bench, while it exists.
InstrumentBench* gProgramBench = nullptr;

// Drivers over no board, for the settings read and written while no bench exists.
spectro::SpectrometerServices& boardlessServices() {
  static const std::unique_ptr<platform::Board> absent = platform::MakeAbsentBoard();
  static spectro::SpectrometerServices services(*absent);
  return services;
}

// Before every test the board-less services forget what their drivers found, and the services a
// test installed are taken out (reported when it left them).
const bool kSpectrometersReset = [] {
  platform::RegisterResettable(
      "app::Spectrometers findings", platform::kResetDrivers,
      [] {
        spectro::DriverRecord& found = boardlessServices().findings();
        // The mover itself stays: a move under way on it ends there.
        found.motion().reset();
        found.emissionMonoInUse = 0;
        found.dekSets = {};
        found.dekDetectionTicks = 0;
        found.j810 = {};
        found.position() = {};
        found.speedFactor() = 0;
        found.pmGainX10() = 0;
        found.j810MeasurementWaits = false;
      },
      [] { return boardlessServices().findings().motion().events().connectedSignals(); });
  return platform::RegisterHooks<gInstalledSpectrometers>("app::gInstalledSpectrometers",
                                                          platform::kResetDrivers);
}();

}  // namespace

spectro::SpectrometerServices& Spectrometers() {
  if (gInstalledSpectrometers) return *gInstalledSpectrometers;
  return gProgramBench ? gProgramBench->spectrometers() : boardlessServices();
}

spectro::SpectrometerServices* SetSpectrometers(spectro::SpectrometerServices* services) {
  return std::exchange(gInstalledSpectrometers, services);
}

bool StartInstrumentOutsideRuns(platform::Board& board, const std::string& doing,
                                const std::function<void()>& start) {
  const platform::AcquisitionHold outsideRuns =
      platform::TakeOutsideRuns(board.acquisitionRight(), doing);
  if (!outsideRuns) return false;
  start();
  return true;
}

titrator::PeltierOutputs InstalledPeltierOutputs::peltierOutputs() {
  titrator::PeltierOutputs outputs;
  outputs.analogOutput1 = core::gExternalDeviceInstalled || core::gJ810Installed;
  outputs.dekDac = core::gZel450Installed != 0;
  outputs.adaptorDac3 = core::gZel250Installed != 0;
  return outputs;
}

InstrumentBench::InstrumentBench() : InstrumentBench(platform::BoardInUse()) {}

InstrumentBench::InstrumentBench(platform::Board& board)
    : board_(&board),
      services_(std::make_unique<spectro::SpectrometerServices>(board)),
      boardSource_(board, *this),
      j810_([this]() -> spectro::SpectrometerServices& { return spectrometers(); },
            [this] { return installation().j810 && spectrometers().j810Connected(); }),
      peltier_(board),
      adaptor_(board),
      panelAdaptor_(*this, [] { return core::gActiveWindowMode; }) {
  gProgramBench = this;
}

InstrumentBench::~InstrumentBench() {
  if (gProgramBench == this) gProgramBench = nullptr;
}

acq::KineticsSource& InstrumentBench::kineticsSource() {
  switch (acq::KineticsSourceKind(installation())) {
    case acq::KineticsSource::Kind::Conductimeter:
      return conductimeter_;
    case acq::KineticsSource::Kind::Board:
      return boardSource_;
    case acq::KineticsSource::Kind::J810:
      break;
  }
  return j810_;
}

ucn::ShotController* InstrumentBench::shotController() {
  return ucn::ShotControllerInstalled() ? &ucn::Shots() : nullptr;
}

core::Installation InstrumentBench::installation() const {
  return core::InstallationFromProfile();
}

spectro::SpectrometerServices& InstrumentBench::spectrometers() {
  return gInstalledSpectrometers ? *gInstalledSpectrometers : *services_;
}

void InstrumentBench::prepareKineticsDetectors(double samplePeriod) {
  const core::Installation installed = installation();
  if (installed.zel250) {
    // The adaptor's kinetics configuration, its high voltage left as it is, no regulation.
    daq::DetectorAdaptor& adaptor = detectorAdaptor();
    std::int16_t configure = 1, unused = 0, writeHV = 0, unused2 = 0, off = core::kFalse;
    adaptor.ApplyAdaptorSettings(graph::kKineticsWindow, configure, unused, writeHV, unused2);
    adaptor.SetAdaptorAutoHV(off, installed);
  }
  if (installed.zel450) {
    // No automatic regulation of the detector sets' high voltage during the run, and the
    // detectors' time constant for the sampling period.
    spectro::SpectrometerServices& detectors = spectrometers();
    std::int16_t derive = core::kFalse, set1 = core::kTrue, auto1 = core::kFalse,
                 hv1 = core::kFalse, set2 = core::kTrue, auto2 = core::kFalse, hv2 = core::kFalse;
    detectors.ApplyDetectorSettings(graph::kKineticsWindow, derive, set1, auto1, hv1, set2, auto2,
                                    hv2);
    detectors.ApplyDetectorGain(spectro::GetFilterCode(samplePeriod));
  }
}

}  // namespace app
