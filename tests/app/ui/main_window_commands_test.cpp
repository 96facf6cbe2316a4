// The main window's toolbar buttons, menus, shot key and autorun frame acting on a graph window
// that records the calls it receives.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <memory>

#include "app/instrument_bench.h"
#include "app/main_commands.h"
#include "app/ui/autorun_frame.h"
#include "app/ui/device_menus.h"
#include "app/ui/main_toolbar.h"
#include "app/ui/main_window.h"
#include "app/ui/shot_toolbar.h"
#include "app/ui/ucn_display.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "fit/fit_state.h"
#include "graph/acquisition_window.h"
#include "graph/graph_state.h"
#include "graph/graph_window.h"
#include "graph/main_controls.h"
#include "graph/window_registry.h"
#include "missing_seams.h"
#include "msgbox_answerer.h"
#include "platform/beep.h"
#include "programs/program_events.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "stub_analysis_window.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace {

using namespace app;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A graph window that records every member the main window calls on it.
class RecordingWindow : public QWidget, public graph::GraphWindow {
 public:
  explicit RecordingWindow(std::int16_t mode) : mode_(mode) {}
  std::int16_t windowMode() const override { return mode_; }
  // The main window handles graph windows through the GraphWindow interface; this gives it the
  // QWidget side of the same object.
  QWidget* widget() override { return this; }
  graph::GraphWidget* graph() override { return nullptr; }

  void ZoomIn() override { calls.push_back("ZoomIn"); }
  void ZoomOut() override { calls.push_back("ZoomOut"); }
  void ScaleXButton() override { calls.push_back("ScaleXButton"); }
  void ScaleYButton() override { calls.push_back("ScaleYButton"); }
  void ScaleXY() override { calls.push_back("ScaleXY"); }
  void ScaleAllX() override { calls.push_back("ScaleAllX"); }
  void ScaleAllY() override { calls.push_back("ScaleAllY"); }
  void ScaleAllXY() override { calls.push_back("ScaleAllXY"); }
  // Besides the call, notes the cursor mode in the model at this moment. A ribbon that called the
  // window before updating the model would leave the old mode here.
  void bCursor() override {
    calls.push_back("bCursor");
    cursorModeSeen.push_back(graph::Controls().measuringCursorMode());
  }
  void bPointer() override {
    calls.push_back("bPointer");
    cursorModeSeen.push_back(graph::Controls().measuringCursorMode());
  }
  // The code becomes part of the recorded text, so code 1 reads "bExtCmde(1)". The reference is
  // left as it came.
  void bExtCmde(std::int16_t& code) override {
    calls.push_back("bExtCmde(" + std::to_string(code) + ")");
  }

  // Kept in order of arrival. Tests clear it between steps, so that each check sees the calls of
  // one step.
  std::vector<std::string> calls;
  std::vector<bool> cursorModeSeen;  // measuring-cursor mode as bCursor and bPointer saw it

 private:
  std::int16_t mode_;
};

// The analysis window: vertical lines, no acquisition.
class RecordingAnalysisWindow : public RecordingWindow, public fxtest::StubAnalysisCommands {
 public:
  using RecordingWindow::RecordingWindow;
  void bVertLines() override { calls.push_back("bVertLines"); }
};

// An acquisition window (kinds 2 to 6): a set-up, no vertical lines.
class RecordingAcquisitionWindow : public RecordingWindow, public graph::AcquisitionWindow {
 public:
  using RecordingWindow::RecordingWindow;
  void bSetup() override { calls.push_back("bSetup"); }
  // Fixed to true, so readiness does not hold back a command under test.
  bool IsAcqReady() override { return true; }
};

// Builds a shown main window whose graph windows are recorders and whose beeps are counted. Much
// of the state the tests touch is global (window factories, services, beep handler, core and ucn
// flags), so SetUp installs the hooks and TearDown takes them out again in a set order. A typical
// test opens a window with openWindow(), operates a control, then checks the recorded calls, the
// beeps or the request flags.
class MainWindowCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler counts instead of sounding. The previous one is kept so that TearDown can put it
    // back.
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    main = std::make_unique<startMDI>(bench);
    // The window has to be shown, because isVisible() is false for each child of a hidden window
    // and the checks on the read-outs would then pass for nothing.
    main->show();
    // Kinds start at 1 and run up to and including kWindowKinds, and each gets a factory, so that
    // a menu can open any of them as a recorder.
    for (std::int16_t kind = 1; kind <= core::kWindowKinds; ++kind) {
      graph::RegisterWindowFactory(kind,
                                   [this, kind](std::int16_t slot, const graph::WindowSource&) {
                                     RecordingWindow* window = nullptr;
                                     // The split gives each kind the extra interface its commands
                                     // need: bVertLines for the analysis window, bSetup for the
                                     // rest.
                                     if (kind == graph::kAnalysisWindow) {
                                       window = new RecordingAnalysisWindow(kind);
                                     } else {
                                       window = new RecordingAcquisitionWindow(kind);
                                     }
                                     // openWindow() later copies this slot into
                                     // core::gActiveWindowIndex, so that the active index points
                                     // at this window.
                                     window->state().WindowIndex = slot;
                                     main->addGraphWindow(window);
                                     ++core::gOpenWindowCount;
                                     // The device menu tests compare this list to see which kinds
                                     // opened, and in what order.
                                     opened.push_back(kind);
                                     return window;
                                   });
    }
  }
  void TearDown() override {
    // The factories capture this fixture and use main, so they are withdrawn before main is
    // destroyed.
    for (std::int16_t kind = 1; kind <= core::kWindowKinds; ++kind)
      graph::RegisterWindowFactory(kind, nullptr);
    main.reset();
    // The handler stays in place until the window is gone, so a beep during its destruction is
    // still counted. It must go before the fixture does, since it captures it.
    platform::SetBeepHandler(previousBeep);
    // Tests install services that capture their own local variables, which no longer exist by now.
    graph::gMainWindowServices = graph::MainWindowServices{};
    app::Spectrometers().findings().j810Connected() = 0;
  }

  // An analysis window, active, with the toolbar enabled as the window's activation leaves it.
  RecordingWindow& openWindow(std::int16_t kind = graph::kAnalysisWindow) {
    // The cast holds because the factories registered in SetUp create nothing but classes derived
    // from RecordingWindow.
    auto* window = static_cast<RecordingWindow*>(graph::OpenModeWindow(kind));
    // subWindowList() is in creation order by default, so the last entry is the window just
    // opened.
    main->mdiArea()->setActiveSubWindow(main->mdiArea()->subWindowList().last());
    // Mode and index name the active window for code that reads the globals instead of asking the
    // MDI area, so both are set to match it.
    core::gActiveWindowMode = kind;
    core::gActiveWindowIndex = window->state().WindowIndex;
    // QAbstractButton::click() does nothing on a disabled button, so without this the tests would
    // pass or fail for the wrong reason.
    for (QWidget* w : main->Toolbar->findChildren<QAbstractButton*>()) w->setEnabled(true);
    return *window;
  }
  QAbstractButton* button(const char* name) { return main->findChild<QAbstractButton*>(name); }
  // A sequence armed in a controller on line, so that Run needs no download; the poll stays
  // still, as no controller is behind the closed port.
  void armOnLine() {
    // Polling stops before the link flags claim a connection, so no poll can act on them or change
    // them in between.
    main->shots().stopPolling();
    ucn::LinkOf(ucn::Shots()).UcnAutoMode = core::kTrue;
    ucn::LinkOf(ucn::Shots()).UcnConnected = ucn::LinkOf(ucn::Shots()).UcnPortOpen = core::kTrue;
  }
  // Sends a real press and release to the centre of the widget. click() would skip the mouse
  // handlers, and the vertical lines ribbon tells the two apart.
  void mouseClick(QWidget* target) {
    const QPointF at = QRectF(target->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The button that caused the event is the left one, but none is still held, hence NoButton for
    // the held state.
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
  }
  // Sends the press straight to the target, whatever has the focus. Qt passes a key press that a
  // widget ignores on to its parent, which is how a key on a label can reach the toolbar.
  void key(QWidget* target, int code, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
  }

  // Must stay above main: members are destroyed in reverse order, so the bench outlives the window
  // even if TearDown did not reset it.
  InstrumentBench bench;
  std::unique_ptr<startMDI> main;
  std::vector<std::int16_t> opened;
  int beeps = 0;
  std::function<void()> previousBeep;
};

TEST_F(MainWindowCommandsTest, MomentaryRibbonsPopUpThenCallTheActiveWindowOnce) {
  RecordingWindow& window = openWindow();
  const std::pair<const char*, const char*> cases[] = {
      {"ScaleX", "ScaleXButton"},   {"ScaleY", "ScaleYButton"}, {"ScaleXY", "ScaleXY"},
      {"ScaleAllX", "ScaleAllX"},   {"ScaleAllY", "ScaleAllY"}, {"ScaleAllXY", "ScaleAllXY"},
      {"bSavePlus", "bExtCmde(1)"},
  };
  // ElementsAre with one name demands exactly one call, so a ribbon that also ran its command on
  // popping up would fail. The last pair differs in that its call carries a code.
  for (const auto& [name, member] : cases) {
    window.calls.clear();
    button(name)->click();
    EXPECT_THAT(window.calls, ElementsAre(member)) << name;
    EXPECT_FALSE(button(name)->isChecked()) << name;
  }
  // A window is active throughout, so none of the commands has cause to beep, bSavePlus included.
  EXPECT_EQ(beeps, 0);
}

TEST_F(MainWindowCommandsTest, ToggleRibbonsCallOneMemberDownAndAnotherUp) {
  RecordingWindow& window = openWindow();
  // Two clicks on each ribbon, down then up, give the four calls expected below in that order.
  button("Zoom")->click();
  button("Zoom")->click();
  button("bMouseCursor")->click();
  button("bMouseCursor")->click();
  EXPECT_THAT(window.calls, ElementsAre("ZoomIn", "ZoomOut", "bCursor", "bPointer"));
  // Each command already reads the mode the ribbon has just been given.
  EXPECT_THAT(window.cursorModeSeen, ElementsAre(true, false));
  // The flag must be back on after a complete down and up, or the next click on the cursor ribbon
  // would be taken for a change by the program.
  EXPECT_EQ(core::gCursorClickEnabled, core::kTrue);

  // The graph code puts Zoom up itself with its click flag cleared: no ZoomOut.
  button("Zoom")->click();
  // The click above has recorded another ZoomIn; clearing it leaves just what putting the ribbon
  // up causes.
  window.calls.clear();
  // setChecked() emits the same toggled signal as a user's click. The cleared flag tells the two
  // apart, and it is set back to -1 at once so that later clicks count again.
  graph::gZoomClickEnabled = 0;
  button("Zoom")->setChecked(false);
  graph::gZoomClickEnabled = -1;
  EXPECT_THAT(window.calls, IsEmpty());
}

TEST_F(MainWindowCommandsTest, VerticalLinesFollowTheMouseReleaseUnlessTheDifferenceIsOpen) {
  RecordingWindow& window = openWindow();
  QAbstractButton* lines = button("bVertLines");
  // The mouse puts the ribbon down and the command runs once; the ribbon must stay down and usable
  // afterwards.
  mouseClick(lines);
  EXPECT_THAT(window.calls, ElementsAre("bVertLines"));
  EXPECT_TRUE(lines->isChecked());
  EXPECT_TRUE(lines->isEnabled());

  // A toggle by the keyboard or the program runs no command.
  window.calls.clear();
  // Puts the ribbon up without mouse events, and the setChecked() below puts it down again.
  // Neither may call the window.
  lines->click();
  EXPECT_THAT(window.calls, IsEmpty());
  lines->setChecked(true);

  // Released while the difference window is open: down again, a beep, lines unchanged.
  fit::gDiffOpen = -1;
  // The click starts from a ribbon that is down and would normally put it up. The empty call list
  // checked below also covers the setChecked() before it.
  mouseClick(lines);
  EXPECT_TRUE(lines->isChecked());
  EXPECT_EQ(beeps, 1);
  EXPECT_THAT(window.calls, IsEmpty());
}

TEST_F(MainWindowCommandsTest, WithoutAWindowRibbonsDoNothingAndSavePlusBeeps) {
  // No window has been opened to enable the ribbons, so this is done by hand; otherwise the clicks
  // would not arrive.
  for (QWidget* w : main->Toolbar->findChildren<QAbstractButton*>()) w->setEnabled(true);
  button("ScaleX")->click();
  button("Zoom")->click();
  button("scanbutton")->click();
  EXPECT_EQ(beeps, 0);
  // The count goes from 0 to 1 here, so the beep belongs to this button and not to the three
  // clicked before it.
  button("bSavePlus")->click();
  EXPECT_EQ(beeps, 1);
  EXPECT_FALSE(button("bSavePlus")->isChecked());
}

TEST_F(MainWindowCommandsTest, AcquisitionSetupGoesToTheActiveWindow) {
  // A kinetics window is made as a RecordingAcquisitionWindow, which is where bSetup is found.
  RecordingWindow& window = openWindow(graph::kKineticsWindow);
  button("scanbutton")->click();
  EXPECT_THAT(window.calls, ElementsAre("bSetup"));
}

// A ribbon whose command the active window does not have reaches nothing and leaves the ribbon
// usable for the next window.
TEST_F(MainWindowCommandsTest, ARibbonTheActiveWindowDoesNotServeDoesNothing) {
  RecordingWindow& analysis = openWindow(graph::kAnalysisWindow);
  button("scanbutton")->click();
  EXPECT_THAT(analysis.calls, IsEmpty());

  // The analysis window stays open behind this one. It does have vertical lines, so its empty list
  // shows that the command is not passed to a window that is not active.
  RecordingWindow& kinetics = openWindow(graph::kKineticsWindow);
  mouseClick(button("bVertLines"));
  EXPECT_THAT(kinetics.calls, IsEmpty());
  EXPECT_THAT(analysis.calls, IsEmpty());
  EXPECT_EQ(beeps, 0);

  // The same button did nothing for the analysis window earlier and must still work for this one.
  button("scanbutton")->click();
  EXPECT_THAT(kinetics.calls, ElementsAre("bSetup"));
}

TEST_F(MainWindowCommandsTest, ClosingTheLastWindowResetsTheToolbarWithoutCallingIt) {
  RecordingWindow& window = openWindow();
  // The cursor ribbon goes down and a read-out gets text and is shown, so that the reset has
  // something to undo.
  button("bMouseCursor")->click();
  main->Toolbar->CoordX->setText("X = 12");
  main->Toolbar->CoordX->setVisible(true);
  window.calls.clear();

  // The count is set to zero by hand while the recorder is still alive. If raising the cursor
  // ribbon called bPointer, the recorder would catch it.
  core::gOpenWindowCount = 0;
  main->startmdi_focus();
  EXPECT_THAT(window.calls, IsEmpty());
  EXPECT_FALSE(button("bMouseCursor")->isChecked());
  // The reset puts the ribbon up as the program, not the user, so the click flag must be on again
  // when it is done.
  EXPECT_EQ(core::gCursorClickEnabled, core::kTrue);
  const MainToolbar& bar = *main->Toolbar;
  EXPECT_EQ(bar.CoordX->text(), "X");
  EXPECT_EQ(bar.CoordY->text(), "Y");
  EXPECT_EQ(bar.ZoomCoordX->text(), "DX");
  EXPECT_EQ(bar.ZoomCoordY->text(), "DY");
  for (QLabel* readout : {bar.CoordX, bar.CoordY, bar.ZoomCoordX, bar.ZoomCoordY}) {
    EXPECT_FALSE(readout->isVisible());
  }
  for (const char* name : {"Zoom", "ScaleX", "ScaleY", "ScaleXY", "ScaleAllX", "ScaleAllY",
                           "ScaleAllXY", "bMouseCursor", "bSavePlus", "bVertLines", "scanbutton"}) {
    EXPECT_FALSE(button(name)->isEnabled()) << name;
  }
}

TEST_F(MainWindowCommandsTest, TheRKeyAsksForAShotOnlyInShotModeAndWithoutModifiers) {
  RecordingWindow& window = openWindow(graph::kKineticsWindow);
  armOnLine();
  // Shots are left and the link is armed, so a refusal in a case can come just from what that case
  // changes.
  ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 5;
  struct Case {
    const char* what;
    QWidget* target;
    bool shotMode;
    bool runEnabled;
    int code;
    Qt::KeyboardModifiers modifiers;
    bool shot;
  };
  QWidget* toolbar = main->Toolbar;
  // The label lies inside the shot toolbar; its case checks that the key is passed up from a child
  // widget.
  QWidget* statusLabel = main->ToolbarSF->status;
  const Case cases[] = {
      {"R on the toolbar", toolbar, true, true, Qt::Key_R, Qt::NoModifier, true},
      {"R passed up from a label", statusLabel, true, true, Qt::Key_R, Qt::NoModifier, true},
      {"Shift+R", toolbar, true, true, Qt::Key_R, Qt::ShiftModifier, false},
      {"Ctrl+R", toolbar, true, true, Qt::Key_R, Qt::ControlModifier, false},
      {"Alt+R", toolbar, true, true, Qt::Key_R, Qt::AltModifier, false},
      {"another key", toolbar, true, true, Qt::Key_T, Qt::NoModifier, false},
      {"shot mode off", toolbar, false, true, Qt::Key_R, Qt::NoModifier, false},
      {"Run disabled", toolbar, true, false, Qt::Key_R, Qt::NoModifier, false},
      {"R in a graph window", &window, true, true, Qt::Key_R, Qt::NoModifier, false},
  };
  for (const Case& c : cases) {
    // A request from the case before would otherwise still be set and pass for one made by this
    // case.
    ucn::LinkOf(ucn::Shots()).UcnFireRequest = 0;
    ucn::Shots().setShotState(c.shotMode ? ucn::ShotController::ShotState::Ready
                                         : ucn::ShotController::ShotState::Off);
    // Set after the shot state, so that the value of the case stands whatever the state change did
    // to the button.
    main->ToolbarSF->bUCNRun->setEnabled(c.runEnabled);
    // The text stays "r" in the cases with modifiers, so they are told apart by the modifiers and
    // not by the character.
    const QString text = c.code == Qt::Key_R ? "r" : "t";
    key(c.target, c.code, c.modifiers, text);
    EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnFireRequest != 0, c.shot) << c.what;
  }
}

TEST_F(MainWindowCommandsTest, RunAndStopButtonsDriveTheShotRequests) {
  // With shots left and the sequence armed, the click leads straight to a fire request. No
  // controller is there to take it, so the flag stays set for the check.
  ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 4;
  armOnLine();
  main->ToolbarSF->bUCNRun->setEnabled(true);
  main->ToolbarSF->bUCNStop->setEnabled(true);
  main->ToolbarSF->bUCNRun->click();
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnFireRequest, core::kTrue);
  // Set by hand in place of a controller that has started a shot. Stop then has to raise two
  // requests: one for the stop itself, one to leave automatic mode.
  ucn::LinkOf(ucn::Shots()).UcnRunning = core::kTrue;
  main->ToolbarSF->bUCNStop->click();
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnStopRequest, core::kTrue);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest, core::kTrue);
}

// The shot controller and the program code say what happened; the main window shows it on its
// own controls and serves the shots and stops asked of it.
TEST_F(MainWindowCommandsTest, ControllerSignalsDriveTheShotToolbar) {
  // Connects the signals of the shot controller to this window's controls; the emits below depend
  // on it.
  app::ConnectShotDisplay(main.get());
  ShotToolbar& bar = *main->ToolbarSF;
  ucn::ShotController& shots = ucn::Shots();
  struct Case {
    void (ucn::ShotController::*signal)(bool);
    QWidget* control;
  };
  // Each row pairs a signal that carries a bool with the one control it should enable or disable.
  const Case cases[] = {{&ucn::ShotController::runEnabledChanged, bar.bUCNRun},
                        {&ucn::ShotController::stopEnabledChanged, bar.bUCNStop},
                        {&ucn::ShotController::endEnabledChanged, bar.Exitbutton},
                        {&ucn::ShotController::autorunEnabledChanged, bar.Autorun},
                        {&ucn::ShotController::syringeControlEnabledChanged, bar.bsyringes}};
  for (const Case& c : cases) {
    // Both values are sent, so that whatever state a control starts in, at least one of them has
    // to change it.
    for (bool on : {true, false}) {
      (shots.*c.signal)(on);
      EXPECT_EQ(c.control->isEnabled(), on) << c.control->objectName().toStdString();
    }
  }

  emit shots.shotControlShown(true);
  EXPECT_FALSE(bar.FrameUCN->isHidden());
  emit shots.shotStatusChanged("Cooling", 8438015);
  EXPECT_EQ(bar.status->text(), "Cooling");
  // The number holds red in its low byte and blue in its high one: 128 * 65536 + 192 * 256 + 255 =
  // 8438015 gives (255, 192, 128).
  EXPECT_EQ(bar.status->palette().color(QPalette::Window), QColor(255, 192, 128));
  emit shots.shotsLeftChanged(7);
  EXPECT_EQ(bar.ShotsNb->text(), "7 shots");
  emit shots.linkStateChanged("UCN On Line", 65280);
  EXPECT_EQ(bar.Devicestate->text(), "UCN On Line");
  // Five captions are sent; the first, the second and the last are followed to their labels.
  emit programs::Events().mixerCaptionsChanged({"SFM-3", "FC-15", "1", "2", "3"});
  EXPECT_EQ(bar.Lhvxtype->text(), "SFM-3");
  EXPECT_EQ(bar.lcuvtype->text(), "FC-15");
  EXPECT_EQ(bar.ledl->text(), "3");

  // A window asks for a shot and for a stop without naming a button.
  ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 4;
  armOnLine();
  shots.requestShot();
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnFireRequest, core::kTrue);
  ucn::LinkOf(ucn::Shots()).UcnRunning = core::kTrue;
  shots.requestStop();
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnStopRequest, core::kTrue);
  emit shots.shotControlShown(false);
  EXPECT_TRUE(bar.FrameUCN->isHidden());
}

// The share of a control's area that shows colour c in a grab of the whole main window: what
// the user sees through the toolbar and the frames around the control, not its palette.
double shareOf(QWidget* top, QWidget* control, const QColor& c) {
  QCoreApplication::processEvents();  // the layouts place the new captions
  const QImage image = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The control's rectangle in window coordinates is used directly as image pixels, which needs a
  // grab with one pixel per widget unit.
  const QRect r(control->mapTo(top, QPoint(0, 0)), control->size());
  // A control without area counts as not seen; this also keeps the division below from dividing by
  // zero.
  if (r.isEmpty()) return 0;
  int hits = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) hits += QColor(image.pixel(x, y)) == c;
  // The cast comes before the division, which would otherwise be done in integers and give 0 for
  // any partial share.
  return static_cast<double>(hits) / (r.width() * r.height());
}

// The shot status, the controller link, the shot-control frame and the autorun state are
// labels and frames inside the stopped-flow toolbar: their colours must be painted there.
TEST_F(MainWindowCommandsTest, ShotToolbarColoursAreSeenOnScreen) {
  app::ConnectShotDisplay(main.get());
  ShotToolbar& bar = *main->ToolbarSF;
  ucn::ShotController& shots = ucn::Shots();
  emit shots.shotControlShown(true);
  // The caption's letters cover part of the label, so more than half of the area is asked for and
  // not all of it.
  EXPECT_GT(shareOf(main.get(), bar.lmodeUCN, QColor(255, 255, 192)), 0.5) << "shot frame";
  // A caption with the colour the program gives it, and the colour seen on the screen.
  struct Shown {
    const char* caption;
    std::int32_t color;
    QColor seen;
  };
  // The numbers have red in the low byte: 255 is pure red, and 12632256 = 192 * 65536 + 192 * 256
  // + 192 is an even grey.
  const Shown states[] = {{"Running", 255, QColor(255, 0, 0)},
                          {"Cooling", 8438015, QColor(255, 192, 128)},
                          {"Ready", 12632256, QColor(192, 192, 192)}};
  for (const Shown& s : states) {
    emit shots.shotStatusChanged(s.caption, s.color);
    EXPECT_GT(shareOf(main.get(), bar.status, s.seen), 0.5) << s.caption;
  }
  // 12648384 = 192 * 65536 + 255 * 256 + 192 gives (192, 255, 192); the other two colours also
  // occur among the shot states.
  const Shown links[] = {{"UCN On Line", 12648384, QColor(192, 255, 192)},
                         {"UCN Off Line", 255, QColor(255, 0, 0)},
                         {"UCN", 8438015, QColor(255, 192, 128)}};
  for (const Shown& l : links) {
    emit shots.linkStateChanged(l.caption, l.color);
    EXPECT_GT(shareOf(main.get(), bar.Devicestate, l.seen), 0.5) << l.caption;
  }

  // The autorun frame takes the shot frame's place in the same toolbar.
  AutorunFrame& frame = *main->FrameAutoRun;
  // The autorun opens only in shot mode, so the state is set before its button is clicked.
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
  armOnLine();
  ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 10;
  bar.Autorun->setEnabled(true);
  bar.Autorun->click();
  // With a count of 5, the two ticks made by hand below do not finish the series, and the state
  // label keeps showing a running one.
  frame.tShotsNb->setText("5");
  frame.Texttimerestartauto->setText("60");
  frame.Optionmoderun0->setChecked(true);
  frame.bAutorungo->click();
  for (const auto& [ready, seen] :
       {std::pair{false, QColor(255, 0, 0)}, std::pair{true, QColor(255, 192, 128)}}) {
    ucn::Shots().setShotState(ready ? ucn::ShotController::ShotState::Ready
                                    : ucn::ShotController::ShotState::Running);
    // Called directly, so the test need not wait for the timer. The tick repaints the label from
    // the shot state set just before.
    frame.TimerAutorun_Timer();
    EXPECT_GT(shareOf(main.get(), frame.lautorunstate, seen), 0.5)
        << frame.lautorunstate->text().toStdString();
  }
  // Ends the series, so that its timer is not left running.
  frame.bAutorunstop->click();
}

TEST_F(MainWindowCommandsTest, ATimeAutorunFiresAtItsPeriodAndStopsAfterItsCount) {
  AutorunFrame& frame = *main->FrameAutoRun;
  ShotToolbar& bar = *main->ToolbarSF;
  bar.Autorun->setEnabled(true);
  {
    // The scope ends the answering of message boxes here; the valid start that follows is expected
    // to show none.
    fxtest::MsgBoxAnswerer answers;
    bar.Autorun->click();  // not in shot mode
    EXPECT_THAT(answers.texts(),
                ElementsAre("Stopped Flow device must be ready in \"Multiple Shots\" mode"));
    EXPECT_EQ(answers.shown()[0].title, " Fluxora V1.08");
    EXPECT_TRUE(frame.isHidden());
  }
  ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);
  armOnLine();
  ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 10;
  // The repeat count remembered from before fills the box when the frame opens, hence "25" below,
  // while the label beside it shows the 10 shots left in the controller.
  core::gAutorunRepeat = 25;
  bar.Autorun->click();
  EXPECT_FALSE(frame.isHidden());
  EXPECT_TRUE(bar.FrameUCN->isHidden());
  EXPECT_EQ(frame.AutoRunShotNb->text(), "10 shots");
  EXPECT_EQ(frame.tShotsNb->text(), "25");

  // Two shots, three seconds apart, in the time mode chosen by the first option.
  frame.tShotsNb->setText("2");
  frame.Texttimerestartauto->setText("3");
  frame.Optionmoderun0->setChecked(true);
  frame.bAutorungo->click();
  // ASSERT, because the ticks below would mean nothing if the series had not started.
  ASSERT_TRUE(frame.TimerAutorun->isActive());
  // One tick per second, so the period in the box is counted in ticks.
  EXPECT_EQ(frame.TimerAutorun->interval(), 1000);

  std::vector<int> shots;
  // The first shot comes at tick 1 and the second at 1 + 3 = 4. A third would come at tick 7, so
  // nine ticks go far enough to show that the count of 2 ended the series.
  for (int tick = 1; tick <= 9; ++tick) {
    frame.TimerAutorun_Timer();
    if (ucn::LinkOf(ucn::Shots()).UcnFireRequest) {
      shots.push_back(tick);
      ucn::LinkOf(ucn::Shots()).UcnFireRequest = 0;  // the poll fires it
      // Counts down as a fired shot would, from 10 to 8 over the series, so the supply does not
      // run out before the count.
      --ucn::LinkOf(ucn::Shots()).UcnShotsLeft;
    }
  }
  EXPECT_THAT(shots, ElementsAre(1, 4));
  EXPECT_FALSE(frame.TimerAutorun->isActive());
  EXPECT_EQ(frame.AutoRunCurshotnb->text(), "2");
  EXPECT_EQ(frame.lautorunstate->text(), "Stopped");
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest,
            core::kTrue);  // the series' end stops the controller

  frame.bAutorunstop->click();  // disabled once stopped
  // Closing the autorun frame brings the shot frame back in its place.
  frame.EndAutorun->click();
  EXPECT_TRUE(frame.isHidden());
  EXPECT_FALSE(bar.FrameUCN->isHidden());
}

TEST_F(MainWindowCommandsTest, TheAutorunBoxesTakeDigitsOnlyAndTheirButtonsStopAtTheLimits) {
  AutorunFrame& frame = *main->FrameAutoRun;
  // One below the upper limit, so the first press of plus is accepted and the second is not.
  frame.tShotsNb->setText("998");
  frame.tShotsNb->setFocus();
  key(frame.tShotsNb, Qt::Key_A, Qt::NoModifier, "a");
  key(frame.tShotsNb, Qt::Key_Period, Qt::NoModifier, ".");
  EXPECT_EQ(frame.tShotsNb->text(), "998");
  // One beep for each refused key, the letter and the point, with the text unchanged.
  EXPECT_EQ(beeps, 2);
  frame.bplus->click();
  // The first press goes from 998 to 999 in silence; the second stays at 999 and adds the third
  // beep.
  frame.bplus->click();
  EXPECT_EQ(frame.tShotsNb->text(), "999");
  EXPECT_EQ(beeps, 3);
  frame.tShotsNb->setText("0");
  // Zero is the lower limit: the box does not go negative and the refusal beeps.
  frame.bminus->click();
  EXPECT_EQ(frame.tShotsNb->text(), "0");
  EXPECT_EQ(beeps, 4);
}

TEST_F(MainWindowCommandsTest, DeviceMenusOpenTheirWindows) {
  QAction* kinetics = main->findChild<QAction*>("mKinetics");
  // A J-810 that cannot be reached: its message and no window.
  core::gJ810Installed = core::kTrue;
  {
    fxtest::MsgBoxAnswerer unreachable;
    kinetics->trigger();
    EXPECT_THAT(unreachable.texts(),
                ElementsAre("Unable to open serial port. J-810 initialization canceled"));
  }
  EXPECT_THAT(opened, IsEmpty());
  core::gJ810Installed = core::kFalse;
  // With no J-810 installed there is no link to start, so the same menu entry opens the window at
  // once.
  kinetics->trigger();
  EXPECT_THAT(opened, ElementsAre(graph::kKineticsWindow));

  fxtest::MsgBoxAnswerer answers;
  main->findChild<QAction*>("mDiode")->trigger();
  main->findChild<QAction*>("mDiode")->trigger();  // open already: nothing, no message
  main->findChild<QAction*>("mglobal")->trigger();
  main->findChild<QAction*>("mglobal")->trigger();
  EXPECT_THAT(opened, ElementsAre(graph::kKineticsWindow, graph::kDiodeArrayWindow,
                                  graph::kGlobalModeWindow));
  // Both entries were triggered twice, but a single message appears: it comes from the global mode
  // entry, while the diode entry keeps silent.
  EXPECT_THAT(answers.texts(), ElementsAre("Device already open"));
}

// Opening a window starts a spectrometer link that is down, which sets the instrument up: never
// under a run. The chart recorder opens without it; the kinetics window, which needs the J-810
// connected, does not open. Once the run has ended, the start is tried again.
TEST_F(MainWindowCommandsTest, DeviceMenusStartNoSpectrometerUnderARun) {
  core::gJ810Installed = core::kTrue;
  // Holding the acquisition right stands for a run in progress. The hold must be valid, or the
  // refusals below would prove nothing.
  platform::AcquisitionHold run = bench.acquisitionRight().take();
  ASSERT_TRUE(run);
  fxtest::MsgBoxAnswerer answers;
  main->findChild<QAction*>("mRecorder")->trigger();
  main->findChild<QAction*>("mKinetics")->trigger();
  const char* refusal = "An acquisition is running: stop it before connecting the spectrometer.";
  // Both entries are refused the link and say so, but just one window opens: the recorder does not
  // depend on it.
  EXPECT_THAT(answers.texts(), ElementsAre(refusal, refusal));
  EXPECT_THAT(opened, ElementsAre(graph::kChartWindow));

  run.release();
  // Drops the two refusals, so that the next check sees the message of the new attempt alone.
  answers.clear();
  main->findChild<QAction*>("mKinetics")->trigger();
  // The message about the port shows that a start was really tried this time; the refusal came
  // before any attempt.
  EXPECT_THAT(answers.texts(),
              ElementsAre("Unable to open serial port. J-810 initialization canceled"));
  // The flag is global, so it is put back for the tests that follow.
  core::gJ810Installed = core::kFalse;
}

TEST_F(MainWindowCommandsTest, MenuDialogsOfOtherPartsGoThroughTheirServices) {
  QObject* callerDuringDialog = nullptr;
  // The service stands in for the dialog and keeps the caller it is given, which must be the main
  // window itself.
  graph::gMainWindowServices.showLoadFileDialog = [&](QObject* caller) {
    callerDuringDialog = caller;
  };
  int simulations = 0;
  graph::gMainWindowServices.showSimulation = [&] { ++simulations; };
  // Filled with values left over from an earlier opening, so that the menu entry can be seen to
  // clear them.
  fit::gSimulationOpener.YUnit = "mV";
  fit::gSimulationOpener.WindowMode = graph::kAnalysisWindow;

  main->findChild<QAction*>("mload")->trigger();
  EXPECT_EQ(callerDuringDialog, main.get());
  main->findChild<QAction*>("mSimul")->trigger();
  EXPECT_EQ(simulations, 1);
  EXPECT_EQ(fit::gSimulationOpener.YUnit, "");
  EXPECT_EQ(fit::gSimulationOpener.WindowMode, 0);

  // A file command whose dialog nothing installed shows nothing and is reported.
  graph::gMainWindowServices = graph::MainWindowServices{};
  const std::pair<const char*, const char*> commands[] = {
      {"mload", "graph::gMainWindowServices.showLoadFileDialog"},
      {"mClipboard", "graph::gMainWindowServices.showImportDialog"},
      {"mTextFile", "graph::gMainWindowServices.showImportDialog"},
      {"mSavePlusSetup", "graph::gMainWindowServices.showSavePlusSetup"},
      {"mTmpSetup", "graph::gMainWindowServices.showTmpFilesSetup"},
      {"mLastFile1", "graph::gMainWindowServices.openRecentFile"}};
  for (const auto& [item, seam] : commands) {
    // A new collector for each command, so its list must hold exactly the one name. The two import
    // entries share a service and so report the same name.
    fxtest::MissingSeams missing;
    main->findChild<QAction*>(item)->trigger();
    EXPECT_EQ(missing.seen, std::vector<std::string>{seam}) << item;
  }
}

TEST_F(MainWindowCommandsTest, TheDeviceAndVoltmeterButtonsAreTheOnesTheInstrumentCodeReaches) {
  // The caption is not updated by the change of devices alone; UpdateDeviceButton() writes it to
  // the button in this window's area.
  core::SetInstalledDevices(core::kZel250Device);
  UpdateDeviceButton(main->area());
  EXPECT_EQ(main->Toolbar->control->text(), "ZEL-250");
  // Starts from a known state, so that the two clicks are seen to switch the flag on and then off.
  core::gVoltmeterShown = core::kFalse;
  main->Toolbar->Commandvm->click();
  EXPECT_EQ(core::gVoltmeterShown, core::kTrue);
  main->Toolbar->Commandvm->click();
  EXPECT_EQ(core::gVoltmeterShown, core::kFalse);
}

}  // namespace
