#pragma once
// Small services of the graph windows: handing a window's traces to a new analysis window
// through the exchange buffer, advancing the counter of temporary file names, and giving the
// headers of acquired channels their Y unit.

#include <array>
#include <cstdint>

#include "data/plot_set.h"

namespace graph {

class GraphWindow;
class Window3D;

// Copies the traces shown at legend positions 1..PlotCount of `source` (slot SlotOrder(i), a slot
// outside 1..10 skipped) into the same slots of `target`, in the units of their files, with their
// names, headers and legend order; the rest of target's traces are emptied (its markers stay).
// Then opens a window of `windowMode` (the analysis window, 1), which takes the traces from the
// buffer, and returns it (null when none could be opened). The source is not changed.
GraphWindow* SendPlotsToAnalysis(std::int16_t windowMode, const data::PlotSet& source,
                                 data::PlotSet& target);

// Hands a 3-D window's data set to a new analysis window: a copy of it (none when the window
// holds none) goes into gPlotExchange.Set3D, the analysis window opens and takes it, and a copy
// that no window took is dropped. The sender has set Save3D and the exchange's header first.
GraphWindow* Send3DSetToAnalysis(Window3D& source);

// The counter of temporary file names after one name was used: one more, and 0 after 9999 (a
// value outside 0..9999 also becomes 0).
void NextTempFileNumber(std::int16_t& counter);

}  // namespace graph
