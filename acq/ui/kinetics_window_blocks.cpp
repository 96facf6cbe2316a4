// The data events of the board in the kinetics window: points into the curves, read-outs,
// redraws, and the end of each shot.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "acq/acq_state.h"
#include "acq/daq_board.h"
#include "acq/kinetics_blocks.h"
#include "acq/kinetics_run.h"
#include "acq/ui/kinetics_window.h"
#include "core/app_state.h"
#include "core/ui/dialog_helpers.h"
#include "data/data_state.h"
#include "graph/channel_readouts.h"
#include "graph/ui/channel_readouts.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/slot_plots.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "titrator/titrator_run.h"
#include "titrator/titrator_state.h"
#include "ucn/ui/acquisition_end.h"

namespace acq {

namespace {

// A board call that failed between two shots: reported, and the acquisition ends.
void ReportInputFailure(Graph3& w, platform::BoardStatus status, const char* context) {
  platform::MsgBox(
      RunBoardFailureMessage(status, context, BoardInUse().deviceTools().errorText(status)),
      platform::MsgButtons::Ok, platform::MsgIcon::Critical);
  w.EndKineticsAcquisition();
}

// Starts the configured input again for the next shot.
bool RestartInput(Graph3& w) {
  const platform::BoardStatus status = BoardInUse().analogInput().start();
  if (status == platform::kBoardOk) return true;
  ReportInputFailure(w, status, "Analog input start");
  return false;
}

}  // namespace

void Graph3::acquireddata(const AcquiredBlock& tabdata) {
  // Events that come after the acquisition ended belong to nobody.
  if (!state_.Running) return;
  ScopeSettings& s = Kinetics.ScopeCopy;

  AcqState->setText(QStringLiteral("Running"));
  ResetChannelFileNames();
  if (s.Trigger) {
    EnableAverageControls(false, false);
    EnableKineticsSaveMenus(false);
    if (averagesShown()) core::RunClickHandler(ShowHideAverage);
  }

  const std::int16_t logAxis = CWGraph1->axisLog(graph::GraphWidget::kYAxis) ? -1 : 0;
  const BlockOutcome o = ProcessKineticsBlock(Kinetics, tabdata, state_.Plots, logAxis);

  if (s.TitrationMode) {
    // A titration point is complete: the next one is measured at its shot's trigger.
    if (!o.ShotComplete) return;
    platform::AnalogInput& ai = BoardInUse().analogInput();
    ai.stop();
    if (o.Redraw) PlotAcquiredPoints(o.DrawFirst, o.DrawEnd);
    if (o.LastTitrationPoint) {
      EndKineticsAcquisition();
      return;
    }
    if (o.TriggerNow) {
      platform::BoardStatus status =
          ConfigureAnalogInput(ai, s.Ch, s.ChCount, Kinetics.SamplePeriod, s.Trigger);
      if (status == platform::kBoardOk) status = ai.configure();
      if (status != platform::kBoardOk) {
        ReportInputFailure(*this, status, "Analog input configuration");
        return;
      }
    }
    if (s.Trigger) AcqState->setText(QStringLiteral("Waiting for Trigger"));
    if (!RestartInput(*this)) return;
    if (o.TriggerNow && titrator::gTitratorRunOpen) titrator::PressTitratorRun();
    return;
  }

  // The main window's read-outs of the newest point, and the curves now and then.
  if (o.NewestPoint > 0) {
    graph::ChannelReadoutTexts texts;
    if (graph::UpdateChannelReadouts(s.Channels, s.ChannelCount, state_.Plots, o.NewestPoint,
                                     state_.Plots.YMilli, Kinetics.ReadoutMeans,
                                     graph::ReadoutMode::Redraw, 0, 0, texts)) {
      graph::ShowChannelReadouts(texts);
    }
  }
  if (o.Redraw) PlotAcquiredPoints(o.DrawFirst, o.DrawEnd);

  // The end of a shot.
  if (o.ShotComplete) {
    BoardInUse().analogInput().stop();
    CopyShotTextsToHeaders();
    if (Kinetics.StopAtEnd || s.Trigger) KeepEndedShot();
    if (Kinetics.StopAtEnd) {
      EndKineticsAcquisition();
    } else {
      state_.DataSaved = core::kFalse;
      if (s.Trigger) AcqState->setText(QStringLiteral("Waiting for Trigger"));
      ucn::StopUcnAfterAcquisition(core::gAutorunOn);
      if (!RestartInput(*this)) return;
    }
  }

  if (o.Overrange || o.ConversionFailed || Kinetics.LogError) {
    platform::Beep();
    if (Kinetics.LogError) EndKineticsAcquisition();
  }
}

void Graph3::PlotAcquiredPoints(std::int32_t first, std::int32_t last) {
  const data::PlotSet& set = state_.Plots;
  const ScopeSettings& s = Kinetics.ScopeCopy;
  for (int i = 1; i <= std::clamp<int>(s.ChannelCount, 0, kScopeMaxChannels); ++i) {
    const int c = s.Channels[static_cast<std::size_t>(i)];
    if (c < 1 || c > kScopeMaxChannels) continue;
    const data::DataSet& d = set.Slot[static_cast<std::size_t>(c)];
    const std::int32_t end = std::min<std::int32_t>(last - 1, d.PointCount);
    if (first < 1 || end < first) continue;
    graph::DrawSlotPlotRange(*CWGraph1, set, c, d.X, d.Y, first, end);
  }
}

}  // namespace acq
