// The scan-kinetic window's side of its run (ScanKineticRun): Run and Stop, the run's state on the
// controls, its points drawn, the set-up (InitDMA, bSetup) and the reference recording shown.

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/ui/dialog_helpers.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/scope_settings.h"
#include "daq/setup_form.h"
#include "daq/ui/acquisition_lock.h"
#include "data/data_state.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/ui/autoscale.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/slot_plots.h"
#include "graph/unsaved_data.h"
#include "graph/window_events.h"
#include "graph/window_registry.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "scankin/scankin_state.h"
#include "scankin/ui/scan_kinetic_setup.h"
#include "scankin/ui/scan_kinetic_window.h"
#include "spectro/driver_wait.h"
#include "spectro/spectro_state.h"
#include "ucn/ui/acquisition_end.h"

namespace scankin {

namespace {

// Must stay equal to the constant of the same name in scan_kinetic_window.cpp. Both are private to
// their file, and both files draw and hide this same plot.
constexpr int kReferencePlot = 1;
const QString kRunning = QStringLiteral("Running");

// Guards every use of a channel number as a slot index here. 0, which stands for no channel, fails
// the test.
bool IsChannel(int c) {
  return c >= 1 && c <= spectro::kScopeMaxChannels;
}

}  // namespace

// ----- Run -------------------------------------------------------------------------------------

void Graphgk::connectRun() {
  // The run is handed the window's own Run and plot set. Its signals therefore carry mostly
  // indexes and states, and the handlers below read the data from the window's members.
  Acquisition = new ScanKineticRun(instruments_, spectrometer_, Run, state_.Plots, this);
  connect(Acquisition, &ScanKineticRun::starting, this, [this] {
    // The run's points are kinetics. With the reference still in view their plots would stay
    // hidden, and ScaleXY would go on scaling the reference.
    if (ReferenceShown) HideReference();
    graph::CallMainWindow("graph::gMainWindowHooks.deactivateVoltmeter",
                          graph::gMainWindowHooks.deactivateVoltmeter);
  });
  // A scan not yet handed to an analysis window is asked about once the run's checks passed.
  Acquisition->confirmDiscardUnsaved = [this] {
    // The box appears only for a complete scan that no analysis window has taken. In the other
    // cases the test is true before MsgBox is reached, and answering No makes the whole expression
    // false.
    return !Data3DReady || analysisTookData_ ||
           platform::MsgBox(kDataNotSavedQuestion, platform::MsgButtons::YesNo) ==
               platform::MsgResult::Yes;
  };
  connect(Acquisition, &ScanKineticRun::stateChanged, this, &Graphgk::showRunState);
  connect(Acquisition, &ScanKineticRun::progress, this,
          [this](float wavelength, float averageIndex, std::int32_t shotNumber) {
            emit graph::WindowSignals().spectrometerPanelStale();
            Labelcurwave->setText(platform::FromCp1252(core::ShownNumber(wavelength)) + " nm");
            // The total comes from the settings held by the run, so the second average of five
            // shows "2/5" even if the shared settings have changed since the start.
            Labelcuravg->setText(platform::FromCp1252(core::ShownNumber(averageIndex)) + "/" +
                                 QString::number(Run.Scan.NbScanAverage));
            Labelshots->setText(QString::number(shotNumber) + "/" + QString::number(TotalShots));
          });
  connect(Acquisition, &ScanKineticRun::pointsReady, this, [this](std::int32_t drawEnd) {
    // New points are drawn before the axes are scaled to them. drawEnd is one past the last point
    // to draw.
    RedrawAcquiredPoints(drawEnd);
    ScaleXY();
  });
  connect(Acquisition, &ScanKineticRun::autoSaveDue, this, [this] {
    // SavePlus beeps and returns while the data count as saved, so the flag must be cleared first
    // or the automatic save would be skipped.
    state_.DataSaved = core::kFalse;
    SavePlus();
  });
  connect(Acquisition, &ScanKineticRun::shotComplete, this, [this] {
    state_.DataSaved = core::kFalse;
    // With a trigger, the File menu opens between shots, when the data stand still, and closes
    // again at the next dataEvent.
    if (WindowSetup.Trigger) SetFileMenuForShot(true);
  });
  connect(Acquisition, &ScanKineticRun::dataEvent, this, [this] {
    AcqState->setText(kRunning);
    if (WindowSetup.Trigger) {
      SetFileMenuForShot(false);
      EnableSaveCommands(false);
    }
    // Read again at each data event, so a change between linear and logarithmic Y since the last
    // one reaches the run.
    Acquisition->setLogY(CWGraph1->axisLog(graph::GraphWidget::kYAxis));
  });
  connect(Acquisition, &ScanKineticRun::message, this,
          [](const std::string& text, ScanKineticRun::MessageKind kind) {
            if (kind == ScanKineticRun::MessageKind::BoardError) {
              platform::MsgBox(text, platform::MsgButtons::Ok, platform::MsgIcon::Critical);
            } else {
              platform::MsgBox(text);
            }
          });
  connect(Acquisition, &ScanKineticRun::ended, this, [this](ScanKineticRun::End how) {
    // Any other end leaves Data3DReady false, as showRunState set it at the start, so Analysis
    // refuses a partial scan.
    if (how == ScanKineticRun::End::Completed) Data3DReady = core::kTrue;
  });
}

void Graphgk::brun_Click() {
  // Another acquisition runs: nothing to ask.
  if (instruments_.acquisitionRight().held()) return;
  ScanKineticRun::StartRequest request;
  request.Setup = WindowSetup;
  request.Scan = gGlobalModeSettings;
  request.ReferenceAvailable = ReferenceAvailable();
  request.Reference = gReferenceSpectrum;
  Acquisition->setLogY(CWGraph1->axisLog(graph::GraphWidget::kYAxis));
  // The starting handler pauses the voltmeter, and it is normally resumed by SetRunLock(false)
  // when the run comes to rest. A start refused by the board is resumed here instead.
  if (Acquisition->start(request) == ScanKineticRun::StartResult::BoardRefused)
    graph::CallMainWindow("graph::gMainWindowHooks.activateVoltmeter",
                          graph::gMainWindowHooks.activateVoltmeter);
}

// The run's state on the controls: locked from Run to the end. A reference recording is shown by
// Record_scan, which asked for it.
void Graphgk::showRunState(ScanKineticRun::State s, ScanKineticRun::State previous) {
  using State = ScanKineticRun::State;
  if (s == State::RecordingReference || previous == State::RecordingReference) return;
  if (s == State::Idle) {
    showRunAtRest();
    return;
  }
  if (previous != State::Idle) return;  // locked at Run already
  SetRunLock(true);
  brun->setEnabled(false);
  bstopnow->setEnabled(true);
  Framebase->setEnabled(false);
  // The data set of the last scan stops being available as soon as a new run starts to fill Run.
  // Only a completed run makes it available again.
  Data3DReady = core::kFalse;
  analysisTookData_ = false;
  AcqState->setText(kRunning);
}

void Graphgk::Shot_Global() {
  Acquisition->shotDue();
}

void Graphgk::bstopnow_Click() {
  // Only asks the run to stop. The controls are unlocked later, when the run reports Idle and
  // showRunState calls showRunAtRest.
  Acquisition->stop();
}

void Graphgk::showRunAtRest() {
  brun->setEnabled(true);
  bstopnow->setEnabled(false);
  for (QPushButton* b : {brun, bstopnow}) b->setDown(false);
  core::SafeSetFocus(FalseText);
  SetRunLock(false);
  AcqState->clear();
  EnableSaveCommands(true);
  // SetFileMenuForShot(true) disables Exit after a triggered shot, so it has to be given back
  // here.
  Menus.mExit->setEnabled(true);
  Framebase->setEnabled(true);
  ucn::StopUcnAfterAcquisition(instruments_.shotController(), core::kFalse);
  // A run that was stopped leaves traces too, so the curves count as unsaved however it ended, and
  // Form_QueryUnload asks about them.
  state_.DataSaved = core::kFalse;
}

// The controls of the window and of the main window while it acquires; the run keeps its own
// state and the acquisition's busy flag.
void Graphgk::SetRunLock(bool running) {
  // Calls must come in pairs, true at the start and false at the end. Both a scan and Record_scan
  // use it, and the voltmeter pauses in between because it needs the same board.
  daq::LockAcquisitionControls(running, *this, instruments_.installation());
  graph::Controls().enableScaleButtons(!running, true, !running);
  if (running) {
    graph::CallMainWindow("graph::gMainWindowHooks.deactivateVoltmeter",
                          graph::gMainWindowHooks.deactivateVoltmeter);
  } else {
    graph::CallMainWindow("graph::gMainWindowHooks.activateVoltmeter",
                          graph::gMainWindowHooks.activateVoltmeter);
  }
  graph::Controls().setButtonEnabled(graph::MainButton::SavePlus, !running);
}

void Graphgk::SetFileMenuForShot(bool flag) {
  // The two go opposite ways: while the File menu is open between shots for saving, Exit inside it
  // is barred.
  Menus.mFile->menuAction()->setEnabled(flag);
  Menus.mExit->setEnabled(!flag);
}

void Graphgk::EnableSaveCommands(bool flag) {
  Menus.mSave->setEnabled(flag);
  Menus.mSaveAs->setEnabled(flag);
  Menus.mSavePlus->setEnabled(flag);
  graph::Controls().setButtonEnabled(graph::MainButton::SavePlus, flag);
}

void Graphgk::RedrawAcquiredPoints(std::int32_t next) {
  const data::PlotSet& set = state_.Plots;
  for (int i = 1; i <= std::clamp<int>(set.PlotCount, 0, spectro::kScopeMaxChannels); ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsChannel(k)) continue;
    const data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
    // next is one past the last new point, so next = 101 draws 100 points. The cap at PointCount
    // keeps the drawing within the points the slot holds.
    graph::DrawSlotPlot(*CWGraph1, set, k, d.X, d.Y, std::min(next - 1, d.PointCount));
  }
}

bool Graphgk::Get_3D_Data(data::Data3D& out) {
  // out is filled even when the result is false, so a caller must test the result before using the
  // data.
  CopyScanData(Run, out);
  return out.isConsistent();
}

// ----- Set-up ----------------------------------------------------------------------------------

void Graphgk::InitDMA(std::int16_t Shift) {
  // Nothing the window put off goes while it takes its new set-up.
  QuestionAboutWork asking(*this);
  // Shift 1 skips the question. If the user cancels, nothing has been changed yet, and the window
  // keeps its old set-up and traces whole.
  if (Shift != 1) {
    std::int16_t cancel = core::kFalse;
    Form_QueryUnload(cancel, graph::kNewSetupAction);
    if (cancel) return;
  }
  WindowSetup = daq::gScopeSettings;
  const spectro::ScopeSettings& s = WindowSetup;
  data::PlotSet& set = state_.Plots;
  graph::GraphWidget& g = *CWGraph1;
  const int channels = std::clamp<int>(s.ChannelCount, 0, spectro::kScopeMaxChannels);
  daq::AssignChannelUnits(s.Channels, static_cast<std::int16_t>(channels), s.Mode1, s.Mode2,
                          s.Reference1, s.Reference2, graph::kGlobalModeWindow, set, s.Displaymode,
                          s.Displaymode2, instruments_.installation());
  // Empties every slot, not just those of the new set-up, so a channel that is no longer selected
  // leaves no old trace behind.
  for (int k = 1; k <= spectro::kScopeMaxChannels; ++k) {
    set.Slot[static_cast<std::size_t>(k)].X.assign(1, 0.0);
    set.Slot[static_cast<std::size_t>(k)].Y.assign(1, 0.0);
    set.Slot[static_cast<std::size_t>(k)].PointCount = 0;
  }
  graph::RemoveDataPlots(g);
  set.PlotCount = 0;
  set.SlotOrder.fill(0);
  // Each valid channel gets a position and a graph plot in the same step, which keeps position i
  // on plot i + 3. Invalid numbers are skipped and the rest close up: channels 2, 0, 4 give
  // SlotOrder[1] = 2, SlotOrder[2] = 4 and PlotCount 2.
  for (int i = 1; i <= channels; ++i) {
    const std::int16_t c = s.Channels[static_cast<std::size_t>(i)];
    if (!IsChannel(c)) continue;
    set.PlotCount += 1;
    g.addPlot();
    set.SlotOrder[static_cast<std::size_t>(set.PlotCount)] = c;
    graph::SetSlotColor(g, set, c, graph::gTraceColors[static_cast<std::size_t>(c)]);
  }
  const std::int32_t points = daq::TotalTimeBasePoints(s.TimeBasesNb, s.Points);
  // 0 when no channel is valid; the IsChannel test below then gives an empty unit instead of
  // reading slot 0.
  const int first = set.PlotCount > 0 ? set.SlotOrder[1] : 0;
  const std::string yUnit =
      IsChannel(first) ? set.Slot[static_cast<std::size_t>(first)].Header.YUnit : std::string();
  graph::SetYAxisUnit(yUnit, set.YUnit, set.YMilli, g, *this);
  graph::UnitAxisTitle("s", 0, g, graph::GraphWidget::kXAxis);
  for (int i = 1; i <= set.PlotCount; ++i) {
    const int c = set.SlotOrder[static_cast<std::size_t>(i)];
    data::DataSet& d = set.Slot[static_cast<std::size_t>(c)];
    // Points count from 1, so 500 points need 501 elements. The max keeps a negative count from
    // turning into a huge unsigned size.
    d.X.assign(static_cast<std::size_t>(std::max(points, 0)) + 1, 0.0);
    d.Y.assign(static_cast<std::size_t>(std::max(points, 0)) + 1, 0.0);
    d.PointCount = points;
    d.Header.XUnit = "s";
    d.Header.FromMultiY = 0;
    d.FileName = "Channel" + std::to_string(c);
  }
  set.ActiveSlot = static_cast<std::int16_t>(first);
  set.SecondSlot = 0;
  set.ActivePosition = set.PlotCount > 0 ? 1 : 0;
  data::AxisRange& range = state_.Current;
  range.XMin = 0;
  range.XMax = daq::TotalAcquisitionTime(s.TimeBasesNb, s);
  graph::SetXAxisRange(g, range.XMax, range.XMin);
  graph::ShowAxisLimits(g, graph::GraphWidget::kXAxis, range.XMin, range.XMax, *TextXmin,
                        *TextXmax);
  graph::RefreshPlotLegend(*this);
  // Called for its effect on Exit, which it enables. It also disables the File menu, so the next
  // line must come after it.
  SetFileMenuForShot(false);
  Menus.mFile->menuAction()->setEnabled(true);
  EnableSaveCommands(false);
  // The new traces hold only zeros, so closing or a further set-up should not ask about them.
  state_.DataSaved = core::kTrue;
}

void Graphgk::bSetup() {
  if (Acquisition->active()) return;  // a run or a reference recording holds the set-up
  std::int16_t busy = instruments_.acquisitionRight().held() ? core::kTrue : core::kFalse;
  std::int16_t other = 0;
  if (daq::IsBoardFree(busy, other)) {
    // The dialog starts from the shared settings, so this window's own set-up is put there first.
    // The labels below are refreshed even if the board was busy and no dialog appeared.
    daq::gScopeSettings = WindowSetup;
    ShowSetupgk(this, *this, instruments_);
  }
  ShowScanLabels(true);
  const bool recorded = ReferenceAvailable();
  ShowHideRef->setEnabled(recorded);
  Framebase->setStyleSheet(recorded ? QStringLiteral("QGroupBox { color: red }") : QString());
}

// ----- Reference spectrum ----------------------------------------------------------------------

void Graphgk::Record_scan(double WaveBegin, double WaveEnd, std::optional<float> emissionWave) {
  if (Acquisition->active() || instruments_.acquisitionRight().held()) return;
  // The sweep holds the board and the monochromators as a run does: the voltmeter pauses, and
  // neither Start nor another set-up (whose Record would sweep inside this one) can begin (the
  // run is busy while it records).
  SetRunLock(true);
  brun->setEnabled(false);
  noteKineticsAxes();
  graph::GraphWidget& g = *CWGraph1;
  // The reference is shown while it is recorded.
  g.setPlotVisible(kReferencePlot, true);
  for (int i = 1; i <= state_.Plots.PlotCount; ++i) g.setPlotVisible(i + 3, false);
  ShowHideRef->setText(QStringLiteral("Hide"));
  g.setAxisCaption(graph::GraphWidget::kXAxis, QStringLiteral("nm"));
  g.setAxisCaption(graph::GraphWidget::kYAxis, QStringLiteral("Volt"));
  ReferenceShown = core::kTrue;
  // One element and a count of 0 wipe the curve of the previous recording before the first new
  // point arrives.
  const std::vector<double> none(1, 0.0);
  graph::DrawPlotAt(g, kReferencePlot, none, none, 0, false);
  double xMin = WaveBegin;
  double xMax = WaveEnd;
  graph::SetXAxisRange(g, xMax, xMin);
  // The wavelength axis is fixed for the whole sweep, but the Y range starts from the current
  // limits and is adjusted at each point. The point handler changes these two locals by reference.
  double yMin = state_.Current.YMin;
  double yMax = state_.Current.YMax;

  // Each averaging window runs on the drivers' clock (the steady one without it).
  Acquisition->setClock(spectro::DriverClock());
  // Context object for the two connections below. Qt drops them when it is destroyed at the end of
  // this method, so handlers that capture locals by reference cannot run later, and a second
  // recording does not add to the handlers of the first.
  QObject scope;
  connect(Acquisition, &ScanKineticRun::referenceWavelength, &scope, [](std::int16_t nm) {
    // The main window's read-out follows the monochromators as during a run (the emission one
    // was moved before the sweep began), then shows the wavelength of this point.
    emit graph::WindowSignals().spectrometerPanelStale();
    graph::Controls().setPanelText(graph::MainPanel::TextWave0, QString::number(nm));
  });
  connect(Acquisition, &ScanKineticRun::referencePoint, &scope,
          [&](const ReferenceSpectrum& partial, std::int32_t k) {
            graph::DrawPlotAt(g, kReferencePlot, partial.RefX, partial.RefY, k, false);
            // k is the index of the newest point, so the range is widened from that one value and
            // the whole curve need not be searched again.
            FollowReferenceYRange(partial.RefY[static_cast<std::size_t>(k)], yMin, yMax);
            graph::SetYAxisRange(g, yMax, yMin);
            graph::ShowAxisLimits(g, graph::GraphWidget::kYAxis, yMin, yMax, *TextYmin, *TextYmax);
          });
  std::string why;
  // The sweep is finished when this call returns; its signals arrive while it runs. The casts cut
  // off decimals, so 250.7 starts at 250. On failure, why carries the reason into the message.
  if (Acquisition->recordReference(gReferenceSpectrum, static_cast<std::int16_t>(WaveBegin),
                                   static_cast<std::int16_t>(WaveEnd), SignalInput, emissionWave,
                                   &why)) {
    gReferenceRecorded = core::kTrue;
  } else {
    platform::MsgBox(ReferenceFailureText(why), platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, caption());
  }
  // From here on everything runs after success and failure alike: the clock is taken back, the
  // controls are unlocked, and HideReference returns to the kinetics with the axes noted above.
  Acquisition->setClock(nullptr);
  brun->setEnabled(true);
  SetRunLock(false);
  HideReference();
}

void Graphgk::Get_ReadDataRef(double& Min, double& Max) {
  GetReferenceRange(gReferenceSpectrum, Min, Max);
}

}  // namespace scankin
