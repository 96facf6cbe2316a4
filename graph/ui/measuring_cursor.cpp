/*
 * Turns mouse presses, mouse moves and keys on a graph into moves of the measuring cursor or of a
 * vertical line, into read-out texts and into a change of the active plot. ConnectCursorEvents
 * wires the graph's signals: a press first places the cursor, then FindCursorSample asks which
 * plot it snapped to, and that plot is made active. Moves refresh the read-outs and store the
 * mouse position, which the Left and Right keys use later to recompute the distance. The mode is
 * read from the main controls at each event, so the same handler serves both modes. Sample indices
 * and legend positions count from 1, with 0 meaning none.
 */
#include "graph/ui/measuring_cursor.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include "core/ui/dialog_helpers.h"
#include "data/trace_arrays.h"
#include "graph/analysis_window.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/measuring_cursor.h"
#include "graph/plot_slots.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/plot_legend.h"
#include "platform/ui/colors.h"

namespace graph {

namespace {

constexpr int kLeftButton = 1;
// Line cursors count from 1 but VertLineX and SelectedVertLine from 0, so cursor 3 is line index
// 2. A SelectedVertLine of -1 means that no line is selected.
constexpr int kFirstLineCursor = 1;
constexpr int kLastLineCursor = 5;
constexpr int kZeroAxisVertical = 6;
constexpr int kZeroAxisHorizontal = 7;

QString Text(const std::string& s) {
  return QString::fromLatin1(s.data(), static_cast<int>(s.size()));
}

// Left press in cursor mode: the cursor snaps to the nearest data point; the read-outs show the
// pressed position, which becomes the reference point.
void PlaceMeasuringCursor(GraphWindowBase& window, GraphWidget& graph, double x, double y,
                          double& ReferenceX, double& ReferenceY) {
  graph.setCursorSnapMode(kMeasuringCursor, 1);
  graph.moveCursorTo(kMeasuringCursor, x, y);
  ShowXYReadout(x, y);
  ReferenceX = x;
  ReferenceY = y;
  ShowDeltaReadout(0, 0);
  core::SafeSetFocus(window.FalseText);
}

// Moves the line in the graph and records the new X in VertLineX, so that the two stay in step.
// The cursor keeps its own Y. An index outside the array, including -1 for no selection, changes
// nothing.
void MoveSelectedLine(GraphWidget& graph, std::int16_t SelectedVertLine,
                      VertLinePositions& VertLineX, double x) {
  if (SelectedVertLine < 0 || SelectedVertLine >= static_cast<int>(VertLineX.size())) return;
  const int cursor = SelectedVertLine + 1;
  graph.moveCursorTo(cursor, x, graph.cursorY(cursor));
  VertLineX[static_cast<std::size_t>(SelectedVertLine)] = x;
}

// Marks the line as selected by colouring both its cursor and the matching panel; the line itself
// does not move. A missing panel is skipped, and the selection still holds.
void SelectLine(GraphWindowBase& window, GraphWidget& graph, int cursorNumber,
                std::int16_t& SelectedVertLine) {
  SelectedVertLine = static_cast<std::int16_t>(cursorNumber - 1);
  graph.setCursorColor(cursorNumber, kVertLineColor);
  const auto& panels = window.Panels.PanelVert;
  if (SelectedVertLine >= 0 && SelectedVertLine < static_cast<int>(panels.size())) {
    if (QWidget* panel = panels[static_cast<std::size_t>(SelectedVertLine)])
      SetLabelColors(panel, LabelForeColor(*panel), kVertLineColor);
  }
}

bool AxisBoxHasFocus(GraphWindowBase& window) {
  // The key reached this window: its focused control is the window's own focus child.
  const QWidget* focus = window.focusWidget();
  // The null test on focus comes first, so a window that lacks one of these boxes cannot match
  // through two null pointers.
  return focus && (focus == window.TextXmin || focus == window.TextXmax ||
                   focus == window.TextYmin || focus == window.TextYmax);
}

// Ctrl+W: the stored markers shown or hidden, where the window keeps markers.
void ToggleMarkers(GraphWindowBase& window) {
  const std::int16_t kind = window.windowMode();
  bool hasMarkers = kind == kChartWindow;
  if (kind == kAnalysisWindow) {
    const QWidget* frame = window.Panels.FrameMarkers;
    // isVisibleTo asks whether the frame would show if the window did, so the answer does not
    // depend on whether the window itself is on screen at the moment.
    hasMarkers = frame && frame->isVisibleTo(&window);
  }
  if (!hasMarkers) return;
  // Only the check box is flipped here; showing or hiding the markers is left to whatever is
  // connected to it.
  if (QAbstractButton* box = window.Panels.ShowMarkerOpt) {
    box->setChecked(!box->isChecked());
  }
}

// The boxes arrive as plain QWidget references, so the text is set through the Qt property and no
// cast to a line edit is needed.
void SetBoxText(QWidget& box, const std::string& text) {
  box.setProperty("text", Text(text));
}

}  // namespace

void ShowXYReadout(double x, double y) {
  Controls().setPanelText(MainPanel::CoordX, Text(PointerReadoutText('X', x)));
  Controls().setPanelText(MainPanel::CoordY, Text(PointerReadoutText('Y', y)));
}

void ShowDeltaReadout(double dx, double dy) {
  Controls().setPanelText(MainPanel::ZoomCoordX, Text(DeltaReadoutText('X', dx)));
  Controls().setPanelText(MainPanel::ZoomCoordY, Text(DeltaReadoutText('Y', dy)));
}

void ShowCursorReadout(double x, double y, double ReferenceX, double ReferenceY) {
  // With the reference at (2, 5) and the mouse at (3.5, 4), cursor mode shows the distances 1.5
  // and -1, while pointer mode shows 3.5 and 4 and ignores the reference.
  if (Controls().measuringCursorMode()) {
    ShowDeltaReadout(x - ReferenceX, y - ReferenceY);
  } else {
    ShowXYReadout(x, y);
  }
}

void MoveCursorOrVertLine(GraphWindowBase& window, GraphWidget& graph, int button, double x,
                          double y, std::int16_t VertLinesShown, std::int16_t& SelectedVertLine,
                          VertLinePositions& VertLineX, double& ReferenceX, double& ReferenceY) {
  if (button != kLeftButton) return;
  // Cursor mode takes the press entirely, so a selected vertical line stays where it is until
  // pointer mode is back.
  if (Controls().measuringCursorMode()) {
    PlaceMeasuringCursor(window, graph, x, y, ReferenceX, ReferenceY);
    return;
  }
  if (!VertLinesShown || SelectedVertLine < 0) return;
  MoveSelectedLine(graph, SelectedVertLine, VertLineX, x);
  // Runs after VertLineX holds the new position. Graph windows of other types fail the cast and
  // have nothing to update.
  if (auto* analysis = dynamic_cast<AnalysisWindow*>(&window))
    analysis->UpdateVertLines(VertLinesShown, &graph);
}

void PlaceCursorOrVertLine(GraphWindowBase& window, GraphWidget& graph, int button, double x,
                           double y, int cursorNumber, std::int16_t VertLinesShown,
                           std::int16_t& SelectedVertLine, VertLinePositions& VertLineX,
                           double& ReferenceX, double& ReferenceY) {
  if (button != kLeftButton) return;
  if (Controls().measuringCursorMode()) {
    PlaceMeasuringCursor(window, graph, x, y, ReferenceX, ReferenceY);
    return;
  }
  if (!VertLinesShown) return;
  const bool lineCursor = cursorNumber >= kFirstLineCursor && cursorNumber <= kLastLineCursor;
  // Selecting and moving take two presses. The first, on a visible line cursor, only selects it;
  // the next, on whichever cursor it lands, moves the selected line to x. Nothing here clears the
  // selection.
  if (SelectedVertLine < 0) {
    if (lineCursor && graph.cursorVisible(cursorNumber)) {
      SelectLine(window, graph, cursorNumber, SelectedVertLine);
    }
  } else {
    // A press on any cursor moves the selected line, as a press beside it does.
    MoveSelectedLine(graph, SelectedVertLine, VertLineX, x);
  }
  // Reached after a press that neither selected nor moved a line too, as long as the lines are
  // shown.
  if (auto* analysis = dynamic_cast<AnalysisWindow*>(&window))
    analysis->UpdateVertLines(VertLinesShown, &graph);
}

// Goes from the snapped plot to its legend position, from there to a slot through SlotOrder, and
// then to the sample. The result is the position, not the slot number. CursorIndex is written only
// when every step succeeds, so a caller may pass its current index without saving it first.
std::int16_t FindCursorSample(GraphWidget& graph, std::int32_t& CursorIndex,
                              const data::PlotSet& set) {
  if (!Controls().measuringCursorMode()) return 0;
  const int plot = graph.cursorSnappedPlot(kMeasuringCursor);
  if (plot < kFirstTracePlot) return 0;
  // Trace plots follow the marker plot, which is plot 3, so plot 5 is legend position 2 and its
  // slot is SlotOrder[2]. The bound below must hold before that array is indexed, and the slot
  // test before Slot is.
  const int position = plot - kMarkerPlot;
  if (position > data::kMaxSlots) return 0;
  const int k = set.SlotOrder[static_cast<std::size_t>(position)];
  if (!IsSlotNumber(k)) return 0;
  const data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
  // The search goes by the cursor's X alone. A result below 1 means that no sample was found.
  const std::int32_t l = NearestCursorSample(d.X, d.PointCount, graph.cursorX(kMeasuringCursor));
  if (l < 1) return 0;
  CursorIndex = l;
  return static_cast<std::int16_t>(position);
}

void EnterCursorMode(GraphWidget& graph, QWidget& window, const data::PlotSet& set,
                     std::int32_t& CursorIndex, QWidget* FalseText, double& ReferenceX,
                     double& ReferenceY) {
  graph.setCursorVisible(kMeasuringCursor, true);
  graph.setCursorEnabled(kMeasuringCursor, true);
  Controls().setPanelBackColor(MainPanel::ZoomCoordX, kDeltaReadoutColor);
  Controls().setPanelBackColor(MainPanel::ZoomCoordY, kDeltaReadoutColor);
  graph.setTrackMode(GraphWidget::kTrackNormal);
  // Without an active slot the index keeps its old value, and the cursor is still placed with it
  // below.
  if (set.ActiveSlot != 0 && IsSlotNumber(set.ActiveSlot)) {
    CursorIndex = MiddleSample(set.Slot[static_cast<std::size_t>(set.ActiveSlot)].PointCount);
  }
  PutCursorOnSample(CursorIndex, set.ActiveSlot, graph, set);
  // The reference is read back from the graph, so this must follow PutCursorOnSample; read
  // earlier, it would hold the cursor's previous position.
  ReferenceX = graph.cursorX(kMeasuringCursor);
  ReferenceY = graph.cursorY(kMeasuringCursor);
  SetWindowPointer(&window, kPointerCross);
  core::SafeSetFocus(FalseText);
}

// Undoes the cursor, colour and pointer changes of EnterCursorMode. The stored sample index and
// reference point are left alone: ShowCursorReadout does not use the reference in pointer mode,
// and EnterCursorMode sets it again.
void EnterPointerMode(GraphWidget& graph, QWidget& window, QWidget* FalseText) {
  graph.setCursorVisible(kMeasuringCursor, false);
  graph.setCursorEnabled(kMeasuringCursor, false);
  Controls().setPanelBackColor(MainPanel::ZoomCoordX, kButtonFaceColor);
  Controls().setPanelBackColor(MainPanel::ZoomCoordY, kButtonFaceColor);
  Controls().setPanelText(MainPanel::ZoomCoordX, QString());
  Controls().setPanelText(MainPanel::ZoomCoordY, QString());
  SetWindowPointer(&window, kPointerDefault);
  core::SafeSetFocus(FalseText);
}

void PutCursorOnSample(std::int32_t& index, int k, GraphWidget& graph, const data::PlotSet& set) {
  // Zero is the position used for a slot without points, so both coordinates are set before the
  // lookup.
  double x = 0, y = 0;
  data::GetSlotPointXY(index, k, x, y, set);
  MoveCursorTo(x, y, graph);
}

void MoveCursorTo(double x, double y, GraphWidget& graph) {
  graph.moveCursorTo(kMeasuringCursor, x, y);
  Controls().setPanelText(MainPanel::CoordX, Text(CursorReadoutText('X', x)));
  Controls().setPanelText(MainPanel::CoordY, Text(CursorReadoutText('Y', y)));
}

// The tests run in order and each key that is recognised returns, so a later branch can rely on
// the earlier ones having been ruled out. Nothing happens unless there is a plot and the active
// slot is a valid number; the indexing of Slot further down depends on that.
void HandleGraphKeyDown(int KeyCode, int Shift, GraphWindowBase& window, data::PlotSet& set) {
  GraphWindowState& s = window.state();
  GraphWidget& graph = *window.CWGraph1;
  const std::int16_t kind = window.windowMode();
  if (set.PlotCount < 1 || !IsSlotNumber(set.ActiveSlot)) return;
  // Ctrl alone, Alt alone.
  if (Shift == kCtrlBit) {
    if (KeyCode == 'W' || KeyCode == 'w') ToggleMarkers(window);
    return;
  }
  if (Shift == kAltBit) return;
  const bool leftRight = KeyCode == kKeyLeft || KeyCode == kKeyRight;
  // Shift belongs to the second plot, and Left and Right have no such meaning, so Shift+Left does
  // nothing.
  if (leftRight && Shift == kShiftBit) return;
  // The active plot, or with Shift the second one.
  if (KeyCode == kKeyUp || KeyCode == kKeyDown) {
    const auto active =
        static_cast<std::int16_t>(data::FindSlotPosition(set.ActiveSlot, set.SlotOrder));
    // Position 0 stands for no second plot.
    const std::int16_t second =
        set.SecondSlot != 0 ? DisplayedPosition(set, set.SecondSlot) : std::int16_t{0};
    const bool shift = (Shift & kShiftBit) != 0;
    // The keys step through legend positions, not slot numbers, so the active and second slots are
    // converted to positions first. SelectActivePlot gets Shift again and sees from it which of
    // the two plots is meant.
    const std::int16_t p = PlotKeyPosition(KeyCode == kKeyUp, shift, active, second, set.PlotCount);
    SelectActivePlot(p, set.ActiveSlot, set.SecondSlot, window, set, graph, Shift, set.YUnit,
                     set.YMilli);
    return;
  }
  // The measuring cursor, one sample.
  if (leftRight) {
    if (!Controls().measuringCursorMode()) return;
    const std::int32_t n = set.Slot[static_cast<std::size_t>(set.ActiveSlot)].PointCount;
    // Samples run from 1 to n and the index stops at both ends: with 100 samples, Right on sample
    // 100 stays there. The cursor and the read-outs are still refreshed in that case.
    if (KeyCode == kKeyLeft && s.CursorIndex > 1) --s.CursorIndex;
    if (KeyCode == kKeyRight && s.CursorIndex < n) ++s.CursorIndex;
    PutCursorOnSample(s.CursorIndex, set.ActiveSlot, graph, set);
    // The reference point travels with the cursor. The mouse has not moved, so its stored position
    // is used to show the distance from the new reference at once.
    s.ReferenceX = graph.cursorX(kMeasuringCursor);
    s.ReferenceY = graph.cursorY(kMeasuringCursor);
    ShowDeltaReadout(s.MouseX - s.ReferenceX, s.MouseY - s.ReferenceY);
    return;
  }
  // Delete: the window's own Erase, which asks about unsaved data first.
  if (KeyCode == kKeyDelete) {
    // The analysis window keeps its last plot: with one plot left the key does nothing there,
    // whereas the spectra window lets it go.
    const bool erasable = (kind == kAnalysisWindow && set.PlotCount > 1) ||
                          (kind == kSpectraWindow && set.PlotCount >= 1);
    // With the focus in an axis box, Delete belongs to the text being edited and must not erase a
    // plot.
    if (!erasable || AxisBoxHasFocus(window)) return;
    QAbstractButton* erase = window.Panels.Remove;
    // Clicking the button runs the same path as the mouse would, and a disabled button blocks the
    // key as well.
    if (erase && erase->isEnabled()) erase->click();
  }
}

void HandleGraphKeyDown(int KeyCode, int Shift, GraphWindowBase& window) {
  HandleGraphKeyDown(KeyCode, Shift, window, window.state().Plots);
}

void ToggleZeroAxis(GraphWidget& graph, std::int16_t& ZeroAxisShown, QAction* menuItem) {
  // The flag is 0 or -1, so test it against zero and not against 1.
  ZeroAxisShown = ZeroAxisShown ? 0 : -1;
  const bool shown = ZeroAxisShown != 0;
  if (menuItem) {
    // An action shows a tick only when it is checkable, so this comes before setChecked.
    menuItem->setCheckable(true);
    menuItem->setChecked(shown);
  }
  for (int cursor : {kZeroAxisVertical, kZeroAxisHorizontal}) {
    graph.setCursorVisible(cursor, shown);
    graph.setCursorEnabled(cursor, shown);
  }
}

bool MoveXRangeToMarker(int n, int count, std::int16_t milli, const std::vector<float>& markers,
                        const data::AxisRange& range, QWidget& TextXmin, QWidget& TextXmax) {
  std::string minText, maxText;
  // Both texts are worked out before either box is written, so a failure leaves the two boxes as
  // they were.
  if (!MarkerRangeTexts(n, count, milli, markers, range, minText, maxText)) return false;
  SetBoxText(TextXmax, maxText);
  SetBoxText(TextXmin, minText);
  return true;
}

}  // namespace graph

namespace graph {

// The lambdas keep references to the window and its state. The window is also the context object
// of each connection, so Qt drops them when it is destroyed. Call this once for a window: a second
// call would connect the handlers again and each press would run twice.
void ConnectCursorEvents(GraphWindowBase& window, std::function<bool()> selectionAllowed) {
  GraphWidget* g = window.CWGraph1;
  GraphWindowState& s = window.state();
  auto press = [&window, &s, selectionAllowed](int shift, double x, double y) {
    // Stored before selectionAllowed is asked, so the last position stays current even when the
    // change of plot is refused.
    s.MouseX = x;
    s.MouseY = y;
    if (selectionAllowed && !selectionAllowed()) return;
    // Depends on the cursor having been placed already, since it reads the plot the cursor is
    // snapped to. In pointer mode the position is 0, so a plain press then counts as one beside
    // every plot.
    const std::int16_t position = FindCursorSample(*window.CWGraph1, s.CursorIndex, s.Plots);
    const data::PlotSet& set = s.Plots;
    // The active plot was pressed, so there is nothing to select. CursorIndex has been updated by
    // now, and the arrow keys continue from the pressed sample.
    if (position >= 1 && position <= set.PlotCount &&
        set.SlotOrder[static_cast<std::size_t>(position)] == set.ActiveSlot) {
      return;
    }
    // Beside every plot: without Shift the second plot is dropped, with Shift nothing changes.
    if (position < 1 && (shift & kShiftBit)) return;
    SelectActivePlot(window, position, shift);
  };
  QObject::connect(g, &GraphWidget::cursorMouseDown, &window,
                   [&window, &s, press](int button, int shift, double x, double y, int cursor) {
                     // These windows have no vertical lines, so the call gets throwaway line
                     // variables and a VertLinesShown of 0. In pointer mode it therefore returns
                     // without effect, and only the selection in press follows.
                     std::int16_t selected = -1;
                     VertLinePositions lines{};
                     // The signal numbers cursors from 0 and PlaceCursorOrVertLine from 1, hence
                     // the added 1.
                     PlaceCursorOrVertLine(window, *window.CWGraph1, button, x, y, cursor + 1, 0,
                                           selected, lines, s.ReferenceX, s.ReferenceY);
                     press(shift, x, y);
                   });
  auto moveCursor = [&window, &s, press](int button, int shift, double x, double y) {
    std::int16_t selected = -1;
    VertLinePositions lines{};
    MoveCursorOrVertLine(window, *window.CWGraph1, button, x, y, 0, selected, lines, s.ReferenceX,
                         s.ReferenceY);
    // The button is not passed on: placing the cursor needs the left one, but a press with another
    // button can still change the active plot.
    press(shift, x, y);
  };
  QObject::connect(g, &GraphWidget::plotAreaMouseDown, &window, moveCursor);
  QObject::connect(g, &GraphWidget::plotMouseDown, &window,
                   [moveCursor](int button, int shift, double x, double y, int, int) {
                     moveCursor(button, shift, x, y);
                   });
  auto readout = [&s](double x, double y) {
    // Uses the position passed in, not the stored one, so the order of the read-out and the two
    // assignments does not matter.
    ShowCursorReadout(x, y, s.ReferenceX, s.ReferenceY);
    s.MouseX = x;
    s.MouseY = y;
  };
  QObject::connect(g, &GraphWidget::plotAreaMouseMove, &window,
                   [readout](int, int, double x, double y) { readout(x, y); });
  QObject::connect(g, &GraphWidget::plotMouseMove, &window,
                   [readout](int, int, double x, double y, int, int) { readout(x, y); });
  QObject::connect(g, &GraphWidget::cursorMouseMove, &window,
                   [readout](int, int, double x, double y, int) { readout(x, y); });
}

}  // namespace graph
