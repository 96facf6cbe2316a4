// The graph windows inside the main window while shot mode starts and ends: the shot-control
// frame of the stopped-flow toolbar changes the toolbar's height, the window area and with it
// every maximised graph window are resized, and each keeps its axis boxes and step buttons.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>
#include <memory>

#include "app/instrument_bench.h"
#include "app/ui/main_window.h"
#include "app/ui/ucn_display.h"
#include "graph/ui/graph_window_base.h"
#include "graph/ui/graph_window_init.h"
#include "graph/ui/main_window_link.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"
#include "platform/process_reset.h"
#include "ucn/controller_in_use.h"
#include "ucn/shot_controller.h"
#include "ucn/shot_mode.h"

namespace {

// A graph window of a given kind with nothing of its own, opened as the registry opens one.
class PlainGraphWindow : public graph::GraphWindowBase {
 public:
  explicit PlainGraphWindow(std::int16_t mode) : GraphWindowBase(mode) {
    float first = 0, last = 1000;
    graph::InitGraphWindow(*this, nullptr, first, last);
  }
};

class ShotModeWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main->showMaximized();
    // The main window's load: the shot display connected, the shot-control frame hidden.
    app::ConnectShotDisplay(main.get());
    main->findChild<QWidget*>("ToolbarSF")->show();
    main->findChild<QWidget*>("FrameUCN")->hide();
    settle();
    for (std::int16_t kind : {graph::kKineticsWindow, graph::kDiodeArrayWindow}) {
      graph::RegisterWindowFactory(kind, [kind](std::int16_t, const graph::WindowSource&) {
        auto* window = new PlainGraphWindow(kind);
        graph::ShowNewGraphWindow(window);
        return window;
      });
    }
  }
  void TearDown() override {
    for (std::int16_t kind : {graph::kKineticsWindow, graph::kDiodeArrayWindow})
      graph::RegisterWindowFactory(kind, nullptr);
    app::startMDI::setProcessEndHandler([] {});
    main.reset();
    platform::RemoveInstalledParts();
  }
  // The event loop's next turns: what the resizes posted, and what that posted in turn.
  static void settle() {
    for (int turn = 0; turn < 10; ++turn) QApplication::processEvents();
  }
  // The controls of the axes that show in a maximised window, none of them hidden.
  static int hiddenAxisControls(graph::GraphWindowBase& w) {
    int hidden = 0;
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.TextXmin, w.TextXmax, w.TextYmin, w.TextYmax, w.xminminus, w.xminplus, w.xmaxminus,
             w.xmaxplus, w.yminminus, w.yminplus, w.ymaxminus, w.ymaxplus, w.Xshift1[1],
             w.Xshift1[2], w.yshift1[1], w.yshift1[2]}) {
      if (!c->isVisible()) ++hidden;
    }
    return hidden;
  }

  app::InstrumentBench bench;
  std::unique_ptr<app::startMDI> main = std::make_unique<app::startMDI>(bench);
  fxtest::MsgBoxAnswerer boxes;
};

TEST_F(ShotModeWindowsTest, MaximisedWindowsKeepTheirAxisBoxesThroughShotMode) {
  for (std::int16_t kind : {graph::kKineticsWindow, graph::kDiodeArrayWindow}) {
    auto* w = dynamic_cast<graph::GraphWindowBase*>(graph::OpenModeWindow(kind));
    ASSERT_NE(w, nullptr) << kind;
    settle();
    ASSERT_TRUE(qobject_cast<QMdiSubWindow*>(w->parentWidget())->isMaximized()) << kind;
    ASSERT_EQ(hiddenAxisControls(*w), 0) << kind;
    const int height = w->height();

    ucn::EnterShotMode(ucn::Shots());
    settle();
    ASSERT_TRUE(main->findChild<QWidget*>("FrameUCN")->isVisible());
    EXPECT_NE(w->height(), height) << kind << ": the window area did not change";
    EXPECT_EQ(hiddenAxisControls(*w), 0) << kind << " in shot mode";

    ucn::LeaveShotMode(ucn::Shots());
    settle();
    EXPECT_EQ(hiddenAxisControls(*w), 0) << kind << " after shot mode";
    w->close();
    settle();
  }
}

// A graph window opens maximised; the user's restore button brings it back at a size where its
// axes have room for their ticks and every control shows, not at the few pixels it was given
// before it was maximised.
TEST_F(ShotModeWindowsTest, AGraphWindowRestoredFromMaximisedComesBackAtASaneSize) {
  auto* w = dynamic_cast<graph::GraphWindowBase*>(graph::OpenModeWindow(graph::kKineticsWindow));
  ASSERT_NE(w, nullptr);
  settle();
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_TRUE(sub->isMaximized());
  sub->showNormal();
  settle();
  const QSize area = sub->mdiArea()->viewport()->size();
  EXPECT_GE(sub->width(), area.width() * 2 / 3);
  EXPECT_GE(sub->height(), area.height() * 2 / 3);
  EXPECT_LE(sub->width(), area.width());
  EXPECT_LE(sub->height(), area.height());
  w->close();
  settle();
}

}  // namespace
