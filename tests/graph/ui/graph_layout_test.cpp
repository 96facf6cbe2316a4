// Layout of a graph window inside the main window's MDI area: the size thresholds, the full
// layout around the graph, the residual graph, and dragging the control panel.

#include "graph/ui/graph_layout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "graph/axis_ticks.h"
#include "graph/graph_state.h"
#include "graph/ui/graph_widget.h"
#include "stub_analysis_window.h"
#include "test_graph_window.h"

namespace graph {
namespace {

using fxtest::FakeMainWindow;
using fxtest::TestGraphWindow;

// An analysis-like window: residual graph, overview bar, vertical-line panels, legend panel.
class LayoutWindow : public TestGraphWindow, public fxtest::StubAnalysisCommands {
 public:
  LayoutWindow() {
    residual = new GraphWidget(this);
    residual->setObjectName("cwgrapherr");
    Framefile = new QFrame(this);
    Framefile->setObjectName("Framefile");
    ScrollPanel = new QFrame(this);
    ScrollPanel->setObjectName("ScrollPanel");
    ScrollPanel->resize(100, 16);
    for (int i = 0; i < 5; ++i) {
      auto* p = new QFrame(this);
      p->setObjectName(QString("PanelVert_%1").arg(i));
      p->setGeometry(200 + 60 * i, 400, 50, 20);
      Panels.PanelVert[static_cast<std::size_t>(i)] = p;
    }
    Panels.Framefile = Framefile;
    Panels.ScrollPanel = ScrollPanel;
  }
  void relayout() { layoutWindow(); }
  void UpdateVertLines(std::int16_t show, GraphWidget* graph) override {
    vertLineCalls.push_back({show, graph});
  }

  GraphWidget* residual;
  QFrame* Framefile;
  QFrame* ScrollPanel;
  std::int16_t residualSlot = 0;
  std::int16_t vertLines = 0;
  std::vector<std::pair<std::int16_t, GraphWidget*>> vertLineCalls;

 protected:
  void layoutWindow() override {
    LayoutGraphWindow(*CWGraph1, residual, *this, state().PanelWidth, vertLines, residualSlot, -1);
  }
};

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1200, 900);
    main.show();
    window = new LayoutWindow;
    sub = area->addSubWindow(window);
    sub->show();
  }
  QRect graphRect() const { return window->CWGraph1->geometry(); }

  FakeMainWindow main;
  QMdiArea* area;
  LayoutWindow* window;
  QMdiSubWindow* sub;
};

TEST_F(LayoutTest, ControlPanelFollowsTheOuterSizeThresholds) {
  sub->showNormal();
  struct Case {
    int width, height;  // outer size asked, in pixels (15 twips each)
    int outerWidth, outerHeight;
    bool panel;
  };
  const Case cases[] = {
      {100, 100, 167, 167, false},  // raised to 2500 twips (166.7 pixels)
      {466, 400, 466, 400, false},  // 6990 twips wide
      {467, 233, 467, 233, false},  // 3495 twips high
      {467, 234, 467, 234, true},   // 7005 x 3510 twips
      {900, 600, 900, 600, true},
  };
  for (const Case& c : cases) {
    sub->resize(c.width, c.height);
    EXPECT_EQ(sub->width(), c.outerWidth) << c.width << "x" << c.height;
    EXPECT_EQ(sub->height(), c.outerHeight) << c.width << "x" << c.height;
    EXPECT_EQ(window->ControlPanel->isVisibleTo(window), c.panel) << c.width << "x" << c.height;
    const int left = c.panel ? window->ControlPanel->width() : 0;
    EXPECT_EQ(window->state().PanelWidth, left);
    // Restored: no axis boxes, the graph fills the client area right of the panel.
    EXPECT_EQ(graphRect(), QRect(left, 0, window->width() - left, window->height()));
    EXPECT_FALSE(window->TextXmin->isVisibleTo(window));
    EXPECT_FALSE(window->Frameleft->isVisibleTo(window));
    EXPECT_EQ(window->ControlPanel->height(), window->height() + 1);
  }
  // The legend panel went with the control panel and does not come back with it.
  EXPECT_FALSE(window->Framefile->isVisibleTo(window));
}

TEST_F(LayoutTest, MaximisedWindowGetsTheFullLayout) {
  window->CWGraph1->setAxisRange(GraphWidget::kXAxis, -0.00012345, 25);
  main.showMaximized();
  sub->showMaximized();
  ASSERT_TRUE(main.isMaximized());
  const GraphWindowBase& w = *window;
  const int W = w.width(), H = w.height();
  const int P = w.ControlPanel->x() + w.ControlPanel->width();
  const int R = H - w.TextXmin->height() - 3;
  // The graph starts at 1/1.15 of the Y column (P + 35 for 40 pixels); the column is 40 pixels
  // or, when its boxes are wider than 35, the narrowest that lets the graph start after them.
  const int boxes = std::max(w.TextYmin->width(), w.TextYmax->width());
  int column = 40;
  while (std::lrint(column / 1.15) < boxes) ++column;
  const int B = P + static_cast<int>(std::lrint(column / 1.15));
  EXPECT_LE(w.TextYmin->geometry().right() + 1, B);
  EXPECT_LE(w.TextYmax->geometry().right() + 1, B);

  EXPECT_EQ(graphRect(), QRect(B, 0, W - B, R - 2));
  for (QWidget* c : {static_cast<QWidget*>(w.TextXmin), static_cast<QWidget*>(w.yshift1[1]),
                     static_cast<QWidget*>(w.Xshift1[2]), static_cast<QWidget*>(w.Frameleft)}) {
    EXPECT_TRUE(c->isVisibleTo(window)) << c->objectName().toStdString();
  }
  EXPECT_EQ(w.TextXmin->text(), QString::fromStdString(AxisLimitText(-0.00012345)));
  EXPECT_EQ(w.TextXmax->text(), "25");

  // The X row, from both ends.
  EXPECT_EQ(w.xminminus->pos(), QPoint(B + 15, R + 1));
  EXPECT_EQ(w.TextXmin->pos(), QPoint(w.xminminus->geometry().right() + 2, R));
  EXPECT_EQ(w.xmaxplus->geometry().right() + 1, W - 6);
  EXPECT_EQ(w.TextXmax->geometry().right() + 1, w.xmaxplus->x() - 2);
  EXPECT_EQ(w.Framebottom->geometry(), QRect(B, R - 3, W - B - 2, H - R + 3));
  // The Y column: the maximum under its plus button, the minimum 40 pixels above the X row.
  EXPECT_EQ(w.ymaxplus->pos(), QPoint(P + 10, 10));
  EXPECT_EQ(w.TextYmax->pos(), QPoint(P, 28));
  EXPECT_EQ(w.TextYmin->geometry().bottom() + 1, R - 2 - 40);
  EXPECT_EQ(w.Frameleft->geometry(), QRect(P, 1, column, H - 1));

  // The overview bar takes nine tenths of the span between the shift buttons, centred.
  const int G = w.Xshift1[2]->geometry().right() + 1;
  const int S = w.Xshift1[1]->x() - G;
  const QRect bar = window->ScrollPanel->geometry();
  EXPECT_NEAR(bar.width(), 0.9 * S, 0.5);
  EXPECT_NEAR(bar.x() - G, G + S - (bar.right() + 1), 1);
  EXPECT_EQ(bar.y(), w.TextXmax->y());

  // In a main window that is not maximised the same window gets the reduced layout.
  main.showNormal();
  window->relayout();
  EXPECT_FALSE(w.TextXmin->isVisibleTo(window));
  EXPECT_EQ(graphRect(), QRect(w.state().PanelWidth, 0, W - w.state().PanelWidth, H));
}

// The width a line edit has for its text without scrolling it: the style's contents rectangle
// less the text margins, 2 pixels each side and the cursor after the text.
int TextRoom(const QLineEdit& box) {
  QStyleOptionFrame frame;
  frame.initFrom(&box);
  frame.rect = box.rect();
  frame.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &box);
  frame.state |= QStyle::State_Sunken;
  const QRect r = box.style()->subElementRect(QStyle::SE_LineEditContents, &frame, &box);
  const QMargins m = box.textMargins();
  return r.width() - m.left() - m.right() - 4 - 1 -
         std::max(1, box.style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, &box));
}

TEST_F(LayoutTest, LimitBoxesShowEveryDigitOfTheirLimits) {
  main.showMaximized();
  sub->showMaximized();
  const struct {
    double min, max;
    const char *minText, *maxText;
  } cases[] = {
      {0.04461, 0.6547, "0.04461", "0.6547"},
      {-0.07664, 0.02634, "-0.07664", "0.02634"},
      {1.2e-05, 3.4567e-05, "1.2e-5", "3.457e-5"},
      {-1234567, -0.0001234, "-1234567", "-1.234e-4"},
      {-9.876e-38, -1.234e-12, "-9.876e-38", "-1.234e-12"},
  };
  for (const auto& c : cases) {
    for (int axis : {GraphWidget::kXAxis, GraphWidget::kYAxis}) {
      window->CWGraph1->setAxisRange(axis, c.min, c.max);
      window->relayout();
      const GraphWindowBase& w = *window;
      QLineEdit* minBox = axis == GraphWidget::kXAxis ? w.TextXmin : w.TextYmin;
      QLineEdit* maxBox = axis == GraphWidget::kXAxis ? w.TextXmax : w.TextYmax;
      EXPECT_EQ(minBox->text().toStdString(), c.minText);
      EXPECT_EQ(maxBox->text().toStdString(), c.maxText);
      for (QLineEdit* box : {minBox, maxBox}) {
        EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()), TextRoom(*box))
            << box->objectName().toStdString() << " cuts " << box->text().toStdString();
      }
    }
  }
}

TEST_F(LayoutTest, ResidualGraphTakesTheTopFifthAndVerticalLinesFollow) {
  main.showMaximized();
  sub->showMaximized();
  const QRect whole = graphRect();
  window->residualSlot = 3;
  window->vertLines = -1;
  window->CWGraph1->setAxisLabelFormat(GraphWidget::kYAxis, ".####");
  window->residual->setAxisLabelFormat(GraphWidget::kYAxis, "e");
  window->relayout();

  const int A = static_cast<int>(std::lrint(0.2 * whole.height()));
  EXPECT_EQ(graphRect(), QRect(whole.x(), A, whole.width(), whole.height() - A));
  EXPECT_EQ(window->residual->geometry(), QRect(whole.x(), 0, whole.width(), A));
  EXPECT_TRUE(window->residual->isVisibleTo(window));
  EXPECT_EQ(window->residual->axisCaption(GraphWidget::kYAxis), " ");
  EXPECT_EQ(window->residual->axisLabelFormat(GraphWidget::kYAxis), "e");  // its fit's own
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(window->findChild<QFrame*>(QString("PanelVert_%1").arg(i))->y(), A + 3);
  }
  ASSERT_FALSE(window->vertLineCalls.empty());
  EXPECT_EQ(window->vertLineCalls.back(), std::make_pair(std::int16_t{-1}, window->CWGraph1));

  window->residualSlot = 0;
  window->relayout();
  EXPECT_EQ(graphRect(), whole);
  EXPECT_FALSE(window->residual->isVisibleTo(window));
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint at) {
  const Qt::MouseButtons buttons =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

TEST_F(LayoutTest, DraggedControlPanelDropsWhereReleasedOrWhereTheMouseLeft) {
  main.showMaximized();
  sub->showMaximized();
  QFrame* panel = window->ControlPanel;
  ControlPanelDrag drag(*panel, *window);
  int drops = 0;
  QObject::connect(&drag, &ControlPanelDrag::dropped, [&] { ++drops; });

  SendMouse(panel, QEvent::MouseButtonPress, QPoint(5, 5));
  EXPECT_TRUE(drag.dragging());
  EXPECT_FALSE(window->TextXmin->isEnabled());
  EXPECT_FALSE(window->yshift1[2]->isEnabled());
  SendMouse(panel, QEvent::MouseMove, panel->mapFrom(window, QPoint(300, 200)));
  EXPECT_EQ(panel->pos(), QPoint(0, 0));  // only the outline moves meanwhile
  SendMouse(panel, QEvent::MouseButtonRelease, panel->mapFrom(window, QPoint(300, 200)));
  EXPECT_EQ(panel->pos(), QPoint(300, 200));
  EXPECT_FALSE(drag.dragging());
  EXPECT_TRUE(window->TextXmin->isEnabled());
  EXPECT_TRUE(window->yshift1[2]->isEnabled());
  EXPECT_EQ(drops, 1);

  // Leaving the window drops the panel there, its corner kept within reach.
  SendMouse(panel, QEvent::MouseButtonPress, QPoint(5, 5));
  SendMouse(panel, QEvent::MouseMove, panel->mapFrom(window, QPoint(window->width() + 30, 150)));
  EXPECT_FALSE(drag.dragging());
  EXPECT_EQ(panel->pos(), QPoint(window->width() - 40, 150));
  EXPECT_EQ(drops, 2);

  // Other drag states do nothing.
  EndControlPanelDrag(*panel, 10, 10, kDragOver, 0, 0, *window);
  EXPECT_EQ(panel->pos(), QPoint(window->width() - 40, 150));
}

}  // namespace
}  // namespace graph
