// The windows as a user sees them after start-up: one menu bar, that of the active graph window
// or else the main window's; nothing drawn over it; the main window's size. Run a second time
// under Xvfb, where the 3-D view is a real surface and pictures of the windows are kept in the
// build folder (screens/) for a look.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <filesystem>

#include "../catalogue_fixture.h"
#include "analysis/ui/analysis_window.h"
#include "app/ui/about_box.h"
#include "app/ui/main_window.h"
#include "app/ui/startup_main.h"
#include "app/ui/window_handlers.h"
#include "core/app_state.h"
#include "data/data3d.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "graph/load_dispatch.h"
#include "graph/ui/graph3d.h"
#include "graph/window_registry.h"
#include "menu_bar_overlap.h"
#include "msgbox_answerer.h"
#include "platform/process_reset.h"
#include "program_session.h"
#include "test_paths.h"
#include "ucn/ucn_state.h"

namespace {

using namespace app;
using fxtest::MenuCaptions;
using fxtest::VisibleMenuBars;
using fxtest::WidgetsOverMenuBars;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

bool OnXvfb() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Visible controls of a graph window that stand on its control panel (at the left, below the
// top edge): a control the layout did not place is left at the window's top-left corner.
std::vector<std::string> ControlsOverThePanel(analysis::Graph1& w) {
  std::vector<std::string> out;
  if (!w.ControlPanel->isVisible()) return out;
  for (QWidget* c : w.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!c->isVisible() || c == w.ControlPanel || c == w.Menus.MenuBar) continue;
    if (c->geometry().intersects(w.ControlPanel->geometry()))
      out.push_back(c->objectName().toStdString());
  }
  return out;
}

// A picture of the main window as the display shows it (the 3-D surface included), kept in
// screens/ of the build folder.
void KeepPicture(QWidget& main, const char* name) {
  if (!OnXvfb()) return;
  const QDir folder(QString::fromStdString(fxtest::BinPath("../screens")));
  QDir().mkpath(folder.path());
  QApplication::processEvents();
  const QPixmap shot = main.screen()->grabWindow(main.winId());
  ASSERT_FALSE(shot.isNull());
  ASSERT_TRUE(shot.save(folder.filePath(QString::fromLatin1(name) + ".png")));
}

// A decaying band over 60 times and 40 wavelengths.
data::Data3D BandSet() {
  data::Data3D set;
  set.resize(40, 60);
  for (std::size_t t = 0; t < 60; ++t) set.Times[t] = 0.002 * static_cast<double>(t);
  for (std::size_t w = 0; w < 40; ++w) set.Wavelengths[w] = 300 + 10 * static_cast<double>(w);
  for (std::size_t w = 0; w < 40; ++w) {
    for (std::size_t t = 0; t < 60; ++t) {
      set.value(w, t) =
          std::exp(-set.Times[t] / 0.03) * std::exp(-std::pow((set.Wavelengths[w] - 480) / 60, 2));
    }
  }
  return set;
}

class WindowScreensTest : public fxtest::ProgramSessionTest {
 protected:
  std::string traceFile() {
    const std::string path = dir.file("k.fxw");
    fxtest::WriteBytes(path, fxtest::ReadBytes(fxtest::FixturePath("kinetic_step.fxw")));
    return path;
  }

  std::string setFile() {
    const std::string path = dir.file("band.fx3a");
    EXPECT_TRUE(data::Write3DTextFile(path, BandSet(), "s", "UA"));
    return path;
  }

  static analysis::Graph1* activeAnalysis(startMDI& main) {
    QMdiSubWindow* sub = main.mdiArea()->activeSubWindow();
    return sub ? qobject_cast<analysis::Graph1*>(sub->widget()) : nullptr;
  }
};

TEST_F(WindowScreensTest, AnalysisWindowWithATrace) {
  startMDI& main = start(traceFile());
  analysis::Graph1* w = activeAnalysis(main);
  ASSERT_NE(w, nullptr);
  // The overview bar "Display % of Active File" shown too.
  w->Overview.DisplayInfo->click();
  QApplication::processEvents();
  KeepPicture(main, "analysis_2d");
  EXPECT_THAT(WidgetsOverMenuBars(main), IsEmpty());
  EXPECT_EQ(VisibleMenuBars(main).size(), 1u);
  // The bar stands in the bottom row, between the X boxes.
  ASSERT_TRUE(w->Overview.ScrollPanel->isVisible());
  EXPECT_EQ(w->Overview.ScrollPanel->y(), w->TextXmax->y());
  EXPECT_GT(w->Overview.ScrollPanel->x(), w->TextXmin->x());
  // A trace alone starts no 3-D surface (nor OpenGL).
  EXPECT_FALSE(w->View3DControls.CWGraph3D1->surfaceCreated());
}

TEST_F(WindowScreensTest, AnalysisWindowWithAThreeDSet) {
  startMDI& main = start();
  const std::string path = setFile();
  data::FileSelection files = data::SingleFile(path);
  files.Is3D = true;
  data::gFilePath = files.Folder;
  graph::DispatchLoadCommand(graph::kLoadFileCommand, files, -1, &main, data::gLoadInNewWindow);
  QApplication::processEvents();
  analysis::Graph1* w = activeAnalysis(main);
  ASSERT_NE(w, nullptr);
  KeepPicture(main, "analysis_3d");
  EXPECT_THAT(WidgetsOverMenuBars(main), IsEmpty());
  EXPECT_EQ(VisibleMenuBars(main).size(), 1u);
  graph::Graph3D& g = *w->View3DControls.CWGraph3D1;
  EXPECT_TRUE(g.isVisible());
  EXPECT_EQ(g.showsSurface(), graph::Graph3D::surfaceAvailable());
  if (OnXvfb()) {
    EXPECT_TRUE(g.showsSurface());
  }
  // The boxes name the set's axes: time 0 .. 0.118 s.
  EXPECT_EQ(w->TextXmin->text(), "0");
  EXPECT_EQ(w->TextXmax->text(), "0.118");
}

TEST_F(WindowScreensTest, MainWindowFitsTheScreenAndKeepsItsSizeWhenAWindowOpens) {
  startMDI& main = start();
  const QRect available = main.screen()->availableGeometry();
  const QSize size = main.size();
  EXPECT_TRUE(available.contains(main.frameGeometry())) << "main window beyond the screen";
  EXPECT_GE(main.width(), available.width() * 9 / 10);
  EXPECT_GE(main.height(), available.height() * 8 / 10);

  const std::string path = traceFile();
  data::gFilePath = data::SingleFile(path).Folder;
  graph::DispatchLoadCommand(graph::kLoadFileCommand, data::SingleFile(path), -1, &main,
                             data::gLoadInNewWindow);
  QApplication::processEvents();
  ASSERT_NE(activeAnalysis(main), nullptr);
  EXPECT_EQ(main.size(), size);
  graph::OpenModeWindow(graph::kKineticsWindow);
  QApplication::processEvents();
  EXPECT_EQ(main.size(), size);
}

TEST_F(WindowScreensTest, OneMenuBarShowsTheActiveWindowsMenus) {
  fxtest::MsgBoxAnswerer answers;
  startMDI& main = start();
  // No instrument installed: no Device menu.
  const std::vector<std::string> mainMenus = {
      "&File", "&Analysis", "&View", "&Image", "&Option", "&Windows", "&About Fluxora..."};
  ASSERT_EQ(VisibleMenuBars(main), std::vector<QMenuBar*>{main.menuBar()});
  EXPECT_EQ(MenuCaptions(*main.menuBar()), mainMenus);

  const std::string path = traceFile();
  data::gFilePath = data::SingleFile(path).Folder;
  graph::DispatchLoadCommand(graph::kLoadFileCommand, data::SingleFile(path), -1, &main,
                             data::gLoadInNewWindow);
  QApplication::processEvents();
  analysis::Graph1* analysisWindow = activeAnalysis(main);
  ASSERT_NE(analysisWindow, nullptr);
  // The window's own entries, its Time Axis among them, in the one menu bar.
  const std::vector<std::string> analysisMenus = MenuCaptions(*analysisWindow->Menus.MenuBar);
  ASSERT_THAT(analysisMenus, ::testing::Contains("&Time Axis"));
  EXPECT_EQ(VisibleMenuBars(main), std::vector<QMenuBar*>{main.menuBar()});
  EXPECT_EQ(MenuCaptions(*main.menuBar()), analysisMenus);
  // The entries are the window's own: a command from the one menu bar reaches it.
  EXPECT_TRUE(main.menuBar()->actions().contains(analysisWindow->Menus.mFile->menuAction()));

  auto* kinetics = dynamic_cast<QWidget*>(graph::OpenModeWindow(graph::kKineticsWindow));
  ASSERT_NE(kinetics, nullptr);
  QApplication::processEvents();
  auto* kineticsBar = kinetics->findChild<QMenuBar*>("MenuBar");
  ASSERT_NE(kineticsBar, nullptr);
  EXPECT_EQ(VisibleMenuBars(main), std::vector<QMenuBar*>{main.menuBar()});
  EXPECT_EQ(main.menuBar()->actions(), kineticsBar->actions());
  EXPECT_NE(MenuCaptions(*main.menuBar()), analysisMenus);

  // Back to the analysis window, then both closed: the main window's menus come back.
  main.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(analysisWindow->parentWidget()));
  QApplication::processEvents();
  EXPECT_EQ(MenuCaptions(*main.menuBar()), analysisMenus);
  main.mdiArea()->closeAllSubWindows();
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(main.mdiArea()->subWindowList().isEmpty());
  EXPECT_EQ(VisibleMenuBars(main), std::vector<QMenuBar*>{main.menuBar()});
  EXPECT_EQ(MenuCaptions(*main.menuBar()), mainMenus);
  EXPECT_NE(main.findChild<QAction*>("mload"), nullptr);
}

// A restored main window gives its maximised graph window the reduced layout, without axis
// boxes: the 3-D view's controls and the overview bar, which are placed from those boxes, stay
// hidden instead of standing at the window's top edge.
TEST_F(WindowScreensTest, RestoredMainWindowLeavesNothingAtTheGraphWindowsTop) {
  startMDI& main = start();
  main.showNormal();
  main.resize(1200, 800);
  QApplication::processEvents();

  // A trace with its overview bar, then a 3-D set in a second window; both maximised.
  const std::string trace = traceFile(), set = setFile();
  data::gFilePath = std::filesystem::path(trace).parent_path().string();
  graph::OpenModeWindow(graph::kAnalysisWindow, {data::SingleFile(trace)});
  QApplication::processEvents();
  analysis::Graph1* traceWindow = activeAnalysis(main);
  ASSERT_NE(traceWindow, nullptr);
  traceWindow->Overview.DisplayInfo->click();
  data::FileSelection setFiles{data::gFilePath, {std::filesystem::path(set).filename().string()},
                              true};
  graph::OpenModeWindow(graph::kAnalysisWindow, {setFiles});
  QApplication::processEvents();
  analysis::Graph1* setWindow = activeAnalysis(main);
  ASSERT_NE(setWindow, nullptr);
  ASSERT_NE(setWindow->state().View3D, 0);

  for (analysis::Graph1* w : {traceWindow, setWindow}) {
    main.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    w->parentWidget()->showMaximized();
    QApplication::processEvents();
    EXPECT_THAT(ControlsOverThePanel(*w), IsEmpty()) << w->windowTitle().toStdString();
    EXPECT_THAT(WidgetsOverMenuBars(main), IsEmpty());
  }
  KeepPicture(main, "analysis_3d_restored_main");
}

}  // namespace
