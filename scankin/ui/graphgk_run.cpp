// The scan-kinetic window's run: Run and Stop, the shot request, the board's data events, the
// set-up (InitDMA, bSetup) and the reference recording.

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "acq/acq_state.h"
#include "acq/daq_board.h"
#include "acq/scope_settings.h"
#include "acq/setup_form.h"
#include "acq/signal_conversion.h"
#include "acq/ui/acquisition_lock.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/ui/dialog_helpers.h"
#include "core/vb_text.h"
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
#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "scankin/scankin_state.h"
#include "scankin/ui/graphgk.h"
#include "scankin/ui/setupgk.h"
#include "spectro/driver_wait.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_drive.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"
#include "ucn/ui/acquisition_end.h"

namespace scankin {

namespace {

constexpr std::int16_t kReferenceTimeConstant = 7;
constexpr int kReferenceWindowMs = 100;
constexpr int kReferencePlot = 1;
const QString kRunning = QStringLiteral("Running");

// InitDMA fills SlotOrder with 0, so an unused position fails this test and is not used as a slot
// index.
bool IsChannel(int c) {
  return c >= 1 && c <= spectro::kScopeMaxChannels;
}

void ReportBoardFailure(platform::BoardStatus status, const std::string& context) {
  const std::string text = acq::BoardInUse().deviceTools().errorText(status);
  platform::MsgBox("Acquisition error : " + std::to_string(status) + "\r\n\r\nContext: " + context +
                       "\r\n" + text,
                   platform::MsgButtons::Ok, platform::MsgIcon::Critical);
}

// The two modes for which Shot_Global loads V0 from the recorded spectrum at every wavelength.
bool UsesReference(const spectro::ScopeSettings& s) {
  return s.Mode1 == acq::kSignalTransmittance || s.Mode1 == acq::kSignalAbsorbance;
}

}  // namespace

// ----- Run -------------------------------------------------------------------------------------

void Graphgk::brun_Click() {
  if (acq::gAcquisitionBusy) return;
  // Data3DReady becomes true only when a scan has run to its end, so a stopped run does not bring
  // up this question. Data already taken by the analysis does not either.
  if (Data3DReady && !analysisTookData_) {
    if (platform::MsgBox(kDataNotSavedQuestion, platform::MsgButtons::YesNo) !=
        platform::MsgResult::Yes) {
      return;
    }
  }
  // 3 to 5.
  const GlobalModeSettings& scan = gGlobalModeSettings;
  const ControllerReadiness controller{ucn::gShotReady, ucn::gShotModeOn, ucn::gUcnShotsLeft};
  if (auto refusal =
          RunRefusal(scan, WindowSetup, controller, ReferenceAvailable(), gReferenceSpectrum)) {
    platform::MsgBox(*refusal);
    return;
  }

  // Start: 1.
  if (ReferenceShown) HideReference();
  graph::CallMainWindow(graph::gMainWindowHooks.deactivateVoltmeter);

  // 2 to 5: sampling, time axes, data set.
  data::PlotSet& set = state_.Plots;
  // Comes before the board is armed: ArmScanBoard sizes its data events from the sampling that
  // this puts into Run.
  PrepareScanRun(Run, WindowSetup, scan, set);

  // The board, sized for one shot.
  platform::AnalogInput& ai = acq::BoardInUse().analogInput();
  ai.stop();
  if (!ArmScanBoard(Run, ai)) {
    // The busy flag, the lock and the buttons are still untouched at this point, so giving the
    // voltmeter back is all that has to be undone.
    graph::CallMainWindow(graph::gMainWindowHooks.activateVoltmeter);
    return;
  }

  Run.Kin.LogError = 0;
  acq::gAcquisitionBusy = core::kTrue;
  if (core::gZel450Installed) {
    std::int16_t derive = core::kFalse, set1 = core::kTrue, auto1 = core::kFalse,
                 hv1 = core::kFalse, set2 = core::kTrue, auto2 = core::kFalse, hv2 = core::kFalse;
    spectro::Spectrometers().ApplyDetectorSettings(windowMode(), derive, set1, auto1, hv1, set2,
                                                   auto2, hv2);
    spectro::Spectrometers().ApplyDetectorGain(spectro::GetFilterCode(Run.Kin.SamplePeriod));
  }

  // The headers' comments.
  ScanCommentValues values;
  values.HighVoltage = spectro::gHighVoltage[0];
  values.TemperatureValid = ucn::gUcnTemperature.Valid != 0;
  values.Temperature = ucn::gUcnTemperature.Celsius;
  values.ReferenceLevel = spectro::gChannelReferences.V0[1];
  const acq::CdCalibration& cd = acq::gCdCalibration;
  // GainIndex counts from 1 and the label array from 0; an index outside the array leaves the
  // label empty.
  const int gain = cd.GainIndex - 1;
  if (gain >= 0 && gain < static_cast<int>(cd.CdGainLabel.size())) {
    values.CdRangeLabel = cd.CdGainLabel[static_cast<std::size_t>(gain)];
  }
  values.CdCalibration = cd.Etalonnage;
  for (int i = 1; i <= set.PlotCount; ++i) {
    const int c = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsChannel(c)) continue;
    data::DataSetHeader& h = set.Slot[static_cast<std::size_t>(c)].Header;
    h.Comment = ScanHeaderComment(WindowSetup, h, values);
  }

  CopyShotTexts();
  const int first = set.PlotCount > 0 ? set.SlotOrder[1] : 0;
  // Copied after the comments and shot texts are in place, so that the data set's header carries
  // both.
  if (IsChannel(first)) Run.ScanData.Header = set.Slot[static_cast<std::size_t>(first)].Header;
  // Must be set before Shot_Global, which returns at once while it is false.
  state_.Running = core::kTrue;
  graph::gAcquisitionForm = this;

  // 12 to 14.
  spectro::Spectrometers().MoveMonochromator(scan.FixedMono, scan.FixedWave);
  core::gCallerForm = this;
  Shot_Global();

  SetRunLock(true);
  brun->setEnabled(false);
  bstopnow->setEnabled(true);
  Framebase->setEnabled(false);
  Data3DReady = core::kFalse;
  analysisTookData_ = false;
  AcqState->setText(kRunning);

  // Comes after the buttons are switched, because a failed start calls EndScanRun, which acts only
  // while the Stop button is enabled.
  startBoard();
}

// Configures and starts the board for one shot; it is called again for every further shot of the
// run. The context text follows the step being tried, so the message names the one that failed. On
// failure the run has already been ended when this returns false.
bool Graphgk::startBoard() {
  platform::AnalogInput& ai = acq::BoardInUse().analogInput();
  platform::BoardStatus status = ai.configure();
  const char* context = "Analog input configuration";
  if (status == platform::kBoardOk) {
    status = ai.start();
    context = "Analog input start";
  }
  if (status == platform::kBoardOk) return true;
  ReportBoardFailure(status, context);
  EndScanRun();
  return false;
}

// Prepares and requests one shot: monochromator, labels, reference level, then the request to the
// controller. The request comes last so that the wavelength and V0 are set before the shot can be
// fired. brun_Click uses it for the first shot and acquireddata for the following ones.
void Graphgk::Shot_Global() {
  if (!state_.Running) return;
  // A move that failed (the driver has said so) would record the shot at the wrong
  // wavelength: the run ends instead.
  spectro::Spectrometers().MoveMonochromator(Run.Scan.ScanMono, Run.CurrentWavelength);
  // Index 1 of gCurrentWavelengths is read when the emission monochromator scans, index 0
  // otherwise. The position is compared only with a ZEL-450 or ZEL-200 installed, and for emission
  // only when that monochromator is present.
  const std::size_t m = Run.Scan.ScanMono == 1 ? 1 : 0;
  if ((core::gZel450Installed || core::gZel200Installed) &&
      (m == 0 || spectro::gEmissionMonoPresent) &&
      spectro::gCurrentWavelengths[m] != Run.CurrentWavelength) {
    EndScanRun();
    return;
  }
  emit graph::WindowSignals().spectrometerPanelStale();
  Labelcurwave->setText(platform::FromCp1252(core::VbSingleText(Run.CurrentWavelength)) + " nm");
  Labelcuravg->setText(platform::FromCp1252(core::VbSingleText(Run.AverageIndex)) + "/" +
                       QString::number(Run.Scan.NbScanAverage));
  Labelshots->setText(QString::number(Run.ShotNumber) + "/" + QString::number(TotalShots));
  // V0 of this wavelength; Run made sure that the reference has it.
  if (UsesReference(WindowSetup)) {
    if (auto v0 = ReferenceLevelAt(gReferenceSpectrum, Run.CurrentWavelength)) {
      spectro::gChannelReferences.V0[1] = *v0;
    }
  }
  ucn::Shots().requestShot();
}

// Takes one data event through the run: ProcessScanBlock folds it into the averages, and most
// events end after the redraw. The event that completes a shot also stops the board, lets
// EndScanShot advance the counters, and then either ends the scan or sets up the next shot. With
// 26 wavelengths and 3 averages that last part is reached 78 times. Events that arrive after the
// run has ended are dropped by the first test.
void Graphgk::acquireddata(const platform::VoltBlock& tabdata) {
  if (!state_.Running) return;
  AcqState->setText(kRunning);
  if (WindowSetup.Trigger) {
    SetFileMenuForShot(false);
    EnableSaveCommands(false);
  }
  // 2 to 8.
  data::PlotSet& set = state_.Plots;
  // Read at each event, so a change of the axis during the run counts from the next block on.
  const std::int16_t logAxis =
      CWGraph1->axisLog(graph::GraphWidget::kYAxis) ? core::kTrue : core::kFalse;
  const ScanBlockOutcome out = ProcessScanBlock(Run, tabdata, set, logAxis);
  if (out.Redraw) {
    RedrawAcquiredPoints(out.DrawEnd);
    ScaleXY();
  }
  // A saturated sample or a failed conversion only beeps and the run goes on; the logarithmic axis
  // error also ends it.
  if (out.Saturated || out.DivisionError || out.LogAxisError) platform::Beep();
  if (out.LogAxisError) {
    EndScanRun();
    return;
  }
  if (!out.ShotComplete) return;

  // End of the shot.
  acq::BoardInUse().analogInput().stop();
  // Done before the auto-save below, so that the headers already hold the texts of the shot just
  // finished.
  CopyShotTexts();
  const ShotEndOutcome end = EndScanShot(Run, set);
  // With 3 averages this is reached on every third shot. The last wavelength is saved too, because
  // the test for the end of the scan comes after it.
  if (end.WavelengthDone && data::gSavePlus.AutoSaveTraces) {
    state_.DataSaved = core::kFalse;
    // Switched off around the save so that an overwrite question does not hold up an unattended
    // scan.
    data::gSavePlus.ConfirmOverwrite = core::kFalse;
    SavePlus();
    data::gSavePlus.ConfirmOverwrite = core::kTrue;
  }
  if (end.ScanComplete) {
    // Set only on this path, which is how a full data set is told from that of a stopped run.
    Data3DReady = core::kTrue;
    EndScanRun();
    return;
  }
  state_.DataSaved = core::kFalse;
  if (WindowSetup.Trigger) SetFileMenuForShot(true);
  // A controller that is not ready leaves the shot pending instead of requesting it now. The board
  // is started below in both cases, so that it is already waiting when the shot comes.
  if (ucn::gShotReady) {
    Shot_Global();
  } else {
    ucn::gGlobalShotPending = core::kTrue;
  }
  // Shot_Global may have ended the run, and the board must then stay stopped.
  if (state_.Running) startBoard();
}

void Graphgk::DAQError() {
  EndScanRun();
}

void Graphgk::bstopnow_Click() {
  if (core::gBoardPresent) acq::BoardInUse().analogInput().stop();
  EndScanRun();
}

// The common end of a run, whether by the Stop button, a board error, a display error or the last
// wavelength. The enabled state of the Stop button serves as the guard: brun_Click sets it and
// this clears it, so a second call in a row does nothing.
void Graphgk::EndScanRun() {
  if (!bstopnow->isEnabled()) return;
  // No block may reach the window once it is at rest.
  if (core::gBoardPresent) acq::BoardInUse().analogInput().stop();
  platform::Beep();
  brun->setEnabled(true);
  bstopnow->setEnabled(false);
  for (QPushButton* b : {brun, bstopnow}) b->setDown(false);
  // Drops a shot still waiting for the controller, which would otherwise remain requested after
  // the run.
  ucn::gGlobalShotPending = core::kFalse;
  core::SafeSetFocus(FalseText);
  SetRunLock(false);
  AcqState->clear();
  EnableSaveCommands(true);
  mExit->setEnabled(true);
  Framebase->setEnabled(true);
  CopyShotTexts();
  ucn::StopUcnAfterAcquisition(core::kFalse);
  // A run that was stopped early also counts as unsaved, since its slots hold acquired points.
  state_.DataSaved = core::kFalse;
  acq::gAcquisitionBusy = core::kFalse;
  state_.Running = core::kFalse;
  // Cleared only while it still points here, so that another window's registration is left alone.
  if (graph::gAcquisitionForm == this) graph::gAcquisitionForm = nullptr;
}

void Graphgk::SetRunLock(bool running) {
  acq::SetAcquisitionLock(running ? core::kTrue : core::kFalse, *this, state_.Running,
                          acq::gAcquisitionBusy);
  graph::Controls().enableScaleButtons(!running, true, !running);
  graph::CallMainWindow(running ? graph::gMainWindowHooks.deactivateVoltmeter
                                : graph::gMainWindowHooks.activateVoltmeter);
  graph::Controls().setButtonEnabled(graph::MainButton::SavePlus, !running);
}

// The File menu and the exit command go opposite ways. That is why InitDMA enables the menu again
// after passing false, and why EndScanRun enables the exit command by itself.
void Graphgk::SetFileMenuForShot(bool flag) {
  mFile->menuAction()->setEnabled(flag);
  mExit->setEnabled(!flag);
}

void Graphgk::EnableSaveCommands(bool flag) {
  mSave->setEnabled(flag);
  mSaveAs->setEnabled(flag);
  mSavePlus->setEnabled(flag);
  graph::Controls().setButtonEnabled(graph::MainButton::SavePlus, flag);
}

// Called at the start of a run, after each shot and at the end, because the mixer, program and
// option texts are held outside the window and the headers keep copies. Without a stopped-flow the
// headers are left as they are.
void Graphgk::CopyShotTexts() {
  if (!core::gStoppedFlowInstalled) return;
  data::PlotSet& set = state_.Plots;
  for (int i = 1; i <= std::clamp<int>(set.PlotCount, 0, spectro::kScopeMaxChannels); ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsChannel(k)) continue;
    data::DataSetHeader& h = set.Slot[static_cast<std::size_t>(k)].Header;
    h.SfTitle = ucn::gShotMixerText;
    h.SfSequence = ucn::gShotProgramText;
    h.SfConfig = ucn::gShotOptionsText;
  }
}

void Graphgk::RedrawAcquiredPoints(std::int32_t next) {
  const data::PlotSet& set = state_.Plots;
  for (int i = 1; i <= std::clamp<int>(set.PlotCount, 0, spectro::kScopeMaxChannels); ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsChannel(k)) continue;
    const data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
    // next is one past the last point to draw: 51 draws points 1 to 50. The minimum keeps the
    // count within the channel's points.
    graph::DrawSlotPlot(*CWGraph1, set, k, d.X, d.Y, std::min(next - 1, d.PointCount));
  }
}

bool Graphgk::Get_3D_Data(data::Data3D& out) {
  CopyScanData(Run, out);
  return out.isConsistent();
}

// ----- Set-up ----------------------------------------------------------------------------------

void Graphgk::InitDMA(std::int16_t Shift) {
  // Any value but 1 asks about the present data first; a cancel there leaves the window's set-up
  // and plots as they were.
  if (Shift != 1) {
    std::int16_t cancel = core::kFalse;
    Form_QueryUnload(cancel, graph::kNewSetupAction);
    if (cancel) return;
  }
  // The way back from the dialog: bSetup puts the window's set-up into gScopeSettings, and this
  // takes the result over.
  WindowSetup = acq::gScopeSettings;
  const spectro::ScopeSettings& s = WindowSetup;
  data::PlotSet& set = state_.Plots;
  graph::GraphWidget& g = *CWGraph1;
  const int channels = std::clamp<int>(s.ChannelCount, 0, spectro::kScopeMaxChannels);
  // Needed before the Y axis is set up below, which reads its unit from the first channel's
  // header.
  acq::AssignChannelUnits(s.Channels, static_cast<std::int16_t>(channels), s.Mode1, s.Mode2,
                          s.Reference1, s.Reference2, graph::kGlobalModeWindow, set, s.Displaymode,
                          s.Displaymode2);
  // All slots are emptied, not only those of the new set-up, so that a channel no longer used
  // keeps no old trace.
  for (int k = 1; k <= spectro::kScopeMaxChannels; ++k) {
    set.Slot[static_cast<std::size_t>(k)].X.assign(1, 0.0);
    set.Slot[static_cast<std::size_t>(k)].Y.assign(1, 0.0);
    set.Slot[static_cast<std::size_t>(k)].PointCount = 0;
  }
  graph::RemoveDataPlots(g);
  set.PlotCount = 0;
  set.SlotOrder.fill(0);
  for (int i = 1; i <= channels; ++i) {
    const std::int16_t c = s.Channels[static_cast<std::size_t>(i)];
    if (!IsChannel(c)) continue;
    // Counted here rather than taken from i, so that a skipped channel number leaves no gap in
    // SlotOrder.
    set.PlotCount += 1;
    g.addPlot();
    set.SlotOrder[static_cast<std::size_t>(set.PlotCount)] = c;
    graph::SetSlotColor(g, set, c, graph::gTraceColors[static_cast<std::size_t>(c)]);
  }
  const std::int32_t points = acq::TotalTimeBasePoints(s.TimeBasesNb, s.Points);
  const int first = set.PlotCount > 0 ? set.SlotOrder[1] : 0;
  const std::string yUnit =
      IsChannel(first) ? set.Slot[static_cast<std::size_t>(first)].Header.YUnit : std::string();
  graph::SetYAxisUnit(yUnit, set.YUnit, set.YMilli, g, *this);
  graph::UnitAxisTitle("s", 0, g, graph::GraphWidget::kXAxis);
  for (int i = 1; i <= set.PlotCount; ++i) {
    const int c = set.SlotOrder[static_cast<std::size_t>(i)];
    data::DataSet& d = set.Slot[static_cast<std::size_t>(c)];
    // Points are numbered from 1 and element 0 is unused, so 101 points need 102 elements. The
    // maximum with 0 keeps a negative total from becoming a huge size.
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
  range.XMax = acq::TotalAcquisitionTime(s.TimeBasesNb, s);
  graph::SetXAxisRange(g, range.XMax, range.XMin);
  graph::ShowAxisLimits(g, graph::GraphWidget::kXAxis, range.XMin, range.XMax, *TextXmin,
                        *TextXmax);
  graph::RefreshPlotLegend(*this);
  SetFileMenuForShot(false);
  mFile->menuAction()->setEnabled(true);
  EnableSaveCommands(false);
  // The slots now hold only zeros, so there is nothing to save.
  state_.DataSaved = core::kTrue;
}

void Graphgk::bSetup() {
  std::int16_t busy = acq::gAcquisitionBusy;
  std::int16_t other = 0;
  if (acq::IsBoardFree(busy, other)) {
    // The dialog works on the shared settings, so they are first loaded with this window's own
    // set-up, which another window may have replaced.
    acq::gScopeSettings = WindowSetup;
    ShowSetupgk(this, *this);
  }
  // Runs even when the board was not free and no dialog was opened, so the labels and the red
  // frame follow the state of the reference.
  ShowScanLabels(true);
  const bool recorded = ReferenceAvailable();
  ShowHideRef->setEnabled(recorded);
  Framebase->setStyleSheet(recorded ? QStringLiteral("QGroupBox { color: red }") : QString());
}

// ----- Reference spectrum ----------------------------------------------------------------------

void Graphgk::Record_scan(double WaveBegin, double WaveEnd) {
  graph::GraphWidget& g = *CWGraph1;
  // The reference is shown while it is recorded.
  g.setPlotVisible(kReferencePlot, true);
  // The data traces begin at plot 4, after the fixed plots, hence i + 3; hiding them leaves the
  // reference alone on the graph.
  for (int i = 1; i <= state_.Plots.PlotCount; ++i) g.setPlotVisible(i + 3, false);
  ShowHideRef->setText(QStringLiteral("Hide"));
  g.setAxisCaption(graph::GraphWidget::kXAxis, QStringLiteral("nm"));
  g.setAxisCaption(graph::GraphWidget::kYAxis, QStringLiteral("Volt"));
  ReferenceShown = core::kTrue;
  const std::vector<double> none(1, 0.0);
  // Drawing 0 points clears the curve of an earlier recording.
  graph::DrawPlotAt(g, kReferencePlot, none, none, 0, false);
  double xMin = WaveBegin;
  double xMax = WaveEnd;
  graph::SetXAxisRange(g, xMax, xMin);
  // Local copies of the limits: they follow the reference as it grows, while the trace limits in
  // state_.Current are not assigned here.
  double yMin = state_.Current.YMin;
  double yMax = state_.Current.YMax;

  ReferenceRecordingPorts ports;
  ports.moveMonochromator = [](float nm) { return spectro::MoveMonochromator(0, nm); };
  ports.showWavelength = [](std::int16_t nm) {
    graph::Controls().setPanelText(graph::MainPanel::TextWave0, QString::number(nm));
  };
  ports.applyDetectorGain = [] {
    spectro::Spectrometers().ApplyDetectorGain(kReferenceTimeConstant);
  };
  // Each averaging window runs on a timer of its own, on the drivers' clock (the steady one
  // without it).
  platform::ClockTimer window;
  window.setClock(spectro::DriverClock());
  bool windowElapsed = false;
  QObject::connect(&window, &platform::ClockTimer::timeout,
                   [&windowElapsed] { windowElapsed = true; });
  ports.startWindow = [&window, &windowElapsed] {
    // Cleared before the timer starts, or the end of the previous window would be taken for the
    // end of this one.
    windowElapsed = false;
    window.start(kReferenceWindowMs);
  };
  ports.windowElapsed = [&windowElapsed] { return windowElapsed; };
  // The recording waits in a loop on this thread, so events have to be processed for the window's
  // timeout and the display to get their turn.
  ports.processEvents = [] { QCoreApplication::processEvents(); };
  ports.readSignal = [this](double& v) {
    return acq::ReadInputVoltage(SignalInput, v) == platform::kBoardOk;
  };
  // Called with the points recorded so far; k is the newest one, and it alone is used to widen the
  // Y range.
  ports.pointRecorded = [&](const ReferenceSpectrum& partial, std::int32_t k) {
    graph::DrawPlotAt(g, kReferencePlot, partial.RefX, partial.RefY, k, false);
    FollowReferenceYRange(partial.RefY[static_cast<std::size_t>(k)], yMin, yMax);
    graph::SetYAxisRange(g, yMax, yMin);
    graph::ShowAxisLimits(g, graph::GraphWidget::kYAxis, yMin, yMax, *TextYmin, *TextYmax);
  };
  // The casts drop any fraction, so 250.7 starts the recording at 250.
  if (RecordReferenceSpectrum(gReferenceSpectrum, static_cast<std::int16_t>(WaveBegin),
                              static_cast<std::int16_t>(WaveEnd), ports)) {
    // Set only after a complete recording; a failed one leaves the flag as it was.
    gReferenceRecorded = core::kTrue;
  } else {
    platform::MsgBox(kReferenceFailedMessage, platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation, caption());
  }
  HideReference();
}

void Graphgk::Get_ReadDataRef(double& Min, double& Max) {
  GetReferenceRange(gReferenceSpectrum, Min, Max);
}

}  // namespace scankin
