#pragma once
// What the analysis window does with its traces that needs no display: taking the traces a
// window hands over, emptying the window before a load, the markers' sample indexes, the module
// state every new window clears, and the questions and choices of closing and saving.

#include <string>
#include <vector>

#include "analysis/analysis_fields.h"
#include "data/plot_set.h"
#include "graph/graph_state.h"

namespace analysis {

// Moves the traces of the exchange buffer (file units) into the same slots of the window, in
// the exchange's legend order, with their names and headers; a legend entry that names no slot
// is skipped. The exchange's markers become the shared markers when the first trace came from a
// multi-column file, else every trace gets a copy. The exchange is left empty.
void TakePlotExchange(data::PlotSet& set, AnalysisFields& fields, graph::PlotExchange& exchange);

// The sample each marker of every shown slot sits on (MarkerIndex).
void IndexAllMarkers(const data::PlotSet& set, AnalysisFields& fields);

// The Markers frame is shown when exactly one of the shared markers and the active trace's own
// markers is non-empty.
bool MarkersFrameShown(const data::PlotSet& set, const AnalysisFields& fields);

// A load's emptying of the window: every slot, the legend, the active and second slot, the
// units and milli flags, every marker and the 3-D data set.
void ClearContents(data::PlotSet& set, AnalysisFields& fields, std::int16_t& view3D);

// Module-wide fit and base-line state that every new analysis window resets.
void ResetSharedFitState();

// True while one of the fit windows is open: then no analysis window closes.
bool AnyFitWindowOpen();
// What the program's exit says while a fit window is open, which every analysis window waits for.
inline constexpr const char* kFitWindowStillOpenText =
    "A fit window is still open,\r\nyou must close the fit window\r\nbefore exiting.";

// Asks before a window whose 3-D data set is in no file goes away; true to go on.
bool ConfirmUnsaved3D(const AnalysisFields& fields, const std::string& action);

// Slot k's arrays, read in file units, brought to the window's display units (ms, wavenumbers,
// milli Y) so that they match the traces already shown.
void ToWindowUnits(data::PlotSet& set, int k);

// The slot of the first legend position the save dialog selected (0 when none).
int FirstSelectedSlot(const data::PlotSet& set);

// The slots of the legend, in legend order.
std::vector<int> LegendSlots(const data::PlotSet& set);

}  // namespace analysis
