// The syringe jog window against the simulated controller: opening through the Syringes button,
// "Ref ?" until referenced, reset, jogs with their limits, speeds, volume limits, keys.

#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <cmath>

#include "../link_fixture.h"
#include "graph/ui/main_window_link.h"
#include "nothing_installed.h"
#include "platform/beep.h"
#include "ucn/controller_in_use.h"
#include "ucn/jog_control.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"
#include "ucn/ui/jog_window.h"

namespace {

class JogWindowTest : public fxtest::LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
  }
  void TearDown() override {
    ucn::UnloadJogWindow();
    QApplication::processEvents();
    platform::SetBeepHandler(previousBeep);
    LinkTest::TearDown();
  }
  ucn::Manual* open() {
    ucn::OpenSyringeControl(nullptr, ucn::Shots());
    return ucn::Manual::instance();
  }
  void key(QWidget* w, int k, bool down, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, k, mods);
    QApplication::sendEvent(w, &e);
  }
  int beeps = 0;
  std::function<void()> previousBeep;
};

TEST_F(JogWindowTest, OpensConnectedWithTheMixersSyringes) {
  ucn::Manual* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ucn::gJogWindowOpen, -1);
  EXPECT_EQ(device, "UCN On Line");
  EXPECT_TRUE(w->windowFlags() & Qt::Tool);
  EXPECT_EQ(w->windowTitle(), " Syringes Command");
  EXPECT_FALSE(w->SyringeFrame[3]->isHidden());
  EXPECT_TRUE(w->SyringeFrame[4]->isHidden());
  EXPECT_EQ(w->SyrID[1]->text(), "5 ml");
  EXPECT_EQ(w->lVol[1]->text(), "Ref ?");
  EXPECT_EQ(w->PanelSyr[1]->value(), 0);
  EXPECT_EQ(w->Speednum->text(), "4");
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnLeaveAutoRequest, -1);
  // A second press minimises it.
  ucn::OpenSyringeControl(nullptr, ucn::Shots());
  EXPECT_EQ(ucn::Manual::instance(), w);
}

// A window handed a controller shows and drives that one, with no controller installed at all.
TEST_F(JogWindowTest, AWindowHandedAControllerUsesItWithNoneInstalled) {
  ucn::ShotController own;
  ucn::UcnLinkState& link = ucn::LinkOf(own);
  link.UcnConnected = link.UcnPortOpen = core::kTrue;
  link.SelectedMotor = 1;
  link.SyringePositions[1] = 100;
  link.JogSteps = ucn::LinkOf(ucn::Shots()).JogSteps;
  link.JogPeriods = ucn::LinkOf(ucn::Shots()).JogPeriods;
  ucn::gJogSyringe = 1;
  fxtest::NothingInstalled nothing;
  auto* w = new ucn::Manual(own, nullptr);
  w->RefreshJogDisplay();
  EXPECT_NE(w->lVol[1]->text(), "Ref ?");
  w->PressJogPanel(1, ucn::kJogDown);
  w->ReleaseJogPanel(1, ucn::kJogDown);
  EXPECT_EQ(link.UcnJogCount, -1);
  delete w;
}

TEST_F(JogWindowTest, ResetThenJogWithinTheLimits) {
  ucn::Manual* w = open();
  ASSERT_NE(w, nullptr);
  boxes.answer(platform::MsgResult::Ok);
  w->ResetSyringe(1);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "Confirm reset syringe number 1");
  EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::OkCancel);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnResetRequest, 1);
  tick();
  tick();
  w->RefreshJogDisplay();
  EXPECT_EQ(w->lVol[1]->text(), "0");

  // Up from the top: refused with a beep; down: one unit.
  w->PressJogPanel(1, ucn::kJogUp);
  w->ReleaseJogPanel(1, ucn::kJogUp);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnJogCount, 0);
  w->PressJogPanel(1, ucn::kJogTenDown);
  w->ReleaseJogPanel(1, ucn::kJogTenDown);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnJogCount, -10);
  for (int i = 0; i < 13; ++i) tick();
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnJogCount, 0);
  model([](sim::UcnControllerModel& m) { EXPECT_EQ(m.position(1), 2640); });
  EXPECT_FLOAT_EQ(ucn::LinkOf(ucn::Shots()).SyringePositions[1], 2640);
  w->RefreshJogDisplay();
  EXPECT_EQ(w->PanelSyr[1]->value(),
            static_cast<int>(std::lround(2640 * 88.0 / ucn::gSyringeTravel[1])));

  // Without the limits the move up from 0 is asked for.
  ucn::LinkOf(ucn::Shots()).SyringePositions[1] = 0;
  w->cUpLowLimit->setChecked(false);
  w->PressJogPanel(1, ucn::kJogUp);
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnJogCount, 1);
}

TEST_F(JogWindowTest, KeysSpeedsAndVolumeLimit) {
  ucn::Manual* w = open();
  ASSERT_NE(w, nullptr);
  key(w->FalseText, Qt::Key_6, true);
  EXPECT_EQ(ucn::gManualSpeed, 6);
  w->SpeedRight->click();
  EXPECT_EQ(ucn::gManualSpeed, 6);
  w->SpeedLeft->click();
  EXPECT_EQ(ucn::gManualSpeed, 5);
  tick();
  w->RefreshJogDisplay();
  EXPECT_THAT(w->SpeedVal->text().toStdString(), ::testing::EndsWith("l/s"));

  // Right on the last syringe goes round to the first.
  ucn::LinkOf(ucn::Shots()).UcnSelectRequest = 3;
  tick();
  w->RefreshJogDisplay();
  EXPECT_EQ(ucn::gJogSyringe, 3);
  key(w->FalseText, Qt::Key_Right, false);
  EXPECT_EQ(ucn::gJogSyringe, 1);
  key(w->FalseText, Qt::Key_Left, false);
  EXPECT_EQ(ucn::gJogSyringe, 3);

  // A volume limit typed above the capacity beeps and is put back.
  const std::int32_t before = ucn::gVolumeLimits[2];
  w->tVlim[2]->setText("999999");
  key(w->tVlim[2], Qt::Key_Return, true);
  EXPECT_EQ(ucn::gVolumeLimits[2], before);
  EXPECT_EQ(beeps, 1);
  w->tVlim[2]->setText("1000");
  key(w->tVlim[2], Qt::Key_Return, true);
  EXPECT_EQ(ucn::gVolumeLimits[2],
            static_cast<std::int32_t>(std::nearbyint(1000 / ucn::SyringeStepVolume(2))));

  // Running-in refuses syringes that are not referenced.
  boxes.answer(platform::MsgResult::Ok);
  key(w->FalseText, Qt::Key_F7, true, Qt::AltModifier);
  EXPECT_TRUE(boxes.sawText("Syringes references must be done before rodage"));
}

// A volume limit typed with Enter is taken only between the empty syringe and its travel;
// outside, a beep, and the box shows the limit kept.
TEST_F(JogWindowTest, AVolumeLimitOutsideTheSyringeIsRefused) {
  ucn::Manual* w = open();
  ASSERT_NE(w, nullptr);
  const double step = ucn::SyringeStepVolume(2);
  const std::int32_t travel = ucn::gSyringeTravel[2];
  struct Case {
    const char* typed;
    std::int32_t limit;  // -1: refused, the limit kept
  };
  const Case cases[] = {
      {"1000", static_cast<std::int32_t>(std::nearbyint(1000 / step))},
      {"-10", -1},
      {"999999", -1},
      {"-0.0001", -1},
      {"0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::int32_t before = ucn::gVolumeLimits[2];
    const QString shownBefore = w->tVlim[2]->text();
    beeps = 0;
    w->tVlim[2]->setText(QString::fromLatin1(c.typed));
    key(w->tVlim[2], Qt::Key_Return, true);
    if (c.limit < 0) {
      EXPECT_EQ(ucn::gVolumeLimits[2], before);
      EXPECT_EQ(beeps, 1);
      EXPECT_EQ(w->tVlim[2]->text(), shownBefore);
    } else {
      EXPECT_EQ(ucn::gVolumeLimits[2], c.limit);
      EXPECT_EQ(beeps, 0);
    }
    EXPECT_GE(ucn::gVolumeLimits[2], 0);
    EXPECT_LE(ucn::gVolumeLimits[2], travel);
  }
}

// The box shows the limit to the whole microlitre. With a syringe of 0.19635 µl per microstep a
// limit typed 2.5 µl is 13 microsteps, shown 3: Enter on that unchanged box keeps 13 (read back
// from "3" it became 15), and so does Enter on the box of the 1000 microsteps shown 196 (998).
// A text the user changes is read as typed.
class JogLimitTextTest : public JogWindowTest {
 protected:
  void SetUp() override {
    JogWindowTest::SetUp();
    // Connected once, so that the window opened below keeps this syringe's step volume.
    ASSERT_NE(open(), nullptr);
    ucn::UnloadJogWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ucn::gSyringeTypes[ucn::gSyringeAtPosition[1]].ulPerMicrostep = ucn::StepVolumeOf(20, 4, 6400);
    ucn::gVolumeLimits[1] = 1000;
    w = open();
    ASSERT_NE(w, nullptr);
  }
  // The keys of the text typed, then Enter, into the limit box of syringe 1.
  void typeLimit(const QString& text) {
    QLineEdit* box = w->tVlim[1];
    box->setFocus();
    box->selectAll();
    for (const QChar c : text) {
      QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(box, &e);
    }
    enter();
  }
  void enter() {
    w->tVlim[1]->setFocus();
    key(w->tVlim[1], Qt::Key_Return, true);
  }
  ucn::Manual* w = nullptr;
};

TEST_F(JogLimitTextTest, EnterOnTheUnchangedBoxKeepsTheLimit) {
  EXPECT_NEAR(ucn::SyringeStepVolume(1), 0.19635, 1e-6);
  EXPECT_EQ(w->tVlim[1]->text(), "196");
  enter();
  EXPECT_EQ(ucn::gVolumeLimits[1], 1000);
  EXPECT_EQ(w->tVlim[1]->text(), "196");
  for (const char* typed : {"2,5", "2.5"}) {
    SCOPED_TRACE(typed);
    typeLimit(QString::fromLatin1(typed));
    EXPECT_EQ(ucn::gVolumeLimits[1], 13);
    EXPECT_EQ(w->tVlim[1]->text(), "3");
    enter();
    enter();
    EXPECT_EQ(ucn::gVolumeLimits[1], 13);
    EXPECT_EQ(w->tVlim[1]->text(), "3");
  }
  // Changed, the text is read as typed: 3 µl is 15 microsteps.
  typeLimit("03");
  EXPECT_EQ(ucn::gVolumeLimits[1], 15);
  EXPECT_EQ(beeps, 0);
}

TEST_F(JogWindowTest, RunningInStopsWithEsc) {
  model([](sim::UcnControllerModel& m) {
    for (int k = 1; k <= 5; ++k) m.setPosition(k, 0);
  });
  ucn::Manual* w = open();
  ASSERT_NE(w, nullptr);
  ucn::gManualSpeed = 6;
  clock.callAfter(100, w, [w] { w->stopRodage(); });
  w->RunRodage();
  EXPECT_FALSE(w->rodageActive());
  EXPECT_TRUE(w->SyringesFrame->isEnabled());
  EXPECT_EQ(ucn::Manual::instance(), w);
}

TEST_F(JogWindowTest, NoControllerNoWindow) {
  model([](sim::UcnControllerModel& m) { m.faults.doubleHello = true; });
  boxes.answer(platform::MsgResult::Ok);
  EXPECT_EQ(open(), nullptr);
  EXPECT_EQ(device, "UCN Off Line");
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "Impossible to establish connection with UCN Device");
  EXPECT_EQ(boxes.shown()[0].title, ucn::MixerName());
}

// Where the Syringes button opens the window. Kept above the others, without a window manager it
// can be neither moved nor closed from a frame: it opens clear of the main window's menus and
// toolbar and of a kinetics window's buttons at the area's top-left; one the user moved stays.
class JogPlacementTest : public JogWindowTest {
 protected:
  void SetUp() override {
    JogWindowTest::SetUp();
    main.menuBar()->addMenu(QStringLiteral("&File"));
    toolbar = main.addToolBar(QStringLiteral("Stopped flow"));
    toolbar->addWidget(new QPushButton(QStringLiteral("Syringes")));
    area = new QMdiArea;
    main.setCentralWidget(area);
    main.setGeometry(main.screen()->availableGeometry());
    main.show();
    QApplication::processEvents();
    graph::gMainWindowHooks.mdiArea = [this] { return area; };
  }
  void TearDown() override {
    JogWindowTest::TearDown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    graph::gMainWindowHooks.mdiArea = nullptr;
  }
  // A kinetics window at the area's top-left, its buttons along its top.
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
  }
  static QRect globalRect(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  }
  std::vector<QRect> controls() const {
    std::vector<QRect> keep = {globalRect(main.menuBar()), globalRect(toolbar)};
    for (const QPushButton* b : area->findChildren<QPushButton*>()) keep.push_back(globalRect(b));
    return keep;
  }

  QMainWindow main;
  QToolBar* toolbar = nullptr;
  QMdiArea* area = nullptr;
};

TEST_F(JogPlacementTest, OpensClearOfTheControlsAndStaysWhereTheUserMovedIt) {
  openKineticsWindow();
  ucn::OpenSyringeControl(&main, ucn::Shots());
  ucn::Manual* w = ucn::Manual::instance();
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  const QRect frame = w->frameGeometry();
  for (const QRect& r : controls())
    EXPECT_FALSE(frame.intersects(r))
        << "frame " << frame.x() << "," << frame.y() << " over " << r.x() << "," << r.y() << " "
        << r.width() << "x" << r.height();
  // On the screen (the test screen is narrower than the window with its syringes).
  EXPECT_TRUE(w->screen()->availableGeometry().contains(frame.topLeft()));

  // With a window manager the user may put it anywhere, even over a button: another window
  // opening, or the window minimised and restored by the Syringes button, leaves it there.
  const QPoint chosen = area->mapToGlobal(QPoint(10, 10));
  w->move(chosen);
  QApplication::processEvents();
  openKineticsWindow();
  QApplication::processEvents();
  EXPECT_EQ(w->pos(), chosen);
  ucn::OpenSyringeControl(&main, ucn::Shots());
  ucn::OpenSyringeControl(&main, ucn::Shots());
  QApplication::processEvents();
  EXPECT_EQ(ucn::Manual::instance(), w);
  EXPECT_EQ(w->pos(), chosen);
}

// The window closes after the controller it was handed is no longer the program's (its end
// takes the controller out before the windows): its close asks nothing of the installed one.
TEST_F(JogWindowTest, ClosesWithNoControllerInstalled) {
  ucn::Manual* w = open();
  ASSERT_NE(w, nullptr);
  {
    const fxtest::NothingInstalled nothingInstalled;
    EXPECT_TRUE(w->close());
  }
  EXPECT_EQ(ucn::gJogWindowOpen, 0);
}

}  // namespace
