// The analysis window's graph mouse events, cursor and pointer modes, legend name width, zero
// axes, and the navigation among the stored markers of the active trace.

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/line_ranges.h"
#include "analysis/processing_checks.h"
#include "analysis/ui/analysis_window.h"
#include "data/trace_arrays.h"
#include "graph/main_controls.h"
#include "graph/plot_slots.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/measuring_cursor.h"
#include "graph/ui/plot_legend.h"
#include "graph/ui/window_menus.h"
#include "platform/beep.h"
#include "platform/text_codec.h"
#include "platform/ui/key_filter.h"

namespace analysis {

namespace {

using graph::Named;

// Takes out only the X of the five lines, the form the cursor helpers of graph work on.
graph::VertLinePositions Positions(const std::array<VertLine, 5>& lines) {
  graph::VertLinePositions p{};
  for (std::size_t i = 0; i < 5; ++i) p[i] = lines[i].X;
  return p;
}

// The way back from Positions: only X is written, so the other fields of each line keep their
// values.
void TakePositions(std::array<VertLine, 5>& lines, const graph::VertLinePositions& p) {
  for (std::size_t i = 0; i < 5; ++i) lines[i].X = p[i];
}

}  // namespace

// Connects the graph's mouse signals to the handlers below and adds the zero axis item, the name
// button and the marker row. The graph, the Options menu, ControlPanel and FrameMarkers must exist
// before it is called.
void Graph1::buildMouseAndMarkerControls() {
  graph::GraphWidget* g = CWGraph1;
  connect(
      g, &graph::GraphWidget::cursorMouseDown, this,
      [this](int b, int s, double x, double y, int c) { CWGraph1_CursorMouseDown(b, s, x, y, c); });
  connect(g, &graph::GraphWidget::plotAreaMouseDown, this,
          [this](int b, int s, double x, double y) { CWGraph1_PlotAreaMouseDown(b, s, x, y); });
  connect(g, &graph::GraphWidget::plotMouseDown, this,
          [this](int b, int s, double x, double y, int p, int) {
            CWGraph1_PlotMouseDown(b, s, x, y, p);
          });
  connect(g, &graph::GraphWidget::cursorMouseMove, this,
          [this](int, int, double x, double y, int c) {
            // A dragged vertical line takes its new place at once, with its panel and value.
            if (state_.VertLinesShown != 0 && c >= 0 && c <= 4 &&
                !PanelVert[static_cast<std::size_t>(c)]->isHidden()) {
              Fields.VertLines[static_cast<std::size_t>(c)].X = CWGraph1->cursorX(c + 1);
              MarkVertLineEdge(static_cast<std::int16_t>(c));
              UpdateVertLines(state_.VertLinesShown, CWGraph1);
            }
            // The readout follows the mouse whether or not a line was dragged.
            CWGraph1_MouseMove(x, y);
          });
  connect(g, &graph::GraphWidget::plotAreaMouseMove, this,
          [this](int, int, double x, double y) { CWGraph1_MouseMove(x, y); });
  connect(g, &graph::GraphWidget::plotMouseMove, this,
          [this](int, int, double x, double y, int, int) { CWGraph1_MouseMove(x, y); });

  Menus.mZeroAxis = graph::AddItem(Menus.mOptions, "mZeroAxis", "&Zero Axis");
  Menus.mZeroAxis->setCheckable(true);
  // triggered answers to the user's action and not to setChecked, so correcting the tick in this
  // handler does not call it again.
  connect(Menus.mZeroAxis, &QAction::triggered, this, [this] {
    graph::ToggleZeroAxis(*CWGraph1, state_.ZeroAxisShown, Menus.mZeroAxis);
    // The window's own copy is kept equal to the state that the toggle has just changed.
    Fields.ZeroAxisOn = state_.ZeroAxisShown;
    Menus.mZeroAxis->setChecked(state_.ZeroAxisShown != 0);
  });

  filenameview = Named(new QPushButton(QStringLiteral("View +"), ControlPanel), "filenameview");
  if (auto* panel = controlColumn()) panel->insertWidget(1, filenameview);
  connect(filenameview, &QPushButton::clicked, this, &Graph1::filenameview_Click);

  auto* row = new QHBoxLayout;
  IncDecMarker[0] = Named(new QPushButton(QStringLiteral("<"), FrameMarkers), "IncDecMarker_0");
  MarkerTextBox = Named(new QLineEdit(FrameMarkers), "MarkerTextBox");
  platform::InstallWholeNumberGuard(MarkerTextBox);
  IncDecMarker[1] = Named(new QPushButton(QStringLiteral(">"), FrameMarkers), "IncDecMarker_1");
  row->addWidget(IncDecMarker[0]);
  row->addWidget(MarkerTextBox);
  row->addWidget(IncDecMarker[1]);
  if (auto* box = qobject_cast<QVBoxLayout*>(FrameMarkers->layout())) box->addLayout(row);
  connect(MarkerTextBox, &QLineEdit::returnPressed, this, &Graph1::MarkerTextBox_Enter);
  // textEdited is sent for typing only, so the setText below and those of the marker buttons do
  // not come back here. Pasting "12a" leaves "12".
  connect(MarkerTextBox, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Digits only; anything else is dropped silently.
    QString digits;
    for (QChar c : text)
      if (c.isDigit()) digits += c;
    // Text that is already clean is not set again, because setText would send the text cursor to
    // the end at each key.
    if (digits != text) MarkerTextBox->setText(digits);
  });
  // Each button captures its own number, 0 for back and 1 for forward, which reaches
  // IncDecMarker_Click as Index.
  for (int i = 0; i < 2; ++i)
    connect(IncDecMarker[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
            [this, i] { IncDecMarker_Click(i); });
}

// ----- Graph mouse events -----------------------------------------------------------------------

void Graph1::selectFromGraph(int p, int shift) {
  const data::PlotSet& set = state_.Plots;
  // A click on the trace that is already active changes nothing. Position 0, for no trace, is
  // still passed on.
  if (p != 0 && p == data::FindSlotPosition(set.ActiveSlot, set.SlotOrder)) return;
  graph::SelectActivePlot(*this, p, shift);
}

void Graph1::CWGraph1_CursorMouseDown(int Button, int Shift, double X, double Y, int CursorIndex) {
  // The helper works on a copy of the line positions, and they must be taken back afterwards or a
  // moved line would be lost. The three mouse-down handlers share this pattern.
  graph::VertLinePositions p = Positions(Fields.VertLines);
  // The widget's cursor numbers start at 0 in the event and at 1 for the helper.
  graph::PlaceCursorOrVertLine(*this, *CWGraph1, Button, X, Y, CursorIndex + 1,
                               state_.VertLinesShown, Fields.SelectedVertLine, p, state_.ReferenceX,
                               state_.ReferenceY);
  TakePositions(Fields.VertLines, p);
  if (state_.VertLinesShown != 0) UpdateVertLines(state_.VertLinesShown, CWGraph1);
  // The trace is looked up after the cursor has been placed, so the choice follows its new
  // position.
  selectFromGraph(graph::FindCursorSample(*CWGraph1, state_.CursorIndex, state_.Plots), Shift);
  state_.MouseX = X;
  state_.MouseY = Y;
}

void Graph1::CWGraph1_PlotAreaMouseDown(int Button, int Shift, double X, double Y) {
  graph::VertLinePositions p = Positions(Fields.VertLines);
  // A click on the empty plot area names no cursor, so the line to move is given by
  // SelectedVertLine.
  graph::MoveCursorOrVertLine(*this, *CWGraph1, Button, X, Y, state_.VertLinesShown,
                              Fields.SelectedVertLine, p, state_.ReferenceX, state_.ReferenceY);
  TakePositions(Fields.VertLines, p);
  // The panels are refreshed only while lines are shown, and after their new positions are stored.
  if (state_.VertLinesShown != 0) UpdateVertLines(state_.VertLinesShown, CWGraph1);
  selectFromGraph(graph::FindCursorSample(*CWGraph1, state_.CursorIndex, state_.Plots), Shift);
  state_.MouseX = X;
  state_.MouseY = Y;
}

void Graph1::CWGraph1_PlotMouseDown(int Button, int Shift, double X, double Y, int PlotIndex) {
  graph::VertLinePositions p = Positions(Fields.VertLines);
  graph::MoveCursorOrVertLine(*this, *CWGraph1, Button, X, Y, state_.VertLinesShown,
                              Fields.SelectedVertLine, p, state_.ReferenceX, state_.ReferenceY);
  TakePositions(Fields.VertLines, p);
  if (state_.VertLinesShown != 0) UpdateVertLines(state_.VertLinesShown, CWGraph1);
  // Stays 0, no trace, when neither case below applies.
  int position = 0;
  // With the measuring cursor on, the sample under the cursor decides which trace is meant.
  // Otherwise it is the plot clicked: traces start at plot 3, so plot 3 is position 1 and plot 5
  // is position 3, while lower plots select none.
  if (graph::Controls().measuringCursorMode())
    position = graph::FindCursorSample(*CWGraph1, state_.CursorIndex, state_.Plots);
  else if (PlotIndex >= 3)
    position = PlotIndex - 2;
  selectFromGraph(position, Shift);
  state_.MouseX = X;
  state_.MouseY = Y;
}

void Graph1::CWGraph1_MouseMove(double X, double Y) {
  // The readout is given the reference point along with the position; the mouse place is stored
  // for later use.
  graph::ShowCursorReadout(X, Y, state_.ReferenceX, state_.ReferenceY);
  state_.MouseX = X;
  state_.MouseY = Y;
}

void Graph1::bCursor() {
  // Zoom mode is left before cursor mode is entered, so the two are not active together.
  graph::ZoomModeOff(*this, *CWGraph1);
  graph::EnterCursorMode(*CWGraph1, *this, state_.Plots, state_.CursorIndex, FalseText,
                         state_.ReferenceX, state_.ReferenceY);
}

void Graph1::bPointer() {
  graph::EnterPointerMode(*CWGraph1, *this, FalseText);
}

void Graph1::filenameview_Click() {
  // The flag switches between 0 and -1, and the button shows what the next click does: "View -"
  // while full names are on.
  Fields.FullNameView = Fields.FullNameView == 0 ? -1 : 0;
  filenameview->setText(Fields.FullNameView != 0 ? QStringLiteral("View -")
                                                 : QStringLiteral("View +"));
  refreshLegend();
}

// ----- Markers ----------------------------------------------------------------------------------

const data::MarkerList* Graph1::activeMarkerList() const {
  // Gives null without a valid active slot. The list returned belongs to the window, so fetch it
  // again after the active trace changes rather than keeping the pointer.
  const data::PlotSet& set = state_.Plots;
  if (!graph::IsSlotNumber(set.ActiveSlot)) return nullptr;
  const data::DataSet& slot = set.Slot[static_cast<std::size_t>(set.ActiveSlot)];
  // Traces flagged FromMultiY use one common list; the others have their own.
  return slot.Header.FromMultiY != 0 ? &Fields.SharedMarkers : &slot.Markers;
}

void Graph1::moveToMarker() {
  const data::MarkerList* list = activeMarkerList();
  // No active trace, no move.
  if (!list) return;
  if (graph::MoveXRangeToMarker(Fields.SelectedMarker, list->Count, state_.Plots.XMilli, list->X,
                                state_.Current, *TextXmin, *TextXmax)) {
    // 13 is the code of the Enter key: the new limits are applied just as if the user had
    // confirmed the Xmin box.
    int key = 13;
    graph::AxisLimitKeyPress(key, QStringLiteral("Xmin"), *TextXmin, *TextXmax, *CWGraph1,
                             state_.Current, *this, state_.Previous);
  }
}

void Graph1::MarkerTextBox_Enter() {
  const data::MarkerList* list = activeMarkerList();
  // Without markers there is no number to accept, and the typed text is left alone.
  if (!list || list->Count <= 0) return;
  bool clamped = false;
  Fields.SelectedMarker = TypedMarkerNumber(
      LeadingNumber(platform::ToCp1252(MarkerTextBox->text())), list->Count, clamped);
  // A number outside the list is brought back into it; the beep and the corrected text tell the
  // user.
  if (clamped) {
    platform::Beep();
    MarkerTextBox->setText(QString::number(Fields.SelectedMarker));
  }
  moveToMarker();
  // Focus returns to the box so that another number can be typed at once.
  MarkerTextBox->setFocus();
}

void Graph1::IncDecMarker_Click(int Index) {
  const data::MarkerList* list = activeMarkerList();
  // A missing list counts as zero markers, so the step below decides both cases.
  const std::int16_t count = list ? list->Count : 0;
  // An empty result means there is no marker to step to: the selection stays and only a beep is
  // heard.
  if (auto next = SteppedMarker(Fields.SelectedMarker, count, Index)) {
    Fields.SelectedMarker = *next;
    MarkerTextBox->setText(QString::number(*next));
    moveToMarker();
  } else {
    platform::Beep();
  }
  FalseText->setFocus();
}

}  // namespace analysis
