// Where the titrator's lines editor and "Titrator Run" open. Without a window manager the user
// cannot move them: they must leave the main window's menus and toolbars (Syringes) and the
// kinetics window's Acquisition Setup, Run, Now and End uncovered, whichever opens first.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <map>

#include "graph/ui/main_window_link.h"
#include "installed_controller.h"
#include "tests/titrator/titrator_fixture.h"
#include "titrator/titrator_state.h"
#include "titrator/ui/run_titrator.h"
#include "titrator/ui/titrator_editor.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace {

using namespace titrator;

QRect globalRect(const QWidget* w) {
  return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

class TitratorPlacementTest : public fxtest::TitratorTest {
 protected:
  void SetUp() override {
    TitratorTest::SetUp();
    gTitratorFormLoaded = 0;
    main.menuBar()->addMenu(QStringLiteral("&File"));
    main.menuBar()->addMenu(QStringLiteral("&Option"));
    QToolBar* toolbar = main.addToolBar(QStringLiteral("Stopped flow"));
    auto* syringes = new QPushButton(QStringLiteral("Syringes"));
    toolbar->addWidget(syringes);
    area = new QMdiArea;
    main.setCentralWidget(area);
    main.setGeometry(main.screen()->availableGeometry());
    main.show();
    QApplication::processEvents();
    graph::gMainWindowHooks.mdiArea = [this] { return area; };
    keepClear = {globalRect(main.menuBar()), globalRect(toolbar)};
  }
  void TearDown() override {
    if (RunTitrator* run = RunTitratorWindow()) run->close();
    if (Titrator* editor = TitratorWindow()) {
      ucn::gMixingProgram.modified = 0;
      gTitratorRunOpen = 0;
      editor->close();
    }
    QApplication::processEvents();
    graph::gMainWindowHooks.mdiArea = nullptr;
    TitratorTest::TearDown();
  }
  // The kinetics window at the area's top-left, its buttons along its top.
  void openKineticsWindow() {
    auto* w = new QWidget;
    int x = 4;
    for (const char* text : {"Acquisition Setup", "Run", "Now", "End"}) {
      auto* b = new QPushButton(QString::fromLatin1(text), w);
      b->setGeometry(x, 4, 70, 24);
      x += 72;
    }
    QMdiSubWindow* sub = area->addSubWindow(w);
    sub->setGeometry(0, 0, 420, 300);
    sub->show();
    QApplication::processEvents();
    for (QPushButton* b : w->findChildren<QPushButton*>()) keepClear.push_back(globalRect(b));
  }
  void expectClear(const QWidget* window, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const QRect frame = window->frameGeometry();
    for (const QRect& r : keepClear)
      EXPECT_FALSE(frame.intersects(r))
          << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    EXPECT_TRUE(window->screen()->availableGeometry().contains(frame));
  }

  QMainWindow main;
  QMdiArea* area = nullptr;
  std::vector<QRect> keepClear;
};

TEST_F(TitratorPlacementTest, EditorAndRunWindowOpenClearOfTheControls) {
  openKineticsWindow();
  ShowTitratorEditor(0, fxtest::InstalledController());
  expectClear(TitratorWindow(), "lines editor");
  grid().at(1, 2) = "10";
  gTitratorLineCount = 1;
  ShowRunTitrator(fxtest::InstalledController());
  // The run window leaves the lines it steps through in sight too.
  expectClear(RunTitratorWindow(), "run window");
  EXPECT_FALSE(RunTitratorWindow()->frameGeometry().intersects(TitratorWindow()->frameGeometry()));
}

// The editor and the run window are shown first at their place: the window system (and a window
// manager) never sees them at another, whose late report would pass for a move of the user's and
// leave a window where its title bar lies above the screen.
TEST_F(TitratorPlacementTest, EditorAndRunWindowAreShownFirstAtTheirPlace) {
  openKineticsWindow();
  struct FirstShown : QObject {
    std::map<QString, QPoint> at;
    bool eventFilter(QObject* o, QEvent* e) override {
      auto* w = qobject_cast<QWidget*>(o);
      if (e->type() == QEvent::Show && w && w->isWindow() && !at.count(w->objectName()))
        at[w->objectName()] = w->geometry().topLeft();
      return false;
    }
  } shown;
  qApp->installEventFilter(&shown);
  ShowTitratorEditor(0, fxtest::InstalledController());
  grid().at(1, 2) = "10";
  gTitratorLineCount = 1;
  ShowRunTitrator(fxtest::InstalledController());
  QApplication::processEvents();
  qApp->removeEventFilter(&shown);
  ASSERT_NE(TitratorWindow(), nullptr);
  ASSERT_NE(RunTitratorWindow(), nullptr);
  for (const QWidget* w : {static_cast<const QWidget*>(TitratorWindow()),
                           static_cast<const QWidget*>(RunTitratorWindow())}) {
    SCOPED_TRACE(w->objectName().toStdString());
    ASSERT_TRUE(shown.at.count(w->objectName()));
    EXPECT_EQ(shown.at[w->objectName()], w->geometry().topLeft());
  }
}

TEST_F(TitratorPlacementTest, KineticsWindowOpenedLaterMovesTheEditorOff) {
  ShowTitratorEditor(0, fxtest::InstalledController());
  expectClear(TitratorWindow(), "before the kinetics window");
  openKineticsWindow();
  expectClear(TitratorWindow(), "after it");
}

// Automatic sequence widens the editor with its panel: an editor by the screen's right edge (where
// it opens beside another window on a wide screen) keeps the panel's boxes and Create Sequence on
// the screen.
TEST_F(TitratorPlacementTest, TheAutomaticSequencePanelStaysOnTheScreen) {
  ShowTitratorEditor(0, fxtest::InstalledController());
  Titrator* editor = TitratorWindow();
  ASSERT_NE(editor, nullptr);
  const QRect screen = editor->screen()->availableGeometry();
  editor->move(screen.right() + 1 - editor->frameGeometry().width(), editor->pos().y());
  QApplication::processEvents();
  ASSERT_TRUE(screen.contains(editor->frameGeometry()));
  editor->Command5->click();
  QApplication::processEvents();
  ASSERT_TRUE(editor->Frameadv->isVisible());
  const QRect frame = editor->frameGeometry();
  EXPECT_TRUE(screen.contains(frame))
      << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
      << " on " << screen.width() << "x" << screen.height();
}

// With a window manager the user may move the editor anywhere, even over a button: a window
// opened later does not move it back.
TEST_F(TitratorPlacementTest, EditorTheUserMovedStaysWhereTheUserPutIt) {
  ShowTitratorEditor(0, fxtest::InstalledController());
  Titrator* editor = TitratorWindow();
  ASSERT_NE(editor, nullptr);
  const QPoint chosen = editor->pos() + QPoint(3, 7);
  editor->move(chosen);
  QApplication::processEvents();
  openKineticsWindow();
  QApplication::processEvents();
  EXPECT_EQ(editor->pos(), chosen);
}

}  // namespace
