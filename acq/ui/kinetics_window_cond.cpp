// The conductimetry protocols of the kinetics window: the impedance spectrum and the Vorlex
// kinetics loaded and started on the potentiostat, their rows polled every 100 ms, and the
// curves drawn when the channel stops.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <chrono>

#include "acq/acq_state.h"
#include "acq/ui/kinetics_window.h"
#include "cond/cond_settings.h"
#include "cond/cond_state.h"
#include "cond/ptx2lib_link.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/ui/dialog_helpers.h"
#include "data/data_state.h"
#include "graph/graph_state.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/slot_plots.h"
#include "graph/window_events.h"
#include "platform/beep.h"
#include "platform/msgbox.h"

namespace acq {

namespace {

const QString kWaitingForTrigger = QStringLiteral("Waiting for Trigger");

void ShowStatus(const std::string& text) {
  emit graph::WindowSignals().statusMessageShown(text);
}

void HideStatus() {
  emit graph::WindowSignals().statusMessageHidden();
}

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Loads the technique with its parameter table into the channel and starts it; false after
// the failure's message.
bool LoadAndStart(const std::string& storedFile, const cond::ParamEntry* table, int count) {
  const cond::ConductimetrySettings& s = cond::gConductimetrySettings;
  const std::string file = cond::TechniqueFilePath(storedFile);
  const std::vector<ProtocolParam> params = cond::ToProtocolParams(table, count);
  // The library takes the name with a one-byte length.
  if (file.size() > 255 ||
      cond::Ptx2_LoadProtocol(s.Channel, file.c_str(), static_cast<std::uint8_t>(file.size()),
                              params.data(), static_cast<std::uint16_t>(count), 1, 1) != 0) {
    platform::MsgBox("Impossible to load protocol", platform::MsgButtons::Ok,
                     platform::MsgIcon::None, " Error");
    return false;
  }
  if (cond::Ptx2_StartChannel(s.Channel) != 0) {
    platform::MsgBox("Impossible to start protocol", platform::MsgButtons::Ok,
                     platform::MsgIcon::None, " Error");
    return false;
  }
  return true;
}

}  // namespace

void Graph3::connectCondCommands() {
  CondClock = SteadyMs;
  connect(Timer1, &QTimer::timeout, this, &Graph3::Timer1_Timer);
  connect(Optionny, &QRadioButton::clicked, this, &Graph3::Optionny_Click);
  connect(OptionReIm, &QRadioButton::clicked, this, &Graph3::OptionReIm_Click);
}

// ----- Starting and stopping ---------------------------------------------------------------------

void Graph3::RunZpot() {
  const cond::ConductimetrySettings& s = cond::gConductimetrySettings;
  CondRun.cond_Protocol = cond::kProtocolZpot;
  cond::FillZpotParams();
  if (!LoadAndStart(s.zpot_file, cond::gZpotParams.data(), cond::kZpotParamCount)) return;
  CondRun.start(cond::kProtocolZpot, s.Zpotnbpoints);
  state_.Running = core::kTrue;
  ShowStatus("Protocol running");
  Timer1->start();
}

std::int16_t Graph3::Runvorlex() {
  const cond::ConductimetrySettings& s = cond::gConductimetrySettings;
  CondRun.cond_Protocol = cond::kProtocolVorlex;
  cond::FillVorlexParams();
  if (!LoadAndStart(s.vorlex_file, cond::gVorlexParams.data(), cond::kVorlexParamCount)) return 0;
  CondRun.start(cond::kProtocolVorlex, s.Vorlexrepeat);
  ShowStatus("Protocol running");
  Timer1->start();
  return 1;
}

void Graph3::StopProtocol() {
  Timer1->stop();
  CondRun.RerunPending = false;
  cond::Ptx2_StopChannel(cond::gConductimetrySettings.Channel);
  HideStatus();
  state_.Running = core::kFalse;
}

// ----- Polling -----------------------------------------------------------------------------------

void Graph3::Timer1_Timer() {
  const std::uint8_t channel = cond::gConductimetrySettings.Channel;
  // The next run of a Vorlex series.
  if (CondRun.RerunPending) {
    CondRun.RerunPending = false;
    Timer1->stop();
    // A run that cannot be loaded or started ends the series after its message.
    if (Runvorlex() == 0) {
      state_.Running = core::kFalse;
      EndKineticsAcquisition();
    }
    return;
  }
  // The channel's state and the data block waiting on it.
  PtxChannelInfo info{};
  cond::Ptx2_GetChannelInfos(channel, &info);
  std::vector<float> block(cond::kDataBlockSize, 0.0f);
  PtxDataHeader header{};
  const std::int32_t result =
      cond::Ptx2_GetData(channel, block.data(), cond::kDataBlockSize, &header);
  // A stop meanwhile leaves the block unused.
  if (!state_.Running) return;
  // A failed call (the library busy with another call, a lost exchange) tells nothing about the
  // run; only when the calls keep failing is the run given up.
  switch (cond::ClassifyPoll(CondRun, result, header, CondClock ? CondClock() : SteadyMs())) {
    case cond::PollResult::Skipped:
      return;
    case cond::PollResult::Lost: {
      const bool series = bstopnow->isEnabled();
      StopProtocol();
      if (series) {
        EndKineticsAcquisition();
        EnableAverageControls(true, false);
      }
      platform::MsgBox("Connection with the instrument lost", platform::MsgButtons::Ok,
                       platform::MsgIcon::None, " Error");
      return;
    }
    default:
      break;
  }
  // New rows: the progress shown and the rows kept.
  if (header.Rows != 0) {
    if (CondRun.cond_Protocol == cond::kProtocolVorlex)
      AcqState->setText(QStringLiteral("Running"));
    ShowStatus("Running (" + std::to_string(CondRun.ReceivedRows) + "/" +
               std::to_string(CondRun.ExpectedRows) + ")");
    CondRun.takeBlock(header, block.data(), block.size());
  }
  // The channel still measures: the next tick reads on.
  if (header.Technique != 0) return;
  // The channel has stopped.
  Timer1->stop();
  HideStatus();
  if (averagesShown()) core::RunClickHandler(ShowHideAverage);
  // An impedance spectrum is complete: plotted, and the run is over.
  if (CondRun.cond_Protocol == cond::kProtocolZpot) {
    state_.Running = core::kFalse;
    Get_ZpotData(CondRun.ProtocolBuffer, cond::gConductimetrySettings.Zpotnbpoints, 1);
    return;
  }
  if (CondRun.cond_Protocol != cond::kProtocolVorlex) return;
  // A Vorlex run is complete: plotted; the series ends or waits for its next run.
  Get_VorlexData(CondRun.ProtocolBuffer, CondRun.ReceivedRows, 1);
  AcqState->clear();
  const ScopeSettings& s = Kinetics.ScopeCopy;
  if (Kinetics.StopAtEnd || s.Trigger) KeepEndedShot();
  if (Kinetics.StopAtEnd) {
    EndKineticsAcquisition();
    return;
  }
  state_.DataSaved = core::kFalse;
  if (s.Trigger) AcqState->setText(kWaitingForTrigger);
  // The plot put the window at rest: the series goes on, so the window and the acquisition are
  // marked busy again (no other window may start an acquisition between two runs).
  SetKineticsRunState(core::kTrue);
  state_.Running = core::kTrue;
  CondRun.RerunPending = true;
  Timer1->start();
}

// ----- Keeping the rows --------------------------------------------------------------------------

void Graph3::Get_ZpotData(const std::vector<float>& Buffer, std::int32_t NbPts,
                          std::int16_t modedisplay) {
  if (NbPts <= 0) return;
  // At most the rows the buffer was made for.
  ZpotKept =
      cond::ReadZpotRows(Buffer, std::min(NbPts, cond::kMaxExpectedRows), CondRun.RowColumns);
  data::PlotSet& set = state_.Plots;
  set.Slot[1].PointCount = ZpotKept.count();
  set.Slot[1].Header.Comment = cond::ZpotHeaderText();
  if (Optionny->isChecked()) {
    PlotImpedanceData(modedisplay);
  } else {
    Optionny->setChecked(true);
    Optionny_Click();
  }
  Framedcond->setEnabled(true);
}

void Graph3::Get_VorlexData(const std::vector<float>& Buffer, std::int32_t NbPts,
                            std::int16_t /*modedisplay*/) {
  if (NbPts <= 0) return;
  VorlexKept =
      cond::ReadVorlexRows(Buffer, std::min(NbPts, cond::kMaxExpectedRows), CondRun.RowColumns);
  for (std::int32_t i = 0; i < VorlexKept.NegativeTimes; ++i) platform::Beep();
  data::PlotSet& set = state_.Plots;
  set.Slot[1].PointCount = VorlexKept.count();
  const std::string comment = cond::VorlexHeaderText();
  set.Slot[1].Header.Comment = comment;
  set.Slot[2].Header.Comment = comment;
  Kinetics.TotalPoints = VorlexKept.count();
  Kinetics.RunHasData = true;
  PlotVorlexData();
  Framedcond->setEnabled(false);
}

// ----- Drawing -----------------------------------------------------------------------------------

namespace {

void SetCurve(data::DataSet& d, const cond::Curve& c, std::int32_t n) {
  d.X = c.X;
  d.Y = c.Y;
  d.PointCount = n;
}

}  // namespace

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
    d.Header.FirstX = static_cast<float>(first);
    d.Header.LastX = static_cast<float>(last);
    d.Header.PointCount = n;
  };
  data::DataSet& s1 = set.Slot[1];
  data::DataSet& s2 = set.Slot[2];
  if (mode == 1) {
    const cond::ImpedanceView v = cond::NyquistView(ZpotKept);
    SetCurve(s1, v.ReZ, n);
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
    g.addPlot();
    set.SlotOrder[2] = 2;
    graph::SetSlotColor(g, set, 2, graph::gTraceColors[2]);
    header(s2, "Hz", "Ohm", v.FirstX, v.LastX);
    s2.FileName = "ImZ";
    graph::DrawSlotPlot(g, set, 2, s2.X, s2.Y, n);
  }
  const int unitSlot = mode == 1 ? 1 : 2;
  graph::SetYAxisUnit(set.Slot[static_cast<std::size_t>(unitSlot)].Header.YUnit, set.YUnit,
                      set.YMilli, g, *this);
  graph::UnitAxisTitle(set.XUnit, set.XMilli, g, graph::GraphWidget::kXAxis);
  data::AxisRange& range = state_.Current;
  graph::SetXAxisRange(g, range.XMax, range.XMin);
  graph::ShowAxisLimits(g, graph::GraphWidget::kXAxis, range.XMin, range.XMax, *TextXmin,
                        *TextXmax);
  if (mode == 1) graph::DrawSlotPlot(g, set, 1, s1.X, s1.Y, n);
  Menus.mFile->menuAction()->setEnabled(true);
  EnableKineticsSaveMenus(true);
  SetKineticsRunState(core::kFalse);
  g.setAxisLog(graph::GraphWidget::kXAxis, mode != 1);
  set.ActiveSlot = 1;
  if (mode == 1) {
    ScaleXY();
  } else {
    ScaleAllXY();
  }
  set.ActiveSlot = 1;
  graph::RefreshPlotLegend(*this);
}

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
    d.Header.YUnit = v.YUnit;
    d.Header.FromMultiY = 0;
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
  g.setAxisLog(graph::GraphWidget::kXAxis, false);
  ScaleXY();
  graph::RefreshPlotLegend(*this);
}

void Graph3::Optionny_Click() {
  PlotImpedanceData(1);
}

void Graph3::OptionReIm_Click() {
  PlotImpedanceData(2);
}

}  // namespace acq
