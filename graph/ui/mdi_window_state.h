#pragma once
// Window state of a graph window, which lives either in an MDI sub-window (the program) or as a
// top-level widget (tests): the sub-window's state counts when there is one.

class QMdiArea;
class QWidget;

namespace graph {

bool IsWindowMaximised(const QWidget* window);
bool IsWindowMinimised(const QWidget* window);

// The Windows > Tile command of the graph windows: the visible child windows side by side, each
// the full height of the area (QMdiArea::tileSubWindows promises no particular arrangement).
void TileSubWindowsSideBySide(QMdiArea* area);

}  // namespace graph
