/*
 * Shows plots, cursors and two axes through a QCustomPlot and turns mouse events into signals that
 * carry axis positions. GraphWidgetPrivate holds the state in its plot, cursor and axis entries: a
 * setter changes an entry, an apply function hands it to the matching QCustomPlot object, and
 * schedule() queues the redraw. Samples of ascending X go to a TraceGraph, which thins crowded
 * data to pixel columns; other data goes to a QCPCurve. A mouse event is tried on the cursors
 * first, then on the plots, then on the bare plot area. Plot, cursor and point numbers count from
 * 1 in the methods, but from 0 in the signals.
 */
#include "graph/ui/graph_widget.h"

#include <qcustomplot.h>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/ui/clear_placement.h"
#include "graph/axis_ticks.h"
#include "graph/trace_columns.h"
#include "graph/ui/column_runs.h"
#include "platform/ui/colors.h"

namespace graph {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kHitPixels = 5;  // how near a press must be to hit a cursor or a plot

QColor ToColor(std::int32_t c) {
  return platform::BgrToQColor(c);
}

// Style 0 comes out solid here as well; applyStyle turns the line off for it through the
// plottable's own line style.
Qt::PenStyle PenStyleFor(int lineStyle) {
  switch (lineStyle) {
    case 2:
      return Qt::DashLine;
    case 3:
      return Qt::DotLine;
    case 4:
      return Qt::DashDotLine;
    case 5:
      return Qt::DashDotDotLine;
    default:
      return Qt::SolidLine;
  }
}

// Only code 0 draws no points. A code without a case of its own gets the small filled disc, and
// with any point style set the plot no longer qualifies for column drawing (drawsColumns).
QCPScatterStyle ScatterFor(int pointStyle, const QColor& color) {
  switch (pointStyle) {
    case 0:
      return QCPScatterStyle(QCPScatterStyle::ssNone);
    case 14:
      return QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(color), Qt::NoBrush, 7);
    case 16:
      return QCPScatterStyle(QCPScatterStyle::ssDisc, QPen(color), QBrush(color), 5);
    case 22:
      return QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(color), Qt::NoBrush, 6);
    default:
      return QCPScatterStyle(QCPScatterStyle::ssDisc, QPen(color), QBrush(color), 4);
  }
}

// The codes add up: left and right held together give 3. A press passes the one button that went
// down, a move passes all that are held.
int ButtonCode(Qt::MouseButtons b) {
  int code = 0;
  if (b & Qt::LeftButton) code |= 1;
  if (b & Qt::RightButton) code |= 2;
  if (b & Qt::MiddleButton) code |= 4;
  return code;
}

int ShiftCode(Qt::KeyboardModifiers m) {
  int code = 0;
  if (m & Qt::ShiftModifier) code |= 1;
  if (m & Qt::ControlModifier) code |= 2;
  if (m & Qt::AltModifier) code |= 4;
  return code;
}

// Decides between TraceGraph and QCPCurve. Equal neighbours count as ascending, a NaN does not,
// and an empty vector does, so a cleared plot is a trace graph.
bool IsAscending(const std::vector<double>& x) {
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (std::isnan(x[i])) return false;
    if (i > 0 && x[i] < x[i - 1]) return false;
  }
  return true;
}

// Decimals that tell ticks `step` apart (up to 12).
int StepDecimals(double step) {
  // A step of 0.25 gives 0.25, then 2.5, then 25, the first whole number, so 2 decimals. The
  // tolerance absorbs the binary rounding of decimal steps.
  int decimals = 0;
  while (decimals < 12 && std::fabs(std::nearbyint(step * std::pow(10.0, decimals)) -
                                    step * std::pow(10.0, decimals)) > 1e-6) {
    ++decimals;
  }
  return decimals;
}

// Exponent notation with the mantissa digits the step needs, trailing zeros dropped: "2.5e-03".
QString ExponentLabel(double tick, int decimals) {
  // The power of ten of the tick plus the step's decimals is the number of mantissa digits. Tick
  // 0.0025 with 4 decimals: floor(log10) is -3, so 1 digit and "2.5e-03". The tick must not be 0,
  // which has no logarithm; TickLabel returns before that.
  const int p =
      std::clamp(static_cast<int>(std::floor(std::log10(std::fabs(tick)))) + decimals, 0, 6);
  QString text = QString::number(tick, 'e', p);
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  QString mantissa = text.left(e);
  if (mantissa.contains(QLatin1Char('.'))) {
    while (mantissa.endsWith(QLatin1Char('0'))) mantissa.chop(1);
    // A mantissa of zeros only after the point loses the point too: "2.00" becomes "2." and then
    // "2".
    if (mantissa.endsWith(QLatin1Char('.'))) mantissa.chop(1);
  }
  return mantissa + text.mid(e);
}

// The label of a tick `step` from its neighbours, in the axis's label format: "e" exponent
// notation; "." followed by n "#" at most n decimals; none, the decimals the step needs. Ticks
// of 1e7 and more or below 1e-5, and a step finer than the format's decimals (labels that would
// repeat), are written in exponent notation.
QString TickLabel(double tick, double step, const QString& format) {
  // Zero has to leave here, before the magnitude test would call it too small and before
  // ExponentLabel takes a logarithm.
  if (tick == 0) return QStringLiteral("0");
  const double magnitude = std::fabs(tick);
  const int decimals = StepDecimals(step);
  const bool exponent = format.compare(QLatin1String("e"), Qt::CaseInsensitive) == 0;
  // ".##" gives a cap of 2. A format that does not start with a point gets 12, the most
  // StepDecimals returns, so the cap then has no effect.
  const int cap =
      format.startsWith(QLatin1Char('.')) ? static_cast<int>(format.count(QLatin1Char('#'))) : 12;
  if (!exponent && (magnitude >= 1e7 || magnitude < 1e-5)) return QString::number(tick, 'g', 6);
  // With ".##" and a step of 0.005 the 3 decimals exceed the cap of 2, and the tick 0.015 is
  // written "1.5e-02" rather than rounded to the label of a neighbour.
  if (exponent || decimals > cap) return ExponentLabel(tick, decimals);
  QString text = QString::number(tick, 'f', decimals);
  // A small negative tick written without decimals would read "-0".
  return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// The automatic tick rule of the graph, with labels in the axis's label format once one is set.
class AutoStepTicker : public QCPAxisTicker {
 public:
  void setFormat(const QString& format) { format_ = format; }

 protected:
  // Keeps the step for getTickLabel, which is handed the tick alone. QCPAxisTicker asks for the
  // step before it makes the labels of the same generation.
  double getTickStep(const QCPRange& range) override {
    shownStep_ = QCPAxisTicker::getTickStep(range);
    return shownStep_;
  }
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                       int precision) override {
    // Without a format, or before a step is known, the labels are QCustomPlot's own in the axis's
    // number format.
    if (format_.isEmpty() || !(shownStep_ > 0))
      return QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision);
    return TickLabel(tick, shownStep_, format_);
  }

 private:
  QString format_;
  double shownStep_ = 0;
};

// Fixed major step, with labels in "." notation holding the decimals the step needs. A step far
// too small for the shown range (a range the display could not take as given) is multiplied so
// that the axis never draws thousands of ticks.
//
// A range narrowed without a new step (the rubber band of a zoom, before the zoom is applied)
// may hold one multiple of the step or none, and the axis would show a single label: such a
// range is divided by the tick rule's own step for it, so that a visible axis always shows at
// least two labelled ticks.
class FixedStepTicker : public QCPAxisTickerFixed {
 protected:
  // The step set with setTickStep is left alone and only shownStep_ follows the range, so the next
  // range starts again from the step that was asked for.
  double getTickStep(const QCPRange& range) override {
    shownStep_ = ShownTickStep(range.lower, range.upper, tickStep());
    return shownStep_;
  }
  // No minor ticks between the major ones.
  int getSubTickCount(double) override { return 0; }
  // Uses the step really shown, since the decimals of the step that was set may not tell the drawn
  // ticks apart.
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    return TickLabel(tick, shownStep_ > 0 ? shownStep_ : tickStep(), format_);
  }

 public:
  void setFormat(const QString& format) { format_ = format; }

 private:
  double shownStep_ = 0;  // the step of the last tick generation
  QString format_;
};

}  // namespace

// A plot of ascending X holding every sample. A plain one-pixel line on a raster device is drawn
// column by column, at a cost set by the plot's width however many samples it holds; other
// styles, vector devices (SVG) and transformed painters take QCPGraph's own drawing.
class TraceGraph : public QCPGraph {
 public:
  using QCPGraph::QCPGraph;

  // Takes copies of the samples; of two vectors of unequal length the surplus is dropped. X must
  // be ascending, which applyData checks with IsAscending.
  void setSamples(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t n = std::min(x.size(), y.size());
    QVector<QCPGraphData> data(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i) data[static_cast<qsizetype>(i)] = QCPGraphData(x[i], y[i]);
    // The flag says the data is sorted already, so the container does not sort it. Its searches
    // are bisections and would find wrong ranges in unsorted keys.
    mDataContainer->set(data, true);
    // The table describes the samples in the container and is passed along with them when drawing,
    // so it has to be rebuilt after each change of the data.
    extremes_.build(samples());
  }

 protected:
  // Draws in two parts: vertical runs for the columns where samples crowd, then polylines for the
  // rest. Where the style or device does not suit, or the samples are few, QCPGraph draws instead.
  void draw(QCPPainter* painter) override {
    if (!drawsColumns(*painter)) {
      QCPGraph::draw(painter);
      return;
    }
    QCPGraphDataContainer::const_iterator begin, end;
    // The bounds include the neighbouring sample outside either edge of the axis, so that the line
    // reaches the border of the plot.
    getVisibleDataBounds(begin, end, QCPDataRange(0, dataCount()));
    // Crowded reads the first and the last sample of the range, so an empty one must stop here.
    if (begin == end) return;
    const QCPAxis& keyAxis = *mKeyAxis;
    if (!Crowded(keyAxis, begin, end)) {
      QCPGraph::draw(painter);
      return;
    }
    // The layer clips the plot; only the runs inside that clip are worth handing over.
    const QRect area =
        painter->hasClipping() ? painter->clipBoundingRect().toAlignedRect() : clipRect();
    if (area.isEmpty()) return;
    // QRect's right() and bottom() are the last pixels inside the rectangle, not one past it.
    const PixelClip clip{area.left(), area.right(), area.top(), area.bottom()};
    // Iterators become indexes counted from the container's start; the last index is inclusive,
    // hence the - 1 below.
    const auto origin = mDataContainer->constBegin();
    drawing_.clear();
    AppendColumnDrawing(samples(), extremes_, static_cast<std::size_t>(begin - origin),
                        static_cast<std::size_t>(end - origin) - 1, ScaleOf(keyAxis),
                        ScaleOf(*mValueAxis), clip, drawing_);

    DrawColumnRuns(*painter, drawing_.runs, mPen.color(), runLines_);

    // The runs need only the colour; the polylines take the whole pen. The brush is cleared so
    // that nothing is filled.
    painter->setPen(mPen);
    painter->setBrush(Qt::NoBrush);
    const std::vector<PixelPoint>& points = drawing_.lines;
    std::size_t start = 0;
    // A point with NaN as x separates two polylines, and the round at i == size() ends the last
    // one. For a, b, NaN, c the loop draws a-b at i = 2, sets start to 3, and draws c at i = 4.
    for (std::size_t i = 0; i <= points.size(); ++i) {
      if (i < points.size() && !std::isnan(points[i].x)) continue;
      polyline_.resize(static_cast<qsizetype>(i - start));
      for (std::size_t k = start; k < i; ++k) {
        polyline_[static_cast<qsizetype>(k - start)] = QPointF(points[k].x, points[k].y);
      }
      painter->drawPolyline(polyline_.constData(), static_cast<int>(polyline_.size()));
      start = i + 1;
    }
  }

  // QCPGraph measures the distance to every segment of the whole line; only the segments that
  // reach the columns around pos can come within the tolerance, X being ascending.
  double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details) const override {
    const QCPAxis* keyAxis = mKeyAxis.data();
    // The shortcut needs a connected line and two plain axes. A request for selectable plots alone
    // goes to QCPGraph too, which answers for a plot that is not selectable.
    if (mLineStyle != lsLine || mDataContainer->isEmpty() || !PlainAxis(keyAxis, Qt::Horizontal) ||
        !PlainAxis(mValueAxis.data(), Qt::Vertical) ||
        (onlySelectable && mSelectable == QCP::stNone)) {
      return QCPGraph::selectTest(pos, onlySelectable, details);
    }
    if (!keyAxis->axisRect()->rect().contains(pos.toPoint()) &&
        !mParentPlot->interactions().testFlag(QCP::iSelectPlottablesBeyondAxisRect)) {
      // A negative distance means no hit, as in QCPGraph; hitPlot relies on it.
      return -1;
    }
    const double tolerance = mParentPlot->selectionTolerance();
    // Turns a span of pixels into a range of samples, widened by one sample at either end, so that
    // a segment crossing the span with both ends outside it is still measured.
    const auto near = [&](double from, double to) {
      return std::make_pair(mDataContainer->findBegin(keyAxis->pixelToCoord(from), true),
                            mDataContainer->findEnd(keyAxis->pixelToCoord(to), true));
    };
    // Whole columns, so that the extremes of those next to pos are complete.
    const auto [begin, end] =
        near(std::floor(pos.x() - tolerance) - 1, std::ceil(pos.x() + tolerance) + 1);
    // With a tolerance of 8 and pos.x() at 100.5 the range just found covers the pixels 91 to 110.
    QVector<QCPGraphData> lineData;
    // Runs the override below, so the hit test measures the same thinned line and its cost stays
    // low however dense the samples are.
    getOptimizedLineData(&lineData, begin, end);
    const QVector<QPointF> points = dataToLines(lineData);
    double best = std::numeric_limits<double>::max();
    const QCPVector2D p(pos);
    // Distances stay squared until the return, where one square root is taken. With fewer than two
    // points the loop does not run and the nearest sample alone decides.
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
      best = std::min(best, p.distanceSquaredToLine(points[i], points[i + 1]));
    }
    // The nearest sample, as QCPGraph reports it.
    const auto [first, last] = near(pos.x() - tolerance, pos.x() + tolerance);
    auto closest = mDataContainer->constEnd();
    double closestDistance = std::numeric_limits<double>::max();
    // Widened by one sample at either end, the range holds at least one sample of a container that
    // is not empty. A NaN value gives a NaN distance, which loses the comparison.
    for (auto it = first; it != last; ++it) {
      const double d = QCPVector2D(coordsToPixels(it->key, it->value) - pos).lengthSquared();
      if (d < closestDistance) {
        closestDistance = d;
        closest = it;
      }
    }
    best = std::min(best, closestDistance);
    if (details) {
      const int index = static_cast<int>(closest - mDataContainer->constBegin());
      // The nearest sample travels as a range of length one; hitPlot reads its begin() as the
      // 0-based sample index.
      details->setValue(QCPDataSelection(QCPDataRange(index, index + 1)));
    }
    return std::sqrt(best);
  }

  // What QCPGraph hands to its own drawing (vector devices, other pens) and to hit tests: where
  // samples crowd, per pixel column the first and last sample where the line arrives from or
  // leaves for a column further away, and the extremes at a quarter and three quarters of the
  // column, as its own sampling does, found here from the table of block extremes.
  void getOptimizedLineData(QVector<QCPGraphData>* lineData,
                            const QCPGraphDataContainer::const_iterator& begin,
                            const QCPGraphDataContainer::const_iterator& end) const override {
    const QCPAxis* keyAxis = mKeyAxis.data();
    // The range test comes before Crowded, which reads the samples at both ends, and the axis
    // tests before ScaleOf, which divides by the size of the range.
    if (!lineData || begin == end || !PlainAxis(keyAxis, Qt::Horizontal) ||
        !PlainAxis(mValueAxis.data(), Qt::Vertical) || !Crowded(*keyAxis, begin, end)) {
      QCPGraph::getOptimizedLineData(lineData, begin, end);
      return;
    }
    const QRect area = keyAxis->axisRect()->rect();
    const auto origin = mDataContainer->constBegin();
    groups_.clear();
    AppendColumnGroups(samples(), extremes_, static_cast<std::size_t>(begin - origin),
                       static_cast<std::size_t>(end - origin) - 1, ScaleOf(*keyAxis), area.left(),
                       area.right(), groups_);
    lineData->clear();
    // A hint sized for the usual two points per column; the list still grows where gaps between
    // columns add first and last samples.
    lineData->reserve(static_cast<qsizetype>(2 * groups_.size() + 2));
    for (std::size_t k = 0; k < groups_.size(); ++k) {
      const ColumnGroup& g = groups_[k];
      const auto sample = [&](std::size_t i) { return *(origin + static_cast<qsizetype>(i)); };
      // A column with a single sample passes it on unchanged, at its true X.
      if (g.first == g.last) {
        lineData->append(sample(g.first));
        continue;
      }
      // Columns 10, 11 and 15 with several samples each: 10 gives its first sample and its
      // extremes, 11 its extremes and its last sample, and 15 all four points. The long segment
      // from 11 to 15 thus runs between real samples.
      if (k == 0 || groups_[k - 1].column != g.column - 1) lineData->append(sample(g.first));
      // A column whose lo is not at or below hi, NaN included, has no extremes to add.
      if (g.lo <= g.hi) {
        const double column = static_cast<double>(g.column);
        // The extremes of column 40 go to the pixels 40.25 and 40.75, both inside the column,
        // which keeps the keys ascending.
        lineData->append(QCPGraphData(keyAxis->pixelToCoord(column + 0.25), g.lo));
        lineData->append(QCPGraphData(keyAxis->pixelToCoord(column + 0.75), g.hi));
      }
      if (k + 1 == groups_.size() || groups_[k + 1].column != g.column + 1) {
        lineData->append(sample(g.last));
      }
    }
  }

 private:
  static_assert(sizeof(QCPGraphData) == 2 * sizeof(double), "samples are read in place");

  // More samples than two per pixel column between the first and the last: below that QCPGraph
  // draws every sample, and so does this plot.
  static bool Crowded(const QCPAxis& keyAxis, const QCPGraphDataContainer::const_iterator& begin,
                      const QCPGraphDataContainer::const_iterator& end) {
    // A span of 100 pixels is crowded from 203 samples on. The range must not be empty, as its
    // last sample is read.
    const double span =
        std::fabs(keyAxis.coordToPixel(begin->key) - keyAxis.coordToPixel((end - 1)->key));
    return end - begin > 2 * span + 2;
  }

  // A view of the container's own memory: x and y point at the first key and value, and a stride
  // of 2 doubles leads to the next sample. The next setSamples makes it invalid.
  SampleView samples() const {
    SampleView view;
    if (mDataContainer->isEmpty()) return view;
    const QCPGraphData* data = &*mDataContainer->constBegin();
    view.x = &data->key;
    view.y = &data->value;
    view.count = static_cast<std::size_t>(mDataContainer->size());
    view.stride = 2;
    return view;
  }

  // Reduces an axis to the pixel of its lower limit and a factor. A range of 0 to 10 on the pixels
  // 100 to 600 gives origin 100 and scale 50; on a vertical axis the scale is negative, since
  // pixels count downwards.
  static PixelScale ScaleOf(const QCPAxis& axis) {
    const QCPRange range = axis.range();
    PixelScale s;
    s.value0 = range.lower;
    s.origin = axis.coordToPixel(range.lower);
    const double end = axis.coordToPixel(range.upper);
    if (axis.scaleType() == QCPAxis::stLogarithmic) {
      s.log = true;
      // Pixels per unit of natural logarithm, so the lower limit must be above 0; PlainAxis makes
      // sure of that.
      s.scale = (end - s.origin) / std::log(range.upper / range.lower);
      // Zero has no place on a logarithmic axis; QCustomPlot gives it a pixel beyond the plot
      // area, kept here for values that cannot be shown.
      s.outside = axis.coordToPixel(0);
    } else {
      s.scale = (end - s.origin) / (range.upper - range.lower);
    }
    return s;
  }

  // What the column code takes for granted: X running to the right, Y running up, a range that is
  // not empty (ScaleOf divides by it), and positive limits on a logarithmic axis.
  static bool PlainAxis(const QCPAxis* axis, Qt::Orientation orientation) {
    return axis && axis->orientation() == orientation && !axis->rangeReversed() &&
           axis->range().size() > 0 &&
           (axis->scaleType() == QCPAxis::stLinear || axis->range().lower > 0);
  }

  // True when the plot is nothing but a thin solid line on an ordinary raster painter. Points,
  // fills and selected parts are things the column drawing does not produce.
  bool drawsColumns(const QCPPainter& painter) const {
    if (mLineStyle != lsLine || !mScatterStyle.isNone() || mBrush.style() != Qt::NoBrush ||
        mChannelFillGraph || !selection().isEmpty()) {
      return false;
    }
    if (mPen.style() != Qt::SolidLine || mPen.widthF() > 1) return false;
    // The runs are whole pixels. Antialiasing, scaling or rotation would not fit them, and a
    // vector file would hold the columns of one screen size in place of the line.
    if (painter.antialiasing() || painter.modes().testFlag(QCPPainter::pmVectorized) ||
        !painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster ||
        painter.transform().type() > QTransform::TxTranslate) {
      return false;
    }
    return PlainAxis(mKeyAxis.data(), Qt::Horizontal) &&
           PlainAxis(mValueAxis.data(), Qt::Vertical) && !mDataContainer->isEmpty();
  }

  // Extremes of the samples in the container; valid until the data changes, and rebuilt by
  // setSamples.
  ValueExtremes extremes_;
  // Kept between replots to spare allocations.
  ColumnDrawing drawing_;
  // Mutable because getOptimizedLineData is const; it is scratch space and holds nothing that must
  // last from one call to the next.
  mutable std::vector<ColumnGroup> groups_;
  QVector<QLine> runLines_;
  QVector<QPointF> polyline_;
};

// One plot: its samples, its look and the QCustomPlot object that draws it. The entry keeps its
// own x and y, which snapping, the drop lines and drawnTop read; the plottable belongs to the
// QCustomPlot.
struct PlotEntry {
  // Stays with the plot for life, while the plot's number is its place in the vector and shifts
  // when an earlier plot is removed.
  int id = 0;
  // Must match the real type of plottable, because applyData casts by it without a check.
  bool isCurve = false;
  QCPAbstractPlottable* plottable = nullptr;
  std::vector<double> x, y;
  bool visible = true;
  std::int32_t lineColor = 16777215;
  int lineStyle = 1;
  int lineWidth = 1;
  int pointStyle = 0;
  std::int32_t pointColor = 16777215;
  // Read with fillToBase and fillColor by BaseLineDrops at each redraw; the plottable itself knows
  // nothing of them.
  double base = 0;
  bool fillToBase = false;
  std::int32_t fillColor = 16777215;
};

// One cursor: two endless lines and a marker, owned by the QCustomPlot. The entry holds plain
// pointers, so copying it does not copy the items.
struct CursorEntry {
  // 2 shows the vertical line, 6 the horizontal one, 8 both; other values show neither.
  int crosshair = 8;
  int pointStyle = 0;
  // With 1 the cursor jumps to the nearest sample when it is moved; other values leave it where it
  // is put.
  int snapMode = 0;
  std::int32_t color = 16777215;
  bool visible = true;
  bool enabled = true;
  double x = 0, y = 0;
  int snappedPlotId = 0;  // 0: floating
  // Counts from 1 and means something only while snappedPlotId is not 0.
  int snappedPoint = 0;
  QCPItemStraightLine* vertical = nullptr;
  QCPItemStraightLine* horizontal = nullptr;
  QCPItemTracer* marker = nullptr;
};

// The axis as the caller set it. min may be larger than max: the getters return the limits as
// given, and applyAxis sorts them for display.
struct AxisEntry {
  double min = 0, max = 10;
  bool log = false;
  bool autoTicks = true;
  // Used only on a linear axis with autoTicks off, and only when positive and finite.
  double step = 1;
  QString caption;
  QString format;
  bool grid = false;
  std::int32_t gridColor = 8421504;
  std::int32_t color = 0;
  // One ticker of each kind lives as long as the axis entry, so switching between them keeps the
  // label format set earlier.
  QSharedPointer<FixedStepTicker> fixedTicker{new FixedStepTicker};
  QSharedPointer<AutoStepTicker> autoTicker{new AutoStepTicker};
  QSharedPointer<QCPAxisTickerLog> logTicker{new QCPAxisTickerLog};
};

// The state behind GraphWidget, and the functions that carry an entry over to its QCustomPlot
// object. Entries are changed first and applied afterwards, so an apply function can be repeated
// at any time.
class GraphWidgetPrivate {
 public:
  explicit GraphWidgetPrivate(GraphWidget* q);

  GraphWidget* q;
  QCustomPlot* plot;
  std::vector<PlotEntry> plots;
  std::vector<CursorEntry> cursors;
  AxisEntry axes[2];
  int nextPlotId = 1;
  int trackMode = GraphWidget::kTrackNormal;
  std::int32_t plotAreaColor = 0;
  std::int32_t frameColor = 16777215;
  // True while applyAxis sets the range, so that the rangeChanged handler does not write it back.
  // Without it, limits given as 10 and 0 would be overwritten by the sorted 0 and 10.
  bool applyingRange = false;
  // Number of the cursor being dragged, from 1; 0 when none is.
  int dragCursor = 0;

  // Plot n counted from 1, or null when there is none, which lets the setters ignore a wrong
  // number. The pointer goes into the vector and is lost once plots are added or removed.
  PlotEntry* plotAt(int n) {
    return n >= 1 && n <= static_cast<int>(plots.size()) ? &plots[static_cast<size_t>(n - 1)]
                                                         : nullptr;
  }
  const PlotEntry* plotAt(int n) const { return const_cast<GraphWidgetPrivate*>(this)->plotAt(n); }
  CursorEntry* cursorAt(int n) {
    return n >= 1 && n <= static_cast<int>(cursors.size()) ? &cursors[static_cast<size_t>(n - 1)]
                                                           : nullptr;
  }
  const CursorEntry* cursorAt(int n) const {
    return const_cast<GraphWidgetPrivate*>(this)->cursorAt(n);
  }
  AxisEntry* axisAt(int axis) {
    return axis == GraphWidget::kXAxis   ? &axes[0]
           : axis == GraphWidget::kYAxis ? &axes[1]
                                         : nullptr;
  }
  const AxisEntry* axisAt(int axis) const {
    return const_cast<GraphWidgetPrivate*>(this)->axisAt(axis);
  }
  QCPAxis* qcpAxis(int axis) const {
    // Takes anything but kXAxis for the Y axis; where other numbers must be refused, axisAt is
    // asked first.
    return axis == GraphWidget::kXAxis ? plot->xAxis : plot->yAxis;
  }

  // Queued redraws merge, so a series of setters costs one replot when control returns to the
  // event loop.
  void schedule() { plot->replot(QCustomPlot::rpQueuedReplot); }

  // The constructor registers the new plottable with the QCustomPlot, which then owns it; it goes
  // through removePlottable, not delete.
  QCPAbstractPlottable* makePlottable(bool curve) {
    QCPAbstractPlottable* p;
    if (curve) {
      p = new QCPCurve(plot->xAxis, plot->yAxis);
    } else {
      auto* g = new TraceGraph(plot->xAxis, plot->yAxis);
      g->setAdaptiveSampling(true);
      p = g;
    }
    // Clicks must not select a plot in QCustomPlot's own way. hitPlot therefore has to ask
    // selectTest without regard to selectability.
    p->setSelectable(QCP::stNone);
    return p;
  }

  void applyStyle(PlotEntry& e) {
    QPen pen(ToColor(e.lineColor));
    // A pen of width 0 means something else to Qt (a hairline at any scale), so the least width is
    // 1.
    pen.setWidth(e.lineWidth < 1 ? 1 : e.lineWidth);
    pen.setStyle(PenStyleFor(e.lineStyle));
    e.plottable->setPen(pen);
    const auto scatter = ScatterFor(e.pointStyle, ToColor(e.pointColor));
    if (auto* g = qobject_cast<QCPGraph*>(e.plottable)) {
      g->setLineStyle(e.lineStyle == 0 ? QCPGraph::lsNone : QCPGraph::lsLine);
      g->setScatterStyle(scatter);
    } else if (auto* c = qobject_cast<QCPCurve*>(e.plottable)) {
      c->setLineStyle(e.lineStyle == 0 ? QCPCurve::lsNone : QCPCurve::lsLine);
      c->setScatterStyle(scatter);
    }
    e.plottable->setVisible(e.visible);
  }

  // Hands the plot's data to its plottable: a trace graph for ascending X, a curve that keeps the
  // given order otherwise. Both take the data once here, never at a replot.
  void applyData(PlotEntry& e) {
    // Runs on new data, since the order of X may have changed with it.
    const bool curve = !IsAscending(e.x);
    if (curve != e.isCurve) {
      // Removing also deletes the old plottable, so the entry gets a new one at once. That one
      // starts with QCustomPlot's default look and on top of the others, hence applyStyle and
      // restoreOrder.
      plot->removePlottable(e.plottable);
      e.plottable = makePlottable(curve);
      e.isCurve = curve;
      applyStyle(e);
      restoreOrder();
    }
    if (!curve) {
      static_cast<TraceGraph*>(e.plottable)->setSamples(e.x, e.y);
      return;
    }
    const int n = static_cast<int>(e.x.size());
    QVector<double> order(n), keys(n), values(n);
    for (int i = 0; i < n; ++i) {
      // The running index is the curve parameter QCPCurve sorts by, so the points are joined in
      // the order given, whatever their X.
      order[i] = i;
      keys[i] = e.x[static_cast<size_t>(i)];
      values[i] = e.y[static_cast<size_t>(i)];
    }
    static_cast<QCPCurve*>(e.plottable)->setData(order, keys, values, true);
  }

  // Plots draw in their numbering order.
  void restoreOrder() {
    QCPLayer* main = plot->layer(QStringLiteral("main"));
    // setLayer appends the plottable at the end of the layer even when it is there already, so one
    // pass over the vector puts all of them in number order.
    for (auto& e : plots) e.plottable->setLayer(main);
  }

  void applyCursor(CursorEntry& c) {
    const QColor color = ToColor(c.color);
    const bool vertical = c.crosshair == 2 || c.crosshair == 8;
    const bool horizontal = c.crosshair == 6 || c.crosshair == 8;
    // A straight line item runs endlessly through two points, so the second coordinate only gives
    // the direction. The values 1 and 2 are positive and therefore exist on a logarithmic axis
    // too.
    c.vertical->point1->setCoords(c.x, 1);
    c.vertical->point2->setCoords(c.x, 2);
    c.horizontal->point1->setCoords(1, c.y);
    c.horizontal->point2->setCoords(2, c.y);
    c.marker->position->setCoords(c.x, c.y);
    c.vertical->setPen(QPen(color));
    c.horizontal->setPen(QPen(color));
    c.marker->setPen(QPen(color));
    c.vertical->setVisible(c.visible && vertical);
    c.horizontal->setVisible(c.visible && horizontal);
    c.marker->setVisible(c.visible && c.pointStyle != 0);
    c.marker->setStyle(c.pointStyle == 14 || c.pointStyle == 22 ? QCPItemTracer::tsCircle
                                                                : QCPItemTracer::tsSquare);
  }

  void applyAxis(int axis) {
    AxisEntry& a = *axisAt(axis);
    QCPAxis* ax = qcpAxis(axis);
    // Raised before the scale type is set, because a switch to logarithmic can change the range by
    // itself.
    applyingRange = true;
    ax->setScaleType(a.log ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    if (a.log) {
      // A logarithmic axis has its own ticks whatever autoTicks and step say.
      ax->setTicker(a.logTicker);
    } else if (!a.autoTicks && a.step > 0 && std::isfinite(a.step)) {
      a.fixedTicker->setTickStep(a.step);
      ax->setTicker(a.fixedTicker);
    } else {
      ax->setTicker(a.autoTicker);
    }
    const double lo = std::fmin(a.min, a.max), hi = std::fmax(a.min, a.max);
    // Limits of 10 and 0 show as 0 to 10. Equal or non-finite limits leave the shown range alone,
    // as QCustomPlot needs one of real size.
    if (std::isfinite(lo) && std::isfinite(hi) && hi > lo) ax->setRange(lo, hi);
    applyingRange = false;
  }

  void applyAxisLook(int axis) {
    AxisEntry& a = *axisAt(axis);
    QCPAxis* ax = qcpAxis(axis);
    const QColor color = ToColor(a.color);
    ax->setBasePen(QPen(color));
    ax->setTickPen(QPen(color));
    ax->setSubTickPen(QPen(color));
    ax->setLabelColor(color);
    ax->setTickLabelColor(color);
    ax->setLabel(a.caption);
    ax->grid()->setVisible(a.grid);
    ax->grid()->setPen(QPen(ToColor(a.gridColor), 0, Qt::DotLine));
    // Without a pen of its own the line at zero is drawn like the other grid lines.
    ax->grid()->setZeroLinePen(Qt::NoPen);
    ax->grid()->setSubGridVisible(false);
  }

  // Screen position of an axis value: pixels once the plot area is laid out, else a nominal
  // 1000-pixel area, so that the nearest point is found the same way before the first replot.
  double screen(int axis, double value) const {
    const QCPAxis* ax = qcpAxis(axis);
    const QRect area = plot->axisRect()->rect();
    if (area.width() > 1 && area.height() > 1) return ax->coordToPixel(value);
    const QCPRange r = ax->range();
    double f;
    if (ax->scaleType() == QCPAxis::stLogarithmic) {
      // The fraction of the way along the axis: on 1 to 100 the value 10 lies at ln 10 / ln 100 =
      // 0.5, nominal pixel 500.
      f = std::log(value / r.lower) / std::log(r.upper / r.lower);
    } else {
      f = (value - r.lower) / r.size();
    }
    // Pixels count downwards, so Y is turned round: 2.5 on an axis of 0 to 10 lies at 750.
    return axis == GraphWidget::kXAxis ? f * 1000 : (1 - f) * 1000;
  }

  // Plot number and sample (both from 1) of the data point of a visible plot nearest on screen
  // to the axis position (x, y); {0, 0} when no visible plot has data.
  std::pair<int, int> nearestPoint(double x, double y) const {
    const double sx = screen(GraphWidget::kXAxis, x), sy = screen(GraphWidget::kYAxis, y);
    int bestPlot = 0, bestPoint = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t p = 0; p < plots.size(); ++p) {
      const PlotEntry& e = plots[p];
      if (!e.visible) continue;
      for (std::size_t i = 0; i < e.x.size(); ++i) {
        const double px = screen(GraphWidget::kXAxis, e.x[i]);
        const double py = screen(GraphWidget::kYAxis, e.y[i]);
        // A sample with no position on the screen, such as a NaN, cannot be snapped to.
        if (!std::isfinite(px) || !std::isfinite(py)) continue;
        const double d = (px - sx) * (px - sx) + (py - sy) * (py - sy);
        // Strictly nearer, so of several samples at the same distance the first one of the lowest
        // plot number stays.
        if (d < best) {
          best = d;
          bestPlot = static_cast<int>(p) + 1;
          bestPoint = static_cast<int>(i) + 1;
        }
      }
    }
    return {bestPlot, bestPoint};
  }

  int hitCursor(const QPointF& pos) const {
    // From the last cursor to the first, because later ones are drawn on top and should be the
    // ones caught. Hidden and disabled cursors let the mouse through to what lies below.
    for (int n = static_cast<int>(cursors.size()); n >= 1; --n) {
      const CursorEntry& c = cursors[static_cast<size_t>(n - 1)];
      if (!c.visible || !c.enabled) continue;
      const double px = plot->xAxis->coordToPixel(c.x);
      const double py = plot->yAxis->coordToPixel(c.y);
      const bool vertical = c.crosshair == 2 || c.crosshair == 8;
      const bool horizontal = c.crosshair == 6 || c.crosshair == 8;
      if (vertical && std::fabs(pos.x() - px) <= kHitPixels) return n;
      if (horizontal && std::fabs(pos.y() - py) <= kHitPixels) return n;
      // The marker has some size of its own and gets two pixels more, a radius of 7 about its
      // centre.
      if (c.pointStyle != 0 && std::hypot(pos.x() - px, pos.y() - py) <= kHitPixels + 2) return n;
    }
    return 0;
  }

  std::pair<int, int> hitPlot(const QPointF& pos) const {
    // Backwards, so that the plot drawn on top answers first; restoreOrder keeps the drawing order
    // equal to the numbers.
    for (int n = static_cast<int>(plots.size()); n >= 1; --n) {
      const PlotEntry& e = plots[static_cast<size_t>(n - 1)];
      if (!e.visible || e.x.empty()) continue;
      QVariant details;
      // The false matters: the plottables are not selectable, and a test for selectable ones would
      // miss them all.
      const double d = e.plottable->selectTest(pos, false, &details);
      if (d < 0 || d > kHitPixels) continue;
      const auto selection = details.value<QCPDataSelection>();
      const int index = selection.isEmpty() ? 0 : selection.dataRange().begin();
      return {n, index + 1};
    }
    return {0, 0};
  }

  bool inPlotArea(const QPoint& pos) const { return plot->axisRect()->rect().contains(pos); }

  void mouseEvent(QMouseEvent* event, bool press);
};

// Draws each point of the plots that fill to their base value as a line down to that value,
// clipped to the plot area.
class BaseLineDrops : public QCPLayerable {
 public:
  BaseLineDrops(QCustomPlot* plot, GraphWidgetPrivate* d)
      : QCPLayerable(plot, QStringLiteral("drops")), d_(d) {}

 protected:
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
    applyAntialiasingHint(painter, false, QCP::aeOther);
  }
  QRect clipRect() const override { return d_->plot->axisRect()->rect(); }
  void draw(QCPPainter* painter) override {
    const QRect area = d_->plot->axisRect()->rect();
    // Ends far outside are pulled to one pixel beyond the area: with its top at 20, a point at
    // -5000 is drawn from 19. The line still leaves the area, but without huge coordinates.
    auto clampY = [&](double py) {
      return std::fmin(std::fmax(py, area.top() - 1.0), area.bottom() + 1.0);
    };
    for (const PlotEntry& e : d_->plots) {
      if (!e.visible || !e.fillToBase || e.x.empty()) continue;
      double basePixel = d_->plot->yAxis->coordToPixel(e.base);
      // A base value without a finite pixel counts as lying below the plot area.
      if (!std::isfinite(basePixel)) basePixel = area.bottom() + 1.0;
      basePixel = clampY(basePixel);
      painter->setPen(QPen(ToColor(e.fillColor)));
      for (std::size_t i = 0; i < e.x.size(); ++i) {
        const double px = d_->plot->xAxis->coordToPixel(e.x[i]);
        const double py = d_->plot->yAxis->coordToPixel(e.y[i]);
        if (!std::isfinite(px) || !std::isfinite(py) || px < area.left() || px > area.right()) {
          continue;
        }
        painter->drawLine(QPointF(px, clampY(py)), QPointF(px, basePixel));
      }
    }
  }

 private:
  GraphWidgetPrivate* d_;
};

GraphWidgetPrivate::GraphWidgetPrivate(GraphWidget* owner)
    : q(owner), plot(new QCustomPlot(owner)) {
  plot->setObjectName(QStringLiteral("plotArea"));
  // Without tracking, moves would arrive only while a button is held, and the move signals cover
  // free movement too.
  plot->setMouseTracking(true);
  // QCustomPlot's own dragging, zooming and selecting are off; mouseEvent and the zoom handler
  // below do that work.
  plot->setInteractions(QCP::Interactions());
  plot->setNotAntialiasedElements(QCP::aePlottables | QCP::aeItems | QCP::aeGrid);
  // From the back: plots on "main", the drop lines above them, the cursors on top. Both new layers
  // must exist before anything is put on them by name.
  plot->addLayer(QStringLiteral("drops"), plot->layer(QStringLiteral("main")),
                 QCustomPlot::limAbove);
  plot->addLayer(QStringLiteral("cursors"), plot->layer(QStringLiteral("drops")),
                 QCustomPlot::limAbove);
  // Joins the layer "drops" by itself and is destroyed with the plot, its parent.
  new BaseLineDrops(plot, this);
  plot->xAxis->setNumberFormat(QStringLiteral("g"));
  plot->yAxis->setNumberFormat(QStringLiteral("g"));
  for (int axis : {GraphWidget::kXAxis, GraphWidget::kYAxis}) {
    applyAxis(axis);
    applyAxisLook(axis);
    // Connected after the first applyAxis. It brings range changes made on the plot itself, such
    // as a zoom, back into the entry, so that axisMinimum and axisMaximum report what is shown.
    QObject::connect(qcpAxis(axis), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), q,
                     [this, axis](const QCPRange& r) {
                       if (applyingRange) return;
                       AxisEntry& a = *axisAt(axis);
                       a.min = r.lower;
                       a.max = r.upper;
                     });
  }
  // The rubber band's rectangle is zoomed here (the rectangle mode is custom): whoever hears
  // zoomed() finds the axes narrowed already.
  QObject::connect(plot->selectionRect(), &QCPSelectionRect::accepted, q,
                   [this](const QRect& rect, QMouseEvent*) {
                     if (trackMode != GraphWidget::kTrackZoom) return;
                     // Zooming sets both axis ranges, and through rangeChanged the entries follow
                     // before zoomed() goes out. A band starting outside an axis rectangle changes
                     // nothing, yet the signal is still sent.
                     if (QCPAxisRect* axes = plot->axisRectAt(rect.topLeft())) {
                       axes->zoom(QRectF(rect), {plot->xAxis, plot->yAxis});
                     }
                     plot->replot(QCustomPlot::rpQueuedReplot);
                     emit q->zoomed();
                   });
  QObject::connect(plot, &QCustomPlot::mousePress, q,
                   [this](QMouseEvent* e) { mouseEvent(e, true); });
  QObject::connect(plot, &QCustomPlot::mouseMove, q,
                   [this](QMouseEvent* e) { mouseEvent(e, false); });
  // Letting go of any button ends a drag.
  QObject::connect(plot, &QCustomPlot::mouseRelease, q, [this](QMouseEvent*) { dragCursor = 0; });
}

// Serves presses and moves alike. Each event leads to at most one signal, from the first of drag,
// cursor, plot and plot area that claims it.
void GraphWidgetPrivate::mouseEvent(QMouseEvent* event, bool press) {
  // In the other modes the mouse sends no cursor, plot or plot area signals.
  if (trackMode != GraphWidget::kTrackNormal) return;
  const QPointF pos = event->position();
  const double x = plot->xAxis->pixelToCoord(pos.x());
  const double y = plot->yAxis->pixelToCoord(pos.y());
  const int shift = ShiftCode(event->modifiers());
  const int button = press ? ButtonCode(event->button()) : ButtonCode(event->buttons());

  // Comes before the plot area test, so a cursor in hand goes on following the pointer outside the
  // area.
  if (!press && dragCursor > 0) {
    if (event->buttons() & Qt::LeftButton) {
      // The cursor may snap to a sample, while the signal carries the pointer's position; a
      // receiver that wants the cursor's place reads cursorX and cursorY.
      q->moveCursorTo(dragCursor, x, y);
      emit q->cursorMouseMove(button, shift, x, y, dragCursor - 1);
      return;
    }
    // The left button is up although no release was seen, so the drag is over and the event counts
    // as a plain move.
    dragCursor = 0;
  }
  if (!inPlotArea(pos.toPoint())) return;

  if (const int c = hitCursor(pos)) {
    if (press) {
      // Only the left button takes hold of the cursor; the others are just reported.
      if (button == 1) dragCursor = c;
      emit q->cursorMouseDown(button, shift, x, y, c - 1);
    } else {
      emit q->cursorMouseMove(button, shift, x, y, c - 1);
    }
    return;
  }
  const auto [plotNumber, point] = hitPlot(pos);
  if (plotNumber > 0) {
    if (press) {
      emit q->plotMouseDown(button, shift, x, y, plotNumber - 1, point - 1);
    } else {
      emit q->plotMouseMove(button, shift, x, y, plotNumber - 1, point - 1);
    }
    return;
  }
  if (press) {
    emit q->plotAreaMouseDown(button, shift, x, y);
  } else {
    emit q->plotAreaMouseMove(button, shift, x, y);
  }
}

// --- GraphWidget -------------------------------------------------------------------------------

GraphWidget::GraphWidget(QWidget* parent) : QWidget(parent), d_(new GraphWidgetPrivate(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(d_->plot);
  // Black plot area in a white frame until the window sets its own colours.
  setPlotAreaColor(0);
  setFrameColor(16777215);
  // A window kept above the main window leaves it in sight where it can.
  setProperty(core::kGraphProperty, true);
}

GraphWidget::~GraphWidget() = default;

void GraphWidget::setPlotAreaColor(std::int32_t color) {
  d_->plotAreaColor = color;
  d_->plot->axisRect()->setBackground(QBrush(ToColor(color)));
  d_->schedule();
}
std::int32_t GraphWidget::plotAreaColor() const {
  return d_->plotAreaColor;
}

void GraphWidget::setFrameColor(std::int32_t color) {
  d_->frameColor = color;
  d_->plot->setBackground(QBrush(ToColor(color)));
  d_->schedule();
}
std::int32_t GraphWidget::frameColor() const {
  return d_->frameColor;
}

void GraphWidget::setTrackMode(int mode) {
  d_->trackMode = mode;
  // A drag begun in the old mode must not go on in the new one, whose mouse moves no longer reach
  // it.
  d_->dragCursor = 0;
  // The rubber band exists only in zoom mode; as custom mode it just reports its rectangle, which
  // the handler in GraphWidgetPrivate zooms to.
  d_->plot->setSelectionRectMode(mode == kTrackZoom ? QCP::srmCustom : QCP::srmNone);
}
int GraphWidget::trackMode() const {
  return d_->trackMode;
}

// --- Plots ---

int GraphWidget::plotCount() const {
  return static_cast<int>(d_->plots.size());
}

// The ids are not started afresh, so plots added later get new names, and a cursor that was
// snapped to a removed plot reports 0.
void GraphWidget::removeAllPlots() {
  for (auto& e : d_->plots) d_->plot->removePlottable(e.plottable);
  d_->plots.clear();
  d_->schedule();
}

// A plot without data starts as a trace graph; applyData exchanges it if the X that arrives is not
// ascending. The result is the new plot's number, always the last.
int GraphWidget::addPlot() {
  PlotEntry e;
  e.id = d_->nextPlotId++;
  e.plottable = d_->makePlottable(false);
  d_->applyStyle(e);
  d_->plots.push_back(std::move(e));
  d_->schedule();
  return plotCount();
}

void GraphWidget::removePlot(int n) {
  PlotEntry* e = d_->plotAt(n);
  if (!e) return;
  // Deletes the plottable while the entry still points to it; the plots behind n then move down by
  // one number.
  d_->plot->removePlottable(e->plottable);
  d_->plots.erase(d_->plots.begin() + (n - 1));
  d_->schedule();
}

bool GraphWidget::hasPlot(int n) const {
  return d_->plotAt(n) != nullptr;
}

QString GraphWidget::plotName(int n) const {
  const PlotEntry* e = d_->plotAt(n);
  // Built from the id: once the first of three plots is removed, plot 1 is called "Plot-2".
  return e ? QStringLiteral("Plot-%1").arg(e->id) : QString();
}

// A setter and getter pair per style field. The setter ignores a number without a plot, the getter
// then returns def. applyStyle sets the whole look again, so fields need no order among
// themselves.
#define FLUXORA_PLOT_PROPERTY(Setter, Getter, Type, field, def) \
  void GraphWidget::Setter(int n, Type value) {                 \
    if (PlotEntry* e = d_->plotAt(n)) {                         \
      e->field = value;                                         \
      d_->applyStyle(*e);                                       \
      d_->schedule();                                           \
    }                                                           \
  }                                                             \
  Type GraphWidget::Getter(int n) const {                       \
    const PlotEntry* e = d_->plotAt(n);                         \
    return e ? e->field : def;                                  \
  }

FLUXORA_PLOT_PROPERTY(setPlotVisible, plotVisible, bool, visible, false)
FLUXORA_PLOT_PROPERTY(setPlotLineColor, plotLineColor, std::int32_t, lineColor, 0)
FLUXORA_PLOT_PROPERTY(setPlotLineStyle, plotLineStyle, int, lineStyle, 0)
FLUXORA_PLOT_PROPERTY(setPlotLineWidth, plotLineWidth, int, lineWidth, 0)
FLUXORA_PLOT_PROPERTY(setPlotPointStyle, plotPointStyle, int, pointStyle, 0)
FLUXORA_PLOT_PROPERTY(setPlotPointColor, plotPointColor, std::int32_t, pointColor, 0)
FLUXORA_PLOT_PROPERTY(setPlotBaseValue, plotBaseValue, double, base, 0.0)
FLUXORA_PLOT_PROPERTY(setPlotFillToBase, plotFillToBase, bool, fillToBase, false)
FLUXORA_PLOT_PROPERTY(setPlotFillColor, plotFillColor, std::int32_t, fillColor, 0)
#undef FLUXORA_PLOT_PROPERTY

void GraphWidget::clearPlot(int n) {
  plotXY(n, nullptr, nullptr, 0);
}

void GraphWidget::plotXY(int n, const double* x, const double* y, int count) {
  PlotEntry* e = d_->plotAt(n);
  if (!e) return;
  // Either array missing empties both. With a count of 0 the assigns below copy nothing, which is
  // how clearPlot works.
  if (count < 0 || !x || !y) count = 0;
  e->x.assign(x, x + count);
  e->y.assign(y, y + count);
  d_->applyData(*e);
  d_->schedule();
}

void GraphWidget::plotXY(int n, const std::vector<double>& X, const std::vector<double>& Y,
                         std::int32_t first, std::int32_t last) {
  // Element 0 is unused, so 6 elements hold the samples 1 to 5, and an empty vector gives -1.
  const std::int32_t upper =
      static_cast<std::int32_t>(std::min(X.size(), Y.size())) - 1;  // 1-based arrays
  if (first < 1) first = 1;
  if (last > upper) last = upper;
  // Nothing is left after trimming the bounds, so the plot is emptied instead of keeping its old
  // samples.
  if (last < first) {
    clearPlot(n);
    return;
  }
  // first = 2 and last = 4 pass the three elements from X[2] on.
  plotXY(n, X.data() + first, Y.data() + first, last - first + 1);
}

int GraphWidget::plotPointCount(int n) const {
  const PlotEntry* e = d_->plotAt(n);
  return e ? static_cast<int>(e->x.size()) : 0;
}

double GraphWidget::plotX(int n, int i) const {
  const PlotEntry* e = d_->plotAt(n);
  // NaN tells a missing plot or sample from a real value of 0.
  return e && i >= 1 && i <= static_cast<int>(e->x.size()) ? e->x[static_cast<size_t>(i - 1)]
                                                           : kNaN;
}

double GraphWidget::plotY(int n, int i) const {
  const PlotEntry* e = d_->plotAt(n);
  return e && i >= 1 && i <= static_cast<int>(e->y.size()) ? e->y[static_cast<size_t>(i - 1)]
                                                           : kNaN;
}

// --- Cursors ---

int GraphWidget::cursorCount() const {
  return static_cast<int>(d_->cursors.size());
}

void GraphWidget::removeAllCursors() {
  for (auto& c : d_->cursors) {
    // removeItem deletes the item as well, so the entries must go right after and must not be used
    // in between.
    d_->plot->removeItem(c.vertical);
    d_->plot->removeItem(c.horizontal);
    d_->plot->removeItem(c.marker);
  }
  d_->cursors.clear();
  d_->dragCursor = 0;
  d_->schedule();
}

int GraphWidget::addCursor() {
  CursorEntry c;
  c.vertical = new QCPItemStraightLine(d_->plot);
  c.horizontal = new QCPItemStraightLine(d_->plot);
  c.marker = new QCPItemTracer(d_->plot);
  c.marker->setSize(8);
  for (QCPAbstractItem* item :
       std::initializer_list<QCPAbstractItem*>{c.vertical, c.horizontal, c.marker}) {
    // Items would otherwise land on the plot's current layer, not above the drop lines.
    item->setLayer(QStringLiteral("cursors"));
    item->setSelectable(false);
  }
  // Works on the local entry; the copy stored next shares the same items, so nothing needs to be
  // repeated.
  d_->applyCursor(c);
  d_->cursors.push_back(c);
  d_->schedule();
  return cursorCount();
}

// As for the plots, with applyCursor. Setting the snap mode does not move a cursor; it takes
// effect at the next moveCursorTo.
#define FLUXORA_CURSOR_PROPERTY(Setter, Getter, Type, field, def) \
  void GraphWidget::Setter(int n, Type value) {                   \
    if (CursorEntry* c = d_->cursorAt(n)) {                       \
      c->field = value;                                           \
      d_->applyCursor(*c);                                        \
      d_->schedule();                                             \
    }                                                             \
  }                                                               \
  Type GraphWidget::Getter(int n) const {                         \
    const CursorEntry* c = d_->cursorAt(n);                       \
    return c ? c->field : def;                                    \
  }

FLUXORA_CURSOR_PROPERTY(setCursorCrosshairStyle, cursorCrosshairStyle, int, crosshair, 0)
FLUXORA_CURSOR_PROPERTY(setCursorPointStyle, cursorPointStyle, int, pointStyle, 0)
FLUXORA_CURSOR_PROPERTY(setCursorSnapMode, cursorSnapMode, int, snapMode, 0)
FLUXORA_CURSOR_PROPERTY(setCursorColor, cursorColor, std::int32_t, color, 0)
FLUXORA_CURSOR_PROPERTY(setCursorVisible, cursorVisible, bool, visible, false)
FLUXORA_CURSOR_PROPERTY(setCursorEnabled, cursorEnabled, bool, enabled, false)
#undef FLUXORA_CURSOR_PROPERTY

double GraphWidget::cursorX(int n) const {
  const CursorEntry* c = d_->cursorAt(n);
  return c ? c->x : 0;
}

double GraphWidget::cursorY(int n) const {
  const CursorEntry* c = d_->cursorAt(n);
  return c ? c->y : 0;
}

void GraphWidget::moveCursorTo(int n, double x, double y) {
  CursorEntry* c = d_->cursorAt(n);
  if (!c) return;
  // Floating until a sample is found, so a cursor that finds no visible data stays at the given
  // position.
  c->snappedPlotId = 0;
  c->snappedPoint = 0;
  c->x = x;
  c->y = y;
  if (c->snapMode == 1) {
    const auto [plotNumber, point] = d_->nearestPoint(x, y);
    if (plotNumber > 0) {
      const PlotEntry& e = d_->plots[static_cast<size_t>(plotNumber - 1)];
      c->x = e.x[static_cast<size_t>(point - 1)];
      c->y = e.y[static_cast<size_t>(point - 1)];
      // The id, not the number, so the link survives the removal of an earlier plot. New data does
      // not move the cursor; it stays until the next move.
      c->snappedPlotId = e.id;
      c->snappedPoint = point;
    }
  }
  d_->applyCursor(*c);
  d_->schedule();
}

// Looks up the present number of the plot with the stored id; 0 when the cursor floats or the plot
// is gone.
int GraphWidget::cursorSnappedPlot(int n) const {
  const CursorEntry* c = d_->cursorAt(n);
  if (!c || c->snappedPlotId == 0) return 0;
  for (std::size_t i = 0; i < d_->plots.size(); ++i) {
    if (d_->plots[i].id == c->snappedPlotId) return static_cast<int>(i) + 1;
  }
  return 0;
}

int GraphWidget::cursorSnappedPoint(int n) const {
  return cursorSnappedPlot(n) > 0 ? d_->cursorAt(n)->snappedPoint : 0;
}

// --- Axes ---

void GraphWidget::setAxisRange(int axis, double min, double max) {
  AxisEntry* a = d_->axisAt(axis);
  if (!a) return;
  // An empty or non-finite range cannot be shown: the axis keeps the limits it has.
  if (!std::isfinite(min) || !std::isfinite(max) || min == max) return;
  // Stored unsorted, so limits given the wrong way round are returned as given.
  a->min = min;
  a->max = max;
  d_->applyAxis(axis);
  d_->schedule();
}

void GraphWidget::setAxisMinimum(int axis, double min) {
  // On an axis of 0 to 10 a minimum of 10 is refused, as the range would be empty. A minimum of 20
  // is kept and shown as 10 to 20 until a maximum of 30 makes it 20 to 30.
  if (AxisEntry* a = d_->axisAt(axis)) setAxisRange(axis, min, a->max);
}

void GraphWidget::setAxisMaximum(int axis, double max) {
  if (AxisEntry* a = d_->axisAt(axis)) setAxisRange(axis, a->min, max);
}

double GraphWidget::axisMinimum(int axis) const {
  const AxisEntry* a = d_->axisAt(axis);
  return a ? a->min : 0;
}

double GraphWidget::axisMaximum(int axis) const {
  const AxisEntry* a = d_->axisAt(axis);
  return a ? a->max : 0;
}

// The last argument picks the function that carries the field over: applyAxis for scale and ticks,
// applyAxisLook for colours and grid.
#define FLUXORA_AXIS_PROPERTY(Setter, Getter, Type, field, def, apply) \
  void GraphWidget::Setter(int axis, Type value) {                     \
    if (AxisEntry* a = d_->axisAt(axis)) {                             \
      a->field = value;                                                \
      d_->apply(axis);                                                 \
      d_->schedule();                                                  \
    }                                                                  \
  }                                                                    \
  Type GraphWidget::Getter(int axis) const {                           \
    const AxisEntry* a = d_->axisAt(axis);                             \
    return a ? a->field : def;                                         \
  }

FLUXORA_AXIS_PROPERTY(setAxisLog, axisLog, bool, log, false, applyAxis)
FLUXORA_AXIS_PROPERTY(setAxisAutoTickDivision, axisAutoTickDivision, bool, autoTicks, false,
                      applyAxis)
FLUXORA_AXIS_PROPERTY(setAxisMajorTickInterval, axisMajorTickInterval, double, step, 0.0, applyAxis)
FLUXORA_AXIS_PROPERTY(setAxisMajorGrid, axisMajorGrid, bool, grid, false, applyAxisLook)
FLUXORA_AXIS_PROPERTY(setAxisGridColor, axisGridColor, std::int32_t, gridColor, 0, applyAxisLook)
FLUXORA_AXIS_PROPERTY(setAxisColor, axisColor, std::int32_t, color, 0, applyAxisLook)
#undef FLUXORA_AXIS_PROPERTY

QStringList GraphWidget::axisTickLabels(int axis) const {
  if (!d_->axisAt(axis)) return {};
  // The labels made at the last replot; after a change they are up to date only once the graph is
  // drawn again, for instance by replotNow.
  return d_->qcpAxis(axis)->tickVectorLabels().toList();
}

void GraphWidget::setAxisCaption(int axis, const QString& caption) {
  if (AxisEntry* a = d_->axisAt(axis)) {
    a->caption = caption;
    d_->applyAxisLook(axis);
    d_->schedule();
  }
}

QString GraphWidget::axisCaption(int axis) const {
  const AxisEntry* a = d_->axisAt(axis);
  return a ? a->caption : QString();
}

void GraphWidget::setAxisLabelFormat(int axis, const QString& format) {
  if (AxisEntry* a = d_->axisAt(axis)) {
    a->format = format;
    // The axis shares these tickers, so the next replot uses the format without applyAxis. The
    // logarithmic ticker takes no format.
    a->fixedTicker->setFormat(format);
    a->autoTicker->setFormat(format);
    d_->schedule();
  }
}

QString GraphWidget::axisLabelFormat(int axis) const {
  const AxisEntry* a = d_->axisAt(axis);
  return a ? a->format : QString();
}

namespace {

// Puts the follower's plot area into the margin group while the follower is shown, and takes
// it out while it is hidden (a hidden graph's labels must not push the other's axis).
class SharedXMargins : public QObject {
 public:
  // Belongs to the follower's widget and goes with it, while the margin group belongs to the
  // leader. Either plot may therefore disappear first.
  SharedXMargins(QCustomPlot* leader, QCustomPlot* follower, QWidget* followerWidget)
      : QObject(followerWidget),
        leader_(leader),
        follower_(follower),
        group_(new QCPMarginGroup(leader)) {
    leader_->axisRect()->setMarginGroup(kSides, group_);
    followerWidget->installEventFilter(this);
    // A follower that is hidden now joins later, when the event filter sees it shown.
    if (!followerWidget->isHidden()) join(true);
    // Each plot takes the group's margin when it lays itself out: the other follows once the
    // common margin has moved away from its own.
    follow(leader_, follower_);
    follow(follower_, leader_);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) join(true);
    if (event->type() == QEvent::Hide) join(false);
    // Only watches: the event still reaches the follower.
    return QObject::eventFilter(watched, event);
  }

 private:
  static constexpr QCP::MarginSides kSides = QCP::msLeft | QCP::msRight;

  void join(bool on) {
    // The pointers turn null when a plot, or the group with its leader, is destroyed.
    if (!leader_ || !follower_ || !group_) return;
    // Without a group the follower goes back to margins of its own; both plots are redrawn because
    // margins are worked out during layout.
    follower_->axisRect()->setMarginGroup(kSides, on ? group_.data() : nullptr);
    leader_->replot(QCustomPlot::rpQueuedReplot);
    follower_->replot(QCustomPlot::rpQueuedReplot);
  }
  void follow(QCustomPlot* from, QCustomPlot* to) {
    connect(from, &QCustomPlot::afterReplot, this, [this, from, to] {
      if (!leader_ || !follower_ || !group_) return;
      // While the follower is out of the group the margins may differ, and neither plot has to
      // follow.
      if (follower_->axisRect()->marginGroup(QCP::msLeft) != group_) return;
      const QMargins a = from->axisRect()->margins(), b = to->axisRect()->margins();
      // Redraws only on a difference; otherwise the two plots would set each other off for ever.
      // If one has moved to a left margin of 55 and the other is still at 40, the other is
      // redrawn, reaches 55, and both rest.
      if (a.left() != b.left() || a.right() != b.right()) to->replot(QCustomPlot::rpQueuedReplot);
    });
  }

  QPointer<QCustomPlot> leader_;
  QPointer<QCustomPlot> follower_;
  QPointer<QCPMarginGroup> group_;
};

}  // namespace

void GraphWidget::shareXGeometry(GraphWidget& other) {
  // Not kept here: the object's parent is the other graph, which deletes it.
  new SharedXMargins(d_->plot, other.d_->plot, &other);
}

double GraphWidget::axisToPixel(int axis, double value) const {
  return d_->qcpAxis(axis)->coordToPixel(value);
}

double GraphWidget::pixelToAxis(int axis, double pixel) const {
  return d_->qcpAxis(axis)->pixelToCoord(pixel);
}

std::optional<int> GraphWidget::drawnTop(int left, int right) const {
  // The plot area as the last layout left it; a resize lays it out anew only at the next replot.
  d_->plot->replot(QCustomPlot::rpImmediateRefresh);
  // Works with the samples alone, not the segments between them. left, right and the result are
  // screen coordinates, the rest is in the plot's own pixels.
  const QRect area = d_->plot->axisRect()->rect();
  const QPoint origin = d_->plot->mapToGlobal(QPoint(0, 0));
  // Narrows the wanted columns to the plot area; if the two do not meet, from exceeds to and no
  // sample qualifies.
  const double from = std::max<double>(left - origin.x(), area.left());
  const double to = std::min<double>(right - origin.x(), area.right());
  std::optional<double> top;
  for (const PlotEntry& e : d_->plots) {
    if (!e.visible) continue;
    for (std::size_t i = 0; i < std::min(e.x.size(), e.y.size()); ++i) {
      const double px = d_->plot->xAxis->coordToPixel(e.x[i]);
      const double py = d_->plot->yAxis->coordToPixel(e.y[i]);
      if (!std::isfinite(px) || !std::isfinite(py) || px < from || px > to) continue;
      // A sample above the area counts as lying at its top edge: with the top at 20, a pixel of
      // -300 becomes 20.
      const double shown = std::clamp<double>(py, area.top(), area.bottom());
      // Pixels count downwards, so the smallest is the highest point.
      if (!top || shown < *top) top = shown;
    }
  }
  if (!top) return std::nullopt;
  // With the plot's origin at 100 on the screen and a top of 35.4 the result is 135.
  return origin.y() + static_cast<int>(std::lround(*top));
}

// --- Drawing ---

void GraphWidget::replotNow() {
  // Draws at once instead of queueing, for callers that read pixels or tick labels straight
  // afterwards.
  d_->plot->replot(QCustomPlot::rpImmediateRefresh);
}

QPixmap GraphWidget::toPixmap(int width, int height) {
  return d_->plot->toPixmap(width, height);
}

QCustomPlot* GraphWidget::customPlot() const {
  return d_->plot;
}

}  // namespace graph
