#include "app/instrument_bench.h"

#include <map>
#include <memory>
#include <utility>

#include <QObject>
#include <QTimer>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/detector_adaptor.h"
#include "graph/graph_window.h"
#include "platform/board.h"
#include "platform/process_reset.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "ucn/shot_controller.h"

namespace app {
namespace {

// The services installed in place of the program's own (null: its own). Whoever installs them
// puts the previous ones back; the process reset of tests does too.
spectro::SpectrometerServices* gInstalledSpectrometers = nullptr;

// The program's bench: the first one built, until it goes.
InstrumentBench* gProgramBench = nullptr;

// Drivers over no board, for the settings read and written while no bench exists.
spectro::SpectrometerServices& boardlessServices() {
  static const std::unique_ptr<platform::Board> absent = platform::MakeAbsentBoard();
  static spectro::SpectrometerServices services(*absent, spectro::DriveOwner::Program);
  return services;
}

// What the benches over one board share: the right to acquire, the monochromators (their mover
// and where they stand), since the drivers of every bench over the board move the same steppers,
// and the state its DEK words carry, since the board latches the last word whoever sent it. Kept
// while a bench over the board lives and no longer, so that a board built later at the same
// address starts with a right, a drive and DEK words of its own.
struct BoardShared {
  daq::AcquisitionRight right;
  std::shared_ptr<spectro::Monochromators> monochromators;
  std::shared_ptr<spectro::DekControlState> dek;
  int benches = 0;
  // The program's bench over the board went while others stayed: the drive and the words they
  // kept are where the program's stood.
  bool heldProgramPart = false;
};

std::map<const platform::Board*, BoardShared>& boardsShared() {
  static std::map<const platform::Board*, BoardShared> boards;
  return boards;
}

// What the board's benches share, counting one more bench. The program's bench's drive and DEK
// state are the program's, which the settings and the main window read and write; any other
// keeps its own.
BoardShared& joinBoard(const platform::Board& board, bool program) {
  BoardShared& shared = boardsShared()[&board];
  ++shared.benches;
  if (!shared.monochromators) {
    // New: the program's takes what the settings read for its drive before it had a bench.
    const spectro::DriveOwner owner =
        program ? spectro::DriveOwner::Program : spectro::DriveOwner::Own;
    shared.monochromators = std::make_shared<spectro::Monochromators>(owner);
    shared.dek = std::make_shared<spectro::DekControlState>(owner);
  } else if (program) {
    // Another bench's drive becomes the program's: where it stands and what its words carry go
    // with it.
    shared.monochromators->position.becomeProgramDrive();
    shared.dek->becomeProgramBoard();
  }
  return shared;
}

// One bench fewer over the board; with the last, what they shared goes. The board itself may
// live on: when its drive was, or held, the program's and no other bench has the program's part
// now, where it stands and what its words carry go back to the program's storage, so that the
// program's next bench over the board starts from there. Its reference does not carry over: a
// board built later at the same address has searched none.
void leaveBoard(const platform::Board& board, bool programBenchExists) {
  const auto found = boardsShared().find(&board);
  if (found == boardsShared().end() || --found->second.benches > 0) return;
  BoardShared& shared = found->second;
  spectro::MonochromatorPosition& position = shared.monochromators->position;
  if (!programBenchExists && shared.heldProgramPart) {
    position.becomeProgramDrive();
    shared.dek->becomeProgramBoard();
  }
  if (position.program) position.ready() = 0;
  boardsShared().erase(found);
}

// A move, reference search or speed measurement under way on the drivers lets events run, and the
// bench may go there (its window closed, the program quitting): the move returns into the drivers,
// steps on and records where the stepper stands, so they go only once their moves have ended and
// the caller of the last has returned.
void KeepDriversUntilStill(std::shared_ptr<spectro::SpectrometerServices> drivers) {
  spectro::MonochromatorMotion& motion = drivers->findings().motion();
  if (!motion.moving()) return;
  QObject::connect(
      &motion.events(), &spectro::MotionEvents::stopped, &motion.events(),
      [drivers = std::move(drivers)]() mutable {
        QTimer::singleShot(0, [last = std::move(drivers)] {});
      },
      Qt::SingleShotConnection);
}

// Before every test the board-less services forget what their drivers found, and the services a
// test installed are taken out (reported when it left them).
const bool kSpectrometersReset = [] {
  platform::RegisterResettable(
      "app::Spectrometers findings", platform::kResetDrivers,
      [] {
        spectro::DriverFindings& found = boardlessServices().findings();
        // The record itself stays: a move under way on it ends there.
        const std::shared_ptr<spectro::Monochromators> monochromators = found.monochromators;
        found = spectro::DriverFindings(spectro::DriveOwner::Program);
        found.monochromators = monochromators;
        monochromators->motion.reset();
        monochromators->position = spectro::MonochromatorPosition(spectro::DriveOwner::Program);
      },
      [] { return boardlessServices().findings().motion().events().connectedSignals(); });
  platform::RegisterResettable("app::boardsShared", platform::kResetDrivers,
                               [] { boardsShared().clear(); });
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
      right_(joinBoard(board, !gProgramBench).right),
      services_(std::make_shared<spectro::SpectrometerServices>(
          board, gProgramBench ? spectro::DriveOwner::Own : spectro::DriveOwner::Program)),
      boardSource_(board, *this),
      j810_([this]() -> spectro::SpectrometerServices& { return spectrometers(); },
            [this] { return installation().j810 && spectrometers().j810Connected(); }),
      peltier_(board),
      adaptor_(board),
      panelAdaptor_(*this, [] { return core::gActiveWindowMode; }) {
  const bool program = !gProgramBench;
  if (program) {
    gProgramBench = this;
    // What the drivers found before the program had its bench (the settings read) goes on.
    services_->findings() = boardlessServices().findings();
  }
  const BoardShared& shared = boardsShared()[&board];
  services_->findings().monochromators = shared.monochromators;
  services_->findings().dek = shared.dek;
}

InstrumentBench::~InstrumentBench() {
  KeepDriversUntilStill(services_);
  if (gProgramBench == this) {
    gProgramBench = nullptr;
    // Benches over the same board that stay keep where the drive stands and what the board's
    // words carry as their own: the program's go back to the drivers over no board.
    const auto shared = boardsShared().find(board_);
    if (shared != boardsShared().end() && shared->second.benches > 1) {
      shared->second.monochromators->position.leaveProgramDrive();
      shared->second.dek->leaveProgramBoard();
      shared->second.heldProgramPart = true;
    }
  }
  leaveBoard(*board_, gProgramBench != nullptr);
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
