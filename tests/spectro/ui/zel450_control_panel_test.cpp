// The ZEL-450 control panel driving the monochromator drive on the simulated board: typed
// wavelengths snapped and checked, step buttons clamped, the emission side when absent, the
// reference-diode gain and its read-out.

#include "spectro/ui/zel450_control_panel.h"

#include <gtest/gtest.h>

#include <array>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/main_timers.h"
#include "board_services.h"
#include "core/app_state.h"
#include "daq/daq_state.h"
#include "msgbox_answerer.h"
#include "platform/board_in_use.h"
#include "scripted_clock.h"
#include "sim/sim_board.h"
#include "spectro/driver_wait.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_drive.h"
#include "spectro/zel450_panel.h"

namespace {

using namespace spectro;

// Every test starts with the excitation side (index 0) standing at 400 nm and the emission side
// (index 1) in use at 500 nm. A refused or failed move is therefore recognised by these values
// staying put. Tests that need another state change it before they build the panel.
class CtrlZel450Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The current board and the driver clock are process-wide and point at members of this
    // fixture, so TearDown must undo both before those members are destroyed. The earlier board is
    // kept to be put back.
    previousBoard = platform::SetCurrentBoard(&board);
    app::InstallDriverLinks();
    spectro::SetDriverClock(&driverClock);
    board.setNoiseEnabled(false);
    board.digitalIO().setLineDirections(0, 87);
    drivers.findings().speedFactor() = 1;
    drivers.findings().emissionMonoInUse = core::kTrue;
    standAt(0, 400);
    standAt(1, 500);
  }
  void TearDown() override {
    spectro::SetDriverClock(nullptr);
    platform::SetCurrentBoard(previousBoard);
  }
  // Sets what the drive believes and where the simulated motor stands together. If only one were
  // set, a move computed from the stored wavelength would end at the wrong motor step, and the
  // position checks would fail.
  void standAt(int m, float nm) {
    SetMonochromatorPosition(drivers.findings(), static_cast<std::int16_t>(m), nm);
    board.setStepperPosition(m, static_cast<int>(nm * kStepsPerNm));
  }
  template <class T>
  static T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // setText bypasses the key filtering of the box, so text that could only be pasted gets in too.
  // The Return key is sent synchronously: whatever it sets off in the panel has run by the time
  // this returns.
  static void enter(QWidget& w, const char* box, const char* text) {
    auto* edit = child<QLineEdit>(w, box);
    edit->setText(text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(edit, &press);
  }

  // Declared before the services built on it, so it is constructed first and destroyed last.
  sim::SimBoard board;
  fxtest::ScriptedClock driverClock;
  platform::Board* previousBoard = nullptr;
  fxtest::MsgBoxAnswerer answers;
  fxtest::BoardServices drivers{board};
  core::Installation installed;
};

// Rounding goes to the nearest quarter: 400.1 x 4 = 1600.4 gives 1600, so 400 nm, and 820.3 x 4 =
// 3281.2 gives 3281, so 820.25 nm. The result goes to the box, the stored wavelength and the motor
// alike.
TEST_F(CtrlZel450Test, TypedWavelengthsSnapToQuarterAndAreChecked) {
  struct Case {
    const char* typed;
    const char* shown;
    float nm;
  } const cases[] = {{"400.1", "400", 400}, {"400.9", "401", 401}, {"820.3", "820.25", 820.25f}};
  CtrlZEL450 panel{drivers, installed};
  for (const Case& c : cases) {
    enter(panel, "TextWave_0", c.typed);
    EXPECT_EQ(child<QLineEdit>(panel, "TextWave_0")->text(), c.shown) << c.typed;
    EXPECT_EQ(gCurrentWavelengths[0], c.nm) << c.typed;
    EXPECT_EQ(board.stepperPosition(0), static_cast<int>(c.nm * kStepsPerNm)) << c.typed;
  }
  EXPECT_TRUE(answers.texts().empty());
  // 821 is out of range: one message, and the box keeps what was typed, while the drive stays at
  // 820.25 nm, where the last case of the loop left it.
  enter(panel, "TextWave_0", "821");
  EXPECT_EQ(answers.texts().size(), 1u);
  EXPECT_EQ(child<QLineEdit>(panel, "TextWave_0")->text(), "821");
  EXPECT_EQ(gCurrentWavelengths[0], 820.25f);
  EXPECT_EQ(board.stepperPosition(0), static_cast<int>(820.25f * kStepsPerNm));
}

// A number pasted into a wavelength box (its keys take digits only) that single precision cannot
// hold is refused, naming the box, and nothing moves, by Enter or by a step button: 1e39 nm was
// refused as out of range with no word of the number typed, and stepped down from 820 nm.
TEST_F(CtrlZel450Test, APastedNumberSinglePrecisionCannotHoldMovesNothing) {
  CtrlZEL450 panel{drivers, installed};
  const std::string refusal =
      "The value 1e39 of Excitation wavelength lies beyond the range of single-precision numbers.";
  enter(panel, "TextWave_0", "1e39");
  EXPECT_EQ(answers.texts(), std::vector<std::string>{refusal});
  // Cleared so that the next check sees only the message raised by the step button.
  answers.clear();
  child<QLineEdit>(panel, "TextWave_0")->setText("1e39");
  child<QPushButton>(panel, "wavedownp_0")->click();
  EXPECT_EQ(answers.texts(), std::vector<std::string>{refusal});
  EXPECT_EQ(gCurrentWavelengths[0], 400);
  EXPECT_EQ(board.stepperPosition(0), static_cast<int>(400 * kStepsPerNm));
}

// A step starts from the number in the box, not from the stored wavelength: with 820 nm stored and
// 900 typed, a step down still lands on 820, the upper limit. The result is not snapped to a
// quarter as a typed value is: 400.1 goes up by 0.25 to 400.35.
TEST_F(CtrlZel450Test, StepButtonsClampToTheRangeAndMove) {
  struct Case {
    const char* button;
    const char* before;
    const char* shown;
    float nm;
  } const cases[] = {{"wavedownp_0", "5", "0", 0},
                     {"waveupp_0", "815", "820", 820},
                     {"wavedownm_0", "900", "820", 820},
                     {"waveupm_0", "400.1", "400.35", 400.35f}};
  CtrlZEL450 panel{drivers, installed};
  for (const Case& c : cases) {
    child<QLineEdit>(panel, "TextWave_0")->setText(c.before);
    child<QPushButton>(panel, c.button)->click();
    EXPECT_EQ(child<QLineEdit>(panel, "TextWave_0")->text(), c.shown) << c.button;
    // 400.1 + 0.25 is not exact in single precision, hence the comparison with a tolerance.
    EXPECT_FLOAT_EQ(gCurrentWavelengths[0], c.nm) << c.button;
    EXPECT_TRUE(child<QPushButton>(panel, c.button)->isEnabled());
  }
}

TEST_F(CtrlZel450Test, ApplyWithoutEmissionMonochromatorSetsOnlyExcitationAndTheGain) {
  // Set before the panel is built, because the state of the emission box is checked straight after
  // construction.
  drivers.findings().emissionMonoInUse = 0;
  CtrlZEL450 panel{drivers, installed};
  EXPECT_FALSE(child<QLineEdit>(panel, "TextWave_1")->isEnabled());
  EXPECT_TRUE(child<QLineEdit>(panel, "TextWave_1")->text().isEmpty());
  child<QLineEdit>(panel, "TextWave_0")->setText("300");
  child<QComboBox>(panel, "RefDiodeGain")->setCurrentIndex(3);
  board.clearLog();
  child<QPushButton>(panel, "apply")->click();
  EXPECT_EQ(gCurrentWavelengths[0], 300.0f);
  EXPECT_EQ(board.stepperPosition(0), 300 * kStepsPerNm);
  // The emission motor is still where SetUp put it.
  EXPECT_EQ(board.stepperPosition(1), 500 * kStepsPerNm);
  // The gain is stored as the list index plus one, so index 3 becomes 4, and it goes to both
  // settings.
  EXPECT_EQ(gDekControl.RefDiodeGain, 4);
  EXPECT_EQ(daq::gZel250Settings.PhotodiodeGain, 4);
  EXPECT_TRUE(child<QWidget>(panel, "Framebutton")->isEnabled());
}

// A move the board does not carry out leaves the stored wavelength as it was.
TEST_F(CtrlZel450Test, FailedMoveKeepsThePreviousWavelength) {
  CtrlZEL450 panel{drivers, installed};
  // Armed once the panel is built, so that the failure meets the move entered next. 450 nm is in
  // range and on a quarter, so the single message can only come from the failed write.
  board.failOn("dio.write", platform::kBoardBadLine, 1);
  enter(panel, "TextWave_0", "450");
  EXPECT_EQ(gCurrentWavelengths[0], 400.0f);
  EXPECT_EQ(answers.texts().size(), 1u);
}

TEST_F(CtrlZel450Test, ShowsDetectedSetsAndReadsTheDiodeEveryHalfSecond) {
  // The detected sets are flagged with -1 before construction, and the labels are checked without
  // any event having run.
  drivers.findings().dekSets.Dek450OnSet1 = -1;
  drivers.findings().dekSets.Dek250OnSet2 = -1;
  drivers.highVoltage().refDiodeVoltage = 1.234;
  CtrlZEL450 panel{drivers, installed};
  EXPECT_EQ(child<QLabel>(panel, "Labelms1")->text(), "Measurement set N°1 : DEK-450");
  EXPECT_EQ(child<QLabel>(panel, "Labelms2")->text(), "Measurement set N°2 : DEK-250");
  // Nothing is read before the first half second has passed.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(child<QLineEdit>(panel, "Textdiode")->text().isEmpty());
  // This is a Qt timer, run by the event loop in real time; the scripted driver clock does not
  // advance it.
  const auto* reading = panel.findChild<QTimer*>("Timer1");
  ASSERT_NE(reading, nullptr);
  EXPECT_TRUE(reading->isActive());
  EXPECT_EQ(reading->interval(), 500);
  // Then the reading comes.
  QElapsedTimer deadline;
  deadline.start();
  // The wait ends as soon as a reading appears. The 30 seconds only bound a run in which none
  // comes, and the check below then fails on the empty box.
  while (child<QLineEdit>(panel, "Textdiode")->text().isEmpty() && deadline.elapsed() < 30000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  // The voltage of 1.234 set above is shown shortened to 1.23.
  EXPECT_EQ(child<QLineEdit>(panel, "Textdiode")->text(), "1.23");
}

}  // namespace
