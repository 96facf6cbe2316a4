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
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <filesystem>

#include "../catalogue_fixture.h"
#include "analysis/ui/graph1.h"
#include "app/ui/about_flx.h"
#include "app/ui/start_mdi.h"
#include "app/ui/startup_main.h"
#include "app/ui/window_handlers.h"
#include "core/app_state.h"
#include "data/data3d.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "graph/load_dispatch.h"
#include "graph/ui/graph3d.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"
#include "test_paths.h"
#include "ucn/ucn_state.h"

namespace {

using namespace app;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

bool OnXvfb() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Captions of the menus a bar shows, in order (hidden entries left out).
QStringList Captions(const QMenuBar* bar) {
  QStringList out;
  for (QAction* a : bar->actions()) {
    if (a->isVisible() && !a->isSeparator()) out << a->text();
  }
  return out;
}

// Every menu bar that a user can see in the main window, its own and those of its children.
QList<QMenuBar*> VisibleMenuBars(QWidget& main) {
  QList<QMenuBar*> out;
  for (QMenuBar* bar : main.findChildren<QMenuBar*>()) {
    if (bar->isVisible()) out << bar;
  }
  return out;
}

// Visible widgets of `root` whose rectangle meets a visible menu bar's, as "name over bar".
// Children of a menu bar and the windows that hold a bar (its ancestors) do not count.
std::vector<std::string> WidgetsOverMenuBars(QWidget& root) {
  std::vector<std::string> out;
  for (QMenuBar* bar : VisibleMenuBars(root)) {
    const QRect barRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    for (QWidget* w : root.findChildren<QWidget*>()) {
      if (!w->isVisible() || w == bar || bar->isAncestorOf(w) || w->isAncestorOf(bar)) continue;
      if (w->isWindow() || qobject_cast<QMenu*>(w)) continue;
      const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
      if (r.intersects(barRect)) {
        out.push_back(QStringLiteral("%1 (%2) over %3")
                   .arg(w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName())
                   .arg(QStringLiteral("%1,%2 %3x%4")
                            .arg(r.x())
                            .arg(r.y())
                            .arg(r.width())
                            .arg(r.height()))
                   .arg(bar->parentWidget()->objectName())
                   .toStdString());
      }
    }
  }
  return out;
}

// A picture of the main window as the display shows it (the 3-D surface included), kept in
// screens/ of the build folder.
void KeepPicture(QWidget& main, const char* name) {
  if (!OnXvfb()) return;
  const QDir folder(QStringLiteral(FLUXORA_BIN_DIR "/../screens"));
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
      set.value(w, t) = std::exp(-set.Times[t] / 0.03) *
                        std::exp(-std::pow((set.Wavelengths[w] - 480) / 60, 2));
    }
  }
  return set;
}

class WindowScreensTest : public ::testing::Test {
 protected:
  fxtest::TempDir dir;
  fxtest::TempDir lockDir;
  std::function<void()> previousEnd;

  void SetUp() override {
    fxtest::ResetAllSettingsState();
    ucn::ResetUcnState();
    previousEnd = startMDI::setProcessEndHandler([] {});
    InstallWindowHandlers();
  }
  void TearDown() override {
    EndSession();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    startMDI::setProcessEndHandler(previousEnd);
    for (std::int16_t kind = 1; kind <= core::kWindowKinds; ++kind)
      graph::RegisterWindowFactory(kind, nullptr);
    ucn::ResetUcnState();
    fxtest::ResetAllSettingsState();
  }

  // Start-up with a file named on the command line.
  startMDI& start(const std::string& commandLine = "") {
    EXPECT_TRUE(Main({dir.path().string(), commandLine, lockDir.path().string()}));
    startMDI* main = startMDI::instance();
    if (SplashWindow()) SplashWindow()->close();
    QApplication::processEvents();
    return *main;
  }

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
  EXPECT_EQ(VisibleMenuBars(main).size(), 1);
}

TEST_F(WindowScreensTest, AnalysisWindowWithAThreeDSet) {
  startMDI& main = start();
  const std::string path = setFile();
  data::gSaveOptions.Save3D = -1;
  std::string folder, name;
  data::SplitPath(path, folder, name);
  data::gFilePath = folder;
  data::gLoadList.Names.resize(data::kLoadListSize + 1);
  data::gLoadList.Names[1] = name;
  data::gLoadList.Count = 1;
  graph::DispatchLoadCommand(graph::kLoadFileCommand, path, -1, &main, data::gLoadInNewWindow);
  QApplication::processEvents();
  analysis::Graph1* w = activeAnalysis(main);
  ASSERT_NE(w, nullptr);
  KeepPicture(main, "analysis_3d");
  EXPECT_THAT(WidgetsOverMenuBars(main), IsEmpty());
  EXPECT_EQ(VisibleMenuBars(main).size(), 1);
}

TEST_F(WindowScreensTest, MainWindowFitsTheScreenAndKeepsItsSizeWhenAWindowOpens) {
  startMDI& main = start();
  const QRect available = main.screen()->availableGeometry();
  const QSize size = main.size();
  EXPECT_TRUE(available.contains(main.frameGeometry())) << "main window beyond the screen";
  EXPECT_GE(main.width(), available.width() * 9 / 10);
  EXPECT_GE(main.height(), available.height() * 8 / 10);

  const std::string path = traceFile();
  std::string folder, name;
  data::SplitPath(path, folder, name);
  data::gFilePath = folder;
  data::gLoadList.Names[1] = name;
  data::gLoadList.Count = 1;
  graph::DispatchLoadCommand(graph::kLoadFileCommand, path, -1, &main, data::gLoadInNewWindow);
  QApplication::processEvents();
  ASSERT_NE(activeAnalysis(main), nullptr);
  EXPECT_EQ(main.size(), size);
  graph::OpenModeWindow(graph::kKineticsWindow);
  QApplication::processEvents();
  EXPECT_EQ(main.size(), size);
}

}  // namespace
