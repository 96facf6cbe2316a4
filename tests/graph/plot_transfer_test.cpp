// Handing traces to a new analysis window, the temporary-file counter and the channel units.

#include "graph/plot_transfer.h"

#include <gtest/gtest.h>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "graph/display_units.h"
#include "graph/graph_state.h"
#include "graph/window_registry.h"

namespace graph {
namespace {

// Stands in for the analysis window: takes what the buffer holds when it opens, and empties it.
class ReceivingWindow : public GraphWindow {
 public:
  std::int16_t windowMode() const override { return kAnalysisWindow; }
  QWidget* widget() override { return nullptr; }
  GraphWidget* graph() override { return nullptr; }
};

// Swaps in a factory for the analysis window that records each hand-over, so a test can inspect
// what was sent after the exchange buffer has been emptied.
class PlotTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registering returns the factory it replaces, which TearDown puts back so that this lambda,
    // holding the fixture's pointer, does not outlive the fixture.
    previous = graph::RegisterWindowFactory(
        kAnalysisWindow, [this](std::int16_t, const graph::WindowSource&) {
          // The copy must come before the clearing, or the tests would see an empty exchange.
          received.push_back(gPlotExchange);
          ClearPlotExchange();
          // The fixture owns the window; the caller gets only a raw pointer, valid until the
          // fixture is destroyed.
          windows.push_back(std::make_unique<ReceivingWindow>());
          return windows.back().get();
        });
  }
  void TearDown() override { graph::RegisterWindowFactory(kAnalysisWindow, previous); }
  // Fills slot k with 0-based samples shifted up by one behind a filler element, and appends the
  // slot to the legend order. PlotCount is incremented first, so the first trace lands at position
  // 1.
  void put(int k, std::vector<double> x, std::vector<double> y, std::string name) {
    data::DataSet& d = source.Slot[k];
    d.PointCount = static_cast<std::int32_t>(x.size());
    d.X = {0};
    d.Y = {0};
    d.X.insert(d.X.end(), x.begin(), x.end());
    d.Y.insert(d.Y.end(), y.begin(), y.end());
    d.FileName = std::move(name);
    d.Header.Comment = "of " + d.FileName;
    source.SlotOrder[++source.PlotCount] = static_cast<std::int16_t>(k);
  }

  data::PlotSet source;
  std::vector<PlotExchange> received;
  std::vector<std::unique_ptr<ReceivingWindow>> windows;
  graph::WindowFactory previous;
};

// Slot 4 is added before slot 2, so legend order differs from slot order and a transfer that
// sorted or renumbered the slots would fail.
TEST_F(PlotTransferTest, TracesKeepTheirSlotsAndLegendOrder) {
  source.XUnit = "s";
  put(4, {0.1, 0.2}, {4, 5}, "four.fxw");
  put(2, {0.1, 0.2, 0.3}, {2, 3, 4}, "two.fxw");
  const data::PlotSet before = source;
  // Sending must fill in the traces without resetting the exchange, or this marker would be lost.
  gPlotExchange.MarkerCount = 1;  // markers put in by the sender just before
  gPlotExchange.Markers = {0, 0.15f};

  ASSERT_NE(SendPlotsToAnalysis(kAnalysisWindow, source, gPlotExchange), nullptr);
  ASSERT_EQ(received.size(), 1u);
  const PlotExchange& got = received[0];
  EXPECT_EQ(got.PlotCount, 2);
  EXPECT_EQ(got.SlotOrder[1], 4);
  EXPECT_EQ(got.SlotOrder[2], 2);
  EXPECT_EQ(got.Slot[2].X, before.Slot[2].X);
  EXPECT_EQ(got.Slot[4].Y, before.Slot[4].Y);
  EXPECT_EQ(got.Slot[2].PointCount, 3);
  EXPECT_EQ(got.Slot[4].FileName, "four.fxw");
  EXPECT_EQ(got.Slot[4].Header.Comment, "of four.fxw");
  EXPECT_EQ(got.MarkerCount, 1);
  EXPECT_EQ(source.Slot[2].X, before.Slot[2].X);  // the sender keeps its traces
  EXPECT_EQ(gPlotExchange.PlotCount, 0);          // emptied by the new window
}

// The source is scaled by 1000 and flagged as milli, then sent. The received values must equal the
// originals exactly, with no rounding left over from the round trip, and the X flag must be back
// at 0.
TEST_F(PlotTransferTest, MilliDisplayGoesBackToFileUnits) {
  source.XUnit = "s";
  put(1, {0.001, 0.0015, 0.0302}, {0.25, 0.5, 0.7}, "Channel1");
  const data::PlotSet fileUnits = source;
  ConvertPlotsX(source, true);
  ConvertPlotsY(source, true);
  source.XMilli = -1;
  source.YMilli = -1;
  // Confirms the conversion took effect: the third sample, 0.0302 s, shows as 30.2 ms.
  ASSERT_DOUBLE_EQ(source.Slot[1].X[3], 30.2);

  SendPlotsToAnalysis(kAnalysisWindow, source, gPlotExchange);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].Slot[1].X, fileUnits.Slot[1].X);
  EXPECT_EQ(received[0].Slot[1].Y, fileUnits.Slot[1].Y);
  EXPECT_EQ(received[0].XMilli, 0);
}

TEST_F(PlotTransferTest, NoTraceOpensAnEmptyWindowAndBadSlotsAreSkipped) {
  SendPlotsToAnalysis(kAnalysisWindow, source, gPlotExchange);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].PlotCount, 0);

  // The order becomes 3, 12, 5; the receiver must get 3, 5 with the gap closed and a count of 2.
  put(3, {1}, {1}, "three");
  source.SlotOrder[++source.PlotCount] = 12;  // no such slot
  put(5, {1}, {1}, "five");
  SendPlotsToAnalysis(kAnalysisWindow, source, gPlotExchange);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].PlotCount, 2);
  EXPECT_EQ(received[1].SlotOrder[1], 3);
  EXPECT_EQ(received[1].SlotOrder[2], 5);
  EXPECT_EQ(received[1].SlotOrder[3], 0);
}

// Values outside the range restart at 0 as well: 12000 and -3 both give 0, just as 9999 does.
TEST(TempFileNumberTest, CountsUpAndWrapsAfter9999) {
  const std::pair<std::int16_t, std::int16_t> cases[] = {{0, 1},    {41, 42},   {9998, 9999},
                                                         {9999, 0}, {12000, 0}, {-3, 0}};
  for (auto [before, after] : cases) {
    // The counter is changed in place, so each case works on a copy.
    std::int16_t n = before;
    NextTempFileNumber(n);
    EXPECT_EQ(n, after) << before;
  }
}

}  // namespace
}  // namespace graph
