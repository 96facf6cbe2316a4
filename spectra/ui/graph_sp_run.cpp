// Scan runs of the spectra window: the Run button, the ZEL-250 run's window side (its plots,
// read-outs and messages), the ZEL-450/ZEL-200 stepped scan's state machine, the base-line
// recording and the Save + of the scans.

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "acq/acq_state.h"
#include "acq/daq_board.h"
#include "acq/detector_adaptor.h"
#include "acq/voltmeter.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/numeric.h"
#include "core/status_message.h"
#include "core/ui/dialog_helpers.h"
#include "data/data_state.h"
#include "graph/plot_slots.h"
#include "graph/save_dispatch.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/plot_removal.h"
#include "graph/ui/slot_plots.h"
#include "graph/window_registry.h"
#include "platform/missing_seam.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "spectra/scan_grid.h"
#include "spectra/spectra_state.h"
#include "spectra/stepped_point.h"
#include "spectra/zel250_scan_run.h"
#include "spectra/ui/graph_sp.h"
#include "spectro/dek_sets.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/wave_pulse_table.h"
#include "spectro/zel250_driver.h"
#include "spectro/zel450_drive.h"

namespace spectra {

namespace {

constexpr const char* kBadValuesText = "Fluxora has found bad input values on one channel";
constexpr const char* kSaturationText = "WARNING : saturation on analogic input.";
constexpr const char* kHvWithDisplayAllText = "Cannot run HV record mode with display all option";

// In the same unit as the acquisition durations, which are divided by it to get the samples for
// each point.
constexpr double kSteppedSamplePeriod = 0.01;

std::size_t At(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// Half to even, as every conversion of a wavelength or a count.
std::int32_t Whole(double v) {
  // Relies on the default rounding mode of the floating-point environment: 2.5 gives 2 and 3.5
  // gives 4.
  return static_cast<std::int32_t>(std::nearbyint(v));
}

// Looks the boxes up by name as TextWave_0 and TextWave_1, one for each monochromator. A missing
// window or box is passed over.
void ShowWavelengthBoxes() {
  QWidget* main = graph::MainWindow();
  if (!main) return;
  for (int m = 0; m < 2; ++m) {
    const QString name = QStringLiteral("TextWave_%1").arg(m);
    if (auto* box = main->findChild<QLineEdit*>(name)) {
      box->setText(
          platform::FromCp1252(core::FormatWithDot(spectro::gCurrentWavelengths[At(m)], "")));
    }
  }
}

// Other handlers, such as a click on Stop, can run inside this call, so callers must expect flags
// and plots to have changed afterwards.
void LetEventsThrough() {
  QCoreApplication::processEvents();
}

}  // namespace

// ----- Run button --------------------------------------------------------------------------------

void GraphSP::gRun_Click() {
  // A second click while an acquisition is under way does nothing. The ZEL-250 run is finished
  // when RunZel250Scan returns, so the form and the busy flag are released here. StartSteppedScan
  // only starts a scan that goes on by timer, and ResetScanLabels releases the form at its end.
  if (acq::gAcquisitionBusy != 0) return;
  acq::inactive_VM();
  graph::gAcquisitionForm = this;
  acq::gAcquisitionBusy = core::kTrue;
  std::int16_t baseLine = 0;
  std::int16_t trigger = spectro::gScanSettings.Trigger;
  if (core::gZel250Installed != 0) {
    RunZel250Scan(baseLine, trigger);
    if (graph::gAcquisitionForm == this) graph::gAcquisitionForm = nullptr;
    acq::gAcquisitionBusy = 0;
  } else if (core::gZel450Installed != 0 || core::gZel200Installed != 0) {
    StartSteppedScan(baseLine, trigger);
  } else {
    graph::gAcquisitionForm = nullptr;
    acq::gAcquisitionBusy = 0;
  }
}

// ----- ZEL-250 -----------------------------------------------------------------------------------

void GraphSP::connectZel250Run() {
  // To be called once for each window: Qt would add the same connections again on a second call,
  // and each signal would then be handled twice.
  connect(&Zel250Run, &Zel250ScanRun::stateChanged, this, [this](Zel250RunState s) {
    // The global flag follows the state of the run, so it drops as soon as the run leaves the
    // trigger wait for any reason.
    gTriggerWait = s == Zel250RunState::WaitingForTrigger ? core::kTrue : std::int16_t{0};
    if (s == Zel250RunState::WaitingForTrigger) {
      AcqState->setText(QStringLiteral("Waiting for trigger"));
    } else if (s == Zel250RunState::Sweeping) {
      AcqState->setText(QStringLiteral("Running"));
    }
  });
  connect(&Zel250Run, &Zel250ScanRun::message, this, [this](const QString& text) {
    // The status message is taken away first, so that it does not stand beside the message box.
    if (text == QLatin1String(kBadBaseLineText)) core::HideStatusMessage();
    platform::MsgBox(text.toStdString(), platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     caption());
  });
  connect(&Zel250Run, &Zel250ScanRun::planReady, this, &GraphSP::openZel250Plot);
  connect(&Zel250Run, &Zel250ScanRun::fixedWavelengthStarting, this, &ShowWavelengthBoxes);
  connect(&Zel250Run, &Zel250ScanRun::sweepPrepared, this, [this](std::int32_t blocks) {
    data::PlotSet& set = state_.Plots;
    // The clamp keeps the index within SlotOrder even if the active slot holds an odd value.
    Data.ChannelList[1] = set.SlotOrder[At(std::clamp<int>(set.ActiveSlot, 0, data::kMaxSlots))];
    InitBargraph(blocks);
  });
  connect(&Zel250Run, &Zel250ScanRun::sweepStarting, this, &GraphSP::startZel250Sweep);
  // The signal's argument arrives by value in the lambda, which gives SetBargraph the modifiable
  // variable its reference parameter asks for.
  connect(&Zel250Run, &Zel250ScanRun::progress, this,
          [this](std::int32_t block) { SetBargraph(block); });
  connect(&Zel250Run, &Zel250ScanRun::points, this, &GraphSP::showZel250Points);
  connect(&Zel250Run, &Zel250ScanRun::sweepEnded, this, &GraphSP::endZel250Sweep);
  connect(&Zel250Run, &Zel250ScanRun::sweepAbandoned, this, &GraphSP::removeEmptySweepPlot);
  // When all spectra are displayed, the next fixed wavelength needs a plot of its own before its
  // first sweep begins.
  connect(&Zel250Run, &Zel250ScanRun::fixedWavelengthEnded, this, [this](bool anotherFollows) {
    if (DisplayAllOpt->isChecked() && anotherFollows) AddScanPlot(zel250BaseLine_);
  });
}

// Collects what the run needs to know in a request, then runs it to its end within
// Zel250Run.start. The plots and read-outs are handled meanwhile by the slots from
// connectZel250Run, and endZel250Run follows in every case, also after a refusal.
void GraphSP::RunZel250Scan(std::int16_t& BaseLine, std::int16_t& Trigger) {
  data::PlotSet& set = state_.Plots;
  const spectro::ScanSetup& setup = spectro::gScanSettings;
  const std::int16_t s = setup.ScannigMonochromator == 1 ? 1 : 0;

  core::SafeSetFocus(FalseText);
  // Cleared before the run, because openZel250Plot may set it during start and afterBaseLineScan
  // reads it afterwards.
  Data.RunRefused = 0;
  Data.BaseLineRun = BaseLine;
  gRun->setEnabled(false);
  SetScanRunning(core::kTrue);
  // ShowHideBaseLine_Click switches the view over, so it is called only while the base line is
  // shown; otherwise it would bring it up.
  if ((setup.Mode == 1 || setup.Mode == 2) && Data.BaseLineShown != 0) {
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
  {
    std::int16_t start = 0, step = 0;
    request.baseLineFound =
        LocateScanInSpectrum(Data.BaseLineHeader, setup.LowerEnd[At(s)], n, 1.0f, start, step, 0);
    // Start and step are replaced only when the scan fits the stored base line. The run gets the
    // result as a flag and decides itself whether a missing base line matters; the blank below is
    // treated alike.
    if (request.baseLineFound) {
      Data.BaseLineStart = start;
      Data.BaseLineStep = step;
    }
  }
  {
    std::int16_t start = 0, step = 0;
    request.blankFound =
        LocateScanInSpectrum(Data.BlankHeader, setup.LowerEnd[At(s)], n, 1.0f, start, step, 0);
    if (request.blankFound) {
      Data.BlankStart = start;
      Data.BlankStep = step;
    }
  }
  // Kept in a member because the slots called during start get only the arguments of their
  // signals, but need it to add or rebuild a plot.
  zel250BaseLine_ = BaseLine;
  const Zel250RunEnd end = Zel250Run.start(request, acq::BoardInUse().analogInput());
  if (end == Zel250RunEnd::Refused) gRun->setDown(false);
  // A stop made inside the run is copied to the global flag, by which endZel250Run knows a
  // base-line scan that was broken off.
  if (Zel250Run.stopRequested()) gScanStopRequest = core::kTrue;
  endZel250Run(end != Zel250RunEnd::Refused);
}

void GraphSP::openZel250Plot() {
  data::PlotSet& set = state_.Plots;
  // Several fixed wavelengths give several spectra, so each gets its own plot. This has to come
  // before the box is read below.
  if (Data.FixedCount > 1) DisplayAllOpt->setChecked(true);
  // The sweep has a step of 1, so an active plot with another step, such as 0.5, cannot take its
  // points as it stands and is rebuilt below.
  Data.ResetActivePlot = set.PlotCount > 0 && graph::IsSlotNumber(set.ActiveSlot) &&
                                 set.Slot[At(set.ActiveSlot)].Header.XStep != 1.0f
                             ? core::kTrue
                             : core::kFalse;
  LetEventsThrough();
  const std::string& last = Data.LastDisplayMode;
  // The active plot is used again only if the display mode is the same as in the last run. After a
  // run in "All", choosing Average opens a new plot; a second run in Average goes on in the plot
  // it has.
  const bool newPlot = set.PlotCount == 0 || DisplayAllOpt->isChecked() ||
                       (RedrawOpt->isChecked() && last != "Redraw") ||
                       (AverageOpt->isChecked() && last != "Average");
  if (newPlot) {
    if (!AddScanPlot(zel250BaseLine_)) {
      // The window's flag is for afterBaseLineScan; the call to refuse tells the run itself, which
      // is still inside start.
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
  ScanCount->setText(QStringLiteral("%1/%2").arg(scan).arg(total));
  if (graph::IsSlotNumber(set.ActiveSlot)) {
    set.Slot[At(set.ActiveSlot)].Header.Comment = set_comments_ZEL250_spectrum();
  }
  // Each sweep starts reading the blank and the base line from its first wavelength again, since
  // the indices belong to the sweep before.
  if (SubstractBlank->isChecked()) Data.BlankIndex = Data.BlankStart;
  const std::int16_t mode = spectro::gScanSettings.Mode;
  if (mode == 1 || mode == 2) Data.BaseLineIndex = Data.BaseLineStart;
  const std::int32_t nump =
      graph::IsSlotNumber(set.ActiveSlot) ? set.Slot[At(set.ActiveSlot)].PointCount : 0;
  Sweep.Average = AverageOpt->isChecked();
  // When averaging, the buffers are sized for the first sweep only. From RepeatIndex 2 on they are
  // left alone, because they carry what the earlier sweeps gathered.
  if (!(Sweep.Average && Sweep.RepeatIndex > 1)) {
    SizeSweepBuffers(Sweep, Sweep.BlockSamples, nump);
  }
  // Set last, so that the target takes the sized buffers, the reset indices and the slot that is
  // active now.
  Zel250Run.setSweepTarget(zel250Target());
}

void GraphSP::endZel250Sweep(bool stopped, bool anotherFollows) {
  data::PlotSet& set = state_.Plots;
  // A sweep ended before its last block keeps what it reached.
  if (stopped && graph::IsSlotNumber(set.ActiveSlot)) {
    data::DataSet& slot = set.Slot[At(set.ActiveSlot)];
    FillStoppedSweep(Sweep, slot.Y, slot.PointCount);
    graph::DrawSlotPlot(*CWGraph1, set, set.ActiveSlot, slot.X, slot.Y, slot.PointCount);
  }
  // The finished sweep is saved before a new plot is added for the next one.
  autoSave();
  if (anotherFollows && DisplayAllOpt->isChecked()) AddScanPlot(zel250BaseLine_);
}

void GraphSP::removeEmptySweepPlot() {
  data::PlotSet& set = state_.Plots;
  // The plot opened for this sweep goes again; the spectra before it stay as they were.
  if (Data.BaseLineRun == 0 && graph::IsSlotNumber(set.ActiveSlot)) {
    const data::DataSet& slot = set.Slot[At(set.ActiveSlot)];
    if (ScanHoldsNoPoint(slot.Y, slot.PointCount)) {
      // The removed plot goes into a local that ends with this block, so nothing of the empty plot
      // is kept.
      data::RemovedPlot scratch;
      graph::RemovePlot(*this, scratch);
    }
  }
}

// Puts the window back after a run. After a refusal ran is false and the plots are not redrawn,
// but the buttons, flags and labels are reset all the same.
void GraphSP::endZel250Run(bool ran) {
  data::PlotSet& set = state_.Plots;
  if (ran) {
    for (int i = 1; i <= set.PlotCount; ++i) {
      const int k = set.SlotOrder[At(i)];
      if (!graph::IsSlotNumber(k)) continue;
      const data::DataSet& slot = set.Slot[At(k)];
      // SlotOrder lists the plots from 1, and the graph draws them from plot 4 on: the first in
      // the list goes to plot 4, the second to 5.
      graph::DrawPlotAt(*CWGraph1, i + 3, slot.X, slot.Y, slot.PointCount, false);
      graph::SetSlotVisible(*CWGraph1, set, k, Data.BaseLineShown == 0);
    }
  }
  // Common end: the board is left stopped whatever ended the run.
  stopBoard();
  gStop->setDown(false);
  gStop->setEnabled(false);
  gRun->setEnabled(true);
  // Remembered for the next run, where openZel250Plot compares it with the mode then chosen.
  Data.LastDisplayMode = DisplayAllOpt->isChecked() ? "All"
                         : AverageOpt->isChecked()  ? "Average"
                                                    : "Redraw";
  std::int32_t zero = 0;
  InitBargraph(zero);
  spectro::UpdateWaveLengths();
  if (Data.BadValues != 0) {
    platform::MsgBox(kBadValuesText, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     caption());
  }
  EnableTraceCommands(set.PlotCount > 0 ? core::kTrue : core::kFalse);
  // Has to come before gScanStopRequest is cleared at the end of this method, as afterBaseLineScan
  // can no longer see the stop from that flag.
  if (gScanStopRequest != 0 && Data.BaseLineRun != 0) baseLineStopped_ = true;
  SetScanRunning(core::kFalse);
  ScanCount->clear();
  AcqState->clear();
  gScanStopRequest = 0;
}

// ----- Stepped scan ------------------------------------------------------------------------------

void GraphSP::StartSteppedScan(std::int16_t& BaseLine, std::int16_t& Trigger) {
  // Checks the set-up, works out where base line and blank are read, prepares the detector and the
  // plot, and then only starts the timer. The scan itself runs in Timerscan_Timer and steppedPoint
  // after this method has returned.
  data::PlotSet& set = state_.Plots;
  const spectro::ScanSetup& setup = spectro::gScanSettings;
  const std::int16_t s = setup.ScannigMonochromator == 1 ? 1 : 0;
  const std::int16_t f = setup.FixedMonochromator == 1 ? 1 : 0;

  core::SafeSetFocus(FalseText);
  Data.RunRefused = 0;
  SetScanRunning(core::kTrue);
  Data.TriggerWanted = Trigger;
  Data.BaseLineRun = BaseLine;
  if ((setup.Mode == 1 || setup.Mode == 2) && Data.BaseLineShown != 0) {
    ShowHideBaseLine_Click();
    LetEventsThrough();
  }
  // Every refusal goes through here. With end set, EndSteppedScan also resets the detector and the
  // buttons; without it only ResetScanLabels runs. Both paths clear the running state and call
  // steppedScanEnded_ if one is waiting.
  const auto refuse = [this](const char* text, platform::MsgIcon icon, bool refused, bool end,
                             std::string title) {
    gRun->setDown(false);
    if (text) platform::MsgBox(text, platform::MsgButtons::Ok, icon, title);
    if (refused) Data.RunRefused = core::kTrue;
    if (end) {
      EndSteppedScan();
    } else {
      ResetScanLabels();
    }
  };
  if (!spectro::CheckZel450Wavelength(Whole(setup.UpperEnd[At(s)]), s, 0, 0) ||
      !spectro::CheckZel450Wavelength(Whole(setup.LowerEnd[At(s)]), s, 0, 0) ||
      !spectro::CheckZel450Wavelength(Whole(setup.FixedWavelength[At(f)]), f, 0, 1)) {
    return refuse(nullptr, platform::MsgIcon::None, true, true, {});
  }
  if (setup.Mode == 0 && setup.FixedWavelengthStep[At(f)] != 0 &&
      setup.FixedWavelengthNb[At(f)] > 1) {
    // Only the last fixed wavelength is checked here: the first has been checked above, and the
    // others lie between the two. With 5 wavelengths from 300 in steps of 10 the last is 4 * 10 +
    // 300 = 340.
    Data.LastFixedWavelength =
        static_cast<float>(setup.FixedWavelengthNb[At(f)] - 1) * setup.FixedWavelengthStep[At(f)] +
        setup.FixedWavelength[At(f)];
    if (!spectro::CheckZel450Wavelength(Whole(Data.LastFixedWavelength), f, 1, 0)) {
      return refuse(nullptr, platform::MsgIcon::None, true, true, {});
    }
  }
  // A repeat count of 0 or less counts as one scan, here and again in state 6.
  const std::int16_t repeats = std::max<std::int16_t>(setup.ScanRepeat[At(s)], 1);
  if (DisplayAllOpt->isChecked() && setup.RecordHV != 0) {
    return refuse(kHvWithDisplayAllText, platform::MsgIcon::None, false, false,
                  platform::ToCp1252(graph::MainWindowCaption()));
  }
  // In this mode each repeat takes a free slot, so the room is checked before anything moves.
  if (DisplayAllOpt->isChecked() && data::kMaxSlots - set.PlotCount < repeats) {
    return refuse(kTooManyRepeatsText, platform::MsgIcon::None, true, false, caption());
  }
  std::int32_t n = Whole(setup.UpperEnd[At(s)] - setup.LowerEnd[At(s)] + 1);
  // Half steps add a point between each two neighbours: 101 points from 400 to 500 become 201.
  if (spectro::gWavelengthStep == 0.5f) n = 2 * n - 1;
  {
    std::int16_t start = 0, step = 0;
    // The base line is looked up in all modes, but only modes 1 and 2, which read it, refuse the
    // scan when it does not fit.
    if (LocateScanInSpectrum(Data.BaseLineHeader, setup.LowerEnd[At(s)], n,
                             spectro::gWavelengthStep, start, step, setup.Reverse)) {
      Data.BaseLineStart = start;
      Data.BaseLineStep = step;
    } else if (setup.Mode == 1 || setup.Mode == 2) {
      core::HideStatusMessage();
      return refuse(kBadBaseLineText, platform::MsgIcon::Exclamation, true, true, caption());
    }
  }
  Data.StartWavelength = setup.LowerEnd[At(s)] + spectro::gCalibrationOffset[At(s)];
  if (SubstractBlank->isChecked()) {
    std::int16_t start = 0, step = 0;
    if (!LocateScanInSpectrum(Data.BlankHeader, setup.LowerEnd[At(s)], n, spectro::gWavelengthStep,
                              start, step, setup.Reverse)) {
      return refuse(kBadBlankText, platform::MsgIcon::None, true, false, caption());
    }
    Data.BlankStart = start;
    Data.BlankStep = step;
  }
  Data.FixedWavelengthNow = setup.FixedWavelength[At(f)];
  Data.FixedCount = 1;
  if (setup.Mode == 0) {
    // Several fixed wavelengths are displayed side by side, each with all its repeats: 2 repeats
    // at 3 wavelengths need 6 free slots. The box is set only after this check, which therefore
    // tests FixedCount as well.
    Data.FixedCount = std::max<std::int16_t>(setup.FixedWavelengthNb[At(f)], 1);
    if ((DisplayAllOpt->isChecked() || Data.FixedCount > 1) &&
        data::kMaxSlots - set.PlotCount < std::int32_t{repeats} * Data.FixedCount) {
      return refuse(kTooManyRepeatsText, platform::MsgIcon::Exclamation, true, true, caption());
    }
    if (Data.FixedCount > 1) DisplayAllOpt->setChecked(true);
  }
  Data.FixedIndex = 1;
  Data.TotalScans = repeats;
  Data.ScanCounter = 1;
  Data.ResetActivePlot =
      set.PlotCount > 0 && graph::IsSlotNumber(set.ActiveSlot) &&
              set.Slot[At(set.ActiveSlot)].Header.XStep != spectro::gWavelengthStep
          ? core::kTrue
          : core::kFalse;
  std::int16_t noRewrite = 0;
  if (setup.Mode >= 3 && setup.Mode <= 5) {
    spectro::ApplyDetectorSettings(windowMode(), -1, -1, -1, noRewrite, 0, 0, 0);
    acq::gHighVoltageOn = core::kTrue;
  } else {
    spectro::ApplyDetectorSettings(windowMode(), -1, -1, 0, noRewrite, 0, 0, 0);
  }
  spectro::UpdateSpectrometerPanel();
  spectro::ApplyDetectorGain(7);
  // With the high voltage recorded, steppedPoint writes a second trace into the slot after the
  // active one. Such a scan starts with the plots cleared, while base line and blank are kept.
  Data.TracesPerPoint = setup.RecordHV != 0 ? 2 : 1;
  if (setup.RecordHV != 0) {
    gSpectraClearPlots = core::kTrue;
    gSpectraClearBaseLine = 0;
    gSpectraClearBlank = 0;
    InitAcq();
  }
  // Tested after InitAcq, so that a scan whose plots were just cleared gets a new one.
  if (DisplayAllOpt->isChecked() || set.PlotCount <= 0) {
    if (!AddScanPlot(BaseLine)) {
      Data.RunRefused = core::kTrue;
      return EndSteppedScan();
    }
  } else if (AverageOpt->isChecked() || RedrawOpt->isChecked()) {
    RebuildActivePlot(BaseLine);
  }
  SetScanRunning(core::kTrue);
  Data.SaturationSeen = 0;
  // From here on the timer drives the scan. Each tick stops the timer first, so every state has to
  // start it again or leave the next step to a board event.
  Data.ScanState = 0;
  Timerscan->setInterval(100);
  Timerscan->start();
}

// States run as follows: 0 moves the fixed monochromator, 1 moves the scanning one and opens the
// shutter, 2 waits for a trigger if wanted, 4 sets the first point, 5 starts the board, and 6
// closes one scan. Then comes 1 for a repeat, 0 for the next fixed wavelength, or the end.
void GraphSP::Timerscan_Timer() {
  Timerscan->stop();
  if (state_.Running == 0) return;  // a late tick after the run ended
  data::PlotSet& set = state_.Plots;
  const spectro::ScanSetup& setup = spectro::gScanSettings;
  const std::int16_t s = setup.ScannigMonochromator == 1 ? 1 : 0;
  const std::int16_t f = setup.FixedMonochromator == 1 ? 1 : 0;
  const int k = set.ActiveSlot;
  const std::int32_t count = graph::IsSlotNumber(k) ? set.Slot[At(k)].PointCount : 0;

  switch (Data.ScanState) {
    case 0:
      spectro::MoveMonochromator(f, Data.FixedWavelengthNow);
      // The repeats are counted afresh at each fixed wavelength.
      Data.ScanCounter = 1;
      Data.ScanState = 1;
      Timerscan->start();
      return;
    case 1: {
      ScanCount->setText(QStringLiteral("%1/%2").arg(Data.ScanCounter).arg(Data.TotalScans));
      Data.ChannelList[1] = set.SlotOrder[At(std::clamp<int>(set.ActiveSlot, 0, data::kMaxSlots))];
      spectro::MoveMonochromator(
          s, setup.Reverse != 0 ? setup.UpperEnd[At(s)] : setup.LowerEnd[At(s)]);
      if (SubstractBlank->isChecked()) Data.BlankIndex = Data.BlankStart;
      if (setup.Mode == 1 || setup.Mode == 2) Data.BaseLineIndex = Data.BaseLineStart;
      spectro::OpenZel450Shutter(core::kTrue);
      // The run may have ended while the shutter call was at work; starting the timer again would
      // bring it back to life.
      if (state_.Running == 0) return;
      Data.ScanState = 2;
      Timerscan->start(1000);
      return;
    }
    case 2: {
      ShowWavelengthBoxes();
      std::int32_t bar = count;
      InitBargraph(bar);
      if (Data.TriggerWanted != 0) {
        AcqState->setText(QStringLiteral("Waiting for trigger"));
        // With 0 the call returns as soon as the board is armed. No timer runs in state 3;
        // acquireddata sets state 4 when the trigger comes.
        std::int16_t wait = 0;
        WaitForScanTrigger(wait);
        Data.ScanState = 3;
        return;
      }
      Data.ScanState = 4;
      Timerscan->start(100);
      return;
    }
    case 4:
      // A stop before the first point ends the scan directly, without the filling and saving of
      // state 6.
      if (gScanStopRequest != 0) return EndSteppedScan();
      AcqState->setText(QStringLiteral("Running"));
      // A reverse scan starts at the upper end of the range, which is the last point of the slot,
      // and counts down.
      Data.PointIndex = static_cast<std::int16_t>(setup.Reverse != 0 ? count : 1);
      Data.ScanState = 5;
      Timerscan->start(100);
      return;
    case 5: {
      if (setup.Mode >= 3 && setup.Mode <= 5) {
        std::int16_t noRewrite = 0;
        spectro::ApplyDetectorSettings(windowMode(), -1, -1, -1, noRewrite, 0, 0, 0);
      }
      // Ten readings are taken and the last one that succeeds stays; a failed reading leaves the
      // value before it in place.
      for (int i = 0; i < 10; ++i) {
        double volts = 0;
        if (acq::ReadInputVoltage(Data.SignalInput, volts) >= 0) Data.ChannelMeans[0] = volts;
      }
      // Signal, reference (or the signal again), and the DEK-450 HV monitor on input 4.
      std::int16_t second = static_cast<std::int16_t>(Data.SignalInput + 1);
      // The reference is tested last and so wins over the choice made for modes 3 to 5.
      if (setup.Mode >= 3 && setup.Mode <= 5) second = 2;
      if (setup.Reference != 0) second = 6;
      // The list counts inputs from 1, so signal input 0 is entered as 1 and the monitor on input
      // 4 as 5.
      Data.ChannelList = {0, static_cast<std::int16_t>(Data.SignalInput + 1), second, 5, 0};
      Data.ChannelCount = 3;
      Data.SamplePeriod = kSteppedSamplePeriod;
      // The clamp keeps a set-up value outside the table from reading beyond its ends.
      const std::size_t d = At(std::clamp<std::int16_t>(setup.AcquisitionDuration[At(s)], 0,
                                                        spectro::kAcquisitionDurationCount - 1));
      // A duration of 0.5 gives 50 samples. At least one is taken, so that a very short duration
      // still produces an event.
      Data.ExpectedSamples = std::max<std::int32_t>(
          Whole(spectro::gAcquisitionDurations[d] / kSteppedSamplePeriod), 1);
      platform::AnalogInput& ai = acq::BoardInUse().analogInput();
      acq::ConfigureAnalogInput(ai, Data.ChannelList, Data.ChannelCount, kSteppedSamplePeriod, 0);
      // One event holds all samples of a point, and the board stops after it. steppedPoint starts
      // it again once the monochromator has moved, so no samples are taken during the move.
      ai.setScansPerEvent(Data.ExpectedSamples);
      ai.setBufferSize(2 * Data.ExpectedSamples);
      ai.setStopCondition(platform::kStopAfterOneEvent);
      ai.configure();
      ai.start();
      return;
    }
    case 6: {
      // The finished scan is saved before AddScanPlot below opens a plot for the next one.
      if (data::gSavePlus.AutoSaveTraces != 0) autoSave();
      Data.ScanCounter = static_cast<std::int16_t>(Data.ScanCounter + 1);
      const std::int16_t repeats = std::max<std::int16_t>(setup.ScanRepeat[At(s)], 1);
      std::int16_t baseLineRun = Data.BaseLineRun;
      if (gScanStopRequest == 0 && DisplayAllOpt->isChecked() && Data.ScanCounter <= repeats) {
        AddScanPlot(baseLineRun);
      }
      // Repeats are the inner loop and fixed wavelengths the outer one. With 2 repeats and 3
      // wavelengths, ScanCounter reaching 3 moves on to the next wavelength, and the run ends
      // after six scans when FixedIndex reaches 4. A stop leaves both loops at once.
      if (gScanStopRequest != 0 || Data.ScanCounter > repeats) {
        Data.FixedIndex = static_cast<std::int16_t>(Data.FixedIndex + 1);
        Data.FixedWavelengthNow += setup.FixedWavelengthStep[At(f)];
        if (gScanStopRequest == 0 && DisplayAllOpt->isChecked() &&
            Data.FixedIndex <= Data.FixedCount) {
          AddScanPlot(baseLineRun);
        }
        if (gScanStopRequest != 0 || Data.FixedIndex > Data.FixedCount) {
          if (graph::IsSlotNumber(k)) {
            // After a stop the points from PointIndex onwards have no value of this scan and are
            // filled. When averaging, the slot stays as it is, since it can hold values from
            // earlier scans.
            if (gScanStopRequest != 0 && !AverageOpt->isChecked()) {
              data::DataSet& slot = set.Slot[At(k)];
              FillNotAcquired(slot.Y, slot.PointCount, Data.PointIndex, setup.Reverse != 0);
              graph::DrawSlotPlot(*CWGraph1, set, k, slot.X, slot.Y, slot.PointCount);
            }
            set.Slot[At(k)].Header.Comment = set_comments_ZEL450_spectrum();
          }
          return EndSteppedScan();
        }
        // State 0 moves the fixed monochromator to the new wavelength; a plain repeat goes to
        // state 1, as that one stays where it is.
        Data.ScanState = 0;
      } else {
        Data.ScanState = 1;
      }
      Timerscan->start(50);
      return;
    }
    default:
      return;  // 3 waits for the trigger's event, 5 for the point events
  }
}

// The full end of a stepped scan, also used by some refusals. The messages come before
// ResetScanLabels, which clears the stop flag and may start what follows the scan.
void GraphSP::EndSteppedScan() {
  Timerscan->stop();
  stopBoard();
  gStop->setDown(false);
  gStop->setEnabled(false);
  gRun->setEnabled(true);
  Data.LastDisplayMode = DisplayAllOpt->isChecked() ? "All"
                         : AverageOpt->isChecked()  ? "Average"
                                                    : "Redraw";
  std::int16_t noRewrite = 0;
  spectro::ApplyDetectorSettings(windowMode(), -1, -1, 0, noRewrite, 0, 0, 0);
  std::int32_t zero = 0;
  InitBargraph(zero);
  spectro::UpdateWaveLengths();
  if (Data.BadValues != 0) {
    platform::MsgBox(kBadValuesText, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     caption());
  }
  EnableTraceCommands(state_.Plots.PlotCount > 0 ? core::kTrue : core::kFalse);
  if (Data.SaturationSeen != 0) {
    platform::MsgBox(kSaturationText, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                     caption());
  }
  ResetScanLabels();
}

void GraphSP::ResetScanLabels() {
  Timerscan->stop();
  stopBoard();
  gTriggerWait = 0;
  // Noted before the stop flag is cleared below, because afterBaseLineScan needs to know that the
  // recording was broken off.
  if (gScanStopRequest != 0 && Data.BaseLineRun != 0) baseLineStopped_ = true;
  SetScanRunning(core::kFalse);
  if (spectro::gZel450ShutterMode == 1) spectro::CloseZel450Shutter();
  ScanCount->clear();
  gScanStopRequest = 0;
  AcqState->clear();
  if (graph::gAcquisitionForm == this) graph::gAcquisitionForm = nullptr;
  if (steppedScanEnded_) {
    // The function is taken out of the member and the member emptied before the call. A follow-up
    // that starts another scan can then set its own function without losing it, and this one
    // cannot run twice.
    auto next = std::move(steppedScanEnded_);
    steppedScanEnded_ = nullptr;
    next();
  }
}

// ----- Base line ---------------------------------------------------------------------------------

void GraphSP::recordBaseLine() {
  // Runs an ordinary scan under a changed set-up and leaves the result in slot 1, from where
  // afterBaseLineScan copies it. The two methods belong together: whatever is saved and changed
  // here is put back there.
  data::PlotSet& set = state_.Plots;
  spectro::ScanSetup& setup = spectro::gScanSettings;
  // The main window's "Acquisition Setup" waits until the recording has ended.
  graph::SetMainButtonEnabled("scanbutton", false);
  // The user's set-up is kept; the base line is a plain signal scan of the excitation side.
  set.PlotCount = 0;
  set.ActiveSlot = 0;
  // setup refers to the global set-up itself, so the copy has to be made before the changes below.
  Data.SavedScanSetup = setup;
  gBaseLineMode = setup.Mode;
  Data.BaseLineMode = setup.Mode;
  setup.ScannigMonochromator = 0;
  setup.FixedMonochromator = 1;
  setup.Mode = 0;
  setup.SlitState[0] = 3;
  setup.FixedWavelength[1] = 0;
  // Repeats make sense here only when they are averaged into one curve; otherwise a single scan is
  // taken.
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
  // Slot 1 works under the base line's header during the recording; its own header is put back by
  // afterBaseLineScan.
  savedSlotHeader_ = set.Slot[1].Header;
  set.Slot[1].Header = Data.BaseLineHeader;
  for (int k = 1; k <= data::kMaxSlots; ++k) set.Slot[At(k)].FileName.clear();
  acq::inactive_VM();
  std::int16_t baseLine = core::kTrue;
  std::int16_t trigger = 0;
  if (core::gZel250Installed != 0) {
    graph::gAcquisitionForm = this;
    acq::gAcquisitionBusy = core::kTrue;
    RunZel250Scan(baseLine, trigger);
    if (graph::gAcquisitionForm == this) graph::gAcquisitionForm = nullptr;
    acq::gAcquisitionBusy = 0;
    afterBaseLineScan();
  } else {
    graph::gAcquisitionForm = this;
    // Set before the start, because a refused scan ends inside StartSteppedScan and calls this
    // function before that returns.
    steppedScanEnded_ = [this] { afterBaseLineScan(); };
    StartSteppedScan(baseLine, trigger);
  }
}

// Keeps the recorded curve if the scan was complete, then restores the user's set-up and opens the
// set-up dialog. It runs after every recording, also a refused or stopped one.
void GraphSP::afterBaseLineScan() {
  data::PlotSet& set = state_.Plots;
  Data.BaseLineRun = 0;
  // A base-line scan stopped before its end is no base line: the previous one stays.
  const bool recorded = Data.RunRefused == 0 && !baseLineStopped_;
  baseLineStopped_ = false;
  set.PlotCount = 0;
  set.ActiveSlot = 0;
  data::DataSet& slot = set.Slot[1];
  if (recorded) {
    Data.BaseLineCount = slot.PointCount;
    Data.BaseLineHeader = slot.Header;
    // Points count from 1, so count + 1 entries are copied: 102 for 101 points. The minimum keeps
    // the copy within a shorter slot, and the resize below fills the rest with zeros.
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
  // The slot's header is put back only after it was copied to the base line, and the plots are
  // cleared only after the points were.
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
    // Sets the flag for a stopped recording too, not just for one refused at the start.
    Data.RunRefused = core::kTrue;
  }
  gBaseLineMode = Data.BaseLineMode;
  // Called after the set-up and gBaseLineMode are restored, so that it works with the user's
  // values and not with those of the recording.
  InitAcq();
  if (acq::gVoltmeterActive != 0) {
    const std::int16_t s = spectro::gScanSettings.ScannigMonochromator == 1 ? 1 : 0;
    // The voltmeter needs the base line at the wavelength where the user's scanning monochromator
    // stands, so this waits until the set-up is back.
    acq::gMeterBaseLineValue = core::YAtExactX(spectro::gCurrentWavelengths[At(s)], Data.BaseLineX,
                                               Data.BaseLineY, Data.BaseLineCount);
  }
  // The set-up dialog again, its "done" box from gBaseLineDone; the main window's
  // "Acquisition Setup" is given back.
  graph::SetMainButtonEnabled("scanbutton", true);
  platform::CallSeam("spectra::gShowScanSetup", gShowScanSetup);
}

// ----- Auto-save -------------------------------------------------------------------------------

void GraphSP::autoSave() {
  if (data::gSavePlus.AutoSaveTraces == 0) return;
  // The question before overwriting is turned off just for this call, so that saving does not hold
  // up a running scan. Afterwards it is on, whatever it was before.
  data::gSavePlus.ConfirmOverwrite = core::kFalse;
  mSavePlus_Click();
  data::gSavePlus.ConfirmOverwrite = core::kTrue;
}

}  // namespace spectra
