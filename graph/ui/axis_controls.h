#pragma once
// The axis routines shared by the graph windows: applying a range with a rounded tick step,
// showing the limits in the axis boxes, typed limits, the step and shift buttons, and the
// switch between normal tracking and rubber-band zoom.
//
// The step and shift routines reach the window's limit boxes (TextXmin, TextXmax, TextYmin,
// TextYmax) through its axisBoxes(); after every applied change the window's bChgeScale is called.

#include <QString>

#include "data/plot_set.h"

class QLineEdit;
class QWidget;

namespace graph {

class GraphWidget;
class GraphWindow;

// Window mouse pointers.
inline constexpr int kPointerDefault = 0;
inline constexpr int kPointerCross = 2;
inline constexpr int kPointerHourglass = 11;
inline constexpr int kPointerZoom = 99;
void SetWindowPointer(QWidget* window, int code);

// Applies max/min to the X (Y) axis: tick step from ComputeAxisTicks (which may widen the two
// arguments in place), limits set, automatic tick division off, the step as major interval.
void SetXAxisRange(GraphWidget& graph, double& xMax, double& xMin);
void SetYAxisRange(GraphWidget& graph, double& yMax, double& yMin);

// Reads the axis (1 X, 2 Y) limits into min and max and writes them into the two boxes.
void ShowAxisLimits(GraphWidget& graph, int axis, double& min, double& max, QLineEdit& minBox,
                    QLineEdit& maxBox);

// The width a limit box needs to show the longest text ShowAxisLimits writes ("-8.888e-88")
// whole, in the box's font and style: a narrower box scrolls its leading digits out of sight,
// so that 0.04461 reads "04461".
int LimitBoxWidth(const QLineEdit& box);
// Widens the box to LimitBoxWidth when it is narrower.
void FitLimitBox(QLineEdit& box);

// XMin, XMax, YMin, YMax from the graph's axes.
void ReadAxisRange(data::AxisRange& range, const GraphWidget& graph);

// Key handler of the four limit boxes. boxName is "Xmin", "Xmax", "Ymin" or "Ymax". Enter (13)
// applies the two boxes of that axis; digits, ".", "-", "e" and Backspace pass; every other key
// beeps and is cancelled (key := 0).
void AxisLimitKeyPress(int& key, const QString& boxName, QLineEdit& minBox, QLineEdit& maxBox,
                       GraphWidget& graph, data::AxisRange& current, GraphWindow& window,
                       data::AxisRange& previous);

// Step buttons: direction 1 (plus) or 0 (minus) moves the box next to the button by one major
// tick, then applies both boxes of the axis.
void StepXLimit(QLineEdit& box, int direction, GraphWidget& graph, GraphWindow& window,
                data::AxisRange& current, data::AxisRange& previous);
void StepYLimit(QLineEdit& box, int direction, GraphWidget& graph, GraphWindow& window,
                data::AxisRange& current, data::AxisRange& previous);

// Shift buttons: index 1 or 2 of Xshift1 / yshift1; mode 1 shifts by one major tick, any other
// mode by half the displayed span. Xshift1(1) moves X down, yshift1(1) moves Y up.
void ShiftXRange(GraphWidget& graph, GraphWindow& window, int index, int mode,
                 data::AxisRange& current, data::AxisRange& previous);
void ShiftYRange(GraphWidget& graph, GraphWindow& window, int index, int mode,
                 data::AxisRange& current, data::AxisRange& previous);

// Normal tracking: the graph's track mode 1, default pointer, the main window's Zoom button
// released without a zoom action.
void ZoomModeOff(GraphWindow& window, GraphWidget& graph);
// Rubber-band zoom: zoom pointer, track mode 6, the Zoom button pressed.
void ZoomModeOn(GraphWidget& graph, GraphWindow& window);

}  // namespace graph
