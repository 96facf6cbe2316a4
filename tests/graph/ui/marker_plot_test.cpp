// Graph plot 3 showing the markers of the active trace.

#include <gtest/gtest.h>
#include <QFrame>

#include "core/app_state.h"
#include "graph/graph_state.h"
#include "graph/plot_slots.h"
#include "graph/ui/marker_plot.h"
#include "test_graph_window.h"

namespace graph {
namespace {

using fxtest::FakeMainWindow;
using fxtest::TestGraphWindow;

class MarkerPlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data::DataSet& s = w.state().Plots.Slot[2];
    s.X = {0, 0, 1, 2, 3};
    s.Y = {0, 10, 11, 12, 13};
    s.PointCount = 4;
    s.FileName = "run.fxw";
    s.Markers.X[1] = 1.4f;
    s.Markers.X[2] = 2.6f;
    s.Markers.Count = 2;
    frame.setVisible(false);
  }
  void View(double xMin, double xMax) { w.CWGraph1->setAxisRange(GraphWidget::kXAxis, xMin, xMax); }

  FakeMainWindow main;
  TestGraphWindow w{kAnalysisWindow};
  QFrame frame;
  MarkerPoints points;
};

TEST_F(MarkerPlotTest, InitShowsTheFrameAndTheMarkersOnTheirSamples) {
  GraphWidget& g = *w.CWGraph1;
  const data::PlotSet& set = w.state().Plots;
  InitPlotMarkers(points, set.Slot[2].Markers, 2, g, &frame, set, 0);
  EXPECT_FALSE(frame.isHidden());
  EXPECT_TRUE(g.plotVisible(kMarkerPlot));
  ASSERT_EQ(g.plotPointCount(kMarkerPlot), 2);
  EXPECT_DOUBLE_EQ(g.plotX(kMarkerPlot, 1), 1.4f);
  EXPECT_EQ(g.plotY(kMarkerPlot, 1), 11);
  EXPECT_EQ(g.plotY(kMarkerPlot, 2), 13);
  EXPECT_EQ(g.plotCount(), 3);  // no plot added
}

TEST_F(MarkerPlotTest, ViewChangesHideOrRedrawButNeverShowThePlot) {
  GraphWidget& g = *w.CWGraph1;
  data::PlotSet& set = w.state().Plots;
  const data::MarkerList& markers = set.Slot[2].Markers;
  InitPlotMarkers(points, markers, 2, g, &frame, set, 0);

  // All markers left of the view: hidden, data kept; the range read from the graph.
  View(5, 9);
  PlotTraceMarkers(true, 2, set, markers, points, g, w.state().Current, 0);
  EXPECT_FALSE(g.plotVisible(kMarkerPlot));
  EXPECT_EQ(g.plotPointCount(kMarkerPlot), 2);
  EXPECT_EQ(w.state().Current.XMin, 5);

  // Values changed on a trace in memory: only a recompute redraws, and the plot stays hidden.
  View(0, 3);
  set.Slot[2].Y = {0, 20, 21, 22, 23};
  PlotTraceMarkers(false, 2, set, markers, points, g, w.state().Current, 0);
  EXPECT_EQ(g.plotY(kMarkerPlot, 1), 11);
  PlotTraceMarkers(true, 2, set, markers, points, g, w.state().Current, 0);
  EXPECT_EQ(g.plotY(kMarkerPlot, 1), 21);
  EXPECT_EQ(g.plotY(kMarkerPlot, 2), 23);
  EXPECT_FALSE(g.plotVisible(kMarkerPlot));

  // A decimated trace: the marker in view is interpolated between the samples in memory.
  set.Slot[2].Header.Decimation = 100;
  View(1, 2);
  PlotTraceMarkers(false, 2, set, markers, points, g, w.state().Current, 0);
  ASSERT_EQ(g.plotPointCount(kMarkerPlot), 2);
  EXPECT_NEAR(g.plotY(kMarkerPlot, 1), 21.4, 1e-5);
  EXPECT_EQ(g.plotY(kMarkerPlot, 2), 23);  // out of view: as it was
}

}  // namespace
}  // namespace graph
