#pragma once
// Erase and Undo of the active trace of a graph window (the analysis and spectra windows): one
// level of Undo kept in the window's RemovedPlot.
//
// Controls the window hands over in its Panels, skipped where a window lacks them: the legend
// labels "FilesName_<i>", the legend panel "Framefile", the markers "Curfile_1" and "Curfile_2",
// the buttons "Remove", "UndoRemove", "CommentsButton" and "LegendButton". Before RemovePlot the
// window asks about unsaved data (GraphWindowBase::confirmUnsavedCurves).

#include "data/plot_set.h"

namespace graph {

class GraphWindowBase;

// Erases the active trace: it is kept in `removed` (with its markers), its slot and graph plot
// are freed, the legend closes up, the trace at the last legend position becomes active (the
// second plot is dropped) and Undo is enabled. With no trace left the legend panel is hidden,
// the Comments and Selector buttons are disabled and the Comments window closes.
void RemovePlot(GraphWindowBase& window, data::PlotSet& set, data::RemovedPlot& removed);
void RemovePlot(GraphWindowBase& window, data::RemovedPlot& removed);

// Brings the last erased trace back into its old slot, or the first free one when that was
// taken meanwhile ("Too many plots on graph, can not do Undo Remove" and no change when none is
// free), at the end of the legend, active, in the colour of its new slot. Undo is disabled.
void UndoRemovePlot(GraphWindowBase& window, data::PlotSet& set, data::RemovedPlot& removed);
void UndoRemovePlot(GraphWindowBase& window, data::RemovedPlot& removed);

}  // namespace graph
