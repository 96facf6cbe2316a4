// The ZEL-450 advanced configuration on the simulated board: the motor-speed measurement on a
// scripted clock, the hidden speed frame, and what OK stores.

#include "spectro/ui/zel450_config_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <deque>

#include "app/main_timers.h"
#include "core/app_state.h"
#include "core/settings_access.h"
#include "daq/daq_state.h"
#include "msgbox_answerer.h"
#include "scripted_clock.h"
#include "sim/sim_board.h"
#include "spectro/driver_wait.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_config.h"
#include "spectro/zel450_drive.h"
#include "test_paths.h"
#include "board_services.h"

namespace {

using namespace spectro;

// The driver clock of the measurement: its waits run on a scripted clock, and its readings of
// the time are the ones a test lists (the start and end of each timed move), 0 once used up.
class MoveTimes final : public platform::Clock {
 public:
  std::int64_t nowMs() override {
    const std::int64_t t = times.empty() ? 0 : times.front();
    if (!times.empty()) times.pop_front();
    return t;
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

  fxtest::ScriptedClock waits;
  std::deque<std::int64_t> times;
};

class ConfigZel450Test : public ::testing::Test {
 protected:
  void SetUp() override {
    previousBoard = platform::SetCurrentBoard(&board);
    app::InstallDriverLinks();
    spectro::SetDriverClock(&driverClock);
    board.setNoiseEnabled(false);
    board.digitalIO().setLineDirections(0, 87);
    gMotorSpeedFactor = 1;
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
  MoveTimes driverClock;
  platform::Board* previousBoard = nullptr;
  fxtest::MsgBoxAnswerer answers;
  std::deque<std::int64_t>& times = driverClock.times;
  fxtest::BoardServices drivers{board};
  core::Installation installed;
  fxtest::TempDir dir;
  std::string sys = dir.file("fxsys.ini");
  // A motor key of the system settings file; -99 when not written.
  std::int16_t written(const char* key) const {
    return core::ReadIniInt16("Spectrometer", key, -99, sys);
  }
};

TEST_F(ConfigZel450Test, AutoScalesTheFactorToASecondPerHundredNanometres) {
  struct Case {
    std::deque<std::int64_t> clock;  // t0, t1 of each timed move
    int factor;
  } const cases[] = {{{0, 400}, 12}, {{0, 200, 1000, 1260}, 23}};
  for (const Case& c : cases) {
    board.setReferenceSwitch(0, 1000);
    times = c.clock;
    gZel450AutoInit = -1;
    ConfigZEL450 dialog{drivers, installed};
    dialog.runRequestedMeasurement();
    EXPECT_EQ(gMotorSpeedFactor, c.factor);
    EXPECT_EQ(child<QLineEdit>(dialog, "Textfactor")->text(), QString::number(c.factor));
    EXPECT_EQ(gCurrentWavelengths[0], 0.0f);
    EXPECT_EQ(gZel450AutoInit, 0);
    EXPECT_TRUE(times.empty());
  }
  EXPECT_TRUE(answers.texts().empty());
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

TEST_F(ConfigZel450Test, OkRefusesAZeroFactorAndStillSavesTheRest) {
  gMotorSpeedFactor = 7;
  ConfigZEL450 dialog{drivers, installed};
  child<QCheckBox>(dialog, "Checkmono")->setChecked(false);
  QKeyEvent ctrlT(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier);
  QApplication::sendEvent(&dialog, &ctrlT);
  child<QLineEdit>(dialog, "Textfactor")->setText("0");
  child<QPushButton>(dialog, "OK")->click();
  EXPECT_EQ(answers.texts(), std::vector<std::string>{"Bad motor speed value"});
  EXPECT_EQ(gMotorSpeedFactor, 7);
  EXPECT_EQ(drivers.findings().emissionMonoInUse, 0);
  EXPECT_EQ(written("UseEmissionMonochromator"), 0);
  EXPECT_EQ(written("Speedmotor"), 7);

  fxtest::WriteBytes(sys, "");

  ConfigZEL450 again{drivers, installed};
  child<QLineEdit>(again, "Textfactor")->setText("0");  // frame hidden: the box is not read
  child<QPushButton>(again, "OK")->click();
  EXPECT_EQ(gMotorSpeedFactor, 7);
  EXPECT_EQ(written("Speedmotor"), 7);
}

}  // namespace
