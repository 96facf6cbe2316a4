// The curves of the kinetics window handed to an analysis window, and copies of its graph.

#include "acq/ui/kinetics_window.h"
#include "graph/graph_state.h"
#include "graph/plot_transfer.h"
#include "graph/ui/graph_image.h"

namespace acq {

void Graph3::mAnalysis_Click() {
  graph::SendPlotsToAnalysis(graph::kAnalysisWindow, viewSlotSet(), graph::gPlotExchange);
}

void Graph3::ImageCopy_Click() {
  graph::CopyGraphToClipboard(*CWGraph1, true);
}

void Graph3::ImageSave_Click() {
  graph::SaveGraphAsMetafile(*CWGraph1);
}

}  // namespace acq
