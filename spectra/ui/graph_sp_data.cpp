// Data events of the spectra window: the trigger, the blocks of a ZEL-250 sweep and the points
// of a stepped scan; the trigger wait and the progress bar.

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "acq/daq_board.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/numeric.h"
#include "graph/channel_readouts.h"
#include "graph/display_units.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/channel_readouts.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/slot_plots.h"
#include "platform/text_codec.h"
#include "spectra/spectra_state.h"
#include "spectra/stepped_point.h"
#include "spectra/ui/graph_sp.h"
#include "spectro/spectro_state.h"
#include "spectro/zel450_drive.h"

namespace spectra {

namespace {

// Callers check the sign first: a negative index would wrap to a huge unsigned one.
std::size_t At(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

bool SteppedInstrument() {
  return core::gZel450Installed != 0 || core::gZel200Installed != 0;
}

// Stored curves are used from index 1 to count, so an index that has run off either end gives 0
// instead of reading outside the vector. With count 5, index 5 is read, while 0 and 6 give 0.
double StoredAt(const std::vector<double>& values, std::int32_t count, std::int32_t index) {
  if (index < 1 || index > count || At(index) >= values.size()) return 0;
  return values[At(index)];
}

// The result is null when there is no main window or it has no child of that name, so callers must
// test it.
QWidget* MainWindowChild(const char* name) {
  QWidget* main = graph::MainWindow();
  return main ? main->findChild<QWidget*>(QLatin1String(name)) : nullptr;
}

// Longest wait for the trigger event; Stop ends it sooner.
constexpr auto kTriggerWaitLimit = std::chrono::hours(24);

}  // namespace

void GraphSP::stopBoard() {
  acq::BoardInUse().analogInput().stop();
}

// The order of the tests decides who owns an event. An active ZEL-250 run takes it first and has
// the board stopped by returning false. After that come a pending trigger, an idle window, a sweep
// block and last a stepped point.
void GraphSP::acquireddata(const acq::AcquiredBlock& tabdata) {
  if (Zel250Run.active()) {
    if (!Zel250Run.onData(tabdata)) stopBoard();
    return;
  }
  // The trigger: only the wait ends.
  if (gTriggerWait != 0) {
    // Clearing the flag also ends the loop in WaitForScanTrigger. For a stepped scan, this moves
    // the state machine out of state 3, which has no timer running of its own.
    gTriggerWait = 0;
    stopBoard();
    if (SteppedInstrument()) {
      Data.ScanState = 4;
      Timerscan->start(100);
    }
    return;
  }
  // An event that no run of this window waits for (late after a stop): the board is stopped.
  if (state_.Running == 0) {
    stopBoard();
    return;
  }
  // A block of a ZEL-250 sweep.
  if (core::gZel250Installed != 0) {
    // A dropped event stops the board and is not processed. An event that is neither Drop nor
    // Process also stops the board, but its block still goes through processZel250Block below.
    const SweepEvent e = CountSweepEvent(Sweep, gScanStopRequest != 0, Data.ScanDone);
    if (e == SweepEvent::Drop) {
      stopBoard();
      return;
    }
    if (e == SweepEvent::Process) {
      // SetBargraph takes a non-const reference, so it gets a copy and the block counter itself is
      // not exposed.
      std::int32_t bar = Sweep.BlockCounter;
      SetBargraph(bar);
    } else {
      stopBoard();
    }
    processZel250Block(tabdata);
    return;
  }
  // One point of a stepped scan.
  if (SteppedInstrument()) steppedPoint(tabdata);
}

// The target points straight into the active slot and into Data, so it holds good only while that
// slot stays the active one; it is therefore built again for each sweep and block. Without a valid
// active slot it comes back with its defaults.
Zel250SweepTarget GraphSP::zel250Target() {
  data::PlotSet& set = state_.Plots;
  Zel250SweepTarget t;
  const int k = set.ActiveSlot;
  if (!graph::IsSlotNumber(k)) return t;
  data::DataSet& slot = set.Slot[At(k)];
  t.Y = &slot.Y;
  t.PointCount = slot.PointCount;
  t.Reference = spectro::gScanSettings.Reference != 0;
  t.RawPulses = Check1->isChecked();
  PointConversion& c = t.Conversion;
  c.Mode = spectro::gScanSettings.Mode;
  c.YMilli = set.YMilli != 0;
  c.SubtractBlank = SubstractBlank->isChecked();
  c.BaseLineY = &Data.BaseLineY;
  c.BaseLineCount = Data.BaseLineCount;
  // The base-line and blank indices go by address, so the conversion works with the counters in
  // Data that startZel250Sweep puts back to the start of the scan.
  c.BaseLineIndex = &Data.BaseLineIndex;
  c.BaseLineStep = Data.BaseLineStep;
  c.BlankY = &Data.BlankY;
  c.BlankCount = Data.BlankCount;
  c.BlankIndex = &Data.BlankIndex;
  c.BlankStep = Data.BlankStep;
  return t;
}

void GraphSP::processZel250Block(const acq::AcquiredBlock& tabdata) {
  // The averaging choice and the target are read again for each block, so a change of the check
  // boxes during a sweep reaches the next block.
  Sweep.Average = AverageOpt->isChecked();
  Zel250Run.setSweepTarget(zel250Target());
  Zel250Run.processBlock(tabdata);
}

// first to last are the points to read out and scale to, and drawn is how many points of the curve
// to plot; below 1 nothing is drawn. With Check1 set, the read-out and Label4 are left alone.
void GraphSP::showZel250Points(std::int32_t first, std::int32_t last, std::int32_t drawn) {
  data::PlotSet& set = state_.Plots;
  const int k = set.ActiveSlot;
  if (!graph::IsSlotNumber(k)) return;
  data::DataSet& slot = set.Slot[At(k)];
  const bool raw = Check1->isChecked();
  for (std::int32_t j = first; j <= last && At(j) < slot.Y.size(); ++j) {
    if (!raw) showReadout(slot.Y[At(j)]);
    autoscaleTo(slot.Y[At(j)]);
  }
  if (drawn >= 1) graph::DrawSlotPlot(*CWGraph1, set, k, slot.X, slot.Y, drawn);
  Label2->setText(QString::number(Sweep.PulseCount));
  if (!raw) Label4->setText(QString::number(Sweep.PointsAssigned + Sweep.WavelengthShift));
}

// Handles one board event as one point: average the channels, store the value, move to the next
// wavelength, redraw, advance the indices, then either restart the board or hand over to state 6
// of Timerscan_Timer.
void GraphSP::steppedPoint(const acq::AcquiredBlock& tabdata) {
  data::PlotSet& set = state_.Plots;
  const spectro::ScanSetup& setup = spectro::gScanSettings;
  const bool reference = setup.Reference != 0;
  const bool reverse = setup.Reverse != 0;
  const int k = set.ActiveSlot;

  bool saturated = false;
  ChannelMeansOf(tabdata, Data.ExpectedSamples, Data.ChannelCount, reference, Data.ChannelMeans,
                 saturated);
  // The flag is set here and not cleared by later good points, so EndSteppedScan can report a
  // single saturated point once, after the scan.
  if (saturated) Data.SaturationSeen = core::kTrue;

  const bool pointValid = graph::IsSlotNumber(k) && Data.PointIndex >= 1 &&
                          Data.PointIndex <= set.Slot[At(k)].PointCount;
  double shown = 0;
  if (pointValid) {
    const bool dividing = setup.Mode == 1 || setup.Mode == 2;
    const bool subtract = SubstractBlank->isChecked();
    // Trace 1 is the spectrum, in the active slot k. Trace 2 is the high voltage, in slot k + 1,
    // and is left out if that is no valid slot.
    for (int j = 1; j <= Data.TracesPerPoint && j <= 2; ++j) {
      double value;
      int target = k;
      if (j == 1) {
        const double base =
            dividing ? StoredAt(Data.BaseLineY, Data.BaseLineCount, Data.BaseLineIndex) : 1.0;
        const double blank = StoredAt(Data.BlankY, Data.BlankCount, Data.BlankIndex);
        value = SteppedSpectrumValue(Data.ChannelMeans, setup.Mode, setup.Reference, base, subtract,
                                     blank, Data.BadValues);
      } else {
        value = SteppedHighVoltage(Data.ChannelMeans);
        target = k + 1;
        if (!graph::IsSlotNumber(target)) break;
      }
      data::DataSet& slot = set.Slot[At(target)];
      if (At(Data.PointIndex) >= slot.Y.size()) continue;
      double& y = slot.Y[At(Data.PointIndex)];
      // The value already in the point goes in together with the scan number, so repeated scans
      // can be averaged in place without a second buffer.
      y = AverageIntoPoint(value, y, AverageOpt->isChecked(), Data.ScanCounter);
      shown = y;
    }
    showReadout(shown);
    if (spectro::gDekSetPresent.Dek450OnSet1 != 0 && spectro::gDekControl.AutoHV != 0) {
      graph::Controls().setPanelText(
          graph::MainPanel::TextHT, QString::number(SteppedHighVoltage(Data.ChannelMeans), 'f', 0));
    }
    autoscaleTo(shown);

    // Next wavelength.
    const std::int32_t count = set.Slot[At(k)].PointCount;
    // There is no move after the last point. With 5 points a forward scan moves after points 1 to
    // 4, and a reverse scan after points 5 to 2.
    const bool remain = (!reverse && Data.PointIndex < count) || (reverse && Data.PointIndex > 1);
    if (remain && gScanStopRequest == 0) {
      const std::int16_t s = setup.ScannigMonochromator == 1 ? 1 : 0;
      const float step = reverse ? -spectro::gWavelengthStep : spectro::gWavelengthStep;
      spectro::MoveMonochromator(s, spectro::gCurrentWavelengths[At(s)] + step);
      graph::Controls().setPanelText(
          s == 0 ? graph::MainPanel::TextWave0 : graph::MainPanel::TextWave1,
          platform::FromCp1252(core::FormatWithDot(spectro::gCurrentWavelengths[At(s)], "")));
    }
    // Redraw.
    for (int t = 0; t < Data.TracesPerPoint && graph::IsSlotNumber(k + t); ++t) {
      const data::DataSet& slot = set.Slot[At(k + t)];
      // A reverse scan fills the slot from its end, so the part acquired so far runs from
      // PointIndex to PointCount instead of from 1 to PointIndex.
      if (reverse) {
        graph::DrawSlotPlotRange(*CWGraph1, set, k + t, slot.X, slot.Y, Data.PointIndex,
                                 slot.PointCount);
      } else {
        graph::DrawSlotPlot(*CWGraph1, set, k + t, slot.X, slot.Y, Data.PointIndex);
      }
    }
    std::int32_t bar = Data.PointIndex;
    SetBargraph(bar);
  }
  // Advance.
  const std::int16_t dir = reverse ? -1 : 1;
  // The index advances after the redraw, which still needs the point just stored. Blank and base
  // line move by their own steps, as they may be sampled more finely: with step 2, a forward scan
  // goes from stored index 11 to 13.
  Data.PointIndex = static_cast<std::int16_t>(Data.PointIndex + dir);
  if (SubstractBlank->isChecked()) {
    Data.BlankIndex = static_cast<std::int16_t>(Data.BlankIndex + dir * Data.BlankStep);
  }
  if (setup.Mode == 1 || setup.Mode == 2) {
    Data.BaseLineIndex = static_cast<std::int16_t>(Data.BaseLineIndex + dir * Data.BaseLineStep);
  }
  UpdateRunStateLabel();

  const std::int32_t count = graph::IsSlotNumber(k) ? set.Slot[At(k)].PointCount : 0;
  // A forward scan ends at count + 1 and a reverse one at 0. PointIndex is left at the first point
  // not acquired, which is where state 6 starts filling after a stop.
  if (Data.PointIndex > count || Data.PointIndex < 1 || gScanStopRequest != 0) {
    stopBoard();
    Data.ScanState = 6;
    Timerscan->start(50);
  } else {
    // The board was set up to stop after one event, so each further point needs its own start; the
    // configuration from state 5 stays in use.
    acq::BoardInUse().analogInput().start();
  }
}

void GraphSP::autoscaleTo(double value) {
  if (!CheckAutoScale->isChecked()) return;
  data::AxisRange& r = state_.Current;
  // The two tests agree when the value lies within the range, and also for NaN, so the axis stays
  // as it is. With a range of 0 to 10, 12 moves YMax to 12 and -1 moves YMin to -1.
  if ((value < r.YMin) == (value > r.YMax)) return;
  if (value >= r.YMin) {
    r.YMax = value;
  } else {
    r.YMin = value;
  }
  graph::SetYAxisRange(*CWGraph1, r.YMax, r.YMin);
  graph::ShowAxisLimits(*CWGraph1, 2, r.YMin, r.YMax, *TextYmin, *TextYmax);
}

void GraphSP::showReadout(double value) {
  QWidget* frame = MainWindowChild("Framevolt");
  if (!frame || !frame->isVisible()) return;
  graph::ChannelReadoutTexts texts;
  texts.Measure[1] = core::FormatSignificant(value, 4, true);
  texts.Unit[1] = graph::ShortYUnitLabel(state_.Plots.YUnit, state_.Plots.YMilli);
  graph::ShowChannelReadouts(texts);
}

// Sets the flags that the trigger wait and the stepped scan look at, and tells the ZEL-250 run
// separately, since it keeps its own state.
void GraphSP::DAQError() {
  gScanStopRequest = core::kTrue;
  Data.ScanDone = core::kTrue;
  Zel250Run.boardFailed();
}

void GraphSP::WaitForScanTrigger(std::int16_t& Wait) {
  Data.ChannelList[1] = 1;
  Data.ChannelList[2] = 2;
  Data.ScanDone = 0;
  // Set before the board starts, because acquireddata tells the trigger event from a data event by
  // this flag alone.
  gTriggerWait = core::kTrue;
  platform::AnalogInput& ai = acq::BoardInUse().analogInput();
  const std::array<std::int16_t, 3> list{0, 1, 2};
  acq::ConfigureAnalogInput(ai, list, 2, 0.00005, core::kTrue);
  std::int64_t total = 10;
  std::int32_t perEvent = 0, events = 0;
  acq::SizeAcquisitionBuffer(ai, 0.0005, 1, total, perEvent, events, 0.005f, 0, 0);
  ai.configure();
  ai.start();
  // With Wait at 0 the caller goes back to the event loop and acquireddata ends the wait.
  // Otherwise the loop below keeps the caller here.
  if (Wait == 0) return;
  const auto deadline = std::chrono::steady_clock::now() + kTriggerWaitLimit;
  while (gTriggerWait != 0 && gScanStopRequest == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    // Events must be processed while waiting, or neither the Stop button nor queued board events
    // would get through. The handlers run inside this call.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // A flag still set means that no trigger came, whether through a stop or the time limit, so the
  // board is still waiting and has to be stopped.
  if (Data.ScanDone != 0 || gTriggerWait != 0) stopBoard();
}

// The maximum is limited to what the 16-bit BarMax can hold. Zero hides both bars, which is how
// the ends of the runs put the progress display away.
void GraphSP::InitBargraph(std::int32_t& NbMax) {
  BarMax = static_cast<std::int16_t>(std::clamp<std::int32_t>(NbMax, 0, 32767));
  BarGraph2->resize(0, BarGraph2->height());
  BarGraph1->setVisible(NbMax != 0);
  BarGraph2->setVisible(NbMax != 0);
}

void GraphSP::SetBargraph(std::int32_t& Nb) {
  // A maximum of 0 would divide by zero below, and a count outside 0 to BarMax leaves the bar as
  // it was. With a width of 200 and a maximum of 100, block 25 gives 50 pixels.
  if (BarMax == 0 || Nb > BarMax || Nb < 0) return;
  BarGraph2->resize(BarGraph1->width() * Nb / BarMax, BarGraph1->height());
}

void GraphSP::InitPulsesCounter() {
  resetPulseLabels();
  // The namespace is needed: inside the class the plain name means this method, not the free
  // function.
  spectra::InitPulsesCounter(Sweep, Data.StartWavelength);
}

void GraphSP::resetPulseLabels() {
  const std::size_t s = spectro::gScanSettings.ScannigMonochromator == 1 ? 1 : 0;
  Label2->setText(QStringLiteral("0"));
  // Both ends count, so an upper end of 500 and a start of 400 show "/101".
  Label3->setText(QStringLiteral("/") +
                  QString::number(static_cast<double>(spectro::gScanSettings.UpperEnd[s] -
                                                      Data.StartWavelength + 1)));
  Label4->setText(QStringLiteral("0"));
}

void GraphSP::UpdateRunStateLabel() {
  const QString text =
      gScanStopRequest != 0 ? QStringLiteral("Stopped") : QStringLiteral("Running");
  if (AcqState->text() != text) AcqState->setText(text);
}

}  // namespace spectra
