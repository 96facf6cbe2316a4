// The Comments window opened and closed by the Comments buttons, following the active trace,
// and its stopped-flow panel; and the recent-file entries of a File menu.

#include "graph/ui/comments_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QScreen>
#include <algorithm>

#include "core/app_state.h"
#include "graph/graph_state.h"
#include "graph/ui/plot_legend.h"
#include "platform/units.h"
#include "trace_window.h"

namespace graph {
namespace {

using fxtest::FakeMainWindow;
using fxtest::TraceWindow;

class CommentsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w.addTrace(1, {1, 2}, {1, 2}, "/data/plain.fxw");
    w.addTrace(2, {1, 2}, {1, 2}, "/data/shot.fxw");
    set().Slot[1].Header.Comment = "buffer only";
    data::DataSet& shot = set().Slot[2];
    shot.Header.Comment = "first shot";
    shot.Header.SfTitle = "HVX-62 stopped flow";
    shot.Header.SfSequence = "phase 1: 100 ul";
    shot.Header.SfConfig = "cuvette 1.5 mm";
    set().ActiveSlot = 1;
    RefreshPlotLegend(w);
    main.resize(1000, 700);
  }
  void TearDown() override { UnloadCommentsWindow(); }
  data::PlotSet& set() { return w.state().Plots; }
  static QWidget* control(const char* name) {
    return CommentsWindow()->findChild<QWidget*>(QString::fromLatin1(name));
  }
  static int bottom(const char* name) {
    const QWidget* c = control(name);
    return c->y() + c->height();
  }

  FakeMainWindow main;
  TraceWindow w;
};

TEST_F(CommentsWindowTest, TheButtonOpensForAPlotAndClosesWhoeverPressesIt) {
  ToggleCommentsWindow(1, 0, set(), w.FalseText);  // a window without plots
  EXPECT_FALSE(CommentsWindowOpen());

  ToggleCommentsWindow(1, 2, set(), w.FalseText);
  ASSERT_TRUE(CommentsWindowOpen());
  QWidget* comments = CommentsWindow();
  EXPECT_TRUE(comments->isVisible());
  EXPECT_EQ(comments->objectName(), "Comments");
  EXPECT_EQ(CommentsText(), "buffer only");
  EXPECT_FALSE(control("HVX")->isEnabled());
  EXPECT_TRUE(control("HVXPanel")->isHidden());
  EXPECT_TRUE(comments->windowFlags() & Qt::WindowStaysOnTopHint);
  // Beside the main window: (main width - own width) / 1.2, (main top + main height) / 4, as
  // far as its screen lets it: a main window wider than the screen would put it past the edge.
  const QRect outer = main.frameGeometry();
  const QRect screen = comments->screen()->availableGeometry();
  const QRect frame = comments->frameGeometry();
  EXPECT_EQ(frame.x(), std::min(static_cast<int>((outer.width() - frame.width()) / 1.2),
                                screen.right() + 1 - frame.width()));
  EXPECT_EQ(frame.y(), (outer.y() + outer.height()) / 4);
  EXPECT_TRUE(screen.contains(frame)) << "past the screen's edge";
  // Just tall enough for the comment and the buttons.
  EXPECT_EQ(comments->height(), bottom("HVX") + platform::TwipsToPixels(100));

  TraceWindow other;
  ToggleCommentsWindow(1, 0, other.state().Plots, other.FalseText);
  EXPECT_FALSE(CommentsWindowOpen());
}

TEST_F(CommentsWindowTest, SwitchingPlotsKeepsTheEditWithTheOldPlot) {
  ToggleCommentsWindow(1, 2, set(), w.FalseText);
  SetCommentsText("buffer, degassed");
  SelectActivePlot(w, 2, 0);
  EXPECT_EQ(set().Slot[1].Header.Comment, "buffer, degassed");
  EXPECT_EQ(CommentsText(), "first shot");
  EXPECT_TRUE(control("HVX")->isEnabled());
  EXPECT_EQ(control("Label1")->property("text").toString(), "HVX-62 stopped flow");
  EXPECT_EQ(control("Text3")->property("text").toString(), "cuvette 1.5 mm");
  // Reselecting the same plot (loading, Shift) keeps the text where it is.
  SetCommentsText("not yet saved");
  SwitchCommentsToPlot(2, 2, set());
  EXPECT_EQ(set().Slot[2].Header.Comment, "first shot");
  EXPECT_EQ(CommentsText(), "first shot");
}

TEST_F(CommentsWindowTest, TheStoppedFlowPanelOpensOnDemandAndHidesForAPlotWithoutIt) {
  set().ActiveSlot = 2;
  ToggleCommentsWindow(2, 2, set(), w.FalseText);
  QWidget* panel = control("HVXPanel");
  EXPECT_TRUE(panel->isHidden());  // a stopped-flow trace still opens with the panel hidden
  // The configuration row sits under the sequence; the panel ends 75 twips below it.
  EXPECT_EQ(control("Text3")->y(), bottom("Text2"));
  EXPECT_EQ(control("Label3")->y(), bottom("Text2"));
  EXPECT_EQ(panel->height(), bottom("Text3") + platform::TwipsToPixels(75));

  static_cast<QAbstractButton*>(control("HVX"))->click();
  EXPECT_FALSE(panel->isHidden());
  EXPECT_EQ(CommentsWindow()->height(), bottom("HVXPanel") + platform::TwipsToPixels(100));

  SelectActivePlot(w, 1, 0);
  EXPECT_TRUE(panel->isHidden());
  EXPECT_EQ(CommentsWindow()->height(), bottom("HVX") + platform::TwipsToPixels(100));
}

// Moving from one stopped-flow trace to another with the panel shown: the panel keeps the
// window's width and the window grows round a longer title.
TEST_F(CommentsWindowTest, TheShownPanelFollowsTheNextStoppedFlowTrace) {
  w.addTrace(3, {1, 2}, {1, 2}, "/data/second.fxw");
  set().Slot[3].Header.SfTitle = std::string(80, 'M');
  set().Slot[3].Header.SfConfig = "cuvette 10 mm";
  RefreshPlotLegend(w);
  set().ActiveSlot = 2;
  ToggleCommentsWindow(2, 3, set(), w.FalseText);
  static_cast<QAbstractButton*>(control("HVX"))->click();
  QWidget* panel = control("HVXPanel");
  ASSERT_FALSE(panel->isHidden());
  EXPECT_EQ(panel->x() + panel->width() + panel->x(), CommentsWindow()->width());

  SelectActivePlot(w, 3, 0);
  ASSERT_FALSE(panel->isHidden());
  const QWidget* title = control("Label1");
  EXPECT_GE(title->width(), title->sizeHint().width());
  EXPECT_EQ(panel->x() + panel->width() + panel->x(), CommentsWindow()->width());
  EXPECT_EQ(CommentsWindow()->height(), bottom("HVXPanel") + platform::TwipsToPixels(100));
}

TEST_F(CommentsWindowTest, AnInstalledFormReplacesTheStandIn) {
  int made = 0;
  const auto previous = SetCommentsWindowFactory([&made]() -> QWidget* {
    ++made;
    auto* form = new QWidget(nullptr, Qt::Tool);
    form->setObjectName("Comments");
    (new QLineEdit(form))->setObjectName("Text1");
    return form;
  });
  ToggleCommentsWindow(1, 2, set(), w.FalseText);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(CommentsText(), "buffer only");
  UnloadCommentsWindow();
  EXPECT_FALSE(CommentsWindowOpen());
  SetCommentsWindowFactory(previous);
}

}  // namespace
}  // namespace graph
