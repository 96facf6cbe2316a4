// The graph keys that only some windows have (Delete, Ctrl+W), and the presses that select and
// move the analysis window's vertical marker lines.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>

#include "core/app_state.h"
#include "graph/graph_state.h"
#include "graph/main_controls.h"
#include "graph/measuring_cursor.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/measuring_cursor.h"
#include "stub_analysis_window.h"
#include "trace_window.h"

namespace graph {
namespace {

using fxtest::FakeMainWindow;
using fxtest::TraceWindow;

// A window whose Erase and vertical-line refresh record their calls.
class KeysWindow : public TraceWindow, public fxtest::StubAnalysisCommands {
 public:
  explicit KeysWindow(std::int16_t kind) : TraceWindow(kind) {
    QObject::connect(button("Remove"), &QAbstractButton::clicked, [this] { ++erases; });
    markersFrame = new QGroupBox(this);
    markersFrame->setObjectName("FrameMarkers");
    showMarkers = new QCheckBox(markersFrame);
    showMarkers->setObjectName("ShowMarkerOpt");
    Panels.FrameMarkers = markersFrame;
    Panels.ShowMarkerOpt = showMarkers;
    for (int k = 1; k <= 2; ++k) addTrace(k, {0, 1, 2}, {0, 1, 2}, "/data/t.fxw");
    state().Plots.ActiveSlot = 1;
  }
  void UpdateVertLines(std::int16_t shown, GraphWidget*) override { lineUpdates.push_back(shown); }

  int erases = 0;
  std::vector<std::int16_t> lineUpdates;
  QGroupBox* markersFrame;
  QCheckBox* showMarkers;
};

class GraphKeysTest : public ::testing::Test {
 protected:
  FakeMainWindow main;
};

TEST_F(GraphKeysTest, DeleteErasesOnlyWhereAndWhenTheWindowAllowsIt) {
  struct Case {
    std::int16_t kind;
    int plots;
    bool axisBoxFocused;
    int erases;
  };
  const Case cases[] = {
      {kAnalysisWindow, 2, false, 1}, {kAnalysisWindow, 1, false, 0}, {kAnalysisWindow, 2, true, 0},
      {kSpectraWindow, 1, false, 1},  {kKineticsWindow, 2, false, 0}, {kChartWindow, 2, false, 0},
  };
  for (const Case& c : cases) {
    KeysWindow w(c.kind);
    w.show();
    w.state().Plots.PlotCount = static_cast<std::int16_t>(c.plots);
    w.TextXmin->show();
    (c.axisBoxFocused ? static_cast<QWidget*>(w.TextXmin) : w.FalseText)->setFocus();
    HandleGraphKeyDown(kKeyDelete, 0, w);
    EXPECT_EQ(w.erases, c.erases) << c.kind << " " << c.plots << " " << c.axisBoxFocused;
  }
}

TEST_F(GraphKeysTest, CtrlWShowsOrHidesTheMarkersWhereTheWindowKeepsThem) {
  struct Case {
    std::int16_t kind;
    bool frameShown;
    int shift;
    bool toggled;
  };
  const Case cases[] = {
      {kAnalysisWindow, true, kCtrlBit, true},
      {kAnalysisWindow, false, kCtrlBit, false},  // markers frame hidden
      {kChartWindow, false, kCtrlBit, true},
      {kSpectraWindow, true, kCtrlBit, false},
      {kAnalysisWindow, true, kCtrlBit | kShiftBit, false},
  };
  for (const Case& c : cases) {
    KeysWindow w(c.kind);
    w.markersFrame->setVisible(c.frameShown);
    HandleGraphKeyDown('W', c.shift, w);
    EXPECT_EQ(w.showMarkers->isChecked(), c.toggled) << c.kind << " " << c.frameShown;
  }
}

TEST_F(GraphKeysTest, PressesSelectAndMoveAVerticalLineInPointerMode) {
  KeysWindow w(kAnalysisWindow);
  GraphWidget& g = *w.CWGraph1;
  g.setCursorVisible(3, true);
  std::int16_t selected = -1;
  VertLinePositions x{};
  double refX = 0, refY = 0;

  // A press beside the lines, or with the right button, selects nothing.
  MoveCursorOrVertLine(w, g, 1, 0.5, 0, -1, selected, x, refX, refY);
  PlaceCursorOrVertLine(w, g, 2, 0.5, 0, 3, -1, selected, x, refX, refY);
  EXPECT_EQ(selected, -1);
  EXPECT_TRUE(w.lineUpdates.empty());
  // A hidden line cannot be selected; the lines are refreshed all the same.
  PlaceCursorOrVertLine(w, g, 1, 0.5, 0, 2, -1, selected, x, refX, refY);
  EXPECT_EQ(selected, -1);
  EXPECT_EQ(w.lineUpdates.size(), 1u);

  PlaceCursorOrVertLine(w, g, 1, 0.5, 0, 3, -1, selected, x, refX, refY);
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(g.cursorColor(3), kVertLineColor);
  EXPECT_EQ(w.lineUpdates.size(), 2u);

  MoveCursorOrVertLine(w, g, 1, 1.25, 7, -1, selected, x, refX, refY);
  EXPECT_EQ(g.cursorX(3), 1.25);
  EXPECT_EQ(x[2], 1.25);
  EXPECT_EQ(selected, 2);  // the window clears the selection itself
  EXPECT_EQ(w.lineUpdates.size(), 3u);

  // In cursor mode the same press places the measuring cursor and leaves the line.
  Controls().setButtonChecked(MainButton::MouseCursor, true);
  MoveCursorOrVertLine(w, g, 1, 1.75, 1.5, -1, selected, x, refX, refY);
  EXPECT_EQ(x[2], 1.25);
  EXPECT_EQ(refX, 1.75);
  EXPECT_EQ(g.cursorX(kMeasuringCursor), 2);  // snapped to the nearest sample
}

}  // namespace
}  // namespace graph
