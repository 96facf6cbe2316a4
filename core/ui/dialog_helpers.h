#pragma once
// The window side of the shared dialog helpers: the top-most layer, the tool windows, centring,
// focus and captions that fit their label.

#include <string>

class QAbstractButton;
class QLabel;
class QWidget;

namespace core {

// Puts the window into the top-most layer (true) or takes it out, without moving or resizing it
// and without hiding it (a modal dialog stays in its loop).
void SetWindowTopmost(bool topmost, QWidget* window);

// The small modeless windows kept on top of the main window while the user works in a graph
// window. Each registers itself when it loads and with null when it unloads; a registered window
// counts as open.
enum class ToolWindow { Comments, Baseline, Simplex, Order2, Diff, splx, TempReg };
void SetToolWindow(ToolWindow which, QWidget* window);
QWidget* ToolWindowOf(ToolWindow which);

// Gives the focus to the control when it can take it; any failure is ignored.
void SafeSetFocus(QWidget* control);

// Runs the button's Click handler whatever its state (disabled or hidden), as code calling the
// handler directly does.
void RunClickHandler(QAbstractButton* button);

// The label's caption becomes the text (Windows-1252), shortened with "..." until it fits the
// label's width in the form's font.
void FitLabelCaption(const std::string& text, QLabel* label, QWidget* form);

// Installs the window handlers of the logic's switches: the hourglass pointer, the beep and the
// tool-window layer.
void InstallDialogHandlers();

}  // namespace core
