// The "Titrator Run" window: its load and unload, Run from the kinetics window, keys, status
// panel and Stop.

#include "titrator/ui/run_titrator.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "installed_controller.h"
#include "nothing_installed.h"
#include "platform/beep.h"
#include "tests/titrator/titrator_fixture.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_state.h"

namespace {

using namespace titrator;

// Each test starts with the run window open over the installed controller and a one-line grid. The
// window's compile and wait hooks are replaced, so no real sequence is built and no time passes.
// Tests call tick() by hand and write the link fields themselves to play the controller's side.
class RunWindowTest : public fxtest::TitratorTest {
 protected:
  void SetUp() override {
    TitratorTest::SetUp();
    // The handler captures this fixture, so the previous one is kept and put back in TearDown.
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    // Connected before the window opens, because opening it already sends the signal that turns
    // the mixing windows off. mixingForms is the receiver, which lets TearDown drop the connection
    // with one call.
    QObject::connect(&ucn::Shots(), &ucn::ShotController::mixingFormsEnabledChanged, &mixingForms,
                     [this](bool on) { mixingEnabled = on; });
    grid().at(1, 2) = "10";
    gTitratorLineCount = 1;
    ShowRunTitrator(fxtest::InstalledController());
    w = RunTitratorWindow();
    ASSERT_NE(w, nullptr);
    // Stands in for compiling: counts the call and sets UcnAutoMode to -1, as if the controller
    // had entered automatic mode. The status panel shows the loading text after that.
    w->run.compile = [this](const ucn::PhaseCells&, std::int16_t, std::int16_t) {
      ++compiles;
      ucn::LinkOf(ucn::Shots()).UcnAutoMode = -1;
      return true;
    };
    w->run.waitTenths = [](std::int16_t) {};
    ucn::LinkOf(ucn::Shots()).UcnShotsLeft = 5;
  }
  void TearDown() override {
    // A test may have closed the window already; w is then null.
    if (w) w->close();
    QApplication::processEvents();
    ucn::Shots().disconnect(&mixingForms);
    platform::SetBeepHandler(previousBeep);
    TitratorTest::TearDown();
  }
  // The event goes straight to the window, whatever has the focus, and is handled before sendEvent
  // returns. The key code is the raw character, so "r" gives 0x72, not Qt::Key_R (0x52).
  void key(const char* text) {
    QKeyEvent press(QEvent::KeyPress, text[0], Qt::NoModifier, QString::fromLatin1(text));
    QApplication::sendEvent(w, &press);
  }
  // Goes null by itself once the window is deleted, which is how the tests see that a close is
  // complete.
  QPointer<RunTitrator> w;
  // What the mixing windows would be: their controls follow the controller.
  QObject mixingForms;
  // Starts true, so a false can only come from the controller's signal.
  bool mixingEnabled = true;
  int beeps = 0, compiles = 0;
  std::function<void()> previousBeep;
};

TEST_F(RunWindowTest, RunFromTheKineticsWindowAndTheStatusPanel) {
  EXPECT_EQ(gTitratorRunOpen, -1);
  EXPECT_FALSE(mixingEnabled);
  EXPECT_EQ(w->windowTitle(), "Titrator Run");
  EXPECT_EQ(w->pStatus->text(), "W A I T I N G   N E X T   S T E P ...");
  EXPECT_EQ(w->pStatus->palette().color(QPalette::Window), QColor(0, 255, 255));

  PressTitratorRun();
  EXPECT_TRUE(w->gRun->isChecked());
  EXPECT_TRUE(w->TimerTitrator.isActive());
  EXPECT_EQ(w->TimerTitrator.interval(), 500);
  w->tick();
  EXPECT_EQ(compiles, 1);
  EXPECT_EQ(w->pStatus->text(), "L O A D I N G   S E Q U E N C E ...");
  EXPECT_EQ(w->pStatus->palette().color(QPalette::Window), QColor(255, 0, 0));
  // A second tick with the same status must not repaint the panel, so the counter stays where it
  // was.
  const int repaints = w->statusRepaints;
  w->tick();
  EXPECT_EQ(w->statusRepaints, repaints);
  key("r");
  EXPECT_EQ(beeps, 1) << "Run is already pressed";

  // Pause while the shot runs, then the shot ends.
  ucn::LinkOf(ucn::Shots()).UcnFireRequest = 0;
  // With Pause pressed, a shot still running (-1) shows the ending text; the pause text comes once
  // UcnRunning and UcnAutoMode are both 0.
  ucn::LinkOf(ucn::Shots()).UcnRunning = -1;
  w->gPause->click();
  EXPECT_FALSE(w->gRun->isChecked());
  w->tick();
  EXPECT_EQ(w->pStatus->text(), "E N D I N G   S E Q U E N C E ...");
  EXPECT_EQ(w->pStatus->palette().color(QPalette::Window), QColor(255, 192, 128));
  ucn::LinkOf(ucn::Shots()).UcnRunning = 0;
  ucn::LinkOf(ucn::Shots()).UcnAutoMode = 0;
  w->tick();
  EXPECT_EQ(w->pStatus->text(), "P A U S E  ...");
  w->gRun->click();
  EXPECT_FALSE(w->gPause->isChecked());
  EXPECT_FALSE(w->run.PauseRequested);
}

TEST_F(RunWindowTest, StopEndsTheShotLeavesAutomaticModeAndCloses) {
  w->gRun->click();
  w->tick();
  ucn::LinkOf(ucn::Shots()).UcnFireRequest = 0;
  ucn::LinkOf(ucn::Shots()).UcnRunning = 0;
  // Upper case here and lower case in the test above: the window's keys are tried in both.
  key("S");
  QApplication::processEvents();
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest, -1);
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(gTitratorRunOpen, 0);
  EXPECT_TRUE(mixingEnabled);
  PressTitratorRun();  // no window: nothing happens
}

TEST_F(RunWindowTest, ExitClosesWithoutAStop) {
  // Cleared first, so the 0 checked at the end shows that Exit asked for nothing.
  ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest = 0;
  w->bExit->click();
  QApplication::processEvents();
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(gTitratorRunOpen, 0);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest, 0);
}

// The window works on the controller it is handed: over one that is not installed for the
// process it locks and frees that one's mixing windows only; over a controller gone before the
// window closes (the program ending), and over none with none installed either, it opens, says
// at the first shot that there is no controller, and closes.
TEST_F(RunWindowTest, TheWindowWorksOnTheControllerItIsHanded) {
  w->close();
  QApplication::processEvents();
  ASSERT_TRUE(mixingEnabled);
  auto* handed = new ucn::ShotController;
  bool handedEnabled = true;
  QObject::connect(handed, &ucn::ShotController::mixingFormsEnabledChanged, &mixingForms,
                   [&](bool on) { handedEnabled = on; });
  ShowRunTitrator(handed);
  w = RunTitratorWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(handedEnabled);
  EXPECT_TRUE(mixingEnabled) << "the installed controller's mixing windows are not the run's";
  w->close();
  QApplication::processEvents();
  EXPECT_TRUE(handedEnabled);
  EXPECT_TRUE(mixingEnabled);

  ShowRunTitrator(handed);
  w = RunTitratorWindow();
  ASSERT_NE(w, nullptr);
  // Deleted while the window is still open, so the close that follows has no controller left to
  // signal.
  delete handed;
  w->close();
  QApplication::processEvents();
  EXPECT_TRUE(w.isNull());

  // Lives until the end of the test body, so it is gone before TearDown calls ucn::Shots().
  const fxtest::NothingInstalled nothingInstalled;
  ShowRunTitrator(nullptr);
  w = RunTitratorWindow();
  ASSERT_NE(w, nullptr);
  // This is a new window with its own run, so the hooks set in SetUp do not apply to it.
  w->run.compile = [](const ucn::PhaseCells&, std::int16_t, std::int16_t) { return true; };
  w->run.waitTenths = [](std::int16_t) {};
  boxes.clear();
  PressTitratorRun();
  w->tick();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{kNoControllerText});
  w->bExit->click();
  QApplication::processEvents();
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(gTitratorRunOpen, 0);
}

}  // namespace
