// The chart window's set-up, run control, data events, record files and markers.

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "acq/acq_state.h"
#include "acq/daq_board.h"
#include "acq/detector_adaptor.h"
#include "acq/setup_form.h"
#include "acq/ui/acquisition_lock.h"
#include "chart/chart_comment.h"
#include "chart/chart_state.h"
#include "chart/record_read_back.h"
#include "chart/ui/graph5.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/numeric.h"
#include "data/data_state.h"
#include "data/temp_folder.h"
#include "graph/channel_readouts.h"
#include "graph/graph_state.h"
#include "graph/plot_slots.h"
#include "graph/plot_transfer.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/channel_readouts.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/marker_plot.h"
#include "graph/ui/measuring_cursor.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/slot_plots.h"
#include "graph/unsaved_data.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "platform/units.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"

namespace chart {
namespace {

// Drives one chart run from set-up to saved traces. InitDMA lays out the slots and plots from the
// stored settings, and brun_Click configures the board and starts it. After that acquireddata
// turns each incoming block into points, record-file data and a redrawn strip, while Timerch_Timer
// paces the slow runs point by point. Every way of ending a run goes through EndChartAcquisition,
// which acts only while the Stop button is enabled. Settings, Run and recording_ carry the run
// between these methods, and the button states and the AcqState text double as its state.
// Channels, plots, points and markers are all counted from 1.
const QString kWaitingForTrigger = QStringLiteral("Waiting for Trigger");
const QString kRunning = QStringLiteral("Running");
const QString kPaused = QStringLiteral("Paused");

bool zel450or200() {
  return core::gZel450Installed || core::gZel200Installed;
}

// Slots 1 to 4 are the measured channels and 5 to 7 the further signals. Another number gives an
// empty name, so 2 gives "Channel2" and 9 gives "".
std::string signalName(int k) {
  switch (k) {
    case 5:
      return "Excit1";
    case 6:
      return "Excit2";
    case 7:
      return "Ratio";
    default:
      return k >= 1 && k <= 4 ? "Channel" + std::to_string(k) : std::string();
  }
}

// Asks for the board in use at each call, so callers fetch the input afresh rather than keep it
// from one event to the next.
platform::AnalogInput& input() {
  return acq::BoardInUse().analogInput();
}

// Copies the marker times into the form that the record files and the marker plot take. The count
// is clamped to 0..kChartMaxMarkers before it bounds the loop, and Times must hold an element at
// each index from 1 to that count.
data::MarkerList markerList(const ChartMarkers& m) {
  data::MarkerList list;
  list.Count = std::clamp<std::int16_t>(m.Count, 0, kChartMaxMarkers);
  for (int i = 1; i <= list.Count; ++i) {
    list.X[static_cast<std::size_t>(i)] = m.Times[static_cast<std::size_t>(i)];
  }
  return list;
}

void reportBoard(platform::BoardStatus status, const char* context) {
  platform::MsgBox(std::string(context) + " : " + acq::BoardInUse().deviceTools().errorText(status),
                   platform::MsgButtons::Ok, platform::MsgIcon::Critical);
}

}  // namespace

// ----- Set-up ------------------------------------------------------------------------------------

void Graph5::InitDMA(std::int16_t Shift) {
  (void)Shift;
  data::PlotSet& set = state_.Plots;
  graph::GraphWidget& g = *CWGraph1;
  std::int16_t cancel = core::kFalse;
  // The question has to come before the slots are emptied further down. A cancel leaves the window
  // exactly as it was.
  graph::ConfirmUnsavedData(cancel, graph::kNewSetupAction, set, set.SlotOrder, set.PlotCount,
                            caption(), state_.DataSaved, set.ActiveSlot);
  if (cancel) return;

  // The set-up, with unusable stored values replaced.
  Settings = gChartSettings;
  // The check runs on the window's Settings before any of them is used as an index or a count
  // below. The names it returns are only listed in the message.
  const std::vector<std::string> bad = CheckChartSettings(Settings);
  if (!bad.empty()) {
    std::string keys;
    for (const std::string& k : bad) keys += (keys.empty() ? "" : ", ") + k;
    platform::MsgBox(
        "The chart recorder settings held unusable values (" + keys + "); their defaults are used.",
        platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, caption());
  }
  ChartSettings& s = Settings;
  const int count = s.ChannelsCount;

  // Only slots 1 to 4 take part in the unit assignment, packed from index 1 in channel order. With
  // Channels 5, 2, 3 the array holds 2 and 3 at indexes 1 and 2, and measuredCount is 2.
  std::array<std::int16_t, 5> measured{};
  std::int16_t measuredCount = 0;
  for (int i = 1; i <= count && measuredCount < 4; ++i) {
    const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
    if (k >= 1 && k <= 4) measured[static_cast<std::size_t>(++measuredCount)] = k;
  }
  acq::AssignChannelUnits(measured, measuredCount, s.Mode1, s.Mode2, s.Reference1, s.Reference2,
                          graph::kChartWindow, set, s.Displaymode, s.Displaymode2);
  AcqFrame->setTitle(s.Trigger ? QStringLiteral("Scope (with Trigger)") : QStringLiteral("Scope"));
  // Empties every slot, not just the selected ones, so a channel dropped from the set-up leaves no
  // old trace behind. The one element kept in X and Y is index 0, because points start at index 1.
  for (int k = 1; k <= kChartMaxChannels; ++k) {
    data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
    d.PointCount = 0;
    d.FileName.clear();
    d.X.assign(1, 0.0);
    d.Y.assign(1, 0.0);
  }
  // Plots are rebuilt in the order of Channels, so plot i shows slot SlotOrder[i]. drawStrip and
  // the drawing in EndChartAcquisition and LoadChartRecordFiles depend on this pairing.
  graph::RemoveDataPlots(g);
  set.PlotCount = 0;
  set.SlotOrder.fill(0);
  for (int i = 1; i <= count; ++i) {
    const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
    set.PlotCount += 1;
    g.addPlot();
    set.SlotOrder[static_cast<std::size_t>(i)] = k;
    graph::SetSlotColor(g, set, k, graph::gTraceColors[static_cast<std::size_t>(k)]);
  }
  // 7-9. Board timing.
  ChartTiming timing;
  // The timing may settle on another number of points than was asked for. Settings takes that
  // number over here, ahead of the axis range computed from it below.
  if (ComputeChartTiming(input(), s.Period, s.Points, gChartShutterMode, timing)) {
    Run.Timing = timing;
    s.Points = timing.Points;
  } else {
    Run.Timing = ChartModeOf(s.Period, gChartShutterMode);  // Run refuses it again
  }
  if (Run.Timing.Slow) {
    // Starts stay whole seconds apart; with the shutter opened for each measurement the timer
    // adds the shutter's 250 ms tick itself (Timerch_Timer).
    Timerch->setInterval(1000);
    TickCountdown = Run.Timing.Countdown;
  }
  // Only the selected slots get fresh headers and names. This must precede the legend refresh,
  // which follows once the active slot is chosen.
  for (int i = 1; i <= count; ++i) {
    const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
    data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
    d.Header.XUnit = set.XUnit.empty() ? "s" : set.XUnit;
    d.Header.FileKind = 0;
    d.Header.FirstX = 0;
    d.Header.LastX = 0;
    d.Header.FromMultiY = 0;
    d.Header.XAscending = core::kTrue;
    d.FileName = signalName(k);
  }
  // With no channel selected the active slot and position are 0, which is no slot number. Code
  // that indexes by ActiveSlot therefore tests IsSlotNumber first.
  set.ActiveSlot = count >= 1 ? s.Channels[1] : 0;
  set.SecondSlot = 0;
  set.ActivePosition = count >= 1 ? 1 : 0;
  graph::RefreshPlotLegend(*this);
  data::AxisRange& range = state_.Current;
  range.XMin = 0;
  // The first point lies at 0, so N points span N - 1 periods: 101 points at 0.5 s end at 50 s.
  range.XMax = (s.Points - 1) * static_cast<double>(s.Period);
  graph::SetXAxisRange(g, range.XMax, range.XMin);
  graph::ShowAxisLimits(g, graph::GraphWidget::kXAxis, range.XMin, range.XMax, *TextXmin,
                        *TextXmax);
  graph::EnableScaleButtons(false, false, false);
  graph::SetMainButtonEnabled("bMouseCursor", false);
  CommentsButton->setEnabled(false);
  mSaveAs->setEnabled(false);
  // The slots are empty now, so there is nothing to ask about at the next new set-up or run.
  state_.DataSaved = core::kTrue;
  if (DisplayInfo->isChecked()) {
    FileBytes->clear();
    FilePts->setText(QStringLiteral("0 Points"));
    ScrollRect->hide();
    ScrollLabel->hide();
  }
  // ActiveSlot may be 0 here, and its header is read only when it is a slot number. Otherwise the
  // unit is passed on empty.
  const std::string yUnit = graph::IsSlotNumber(set.ActiveSlot)
                                ? set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header.YUnit
                                : std::string();
  graph::SetYAxisUnit(yUnit, set.YUnit, set.YMilli, g, *this);
  ClearChartMarkers();
}

// ----- Run ---------------------------------------------------------------------------------------

std::string Graph5::SampleComment() const {
  // Gathers the instrument state at the moment of the call, so it has to run before the start of
  // the scan it describes. Panel texts are converted to code page 1252 before they go into the
  // comment.
  SampleCommentInput in;
  in.Zel250 = core::gZel250Installed != 0;
  in.Zel450 = core::gZel450Installed != 0;
  in.ExcitationSlit = spectro::gScanSettings.ExcitationSlit;
  in.EmissionSlit = spectro::gScanSettings.EmissionSlit;
  in.ExcitationWave = platform::ToCp1252(graph::MainPanelText("TextWave_0"));
  in.EmissionWave = platform::ToCp1252(graph::MainPanelText("TextWave_1"));
  in.HighVoltage = spectro::gHighVoltage[0];
  in.Reference1 = Settings.Reference1 != 0;
  in.DiodeGainIndex = acq::gZel250Settings.PhotodiodeGain;
  in.Period = Settings.Period;
  in.Points = Settings.Points;
  in.Mode1 = Settings.Mode1;
  in.Mode2 = Settings.Mode2;
  in.V0Set1 = spectro::gChannelReferences.V0[1];
  in.V0Set2 = spectro::gChannelReferences.V0[2];
  in.ExcitationNm = spectro::gCurrentWavelengths[0];
  in.EmissionNm = spectro::gCurrentWavelengths[1];
  in.EmissionMono = spectro::gEmissionMonoPresent != 0;
  // The high voltage goes in twice, as a number and as text in the system's own format. Group
  // separators are left out, so 1234.5 does not gain one after the 1, though the decimal sign
  // still follows the system.
  QLocale locale = QLocale::system();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  in.HighVoltageLocale = platform::ToCp1252(locale.toString(spectro::gHighVoltage[0], 'g', 15));
  return BuildSampleComment(in);
}

bool Graph5::recordingNow() const {
  return recording_;
}

// Starts a run in a fixed order: confirm, check timing, open record files, lock the window,
// prepare the slots, configure the board, start it. The steps that can refuse without a trace come
// first. Once the controls are locked, a failure has to leave through EndChartAcquisition, which
// undoes the lock.
void Graph5::brun_Click() {
  if (acq::gAcquisitionBusy) return;
  data::PlotSet& set = state_.Plots;
  ChartSettings& s = Settings;
  std::int16_t cancel = core::kFalse;
  graph::ConfirmUnsavedData(cancel, graph::kNewRunAction, set, set.SlotOrder, set.PlotCount,
                            caption(), state_.DataSaved, set.ActiveSlot);
  if (cancel) {
    brun->setDown(false);
    return;
  }
  // The board must take the set-up before anything changes.
  ChartTiming timing;
  // A refused timing returns with Run.Timing, the slots and the controls untouched, and a later
  // click tries again.
  if (!ComputeChartTiming(input(), s.Period, s.Points, gChartShutterMode, timing)) return;
  Run.Timing = timing;
  const std::string comment = SampleComment();

  // The record files first: a refused rewrite leaves the window, the detectors and the voltmeter
  // as they were.
  recording_ = RecordScan->isChecked();
  Run.RecordFailure = core::kFalse;
  if (recording_) {
    // OpenChartRecordFiles writes the comment into the file headers, but the slots receive it only
    // further down, so it is handed over through runComment_.
    runComment_ = comment;
    if (!OpenChartRecordFiles()) {
      recording_ = false;
      return;
    }
  }

  graph::CallMainWindow(graph::gMainWindowHooks.deactivateVoltmeter);
  // Everything left from the previous run is reset before the board can deliver a block: the
  // counters in Run, the write failure, the countdown and the half-finished shutter tick.
  Run.startRun();
  writeFailure_.clear();
  TickCountdown = Run.Timing.Countdown;
  shutterTickPending_ = false;
  // Has to come before the error exits below. It enables the Stop button, without which
  // EndChartAcquisition returns at once and the window would stay locked.
  setRunButtons(true);
  // state_.Running is handed over here. acquireddata drops every block while it is false, and
  // Timerch_Timer starts no measurement.
  acq::SetAcquisitionLock(core::kTrue, *this, state_.Running, acq::gAcquisitionBusy);
  graph::EnableScaleButtons(false, true, false);
  graph::SetMainButtonEnabled("bSavePlus", false);
  // These controls would change the axis, the markers or the recording choice during a run.
  // EndChartAcquisition enables them again, the three marker controls only if there are markers.
  for (QWidget* w : std::initializer_list<QWidget*>{IncDecMarker[0], IncDecMarker[1], MarkerTextBox,
                                                    xminminus, xminplus, xmaxminus, xmaxplus,
                                                    Xshift1[1], Xshift1[2], RecordScan}) {
    w->setEnabled(false);
  }
  for (int i = 1; i <= s.ChannelsCount; ++i) {
    set.Slot[static_cast<std::size_t>(s.Channels[static_cast<std::size_t>(i)])].Header.Comment =
        comment;
  }
  if (spectro::gZel250Connected) {
    acq::ApplyAdaptorSettings(windowMode(), 1, 0);
    acq::SetAdaptorAutoHV(false);
  }
  spectro::SpectrometerServices& detectors = spectro::Spectrometers();
  if (zel450or200()) {
    std::int16_t f1 = core::kFalse, f2 = core::kTrue, f3 = core::kFalse, f4 = core::kFalse,
                 f5 = core::kTrue, f6 = core::kFalse, f7 = core::kFalse;
    detectors.ApplyDetectorSettings(windowMode(), f1, f2, f3, f4, f5, f6, f7);
  }
  for (int i = 1; i <= s.ChannelsCount; ++i) {
    data::DataSet& d = set.Slot[static_cast<std::size_t>(s.Channels[static_cast<std::size_t>(i)])];
    CHRInit(d.X, d.Y, d.PointCount, s.Period, s.Points, set.XMilli != 0);
    d.Header.FileKind = 0;
  }
  // For a recorded run OpenChartRecordFiles has already put the file names in the slots and
  // refreshed the legend. Without recording, file names from an earlier run must be replaced here.
  if (!recording_) {
    for (int i = 1; i <= s.ChannelsCount; ++i) {
      const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
      set.Slot[static_cast<std::size_t>(k)].FileName = "Channel" + std::to_string(k);
    }
    graph::RefreshPlotLegend(*this);
  }
  platform::AnalogInput& ai = input();
  // The board is stopped before it is configured. The result is kept and tested only after the
  // window has been set up, so that one error path can undo everything.
  ai.stop();
  const platform::BoardStatus configured =
      acq::ConfigureAnalogInput(ai, s.Ch, s.ChCount, Run.Timing.HardwarePeriod, s.Trigger);
  // The filter follows the period the board really samples at, not the chart's own period between
  // points.
  if (zel450or200()) detectors.ApplyDetectorGain(spectro::GetFilterCode(Run.Timing.HardwarePeriod));
  AcqState->setText(s.Trigger ? kWaitingForTrigger : kRunning);
  data::AxisRange& range = state_.Current;
  range.XMin = 0;
  // Same span as in the set-up, in the unit of the axis: 101 points at 0.5 s end at 50, or at
  // 50000 when the axis is in milliseconds.
  range.XMax = (s.Points - 1) * static_cast<double>(s.Period) * (set.XMilli ? 1000.0 : 1.0);
  graph::SetXAxisRange(*CWGraph1, range.XMax, range.XMin);
  graph::ShowAxisLimits(*CWGraph1, graph::GraphWidget::kXAxis, range.XMin, range.XMax, *TextXmin,
                        *TextXmax);
  TimeStep->setText(QStringLiteral("Time step : ") +
                    QString::fromStdString(
                        core::FormatSignificant(static_cast<float>(s.Period * 1000.0f), 4, true)) +
                    QStringLiteral(" ms"));
  ScrollLabel->show();
  ScrollRect->show();
  if (DisplayInfo->isChecked()) {
    FilePts->setText(QStringLiteral("0 Point"));
    ScrollLabel->setText(QStringLiteral("Display 100% of Active File"));
    ScrollRect->setGeometry(0, 0, ScrollPanel->width(), ScrollPanel->height());
    FileBytes->setText(recording_ ? QStringLiteral("1039 Bytes") : QString());
  }
  ScrollPanel->setEnabled(false);
  core::gAcquisitionForm = this;
  // From here a further click on Run returns at its first line, until EndChartAcquisition clears
  // the flag.
  acq::gAcquisitionBusy = core::kTrue;
  ended_ = false;
  if (configured != platform::kBoardOk) {
    reportBoard(configured, "Analog input configuration");
    EndChartAcquisition();
    return;
  }
  platform::BoardStatus status = platform::kBoardOk;
  // There are three ways to start. A fast run lets the board pace itself, and the shutter opens
  // only after a successful start. A slow run without trigger takes one block of
  // kSlowSamplesPerPoint per point, started by Timerch_Timer. A slow run with trigger first waits
  // for a single scan.
  if (!Run.Timing.Slow) {
    status = ai.configure();
    if (status == platform::kBoardOk) status = ai.start();
    if (status == platform::kBoardOk) acq::OpenShutterIfInstalled();
  } else if (!s.Trigger) {
    // The first point is taken at once by the start below, and the timer counts the seconds to the
    // second one. The stop condition ends each start after one block, so every point needs a start
    // of its own.
    Timerch->start();
    ai.setScansPerEvent(kSlowSamplesPerPoint);
    ai.setStopCondition(platform::kStopAfterOneEvent);
    status = ai.configure();
    acq::OpenShutterIfInstalled();
    if (status == platform::kBoardOk) status = ai.start();
  } else {
    // One scan is enough to notice the trigger. The flag is set before the start so that
    // acquireddata does not take this block for a point, and the timer stays stopped until the
    // trigger has come.
    ai.setScansPerEvent(1);
    gTriggerBlockPending = core::kTrue;
    Timerch->stop();
    ai.setStopCondition(platform::kStopAfterOneEvent);
    status = ai.configure();
    if (status == platform::kBoardOk) status = ai.start();
  }
  if (status != platform::kBoardOk) {
    reportBoard(status, "Analog input start");
    EndChartAcquisition();
  }
}

// More than appearance: an enabled Run button means to bpause_Click that no run is on, and an
// enabled Stop button is what lets EndChartAcquisition work.
void Graph5::setRunButtons(bool running) {
  brun->setEnabled(!running);
  bpause->setEnabled(running);
  bstop->setEnabled(running);
  for (QPushButton* b : {brun, bpause, bstop}) b->setDown(false);
}

// ----- Pause, stop, timer ------------------------------------------------------------------------

void Graph5::bpause_Click() {
  // Nothing to pause without a run, and a run still waiting for its trigger cannot be paused. The
  // label text is the state compared here, so the three texts must stay distinct and be set only
  // through the constants.
  if (brun->isEnabled() || AcqState->text() == kWaitingForTrigger) return;
  platform::AnalogInput& ai = input();
  if (AcqState->text() == kPaused) {
    // Resume.
    Run.BlockCounter = 1;
    // Pausing closes the shutter only in mode 1, so only then does it have to be opened again,
    // ahead of the start.
    if (gChartShutterMode == 1) acq::OpenShutterIfInstalled();
    const platform::BoardStatus status = ai.start();
    if (Run.Timing.Slow) Timerch->start();
    // Stop must be enabled before the status is tested, because EndChartAcquisition does nothing
    // while it is disabled.
    bstop->setEnabled(true);
    AcqState->setText(kRunning);
    if (status != platform::kBoardOk) {
      reportBoard(status, "Analog input start");
      EndChartAcquisition();
    }
    return;
  }
  // Pause.
  Timerch->stop();
  // A pause may fall between opening the shutter and the start 250 ms later. Without this reset
  // the first tick after resuming would be taken for that late start.
  shutterTickPending_ = false;
  ai.stop();
  if (gChartShutterMode == 1) acq::CloseShutterIfInstalled();
  AcqState->setText(kPaused);
  // With Stop disabled EndChartAcquisition returns at once, so a paused run has to be resumed
  // before it can be ended.
  bstop->setEnabled(false);
}

void Graph5::bstop_Click() {
  EndChartAcquisition();
}

void Graph5::DAQError() {
  EndChartAcquisition();
}

// Counts whole seconds between the starts of a slow run. With a countdown of 5, the ticks at 1, 2,
// 3 and 4 s bring it from 5 down to 1, and the tick at 5 s starts the point. In shutter mode 1 the
// step to 1 shortens the interval: the shutter opens at 4.75 s and the point still starts at 5 s.
void Graph5::Timerch_Timer() {
  if (!Run.Timing.Slow) return;
  // The tick that comes 250 ms after the shutter opened starts the measurement.
  if (shutterTickPending_) {
    shutterTickPending_ = false;
    // A tick that arrives when no run is on must not start the board.
    if (state_.Running) input().start();
    TickCountdown = Run.Timing.Countdown;
    Timerch->setInterval(1000);
    return;
  }
  if (TickCountdown <= 1) {
    if (gChartShutterMode == 1) {
      acq::OpenShutterIfInstalled();
      shutterTickPending_ = true;
      Timerch->setInterval(250);
      return;
    }
    if (state_.Running) input().start();
    TickCountdown = Run.Timing.Countdown;
    Timerch->setInterval(1000);
    return;
  }
  TickCountdown -= 1;
  // With the shutter opened for each measurement, the last second before a start is split: the
  // shutter opens 750 ms into it, the measurement starts 250 ms later, on the whole second.
  Timerch->setInterval(TickCountdown == 1 && gChartShutterMode == 1 ? 750 : 1000);
}

// Ends a run for whatever reason: Stop, a board error, a failed start, a failed write or the last
// point. setRunButtons(false) below disables Stop, so a second call returns at once, and
// acquireddata may call it twice for one block.
void Graph5::EndChartAcquisition() {
  if (!bstop->isEnabled()) return;
  data::PlotSet& set = state_.Plots;
  ChartSettings& s = Settings;
  platform::Beep();
  // Board and timer stop first, so that nothing new is started while the window is unlocked and
  // the traces are finished.
  input().stop();
  Timerch->stop();
  shutterTickPending_ = false;
  if (gChartShutterMode == 1) acq::CloseShutterIfInstalled();
  // Gives the place up only if this window still holds it, so another window's entry is not
  // erased.
  if (core::gAcquisitionForm == this) core::gAcquisitionForm = nullptr;
  acq::gAcquisitionBusy = core::kFalse;
  // A run may end while still waiting for its trigger. If the flag stayed set, the first block of
  // the next run would be thrown away as a trigger block.
  gTriggerBlockPending = core::kFalse;
  setRunButtons(false);
  graph::CallMainWindow(graph::gMainWindowHooks.activateVoltmeter);
  acq::SetAcquisitionLock(core::kFalse, *this, state_.Running, acq::gAcquisitionBusy);
  state_.Running = core::kFalse;
  graph::EnableScaleButtons(true, true, true);
  graph::SetMainButtonEnabled("bSavePlus", true);
  graph::SetMainButtonEnabled("bMouseCursor", true);
  CommentsButton->setEnabled(true);
  RecordMarker->setEnabled(false);
  for (QWidget* w :
       std::initializer_list<QWidget*>{IncDecMarker[0], IncDecMarker[1], MarkerTextBox}) {
    w->setEnabled(Markers.Count > 0);
  }
  mSaveAs->setEnabled(true);
  for (QWidget* w : std::initializer_list<QWidget*>{xminminus, xminplus, xmaxminus, xmaxplus,
                                                    Xshift1[1], Xshift1[2], RecordScan}) {
    w->setEnabled(true);
  }
  AcqState->clear();
  auto warn = [this](const char* text) {
    platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, caption());
  };
  // The messages wait until the board is stopped and the controls are free again, and each appears
  // at most once per run because the marks are collected in Run.
  if (Run.Saturation) warn("WARNING : saturation on analogic input.");
  if (Run.BadValue) warn("Flux-Ora has found bad input values on one channel");
  if (Run.BadLog) warn("Scan stop : bad Log value");
  // Without a single point there is nothing to trim, draw or save, and DataSaved keeps its value.
  // The record files still have to be closed.
  if (Run.Acquired == 0) {
    CloseChartRecordFiles();
    recording_ = false;
    ScrollPanel->setEnabled(true);
    return;
  }
  // A recorded run is completed on disk first, with comment and markers, and then read back into
  // the slots. Without recording, the slots themselves are trimmed to what was acquired.
  if (recording_ && !Run.RecordFailure) {
    CloseChartRecordFiles();
    LoadChartRecordFiles();
  } else {
    for (int i = 1; i <= s.ChannelsCount; ++i) {
      const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
      data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
      // Trimming comes before drawing and before the header is filled, since both use the final
      // PointCount. The first point is X[1], and an empty slot gets 0 as its first X.
      TrimChartSlot(d, Run.Acquired, Run.LastTime);
      graph::DrawPlotAt(*CWGraph1, i, d.X, d.Y, d.PointCount, true);
      d.Header.FirstX = d.PointCount >= 1 ? static_cast<float>(d.X[1]) : 0.0f;
      d.Header.Decimation = 0;
      d.Header.LastX = static_cast<float>(Run.LastTime);
      d.Header.FileKind = 0;
      d.Header.PointCount = d.PointCount;
    }
  }
  // Cleared only now, because the choice between reading back and trimming above still needed it.
  recording_ = false;
  // Points were acquired: the traces are the window's data, whether or not a redraw came.
  state_.DataSaved = core::kFalse;
  // Code 13 is the Enter key. The call acts as if Enter had been typed in the Xmin box, which
  // applies the limits standing in the two text boxes to the graph.
  int enter = 13;
  graph::AxisLimitKeyPress(enter, QStringLiteral("Xmin"), *TextXmin, *TextXmax, *CWGraph1,
                           state_.Current, *this, state_.Previous);
  if (DisplayInfo->isChecked()) {
    UpdateChartFileInfo(Run.Acquired, "X", static_cast<double>(s.Period) * Run.Acquired);
  }
  ScrollPanel->setEnabled(true);
  // Automatic saving must not stop to ask about overwriting, so the question is switched off just
  // for this call and on again afterwards.
  if (data::gSavePlus.AutoSaveTraces) {
    state_.DataSaved = core::kFalse;
    data::gSavePlus.ConfirmOverwrite = core::kFalse;
    SavePlusChart();
    data::gSavePlus.ConfirmOverwrite = core::kTrue;
  }
}

// ----- Data events -------------------------------------------------------------------------------

void Graph5::acquireddata(const acq::AcquiredBlock& tabdata) {
  // A block may still arrive after the run has ended. It must not be added to traces that are
  // already trimmed or read back.
  if (!state_.Running) return;
  platform::AnalogInput& ai = input();
  // The trigger's own block starts the first real point.
  if (gTriggerBlockPending) {
    // The trigger scan is used only as a signal and its values are not charted. The board is
    // switched to immediate starts of full-size blocks, the first of which begins now. The
    // countdown starts here too, so the following points are timed from the trigger.
    gTriggerBlockPending = core::kFalse;
    ai.setScansPerEvent(kSlowSamplesPerPoint);
    ai.setStartCondition(platform::kStartImmediate);
    ai.configure();
    acq::OpenShutterIfInstalled();
    ai.start();
    TickCountdown = Run.Timing.Countdown;
    Timerch->setInterval(1000);
    Timerch->start();
    return;
  }
  // The block is in, so the shutter can close. Timerch_Timer opens it again 250 ms before the next
  // start.
  if (Run.Timing.Slow && gChartShutterMode == 1) acq::CloseShutterIfInstalled();
  // Also ends the waiting state, after which bpause_Click accepts a pause.
  AcqState->setText(kRunning);
  data::PlotSet& set = state_.Plots;
  ChartBlockContext ctx;
  ctx.LogY = CWGraph1->axisLog(graph::GraphWidget::kYAxis);
  ctx.Recording = recording_;
  ctx.XMilli = set.XMilli;
  ctx.YMilli = set.YMilli;
  ctx.Recorder = &records_;
  ctx.Markers = &Markers;
  const ChartBlockOutcome out = ProcessChartBlock(Settings, Run, set, tabdata, ctx);
  // A block may add samples without completing a point. There is then nothing to write, draw or
  // test for the end.
  if (out.NewPoints == 0) return;

  // The block's values go to the record files at its end.
  std::string failure;
  // The failure is only noted here and reported after the redraw, so the window shows the last
  // points before the message appears.
  if (recording_ && !records_.flush(failure)) writeFailure_ = failure;

  // The marker plot follows the strip.
  if (ShowMarkerOpt->isChecked() && Markers.Count >= 1) {
    graph::DrawPlotAt(*CWGraph1, 3, Markers.X, Markers.Y, Markers.Count, false);
  }
  if (out.Redraw) {
    // All channels advance together, so the point count of the first one serves for the axis
    // limits and the readouts of all.
    const std::int32_t n = set.Slot[static_cast<std::size_t>(Settings.Channels[1])].PointCount;
    TextXmin->setText(QString::fromStdString(ChartStripStartText(Settings, Run, n, set.XMilli)));
    TextXmax->setText(QString::fromStdString(ChartStripEndText(Settings, Run, set.XMilli)));
    state_.DataSaved = core::kFalse;
    if (DisplayInfo->isChecked()) {
      UpdateChartFileInfo(Run.Acquired, "X", static_cast<double>(Settings.Period) * Run.Acquired);
    }
    // The readouts take a list indexed from 1 and are given at most four channels, even when more
    // are recorded.
    std::array<std::int16_t, 8> order{};
    for (int i = 1; i <= Settings.ChannelsCount; ++i) {
      order[static_cast<std::size_t>(i)] = Settings.Channels[static_cast<std::size_t>(i)];
    }
    std::array<double, 8> means{};
    graph::ChannelReadoutTexts texts;
    if (graph::UpdateChannelReadouts(order, std::min<std::int16_t>(Settings.ChannelsCount, 4), set,
                                     n, set.YMilli, means, graph::ReadoutMode::Redraw, 0, 0,
                                     texts)) {
      graph::ShowChannelReadouts(texts);
    }
    drawStrip();
  }
  // A record file that could not be written ends the run at once; what the files hold stays.
  if (!writeFailure_.empty()) {
    platform::MsgBox(writeFailure_, platform::MsgButtons::Ok, platform::MsgIcon::Critical,
                     caption());
    // The return skips the other end tests, since the run is already over. The files are still
    // completed and read back, because the failure is held in writeFailure_ and not in
    // Run.RecordFailure.
    EndChartAcquisition();
    return;
  }
  // 12-14.
  if (out.Beep) platform::Beep();
  if (out.EndBadLog) EndChartAcquisition();
  // KeepBlockMarks comes before the end at the point limit, so that what it keeps in Run is there
  // when EndChartAcquisition looks for warnings.
  KeepBlockMarks(Run, out);
  if (out.EndLimit) EndChartAcquisition();
}

// Redraws each plot from its slot. An entry that is no slot number is skipped but keeps its place,
// so the later plots still match their index.
void Graph5::drawStrip() {
  const data::PlotSet& set = state_.Plots;
  for (int i = 1; i <= set.PlotCount; ++i) {
    const std::int16_t k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!graph::IsSlotNumber(k)) continue;
    const data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
    graph::DrawPlotAt(*CWGraph1, i, d.X, d.Y, d.PointCount, true);
  }
}

void Graph5::UpdateChartFileInfo(std::int32_t n, const std::string& form, double t) {
  (void)form;
  const data::PlotSet& set = state_.Plots;
  data::AxisRange shown;
  // The range is read from the graph itself, so the scroll bar shows what is displayed, even if
  // the user has changed the axis since the last block.
  graph::ReadAxisRange(shown, *CWGraph1);
  ChartFileInfoInput in;
  in.MinX = shown.XMin;
  in.MaxX = shown.XMax;
  const std::int16_t first = Settings.ChannelsCount >= 1 ? Settings.Channels[1] : 0;
  if (graph::IsSlotNumber(first)) in.First = &set.Slot[static_cast<std::size_t>(first)];
  in.Acquired = n;
  in.Time = t;
  in.Recording = RecordScan->isChecked();
  in.Recorded = Run.Recorded;
  if (graph::IsSlotNumber(set.ActiveSlot)) {
    in.ActiveFirstX = set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header.FirstX;
  }
  // The computation works in twips. The panel width is converted on the way in, and the bar's
  // width and position are converted back to pixels below.
  in.PanelWidthTwips = ScrollPanel->width() * platform::kTwipsPerPixel;
  const ChartFileInfo info = ComputeChartFileInfo(in);
  FileBytes->setText(QString::fromStdString(info.FileBytes));
  FilePts->setText(QString::fromStdString(info.FilePts));
  ScrollLabel->setText(QString::fromStdString(info.Label));
  const int width = platform::TwipsToPixels(info.Width);
  const int left = platform::TwipsToPixels(info.Left);
  // The bar is touched only when its size or place changes, as this may run at every redraw.
  if (ScrollRect->width() != width || ScrollRect->x() != left) {
    ScrollRect->setGeometry(left, 0, width, ScrollPanel->height());
  }
}

// ----- Record files ------------------------------------------------------------------------------

bool Graph5::OpenChartRecordFiles() {
  data::PlotSet& set = state_.Plots;
  const ChartSettings& s = Settings;
  Run.RecordFailure = core::kFalse;
  const std::string folder = data::gTempFolder;
  if (!data::EnsureTempFolder(folder)) {
    platform::MsgBox("The temporary folder " + folder + " cannot be used: nothing can be recorded.",
                     platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, caption());
    Run.RecordFailure = core::kTrue;
    return false;
  }
  // Works on a copy of the counter, so a refused start uses up no file numbers.
  std::int16_t counter = data::gTempFiles.Number;
  std::array<std::string, 8> names;
  bool refused = false;
  for (int i = 1; i <= s.ChannelsCount && !refused; ++i) {
    const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
    names[static_cast<std::size_t>(i)] =
        NextChartRecordName(folder, data::gTempFiles.Letters, counter);
    // The name is still taken, so the counter advances for these signals as well and their slots
    // get a name further down.
    if (k > 4) continue;  // Excit1, Excit2 and Ratio: a name, no file
    const std::string& path = names[static_cast<std::size_t>(i)];
    std::error_code ec;
    // symlink_status looks at the entry itself and does not follow a link, so a link with a
    // missing target also counts as an existing file.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
      const platform::MsgResult answer =
          platform::MsgBox("File \"" + path + "\" already exist, do you want to rewrite it ?",
                           platform::MsgButtons::YesNo, platform::MsgIcon::Question, caption());
      if (answer != platform::MsgResult::Yes) {
        refused = true;
        break;
      }
      std::filesystem::remove(path, ec);
    }
    // A copy of the header takes the new comment. The slot keeps its old one in case the start is
    // still refused.
    data::DataSetHeader header = set.Slot[static_cast<std::size_t>(k)].Header;
    header.Comment = runComment_;
    std::string error;
    if (!records_.open(k, path, header, s.Period, error)) {
      platform::MsgBox(error, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, caption());
      refused = true;
    }
  }
  // One refusal undoes the whole start. If channel 1 was opened and the rewrite for channel 2 is
  // declined, the file of channel 1 is closed and deleted, the file of channel 2 stays, and the
  // number counter is unchanged.
  if (refused) {
    records_.closeAll();
    for (int i = 1; i <= s.ChannelsCount; ++i) {
      // An empty name means the loop never reached this channel. Comparing with the recorder's
      // path limits deletion to files it opened, so one the user chose to keep is spared.
      const std::string& path = names[static_cast<std::size_t>(i)];
      const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
      // Files made for this run, still empty, go again.
      if (!path.empty() && records_.path(k) == path) std::filesystem::remove(path);
    }
    Run.RecordFailure = core::kTrue;
    return false;
  }
  // The names are the slots' from now on, and the counter moves on.
  data::gTempFiles.Number = counter;
  for (int i = 1; i <= s.ChannelsCount; ++i) {
    const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
    data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
    d.FileName = names[static_cast<std::size_t>(i)];
    d.Header.Decimation = 0;
  }
  graph::RefreshPlotLegend(*this);
  // A recorded run begins without markers, since those set during it are written into its files.
  ClearChartMarkers();
  RecordMarker->setEnabled(true);
  return true;
}

// Completes each open file with the slot's comment and the marker list, then closes them all.
// Channels without an open file are skipped, so a call after an unrecorded run does no harm. An
// error on one file is shown and the others are still completed.
void Graph5::CloseChartRecordFiles() {
  const data::MarkerList markers = markerList(Markers);
  for (int i = 1; i <= Settings.ChannelsCount; ++i) {
    const std::int16_t k = Settings.Channels[static_cast<std::size_t>(i)];
    if (!records_.isOpen(k)) continue;
    std::string error;
    const std::string& comment = state_.Plots.Slot[static_cast<std::size_t>(k)].Header.Comment;
    if (!records_.complete(k, comment, markers, error)) {
      platform::MsgBox(error, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, caption());
    }
  }
  records_.closeAll();
}

// Replaces the strip kept in memory by the traces as recorded. It must follow
// CloseChartRecordFiles, which adds the markers and comment read here. Slots above 4 have no file
// and are drawn from memory, as is a channel whose file gives no usable trace.
void Graph5::LoadChartRecordFiles() {
  data::PlotSet& set = state_.Plots;
  for (int i = 1; i <= Settings.ChannelsCount; ++i) {
    const std::int16_t k = Settings.Channels[static_cast<std::size_t>(i)];
    data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
    if (k >= 1 && k <= 4) {
      if (std::optional<data::TraceReadResult> back = ReadBackChartRecord(d.FileName)) {
        data::TraceReadResult& r = *back;
        if (r.ok()) {
          d.X = std::move(r.trace.X);
          d.Y = std::move(r.trace.Y);
          d.PointCount = r.trace.Count;
          d.Header = r.trace.Header;
          d.Markers = r.trace.Markers;
          // Each file received the same marker list, so it does not matter that a later channel
          // replaces the one before. A file without markers, or with a count above the limit,
          // leaves the present list alone.
          if (r.trace.Markers.Count >= 1 && r.trace.Markers.Count <= kChartMaxMarkers) {
            Markers.clear();
            // markerList reads Times from index 1, so these appends rely on clear() leaving an
            // element 0 in place. Count is set last, once the elements are there.
            for (int m = 1; m <= r.trace.Markers.Count; ++m) {
              Markers.Times.push_back(r.trace.Markers.X[static_cast<std::size_t>(m)]);
              Markers.X.push_back(r.trace.Markers.X[static_cast<std::size_t>(m)]);
              Markers.Y.push_back(0);
              Markers.Sample.push_back(0);
            }
            Markers.Count = r.trace.Markers.Count;
          }
        } else {
          platform::MsgBox(r.message, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                           caption());
        }
      }
    }
    graph::DrawPlotAt(*CWGraph1, i, d.X, d.Y, d.PointCount, true);
  }
  graph::ReadAxisRange(state_.Current, *CWGraph1);
  if (Markers.Count > 0) drawMarkerPlot();
}

// ----- Markers -----------------------------------------------------------------------------------

void Graph5::ClearChartMarkers() {
  // The old count decides whether there is a plot to remove, so the test must come before the list
  // is cleared.
  if (Markers.Count > 0) {
    graph::ClearMarkerPlot(*CWGraph1);
    graph::HideMarkerPlot(*CWGraph1);
  }
  Markers.clear();
  MarkerPlot = graph::MarkerPoints{};
  MarkerTextBox->clear();
}

void Graph5::drawMarkerPlot() {
  const data::PlotSet& set = state_.Plots;
  if (Markers.Count <= 0 || !graph::IsSlotNumber(set.ActiveSlot)) return;
  const data::MarkerList list = markerList(Markers);
  // The marker points are prepared even when the plot is hidden. PlotTraceMarkers uses them, so
  // this call has to come first.
  graph::InitPlotMarkers(MarkerPlot, list, set.ActiveSlot, *CWGraph1, nullptr, set, set.XMilli);
  if (ShowMarkerOpt->isChecked()) {
    graph::PlotTraceMarkers(true, set.ActiveSlot, set, list, MarkerPlot, *CWGraph1, state_.Current,
                            set.XMilli);
    graph::ShowMarkerPlot(*CWGraph1);
  } else {
    graph::HideMarkerPlot(*CWGraph1);
  }
}

void Graph5::RecordMarker_Click() {
  const data::PlotSet& set = state_.Plots;
  const std::int16_t k = set.ActiveSlot;
  // n is the number of points in the active slot, so the marker is placed at its latest point. It
  // is 0 when no slot is active.
  const std::int32_t n =
      graph::IsSlotNumber(k) ? set.Slot[static_cast<std::size_t>(k)].PointCount : 0;
  const MarkerRecordResult r =
      RecordChartMarker(Markers, Run.Recorded, Run.LastTime, ChartPointX(k, n), ChartPointY(k, n));
  // A full list switches the button off, and OpenChartRecordFiles enables it again for the next
  // recorded run.
  if (r == MarkerRecordResult::Full) RecordMarker->setEnabled(false);
  if (r == MarkerRecordResult::Added) {
    MarkerTextBox->setText(QString::number(Markers.Count));
    graph::DrawPlotAt(*CWGraph1, 3, Markers.X, Markers.Y, Markers.Count, false);
    if (ShowMarkerOpt->isChecked()) {
      UpdateMarkerValues();
      // The plot needs showing only for the first marker, as later ones are added to a plot
      // already visible.
      if (Markers.Count == 1) graph::ShowMarkerPlot(*CWGraph1);
    }
  }
  FalseText->setFocus();
}

// Shared by the step buttons and the typed number. The new limits are first written to the text
// boxes and then applied as if Enter had been pressed, but only when the range really moved.
// focusBox keeps the cursor in the box for further typing.
void Graph5::moveToSelectedMarker(bool focusBox) {
  MarkerTextBox->setText(QString::number(Markers.Selected));
  if (graph::MoveXRangeToMarker(Markers.Selected, Markers.Count, state_.Plots.XMilli, Markers.Times,
                                state_.Current, *TextXmin, *TextXmax)) {
    int enter = 13;
    graph::AxisLimitKeyPress(enter, QStringLiteral("Xmin"), *TextXmin, *TextXmax, *CWGraph1,
                             state_.Current, *this, state_.Previous);
  }
  if (focusBox) {
    MarkerTextBox->setFocus();
  } else {
    FalseText->setFocus();
  }
}

// Index 0 steps back and any other index steps forward. When there is no marker in that direction
// it beeps and leaves the axis alone.
void Graph5::IncDecMarker_MouseDown(int Index) {
  const bool moved = Index == 0 ? SelectPreviousMarker(Markers) : SelectNextMarker(Markers);
  if (!moved) {
    platform::Beep();
    return;
  }
  moveToSelectedMarker(false);
}

void Graph5::MarkerTextBox_Enter() {
  if (Markers.Count <= 0) return;
  bool ok = false;
  const long long typed = MarkerTextBox->text().toLongLong(&ok);
  // Text that is not a whole number is passed on as 0. Even after a beep the call below rewrites
  // the box with the selected marker's number, so a rejected entry does not stay there.
  if (!SelectTypedMarker(Markers, ok ? typed : 0)) platform::Beep();
  moveToSelectedMarker(true);
}

// During a run RecordMarker_Click keeps feeding the marker plot, so it only has to be shown.
// Otherwise drawMarkerPlot places the markers anew on the active trace.
void Graph5::ShowMarkerOpt_Click() {
  if (Markers.Count > 0) {
    if (!ShowMarkerOpt->isChecked()) {
      graph::HideMarkerPlot(*CWGraph1);
    } else if (state_.Running) {
      graph::ShowMarkerPlot(*CWGraph1);
      UpdateMarkerValues();
    } else {
      drawMarkerPlot();
    }
  }
  FalseText->setFocus();
}

// Call it once per window, as Qt would run a handler twice per click after a second connection.
// The marker step buttons react to the press, the others to the completed click.
void Graph5::connectRunControls() {
  connect(brun, &QPushButton::clicked, this, &Graph5::brun_Click);
  connect(bpause, &QPushButton::clicked, this, &Graph5::bpause_Click);
  connect(bstop, &QPushButton::clicked, this, &Graph5::bstop_Click);
  connect(Timerch, &QTimer::timeout, this, &Graph5::Timerch_Timer);
  connect(RecordMarker, &QPushButton::clicked, this, &Graph5::RecordMarker_Click);
  connect(IncDecMarker[0], &QPushButton::pressed, this, [this] { IncDecMarker_MouseDown(0); });
  connect(IncDecMarker[1], &QPushButton::pressed, this, [this] { IncDecMarker_MouseDown(1); });
  connect(ShowMarkerOpt, &QCheckBox::clicked, this, &Graph5::ShowMarkerOpt_Click);
}

}  // namespace chart
