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

// What the benches over one board share: the right to acquire, the monochromators (their mover
// and where they stand), since the drivers of every bench over the board move the same steppers,
// and the state its DEK words carry, since the board latches the last word whoever sent it. The
// board keeps it for as long as it lives, whether a bench is over it or not: a run's hold and
// claim, and a move under way, are seen by every bench built over the board later; a board built
// later, at whatever address, starts with its own.
struct BoardShared {
  explicit BoardShared(const platform::Board& board)
      : monochromators(
            std::make_shared<spectro::Monochromators>(spectro::DriveOwner::Own, board.life())),
        dek(std::make_shared<spectro::DekControlState>(spectro::DriveOwner::Own)) {}

  daq::AcquisitionRight right;
  std::shared_ptr<spectro::Monochromators> monochromators;
  std::shared_ptr<spectro::DekControlState> dek;
  int benches = 0;
  // The program's bench over the board went while others stayed: the drive and the words they
  // kept are where the program's stood.
  bool heldProgramPart = false;
};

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

// The program's drive leaves the board's record, which keeps where it stands, what its words
// carry and its speed as its own; the drivers over no board take its speed, as the program's
// storage keeps where it stood.
void leaveProgramDrive(BoardShared& shared) {
  shared.monochromators->position.leaveProgramDrive();
  shared.dek->leaveProgramBoard();
  boardlessServices().findings()->speedFactor() = shared.monochromators->speedFactor;
}

std::shared_ptr<BoardShared> boardShared(platform::Board& board) {
  return board.record<BoardShared>([&board] { return std::make_shared<BoardShared>(board); });
}

// What the board's benches share, counting one more bench. The program's bench's drive and DEK
// state are the program's, which the settings and the main window read and write; any other
// keeps its own. A program's bench over a board no bench was over takes what the program's
// storage holds and the speed of the drivers over no board (what the settings read for its drive
// before it had a bench); over a board whose benches kept a drive of their own, it takes that
// drive where it stands, and its speed when one was measured or typed there.
std::shared_ptr<BoardShared> joinBoard(platform::Board& board, bool program) {
  std::shared_ptr<BoardShared> record = boardShared(board);
  BoardShared& shared = *record;
  const bool first = shared.benches++ == 0;
  if (program) {
    spectro::MonochromatorPosition& position = shared.monochromators->position;
    if (first && !position.program) {
      position.program = true;
      shared.dek->program = true;
      shared.monochromators->speedFactor = boardlessServices().findings()->speedFactor();
    } else {
      position.becomeProgramDrive();
      shared.dek->becomeProgramBoard();
      // Steppers nobody measured step at the factor the settings gave the program's drive.
      std::int16_t& speed = shared.monochromators->speedFactor;
      if (speed == 0) speed = boardlessServices().findings()->speedFactor();
    }
  }
  return record;
}

// One bench fewer over the board. With the last, when the drive was, or held, the program's and
// the program has no bench now, where it stands and what its words carry go back to the
// program's storage, so that the drivers over no board and the program's next bench start from
// there; the program's storage keeps no reference found, which belongs to this board. The board
// keeps its drive, words and right as its own.
void leaveBoard(BoardShared& shared, bool programBenchExists) {
  if (--shared.benches > 0) return;
  spectro::MonochromatorPosition& position = shared.monochromators->position;
  if (!programBenchExists && shared.heldProgramPart) {
    position.becomeProgramDrive();
    shared.dek->becomeProgramBoard();
  }
  shared.heldProgramPart = false;
  if (position.program) {
    position.ready() = 0;
    leaveProgramDrive(shared);
  }
}

// Before every test the board-less services forget what their drivers found and their board's
// records, and the services a test installed are taken out (reported when it left them).
const bool kSpectrometersReset = [] {
  platform::RegisterResettable(
      "app::Spectrometers findings", platform::kResetDrivers,
      [] {
        const spectro::HeldFindings found = boardlessServices().findings();
        // The record itself stays: a move under way on it ends there.
        const std::shared_ptr<spectro::Monochromators> monochromators = found->monochromators;
        found->found() = spectro::DriverFound{};
        found->dek = std::make_shared<spectro::DekControlState>(spectro::DriveOwner::Program);
        found->driversGone = false;
        monochromators->motion.reset();
        monochromators->position = spectro::MonochromatorPosition(spectro::DriveOwner::Program);
        monochromators->speedFactor = 0;
        // What the panel set on their board (its high voltages) goes too.
        boardlessServices().board().forgetRecords();
      },
      [] { return boardlessServices().findings()->motion().events().connectedSignals(); });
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

daq::AcquisitionRight AcquisitionRightOf(platform::Board& board) {
  return boardShared(board)->right;
}

bool StartInstrumentOutsideRuns(platform::Board& board, const std::string& doing,
                                const std::function<void()>& start) {
  daq::AcquisitionRight right = AcquisitionRightOf(board);
  const platform::AcquisitionHold outsideRuns = platform::TakeOutsideRuns(right, doing);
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
      shared_(joinBoard(board, !gProgramBench)),
      right_(shared_->right),
      services_(std::make_unique<spectro::SpectrometerServices>(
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
    // What the drivers found before the program had its bench (the settings read) goes on, as
    // the bench's own: the drivers over no board keep theirs.
    services_->findings()->found() = boardlessServices().findings()->found();
  }
  services_->findings()->monochromators = shared_->monochromators;
  services_->findings()->dek = shared_->dek;
}

// A move under way on the bench's drivers when it goes (its window closed, the program quitting)
// ends on the board's record, which it keeps: the bench's drivers go with it.
InstrumentBench::~InstrumentBench() {
  if (gProgramBench == this) {
    gProgramBench = nullptr;
    // Benches over the same board that stay keep where the drive stands and what the board's
    // words carry as their own: the program's go back to the drivers over no board.
    if (shared_->benches > 1) {
      leaveProgramDrive(*shared_);
      shared_->heldProgramPart = true;
    }
  }
  leaveBoard(*shared_, gProgramBench != nullptr);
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
