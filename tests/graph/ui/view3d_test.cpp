// The 3-D graph (surface with OpenGL, colour map without), its axes driven from the limit boxes,
// and the layout of the 3-D view's controls.

#include <gtest/gtest.h>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "core/app_state.h"
#include "graph/graph_state.h"
#include "graph/ui/axes3d.h"
#include "graph/ui/graph3d.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/view3d.h"
#include "graph/window_events.h"
#include "test_graph_window.h"

namespace graph {
namespace {

using fxtest::FakeMainWindow;
using fxtest::TestGraphWindow;

// A small data set: 30 times, 20 wavelengths, a decaying band.
struct SmallSet {
  std::vector<double> times, wavelengths, values;
  SmallSet() {
    for (int t = 0; t < 30; ++t) times.push_back(0.01 * t);
    for (int w = 0; w < 20; ++w) wavelengths.push_back(250 + 25 * w);
    for (double wl : wavelengths) {
      for (double t : times)
        values.push_back(std::exp(-t / 0.1) * std::exp(-std::pow((wl - 500) / 80, 2)));
    }
  }
};

bool OffscreenPlatform() {
  return QGuiApplication::platformName() == QLatin1String("offscreen");
}

// Run with FLUXORA_EXPECT_SURFACE=1 under Xvfb (Mesa software rendering): the surface must show
// in the 3-D view of a window. On the offscreen platform the colour map must stand in for it.
TEST(Graph3DSurface, SurfaceWithOpenGLElseColourMap) {
  FakeMainWindow main;
  TestGraphWindow w(kDiodeArrayWindow);
  View3DControls c = Create3DViewControls(w);
  Graph3D& g = *c.CWGraph3D1;
  SmallSet data;
  ASSERT_TRUE(g.setData(data.times, data.wavelengths, data.values));
  g.setView(Graph3D::View::Surface);
  Set3DAxisTitles(g, "s", "UA");
  Scale3DXAxisToData(g, w, data.times, false);
  Scale3DYAxisToData(g, w, data.wavelengths, false);
  AutoScale3DZAxis(g, w, false);
  w.state().View3D = -1;
  w.CWGraph1->setVisible(false);
  g.setVisible(true);
  w.showMaximized();
  QApplication::processEvents();
  Layout3DView(w, c, w.state().View3D);
  QApplication::processEvents();
  EXPECT_EQ(g.geometry(), w.CWGraph1->geometry());
  EXPECT_TRUE(g.isVisible());

  if (OffscreenPlatform()) {
    EXPECT_FALSE(Graph3D::surfaceAvailable());
    EXPECT_FALSE(g.showsSurface());
    EXPECT_EQ(g.surfaceContainer(), nullptr);
    ASSERT_NE(g.colorMapWidget(), nullptr);
    EXPECT_TRUE(g.colorMapWidget()->isVisible());
    EXPECT_TRUE(g.renderSurface(QSize(100, 100)).isNull());
    return;
  }
  if (qEnvironmentVariableIsEmpty("FLUXORA_EXPECT_SURFACE")) {
    // A display of unknown ability: either form is fine, as long as it is the one shown.
    EXPECT_EQ(g.showsSurface(), Graph3D::surfaceAvailable());
    return;
  }
  ASSERT_TRUE(Graph3D::surfaceAvailable())
      << "no usable OpenGL on " << qPrintable(QGuiApplication::platformName());
  ASSERT_TRUE(g.showsSurface());
  ASSERT_NE(g.surfaceContainer(), nullptr);
  EXPECT_TRUE(g.surfaceContainer()->isVisible());
  EXPECT_FALSE(g.colorMapWidget()->isVisible());

  const QImage image = g.renderSurface(QSize(200, 150));
  ASSERT_FALSE(image.isNull());
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 5) {
    for (int x = 0; x < image.width(); x += 5) colours.insert(image.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 10u) << "the surface drew nothing";

  // Nothing cut off: at the size the window gives it, the surface with its labels keeps clear
  // of the graph's edges (the edge rows and columns hold the background alone).
  const QImage whole = g.renderSurface(g.surfaceContainer()->size());
  ASSERT_FALSE(whole.isNull());
  const QRgb background = whole.pixel(0, 0);
  int touching = 0;
  for (int x = 0; x < whole.width(); ++x) {
    for (int y : {1, whole.height() - 2}) touching += whole.pixel(x, y) != background;
  }
  for (int y = 0; y < whole.height(); ++y) {
    for (int x : {1, whole.width() - 2}) touching += whole.pixel(x, y) != background;
  }
  EXPECT_EQ(touching, 0) << "the surface runs over the edge of its " << whole.width() << " x "
                         << whole.height() << " graph";

  // The colour map is still there for the 2-D mode.
  g.setView(Graph3D::View::ColorMap);
  EXPECT_FALSE(g.showsSurface());
  EXPECT_TRUE(g.colorMapWidget()->isVisible());
  g.setView(Graph3D::View::Surface);
  EXPECT_TRUE(g.showsSurface());
}

// OpenGL and the surface's threads are started for a data set that is seen, not for a window
// that shows traces only (and so keeps its 3-D graph hidden and empty).
TEST(Graph3DSurface, MadeOnlyForADataSetInView) {
  FakeMainWindow main;
  TestGraphWindow w(kAnalysisWindow);
  View3DControls c = Create3DViewControls(w);
  Graph3D& g = *c.CWGraph3D1;
  w.showMaximized();
  QApplication::processEvents();
  EXPECT_FALSE(g.surfaceCreated());  // hidden
  g.setVisible(true);
  QApplication::processEvents();
  EXPECT_FALSE(g.surfaceCreated());  // shown, without data
  g.setVisible(false);
  SmallSet data;
  ASSERT_TRUE(g.setData(data.times, data.wavelengths, data.values));
  EXPECT_FALSE(g.surfaceCreated());  // data, hidden
  g.setVisible(true);
  QApplication::processEvents();
  EXPECT_EQ(g.surfaceCreated(), Graph3D::surfaceAvailable());
  EXPECT_EQ(g.showsSurface(), Graph3D::surfaceAvailable());
}

// A diode-array window whose 3-D view shows the surface, on either platform (under Xvfb, with
// FLUXORA_EXPECT_SURFACE set, the surface itself must draw).
struct SurfaceWindow {
  FakeMainWindow main;
  TestGraphWindow w{kDiodeArrayWindow};
  View3DControls c = Create3DViewControls(w);
  Graph3D& g = *c.CWGraph3D1;
  const bool surface = !qEnvironmentVariableIsEmpty("FLUXORA_EXPECT_SURFACE");

  SurfaceWindow() { g.setView(Graph3D::View::Surface); }
  void show() {
    w.CWGraph1->setVisible(false);
    g.setVisible(true);
    w.showMaximized();
    QApplication::processEvents();
  }
  // Drawn at once, as the surface draws itself when its window is updated.
  QImage draw() {
    QApplication::processEvents();
    return g.renderSurface(QSize(160, 120));
  }
};

// Data sets replaced and cleared on a drawn surface, where the axes at each drawing take in none
// of the data, a single time of it, or all of it (the first set drawn lies beyond the time axis,
// as a set from 5 s does in a fresh window's 0..1 s): nothing breaks, and the surface shows the
// data once the axes take them in. Runs on either platform; under Xvfb it drives OpenGL.
TEST(Graph3DSurface, DataSetsReplacedAndClearedWhateverTheAxesTakeIn) {
  SurfaceWindow s;
  Graph3D& g = s.g;
  // The axes of a fresh window: 0..1 s, 400..600 nm.
  g.setAxisMinimum(Graph3D::kTimeAxis, 0);
  g.setAxisMaximum(Graph3D::kTimeAxis, 1);
  g.setAxisMinimum(Graph3D::kWavelengthAxis, 400);
  g.setAxisMaximum(Graph3D::kWavelengthAxis, 600);
  s.show();
  const bool surface = s.surface;
  const auto draw = [&] { return s.draw(); };
  SmallSet inside;  // 0..0.29 s: within the time axis
  SmallSet late = inside;
  for (double& t : late.times) t += 5;  // 5..5.29 s: beyond it
  SmallSet edge = inside;
  for (double& t : edge.times) t += 1;  // 1..1.29 s: one time on the axis

  for (const SmallSet* set : {&late, &late, &edge, &edge, &inside, &inside}) {
    ASSERT_TRUE(g.setData(set->times, set->wavelengths, set->values));
    if (surface) {
      ASSERT_TRUE(g.showsSurface());
    }
    draw();
  }
  const QImage shown = draw();
  g.clearData();
  const QImage empty = draw();
  ASSERT_TRUE(g.setData(late.times, late.wavelengths, late.values));
  draw();
  g.clearData();
  draw();
  EXPECT_FALSE(g.hasData());

  // Set beyond the axes, nothing is drawn; the axes moved onto the data, the surface is; moved
  // off them again, nothing is. Each picture is compared with the empty graph at the same axes.
  ASSERT_TRUE(g.setData(late.times, late.wavelengths, late.values));
  EXPECT_EQ(draw(), empty);
  const auto pictures = [&](double from, double to) {
    g.setAxisMinimum(Graph3D::kTimeAxis, from);
    g.setAxisMaximum(Graph3D::kTimeAxis, to);
    const QImage with = draw();
    g.clearData();
    const QImage without = draw();
    EXPECT_TRUE(g.setData(late.times, late.wavelengths, late.values));
    return std::pair(with, without);
  };
  const auto [moved, movedEmpty] = pictures(5, 6);
  const auto [off, offEmpty] = pictures(7, 8);
  EXPECT_EQ(off, offEmpty);
  if (surface) {
    EXPECT_NE(shown, empty) << "the data within the axes were not drawn";
    EXPECT_NE(moved, movedEmpty) << "the data were not drawn once the axes took them in";
  }
  g.clearData();
  draw();
}

// A data set beyond both the time and the wavelength axes the user typed (a set of another range
// arriving in the window): the surface draws it once the user has typed both axes onto it, in
// either order, and only then; typed off it through either axis, or with a single wavelength of
// it left on the axis, nothing is drawn, and later sets and a clearing find the surface sound.
// Each picture is compared with the empty graph's at the same axes.
TEST(Graph3DSurface, DataBeyondBothAxesAreDrawnOnceBothAreTypedOntoThem) {
  SurfaceWindow s;
  TestGraphWindow& w = s.w;
  View3DControls& c = s.c;
  Graph3D& g = s.g;
  w.state().View3D = -1;
  s.show();
  const bool surface = s.surface;
  const auto draw = [&] { return s.draw(); };
  enum Range { Beyond, On, OneWavelength };
  struct Axis {
    int axis;
    QLineEdit *minBox, *maxBox;
    const char* ranges[3][2];
  };
  // The set: 0..0.29 s, 250..725 nm.
  const Axis time{Graph3D::kTimeAxis, w.TextXmin, w.TextXmax, {{"5", "6"}, {"0", "0.3"}, {}}};
  const Axis wave{Graph3D::kWavelengthAxis,
                  c.textY3dmin,
                  c.textY3dmax,
                  {{"800", "900"}, {"200", "800"}, {"200", "260"}}};
  Range now[3] = {Beyond, Beyond, Beyond};
  const auto typeRange = [&](const Axis& a, Range r) {
    a.minBox->setText(QString::fromLatin1(a.ranges[r][0]));
    a.maxBox->setText(QString::fromLatin1(a.ranges[r][1]));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(a.maxBox, &enter);
    ASSERT_EQ(g.axisMinimum(a.axis), std::stod(a.ranges[r][0]));
    ASSERT_EQ(g.axisMaximum(a.axis), std::stod(a.ranges[r][1]));
    now[a.axis] = r;
  };
  typeRange(time, Beyond);
  typeRange(wave, Beyond);
  SmallSet data;
  // Seen once, the set has the surface made; the empty graph is then drawn at each pair of axes
  // the steps below reach.
  ASSERT_TRUE(g.setData(data.times, data.wavelengths, data.values));
  draw();
  g.clearData();
  std::map<std::pair<Range, Range>, QImage> empty;
  for (const Range t : {Beyond, On}) {
    for (const Range l : {Beyond, On, OneWavelength}) {
      typeRange(time, t);
      typeRange(wave, l);
      empty[std::pair(t, l)] = draw();
      if (surface) {
        ASSERT_FALSE(empty[std::pair(t, l)].isNull());
      }
    }
  }
  typeRange(time, Beyond);
  typeRange(wave, Beyond);
  ASSERT_TRUE(g.setData(data.times, data.wavelengths, data.values));
  const auto emptyNow = [&] {
    return empty[std::pair(now[Graph3D::kTimeAxis], now[Graph3D::kWavelengthAxis])];
  };
  EXPECT_EQ(draw(), emptyNow());

  const struct {
    const Axis& axis;
    Range to;
    bool drawn;
  } steps[] = {
      {time, On, false},     {wave, On, true},  {wave, Beyond, false},
      {time, Beyond, false}, {wave, On, false}, {time, On, true},
      {time, Beyond, false}, {time, On, true},  {wave, OneWavelength, false},
      {wave, On, true},
  };
  int n = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE("step " + std::to_string(++n));
    typeRange(s.axis, s.to);
    const QImage shown = draw();
    if (surface) {
      ASSERT_TRUE(g.showsSurface());
      EXPECT_EQ(shown != emptyNow(), s.drawn)
          << (s.drawn ? "the data on both axes were not drawn" : "data off an axis were drawn");
    }
  }
  // Later sets, each beyond one of the axes, replace it; then the graph is emptied.
  for (double& t : data.times) t += 5;
  ASSERT_TRUE(g.setData(data.times, data.wavelengths, data.values));
  draw();
  typeRange(wave, Beyond);
  SmallSet inside;
  ASSERT_TRUE(g.setData(inside.times, inside.wavelengths, inside.values));
  draw();
  g.clearData();
  draw();
  EXPECT_FALSE(g.hasData());
}

TEST(Graph3DData, MismatchedMatrixIsRefusedAndEmptiesTheGraph) {
  SmallSet data;
  Graph3D g;
  ASSERT_TRUE(g.setData(data.times, data.wavelengths, data.values));
  g.setAxisMinimum(Graph3D::kValueAxis, 5);
  data.values.pop_back();
  EXPECT_FALSE(g.setData(data.times, data.wavelengths, data.values));
  EXPECT_FALSE(g.hasData());
  // Without data the value axis keeps its range.
  g.autoScaleAxis(Graph3D::kValueAxis);
  EXPECT_EQ(g.axisMinimum(Graph3D::kValueAxis), 5);
}

class View3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QObject::connect(&WindowSignals(), &WindowEvents::statusMessageShown,
                     [this](const std::string& t) { status.push_back(t); });
    QObject::connect(&WindowSignals(), &WindowEvents::statusMessageHidden,
                     [this] { status.push_back("(hidden)"); });
  }
  void TearDown() override { WindowSignals().reset(); }
  static void Type(QWidget* box, int qtKey, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(box, &press);
  }
  // The window at that size and state, laid out by its resize handler.
  static void LayOut(QWidget& w, QSize size, Qt::WindowStates state) {
    w.resize(size);
    w.setWindowState(state);
    QResizeEvent resize(size, size);
    QApplication::sendEvent(&w, &resize);
  }
  FakeMainWindow main;
  std::vector<std::string> status;
};

TEST_F(View3DTest, TypedLimitsSetTheAxesWithRoundedTicks) {
  TestGraphWindow w(kDiodeArrayWindow);
  View3DControls c = Create3DViewControls(w);
  Graph3D& g = *c.CWGraph3D1;
  w.state().View3D = -1;

  struct Case {
    QLineEdit *minBox, *maxBox, *enterBox;
    const char *lo, *hi;
    int axis;
    bool accepted;
    double step;
    const char *loText, *hiText;
  };
  const Case cases[] = {
      {c.textY3dmin, c.textY3dmax, c.textY3dmax, "250", "700", Graph3D::kWavelengthAxis, true, 50,
       "250", "700"},
      {c.textY3dmin, c.textY3dmax, c.textY3dmin, "0", "700", Graph3D::kWavelengthAxis, true, 100,
       "0", "700"},
      {w.TextXmin, w.TextXmax, w.TextXmin, "7.123456", "12", Graph3D::kTimeAxis, true, 1, "7.123",
       "12"},
      // Refused: maximum not above the minimum; the boxes still get 4 significant digits.
      {w.TextXmin, w.TextXmax, w.TextXmax, "7.123456", "7.1", Graph3D::kTimeAxis, false, 1, "7.123",
       "7.1"},
      {w.TextYmin, w.TextYmax, w.TextYmin, "1e-41", "0.5", Graph3D::kValueAxis, true, 0.05, "1e-41",
       "0.5"},
      // 1e-300 marks a first point's time or a missing value: it reads 0.
      {w.TextXmin, w.TextXmax, w.TextXmin, "1e-300", "0.5", Graph3D::kTimeAxis, true, 0.05, "0",
       "0.5"},
  };
  for (const Case& k : cases) {
    const double oldMin = g.axisMinimum(k.axis), oldMax = g.axisMaximum(k.axis);
    const double yMin2d = w.CWGraph1->axisMinimum(GraphWidget::kYAxis);
    status.clear();
    k.minBox->setText(k.lo);
    k.maxBox->setText(k.hi);
    Type(k.enterBox, Qt::Key_Return);
    const std::string what = std::string(k.lo) + ".." + k.hi;
    if (k.accepted) {
      EXPECT_EQ(g.axisMinimum(k.axis), std::stod(k.lo)) << what;
      EXPECT_EQ(g.axisMaximum(k.axis), std::stod(k.hi)) << what;
      EXPECT_DOUBLE_EQ(g.axisMajorTickInterval(k.axis), k.step) << what;
      EXPECT_FALSE(g.axisAutoTickDivision(k.axis));
    } else {
      EXPECT_EQ(g.axisMinimum(k.axis), oldMin) << what;
      EXPECT_EQ(g.axisMaximum(k.axis), oldMax) << what;
    }
    EXPECT_EQ(k.minBox->text(), k.loText) << what;
    EXPECT_EQ(k.maxBox->text(), k.hiText) << what;
    EXPECT_EQ(status, (std::vector<std::string>{"Processing data.", "(hidden)"})) << what;
    // The 2-D graph is not touched, nor the window told of a scale change.
    EXPECT_EQ(w.CWGraph1->axisMinimum(GraphWidget::kYAxis), yMin2d) << what;
    EXPECT_TRUE(w.scaleChanges.empty()) << what;
  }

  // Letters are refused in the 3-D view too; digits reach the box.
  c.textY3dmin->clear();
  Type(c.textY3dmin, Qt::Key_A, "a");
  Type(c.textY3dmin, Qt::Key_4, "4");
  EXPECT_EQ(c.textY3dmin->text(), "4");

  // Out of the 3-D view the same boxes drive the 2-D axes again.
  w.state().View3D = 0;
  w.TextYmin->setText("2");
  w.TextYmax->setText("3");
  Type(w.TextYmin, Qt::Key_Return);
  EXPECT_EQ(w.CWGraph1->axisMinimum(GraphWidget::kYAxis), 2);
  EXPECT_EQ(g.axisMinimum(Graph3D::kValueAxis), 1e-41);
}

// Fitted to wavelengths 250.37 .. 749.62 nm the boxes show 250.4 and 749.6. A maximum typed with
// Enter keeps the data's first wavelength on the axis (read back from its box the minimum moved
// to 250.4 and hid it); a box nobody changed keeps its limit.
TEST_F(View3DTest, EnterKeepsALimitWhoseBoxIsUnchanged) {
  TestGraphWindow w(kDiodeArrayWindow);
  View3DControls c = Create3DViewControls(w);
  Graph3D& g = *c.CWGraph3D1;
  w.state().View3D = -1;
  std::vector<double> wavelengths;
  for (int k = 0; k < 20; ++k) wavelengths.push_back(250.37 + (749.62 - 250.37) * k / 19);
  Scale3DYAxisToData(g, w, wavelengths, false);
  ASSERT_EQ(c.textY3dmin->text(), "250.4");
  ASSERT_EQ(c.textY3dmax->text(), "749.6");
  c.textY3dmax->selectAll();
  for (const int digit : {7, 0, 0}) Type(c.textY3dmax, Qt::Key_0 + digit, QString::number(digit));
  Type(c.textY3dmax, Qt::Key_Return);
  EXPECT_EQ(g.axisMaximum(Graph3D::kWavelengthAxis), 700);
  EXPECT_EQ(g.axisMinimum(Graph3D::kWavelengthAxis), 250.37);
  Type(c.textY3dmin, Qt::Key_Return);
  EXPECT_EQ(g.axisMinimum(Graph3D::kWavelengthAxis), 250.37);
  EXPECT_EQ(g.axisMaximum(Graph3D::kWavelengthAxis), 700);
}

TEST_F(View3DTest, AxesFittedToTheDataAndTitles) {
  TestGraphWindow w(kAnalysisWindow);
  View3DControls c = Create3DViewControls(w);
  Graph3D& g = *c.CWGraph3D1;
  SmallSet data;
  g.setData(data.times, data.wavelengths, data.values);

  Set3DAxisTitles(g, "s", "UA");
  EXPECT_EQ(g.axisCaption(Graph3D::kTimeAxis), "Time (s)");
  EXPECT_EQ(g.axisCaption(Graph3D::kWavelengthAxis), "Wavelength (nm)");
  EXPECT_EQ(g.axisCaption(Graph3D::kValueAxis), "UA");

  Scale3DXAxisToData(g, w, data.times, true);
  EXPECT_EQ(g.axisMinimum(Graph3D::kTimeAxis), 0);
  EXPECT_EQ(g.axisMaximum(Graph3D::kTimeAxis), data.times.back());
  EXPECT_EQ(w.TextXmin->text(), "0");
  EXPECT_EQ(w.TextXmax->text(), "0.29");
  EXPECT_FALSE(g.axisAutoTickDivision(Graph3D::kTimeAxis));
  EXPECT_DOUBLE_EQ(g.axisMajorTickInterval(Graph3D::kTimeAxis), 0.03);
  EXPECT_EQ(status, (std::vector<std::string>{"Processing data", "(hidden)"}));

  status.clear();
  Scale3DYAxisToData(g, w, data.wavelengths, false);
  EXPECT_TRUE(status.empty());
  EXPECT_EQ(c.textY3dmin->text(), "250");
  EXPECT_EQ(c.textY3dmax->text(), "725");

  AutoScale3DZAxis(g, w, false);
  EXPECT_GT(g.axisMaximum(Graph3D::kValueAxis), 0.9);
  EXPECT_LT(g.axisMinimum(Graph3D::kValueAxis), 1e-3);
  EXPECT_EQ(w.TextYmax->text(), Axis3DLimitText(g.axisMaximum(Graph3D::kValueAxis)));
  EXPECT_GT(g.axisMajorTickInterval(Graph3D::kValueAxis), 0);

  // A single wavelength: an empty axis range that keeps its limits, with a step of 0.2.
  Scale3DYAxisToData(g, w, {405.5}, false);
  EXPECT_EQ(g.axisMinimum(Graph3D::kWavelengthAxis), 405.5);
  EXPECT_EQ(g.axisMaximum(Graph3D::kWavelengthAxis), 405.5);
  EXPECT_DOUBLE_EQ(g.axisMajorTickInterval(Graph3D::kWavelengthAxis), 0.2);

  // An empty vector changes nothing; Zscale fits the value axis like AutoScale3DZAxis.
  Scale3DXAxisToData(g, w, {}, false);
  EXPECT_EQ(g.axisMaximum(Graph3D::kTimeAxis), data.times.back());
  g.setAxisMinimum(Graph3D::kValueAxis, -5);
  c.Zscale->click();
  EXPECT_LT(g.axisMinimum(Graph3D::kValueAxis), 1e-3);
  EXPECT_GE(g.axisMinimum(Graph3D::kValueAxis), 0);
}

TEST_F(View3DTest, LayoutOfTheMaximisedThreeDView) {
  main.setWindowState(Qt::WindowMaximized);
  TestGraphWindow w(kDiodeArrayWindow);
  View3DControls c = Create3DViewControls(w);
  LayOut(w, QSize(1000, 700), Qt::WindowMaximized);
  const int yrot1Left = c.yrot[1]->x() + c.yrot[1]->width();
  c.CWGraph3D1->setAxisMinimum(Graph3D::kTimeAxis, 0);
  c.CWGraph3D1->setAxisMaximum(Graph3D::kTimeAxis, 0.118);
  c.CWGraph3D1->setAxisMinimum(Graph3D::kValueAxis, -0.25);
  c.CWGraph3D1->setAxisMaximum(Graph3D::kValueAxis, 1.5);

  Layout3DView(w, c, -1);
  // The boxes the 2-D layout filled from the 2-D graph show the 3-D axes in this view.
  EXPECT_EQ(w.TextXmin->text(), "0");
  EXPECT_EQ(w.TextXmax->text(), "0.118");
  EXPECT_EQ(w.TextYmin->text(), "-0.25");
  EXPECT_EQ(w.TextYmax->text(), "1.5");
  // The 2-D graph's rectangle, ending above the bottom row of controls.
  const QRect g2 = w.CWGraph1->geometry();
  EXPECT_EQ(c.CWGraph3D1->geometry(), QRect(g2.x(), g2.y(), g2.width(), w.TextXmin->y() - g2.y()));
  for (QWidget* x : {static_cast<QWidget*>(c.Commanddefault), static_cast<QWidget*>(c.textY3dmin),
                     static_cast<QWidget*>(c.textY3dmax), static_cast<QWidget*>(c.labelX),
                     static_cast<QWidget*>(c.labelY), static_cast<QWidget*>(c.Xrot[1]),
                     static_cast<QWidget*>(c.Xrot[2]), static_cast<QWidget*>(c.yrot[1]),
                     static_cast<QWidget*>(c.yrot[2]), static_cast<QWidget*>(c.Zscale)}) {
    EXPECT_FALSE(x->isHidden()) << x->objectName().toStdString();
  }
  for (QWidget* x : {w.Xshift1[1], w.Xshift1[2], w.yshift1[1], w.yshift1[2], w.xminminus,
                     w.xmaxplus, w.yminplus, w.ymaxminus}) {
    EXPECT_TRUE(x->isHidden()) << x->objectName().toStdString();
  }

  // Bottom row, left to right, all on the row of the X boxes.
  const auto right = [](QWidget* x) { return x->x() + x->width(); };
  EXPECT_EQ(c.labelY->x(), yrot1Left);  // where yrot (1) was before this layout
  EXPECT_EQ(c.textY3dmin->x(), right(c.labelY) + 1);
  EXPECT_EQ(c.textY3dmax->x(), right(c.textY3dmin) + 2);
  EXPECT_EQ(c.textY3dmin->y(), w.TextXmin->y());
  EXPECT_EQ(c.labelY->y(), w.TextXmin->y() + 2);
  EXPECT_EQ(right(w.TextXmax), right(w.CWGraph1) - 4);
  EXPECT_EQ(right(w.TextXmin), w.TextXmax->x() - 2);
  EXPECT_EQ(right(c.labelX), w.TextXmin->x() - 1);
  const double middle = (right(c.textY3dmax) + c.labelX->x()) / 2.0;
  EXPECT_NEAR(c.Commanddefault->x() + c.Commanddefault->width() / 2.0, middle, 1.0);
  EXPECT_EQ(c.Xrot[2]->x(), c.Commanddefault->x() - c.Xrot[2]->width() - 4);
  EXPECT_EQ(c.Xrot[1]->x(), right(c.Commanddefault) + 4);
  EXPECT_EQ(c.Xrot[1]->y(), w.Xshift1[1]->y());
  EXPECT_EQ(c.Xrot[2]->y(), w.Xshift1[1]->y());

  // Left column: the rotation buttons around the middle of the Y column, Zscale half the gap
  // between the bottom of TextYmax and yrot (2) below the top of TextYmax.
  const int bottomYmax = w.TextYmax->y() + w.TextYmax->height();
  const int v = (bottomYmax + w.TextYmin->y()) / 2;
  EXPECT_NEAR(c.yrot[2]->y() + c.yrot[2]->height() + 4, v, 1);
  EXPECT_NEAR(c.yrot[1]->y() - 4, v, 1);
  EXPECT_EQ(c.yrot[1]->x(), w.yshift1[1]->x());
  EXPECT_EQ(c.Zscale->x(), w.yshift1[1]->x());
  EXPECT_NEAR(c.Zscale->y(), w.TextYmax->y() + (c.yrot[2]->y() - bottomYmax) / 2.0, 1);
}

// The controls carry the texts of the diode-array window's design: the captions and the
// default-view button in full, the small buttons their symbol with the text as tool tip.
TEST_F(View3DTest, ControlsShowTheirTextsAndTheBottomRowFits) {
  main.setWindowState(Qt::WindowMaximized);
  TestGraphWindow w(kDiodeArrayWindow);
  View3DControls c = Create3DViewControls(w);
  EXPECT_EQ(c.Commanddefault->text().toStdString(), "Default view");
  EXPECT_EQ(c.labelX->text().toStdString(), "Time (s)");
  EXPECT_EQ(c.labelY->text().toStdString(), "Wave (nm)");
  const std::pair<QToolButton*, const char*> tips[] = {{c.Xrot[1], "Rotate right"},
                                                       {c.Xrot[2], "Rotate left"},
                                                       {c.yrot[1], "Rotate down"},
                                                       {c.yrot[2], "Rotate up"},
                                                       {c.Zscale, "Z axis autoscale"}};
  for (const auto& [button, tip] : tips) {
    EXPECT_EQ(button->toolTip().toStdString(), tip) << button->objectName().toStdString();
    EXPECT_FALSE(button->text().isEmpty()) << button->objectName().toStdString();
  }

  // As wide as a screen of 1280 pixels at one and a half times the size leaves the window, and
  // of 800 pixels, then narrower still: the controls go up to a row of their own where the bottom
  // row has no room for them.
  for (const int width : {1000, 853, 800, 700, 620}) {
    SCOPED_TRACE(width);
    LayOut(w, QSize(width, 700), Qt::WindowMaximized);
    Layout3DView(w, c, -1);
    // Nothing cut: each text has the room it asks for.
    for (QWidget* x : {static_cast<QWidget*>(c.Commanddefault), static_cast<QWidget*>(c.labelX),
                       static_cast<QWidget*>(c.labelY)}) {
      EXPECT_GE(x->width(), x->sizeHint().width()) << x->objectName().toStdString();
    }
    // No control over another, nor under the 3-D graph, and all within the window.
    const std::vector<QWidget*> shown{c.labelY,   c.textY3dmin, c.textY3dmax,     c.Xrot[2],
                                      c.Xrot[1],  c.labelX,     c.Commanddefault, w.TextXmin,
                                      w.TextXmax, c.CWGraph3D1};
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_TRUE(w.rect().contains(shown[i]->geometry())) << shown[i]->objectName().toStdString();
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
            << shown[i]->objectName().toStdString() << " over "
            << shown[j]->objectName().toStdString();
      }
    }
    // In their order from left to right: caption, wavelength boxes; rotate left, default view,
    // rotate right; caption, time boxes.
    const auto right = [](QWidget* x) { return x->x() + x->width(); };
    for (const std::vector<QWidget*>& row :
         {std::vector<QWidget*>{c.labelY, c.textY3dmin, c.textY3dmax},
          std::vector<QWidget*>{c.Xrot[2], c.Commanddefault, c.Xrot[1]},
          std::vector<QWidget*>{c.labelX, w.TextXmin, w.TextXmax}}) {
      for (std::size_t i = 0; i + 1 < row.size(); ++i) {
        EXPECT_LE(right(row[i]), row[i + 1]->x())
            << row[i]->objectName().toStdString() << " runs into "
            << row[i + 1]->objectName().toStdString();
      }
    }
  }
}

TEST_F(View3DTest, RestoredWindowAndTwoDViewHideTheThreeDControls) {
  TestGraphWindow w(kAnalysisWindow);
  View3DControls c = Create3DViewControls(w);
  LayOut(w, QSize(900, 600), Qt::WindowMaximized);

  // A maximised window in a main window that is not gets the reduced layout, which places no
  // axis box: the 3-D controls placed from them would stand at the window's top edge.
  Layout3DView(w, c, -1);
  for (QWidget* x : {static_cast<QWidget*>(c.Commanddefault), static_cast<QWidget*>(c.textY3dmin),
                     static_cast<QWidget*>(c.labelX), static_cast<QWidget*>(c.Xrot[1]),
                     static_cast<QWidget*>(c.yrot[2]), static_cast<QWidget*>(c.Zscale)}) {
    EXPECT_TRUE(x->isHidden()) << x->objectName().toStdString();
  }
  main.setWindowState(Qt::WindowMaximized);

  // The 2-D view hides the 3-D controls only: the shift buttons stay as the 2-D layout left them.
  Layout3DView(w, c, -1);
  Layout3DView(w, c, 0);
  EXPECT_TRUE(c.Commanddefault->isHidden());
  EXPECT_TRUE(c.Zscale->isHidden());
  w.Xshift1[1]->setVisible(true);
  Layout3DView(w, c, 0);
  EXPECT_FALSE(w.Xshift1[1]->isHidden());

  // 3-D view of a restored window: everything of the view hidden, the shift buttons too.
  w.setWindowState(Qt::WindowNoState);
  w.CWGraph1->setGeometry(150, 10, 500, 300);
  Layout3DView(w, c, -1);
  EXPECT_EQ(c.CWGraph3D1->geometry(), QRect(150, 10, 500, 300));
  EXPECT_TRUE(c.textY3dmin->isHidden());
  EXPECT_TRUE(c.Xrot[1]->isHidden());
  EXPECT_TRUE(c.Zscale->isHidden());
  EXPECT_TRUE(w.Xshift1[1]->isHidden());
  EXPECT_TRUE(w.yshift1[2]->isHidden());
}

}  // namespace
}  // namespace graph
