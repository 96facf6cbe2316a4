// The analysis window's presses on its graph in pointer and vertical-line modes, the legend
// name width, and the navigation among the stored markers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "analysis/analysis_state.h"
#include "analysis/line_ranges.h"
#include "analysis/ui/analysis_window.h"
#include "core/app_state.h"
#include "data/data_state.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/plot_transfer.h"
#include "graph/ui/axis_controls.h"
#include "graph/ui/graph_widget.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"
#include "platform/beep.h"
#include "platform/process_reset.h"

namespace analysis {
namespace {

class Graph1MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAnalysisWindow();
    previousBeep_ = platform::SetBeepHandler([this] { ++beeps; });
  }
  void TearDown() override {
    for (auto& [slot, window] : graph::OpenWindowsOfMode(graph::kAnalysisWindow))
      delete dynamic_cast<QWidget*>(window);
    platform::SetBeepHandler(previousBeep_);
    platform::RemoveInstalledParts();
  }
  // Three traces on X = 0..10 s; the first has five markers at 1..5 s.
  Graph1* open() {
    graph::PlotExchange& ex = graph::gPlotExchange;
    for (int k = 1; k <= 3; ++k) {
      data::DataSet& d = ex.Slot[static_cast<std::size_t>(k)];
      d.X.assign(1, 0.0);
      d.Y.assign(1, 0.0);
      for (int i = 0; i <= 10; ++i) {
        d.X.push_back(i);
        d.Y.push_back(k);
      }
      d.PointCount = 11;
      d.FileName = "T" + std::to_string(k);
      d.Header.XUnit = "s";
      d.Header.YUnit = "Volts";
      d.Header.XAscending = -1;
      ex.SlotOrder[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k);
    }
    ex.PlotCount = 3;
    auto* w = dynamic_cast<Graph1*>(graph::OpenModeWindow(graph::kAnalysisWindow));
    double xMax = 10, xMin = 0;
    graph::SetXAxisRange(*w->CWGraph1, xMax, xMin);
    graph::ReadAxisRange(w->state().Current, *w->CWGraph1);
    data::DataSet& first = w->Plots().Slot[1];
    for (int i = 1; i <= 5; ++i)
      first.Markers.X[static_cast<std::size_t>(i)] = static_cast<float>(i);
    first.Markers.Count = 5;
    return w;
  }
  int beeps = 0;

 private:
  std::function<void()> previousBeep_;
};

TEST_F(Graph1MouseTest, PressesOnPlotsAndTheEmptyAreaInPointerMode) {
  Graph1* w = open();
  data::PlotSet& set = w->Plots();
  set.ActiveSlot = 3;
  // Plot index 4 (from 0) is the trace at legend position 2.
  emit w->CWGraph1->plotMouseDown(1, 0, 2, 2, 4, 3);
  EXPECT_EQ(set.ActiveSlot, 2);
  emit w->CWGraph1->plotMouseDown(1, 1, 2, 1, 3, 3);  // Shift: the second plot
  EXPECT_EQ(set.ActiveSlot, 2);
  EXPECT_EQ(set.SecondSlot, 1);
  emit w->CWGraph1->plotAreaMouseDown(1, 1, 5, 5);  // Shift in the empty area keeps both
  EXPECT_EQ(set.SecondSlot, 1);
  emit w->CWGraph1->plotAreaMouseDown(1, 0, 5, 5);  // without Shift the second is released
  EXPECT_EQ(set.ActiveSlot, 2);
  EXPECT_EQ(set.SecondSlot, 0);
  emit w->CWGraph1->plotMouseDown(1, 0, 5, 1, 1, 1);  // base line plots change nothing
  EXPECT_EQ(set.ActiveSlot, 2);
}

TEST_F(Graph1MouseTest, VertLineSelectedOnItsCursorAndMovedByAPress) {
  Graph1* w = open();
  w->bVertLines();
  emit w->CWGraph1->cursorMouseDown(1, 0, 2, 1, 1);  // cursor 2: line 1
  EXPECT_EQ(w->Fields.SelectedVertLine, 1);
  emit w->CWGraph1->plotAreaMouseDown(1, 0, 6.5, 1);
  EXPECT_DOUBLE_EQ(w->Fields.VertLines[1].X, 6.5);
  EXPECT_EQ(w->TextVL[1]->text(), QStringLiteral("6.5"));
}

// A dragged line's panel follows it with its new value at once (no click needed), and the free
// lines' panels show their numbers whole, apart from each other.
TEST_F(Graph1MouseTest, DraggedLinePanelFollowsItsLine) {
  Graph1* w = open();
  w->showMaximized();
  QApplication::processEvents();
  w->bVertLines();
  QApplication::processEvents();
  const QFrame* previous = nullptr;
  int shown = 0;
  for (int i = 0; i < 5; ++i) {
    const QFrame* panel = w->PanelVert[static_cast<std::size_t>(i)];
    if (panel->isHidden()) continue;  // not in this window's line set
    ++shown;
    const QLabel* label = w->LabelVL[static_cast<std::size_t>(i)];
    EXPECT_GE(label->width(), label->sizeHint().width()) << "label " << i << " cut";
    EXPECT_FALSE(w->TextVL[static_cast<std::size_t>(i)]->isVisible()) << i;
    if (previous) {
      EXPECT_FALSE(panel->geometry().intersects(previous->geometry())) << "panel " << i;
    }
    previous = panel;
  }
  EXPECT_GE(shown, 3);
  // The graph's own drag: the cursor moves, then it reports the move.
  graph::GraphWidget& g = *w->CWGraph1;
  const int before = w->PanelVert[1]->x();
  g.moveCursorTo(2, 7.25, 0);
  emit g.cursorMouseMove(1, 0, 7.25, 0, 1);
  EXPECT_DOUBLE_EQ(w->Fields.VertLines[1].X, 7.25);
  EXPECT_EQ(w->TextVL[1]->text(), QStringLiteral("7.25"));
  const int expected = VertPanelLeft(7.25, g.axisMinimum(graph::GraphWidget::kXAxis),
                                     g.axisMaximum(graph::GraphWidget::kXAxis), g.x(), g.width(),
                                     w->PanelVert[1]->width());
  EXPECT_EQ(w->PanelVert[1]->x(), expected);
  EXPECT_GT(w->PanelVert[1]->x(), before);
}

TEST_F(Graph1MouseTest, LegendWidthAndExternalCommands) {
  Graph1* w = open();
  EXPECT_EQ(w->GetFilenamewidth(), 16);
  w->filenameview->click();
  EXPECT_EQ(w->GetFilenamewidth(), 55);
  EXPECT_EQ(w->filenameview->text(), QStringLiteral("View -"));
  std::int16_t other = 7;
  w->bExtCmde(other);
  EXPECT_EQ(fit::gDiffOpen, 0);
  std::int16_t diff = 255;
  w->bExtCmde(diff);
  EXPECT_NE(fit::gDiffOpen, 0);
}

TEST_F(Graph1MouseTest, MarkerNavigationClampsWithABeep) {
  Graph1* w = open();
  w->Plots().ActiveSlot = 1;
  w->MarkerTextBox->setText(QStringLiteral("9"));
  w->MarkerTextBox_Enter();
  EXPECT_EQ(w->Fields.SelectedMarker, 5);
  EXPECT_EQ(w->MarkerTextBox->text(), QStringLiteral("5"));
  EXPECT_EQ(beeps, 1);
  // The range starts at marker 5 and keeps its width of 10.
  EXPECT_DOUBLE_EQ(w->state().Current.XMin, 5);
  EXPECT_DOUBLE_EQ(w->state().Current.XMax, 15);
  w->IncDecMarker[1]->click();
  EXPECT_EQ(beeps, 2);
  w->IncDecMarker[0]->click();
  EXPECT_EQ(w->Fields.SelectedMarker, 4);
  EXPECT_DOUBLE_EQ(w->state().Current.XMin, 4);
  w->MarkerTextBox->setText(QStringLiteral("0"));
  w->MarkerTextBox_Enter();
  EXPECT_EQ(w->Fields.SelectedMarker, 1);
  EXPECT_EQ(beeps, 3);
}

}  // namespace
}  // namespace analysis
