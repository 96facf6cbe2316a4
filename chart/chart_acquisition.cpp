#include "chart/chart_acquisition.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <utility>

#include "chart/chart_state.h"
#include "chart/record_read_back.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/detector_adaptor.h"
#include "data/data_state.h"
#include "data/temp_folder.h"
#include "graph/graph_window.h"
#include "platform/beep.h"
#include "platform/board.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"

namespace chart {
namespace {

// The last parameter of the run's signals, made by its life alone.
using Emit = platform::RunLife<ChartAcquisition>::Emit;

constexpr int kSecondMs = 1000;
// With the shutter opened for each measurement, the last second before a start is split: the
// shutter opens 750 ms into it, the measurement starts 250 ms later, on the whole second.
constexpr int kShutterOpenMs = 250;
constexpr int kBeforeShutterMs = 750;

}  // namespace

ChartAcquisition::ChartAcquisition(daq::ModeInstruments& instruments, ChartSettings& settings,
                                   data::PlotSet& plots, ChartMarkers& markers, QObject* parent)
    : QObject(parent),
      instruments_(instruments),
      settings_(settings),
      plots_(plots),
      markers_(markers),
      timer_(this) {
  timer_.setObjectName(QStringLiteral("Timerch"));
  timer_.setInterval(0);
  connect(&timer_, &platform::ClockTimer::timeout, this, &ChartAcquisition::tick);
}

ChartAcquisition::~ChartAcquisition() {
  // A run that goes stops what it started: the board, the timer, and the shutter it opens for
  // each point (the light would bleach the sample); its hold then gives the right back. Nothing
  // of the run is told any more.
  blockSignals(true);
  stopTimer();
  if (!active()) return;
  boardEvents_.stop();
  board().analogInput().stop();
  if (gChartShutterMode == 1) closeShutter();
  gTriggerBlockPending = core::kFalse;
}

void ChartAcquisition::setClock(platform::Clock* clock) {
  timer_.setClock(clock);
}

bool ChartAcquisition::setState(State s) {
  life_.next();
  const State previous = std::exchange(state_, s);
  return life_.call([&](const Emit& e) { emit stateChanged(s, previous, e); });
}

// The ZEL-450's shutter; the other instruments have none. Opening it waits for the shutter to
// settle while events run: a Stop, a Pause or the window's close may come meanwhile, and a Run or
// a Resume after them puts the state back as it was. True when the run is still there and its
// state has not changed since, so that what follows the opening may go on.
bool ChartAcquisition::openShutter() {
  if (!instruments_.installation().zel450) return true;
  std::int16_t wait = core::kTrue;
  return life_.call([&] { instruments_.spectrometers().OpenZel450Shutter(wait); });
}

void ChartAcquisition::closeShutter() {
  if (instruments_.installation().zel450) instruments_.spectrometers().CloseZel450Shutter();
}

void ChartAcquisition::startTimer(int ms) {
  timer_.setInterval(ms);
  timerRunning_ = true;
  timer_.start();
}

void ChartAcquisition::stopTimer() {
  timerRunning_ = false;
  timer_.stop();
}

bool ChartAcquisition::tell(const std::string& text, MessageKind kind) {
  return life_.call([&](const Emit& e) { emit message(text, kind, e); });
}

void ChartAcquisition::boardEvent(const std::string& text) {
  // The message first; the window may have ended the run meanwhile, or begun another.
  if (tell(text, MessageKind::BoardEvent)) boardError();
}

bool ChartAcquisition::reportBoard(platform::BoardStatus status, const char* context) {
  const std::string text = std::string(context) + " : " + board().deviceTools().errorText(status);
  return tell(text, MessageKind::BoardError);
}

// ----- Set-up ------------------------------------------------------------------------------------

void ChartAcquisition::prepare() {
  if (active()) return;
  ChartTiming timing;
  if (ComputeChartTiming(board().analogInput(), settings_.Period, settings_.Points,
                         gChartShutterMode, timing)) {
    run_.Timing = timing;
    settings_.Points = timing.Points;
  } else {
    run_.Timing = ChartModeOf(settings_.Period, gChartShutterMode);  // Run refuses it again
  }
  if (run_.Timing.Slow) {
    // Starts stay whole seconds apart; with the shutter opened for each measurement the timer
    // adds the shutter's tick itself.
    timer_.setInterval(kSecondMs);
    tickCountdown_ = run_.Timing.Countdown;
  }
}

// ----- Run ---------------------------------------------------------------------------------------

ChartAcquisition::StartResult ChartAcquisition::start(const StartRequest& request) {
  // One acquisition at a time: the right is taken before the questions below let events run.
  if (active()) return StartResult::Busy;
  if (!hold_.take(instruments_.acquisitionRight())) return StartResult::Busy;
  const auto refuse = [this] {
    hold_.release();
    return StartResult::Refused;
  };
  ChartSettings& s = settings_;
  // What refuses the run is said before the question about the displayed traces: a Yes there
  // would lead to nothing else. The board must take the set-up before anything changes; its
  // refusal's box lets events run.
  ChartTiming timing;
  const std::optional<bool> timed = life_.call([&] {
    return ComputeChartTiming(board().analogInput(), s.Period, s.Points, gChartShutterMode, timing);
  });
  if (!timed) return StartResult::Refused;
  if (!*timed) return refuse();
  run_.RecordFailure = core::kFalse;
  if (request.Record) {
    const std::optional<bool> usable = recordFolderUsable();
    if (!usable) return StartResult::Refused;
    if (!*usable) return refuse();
  }
  if (confirmDiscardUnsaved) {
    const std::optional<bool> discard = life_.call([&] { return confirmDiscardUnsaved(); });
    if (!discard) return StartResult::Refused;
    if (!*discard) return refuse();
  }
  run_.Timing = timing;

  // The record files first: a refusal leaves the strips, the detectors and the board as they
  // were.
  recording_ = request.Record;
  if (recording_) {
    const std::optional<bool> opened = openRecordFiles(request.Comment);
    if (!opened) return StartResult::Refused;
    if (!*opened) {
      recording_ = false;
      return refuse();
    }
  }

  run_.startRun();
  writeFailure_.clear();
  tickCountdown_ = run_.Timing.Countdown;
  shutterTickPending_ = false;
  for (int i = 1; i <= s.ChannelsCount; ++i) {
    plots_.Slot[static_cast<std::size_t>(s.Channels[static_cast<std::size_t>(i)])].Header.Comment =
        request.Comment;
  }
  for (int i = 1; i <= s.ChannelsCount; ++i) {
    data::DataSet& d =
        plots_.Slot[static_cast<std::size_t>(s.Channels[static_cast<std::size_t>(i)])];
    CHRInit(d.X, d.Y, d.PointCount, s.Period, s.Points, plots_.XMilli != 0);
    d.Header.FileKind = 0;
  }
  if (!recording_) {
    for (int i = 1; i <= s.ChannelsCount; ++i) {
      const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
      plots_.Slot[static_cast<std::size_t>(k)].FileName = "Channel" + std::to_string(k);
    }
  }
  // The window takes the run (its controls, the voltmeter) and the run the board's events before
  // the detectors and the board are set.
  boardEvents_.listen(
      board(), [this](const platform::VoltBlock& block) { acquireddata(block); },
      [this](const std::string& text) { boardEvent(text); });
  // Its handler may end the run (and start another) or delete it before the board is set.
  if (!setState(s.Trigger ? State::WaitingForTrigger : State::Running)) return StartResult::Started;

  if (spectro::gZel250Connected) {
    daq::DetectorAdaptor& adaptor = instruments_.detectorAdaptor();
    daq::ApplyAdaptorSettings(adaptor, graph::kChartWindow, 1, 0);
    daq::SetAdaptorAutoHV(adaptor, false, instruments_.installation());
  }
  const bool scanning = instruments_.installation().scanningSpectrometer();
  spectro::SpectrometerServices& detectors = instruments_.spectrometers();
  if (scanning) {
    std::int16_t f1 = core::kFalse, f2 = core::kTrue, f3 = core::kFalse, f4 = core::kFalse,
                 f5 = core::kTrue, f6 = core::kFalse, f7 = core::kFalse;
    detectors.ApplyDetectorSettings(graph::kChartWindow, f1, f2, f3, f4, f5, f6, f7);
  }
  platform::AnalogInput& ai = board().analogInput();
  ai.stop();
  const platform::BoardStatus configured = daq::ConfigureAnalogInput(
      instruments_.installation(), ai, s.Ch, s.ChCount, run_.Timing.HardwarePeriod, s.Trigger);
  if (scanning) detectors.ApplyDetectorGain(spectro::GetFilterCode(run_.Timing.HardwarePeriod));
  if (configured != platform::kBoardOk) {
    // The message first; the window may have closed and deleted the run meanwhile.
    if (reportBoard(configured, "Analog input configuration")) stop();
    return StartResult::Started;
  }
  platform::BoardStatus status = platform::kBoardOk;
  if (!run_.Timing.Slow) {
    status = ai.configure();
    if (status == platform::kBoardOk) status = ai.start();
    if (status == platform::kBoardOk && !openShutter()) return StartResult::Started;
  } else if (!s.Trigger) {
    // Whole seconds from the first start, whatever interval an earlier run stopped at.
    startTimer(kSecondMs);
    ai.setScansPerEvent(kSlowSamplesPerPoint);
    ai.setStopCondition(platform::kStopAfterOneEvent);
    status = ai.configure();
    if (!openShutter()) return StartResult::Started;
    if (status == platform::kBoardOk) status = ai.start();
  } else {
    ai.setScansPerEvent(1);
    gTriggerBlockPending = core::kTrue;
    stopTimer();
    ai.setStopCondition(platform::kStopAfterOneEvent);
    status = ai.configure();
    if (status == platform::kBoardOk) status = ai.start();
  }
  if (status != platform::kBoardOk && reportBoard(status, "Analog input start")) stop();
  return StartResult::Started;
}

// ----- Pause, stop, timer ------------------------------------------------------------------------

void ChartAcquisition::pauseOrResume() {
  platform::AnalogInput& ai = board().analogInput();
  if (state_ == State::Paused) {
    run_.BlockCounter = 1;
    if (gChartShutterMode == 1 && !openShutter()) return;
    const platform::BoardStatus status = ai.start();
    if (run_.Timing.Slow) startTimer(timer_.interval());
    if (!setState(State::Running)) return;
    if (status != platform::kBoardOk && reportBoard(status, "Analog input start")) stop();
    return;
  }
  if (state_ != State::Running) return;
  stopTimer();
  shutterTickPending_ = false;
  ai.stop();
  if (gChartShutterMode == 1) closeShutter();
  // Nothing of the pause follows, whatever its handler does.
  (void)setState(State::Paused);
}

void ChartAcquisition::tick() {
  if (!run_.Timing.Slow) return;
  const bool keepFiring = timerRunning_;
  // The tick that comes after the shutter opened starts the measurement.
  if (shutterTickPending_) {
    shutterTickPending_ = false;
    if (active()) board().analogInput().start();
    tickCountdown_ = run_.Timing.Countdown;
    timer_.setInterval(kSecondMs);
  } else if (tickCountdown_ <= 1) {
    if (gChartShutterMode == 1) {
      if (!openShutter()) return;
      shutterTickPending_ = true;
      timer_.setInterval(kShutterOpenMs);
    } else {
      if (active()) board().analogInput().start();
      tickCountdown_ = run_.Timing.Countdown;
      timer_.setInterval(kSecondMs);
    }
  } else {
    tickCountdown_ -= 1;
    timer_.setInterval(tickCountdown_ == 1 && gChartShutterMode == 1 ? kBeforeShutterMs
                                                                     : kSecondMs);
  }
  if (keepFiring && timerRunning_) timer_.start();
}

void ChartAcquisition::stop() {
  (void)stopRun();
}

platform::RunTurn ChartAcquisition::stopRun() {
  if (state_ != State::Running && state_ != State::WaitingForTrigger) return {};
  ChartSettings& s = settings_;
  platform::Beep();
  board().analogInput().stop();
  stopTimer();
  shutterTickPending_ = false;
  if (gChartShutterMode == 1) closeShutter();
  hold_.release();
  gTriggerBlockPending = core::kFalse;
  boardEvents_.stop();
  // A Run in its handler begins another run, which the rest of this end is not for.
  if (!setState(State::Idle)) return {};
  const platform::RunTurn mine = life_.turn();

  // Each message lets events run (its box): the run may go in any of them, or Run begin another,
  // whose curves and record files are its own from then on.
  const auto warn = [this](const std::string& text) { return tell(text, MessageKind::Warning); };
  if (run_.Saturation && !warn("WARNING : saturation on analogic input.")) return mine;
  if (run_.BadValue && !warn("Flux-Ora has found bad input values on one channel")) return mine;
  if (run_.BadLog && !warn("Scan stop : bad Log value")) return mine;
  if (run_.Acquired == 0) {
    if (!closeRecordFiles()) return mine;
    recording_ = false;
    (void)life_.call([&](const Emit& e) { emit ended(0, false, e); });
    return mine;
  }
  const bool readBack = recording_ && !run_.RecordFailure;
  if (readBack) {
    if (!closeRecordFiles() || !readBackRecordFiles()) return mine;
  } else {
    for (int i = 1; i <= s.ChannelsCount; ++i) {
      const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
      data::DataSet& d = plots_.Slot[static_cast<std::size_t>(k)];
      TrimChartSlot(d, run_.Acquired, run_.LastTime);
      d.Header.FirstX = d.PointCount >= 1 ? static_cast<float>(d.X[1]) : 0.0f;
      d.Header.Decimation = 0;
      d.Header.LastX = static_cast<float>(run_.LastTime);
      d.Header.FileKind = 0;
      d.Header.PointCount = d.PointCount;
    }
  }
  recording_ = false;
  (void)life_.call([&](const Emit& e) { emit ended(run_.Acquired, readBack, e); });
  return mine;
}

// ----- Data events -------------------------------------------------------------------------------

void ChartAcquisition::acquireddata(const daq::AcquiredBlock& block) {
  if (!active()) return;
  platform::AnalogInput& ai = board().analogInput();
  // The trigger's own block starts the first real point.
  if (gTriggerBlockPending) {
    gTriggerBlockPending = core::kFalse;
    ai.setScansPerEvent(kSlowSamplesPerPoint);
    ai.setStartCondition(platform::kStartImmediate);
    ai.configure();
    if (!openShutter()) return;
    ai.start();
    tickCountdown_ = run_.Timing.Countdown;
    startTimer(kSecondMs);
    return;
  }
  if (run_.Timing.Slow && gChartShutterMode == 1) closeShutter();
  // Its handler may end the run (and start another) or delete it: the block is not for them.
  if (state_ != State::Running && !setState(State::Running)) return;
  const core::Installation installed = instruments_.installation();
  ChartBlockContext ctx;
  ctx.Detectors = installed.scanningSpectrometer() ? &instruments_.spectrometers() : nullptr;
  ctx.Installed = installed;
  ctx.LogY = logY_;
  ctx.Recording = recording_;
  ctx.XMilli = plots_.XMilli;
  ctx.YMilli = plots_.YMilli;
  ctx.Recorder = &records_;
  ctx.Markers = &markers_;
  const ChartBlockOutcome out = ProcessChartBlock(settings_, run_, plots_, block, ctx);
  if (out.NewPoints == 0) return;

  // The block's values go to the record files at its end.
  std::string failure;
  if (recording_ && !records_.flush(failure)) writeFailure_ = failure;

  if (out.Redraw && !life_.call([&](const Emit& e) {
        emit progress(run_.Acquired, static_cast<double>(settings_.Period) * run_.Acquired, e);
      }))
    return;
  if (!life_.call([&](const Emit& e) { emit pointsAdded(out.NewPoints, out.Redraw, e); })) return;
  // A record file that could not be written ends the run at once; what the files hold stays.
  if (!writeFailure_.empty()) {
    if (life_.call([&](const Emit& e) { emit message(writeFailure_, MessageKind::WriteError, e); }))
      stop();
    return;
  }
  if (out.Beep) platform::Beep();
  if (out.EndBadLog) {
    // The end's warnings let events run: the window may have closed, or Run begun another run
    // (and Stop ended it), which this block's marks are not for. Else the ended run keeps them.
    if (stopRun()) KeepBlockMarks(run_, out);
    return;
  }
  KeepBlockMarks(run_, out);
  if (out.EndLimit) stop();
}

// ----- Record files ------------------------------------------------------------------------------

std::optional<bool> ChartAcquisition::recordFolderUsable() {
  const std::string refusal = data::TempFolderRefusal(data::gTempFolder);
  if (refusal.empty()) return true;
  if (!life_.call([&](const Emit& e) {
        emit message(refusal + "\rNothing can be recorded.", MessageKind::Warning, e);
      }))
    return std::nullopt;
  run_.RecordFailure = core::kTrue;
  return false;
}

std::optional<bool> ChartAcquisition::openRecordFiles(const std::string& comment) {
  const ChartSettings& s = settings_;
  run_.RecordFailure = core::kFalse;
  const std::string folder = data::gTempFolder;
  // The messages and the overwrite question let events run: a run gone in one of them is not
  // touched again (its caller sees it gone).
  std::int16_t counter = data::gTempFiles.Number;
  std::array<std::string, 8> names;
  bool refused = false;
  for (int i = 1; i <= s.ChannelsCount && !refused; ++i) {
    const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
    names[static_cast<std::size_t>(i)] =
        NextChartRecordName(folder, data::gTempFiles.Letters, counter);
    if (k > 4) continue;  // Excit1, Excit2 and Ratio: a name, no file
    const std::string& path = names[static_cast<std::size_t>(i)];
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
      const std::optional<bool> overwrite = confirmOverwrite
                                                ? life_.call([&] { return confirmOverwrite(path); })
                                                : std::optional<bool>(false);
      if (!overwrite) return std::nullopt;
      if (!*overwrite) {
        refused = true;
        break;
      }
      std::filesystem::remove(path, ec);
    }
    data::DataSetHeader header = plots_.Slot[static_cast<std::size_t>(k)].Header;
    header.Comment = comment;
    std::string error;
    if (!records_.open(k, path, header, s.Period, error)) {
      if (!life_.call([&](const Emit& e) { emit message(error, MessageKind::Warning, e); }))
        return std::nullopt;
      refused = true;
    }
  }
  if (refused) {
    records_.closeAll();
    for (int i = 1; i <= s.ChannelsCount; ++i) {
      const std::string& path = names[static_cast<std::size_t>(i)];
      const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
      // Files made for this run, still empty, go again.
      if (!path.empty() && records_.path(k) == path) std::filesystem::remove(path);
    }
    run_.RecordFailure = core::kTrue;
    return false;
  }
  // The names are the slots' from now on, and the counter moves on.
  data::gTempFiles.Number = counter;
  for (int i = 1; i <= s.ChannelsCount; ++i) {
    const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
    data::DataSet& d = plots_.Slot[static_cast<std::size_t>(k)];
    d.FileName = names[static_cast<std::size_t>(i)];
    d.Header.Decimation = 0;
  }
  if (!life_.call([&](const Emit& e) { emit recordsOpened(e); })) return std::nullopt;
  return true;
}

bool ChartAcquisition::closeRecordFiles() {
  const data::MarkerList markers = ChartMarkerList(markers_);
  for (int i = 1; i <= settings_.ChannelsCount; ++i) {
    const std::int16_t k = settings_.Channels[static_cast<std::size_t>(i)];
    if (!records_.isOpen(k)) continue;
    std::string error;
    const std::string& comment = plots_.Slot[static_cast<std::size_t>(k)].Header.Comment;
    if (!records_.complete(k, comment, markers, error) && !tell(error, MessageKind::Warning))
      return false;
  }
  records_.closeAll();
  return true;
}

bool ChartAcquisition::readBackRecordFiles() {
  for (int i = 1; i <= settings_.ChannelsCount; ++i) {
    const std::int16_t k = settings_.Channels[static_cast<std::size_t>(i)];
    if (k < 1 || k > 4) continue;
    data::DataSet& d = plots_.Slot[static_cast<std::size_t>(k)];
    std::optional<data::TraceReadResult> back = ReadBackChartRecord(d.FileName);
    if (!back) continue;
    data::TraceReadResult& r = *back;
    if (!r.ok()) {
      if (!tell(r.message, MessageKind::Warning)) return false;
      continue;
    }
    d.X = std::move(r.trace.X);
    d.Y = std::move(r.trace.Y);
    d.PointCount = r.trace.Count;
    d.Header = r.trace.Header;
    d.Markers = r.trace.Markers;
    if (r.trace.Markers.Count >= 1 && r.trace.Markers.Count <= kChartMaxMarkers) {
      markers_.clear();
      for (int m = 1; m <= r.trace.Markers.Count; ++m) {
        markers_.Times.push_back(r.trace.Markers.X[static_cast<std::size_t>(m)]);
        markers_.X.push_back(r.trace.Markers.X[static_cast<std::size_t>(m)]);
        markers_.Y.push_back(0);
        markers_.Sample.push_back(0);
      }
      markers_.Count = r.trace.Markers.Count;
    }
  }
  return true;
}

}  // namespace chart
