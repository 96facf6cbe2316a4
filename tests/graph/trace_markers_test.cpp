// Markers placed on the samples of their trace, and kept in step with the view and the values.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graph/trace_markers.h"

namespace graph {
namespace {

constexpr int kSlot = 4;

// A plot set whose slot 4 holds the trace (1-based arrays) and a marker list.
struct Trace {
  data::PlotSet set;
  data::MarkerList markers;

  Trace(const std::vector<double>& x, const std::vector<double>& y, std::vector<float> marks,
        std::int16_t decimation = 0) {
    data::DataSet& s = set.Slot[kSlot];
    s.X.assign(1, 0.0);
    s.X.insert(s.X.end(), x.begin(), x.end());
    s.Y.assign(1, 0.0);
    s.Y.insert(s.Y.end(), y.begin(), y.end());
    s.PointCount = static_cast<std::int32_t>(x.size());
    s.Header.Decimation = decimation;
    s.FileName = "trace.fxw";
    for (std::size_t i = 0; i < marks.size(); ++i) markers.X[i + 1] = marks[i];
    markers.Count = static_cast<std::int16_t>(marks.size());
  }
};

data::AxisRange View(double xMin, double xMax) {
  data::AxisRange r;
  r.XMin = xMin;
  r.XMax = xMax;
  return r;
}

TEST(PlaceMarkersOnSamples, NearestSampleSearchedOnFromThePreviousMarker) {
  const std::vector<double> x = {0, 1, 2, 3}, y = {10, 11, 12, 13};
  struct Case {
    const char* what;
    std::vector<float> markers;
    std::int16_t milli;
    std::vector<std::int32_t> index;
    std::vector<double> shownX;
  };
  const Case cases[] = {
      {"nearer the sample below", {1.4f}, 0, {2}, {1.4f}},
      {"equal distances keep the later sample", {1.5f}, 0, {3}, {1.5}},
      {"beyond the last sample", {7}, 0, {4}, {7}},
      {"before the first sample", {-2}, 0, {1}, {-2}},
      {"a lower marker lands next to its predecessor", {2.0f, 0.5f}, 0, {3, 2}, {2, 0.5}},
      {"ascending markers", {0.2f, 1.1f, 2.9f}, 0, {1, 2, 4}, {0.2f, 1.1f, 2.9f}},
      // Trace X in ms; markers in seconds.
      {"milli display", {0.002f}, -1, {3}, {1000.0 * 0.002f}},
  };
  for (const Case& c : cases) {
    Trace t(x, y, c.markers);
    MarkerPoints p;
    PlaceMarkersOnSamples(p, t.markers, kSlot, t.set, c.milli);
    ASSERT_EQ(p.count(), static_cast<std::int32_t>(c.markers.size())) << c.what;
    for (std::size_t i = 0; i < c.index.size(); ++i) {
      EXPECT_EQ(p.MarkerIndex[i + 1], c.index[i]) << c.what << " #" << i + 1;
      EXPECT_EQ(p.MarkerY[i + 1], y[static_cast<std::size_t>(c.index[i] - 1)]) << c.what;
      EXPECT_DOUBLE_EQ(p.MarkerX[i + 1], c.shownX[i]) << c.what;
    }
  }
}

TEST(PlaceMarkersOnSamples, CountsAndEmptyTracesStayInBounds) {
  // A count beyond the 50 positions a list holds uses those 50; a negative count none.
  Trace many({0, 1}, {5, 6}, {});
  many.markers.Count = 70;
  MarkerPoints p;
  PlaceMarkersOnSamples(p, many.markers, kSlot, many.set, 0);
  EXPECT_EQ(p.count(), data::kMaxMarkers);
  many.markers.Count = -3;
  PlaceMarkersOnSamples(p, many.markers, kSlot, many.set, 0);
  EXPECT_EQ(p.count(), 0);

  // A trace without samples, or a slot outside 1..10: markers sit on sample 1 with Y 0.
  Trace empty({}, {}, {1.0f, 2.0f});
  PlaceMarkersOnSamples(p, empty.markers, kSlot, empty.set, 0);
  ASSERT_EQ(p.count(), 2);
  EXPECT_EQ(p.MarkerIndex[2], 1);
  EXPECT_EQ(p.MarkerY[2], 0);
  PlaceMarkersOnSamples(p, empty.markers, 11, empty.set, 0);
  EXPECT_EQ(p.MarkerY[1], 0);
}

TEST(UpdateMarkersInView, TraceInMemoryKeepsItsSampleIndexes) {
  Trace t({0, 1, 2, 3}, {10, 11, 12, 13}, {1.0f, 2.2f});
  MarkerPoints p;
  PlaceMarkersOnSamples(p, t.markers, kSlot, t.set, 0);
  t.set.Slot[kSlot].Y = {0, 20, 21, 22, 23};  // the values changed, the samples did not

  EXPECT_EQ(UpdateMarkersInView(p, false, kSlot, t.set, t.markers, View(0, 3), 0),
            MarkerPlotChange::None);
  EXPECT_EQ(p.MarkerY[1], 11);  // not touched, though out of date

  EXPECT_EQ(UpdateMarkersInView(p, true, kSlot, t.set, t.markers, View(0, 3), 0),
            MarkerPlotChange::Redraw);
  EXPECT_EQ(p.MarkerY[1], 21);
  EXPECT_EQ(p.MarkerY[2], 22);
  EXPECT_EQ(p.MarkerX[2], 2.2f);
}

TEST(UpdateMarkersInView, NoMarkerInViewHidesThePlotAndKeepsItsPoints) {
  Trace t({0, 1, 2, 3}, {10, 11, 12, 13}, {0.5f, 2.5f});
  MarkerPoints p;
  PlaceMarkersOnSamples(p, t.markers, kSlot, t.set, 0);
  const MarkerPoints before = p;
  for (const data::AxisRange& view : {View(5, 9), View(-9, -1), View(1, 2)}) {
    EXPECT_EQ(UpdateMarkersInView(p, true, kSlot, t.set, t.markers, view, 0),
              MarkerPlotChange::Hide)
        << view.XMin << ".." << view.XMax;
    EXPECT_EQ(p.MarkerY, before.MarkerY);
  }
  // In milli display the view is in ms: 0.5 s and 2.5 s are at 500 and 2500 ms.
  EXPECT_EQ(UpdateMarkersInView(p, true, kSlot, t.set, t.markers, View(400, 600), -1),
            MarkerPlotChange::Redraw);
  Trace none({0, 1}, {0, 1}, {});
  EXPECT_EQ(UpdateMarkersInView(p, true, kSlot, none.set, none.markers, View(0, 1), 0),
            MarkerPlotChange::None);
}

TEST(UpdateMarkersInView, DecimatedTraceInterpolatesTheMarkersInView) {
  // Every tenth sample of a huge trace in memory: X = 0, 10, 20, 30.
  const std::vector<double> x = {0, 10, 20, 30}, y = {0, 100, 300, 600};
  struct Case {
    const char* what;
    float marker;
    double shownX, shownY;
  };
  const Case cases[] = {
      {"between two samples", 15, 15, 200},
      {"on a sample", 20, 20, 300},
      {"before the first sample", -4, -4, 0},
      {"beyond the last sample in memory", 34, 30, 600},
  };
  for (const Case& c : cases) {
    Trace t(x, y, {c.marker}, 10);
    MarkerPoints p;
    PlaceMarkersOnSamples(p, t.markers, kSlot, t.set, 0);
    ASSERT_EQ(UpdateMarkersInView(p, false, kSlot, t.set, t.markers, View(-10, 40), 0),
              MarkerPlotChange::Redraw)
        << c.what;
    EXPECT_DOUBLE_EQ(p.MarkerX[1], c.shownX) << c.what;
    EXPECT_DOUBLE_EQ(p.MarkerY[1], c.shownY) << c.what;
  }
}

TEST(UpdateMarkersInView, DecimatedTraceLeavesMarkersOutsideTheViewAlone) {
  Trace t({0, 10, 20, 30}, {0, 100, 300, 600}, {5, 15, 25}, 10);
  MarkerPoints p;
  p.resize(3);
  p.MarkerX[1] = p.MarkerY[1] = p.MarkerX[3] = p.MarkerY[3] = -7;
  ASSERT_EQ(UpdateMarkersInView(p, false, kSlot, t.set, t.markers, View(12, 18), 0),
            MarkerPlotChange::Redraw);
  EXPECT_EQ(p.MarkerX[2], 15);
  EXPECT_EQ(p.MarkerY[2], 200);
  EXPECT_EQ(p.MarkerX[1], -7);
  EXPECT_EQ(p.MarkerY[3], -7);

  // A marker lower than its predecessor, which ended on the last of two samples at one X:
  // the sample's value, never a division by zero.
  Trace twin({0, 10, 20, 20}, {0, 100, 200, 260}, {25, 5}, 10);
  ASSERT_EQ(UpdateMarkersInView(p, false, kSlot, twin.set, twin.markers, View(-10, 40), 0),
            MarkerPlotChange::Redraw);
  EXPECT_EQ(p.MarkerX[1], 20);
  EXPECT_EQ(p.MarkerX[2], 5);
  EXPECT_EQ(p.MarkerY[2], 260);

  // Milli display: a marker at 0.015 s on a trace in ms.
  Trace ms({0, 10, 20}, {0, 100, 300}, {0.015f}, 10);
  ASSERT_EQ(UpdateMarkersInView(p, false, kSlot, ms.set, ms.markers, View(0, 20), -1),
            MarkerPlotChange::Redraw);
  EXPECT_NEAR(p.MarkerX[1], 15, 1e-4);
  EXPECT_NEAR(p.MarkerY[1], 200, 1e-2);
}

}  // namespace
}  // namespace graph
