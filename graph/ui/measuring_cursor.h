#pragma once
// The measuring cursor, the read-outs and the keys of the graph windows.
//
// In pointer mode the main window's read-outs CoordX and CoordY show the graph position under
// the mouse; in measuring-cursor mode (the main window's bMouseCursor ribbon pressed, read at
// each call) cursor 8 of the graph sits on a sample of a plot, CoordX and CoordY show that
// sample and ZoomCoordX and ZoomCoordY the distance of the mouse from a reference point. The
// routines keep no state: the window hands its own (CursorIndex, ReferenceX/Y, MouseX/Y in its
// GraphWindowState) and its plots.
//
// Controls reached by name and skipped where a window lacks them: the analysis window's
// vertical-line panels "PanelVert_0" .. "PanelVert_4", its markers check box "ShowMarkerOpt" and
// frame "FrameMarkers" (the chart recorder has "ShowMarkerOpt" alone), the menu item "mZeroAxis",
// and the erase button "Remove".

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "data/plot_set.h"

class QAction;
class QWidget;

namespace graph {

class GraphWidget;
class GraphWindow;
class GraphWindowBase;

// X of the analysis window's five vertical marker lines (cursors 1 to 5), 0..4.
using VertLinePositions = std::array<double, 5>;

// "X= " / "Y= " with the mouse position (3 significant digits).
void ShowXYReadout(double x, double y);
// "DX= " / "DY= " (3 significant digits).
void ShowDeltaReadout(double dx, double dy);
// Cursor mode: the distance from the reference point; pointer mode: the position.
void ShowCursorReadout(double x, double y, double ReferenceX, double ReferenceY);

// A press in the plot area or on a plot. Left button in cursor mode: the measuring cursor snaps
// to the data point nearest (x, y), the read-outs show the pressed position and a zero distance,
// (x, y) becomes the reference point and the focus goes to the window's FalseText. Left button in
// pointer mode with the lines shown and one selected: the selected line moves to x and the
// window's UpdateVertLines runs. Other buttons do nothing.
void MoveCursorOrVertLine(GraphWindowBase& window, GraphWidget& graph, int button, double x,
                          double y, std::int16_t VertLinesShown, std::int16_t& SelectedVertLine,
                          VertLinePositions& VertLineX, double& ReferenceX, double& ReferenceY);
// A press on cursor cursorNumber (from 1). In cursor mode as above; in pointer mode with the
// lines shown, a press on line cursor 1..5 selects that line when none is selected (and it is
// visible), else moves the selected line to x; UpdateVertLines follows.
void PlaceCursorOrVertLine(GraphWindowBase& window, GraphWidget& graph, int button, double x,
                           double y, int cursorNumber, std::int16_t VertLinesShown,
                           std::int16_t& SelectedVertLine, VertLinePositions& VertLineX,
                           double& ReferenceX, double& ReferenceY);

// The legend position of the plot the measuring cursor is snapped to, and the sample of that
// plot's slot (in set) nearest the cursor's X in CursorIndex. Nothing (0, CursorIndex kept) in
// pointer mode or when the cursor floats or sits on one of the fixed plots 1 to 3.
std::int16_t FindCursorSample(GraphWidget& graph, std::int32_t& CursorIndex,
                              const data::PlotSet& set);

// The measuring cursor shown on the middle sample of the active plot, which becomes the
// reference point; the read-outs turn yellow, the zoom mode ends, the window's pointer is the
// cross-hair.
void EnterCursorMode(GraphWidget& graph, QWidget& window, const data::PlotSet& set,
                     std::int32_t& CursorIndex, QWidget* FalseText, double& ReferenceX,
                     double& ReferenceY);
// The measuring cursor hidden, the DX and DY read-outs emptied on the button face.
void EnterPointerMode(GraphWidget& graph, QWidget& window, QWidget* FalseText);

// The measuring cursor on sample `index` of slot k (clamped to 1..PointCount); an empty slot
// puts it at (0, 0).
void PutCursorOnSample(std::int32_t& index, int k, GraphWidget& graph, const data::PlotSet& set);
// The measuring cursor at (x, y), with "X = " / "Y = " read-outs (4 significant digits).
void MoveCursorTo(double x, double y, GraphWidget& graph);

// The graph's pointer events of a window with the measuring cursor and no vertical lines: a press
// places the cursor (and its reference point) in cursor mode, every move shows the read-outs,
// and after a press the plot under the cursor becomes the active one (with Shift the second one;
// a press beside every plot without Shift drops the second plot). selectionAllowed, when given, is
// asked before a press changes the active plot. The last position goes to MouseX and MouseY.
void ConnectCursorEvents(GraphWindowBase& window, std::function<bool()> selectionAllowed = {});

// The keys of the graph windows (key codes and shift bits of measuring_cursor.h): Up and Down
// change the active plot (with Shift the second one), Left and Right move the measuring cursor
// one sample in cursor mode, Ctrl+W shows or hides the stored markers (analysis window with its
// markers frame shown, chart recorder), Delete erases the active plot (analysis window with more
// than one plot, spectra window) unless an axis box has the focus. set is the plots the window
// shows; the cursor state is the window's own.
void HandleGraphKeyDown(int KeyCode, int Shift, GraphWindowBase& window, data::PlotSet& set);
void HandleGraphKeyDown(int KeyCode, int Shift, GraphWindowBase& window);

// Options > Zero Axis: the vertical and horizontal lines through (0, 0) (cursors 6 and 7), ticked
// on the window's menu item.
void ToggleZeroAxis(GraphWidget& graph, std::int16_t& ZeroAxisShown, QAction* menuItem);

// The X range moved to start at stored marker n, keeping its width: the two X boxes take the
// new limits (the caller applies them as if Enter was pressed). False, changing nothing, when n
// is no stored marker.
bool MoveXRangeToMarker(int n, int count, std::int16_t milli, const std::vector<float>& markers,
                        const data::AxisRange& range, QWidget& TextXmin, QWidget& TextXmax);

}  // namespace graph
