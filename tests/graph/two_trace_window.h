#pragma once
// A window of two traces, slots 1 and 2 in legend order, that saves them as a graph window does.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "data/data_state.h"
#include "graph/save_dispatch.h"

namespace graph {

class TwoTraceWindow : public TraceSaveWindow {
 public:
  // `trace` makes trace k (1 or 2); `caption` titles the window's messages.
  TwoTraceWindow(std::string caption, const std::function<void(int k, data::DataSet&)>& trace)
      : caption_(std::move(caption)) {
    for (int k : {1, 2}) {
      trace(k, traces_.Slot[static_cast<std::size_t>(k)]);
      traces_.SlotOrder[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k);
    }
    traces_.PlotCount = 2;
    traces_.ActiveSlot = 1;
    traces_.XUnit = "s";
  }
  data::PlotSet& saveTraces() override { return traces_; }
  std::string saveCaption() const override { return caption_; }
  data::AxisRange displayedRange() override { return {}; }
  void refreshSavedLegend() override {}
  RecentFilesMenuHost* saveRecentMenu() override { return nullptr; }
  QObject* saveCallerObject() override { return nullptr; }

  const std::string& fileOf(int k) const {
    return traces_.Slot[static_cast<std::size_t>(k)].FileName;
  }

 private:
  std::string caption_;
  data::PlotSet traces_;
};

}  // namespace graph
