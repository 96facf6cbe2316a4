#pragma once
// The ranges the scale commands of the graph windows fit their axes to, before the axes round
// their ticks: X over the traces' first and last X (from their headers, turned into the display
// units of the window), Y over the samples shown inside an X range, with a margin of a tenth of
// the span on each side.

#include <cstdint>

#include "data/plot_set.h"

namespace graph {

// The margin of the scale commands: m = 0.1 x |max - min|, or 0.1 x |max| when the two are
// equal; max + m and min - m. A flat trace at 0 keeps 0..0 (the tick rule widens it).
void AddAutoscaleMargin(double& min, double& max);

// Smallest FirstX and largest LastX over the traces at legend positions 1..PlotCount, in the
// display units of the set (milli display of "s": x 1000; of any other unit: wavenumbers, the
// two ends exchanged). False, leaving the outputs alone, when no trace is shown.
bool AllPlotsXRange(const data::PlotSet& set, double& xMin, double& xMax);

// FirstX and LastX of the active slot in display units (a reversed pair stays reversed). False
// when the active slot is not a slot number.
bool ActivePlotXRange(const data::PlotSet& set, double& xMin, double& xMax);

// Extremes of Y over the samples of every trace shown whose X lies in xMin..xMax (the sample
// rule of data::YExtremesInXRange), with the margin. Traces without points count for nothing;
// false, leaving the outputs alone, when no trace has a point.
bool AllPlotsYRange(const data::PlotSet& set, double xMin, double xMax, double& yMin, double& yMax);

// The same for slot k alone: inside xMin..xMax, or over all its samples.
bool SlotYRange(const data::PlotSet& set, int k, double xMin, double xMax, double& yMin,
                double& yMax);
bool WholeSlotYRange(const data::PlotSet& set, int k, double& yMin, double& yMax);

// Points of the slot that its arrays really hold (PointCount, at most the arrays' length).
std::int32_t HeldPointCount(const data::DataSet& d);

}  // namespace graph
