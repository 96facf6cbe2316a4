// Preparing the kinetics window for a new acquisition set-up.

#include <algorithm>

#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "acq/daq_names.h"
#include "acq/ui/kinetics_window.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/vb_text.h"
#include "daq/daq_state.h"
#include "daq/setup_form.h"
#include "graph/graph_state.h"
#include "graph/plot_transfer.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/slot_plots.h"
#include "graph/unsaved_data.h"
#include "platform/msgbox.h"
#include "titrator/titrator_state.h"

namespace acq {

namespace {

constexpr float kTitrationPeriod = 0.01f;           // s, one board scan of a titration point
constexpr std::int16_t kDefaultTitrationTime = 10;  // s, when the titrator measures nothing

bool IsChannel(int c) {
  return c >= 1 && c <= kScopeMaxChannels;
}

}  // namespace

void Graph3::InitDMA(std::int16_t Shift) {
  // A Run put off behind a move goes once the set-up is in place, not inside its question or
  // its warnings: it would start on shots and plots the set-up then empties.
  QuestionAboutWork asking(*this);
  // A new set-up replaces the curves: not while acquiring, and not over unsaved curves the
  // user wants to keep.
  // The set-up asked for is the one given now: while the question is open the window may be
  // activated again, which puts its old set-up back into the global record.
  const ScopeSettings asked = gScopeSettings;
  if (Shift != 1) {
    std::int16_t cancel = core::kFalse;
    Form_QueryUnload(cancel, graph::kNewSetupAction);
    if (cancel) return;
  }

  // The window works on its own copy of the set-up from here on.
  Kinetics.ScopeCopy = asked;
  gScopeSettings = asked;
  ScopeSettings& s = Kinetics.ScopeCopy;
  data::PlotSet& set = state_.Plots;
  graph::GraphWidget& g = *CWGraph1;
  const int channelCount = std::clamp<int>(s.ChannelCount, 0, kScopeMaxChannels);

  // Units and references of each channel's slot.
  AssignChannelUnits(s.Channels, static_cast<std::int16_t>(channelCount), s.Mode1, s.Mode2,
                     s.Reference1, s.Reference2, graph::kKineticsWindow, set, s.Displaymode,
                     s.Displaymode2, instruments_.installation());

  // Shots emptied, averages' values dropped, only the fixed plots left.
  for (int k = 1; k <= kScopeMaxChannels; ++k) {
    data::DataSet& shot = set.Slot[static_cast<std::size_t>(k)];
    shot.X.assign(1, 0.0);
    shot.Y.assign(1, 0.0);
    shot.PointCount = 0;
    set.Slot[static_cast<std::size_t>(k + kAverageSlotOffset)].Y.assign(1, 0.0);
  }
  graph::RemoveDataPlots(g);
  set.PlotCount = 0;
  set.SlotOrder.fill(0);

  // One plot per channel, in the set-up's order, in its slot's colour.
  for (int i = 1; i <= channelCount; ++i) {
    const std::int16_t c = s.Channels[static_cast<std::size_t>(i)];
    if (!IsChannel(c)) continue;
    set.PlotCount += 1;
    g.addPlot();
    set.SlotOrder[static_cast<std::size_t>(set.PlotCount)] = c;
    graph::SetSlotColor(g, set, c, graph::gTraceColors[static_cast<std::size_t>(c)]);
  }
  const std::int16_t firstChannel = set.PlotCount > 0 ? set.SlotOrder[1] : 0;

  // Points per channel and the X unit.
  const titrator::AutoTitration& sequence = titrator::gAutoTitration;
  if (s.TitrationMode) {
    if (!sequence.Defined) {
      platform::MsgBox("Titration sequence is not defined !", platform::MsgButtons::Ok,
                       platform::MsgIcon::None, " Warning");
    }
    s.TitrationTime =
        static_cast<std::int16_t>(std::min<std::int32_t>(titrator::TitratorMeasureTime(), 32767));
    if (s.TitrationTime == -1) {
      platform::MsgBox("Acquisition time is not correct in titrator steps",
                       platform::MsgButtons::Ok, platform::MsgIcon::None, " Warning ");
      s.TitrationTime = kDefaultTitrationTime;
    }
    Kinetics.TotalPoints = std::max<std::int32_t>(sequence.StepNumber, 0) + 1;
    set.XUnit = "mM";
  } else {
    Kinetics.TotalPoints = TotalTimeBasePoints(s.TimeBasesNb, s.Points);
    set.XUnit = "s";
  }

  // Axis titles: the Y unit of the first channel.
  const std::string yUnit = IsChannel(firstChannel)
                                ? set.Slot[static_cast<std::size_t>(firstChannel)].Header.YUnit
                                : std::string();
  graph::SetYAxisUnit(yUnit, set.YUnit, set.YMilli, g, *this);
  graph::UnitAxisTitle(set.XUnit, set.XMilli, g, graph::GraphWidget::kXAxis);

  // A titration point is one second-long series of 10 ms scans.
  Kinetics.SetUpTimeBase.reset();
  if (s.TitrationMode) {
    Kinetics.SetUpTimeBase = KineticsAcquisition::TimeBase{s.TimeBasesNb, s.Period, s.Points};
    s.TimeBasesNb = 1;
    s.Period[1] = kTitrationPeriod;
    s.Points[1] =
        static_cast<std::int16_t>(core::RoundHalfEven(s.TitrationTime / double{kTitrationPeriod}));
  }

  // The channel curves, on the time axis the board's sampling gives them (the same Run
  // builds again), so that the window holds a consistent axis before the first shot.
  const KineticsSampling sampling =
      ComputeKineticsSampling(s, J810OnBoard(instruments_.installation()));
  Kinetics.SamplePeriod = sampling.SamplePeriod;
  Kinetics.Oversampling = sampling.Oversampling;
  Kinetics.TotalScans = sampling.TotalScans;
  for (int i = 1; i <= set.PlotCount; ++i) {
    const int c = set.SlotOrder[static_cast<std::size_t>(i)];
    data::DataSet& d = set.Slot[static_cast<std::size_t>(c)];
    if (s.TitrationMode) {
      BuildTitrationAxis(d.X, d.Y, Kinetics.TotalPoints, sequence, d.Header);
    } else {
      BuildChannelTimeAxis(d.X, d.Y, Kinetics.TotalPoints, s.Points, sampling.Oversampling,
                           s.TimeBasesNb, sampling.SamplePeriod, d.Header);
    }
    d.PointCount = Kinetics.TotalPoints;
    d.Header.XUnit = set.XUnit;
    d.Header.FromMultiY = 0;
    d.FileName = "Channel" + std::to_string(c);
    // A scale conversion kept for the previous curves no longer applies.
    set.UnitMemo.X[static_cast<std::size_t>(c)] = data::UnitMemo{};
    set.UnitMemo.Y[static_cast<std::size_t>(c)] = data::UnitMemo{};
  }
  set.ActiveSlot = firstChannel;
  set.SecondSlot = 0;  // a second curve of the old set-up may be gone
  set.ActivePosition = set.PlotCount > 0 ? 1 : 0;
  graph::RefreshPlotLegend(*this);

  // X range.
  data::AxisRange& range = state_.Current;
  if (s.TitrationMode) {
    range.XMin = sequence.Mode == 1 ? sequence.FinalConcentration : sequence.InitialConcentration;
    range.XMax = sequence.Mode == 1 ? sequence.InitialConcentration : sequence.FinalConcentration;
  } else {
    range.XMin = 0;
    range.XMax = TotalAcquisitionTime(s.TimeBasesNb, s);
  }
  graph::SetXAxisRange(g, range.XMax, range.XMin);
  graph::ShowAxisLimits(g, graph::GraphWidget::kXAxis, range.XMin, range.XMax, *TextXmin,
                        *TextXmax);

  // At rest, no average, shots view, nothing to save yet.
  ScopeFrame->setTitle(s.Trigger ? QStringLiteral("Scope (with Trigger)")
                                 : QStringLiteral("Scope"));
  Kinetics.AverageCount = 0;
  AverageLabel->setText(QStringLiteral("Number : 0"));
  ShowHideAverage->setText(QStringLiteral("Show"));
  EnableAverageControls(true, false);
  Menus.mFile->menuAction()->setEnabled(true);
  EnableKineticsSaveMenus(false);
  state_.DataSaved = core::kTrue;
}

}  // namespace acq
