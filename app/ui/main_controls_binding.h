#pragma once
// The main window's own controls shown from graph::Controls(), the state the graph windows set:
// each control follows every change of its id in the model, and the model follows what the
// user (or the main window itself) changes on the control: a ribbon pressed, a box typed into,
// the caption. Bound where the control is made; the binding goes with the control.

#include <QString>

#include "graph/main_controls.h"

class QAbstractButton;
class QAction;
class QWidget;

namespace app {

// Enabled and checked. Bind a ribbon before connecting its command, so that the command already
// reads the new state from the model.
void BindMainButton(graph::MainButton id, QAbstractButton* button);
void BindMainButton(graph::MainButton id, QAction* action);
// Text (the widget's "text" property; a line edit feeds typed text back), shown, enabled and
// back colour.
void BindMainPanel(graph::MainPanel id, QWidget* panel);
// Shown or hidden, both ways: the model follows every show and hide of the frame, whoever
// makes it, and the frame follows the model.
void BindMainFrame(graph::MainPanel id, QWidget* frame);
// The model's caption follows the window's title; a close the windows ask for closes it.
void BindMainWindow(QWidget* window);

// Back colour of a read-out: a 24-bit value R + 256 G + 65536 B, or graph::kButtonFaceBackColor.
void SetPanelBackColor(QWidget& panel, std::int32_t color);

}  // namespace app
