#include "spectra/stepped_scan_run.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "core/app_state.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "graph/graph_window.h"
#include "graph/plot_slots.h"
#include "platform/board.h"
#include "spectra/scan_grid.h"
#include "spectra/stepped_point.h"
#include "spectra/zel250_scan_run.h"
#include "spectro/dek_sets.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_drive.h"

namespace spectra {

namespace {

constexpr double kSteppedSamplePeriod = 0.01;

std::size_t At(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// Half to even, as every conversion of a wavelength or a count.
std::int32_t Whole(double v) {
  return static_cast<std::int32_t>(std::nearbyint(v));
}

double StoredAt(const std::vector<double>& values, std::int32_t count, std::int32_t index) {
  if (index < 1 || index > count || At(index) >= values.size()) return 0;
  return values[At(index)];
}

}  // namespace

bool SteppedInstrumentOnBoard::wavelengthAllowed(std::int32_t nm, std::int16_t monochromator,
                                                 std::int16_t addOffset, std::int16_t zeroAllowed) {
  return spectro::CheckZel450Wavelength(nm, monochromator, addOffset, zeroAllowed);
}
bool SteppedInstrumentOnBoard::moveMonochromator(std::int16_t monochromator, float nm) {
  return spectro::MoveMonochromator(drivers_.board(), drivers_.findings(), monochromator, nm,
                                    claim_);
}
float SteppedInstrumentOnBoard::wavelength(std::int16_t monochromator) {
  return drivers_.findings().position().wavelength(monochromator);
}
spectro::MonochromatorMotion* SteppedInstrumentOnBoard::motion() {
  return &drivers_.findings().motion();
}
void SteppedInstrumentOnBoard::openShutter() {
  spectro::DriverRecord& found = drivers_.findings();
  spectro::OpenZel450Shutter(drivers_.board(), found, core::kTrue);
}
void SteppedInstrumentOnBoard::closeShutter() {
  spectro::DriverRecord& found = drivers_.findings();
  spectro::CloseZel450Shutter(drivers_.board(), found);
}
void SteppedInstrumentOnBoard::setDetectors(bool autoHv) {
  std::int16_t noRewrite = 0;
  spectro::DriverRecord& found = drivers_.findings();
  spectro::ApplyDetectorSettings(drivers_.board(), found, graph::kSpectraWindow, -1, -1,
                                 autoHv ? -1 : 0, noRewrite, 0, 0, 0);
  // Regulating sets drive the board's high voltage: it is on.
  if (autoHv) drivers_.highVoltage().on = core::kTrue;
}
void SteppedInstrumentOnBoard::setDetectorGain(std::int16_t code) {
  spectro::DriverRecord& found = drivers_.findings();
  spectro::ApplyDetectorGain(drivers_.board(), found, code);
}
bool SteppedInstrumentOnBoard::readInput(std::int16_t index, double& volts) {
  return daq::ReadInputVoltage(board_.analogInputPoint(), index, volts) >= 0;
}

SteppedScanRun::SteppedScanRun(SpectraData& data, data::PlotSet& plots, spectro::ScanSetup& setup,
                               SteppedInstrument& instrument, daq::AcquisitionRight& right,
                               QObject* parent)
    : QObject(parent),
      data_(data),
      plots_(plots),
      setup_(setup),
      instrument_(&instrument),
      right_(right),
      timer_(this) {
  timer_.setObjectName(QStringLiteral("Timerscan"));
  connect(&timer_, &platform::ClockTimer::timeout, this, &SteppedScanRun::tick);
  claimMonochromators();
}

void SteppedScanRun::claimMonochromators() {
  claim_.reset();
  // The instrument moves under this claim only once the run starts.
  claim_.emplace(instrument_->motion(), hold_);
}

bool SteppedScanRun::setState(SteppedScanState s) {
  if (state_ == s) return true;
  state_ = s;
  return life_.call(
      [&](const platform::RunLife<SteppedScanRun>::Emit& e) { emit stateChanged(s, e); });
}

void SteppedScanRun::next(SteppedScanState s, int ms) {
  if (!setState(s)) return;
  timer_.start(ms);
}

std::optional<bool> SteppedScanRun::move(std::int16_t monochromator, float nm) {
  const std::optional<bool> moved =
      life_.call([&] { return instrument_->moveMonochromator(monochromator, nm); });
  if (moved && !*moved) stop_ = true;
  return moved;
}

std::int32_t SteppedScanRun::activePoints() const {
  const int k = plots_.ActiveSlot;
  return graph::IsSlotNumber(k) ? plots_.Slot[At(k)].PointCount : 0;
}

// ----- Start -------------------------------------------------------------------------------------

bool SteppedScanRun::start(const SteppedScanRequest& request, platform::AnalogInput& board) {
  if (active()) return false;
  // One acquisition at a time: another holds the right, and this one closes at once, having
  // touched nothing.
  if (!hold_.take(right_)) {
    if (life_.call(
            [&](const platform::RunLife<SteppedScanRun>::Emit& e) { emit closing(false, e); }))
      (void)life_.call([&](const platform::RunLife<SteppedScanRun>::Emit& e) { emit ended(e); });
    return false;
  }
  // Another run may have been made over the same instrument since: this one moves under its own
  // claim.
  instrument_->moveUnder(&*claim_);
  life_.next();
  board_ = &board;
  request_ = request;
  stop_ = false;
  refused_ = false;
  data_.RunRefused = 0;
  data_.TriggerWanted = request.trigger ? core::kTrue : std::int16_t{0};
  data_.BaseLineRun = request.baseLineRun ? core::kTrue : std::int16_t{0};
  if (!setState(SteppedScanState::SettingUp) || !check()) return false;

  const std::int16_t s = scanned();
  data_.FixedIndex = 1;
  data_.TotalScans = std::max<std::int16_t>(setup_.ScanRepeat[At(s)], 1);
  data_.ScanCounter = 1;
  const int k = plots_.ActiveSlot;
  data_.ResetActivePlot = plots_.PlotCount > 0 && graph::IsSlotNumber(k) &&
                                  plots_.Slot[At(k)].Header.XStep != spectro::gWavelengthStep
                              ? core::kTrue
                              : core::kFalse;
  // Modes 3 to 5 regulate the high voltage during the scan.
  const bool hvModes = setup_.Mode >= 3 && setup_.Mode <= 5;
  if (!life_.call([&] { instrument_->setDetectors(hvModes); })) return false;
  if (!life_.call([] { spectro::UpdateSpectrometerPanel(); }) ||
      !life_.call([&] { instrument_->setDetectorGain(7); }))
    return false;
  data_.TracesPerPoint = setup_.RecordHV != 0 ? 2 : 1;
  if (!life_.call([&](const platform::RunLife<SteppedScanRun>::Emit& e) { emit planReady(e); }))
    return false;
  if (refused_) {
    data_.RunRefused = core::kTrue;
    finish(true);
    return false;
  }
  // A stop asked while the plots were opened does not count: the run starts from here.
  stop_ = false;
  data_.SaturationSeen = 0;
  timer_.setInterval(100);
  if (!setState(SteppedScanState::MovingFixed)) return false;
  timer_.start();
  return true;
}

bool SteppedScanRun::check() {
  const std::int16_t s = scanned();
  const std::int16_t f = fixed();
  // The refusal's signal and the range message let events run: a run gone in them is not
  // touched again.
  const auto refuse = [this](SteppedScanRefusal why, bool runRefused, bool report) {
    if (!life_.call(
            [&](const platform::RunLife<SteppedScanRun>::Emit& e) { emit refused(why, e); }))
      return false;
    if (runRefused) data_.RunRefused = core::kTrue;
    finish(report);
    return false;
  };
  const auto allowed = [this](std::int32_t nm, std::int16_t monochromator, std::int16_t addOffset,
                              std::int16_t zero) {
    return life_.call(
        [&] { return instrument_->wavelengthAllowed(nm, monochromator, addOffset, zero); });
  };
  for (const auto& [nm, monochromator, zero] :
       {std::tuple{Whole(setup_.UpperEnd[At(s)]), s, std::int16_t{0}},
        std::tuple{Whole(setup_.LowerEnd[At(s)]), s, std::int16_t{0}},
        std::tuple{Whole(setup_.FixedWavelength[At(f)]), f, std::int16_t{1}}}) {
    const std::optional<bool> ok = allowed(nm, monochromator, 0, zero);
    if (!ok) return false;
    if (!*ok) return refuse(SteppedScanRefusal::WavelengthOutOfRange, true, true);
  }
  if (setup_.Mode == 0 && setup_.FixedWavelengthStep[At(f)] != 0 &&
      setup_.FixedWavelengthNb[At(f)] > 1) {
    data_.LastFixedWavelength = static_cast<float>(setup_.FixedWavelengthNb[At(f)] - 1) *
                                    setup_.FixedWavelengthStep[At(f)] +
                                setup_.FixedWavelength[At(f)];
    const std::optional<bool> ok = allowed(Whole(data_.LastFixedWavelength), f, 1, 0);
    if (!ok) return false;
    if (!*ok) return refuse(SteppedScanRefusal::WavelengthOutOfRange, true, true);
  }
  const std::int16_t repeats = std::max<std::int16_t>(setup_.ScanRepeat[At(s)], 1);
  if (request_.displayAll && setup_.RecordHV != 0) {
    return refuse(SteppedScanRefusal::HvWithDisplayAll, false, false);
  }
  if (request_.displayAll && data::kMaxSlots - plots_.PlotCount < repeats) {
    return refuse(SteppedScanRefusal::TooManyRepeats, true, false);
  }
  std::int32_t n = Whole(setup_.UpperEnd[At(s)] - setup_.LowerEnd[At(s)] + 1);
  if (spectro::gWavelengthStep == 0.5f) n = 2 * n - 1;
  {
    std::int16_t start = 0, step = 0;
    if (LocateScanInSpectrum(data_.BaseLineHeader, setup_.LowerEnd[At(s)], n,
                             spectro::gWavelengthStep, start, step, setup_.Reverse)) {
      data_.BaseLineStart = start;
      data_.BaseLineStep = step;
    } else if (setup_.Mode == 1 || setup_.Mode == 2) {
      return refuse(SteppedScanRefusal::BadBaseLine, true, true);
    }
  }
  data_.StartWavelength = setup_.LowerEnd[At(s)] + spectro::gCalibrationOffset[At(s)];
  if (request_.subtractBlank) {
    std::int16_t start = 0, step = 0;
    if (!LocateScanInSpectrum(data_.BlankHeader, setup_.LowerEnd[At(s)], n,
                              spectro::gWavelengthStep, start, step, setup_.Reverse)) {
      return refuse(SteppedScanRefusal::BadBlank, true, false);
    }
    data_.BlankStart = start;
    data_.BlankStep = step;
  }
  data_.FixedWavelengthNow = setup_.FixedWavelength[At(f)];
  data_.FixedCount = 1;
  if (setup_.Mode == 0) {
    data_.FixedCount = std::max<std::int16_t>(setup_.FixedWavelengthNb[At(f)], 1);
    if ((request_.displayAll || data_.FixedCount > 1) &&
        data::kMaxSlots - plots_.PlotCount < std::int32_t{repeats} * data_.FixedCount) {
      return refuse(SteppedScanRefusal::TooManyForTheSeries, true, true);
    }
    // A series of fixed wavelengths always runs in Display All.
    if (data_.FixedCount > 1) request_.displayAll = true;
  }
  return true;
}

// ----- Steps -------------------------------------------------------------------------------------

void SteppedScanRun::tick() {
  timer_.stop();
  switch (state_) {
    case SteppedScanState::MovingFixed: {
      // Stopped since the last step: nothing more of the scan's start goes.
      if (stop_) return finish(true);
      const std::optional<bool> moved = move(fixed(), data_.FixedWavelengthNow);
      if (!moved) return;
      // The move failed (it has said why), or a Stop came during it.
      if (!*moved || stop_) return finish(true);
      data_.ScanCounter = 1;
      if (!setState(SteppedScanState::StartingScan)) return;
      timer_.start();
      return;
    }
    case SteppedScanState::StartingScan:
      return startScan();
    case SteppedScanState::Settling:
      return showScan();
    case SteppedScanState::StartingPoints:
      return startPoints();
    case SteppedScanState::AcquiringPoints:
      return armBoard();
    case SteppedScanState::EndingScan:
      return endScan();
    default:
      return;  // a late tick after the end; the trigger wait has no tick
  }
}

void SteppedScanRun::startScan() {
  // A scan's start (the move to its first wavelength, the shutter) goes no further after a Stop:
  // the run ends there, as at the points.
  if (stop_) return finish(true);
  const std::int16_t s = scanned();
  if (!life_.call([&](const platform::RunLife<SteppedScanRun>::Emit& e) {
        emit scanStarting(data_.ScanCounter, data_.TotalScans, e);
      }))
    return;
  data_.ChannelList[1] =
      plots_.SlotOrder[At(std::clamp<int>(plots_.ActiveSlot, 0, data::kMaxSlots))];
  const std::optional<bool> moved =
      move(s, setup_.Reverse != 0 ? setup_.UpperEnd[At(s)] : setup_.LowerEnd[At(s)]);
  if (!moved) return;
  if (!*moved || stop_) return finish(true);
  if (request_.subtractBlank) data_.BlankIndex = data_.BlankStart;
  if (setup_.Mode == 1 || setup_.Mode == 2) data_.BaseLineIndex = data_.BaseLineStart;
  if (!life_.call([&] { instrument_->openShutter(); })) return;
  if (!active()) return;  // ended while the shutter opened
  // Stopped while the shutter opened: it closes at once, nothing settles.
  if (stop_) return finish(true);
  next(SteppedScanState::Settling, 1000);
}

void SteppedScanRun::showScan() {
  if (!life_.call([&](const platform::RunLife<SteppedScanRun>::Emit& e) {
        emit scanReady(activePoints(), e);
      }))
    return;
  // After a Stop no trigger is awaited: the next step ends the run.
  if (data_.TriggerWanted != 0 && !stop_) return armTrigger();
  next(SteppedScanState::StartingPoints, 100);
}

void SteppedScanRun::armTrigger() {
  ArmScanTrigger(*board_, data_, request_.installed);
  (void)setState(SteppedScanState::WaitingForTrigger);
}

void SteppedScanRun::startPoints() {
  if (stop_) return finish(true);
  data_.PointIndex = static_cast<std::int16_t>(setup_.Reverse != 0 ? activePoints() : 1);
  next(SteppedScanState::AcquiringPoints, 100);
}

void SteppedScanRun::armBoard() {
  const std::int16_t s = scanned();
  const bool hvModes = setup_.Mode >= 3 && setup_.Mode <= 5;
  if (hvModes && !life_.call([&] { instrument_->setDetectors(true); })) return;
  for (int i = 0; i < 10; ++i) {
    double volts = 0;
    if (instrument_->readInput(data_.SignalInput, volts)) data_.ChannelMeans[0] = volts;
  }
  // Signal, reference (or the signal again), and the DEK-450 HV monitor on input 4.
  std::int16_t second = static_cast<std::int16_t>(data_.SignalInput + 1);
  if (hvModes) second = 2;
  if (setup_.Reference != 0) second = 6;
  data_.ChannelList = {0, static_cast<std::int16_t>(data_.SignalInput + 1), second, 5, 0};
  data_.ChannelCount = 3;
  data_.SamplePeriod = kSteppedSamplePeriod;
  const std::size_t d = At(std::clamp<std::int16_t>(setup_.AcquisitionDuration[At(s)], 0,
                                                    spectro::kAcquisitionDurationCount - 1));
  data_.ExpectedSamples =
      std::max<std::int32_t>(Whole(spectro::gAcquisitionDurations[d] / kSteppedSamplePeriod), 1);
  platform::AnalogInput& ai = *board_;
  daq::ConfigureAnalogInput(request_.installed, ai, data_.ChannelList, data_.ChannelCount,
                            kSteppedSamplePeriod, 0);
  ai.setScansPerEvent(data_.ExpectedSamples);
  ai.setBufferSize(2 * data_.ExpectedSamples);
  ai.setStopCondition(platform::kStopAfterOneEvent);
  ai.configure();
  ai.start();
}

bool SteppedScanRun::onData(const daq::AcquiredBlock& block) {
  if (state_ == SteppedScanState::WaitingForTrigger) {
    // The trigger: only the wait ends.
    board_->stop();
    next(SteppedScanState::StartingPoints, 100);
    return true;
  }
  if (state_ != SteppedScanState::AcquiringPoints) return false;
  storePoint(block);
  return true;
}

void SteppedScanRun::storePoint(const daq::AcquiredBlock& block) {
  const bool reverse = setup_.Reverse != 0;
  const int k = plots_.ActiveSlot;
  bool saturated = false;
  ChannelMeansOf(block, data_.ExpectedSamples, data_.ChannelCount, setup_.Reference != 0,
                 data_.ChannelMeans, saturated);
  if (saturated) data_.SaturationSeen = core::kTrue;

  if (graph::IsSlotNumber(k) && data_.PointIndex >= 1 &&
      data_.PointIndex <= plots_.Slot[At(k)].PointCount) {
    double shown = 0;
    const bool dividing = setup_.Mode == 1 || setup_.Mode == 2;
    for (int j = 1; j <= data_.TracesPerPoint && j <= 2; ++j) {
      double value;
      int target = k;
      if (j == 1) {
        const double base =
            dividing ? StoredAt(data_.BaseLineY, data_.BaseLineCount, data_.BaseLineIndex) : 1.0;
        const double blank = StoredAt(data_.BlankY, data_.BlankCount, data_.BlankIndex);
        value = SteppedSpectrumValue(data_.ChannelMeans, setup_.Mode, setup_.Reference, base,
                                     request_.subtractBlank, blank, data_.BadValues);
      } else {
        value = SteppedHighVoltage(data_.ChannelMeans);
        target = k + 1;
        if (!graph::IsSlotNumber(target)) break;
      }
      data::DataSet& slot = plots_.Slot[At(target)];
      if (At(data_.PointIndex) >= slot.Y.size()) continue;
      double& y = slot.Y[At(data_.PointIndex)];
      y = AverageIntoPoint(value, y, request_.average, data_.ScanCounter);
      shown = y;
    }
    // The scanning monochromator to the next wavelength.
    const std::int32_t count = plots_.Slot[At(k)].PointCount;
    const bool remain = (!reverse && data_.PointIndex < count) || (reverse && data_.PointIndex > 1);
    int moved = -1;
    if (remain && !stop_) {
      const std::int16_t s = scanned();
      const float step = reverse ? -spectro::gWavelengthStep : spectro::gWavelengthStep;
      const std::optional<bool> done = move(s, instrument_->wavelength(s) + step);
      if (!done) return;
      if (*done) moved = s;
    }
    if (!life_.call([&](const platform::RunLife<SteppedScanRun>::Emit& e) {
          emit pointStored(data_.PointIndex, shown, moved, e);
        }))
      return;
  }
  const std::int16_t dir = reverse ? -1 : 1;
  data_.PointIndex = static_cast<std::int16_t>(data_.PointIndex + dir);
  if (request_.subtractBlank) {
    data_.BlankIndex = static_cast<std::int16_t>(data_.BlankIndex + dir * data_.BlankStep);
  }
  if (setup_.Mode == 1 || setup_.Mode == 2) {
    data_.BaseLineIndex = static_cast<std::int16_t>(data_.BaseLineIndex + dir * data_.BaseLineStep);
  }
  if (!life_.call([&](const platform::RunLife<SteppedScanRun>::Emit& e) { emit pointTaken(e); }))
    return;

  if (data_.PointIndex > activePoints() || data_.PointIndex < 1 || stop_) {
    board_->stop();
    next(SteppedScanState::EndingScan, 50);
  } else {
    board_->start();
  }
}

void SteppedScanRun::endScan() {
  const std::int16_t s = scanned();
  const std::int16_t f = fixed();
  const int k = plots_.ActiveSlot;
  if (!life_.call([&](const platform::RunLife<SteppedScanRun>::Emit& e) { emit scanEnded(e); }))
    return;
  data_.ScanCounter = static_cast<std::int16_t>(data_.ScanCounter + 1);
  const std::int16_t repeats = std::max<std::int16_t>(setup_.ScanRepeat[At(s)], 1);
  if (!stop_ && request_.displayAll && data_.ScanCounter <= repeats &&
      !life_.call([&](const platform::RunLife<SteppedScanRun>::Emit& e) { emit plotWanted(e); }))
    return;
  if (!stop_ && data_.ScanCounter <= repeats) return next(SteppedScanState::StartingScan, 50);

  data_.FixedIndex = static_cast<std::int16_t>(data_.FixedIndex + 1);
  data_.FixedWavelengthNow += setup_.FixedWavelengthStep[At(f)];
  if (!stop_ && request_.displayAll && data_.FixedIndex <= data_.FixedCount &&
      !life_.call([&](const platform::RunLife<SteppedScanRun>::Emit& e) { emit plotWanted(e); }))
    return;
  if (!stop_ && data_.FixedIndex <= data_.FixedCount) {
    return next(SteppedScanState::MovingFixed, 50);
  }
  bool filled = false;
  if (graph::IsSlotNumber(k) && stop_ && !request_.average) {
    data::DataSet& slot = plots_.Slot[At(k)];
    FillNotAcquired(slot.Y, slot.PointCount, data_.PointIndex, setup_.Reverse != 0);
    filled = true;
  }
  if (!life_.call(
          [&](const platform::RunLife<SteppedScanRun>::Emit& e) { emit lastScanEnded(filled, e); }))
    return;
  finish(true);
}

// ----- Stop and end ------------------------------------------------------------------------------

SteppedScanRun::~SteppedScanRun() {
  // A run that goes stops what it started: no further step, the board stopped, armed on its
  // trigger or acquiring a point, and the shutter it opens for each scan closed (the light
  // would bleach the sample until the next run); its hold then gives the right back and its
  // claim the monochromators. Nothing of the run is told any more.
  blockSignals(true);
  timer_.stop();
  if (claim_) instrument_->leave(&*claim_);
  if (!active()) return;
  if (board_) board_->stop();
  if (spectro::gZel450ShutterMode == 1) instrument_->closeShutter();
}

void SteppedScanRun::stop() {
  if (!active()) return;
  stop_ = true;
  // A trigger wait has no step pending: it ends here, and the next step ends the run.
  if (state_ == SteppedScanState::WaitingForTrigger) {
    board_->stop();
    next(SteppedScanState::StartingPoints, 0);
  }
}

void SteppedScanRun::boardFailed() {
  if (!active()) return;
  stop();
  // The failed board sends no more point: the scan ends with the points it has.
  if (state_ == SteppedScanState::AcquiringPoints) {
    board_->stop();
    next(SteppedScanState::EndingScan, 50);
  }
}

void SteppedScanRun::finish(bool report) {
  timer_.stop();
  if (board_) board_->stop();
  if (report && !life_.call([&] { instrument_->setDetectors(false); })) return;
  // The shutter closes while the run still holds the right: a run started once the right is
  // free (in the closing handler's box) opens it for itself.
  if (spectro::gZel450ShutterMode == 1 && !life_.call([&] { instrument_->closeShutter(); })) return;
  hold_.release();
  if (!life_.call(
          [&](const platform::RunLife<SteppedScanRun>::Emit& e) { emit closing(report, e); }))
    return;
  // A Run taken in the handler of the idle state is the only run from here: the ended one says
  // nothing more.
  if (!setState(SteppedScanState::Idle)) return;
  life_.next();
  (void)life_.call([&](const platform::RunLife<SteppedScanRun>::Emit& e) { emit ended(e); });
}

}  // namespace spectra
