#include "graph/plot_transfer.h"

#include <algorithm>

#include "core/installed_devices.h"
#include "data/plot_set.h"
#include "graph/display_units.h"
#include "graph/graph_state.h"
#include "graph/graph_window.h"
#include "graph/plot_slots.h"
#include "graph/window_3d.h"
#include "graph/window_registry.h"

namespace graph {

namespace {

constexpr std::int16_t kLastTempFileNumber = 9999;

}  // namespace

GraphWindow* SendPlotsToAnalysis(std::int16_t windowMode, const data::PlotSet& source,
                                 data::PlotSet& target) {
  // Only the PlotSet part of the target is renewed: markers put into the buffer just before
  // (chart recorder) stay with it.
  target = data::PlotSet{};
  target.XUnit = source.XUnit;
  target.YUnit = source.YUnit;
  std::int16_t n = 0;
  const int count = std::clamp<int>(source.PlotCount, 0, data::kMaxSlots);
  for (int i = 1; i <= count; ++i) {
    const int k = source.SlotOrder[static_cast<std::size_t>(i)];
    if (!IsSlotNumber(k)) continue;
    const data::DataSet& from = source.Slot[static_cast<std::size_t>(k)];
    data::DataSet& to = target.Slot[static_cast<std::size_t>(k)];
    SlotToStandardUnits(source, k, to.X, to.Y, to.PointCount);
    to.FileName = from.FileName;
    to.Header = from.Header;
    // Positions stay packed: a skipped entry leaves no stale slot number behind.
    target.SlotOrder[static_cast<std::size_t>(++n)] = static_cast<std::int16_t>(k);
  }
  target.PlotCount = n;
  return graph::OpenModeWindow(windowMode);
}

GraphWindow* Send3DSetToAnalysis(Window3D& source) {
  data::Data3D set;
  if (source.Get_3D_Data(set)) gPlotExchange.Set3D = std::move(set);
  GraphWindow* opened = OpenModeWindow(kAnalysisWindow);
  gPlotExchange.Set3D.reset();
  return opened;
}

void NextTempFileNumber(std::int16_t& counter) {
  if (counter >= 0 && counter < kLastTempFileNumber) {
    ++counter;
  } else {
    counter = 0;
  }
}

}  // namespace graph
