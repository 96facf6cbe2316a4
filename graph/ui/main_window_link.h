#pragma once
// The main window's controls that the graph routines reach by name: its ribbon buttons (Zoom,
// ScaleX ... bMouseCursor, bSavePlus), its read-out panels (CoordX, CoordY, ZoomCoordX,
// ZoomCoordY) and its caption. The main window is the top-level widget named "startMDI"; a
// button may be a QAbstractButton or a QAction of that name. Where the main window or the
// control does not exist, setters do nothing and getters give false or the empty text.

#include <QString>

class QWidget;

namespace graph {

QWidget* MainWindow();
QString MainWindowCaption();

void SetMainButtonEnabled(const char* name, bool enabled);
void SetMainButtonChecked(const char* name, bool checked);
bool MainButtonChecked(const char* name);

// The measuring-cursor mode: the main window's bMouseCursor ribbon is pressed.
bool MeasuringCursorMode();

void SetMainPanelVisible(const char* name, bool visible);

}  // namespace graph
