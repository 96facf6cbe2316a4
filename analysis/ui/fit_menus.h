#pragma once
// Greys the fit command of a fit window in every open analysis window while that window is open.

#include <cstdint>
#include <string_view>
#include <vector>

namespace graph {
class GraphWindow;
}

namespace analysis {

// For each analysis-window slot 1..AnalysisCount in use (AnalysisInUse[slot] non-zero), enables
// (Enable non-zero) or greys the command of FitName: "Simplex" mSimplex, "Second Order" mOrder2,
// "Custom" mSplx. Any other name changes nothing. The fit windows call it with 0 when they open
// and with -1 when they close, passing the registry's analysis-window tables.
void SetFitMenusEnabled(std::int16_t Enable, std::int16_t AnalysisCount,
                        const std::vector<std::int16_t>& AnalysisInUse,
                        const std::vector<graph::GraphWindow*>& AnalysisWindows,
                        std::string_view FitName);

}  // namespace analysis
