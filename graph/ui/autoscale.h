#pragma once
// The scale commands of the graph windows: the X axis, the Y axis or both fitted to all plots of
// a window or to its active plot (Y with a margin of 10 % of the span on each side), and the
// range a rubber-band zoom left taken over. Each saves the current range as the previous one,
// leaves zoom mode, sets the axes with rounded ticks, shows the limits in the window's boxes and
// calls the window's bChgeScale. Nothing happens while the set holds no plot.

#include "data/plot_set.h"

namespace graph {

class GraphWidget;
class GraphWindowBase;

// The set is the window's traces in display units (PlotCount, SlotOrder, ActiveSlot, X, Y,
// PointCount, the headers' FirstX and LastX in file units, XUnit and XMilli). A window that
// shows other curves than those it stores (the kinetics window's averages) hands a set of the
// curves it shows.
void AutoscaleAllX(GraphWidget& graph, GraphWindowBase& window, const data::PlotSet& set,
                   data::AxisRange& current, data::AxisRange& previous);
// Y over the samples of all plots inside the X range the graph shows.
void AutoscaleAllY(GraphWidget& graph, GraphWindowBase& window, const data::PlotSet& set,
                   data::AxisRange& current, data::AxisRange& previous);
// X first, then Y inside the new X range.
void AutoscaleAllXY(GraphWidget& graph, GraphWindowBase& window, const data::PlotSet& set,
                    data::AxisRange& current, data::AxisRange& previous);
void AutoscaleActiveX(GraphWidget& graph, GraphWindowBase& window, const data::PlotSet& set,
                      data::AxisRange& current, data::AxisRange& previous);
// Y of the active plot inside the X range the graph shows.
void AutoscaleActiveY(GraphWidget& graph, GraphWindowBase& window, const data::PlotSet& set,
                      data::AxisRange& current, data::AxisRange& previous);
// X of the active plot, and Y over all of its samples.
void AutoscaleActiveXY(GraphWidget& graph, GraphWindowBase& window, const data::PlotSet& set,
                       data::AxisRange& current, data::AxisRange& previous);

// The window's ZoomOut (the main window's Zoom ribbon released): normal tracking again, and the
// axes as the rubber band left them applied again with rounded ticks. The window's pointer is
// the cross-hair in measuring-cursor mode, else the default one.
void ApplyZoomedRange(GraphWidget& graph, data::AxisRange& current, GraphWindowBase& window,
                      data::AxisRange& previous);

// Each rectangle the rubber band narrows the axes to, as it is dragged: the range taken over at
// once, with rounded ticks, shown in the window's boxes and handed to the window's bChgeScale;
// the graph stays in zoom mode for the next rectangle. ApplyZoomedRange then only ends the mode.
void TakeZoomedRange(GraphWidget& graph, data::AxisRange& current, GraphWindowBase& window,
                     data::AxisRange& previous);

}  // namespace graph
