#include "graph/ui/graph3d.h"

#include <qcustomplot.h>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QStackedLayout>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QSurfaceDataProxy>
#include <QtDataVisualization/QValue3DAxis>
#include <QtDataVisualization/QValue3DAxisFormatter>
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "core/ui/clear_placement.h"

namespace graph {

namespace {

// Most points per axis handed to the surface (software rendering stays responsive) and most
// cells per axis of the colour map.
constexpr std::size_t kSurfacePointsPerAxis = 400;
constexpr int kColorMapCellsPerAxis = 2000;
constexpr int kDefaultSegments = 5;
constexpr int kMostSegments = 100;
// Surface look: label font size (points; the labels are drawn as textures scaled with the
// scene), how far labels turn towards the camera (degrees) and the camera's zoom (percent).
constexpr double kSurfaceLabelPoints = 38;
constexpr float kLabelAutoRotation = 30;
constexpr float kCameraZoom = 72;

struct AxisState {
  double min = 0;
  double max = 1;
  QString caption;
  bool autoTicks = true;
  double interval = 0;
};

// Indexes 0..n-1 thinned to at most `most`, the first and last always kept.
std::vector<std::size_t> ThinnedIndexes(std::size_t n, std::size_t most) {
  std::vector<std::size_t> out;
  if (n == 0) return out;
  if (n <= most) {
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = i;
    return out;
  }
  for (std::size_t j = 0; j < most; ++j) out.push_back(j * (n - 1) / (most - 1));
  return out;
}

// Index of the axis value nearest x in an ascending axis.
std::size_t NearestIndex(const std::vector<double>& axis, double x) {
  const auto it = std::lower_bound(axis.begin(), axis.end(), x);
  if (it == axis.begin()) return 0;
  if (it == axis.end()) return axis.size() - 1;
  const auto i = static_cast<std::size_t>(it - axis.begin());
  return (x - axis[i - 1] <= axis[i] - x) ? i - 1 : i;
}

bool EvenlySpaced(const std::vector<double>& axis) {
  if (axis.size() < 3) return true;
  const double step = (axis.back() - axis.front()) / static_cast<double>(axis.size() - 1);
  for (std::size_t i = 1; i < axis.size(); ++i) {
    if (std::fabs(axis[i] - axis[i - 1] - step) > 1e-3 * std::fabs(step)) return false;
  }
  return true;
}

int CellCount(const std::vector<double>& axis) {
  const auto n = static_cast<int>(std::min<std::size_t>(axis.size(), kColorMapCellsPerAxis));
  if (EvenlySpaced(axis)) return n;
  return std::min(kColorMapCellsPerAxis, 4 * n);
}

// Display limits: an empty or reversed pair opens upwards so that the display can take it.
void DisplayRange(const AxisState& a, double& lo, double& hi) {
  lo = a.min;
  hi = a.max;
  if (!std::isfinite(lo)) lo = 0;
  if (!std::isfinite(hi) || !(hi > lo)) hi = lo + (lo == 0 ? 1 : std::fabs(lo) * 1e-6 + 1e-300);
  if (!(hi > lo)) hi = lo + 1;
}

QLinearGradient SurfaceGradient() {
  QLinearGradient g;
  g.setColorAt(0.0, QColor(0, 0, 143));
  g.setColorAt(0.2, QColor(0, 0, 255));
  g.setColorAt(0.4, QColor(0, 255, 255));
  g.setColorAt(0.6, QColor(255, 255, 0));
  g.setColorAt(0.8, QColor(255, 0, 0));
  g.setColorAt(1.0, QColor(128, 0, 0));
  return g;
}

// Grid lines and labels of a surface axis on whole multiples of its tick step, as the 2-D axes
// have them; without a step the axis is divided evenly. An even division of 0..0.118 in six
// would label it 0, 0.01967, 0.03933 ...
class StepAxisFormatter : public QValue3DAxisFormatter {
 public:
  void setStep(double step) {
    step_ = step;
    markDirty(true);
  }

 protected:
  QValue3DAxisFormatter* createNewInstance() const override { return new StepAxisFormatter; }
  void populateCopy(QValue3DAxisFormatter& copy) const override {
    QValue3DAxisFormatter::populateCopy(copy);
    static_cast<StepAxisFormatter&>(copy).step_ = step_;
  }
  void recalculate() override {
    const double lo = axis()->min();
    const double hi = axis()->max();
    const double span = hi - lo;
    if (!(step_ > 0) || !(span > 0) || span / step_ > kMostSegments) {
      QValue3DAxisFormatter::recalculate();
      return;
    }
    gridPositions().clear();
    subGridPositions().clear();
    labelPositions().clear();
    labelStrings().clear();
    const QString format = axis()->labelFormat();
    const double tolerance = 1e-7 * step_;
    for (double k = std::ceil((lo - tolerance) / step_);; k += 1) {
      double v = k * step_;
      if (v > hi + tolerance) break;
      if (std::fabs(v) < tolerance) v = 0;  // no "-0" nor "1e-17"
      const auto at = static_cast<float>(std::clamp((v - lo) / span, 0.0, 1.0));
      gridPositions().append(at);
      labelPositions().append(at);
      labelStrings().append(stringForValue(v, format));
    }
  }

 private:
  double step_ = 0;
};

}  // namespace

struct Graph3D::Private {
  Graph3D* q = nullptr;
  QStackedLayout* stack = nullptr;
  QCustomPlot* plot = nullptr;
  QCPColorMap* colorMap = nullptr;
  QCPColorScale* colorScale = nullptr;
  Q3DSurface* surface = nullptr;
  QWidget* container = nullptr;
  QSurface3DSeries* series = nullptr;
  View view = View::Surface;
  std::array<AxisState, 4> axes{};  // 1..3
  // The axes of the data set shown; the matrix itself stays with the caller. What the graph
  // keeps of it: the colour map's cells, the thinned grid for the surface and the value range.
  std::vector<double> times, wavelengths;
  std::vector<std::size_t> gridTimes, gridWavelengths;  // indexes of the thinned grid
  std::vector<float> gridValues;                        // gridWavelengths x gridTimes
  bool anyFinite = false;
  double lowest = 0, highest = 0;
  // The surface holds the grid (else an empty array).
  bool surfaceHoldsGrid = false;
  double hAngle = -30, vAngle = 25;
  bool filled = true;

  bool surfaceShown() const { return container && stack->currentWidget() == container; }

  void createColorMap() {
    plot = new QCustomPlot(q);
    plot->setObjectName(QStringLiteral("ColorMap3D"));
    // Tick labels take the plot's locale: "." as the decimal mark, as every shown number.
    plot->setLocale(QLocale::c());
    plot->axisRect()->setupFullAxesBox(true);
    colorMap = new QCPColorMap(plot->xAxis, plot->yAxis);
    colorScale = new QCPColorScale(plot);
    plot->plotLayout()->addElement(0, 1, colorScale);
    colorScale->setType(QCPAxis::atRight);
    colorMap->setColorScale(colorScale);
    QCPColorGradient gradient(QCPColorGradient::gpJet);
    gradient.setNanHandling(QCPColorGradient::nhTransparent);  // missing values left blank
    colorMap->setGradient(gradient);
    colorMap->setInterpolate(false);
    auto* margins = new QCPMarginGroup(plot);
    plot->axisRect()->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
    colorScale->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
    stack->addWidget(plot);
    QObject::connect(plot, &QCustomPlot::mousePress, q, [this](QMouseEvent* e) {
      double t = 0, w = 0, v = 0;
      if (mapPoint(e->pos(), t, w, v)) emit q->mouseDown(int(e->button()), t, w, v);
    });
    QObject::connect(plot, &QCustomPlot::mouseMove, q, [this](QMouseEvent* e) {
      double t = 0, w = 0, v = 0;
      if (mapPoint(e->pos(), t, w, v)) emit q->mouseMove(t, w, v);
    });
  }

  // Data coordinates of a colour-map pixel; false outside the data.
  bool mapPoint(const QPoint& pos, double& t, double& w, double& v) const {
    if (times.empty()) return false;
    t = plot->xAxis->pixelToCoord(pos.x());
    w = plot->yAxis->pixelToCoord(pos.y());
    v = colorMap->data()->data(t, w);
    return std::isfinite(t) && std::isfinite(w);
  }

  void createSurface() {
    if (surface || !Graph3D::surfaceAvailable()) return;
    surface = new Q3DSurface();
    surface->activeTheme()->setType(Q3DTheme::ThemeQt);
    surface->setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
    surface->setHorizontalAspectRatio(1.0);
    series = new QSurface3DSeries(new QSurfaceDataProxy);
    series->setDrawMode(QSurface3DSeries::DrawSurface);
    series->setFlatShadingEnabled(false);
    series->setBaseGradient(SurfaceGradient());
    series->setColorStyle(Q3DTheme::ColorStyleRangeGradient);
    surface->addSeries(series);
    series->setDrawMode(filled ? QSurface3DSeries::DrawSurface : QSurface3DSeries::DrawWireframe);
    QObject::connect(series, &QSurface3DSeries::selectedPointChanged, q, [this](const QPoint& p) {
      const QSurfaceDataArray* a = series->dataProxy()->array();
      if (!a || p.x() < 0 || p.x() >= a->size()) return;
      const QSurfaceDataRow* row = a->at(p.x());
      if (!row || p.y() < 0 || p.y() >= row->size()) return;
      const QVector3D at = row->at(p.y()).position();
      emit q->mouseDown(int(Qt::LeftButton), at.x(), at.z(), at.y());
    });
    // Labels large enough to read: the theme's size is for a graph much smaller than a
    // window's, and the labels turn to face the viewer.
    QFont font = surface->activeTheme()->font();
    font.setPointSizeF(kSurfaceLabelPoints);
    surface->activeTheme()->setFont(font);
    for (QValue3DAxis* axis : {surface->axisX(), surface->axisY(), surface->axisZ()}) {
      axis->setFormatter(new StepAxisFormatter);
      axis->setLabelFormat(QStringLiteral("%.4g"));
      axis->setAutoAdjustRange(false);
      axis->setLabelAutoRotation(kLabelAutoRotation);
      axis->setTitleFixed(false);
    }
    container = QWidget::createWindowContainer(surface, q);
    container->setObjectName(QStringLiteral("Surface3D"));
    container->setMinimumSize(10, 10);
    stack->addWidget(container);
    fillSurface();
    for (int a = 1; a <= 3; ++a) applyAxis(a);
    applyCamera();
  }

  QValue3DAxis* surfaceAxis(int axis) const {
    if (!surface) return nullptr;
    switch (axis) {
      case kTimeAxis:
        return surface->axisX();
      case kWavelengthAxis:
        return surface->axisZ();
      default:
        return surface->axisY();
    }
  }

  // The thinned grid of the surface and the range of the finite values, taken once per set.
  void takeGrid(std::span<const double> values) {
    gridTimes = ThinnedIndexes(times.size(), kSurfacePointsPerAxis);
    gridWavelengths = ThinnedIndexes(wavelengths.size(), kSurfacePointsPerAxis);
    gridValues.clear();
    gridValues.reserve(gridTimes.size() * gridWavelengths.size());
    for (const std::size_t w : gridWavelengths) {
      for (const std::size_t t : gridTimes) {
        const double v = values[w * times.size() + t];
        gridValues.push_back(static_cast<float>(std::isfinite(v) ? v : 0.0));
      }
    }
    anyFinite = false;
    for (const double v : values) {
      if (!std::isfinite(v)) continue;
      if (!anyFinite) {
        lowest = highest = v;
        anyFinite = true;
      } else {
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
      }
    }
  }

  void dropGrid() {
    times.clear();
    wavelengths.clear();
    gridTimes.clear();
    gridWavelengths.clear();
    gridValues.clear();
    anyFinite = false;
  }

  // At least two points of the grid within the axis' range, compared as the surface compares
  // them (32-bit floats).
  bool twoWithin(const std::vector<double>& axis, const std::vector<std::size_t>& grid,
                 int which) const {
    double lo = 0, hi = 1;
    DisplayRange(axes[static_cast<std::size_t>(which)], lo, hi);
    const auto flo = static_cast<float>(lo), fhi = static_cast<float>(hi);
    int within = 0;
    for (const std::size_t i : grid) {
      const auto v = static_cast<float>(axis[i]);
      if (v >= flo && v <= fhi && ++within == 2) return true;
    }
    return false;
  }

  // The surface draws a grid only where at least 2 x 2 of its points lie within the time and
  // wavelength axes. Handed one it cannot draw, it keeps a stale state that a later change of
  // data or series reads out of bounds; so it gets an empty array instead, and the grid again
  // once the axes take it in.
  bool gridDrawable() const {
    return gridTimes.size() >= 2 && gridWavelengths.size() >= 2 &&
           twoWithin(times, gridTimes, kTimeAxis) &&
           twoWithin(wavelengths, gridWavelengths, kWavelengthAxis);
  }

  // The proxy's array replaced by a new one, on this (the GUI) thread.
  void fillSurface() {
    if (!series) return;
    auto* data = new QSurfaceDataArray;
    surfaceHoldsGrid = gridDrawable();
    if (surfaceHoldsGrid) {
      const std::size_t nt = gridTimes.size();
      data->reserve(static_cast<qsizetype>(gridWavelengths.size()));
      for (std::size_t k = 0; k < gridWavelengths.size(); ++k) {
        auto* row = new QSurfaceDataRow(static_cast<qsizetype>(nt));
        const auto wl = static_cast<float>(wavelengths[gridWavelengths[k]]);
        for (std::size_t j = 0; j < nt; ++j) {
          (*row)[static_cast<qsizetype>(j)].setPosition(
              QVector3D(static_cast<float>(times[gridTimes[j]]), gridValues[k * nt + j], wl));
        }
        data->append(row);
      }
    }
    series->dataProxy()->resetArray(data);
  }

  void fillColorMap(std::span<const double> values) {
    QCPColorMapData* data = colorMap->data();
    if (times.empty()) {
      data->clear();
      plot->replot(QCustomPlot::rpQueuedReplot);
      return;
    }
    const int nx = CellCount(times);
    const int ny = CellCount(wavelengths);
    data->setSize(nx, ny);
    data->setRange(QCPRange(times.front(), times.back()),
                   QCPRange(wavelengths.front(), wavelengths.back()));
    std::vector<std::size_t> ti(static_cast<std::size_t>(nx)), wi(static_cast<std::size_t>(ny));
    for (int x = 0; x < nx; ++x) {
      double key = 0, value = 0;
      data->cellToCoord(x, 0, &key, &value);
      ti[static_cast<std::size_t>(x)] = NearestIndex(times, key);
    }
    for (int y = 0; y < ny; ++y) {
      double key = 0, value = 0;
      data->cellToCoord(0, y, &key, &value);
      wi[static_cast<std::size_t>(y)] = NearestIndex(wavelengths, value);
    }
    for (int x = 0; x < nx; ++x) {
      for (int y = 0; y < ny; ++y) {
        const double v = values[wi[static_cast<std::size_t>(y)] * times.size() +
                                ti[static_cast<std::size_t>(x)]];
        data->setCell(x, y, std::isfinite(v) ? v : std::nan(""));
      }
    }
    plot->replot(QCustomPlot::rpQueuedReplot);
  }

  void applyAxis(int axis) {
    const AxisState& a = axes[static_cast<std::size_t>(axis)];
    double lo = 0, hi = 1;
    DisplayRange(a, lo, hi);
    const bool fixed = !a.autoTicks && a.interval > 0 && std::isfinite(a.interval);

    // Colour map.
    QCPAxis* mapAxis = axis == kTimeAxis         ? plot->xAxis
                       : axis == kWavelengthAxis ? plot->yAxis
                                                 : colorScale->axis();
    if (axis == kValueAxis) {
      colorMap->setDataRange(QCPRange(lo, hi));
    } else {
      mapAxis->setRange(lo, hi);
    }
    mapAxis->setLabel(a.caption);
    if (fixed) {
      auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
      ticker->setTickStep(a.interval);
      ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
      ticker->setTickCount(12);
      mapAxis->setTicker(ticker);
    } else {
      mapAxis->setTicker(QSharedPointer<QCPAxisTicker>::create());
    }
    plot->replot(QCustomPlot::rpQueuedReplot);

    // Surface.
    if (QValue3DAxis* s = surfaceAxis(axis)) {
      s->setRange(static_cast<float>(lo), static_cast<float>(hi));
      s->setTitle(a.caption);
      s->setTitleVisible(!a.caption.isEmpty());
      int segments = kDefaultSegments;
      if (fixed) {
        segments = static_cast<int>(
            std::clamp(std::lround((hi - lo) / a.interval), 1L, static_cast<long>(kMostSegments)));
      }
      s->setSegmentCount(segments);
      s->setSubSegmentCount(1);
      if (auto* f = dynamic_cast<StepAxisFormatter*>(s->formatter()))
        f->setStep(fixed ? a.interval : 0);
      if (axis != kValueAxis && gridDrawable() != surfaceHoldsGrid) fillSurface();
    }
  }

  void applyCamera() {
    if (!surface) return;
    // Somewhat back from the default, so that the front corner and the labels along the two
    // front axes stay inside a wide, low window.
    surface->scene()->activeCamera()->setCameraPosition(static_cast<float>(hAngle),
                                                        static_cast<float>(vAngle), kCameraZoom);
  }

  void showView() {
    // OpenGL and the surface's render threads cost about 100 MB: the surface is made only when
    // a data set is about to be seen in it, never for a window that shows traces alone.
    if (view == View::Surface && !times.empty() && q->isVisible()) createSurface();
    stack->setCurrentWidget(view == View::Surface && container ? container
                                                               : static_cast<QWidget*>(plot));
  }
};

Graph3D::Graph3D(QWidget* parent) : QWidget(parent), d_(std::make_unique<Private>()) {
  d_->q = this;
  d_->stack = new QStackedLayout(this);
  d_->stack->setContentsMargins(0, 0, 0, 0);
  d_->createColorMap();
  for (int a = 1; a <= 3; ++a) d_->applyAxis(a);
  // The surface is made when a data set is first shown: most windows never need it.
  d_->stack->setCurrentWidget(d_->plot);
  // What a window kept above the main window's area leaves in sight where it can, as a 2-D graph.
  setProperty(core::kGraphProperty, true);
}

Graph3D::~Graph3D() = default;

void Graph3D::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  d_->showView();
}

bool Graph3D::surfaceCreated() const {
  return d_->surface != nullptr;
}

bool Graph3D::surfaceAvailable() {
  static int known = -1;
  if (known >= 0) return known == 1;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
    known = 0;
    return false;
  }
  QOpenGLContext context;
  QOffscreenSurface probe;
  bool ok = context.create();
  if (ok) {
    probe.setFormat(context.format());
    probe.create();
    ok = probe.isValid() && context.makeCurrent(&probe);
  }
  if (ok) {
    const GLubyte* version = context.functions()->glGetString(GL_VERSION);
    ok = version != nullptr && context.format().majorVersion() >= 2;
    context.doneCurrent();
  }
  known = ok ? 1 : 0;
  return ok;
}

void Graph3D::setFilledStyle(bool filled) {
  d_->filled = filled;
  if (d_->series)
    d_->series->setDrawMode(filled ? QSurface3DSeries::DrawSurface
                                   : QSurface3DSeries::DrawWireframe);
}

bool Graph3D::filledStyle() const {
  return d_->filled;
}

QPoint Graph3D::colorMapPosition(double time, double wavelength) const {
  return QPoint(static_cast<int>(std::lround(d_->plot->xAxis->coordToPixel(time))),
                static_cast<int>(std::lround(d_->plot->yAxis->coordToPixel(wavelength))));
}

QRect Graph3D::colorMapTimeAxisArea() const {
  d_->plot->replot(QCustomPlot::rpImmediateRefresh);  // margins follow the labels on a replot
  const QCPAxisRect* rect = d_->plot->axisRect();
  return QRect(rect->left(), rect->bottom(), rect->width(), rect->margins().bottom());
}

void Graph3D::setView(View view) {
  d_->view = view;
  d_->showView();
}

Graph3D::View Graph3D::view() const {
  return d_->view;
}

bool Graph3D::showsSurface() const {
  return d_->surfaceShown();
}

bool Graph3D::setData(const std::vector<double>& times, const std::vector<double>& wavelengths,
                      std::span<const double> values) {
  if (times.empty() || wavelengths.empty() || values.size() != times.size() * wavelengths.size()) {
    clearData();
    return false;
  }
  d_->times = times;
  d_->wavelengths = wavelengths;
  d_->takeGrid(values);
  d_->fillColorMap(values);
  d_->fillSurface();
  d_->showView();
  return true;
}

void Graph3D::clearData() {
  d_->dropGrid();
  d_->fillColorMap({});
  d_->fillSurface();
}

bool Graph3D::hasData() const {
  return !d_->times.empty();
}

namespace {
bool IsAxis(int axis) {
  return axis >= Graph3D::kTimeAxis && axis <= Graph3D::kValueAxis;
}
}  // namespace

void Graph3D::setAxisMinimum(int axis, double min) {
  if (!IsAxis(axis)) return;
  d_->axes[static_cast<std::size_t>(axis)].min = min;
  d_->applyAxis(axis);
}

void Graph3D::setAxisMaximum(int axis, double max) {
  if (!IsAxis(axis)) return;
  d_->axes[static_cast<std::size_t>(axis)].max = max;
  d_->applyAxis(axis);
}

double Graph3D::axisMinimum(int axis) const {
  return IsAxis(axis) ? d_->axes[static_cast<std::size_t>(axis)].min : 0;
}

double Graph3D::axisMaximum(int axis) const {
  return IsAxis(axis) ? d_->axes[static_cast<std::size_t>(axis)].max : 0;
}

void Graph3D::setAxisCaption(int axis, const QString& caption) {
  if (!IsAxis(axis)) return;
  d_->axes[static_cast<std::size_t>(axis)].caption = caption;
  d_->applyAxis(axis);
}

QString Graph3D::axisCaption(int axis) const {
  return IsAxis(axis) ? d_->axes[static_cast<std::size_t>(axis)].caption : QString();
}

void Graph3D::setAxisAutoTickDivision(int axis, bool on) {
  if (!IsAxis(axis)) return;
  d_->axes[static_cast<std::size_t>(axis)].autoTicks = on;
  d_->applyAxis(axis);
}

bool Graph3D::axisAutoTickDivision(int axis) const {
  return IsAxis(axis) && d_->axes[static_cast<std::size_t>(axis)].autoTicks;
}

void Graph3D::setAxisMajorTickInterval(int axis, double step) {
  if (!IsAxis(axis)) return;
  d_->axes[static_cast<std::size_t>(axis)].interval = step;
  d_->applyAxis(axis);
}

double Graph3D::axisMajorTickInterval(int axis) const {
  return IsAxis(axis) ? d_->axes[static_cast<std::size_t>(axis)].interval : 0;
}

void Graph3D::autoScaleAxis(int axis) {
  if (!IsAxis(axis) || !hasData()) return;
  double lo = 0, hi = 0;
  if (axis == kTimeAxis) {
    lo = d_->times.front();
    hi = d_->times.back();
  } else if (axis == kWavelengthAxis) {
    lo = d_->wavelengths.front();
    hi = d_->wavelengths.back();
  } else {
    if (!d_->anyFinite) return;
    lo = d_->lowest;
    hi = d_->highest;
  }
  AxisState& a = d_->axes[static_cast<std::size_t>(axis)];
  a.min = lo;
  a.max = hi;
  d_->applyAxis(axis);
}

void Graph3D::resetView() {
  if (d_->surface) d_->surface->scene()->activeCamera()->setZoomLevel(100.0f);
  setViewAngles(50, 50);
}

void Graph3D::setViewAngles(double horizontal, double vertical) {
  d_->hAngle = horizontal;
  d_->vAngle = vertical;
  d_->applyCamera();
}

double Graph3D::horizontalViewAngle() const {
  return d_->hAngle;
}

double Graph3D::verticalViewAngle() const {
  return d_->vAngle;
}

QWidget* Graph3D::surfaceContainer() const {
  return d_->surfaceShown() ? d_->container : nullptr;
}

QImage Graph3D::renderSurface(const QSize& size) {
  if (!d_->surface || !d_->surfaceShown()) return QImage();
  return d_->surface->renderToImage(0, size);
}

QCustomPlot* Graph3D::colorMapPlot() const {
  return d_->plot;
}

QWidget* Graph3D::colorMapWidget() const {
  return d_->plot;
}

}  // namespace graph
