// The phase-program editors offscreen: opening with a reset program, editing cells by key and
// double-click, phases inserted and removed, the close and New questions, files through the
// dialogs, comments, the quench-flow twin's locked durations, printing, and a program written
// in the editor fired on the simulated controller.

#include <gmock/gmock.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

#include "changed_file_save.h"
#include "core/app_state.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "data/trace_data.h"
#include "file_dialog_answerer.h"
#include "graph/ui/axis_units.h"
#include "graph/ui/graph3d.h"
#include "graph/ui/graph_print.h"
#include "graph/ui/graph_widget.h"
#include "graph/ui/main_window_link.h"
#include "installed_controller.h"
#include "killed_save.h"
#include "pdf_answerer.h"
#include "pdf_words.h"
#include "platform/beep.h"
#include "platform/file_identity.h"
#include "programs/program_files.h"
#include "programs/program_model.h"
#include "programs/programs_state.h"
#include "programs/ui/program_editor.h"
#include "scaled_font.h"
#include "test_paths.h"
#include "tests/ucn/link_fixture.h"
#include "ucn/catalogues.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"
#include "ucn/shot_mode.h"
#include "ucn/ucn_state.h"
#include "working_folder.h"

namespace {

using platform::MsgResult;
using programs::ProgramEditor;

std::string gSavePath;
std::string gOpenPath;

class ProgramEditorTest : public fxtest::LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    ucn::gMixingProgram = ucn::MixingProgram{};
    ucn::gHardStop = 0;
    ucn::gManualHardStop = 0;
    data::gLastFiles = {};
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    gSavePath.clear();
    gOpenPath.clear();
    programs::gProgramFileDialogs.save = [](QWidget*, const std::string&, const std::string&) {
      return gSavePath;
    };
    programs::gProgramFileDialogs.open = [](QWidget*, const std::string&, const std::string&) {
      return gOpenPath;
    };
    QObject::connect(&ucn::Shots(), &ucn::ShotController::mixingFormsEnabledChanged, &view,
                     [](bool enabled) { programs::EnableProgramEditors(enabled); });
  }
  void TearDown() override {
    ucn::gMixingProgram.modified = 0;
    programs::CloseProgramEditors(true, true);
    QApplication::processEvents();
    programs::gProgramFileDialogs = {};
    graph::gAskPdfPath = nullptr;
    graph::gPrintToPdfOnly = false;
    platform::SetBeepHandler(previousBeep);
    data::gLastFiles = {};
    LinkTest::TearDown();
  }
  static void useModel(int m) {
    ucn::gMixerModel = static_cast<std::int16_t>(m);
    ucn::gSyringeCount = ucn::gMixerModels[m].syringeCount;
    for (int k = 1; k <= 5; ++k) ucn::gSyringeAtPosition[k] = ucn::gDefaultSyringeAtPosition[m][k];
    ucn::ApplySyringeTypes();
  }
  ProgramEditor* open() {
    programs::ShowProgramEditor(0, fxtest::InstalledController());
    return ProgramEditor::instance();
  }
  // The editor with 25 typed in its first cell, saved as prog.HV3, the file Load then reads.
  ProgramEditor* openSavedProgram() {
    ProgramEditor* e = open();
    enter(e, 1, 1, "25");
    gSavePath = gOpenPath = dir.file("prog.HV3");
    EXPECT_TRUE(e->SaveProgramAs());
    return e;
  }
  static void type(QWidget* w, const QString& keys) {
    for (QChar c : keys) {
      int code = c.unicode();
      if (c.isLetter()) code = c.toUpper().unicode();
      QKeyEvent e(QEvent::KeyPress, code, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &e);
    }
  }
  // Types a value into a cell: the first key opens the box, the others go to it.
  static void enter(ProgramEditor* e, int r, int c, const QString& text) {
    e->SetGridCell(r, c);
    type(e->Grid1, text.left(1));
    if (text.size() > 1) type(e->TextGrid1, text.mid(1));
    key(e->TextGrid1, Qt::Key_Return);
  }
  static void key(QWidget* w, int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  static ucn::PhaseCells& cells() { return ucn::gMixingProgram.phaseCells; }
  static std::string cell(ProgramEditor* e, int r, int c) {
    auto* item = e->Grid1->item(r - 1, c - 1);
    return item ? item->text().toStdString() : "";
  }

  int beeps = 0;
  std::function<void()> previousBeep;
};

TEST_F(ProgramEditorTest, OpensWithAResetProgram) {
  ucn::gMixingProgram.comments = "old";
  ProgramEditor* e = open();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->objectName(), "Prgstd");
  EXPECT_EQ(programs::gPrgstdOpen, -1);
  EXPECT_EQ(e->gridRows(), 7);  // model 1 without hard stop: N+4
  EXPECT_EQ(e->gridCols(), 6);
  EXPECT_EQ(e->Grid1->verticalHeaderItem(5)->text(), "Synchro 2");
  EXPECT_EQ(cell(e, 5, 3), "Off");
  EXPECT_EQ(e->SyringesGrid->rowCount(), 3);
  EXPECT_EQ(ucn::gMixingProgram.comments, "");
  EXPECT_EQ(ucn::gMixingProgram.modified, 0);
  EXPECT_TRUE(e->PanelVolTot[4]->isHidden());
  e->close();
  // With the hard stop the grid loses its Synchro 2 row.
  ucn::gHardStop = -1;
  e = open();
  EXPECT_EQ(e->gridRows(), 6);
}

TEST_F(ProgramEditorTest, EditingCellsByKeyAndDoubleClick) {
  ProgramEditor* e = open();
  e->SetGridCell(1, 1);
  type(e->Grid1, "1");
  ASSERT_TRUE(e->TextGrid1->isVisible());
  type(e->TextGrid1, "2.5");
  EXPECT_EQ(cells()[1][1], "12.5");
  EXPECT_EQ(cell(e, 1, 1), "12.5");
  key(e->TextGrid1, Qt::Key_Return);
  EXPECT_FALSE(e->TextGrid1->isVisible());
  // A volume: "-" first, then digits; a later "-" and a letter are swallowed.
  e->SetGridCell(2, 1);
  type(e->Grid1, "-");
  type(e->TextGrid1, "50-x");
  EXPECT_EQ(cells()[2][1], "-50");
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(e->Panelvolume->text().toStdString(), " Volume : -50 \xC2\xB5l");
  key(e->TextGrid1, Qt::Key_Down);
  EXPECT_EQ(e->Grid1->currentRow(), 2);
  // A letter on a volume cell beeps and opens nothing; Backspace opens the box shortened.
  type(e->Grid1, "a");
  EXPECT_EQ(beeps, 2);
  EXPECT_FALSE(e->TextGrid1->isVisible());
  e->SetGridCell(1, 1);
  key(e->Grid1, Qt::Key_Backspace);
  EXPECT_EQ(cells()[1][1], "12.");
  key(e->TextGrid1, Qt::Key_Return);
  // State cells take keys and double-clicks; Delete on them beeps.
  e->SetGridCell(5, 2);
  type(e->Grid1, "o");
  EXPECT_EQ(cells()[5][2], "On");
  emit e->Grid1->cellDoubleClicked(4, 1);
  EXPECT_EQ(cells()[5][2], "Off");
  emit e->Grid1->cellDoubleClicked(4, 1);
  EXPECT_EQ(cells()[5][2], "On");
  key(e->Grid1, Qt::Key_Delete);
  EXPECT_EQ(beeps, 3);
  EXPECT_EQ(cells()[5][2], "On");
  e->SetGridCell(2, 1);
  key(e->Grid1, Qt::Key_Delete);
  EXPECT_EQ(cells()[2][1], "");
  EXPECT_EQ(ucn::gMixingProgram.modified, -1);
}

// Keys as the user types them, each to the widget that has the keyboard.
TEST_F(ProgramEditorTest, TypingDownAColumnStaysInTheColumn) {
  ProgramEditor* e = open();
  e->activateWindow();
  QApplication::setActiveWindow(e);
  e->SetGridCell(1, 2);
  e->Grid1->setFocus();
  auto typed = [](const QString& keys) {
    for (QChar c : keys) type(QApplication::focusWidget(), QString(c));
  };
  auto press = [](int k) {
    QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &down);
    QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &up);
  };
  typed("10");
  press(Qt::Key_Return);  // Enter stays on the cell
  EXPECT_EQ(e->Grid1->currentRow(), 0);
  EXPECT_EQ(e->Grid1->currentColumn(), 1);
  press(Qt::Key_Down);  // on the grid: one row down, same column
  EXPECT_EQ(e->Grid1->currentRow(), 1);
  EXPECT_EQ(e->Grid1->currentColumn(), 1);
  typed("30");
  press(Qt::Key_Down);  // from the box: the same
  EXPECT_EQ(e->Grid1->currentRow(), 2);
  EXPECT_EQ(e->Grid1->currentColumn(), 1);
  EXPECT_EQ(cells()[1][2], "10");
  EXPECT_EQ(cells()[2][2], "30");
}

TEST_F(ProgramEditorTest, InsertAndRemoveKeepGridAndProgramEqual) {
  ProgramEditor* e = open();
  for (int p = 1; p <= 5; ++p) cells()[1][p] = std::to_string(p);
  e->SetupProgramGrid();
  auto same = [&] {
    for (int p = 1; p <= e->Grid1->columnCount(); ++p)
      for (int r = 1; r < e->gridRows(); ++r)
        if (cell(e, r, p) != cells()[r][p]) return false;
    return true;
  };
  e->SetGridCell(1, 2);
  e->binsert->click();
  EXPECT_EQ(e->gridCols(), 7);
  EXPECT_EQ(ucn::gMixingProgram.phaseCount, 6);
  EXPECT_EQ(cells()[1][2], "");
  EXPECT_EQ(cells()[1][3], "2");
  EXPECT_TRUE(e->bremove->isEnabled());
  EXPECT_TRUE(same());
  for (int i = 0; i < 20; ++i) e->binsert->click();
  EXPECT_EQ(e->gridCols(), 21);
  EXPECT_FALSE(e->binsert->isEnabled());
  EXPECT_TRUE(same());
  EXPECT_EQ(e->Grid1->horizontalHeaderItem(19)->text(), "Phase  20");
  e->SetGridCell(1, 3);
  while (e->bremove->isEnabled()) e->bremove->click();
  EXPECT_EQ(e->gridCols(), 6);
  EXPECT_EQ(ucn::gMixingProgram.phaseCount, 5);
  EXPECT_TRUE(same());
  e->bremove->click();  // five columns: nothing removed
  EXPECT_EQ(e->gridCols(), 6);
}

// At the size the editor opens with, every row of the phase grid and of the syringes grid is in
// sight, for the largest grid (five syringes), with five phase columns and with a sixth one that
// brings the horizontal scroll bar.
TEST_F(ProgramEditorTest, EveryRowIsInSightAtTheOpeningSize) {
  useModel(6);
  for (const bool sixth : {false, true}) {
    SCOPED_TRACE(sixth);
    ProgramEditor* e = open();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->SyringesGrid->rowCount(), 5);
    if (sixth) {
      e->SetGridCell(1, 1);
      e->binsert->click();
    }
    e->show();
    QApplication::processEvents();
    for (QTableWidget* grid : {e->Grid1, e->SyringesGrid}) {
      SCOPED_TRACE(grid->objectName().toStdString());
      const QRect inWindow(grid->mapTo(e, QPoint(0, 0)), grid->size());
      EXPECT_TRUE(e->rect().contains(inWindow));
      const QRect view = grid->viewport()->rect();
      for (int r = 0; r < grid->rowCount(); ++r) {
        const QRect row = grid->visualRect(grid->model()->index(r, 0));
        EXPECT_TRUE(view.contains(row)) << "row " << r + 1 << " of " << grid->rowCount();
      }
    }
    // The syringe grid has no scroll bar: no room is kept for one under its last row.
    const QTableWidget* syringes = e->SyringesGrid;
    const int last = syringes->rowCount() - 1;
    EXPECT_EQ(syringes->viewport()->height(),
              syringes->rowViewportPosition(last) + syringes->rowHeight(last));
    ucn::gMixingProgram.modified = 0;
    programs::CloseProgramEditors(true, true);
    QApplication::processEvents();
  }
}

// A main window with a toolbar holding the shot control and its graph area under it: the editor
// opens over the graph area, clear of the shot control, and within the screen (without a window
// manager it could not be moved off it).
// With a large font the editor is taller than the screen: its grids and sets scroll and its buttons
// stay on the screen, in view.
TEST_F(ProgramEditorTest, FitsTheScreenWithALargeFont) {
  const fxtest::ScaledAppFont font(2);
  useModel(6);
  ProgramEditor* e = open();
  ASSERT_NE(e, nullptr);
  e->SetGridCell(1, 1);
  e->binsert->click();
  QApplication::processEvents();
  const QRect screen = e->screen()->availableGeometry();
  EXPECT_LE(e->height(), screen.height());
  EXPECT_LE(e->width(), screen.width());
  for (QPushButton* b : {e->bloadclassic, e->bsaveasclassic, e->bComments, e->bprintclassic,
                         e->boption, e->bClose}) {
    SCOPED_TRACE(b->objectName().toStdString());
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(e->rect().contains(QRect(b->mapTo(e, QPoint(0, 0)), b->size())));
  }
}

TEST_F(ProgramEditorTest, OpensClearOfTheShotControl) {
  QMainWindow main;
  auto* toolbar = main.addToolBar(QStringLiteral("Stopped flow"));
  auto* shotControl = new QFrame;
  shotControl->setMinimumSize(300, 40);
  toolbar->addWidget(shotControl);
  auto* area = new QMdiArea;
  main.setCentralWidget(area);
  main.setGeometry(main.screen()->availableGeometry());
  main.show();
  QApplication::processEvents();
  struct RestoreHook {
    ~RestoreHook() { graph::gMainWindowHooks.mdiArea = nullptr; }
  } restore;
  graph::gMainWindowHooks.mdiArea = [area] { return area; };

  ProgramEditor* e = open();
  ASSERT_NE(e, nullptr);
  QApplication::processEvents();
  const QRect shot(shotControl->mapToGlobal(QPoint(0, 0)), shotControl->size());
  EXPECT_FALSE(e->frameGeometry().intersects(shot));
  EXPECT_TRUE(e->screen()->availableGeometry().contains(e->frameGeometry()));
  ucn::gMixingProgram.modified = 0;
  programs::CloseProgramEditors(true, true);
  QApplication::processEvents();
}

// Without a window manager nothing but the program moves the editor: in shot mode, locked and
// unable to close, it must leave the main window's shot control and the run buttons of the
// acquisition windows in its MDI area uncovered. Stand-ins for those windows hold the buttons
// where the editor used to open, under the toolbars.
class EditorInShotModeTest : public ProgramEditorTest {
 protected:
  void SetUp() override {
    ProgramEditorTest::SetUp();
    toolbar = main.addToolBar(QStringLiteral("Stopped flow"));
    shotControl = new QFrame;
    shotControl->setMinimumSize(300, 40);
    toolbar->addWidget(shotControl);
    area = new QMdiArea;
    main.setCentralWidget(area);
    main.setGeometry(main.screen()->availableGeometry());
    main.show();
    QApplication::processEvents();
    graph::gMainWindowHooks.mdiArea = [this] { return area; };
  }
  void TearDown() override {
    ucn::gMixingProgram.modified = 0;
    programs::CloseProgramEditors(true, true);
    QApplication::processEvents();
    graph::gMainWindowHooks.mdiArea = nullptr;
    ProgramEditorTest::TearDown();
  }
  // Out of shot mode, the editor and the area's windows closed and gone: the next case of a
  // table starts from an empty area.
  void endCase() {
    ucn::EnableMixingForms(ucn::Shots(), true);
    ucn::gMixingProgram.modified = 0;
    programs::CloseProgramEditors(true, true);
    area->closeAllSubWindows();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A window of the area with its buttons side by side at `at` in it.
  QWidget* acquisitionWindow(const QRect& frame, const QPoint& at, const QStringList& buttons) {
    auto* w = new QWidget;
    int x = at.x();
    for (const QString& text : buttons) {
      auto* b = new QPushButton(text, w);
      b->setGeometry(x, at.y(), 50, 24);
      x += 52;
    }
    QMdiSubWindow* sub = area->addSubWindow(w);
    sub->setGeometry(frame);
    sub->show();
    QApplication::processEvents();
    return w;
  }
  static std::vector<QRect> runButtons(const std::vector<QWidget*>& windows) {
    std::vector<QRect> out;
    for (QWidget* w : windows)
      for (QPushButton* b : w->findChildren<QPushButton*>())
        out.emplace_back(b->mapToGlobal(QPoint(0, 0)), b->size());
    return out;
  }
  static bool topmost(QWidget* w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
  static QMdiSubWindow* subOf(QWidget* w) {
    return qobject_cast<QMdiSubWindow*>(w->parentWidget());
  }
  // The part of a window of the area in sight, global.
  QRect shownFrame(const QMdiSubWindow* sub) const {
    const QRect viewport(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
    return QRect(sub->mapToGlobal(QPoint(0, 0)), sub->size()).intersected(viewport);
  }
  void expectNothingCovered(ProgramEditor* e, const std::vector<QWidget*>& windows) {
    const QRect editor = e->frameGeometry();
    EXPECT_FALSE(
        editor.intersects(QRect(shotControl->mapToGlobal(QPoint(0, 0)), shotControl->size())));
    EXPECT_FALSE(editor.intersects(
        QRect(main.menuBar()->mapToGlobal(QPoint(0, 0)), main.menuBar()->size())));
    for (const QRect& b : runButtons(windows)) EXPECT_FALSE(editor.intersects(b));
    EXPECT_TRUE(e->screen()->availableGeometry().contains(editor));
  }

  QMainWindow main;
  QToolBar* toolbar = nullptr;
  QFrame* shotControl = nullptr;
  QMdiArea* area = nullptr;
};

TEST_F(EditorInShotModeTest, MovesOffTheRunButtonsAndStaysOnTop) {
  main.menuBar()->addMenu(QStringLiteral("&File"));
  // The scan-kinetic window's Global shot Start / Stop and the diode array's Run / Stop now,
  // under the toolbars at the left.
  std::vector<QWidget*> windows{
      acquisitionWindow(QRect(0, 0, 120, 60), QPoint(4, 4), {"Start", "Stop"}),
      acquisitionWindow(QRect(0, 70, 120, 60), QPoint(4, 4), {"Run", "Stop now"})};
  ProgramEditor* e = open();
  ASSERT_NE(e, nullptr);
  ucn::EnableMixingForms(ucn::Shots(), false);  // shot mode locks the mixing windows
  QApplication::processEvents();
  EXPECT_FALSE(e->bClose->isEnabled());
  expectNothingCovered(e, windows);
  EXPECT_TRUE(topmost(e));
  EXPECT_FALSE(e->steppedAside());

  // A window opened while shot mode is on, its buttons where the editor now lies.
  const QPoint inArea = area->viewport()->mapFromGlobal(e->frameGeometry().topLeft());
  windows.push_back(
      acquisitionWindow(QRect(inArea.x(), inArea.y(), 120, 60), QPoint(4, 4), {"Run", "Now"}));
  QApplication::processEvents();
  expectNothingCovered(e, windows);
  EXPECT_FALSE(e->frameGeometry().intersects(shownFrame(subOf(windows.back()))));
  EXPECT_TRUE(topmost(e));
}

// Analysis after a scan-kinetic run opens "Analyse 1" filling the area while shot mode still
// locks the editor. The new window is what the user looks at next: the editor, where the program
// put it or where the user moved it, must not stay on top of it. Mixing Sequence brings it back.
TEST_F(EditorInShotModeTest, StepsBehindAnAnalysisWindowOpenedOverIt) {
  for (const bool movedByUser : {false, true}) {
    SCOPED_TRACE(movedByUser ? "moved by the user" : "placed by the program");
    acquisitionWindow(QRect(0, 0, 320, 160), QPoint(4, 4), {"Record", "Start", "Stop"});
    ProgramEditor* e = open();
    ASSERT_NE(e, nullptr);
    ucn::EnableMixingForms(ucn::Shots(), false);
    QApplication::processEvents();
    ASSERT_TRUE(topmost(e));
    ASSERT_FALSE(e->steppedAside());
    if (movedByUser) {
      e->move(e->pos() + QPoint(30, 20));
      QApplication::processEvents();
    }
    const QPoint where = e->pos();

    auto* analysis = new QWidget;
    for (const char* text : {"Fit", "Print"}) new QPushButton(QString::fromLatin1(text), analysis);
    QMdiSubWindow* sub = area->addSubWindow(analysis);
    sub->setWindowTitle(QStringLiteral("Analyse 1"));
    sub->showMaximized();
    QApplication::processEvents();
    const QRect shown = shownFrame(sub);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(!topmost(e) || !e->frameGeometry().intersects(shown));
    EXPECT_TRUE(e->steppedAside());
    if (movedByUser) {
      EXPECT_EQ(e->pos(), where);
    }
    EXPECT_FALSE(e->bClose->isEnabled());

    // Bringing an older window forward leaves it behind.
    area->setActiveSubWindow(area->subWindowList().front());
    QApplication::processEvents();
    EXPECT_TRUE(e->steppedAside());
    programs::ShowProgramEditor(0, fxtest::InstalledController());
    EXPECT_TRUE(topmost(e));
    EXPECT_FALSE(e->bClose->isEnabled());

    endCase();
  }
}

TEST_F(EditorInShotModeTest, StepsBehindWhenNoSpotIsClearAndComesBack) {
  // Buttons in every band of the area: wherever the editor goes it covers one.
  const int h = area->viewport()->height();
  const int w = area->viewport()->width();
  std::vector<QWidget*> windows;
  for (int y = 0; y + 40 <= h; y += 60)
    for (int x = 0; x + 120 <= w; x += 140)
      windows.push_back(acquisitionWindow(QRect(x, y, 120, 40), QPoint(2, 2), {"Run"}));
  ProgramEditor* e = open();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(topmost(e));  // unlocked it may cover them: it can be closed
  ucn::EnableMixingForms(ucn::Shots(), false);
  QApplication::processEvents();
  EXPECT_TRUE(e->steppedAside());
  EXPECT_FALSE(topmost(e));
  // Mixing Sequence brings it forward and sends it back again.
  programs::ShowProgramEditor(0, fxtest::InstalledController());
  EXPECT_FALSE(e->steppedAside());
  EXPECT_TRUE(topmost(e));
  programs::ShowProgramEditor(0, fxtest::InstalledController());
  EXPECT_TRUE(e->steppedAside());
  EXPECT_FALSE(topmost(e));
  // End of shot mode: in front of the main window again, editable, but no longer above every
  // window: what the user opens next to look at the shot comes first.
  ucn::EnableMixingForms(ucn::Shots(), true);
  QApplication::processEvents();
  EXPECT_FALSE(e->steppedAside());
  EXPECT_FALSE(topmost(e));
  EXPECT_TRUE(e->bClose->isEnabled());
}

// The kinetics window with its graph, where a shot the user fires is drawn: in shot mode the
// locked editor leaves the graph in sight where there is room beside it (shrunk if it must), and
// where the graph fills the area it goes to the area's top right, away from where a trace starts
// and a shot rises; never over a control. At the end of shot mode it comes back to where it was
// and to its size before (or, moved by the user, grows where the user put it), inside the screen
// with its Close button in reach: without a window manager nothing else could close it.
TEST_F(EditorInShotModeTest, LeavesTheGraphInSightAndComesBackWithinTheScreen) {
  struct Case {
    const char* name;
    bool maximised;
    bool movedToTheRightEdge;  // by the user, while locked
    bool threeD;               // the diode array's spectra view
  } const cases[] = {{"a graph window beside free room", false, false, false},
                     {"a 3-D view beside free room", false, false, true},
                     {"a graph window filling the area", true, false, false},
                     {"moved by the user against the right edge", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* window = new QWidget;
    auto* run = new QPushButton(QStringLiteral("Run"), window);
    run->setGeometry(4, 4, 60, 24);
    QWidget* graph = c.threeD ? static_cast<QWidget*>(new graph::Graph3D(window))
                              : new graph::GraphWidget(window);
    QMdiSubWindow* sub = area->addSubWindow(window);
    const QSize viewport = area->viewport()->size();
    if (c.maximised) {
      sub->showMaximized();
    } else {
      sub->setGeometry(0, 0, viewport.width() * 2 / 5, viewport.height() * 3 / 5);
      sub->show();
    }
    QApplication::processEvents();
    graph->setGeometry(70, 0, window->width() - 70, window->height());
    QApplication::processEvents();
    const QRect plot(graph->mapToGlobal(QPoint(0, 0)), graph->size());

    ProgramEditor* e = open();
    ASSERT_NE(e, nullptr);
    QApplication::processEvents();
    const QRect before = e->geometry();
    const QRect screen = e->screen()->availableGeometry();
    ASSERT_TRUE(screen.contains(e->frameGeometry()));
    ucn::EnableMixingForms(ucn::Shots(), false);
    QApplication::processEvents();
    expectNothingCovered(e, {window});
    EXPECT_FALSE(e->steppedAside());
    EXPECT_TRUE(topmost(e));
    const QRect editor = e->frameGeometry();
    EXPECT_NE(e->size(), before.size()) << "shot mode shrinks it";
    if (c.maximised) {
      const QPoint areaTop = area->mapToGlobal(QPoint(0, 0));
      EXPECT_EQ(editor.top(), areaTop.y());
      EXPECT_EQ(editor.right(), std::min(areaTop.x() + area->width() - 1, screen.right()));
      EXPECT_GT(editor.left(), plot.left() + plot.width() / 4) << "clear of the start of the trace";
    } else {
      EXPECT_FALSE(editor.intersects(plot));
    }
    if (c.movedToTheRightEdge) {
      e->move(screen.right() + 1 - e->frameGeometry().width(),
              screen.bottom() + 1 - e->frameGeometry().height());
      QApplication::processEvents();
    }

    ucn::EnableMixingForms(ucn::Shots(), true);
    QApplication::processEvents();
    EXPECT_EQ(e->size(), before.size()) << "its size before shot mode";
    if (!c.movedToTheRightEdge) {
      EXPECT_EQ(e->geometry().topLeft(), before.topLeft()) << "its place before";
    }
    EXPECT_TRUE(screen.contains(e->frameGeometry()));
    ASSERT_TRUE(e->bClose->isEnabled());
    EXPECT_TRUE(screen.contains(QRect(e->bClose->mapToGlobal(QPoint(0, 0)), e->bClose->size())));
    ucn::gMixingProgram.modified = 0;
    QPointer<ProgramEditor> closing(e);
    e->bClose->click();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(closing) << "Close closes it";
    programs::CloseProgramEditors(true, true);
    area->closeAllSubWindows();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A graph window filling the area leaves the locked editor no room beside its graph. Over a
// spectrum (the diode array's spectrum view), which the next run draws where this one did, it
// takes the top corner where the spectrum is lower, off its peak. Over a time trace it keeps to
// the top right whatever the trace now: the shot to come rises at its left.
TEST_F(EditorInShotModeTest, OverAGraphFillingTheAreaItLeavesASpectrumsPeakInSight) {
  struct Case {
    const char* name;
    const char* xUnit;
    std::function<double(double f)> data;  // along the X axis, f from 0 to 1
    bool atTheRight;
  } const cases[] = {
      {"a spectrum peaking at the right", "nm",
       [](double f) { return std::exp(-std::pow((f - 0.92) / 0.04, 2)); }, false},
      {"a spectrum peaking at the left", "nm",
       [](double f) { return std::exp(-std::pow((f - 0.08) / 0.04, 2)); }, true},
      {"a time trace still rising at its end", "s", [](double f) { return f; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* window = new QWidget;
    auto* run = new QPushButton(QStringLiteral("Run"), window);
    run->setGeometry(4, 4, 60, 24);
    auto* graph = new graph::GraphWidget(window);
    QMdiSubWindow* sub = area->addSubWindow(window);
    sub->showMaximized();
    QApplication::processEvents();
    graph->setGeometry(70, 0, window->width() - 70, window->height());
    const bool spectrum = std::string(c.xUnit) == "nm";
    const double from = spectrum ? 400 : 0, to = spectrum ? 700 : 1;
    graph::UnitAxisTitle(c.xUnit, 0, *graph, graph::GraphWidget::kXAxis);
    graph->setAxisRange(graph::GraphWidget::kXAxis, from, to);
    graph->setAxisRange(graph::GraphWidget::kYAxis, 0, 1.05);
    std::vector<double> x, y;
    double peakX = from, peakY = -1;
    for (int i = 0; i <= 300; ++i) {
      x.push_back(from + (to - from) * i / 300);
      y.push_back(c.data(i / 300.0));
      if (y.back() > peakY) std::tie(peakX, peakY) = std::pair(x.back(), y.back());
    }
    graph->plotXY(graph->addPlot(), x.data(), y.data(), static_cast<int>(x.size()));
    graph->replotNow();
    QApplication::processEvents();
    const QPoint peak = graph->mapToGlobal(
        QPoint(static_cast<int>(graph->axisToPixel(graph::GraphWidget::kXAxis, peakX)),
               static_cast<int>(graph->axisToPixel(graph::GraphWidget::kYAxis, peakY))));

    ProgramEditor* e = open();
    ASSERT_NE(e, nullptr);
    QApplication::processEvents();
    ucn::EnableMixingForms(ucn::Shots(), false);
    QApplication::processEvents();
    expectNothingCovered(e, {window});
    EXPECT_FALSE(e->steppedAside());
    const QRect editor = e->frameGeometry();
    const QPoint areaTop = area->mapToGlobal(QPoint(0, 0));
    const int areaRight =
        std::min(areaTop.x() + area->width() - 1, e->screen()->geometry().right());
    if (c.atTheRight) {
      EXPECT_EQ(editor.topRight(), QPoint(areaRight, areaTop.y())) << "at the area's top right";
    } else {
      EXPECT_LT(editor.right(), areaRight) << "away from the top right";
      EXPECT_LT(editor.top(), areaTop.y() + editor.height()) << "at the top";
    }
    if (spectrum) {
      EXPECT_FALSE(editor.contains(peak)) << "over the spectrum's peak";
    }

    endCase();
  }
}

// A window manager slower than the program: a window is mapped without a frame, and framed only
// once the program has placed it; the manager then first reports it as it found it when it was
// mapped, at the size it was shown at, its inside moved into the frame it adds round it. (The
// offscreen platform gives a window its frame of 2 pixels once it no longer asks to go without.)
class LateWindowManager : public QObject {
 public:
  LateWindowManager() { QCoreApplication::instance()->installEventFilter(this); }
  ~LateWindowManager() override { QCoreApplication::instance()->removeEventFilter(this); }
  LateWindowManager(const LateWindowManager&) = delete;
  LateWindowManager& operator=(const LateWindowManager&) = delete;

  void frame(QWidget* w) {
    QWindow* h = w->windowHandle();
    ASSERT_TRUE(mapped_.contains(h)) << "the window was never mapped";
    const QRect mapped = mapped_[h];
    h->setFlags(h->flags() & ~Qt::FramelessWindowHint);
    h->setGeometry(mapped.adjusted(0, 0, 0, 1));
    const QMargins m = h->frameMargins();
    ASSERT_NE(m, QMargins()) << "the platform gave the window no frame";
    h->setGeometry(QRect(mapped.topLeft() + QPoint(m.left(), m.top()), mapped.size()));
    for (int round = 0; round < 4; ++round) QApplication::processEvents();
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->isWindowType()) {
      auto* h = static_cast<QWindow*>(o);
      const QRect mapped = h->geometry();
      mapped_[h] = mapped;
      // The platform takes the frame away as the window's geometry next changes.
      h->setFlags(h->flags() | Qt::FramelessWindowHint);
      h->setGeometry(mapped.adjusted(0, 0, 1, 1));
      h->setGeometry(mapped);
    }
    return false;
  }

 private:
  QHash<QWindow*, QRect> mapped_;
};

// The Peltier window open beside the main window on an 800 x 600 screen, its temperature box and
// Run button among its controls, where a window manager put it or, without one, where the
// program did: the editor opened then leaves them in reach, taking the room left beside the
// window (its grids and sets scroll, its buttons stay whole), as a window manager frames it late,
// locked for shot mode and after it. Where the window leaves less room than the editor can be
// used in, the editor keeps its own size, within the screen, and lies over the window but not
// over its controls.
TEST_F(EditorInShotModeTest, OnASmallScreenItTakesTheRoomBesideTheTemperatureWindow) {
  if (main.screen()->geometry().size() != QSize(800, 600))
    GTEST_SKIP() << "run on an 800 x 600 screen (programs_ui_editor_small_screen)";
  struct Case {
    const char* name;
    QRect frame;      // of the temperature window
    QPoint controls;  // where its box and button lie in it
    bool room;        // it leaves the editor room enough
  } const cases[] = {
      {"at the right, placed by the program", QRect(506, 200, 294, 400), QPoint(160, 60), true},
      {"at the left, placed by a window manager", QRect(0, 177, 298, 423), QPoint(160, 60), true},
      {"filling the area but a strip", QRect(120, 100, 680, 500), QPoint(560, 60), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget peltier;
    peltier.setObjectName(QStringLiteral("TempReg"));
    auto* tref = new QLineEdit(QStringLiteral("25"), &peltier);
    tref->setGeometry(QRect(c.controls, QSize(80, 24)));
    auto* brun = new QPushButton(QStringLiteral("Run"), &peltier);
    brun->setGeometry(QRect(c.controls + QPoint(0, 30), QSize(80, 24)));
    peltier.setGeometry(c.frame);
    peltier.show();
    QApplication::processEvents();

    LateWindowManager manager;
    ProgramEditor* e = open();
    ASSERT_NE(e, nullptr);
    QApplication::processEvents();
    const QRect screen = e->screen()->availableGeometry();
    const auto expectBeside = [&](const char* when) {
      SCOPED_TRACE(when);
      const QRect editor = e->frameGeometry();
      const auto at = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + "x" + std::to_string(r.height());
      };
      EXPECT_TRUE(screen.contains(editor)) << at(editor);
      if (!e->steppedAside()) {
        for (QWidget* control : {static_cast<QWidget*>(tref), static_cast<QWidget*>(brun)})
          EXPECT_FALSE(
              editor.intersects(QRect(control->mapToGlobal(QPoint(0, 0)), control->size())))
              << "editor at " << at(editor) << " over " << control->metaObject()->className();
      }
      if (!c.room) return;
      EXPECT_FALSE(e->steppedAside());
      EXPECT_FALSE(editor.intersects(peltier.frameGeometry())) << "editor at " << at(editor);
      for (QPushButton* b : e->findChildren<QPushButton*>()) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_TRUE(b->isVisible());
        EXPECT_GE(b->width(), b->minimumSizeHint().width()) << "squeezed";
      }
      // Each is brought into sight whole by scrolling, where it is not in sight.
      for (QPushButton* b : {e->bloadclassic, e->bsaveasclassic, e->bComments, e->bprintclassic,
                             e->boption, e->bClose, e->bSingleShot, e->bMultipleShots}) {
        for (QWidget* w = b->parentWidget(); w && w != e; w = w->parentWidget())
          if (auto* scroll = qobject_cast<QScrollArea*>(w)) scroll->ensureWidgetVisible(b, 0, 0);
        EXPECT_TRUE(e->rect().contains(QRect(b->mapTo(e, QPoint(0, 0)), b->size())))
            << b->objectName().toStdString() << " out of reach";
      }
    };
    expectBeside("opened");
    if (!c.room) {
      EXPECT_GE(e->width(), 600) << "shrunk to a strip";
    }
    manager.frame(e);
    expectBeside("framed by the window manager after it was placed");
    ucn::EnableMixingForms(ucn::Shots(), false);
    QApplication::processEvents();
    expectBeside("locked");
    ucn::EnableMixingForms(ucn::Shots(), true);
    QApplication::processEvents();
    expectBeside("after shot mode");
    endCase();
  }
}

// Sent behind by Mixing Sequence, the editor hears nothing of the windows shown beside the main
// window meanwhile; brought back, kept above the others, it must not lie over the one shown where
// it stood (the temperature window), locked for shots or not.
TEST_F(EditorInShotModeTest, BroughtBackItLeavesClearAWindowShownWhileItWasBehind) {
  struct Case {
    const char* name;
    bool locked;
    bool behind;  // sent behind before the window is shown, brought back after
    bool onTop;   // the window is kept above the others, as the editor is once back
  } const cases[] = {
      {"in front all along", false, false, false},
      {"behind, unlocked", false, true, false},
      {"behind, locked for shots", true, true, false},
      {"behind, the window kept above the others", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramEditor* e = open();
    ASSERT_NE(e, nullptr);
    QApplication::processEvents();
    if (c.locked) ucn::EnableMixingForms(ucn::Shots(), false);
    QApplication::processEvents();
    ASSERT_FALSE(e->steppedAside());
    if (c.behind) {
      programs::ShowProgramEditor(0, fxtest::InstalledController());
      QApplication::processEvents();
      ASSERT_TRUE(e->steppedAside());
    }

    // Shown where the editor stood, small enough to leave it room beside.
    QWidget peltier(nullptr, c.onTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags());
    peltier.setObjectName(QStringLiteral("TempReg"));
    auto* tref = new QLineEdit(QStringLiteral("25"), &peltier);
    tref->setGeometry(20, 20, 80, 24);
    auto* brun = new QPushButton(QStringLiteral("Run"), &peltier);
    brun->setGeometry(20, 50, 80, 24);
    peltier.setGeometry(QRect(e->geometry().topLeft() + QPoint(20, 20), QSize(200, 120)));
    peltier.show();
    QApplication::processEvents();
    QApplication::processEvents();

    if (c.behind) {
      programs::ShowProgramEditor(0, fxtest::InstalledController());
      QApplication::processEvents();
      QApplication::processEvents();
    }
    ASSERT_FALSE(e->steppedAside());
    EXPECT_TRUE(topmost(e));
    for (QWidget* control : {static_cast<QWidget*>(tref), static_cast<QWidget*>(brun)})
      EXPECT_FALSE(e->frameGeometry().intersects(
          QRect(control->mapToGlobal(QPoint(0, 0)), control->size())))
          << "the editor brought back over the " << control->metaObject()->className();
    endCase();
  }
}

// A locked editor the user moved stays where the user put it whatever changes around it: the
// shot control laid out after the lock, another window of the area brought forward, a window
// opened elsewhere in the area.
TEST_F(EditorInShotModeTest, ALockedEditorTheUserMovedStaysWhereTheUserPutIt) {
  struct Case {
    const char* name;
    std::function<void(QMdiSubWindow* graphWindow)> change;
  } const cases[] = {
      {"the layout after the lock", [](QMdiSubWindow*) {}},
      {"an older window brought forward",
       [this](QMdiSubWindow* graphWindow) {
         area->setActiveSubWindow(nullptr);
         area->setActiveSubWindow(graphWindow);
       }},
      {"a window opened away from it",
       [this](QMdiSubWindow*) {
         auto* w = new QWidget;
         QMdiSubWindow* other = area->addSubWindow(w);
         other->setGeometry(0, 0, 60, 40);
         other->show();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* window = new QWidget;
    auto* graph = new graph::GraphWidget(window);
    QMdiSubWindow* sub = area->addSubWindow(window);
    sub->showMaximized();
    QApplication::processEvents();
    graph->setGeometry(70, 0, window->width() - 70, window->height());
    QApplication::processEvents();
    ProgramEditor* e = open();
    ASSERT_NE(e, nullptr);
    QApplication::processEvents();
    ucn::EnableMixingForms(ucn::Shots(), false);
    // Moved by the user at once, over the graph: where the program would not have put it.
    const QPoint moved = area->mapToGlobal(QPoint(area->width() / 3, area->height() / 2));
    e->move(moved);
    c.change(sub);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(e->pos(), moved);
    endCase();
  }
}

// Moved by the user while shot mode locked it, the editor keeps the user's place after End, at
// its size from before, within the screen; and a window opened or brought forward after End
// moves it no more than before End.
TEST_F(EditorInShotModeTest, AfterEndTheEditorTheUserMovedStaysTheUsers) {
  const QRect screen = main.screen()->availableGeometry();
  struct Case {
    const char* name;
    bool nearTheBottomRight;  // where its size from before would cross the edges
  } const cases[] = {{"moved to the middle", false}, {"moved to the bottom right", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramEditor* e = open();
    ASSERT_NE(e, nullptr);
    QApplication::processEvents();
    const QSize before = e->size();
    ucn::EnableMixingForms(ucn::Shots(), false);
    QApplication::processEvents();
    const QSize frameExtra = e->frameGeometry().size() - e->size();
    const QPoint moved =
        c.nearTheBottomRight
            ? QPoint(screen.right() + 1 - e->frameGeometry().width(),
                     screen.bottom() + 1 - e->frameGeometry().height())
            : QPoint(screen.x() + screen.width() / 3, screen.y() + screen.height() / 3);
    e->move(moved);
    QApplication::processEvents();
    ucn::EnableMixingForms(ucn::Shots(), true);
    QApplication::processEvents();
    EXPECT_EQ(e->size(), before);
    EXPECT_TRUE(screen.contains(e->frameGeometry()));
    const QPoint expected(std::min(moved.x(), screen.right() + 1 - before.width() - frameExtra.width()),
                          std::min(moved.y(), screen.bottom() + 1 - before.height() - frameExtra.height()));
    EXPECT_EQ(e->pos(), expected) << "the user's place, as far as its size lets it";
    const QPoint afterEnd = e->pos();
    acquisitionWindow(QRect(0, 0, 200, 120), QPoint(4, 4), {"Run", "Stop"});
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(e->pos(), afterEnd) << "moved again by a window opened after End";
    endCase();
  }
}

// A window manager's close box does what the Close button does: nothing while shot mode locks the
// editor, and closes it once unlocked.
TEST_F(EditorInShotModeTest, TheCloseBoxOfALockedEditorDoesNothing) {
  ProgramEditor* e = open();
  ASSERT_NE(e, nullptr);
  QPointer<ProgramEditor> editor(e);
  ucn::EnableMixingForms(ucn::Shots(), false);
  QApplication::processEvents();
  ASSERT_FALSE(e->bClose->isEnabled());
  ASSERT_NE(e->windowHandle(), nullptr);
  e->windowHandle()->close();  // as the window manager asks it
  QApplication::processEvents();
  ASSERT_TRUE(editor);
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(programs::gPrgstdOpen, -1);

  ucn::EnableMixingForms(ucn::Shots(), true);
  QApplication::processEvents();
  e->windowHandle()->close();
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(editor);
  EXPECT_EQ(programs::gPrgstdOpen, 0);
}

TEST_F(ProgramEditorTest, CloseAndNewAskFirst) {
  ProgramEditor* e = open();
  enter(e, 1, 1, "7");
  ASSERT_EQ(ucn::gMixingProgram.modified, -1);
  boxes.answer(MsgResult::Cancel);
  e->close();
  ASSERT_NE(ProgramEditor::instance(), nullptr);
  EXPECT_TRUE(boxes.sawText("Do you want to save program file ?"));
  // Yes with the Save As dialog cancelled keeps the window and the program.
  boxes.answer(MsgResult::Yes);
  e->close();
  ASSERT_NE(ProgramEditor::instance(), nullptr);
  EXPECT_EQ(ucn::gMixingProgram.modified, -1);
  // New on a modified program asks too; Cancel keeps it.
  boxes.answer(MsgResult::Cancel);
  e->bnewclassic->click();
  EXPECT_EQ(cells()[1][1], "7");
  // The Mixing Sequence command only minimises: the program stays modified.
  programs::ShowProgramEditor(0, fxtest::InstalledController());
  EXPECT_EQ(ucn::gMixingProgram.modified, -1);
  // Yes with a file chosen saves, then closes.
  gSavePath = dir.file("p.HV3");
  boxes.answer(MsgResult::Yes);
  e->close();
  EXPECT_EQ(ProgramEditor::instance(), nullptr);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(gSavePath)));
  EXPECT_EQ(ucn::gMixingProgram.filePath, "");
  EXPECT_EQ(programs::gPrgstdOpen, 0);
}

// Load, and a program file opened from the main window (or its recent files), over a changed
// program ask first, as New does: Cancel keeps the program as typed, No reads the file in its
// place. A file that does not read asks nothing and leaves the program as it is.
TEST_F(ProgramEditorTest, LoadAndAFileOpenedFromTheMainWindowAskFirst) {
  ProgramEditor* e = openSavedProgram();
  const struct {
    const char* what;
    std::function<void()> command;
  } commands[] = {
      {"Load", [&] { e->bloadclassic->click(); }},
      {"opened from the main window",
       [&] { programs::ReadProgramFile(gSavePath, "prog.HV3", fxtest::InstalledController()); }},
  };
  for (const auto& c : commands) {
    for (const MsgResult answer : {MsgResult::Cancel, MsgResult::No}) {
      SCOPED_TRACE(std::string(c.what) + (answer == MsgResult::No ? ", No" : ", Cancel"));
      enter(e, 1, 1, "7");
      ASSERT_EQ(ucn::gMixingProgram.modified, -1);
      boxes.clear();
      boxes.answer(answer);
      c.command();
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Do you want to save program file ?"});
      EXPECT_EQ(cell(e, 1, 1), answer == MsgResult::Cancel ? "7" : "25");
      EXPECT_EQ(ucn::gMixingProgram.modified, answer == MsgResult::Cancel ? -1 : 0);
    }
  }
  enter(e, 1, 1, "7");
  boxes.clear();
  programs::ReadProgramFile(dir.file("none.HV3"), "none.HV3", fxtest::InstalledController());
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_TRUE(boxes.texts()[0].starts_with("Can not find "));
  EXPECT_EQ(cell(e, 1, 1), "7");
}

// Load of the program's own file over changes, Yes saving them into that very file: the file is
// loaded as just saved, not as it was read before the question.
TEST_F(ProgramEditorTest, LoadAfterAYesThatSavedIntoTheSameFileShowsTheFileAsSaved) {
  ProgramEditor* e = open();
  enter(e, 1, 1, "25");
  gSavePath = dir.file("prog.HV3");
  ASSERT_TRUE(e->SaveProgramAs());
  gOpenPath = gSavePath;
  enter(e, 1, 1, "7");
  boxes.clear();
  boxes.answer(MsgResult::Yes);
  boxes.answer(MsgResult::Yes);
  e->bloadclassic->click();
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Do you want to save program file ?",
                                                     data::ReplaceExistingFileQuestion(gSavePath)}));
  EXPECT_EQ(cell(e, 1, 1), "7");
  EXPECT_EQ(ucn::gMixingProgram.modified, 0);
  EXPECT_EQ(ucn::gMixingProgram.filePath, gSavePath);
  // Saved again over its file, only whether to replace it is asked: the program knows the file
  // as it is.
  boxes.clear();
  boxes.answer(MsgResult::Yes);
  enter(e, 1, 1, "8");
  EXPECT_TRUE(e->SaveProgramAs());
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{data::ReplaceExistingFileQuestion(gSavePath)});
}

// The editor's own file dialogs (no test seam): they start in the folder last used, whose name
// has an accent, and give back the name chosen as the disk holds it (UTF-8 bytes), so Save As
// writes into that folder and Load reads the program back from it.
TEST_F(ProgramEditorTest, TheFileDialogsKeepTheNamesBytes) {
  const std::string folder = dir.file("caf\xC3\xA9");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  ucn::gProgramSaveFolder = ucn::gProgramLoadFolder = folder;
  programs::gProgramFileDialogs = {};
  ProgramEditor* e = open();
  enter(e, 1, 1, "25");
  {
    fxtest::FileDialogAnswerer answer(QStringLiteral("prog.HV3"));
    ASSERT_TRUE(e->SaveProgramAs());
    EXPECT_EQ(answer.shownFolder.toStdString(), folder);
  }
  EXPECT_EQ(ucn::gMixingProgram.filePath, folder + "/prog.HV3");
  EXPECT_TRUE(std::filesystem::exists(folder + "/prog.HV3"));

  e->bnewclassic->click();
  ASSERT_EQ(cell(e, 1, 1), "");
  {
    fxtest::FileDialogAnswerer answer(QStringLiteral("prog.HV3"));
    e->bloadclassic->click();
    EXPECT_EQ(answer.shownFolder.toStdString(), folder);
  }
  EXPECT_EQ(ucn::gProgramLoadFolder, folder);
  EXPECT_EQ(ucn::gMixingProgram.filePath, folder + "/prog.HV3") << "the file is read";
  EXPECT_EQ(cell(e, 1, 1), "25");
}

// A program chosen by a name relative to the working folder: the next dialogs start in that
// folder as the disk names it, whether its name is UTF-8 or not.
TEST_F(ProgramEditorTest, TheNextDialogsStartInTheFolderAsTheDiskNamesIt) {
  ProgramEditor* e = open();
  enter(e, 1, 1, "25");
  for (const char* name : {"caf\xC3\xA9", "caf\xE9"}) {
    SCOPED_TRACE(name);
    const std::string folder = dir.file(name);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    fxtest::InWorkingFolder here(folder);
    const std::string bytes = std::filesystem::current_path().string();
    gSavePath = gOpenPath = "prog.HV3";
    ASSERT_TRUE(e->SaveProgramAs());
    EXPECT_EQ(ucn::gProgramSaveFolder, bytes);
    e->bloadclassic->click();
    EXPECT_EQ(ucn::gMixingProgram.filePath, "prog.HV3") << "the file is read";
    EXPECT_EQ(ucn::gProgramLoadFolder, bytes);
  }
}

// Save As onto the program's own file after another program wrote it asks first, whether the
// program was saved there or read from it.
TEST_F(ProgramEditorTest, ASaveOverItsFileAnotherProgramChangedAsksFirst) {
  ProgramEditor* e = open();
  enter(e, 1, 1, "25");
  gSavePath = gOpenPath = dir.file("prog.HV3");
  ASSERT_TRUE(e->SaveProgramAs());
  const auto saveAs = [&] { e->SaveProgramAs(); };
  {
    SCOPED_TRACE("saved there");
    fxtest::ExpectASaveOverAChangedFileAsks(gSavePath, ucn::MixerName(), saveAs,
                                            data::ReplaceExistingFileQuestion(gSavePath));
  }
  {
    SCOPED_TRACE("read from it");
    e->bnewclassic->click();
    e->bloadclassic->click();
    ASSERT_EQ(cell(e, 1, 1), "25");
    fxtest::ExpectASaveOverAChangedFileAsks(gSavePath, ucn::MixerName(), saveAs,
                                            data::ReplaceExistingFileQuestion(gSavePath));
  }
}

// The totals beside the grid give back the whole numbers the cells hold: 16777217 typed in a
// syringe cell, and 2147483647 read from a program file (longer than the cell box takes), are
// not the single-precision sums 16777216 and 2147483648.
TEST_F(ProgramEditorTest, TotalsGiveBackTheWholeNumbersOfTheCells) {
  ProgramEditor* e = open();
  ASSERT_NE(e, nullptr);
  enter(e, 1, 1, "10");
  enter(e, 2, 1, "16777217");
  EXPECT_EQ(e->PanelVolTot[1]->text(), " 16777217");
  e->SetGridCell(1, 1);
  EXPECT_EQ(e->Panelvolume->text().toStdString(), " Total Volume : 16777217 \xC2\xB5l");
  e->SetGridCell(2, 1);
  EXPECT_EQ(e->Panelvolume->text().toStdString(), " Volume : 16777217 \xC2\xB5l");
  enter(e, 1, 2, "10");
  enter(e, 2, 2, "1");
  EXPECT_EQ(e->PanelVolTot[1]->text(), " 16777218");

  gSavePath = gOpenPath = dir.file("prog.HV3");
  ASSERT_TRUE(e->SaveProgramAs());
  std::string file = fxtest::ReadBytes(gOpenPath);
  const std::size_t at = file.find("16777217");
  ASSERT_NE(at, std::string::npos);
  file.replace(at, 8, "2147483647");
  fxtest::WriteBytes(gOpenPath, file);
  e->bloadclassic->click();
  ASSERT_EQ(cell(e, 2, 1), "2147483647");
  EXPECT_EQ(e->PanelVolTot[1]->text(), " 2147483648");
  e->SetGridCell(2, 2);
  key(e->Grid1, Qt::Key_Delete);
  EXPECT_EQ(e->PanelVolTot[1]->text(), " 2147483647");
}

// The close and New questions guard a change: a program as it was read, saved or started anew,
// even once a cell has been typed over with its own value, has nothing to lose. The window's
// close (the title bar's, while shot mode greys Close) and New then ask nothing.
TEST_F(ProgramEditorTest, NoQuestionWhenTheProgramIsUnchanged) {
  ProgramEditor* e = openSavedProgram();
  e->bnewclassic->click();  // saved: nothing asked
  e->bloadclassic->click();
  ASSERT_EQ(cell(e, 1, 1), "25");
  enter(e, 1, 1, "25");
  enter(e, 1, 2, "3");
  e->SetGridCell(1, 2);
  key(e->Grid1, Qt::Key_Delete);
  EXPECT_EQ(ucn::gMixingProgram.modified, -1);
  boxes.clear();
  e->bnewclassic->click();
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(cell(e, 1, 1), "");
  // The same program read again, closed from its title bar once shot mode no longer locks it
  // (locked, the title bar's close does nothing).
  e->bloadclassic->click();
  enter(e, 1, 1, "25");
  ucn::EnableMixingForms(ucn::Shots(), false);
  EXPECT_FALSE(e->bClose->isEnabled());
  e->close();
  EXPECT_EQ(ProgramEditor::instance(), e);
  ucn::EnableMixingForms(ucn::Shots(), true);
  e->close();
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(ProgramEditor::instance(), nullptr);
}

// The caption names the file as the messages do: a name on the disk is UTF-8, not Windows-1252.
TEST_F(ProgramEditorTest, TheCaptionShowsAUtf8FileName) {
  ProgramEditor* e = open();
  cells()[1][1] = "25";
  e->SetupProgramGrid();
  gSavePath = dir.file("caf\xC3\xA9.HV3");
  ASSERT_TRUE(e->SaveProgramAs());
  EXPECT_EQ(e->windowTitle(), QString::fromUtf8("Stopped Flow Program - caf\xC3\xA9.HV3"));
  e->bnewclassic->click();
  gOpenPath = gSavePath;
  e->bloadclassic->click();
  EXPECT_EQ(cell(e, 1, 1), "25");
  EXPECT_EQ(e->windowTitle(), QString::fromUtf8("Stopped Flow Program - caf\xC3\xA9.HV3"));
}

TEST_F(ProgramEditorTest, SaveLoadAndRefusals) {
  ProgramEditor* e = open();
  cells()[1][1] = "25";
  ucn::gMixingProgram.syringeContents[2] = "dye";
  e->SetupProgramGrid();
  gSavePath = dir.file("prog.HV3");
  ASSERT_TRUE(e->SaveProgramAs());
  EXPECT_EQ(e->windowTitle(), "Stopped Flow Program - prog.HV3");
  EXPECT_EQ(data::gLastFiles[1], gSavePath);
  // A failed save reports and keeps caption and path.
  gSavePath = dir.file("nofolder/x.HV3");
  EXPECT_FALSE(e->SaveProgramAs());
  // The path as the message shows it, shortened to 55 characters whatever the temporary folder.
  EXPECT_TRUE(boxes.sawText("Can not write " + data::ShortenPath(gSavePath, 55) +
                            "\rThe folder does not exist."));
  EXPECT_EQ(e->windowTitle(), "Stopped Flow Program - prog.HV3");
  EXPECT_EQ(ucn::gMixingProgram.filePath, dir.file("prog.HV3"));
  // New, then Load brings the saved program back.
  e->bnewclassic->click();
  EXPECT_EQ(cell(e, 1, 1), "");
  gOpenPath = dir.file("prog.HV3");
  e->bloadclassic->click();
  EXPECT_EQ(cell(e, 1, 1), "25");
  EXPECT_EQ(e->SyringesGrid->item(1, 0)->text(), "dye");
  EXPECT_EQ(ucn::gMixingProgram.filePath, gOpenPath);
  EXPECT_EQ(ucn::gMixingProgram.modified, 0);
  // A ratio file is refused while the phase editor is open; a missing file is reported.
  programs::gMix1Open = -1;
  fxtest::WriteBytes(dir.file("r.HV3A"), programs::RatioProgramText(ucn::gMixingProgram));
  programs::gMix1Open = 0;
  boxes.clear();
  programs::ReadProgramFile(dir.file("r.HV3A"), "r.HV3A", fxtest::InstalledController());
  EXPECT_THAT(boxes.texts(), ::testing::ElementsAre("This file is not valid in this mode."));
  programs::ReadProgramFile(dir.file("none.HV3"), "none.HV3", fxtest::InstalledController());
  EXPECT_TRUE(boxes.shown().back().text.starts_with("Can not find "));
  EXPECT_EQ(cell(e, 1, 1), "25");
}

// A folder or a pipe given as a mixing program is no program file: the load says what is there,
// as the readers of every other file do, without waiting on the pipe, and the program in the
// editor stays.
TEST_F(ProgramEditorTest, AFolderOrAPipeGivenAsAProgramSaysWhatIsThere) {
  ProgramEditor* e = open();
  cells()[1][1] = "25";
  e->SetupProgramGrid();
  const std::string pipe = dir.file("pipe.HV3");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string folder = dir.file("folder.HV3");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::pair<std::string, data::TraceFileError> cases[] = {
      {pipe, data::TraceFileError::NotRegular},
      {folder, data::TraceFileError::Folder},
  };
  for (const auto& [path, what] : cases) {
    SCOPED_TRACE(path);
    boxes.clear();
    programs::ReadProgramFile(path, "p.HV3", fxtest::InstalledController());
    EXPECT_THAT(boxes.texts(), ::testing::ElementsAre(std::string(data::TraceFileErrorReason(what))));
    EXPECT_EQ(cell(e, 1, 1), "25");
  }
}

// Past a plain folder or pipe: a symbolic link to either, a device, a file whose read fails.
// The load says what is there, as the trace readers do, and the program stays.
TEST_F(ProgramEditorTest, ALinkOrADeviceGivenAsAProgramSaysWhatIsThere) {
  namespace fs = std::filesystem;
  ProgramEditor* e = open();
  cells()[1][1] = "25";
  e->SetupProgramGrid();
  const std::string folder = dir.file("folder");
  ASSERT_TRUE(fs::create_directory(folder));
  const std::string pipe = dir.file("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string toFolder = dir.file("to-folder.HV3");
  fs::create_directory_symlink(folder, toFolder);
  const std::string toPipe = dir.file("to-pipe.HV3");
  fs::create_symlink(pipe, toPipe);
  const std::pair<std::string, data::TraceFileError> cases[] = {
      {toFolder, data::TraceFileError::Folder},
      {toPipe, data::TraceFileError::NotRegular},
      {"/dev/zero", data::TraceFileError::NotRegular},
      {"/proc/self/mem", data::TraceFileError::Unreadable},
  };
  for (const auto& [path, what] : cases) {
    SCOPED_TRACE(path);
    boxes.clear();
    programs::ReadProgramFile(path, "p.HV3", fxtest::InstalledController());
    EXPECT_THAT(boxes.texts(),
                ::testing::ElementsAre(std::string(data::TraceFileErrorReason(what))));
    EXPECT_EQ(cell(e, 1, 1), "25");
  }
}

// A socket cannot even be opened (ENXIO): the trace readers call it a device or a pipe, the
// program's load that it cannot be read.
TEST_F(ProgramEditorTest, ASocketGivenAsAProgramIsSaidToBeNoFile) {
  ProgramEditor* e = open();
  cells()[1][1] = "25";
  e->SetupProgramGrid();
  const std::string socketPath = dir.file("socket.HV3");
  const int fd = fxtest::BindSocketAt(socketPath);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(std::filesystem::is_socket(socketPath)) << "no socket at " << socketPath;
  boxes.clear();
  programs::ReadProgramFile(socketPath, "p.HV3", fxtest::InstalledController());
  EXPECT_THAT(boxes.texts(), ::testing::ElementsAre(std::string(
                                 data::TraceFileErrorReason(data::TraceFileError::NotRegular))));
  EXPECT_EQ(cell(e, 1, 1), "25");
  ::close(fd);
}

// A program's load clears what saves killed in its folder left there, as a trace's load does.
TEST_F(ProgramEditorTest, LoadingAProgramClearsWhatKilledSavesLeftBesideIt) {
  ProgramEditor* e = open();
  cells()[1][1] = "25";
  e->SetupProgramGrid();
  gSavePath = dir.file("prog.HV3");
  ASSERT_TRUE(e->SaveProgramAs());
  fxtest::KillSaveBeforeRename(gSavePath, "half a program");
  ASSERT_EQ(fxtest::SaveLeftoversIn(dir.path().string()).size(), 1u);
  gOpenPath = gSavePath;
  e->bloadclassic->click();
  EXPECT_EQ(cell(e, 1, 1), "25");
  EXPECT_TRUE(fxtest::SaveLeftoversIn(dir.path().string()).empty());
}

// The file is read once: the identity kept for the next save comes from the bytes the editor
// read, and tells a rewrite of the same length with the file's times put back.
TEST_F(ProgramEditorTest, ALoadReadsTheFileOnceAndKeepsWhatItRead) {
  ProgramEditor* e = open();
  cells()[1][1] = "25";
  e->SetupProgramGrid();
  ucn::gMixingProgram.comments = std::string(900000, 'c');
  gSavePath = dir.file("prog.HV3");
  ASSERT_TRUE(e->SaveProgramAs());
  const std::string bytes = fxtest::ReadBytes(gSavePath);
  ASSERT_GT(bytes.size(), 900000u);
  ucn::gMixingProgram.fileSource = {};
  const std::int64_t before = fxtest::BytesReadSoFar();
  ASSERT_GE(before, 0);
  programs::ReadProgramFile(gSavePath, "prog.HV3", fxtest::InstalledController());
  EXPECT_LT(fxtest::BytesReadSoFar() - before, static_cast<std::int64_t>(bytes.size()) * 3 / 2);
  EXPECT_EQ(cell(e, 1, 1), "25");
  platform::FileIdentity kept = ucn::gMixingProgram.fileSource;
  EXPECT_TRUE(platform::StillAsKnown(kept, gSavePath));
  std::string other = bytes;
  other[bytes.find("ccc") + 1] = 'd';
  ASSERT_TRUE(fxtest::WriteOverKeepingTimes(gSavePath, other));
  EXPECT_FALSE(platform::StillAsKnown(kept, gSavePath));
}

TEST_F(ProgramEditorTest, CommentsOkMarksModified) {
  ProgramEditor* e = open();
  QTimer::singleShot(0, [] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    d->findChild<QPlainTextEdit*>("TextComments")->setPlainText("line 1\nline 2");
    d->findChild<QPushButton*>("bOK")->click();
  });
  e->bComments->click();
  EXPECT_EQ(ucn::gMixingProgram.comments, "line 1\r\nline 2");
  EXPECT_EQ(ucn::gMixingProgram.modified, -1);
  ucn::gMixingProgram.modified = 0;
  QTimer::singleShot(0, [] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    d->findChild<QPlainTextEdit*>("TextComments")->setPlainText("other");
    d->findChild<QPushButton*>("bCancel")->click();
  });
  e->bComments->click();
  EXPECT_EQ(ucn::gMixingProgram.comments, "line 1\r\nline 2");
  EXPECT_EQ(ucn::gMixingProgram.modified, 0);
}

TEST_F(ProgramEditorTest, QuenchFlowEditorLocksDurations) {
  useModel(13);  // KRT-20: two syringes, lock row 4
  ucn::gPulseDelayVolume = 100;
  ucn::gMixerVolumes.own[1][13] = 100;
  ProgramEditor* e = open();
  ASSERT_EQ(e->objectName(), "prgk400");
  EXPECT_EQ(programs::gPrgk400Open, -1);
  EXPECT_EQ(e->Grid1->verticalHeaderItem(3)->text(), "Lock");
  EXPECT_EQ(e->DriveSeq->text(), "1(1:20);");
  e->pDeadTimeDL1Box->setText("10");
  enter(e, 2, 1, "50");
  EXPECT_EQ(cells()[1][1], "5");  // 10 ms x 50 µl / 100 µl
  enter(e, 3, 1, "200");          // the last syringe does not count
  EXPECT_EQ(cells()[1][1], "5");
  // "-" beeps here; the duration of a locked phase cannot be typed.
  const int before = beeps;
  e->SetGridCell(2, 1);
  type(e->Grid1, "-");
  e->SetGridCell(1, 1);
  type(e->Grid1, "7");
  EXPECT_EQ(beeps, before + 2);
  EXPECT_EQ(cells()[1][1], "5");
  // Unlocked, it can.
  e->SetGridCell(4, 1);
  emit e->Grid1->cellDoubleClicked(3, 0);
  EXPECT_EQ(cells()[4][1], "Off");
  enter(e, 1, 1, "7");
  EXPECT_EQ(cells()[1][1], "7");
  // Locking again recomputes; a new delay-line volume reaches every locked phase.
  e->SetGridCell(4, 1);
  emit e->Grid1->cellDoubleClicked(3, 0);
  EXPECT_EQ(cells()[1][1], "5");
  ucn::gMixerVolumes.own[1][13] = 50;
  e->update_pDeadTimeCuve(50);
  EXPECT_EQ(e->pDeadTimeCuve->text(), "50");
  EXPECT_EQ(cells()[1][1], "10");
  // Ageing texts without a number change nothing.
  e->pDeadTimeDL1Box->setText("abc");
  EXPECT_EQ(ucn::gMixingProgram.ageingTimeMs, 10);
  e->pDeadTimeDL1Box->setText("12.5");
  EXPECT_EQ(ucn::gMixingProgram.ageingTimeMs, 12);
  EXPECT_EQ(cells()[1][1], "12.5");  // computed with 12.5
  // One single precision cannot hold is refused, naming the box, and changes nothing: 1e39 ms
  // gave the locked phase an infinite duration, 1e-50 ms a duration of 0.
  for (const char* typed : {"1e39", "1e-50"}) {
    SCOPED_TRACE(typed);
    boxes.clear();
    e->pDeadTimeDL1Box->setText(typed);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_THAT(boxes.texts()[0],
                ::testing::StartsWith("The value " + std::string(typed) + " of Ageing Time "));
    EXPECT_EQ(ucn::gMixingProgram.ageingTimeMs, 12);
    EXPECT_EQ(cells()[1][1], "12.5");
  }
}

// Without a printer the print-out goes into the PDF file the user names, never into a file of
// its own choosing; the text stands inside the page's margins, the program's path is shown as it
// is and the comments and syringe contents with the letters typed.
TEST_F(ProgramEditorTest, PrintAsksForTheFileAndPrintsInsideTheMargins) {
  ProgramEditor* e = open();
  cells()[1][1] = "10";
  // The path's line names the file as the disk does: UTF-8.
  ucn::gMixingProgram.filePath = dir.file("Mix_Run_caf\xC3\xA9.prg");
  // The program's own texts, whose letters the program keeps as one byte each.
  const QString comment = QString::fromUtf8(
      "Area 5 \xC3\x85\xC2\xB2 at 25\xC2\xB0"
      "C");
  const QString content = QString::fromUtf8("Cyt c 3 \xC3\x85\xC2\xB3");
  QTimer::singleShot(0, [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    d->findChild<QPlainTextEdit*>("TextComments")->setPlainText(comment);
    d->findChild<QPushButton*>("bOK")->click();
  });
  e->bComments->click();
  e->SyringesGrid->item(0, 0)->setText(content);
  fxtest::PdfAnswerer pdf;
  const QString home = QString::fromStdString(dir.file("home"));
  QDir().mkpath(home);
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", home.toLocal8Bit());

  e->bprintclassic->click();  // no file named: nothing is written anywhere
  EXPECT_EQ(pdf.asked, 1);
  EXPECT_TRUE(QDir(home).isEmpty());

  pdf.answer = QString::fromStdString(dir.file("out.pdf"));
  e->bprintclassic->click();
  qputenv("HOME", oldHome);
  EXPECT_EQ(pdf.asked, 2);
  EXPECT_TRUE(QDir(home).isEmpty());
  const fxtest::PdfPage page = fxtest::ReadPdfWords(pdf.answer);
  if (!page.read()) GTEST_SKIP() << "pdftotext is not installed";
  EXPECT_TRUE(page.text().contains(QString::fromUtf8("Mix_Run_caf\xC3\xA9.prg")))
      << page.text().toStdString();
  EXPECT_TRUE(page.text().contains(comment)) << page.text().toStdString();
  EXPECT_TRUE(page.text().contains(content)) << page.text().toStdString();
  ASSERT_FALSE(page.words.empty());
  constexpr double kMargin = 25.5;  // points: 9 mm, glyphs may start a little left of their origin
  for (const fxtest::PdfWord& w : page.words) {
    EXPECT_GE(w.xMin, kMargin) << w.text.toStdString();
    EXPECT_GE(w.yMin, kMargin) << w.text.toStdString();
    EXPECT_LE(w.xMax, page.width - kMargin) << w.text.toStdString();
  }
}

TEST_F(ProgramEditorTest, SingleShotFromTheEditorOnTheSimulator) {
  model([](sim::UcnControllerModel& m) {
    for (int k = 1; k <= 5; ++k) m.setPosition(k, 100000);
  });
  ucn::gAutoAcceleration = 0;
  ucn::gAutoPulse = 0;
  // The main window's tick counters: the wait countdown and Timerucn's poll hold-off after a shot,
  // on the link's clock like the poll waits that depend on them.
  platform::ClockTimer countdowns;
  countdowns.setClock(&clock);
  countdowns.setInterval(2);
  QObject::connect(&countdowns, &platform::ClockTimer::timeout, [&countdowns] {
    if (core::gTickCountdown1 > 0) --core::gTickCountdown1;
    ucn::CountDownShotTicks();
    countdowns.start();
  });
  countdowns.start();
  ProgramEditor* e = open();
  // A refused program: the message, the cell selected, no shot mode.
  enter(e, 1, 1, "10");
  enter(e, 2, 1, "100000");
  e->bSingleShot->click();
  EXPECT_FALSE(ucn::Shots().shotModeOn());
  ASSERT_FALSE(boxes.shown().empty());
  EXPECT_EQ(e->Grid1->currentRow(), 1);
  EXPECT_TRUE(e->isVisible());
  // A sound one: 10 ms pushing 10 µl on syringe 1 with synchro 1 on.
  boxes.clear();
  enter(e, 2, 1, "10");
  e->SetGridCell(5, 1);
  type(e->Grid1, "o");
  e->bSingleShot->click();
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
  EXPECT_TRUE(ucn::Shots().shotModeOn());
  EXPECT_FALSE(e->bSingleShot->isEnabled());
  EXPECT_FALSE(e->Grid1->isEnabled());
  model([](sim::UcnControllerModel& m) { EXPECT_TRUE(m.sequenceLoaded()); });
  // Run fires the shot on the controller; End unlocks the editor.
  ucn::LinkOf(ucn::Shots()).UcnFireRequest = -1;
  tick();
  EXPECT_EQ(status, "Running");
  ucn::LeaveShotMode(ucn::Shots());
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnRunning,
            0);  // the poll has ended the shot, not the wait's deadline
  EXPECT_TRUE(e->bSingleShot->isEnabled());
}

}  // namespace
