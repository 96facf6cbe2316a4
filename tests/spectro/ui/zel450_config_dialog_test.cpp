// The ZEL-450 advanced configuration on the simulated board: the motor-speed measurement on a
// scripted clock, the hidden speed frame, and what OK stores.

#include "spectro/ui/zel450_config_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/main_timers.h"
#include "board_services.h"
#include "core/app_state.h"
#include "core/settings_access.h"
#include "daq/daq_state.h"
#include "msgbox_answerer.h"
#include "platform/board_in_use.h"
#include "screen_user.h"
#include "scripted_clock.h"
#include "sim/sim_board.h"
#include "spectro/driver_wait.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_config.h"
#include "spectro/zel450_drive.h"
#include "test_paths.h"

namespace {

using namespace spectro;

// The board the measurement drives, and its time: the simulated board, whose step pulses each
// take the time a motor model gives a 0 -> 100 nm move (3200 writes of the step line at factor
// 1) at the factor in use, on the clock of the driver's waits.
class TimedBoard final : public platform::Board, public platform::Clock {
 public:
  explicit TimedBoard(sim::SimBoard& board) : board_(board), dio_(*this) {}

  // The duration of one 0 -> 100 nm move at a motor-speed factor.
  std::function<double(int factor)> moveMs = [](int) { return 0.0; };
  // The factor of the drive that steps this board.
  std::function<int()> factor = [] { return 1; };
  fxtest::ScriptedClock waits;
  std::int64_t stepWrites = 0;
  // For the hundreds of millions of step writes that moves at the largest factors make: a step
  // line's writes that repeat its level do not reach the simulated board (whose motor moves on a
  // rising level, and which would record each of them), and their time is added when the clock
  // is read, at the factor then in use (the factor stays the same through a move).
  bool lumpedSteps = false;

  platform::AnalogInput& analogInput() override { return board_.analogInput(); }
  platform::AnalogInputPoint& analogInputPoint() override { return board_.analogInputPoint(); }
  platform::AnalogOutputPoint& analogOutputPoint() override { return board_.analogOutputPoint(); }
  platform::DigitalIO& digitalIO() override { return dio_; }
  platform::Counter& counter() override { return board_.counter(); }
  platform::PulseGenerator& pulseGenerator() override { return board_.pulseGenerator(); }
  platform::DeviceTools& deviceTools() override { return board_.deviceTools(); }

  std::int64_t nowMs() override {
    if (pendingWrites_ > 0) {
      const int f = std::max<int>(factor(), 1);
      motorMs_ += moveMs(f) / (3200.0 * f) * static_cast<double>(pendingWrites_);
      pendingWrites_ = 0;
    }
    return waits.nowMs() + std::llround(motorMs_);
  }
  void callAfter(int ms, QObject* context, std::function<void()> fn) override {
    waits.callAfter(ms, context, std::move(fn));
  }
  platform::WaitResult waitUntil(const std::function<bool()>& done, int ms,
                                 bool userInput) override {
    return waits.waitUntil(done, ms, userInput);
  }
  platform::WaitResult blockUntil(const std::function<bool()>& ready, int ms) override {
    return waits.blockUntil(ready, ms);
  }

 private:
  class Dio final : public platform::DigitalIO {
   public:
    explicit Dio(TimedBoard& owner) : owner_(owner) {}
    platform::BoardStatus reset() override { return io().reset(); }
    platform::BoardStatus setPortInput(int port) override { return io().setPortInput(port); }
    platform::BoardStatus setLineDirections(int port, std::uint8_t mask) override {
      return io().setLineDirections(port, mask);
    }
    platform::BoardStatus writeLine(int port, int line, int value) override {
      if (line == 4 || line == 6) {
        ++owner_.stepWrites;
        if (owner_.lumpedSteps) {
          ++owner_.pendingWrites_;
          int& level = levels_[line == 4 ? 0 : 1];
          if (level == value) return platform::kBoardOk;
          level = value;
        } else {
          const int f = std::max<int>(owner_.factor(), 1);
          owner_.motorMs_ += owner_.moveMs(f) / (3200.0 * f);
        }
      }
      return io().writeLine(port, line, value);
    }
    platform::BoardStatus readLine(int port, int line, int& value) override {
      return io().readLine(port, line, value);
    }

   private:
    platform::DigitalIO& io() { return owner_.board_.digitalIO(); }
    TimedBoard& owner_;
    int levels_[2] = {-1, -1};  // last written to the step lines
  };

  sim::SimBoard& board_;
  Dio dio_;
  double motorMs_ = 0;
  std::int64_t pendingWrites_ = 0;  // lumped step writes whose time is not yet added
};

class ConfigZel450Test : public ::testing::Test {
 protected:
  void SetUp() override {
    previousBoard = platform::SetCurrentBoard(&timed);
    app::InstallDriverLinks();
    spectro::SetDriverClock(&timed);
    board.setNoiseEnabled(false);
    board.digitalIO().setLineDirections(0, 87);
    speed() = 1;
    timed.factor = [this] { return speed(); };
    drivers.findings().emissionMonoInUse = core::kTrue;
    core::gSystemSettingsPath = sys;
  }
  void TearDown() override {
    core::gSystemSettingsPath.clear();
    gZel450AutoInit = 0;
    spectro::SetDriverClock(nullptr);
    platform::SetCurrentBoard(previousBoard);
  }
  template <class T>
  static T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }

  sim::SimBoard board;
  TimedBoard timed{board};
  platform::Board* previousBoard = nullptr;
  fxtest::MsgBoxAnswerer answers;
  fxtest::BoardServices drivers{timed};
  core::Installation installed;
  fxtest::TempDir dir;
  std::string sys = dir.file("fxsys.ini");
  // A scan's run holding the acquisition right, and with it the monochromators, once its hold
  // has taken the right.
  struct RunClaim {
    explicit RunClaim(MonochromatorMotion& motion) : claim(&motion, hold) {}
    platform::AcquisitionRight right;
    platform::AcquisitionHold hold;
    const MotionClaim claim;
  };
  // The OK just clicked under a run's claim: refused with the mover's message, the dialog open.
  void expectRefusedUnderTheClaim(const ConfigZEL450& dialog) {
    EXPECT_EQ(answers.texts(), std::vector<std::string>{kMonochromatorsClaimedText});
    EXPECT_TRUE(dialog.isVisible()) << "closed as if applied";
  }
  // The run gives the right back, and the same OK is clicked again.
  void okAgainOnceTheRunHasEnded(ConfigZEL450& dialog, RunClaim& run) {
    answers.clear();
    run.hold.release();
    child<QPushButton>(dialog, "OK")->click();
  }
  // The speed factor of the drive the dialog works on.
  std::int16_t& speed() { return drivers.findings().speedFactor(); }
  // A motor key of the system settings file; -99 when not written.
  std::int16_t written(const char* key) const {
    return core::ReadIniInt16("Spectrometer", key, -99, sys);
  }
};

// A move under way while the dialog is open (a scan stepping the emission monochromator down to
// 450 nm, its motor settling the new direction): the Calibration and the Initialization clicked
// meanwhile wait until the monochromator stands. Inside the move's wait the calibration would
// show where it stood before, and the search would drive the motor in the middle of the move.
// Where a second move follows the first (the scan stepping the excitation monochromator next),
// the Calibration asked for at the first stop waits for the second move too: one started once
// the first move's call has returned, and one started by a handler of the first move's end,
// inside that end.
TEST_F(ConfigZel450Test, CalibrationAndInitializationClickedDuringAMoveWaitUntilItStands) {
  using fxtest::ScreenUser;
  enum class Second { None, AfterTheFirst, FromTheFirstsEnd };
  const struct {
    const char* button;
    Second second;
  } cases[] = {{"CalibrationButton_1", Second::None},
               {"reference_1", Second::None},
               {"CalibrationButton_1", Second::AfterTheFirst},
               {"CalibrationButton_1", Second::FromTheFirstsEnd}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + (c.second == Second::AfterTheFirst ? ", a second move"
                                          : c.second == Second::FromTheFirstsEnd
                                              ? ", a second move from the first's end"
                                              : ""));
    board.setReferenceSwitch(1, 0);
    board.setStepperPosition(0, 300 * 16);
    board.setStepperPosition(1, 500 * 16);
    gCurrentWavelengths = {300, 500};
    drivers.findings().position().direction = {0, 0};
    ConfigZEL450 dialog{drivers, installed};
    dialog.show();
    std::string calibrationShown = "(not shown)";
    bool movingWhenShown = false;
    int movesEnded = 0, movesEndedWhenShown = -1;
    ScreenUser user(
        {{[] { return ScreenUser::shown("Calibration"); },
          [&] {
            movingWhenShown = drivers.findings().motion().moving();
            movesEndedWhenShown = movesEnded;
            calibrationShown =
                ScreenUser::control<QLineEdit>("Calibration", "TextCal")->text().toStdString();
            ScreenUser::control<QPushButton>("Calibration", "Cancel")->click();
          }}});
    const auto secondMove = [&] {
      MoveMonochromator(timed, drivers.findings(), 0, 250);
      ++movesEnded;
    };
    QObject handler;
    timed.waits.callAfter(100, &dialog, [&] {
      child<QPushButton>(dialog, c.button)->click();
      // Connected after what the click waits for, as a handler that comes later: it moves again
      // inside the first move's end, before the click is asked again.
      if (c.second == Second::FromTheFirstsEnd)
        QObject::connect(&drivers.findings().motion().events(), &MotionEvents::stopped, &handler,
                         secondMove, Qt::SingleShotConnection);
    });
    MoveMonochromator(timed, drivers.findings(), 1, 450);
    ++movesEnded;
    if (c.second == Second::AfterTheFirst) {
      ASSERT_EQ(calibrationShown, "(not shown)") << "opened inside the first move";
      secondMove();
    }
    const bool calibration = std::string(c.button) == "CalibrationButton_1";
    timed.waits.runUntil(
        [&] {
          return !drivers.findings().motion().moving() && (!calibration || user.done()) &&
                 !ScreenUser::shown("Calibration");
        },
        5000);

    const int moves = c.second == Second::None ? 1 : 2;
    EXPECT_EQ(movesEnded, moves);
    EXPECT_EQ(calibrationShown, calibration ? "450" : "(not shown)");
    EXPECT_FALSE(movingWhenShown) << "opened while a move was under way";
    if (calibration) {
      EXPECT_EQ(movesEndedWhenShown, moves) << "opened before the moves ended";
    }
    EXPECT_EQ(board.stepperPosition(1), 450 * 16);
    EXPECT_EQ(gCurrentWavelengths[1], 450.0f);
    EXPECT_EQ(gCurrentWavelengths[0], c.second == Second::None ? 300.0f : 250.0f);
    if (!calibration) {
      EXPECT_EQ(gMonochromatorsReady, -1);
    }
  }
  EXPECT_TRUE(answers.texts().empty());
}

// The Calibration and then the Initialization, or OK, clicked during one move: once it ends the
// calibration opens, and the other waits until it is closed. Inside it, the search would drive
// the monochromator under a calibration showing where it stood before, and OK would apply and
// close the dialog behind it.
TEST_F(ConfigZel450Test, WhatIsClickedAfterTheCalibrationDuringAMoveWaitsUntilItCloses) {
  using fxtest::ScreenUser;
  const char* const seconds[] = {"reference_1", "OK"};
  for (const char* second : seconds) {
    SCOPED_TRACE(second);
    board.setReferenceSwitch(1, 0);
    board.setStepperPosition(1, 500 * 16);
    gCurrentWavelengths = {300, 500};
    gMonochromatorsReady = 0;
    ConfigZEL450 dialog{drivers, installed};
    dialog.show();
    const auto went = [&] {
      return std::string(second) == "OK" ? dialog.result() == QDialog::Accepted
                                         : gMonochromatorsReady == -1;
    };
    bool wentInside = false;
    bool shown = false;
    ScreenUser user({{[] { return ScreenUser::shown("Calibration"); },
                      [&] {
                        shown = true;
                        wentInside = went() || drivers.findings().motion().moving();
                        ScreenUser::control<QPushButton>("Calibration", "Cancel")->click();
                      }}});
    std::optional<MonochromatorMotion::Move> move = drivers.findings().beginMove();
    ASSERT_TRUE(move);
    child<QPushButton>(dialog, "CalibrationButton_1")->click();
    child<QPushButton>(dialog, second)->click();
    move.reset();
    timed.waits.runUntil(
        [&] { return user.done() && !ScreenUser::shown("Calibration") && went(); }, 5000);

    EXPECT_TRUE(shown);
    EXPECT_FALSE(wentInside) << second << " went inside the calibration";
    EXPECT_TRUE(went()) << second << " was lost";
  }
  EXPECT_TRUE(answers.texts().empty());
}

// The factor that first makes the move last 250 ms, scaled to a second per 100 nm: the move at
// factor 5 lasting 400 ms ends the search at once (round(5 x 1000 / 400) = 12); where it lasts
// 200 ms at 5 and 260 ms at 6, the factor is round(6 x 1000 / 260) = 23.
TEST_F(ConfigZel450Test, AutoScalesTheFactorToASecondPerHundredNanometres) {
  struct Case {
    std::function<double(int)> moveMs;
    int factor;
  } const cases[] = {
      {[](int f) { return 80.0 * f; }, 12},
      {[](int f) { return f == 5 ? 200.0 : 260.0 + 43.0 * (f - 6); }, 23},
  };
  for (const Case& c : cases) {
    board.setReferenceSwitch(0, 1000);
    timed.moveMs = c.moveMs;
    gZel450AutoInit = -1;
    ConfigZEL450 dialog{drivers, installed};
    dialog.runRequestedMeasurement();
    EXPECT_EQ(speed(), c.factor);
    EXPECT_EQ(child<QLineEdit>(dialog, "Textfactor")->text(), QString::number(c.factor));
    EXPECT_EQ(gCurrentWavelengths[0], 0.0f);
    EXPECT_EQ(board.stepperPosition(0), 1000);
    EXPECT_EQ(gZel450AutoInit, 0);
  }
  EXPECT_TRUE(answers.texts().empty());
}

// A fast board needs a large factor: the measurement still makes a handful of moves and ends
// within seconds, where raising the factor one by one took minutes of moves and waits.
TEST_F(ConfigZel450Test, TheMeasurementOnAFastBoardTakesSeconds) {
  board.setReferenceSwitch(0, 1000);
  // 1 us a step write: 250 ms at factor 79, a second at 312.5.
  timed.moveMs = [](int f) { return 3200 * f * 0.001; };
  gZel450AutoInit = -1;
  ConfigZEL450 dialog{drivers, installed};
  const std::int64_t start = timed.nowMs();
  dialog.runRequestedMeasurement();
  const std::int64_t took = timed.nowMs() - start;
  EXPECT_LT(took, 15000) << "ms on the motor's clock";
  EXPECT_LT(timed.stepWrites, 5'000'000);
  // The factor of the first move of 250 ms or more, scaled: between 312 (factor 79) and 313.
  EXPECT_GE(speed(), 312);
  EXPECT_LE(speed(), 313);
  EXPECT_EQ(gCurrentWavelengths[0], 0.0f);
  EXPECT_TRUE(answers.texts().empty());
}

// A board so fast that the move lasts less than 250 ms even at the largest factor: the search
// ends there by itself, after one move at each factor doubled from 5 and one at the largest,
// with the largest factor scaled (to the largest value the setting holds), rather than making
// that last move again until the user cancels.
TEST_F(ConfigZel450Test, OnABoardTooFastForTheLargestFactorTheMeasurementEndsThere) {
  board.setReferenceSwitch(0, 1000);
  gZel450AutoInit = -1;
  speed() = 42;
  timed.lumpedSteps = true;
  ConfigZEL450 dialog{drivers, installed};
  QPointer<QProgressDialog> progress;
  int lastShown = -1;
  std::vector<int> factors;  // of the moves timed, in turn
  // 5, 10, .. 5120 doubled, then the largest, once each.
  std::vector<int> searched;
  for (int f = 5; f < kMaxSpeedFactor; f *= 2) searched.push_back(f);
  searched.push_back(kMaxSpeedFactor);
  const int moves = static_cast<int>(searched.size());
  // 10 ns a step write: 100 ms at the largest factor.
  timed.moveMs = [&](int f) {
    if (!progress) progress = dialog.findChild<QProgressDialog*>("MotorSpeedProgress");
    if (progress && progress->value() != lastShown) {
      lastShown = progress->value();
      // A user who has waited through more moves than the search makes gives up.
      if (lastShown == moves + 2) progress->findChild<QPushButton*>()->click();
    }
    if (factors.empty() || factors.back() != f) factors.push_back(f);
    return 0.01 * f;
  };
  dialog.runRequestedMeasurement();
  ASSERT_GE(factors.size(), searched.size());
  EXPECT_EQ(std::vector<int>(factors.begin(), factors.begin() + searched.size()), searched);
  EXPECT_LE(lastShown, moves) << "the largest factor was measured again and again";
  EXPECT_EQ(speed(), std::numeric_limits<std::int16_t>::max());
  EXPECT_EQ(gCurrentWavelengths[0], 0.0f);
  EXPECT_TRUE(answers.texts().empty());
}

// The measurement shows its moves in a progress window whose Cancel stops it: the factor is the
// one it was, and the monochromator goes back to 0 nm.
TEST_F(ConfigZel450Test, CancelStopsTheMeasurementAndKeepsTheFactor) {
  board.setReferenceSwitch(0, 1000);
  speed() = 42;
  gZel450AutoInit = -1;
  ConfigZEL450 dialog{drivers, installed};
  QPointer<QProgressDialog> progress;
  std::vector<int> shown;
  // The user presses Cancel while the third move runs.
  timed.moveMs = [&](int f) {
    if (!progress) progress = dialog.findChild<QProgressDialog*>("MotorSpeedProgress");
    if (progress && (shown.empty() || shown.back() != progress->value())) {
      shown.push_back(progress->value());
      if (progress->value() == 2) progress->findChild<QPushButton*>()->click();
    }
    return 3200 * f * 0.001;
  };
  dialog.runRequestedMeasurement();
  EXPECT_EQ(speed(), 42);
  EXPECT_EQ(child<QLineEdit>(dialog, "Textfactor")->text(), "42");
  EXPECT_EQ(gCurrentWavelengths[0], 0.0f);
  EXPECT_EQ(board.stepperPosition(0), 1000);
  // Stopped after the move Cancel came in: the moves shown went no further.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 3), (std::vector<int>{0, 1, 2}));
  EXPECT_LE(*std::max_element(shown.begin(), shown.end()), 3);
  EXPECT_TRUE(answers.texts().empty());
}

// The measurement holds the board's right to acquire from its first move to its last, and is
// refused with a message while another acquisition holds it.
TEST_F(ConfigZel450Test, TheMeasurementHoldsTheRightToAcquireWhileItMoves) {
  board.setReferenceSwitch(0, 1000);
  platform::AcquisitionRight right;
  std::vector<bool> heldDuringMoves;
  timed.moveMs = [&](int f) {
    heldDuringMoves.push_back(right.held());
    return 80.0 * f;
  };
  gZel450AutoInit = -1;
  {
    ConfigZEL450 dialog{drivers, installed};
    dialog.setAcquisitionRight(right);
    dialog.runRequestedMeasurement();
  }
  ASSERT_FALSE(heldDuringMoves.empty());
  EXPECT_EQ(std::count(heldDuringMoves.begin(), heldDuringMoves.end(), false), 0);
  EXPECT_FALSE(right.held());
  EXPECT_EQ(speed(), 12);

  // Another acquisition holds the board: nothing moves.
  platform::AcquisitionHold other = right.take();
  speed() = 7;
  gZel450AutoInit = -1;
  const std::int64_t writes = timed.stepWrites;
  ConfigZEL450 dialog{drivers, installed};
  dialog.setAcquisitionRight(right);
  dialog.runRequestedMeasurement();
  EXPECT_EQ(timed.stepWrites, writes);
  EXPECT_EQ(speed(), 7);
  EXPECT_EQ(answers.texts(), std::vector<std::string>{kMotorMeasurementBusyText});
  EXPECT_TRUE(right.held());
}

// An emission monochromator put in use once the references are found is searched at OK. While a
// scan's run claims the monochromators the mover refuses that search: the OK is refused with the
// mover's message and applies nothing (no search claimed, nothing written, the dialog open), and
// once the run has given the right back the same OK searches and closes.
TEST_F(ConfigZel450Test, OkWhoseSearchTheMoverRefusesAppliesNothing) {
  board.setReferenceSwitch(1, 0);
  board.setStepperPosition(1, 500 * 16);
  gCurrentWavelengths = {300, 500};
  drivers.findings().emissionMonoInUse = core::kFalse;
  gMonochromatorsReady = core::kTrue;
  RunClaim run{drivers.findings().motion()};
  ASSERT_TRUE(run.hold.take(run.right));

  ConfigZEL450 dialog{drivers, installed};
  dialog.show();
  child<QCheckBox>(dialog, "Checkmono")->setChecked(true);
  const std::int64_t writes = timed.stepWrites;
  child<QPushButton>(dialog, "OK")->click();
  expectRefusedUnderTheClaim(dialog);
  EXPECT_EQ(timed.stepWrites, writes);
  EXPECT_EQ(drivers.findings().emissionMonoInUse, core::kFalse);
  EXPECT_EQ(gMonochromatorsReady, core::kTrue);
  EXPECT_EQ(written("UseEmissionMonochromator"), -99);

  okAgainOnceTheRunHasEnded(dialog, run);
  EXPECT_TRUE(answers.texts().empty());
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(drivers.findings().emissionMonoInUse, core::kTrue);
  EXPECT_EQ(gMonochromatorsReady, core::kTrue);
  EXPECT_EQ(board.stepperPosition(1), 500 * 16) << "searched and back where it stood";
  EXPECT_EQ(written("UseEmissionMonochromator"), -1);
}

// Without a search, an OK that changes what the drive does (the emission monochromator's use,
// which decides what a run's steps move, or the motor's factor) is refused under a run's claim
// as the search is: the mover's message, nothing applied nor written, the dialog open; once the
// run has given the right back the same OK applies. One that changes nothing of the drive closes.
TEST_F(ConfigZel450Test, OkThatChangesTheDriveWithoutASearchIsRefusedUnderARunsClaim) {
  const struct {
    const char* name;
    std::int16_t inUse;  // before
    bool ticked;         // the box at OK
    const char* factor;  // typed in the speed frame, shown; null: the frame hidden
    bool refused;
  } cases[] = {
      {"emission taken out of use", core::kTrue, false, nullptr, true},
      {"emission put in use before the search", core::kFalse, true, nullptr, true},
      {"another factor", core::kTrue, true, "25", true},
      {"nothing of the drive changed", core::kTrue, true, "7", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fxtest::WriteBytes(sys, "");
    speed() = 7;
    drivers.findings().emissionMonoInUse = c.inUse;
    drivers.findings().position().ready() = 0;
    RunClaim run{drivers.findings().motion()};
    ASSERT_TRUE(run.hold.take(run.right));

    ConfigZEL450 dialog{drivers, installed};
    dialog.show();
    child<QCheckBox>(dialog, "Checkmono")->setChecked(c.ticked);
    if (c.factor) {
      QKeyEvent ctrlT(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier);
      QApplication::sendEvent(&dialog, &ctrlT);
      child<QLineEdit>(dialog, "Textfactor")->setText(c.factor);
    }
    child<QPushButton>(dialog, "OK")->click();
    if (c.refused) {
      expectRefusedUnderTheClaim(dialog);
      EXPECT_EQ(drivers.findings().emissionMonoInUse, c.inUse);
      EXPECT_EQ(speed(), 7);
      EXPECT_EQ(written("UseEmissionMonochromator"), -99);
      okAgainOnceTheRunHasEnded(dialog, run);
    }
    EXPECT_TRUE(answers.texts().empty());
    EXPECT_FALSE(dialog.isVisible());
    const std::int16_t inUse = c.ticked ? core::kTrue : core::kFalse;
    EXPECT_EQ(drivers.findings().emissionMonoInUse, inUse);
    EXPECT_EQ(written("UseEmissionMonochromator"), inUse);
    EXPECT_EQ(speed(), c.factor ? std::atoi(c.factor) : 7);
    EXPECT_EQ(drivers.findings().position().ready(), 0) << "nothing searched";
  }
}

TEST_F(ConfigZel450Test, CtrlTOrCtrlF5ShowsTheSpeedFrame) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool shown;
  } const cases[] = {{Qt::Key_T, Qt::NoModifier, false},
                     {Qt::Key_T, Qt::ControlModifier, true},
                     {Qt::Key_F5, Qt::ControlModifier, true}};
  for (const Case& c : cases) {
    ConfigZEL450 dialog{drivers, installed};
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    QApplication::sendEvent(&dialog, &press);
    EXPECT_EQ(child<QWidget>(dialog, "Framespeed")->isVisibleTo(&dialog), c.shown) << c.key;
  }
}

// The emission monochromator's calibration and reference search are offered only while the
// dialog says it is in use: greyed at load when it is not, and following the box as it is ticked
// and cleared. The excitation's stay available.
TEST_F(ConfigZel450Test, TheEmissionButtonsFollowUseEmissionMonochromator) {
  for (const std::int16_t inUse : {core::kFalse, core::kTrue}) {
    SCOPED_TRACE(inUse ? "in use" : "unused");
    drivers.findings().emissionMonoInUse = inUse;
    ConfigZEL450 dialog{drivers, installed};
    auto* box = child<QCheckBox>(dialog, "Checkmono");
    const std::vector<QPushButton*> emission{child<QPushButton>(dialog, "CalibrationButton_1"),
                                             child<QPushButton>(dialog, "reference_1")};
    const std::vector<QPushButton*> excitation{child<QPushButton>(dialog, "CalibrationButton_0"),
                                               child<QPushButton>(dialog, "reference_0")};
    for (const bool ticked : {inUse != 0, inUse == 0, inUse != 0}) {
      if (box->isChecked() != ticked) box->click();
      for (QPushButton* b : emission)
        EXPECT_EQ(b->isEnabled(), ticked) << b->objectName().toStdString();
      for (QPushButton* b : excitation)
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    }
  }
  EXPECT_TRUE(answers.texts().empty());
}

TEST_F(ConfigZel450Test, OkRefusesAZeroFactorAndStillSavesTheRest) {
  speed() = 7;
  ConfigZEL450 dialog{drivers, installed};
  child<QCheckBox>(dialog, "Checkmono")->setChecked(false);
  QKeyEvent ctrlT(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier);
  QApplication::sendEvent(&dialog, &ctrlT);
  child<QLineEdit>(dialog, "Textfactor")->setText("0");
  child<QPushButton>(dialog, "OK")->click();
  EXPECT_EQ(answers.texts(), std::vector<std::string>{"Bad motor speed value"});
  EXPECT_EQ(speed(), 7);
  EXPECT_EQ(drivers.findings().emissionMonoInUse, 0);
  EXPECT_EQ(written("UseEmissionMonochromator"), 0);
  EXPECT_EQ(written("Speedmotor"), 7);

  fxtest::WriteBytes(sys, "");

  ConfigZEL450 again{drivers, installed};
  child<QLineEdit>(again, "Textfactor")->setText("0");  // frame hidden: the box is not read
  child<QPushButton>(again, "OK")->click();
  EXPECT_EQ(speed(), 7);
  EXPECT_EQ(written("Speedmotor"), 7);
}

// A factor of four or five digits (measured on a fast board, or read from the settings) is shown
// whole, and OK with the frame shown keeps and saves it as it is, not its first three digits.
TEST_F(ConfigZel450Test, OkKeepsAFactorLongerThanWhatCanBeTyped) {
  for (const std::int16_t factor : {std::int16_t{1250}, std::int16_t{32767}}) {
    SCOPED_TRACE(factor);
    speed() = factor;
    ConfigZEL450 dialog{drivers, installed};
    QKeyEvent ctrlT(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier);
    QApplication::sendEvent(&dialog, &ctrlT);
    EXPECT_EQ(child<QLineEdit>(dialog, "Textfactor")->text().toStdString(), std::to_string(factor));
    child<QPushButton>(dialog, "OK")->click();
    EXPECT_EQ(speed(), factor);
    EXPECT_EQ(written("Speedmotor"), factor);
  }
  EXPECT_TRUE(answers.texts().empty());
}

// Shown whole, a five-digit factor leaves room for five digits typed: one beyond what the factor
// holds is refused as a zero is, and the factor stays.
TEST_F(ConfigZel450Test, OkRefusesAFactorBeyondWhatItHolds) {
  speed() = 32767;
  ConfigZEL450 dialog{drivers, installed};
  QKeyEvent ctrlT(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier);
  QApplication::sendEvent(&dialog, &ctrlT);
  child<QLineEdit>(dialog, "Textfactor")->setText("99999");
  child<QPushButton>(dialog, "OK")->click();
  EXPECT_EQ(answers.texts(), std::vector<std::string>{"Bad motor speed value"});
  EXPECT_EQ(speed(), 32767);
  EXPECT_EQ(written("Speedmotor"), 32767);
}

}  // namespace
