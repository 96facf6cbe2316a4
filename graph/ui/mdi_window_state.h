#pragma once
// Window state of a graph window, which lives either in an MDI sub-window (the program) or as a
// top-level widget (tests): the sub-window's state counts when there is one.

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace graph {

bool IsWindowMaximised(const QWidget* window);
bool IsWindowMinimised(const QWidget* window);
// The window gets the full layout, with the axis boxes and their buttons placed around the
// graph: it is maximised, and so is the main window when there is one. What the layout places
// next to those boxes (the 3-D view's controls, the overview bar) shows only then.
bool ShowsFullLayout(const QWidget* window);

// The Windows > Tile command of the graph windows: the visible child windows side by side, each
// the full height of the area (QMdiArea::tileSubWindows promises no particular arrangement).
void TileSubWindowsSideBySide(QMdiArea* area);

// Maximises a sub-window of the area. Restored later, it comes back at the size it has now: never
// smaller than two thirds of the area (nor than its controls need), where its axes have room for
// their ticks.
void ShowMaximisedInArea(QMdiSubWindow* sub);

}  // namespace graph
