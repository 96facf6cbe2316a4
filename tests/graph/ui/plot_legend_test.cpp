// The legend of a graph window: labels in their traces' colours, the active and second plot
// chosen by clicks, and the Normal, Bold and Point display styles.

#include "graph/ui/plot_legend.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "core/app_state.h"
#include "graph/graph_state.h"
#include "graph/plot_slots.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/comments_window.h"
#include "graph/ui/graph_widget.h"
#include "platform/ui/colors.h"
#include "trace_window.h"

namespace graph {
namespace {

using fxtest::FakeMainWindow;
using fxtest::TraceWindow;

void Click(QWidget* label, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)),
                    Qt::LeftButton, Qt::LeftButton, modifiers);
  QApplication::sendEvent(label, &press);
}

// Five traces in slots 1, 2, 3, 4 and 6 (legend positions 1 to 5), slot 6 active.
class LegendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int k : {1, 2, 3, 4, 6}) {
      w.addTrace(k, {1, 2, 3}, {k * 1.0, 2, 3}, "/data/t" + std::to_string(k) + ".fxw");
      set().Slot[k].Header.Comment = "trace " + std::to_string(k);
    }
    set().ActiveSlot = 6;
    RefreshPlotLegend(w);
  }
  void TearDown() override { UnloadCommentsWindow(); }
  data::PlotSet& set() { return w.state().Plots; }
  GraphWidget& graph() { return *w.CWGraph1; }
  bool ordinary(int p) {
    const int k = set().SlotOrder[p];
    return LabelForeColor(*w.label(p)) == gTraceColors[k] &&
           LabelBackColor(*w.label(p)) == gPlotAreaColor;
  }
  bool inverted(int p) {
    const int k = set().SlotOrder[p];
    return LabelForeColor(*w.label(p)) == gPlotAreaColor &&
           LabelBackColor(*w.label(p)) == gTraceColors[k];
  }
  std::int32_t buttonFace() {
    return platform::QColorToBgr(QApplication::palette().color(QPalette::Button));
  }

  FakeMainWindow main;
  TraceWindow w;
};

// Every name reads on its background, ordinary or inverted, whatever the trace's colour: the
// red of slot 4 on the slate plot area (or slate on red) would not without the adjustment.
TEST_F(LegendTest, NamesReadOnTheirBackgroundInEveryTraceColour) {
  auto contrast = [](const QWidget* label) {
    return platform::ContrastRatio(label->palette().color(QPalette::WindowText),
                                   label->palette().color(QPalette::Window));
  };
  for (int active : {1, 2, 3, 4, 6}) {
    set().ActiveSlot = static_cast<std::int16_t>(active);
    RefreshPlotLegend(w);
    for (int p = 1; p <= 5; ++p) {
      EXPECT_GE(contrast(w.label(p)), 4.5) << "position " << p << ", slot " << set().SlotOrder[p]
                                           << (set().SlotOrder[p] == active ? " (active)" : "");
    }
  }
  // The colours asked for stay what the labels report.
  set().ActiveSlot = 6;
  RefreshPlotLegend(w);
  EXPECT_TRUE(ordinary(4));
  EXPECT_EQ(platform::QColorToBgr(w.label(4)->palette().color(QPalette::Window)), gPlotAreaColor);
}

TEST_F(LegendTest, RebuildShowsNamesInTraceColoursWithTheActiveOneInverted) {
  for (int p = 1; p <= 5; ++p) {
    EXPECT_TRUE(w.label(p)->isVisibleTo(&w)) << p;
    EXPECT_EQ(w.label(p)->text().toStdString(),
              "/data/t" + std::to_string(set().SlotOrder[p]) + ".fxw");
    EXPECT_EQ(p == 5 ? inverted(p) : ordinary(p), true) << p;
  }
  for (int p = 6; p <= 10; ++p) EXPECT_FALSE(w.label(p)->isVisibleTo(&w)) << p;
  EXPECT_EQ(w.marker(1)->text(), "5");
  EXPECT_EQ(LabelBackColor(*w.marker(1)), gTraceColors[6]);
  EXPECT_TRUE(w.button("CommentsButton")->isEnabled());
  EXPECT_TRUE(w.button("Remove")->isEnabled());

  // Names are cut to the window's width; the panel is sized to the labels.
  set().Slot[3].FileName = "/data/kinetics/november/run_0042.fxw";
  RefreshPlotLegend(w);
  EXPECT_LE(w.label(3)->text().size(), 16);
  for (int p = 1; p <= 5; ++p) EXPECT_EQ(w.label(p)->width(), 140 - 7) << p;
  EXPECT_EQ(w.Framefile->width(), 140);
  EXPECT_GE(w.Framefile->height(), 160);
  w.fullNames = true;
  RefreshPlotLegend(w);
  EXPECT_EQ(w.label(3)->text(), "/data/kinetics/november/run_0042.fxw");
  EXPECT_EQ(w.Framefile->width(), w.label(1)->width() + 7);
  EXPECT_GE(w.label(1)->width(), w.label(3)->sizeHint().width());

  // One plot: the analysis window cannot erase it; none: no comments.
  set().PlotCount = 1;
  RefreshPlotLegend(w);
  EXPECT_FALSE(w.button("Remove")->isEnabled());
  EXPECT_FALSE(w.label(2)->isVisibleTo(&w));
  set().PlotCount = 0;
  RefreshPlotLegend(w);
  EXPECT_FALSE(w.button("CommentsButton")->isEnabled());
  EXPECT_FALSE(w.label(1)->isVisibleTo(&w));
}

// The routines work on the labels and markers the window built for its legend, not on another
// control that happens to bear the same name.
TEST_F(LegendTest, OnlyTheWindowsOwnLegendLabelsAndMarkersAreShown) {
  auto* stray = new QLabel(&w);
  stray->setObjectName("FilesName_2");
  stray->hide();
  auto* strayMarker = new QLabel(&w);
  strayMarker->setObjectName("Curfile_1");
  RefreshPlotLegend(w);
  EXPECT_TRUE(stray->text().isEmpty());
  EXPECT_FALSE(stray->isVisibleTo(&w));
  ASSERT_GE(w.Panels.Legend.size(), 2u);
  EXPECT_EQ(w.label(2), w.Panels.Legend[1]);
  EXPECT_EQ(w.label(2)->text().toStdString(), "/data/t2.fxw");
  EXPECT_EQ(w.label(11), nullptr);
  EXPECT_EQ(w.label(0), nullptr);

  Click(w.label(3));
  EXPECT_TRUE(strayMarker->text().isEmpty());
  EXPECT_EQ(w.marker(1), w.Panels.Markers[0]);
  EXPECT_EQ(w.marker(1)->text(), "3");
  EXPECT_EQ(w.marker(3), nullptr);
}

TEST_F(LegendTest, SpectraAndKineticsWindowsKeepTheirOwnLegendRules) {
  TraceWindow spectra(kSpectraWindow);
  spectra.addTrace(2, {1, 2}, {1, 2}, "/s.fxw");
  spectra.state().Plots.ActiveSlot = 2;
  RefreshPlotLegend(spectra);
  EXPECT_TRUE(spectra.button("Remove")->isEnabled());
  EXPECT_TRUE(spectra.button("LegendButton")->isEnabled());
  spectra.state().Plots.PlotCount = 0;
  RefreshPlotLegend(spectra);
  EXPECT_FALSE(spectra.button("LegendButton")->isEnabled());

  TraceWindow kinetics(kKineticsWindow, 4);
  kinetics.Framefile->resize(50, 50);
  kinetics.addTrace(1, {1, 2}, {1, 2}, "Channel1");
  kinetics.addTrace(2, {1, 2}, {1, 2}, "Channel2");
  kinetics.state().Plots.ActiveSlot = 1;
  RefreshPlotLegend(kinetics);
  EXPECT_EQ(kinetics.label(1)->text(), "Channel1");
  EXPECT_FALSE(kinetics.label(3)->isVisibleTo(&kinetics));
  EXPECT_FALSE(kinetics.label(4)->isVisibleTo(&kinetics));
  EXPECT_EQ(kinetics.Framefile->size(), QSize(50, 50));
  EXPECT_EQ(kinetics.marker(1)->text(), "");
}

TEST_F(LegendTest, ClicksChooseTheActiveAndTheSecondPlot) {
  // The Comments window follows the active plot; the edit stays with the plot it was made on.
  LoadCommentsWindow();
  FillCommentsWindow(6, set());
  SetCommentsText("trace 6, edited");
  SetPlotStyleBold(w, graph(), set());
  ASSERT_EQ(graph().plotLineWidth(8), 2);

  Click(w.label(2));
  EXPECT_EQ(set().ActiveSlot, 2);
  EXPECT_TRUE(inverted(2));
  EXPECT_TRUE(ordinary(5));
  EXPECT_EQ(w.marker(1)->text(), "2");
  EXPECT_EQ(graph().plotLineWidth(5), 2);
  EXPECT_EQ(graph().plotLineWidth(8), 1);
  EXPECT_EQ(set().Slot[6].Header.Comment, "trace 6, edited");
  EXPECT_EQ(CommentsText(), "trace 2");

  // Shift on the active plot's own label changes nothing.
  Click(w.label(2), Qt::ShiftModifier);
  EXPECT_EQ(set().ActiveSlot, 2);
  EXPECT_EQ(set().SecondSlot, 0);
  EXPECT_EQ(w.marker(2)->text(), "");
  SetCommentsText("trace 2, edited");
  Click(w.label(2), Qt::ShiftModifier);
  // The same plot again: its stored comment is shown again, the edit not kept.
  EXPECT_EQ(set().Slot[2].Header.Comment, "trace 2");
  EXPECT_EQ(CommentsText(), "trace 2");

  Click(w.label(4), Qt::ShiftModifier);
  EXPECT_EQ(set().ActiveSlot, 2);
  EXPECT_EQ(set().SecondSlot, 4);
  EXPECT_TRUE(inverted(4));
  EXPECT_EQ(w.marker(2)->text(), "4");
  EXPECT_EQ(graph().plotLineWidth(7), 2);

  // Without Shift on the second plot: it becomes the active one, and there is no second.
  Click(w.label(4));
  EXPECT_EQ(set().ActiveSlot, 4);
  EXPECT_EQ(set().SecondSlot, 0);
  EXPECT_EQ(w.marker(2)->text(), "");
  EXPECT_EQ(LabelBackColor(*w.marker(2)), buttonFace());
  EXPECT_TRUE(inverted(4));
  EXPECT_TRUE(ordinary(2));
  EXPECT_EQ(graph().plotLineWidth(5), 1);
  EXPECT_EQ(graph().plotLineWidth(7), 2);

  // A second plot elsewhere goes back to the ordinary look when another plot becomes active.
  Click(w.label(1), Qt::ShiftModifier);
  Click(w.label(3));
  EXPECT_EQ(set().SecondSlot, 0);
  EXPECT_TRUE(ordinary(1));
  EXPECT_EQ(graph().plotLineWidth(4), 1);
  EXPECT_EQ(set().ActivePosition, 3);
}

TEST_F(LegendTest, ANewActivePlotBringsItsYUnit) {
  set().Slot[3].Header.YUnit = "UA";
  set().Slot[4].Header.YUnit = "T(%)";
  SetYAxisUnit("Volt", set().YUnit, set().YMilli, graph(), w);
  graph().setAxisCaption(GraphWidget::kYAxis, "as it was");

  Click(w.label(2));  // Volt, like the window and the previous plot
  EXPECT_EQ(graph().axisCaption(GraphWidget::kYAxis), "as it was");
  Click(w.label(3));
  EXPECT_EQ(set().YUnit, "UA");
  EXPECT_EQ(graph().axisCaption(GraphWidget::kYAxis), "UA");
  EXPECT_TRUE(w.item("mMilliUnitY")->isVisible());
  Click(w.label(4));
  EXPECT_EQ(graph().axisCaption(GraphWidget::kYAxis), "T(%)");
  EXPECT_FALSE(w.item("mUnitY")->isVisible());
  EXPECT_FALSE(w.item("mMilliUnitY")->isVisible());
  EXPECT_FALSE(w.item("my")->isVisible());
}

TEST_F(LegendTest, StyleCommands) {
  // A trace loaded as points only, and a second plot.
  SetSlotLineStyle(graph(), set(), 3, 0);
  SetSlotPointStyle(graph(), set(), 3, 16);
  set().SecondSlot = 2;

  SetPlotStylePoints(w, graph(), set());
  EXPECT_TRUE(w.item("mplotpoint")->isChecked());
  EXPECT_FALSE(w.item("mNone")->isChecked());
  EXPECT_EQ(graph().plotLineStyle(8), 0);  // active: points without a line
  EXPECT_EQ(graph().plotPointStyle(8), kActivePointStyle);
  EXPECT_EQ(graph().plotPointColor(8), gTraceColors[6]);
  EXPECT_EQ(graph().plotLineStyle(5), 1);  // second: points on a line
  EXPECT_EQ(graph().plotPointStyle(5), kSecondPointStyle);
  EXPECT_EQ(graph().plotLineStyle(6), 1);  // the points-only trace drawn as a line
  EXPECT_EQ(graph().plotPointStyle(6), 0);

  // Ticked already: nothing.
  graph().setPlotPointStyle(8, 2);
  SetPlotStylePoints(w, graph(), set());
  EXPECT_EQ(graph().plotPointStyle(8), 2);

  SetPlotStyleBold(w, graph(), set());
  EXPECT_TRUE(w.item("mBold")->isChecked());
  EXPECT_FALSE(w.item("mplotpoint")->isChecked());
  for (int n = 4; n <= 8; ++n) {
    EXPECT_EQ(graph().plotLineStyle(n), 1) << n;
    EXPECT_EQ(graph().plotPointStyle(n), 0) << n;
    EXPECT_EQ(graph().plotLineWidth(n), (n == 8 || n == 5) ? 2 : 1) << n;
  }

  SetPlotStyleNormal(w, graph(), set().PlotCount);
  EXPECT_TRUE(w.item("mNone")->isChecked());
  for (int n = 4; n <= 8; ++n) EXPECT_EQ(graph().plotLineWidth(n), 1) << n;

  // No plot: the menu stays as it is.
  SetPlotStyleBold(w, graph(), data::PlotSet{});
  EXPECT_TRUE(w.item("mNone")->isChecked());
}

TEST_F(LegendTest, PointStyleRebuildTouchesTheTracesAndNeverTheMarkerPlot) {
  SetPlotStylePoints(w, graph(), set());
  const int markerLine = graph().plotLineStyle(kMarkerPlot);
  const int markerPoints = graph().plotPointStyle(kMarkerPlot);
  const std::int32_t markerColor = graph().plotPointColor(kMarkerPlot);
  SetLineStyleAt(graph(), 2, 0);
  SetPointStyleAt(graph(), 2, 22);

  RefreshPlotLegend(w);
  EXPECT_EQ(graph().plotLineStyle(kMarkerPlot), markerLine);
  EXPECT_EQ(graph().plotPointStyle(kMarkerPlot), markerPoints);
  EXPECT_EQ(graph().plotPointColor(kMarkerPlot), markerColor);
  for (int p = 1; p <= 4; ++p) {
    EXPECT_EQ(graph().plotLineStyle(p + 3), 1) << p;
    EXPECT_EQ(graph().plotPointStyle(p + 3), 0) << p;
  }
  EXPECT_EQ(graph().plotLineStyle(8), 0);
  EXPECT_EQ(graph().plotPointStyle(8), kActivePointStyle);
  EXPECT_EQ(graph().plotCount(), 8);
}

}  // namespace
}  // namespace graph
