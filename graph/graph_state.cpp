#include "graph/graph_state.h"

namespace graph {

void ResetGraphState() {
  gPlotAreaColor = kDefaultPlotAreaColor;
  gGraphColor = kDefaultGraphColor;
  gTraceColors = kDefaultTraceColors;
  gBaseLineColor = kDefaultBaseLineColor;
  gBlankColor = kDefaultBlankColor;
  gGridColor = kDefaultGridColor;
  gCursorColor = 15790320;
  gZoomClickEnabled = -1;
  gPrintOptions = 3;
  ClearPlotExchange();
}

void ClearPlotExchange() {
  gPlotExchange = PlotExchange{};
}

}  // namespace graph
