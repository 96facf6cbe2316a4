/*
 * Applies ranges to the 2-D graph's axes and handles typed limits, the step and shift buttons and
 * the zoom mode. A step or shift only rewrites box text and then goes through ApplyBoxes, which
 * hands AxisLimitKeyPress an Enter, so typed and stepped limits pass the same check. From there
 * SetAxisRange rounds and sets the axis, ShowAxisLimits copies what the graph holds into current
 * and the boxes, and bChgeScale tells the window.
 */
#include "graph/ui/axis_controls.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "core/numeric.h"
#include "graph/axis_ticks.h"
#include "graph/graph_state.h"
#include "graph/graph_window.h"
#include "graph/main_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "platform/ui/screen_fit.h"

namespace graph {

namespace {

// The hourglass for the whole screen while a scale change runs.
class BusyPointer {
 public:
  // Qt stacks override cursors, so each one set has to be restored exactly once; the destructor
  // does so on leaving the scope, and a copy would restore twice.
  BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyPointer() { QApplication::restoreOverrideCursor(); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;
};

QCursor ZoomPointer() {
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(QColor(255, 255, 255, 160));
  p.drawEllipse(QPointF(9, 9), 6.5, 6.5);
  p.setPen(QPen(Qt::black, 3));
  p.drawLine(QPointF(14, 14), QPointF(22, 22));
  p.setPen(QPen(Qt::black, 1.5));
  p.drawLine(QPointF(6, 9), QPointF(12, 9));
  p.drawLine(QPointF(9, 6), QPointF(9, 12));
  // The painter has to let go of the pixmap before the cursor takes it. The hot spot (9, 9) is the
  // centre of the lens, where the strokes of the plus cross.
  p.end();
  return QCursor(pixmap, 9, 9);
}

double BoxValue(const QLineEdit& box) {
  return AxisLimitValue(box.text().toStdString());
}

// A limit box read at Enter: one still showing the axis's own limit keeps it whole (its four
// digits read back would move a limit the user did not touch, and cut a point at the edge).
double BoxValue(const QLineEdit& box, double limit) {
  // An axis limit of 0.044613 shows as 0.04461; if that text is still there at Enter, 0.044613 is
  // returned.
  return core::TypedOrKept(box.text().toStdString(), AxisLimitText(limit), limit);
}

void ApplyBoxes(GraphWindow& window, GraphWidget& graph, data::AxisRange& current,
                data::AxisRange& previous, bool xAxis) {
  const AxisBoxes boxes = window.axisBoxes();
  QLineEdit* minBox = xAxis ? boxes.TextXmin : boxes.TextYmin;
  QLineEdit* maxBox = xAxis ? boxes.TextXmax : boxes.TextYmax;
  if (!minBox || !maxBox) return;
  // Enter is simulated, and the local key merely takes the 0 written back. The min name selects
  // the axis and also sends the focus to the minimum box, whichever box was changed.
  int key = 13;
  AxisLimitKeyPress(key, xAxis ? QStringLiteral("Xmin") : QStringLiteral("Ymin"), *minBox, *maxBox,
                    graph, current, window, previous);
}

// The new text is checked like a typed one. With X from 400 to 500 and ticks of 100, plus on the
// minimum box writes 500; the maximum is then no longer greater, so AxisLimitKeyPress beeps and
// puts 400 back.
void StepLimit(QLineEdit& box, int direction, int axis, GraphWidget& graph, GraphWindow& window,
               data::AxisRange& current, data::AxisRange& previous) {
  const double interval = graph.axisMajorTickInterval(axis);
  const double v = RoundToStepDecimals(BoxValue(box), interval);
  box.setText(QString::fromStdString(StepLimitText(direction, v, interval)));
  ApplyBoxes(window, graph, current, previous, axis == GraphWidget::kXAxis);
}

void ShiftRange(GraphWidget& graph, GraphWindow& window, int axis, int direction, int mode,
                data::AxisRange& current, data::AxisRange& previous) {
  const bool xAxis = axis == GraphWidget::kXAxis;
  const AxisBoxes boxes = window.axisBoxes();
  QLineEdit* minBox = xAxis ? boxes.TextXmin : boxes.TextYmin;
  QLineEdit* maxBox = xAxis ? boxes.TextXmax : boxes.TextYmax;
  if (!minBox || !maxBox) return;
  const double interval = graph.axisMajorTickInterval(axis);
  const double lo = RoundToStepDecimals(BoxValue(*minBox), interval);
  const double hi = RoundToStepDecimals(BoxValue(*maxBox), interval);
  // On an axis of 400 to 800 with ticks of 100, mode 1 moves both limits by 100 and another mode
  // by 200, so direction 1 asks for 500 to 900 or 600 to 1000.
  const double increment =
      mode == 1 ? interval : (graph.axisMaximum(axis) - graph.axisMinimum(axis)) / 2;
  // Both texts change before the single apply call; applying after the first would stretch the
  // range instead of moving it and would overwrite previous twice.
  maxBox->setText(QString::fromStdString(StepLimitText(direction, hi, increment)));
  minBox->setText(QString::fromStdString(StepLimitText(direction, lo, increment)));
  ApplyBoxes(window, graph, current, previous, xAxis);
}

void SetAxisRange(GraphWidget& graph, int axis, double& max, double& min) {
  // This has to come before setAxisRange because it may widen max and min; the caller's variables
  // receive the widened values too.
  const double step = ComputeAxisTicks(max, min, graph.axisLog(axis));
  graph.setAxisRange(axis, min, max);
  graph.setAxisAutoTickDivision(axis, false);
  graph.setAxisMajorTickInterval(axis, step);
}

}  // namespace

void SetWindowPointer(QWidget* window, int code) {
  if (!window) return;
  switch (code) {
    case kPointerCross:
      window->setCursor(Qt::CrossCursor);
      break;
    case kPointerHourglass:
      window->setCursor(Qt::WaitCursor);
      break;
    case kPointerZoom:
      window->setCursor(ZoomPointer());
      break;
    // An unknown code also ends here; without a cursor of its own the widget shows its parent's.
    default:
      window->unsetCursor();
      break;
  }
}

void SetXAxisRange(GraphWidget& graph, double& xMax, double& xMin) {
  SetAxisRange(graph, GraphWidget::kXAxis, xMax, xMin);
}

void SetYAxisRange(GraphWidget& graph, double& yMax, double& yMin) {
  SetAxisRange(graph, GraphWidget::kYAxis, yMax, yMin);
}

int LimitBoxWidth(const QLineEdit& box) {
  return platform::TextBoxWidthFor(box, QStringLiteral("-8.888e-88"));
}

void FitLimitBox(QLineEdit& box) {
  const int width = LimitBoxWidth(box);
  if (box.width() < width) box.resize(width, box.height());
}

void ShowAxisLimits(GraphWidget& graph, int axis, double& min, double& max, QLineEdit& minBox,
                    QLineEdit& maxBox) {
  min = graph.axisMinimum(axis);
  minBox.setText(QString::fromStdString(AxisLimitText(min)));
  max = graph.axisMaximum(axis);
  maxBox.setText(QString::fromStdString(AxisLimitText(max)));
}

void ReadAxisRange(data::AxisRange& range, const GraphWidget& graph) {
  range.XMin = graph.axisMinimum(GraphWidget::kXAxis);
  range.XMax = graph.axisMaximum(GraphWidget::kXAxis);
  range.YMin = graph.axisMinimum(GraphWidget::kYAxis);
  range.YMax = graph.axisMaximum(GraphWidget::kYAxis);
}

void AxisLimitKeyPress(int& key, const QString& boxName, QLineEdit& minBox, QLineEdit& maxBox,
                       GraphWidget& graph, data::AxisRange& current, GraphWindow& window,
                       data::AxisRange& previous) {
  if (key != 13) {
    if (!IsAxisLimitKey(key)) {
      QApplication::beep();
      key = 0;
    }
    return;
  }
  BusyPointer busy;
  previous = current;
  ZoomModeOff(window, graph);
  // Names other than Xmin and Xmax are taken for the Y axis, so a misspelt name would scale Y.
  const bool xAxis = boxName.compare(QLatin1String("Xmin"), Qt::CaseInsensitive) == 0 ||
                     boxName.compare(QLatin1String("Xmax"), Qt::CaseInsensitive) == 0;
  const int axis = xAxis ? GraphWidget::kXAxis : GraphWidget::kYAxis;
  // Both boxes are read before the axis changes, since each text is compared with the limit still
  // in force.
  const double lo = BoxValue(minBox, graph.axisMinimum(axis));
  const double hi = BoxValue(maxBox, graph.axisMaximum(axis));
  if (hi > lo) {
    if (xAxis) {
      current.XMin = lo;
      current.XMax = hi;
      SetXAxisRange(graph, current.XMax, current.XMin);
    } else {
      current.YMin = lo;
      current.YMax = hi;
      SetYAxisRange(graph, current.YMax, current.YMin);
    }
  } else {
    QApplication::beep();
  }
  // Both outcomes meet here: after an applied pair the graph returns the rounded limits, after a
  // refused one the old ones, so the boxes do not keep refused numbers.
  if (xAxis) {
    ShowAxisLimits(graph, GraphWidget::kXAxis, current.XMin, current.XMax, minBox, maxBox);
  } else {
    ShowAxisLimits(graph, GraphWidget::kYAxis, current.YMin, current.YMax, minBox, maxBox);
  }
  key = 0;
  window.bChgeScale();
  const bool minimumBox = boxName.endsWith(QLatin1String("min"), Qt::CaseInsensitive);
  (minimumBox ? minBox : maxBox).setFocus();
}

void StepXLimit(QLineEdit& box, int direction, GraphWidget& graph, GraphWindow& window,
                data::AxisRange& current, data::AxisRange& previous) {
  StepLimit(box, direction, GraphWidget::kXAxis, graph, window, current, previous);
}

void StepYLimit(QLineEdit& box, int direction, GraphWidget& graph, GraphWindow& window,
                data::AxisRange& current, data::AxisRange& previous) {
  StepLimit(box, direction, GraphWidget::kYAxis, graph, window, current, previous);
}

void ShiftXRange(GraphWidget& graph, GraphWindow& window, int index, int mode,
                 data::AxisRange& current, data::AxisRange& previous) {
  // The index counts from 1 and the direction from 0: index 1 becomes 0, down, and index 2 becomes
  // 1, up.
  ShiftRange(graph, window, GraphWidget::kXAxis, index - 1, mode, current, previous);
}

void ShiftYRange(GraphWidget& graph, GraphWindow& window, int index, int mode,
                 data::AxisRange& current, data::AxisRange& previous) {
  // The Y buttons run the other way: index 1 becomes direction 1, up, and index 2 becomes 0, down.
  ShiftRange(graph, window, GraphWidget::kYAxis, 2 - index, mode, current, previous);
}

void ZoomModeOff(GraphWindow& window, GraphWidget& graph) {
  graph.setTrackMode(GraphWidget::kTrackNormal);
  SetWindowPointer(window.widget(), kPointerDefault);
  // The flag is 0 just while the button is released in code, so that the release starts no zoom
  // action; it has to return to -1 afterwards.
  gZoomClickEnabled = 0;
  Controls().setButtonChecked(MainButton::Zoom, false);
  gZoomClickEnabled = -1;
}

void ZoomModeOn(GraphWidget& graph, GraphWindow& window) {
  SetWindowPointer(window.widget(), kPointerZoom);
  graph.setTrackMode(GraphWidget::kTrackZoom);
  Controls().setButtonChecked(MainButton::Zoom, true);
}

}  // namespace graph
