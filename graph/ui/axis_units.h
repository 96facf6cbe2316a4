#pragma once
// Axis titles, milli display, grid and logarithmic axes of a graph window.
//
// The menu items are skipped where a window lacks them: mUnitX ("s"), mMilliUnitX ("ms"),
// mUnitY ("V"), mMilliUnitY ("mV") with the separator my, mXLinear, mXLog, mYLinear, mYLog
// (analysis window), which the window hands over in its Panels, and SetGrid ("&Grid", every
// window), reached by name.
// Messages are titled with the main window's caption.

#include <QString>
#include <cstdint>
#include <string>

#include "data/plot_set.h"

class QAction;
class QWidget;

namespace graph {

class GraphWidget;
class GraphWindowBase;

inline constexpr const char* kSetMilliUnit = "Set Milli Unit";
inline constexpr const char* kSetUnits = "Set Units";

// Caption of the axis (1 X, 2 Y) from the unit (UnitAxisTitleText); an empty title leaves the
// caption as it is.
void UnitAxisTitle(const std::string& unit, std::int16_t milli, GraphWidget& graph, int axis);

// The analysis window hides mUnitY, mMilliUnitY and my for units without a milli display.
void HideYUnitMenus(const std::string& unit, GraphWindowBase& window);

// The window takes a new Y unit: shown in file units, its title set, its menus adapted.
void SetYAxisUnit(const std::string& unit, std::string& windowYUnit, std::int16_t& YMilli,
                  GraphWidget& graph, GraphWindowBase& window);

// mUnitX and mMilliUnitX (request kSetUnits or kSetMilliUnit): every trace shown and the current
// range converted in place, the plots redrawn, the X title and the limit boxes updated, the zoom
// mode ended. Nothing when the display already is in the requested units; wavenumbers are
// refused with a warning when a trace's first wavelength is not above 0.
void SetXDisplayUnit(const std::string& request, data::PlotSet& set, data::AxisRange& range,
                     GraphWidget& graph, GraphWindowBase& window);
// mUnitY and mMilliUnitY: the same for Y, x 1000 and back.
void SetYDisplayUnit(const std::string& request, data::PlotSet& set, data::AxisRange& range,
                     GraphWidget& graph, GraphWindowBase& window);
// With the window's own plots and range.
void SetXDisplayUnit(const std::string& request, GraphWindowBase& window);
void SetYDisplayUnit(const std::string& request, GraphWindowBase& window);

// SetGrid: major grid lines of both axes on or off in gGridColor; the item's check mark follows.
void ToggleGrid(std::int16_t& grid, GraphWidget& graph, GraphWindowBase& window, QAction* menuItem);

// The analysis window's scale items. SetXLog may ask to show only the positive tail of each
// trace (the slots keep all their points); SetXLinear draws the whole traces again. SetYLog is
// refused with a warning while a trace has a Y at or below 0. The limits and steps stay.
void SetXLinear(GraphWidget& graph, data::AxisRange& range, GraphWindowBase& window,
                const data::PlotSet& set);
void SetXLog(GraphWidget& graph, data::AxisRange& range, GraphWindowBase& window,
             const data::PlotSet& set);
void SetYLinear(GraphWidget& graph, data::AxisRange& range, GraphWindowBase& window);
void SetYLog(GraphWidget& graph, data::AxisRange& range, GraphWindowBase& window,
             const data::PlotSet& set);

}  // namespace graph
