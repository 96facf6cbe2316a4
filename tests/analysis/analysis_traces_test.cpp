// What the analysis window does with its traces without a display: the exchange hand-over, the
// markers frame rule and the question about an unsaved 3-D data set.

#include "analysis/analysis_traces.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "msgbox_answerer.h"

namespace analysis {
namespace {

// Feeds hand-built exchanges, plot sets and fields to the display-free functions of the analysis
// window and checks what they leave behind. The exchange tests build their input here, once as a
// local value and once in the global gPlotExchange, where the emptied source matters. The
// remaining tests set the few fields that a decision reads and compare the answer, with a scripted
// message box standing in for the user.
graph::PlotExchange exchangeOf(std::int16_t fromMultiY) {
  graph::PlotExchange ex;
  for (int k : {2, 7}) {
    data::DataSet& d = ex.Slot[static_cast<std::size_t>(k)];
    d.X = {0, 1, 2};
    d.Y = {0, 5, 6};
    d.PointCount = 2;
    d.FileName = "f" + std::to_string(k);
    d.Header.YUnit = "Volts";
    d.Header.FromMultiY = fromMultiY;
  }
  ex.SlotOrder = {0, 7, 11, 2};  // a legend entry that names no slot is skipped
  // The count includes the entry 11, so the set taken from this exchange ends with two plots and
  // slot 2 moves up from place 3 to place 2.
  ex.PlotCount = 3;
  // Element 0 is filler: the two counted markers are X[1] = 0.5 and X[2] = 1.5.
  ex.Markers = {0, 0.5f, 1.5f};
  ex.MarkerCount = 2;
  return ex;
}

TEST(TakePlotExchange, MarkersOfAMultiColumnFileAreSharedOthersCopied) {
  for (std::int16_t multi : {std::int16_t(-1), std::int16_t(0)}) {
    graph::PlotExchange ex = exchangeOf(multi);
    data::PlotSet set;
    AnalysisFields fields;
    TakePlotExchange(set, fields, ex);
    EXPECT_EQ(set.PlotCount, 2);
    EXPECT_EQ(set.SlotOrder[1], 7);
    EXPECT_EQ(set.SlotOrder[2], 2);
    EXPECT_EQ(set.Slot[7].FileName, "f7");
    EXPECT_EQ(set.Slot[2].PointCount, 2);
    EXPECT_EQ(set.Slot[2].Y, (std::vector<double>{0, 5, 6}));
    EXPECT_EQ(fields.SharedMarkers.Count, multi ? 2 : 0);
    EXPECT_EQ(set.Slot[7].Markers.Count, multi ? 0 : 2);
    EXPECT_EQ(set.Slot[2].Markers.Count, multi ? 0 : 2);
    EXPECT_FLOAT_EQ(multi ? fields.SharedMarkers.X[2] : set.Slot[2].Markers.X[2], 1.5f);
  }
}

TEST(TakePlotExchange, EmptiesTheExchangeItReads) {
  graph::gPlotExchange = exchangeOf(0);
  data::PlotSet set;
  AnalysisFields fields;
  TakePlotExchange(set, fields, graph::gPlotExchange);
  EXPECT_EQ(graph::gPlotExchange.PlotCount, 0);
  EXPECT_EQ(graph::gPlotExchange.MarkerCount, 0);
  EXPECT_TRUE(graph::gPlotExchange.Slot[7].FileName.empty());
  EXPECT_TRUE(graph::gPlotExchange.Slot[2].Header.YUnit.empty());
}

TEST(MarkersFrame, ShownWhenExactlyOneListHasMarkers) {
  struct Case {
    std::int16_t shared, own;
    bool shown;
  };
  // Markers in both lists hide the frame just as none at all do, so a plain test for any marker
  // would fail the last case.
  for (const Case c : {Case{0, 0, false}, Case{2, 0, true}, Case{0, 3, true}, Case{2, 3, false}}) {
    data::PlotSet set;
    set.ActiveSlot = 4;
    set.Slot[4].Markers.Count = c.own;
    AnalysisFields fields;
    fields.SharedMarkers.Count = c.shared;
    EXPECT_EQ(MarkersFrameShown(set, fields), c.shown) << c.shared << " " << c.own;
  }
}

TEST(ConfirmUnsaved3D, AsksOnlyForADataSetInNoFile) {
  AnalysisFields fields;
  fields.Is3D = 1;
  fields.FileName3D = "";
  {
    fxtest::MsgBoxAnswerer boxes({platform::MsgResult::No});
    // The scripted No must come back as false, which tells the caller not to go on.
    EXPECT_FALSE(ConfirmUnsaved3D(fields, "exit"));
    EXPECT_THAT(boxes.texts(),
                ::testing::ElementsAre("WARNING :  not saved.\r\nDo you still want to exit ?"));
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Question);
  }
  fields.Saved3D = -1;
  // No reply is scripted, and the empty list of texts below shows that the true result came
  // without a question.
  fxtest::MsgBoxAnswerer boxes;
  EXPECT_TRUE(ConfirmUnsaved3D(fields, "exit"));
  EXPECT_TRUE(boxes.texts().empty());
}

}  // namespace
}  // namespace analysis
