#pragma once
// The Comments window beside the main window: the comment of the active trace (editable) and,
// for traces acquired on a stopped-flow instrument, a panel with the instrument title, the
// mixing sequence and the configuration. The graph windows open and close it from their
// Comments button, and it follows their active trace.
//
// The window itself is a form of the trace-data layer, which installs it with
// SetCommentsWindowFactory; until then a plain form with the same controls stands in. The
// routines reach the form's controls by name:
//   Text1     the comment (a text box: property "plainText", or "text")
//   HVXPanel  frame "Stopped flow info", holding Label1 (title), Text2 (sequence), Label3 and
//             Text3 (configuration)
//   HVX       button "HVX info", which shows or hides HVXPanel (SizeCommentsWindow)
//   Valid     button that hands the text to the active graph window (CommentsOK)
// The form is a top-level window named "Comments" that registers itself as the tool window
// core::ToolWindow::Comments while it is loaded: a registered window is an open one. The form is
// laid out (ArrangeCommentsForm) and fitted to its contents; one without a layout keeps its size.

#include <QString>
#include <functional>
#include <initializer_list>
#include <string>

#include "data/plot_set.h"

class QGroupBox;
class QPlainTextEdit;
class QWidget;

namespace graph {

// The arrangement of the Comments forms: the comment on top, the buttons in one row under it (a
// null entry stands for free space), the stopped-flow panel below them, 100 twips under the
// lowest control shown, and the window always as large as its contents. Each row of the panel
// holds a caption beside its box, or (no caption) one control across the panel; the rows follow
// one another without space, so the configuration lies directly under the sequence, and the
// panel ends 75 twips under its last row.
struct CommentsPanelRow {
  QWidget* caption;
  QWidget* box;
};
void ArrangeCommentsForm(QWidget& form, QWidget& comment, std::initializer_list<QWidget*> buttons,
                         QGroupBox& panel, std::initializer_list<CommentsPanelRow> rows);

// A multi-line box as high as that many lines of its font.
void SetHeightInLines(QPlainTextEdit& box, int lines);

// Creates the Comments window, loaded and hidden. Returns the factory it replaces; an empty
// factory brings the stand-in back.
using CommentsWindowFactory = std::function<QWidget*()>;
CommentsWindowFactory SetCommentsWindowFactory(CommentsWindowFactory factory);

// The loaded Comments window, null when it is not loaded (gCommentsOpen).
QWidget* CommentsWindow();
bool CommentsWindowOpen();
// Loads the window (hidden) when it is not loaded yet.
QWidget* LoadCommentsWindow();
// Unloads it (deleted at once); nothing when it is not loaded.
void UnloadCommentsWindow();

// The text of Text1 (Windows-1252), empty when the window is not loaded; and its new text.
std::string CommentsText();
void SetCommentsText(const std::string& text);

// The Comments button of every graph window: closes the window when it is open (whichever
// window opened it); otherwise, when plotCount is 1..10, opens it for the header of slot k
// beside the main window, top-most, with the stopped-flow panel hidden. The focus goes back to
// FalseText in both cases.
void ToggleCommentsWindow(int k, int plotCount, const data::PlotSet& set, QWidget* FalseText);

// Writes the header of slot k into the window; the HVX button is enabled only for a trace with
// a stopped-flow title (the panel's texts are kept otherwise).
void FillCommentsWindow(int k, const data::PlotSet& set);

// The window just tall enough for the comment and the buttons, or (show) for the stopped-flow
// panel too; the panel is shown with it.
void SizeCommentsWindow(bool show);

// The active trace changed from slot oldSlot to newSlot: an edit not yet confirmed stays with
// the old trace's header, and the window shows the new one. Nothing while the window is closed.
void SwitchCommentsToPlot(int oldSlot, int newSlot, data::PlotSet& set);

}  // namespace graph
