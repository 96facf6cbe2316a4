#include "scankin/scan_kinetic_run.h"
#include <QCoreApplication>
#include <algorithm>
#include <vector>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/signal_conversion.h"
#include "data/data_state.h"
#include "graph/graph_window.h"
#include "platform/beep.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_drive.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace scankin {
namespace {

// The last parameter of the run's signals, made by its life alone.
using Emit = platform::RunLife<ScanKineticRun>::Emit;

constexpr std::int16_t kReferenceTimeConstant = 7;
constexpr int kReferenceWindowMs = 100;

bool IsChannel(int c) {
  return c >= 1 && c <= spectro::kScopeMaxChannels;
}

bool UsesReference(const spectro::ScopeSettings& s) {
  return s.Mode1 == daq::kSignalTransmittance || s.Mode1 == daq::kSignalAbsorbance;
}

// What the headers' comments say of the instruments now.
ScanCommentValues CurrentCommentValues(const spectro::SpectrometerServices& drivers) {
  ScanCommentValues values;
  values.HighVoltage = drivers.highVoltage().volts[0];
  values.TemperatureValid = ucn::gUcnTemperature.Valid != 0;
  values.Temperature = ucn::gUcnTemperature.Celsius;
  values.ReferenceLevel = spectro::gChannelReferences.V0[1];
  const daq::CdCalibration& cd = daq::gCdCalibration;
  const int gain = cd.GainIndex - 1;
  if (gain >= 0 && gain < static_cast<int>(cd.CdGainLabel.size())) {
    values.CdRangeLabel = cd.CdGainLabel[static_cast<std::size_t>(gain)];
  }
  values.CdCalibration = cd.Etalonnage;
  return values;
}

}  // namespace

// ----- The installed spectrometer ---------------------------------------------------------------

bool InstalledSpectrometer::moveMonochromator(std::int16_t monochromator, float nm) {
  spectro::SpectrometerServices& drivers = instruments_.spectrometers();
  const bool scanning = instruments_.installation().scanningSpectrometer();
  const bool emission = drivers.emissionMonochromatorInUse();
  spectro::DriverRecord& found = drivers.findings();
  const bool moved = drivers.MoveMonochromator(monochromator, nm, claim_);
  if (!scanning) return true;
  const std::size_t m = monochromator == 1 ? 1 : 0;
  // A move that failed, or was refused while another stands in its wait (the record still says
  // where that one started), would record the shot at the wrong wavelength.
  return moved && (!(m == 0 || emission) || found.position().wavelengths()[m] == nm);
}

void InstalledSpectrometer::setUpDetectors(double samplePeriod) {
  if (!instruments_.installation().zel450) return;
  std::int16_t derive = core::kFalse, set1 = core::kTrue, auto1 = core::kFalse, hv1 = core::kFalse,
               set2 = core::kTrue, auto2 = core::kFalse, hv2 = core::kFalse;
  spectro::SpectrometerServices& drivers = instruments_.spectrometers();
  drivers.ApplyDetectorSettings(graph::kGlobalModeWindow, derive, set1, auto1, hv1, set2, auto2,
                                hv2);
  drivers.ApplyDetectorGain(spectro::GetFilterCode(samplePeriod));
}

bool InstalledSpectrometer::moveForReference(float nm) {
  spectro::SpectrometerServices& drivers = instruments_.spectrometers();
  return drivers.MoveMonochromator(0, nm, claim_);
}

spectro::MonochromatorMotion* InstalledSpectrometer::motion() {
  return &instruments_.spectrometers().findings().motion();
}

void InstalledSpectrometer::setReferenceGain() {
  instruments_.spectrometers().ApplyDetectorGain(kReferenceTimeConstant);
}

// ----- The run -----------------------------------------------------------------------------------

ScanKineticRun::ScanKineticRun(daq::ModeInstruments& instruments,
                               ScanKineticInstruments& spectrometer, ScanRun& run,
                               data::PlotSet& plots, QObject* parent)
    : QObject(parent),
      instruments_(instruments),
      spectrometer_(spectrometer),
      claim_(spectrometer.motion(), hold_),
      run_(run),
      plots_(plots),
      window_(this) {
  // The spectrometer moves under this claim only once the run starts or records its reference.
}

ScanKineticRun::~ScanKineticRun() {
  // A run that goes stops what it started: the board, and the shot it asked the controller for;
  // its hold then gives the right back. Nothing of the run is told any more.
  blockSignals(true);
  spectrometer_.leave(&claim_);
  if (!scanning()) return;
  boardEvents_.stop();
  if (instruments_.installation().boardPresent) board().analogInput().stop();
  if (ucn::ShotController* shots = instruments_.shotController()) shots->cancelGlobalShot();
}

void ScanKineticRun::setClock(platform::Clock* clock) {
  clock_ = clock;
  window_.setClock(clock);
}

bool ScanKineticRun::setState(State s) {
  const State previous = state_;
  state_ = s;
  return life_.call([&](const Emit& e) { emit stateChanged(s, previous, e); });
}

// ----- Run ---------------------------------------------------------------------------------------

ScanKineticRun::StartResult ScanKineticRun::start(const StartRequest& request) {
  // One acquisition at a time: the right is taken before the monochromators' moves let events
  // run.
  if (active()) return StartResult::Busy;
  if (!hold_.take(instruments_.acquisitionRight())) return StartResult::Busy;
  // Another run may have been made over the same spectrometer since: this one moves under its
  // own claim.
  spectrometer_.moveUnder(&claim_);
  life_.next();
  const ucn::ShotController* shots = instruments_.shotController();
  ControllerReadiness controller;
  if (shots) controller = {shots->shotReady(), shots->shotModeOn(), shots->shotsLeft()};
  if (auto refusal = RunRefusal(request.Scan, request.Setup, controller, request.ReferenceAvailable,
                                request.Reference)) {
    hold_.release();
    (void)life_.call([&](const Emit& e) { emit message(*refusal, MessageKind::Refusal, e); });
    return StartResult::Refused;
  }
  // Asked once nothing refuses the run: a Yes is then honoured.
  if (confirmDiscardUnsaved) {
    const std::optional<bool> discard = life_.call([&] { return confirmDiscardUnsaved(); });
    if (!discard) return StartResult::Refused;
    if (!*discard) {
      hold_.release();
      return StartResult::Refused;
    }
  }
  setup_ = request.Setup;
  reference_ = UsesReference(setup_) ? request.Reference : ReferenceSpectrum{};
  // The window's handler leaves the board to the run; the run may go in it.
  if (!life_.call([&](const Emit& e) { emit starting(e); })) return StartResult::Refused;

  PrepareScanRun(run_, setup_, request.Scan, plots_);
  platform::AnalogInput& ai = board().analogInput();
  ai.stop();
  if (!ArmScanBoard(run_, ai, instruments_.installation())) {
    hold_.release();
    return StartResult::BoardRefused;
  }

  run_.Kin.LogError = 0;
  spectrometer_.setUpDetectors(run_.Kin.SamplePeriod);

  const ScanCommentValues values = CurrentCommentValues(instruments_.spectrometers());
  for (int i = 1; i <= plots_.PlotCount; ++i) {
    const int c = plots_.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsChannel(c)) continue;
    data::DataSetHeader& h = plots_.Slot[static_cast<std::size_t>(c)].Header;
    h.Comment = ScanHeaderComment(setup_, h, values);
  }
  copyShotTexts();
  const int first = plots_.PlotCount > 0 ? plots_.SlotOrder[1] : 0;
  if (IsChannel(first)) run_.ScanData.Header = plots_.Slot[static_cast<std::size_t>(first)].Header;

  // The board's events and the poll's next shot come to the run from now on.
  boardEvents_.listen(
      board(), [this](const platform::VoltBlock& block) { acquireddata(block); },
      [this](const std::string& text) { boardEvent(text); });
  shotDue_ = connect(instruments_.shotController(), &ucn::ShotController::globalShotDue, this,
                     &ScanKineticRun::shotDue);
  // Its handler, as the moves, lets events run: the run may be deleted there, or stopped and
  // started anew.
  if (!setState(State::WaitingForShot)) return StartResult::Started;
  const std::optional<bool> fixed = life_.call([&] {
    return spectrometer_.moveMonochromator(request.Scan.FixedMono, request.Scan.FixedWave);
  });
  if (!fixed) return StartResult::Started;
  if (!*fixed) {
    (void)finish(End::MonochromatorFailed);
    return StartResult::Started;
  }
  if (!shotDue()) return StartResult::Started;
  if (scanning()) startBoard();
  return StartResult::Started;
}

void ScanKineticRun::startBoard() {
  const char* context = nullptr;
  const platform::BoardStatus status = daq::ConfigureAndStartInput(board().analogInput(), context);
  if (status == platform::kBoardOk) return;
  const std::string text =
      daq::RunBoardFailureMessage(status, context, board().deviceTools().errorText(status));
  // The message first; the window may have closed and deleted the run meanwhile, or Stop then
  // Run begun another, which this refusal does not end.
  if (told(text, MessageKind::BoardError)) (void)finish(End::BoardError);
}

bool ScanKineticRun::told(const std::string& text, MessageKind kind) {
  return life_.call([&](const Emit& e) { emit message(text, kind, e); });
}

bool ScanKineticRun::shotDue() {
  if (!scanning()) return true;
  const std::optional<bool> moved = life_.call(
      [&] { return spectrometer_.moveMonochromator(run_.Scan.ScanMono, run_.CurrentWavelength); });
  if (!moved) return false;
  if (!*moved) return finish(End::MonochromatorFailed);
  if (!life_.call([&](const Emit& e) {
        emit progress(run_.CurrentWavelength, run_.AverageIndex, run_.ShotNumber, e);
      }))
    return false;
  // V0 of this wavelength; Run made sure that the reference has it.
  if (UsesReference(setup_)) {
    if (auto v0 = ReferenceLevelAt(reference_, run_.CurrentWavelength)) {
      spectro::gChannelReferences.V0[1] = *v0;
    }
  }
  if (ucn::ShotController* shots = instruments_.shotController())
    return life_.call([shots] { shots->requestShot(); });
  return true;
}

void ScanKineticRun::acquireddata(const platform::VoltBlock& block) {
  if (!scanning()) return;
  // Each handler below may stop the run (and run it again) or delete it: the block goes no
  // further once this turn is over.
  if (!life_.call([&](const Emit& e) { emit dataEvent(e); })) return;
  if (state_ == State::WaitingForShot && !setState(State::AcquiringShot)) return;
  const ScanBlockOutcome out =
      ProcessScanBlock(run_, block, plots_, logY_ ? core::kTrue : core::kFalse,
                       instruments_.installation(), instruments_.spectrometers());
  if (out.Redraw && !life_.call([&](const Emit& e) { emit pointsReady(out.DrawEnd, e); })) return;
  if (out.Saturated || out.DivisionError || out.LogAxisError) platform::Beep();
  if (out.LogAxisError) {
    (void)finish(End::LogAxisError);
    return;
  }
  if (!out.ShotComplete) return;

  board().analogInput().stop();
  copyShotTexts();
  const ShotEndOutcome end = EndScanShot(run_, plots_);
  if (end.WavelengthDone && data::gSavePlus.AutoSaveTraces) {
    data::gSavePlus.ConfirmOverwrite = core::kFalse;
    const bool stayed = life_.call([&](const Emit& e) { emit autoSaveDue(e); });
    data::gSavePlus.ConfirmOverwrite = core::kTrue;
    // Stopped during the autosave, and perhaps run again: the shot's end goes no further.
    if (!stayed) return;
  }
  if (end.ScanComplete) {
    (void)finish(End::Completed);
    return;
  }
  // The next shot is a turn of its own: whatever of an earlier shot still waits goes no
  // further once it has begun.
  life_.next();
  if (!life_.call([&](const Emit& e) { emit shotComplete(e); })) return;
  if (!setState(State::WaitingForShot)) return;
  // A controller not yet ready gets the shot from its poll.
  ucn::ShotController* shots = instruments_.shotController();
  if (shots && shots->shotReady()) {
    if (!shotDue()) return;
  } else if (shots) {
    shots->requestGlobalShot();
  }
  if (scanning()) startBoard();
}

void ScanKineticRun::stop() {
  (void)finish(End::Stopped);
}

void ScanKineticRun::boardError() {
  (void)finish(End::BoardError);
}

void ScanKineticRun::boardEvent(const std::string& text) {
  // The message first; the window may have ended the run meanwhile, or begun another.
  if (told(text, MessageKind::BoardEvent)) boardError();
}

bool ScanKineticRun::finish(End how) {
  if (!scanning()) return true;
  life_.next();
  // No block may reach the run once it is at rest.
  if (instruments_.installation().boardPresent) board().analogInput().stop();
  platform::Beep();
  if (ucn::ShotController* shots = instruments_.shotController()) shots->cancelGlobalShot();
  copyShotTexts();
  hold_.release();
  boardEvents_.stop();
  disconnect(shotDue_);
  if (!setState(State::Idle)) return false;
  return life_.call([&](const Emit& e) { emit ended(how, e); });
}

void ScanKineticRun::copyShotTexts() {
  if (!instruments_.installation().stoppedFlow) return;
  for (int i = 1; i <= std::clamp<int>(plots_.PlotCount, 0, spectro::kScopeMaxChannels); ++i) {
    const int k = plots_.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsChannel(k)) continue;
    data::DataSetHeader& h = plots_.Slot[static_cast<std::size_t>(k)].Header;
    h.SfTitle = ucn::gShotMixerText;
    h.SfSequence = ucn::gShotProgramText;
    h.SfConfig = ucn::gShotOptionsText;
  }
}

// ----- Reference spectrum ------------------------------------------------------------------------

bool ScanKineticRun::recordReference(ReferenceSpectrum& ref, std::int16_t begin, std::int16_t end,
                                     std::int16_t signalInput, std::optional<float> emissionWave,
                                     std::string* why) {
  if (active()) return false;
  // The sweep holds the board and the monochromators as a scan does.
  if (!hold_.take(instruments_.acquisitionRight())) return false;
  spectrometer_.moveUnder(&claim_);
  // Stop and Run leave a recording alone: only the run's going ends this turn.
  if (!setState(State::RecordingReference)) return false;
  const std::optional<bool> recorded =
      sweepReference(ref, begin, end, signalInput, emissionWave, why);
  if (!recorded) return false;
  hold_.release();
  // The recording's last word: whatever its handler does, the reference is recorded.
  (void)setState(State::Idle);
  return *recorded;
}

std::optional<bool> ScanKineticRun::sweepReference(ReferenceSpectrum& ref, std::int16_t begin,
                                                   std::int16_t end, std::int16_t signalInput,
                                                   std::optional<float> emissionWave,
                                                   std::string* why) {
  // Every port that lets events run goes through the run's life and says so in gone: the ports
  // after it end the sweep without touching the run.
  bool gone = false;
  const std::optional<bool> emissionMoved =
      emissionWave ? life_.call([&] { return spectrometer_.moveMonochromator(1, *emissionWave); })
                   : std::optional<bool>(true);
  if (!emissionMoved) return std::nullopt;
  if (!*emissionMoved) {
    if (why) *why = "the emission monochromator did not reach its wavelength";
    return false;
  }
  ReferenceRecordingPorts ports;
  ports.stopRequested = [&gone] { return gone; };
  ports.moveMonochromator = [this, &gone](float nm) {
    if (gone) return false;
    const std::optional<bool> moved =
        life_.call([&] { return spectrometer_.moveForReference(nm); });
    gone = !moved;
    return moved.value_or(false);
  };
  ports.showWavelength = [this, &gone](std::int16_t nm) {
    if (!gone) gone = !life_.call([&](const Emit& e) { emit referenceWavelength(nm, e); });
  };
  ports.applyDetectorGain = [this, &gone] {
    if (!gone) spectrometer_.setReferenceGain();
  };
  bool windowElapsed = false;
  const QMetaObject::Connection elapsed = connect(&window_, &platform::ClockTimer::timeout, this,
                                                  [&windowElapsed] { windowElapsed = true; });
  ports.startWindow = [this, &windowElapsed, &gone] {
    windowElapsed = false;
    if (!gone) window_.start(kReferenceWindowMs);
  };
  ports.windowElapsed = [&windowElapsed] { return windowElapsed; };
  platform::Clock& clock = clock_ ? *clock_ : platform::SteadyClock();
  ports.nowMs = [&clock] { return clock.nowMs(); };
  ports.windowMs = kReferenceWindowMs;
  ports.processEvents = [this, &gone] {
    if (!gone) gone = !life_.call([] { QCoreApplication::processEvents(); });
  };
  ports.readSignal = [this, signalInput, &gone](double& v) {
    if (gone) return false;
    std::vector<double> values;
    if (board().analogInputPoint().read(values) < 0) return false;
    if (signalInput < 0 || static_cast<std::size_t>(signalInput) >= values.size()) return false;
    v = values[static_cast<std::size_t>(signalInput)];
    return true;
  };
  ports.pointRecorded = [this, &gone](const ReferenceSpectrum& partial, std::int32_t k) {
    if (!gone) gone = !life_.call([&](const Emit& e) { emit referencePoint(partial, k, e); });
  };
  const bool recorded = RecordReferenceSpectrum(ref, begin, end, ports, why);
  if (gone) return std::nullopt;
  window_.stop();
  disconnect(elapsed);
  return recorded;
}

}  // namespace scankin
