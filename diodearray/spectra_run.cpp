#include "diodearray/spectra_run.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <utility>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "core/wait_cursor.h"
#include "data/data_state.h"
#include "diodearray/diode_array_link.h"
#include "diodearray/diodearray_state.h"
#include "diodearray/orvex_driver.h"
#include "diodearray/spectra_saving.h"
#include "graph/window_events.h"
#include "platform/msgbox.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace diodearray {
namespace {

constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;

void showStatus(const std::string& text) {
  emit graph::WindowSignals().statusMessageShown(text);
}

void hideStatus() {
  emit graph::WindowSignals().statusMessageHidden();
}

// Pixels of the run's window, kept inside what one request can carry.
std::int32_t pixelsRead() {
  return std::clamp<std::int32_t>(gDad.SpecPara.PixelCount, 0, ORVEX_MAX_VALUES);
}

std::int64_t accumulationMs(std::int16_t average) {
  return static_cast<std::int64_t>(std::ceil(double(average) * gDad.SpecPara.IntegrationMs));
}

void fillReferenceHeader(data::DataSetHeader& h, std::int32_t n, const std::string& xUnit,
                         const std::string& yUnit) {
  h.XUnit = xUnit;
  h.Comment = yUnit + " - " + xUnit;
  h.Decimation = 0;
  h.FirstX = PixelWavelength(0);
  h.LastX = PixelWavelength(n - 1);
  h.PointCount = n;
  h.FileKind = 0;
  h.FromMultiY = 0;
  h.XAscending = kTrue;
}

}  // namespace

std::string GetDADUnitY(std::int16_t code) {
  switch (code) {
    case 0:
      return "Counts";
    case 1:
      return "T(%)";
    case 2:
      return "UA";
    default:
      return {};
  }
}

double ConvertPixelValue(double raw, const DiodeArraySpectra& s, std::int32_t pixel,
                         std::int16_t mode) {
  double v = raw;
  if (s.DarkSpectrum.Present == kTrue) v -= s.DarkSpectrum.countsAt(pixel);
  std::int16_t err = 0;
  switch (mode) {
    case 1:
      return std::clamp(core::SafeDivide(100.0 * v, s.ReferenceSpectrum.countsAt(pixel), err),
                        -500.0, 500.0);
    case 2:
      return std::clamp(core::SafeLog10Ratio(s.ReferenceSpectrum.countsAt(pixel), v, err), -5.0,
                        5.0);
    default:
      return v;
  }
}

void SpectrumConverter::prepare(const DiodeArraySpectra& s, std::int32_t firstPixel,
                                std::int32_t count, std::int16_t mode) {
  mode_ = mode;
  dark_ = s.DarkSpectrum.Present == kTrue;
  const auto n = static_cast<std::size_t>(std::max(count, 0));
  darkCounts_.resize(n);
  reference_.resize(n);
  logReference_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto pixel = firstPixel + static_cast<std::int32_t>(i);
    darkCounts_[i] = s.DarkSpectrum.countsAt(pixel);
    reference_[i] = s.ReferenceSpectrum.countsAt(pixel);
    logReference_[i] = std::log(std::fabs(reference_[i]));
  }
}

void SpectrumConverter::convert(const float* raw, double* out) const {
  const std::size_t n = reference_.size();
  const double ln10 = std::log(10.0);
  for (std::size_t i = 0; i < n; ++i) {
    double v = raw[i];
    if (dark_) v -= darkCounts_[i];
    const double reference = reference_[i];
    std::int16_t err = 0;
    switch (mode_) {
      case 1:
        out[i] = std::clamp(core::SafeDivide(100.0 * v, reference, err), -500.0, 500.0);
        break;
      case 2: {
        // log10(reference / v) as SafeLog10Ratio takes it, when both have one sign and neither
        // is 0: its first logarithm is that of the reference's size, known already.
        if (std::fabs(reference) > 0 && std::fabs(v) > 0 && (v >= 0) == (reference >= 0)) {
          const double r = (logReference_[i] - std::log(std::fabs(v))) / ln10;
          if (std::isfinite(r)) {
            out[i] = std::clamp(r, -5.0, 5.0);
            break;
          }
        }
        out[i] = std::clamp(core::SafeLog10Ratio(reference, v, err), -5.0, 5.0);
        break;
      }
      default:
        out[i] = v;
    }
  }
}

std::vector<double> RunTimes(std::int32_t total, const std::array<float, 4>& measure,
                             const std::array<std::int16_t, 4>& average, float intTimeMs) {
  std::vector<double> times(static_cast<std::size_t>(std::max(total, 0)), 0.0);
  double e = 0;
  for (std::int32_t index = 0; index < total; ++index) {
    const float n = static_cast<float>(index + 1);
    std::int16_t avg = average[3];
    if (n <= measure[1])
      avg = average[1];
    else if (n <= measure[1] + measure[2])
      avg = average[2];
    e += double(avg) * intTimeMs;
    times[static_cast<std::size_t>(index)] = e / 1000.0;
  }
  return times;
}

std::int32_t DelayTicks(std::int16_t delayTenths, std::int16_t average1, float intTimeMs) {
  const double ticks =
      core::RoundHalfEven(double(delayTenths) - (double(average1) * intTimeMs + 50.0) / 100.0);
  return ticks < 1 ? 1 : static_cast<std::int32_t>(std::min(ticks, 1e9));
}

std::string RemainingTimeText(std::int32_t r) {
  if (r <= 0) return kMeasurementInProgress;
  return std::string(kMeasurementInProgress) + "  -  " + std::to_string(r / 60) + " mn " +
         std::to_string(r % 60) + " s ";
}

// --- Run ------------------------------------------------------------------------------------

namespace {

// How often a wait for the instrument polls it.
constexpr int kPollMs = 10;

}  // namespace

SpectraRun::SpectraRun(DiodeArrayInstruments& instruments, QObject* parent)
    : QObject(parent), instruments_(instruments), driver_(instruments.orvexDriver()), timer_(this) {
  timer_.setObjectName(QStringLiteral("Timersp"));
  timer_.setInterval(1000);
  connect(&timer_, &platform::ClockTimer::timeout, this, &SpectraRun::timerTick);
}

SpectraRun::~SpectraRun() {
  // A run that goes stops what it started: the recording or the monitoring ended on the
  // instrument, the shutter closed when it opens for the measurements; its hold then gives the
  // right back. Nothing of the run is told any more.
  blockSignals(true);
  timer_.stop();
  if (!runActive_ && !monitoring_) return;
  std::int32_t ignored = 0;
  poll(1, ignored);
  if (gDad.ShutterMode == 1 && !(gDad.StatusWord & kLinkFailedBit))
    SetDiodeArrayShutter(driver_, 0, 0);
}

void SpectraRun::setClock(platform::Clock* clock) {
  clock_ = clock;
  timer_.setClock(clock);
  if (timerOn_) timer_.start();
}

std::int64_t SpectraRun::nowMs() {
  return (clock_ ? *clock_ : platform::SteadyClock()).nowMs();
}

bool SpectraRun::serveEvents() {
  // Without an application there is nothing to serve.
  if (!QCoreApplication::instance()) return true;
  return life_.call([] { QCoreApplication::processEvents(); });
}

bool SpectraRun::moveShutter(std::int16_t open, std::int16_t waitMs) {
  // The shutter's settling wait lets events run.
  return life_.call([&] { SetDiodeArrayShutter(driver_, open, waitMs); });
}

bool SpectraRun::setState(State s) {
  state_ = s;
  return life_.call([&](const platform::RunLife<SpectraRun>::Emit& e) { emit stateChanged(s, e); });
}

bool SpectraRun::enableAverageControls(bool enabled, bool addEnabled) {
  return life_.call([&](const platform::RunLife<SpectraRun>::Emit& e) {
    emit averageControlsEnabled(enabled, addEnabled, e);
  });
}

void SpectraRun::setTimer(int intervalMs, bool enabled) {
  timerOn_ = enabled;
  timer_.setInterval(intervalMs);
  if (enabled) {
    timer_.start();
  } else {
    timer_.stop();
  }
}

void SpectraRun::timerTick() {
  // The tick's waits and handlers let events run: the run may go in them, or its turn end (a
  // Stop of monitoring, a new start). The timer is the run's, whatever the turn.
  const platform::RunAlive here = life_.alive();
  if (monitoring_) {
    (void)life_.call([&](const platform::RunLife<SpectraRun>::Emit& e) { emit monitoringDue(e); });
  } else {
    (void)life_.call([&] { tick(); });
  }
  if (!here) return;
  // The timer keeps its period until a tick switched it off.
  if (timerOn_ && !timer_.isActive()) timer_.start();
}

bool SpectraRun::run(bool darkRecordable) {
  if (gOrvexConnected != kTrue || runActive_ || monitoring_) return false;
  // One acquisition at a time: the right is taken before the questions let events run.
  if (!hold_.take(instruments_.acquisitionRight())) return false;
  // From here the run is starting: a Stop now in its questions and handlers is kept, and the
  // run then ends stopped once it has started.
  stopNow_ = false;
  const auto refuse = [this] {
    hold_.release();
    return false;
  };
  // The questions and the handlers let events run: a run gone in one of them is not touched.
  // What refuses the run is said before any question: a Yes would lead to nothing else.
  if ((gDad.Mode == 1 || gDad.Mode == 2) && data.ReferenceSpectrum.Present != kTrue) {
    if (!life_.call([] { platform::MsgBox(kNoReferenceMessage); })) return false;
    return refuse();
  }
  if (data.DarkSpectrum.Present != kTrue && darkRecordable && gDad.Mode != 0) {
    const std::optional<platform::MsgResult> answer = life_.call([] {
      return platform::MsgBox(kNoDarkQuestion, platform::MsgButtons::YesNo, platform::MsgIcon::None,
                              "Warning");
    });
    if (!answer) return false;
    if (*answer == platform::MsgResult::No) return refuse();
  }
  if (confirmDiscardUnsaved) {
    const std::optional<bool> discard = life_.call([&] { return confirmDiscardUnsaved(7); });
    if (!discard) return false;
    if (!*discard) return refuse();
  }
  if (data.AverageShown == kTrue &&
      !life_.call([&](const platform::RunLife<SpectraRun>::Emit& e) { emit leaveAverageView(e); }))
    return false;

  data.SpectraPresent = 0;
  runActive_ = true;
  recordingOverDue_ = true;
  lastError_.clear();
  // A new turn: what an ended run still had to do after the handler this Run came from is not
  // done.
  life_.next();
  if (!life_.call([&](const platform::RunLife<SpectraRun>::Emit& e) { emit started(e); }) ||
      !enableAverageControls(false, false))
    return true;
  runStartMs_ = nowMs();
  // A triggered run waits for its trigger once the instrument is armed, below: the shutter's
  // settling wait lets events run, and a shot fired meanwhile (a click, the automatic shots)
  // would trigger nothing.
  if (gDad.TriggerPara.TriggerMode != 1) {
    if (!setState(State::Running)) return true;
    core::SetWaitCursor(true);
  }

  data::DataSetHeader& h = data.Spectra.Header;
  if (const ucn::ShotController* shots = instruments_.shotController();
      shots && shots->shotReady()) {
    h.SfTitle = ucn::gShotMixerText;
    h.SfSequence = ucn::gShotProgramText;
    h.SfConfig = ucn::gShotOptionsText;
  }
  h.Comment = "Integration time=" + core::VbSingleText(gDad.SpecPara.IntegrationMs) + " ms";

  SetDiodeArrayParams(driver_);
  if (gDad.ShutterMode == 1 && !moveShutter(1, 50)) return false;
  // Stop now while the shutter settled: nothing is started, and the run ends as at any Stop.
  if (stopNow_) {
    endStopped();
    return true;
  }
  if (gDad.NbBasetime == 1 && gDad.Delaytime != 0) {
    delayedSeries_ = true;
    waitingForDelay_ = false;
    gDad.DelayedSpectraCount = 0;
    StartSingleSpectrum(driver_, kFalse, kFalse, kTrue);
    spectrumStartMs_ = nowMs();
  } else {
    delayedSeries_ = false;
    StartDiodeArrayRecord(driver_);
  }
  if (!linkOk(1)) {
    failRun(std::string(kLinkErrorMessage) + "\n" + driver_.ErrorText(gDad.StatusWord));
    return true;
  }
  if (gDad.TriggerPara.TriggerMode == 1 && !setState(State::WaitingForTrigger)) return true;
  if (!delayedSeries_) prepareMatrix();
  if (gDad.TriggerPara.TriggerMode == 0) showStatus(kMeasurementInProgress);
  setTimer(100, true);
  return true;
}

bool SpectraRun::linkOk(std::int16_t result) const {
  return result == 1 && (gDad.StatusWord & kLinkFailedBit) == 0;
}

bool SpectraRun::poll(std::int16_t mode, std::int32_t& spectraDone) {
  std::int16_t flag = 0;
  std::int32_t done = 0;
  const std::int16_t r =
      driver_.HandleFastScan(gDad.OrvexHandle, mode, &flag, &done, &gDad.StatusWord);
  if (!linkOk(r)) return false;
  if (mode == 0) spectraDone = done;
  return true;
}

bool SpectraRun::fail(const std::string& text) {
  lastError_ = text;
  hideStatus();
  return life_.call(
      [&] { platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation); });
}

void SpectraRun::failRun(const std::string& text) {
  setTimer(100, false);
  // A recording given up (a lost link, no answer) is over too: the syringe controller may stop.
  if (std::exchange(recordingOverDue_, false) &&
      !life_.call([&](const platform::RunLife<SpectraRun>::Emit& e) { emit recordingOver(e); }))
    return;
  // A Run taken in the handlers of the end is the only run from here: the failure of the ended
  // one is not shown over it.
  if (!EndDiodeArrayAcquisition() || !enableAverageControls(true, false)) return;
  fail(text);
}

void SpectraRun::endStopped() {
  if (!EndDiodeArrayAcquisition()) return;
  setTimer(100, false);
  (void)enableAverageControls(true, false);
}

void SpectraRun::tick() {
  if (inTick_) return;
  // The tick ends here, however its turn ended, unless the run was deleted during it.
  const platform::RunBusy busy = life_.busy(inTick_);
  (void)life_.call([&] { step(); });
}

void SpectraRun::step() {
  if (monitoring_) return;  // monitoring has its own tick
  if (!runActive_) {
    setTimer(100, false);
    return;
  }
  std::int32_t spectraDone = 0;
  if (!waitingForDelay_) {
    if (!poll(0, spectraDone)) {
      failRun(std::string(kLinkErrorMessage) + "\n" + driver_.ErrorText(gDad.StatusWord));
      return;
    }
    if (state_ != State::Running && gDad.TriggerPara.TriggerMode != 0 && spectraDone != 0) {
      if (!setState(State::Running)) return;
      runStartMs_ = spectrumStartMs_ = nowMs();
      showStatus(kMeasurementInProgress);
      if (!life_.call([&](const platform::RunLife<SpectraRun>::Emit& e) { emit triggered(e); }))
        return;
      core::SetWaitCursor(true);
    }
  }
  if (delayedSeries_)
    delayedStep(spectraDone);
  else
    normalStep(spectraDone);
}

void SpectraRun::normalStep(std::int32_t spectraDone) {
  const bool running = state_ == State::Running;
  if (running && ++statusTickCount_ > 19) {
    statusTickCount_ = 1;
    const auto r = static_cast<std::int32_t>(gDad.PlannedSeconds - elapsedMs() / 1000);
    showStatus(RemainingTimeText(r));
  }
  if (!serveEvents()) return;
  const bool allTaken = gDad.TotalSpectra > 0 && spectraDone >= gDad.TotalSpectra;
  if (!allTaken && !stopNow_) {
    if (running && elapsedMs() > std::int64_t(gDad.PlannedSeconds) * 1000 + kWaitMarginMs) {
      std::int32_t ignored = 0;
      poll(1, ignored);
      failRun(kNoAnswerMessage);
    }
    return;
  }
  setTimer(100, false);
  recordingOverDue_ = false;
  if (!life_.call([&](const platform::RunLife<SpectraRun>::Emit& e) { emit recordingOver(e); }))
    return;
  std::int32_t ignored = 0;
  if (!poll(1, ignored)) {
    failRun(std::string(kLinkErrorMessage) + "\n" + driver_.ErrorText(gDad.StatusWord));
    return;
  }
  if (stopNow_) {
    endStopped();
    return;
  }
  const std::optional<bool> read = readRecording();
  if (!read) return;
  const bool complete = *read;
  data.SpectraCount = gDad.TotalSpectra;
  // A failed reading keeps what it read as the data set; with nothing read there is none.
  if ((complete || spectraRead_ > 0) && !processSpectra()) return;
  if (!complete) {
    failRun(lastError_);
    return;
  }
  rearmOrEnd();
}

void SpectraRun::rearmOrEnd() {
  if (stopNow_) {
    if (!EndDiodeArrayAcquisition()) return;
    (void)enableAverageControls(true, false);
  } else if (gDad.TriggerPara.TriggerMode != 0) {
    // The next recording of the series is a start of its own.
    life_.next();
    if (!setState(State::WaitingForTrigger)) return;
    recordingOverDue_ = true;
    core::SetWaitCursor(false);
    if (delayedSeries_) {
      gDad.DelayedSpectraCount = 0;
      StartSingleSpectrum(driver_, kFalse, kFalse, kTrue);
    } else {
      SetDiodeArrayParams(driver_);
      StartDiodeArrayRecord(driver_);
    }
    if (!linkOk(1)) {
      failRun(std::string(kLinkErrorMessage) + "\n" + driver_.ErrorText(gDad.StatusWord));
      return;
    }
    setTimer(100, true);
  } else {
    if (!EndDiodeArrayAcquisition()) return;
    if (delayedSeries_) (void)enableAverageControls(true, false);
  }
}

bool SpectraRun::readSpectrum(std::int32_t index) {
  std::fill(values_.begin(), values_.end(), 0.0f);
  std::int16_t valid = 0, word = 0;
  unsigned char extra[ORVEX_EXTRA_BLOCK];
  const std::int16_t r =
      driver_.GetRecSpec(gDad.OrvexHandle, 0, index, &gDad.RecSpecRequest, &valid, values_.data(),
                         &word, &gDad.SpectrumInfo, extra, &gDad.StatusWord);
  return linkOk(r);
}

void SpectraRun::prepareMatrix() {
  const std::size_t n = static_cast<std::size_t>(pixelsRead()) *
                        static_cast<std::size_t>(std::max(gDad.TotalSpectra, 0));
  const bool needed = data.Spectra.Values.capacity() < n;
  // One not needed, or of another size, is freed before a new one is asked for.
  if (readyMatrix_.valid() && (!needed || readySize_ != n)) readyMatrix_ = {};
  if (needed && !readyMatrix_.valid()) {
    readySize_ = n;
    try {
      readyMatrix_ = std::async(std::launch::async, [n] { return data::ReadyMatrix(n); });
    } catch (const std::system_error&) {
      // No thread to be had: the read sizes its matrix itself, as a delayed series does.
    }
  }
}

std::optional<bool> SpectraRun::readRecording() {
  DiodeArrayState& s = gDad;
  spectraRead_ = 0;
  const std::int32_t p = pixelsRead();
  const std::int32_t total = std::max(s.TotalSpectra, 0);
  s.RecSpecRequest = {0, s.SpecPara.FirstPixel, p};
  values_.assign(static_cast<std::size_t>(std::max(p, 1)), 0.0f);
  OrvexRecInfo info = s.RecInfo;
  if (!linkOk(driver_.GetRecInfo(s.OrvexHandle, 0, &info, &s.StatusWord))) {
    lastError_ = std::string(kLinkErrorMessage) + "\n" + driver_.ErrorText(s.StatusWord) +
                 "\nNo spectrum could be read.";
    return false;
  }
  s.RecInfo = info;
  data::Data3D& d = data.Spectra;
  data::Matrix ready = readyMatrix_.valid() ? readyMatrix_.get() : data::Matrix();
  d.resize(static_cast<std::size_t>(p), static_cast<std::size_t>(total), ready);
  for (std::int32_t i = 0; i < p; ++i)
    d.Wavelengths[static_cast<std::size_t>(i)] = PixelWavelength(s.SpecPara.FirstPixel + i);
  const std::vector<double> times = RunTimes(total, s.Measure, s.Average, s.SpecPara.IntegrationMs);
  const std::int32_t recorded = std::clamp(info.Recorded, 0, total);
  showStatus("Reading spectra ( " + std::to_string(info.Recorded) + " )");
  // A row of the matrix holds one pixel of every spectrum: spectra converted one by one go in
  // together, ten at a time, rather than each touching a line of memory per pixel.
  constexpr std::int32_t kTogether = 10;
  converter_.prepare(data, s.SpecPara.FirstPixel, p, s.Mode);
  pending_.resize(static_cast<std::size_t>(kTogether) * static_cast<std::size_t>(p));
  std::int32_t firstPending = 0;
  auto putPending = [&](std::int32_t end) {
    const auto held = static_cast<std::size_t>(end - firstPending);
    const std::size_t columns = d.Times.size();
    for (std::int32_t i = 0; i < p; ++i) {
      double* row = d.Values.data() + static_cast<std::size_t>(i) * columns +
                    static_cast<std::size_t>(firstPending);
      const double* column = pending_.data() + static_cast<std::size_t>(i);
      for (std::size_t k = 0; k < held; ++k) row[k] = column[k * static_cast<std::size_t>(p)];
    }
    firstPending = end;
  };
  for (std::int32_t index = 0; index < recorded; ++index) {
    if (!readSpectrum(index)) {
      putPending(index);
      lastError_ = std::string(kLinkErrorMessage) + "\n" + driver_.ErrorText(s.StatusWord) + "\n" +
                   std::to_string(index) + " of " + std::to_string(recorded) +
                   " spectra were read and are kept.";
      return false;
    }
    spectraRead_ = index + 1;
    d.Times[static_cast<std::size_t>(index)] = times[static_cast<std::size_t>(index)];
    converter_.convert(values_.data(),
                       pending_.data() + static_cast<std::size_t>(index - firstPending) *
                                             static_cast<std::size_t>(p));
    // The matrix is whole up to the last spectrum read whenever other events run.
    if (index % kTogether == 0 || index + 1 == recorded) putPending(index + 1);
    if (index % 10 == 0 && !serveEvents()) return std::nullopt;
  }
  return true;
}

bool SpectraRun::processSpectra() {
  showStatus(kProcessingData);
  data.SpectraPresent = 1;
  data.DataSaved = kFalse;
  data.DataName = "Spectrum";
  data.NothingAcquired = kFalse;
  if (!life_.call(
          [&](const platform::RunLife<SpectraRun>::Emit& e) { emit spectraProcessed(e); }) ||
      !enableAverageControls(true, true))
    return false;
  if (autoAdd_ && !life_.call([&] { (void)addToAverage(); })) return false;
  data::SavePlusSettings& plus = data::gSavePlus;
  if (plus.AutoSaveTraces == kTrue) {
    plus.ConfirmOverwrite = kFalse;
    const bool stayed = life_.call(
        [&](const platform::RunLife<SpectraRun>::Emit& e) { emit autoSaveDue(false, e); });
    plus.ConfirmOverwrite = kTrue;
    if (!stayed) return false;
  }
  if (!life_.call([&](const platform::RunLife<SpectraRun>::Emit& e) { emit dataSetShown(e); }))
    return false;
  hideStatus();
  return true;
}

void SpectraRun::delayedStep(std::int32_t spectraDone) {
  DiodeArrayState& s = gDad;
  if (waitingForDelay_) {
    if (stopNow_) {
      waitingForDelay_ = false;
      endStopped();
      return;
    }
    if (--delayTicksLeft_ >= 1) return;
    waitingForDelay_ = false;
    if (s.ShutterMode == 1 && !moveShutter(1, 50)) return;
    StartSingleSpectrum(driver_, kFalse, kFalse, kFalse);
    spectrumStartMs_ = nowMs();
    if (!linkOk(1))
      failRun(std::string(kLinkErrorMessage) + "\n" + driver_.ErrorText(s.StatusWord));
    return;
  }
  const bool taken = s.TotalSpectra > 0 && spectraDone >= s.TotalSpectra;
  if (!taken && !stopNow_) {
    if (state_ == State::Running &&
        nowMs() - spectrumStartMs_ > accumulationMs(s.Average[1]) + kWaitMarginMs) {
      std::int32_t ignored = 0;
      poll(1, ignored);
      failRun(kNoAnswerMessage);
    }
    return;
  }
  setTimer(100, false);
  std::int32_t ignored = 0;
  if (!poll(1, ignored)) {
    failRun(std::string(kLinkErrorMessage) + "\n" + driver_.ErrorText(s.StatusWord));
    return;
  }
  if (stopNow_) {
    endStopped();
    return;
  }
  const std::int32_t p = pixelsRead();
  s.RecSpecRequest = {0, s.SpecPara.FirstPixel, p};
  OrvexRecInfo info = s.RecInfo;
  if (!linkOk(driver_.GetRecInfo(s.OrvexHandle, 0, &info, &s.StatusWord))) {
    failRun(std::string(kLinkErrorMessage) + "\n" + driver_.ErrorText(s.StatusWord));
    return;
  }
  s.RecInfo = info;
  ++s.DelayedSpectraCount;
  data::Data3D& d = data.Spectra;
  const auto m = static_cast<std::int32_t>(core::RoundHalfEven(s.Measure[1]));
  if (s.DelayedSpectraCount == 1) {
    d.resize(static_cast<std::size_t>(p), static_cast<std::size_t>(std::max(m, 0)));
    values_.assign(static_cast<std::size_t>(std::max(p, 1)), 0.0f);
    for (std::int32_t i = 0; i < p; ++i)
      d.Wavelengths[static_cast<std::size_t>(i)] = PixelWavelength(s.SpecPara.FirstPixel + i);
    for (std::int32_t j = 0; j < m; ++j)
      d.Times[static_cast<std::size_t>(j)] =
          double(s.Average[1]) * s.SpecPara.IntegrationMs / 1000.0 + s.Delaytime * 0.1 * j;
  }
  const std::int32_t column = s.DelayedSpectraCount - 1;
  if (column >= m) {  // more spectra than the series holds: it is complete
    s.DelayedSpectraCount = m;
  } else {
    if (!readSpectrum(0)) {
      failRun(std::string(kLinkErrorMessage) + "\n" + driver_.ErrorText(s.StatusWord) + "\n" +
              std::to_string(column) + " of " + std::to_string(m) +
              " spectra were read and are kept.");
      return;
    }
    for (std::int32_t i = 0; i < p; ++i)
      d.Values[static_cast<std::size_t>(i) * d.Times.size() + static_cast<std::size_t>(column)] =
          ConvertPixelValue(values_[static_cast<std::size_t>(i)], data, s.SpecPara.FirstPixel + i,
                            s.Mode);
  }
  if (s.Measure[1] > float(s.DelayedSpectraCount)) {
    if (s.ShutterMode == 1) SetDiodeArrayShutter(driver_, 0, 0);
    delayTicksLeft_ = DelayTicks(s.Delaytime, s.Average[1], s.SpecPara.IntegrationMs);
    waitingForDelay_ = true;
    setTimer(100, true);
    showStatus(std::string(kMeasurementInProgress) + "  -  " +
               std::to_string(s.DelayedSpectraCount) + " / " + core::ShownNumber(s.Measure[1]));
    const bool first = s.DelayedSpectraCount == 1;
    (void)life_.call(
        [&](const platform::RunLife<SpectraRun>::Emit& e) { emit liveColumn(column, first, e); });
    return;
  }
  data.SpectraCount = m;
  if (!processSpectra()) return;
  rearmOrEnd();
}

bool SpectraRun::addToAverage() {
  if (!AddToAverageMatrix(data)) {
    (void)life_.call([&](const platform::RunLife<SpectraRun>::Emit& e) { emit averageRefused(e); });
    return false;
  }
  // The handlers may show a box, the autosave surely: the run may go in them (it was added).
  if (!life_.call([&](const platform::RunLife<SpectraRun>::Emit& e) {
        emit averageAdded(data.AverageCount, e);
      }))
    return true;
  data::SavePlusSettings& plus = data::gSavePlus;
  if (plus.AutoSaveAverages == kTrue && averageAutosaved_ < data.AverageCount &&
      data.AverageCount > 0) {
    plus.ConfirmOverwrite = kFalse;
    const bool stayed = life_.call(
        [&](const platform::RunLife<SpectraRun>::Emit& e) { emit autoSaveDue(true, e); });
    plus.ConfirmOverwrite = kTrue;
    if (!stayed) return true;
    averageAutosaved_ = data.AverageCount;
  }
  return true;
}

void SpectraRun::clearAverage() {
  data.AverageCount = 0;
  averageAutosaved_ = 0;
  data::gSavePlus.AverageNumber = -1;
}

bool SpectraRun::EndDiodeArrayAcquisition() {
  if (!runActive_ && !recording_) return true;
  if (!life_.call([&](const platform::RunLife<SpectraRun>::Emit& e) { emit ended(e); }))
    return false;
  hideStatus();
  if (!setState(State::Idle) || !life_.call([&](const platform::RunLife<SpectraRun>::Emit& e) {
        emit saveCommandsEnabled(true, e);
      }))
    return false;
  data.NothingAcquired = kFalse;
  hold_.release();
  runActive_ = false;
  // A matrix still being made is left to the next run, or to the run's destruction, rather
  // than waited for here.
  if (readyMatrix_.valid() &&
      readyMatrix_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
    readyMatrix_ = {};
  if (gDad.ShutterMode == 1) SetDiodeArrayShutter(driver_, 0, 0);
  core::SetWaitCursor(false);
  return true;
}

// --- Single spectra: dark, reference, monitoring ----------------------------------------------

WaitResult SpectraRun::HandleFastScan(std::int64_t deadlineMs) {
  const std::int64_t start = nowMs();
  std::int32_t spectraDone = 0;
  WaitResult result = WaitResult::Done;
  platform::Clock& clock = clock_ ? *clock_ : platform::SteadyClock();
  // A Stop of monitoring ends its turn and the recording with it, and a new start may clear
  // stopNow_ before this wait comes back: the turn ends the wait as Stop now does.
  const platform::RunTurn mine = life_.turn();
  const auto stopped = [&] { return stopNow_ || !mine; };
  while (!stopped()) {
    if (!poll(0, spectraDone)) {
      result = WaitResult::Failed;
      break;
    }
    if (gDad.TotalSpectra > 0 && spectraDone >= gDad.TotalSpectra) break;
    if (nowMs() - start > deadlineMs) {
      result = WaitResult::TimedOut;
      break;
    }
    // Events run until the next poll; Stop now ends the wait, and so does the run's deletion.
    const platform::RunWait waited = life_.waitUntil(clock, stopped, kPollMs);
    if (waited == platform::RunWait::Gone) return WaitResult::Gone;
  }
  if (!mine) return WaitResult::Stopped;
  if (stopNow_ && result == WaitResult::Done) result = WaitResult::Stopped;
  std::int32_t ignored = 0;
  if (result != WaitResult::Failed && !poll(1, ignored) && result == WaitResult::Done)
    result = WaitResult::Failed;
  return result;
}

bool SpectraRun::ReadSingleFastScan(std::vector<double>& X, std::vector<double>& Y,
                                    std::int32_t indexStart, std::int32_t nbread) {
  DiodeArrayState& s = gDad;
  nbread = std::clamp<std::int32_t>(nbread, 0, ORVEX_MAX_VALUES);
  s.RecSpecRequest = {0, indexStart, nbread};
  OrvexRecInfo info = s.RecInfo;
  if (!linkOk(driver_.GetRecInfo(s.OrvexHandle, 0, &info, &s.StatusWord))) return false;
  s.RecInfo = info;
  const std::size_t need = static_cast<std::size_t>(nbread) + 1;
  if (X.size() < need) X.resize(need, 0.0);
  if (Y.size() < need) Y.resize(need, 0.0);
  values_.assign(static_cast<std::size_t>(std::max(nbread, 1)), 0.0f);
  // One spectrum was asked for; never more than the start announced.
  const std::int32_t recorded = std::clamp(info.Recorded, 0, std::max(s.TotalSpectra, 1));
  for (std::int32_t k = 0; k < recorded; ++k) {
    if (!readSpectrum(k)) return false;
    for (std::int32_t j = 0; j < nbread; ++j) {
      const std::size_t at = static_cast<std::size_t>(j) + 1;
      X[at] = PixelWavelength(indexStart + j);
      double v = values_[static_cast<std::size_t>(j)];
      if (data.DarkSpectrum.Present == kTrue) v -= data.DarkSpectrum.countsAt(indexStart + j);
      Y[at] = v;
    }
  }
  return true;
}

WaitResult SpectraRun::recordReference(bool dark, const std::string& xUnit,
                                       const std::string& yUnit) {
  DiodeArrayState& s = gDad;
  ReferenceTrace& r = dark ? data.DarkSpectrum : data.ReferenceSpectrum;
  const std::int32_t n = std::clamp<std::int32_t>(s.HardwareInfo.PixelCount, 0, ORVEX_MAX_VALUES);
  if (runActive_ || monitoring_) return WaitResult::Busy;
  if (!hold_.take(instruments_.acquisitionRight())) return WaitResult::Busy;
  life_.next();
  runActive_ = true;
  recording_ = true;
  lastError_.clear();
  stopNow_ = false;  // a Stop now during the shutter wait below counts
  r.X.assign(static_cast<std::size_t>(n) + 1, 0.0);
  r.Y.assign(static_cast<std::size_t>(n) + 1, 0.0);
  r.N = n;
  fillReferenceHeader(r.Header, n, xUnit, yUnit);
  if (dark) {
    r.Present = kFalse;
    if (!moveShutter(0, 50)) return WaitResult::Gone;
  } else if (s.ShutterMode == 1 && !moveShutter(1, 50)) {
    return WaitResult::Gone;
  }
  StartSingleSpectrum(driver_, kTrue, kFalse, kFalse);
  WaitResult result =
      linkOk(1) ? HandleFastScan(accumulationMs(s.Average[1]) + kWaitMarginMs) : WaitResult::Failed;
  if (result == WaitResult::Gone) return result;
  if (result == WaitResult::Done && !ReadSingleFastScan(r.X, r.Y, 0, n))
    result = WaitResult::Failed;
  if (result == WaitResult::Done) {
    r.Present = kTrue;
  } else {
    // Nothing usable: the spectrum is absent, and the shutter goes back to its mode's state.
    r.Present = kFalse;
    r.X.assign(static_cast<std::size_t>(n) + 1, 0.0);
    r.Y.assign(static_cast<std::size_t>(n) + 1, 0.0);
  }
  // Back to the mode's state: open when always open, closed when open for the scan only.
  if (!(s.StatusWord & kLinkFailedBit)) {
    if (dark && s.ShutterMode == 0 && !moveShutter(1, 50)) return WaitResult::Gone;
    if (!dark && s.ShutterMode == 1 && !moveShutter(0, 50)) return WaitResult::Gone;
  }
  recording_ = false;
  runActive_ = false;
  hold_.release();
  // The window may close while the failure is shown: its caller then touches nothing.
  if (result == WaitResult::Failed &&
      !fail(std::string(kLinkErrorMessage) + "\n" + driver_.ErrorText(s.StatusWord)))
    return WaitResult::Gone;
  if (result == WaitResult::TimedOut && !fail(kNoAnswerMessage)) return WaitResult::Gone;
  return result;
}

void SpectraRun::clearReference(bool dark) {
  ReferenceTrace& r = dark ? data.DarkSpectrum : data.ReferenceSpectrum;
  r.X.assign(1, 0.0);
  r.Y.assign(1, 0.0);
  r.N = 0;
  r.Present = kFalse;
}

bool SpectraRun::startMonitoring() {
  if (runActive_ || monitoring_) return false;
  if (!hold_.take(instruments_.acquisitionRight())) return false;
  lastError_.clear();
  stopNow_ = false;
  monitoring_ = true;
  life_.next();
  // Stopped while the shutter settled: monitoring is over already, as the Stop showed. The
  // window is told false only when it closed meanwhile.
  const platform::RunAlive here = life_.alive();
  if (gDad.ShutterMode == 1 && !moveShutter(1, 50)) return static_cast<bool>(here);
  setTimer(1000, true);
  return true;
}

void SpectraRun::stopMonitoring() {
  stopNow_ = true;
  if (!monitoring_) return;
  // A reading in hand: its recording ends now, and its wait, when it comes back, finds the turn
  // over and touches nothing of the instrument, which a new start may hold by then.
  if (inTick_) {
    std::int32_t ignored = 0;
    poll(1, ignored);
  }
  endMonitoring();
}

void SpectraRun::leaveMonitoredInstrument() {
  if (!hold_) return;
  if (gDad.ShutterMode == 1 && !(gDad.StatusWord & kLinkFailedBit))
    SetDiodeArrayShutter(driver_, 0, 0);
  // The shutter's command is the last of monitoring's exchanges with the instrument.
  hold_.release();
}

void SpectraRun::endMonitoring() {
  life_.next();
  monitoring_ = false;
  setTimer(1000, false);
  leaveMonitoredInstrument();
}

SpectraRun::MonitorTick SpectraRun::monitoringTick(std::vector<double>& X, std::vector<double>& Y) {
  if (inTick_) return MonitorTick::Shown;
  if (!monitoring_) return MonitorTick::Ended;
  // Stopped between two readings: the instrument is already left.
  if (!hold_) {
    endMonitoring();
    return MonitorTick::Ended;
  }
  // The tick ends here, unless the run was deleted during its wait: the window that owns it is
  // told so.
  const platform::RunAlive here = life_.alive();
  const MonitorTick read = [&] {
    const platform::RunBusy busy = life_.busy(inTick_);
    return monitoringReading(X, Y);
  }();
  return here ? read : MonitorTick::Gone;
}

SpectraRun::MonitorTick SpectraRun::monitoringReading(std::vector<double>& X,
                                                      std::vector<double>& Y) {
  DiodeArrayState& s = gDad;
  WaitResult result = WaitResult::Stopped;
  if (!stopNow_) {
    const platform::RunTurn mine = life_.turn();
    StartSingleSpectrum(driver_, kFalse, kTrue, kFalse);
    showStatus("Monitoring");
    result = linkOk(1) ? HandleFastScan(accumulationMs(1) + kWaitMarginMs) : WaitResult::Failed;
    // Stopped during the wait (Stop ended the recording and left the instrument), or gone: the
    // tick tells its window which.
    if (result == WaitResult::Gone || !mine) return MonitorTick::Ended;
  }
  if (result == WaitResult::Done) {
    if (ReadSingleFastScan(X, Y, s.SpecPara.FirstPixel, pixelsRead())) {
      // Stopped while the reading was read: it is shown, and it was the last.
      if (stopNow_) endMonitoring();
      return MonitorTick::Shown;
    }
    result = WaitResult::Failed;
  }
  endMonitoring();
  if (result == WaitResult::Stopped) return MonitorTick::Ended;
  hideStatus();
  fail(result == WaitResult::TimedOut
           ? std::string(kNoAnswerMessage)
           : std::string(kLinkErrorMessage) + "\n" + driver_.ErrorText(s.StatusWord));
  return MonitorTick::Failed;
}

}  // namespace diodearray
