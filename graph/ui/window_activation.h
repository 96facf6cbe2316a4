#pragma once
// Bringing the main window in line with the graph window that becomes active, and giving a
// closing window's registry slot back.
//
// The main window's controls are reached by name (main_window_link.h): the scale ribbons, the
// cursor ribbon bMouseCursor, the read-outs ZoomCoordX and ZoomCoordY, the "Acquisition Setup"
// button scanbutton and the vertical-lines ribbon bVertLines; its public methods through
// app::startMDI. The Comments window is the top-level widget "Comments" with its text box
// "Text1". The active kind and slot are the registry's gActiveWindowMode and gActiveWindowIndex.

#include <cstdint>

#include "data/plot_set.h"

class QWidget;

namespace graph {

class GraphWidget;
class GraphWindow;
class GraphWindowBase;

// Back colour of the DX and DY read-outs in measuring-cursor mode (light yellow).
inline constexpr std::int32_t kCursorReadoutColor = 12648447;

// Runs from every graph window's activation. window may be null (a window that no longer
// exists); set gives the legend order, the headers and PlotCount; a window without one of the
// three flags passes 0. Activating the window that is already active does nothing.
void ActivateGraphWindow(GraphWindow* window, std::int16_t kind, std::int16_t index,
                         GraphWidget& graph, const data::PlotSet& set, std::int16_t ActiveSlot,
                         std::int16_t SecondSlot, std::int16_t PlotCount, QWidget* FalseText,
                         std::int16_t Running, std::int16_t DataSaved, std::int16_t View3D);
// The same with the window's own state.
void ActivateGraphWindow(GraphWindowBase& window);

// Runs from every graph window's unload: frees the registry slot (graph::ReleaseWindowSlot) and,
// when that was the last graph window, resets the main window's millivolt box and spectrometer
// panel.
void ReleaseGraphWindow(std::int16_t kind, GraphWidget* graph, std::int16_t index);

}  // namespace graph
