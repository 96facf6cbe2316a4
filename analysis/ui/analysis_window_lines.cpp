// The analysis window's vertical lines (mode, panels, typed positions), the X step between lines
// 0 and 2, and the straight base lines drawn as graph plots 1 and 2.

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>

#include "analysis/line_ranges.h"
#include "analysis/ui/analysis_window.h"
#include "core/numeric.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_layout.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "graph/ui/slot_plots.h"
#include "platform/beep.h"
#include "platform/msgbox.h"
#include "platform/text_codec.h"

namespace analysis {

namespace {

constexpr std::int32_t kFreeLineColor = 192 | (192 << 8) | (192 << 16);
constexpr int kSelectedPanelWidth = 84;
constexpr int kPanelWidth = 21;
constexpr int kPanelHeight = 20;

// Used for filling the value boxes and for the comparison in TextVL_KeyPress. The two must agree,
// or a text nobody edited would be taken for a typed value.
QString LineText(double x) {
  return QString::fromStdString(core::FormatSignificant(x, 4, true));
}

// The lowest byte is red and the highest blue, so 0x0000FF gives pure red.
QColor Bgr(std::int32_t v) {
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

void SetBackColor(QWidget* w, std::int32_t bgr) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, Bgr(bgr));
  w->setPalette(p);
  // Without this a child widget lets its parent's background show through and the palette colour
  // is not painted.
  w->setAutoFillBackground(true);
}

// Forwards a line box's keys to the window's typed-position handling.
class LineBoxFilter : public QObject {
 public:
  // Having the window as its QObject parent, the filter is deleted with it, and window_ stays
  // valid as long as events arrive.
  LineBoxFilter(Graph1* window, int i) : QObject(window), window_(window), i_(i) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      if (auto* box = qobject_cast<QWidget*>(watched)) box->parentWidget()->raise();
      // PanelVert_Click would release a line that is already selected, so it is called for another
      // line's box only; a second click in the same box keeps the line selected. The event then
      // goes on to the box.
      if (window_->Fields.SelectedVertLine != i_) window_->PanelVert_Click(i_);
      return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    int ascii = 0;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
      ascii = 13;
    else if (key->key() == Qt::Key_Backspace)
      ascii = 8;
    else if (!key->text().isEmpty())
      ascii = key->text().at(0).unicode();
    else
      return false;  // arrows and the like keep their editing role
    // The two answers have opposite senses: TextVL_KeyPress returns true when the box may have the
    // key, while a filter returns true to stop it. A "5" therefore reaches the box and an "x" does
    // not.
    return !window_->TextVL_KeyPress(i_, ascii);
  }

 private:
  Graph1* window_;
  int i_;
};

// A click on a line's panel or label selects or releases the line.
class PanelClickFilter : public QObject {
 public:
  PanelClickFilter(Graph1* window, int i) : QObject(window), window_(window), i_(i) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) window_->PanelVert_Click(i_);
    return false;
  }

 private:
  Graph1* window_;
  int i_;
};

}  // namespace

// Builds one hidden panel for each of the five lines, holding its number and its value box;
// bVertLines shows them later. Qt's parent chain owns the widgets: the window owns the panel, the
// panel its label and box.
void Graph1::buildVertLinePanels() {
  for (int i = 0; i < 5; ++i) {
    auto* panel = graph::Named(new QFrame(this), QStringLiteral("PanelVert_%1").arg(i).toUtf8());
    panel->setFrameShape(QFrame::Box);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(1);
    LabelVL[i] = graph::Named(new QLabel(QString::number(i), panel),
                              QStringLiteral("LabelVL_%1").arg(i).toUtf8());
    TextVL[i] = graph::Named(new QLineEdit(panel), QStringLiteral("TextVL_%1").arg(i).toUtf8());
    row->addWidget(LabelVL[i]);
    row->addWidget(TextVL[i]);
    TextVL[i]->installEventFilter(new LineBoxFilter(this, i));
    auto* clicks = new PanelClickFilter(this, i);
    LabelVL[i]->installEventFilter(clicks);
    panel->installEventFilter(clicks);
    panel->resize(kPanelWidth, kPanelHeight);
    panel->hide();
    // PanelVert and Panels.PanelVert hold the same pointer, so whichever is used, it is one panel.
    PanelVert[i] = panel;
    Panels.PanelVert[i] = panel;
  }
  mVertLines->setCheckable(true);
  connect(mVertLines, &QAction::triggered, this, &Graph1::mVertLines_Click);
}

void Graph1::mVertLines_Click() {
  // VertLinesShown still has the old state here, so 0 means the lines are about to appear. The
  // button is set to the coming state before bVertLines makes the change.
  graph::Controls().setButtonChecked(graph::MainButton::VertLines, state_.VertLinesShown == 0);
  bVertLines();
}

// Switches the lines on or off. VertLineSet decides from the difference window and the X unit
// which lines take part.
void Graph1::bVertLines() {
  graph::GraphWidget& g = *CWGraph1;
  const auto [first, last] = VertLineSet(fit::gDiffOpen != 0, state_.Plots.XUnit);
  if (state_.VertLinesShown == 0) {
    // Read first, because placing the lines and working out their edge states both go by
    // state_.Current.
    graph::ReadAxisRange(state_.Current, g);
    PlaceVertLines(Fields.VertLines, first, last, state_.Current.XMin, state_.Current.XMax);
    for (int i = first; i <= last; ++i) {
      // MarkVertLineEdge is called for the label's colour, but it also works out EdgeState anew
      // from the line's position. The value held before the call is put back, so this pass leaves
      // it as it was.
      const std::int16_t edge = Fields.VertLines[static_cast<std::size_t>(i)].EdgeState;
      MarkVertLineEdge(static_cast<std::int16_t>(i));
      Fields.VertLines[static_cast<std::size_t>(i)].EdgeState = edge;
      g.moveCursorTo(i + 1, Fields.VertLines[static_cast<std::size_t>(i)].X, 0);
      g.setCursorVisible(i + 1, true);
      g.setCursorEnabled(i + 1, true);
      PanelVert[static_cast<std::size_t>(i)]->show();
    }
  } else {
    Fields.SelectedVertLine = -1;
    for (int i = first; i <= last; ++i) {
      g.setCursorVisible(i + 1, false);
      g.setCursorEnabled(i + 1, false);
      PanelVert[static_cast<std::size_t>(i)]->hide();
    }
  }
  // Flipped after the branches that test it and before the layout and UpdateVertLines, which are
  // to see the new state.
  state_.VertLinesShown = state_.VertLinesShown == 0 ? -1 : 0;
  mVertLines->setChecked(state_.VertLinesShown != 0);
  layoutWindow();
  UpdateVertLines(state_.VertLinesShown, CWGraph1);
}

void Graph1::MarkVertLineEdge(std::int16_t i) {
  if (i < 0 || i > 4) return;
  VertLine& line = Fields.VertLines[static_cast<std::size_t>(i)];
  line.EdgeState = EdgeStateAt(line.X, state_.Current);
  QPalette p = LabelVL[static_cast<std::size_t>(i)]->palette();
  // A nonzero edge state greys the line's number; otherwise it is white.
  p.setColor(QPalette::WindowText, line.EdgeState != 0 ? QColor(128, 128, 128) : Qt::white);
  LabelVL[static_cast<std::size_t>(i)]->setPalette(p);
}

// Brings colours, texts and panel places in line with Fields, and does nothing while the lines are
// off. The first pass covers all five lines, even hidden ones; the second sizes and places just
// the panels on show.
void Graph1::UpdateVertLines(std::int16_t Showvertlines, graph::GraphWidget* graphid) {
  if (Showvertlines == 0 || graphid == nullptr) return;
  for (int i = 0; i < 5; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const std::int32_t color =
        i == Fields.SelectedVertLine ? graph::kVertLineColor : kFreeLineColor;
    if (i + 1 <= graphid->cursorCount()) graphid->setCursorColor(i + 1, color);
    SetBackColor(PanelVert[at], color);
    TextVL[at]->setText(LineText(Fields.VertLines[at].X));
  }
  const int left = graphid->x(), width = graphid->width();
  const double axisMin = graphid->axisMinimum(graph::GraphWidget::kXAxis);
  const double axisMax = graphid->axisMaximum(graph::GraphWidget::kXAxis);
  for (int i = 0; i < 5; ++i) {
    QFrame* panel = PanelVert[static_cast<std::size_t>(i)];
    // isHidden tells whether the panel itself was hidden. isVisible would also be false while the
    // window is not yet on screen.
    if (panel->isHidden()) continue;
    // A free line's narrow panel shows its number alone: its value box would show a cut sliver
    // of the value there (the number 1 beside a "3" read "1|3").
    const bool selected = i == Fields.SelectedVertLine;
    TextVL[static_cast<std::size_t>(i)]->setVisible(selected);
    // The width may not fall below what the layout needs: a free panel is 21 wide, but 30 if its
    // contents ask for 30. The box's visibility is set beforehand, because a hidden box does not
    // count in that minimum.
    const int w = std::max(selected ? kSelectedPanelWidth : kPanelWidth,
                           panel->layout() ? panel->layout()->minimumSize().width() : 0);
    panel->resize(w, kPanelHeight);
    // A graph with fewer cursors than lines has none for this line, so the stored position stands
    // in.
    const double x = i + 1 <= graphid->cursorCount()
                         ? graphid->cursorX(i + 1)
                         : Fields.VertLines[static_cast<std::size_t>(i)].X;
    panel->move(VertPanelLeft(x, axisMin, axisMax, left, width, w), panel->y());
  }
  // The selected panel is the wide one and may overlap its neighbours, so it is brought to the
  // front.
  if (Fields.SelectedVertLine >= 0 && Fields.SelectedVertLine <= 4)
    PanelVert[static_cast<std::size_t>(Fields.SelectedVertLine)]->raise();
}

void Graph1::PanelVert_Click(int i) {
  Fields.SelectedVertLine = static_cast<std::int16_t>(Fields.SelectedVertLine == i ? -1 : i);
  UpdateVertLines(state_.VertLinesShown, CWGraph1);
}

// Returns true when the box should take the key. Return applies the typed position and is not
// passed on; a key that cannot belong to a number is refused with a beep. In both cases KeyAscii
// is set to 0.
bool Graph1::TextVL_KeyPress(int i, int& KeyAscii) {
  if (i < 0 || i > 4) return false;
  const auto at = static_cast<std::size_t>(i);
  if (KeyAscii == 13) {
    KeyAscii = 0;
    VertLine& line = Fields.VertLines[at];
    // The box shows the line to four significant digits: its own text given back keeps the line
    // where it is, which read back would move it onto the rounded value.
    line.X = core::TypedOrKept(platform::ToCp1252(TextVL[at]->text()),
                               platform::ToCp1252(LineText(line.X)), line.X);
    // From here the graph's cursor, the coordinate panel, the edge colour and the panels follow
    // line.X. A line at 12.3456 shown as 12.35 stays at 12.3456 if Return is pressed without
    // editing.
    CWGraph1->moveCursorTo(i + 1, line.X, 0);
    graph::Controls().setPanelText(graph::MainPanel::CoordX,
                                   QStringLiteral("X = ") + LineText(line.X) + ' ');
    MarkVertLineEdge(static_cast<std::int16_t>(i));
    // Set here as well because UpdateVertLines returns at once while the lines are off.
    TextVL[at]->setText(LineText(line.X));
    UpdateVertLines(state_.VertLinesShown, CWGraph1);
    return false;
  }
  // Keys are judged one by one, not by where they stand in the text; the text as a whole is read
  // when Return comes.
  const bool numberKey = (KeyAscii >= '0' && KeyAscii <= '9') || core::IsDecimalMark(KeyAscii) ||
                         KeyAscii == '-' || KeyAscii == 'e' || KeyAscii == 'E' || KeyAscii == '+' ||
                         KeyAscii == 8;
  if (!numberKey) {
    KeyAscii = 0;
    platform::Beep();
    return false;
  }
  return true;
}

float Graph1::GetDX() {
  // Stays 0 if the range is refused without a step being written, so a caller can get 0 after the
  // message. On the way the point bounds are passed out through Fields.FitFirstIndex and
  // FitLastIndex.
  float step = 0;
  if (!RangeBetweenLines(Fields.FitFirstIndex, Fields.FitLastIndex, step, state_.Plots,
                         Fields.VertLines[0], Fields.VertLines[2], fit::gFitOrigin,
                         state_.VertLinesShown != 0, state_.Current)) {
    platform::MsgBox("There are not enougth points between vertical lines 0 and 2.",
                     platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, caption());
  }
  return step;
}

void Graph1::DrawBaselineSegment(float Slope, float Offset, graph::GraphWidget& Graph,
                                 int PlotNumber, std::int16_t& Shown) {
  // Also renews state_.Current for the rest of the window, not just for the clipping on the next
  // line.
  graph::ReadAxisRange(state_.Current, Graph);
  const BaselineSegment s = ClipBaselineSegment(Slope, Offset, state_.Current);
  const bool xLog = Graph.axisLog(graph::GraphWidget::kXAxis);
  const bool yLog = Graph.axisLog(graph::GraphWidget::kYAxis);
  // Shown tells whether the axes agree in scale, not whether a line is visible. If clipping leaves
  // fewer than two points the plot is hidden, yet with matching axes Shown is still -1.
  Shown = xLog == yLog ? -1 : 0;
  if (s.Count >= 2) {
    const double x[2] = {s.X1, s.X2}, y[2] = {s.Y1, s.Y2};
    Graph.plotXY(PlotNumber, x, y, 2);
    Graph.setPlotVisible(PlotNumber, Shown != 0);
  } else {
    Graph.setPlotVisible(PlotNumber, false);
  }
}

}  // namespace analysis
