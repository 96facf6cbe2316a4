#include "graph/ui/view3d.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "core/vb_text.h"
#include "graph/ui/axes3d.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph3d.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/mdi_window_state.h"

namespace graph {

namespace {

constexpr int kBoxWidth = 56;
constexpr int kBoxHeight = 20;
constexpr int kButtonSize = 16;
// Between two controls of a row.
constexpr int kGap = 4;

int Right(const QWidget* w) {
  return w->x() + w->width();
}
int Bottom(const QWidget* w) {
  return w->y() + w->height();
}
int Rounded(double v) {
  return static_cast<int>(core::RoundHalfEven(v));
}

void SetLeft(QWidget* w, int left) {
  if (w) w->move(left, w->y());
}
void SetTop(QWidget* w, int top) {
  if (w) w->move(w->x(), top);
}
void SetVisible(QWidget* w, bool visible) {
  if (w) w->setVisible(visible);
}

// A small button shows a symbol; what it does is its tool tip.
QToolButton* MakeButton(QWidget* parent, const char* name, const QString& symbol,
                        const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(symbol);
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setFocusPolicy(Qt::NoFocus);
  b->resize(kButtonSize, kButtonSize);
  b->setVisible(false);
  return b;
}

// Sends the keys of the six limit boxes to the 3-D axes while the window shows its 3-D view.
// Installed after the window's own filter, so it sees the keys first.
class Axis3DKeyRouter : public QObject {
 public:
  Axis3DKeyRouter(GraphWindowBase& window, Graph3D& graph)
      : QObject(&window), w_(window), g_(graph) {}

  void watch(QLineEdit* box, const char* name, QLineEdit* minBox, QLineEdit* maxBox) {
    boxes_.push_back({box, QString::fromLatin1(name), minBox, maxBox});
    box->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !w_.state().View3D) return false;
    for (const Box& b : boxes_) {
      if (b.box != watched) continue;
      auto* key = static_cast<QKeyEvent*>(event);
      int code;
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        code = 13;
      } else if (key->key() == Qt::Key_Backspace) {
        code = 8;
      } else if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        return false;
      } else if (key->text().size() == 1 && key->text()[0].unicode() >= 32) {
        code = key->text()[0].unicode();
      } else {
        return false;
      }
      Apply3DAxisLimits(code, b.name, *b.minBox, *b.maxBox, g_, w_);
      return code == 0;
    }
    return false;
  }

 private:
  struct Box {
    QLineEdit* box;
    QString name;
    QLineEdit* minBox;
    QLineEdit* maxBox;
  };
  GraphWindowBase& w_;
  Graph3D& g_;
  std::vector<Box> boxes_;
};

}  // namespace

View3DControls Create3DViewControls(GraphWindowBase& window) {
  View3DControls c;
  c.CWGraph3D1 = new Graph3D(&window);
  c.CWGraph3D1->setObjectName(QStringLiteral("CWGraph3D1"));
  c.CWGraph3D1->setVisible(false);

  c.Commanddefault = new QPushButton(QStringLiteral("Default view"), &window);
  c.Commanddefault->setObjectName(QStringLiteral("Commanddefault"));
  c.Commanddefault->setFocusPolicy(Qt::NoFocus);
  c.Commanddefault->resize(std::max(56, c.Commanddefault->sizeHint().width()), kButtonSize + 4);
  c.Commanddefault->setVisible(false);

  for (auto [box, name] : {std::pair{&c.textY3dmin, "textY3dmin"}, {&c.textY3dmax, "textY3dmax"}}) {
    *box = new QLineEdit(&window);
    (*box)->setObjectName(QString::fromLatin1(name));
    (*box)->resize(kBoxWidth, kBoxHeight);
    FitLimitBox(**box);
    (*box)->setVisible(false);
  }
  for (auto [label, name, text] : {std::tuple{&c.labelX, "labelX", "Time (s)"},
                                   std::tuple{&c.labelY, "labelY", "Wave (nm)"}}) {
    *label = new QLabel(QString::fromLatin1(text), &window);
    (*label)->setObjectName(QString::fromLatin1(name));
    (*label)->adjustSize();
    (*label)->setVisible(false);
  }
  c.Xrot[1] = MakeButton(&window, "Xrot_1", QStringLiteral(">"), QStringLiteral("Rotate right"));
  c.Xrot[2] = MakeButton(&window, "Xrot_2", QStringLiteral("<"), QStringLiteral("Rotate left"));
  c.yrot[1] = MakeButton(&window, "yrot_1", QStringLiteral("v"), QStringLiteral("Rotate down"));
  c.yrot[2] = MakeButton(&window, "yrot_2", QStringLiteral("^"), QStringLiteral("Rotate up"));
  c.Zscale = MakeButton(&window, "Zscale", QStringLiteral("Z"), QStringLiteral("Z axis autoscale"));

  Graph3D* graph = c.CWGraph3D1;
  GraphWindowBase* w = &window;
  QObject::connect(c.Zscale, &QToolButton::clicked, &window,
                   [graph, w] { AutoScale3DZAxis(*graph, *w, true); });

  auto* router = new Axis3DKeyRouter(window, *graph);
  router->watch(window.TextXmin, "Xmin", window.TextXmin, window.TextXmax);
  router->watch(window.TextXmax, "Xmax", window.TextXmin, window.TextXmax);
  router->watch(c.textY3dmin, "Ymin", c.textY3dmin, c.textY3dmax);
  router->watch(c.textY3dmax, "Ymax", c.textY3dmin, c.textY3dmax);
  router->watch(window.TextYmin, "Zmin", window.TextYmin, window.TextYmax);
  router->watch(window.TextYmax, "Zmax", window.TextYmin, window.TextYmax);
  window.set3DViewBoxes(c.textY3dmin, c.textY3dmax);
  return c;
}

void Layout3DView(GraphWindowBase& window, const View3DControls& c, std::int16_t view3D) {
  Graph3D* graph3d = c.CWGraph3D1;
  GraphWidget* graph2d = window.CWGraph1;
  // The 3-D graph over the 2-D graph's rectangle.
  if (graph3d && graph2d) graph3d->setGeometry(graph2d->geometry());

  QPushButton* commandDefault = c.Commanddefault;
  QLineEdit* textY3dmin = c.textY3dmin;
  QLineEdit* textY3dmax = c.textY3dmax;
  QLabel* labelX = c.labelX;
  QLabel* labelY = c.labelY;
  QToolButton* xrot1 = c.Xrot[1];
  QToolButton* xrot2 = c.Xrot[2];
  QToolButton* yrot1 = c.yrot[1];
  QToolButton* yrot2 = c.yrot[2];
  QToolButton* zscale = c.Zscale;
  const std::array<QWidget*, 10> controls{commandDefault, textY3dmin, textY3dmax, labelY, labelX,
                                          xrot1,          xrot2,      yrot1,      yrot2,  zscale};

  // The 2-D view only hides the 3-D controls.
  if (!view3D) {
    for (QWidget* w : controls) SetVisible(w, false);
    return;
  }

  // Shown in a maximised window only; the shift buttons give way to the rotation buttons.
  // The controls are placed from the axis boxes, which the full layout alone places: in a
  // maximised window of a main window that is not, they would stand at the window's top edge,
  // over its menu bar, so they stay hidden there too.
  const bool maximised = ShowsFullLayout(&window);
  for (QWidget* w : controls) SetVisible(w, maximised);
  QWidget* xshift1 = window.Xshift1[1];
  QWidget* yshift1 = window.yshift1[1];
  for (QWidget* shift : {window.Xshift1[1], window.Xshift1[2], window.yshift1[1], window.yshift1[2]}) {
    SetVisible(shift, false);
  }
  if (!maximised) return;

  QLineEdit* textXmin = window.TextXmin;
  QLineEdit* textXmax = window.TextXmax;
  QLineEdit* textYmin = window.TextYmin;
  QLineEdit* textYmax = window.TextYmax;

  // The limit step buttons are hidden.
  for (QWidget* step : {window.ymaxplus, window.ymaxminus, window.yminplus, window.yminminus,
                        window.xmaxplus, window.xmaxminus, window.xminplus, window.xminminus}) {
    SetVisible(step, false);
  }
  // The wavelength boxes on the row of the time boxes, after the "Wave (nm)" caption, which
  // stands right of the first Y rotation button (placed before that button moves below).
  if (textXmin) SetTop(textY3dmin, textXmin->y());
  if (textXmax) SetTop(textY3dmax, textXmax->y());
  if (labelY && yrot1) SetLeft(labelY, Right(yrot1));
  if (textY3dmin && labelY) SetLeft(textY3dmin, Right(labelY) + 1);
  if (textY3dmax && textY3dmin) SetLeft(textY3dmax, Right(textY3dmin) + 2);
  // Both captions on that row.
  if (textXmin) {
    SetTop(labelX, textXmin->y() + 2);
    SetTop(labelY, textXmin->y() + 2);
  }
  // The time boxes and their caption at the right end, under the graph's right edge.
  if (textXmax && graph2d) SetLeft(textXmax, Right(graph2d) - textXmax->width() - 4);
  if (textXmin && textXmax) SetLeft(textXmin, textXmax->x() - textXmin->width() - 2);
  if (labelX && textXmin) SetLeft(labelX, textXmin->x() - labelX->width() - 1);
  // The 3-D graph ends above the bottom row, and above a row the bottom row's controls move up to.
  int graphBottom = textXmin ? textXmin->y() : -1;
  if (commandDefault && xrot1 && xrot2 && textY3dmin && textY3dmax && labelX && labelY && xshift1 &&
      textXmin && graph2d) {
    // The default-view button between the wavelength boxes and the time caption, with the X
    // rotation buttons either side of it, all in the X shift buttons' row. A window too narrow for
    // that (a small screen, a large font) puts them on a row of their own above it, in the middle
    // of the graph, and, narrower still, the wavelength caption and boxes there too, at their
    // place: no control lies over another.
    const int rotation = xrot2->width() + kGap + commandDefault->width() + kGap + xrot1->width();
    const int rowHeight = std::max(commandDefault->height(), xrot1->height());
    const int upperTop = textXmin->y() - rowHeight - kGap;
    int from = Right(textY3dmax) + kGap;
    int to = labelX->x() - kGap;
    int top = xshift1->y();
    if (from > labelX->x()) {
      for (QWidget* w : std::initializer_list<QWidget*>{textY3dmin, textY3dmax})
        SetTop(w, upperTop);
      SetTop(labelY, upperTop + 2);
      to = Right(graph2d) - kGap;
      top = upperTop;
      graphBottom = upperTop - kGap;
    } else if (to - from < rotation) {
      from = graph2d->x();
      to = Right(graph2d);
      top = upperTop;
      graphBottom = upperTop - kGap;
    }
    const int k = Rounded(from + (to - from) / 2.0);
    commandDefault->move(Rounded(k - commandDefault->width() / 2.0), top);
    xrot1->move(Right(commandDefault) + kGap, top);
    xrot2->move(commandDefault->x() - xrot2->width() - kGap, top);
  }
  // The Y rotation buttons and Z scale in the Y shift buttons' column.
  if (yshift1) SetLeft(yrot1, yshift1->x());
  if (yrot1) {
    SetLeft(yrot2, yrot1->x());
    SetLeft(zscale, yrot1->x());
  }
  // The Y rotation buttons either side of the middle between the value boxes.
  if (textYmax && textYmin) {
    const int v = Rounded(Bottom(textYmax) + (textYmin->y() - Bottom(textYmax)) / 2.0);
    if (yrot2) SetTop(yrot2, v - yrot2->height() - 4);
    SetTop(yrot1, v + 4);
  }
  // Z scale halfway between the upper value box and the Y rotation buttons.
  if (zscale && textYmax && yrot2) {
    SetTop(zscale, Rounded(textYmax->y() + (yrot2->y() - Bottom(textYmax)) / 2.0));
  }

  // The 2-D graph keeps its X-axis caption clear of the bottom row; the 3-D graph's axis numbers
  // and caption would lie under the row's controls: it ends above them.
  if (graph3d && graphBottom >= 0) {
    graph3d->resize(graph3d->width(), std::max(0, graphBottom - graph3d->y()));
  }

  // The 2-D layout has just written the 2-D graph's limits into the boxes they share: in this
  // view they show the 3-D axes.
  if (!graph3d) return;
  const auto show = [graph3d](int axis, QLineEdit* lo, QLineEdit* hi) {
    if (lo && hi) Show3DAxisLimits(*graph3d, axis, *lo, *hi);
  };
  show(Graph3D::kTimeAxis, textXmin, textXmax);
  show(Graph3D::kWavelengthAxis, textY3dmin, textY3dmax);
  show(Graph3D::kValueAxis, textYmin, textYmax);
}

}  // namespace graph
