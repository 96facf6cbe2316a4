#pragma once
// The first thing every graph window does when it loads: take the instance slot the registry
// reserved, set the caption, place the graph, give it its three fixed plots and eight cursors,
// set the axes with rounded ticks and the main window's ribbons, and maximise the window.

#include <QString>

namespace graph {

class GraphWidget;
class GraphWindowBase;

// Caption of a new window of the kind with instance slot n ("Analyse 3", "Global mode1", ...);
// empty for the diode-array window, which keeps its own.
QString GraphWindowCaption(int mode, int n);

// firstX and lastX give the X range of the empty display (0 and 1000; the spectra window 200
// and 800); equal values become 0 and 1. The residual graph is the analysis window's, else null.
void InitGraphWindow(GraphWindowBase& window, GraphWidget* residual, float& firstX, float& lastX);

}  // namespace graph
