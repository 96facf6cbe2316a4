#pragma once
// Window state of a graph window, which lives either in an MDI sub-window (the program) or as a
// top-level widget (tests): the sub-window's state counts when there is one.

class QWidget;

namespace graph {

bool IsWindowMaximised(const QWidget* window);
bool IsWindowMinimised(const QWidget* window);

}  // namespace graph
