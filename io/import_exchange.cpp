/*
 * Moves imported traces into the plot exchange and opens the window that takes them; the exchange
 * has to be filled first, since opening the window passes no traces along.
 */
#include "io/import_exchange.h"

#include <utility>

#include "graph/window_registry.h"
#include "graph/graph_state.h"

namespace io {

void PutInPlotExchange(std::vector<ImportedTrace> traces) {
  graph::ClearPlotExchange();
  graph::PlotExchange& x = graph::gPlotExchange;
  std::int16_t n = 0;
  for (ImportedTrace& t : traces) {
    // Traces beyond data::kMaxSlots are dropped without a message.
    if (n >= data::kMaxSlots) break;
    ++n;
    data::DataSet& s = x.Slot[static_cast<std::size_t>(n)];
    s.X = std::move(t.X);
    s.Y = std::move(t.Y);
    s.PointCount = t.PointCount;
    s.FileName = std::move(t.FileName);
    s.Header = std::move(t.Header);
    x.SlotOrder[static_cast<std::size_t>(n)] = n;
  }
  x.PlotCount = n;
}

void OpenImportWindow() {
  graph::OpenModeWindow(1);
}

}  // namespace io
