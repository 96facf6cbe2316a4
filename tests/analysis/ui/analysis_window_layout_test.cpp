// The analysis window on its own, with its own menu bar, at the sizes a user gives it: every
// panel lays out below the menu bar, with a trace (and its overview bar) and with a 3-D set.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenuBar>
#include <QResizeEvent>

#include "analysis/analysis_state.h"
#include "analysis/ui/analysis_window.h"
#include "core/app_state.h"
#include "data/data3d.h"
#include "data/data_state.h"
#include "data/file_dialog_hooks.h"
#include "fit/fit_state.h"
#include "graph/graph_state.h"
#include "graph/window_registry.h"
#include "graph/window_services.h"
#include "loaded_traces.h"
#include "menu_bar_overlap.h"
#include "platform/process_reset.h"
#include "test_paths.h"

namespace analysis {
namespace {

using ::testing::IsEmpty;

class Graph1LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    graph::gMainWindowServices = graph::MainWindowServices{};
    graph::gGraphWindowServices = graph::GraphWindowServices{};
    RegisterAnalysisWindow();
    data::gFileDialogs = data::FileDialogHooks{};
  }
  void TearDown() override {
    for (auto& [slot, window] : graph::OpenWindowsOfMode(graph::kAnalysisWindow))
      delete dynamic_cast<QWidget*>(window);
    data::gFileDialogs = data::FileDialogHooks{};
    platform::RemoveInstalledParts();
  }

  Graph1* open(const std::string& name, bool threeD = false) {
    return fxtest::LoadInNewWindow(dir, {name}, nullptr, threeD);
  }

  // The window at that size and state, laid out as its resize does.
  static void Show(Graph1& w, QSize size, Qt::WindowStates state) {
    w.setWindowState(state);
    w.resize(size);
    QResizeEvent resize(size, size);
    QApplication::sendEvent(&w, &resize);
    QApplication::processEvents();
  }

  struct Size {
    const char* name;
    QSize size;
    Qt::WindowStates state;
  };
  const std::vector<Size> sizes = {
      {"maximised, large", {1600, 1000}, Qt::WindowMaximized},
      {"maximised, small", {520, 300}, Qt::WindowMaximized},
      {"restored", {900, 600}, Qt::WindowNoState},
      {"restored, below the panel's size", {300, 200}, Qt::WindowNoState},
  };

  fxtest::TempDir dir;
};

TEST_F(Graph1LayoutTest, NothingOverTheMenuBarWithATraceAndItsOverviewBar) {
  fxtest::WriteBytes(dir.file("k.fxw"), fxtest::ReadBytes(fxtest::FixturePath("kinetic_step.fxw")));
  Graph1* w = open("k.fxw");
  ASSERT_NE(w, nullptr);
  w->show();
  Show(*w, sizes.front().size, sizes.front().state);
  // The bar takes its place in the bottom row as soon as it is asked for.
  w->Overview.DisplayInfo->click();
  QApplication::processEvents();
  ASSERT_TRUE(w->Overview.ScrollPanel->isVisible());
  EXPECT_EQ(w->Overview.ScrollPanel->y(), w->TextXmax->y());
  for (const Size& s : sizes) {
    Show(*w, s.size, s.state);
    ASSERT_TRUE(w->Menus.MenuBar->isVisible()) << s.name;
    EXPECT_THAT(fxtest::WidgetsOverMenuBars(*w), IsEmpty()) << s.name;
    EXPECT_GE(w->ControlPanel->y(), w->Menus.MenuBar->height()) << s.name;
  }
}

TEST_F(Graph1LayoutTest, NothingOverTheMenuBarWithAThreeDSet) {
  data::Data3D set;
  set.resize(4, 5);
  for (std::size_t t = 0; t < 5; ++t) set.Times[t] = 0.01 * static_cast<double>(t);
  for (std::size_t v = 0; v < 4; ++v) set.Wavelengths[v] = 400 + 50 * static_cast<double>(v);
  for (std::size_t i = 0; i < set.Values.size(); ++i) set.Values[i] = static_cast<double>(i);
  ASSERT_TRUE(data::Write3DTextFile(dir.file("s.fx3a"), set, "s", "UA"));
  Graph1* w = open("s.fx3a", true);
  ASSERT_NE(w, nullptr);
  w->show();
  ASSERT_NE(w->state().View3D, 0);
  for (const Size& s : sizes) {
    Show(*w, s.size, s.state);
    EXPECT_THAT(fxtest::WidgetsOverMenuBars(*w), IsEmpty()) << s.name;
  }
}

}  // namespace
}  // namespace analysis
