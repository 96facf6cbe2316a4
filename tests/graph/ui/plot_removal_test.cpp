// Erase and Undo of the active trace: the legend closing up, one level of Undo with the trace's
// markers and header, the slot Undo chooses when the old one was taken, a full window, and the
// Comments window following.

#include "graph/ui/plot_removal.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include "core/app_state.h"
#include "graph/graph_state.h"
#include "graph/plot_slots.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/graph_widget.h"
#include "msgbox_answerer.h"
#include "trace_window.h"

namespace graph {
namespace {

using fxtest::FakeMainWindow;
using fxtest::MsgBoxAnswerer;
using fxtest::TraceWindow;

// Each test owns its window through a unique_ptr, while the record of the erased trace sits in the
// fixture. RemovePlot fills that record and UndoRemovePlot reads it, so a test must pass the same
// one to both.
class PlotRemovalTest : public ::testing::Test {
 protected:
  // The Comments window is reached through free functions that take no trace window, so one left
  // open would carry over into the next test.
  void TearDown() override { UnloadCommentsWindow(); }
  // Slot k with three samples whose Y starts at k, shown at the next legend position.
  static void add(TraceWindow& w, int k) {
    // The slot number goes into both the first Y and the file name, so a trace can still be
    // recognised after it moves to another position or slot.
    w.addTrace(k, {1, 2, 3}, {k * 1.0, 0, 0}, "/data/t" + std::to_string(k) + ".fxw");
    data::DataSet& d = w.state().Plots.Slot[k];
    d.Header.Comment = "comment " + std::to_string(k);
    d.Header.SfTitle = "HVX";
    d.Header.XUnit = "s";
  }
  // The caller takes ownership of the returned window. The active argument is a slot number, not a
  // legend position, and it is set before the refresh because the legend draws the active trace
  // differently.
  static TraceWindow* make(std::initializer_list<int> filled, int active,
                           std::int16_t kind = kAnalysisWindow) {
    auto* w = new TraceWindow(kind);
    for (int k : filled) add(*w, k);
    w->state().Plots.ActiveSlot = static_cast<std::int16_t>(active);
    RefreshPlotLegend(*w);
    return w;
  }
  // The slot drawn at each legend position, told by the first Y of the graph plot.
  static std::vector<int> drawnSlots(TraceWindow& w) {
    std::vector<int> drawn;
    // Plots below kFirstTracePlot are not traces, so legend position 1 is plot kFirstTracePlot.
    // Samples count from 1, hence index 1 for the first Y.
    for (int p = kFirstTracePlot; p <= w.CWGraph1->plotCount(); ++p) {
      drawn.push_back(static_cast<int>(w.CWGraph1->plotY(p, 1)));
    }
    return drawn;
  }
  static std::vector<int> order(const data::PlotSet& set) {
    // Legend positions count from 1, so entry 0 is skipped, and entries beyond PlotCount are not
    // part of the legend.
    return std::vector<int>(set.SlotOrder.begin() + 1, set.SlotOrder.begin() + 1 + set.PlotCount);
  }

  FakeMainWindow main;
  data::RemovedPlot removed;
};

TEST_F(PlotRemovalTest, EraseClosesTheLegendAndMakesTheLastTraceActive) {
  std::unique_ptr<TraceWindow> w(make({1, 2, 3}, 2));
  data::PlotSet& set = w->state().Plots;
  // Slot 1 survives the erase, so the 0 expected below shows that the second choice is dropped
  // even when its trace remains.
  set.SecondSlot = 1;

  RemovePlot(*w, removed);
  EXPECT_EQ(order(set), (std::vector<int>{1, 3}));
  EXPECT_EQ(drawnSlots(*w), (std::vector<int>{1, 3}));
  // Slot 3 has moved from position 3 to position 2, which is now the last one, and so becomes
  // active.
  EXPECT_EQ(set.ActiveSlot, 3);
  EXPECT_EQ(set.SecondSlot, 0);
  EXPECT_EQ(w->label(2)->text(), "/data/t3.fxw");
  EXPECT_FALSE(w->label(3)->isVisibleTo(w.get()));
  EXPECT_TRUE(w->button("UndoRemove")->isEnabled());

  // The freed slot: no name, no points, no comment or stopped-flow texts; other fields stay.
  const data::DataSet& freed = set.Slot[2];
  EXPECT_TRUE(freed.isFree());
  EXPECT_EQ(freed.PointCount, 0);
  EXPECT_EQ(freed.Header.Comment, "");
  EXPECT_EQ(freed.Header.SfTitle, "");
  EXPECT_EQ(freed.Header.XUnit, "s");
  EXPECT_EQ(removed.Slot, 2);
  EXPECT_EQ(removed.FileName, "/data/t2.fxw");
  EXPECT_EQ(removed.Header.Comment, "comment 2");
}

TEST_F(PlotRemovalTest, EraseThenUndoRestoresThePlotAndItsMarkers) {
  std::unique_ptr<TraceWindow> w(make({1, 2, 3}, 2));
  data::PlotSet& set = w->state().Plots;
  set.Slot[2].Markers.X[1] = 1.5f;
  set.Slot[2].Markers.X[2] = 2.5f;
  set.Slot[2].Markers.Count = 2;

  RemovePlot(*w, removed);
  // The slot's own markers are gone at this point, so the two found after Undo must come from the
  // removed record.
  EXPECT_EQ(set.Slot[2].Markers.Count, 0);
  UndoRemovePlot(*w, removed);

  const data::DataSet& back = set.Slot[2];
  EXPECT_EQ(back.FileName, "/data/t2.fxw");
  EXPECT_EQ(back.PointCount, 3);
  EXPECT_EQ(back.Y[1], 2);
  EXPECT_EQ(back.Header.Comment, "comment 2");
  EXPECT_EQ(back.Header.SfTitle, "HVX");
  ASSERT_EQ(back.Markers.Count, 2);
  EXPECT_EQ(back.Markers.X[2], 2.5f);
  // At the end of the legend, active, in its slot's colour.
  EXPECT_EQ(order(set), (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(drawnSlots(*w), (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(set.ActiveSlot, 2);
  // Position 3 is plot kFirstTracePlot + 2, but the colour goes by slot: it is that of slot 2, not
  // of slot 3.
  EXPECT_EQ(w->CWGraph1->plotLineColor(kFirstTracePlot + 2), gTraceColors[2]);
  EXPECT_EQ(w->label(3)->text(), "/data/t2.fxw");
  EXPECT_TRUE(w->button("Remove")->isEnabled());
  EXPECT_FALSE(w->button("UndoRemove")->isEnabled());
  EXPECT_EQ(removed.PointCount, 0);
  EXPECT_EQ(removed.Header.Comment, "");

  // Only the last erase comes back, once.
  UndoRemovePlot(*w, removed);
  // The first Undo emptied the record, so a second one adds nothing; otherwise the count would be
  // 4.
  EXPECT_EQ(set.PlotCount, 3);
}

TEST_F(PlotRemovalTest, UndoTakesTheNextFreeSlotWhenItsOwnWasFilled) {
  std::unique_ptr<TraceWindow> w(make({1, 2, 3}, 2));
  data::PlotSet& set = w->state().Plots;
  RemovePlot(*w, removed);
  // The legend is now 1, 3, 2 with slot 2 occupied, which leaves 4 as the lowest free slot for the
  // Undo.
  add(*w, 2);  // a file loaded into the freed slot
  UndoRemovePlot(*w, removed);
  EXPECT_EQ(order(set), (std::vector<int>{1, 3, 2, 4}));
  EXPECT_EQ(set.ActiveSlot, 4);
  EXPECT_EQ(set.Slot[4].FileName, "/data/t2.fxw");
  // The data is still that of the old slot 2, with first Y 2, while the line colour checked next
  // follows the new slot 4.
  EXPECT_EQ(set.Slot[4].Y[1], 2);
  EXPECT_EQ(w->CWGraph1->plotLineColor(kFirstTracePlot + 3), gTraceColors[4]);
}

TEST_F(PlotRemovalTest, UndoIntoAFullWindowWarnsAndChangesNothing) {
  std::unique_ptr<TraceWindow> w(make({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5));
  w->setWindowTitle("Analyse 1");
  data::PlotSet& set = w->state().Plots;
  RemovePlot(*w, removed);
  // Refilling slot 5 brings the window back to ten traces, so the Undo finds no free slot.
  add(*w, 5);
  const std::vector<int> before = order(set);

  // The answerer has to exist before the Undo, since it records the warning raised during that
  // call.
  MsgBoxAnswerer answers;
  UndoRemovePlot(*w, removed);
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].text, "Too many plots on graph, can not do Undo Remove");
  EXPECT_EQ(answers.shown()[0].icon, platform::MsgIcon::Exclamation);
  EXPECT_EQ(answers.shown()[0].title, "Analyse 1");
  EXPECT_EQ(order(set), before);
  // A refused Undo keeps the record and its button, so the erased trace is not lost.
  EXPECT_EQ(removed.Slot, 5);
  EXPECT_EQ(removed.PointCount, 3);
  EXPECT_TRUE(w->button("UndoRemove")->isEnabled());
}

TEST_F(PlotRemovalTest, ErasingTheTenthPositionLeavesNoStaleDisplayedSlot) {
  std::unique_ptr<TraceWindow> w(make({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10));
  data::PlotSet& set = w->state().Plots;
  RemovePlot(*w, removed);
  EXPECT_EQ(set.PlotCount, 9);
  EXPECT_EQ(drawnSlots(*w), order(set));
  // Nothing moves up when the last position is erased, so an old entry could linger at position
  // 10. Here 10 is both the erased slot and its former position, and the lookup must give 0,
  // meaning not displayed.
  EXPECT_EQ(DisplayedPosition(set, 10), 0);
  EXPECT_EQ(set.ActiveSlot, 9);
  for (int p = 1; p <= 9; ++p) {
    EXPECT_EQ(w->label(p)->text().toStdString(), "/data/t" + std::to_string(p) + ".fxw");
  }
}

TEST_F(PlotRemovalTest, ErasingTheLastSpectrumEmptiesTheLegendAndClosesComments) {
  std::unique_ptr<TraceWindow> w(make({4}, 4, kSpectraWindow));
  // The legend panel is shown explicitly first, so that finding it hidden later is the effect of
  // the erase.
  w->Framefile->show();
  ToggleCommentsWindow(4, 1, w->state().Plots, w->FalseText);
  ASSERT_TRUE(CommentsWindowOpen());

  RemovePlot(*w, removed);
  EXPECT_EQ(w->state().Plots.PlotCount, 0);
  EXPECT_FALSE(w->Framefile->isVisibleTo(w.get()));
  EXPECT_FALSE(w->button("CommentsButton")->isEnabled());
  EXPECT_FALSE(w->button("LegendButton")->isEnabled());
  EXPECT_FALSE(CommentsWindowOpen());

  UndoRemovePlot(*w, removed);
  EXPECT_EQ(w->state().Plots.PlotCount, 1);
  EXPECT_TRUE(w->Framefile->isVisibleTo(w.get()));
  EXPECT_TRUE(w->button("CommentsButton")->isEnabled());
}

TEST_F(PlotRemovalTest, TheCommentsWindowFollowsEraseAndUndo) {
  std::unique_ptr<TraceWindow> w(make({1, 2, 3}, 2));
  data::PlotSet& set = w->state().Plots;
  ToggleCommentsWindow(2, 3, set, w->FalseText);
  // This text exists just in the Comments window so far; the header of slot 2 still says "comment
  // 2".
  SetCommentsText("typed, not yet confirmed");

  RemovePlot(*w, removed);
  // The edit stays with the erased slot, never in another trace's header.
  EXPECT_EQ(set.Slot[3].Header.Comment, "comment 3");
  // With the Comments window closed an erased slot's comment ends up empty; here the pending edit
  // is written to the slot and outlasts the clearing.
  EXPECT_EQ(set.Slot[2].Header.Comment, "typed, not yet confirmed");
  EXPECT_EQ(CommentsText(), "comment 3");

  UndoRemovePlot(*w, removed);
  // Undo brings back the header kept in the removed record, which never received the typed text,
  // so "comment 2" replaces the edit.
  EXPECT_EQ(CommentsText(), "comment 2");
}

}  // namespace
}  // namespace graph
