// The chart window's set-up, its run (started, shown and ended through ChartAcquisition), the
// file-size read-outs, the run's questions and the markers.

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "chart/chart_comment.h"
#include "chart/chart_state.h"
#include "chart/ui/chart_window.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/numeric.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/setup_form.h"
#include "daq/ui/acquisition_lock.h"
#include "data/data_state.h"
#include "graph/channel_readouts.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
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
#include "spectro/monochromator_motion.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"

namespace chart {
namespace {

const QString kWaitingForTrigger = QStringLiteral("Waiting for Trigger");
const QString kRunning = QStringLiteral("Running");
const QString kPaused = QStringLiteral("Paused");

// Slots 1 to 4 are the measured channels, 5 to 7 have names of their own, and another number gives
// an empty name. InitDMA stores the result as the slot's FileName before it refreshes the legend.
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

}  // namespace

// ----- Set-up ------------------------------------------------------------------------------------

void Graph5::InitDMA(std::int16_t Shift) {
  (void)Shift;
  // A Run put off behind a move goes once the set-up is in place, not inside its question or
  // its warnings.
  QuestionAboutWork asking(*this);
  // The order matters from here on: the question about unsaved curves first, then the settings
  // check, the units, empty slots and plots, the board timing, and last the headers and the axis,
  // which depend on what the timing left in Settings.
  data::PlotSet& set = state_.Plots;
  graph::GraphWidget& g = *CWGraph1;
  // The set-up asked for is the one given now: while the question is open the window may be
  // activated again, which puts its old set-up back into the global record.
  const ChartSettings asked = gChartSettings;
  std::int16_t cancel = core::kFalse;
  confirmUnsavedCurves(cancel, graph::kNewSetupAction, set.SlotOrder, set.PlotCount,
                       state_.DataSaved, set.ActiveSlot);
  // A refusal leaves before Settings, the slots or the plots have been touched, so the curves on
  // show stay as they were.
  if (cancel) return;

  // The set-up, with unusable stored values replaced.
  Settings = asked;
  gChartSettings = asked;
  // The check works on the window's own copy, which the rest of the set-up reads through s, and
  // returns the names of the entries it had to replace, for the message below.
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

  // Only slots 1 to 4 are measured channels with units to assign; 5 to 7 are passed over. Entry 0
  // is unused: Channels 2, 5, 1 give measured[1] = 2, measured[2] = 1 and a count of 2. The limit
  // of 4 keeps the index inside the array even if a channel is listed twice.
  std::array<std::int16_t, 5> measured{};
  std::int16_t measuredCount = 0;
  for (int i = 1; i <= count && measuredCount < 4; ++i) {
    const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
    if (k >= 1 && k <= 4) measured[static_cast<std::size_t>(++measuredCount)] = k;
  }
  daq::AssignChannelUnits(measured, measuredCount, s.Mode1, s.Mode2, s.Reference1, s.Reference2,
                          graph::kChartWindow, set, s.Displaymode, s.Displaymode2,
                          instruments_.installation());
  AcqFrame->setTitle(s.Trigger ? QStringLiteral("Scope (with Trigger)") : QStringLiteral("Scope"));
  // Every chart slot is emptied, not only the chosen ones, so a channel dropped from the set-up
  // keeps no points or file name from before.
  for (int k = 1; k <= kChartMaxChannels; ++k) {
    data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
    d.PointCount = 0;
    d.FileName.clear();
    d.X.assign(1, 0.0);
    d.Y.assign(1, 0.0);
  }
  graph::RemoveDataPlots(g);
  set.PlotCount = 0;
  set.SlotOrder.fill(0);
  // Position i on the graph shows the slot in SlotOrder[i], and the colour follows the slot, not
  // the position: Channels 1, 3 put slot 3 at position 2 in gTraceColors[3]. Later drawing relies
  // on plots and SlotOrder being filled in the same order.
  for (int i = 1; i <= count; ++i) {
    const std::int16_t k = s.Channels[static_cast<std::size_t>(i)];
    set.PlotCount += 1;
    g.addPlot();
    set.SlotOrder[static_cast<std::size_t>(i)] = k;
    graph::SetSlotColor(g, set, k, graph::gTraceColors[static_cast<std::size_t>(k)]);
  }
  // The board timing adjusts the strip to whole blocks.
  Acquisition->prepare();
  // Headers start from a clean state with no measured X range. The unit falls back to seconds when
  // the set names none.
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
  // ActiveSlot holds a slot number and ActivePosition a place in SlotOrder: Channels 3, 1 make
  // slot 3 active at position 1. Without channels both are 0, which the later IsSlotNumber tests
  // catch.
  set.ActiveSlot = count >= 1 ? s.Channels[1] : 0;
  set.SecondSlot = 0;
  set.ActivePosition = count >= 1 ? 1 : 0;
  graph::RefreshPlotLegend(*this);
  data::AxisRange& range = state_.Current;
  range.XMin = 0;
  // The first point lies at 0, so the last is Points - 1 steps away: 101 points of 0.5 s end at 50
  // s. It has to be computed after prepare(), which may have changed the strip.
  range.XMax = (s.Points - 1) * static_cast<double>(s.Period);
  graph::SetXAxisRange(g, range.XMax, range.XMin);
  graph::ShowAxisLimits(g, graph::GraphWidget::kXAxis, range.XMin, range.XMax, *TextXmin,
                        *TextXmax);
  // Without points there is nothing to scale, read with the cursor, comment or save.
  // showRunStopped turns these controls on again.
  graph::Controls().enableScaleButtons(false, false, false);
  graph::Controls().setButtonEnabled(graph::MainButton::MouseCursor, false);
  CommentsButton->setEnabled(false);
  Menus.mSaveAs->setEnabled(false);
  // Empty traces count as saved, so Save + only beeps. The first redraw of a run, or its end with
  // points, clears the flag.
  state_.DataSaved = core::kTrue;
  if (DisplayInfo->isChecked()) {
    FileBytes->clear();
    FilePts->setText(QStringLiteral("0 Points"));
    ScrollRect->hide();
    ScrollLabel->hide();
  }
  const std::string yUnit = graph::IsSlotNumber(set.ActiveSlot)
                                ? set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header.YUnit
                                : std::string();
  graph::SetYAxisUnit(yUnit, set.YUnit, set.YMilli, g, *this);
  ClearChartMarkers();
}

// ----- Run ---------------------------------------------------------------------------------------

std::string Graph5::SampleComment() const {
  // Gathers the state of the instruments, the main window's panels and the set-up at the moment of
  // the call, then leaves the wording to BuildSampleComment. Called while a monochromator moves,
  // it would store a passing position, which is why brun_Click waits first.
  const core::Installation installed = instruments_.installation();
  SampleCommentInput in;
  in.Zel250 = installed.zel250;
  in.Zel450 = installed.zel450;
  in.ExcitationSlit = spectro::gScanSettings.ExcitationSlit;
  in.EmissionSlit = spectro::gScanSettings.EmissionSlit;
  in.ExcitationWave = platform::ToCp1252(graph::Controls().panelText(graph::MainPanel::TextWave0));
  in.EmissionWave = platform::ToCp1252(graph::Controls().panelText(graph::MainPanel::TextWave1));
  in.HighVoltage = instruments_.spectrometers().highVoltage().volts[0];
  in.Reference1 = Settings.Reference1 != 0;
  in.DiodeGainIndex = daq::gZel250Settings.PhotodiodeGain;
  in.Period = Settings.Period;
  in.Points = Settings.Points;
  in.Mode1 = Settings.Mode1;
  in.Mode2 = Settings.Mode2;
  // The references are indexed from 1 here, while the drive below counts from 0: excitation 0,
  // emission 1.
  in.V0Set1 = spectro::gChannelReferences.V0[1];
  in.V0Set2 = spectro::gChannelReferences.V0[2];
  const spectro::MonochromatorPosition& drive = instruments_.spectrometers().position();
  in.ExcitationNm = drive.wavelength(0);
  in.EmissionNm = drive.wavelength(1);
  // The known flags travel with the wavelengths, so that the comment can tell a real position from
  // one that has not been established.
  in.ExcitationKnown = drive.known(0);
  in.EmissionKnown = drive.known(1);
  in.EmissionMono = instruments_.spectrometers().emissionMonochromatorInUse();
  // The voltage follows the system's decimal sign but without thousands separators: 1200 is
  // written 1200, not 1,200. Fifteen significant digits keep a fraction such as 650.5 unrounded.
  QLocale locale = QLocale::system();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  in.HighVoltageLocale = platform::ToCp1252(locale.toString(in.HighVoltage, 'g', 15));
  return BuildSampleComment(in);
}

bool Graph5::recordingNow() const {
  return Acquisition->recording();
}

void Graph5::brun_Click() {
  // The run's comment stores where the monochromators stand: a Run clicked while one moves
  // starts once the moves have ended, from where it then stands.
  // Not inside one of the window's questions about its work (a close, a new set-up, a save):
  // asked again once it is over, if the window stays.
  spectro::WhenMonochromatorsStill(
      instruments_.spectrometers().findings().motion(), questionHold(), [this] {
        if (!brun->isEnabled()) return;  // a run started meanwhile, by an earlier click
        // The axis type, the Record box and the comment are read when the run really starts, not
        // when the button was clicked, so changes made during the wait count.
        Acquisition->setLogY(CWGraph1->axisLog(graph::GraphWidget::kYAxis));
        ChartAcquisition::StartRequest request;
        request.Record = RecordScan->isChecked();
        request.Comment = SampleComment();
        // A start that succeeds raises the button through showRunState; one that is refused or
        // fails may bring no state change, so it is raised here.
        if (Acquisition->start(request) != ChartAcquisition::StartResult::Started)
          brun->setDown(false);
      });
}

// Called on each state change of the run, and the one place that sets the three run buttons. A
// paused run has Run and Stop off and only Pause on, since it must be resumed before it can be
// stopped.
void Graph5::showRunState(ChartAcquisition::State state, ChartAcquisition::State previous) {
  using State = ChartAcquisition::State;
  brun->setEnabled(state == State::Idle);
  bpause->setEnabled(state != State::Idle);
  bstop->setEnabled(state == State::Running || state == State::WaitingForTrigger);
  for (QPushButton* b : {brun, bpause, bstop}) b->setDown(false);
  switch (state) {
    case State::Idle:
      AcqState->clear();
      break;
    case State::WaitingForTrigger:
      AcqState->setText(kWaitingForTrigger);
      break;
    case State::Running:
      AcqState->setText(kRunning);
      break;
    case State::Paused:
      AcqState->setText(kPaused);
      break;
  }
  // Only leaving or reaching Idle starts or ends the display of a run. Idle to WaitingForTrigger
  // calls showRunStarted once; the step on to Running, a pause and a resume leave the window's
  // controls alone.
  if (state != State::Idle && previous == State::Idle) showRunStarted();
  if (state == State::Idle && previous != State::Idle) showRunStopped();
}

// Takes the window from editing to acquiring. What is locked here is released by showRunStopped,
// except the overview bar, which showRunEnd releases; a control added to one side needs its
// counterpart on the other.
void Graph5::showRunStarted() {
  data::PlotSet& set = state_.Plots;
  const ChartSettings& s = Settings;
  graph::CallMainWindow("graph::gMainWindowHooks.deactivateVoltmeter",
                        graph::gMainWindowHooks.deactivateVoltmeter);
  daq::LockAcquisitionControls(true, *this, instruments_.installation());
  graph::Controls().enableScaleButtons(false, true, false);
  graph::Controls().setButtonEnabled(graph::MainButton::SavePlus, false);
  for (QWidget* w : std::initializer_list<QWidget*>{IncDecMarker[0], IncDecMarker[1], MarkerTextBox,
                                                    xminminus, xminplus, xmaxminus, xmaxplus,
                                                    Xshift1[1], Xshift1[2], RecordScan}) {
    w->setEnabled(false);
  }
  // For a recorded run the recordsOpened handler refreshes the legend instead.
  if (!Acquisition->recording()) graph::RefreshPlotLegend(*this);
  // The strips start empty: nothing of an earlier run stays drawn on the new run's axis.
  for (int i = 1; i <= set.PlotCount; ++i) CWGraph1->clearPlot(i + graph::kMarkerPlot);
  data::AxisRange& range = state_.Current;
  range.XMin = 0;
  // Period is in seconds and the axis may be in milliseconds: 101 points of 0.5 s end at 50, or at
  // 50000 with XMilli set.
  range.XMax = (s.Points - 1) * static_cast<double>(s.Period) * (set.XMilli ? 1000.0 : 1.0);
  graph::SetXAxisRange(*CWGraph1, range.XMax, range.XMin);
  graph::ShowAxisLimits(*CWGraph1, graph::GraphWidget::kXAxis, range.XMin, range.XMax, *TextXmin,
                        *TextXmax);
  // The period is shown in milliseconds whatever unit the axis has: 0.002 s is passed on as 2.
  TimeStep->setText(QStringLiteral("Time step : ") +
                    QString::fromStdString(
                        core::FormatSignificant(static_cast<float>(s.Period * 1000.0f), 4, true)) +
                    QStringLiteral(" ms"));
  ScrollLabel->show();
  ScrollRect->show();
  if (DisplayInfo->isChecked()) {
    FilePts->setText(QStringLiteral("0 Point"));
    ScrollLabel->setText(QStringLiteral("Display 100% of Active File"));
    // At the start the strip shows the whole run, so the rectangle fills the bar. The progress
    // signal then resizes it through UpdateChartFileInfo.
    ScrollRect->setGeometry(0, 0, ScrollPanel->width(), ScrollPanel->height());
    FileBytes->setText(Acquisition->recording() ? QStringLiteral("1039 Bytes") : QString());
  }
  // The overview cannot be dragged while the strip moves by itself. Both ways out of showRunEnd
  // enable it again.
  ScrollPanel->setEnabled(false);
}

void Graph5::showRunStopped() {
  graph::CallMainWindow("graph::gMainWindowHooks.activateVoltmeter",
                        graph::gMainWindowHooks.activateVoltmeter);
  daq::LockAcquisitionControls(false, *this, instruments_.installation());
  graph::Controls().enableScaleButtons(true, true, true);
  graph::Controls().setButtonEnabled(graph::MainButton::SavePlus, true);
  graph::Controls().setButtonEnabled(graph::MainButton::MouseCursor, true);
  CommentsButton->setEnabled(true);
  // A marker belongs to a point being recorded, so the button goes off with the run; recordsOpened
  // turns it on for the next recorded one.
  RecordMarker->setEnabled(false);
  for (QWidget* w :
       std::initializer_list<QWidget*>{IncDecMarker[0], IncDecMarker[1], MarkerTextBox}) {
    // Stepping to a marker, or typing its number, needs at least one, so these three come back
    // only when the run left some.
    w->setEnabled(Markers.Count > 0);
  }
  Menus.mSaveAs->setEnabled(true);
  for (QWidget* w : std::initializer_list<QWidget*>{xminminus, xminplus, xmaxminus, xmaxplus,
                                                    Xshift1[1], Xshift1[2], RecordScan}) {
    w->setEnabled(true);
  }
}

// The kind picks the icon. Write errors and warnings carry this window's caption, while board
// errors and events use the message box's own title. There is no default case: a new kind shows
// nothing until it is added here.
void Graph5::showRunMessage(const std::string& text, ChartAcquisition::MessageKind kind) {
  switch (kind) {
    case ChartAcquisition::MessageKind::BoardError:
      platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Critical);
      break;
    case ChartAcquisition::MessageKind::WriteError:
      platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Critical, caption());
      break;
    case ChartAcquisition::MessageKind::Warning:
      platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, caption());
      break;
    case ChartAcquisition::MessageKind::BoardEvent:
      platform::MsgBox(text);
      break;
  }
}

// ----- Pause, stop, timer ------------------------------------------------------------------------

void Graph5::bpause_Click() {
  // One button for both directions: the run decides by its own state, and the new state comes back
  // through showRunState, so no control is changed here.
  Acquisition->pauseOrResume();
}

void Graph5::bstop_Click() {
  EndChartAcquisition();
}

void Graph5::Timerch_Timer() {
  Acquisition->tick();
}

void Graph5::EndChartAcquisition() {
  // Only asks the run to stop. The buttons follow from stateChanged and the final drawing from
  // ended.
  Acquisition->stop();
}

void Graph5::showRunEnd(std::int32_t acquired, bool readBack) {
  data::PlotSet& set = state_.Plots;
  const ChartSettings& s = Settings;
  // A run that ended without a point has nothing to draw or save: the overview bar is released and
  // DataSaved stays as it was.
  if (acquired == 0) {
    ScrollPanel->setEnabled(true);
    return;
  }
  // Traces are drawn from their stored arrays, no longer through the moving strip view that
  // drawStrip uses during the run.
  for (int i = 1; i <= s.ChannelsCount; ++i) {
    const data::DataSet& d =
        set.Slot[static_cast<std::size_t>(s.Channels[static_cast<std::size_t>(i)])];
    graph::DrawPlotAt(*CWGraph1, i, d.X, d.Y, d.PointCount, true);
  }
  if (readBack) {
    graph::ReadAxisRange(state_.Current, *CWGraph1);
    // Read back, the run is its whole record thinned out: the strip shown is read again at full
    // resolution, whether or not the limit boxes below give another range.
    rereadRecordedRange(state_.Current);
    if (Markers.Count > 0) drawMarkerPlot();
  }
  // Points were acquired: the traces are the window's data, whether or not a redraw came.
  state_.DataSaved = core::kFalse;
  // Code 13 stands for Enter: the limits in the two boxes are applied to the axis as if the user
  // had confirmed them in the Xmin box.
  int enter = 13;
  graph::AxisLimitKeyPress(enter, QStringLiteral("Xmin"), *TextXmin, *TextXmax, *CWGraph1,
                           state_.Current, *this, state_.Previous);
  if (DisplayInfo->isChecked()) {
    // The run's length is its points times the period: 200 points of 0.5 s make 100 s.
    UpdateChartFileInfo(acquired, "X", static_cast<double>(s.Period) * acquired);
  }
  ScrollPanel->setEnabled(true);
  if (data::gSavePlus.AutoSaveTraces) {
    // SavePlusChart beeps and writes nothing while the data counts as saved, so the flag is
    // cleared once more right before it. The overwrite question is off for this one call, so that
    // an automatic save does not wait for an answer, and on again after it.
    state_.DataSaved = core::kFalse;
    data::gSavePlus.ConfirmOverwrite = core::kFalse;
    SavePlusChart();
    data::gSavePlus.ConfirmOverwrite = core::kTrue;
  }
}

// ----- Data events -------------------------------------------------------------------------------

void Graph5::showRunPoints(std::int32_t newPoints, bool redraw) {
  (void)newPoints;
  data::PlotSet& set = state_.Plots;
  // The marker plot follows the strip.
  if (ShowMarkerOpt->isChecked() && Markers.Count >= 1) drawRunMarkers();
  if (!redraw) return;
  const ChartRunState& run = Acquisition->counters();
  // The first channel's count stands for all of them in the limits and the read-outs.
  const std::int32_t n = set.Slot[static_cast<std::size_t>(Settings.Channels[1])].PointCount;
  TextXmin->setText(QString::fromStdString(ChartStripStartText(Settings, run, n, set.XMilli)));
  TextXmax->setText(QString::fromStdString(ChartStripEndText(Settings, run, set.XMilli)));
  // The axis is the run's time, as the boxes show it.
  const ChartStripView view = stripShown();
  data::AxisRange& range = state_.Current;
  range.XMin = view.XMin;
  range.XMax = view.XMax;
  graph::SetXAxisRange(*CWGraph1, range.XMax, range.XMin);
  // From the first redraw on, the window holds unsaved measurements, so closing it or asking for a
  // new set-up raises the question about them.
  state_.DataSaved = core::kFalse;
  std::array<std::int16_t, 8> order{};
  for (int i = 1; i <= Settings.ChannelsCount; ++i) {
    order[static_cast<std::size_t>(i)] = Settings.Channels[static_cast<std::size_t>(i)];
  }
  std::array<double, 8> means{};
  graph::ChannelReadoutTexts texts;
  // At most four channels get a read-out: with six chosen, the first four are passed. The texts
  // are shown only when the call says there is something to show.
  if (graph::UpdateChannelReadouts(order, std::min<std::int16_t>(Settings.ChannelsCount, 4), set, n,
                                   set.YMilli, means, graph::ReadoutMode::Redraw, 0, 0, texts)) {
    graph::ShowChannelReadouts(texts);
  }
  // Drawn with the same view that set the axis above, so the points and the limits cannot belong
  // to different moments of the run.
  drawStrip(view);
}

// The strip, the markers and runView take their time range and shift from here, which keeps them
// aligned. Without a valid first channel the count is 0 and the view is that of an empty strip.
ChartStripView Graph5::stripShown() const {
  const data::PlotSet& set = state_.Plots;
  const std::int16_t first = Settings.ChannelsCount >= 1 ? Settings.Channels[1] : 0;
  const std::int32_t n =
      graph::IsSlotNumber(first) ? set.Slot[static_cast<std::size_t>(first)].PointCount : 0;
  return ChartStripShown(Settings, Acquisition->counters(), n, set.XMilli != 0);
}

// The measured points only, at their times in the run: the strip's positions not yet reached
// hold no measurement.
void Graph5::drawStrip(const ChartStripView& view) {
  const data::PlotSet& set = state_.Plots;
  for (int i = 1; i <= set.PlotCount; ++i) {
    const std::int16_t k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!graph::IsSlotNumber(k)) continue;
    std::int32_t n = 0;
    // drawnX_ and drawnY_ are work buffers, refilled for each trace and, for X, by drawRunMarkers:
    // their contents serve only the draw that follows.
    ChartShownPoints(set.Slot[static_cast<std::size_t>(k)], view, drawnX_, drawnY_, n);
    graph::DrawPlotAt(*CWGraph1, i, drawnX_, drawnY_, n, true);
  }
}

data::PlotSet Graph5::runView() const {
  // A full copy, so the window's own traces stay as acquired. Points are read from state_.Plots
  // and written to the copy, which keeps source and target apart; PointCount in the copy becomes
  // the number of points shown.
  data::PlotSet shown = state_.Plots;
  const ChartStripView view = stripShown();
  for (int i = 1; i <= Settings.ChannelsCount; ++i) {
    const std::int16_t k = Settings.Channels[static_cast<std::size_t>(i)];
    if (!graph::IsSlotNumber(k)) continue;
    data::DataSet& d = shown.Slot[static_cast<std::size_t>(k)];
    ChartShownPoints(state_.Plots.Slot[static_cast<std::size_t>(k)], view, d.X, d.Y, d.PointCount);
  }
  return shown;
}

// The markers of a run at their times in the run, as the strip is drawn.
void Graph5::drawRunMarkers() {
  const ChartStripView view = stripShown();
  // The shift goes on a copy because Markers.X must stay relative to the strip: a marker at 2 with
  // a shift of 10 is drawn at 12, and adding to the original would move it further with each
  // redraw.
  drawnX_ = Markers.X;
  for (double& x : drawnX_) x += view.Shift;
  graph::DrawPlotAt(*CWGraph1, 3, drawnX_, Markers.Y, Markers.Count, false);
}

void Graph5::UpdateChartFileInfo(std::int32_t n, const std::string& form, double t) {
  (void)form;
  const data::PlotSet& set = state_.Plots;
  data::AxisRange shown;
  // The limits come from the graph itself, so the rectangle matches what is on screen even where
  // state_.Current has not caught up.
  graph::ReadAxisRange(shown, *CWGraph1);
  ChartFileInfoInput in;
  in.MinX = shown.XMin;
  in.MaxX = shown.XMax;
  const std::int16_t first = Settings.ChannelsCount >= 1 ? Settings.Channels[1] : 0;
  // Points into the window's own traces and is used only within this call. It keeps its default
  // when there is no valid first channel.
  if (graph::IsSlotNumber(first)) in.First = &set.Slot[static_cast<std::size_t>(first)];
  in.Acquired = n;
  in.Time = t;
  // The Record box is disabled during a run, so it still tells how the run was started.
  in.Recording = RecordScan->isChecked();
  in.Recorded = Acquisition->counters().Recorded;
  if (graph::IsSlotNumber(set.ActiveSlot)) {
    in.ActiveFirstX = set.Slot[static_cast<std::size_t>(set.ActiveSlot)].Header.FirstX;
  }
  // ComputeChartFileInfo works in twips, and its Width and Left are turned back into pixels below.
  // At 15 twips to the pixel, a bar of 200 pixels goes in as 3000.
  in.PanelWidthTwips = ScrollPanel->width() * platform::kTwipsPerPixel;
  const ChartFileInfo info = ComputeChartFileInfo(in);
  FileBytes->setText(QString::fromStdString(info.FileBytes));
  FilePts->setText(QString::fromStdString(info.FilePts));
  ScrollLabel->setText(QString::fromStdString(info.Label));
  const int width = platform::TwipsToPixels(info.Width);
  const int left = platform::TwipsToPixels(info.Left);
  // Called at every progress report, so the rectangle is moved only when its place or width in
  // whole pixels has changed.
  if (ScrollRect->width() != width || ScrollRect->x() != left) {
    ScrollRect->setGeometry(left, 0, width, ScrollPanel->height());
  }
}

// ----- Record files ------------------------------------------------------------------------------

void Graph5::connectRunQuestions() {
  // The run asks its questions through these two functions; true lets it go on. Here that means
  // that the user did not cancel when told of unsaved curves.
  Acquisition->confirmDiscardUnsaved = [this] {
    data::PlotSet& set = state_.Plots;
    std::int16_t cancel = core::kFalse;
    confirmUnsavedCurves(cancel, graph::kNewRunAction, set.SlotOrder, set.PlotCount,
                         state_.DataSaved, set.ActiveSlot);
    return cancel == core::kFalse;
  };
  // Only a clear Yes allows the file to be replaced; any other way out of the box counts as a
  // refusal.
  Acquisition->confirmOverwrite = [this](const std::string& path) {
    return platform::MsgBox("File \"" + path + "\" already exist, do you want to rewrite it ?",
                            platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                            caption()) == platform::MsgResult::Yes;
  };
  // Markers of the previous run go before the button is enabled, so a new marker cannot join an
  // old list.
  connect(Acquisition, &ChartAcquisition::recordsOpened, this, [this] {
    graph::RefreshPlotLegend(*this);
    ClearChartMarkers();
    RecordMarker->setEnabled(true);
  });
}

// ----- Markers -----------------------------------------------------------------------------------

void Graph5::ClearChartMarkers() {
  // The graph is touched only if markers were there; the list, the plotted points and the box are
  // reset in any case.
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
  // Markers sit on the active trace, so without one, or without markers, nothing is drawn.
  // MarkerPlot is prepared even when the box is off; the box decides only between showing and
  // hiding. This is the drawing for a stopped run, drawRunMarkers the one for a run in progress.
  if (Markers.Count <= 0 || !graph::IsSlotNumber(set.ActiveSlot)) return;
  const data::MarkerList list = ChartMarkerList(Markers);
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
  // The point count is also the number of the latest point, so the marker lands on the newest
  // measurement of the active trace. With no valid slot both coordinates are 0.
  const std::int32_t n =
      graph::IsSlotNumber(k) ? set.Slot[static_cast<std::size_t>(k)].PointCount : 0;
  const ChartRunState& run = Acquisition->counters();
  const MarkerRecordResult r =
      RecordChartMarker(Markers, run.Recorded, run.LastTime, ChartPointX(k, n), ChartPointY(k, n));
  // A full list turns the button off, so further clicks cannot be made in this run.
  if (r == MarkerRecordResult::Full) RecordMarker->setEnabled(false);
  if (r == MarkerRecordResult::Added) {
    MarkerTextBox->setText(QString::number(Markers.Count));
    drawRunMarkers();
    if (ShowMarkerOpt->isChecked()) {
      UpdateMarkerValues();
      // ClearChartMarkers hid the plot along with the old markers, so the first new one has to
      // show it again.
      if (Markers.Count == 1) graph::ShowMarkerPlot(*CWGraph1);
    }
  }
  FalseText->setFocus();
}

void Graph5::moveToSelectedMarker(bool focusBox) {
  MarkerTextBox->setText(QString::number(Markers.Selected));
  // The limits are written into the two boxes first and take effect through the same Enter as a
  // typed value, so the axis, the boxes and the previous range stay in step. When the call returns
  // false the axis is left alone.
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

void Graph5::IncDecMarker_MouseDown(int Index) {
  // Button 0 goes back, button 1 forward. With no marker to go to, the window beeps and keeps its
  // selection and range.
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
  // Text that is no number, such as "abc", is passed as 0. After a refusal the call below still
  // writes the selected marker's number back into the box, replacing what was typed.
  if (!SelectTypedMarker(Markers, ok ? typed : 0)) platform::Beep();
  moveToSelectedMarker(true);
}

void Graph5::ShowMarkerOpt_Click() {
  if (Markers.Count > 0) {
    if (!ShowMarkerOpt->isChecked()) {
      graph::HideMarkerPlot(*CWGraph1);
    } else if (Acquisition->active()) {
      graph::ShowMarkerPlot(*CWGraph1);
      UpdateMarkerValues();
    } else {
      drawMarkerPlot();
    }
  }
  FalseText->setFocus();
}

void Graph5::connectRunControls() {
  connect(brun, &QPushButton::clicked, this, &Graph5::brun_Click);
  connect(bpause, &QPushButton::clicked, this, &Graph5::bpause_Click);
  connect(bstop, &QPushButton::clicked, this, &Graph5::bstop_Click);
  // What the run reports arrives through these signals, and the window's methods only display it.
  // The handlers are therefore the place for display changes, not the button slots.
  connect(Acquisition, &ChartAcquisition::stateChanged, this, &Graph5::showRunState);
  connect(Acquisition, &ChartAcquisition::pointsAdded, this, &Graph5::showRunPoints);
  connect(Acquisition, &ChartAcquisition::progress, this, [this](std::int32_t n, double seconds) {
    if (DisplayInfo->isChecked()) UpdateChartFileInfo(n, "X", seconds);
  });
  connect(Acquisition, &ChartAcquisition::message, this, &Graph5::showRunMessage);
  connect(Acquisition, &ChartAcquisition::ended, this, &Graph5::showRunEnd);
  connectRunQuestions();
  connect(RecordMarker, &QPushButton::clicked, this, &Graph5::RecordMarker_Click);
  // pressed rather than clicked: the step happens when the mouse button goes down, without waiting
  // for its release.
  connect(IncDecMarker[0], &QPushButton::pressed, this, [this] { IncDecMarker_MouseDown(0); });
  connect(IncDecMarker[1], &QPushButton::pressed, this, [this] { IncDecMarker_MouseDown(1); });
  // clicked, unlike toggled, does not fire when the box is set from code, so only the user's own
  // clicks redraw the markers and move the focus.
  connect(ShowMarkerOpt, &QCheckBox::clicked, this, &Graph5::ShowMarkerOpt_Click);
}

}  // namespace chart
