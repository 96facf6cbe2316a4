// The conductimetry protocols of the kinetics window: the run loads, starts and polls the
// impedance spectrum and the Vorlex kinetics on the potentiostat; the window draws the curves
// when the channel stops.

#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include "acq/ui/kinetics_window.h"
#include "cond/cond_settings.h"
#include "cond/cond_state.h"
#include "core/app_state.h"
#include "core/ui/dialog_helpers.h"
#include "data/data_set_header.h"
#include "graph/graph_state.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/slot_plots.h"
#include "platform/beep.h"

namespace acq {

void Graph3::connectCondCommands() {
  connect(Optionny, &QRadioButton::clicked, this, &Graph3::Optionny_Click);
  connect(OptionReIm, &QRadioButton::clicked, this, &Graph3::OptionReIm_Click);
  // The channel stopped: the rows kept are drawn, from the shots view.
  connect(Acquisition, &KineticsRun::impedanceSpectrumDone, this, [this] {
    // The rows are about to be written to slots 1 and 2, which are channel slots, so the averages
    // view is left first.
    if (averagesShown()) core::RunClickHandler(ShowHideAverage);
    // The spectrum takes its number of points from the settings, the Vorlex run below from the
    // rows received. The last argument, 1, asks for the Nyquist view.
    Get_ZpotData(Acquisition->protocol().ProtocolBuffer, cond::gConductimetrySettings.Zpotnbpoints,
                 1);
  });
  connect(Acquisition, &KineticsRun::vorlexRunDone, this, [this] {
    if (averagesShown()) core::RunClickHandler(ShowHideAverage);
    Get_VorlexData(Acquisition->protocol().ProtocolBuffer, Acquisition->protocol().ReceivedRows, 1);
  });
  // Drawing a spectrum or a Vorlex run sets the run state to false; a series that goes on sets it
  // back to true.
  connect(Acquisition, &KineticsRun::seriesContinues, this,
          [this] { SetKineticsRunState(core::kTrue); });
}

// ----- Starting and stopping ---------------------------------------------------------------------

void Graph3::RunZpot() {
  Acquisition->startImpedanceSpectrum();
}

void Graph3::StopProtocol() {
  Acquisition->stopProtocol();
}

void Graph3::Timer1_Timer() {
  Acquisition->protocolTick();
}

// ----- Keeping the rows --------------------------------------------------------------------------

void Graph3::Get_ZpotData(const std::vector<float>& Buffer, std::int32_t NbPts,
                          std::int16_t modedisplay) {
  // With no points the method returns before touching anything, so the spectrum kept earlier and
  // its curves stay as they are.
  if (NbPts <= 0) return;
  // At most the rows the buffer was made for.
  ZpotKept = cond::ReadZpotRows(Buffer, std::min(NbPts, cond::kMaxExpectedRows),
                                Acquisition->protocol().RowColumns);
  data::PlotSet& set = state_.Plots;
  set.Slot[1].PointCount = ZpotKept.count();
  set.Slot[1].Header.Comment = cond::ZpotHeaderText();
  // A spectrum received is data the user has not saved, as a shot is.
  state_.DataSaved = core::kFalse;
  // With Optionny already checked the curves are drawn directly. Otherwise the button is checked
  // and its handler called by hand, because setChecked does not emit clicked. A new spectrum thus
  // leaves the frequency view and comes up as a Nyquist plot.
  if (Optionny->isChecked()) {
    PlotImpedanceData(modedisplay);
  } else {
    Optionny->setChecked(true);
    Optionny_Click();
  }
  // The frame is enabled for a spectrum and disabled again by Get_VorlexData, whose curves have no
  // second view to choose.
  Framedcond->setEnabled(true);
}

void Graph3::Get_VorlexData(const std::vector<float>& Buffer, std::int32_t NbPts,
                            std::int16_t /*modedisplay*/) {
  if (NbPts <= 0) return;
  VorlexKept = cond::ReadVorlexRows(Buffer, std::min(NbPts, cond::kMaxExpectedRows),
                                    Acquisition->protocol().RowColumns);
  // One beep for each negative time counted while the rows were read: a count of 3 gives three
  // beeps, and 0 gives none.
  for (std::int32_t i = 0; i < VorlexKept.NegativeTimes; ++i) platform::Beep();
  data::PlotSet& set = state_.Plots;
  set.Slot[1].PointCount = VorlexKept.count();
  const std::string comment = cond::VorlexHeaderText();
  // Both curves come from the same run, so slots 1 and 2 carry the same comment.
  set.Slot[1].Header.Comment = comment;
  set.Slot[2].Header.Comment = comment;
  // The run's own totals follow the rows kept, not the number asked for in NbPts.
  Kinetics.TotalPoints = VorlexKept.count();
  Kinetics.RunHasData = true;
  PlotVorlexData();
  Framedcond->setEnabled(false);
}

// ----- Drawing -----------------------------------------------------------------------------------

namespace {

// The arrays are copied into the slot, so a later change of display unit works on the slot and
// leaves the view it came from alone. The count n must fit the points both arrays hold.
void SetCurve(data::DataSet& d, const cond::Curve& c, std::int32_t n) {
  d.X = c.X;
  d.Y = c.Y;
  d.PointCount = n;
}

}  // namespace

// Rebuilds the curves from ZpotKept on each call, so the two views can be switched without a new
// measurement. Mode 1 draws one Nyquist curve in slot 1; any other mode draws ReZ and -ImZ against
// frequency in slots 1 and 2. Both views then share the units, the menus, the scaling and the
// legend.
void Graph3::PlotImpedanceData(std::int16_t mode) {
  data::PlotSet& set = state_.Plots;
  graph::GraphWidget& g = *CWGraph1;
  // The kept spectrum's own length, whatever slot 1 holds now.
  const std::int32_t n = ZpotKept.count();
  auto header = [&](data::DataSet& d, const char* xUnit, const char* yUnit, double first,
                    double last) {
    d.Header.XUnit = xUnit;
    d.Header.YUnit = yUnit;
    d.Header.FromMultiY = 0;
    d.Header.FileKind = data::kInNoFile;  // new curves, in no file yet
    d.Header.FirstX = static_cast<float>(first);
    d.Header.LastX = static_cast<float>(last);
    d.Header.PointCount = n;
  };
  data::DataSet& s1 = set.Slot[1];
  data::DataSet& s2 = set.Slot[2];
  if (mode == 1) {
    const cond::ImpedanceView v = cond::NyquistView(ZpotKept);
    SetCurve(s1, v.ReZ, n);
    // The old plots go before the new one is added, and SlotOrder ties that plot to slot 1 before
    // the colour and drawing calls, which are given the set and a slot number.
    graph::RemoveDataPlots(g);
    set.PlotCount = 1;
    g.addPlot();
    set.SlotOrder[1] = 1;
    graph::SetSlotColor(g, set, 1, graph::gTraceColors[1]);
    set.XUnit = "ReZ(ohm)";
    header(s1, "ReZ(ohm)", "-ImZ(ohm)", v.FirstX, v.LastX);
    s1.FileName = "Nyquist";
  } else {
    const cond::ImpedanceView v = cond::FrequencyView(ZpotKept);
    SetCurve(s1, v.ReZ, n);
    SetCurve(s2, v.MinusImZ, n);
    graph::RemoveDataPlots(g);
    set.PlotCount = 2;
    g.addPlot();
    set.SlotOrder[1] = 1;
    graph::SetSlotColor(g, set, 1, graph::gTraceColors[1]);
    set.XUnit = "Hz";
    header(s1, "Hz", "Ohm", v.FirstX, v.LastX);
    s1.FileName = "ReZ";
    graph::DrawSlotPlot(g, set, 1, s1.X, s1.Y, n);
    // The second plot is added only after the first is coloured and drawn; position 2 of the slot
    // order then points to slot 2.
    g.addPlot();
    set.SlotOrder[2] = 2;
    graph::SetSlotColor(g, set, 2, graph::gTraceColors[2]);
    header(s2, "Hz", "Ohm", v.FirstX, v.LastX);
    s2.FileName = "ImZ";
    graph::DrawSlotPlot(g, set, 2, s2.X, s2.Y, n);
  }
  // The Nyquist view fills slot 1 only, so slot 2 may still hold the header of an earlier curve
  // and must not supply the Y unit there.
  const int unitSlot = mode == 1 ? 1 : 2;
  graph::SetYAxisUnit(set.Slot[static_cast<std::size_t>(unitSlot)].Header.YUnit, set.YUnit,
                      set.YMilli, g, *this);
  graph::UnitAxisTitle(set.XUnit, set.XMilli, g, graph::GraphWidget::kXAxis);
  data::AxisRange& range = state_.Current;
  // The maximum is passed first here, while ShowAxisLimits below gets the minimum first.
  graph::SetXAxisRange(g, range.XMax, range.XMin);
  graph::ShowAxisLimits(g, graph::GraphWidget::kXAxis, range.XMin, range.XMax, *TextXmin,
                        *TextXmax);
  // The frequency curves were already drawn in their branch; the Nyquist curve is drawn only now,
  // after the axis units are set.
  if (mode == 1) graph::DrawSlotPlot(g, set, 1, s1.X, s1.Y, n);
  Menus.mFile->menuAction()->setEnabled(true);
  EnableKineticsSaveMenus(true);
  SetKineticsRunState(core::kFalse);
  // Frequency is shown on a logarithmic axis and ReZ on a linear one. The axis type is set before
  // the autoscale, so the new limits are found for the type in use.
  g.setAxisLog(graph::GraphWidget::kXAxis, mode != 1);
  set.ActiveSlot = 1;
  // ScaleXY fits the active curve, which is why slot 1 is made active first; with two curves
  // ScaleAllXY takes both into account.
  if (mode == 1) {
    ScaleXY();
  } else {
    ScaleAllXY();
  }
  set.ActiveSlot = 1;
  graph::RefreshPlotLegend(*this);
}

// Draws the kept run as two curves against time. VorlexCurves gets the display choice and the
// constant from the current settings, so a change in them shows only when the curves are drawn
// again.
void Graph3::PlotVorlexData() {
  const cond::ConductimetrySettings& cs = cond::gConductimetrySettings;
  data::PlotSet& set = state_.Plots;
  graph::GraphWidget& g = *CWGraph1;
  const std::int32_t n = VorlexKept.count();
  const cond::VorlexView v = cond::VorlexCurves(VorlexKept, cs.scm_display, cs.scm_k);
  data::DataSet& s1 = set.Slot[1];
  data::DataSet& s2 = set.Slot[2];
  SetCurve(s1, v.ReZ, n);
  SetCurve(s2, v.MinusImZ, n);
  graph::RemoveDataPlots(g);
  set.PlotCount = 2;
  g.addPlot();
  set.SlotOrder[1] = 1;
  graph::SetSlotColor(g, set, 1, graph::gTraceColors[1]);
  set.XUnit = "s";
  auto header = [&](data::DataSet& d) {
    d.Header.XUnit = "s";
    // The Y unit comes from the view, because it has to match the values VorlexCurves computed for
    // the chosen display.
    d.Header.YUnit = v.YUnit;
    d.Header.FromMultiY = 0;
    d.Header.FileKind = data::kInNoFile;  // a new run's curves, in no file yet
    d.Header.FirstX = static_cast<float>(v.FirstX);
    d.Header.LastX = static_cast<float>(v.LastX);
    d.Header.PointCount = n;
    d.Header.XAscending = core::kTrue;
  };
  header(s1);
  s1.FileName = "ReZ";
  graph::DrawSlotPlot(g, set, 1, s1.X, s1.Y, n);
  g.addPlot();
  set.SlotOrder[2] = 2;
  graph::SetSlotColor(g, set, 2, graph::gTraceColors[2]);
  header(s2);
  s2.FileName = "-ImZ";
  graph::DrawSlotPlot(g, set, 2, s2.X, s2.Y, n);
  graph::SetYAxisUnit(s2.Header.YUnit, set.YUnit, set.YMilli, g, *this);
  graph::UnitAxisTitle(set.XUnit, set.XMilli, g, graph::GraphWidget::kXAxis);
  data::AxisRange& range = state_.Current;
  graph::SetXAxisRange(g, range.XMax, range.XMin);
  graph::ShowAxisLimits(g, graph::GraphWidget::kXAxis, range.XMin, range.XMax, *TextXmin,
                        *TextXmax);
  Menus.mFile->menuAction()->setEnabled(true);
  EnableKineticsSaveMenus(true);
  SetKineticsRunState(core::kFalse);
  // A spectrum's frequency view may have left the X axis logarithmic, so it is made linear again
  // before scaling.
  g.setAxisLog(graph::GraphWidget::kXAxis, false);
  ScaleXY();
  graph::RefreshPlotLegend(*this);
}

// The two radio buttons only redraw the kept spectrum: 1 selects the Nyquist view, and 2 below the
// curves against frequency.
void Graph3::Optionny_Click() {
  PlotImpedanceData(1);
}

void Graph3::OptionReIm_Click() {
  PlotImpedanceData(2);
}

}  // namespace acq
