// Data events of the spectra window: the trigger, the blocks of a ZEL-250 sweep and the points
// of a stepped scan; the trigger wait and the progress bar.

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <algorithm>
#include <chrono>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/numeric.h"
#include "daq/daq_board.h"
#include "graph/channel_readouts.h"
#include "graph/display_units.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/channel_readouts.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/slot_plots.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"
#include "spectra/spectra_state.h"
#include "spectra/stepped_point.h"
#include "spectra/ui/spectra_window.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"

namespace spectra {

namespace {

std::size_t At(std::int32_t i) {
  return static_cast<std::size_t>(i);
}

// Longest wait for the trigger event; Stop ends it sooner.
constexpr auto kTriggerWaitLimit = std::chrono::hours(24);

}  // namespace

void GraphSP::stopBoard() {
  instruments_.board().analogInput().stop();
}

// The order of the tests is the routing. An active run takes the block first, even while
// gTriggerWait is set, and a false from its onData stops the board. The bare trigger wait comes
// next, then the drop of blocks nobody expects. What is left arrives with no run active but
// acquiring() true, which is the time a PreparingScan lives.
void GraphSP::acquireddata(const daq::AcquiredBlock& tabdata) {
  if (Zel250Run.active()) {
    if (!Zel250Run.onData(tabdata)) stopBoard();
    return;
  }
  if (SteppedRun.active()) {
    if (!SteppedRun.onData(tabdata)) stopBoard();
    return;
  }
  // The trigger: only the wait ends.
  if (gTriggerWait != 0) {
    // Clearing the flag is what lets the loop in WaitForScanTrigger end; the block's content is
    // not used.
    gTriggerWait = 0;
    stopBoard();
    return;
  }
  // An event that no run of this window waits for (late after a stop): the board is stopped.
  if (!acquiring()) {
    stopBoard();
    return;
  }
  // A block of a ZEL-250 sweep of the window's own (its bar follows the run's progress).
  if (instruments_.installation().zel250) {
    // Averaging and the target are read again for each block, so a changed option or active slot
    // counts from the next block on.
    Sweep.Average = AverageOpt->isChecked();
    Zel250Run.setSweepTarget(zel250Target());
    // The window goes no further after it, whether or not it outlived the block's handlers.
    (void)Zel250Run.takeSweepBlock(tabdata, gScanStopRequest != 0,
                                   instruments_.board().analogInput());
    return;
  }
  // No stepped scan waits for it.
  stopBoard();
}

// The target holds pointers into the active slot and into Data, not copies. It is therefore
// rebuilt before use and must not be kept across anything that replaces those arrays or changes
// the active slot. Without a valid active slot it is returned as constructed, with no array of the
// window attached.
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
  c.BaseLineIndex = &Data.BaseLineIndex;
  c.BaseLineStep = Data.BaseLineStep;
  c.BlankY = &Data.BlankY;
  c.BlankCount = Data.BlankCount;
  c.BlankIndex = &Data.BlankIndex;
  c.BlankStep = Data.BlankStep;
  return t;
}

// Points first to last, both included, go through the read-out and the autoscale one by one; the
// plot is then drawn once, up to drawn. A drawn below 1 leaves the plot as it is. With the raw
// display on, the voltmeter and Label4 are left alone, but the axis still follows the values.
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
  LabelPulses->show();
  if (!raw) Label4->setText(QString::number(Sweep.PointsAssigned + Sweep.WavelengthShift));
}

void GraphSP::showSteppedPoint(std::int32_t index, double shown, int movedMonochromator) {
  data::PlotSet& set = state_.Plots;
  const bool reverse = spectro::gScanSettings.Reverse != 0;
  const int k = set.ActiveSlot;
  showReadout(shown);
  spectro::SpectrometerServices& drivers = instruments_.spectrometers();
  if (drivers.detectorSets().Dek450OnSet1 != 0 && drivers.dekControl().AutoHV != 0) {
    graph::Controls().setPanelText(graph::MainPanel::TextHT,
                                   QString::number(SteppedHighVoltage(Data.ChannelMeans), 'f', 0));
  }
  autoscaleTo(shown);
  // A negative number means that no monochromator moved, and the wavelength boxes keep their text.
  if (movedMonochromator >= 0) {
    const std::int16_t s = static_cast<std::int16_t>(movedMonochromator);
    graph::Controls().setPanelText(
        s == 0 ? graph::MainPanel::TextWave0 : graph::MainPanel::TextWave1,
        platform::FromCp1252(
            core::ShownNumber(instruments_.spectrometers().position().wavelength(s))));
  }
  // Redraw.
  for (int t = 0; t < Data.TracesPerPoint && graph::IsSlotNumber(k + t); ++t) {
    // One point may fill several traces, held in consecutive slots from the active one: with slot
    // 2 active and three traces, slots 2, 3 and 4 are redrawn.
    const data::DataSet& slot = set.Slot[At(k + t)];
    // A reverse scan draws from the point to the end of the slot, a forward one up to the point.
    // At index 40 of 100, reverse draws 40 to 100 and forward stops at 40.
    if (reverse) {
      graph::DrawSlotPlotRange(*CWGraph1, set, k + t, slot.X, slot.Y, index, slot.PointCount);
    } else {
      graph::DrawSlotPlot(*CWGraph1, set, k + t, slot.X, slot.Y, index);
    }
  }
  std::int32_t bar = index;
  SetBargraph(bar);
}

// Moves the one limit that the value has passed. With limits 0 and 2, a value of 2.5 makes YMax
// 2.5 and a value of -0.3 makes YMin -0.3. When both comparisons agree nothing changes: that is
// the case for a value inside the limits and also for NaN, for which both are false.
void GraphSP::autoscaleTo(double value) {
  if (!CheckAutoScale->isChecked()) return;
  data::AxisRange& r = state_.Current;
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
  if (!graph::Controls().panelVisible(graph::MainPanel::Framevolt)) return;
  graph::ChannelReadoutTexts texts;
  texts.Measure[1] = core::FormatSignificant(value, 4, true);
  texts.Unit[1] = graph::ShortYUnitLabel(state_.Plots.YUnit, state_.Plots.YMilli);
  graph::ShowChannelReadouts(texts);
}

void GraphSP::hearBoard() {
  boardEvents_.listen(
      instruments_.board(), [this](const platform::VoltBlock& block) { acquireddata(block); },
      [this](const std::string& text) {
        // The message first; the window may have let the board go meanwhile.
        const QPointer<GraphSP> self(this);
        platform::MsgBox(text);
        // The message box runs events, so the window itself may be gone when it closes; self has
        // to be tested before any member is touched.
        if (self && boardEvents_.listening()) DAQError();
      });
}

// Sets the stop flags before telling the runs. gScanStopRequest also ends a pending
// WaitForScanTrigger, and ScanDone makes that method stop the board on its way out. Both runs are
// told, whichever is active.
void GraphSP::DAQError() {
  gScanStopRequest = core::kTrue;
  Data.ScanDone = core::kTrue;
  Zel250Run.boardFailed();
  SteppedRun.boardFailed();
}

void GraphSP::WaitForScanTrigger(std::int16_t& Wait) {
  // Set before the board is armed, so that a trigger arriving at once already finds the wait
  // pending.
  gTriggerWait = core::kTrue;
  ArmScanTrigger(instruments_.board().analogInput(), Data, instruments_.installation());
  if (Wait == 0) return;
  const auto deadline = std::chrono::steady_clock::now() + kTriggerWaitLimit;
  while (gTriggerWait != 0 && gScanStopRequest == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    // Board events are handled inside this call, as are clicks on Stop. Without it neither flag
    // could change and the loop would last until its deadline.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // After Stop or the deadline the flag is still set and the board still armed, so it is stopped
  // here.
  if (Data.ScanDone != 0 || gTriggerWait != 0) stopBoard();
}

void GraphSP::InitBargraph(std::int32_t& NbMax) {
  // BarMax is 16 bits wide, so a larger count is cut: 40000 becomes 32767, and SetBargraph then
  // ignores positions above that. A count of 0 hides the bar and turns SetBargraph off.
  BarMax = static_cast<std::int16_t>(std::clamp<std::int32_t>(NbMax, 0, 32767));
  BarGraph2->resize(0, BarGraph2->height());
  BarGraph1->setVisible(NbMax != 0);
  BarGraph2->setVisible(NbMax != 0);
}

void GraphSP::SetBargraph(std::int32_t& Nb) {
  if (BarMax == 0 || Nb > BarMax || Nb < 0) return;
  // Multiplied before dividing, as the division is in integers: a frame 200 wide at 100 of 400
  // gives 50, whereas 100 / 400 first would give 0. The test above also keeps BarMax 0 out of the
  // division.
  BarGraph2->resize(BarGraph1->width() * Nb / BarMax, BarGraph1->height());
}

void GraphSP::InitPulsesCounter() {
  resetPulseLabels();
  // The qualifier is needed: the plain name would find this member again instead of the free
  // function.
  spectra::InitPulsesCounter(Sweep, Data.StartWavelength);
}

void GraphSP::resetPulseLabels() {
  const std::size_t s = spectro::gScanSettings.ScannigMonochromator == 1 ? 1 : 0;
  Label2->setText(QStringLiteral("0"));
  LabelPulses->show();
  // Both ends count, at one point per wavelength unit: 300 to 500 gives 201. Data.StartWavelength
  // must be set before this is called.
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
