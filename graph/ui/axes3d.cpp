/*
 * Sets the limits, tick steps and titles of the 3-D graph's axes and keeps the window's limit
 * boxes in step with them. Limits come from typed text, from the ends of a data vector or from the
 * graph's own autoscaling; each route changes the limits first and then calls Set3DAxisTicks,
 * which reads them back from the graph to find the step. The boxes show four digits only, so the
 * graph holds the exact limits.
 */
#include "graph/ui/axes3d.h"

#include <QApplication>
#include <QLineEdit>
#include <cmath>

#include "core/numeric.h"
#include "graph/axis_ticks.h"
#include "graph/graph_window.h"
#include "graph/ui/graph3d.h"
#include "graph/window_events.h"
#include "platform/text_codec.h"

namespace graph {

namespace {

constexpr double kPlaceholderLimit = 1e-300;

// The main window's status text while a procedure runs, when asked for.
class StatusText {
 public:
  // The flag is kept so that the destructor hides a message only if this object showed one; a copy
  // would hide it twice.
  StatusText(bool show, const char* text) : shown_(show) {
    if (shown_) emit WindowSignals().statusMessageShown(text);
  }
  ~StatusText() {
    if (shown_) emit WindowSignals().statusMessageHidden();
  }
  StatusText(const StatusText&) = delete;
  StatusText& operator=(const StatusText&) = delete;

 private:
  bool shown_;
};

double BoxNumber(const QLineEdit& box) {
  return AxisLimitValue(box.text().toStdString());
}

// A limit box read at Enter: one still showing the axis's own limit keeps it whole (its four
// digits read back would move a limit the user did not touch, and hide the first or last
// wavelength or time of the data).
double BoxNumber(const QLineEdit& box, const Graph3D& graph, int axis, bool minimum) {
  // Axis 0 means that AxisOfBox did not know the box name; there is no limit to compare with, so
  // the text is simply converted.
  if (axis == 0) return BoxNumber(box);
  const double limit = minimum ? graph.axisMinimum(axis) : graph.axisMaximum(axis);
  // An axis ending at 1234.56 shows 1235 in four digits; left untouched, the box still yields
  // 1234.56.
  return core::TypedOrKept(box.text().toStdString(), Axis3DLimitText(limit).toStdString(), limit);
}

// In the 3-D view the y names stand for the wavelength axis and the z names for the value axis; 0
// makes the caller refuse the input.
int AxisOfBox(const QString& name) {
  const QString n = name.toLower();
  if (n == QLatin1String("xmin") || n == QLatin1String("xmax")) return Graph3D::kTimeAxis;
  if (n == QLatin1String("ymin") || n == QLatin1String("ymax")) return Graph3D::kWavelengthAxis;
  if (n == QLatin1String("zmin") || n == QLatin1String("zmax")) return Graph3D::kValueAxis;
  return 0;
}

void ScaleAxisToVector(Graph3D& graph, int axis, const std::vector<double>& v, QLineEdit* minBox,
                       QLineEdit* maxBox, bool showStatus) {
  // front() and back() need at least one element. They serve as minimum and maximum without a
  // search, so the values have to run upwards.
  if (v.empty()) return;
  StatusText status(showStatus, "Processing data");
  if (minBox) minBox->setText(Axis3DLimitText(v.front()));
  if (maxBox) maxBox->setText(Axis3DLimitText(v.back()));
  graph.setAxisMinimum(axis, v.front());
  graph.setAxisMaximum(axis, v.back());
  Set3DAxisTicks(graph, axis);
}

}  // namespace

QString Axis3DLimitText(double value) {
  // 1e-300 only marks a value that is not there: the time 0 of a kinetic's first point (kept
  // above 0 for a logarithmic axis), a point not yet recorded. It never shows as a limit.
  if (std::fabs(value) <= kPlaceholderLimit) return QStringLiteral("0");
  return QString::fromStdString(core::FormatSignificant(value, 4, false));
}

void Set3DAxisTitles(Graph3D& graph, const std::string& xUnit, const std::string& yUnit) {
  graph.setAxisCaption(Graph3D::kTimeAxis,
                       QStringLiteral("Time (") + platform::FromCp1252(xUnit) + QLatin1Char(')'));
  graph.setAxisCaption(Graph3D::kWavelengthAxis, QStringLiteral("Wavelength (nm)"));
  graph.setAxisCaption(Graph3D::kValueAxis, platform::FromCp1252(yUnit));
}

void Set3DAxisTicks(Graph3D& graph, int axis) {
  double max = graph.axisMaximum(axis);
  double min = graph.axisMinimum(axis);
  // ComputeAxisTicks may widen its first two arguments, but these are local copies: the axis keeps
  // its exact limits and only the step is used, unlike in the 2-D graph.
  const double step = ComputeAxisTicks(max, min, false);
  graph.setAxisAutoTickDivision(axis, false);
  graph.setAxisMajorTickInterval(axis, step);
}

void Apply3DAxisLimits(int& key, const QString& boxName, QLineEdit& minBox, QLineEdit& maxBox,
                       Graph3D& graph, GraphWindow& window) {
  if (key != 13) {
    if (!IsAxisLimitKey(key)) {
      QApplication::beep();
      key = 0;
    }
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  {
    StatusText status(true, "Processing data.");
    const int axis = AxisOfBox(boxName);
    // Both boxes are read before either limit is set, because each text is compared with the limit
    // the axis has now.
    const double lo = BoxNumber(minBox, graph, axis, true);
    const double hi = BoxNumber(maxBox, graph, axis, false);
    if (axis != 0 && hi > lo) {
      graph.setAxisMaximum(axis, hi);
      graph.setAxisMinimum(axis, lo);
      Set3DAxisTicks(graph, axis);
    } else {
      QApplication::beep();
    }
    // The numbers read go back into the boxes even when the pair was refused: 500 to 500 beeps and
    // stays in the boxes while the axis keeps its limits.
    minBox.setText(Axis3DLimitText(lo));
    maxBox.setText(Axis3DLimitText(hi));
    key = 0;
    const bool minimumBox = boxName.endsWith(QLatin1String("min"), Qt::CaseInsensitive);
    (minimumBox ? minBox : maxBox).setFocus();
  }
  QApplication::restoreOverrideCursor();
}

void AutoScale3DZAxis(Graph3D& graph, GraphWindow& window, bool showStatus) {
  StatusText status(showStatus, "Processing data");
  graph.autoScaleAxis(Graph3D::kValueAxis);
  Set3DAxisTicks(graph, Graph3D::kValueAxis);
  const AxisBoxes boxes = window.axisBoxes();
  // The value axis uses the TextY boxes in this view. If one of them is missing, the axis and its
  // ticks are still set and only the display is left out.
  QLineEdit* minBox = boxes.TextYmin;
  QLineEdit* maxBox = boxes.TextYmax;
  if (minBox && maxBox) Show3DAxisLimits(graph, Graph3D::kValueAxis, *minBox, *maxBox);
}

void Scale3DXAxisToData(Graph3D& graph, GraphWindow& window, const std::vector<double>& times,
                        bool showStatus) {
  const AxisBoxes boxes = window.axisBoxes();
  ScaleAxisToVector(graph, Graph3D::kTimeAxis, times, boxes.TextXmin, boxes.TextXmax, showStatus);
}

void Scale3DYAxisToData(Graph3D& graph, GraphWindow& window, const std::vector<double>& wavelengths,
                        bool showStatus) {
  const AxisBoxes boxes = window.axisBoxes();
  ScaleAxisToVector(graph, Graph3D::kWavelengthAxis, wavelengths, boxes.textY3dmin,
                    boxes.textY3dmax, showStatus);
}

void Show3DAxisLimits(Graph3D& graph, int axis, QLineEdit& minBox, QLineEdit& maxBox) {
  maxBox.setText(Axis3DLimitText(graph.axisMaximum(axis)));
  minBox.setText(Axis3DLimitText(graph.axisMinimum(axis)));
}

}  // namespace graph
