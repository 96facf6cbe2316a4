// The diode-array window's acquisition side: Run, Stop now and the timer, the set-up, the dark and
// reference spectra and the monitoring.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "core/app_state.h"
#include "core/ui/dialog_helpers.h"
#include "core/wait_cursor.h"
#include "daq/daq_state.h"
#include "diodearray/diodearray_state.h"
#include "diodearray/spectra_saving.h"
#include "diodearray/ui/diode_array_dialogs.h"
#include "diodearray/ui/diode_array_window.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/graph3d.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/slot_plots.h"
#include "graph/window_events.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "ucn/ui/acquisition_end.h"

namespace diodearray {

namespace {

// Runs the window around acquisitions that SpectraRun carries out. Buttons and the timer call into
// Run, and Run answers with signals that connectRun wires to methods which lock or unlock the
// controls, draw the live trace and refresh the graphs. Dark and reference recording and
// monitoring follow one pattern: switch to the 2-D view, lock the controls, call Run, then restore
// the controls unless the window has gone. Live traces use slot 1 of state_.Plots, whose arrays
// are filled from index 1. Whether the dark or the reference is shown is read from its button's
// text, so text and plot must change together.
constexpr std::int16_t kTrue = -1;
// The flags are 16-bit integers and are tested with == kTrue, so a flag holding 1 instead of -1
// would count as not set.
constexpr std::int16_t kFalse = 0;
// Plot numbers of the dark and reference traces on CWGraph1. They exist beside the plots of the
// slots, which showHideReference hides while either of these two is shown.
constexpr int kDarkPlot = 1;
constexpr int kReferencePlot = 2;

void setFrameCaptionColour(QGroupBox* frame, bool red) {
  frame->setStyleSheet(red ? QStringLiteral("QGroupBox { color: red; }") : QString());
}

}  // namespace

// ----- The run on the controls ----------------------------------------------------------------

void GraphDAD::connectRun() {
  // Run takes the answer as a return value, so this one is a callback and not a signal like the
  // connections below.
  Run.confirmDiscardUnsaved = [this](int action) { return ConfirmUnsavedSpectra(action); };
  connect(&Run, &SpectraRun::stateChanged, this, &GraphDAD::showRunState);
  connect(&Run, &SpectraRun::started, this, &GraphDAD::runStarting);
  connect(&Run, &SpectraRun::leaveAverageView, this, &GraphDAD::ShowHideAverage_Click);
  connect(&Run, &SpectraRun::triggered, this, &GraphDAD::triggerSeen);
  connect(&Run, &SpectraRun::ended, this, &GraphDAD::acquisitionEnded);
  connect(&Run, &SpectraRun::averageControlsEnabled, this, &GraphDAD::SetAverageControlsEnabled);
  connect(&Run, &SpectraRun::saveCommandsEnabled, this, &GraphDAD::SetSaveCommandsEnabled);
  connect(&Run, &SpectraRun::spectraProcessed, this, &GraphDAD::trt_pix);
  // In the 3-D view a new data set needs just its name shown, since the surface is drawn by
  // trt_pix. In the 2-D view the slice on the graph must be cut again from the new data. Giving
  // this as the context object makes Qt drop the connection when the window is destroyed.
  connect(&Run, &SpectraRun::dataSetShown, this, [this] {
    const DiodeArraySpectra& d = Data();
    if (Display3D == kTrue) {
      showActiveName(d.AverageShown == kTrue ? d.AverageName : d.DataName);
    } else {
      ExtractSliceAtBox();
    }
  });
  connect(Checkautoavg, &QCheckBox::toggled, &Run, &SpectraRun::setAutoAdd);
  connect(&Run, &SpectraRun::averageAdded, this, &GraphDAD::showAverageAdded);
  connect(&Run, &SpectraRun::averageRefused, this, &GraphDAD::showAverageRefused);
  // The run has switched the overwrite question off meanwhile.
  connect(&Run, &SpectraRun::autoSaveDue, this,
          [this](bool average) { savePlus(average, !average); });
  connect(&Run, &SpectraRun::liveColumn, this, [this](std::int32_t column, bool first) {
    // The live trace belongs to the 2-D view.
    if (Display3D != kTrue) showLiveColumn(column, first);
  });
  connect(&Run, &SpectraRun::recordingOver, this, [this] {
    ucn::StopUcnAfterAcquisition(instruments_.shotController(), core::gAutorunOn);
  });
  connect(&Run, &SpectraRun::monitoringDue, this, &GraphDAD::monitoringTick);
}

void GraphDAD::showRunState(SpectraRun::State state) {
  switch (state) {
    case SpectraRun::State::Idle:
      AcqState->clear();
      break;
    case SpectraRun::State::WaitingForTrigger:
      AcqState->setText(QString::fromLatin1(kWaitingForTrigger));
      break;
    case SpectraRun::State::Running:
      AcqState->setText(QString::fromLatin1(kRunningText));
      break;
  }
  // Paints the label at once instead of waiting for the event loop, so the new state is visible
  // even if the run keeps the thread busy right after.
  AcqState->repaint();
}

// Locks the window for a run and leaves bstopnow as the way to break it off. The 3-D graph is
// emptied first so that the surface of earlier spectra does not stand there during the new run.
// acquisitionEnded releases the same controls.
void GraphDAD::runStarting() {
  View3D.CWGraph3D1->clearData();
  SetRunningState(true);
  brun->setEnabled(false);
  bstopnow->setEnabled(true);
  for (QWidget* w : {static_cast<QWidget*>(CommandD), static_cast<QWidget*>(Frameref),
                     static_cast<QWidget*>(Framedark), static_cast<QWidget*>(Commandmoni),
                     static_cast<QWidget*>(Frame2D)})
    w->setEnabled(false);
}

void GraphDAD::triggerSeen() {
  SetAverageControlsEnabled(false, false);
  SetSaveCommandsEnabled(false);
  // The average view is left by setting the flag and the button text directly, without
  // ShowHideAverage_Click. Both must change together, or the button would offer to hide an average
  // that is no longer shown.
  if (Data().AverageShown == kTrue) {
    ShowHideAverage->setText(QStringLiteral("&Show"));
    Data().AverageShown = kFalse;
  }
}

// Releases what runStarting locked. Everything is enabled first and the controls that do not
// belong to the 3-D view are then taken back, which gives the same state as Show3DDisplay leaves.
void GraphDAD::acquisitionEnded() {
  platform::Beep();
  brun->setEnabled(true);
  bstopnow->setEnabled(false);
  for (QWidget* w : {static_cast<QWidget*>(Frameref), static_cast<QWidget*>(Framedark),
                     static_cast<QWidget*>(Commandmoni), static_cast<QWidget*>(Frame2D),
                     static_cast<QWidget*>(CommandD)})
    w->setEnabled(true);
  if (Display3D == kTrue) {
    Frameref->setEnabled(false);
    Framedark->setEnabled(false);
    Frame2D->setEnabled(false);
  }
  core::SafeSetFocus(FalseText);
  SetRunningState(false);
  // Show3DDisplay keeps the cursor button off, so it is put off again here once the running state
  // has been left.
  if (Display3D == kTrue) graph::Controls().setButtonEnabled(graph::MainButton::MouseCursor, false);
  Menus.mExit->setEnabled(true);
}

// The single place that keeps the three menu entries and the toolbar button in step. A new save
// command should be added here, or it would stay usable when the others are off.
void GraphDAD::SetSaveCommandsEnabled(bool enabled) {
  Menus.mSave->setEnabled(enabled);
  Menus.mSaveAs->setEnabled(enabled);
  Menus.mSavePlus->setEnabled(enabled);
  graph::Controls().setButtonEnabled(graph::MainButton::SavePlus, enabled);
}

// Rebuilds the surface after processing. The order matters: Fit3DAxesToSpectra clears the graph
// and sets the time and wavelength limits, plotSurface puts the data in, the value axis can then
// be scaled to that data, and the boxes are read from the final axes last.
void GraphDAD::trt_pix() {
  Fit3DAxesToSpectra();
  plotSurface();
  graph::Graph3D& g = *View3D.CWGraph3D1;
  g.autoScaleAxis(graph::Graph3D::kValueAxis);
  RefreshAxisBoxes();
}

void GraphDAD::showLiveColumn(std::int32_t column, bool first) {
  const data::Data3D& d = Data().Spectra;
  // The first column sets up plot, units and header. Later columns rely on that and just replace
  // the points.
  if (first) prepareLiveTrace(false);
  data::DataSet& slot = state_.Plots.Slot[1];
  const auto p = static_cast<std::int32_t>(d.wavelengthCount());
  // Entry 0 is unused padding, hence one element more than there are wavelengths. With 3
  // wavelengths the arrays have 4 entries, and source indices 0 to 2 go to entries 1 to 3.
  slot.X.assign(static_cast<std::size_t>(p) + 1, 0.0);
  slot.Y.assign(static_cast<std::size_t>(p) + 1, 0.0);
  for (std::int32_t i = 0; i < p; ++i) {
    slot.X[static_cast<std::size_t>(i) + 1] = d.Wavelengths[static_cast<std::size_t>(i)];
    slot.Y[static_cast<std::size_t>(i) + 1] =
        d.value(static_cast<std::size_t>(i), static_cast<std::size_t>(column));
  }
  slot.PointCount = p;
  graph::DrawPlotAt(*CWGraph1, 1, slot.X, slot.Y, p, true);
  // The axes are scaled for the first column alone, after it has been drawn. Later columns leave
  // the limits as they are, so a zoom set during the series is kept.
  if (first) ScaleAllXY();
}

// The live trace in slot 1: spectra of the run's pixel window, in counts (monitoring) or in the
// unit of the run (a delayed series).
void GraphDAD::prepareLiveTrace(bool counts) {
  data::PlotSet& set = state_.Plots;
  data::DataSet& slot = set.Slot[1];
  slot.X.assign(1, 0.0);
  slot.Y.assign(1, 0.0);
  graph::RemoveDataPlots(*CWGraph1);
  // The slot plots were just removed from the graph, so the count has to go back to 0 before slot
  // 1 is added as the sole plot and entered first in the order list.
  set.PlotCount = 0;
  graph::AddSlotPlot(set, *CWGraph1, 1, graph::gTraceColors[1], 0);
  set.SlotOrder[1] = 1;
  SetSaveCommandsEnabled(true);
  const std::string unit = counts ? std::string("Counts") : GetDADUnitY(gDad.Mode);
  graph::SetYAxisUnit(unit, set.YUnit, set.YMilli, *CWGraph1, *this);
  set.XUnit = "nm";
  graph::UnitAxisTitle(set.XUnit, set.XMilli, *CWGraph1, 1);
  graph::UnitAxisTitle(unit, 0, *CWGraph1, 2);
  const std::int32_t first = gDad.SpecPara.FirstPixel;
  // Keeps the count between 0 and ORVEX_MAX_VALUES. It sizes the arrays below and is stored as
  // LivePointCount, which monitoringTick passes on as the number of points to draw.
  const std::int32_t n = std::clamp<std::int32_t>(gDad.SpecPara.PixelCount, 0, ORVEX_MAX_VALUES);
  LivePointCount = n;
  slot.X.assign(static_cast<std::size_t>(n) + 1, 0.0);
  slot.Y.assign(static_cast<std::size_t>(n) + 1, 0.0);
  slot.PointCount = n;
  data::DataSetHeader& h = slot.Header;
  h.XUnit = set.XUnit;
  h.YUnit = unit;
  h.Comment = unit + " - " + set.XUnit;
  h.FromMultiY = 0;
  h.Decimation = 0;
  h.FirstX = PixelWavelength(first);
  h.LastX = PixelWavelength(first + n);
  h.FileKind = 0;
  h.PointCount = n;
  h.XAscending = kTrue;
  slot.FileName = "Spectrum";
  set.ActiveSlot = 1;
  double lo = PixelWavelength(first), hi = PixelWavelength(first + n);
  // An axis needs a non-zero width. With n = 0 both limits are the same wavelength, say 400, and
  // the axis becomes 400 to 401.
  if (hi <= lo) hi = lo + 1;
  graph::SetXAxisRange(*CWGraph1, hi, lo);
  state_.Current.XMin = lo;
  state_.Current.XMax = hi;
  graph::ShowAxisLimits(*CWGraph1, 1, state_.Current.XMin, state_.Current.XMax, *TextXmin,
                        *TextXmax);
}

// ----- Run -------------------------------------------------------------------------------------

void GraphDAD::brun_Click() {
  // The question of a missing dark spectrum leads nowhere where none can be recorded (the 3-D
  // view greys the dark frame).
  Run.run(Framedark->isEnabled());
}

void GraphDAD::bstopnow_Click() {
  Run.stopNow();
}

void GraphDAD::Timersp_Timer() {
  Run.timerTick();
}

// Opens the set-up dialog and afterwards drops the dark and reference spectra if the integration
// time has changed, because they were recorded with the old time and no longer match new spectra.
// Without a connected device it does nothing.
void GraphDAD::bSetup() {
  if (gOrvexConnected != kTrue) return;
  // Read before the dialog runs, since the dialog can change gDad. The exact float comparison
  // below is enough: an untouched value compares equal.
  const float before = gDad.SpecPara.IntegrationMs;
  {
    SetupDAD dialog(Run.driver(), this, this);
    dialog.exec();
  }
  if (gDad.SpecPara.IntegrationMs == before) return;
  DiodeArraySpectra& d = Data();
  if (d.DarkSpectrum.Present != kTrue && d.ReferenceSpectrum.Present != kTrue) return;
  // The box has just an OK button, so it informs the user and the clearing follows in any case.
  platform::MsgBox(kClearDarkReferenceMessage, platform::MsgButtons::Ok, platform::MsgIcon::None,
                   "Warning");
  if (d.DarkSpectrum.Present == kTrue) CommandCldark_Click();
  if (d.ReferenceSpectrum.Present == kTrue) Commandclref_Click();
}

void GraphDAD::InitAcq() {
  data::PlotSet& set = state_.Plots;
  // One element means empty here, as entry 0 is padding. Slots 1 to 4 lose X, Y and their count,
  // while slots 5 to 8 lose just Y.
  for (int k = 1; k <= 4; ++k) {
    set.Slot[static_cast<std::size_t>(k)].X.assign(1, 0.0);
    set.Slot[static_cast<std::size_t>(k)].Y.assign(1, 0.0);
    set.Slot[static_cast<std::size_t>(k)].PointCount = 0;
  }
  for (int k = 5; k <= 8; ++k) set.Slot[static_cast<std::size_t>(k)].Y.assign(1, 0.0);
  graph::RemoveDataPlots(*CWGraph1);
  set.PlotCount = 0;
  graph::AddSlotPlot(set, *CWGraph1, 1, graph::gTraceColors[1], 0);
  set.SlotOrder[1] = 1;
  const std::string unit = GetDADUnitY(gDad.Mode);
  graph::SetYAxisUnit(unit, set.YUnit, set.YMilli, *CWGraph1, *this);
  graph::UnitAxisTitle(set.XUnit, set.XMilli, *CWGraph1, 1);
  // The 3-D value axis copies the caption of the 2-D Y axis, so this must come after the unit of
  // the run has been set there.
  View3D.CWGraph3D1->setAxisCaption(graph::Graph3D::kValueAxis, CWGraph1->axisCaption(2));
}

// ----- Dark and reference ----------------------------------------------------------------------

void GraphDAD::recordReference(bool dark) {
  // Nothing while another acquisition holds the right to acquire.
  if (gOrvexConnected != kTrue || instruments_.acquisitionRight().held()) return;
  // Must come before the controls are locked below, because Show2DDisplay itself enables the
  // frames when no run or monitoring is active.
  Show2DDisplay();
  if (averageShown()) ShowHideAverage_Click();
  for (QWidget* w : {static_cast<QWidget*>(CommandD), static_cast<QWidget*>(Frame2D),
                     static_cast<QWidget*>(Commandmoni), static_cast<QWidget*>(Framedark),
                     static_cast<QWidget*>(Frameref), static_cast<QWidget*>(brun)})
    w->setEnabled(false);
  SetRunningState(true);
  bstopnow->setEnabled(true);
  const WaitResult result = Run.recordReference(dark, xUnit(), yUnit());
  // The window closed during the recording (and its run with it).
  if (result == WaitResult::Gone) return;
  // Run could not start, so nothing was recorded. The controls are released and an earlier
  // spectrum with its trace and button stays untouched.
  if (result == WaitResult::Busy) {
    restoreAfterRecording(dark);
    return;
  }
  ReferenceTrace& r = dark ? Data().DarkSpectrum : Data().ReferenceSpectrum;
  QPushButton* show = dark ? Commandshdark : Commandshref;
  QGroupBox* frame = dark ? Framedark : Frameref;
  const int plot = dark ? kDarkPlot : kReferencePlot;
  if (result == WaitResult::Done) {
    graph::DrawPlotAt(*CWGraph1, plot, r.X, r.Y, r.N, false);
    show->setEnabled(true);
    setFrameCaptionColour(frame, true);
    // A button reading "Show" means the trace is hidden, and the call brings it up and scales the
    // axes. If it already reads "Hide", the trace is on view and the drawing above has updated it.
    if (show->text() == QLatin1String("Show")) showHideReference(dark);
    if (dark) ScaleAllXY();
  } else {
    // Nothing usable was taken: the spectrum is absent.
    CWGraph1->clearPlot(plot);
    // With the text "Hide" the call takes its hiding branch whatever the Present flag says, which
    // also brings the slot plots back if the other trace is not shown.
    if (show->text() == QLatin1String("Hide")) showHideReference(dark);
    show->setEnabled(false);
    setFrameCaptionColour(frame, false);
  }
  restoreAfterRecording(dark);
}

void GraphDAD::restoreAfterRecording(bool dark) {
  CommandD->setEnabled(true);
  Frame2D->setEnabled(true);
  bstopnow->setEnabled(false);
  for (QWidget* w : {static_cast<QWidget*>(Commandmoni), static_cast<QWidget*>(Framedark),
                     static_cast<QWidget*>(Frameref), static_cast<QWidget*>(brun)})
    w->setEnabled(true);
  if (!dark) Commandclref->setEnabled(true);
  SetRunningState(false);
}

// Toggles one trace. The button text is the state and names the next action: "Show" means hidden.
// Without a recorded spectrum the hiding branch runs even from "Show", so an absent trace is not
// displayed.
void GraphDAD::showHideReference(bool dark) {
  const DiodeArraySpectra& d = Data();
  QPushButton* button = dark ? Commandshdark : Commandshref;
  QPushButton* other = dark ? Commandshref : Commandshdark;
  const ReferenceTrace& r = dark ? d.DarkSpectrum : d.ReferenceSpectrum;
  const int plot = dark ? kDarkPlot : kReferencePlot;
  data::PlotSet& set = state_.Plots;
  if (button->text() == QLatin1String("Show") && r.Present == kTrue) {
    CWGraph1->setPlotVisible(plot, true);
    button->setText(QStringLiteral("Hide"));
    // The dark and reference traces are in counts over nm, which need not be the unit of the
    // slots, so the slot plots are hidden and the axis captions replaced.
    for (int i = 1; i <= set.PlotCount; ++i)
      graph::SetSlotVisible(*CWGraph1, set, set.SlotOrder[static_cast<std::size_t>(i)], false);
    CWGraph1->setAxisCaption(2, QStringLiteral("Counts"));
    graph::UnitAxisTitle("nm", 0, *CWGraph1, 1);
  } else {
    if (CWGraph1->hasPlot(plot)) CWGraph1->setPlotVisible(plot, false);
    button->setText(QStringLiteral("Show"));
    // The slots return when neither trace is left. With both shown, hiding the dark keeps the
    // slots hidden and the caption at counts, and hiding the reference as well restores slots and
    // units.
    if (other->text() == QLatin1String("Show")) {
      for (int i = 1; i <= set.PlotCount; ++i)
        graph::SetSlotVisible(*CWGraph1, set, set.SlotOrder[static_cast<std::size_t>(i)], true);
      graph::UnitAxisTitle(GetDADUnitY(gDad.Mode), 0, *CWGraph1, 2);
      graph::UnitAxisTitle(set.XUnit, set.XMilli, *CWGraph1, 1);
    }
  }
  // Comes after the texts have changed, because ScaleAllXY reads them to decide whether to scale
  // to these traces or to the slots.
  ScaleAllXY();
}

void GraphDAD::clearReference(bool dark) {
  const int plot = dark ? kDarkPlot : kReferencePlot;
  if (CWGraph1->hasPlot(plot)) CWGraph1->clearPlot(plot);
  Run.clearReference(dark);
  setFrameCaptionColour(dark ? Framedark : Frameref, false);
  QPushButton* show = dark ? Commandshdark : Commandshref;
  show->setEnabled(false);
  // Disabling the button blocks clicks but not this direct call, which hides the trace and resets
  // the text to "Show".
  if (show->text() == QLatin1String("Hide")) showHideReference(dark);
}

// ----- Monitoring ------------------------------------------------------------------------------

void GraphDAD::Commandmoni_Click() {
  // Toggles monitoring, always in the 2-D view, and the switch happens even when no device is
  // connected. It stands before the locking below because it may enable the frames itself.
  Show2DDisplay();
  if (gOrvexConnected != kTrue) return;
  if (Run.monitoring()) {
    Run.stopMonitoring();
    emit graph::WindowSignals().statusMessageHidden();
    showMonitoringOff();
    return;
  }
  // Nothing while another acquisition holds the right to acquire.
  if (instruments_.acquisitionRight().held() || !closeCheck()) return;
  if (averageShown()) ShowHideAverage_Click();
  // A visible dark or reference trace keeps the slots hidden, so both are put away before the live
  // trace is set up in slot 1.
  if (Commandshdark->text() == QLatin1String("Hide")) Commandshdark_Click();
  if (Commandshref->text() == QLatin1String("Hide")) Commandshref_Click();
  for (QWidget* w : {static_cast<QWidget*>(CommandD), static_cast<QWidget*>(Frameref),
                     static_cast<QWidget*>(Framedark), static_cast<QWidget*>(brun)})
    w->setEnabled(false);
  Commandmoni->setStyleSheet(QStringLiteral("background-color: rgb(255, 128, 128);"));
  SetRunningState(true);
  Commandmoni->setText(QStringLiteral("Stop"));
  // The slot arrays and LivePointCount must be ready before monitoring starts, since
  // monitoringTick hands those arrays to Run and draws from them.
  prepareLiveTrace(true);
  if (!Run.startMonitoring()) showMonitoringOff();
}

// Undoes the locking of Commandmoni_Click. It serves three ways out: the user's Stop, a start that
// was refused and a reading that failed.
void GraphDAD::showMonitoringOff() {
  Commandmoni->setText(QStringLiteral("Monitoring"));
  Commandmoni->setStyleSheet(QString());
  for (QWidget* w : {static_cast<QWidget*>(CommandD), static_cast<QWidget*>(Frameref),
                     static_cast<QWidget*>(Framedark), static_cast<QWidget*>(brun)})
    w->setEnabled(true);
  SetRunningState(false);
}

void GraphDAD::monitoringTick() {
  data::DataSet& slot = state_.Plots.Slot[1];
  const SpectraRun::MonitorTick t = Run.monitoringTick(slot.X, slot.Y);
  // The window closed during the reading (and its run with it).
  if (t == SpectraRun::MonitorTick::Gone) return;
  if (t == SpectraRun::MonitorTick::Shown) {
    graph::DrawPlotAt(*CWGraph1, 1, slot.X, slot.Y, LivePointCount, true);
  } else if (t == SpectraRun::MonitorTick::Failed) {
    // Monitoring ended by a failure: the button and the lock as after its Stop.
    showMonitoringOff();
  }
  // Unlike a delayed series, monitoring rescales after each tick, so the axes follow the signal as
  // it changes.
  ScaleAllXY();
}

}  // namespace diodearray
