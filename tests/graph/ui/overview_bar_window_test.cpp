// The overview bar on a window: shown only maximised, drawn for the graph's X axis, dragged with
// the mouse along the track.

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "core/app_state.h"
#include "graph/graph_state.h"
#include "graph/ui/overview_bar.h"
#include "test_graph_window.h"

namespace graph {
namespace {

using fxtest::FakeMainWindow;
using fxtest::TestGraphWindow;

class OverviewBarWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main.setWindowState(Qt::WindowMaximized);  // the window gets its full layout
    bar = CreateOverviewBar(&w, w.ControlPanel);
    bar.ScrollPanel->setGeometry(300, 5, 201, 20);
    data::PlotSet& set = w.state().Plots;
    set.ActiveSlot = 1;
    set.XUnit = "s";
    data::DataSet& s = set.Slot[1];
    s.Header.FirstX = 0;
    s.Header.LastX = 100;
    s.PointCount = 101;
    s.FileName = "Tmp0001";
    SetView(20, 30);
  }
  void SetView(double xMin, double xMax) {
    w.CWGraph1->setAxisRange(GraphWidget::kXAxis, xMin, xMax);
    w.state().Current.XMin = xMin;
    w.state().Current.XMax = xMax;
  }
  void Mouse(QEvent::Type type, double x) {
    QMouseEvent e(type, QPointF(x, 5), QPointF(x, 5), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(bar.ScrollLabel, &e);
  }
  double XMin() const { return w.CWGraph1->axisMinimum(GraphWidget::kXAxis); }
  double XMax() const { return w.CWGraph1->axisMaximum(GraphWidget::kXAxis); }

  FakeMainWindow main;
  TestGraphWindow w{kAnalysisWindow};
  OverviewBarControls bar;
};

TEST_F(OverviewBarWindowTest, ShownOnlyInAMaximisedWindow) {
  bar.DisplayInfo->setChecked(true);
  LayoutOverviewBar(&w, bar);
  EXPECT_EQ(bar.ScrollLabel->width(), 200);
  EXPECT_FALSE(bar.ScrollPanel->isHidden());

  ShowOverviewBar(true, bar, w);
  EXPECT_FALSE(bar.ScrollPanel->isHidden());
  EXPECT_FALSE(bar.FilePts->isHidden());
  EXPECT_EQ(bar.ScrollRect->x(), 40);
  EXPECT_EQ(bar.ScrollRect->width(), 20);
  EXPECT_EQ(bar.ScrollLabel->text(), "Display 10 % of Active File");
  EXPECT_EQ(bar.FileBytes->text(), "");
  EXPECT_EQ(bar.FilePts->text(), "101 Points");

  // Unchecked: neither the bar nor the labels.
  ShowOverviewBar(false, bar, w);
  EXPECT_TRUE(bar.ScrollPanel->isHidden());
  EXPECT_TRUE(bar.FileBytes->isHidden());

  // A restored window never shows the bar; a minimised one leaves it as it was.
  w.setWindowState(Qt::WindowNoState);
  ShowOverviewBar(true, bar, w);
  EXPECT_TRUE(bar.ScrollPanel->isHidden());
  EXPECT_FALSE(bar.FilePts->isHidden());
  bar.ScrollPanel->setVisible(true);
  LayoutOverviewBar(&w, bar);
  EXPECT_TRUE(bar.ScrollPanel->isHidden());
  bar.ScrollPanel->setVisible(true);
  w.setWindowState(Qt::WindowMinimized);
  LayoutOverviewBar(&w, bar);
  EXPECT_FALSE(bar.ScrollPanel->isHidden());

  // A maximised window in a main window that is not has no bottom row to hold the bar: it
  // would stand at the window's top edge.
  w.setWindowState(Qt::WindowMaximized);
  main.setWindowState(Qt::WindowNoState);
  ShowOverviewBar(true, bar, w);
  EXPECT_TRUE(bar.ScrollPanel->isHidden());
  bar.ScrollPanel->setVisible(true);
  LayoutOverviewBar(&w, bar);
  EXPECT_TRUE(bar.ScrollPanel->isHidden());
}

TEST_F(OverviewBarWindowTest, DraggingTheRectangleMovesTheXAxis) {
  bar.DisplayInfo->setChecked(true);
  LayoutOverviewBar(&w, bar);
  UpdateOverviewBar(bar, w.state().Plots, *w.CWGraph1);
  EXPECT_EQ(bar.ScrollRect->palette().color(QPalette::Window),
            QColor(gTraceColors[1] & 0xFF, (gTraceColors[1] >> 8) & 0xFF, gTraceColors[1] >> 16));
  OverviewBarDrag drag(bar, w);

  // A press beside the rectangle starts nothing.
  Mouse(QEvent::MouseButtonPress, 10);
  Mouse(QEvent::MouseMove, 100);
  EXPECT_EQ(XMin(), 20);
  EXPECT_TRUE(w.scaleChanges.empty());

  // Less than a pixel: nothing moves.
  Mouse(QEvent::MouseButtonPress, 45);
  EXPECT_TRUE(drag.dragging());
  EXPECT_EQ(drag.offset(), 5);
  Mouse(QEvent::MouseMove, 45.5);
  EXPECT_EQ(XMin(), 20);
  EXPECT_EQ(bar.ScrollRect->x(), 40);

  // Along the track: the span is kept, the boxes and the current range follow.
  Mouse(QEvent::MouseMove, 95);
  EXPECT_EQ(bar.ScrollRect->x(), 90);
  EXPECT_DOUBLE_EQ(XMin(), 45);
  EXPECT_DOUBLE_EQ(XMax(), 55);
  EXPECT_EQ(w.TextXmin->text(), "45");
  EXPECT_EQ(w.TextXmax->text(), "55");
  EXPECT_DOUBLE_EQ(w.state().Current.XMin, 45);
  ASSERT_FALSE(w.scaleChanges.empty());
  EXPECT_DOUBLE_EQ(w.scaleChanges.back().current.XMin, 45);
  EXPECT_EQ(bar.ScrollLabel->text(), "Display 10 % of Active File");

  // Past the track's end: beyond the trace's last X, span kept.
  Mouse(QEvent::MouseMove, 245);
  EXPECT_DOUBLE_EQ(XMin(), 120);
  EXPECT_DOUBLE_EQ(XMax(), 130);
  EXPECT_EQ(bar.ScrollLabel->text(), "Display 0 % of Active File");

  // Released: moves no longer drag.
  Mouse(QEvent::MouseButtonRelease, 245);
  EXPECT_FALSE(drag.dragging());
  Mouse(QEvent::MouseMove, 60);
  EXPECT_DOUBLE_EQ(XMin(), 120);
}

TEST_F(OverviewBarWindowTest, EmptySpanHidesTheRectangleAndCaption) {
  w.state().Plots.Slot[1].Header.LastX = 0;
  UpdateOverviewBar(bar, w.state().Plots, *w.CWGraph1);
  EXPECT_TRUE(bar.ScrollRect->isHidden());
  EXPECT_TRUE(bar.ScrollLabel->isHidden());
  w.state().Plots.Slot[1].Header.LastX = 50;
  SetView(0, 0.25);
  UpdateOverviewBar(bar, w.state().Plots, *w.CWGraph1);
  EXPECT_FALSE(bar.ScrollRect->isHidden());
  EXPECT_EQ(bar.ScrollRect->width(), 10);
  EXPECT_EQ(bar.ScrollLabel->text(), "Display 0.50 % of Active File");
}

}  // namespace
}  // namespace graph
