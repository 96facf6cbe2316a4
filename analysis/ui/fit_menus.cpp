/*
 * Turns a fit's name into the name of its menu command, then enables or greys that command in the
 * analysis windows whose slots are in use.
 */
#include "analysis/ui/fit_menus.h"

#include <string>

#include "graph/analysis_window.h"
#include "graph/graph_window.h"

namespace analysis {

void SetFitMenusEnabled(std::int16_t Enable, std::int16_t AnalysisCount,
                        const std::vector<std::int16_t>& AnalysisInUse,
                        const std::vector<graph::GraphWindow*>& AnalysisWindows,
                        std::string_view FitName) {
  std::string item;
  if (FitName == "Simplex") {
    item = "mSimplex";
  } else if (FitName == "Second Order") {
    item = "mOrder2";
  } else if (FitName == "Custom") {
    item = "mSplx";
  } else {
    return;
  }
  for (std::int16_t i = 1; i <= AnalysisCount; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    // A count larger than either table ends the loop instead of indexing past the end: with tables
    // of 4 entries, slot 3 is the last one reached.
    if (slot >= AnalysisInUse.size() || slot >= AnalysisWindows.size()) break;
    if (AnalysisInUse[slot] == 0 || AnalysisWindows[slot] == nullptr) continue;
    if (auto* window = dynamic_cast<graph::AnalysisWindow*>(AnalysisWindows[slot]))
      window->SetFitCommandEnabled(item, Enable != 0);
  }
}

}  // namespace analysis
