// Scan runs of the spectra window: the Run button, the window side of the ZEL-250 run and of the
// ZEL-450/ZEL-200 stepped scan (their plots, read-outs and messages), the base-line recording and
// the Save + of the scans.

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/numeric.h"
#include "core/status_message.h"
#include "core/ui/dialog_helpers.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/detector_adaptor.h"
#include "daq/voltmeter.h"
#include "data/data_state.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/save_dispatch.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/plot_removal.h"
#include "graph/ui/slot_plots.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "spectra/scan_grid.h"
#include "spectra/spectra_state.h"
#include "spectra/ui/spectra_window.h"
#include "spectra/zel250_scan_run.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_services.h"
#include "spectro/wave_pulse_table.h"
#include "spectro/zel250_driver.h"

namespace spectra {

namespace {

constexpr const char* kBadValuesText = "Fluxora has found bad input values on one channel";
constexpr const char* kSaturationText = "WARNING : saturation on analogic input.";
constexpr const char* kHvWithDisplayAllText = "Cannot run HV record mode with display all option";

// Converts a signed index for the containers. A negative value would wrap to a huge index, so the
// active slot is checked with IsSlotNumber or clamped before it comes here.
std::size_t At(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// Half to even, as every conversion of a wavelength or a count.
std::int32_t Whole(double v) {
  // nearbyint follows the current rounding mode, which is half to even by default: 2.5 gives 2 and
  // 3.5 gives 4.
  return static_cast<std::int32_t>(std::nearbyint(v));
}

// Where the window's drive stands.
void ShowWavelengthBoxes(const spectro::MonochromatorPosition& drive) {
  for (std::int16_t m = 0; m < 2; ++m) {
    const auto box = m == 0 ? graph::MainPanel::TextWave0 : graph::MainPanel::TextWave1;
    graph::Controls().setPanelText(box,
                                   platform::FromCp1252(core::ShownNumber(drive.wavelength(m))));
  }
}

// Handles the events already queued, such as repaints, before the caller goes on. Other slots of
// the window can therefore run in the middle of the calling method.
void LetEventsThrough() {
  QCoreApplication::processEvents();
}

}  // namespace

// ----- Run button --------------------------------------------------------------------------------

GraphSP::PreparingScan::PreparingScan(GraphSP& window) : window_(&window) {
  // The flag covers the stretch between the press on Run and the moment the run object holds the
  // right to acquire. As a scope guard it is also cleared on early returns.
  window.preparingScan_ = true;
}

GraphSP::PreparingScan::~PreparingScan() {
  // The run can end with the window closed while this guard is still in scope, so the pointer is
  // tested before the flag is written.
  if (window_) window_->preparingScan_ = false;
}

void GraphSP::gRun_Click() {
  // Another acquisition runs: nothing happens.
  if (instruments_.acquisitionRight().held() || acquiring()) return;
  daq::inactive_VM();
  hearBoard();
  // Zero marks an ordinary scan; recordBaseLine() passes kTrue through the same two methods to
  // record a base line.
  std::int16_t baseLine = 0;
  std::int16_t trigger = spectro::gScanSettings.Trigger;
  const core::Installation installed = instruments_.installation();
  if (installed.zel250) {
    RunZel250Scan(baseLine, trigger);
    boardEvents_.stop();
  } else if (installed.scanningSpectrometer()) {
    // The board events stay on here: the handler of SteppedScanRun::ended stops them once the scan
    // is over.
    StartSteppedScan(baseLine, trigger);
  } else {
    boardEvents_.stop();
  }
}

// ----- ZEL-250 -----------------------------------------------------------------------------------

void GraphSP::connectZel250Run() {
  // Passing the window as context object makes Qt drop these connections when the window is
  // destroyed, so no handler runs on a dead window.
  connect(&Zel250Run, &Zel250ScanRun::stateChanged, this, [this](Zel250RunState s) {
    showRunState(s == Zel250RunState::WaitingForTrigger, s == Zel250RunState::Sweeping);
  });
  connect(&Zel250Run, &Zel250ScanRun::message, this, [this](const QString& text) {
    // The message arrives as plain text, so the base-line case is recognised by comparing with the
    // shared constant. The status message is taken down before the box opens.
    if (text == QLatin1String(kBadBaseLineText)) core::HideStatusMessage();
    platform::MsgBox(text.toStdString(), platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     caption());
  });
  connect(&Zel250Run, &Zel250ScanRun::planReady, this, &GraphSP::openZel250Plot);
  connect(&Zel250Run, &Zel250ScanRun::fixedWavelengthStarting, this,
          [this] { ShowWavelengthBoxes(instruments_.spectrometers().position()); });
  connect(&Zel250Run, &Zel250ScanRun::sweepPrepared, this, [this](std::int32_t blocks) {
    data::PlotSet& set = state_.Plots;
    // ActiveSlot is clamped to 0..kMaxSlots before it is used as an index, so an ActiveSlot of -1
    // reads entry 0 instead of memory before the array.
    Data.ChannelList[1] = set.SlotOrder[At(std::clamp<int>(set.ActiveSlot, 0, data::kMaxSlots))];
    InitBargraph(blocks);
  });
  connect(&Zel250Run, &Zel250ScanRun::sweepStarting, this, &GraphSP::startZel250Sweep);
  connect(&Zel250Run, &Zel250ScanRun::progress, this,
          [this](std::int32_t block) { SetBargraph(block); });
  connect(&Zel250Run, &Zel250ScanRun::points, this, &GraphSP::showZel250Points);
  connect(&Zel250Run, &Zel250ScanRun::sweepEnded, this, &GraphSP::endZel250Sweep);
  connect(&Zel250Run, &Zel250ScanRun::sweepAbandoned, this, &GraphSP::removeEmptySweepPlot);
  connect(&Zel250Run, &Zel250ScanRun::fixedWavelengthEnded, this, [this](bool anotherFollows) {
    // A further plot is opened only when another fixed wavelength follows; otherwise an empty plot
    // would be left behind the last one.
    if (DisplayAllOpt->isChecked() && anotherFollows) AddScanPlot(zel250BaseLine_);
  });
}

// Collects the options into a request and hands it to Zel250Run.start(), which returns how the run
// ended. The plots are opened, filled and saved meanwhile by the handlers connected in
// connectZel250Run(), so whatever they read must be set before start().
void GraphSP::RunZel250Scan(std::int16_t& BaseLine, std::int16_t& Trigger) {
  data::PlotSet& set = state_.Plots;
  const spectro::ScanSetup& setup = spectro::gScanSettings;
  // Only the value 1 selects the second monochromator; any other value falls back to index 0, so s
  // is a valid index for the two ends of the range.
  const std::int16_t s = setup.ScannigMonochromator == 1 ? 1 : 0;

  core::SafeSetFocus(FalseText);
  // The window acquires from here: its run takes the right to acquire once the plots are ready.
  const PreparingScan preparing(*this);
  // Cleared for each run; openZel250Plot() sets it when no plot can be opened, and
  // afterBaseLineScan() reads it to decide whether the base line counts.
  Data.RunRefused = 0;
  Data.BaseLineRun = BaseLine;
  gRun->setEnabled(false);
  SetScanRunning(core::kTrue);
  if ((setup.Mode == 1 || setup.Mode == 2) && Data.BaseLineShown != 0) {
    // The click handler toggles the base-line view, so it is called only while the base line is
    // shown. Modes 1 and 2 are the ones that read the stored base line during the sweep.
    ShowHideBaseLine_Click();
    LetEventsThrough();
  }

  // Where the scan reads the stored base line and blank.
  const std::int32_t n = Whole(setup.UpperEnd[At(s)] - setup.LowerEnd[At(s)] + 1);
  Zel250RunRequest request;
  request.baseLineRun = BaseLine != 0;
  request.trigger = Trigger != 0;
  request.displayAll = DisplayAllOpt->isChecked();
  request.plotCount = set.PlotCount;
  request.subtractBlank = SubstractBlank->isChecked();
  request.installed = instruments_.installation();
  {
    // n counts both ends at a step of 1, so 400 to 700 gives 301 points. Start and step reach Data
    // only when the scan was located in the stored spectrum; after a miss the old values stay
    // there and baseLineFound tells the run not to count on them.
    std::int16_t start = 0, step = 0;
    request.baseLineFound =
        LocateScanInSpectrum(Data.BaseLineHeader, setup.LowerEnd[At(s)], n, 1.0f, start, step, 0);
    if (request.baseLineFound) {
      Data.BaseLineStart = start;
      Data.BaseLineStep = step;
    }
  }
  {
    // The same search for the blank, with its own result, since a blank may cover the range where
    // the base line does not, or the other way round.
    std::int16_t start = 0, step = 0;
    request.blankFound =
        LocateScanInSpectrum(Data.BlankHeader, setup.LowerEnd[At(s)], n, 1.0f, start, step, 0);
    if (request.blankFound) {
      Data.BlankStart = start;
      Data.BlankStep = step;
    }
  }
  // Must be set before start(): openZel250Plot() and the handlers that add further plots read it
  // while the run is going on.
  zel250BaseLine_ = BaseLine;
  const Zel250RunEnd end = Zel250Run.start(request, instruments_.board().analogInput());
  // The window closed during the run (and its run with it).
  if (end == Zel250RunEnd::Gone) return;
  if (end == Zel250RunEnd::Refused) gRun->setDown(false);
  // A stop known only to the run object is copied to the global flag, because endZel250Run() looks
  // at that flag to mark a base line as stopped.
  if (Zel250Run.stopRequested()) gScanStopRequest = core::kTrue;
  endZel250Run(end != Zel250RunEnd::Refused);
}

void GraphSP::openZel250Plot() {
  data::PlotSet& set = state_.Plots;
  // Several fixed wavelengths give several spectra, which need a plot each, so the display option
  // is forced to "all" before it is evaluated below.
  if (Data.FixedCount > 1) DisplayAllOpt->setChecked(true);
  // The active plot can be reused only if its points lie at a step of 1, the step this run is
  // located with. A plot with a step of 0.5, for example, is rebuilt below.
  Data.ResetActivePlot = set.PlotCount > 0 && graph::IsSlotNumber(set.ActiveSlot) &&
                                 set.Slot[At(set.ActiveSlot)].Header.XStep != 1.0f
                             ? core::kTrue
                             : core::kFalse;
  LetEventsThrough();
  const std::string& last = Data.LastDisplayMode;
  // Average and Redraw go on in the active plot only if the previous run used the same option.
  // After a run in "Redraw", choosing Average opens a new plot, and the next Average run then
  // reuses it.
  const bool newPlot = set.PlotCount == 0 || DisplayAllOpt->isChecked() ||
                       (RedrawOpt->isChecked() && last != "Redraw") ||
                       (AverageOpt->isChecked() && last != "Average");
  if (newPlot) {
    if (!AddScanPlot(zel250BaseLine_)) {
      // Both are needed: the flag tells afterBaseLineScan() that nothing was recorded, and
      // refuse() makes the run itself give up.
      Data.RunRefused = core::kTrue;
      Zel250Run.refuse();
      return;
    }
  } else if (Data.ResetActivePlot != 0) {
    RebuildActivePlot(zel250BaseLine_);
  }
  graph::SetSlotVisible(*CWGraph1, set, set.ActiveSlot, false);
}

void GraphSP::startZel250Sweep(int scan, int total) {
  data::PlotSet& set = state_.Plots;
  resetPulseLabels();
  // Shown as position and total, for example "2/5" for the second of five scans.
  ScanCount->setText(QStringLiteral("%1/%2").arg(scan).arg(total));
  if (graph::IsSlotNumber(set.ActiveSlot)) {
    set.Slot[At(set.ActiveSlot)].Header.Comment = set_comments_ZEL250_spectrum();
  }
  // Each sweep reads the stored blank, and below the stored base line, from the place found in
  // RunZel250Scan(); without this reset a repeat would go on where the last sweep stopped.
  if (SubstractBlank->isChecked()) Data.BlankIndex = Data.BlankStart;
  const std::int16_t mode = spectro::gScanSettings.Mode;
  if (mode == 1 || mode == 2) Data.BaseLineIndex = Data.BaseLineStart;
  const std::int32_t nump =
      graph::IsSlotNumber(set.ActiveSlot) ? set.Slot[At(set.ActiveSlot)].PointCount : 0;
  Sweep.Average = AverageOpt->isChecked();
  // When averaging, the buffers are sized at the first repeat only. From RepeatIndex 2 on they are
  // left alone, since sizing them again would disturb what the earlier repeats gathered.
  if (!(Sweep.Average && Sweep.RepeatIndex > 1)) {
    SizeSweepBuffers(Sweep, Sweep.BlockSamples, nump);
  }
  Zel250Run.setSweepTarget(zel250Target());
}

void GraphSP::endZel250Sweep(bool stopped, bool anotherFollows) {
  data::PlotSet& set = state_.Plots;
  // A sweep ended before its last block keeps what it reached.
  if (stopped && graph::IsSlotNumber(set.ActiveSlot)) {
    data::DataSet& slot = set.Slot[At(set.ActiveSlot)];
    // The tail is filled and redrawn before autoSave() below, so an automatic save of a stopped
    // sweep comes after the points have been completed.
    FillStoppedSweep(Sweep, slot.Y, slot.PointCount);
    graph::DrawSlotPlot(*CWGraph1, set, set.ActiveSlot, slot.X, slot.Y, slot.PointCount);
  }
  autoSave();
  // The next repeat gets its plot only after the finished sweep has been through the automatic
  // save.
  if (anotherFollows && DisplayAllOpt->isChecked()) AddScanPlot(zel250BaseLine_);
}

void GraphSP::removeEmptySweepPlot() {
  data::PlotSet& set = state_.Plots;
  // The plot opened for this sweep goes again; the spectra before it stay as they were.
  if (Data.BaseLineRun == 0 && graph::IsSlotNumber(set.ActiveSlot)) {
    const data::DataSet& slot = set.Slot[At(set.ActiveSlot)];
    if (ScanHoldsNoPoint(slot.Y, slot.PointCount)) {
      // The removed plot goes into a local object and not into the member Removed, so "Undo
      // Remove" still brings back the last plot the user erased.
      data::RemovedPlot scratch;
      graph::RemovePlot(*this, scratch);
    }
  }
}

// Closes every run that leaves the window open. With ran false, after a refusal, the plots are not
// redrawn, but the board, buttons, labels and flags are still reset.
void GraphSP::endZel250Run(bool ran) {
  data::PlotSet& set = state_.Plots;
  if (ran) {
    for (int i = 1; i <= set.PlotCount; ++i) {
      const int k = set.SlotOrder[At(i)];
      if (!graph::IsSlotNumber(k)) continue;
      const data::DataSet& slot = set.Slot[At(k)];
      // Graph plots are numbered three above the legend position, so the first spectrum is drawn
      // as plot 4. While the base line is shown the spectra are drawn but kept hidden.
      graph::DrawPlotAt(*CWGraph1, i + 3, slot.X, slot.Y, slot.PointCount, false);
      graph::SetSlotVisible(*CWGraph1, set, k, Data.BaseLineShown == 0);
    }
  }
  // Common end: the board is left stopped whatever ended the run.
  stopBoard();
  showRunEnded();
  // Has to read the stop flag before it is cleared at the end of this method; afterBaseLineScan()
  // then discards the partial base line.
  if (gScanStopRequest != 0 && Data.BaseLineRun != 0) baseLineStopped_ = true;
  SetScanRunning(core::kFalse);
  ScanCount->clear();
  AcqState->clear();
  gScanStopRequest = 0;
}

// ----- Stepped scan ------------------------------------------------------------------------------

void GraphSP::connectSteppedRun() {
  connect(&SteppedRun, &SteppedScanRun::stateChanged, this, [this](SteppedScanState s) {
    showRunState(s == SteppedScanState::WaitingForTrigger, s == SteppedScanState::AcquiringPoints);
  });
  connect(&SteppedRun, &SteppedScanRun::refused, this, [this](SteppedScanRefusal why) {
    using R = SteppedScanRefusal;
    if (why == R::BadBaseLine) core::HideStatusMessage();
    gRun->setDown(false);
    if (why == R::WavelengthOutOfRange) return;  // the driver said why
    // Any reason not named here ends in the text about too many repeats, so a new refusal reason
    // needs its own branch.
    const char* text = why == R::HvWithDisplayAll ? kHvWithDisplayAllText
                       : why == R::BadBaseLine    ? kBadBaseLineText
                       : why == R::BadBlank       ? kBadBlankText
                                                  : kTooManyRepeatsText;
    const bool exclamation = why == R::BadBaseLine || why == R::TooManyForTheSeries;
    platform::MsgBox(
        text, platform::MsgButtons::Ok,
        exclamation ? platform::MsgIcon::Exclamation : platform::MsgIcon::None,
        why == R::HvWithDisplayAll ? platform::ToCp1252(graph::Controls().caption()) : caption());
  });
  connect(&SteppedRun, &SteppedScanRun::planReady, this, [this] {
    data::PlotSet& set = state_.Plots;
    if (Data.FixedCount > 1) DisplayAllOpt->setChecked(true);
    std::int16_t baseLineRun = Data.BaseLineRun;
    // The three flags tell InitAcq() what to discard: the plots go, while base line and blank
    // stay. This comes before the plot count is tested, so the choice below is made on the set
    // InitAcq() leaves.
    if (spectro::gScanSettings.RecordHV != 0) {
      gSpectraClearPlots = core::kTrue;
      gSpectraClearBaseLine = 0;
      gSpectraClearBlank = 0;
      InitAcq();
    }
    if (DisplayAllOpt->isChecked() || set.PlotCount <= 0) {
      // Without a plot to write to the scan cannot go on, so the run is refused and the window is
      // not switched to its running state here.
      if (!AddScanPlot(baseLineRun)) return SteppedRun.refuse();
    } else if (AverageOpt->isChecked() || RedrawOpt->isChecked()) {
      RebuildActivePlot(baseLineRun);
    }
    SetScanRunning(core::kTrue);
  });
  connect(&SteppedRun, &SteppedScanRun::scanStarting, this, [this](int scan, int total) {
    ScanCount->setText(QStringLiteral("%1/%2").arg(scan).arg(total));
  });
  connect(&SteppedRun, &SteppedScanRun::scanReady, this, [this](std::int32_t points) {
    ShowWavelengthBoxes(instruments_.spectrometers().position());
    InitBargraph(points);
  });
  connect(&SteppedRun, &SteppedScanRun::pointStored, this, &GraphSP::showSteppedPoint);
  connect(&SteppedRun, &SteppedScanRun::pointTaken, this, &GraphSP::UpdateRunStateLabel);
  connect(&SteppedRun, &SteppedScanRun::scanEnded, this, &GraphSP::autoSave);
  connect(&SteppedRun, &SteppedScanRun::plotWanted, this, [this] {
    std::int16_t baseLineRun = Data.BaseLineRun;
    AddScanPlot(baseLineRun);
  });
  connect(&SteppedRun, &SteppedScanRun::lastScanEnded, this, [this](bool tailFilled) {
    data::PlotSet& set = state_.Plots;
    const int k = set.ActiveSlot;
    if (!graph::IsSlotNumber(k)) return;
    data::DataSet& slot = set.Slot[At(k)];
    // Points filled in after the last one measured have not been drawn one by one, so the whole
    // curve is drawn again.
    if (tailFilled) graph::DrawSlotPlot(*CWGraph1, set, k, slot.X, slot.Y, slot.PointCount);
    slot.Header.Comment = set_comments_ZEL450_spectrum();
  });
  // ResetScanLabels() reads the stop flag that the ended handler clears, so closing has to be
  // handled before ended. The messages of EndSteppedScan() come only when a report is wanted.
  connect(&SteppedRun, &SteppedScanRun::closing, this, [this](bool report) {
    if (report) EndSteppedScan();
    ResetScanLabels();
  });
  connect(&SteppedRun, &SteppedScanRun::ended, this, [this] {
    ScanCount->clear();
    gScanStopRequest = 0;
    AcqState->clear();
    boardEvents_.stop();
    if (steppedScanEnded_) {
      // The follow-up is taken out of the member and the member emptied before the call. It thus
      // runs once, a later ordinary scan does not trigger it, and a follow-up set during the call
      // is not wiped out.
      auto next = std::move(steppedScanEnded_);
      steppedScanEnded_ = nullptr;
      next();
    }
  });
}

// Prepares the request and starts the scan; everything after that reaches the window through the
// signals connected in connectSteppedRun(), including the end.
void GraphSP::StartSteppedScan(std::int16_t& BaseLine, std::int16_t& Trigger) {
  core::SafeSetFocus(FalseText);
  // The window acquires from here: its run takes the right to acquire once the plots are ready.
  const PreparingScan preparing(*this);
  SetScanRunning(core::kTrue);
  const spectro::ScanSetup& setup = spectro::gScanSettings;
  if ((setup.Mode == 1 || setup.Mode == 2) && Data.BaseLineShown != 0) {
    ShowHideBaseLine_Click();
    LetEventsThrough();
  }
  SteppedScanRequest request;
  request.baseLineRun = BaseLine != 0;
  request.trigger = Trigger != 0;
  request.displayAll = DisplayAllOpt->isChecked();
  request.average = AverageOpt->isChecked();
  request.subtractBlank = SubstractBlank->isChecked();
  request.installed = instruments_.installation();
  SteppedRun.start(request, instruments_.board().analogInput());
}

void GraphSP::showRunState(bool waitingForTrigger, bool running) {
  // The global flag follows the state on every change, while the label changes only for waiting
  // and running. In other states the last text stays until the end of the run clears it.
  gTriggerWait = waitingForTrigger ? core::kTrue : std::int16_t{0};
  if (waitingForTrigger) {
    AcqState->setText(QStringLiteral("Waiting for trigger"));
  } else if (running) {
    AcqState->setText(QStringLiteral("Running"));
  }
}

void GraphSP::showRunEnded() {
  gStop->setDown(false);
  gStop->setEnabled(false);
  gRun->setEnabled(true);
  // Remembered for the next ZEL-250 run: openZel250Plot() compares it with the option chosen then
  // to decide between a new plot and the active one.
  Data.LastDisplayMode = DisplayAllOpt->isChecked() ? "All"
                         : AverageOpt->isChecked()  ? "Average"
                                                    : "Redraw";
  std::int32_t zero = 0;
  InitBargraph(zero);
  spectro::UpdateWaveLengths(instruments_.spectrometers());
  if (Data.BadValues != 0) {
    platform::MsgBox(kBadValuesText, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     caption());
  }
  EnableTraceCommands(state_.Plots.PlotCount > 0 ? core::kTrue : core::kFalse);
}

// Adds the saturation warning to the common end, after the one about bad values, so both boxes can
// appear in turn.
void GraphSP::EndSteppedScan() {
  showRunEnded();
  if (Data.SaturationSeen != 0) {
    platform::MsgBox(kSaturationText, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     caption());
  }
}

void GraphSP::ResetScanLabels() {
  gTriggerWait = 0;
  // A base line stopped (or whose monochromator failed) before its end is no base line.
  if ((gScanStopRequest != 0 || SteppedRun.stopRequested()) && Data.BaseLineRun != 0) {
    baseLineStopped_ = true;
  }
  SetScanRunning(core::kFalse);
}

// ----- Base line ---------------------------------------------------------------------------------

void GraphSP::recordBaseLine() {
  // Borrows the ordinary scan for the base line: the set-up is saved and overwritten, slot 1
  // receives the points, and afterBaseLineScan() moves them to the base-line store and puts
  // everything back.
  data::PlotSet& set = state_.Plots;
  spectro::ScanSetup& setup = spectro::gScanSettings;
  // The main window's "Acquisition Setup" waits until the recording has ended.
  graph::Controls().setButtonEnabled(graph::MainButton::ScanButton, false);
  // The user's set-up is kept; the base line is a plain signal scan of the excitation side.
  set.PlotCount = 0;
  set.ActiveSlot = 0;
  // Has to precede the assignments below, which overwrite the set-up in place. The mode is also
  // kept apart, because the scan itself runs in mode 0.
  Data.SavedScanSetup = setup;
  gBaseLineMode = setup.Mode;
  Data.BaseLineMode = setup.Mode;
  setup.ScannigMonochromator = 0;
  setup.FixedMonochromator = 1;
  setup.Mode = 0;
  setup.SlitState[0] = 3;
  setup.FixedWavelength[1] = 0;
  // Repeats make sense for one base line only if they are averaged. With five repeats set and
  // Average off, a single scan is made.
  if (setup.ScanRepeat[0] > 1 && !AverageOpt->isChecked()) setup.ScanRepeat[0] = 1;
  setup.FixedWavelengthNb[1] = 1;
  // Plots and blank are discarded, the previous base line stays until this one is complete.
  SubstractBlank->setChecked(false);
  gSpectraClearPlots = core::kTrue;
  gSpectraClearBlank = core::kTrue;
  gSpectraClearBaseLine = 0;
  InitAcq();
  CWGraph1->clearPlot(graph::kBaseLinePlot);
  CheckAutoScale->setChecked(true);
  if (Data.BaseLineShown == 0) {
    ShowHideBaseLine_Click();
    LetEventsThrough();
  }
  // Slot 1 lends its place to the recording, so its own header is kept aside until
  // afterBaseLineScan() restores it.
  savedSlotHeader_ = set.Slot[1].Header;
  set.Slot[1].Header = Data.BaseLineHeader;
  for (int k = 1; k <= data::kMaxSlots; ++k) set.Slot[At(k)].FileName.clear();
  daq::inactive_VM();
  std::int16_t baseLine = core::kTrue;
  std::int16_t trigger = 0;
  if (instruments_.installation().zel250) {
    hearBoard();
    RunZel250Scan(baseLine, trigger);
    boardEvents_.stop();
    afterBaseLineScan();
  } else {
    hearBoard();
    // Set before the start, so that the ended handler finds it however soon the scan ends.
    steppedScanEnded_ = [this] { afterBaseLineScan(); };
    StartSteppedScan(baseLine, trigger);
  }
}

void GraphSP::afterBaseLineScan() {
  data::PlotSet& set = state_.Plots;
  Data.BaseLineRun = 0;
  // A base-line scan stopped before its end is no base line: the previous one stays.
  const bool recorded = Data.RunRefused == 0 && !baseLineStopped_;
  baseLineStopped_ = false;
  // Resetting the counts does not touch the slot itself: the points just recorded are still read
  // from slot 1 below.
  set.PlotCount = 0;
  set.ActiveSlot = 0;
  data::DataSet& slot = set.Slot[1];
  if (recorded) {
    Data.BaseLineCount = slot.PointCount;
    Data.BaseLineHeader = slot.Header;
    // Points are copied up to index PointCount, so 301 points take 302 elements. The smaller of
    // this and the vector's size keeps the copy inside a shorter vector, and the resize below then
    // fills up with zeros.
    Data.BaseLineX.assign(
        slot.X.begin(),
        slot.X.begin() + std::min<std::ptrdiff_t>(slot.PointCount + 1,
                                                  static_cast<std::ptrdiff_t>(slot.X.size())));
    Data.BaseLineY.assign(
        slot.Y.begin(),
        slot.Y.begin() + std::min<std::ptrdiff_t>(slot.PointCount + 1,
                                                  static_cast<std::ptrdiff_t>(slot.Y.size())));
    Data.BaseLineX.resize(At(Data.BaseLineCount) + 1);
    Data.BaseLineY.resize(At(Data.BaseLineCount) + 1);
    graph::DrawPlotAt(*CWGraph1, graph::kBaseLinePlot, Data.BaseLineX, Data.BaseLineY,
                      Data.BaseLineCount, false);
  }
  // Only after the new header has been copied to the base line, since both share slot 1 during the
  // recording.
  slot.Header = savedSlotHeader_;
  ClearAllPlots();
  if (Data.BaseLineShown != 0) {
    ShowHideBaseLine_Click();
    LetEventsThrough();
  }
  // The user's set-up back, and the base line valid only when the scan was complete.
  spectro::gScanSettings = Data.SavedScanSetup;
  if (recorded) {
    gBaseLineDone = core::kTrue;
    Data.BaseLineValid = core::kTrue;
  } else {
    // Also marks a recording that was stopped, not just one refused at the start, as having given
    // no base line.
    Data.RunRefused = core::kTrue;
  }
  gBaseLineMode = Data.BaseLineMode;
  InitAcq();
  // The voltmeter subtracts nothing by itself here; it is given the base-line value at the present
  // wavelength of the scanning monochromator, taken from the set-up just restored.
  if (daq::gVoltmeterActive != 0) {
    const std::int16_t s = spectro::gScanSettings.ScannigMonochromator == 1 ? 1 : 0;
    daq::gMeterBaseLineValue =
        core::YAtExactX(instruments_.spectrometers().position().wavelength(s), Data.BaseLineX,
                        Data.BaseLineY, Data.BaseLineCount);
  }
  // The set-up dialog again, its "done" box from gBaseLineDone; the main window's
  // "Acquisition Setup" is given back.
  graph::Controls().setButtonEnabled(graph::MainButton::ScanButton, true);
  platform::CallSeam("spectra::gShowScanSetup", gShowScanSetup);
}

// ----- Auto-save -------------------------------------------------------------------------------

void GraphSP::autoSave() {
  if (data::gSavePlus.AutoSaveTraces == 0) return;
  // The save must not stop a series of scans with a question about overwriting, so the
  // confirmation is off for this one call. Afterwards it is set to on, whatever it was before.
  data::gSavePlus.ConfirmOverwrite = core::kFalse;
  mSavePlus_Click();
  data::gSavePlus.ConfirmOverwrite = core::kTrue;
}

}  // namespace spectra
