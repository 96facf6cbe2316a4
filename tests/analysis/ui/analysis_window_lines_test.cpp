// The analysis window's vertical lines: the line set per axis and Diff dialog, first placement
// with the edge states, panels kept on the plot area, typed positions and the base lines drawn
// at each scale change.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <functional>

#include "analysis/analysis_state.h"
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

// One key press as the keyboard sends it: filters first, then the box.
void Key(QWidget* w, int key, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
}
void Type(QWidget* w, const QString& text) {
  for (QChar c : text) Key(w, c.toUpper().unicode(), QString(c));
}

class Graph1LinesTest : public ::testing::Test {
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

  // A window holding one trace X = 0, 0.1, ..., 10 in `unit`, displayed over 0..10.
  Graph1* open(const std::string& unit) {
    data::DataSet& d = graph::gPlotExchange.Slot[1];
    d.X.assign(1, 0.0);
    d.Y.assign(1, 0.0);
    for (int i = 0; i <= 100; ++i) {
      d.X.push_back(i * 0.1);
      d.Y.push_back(i * 0.2 + 1);
    }
    d.PointCount = 101;
    d.FileName = "Trace";
    d.Header.XUnit = unit;
    d.Header.YUnit = "Volts";
    d.Header.FirstX = 0;
    d.Header.LastX = 10;
    d.Header.XAscending = -1;
    graph::gPlotExchange.SlotOrder[1] = 1;
    graph::gPlotExchange.PlotCount = 1;
    auto* w = dynamic_cast<Graph1*>(graph::OpenModeWindow(graph::kAnalysisWindow));
    double xMax = 10, xMin = 0, yMax = 30, yMin = 0;
    graph::SetXAxisRange(*w->CWGraph1, xMax, xMin);
    graph::SetYAxisRange(*w->CWGraph1, yMax, yMin);
    graph::ReadAxisRange(w->state().Current, *w->CWGraph1);
    return w;
  }

  int beeps = 0;

 private:
  std::function<void()> previousBeep_;
};

TEST_F(Graph1LinesTest, LineSetsAndFirstPlacement) {
  struct Case {
    const char* unit;
    std::int16_t diff;
    int first, last;
  };
  for (const Case& c : {Case{"s", 0, 0, 2}, Case{"nm", 0, 1, 2}, Case{"s", -1, 0, 4}}) {
    fit::gDiffOpen = c.diff;
    Graph1* w = open(c.unit);
    w->mVertLines->trigger();
    ASSERT_NE(w->state().VertLinesShown, 0) << c.unit;
    EXPECT_TRUE(w->mVertLines->isChecked());
    for (int i = 0; i < 5; ++i) {
      const bool used = i >= c.first && i <= c.last;
      EXPECT_EQ(w->PanelVert[i]->isVisibleTo(w), used) << c.unit << " line " << i;
      EXPECT_EQ(w->CWGraph1->cursorVisible(i + 1), used) << c.unit << " line " << i;
    }
    EXPECT_NEAR(w->Fields.VertLines[c.first].X, 1.0 / 3, 1e-12);
    EXPECT_NEAR(w->Fields.VertLines[c.last].X, 10 - 1.0 / 3, 1e-12);
    EXPECT_EQ(w->Fields.VertLines[c.first].EdgeState, 1);
    EXPECT_EQ(w->Fields.VertLines[c.last].EdgeState, 2);
    EXPECT_EQ(w->TextVL[c.last]->text(), QStringLiteral("9.667"));
    // Off again: hidden, selection cleared.
    w->Fields.SelectedVertLine = static_cast<std::int16_t>(c.last);
    w->mVertLines->trigger();
    EXPECT_EQ(w->state().VertLinesShown, 0);
    EXPECT_EQ(w->Fields.SelectedVertLine, -1);
    EXPECT_FALSE(w->PanelVert[c.last]->isVisibleTo(w));
  }
}

TEST_F(Graph1LinesTest, TypedPositionsMoveTheLineAndFilterKeys) {
  Graph1* w = open("s");
  w->show();
  w->bVertLines();
  QLineEdit* box = w->TextVL[0];
  box->setText(QStringLiteral("0.25"));
  Key(box, Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_DOUBLE_EQ(w->Fields.VertLines[0].X, 0.25);
  EXPECT_EQ(w->Fields.VertLines[0].EdgeState, 0);  // typed: no longer at an edge
  box->setText(QStringLiteral("10"));
  Key(box, Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(w->Fields.VertLines[0].EdgeState, 2);
  EXPECT_DOUBLE_EQ(w->CWGraph1->cursorX(1), 10);
  // Beyond the displayed range: taken as typed, the panel stays on the plot area.
  box->setText(QStringLiteral("-50"));
  Key(box, Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(w->Fields.VertLines[0].X, -50);
  EXPECT_EQ(w->PanelVert[0]->x(), w->CWGraph1->x() + 5);
  box->setText(QStringLiteral("abc"));
  Key(box, Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(w->Fields.VertLines[0].X, 0);

  const int before = beeps;
  box->clear();
  Type(box, QStringLiteral("1x2"));
  EXPECT_EQ(box->text(), QStringLiteral("12"));
  EXPECT_EQ(beeps, before + 1);
}

// A line box shows its line to four significant digits: Enter on a box still showing it, the
// first time or again after the line was typed, keeps the line where it is (read back from its
// text, the line at 1/3 went to 0.3333 and the one at 29/3 to 9.667); a new text moves it.
TEST_F(Graph1LinesTest, EnterOnABoxStillShowingTheLineKeepsIt) {
  Graph1* w = open("s");
  w->show();
  w->bVertLines();
  const struct {
    int line;
    const char* shown;
    double at;
  } lines[] = {{0, "0.3333", 1.0 / 3}, {2, "9.667", 10 - 1.0 / 3}};
  for (const auto& l : lines) {
    SCOPED_TRACE(l.line);
    QLineEdit* box = w->TextVL[static_cast<std::size_t>(l.line)];
    ASSERT_EQ(box->text(), QString::fromLatin1(l.shown));
    for (int enter = 1; enter <= 2; ++enter) {
      Key(box, Qt::Key_Return, QStringLiteral("\r"));
      EXPECT_EQ(w->Fields.VertLines[static_cast<std::size_t>(l.line)].X, l.at) << enter;
      EXPECT_EQ(w->CWGraph1->cursorX(l.line + 1), l.at) << enter;
      EXPECT_EQ(box->text(), QString::fromLatin1(l.shown));
    }
  }
  QLineEdit* box = w->TextVL[0];
  box->clear();
  Type(box, QStringLiteral("0.33333"));
  Key(box, Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(w->Fields.VertLines[0].X, 0.33333);
}

TEST_F(Graph1LinesTest, GetDXBetweenLinesZeroAndTwo) {
  Graph1* w = open("s");
  w->bVertLines();
  w->Fields.VertLines[0].X = 2;
  w->Fields.VertLines[2].X = 5;
  EXPECT_NEAR(w->GetDX(), 0.1f, 1e-6);
  EXPECT_EQ(w->Fields.FitFirstIndex, 21);
  EXPECT_EQ(w->Fields.FitLastIndex, 51);
  EXPECT_EQ(fit::gFitOrigin, 2);

  fxtest::MsgBoxAnswerer boxes({platform::MsgResult::Ok});
  w->Fields.VertLines[2].X = 2.05;
  w->GetDX();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "There are not enougth points between vertical lines 0 and 2.");
}

TEST_F(Graph1LinesTest, ShownBaseLineFollowsTheScale) {
  Graph1* w = open("s");
  w->Fields.BaselineSlope[1] = 1;
  w->Fields.BaselineOffset[1] = 0;
  w->Fields.BaselineShown[1] = -1;
  double xMax = 20, xMin = 0;
  w->state().Previous = w->state().Current;
  graph::SetXAxisRange(*w->CWGraph1, xMax, xMin);
  graph::ReadAxisRange(w->state().Current, *w->CWGraph1);
  w->bChgeScale();
  // y = x from (0, 0) to where it leaves the top edge at 30... the right edge at x 20.
  EXPECT_TRUE(w->CWGraph1->plotVisible(1));
  EXPECT_DOUBLE_EQ(w->CWGraph1->plotX(1, 2), 20);
  EXPECT_DOUBLE_EQ(w->CWGraph1->plotY(1, 2), 20);
  EXPECT_FALSE(w->CWGraph1->plotVisible(2));
}

}  // namespace
}  // namespace analysis

namespace analysis {
namespace {

TEST_F(Graph1LinesTest, MilliUnitsCarryLinesBaseLinesAndStayOnARefusedLogSwitch) {
  Graph1* w = open("s");
  w->bVertLines();
  w->Fields.VertLines[1].X = 2;
  w->Fields.BaselineSlope[1] = 2;
  w->Fields.BaselineOffset[1] = 1;
  w->Fields.BaselineShown[1] = -1;
  w->mMilliUnitX->trigger();
  ASSERT_NE(w->Plots().XMilli, 0);
  EXPECT_DOUBLE_EQ(w->Fields.VertLines[1].X, 2000);
  EXPECT_DOUBLE_EQ(w->CWGraph1->cursorX(2), 2000);
  EXPECT_FLOAT_EQ(w->Fields.BaselineSlope[1], 0.002f);
  // Drawn again at once over the new X range (ms).
  EXPECT_NEAR(w->CWGraph1->plotX(1, 2), 10000, 1e-6);
  EXPECT_NEAR(w->CWGraph1->plotY(1, 2), 21, 1e-4);

  w->mMilliUnitY->trigger();
  EXPECT_FLOAT_EQ(w->Fields.BaselineOffset[1], 1000);
  EXPECT_FLOAT_EQ(w->Fields.BaselineSlope[1], 2);
  w->mUnitX->trigger();
  w->mUnitY->trigger();
  EXPECT_NEAR(w->Fields.VertLines[1].X, 2, 1e-9);
  EXPECT_NEAR(w->Fields.BaselineSlope[1], 2, 1e-6);

  // A refused Y log switch (a Y of 0 exists) changes nothing.
  w->Plots().Slot[1].Y[1] = 0;
  {
    fxtest::MsgBoxAnswerer boxes;
    w->mYLog->trigger();
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{
                  "There are negatives or null Y values, can not change Y scale to logarithm."});
  }
  EXPECT_NE(w->Fields.BaselineShown[1], 0);
  EXPECT_TRUE(w->mBaseline->isEnabled());

  // An accepted one hides base line 1 and greys the Baseline menu; linear brings the menu back.
  w->Plots().Slot[1].Y[1] = 1;
  w->mYLog->trigger();
  EXPECT_EQ(w->Fields.BaselineShown[1], 0);
  EXPECT_FALSE(w->CWGraph1->plotVisible(1));
  EXPECT_FALSE(w->mBaseline->isEnabled());
  w->mYLinear->trigger();
  EXPECT_TRUE(w->mBaseline->isEnabled());
  EXPECT_EQ(w->Fields.BaselineShown[1], 0);
}

TEST_F(Graph1LinesTest, ScaleChangeOfYAloneLeavesTheLines) {
  Graph1* w = open("s");
  w->bVertLines();
  w->Fields.VertLines[2].X = 4;
  w->state().Previous = w->state().Current;
  w->bChgeScale();  // unchanged range: nothing
  double yMax = 50, yMin = -5;
  graph::SetYAxisRange(*w->CWGraph1, yMax, yMin);
  graph::ReadAxisRange(w->state().Current, *w->CWGraph1);
  w->bChgeScale();
  EXPECT_EQ(w->Fields.VertLines[2].X, 4);
  EXPECT_EQ(w->TextVL[2]->text(), QStringLiteral("9.667"));  // panels not redrawn by a Y change
}

}  // namespace
}  // namespace analysis

namespace analysis {
namespace {

// A change of unit that would take a base line's slope or offset beyond single precision (too
// large for it, or not 0 and too small) is refused before the traces, the axis or the line move.
TEST_F(Graph1LinesTest, UnitChangeRefusedWhereTheBaseLineLeavesSinglePrecision) {
  const struct {
    const char* name;
    bool xAxis;
    float slope, offset;
  } cases[] = {{"mV, slope", false, 3e38f, 1},
               {"mV, offset", false, 1, -3e38f},
               {"ms, slope", true, 1e-44f, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Graph1* w = open("s");
    w->Fields.BaselineSlope[1] = c.slope;
    w->Fields.BaselineOffset[1] = c.offset;
    w->Fields.BaselineShown[1] = -1;
    const std::vector<double> x = w->Plots().Slot[1].X, y = w->Plots().Slot[1].Y;
    fxtest::MsgBoxAnswerer boxes;
    (c.xAxis ? w->mMilliUnitX : w->mMilliUnitY)->trigger();
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"The change of unit puts the base line beyond the range of "
                                       "single-precision numbers."});
    EXPECT_EQ(w->Plots().XMilli, 0);
    EXPECT_EQ(w->Plots().YMilli, 0);
    EXPECT_TRUE((c.xAxis ? w->mUnitX : w->mUnitY)->isChecked());
    EXPECT_FALSE((c.xAxis ? w->mMilliUnitX : w->mMilliUnitY)->isChecked());
    EXPECT_EQ(w->Fields.BaselineSlope[1], c.slope);
    EXPECT_EQ(w->Fields.BaselineOffset[1], c.offset);
    EXPECT_EQ(w->Plots().Slot[1].X, x);
    EXPECT_EQ(w->Plots().Slot[1].Y, y);
  }
}

}  // namespace
}  // namespace analysis
