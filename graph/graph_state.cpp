/*
 * Puts the shared graph state back to its start values and registers the resets of this library
 * with the platform. The registration is the initialiser of a global constant, so it runs when the
 * program starts, without a call. ResetGraphState covers the plain variables and the exchange
 * buffer; the window registry, controls, signals and service hooks are registered one by one.
 */
#include "graph/graph_state.h"
#include "graph/load_dispatch.h"
#include "graph/main_controls.h"
#include "graph/window_events.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "platform/process_reset.h"

namespace graph {

void ResetGraphState() {
  gPlotAreaColor = kDefaultPlotAreaColor;
  gGraphColor = kDefaultGraphColor;
  gTraceColors = kDefaultTraceColors;
  gBaseLineColor = kDefaultBaseLineColor;
  gBlankColor = kDefaultBlankColor;
  gGridColor = kDefaultGridColor;
  // The value UpdateCursorColor gives for the default plot area; the two must change together.
  gCursorColor = 15790320;
  gZoomClickEnabled = -1;
  gPrintOptions = 3;
  ClearPlotExchange();
}

void ClearPlotExchange() {
  // Assigning a fresh object also drops the 3-D set and leaves Markers with its single unused
  // element 0.
  gPlotExchange = PlotExchange{};
}

}  // namespace graph

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_graph = [] {
  platform::RegisterResettable("graph state", platform::kResetGraph, &graph::ResetGraphState);
  platform::RegisterResettable("graph window registry", platform::kResetGraph,
                               &graph::ResetWindowRegistry);
  platform::RegisterResettable("graph::Controls", platform::kResetGraph,
                               [] { graph::Controls().reset(); });
  platform::RegisterHooks<graph::gGraphWindowServices>("graph::gGraphWindowServices",
                                                       platform::kResetGraph);
  // This entry passes a second function, which reports the signals still connected.
  platform::RegisterResettable(
      "graph::WindowSignals", platform::kResetGraph, [] { graph::WindowSignals().reset(); },
      [] { return graph::WindowSignals().connectedSignals(); });
  platform::RegisterHooks<graph::gMainWindowServices>("graph::gMainWindowServices",
                                                      platform::kResetGraph);
  platform::RegisterHooks<graph::gForeignFileReaders>("graph::gForeignFileReaders",
                                                      platform::kResetGraph);
  return true;
}();
