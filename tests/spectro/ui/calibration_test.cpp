// The wavelength calibration dialog: stepping within the limits, the confirmation and what OK
// stores and writes, and the refusals (a ZEL-250 at 0 nm, a typed delta beyond the limits).

#include "spectro/ui/calibration.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/settings_access.h"
#include "msgbox_answerer.h"
#include "platform/acquisition_right.h"
#include "scripted_clock.h"
#include "sim/sim_board.h"
#include "spectro/calibration_model.h"
#include "spectro/driver_wait.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"
#include "spectro/zel450_drive.h"
#include "test_paths.h"
#include "board_services.h"

namespace {

using namespace spectro;
using platform::MsgResult;
using Texts = std::vector<std::string>;

constexpr const char* kConfirm = "Calibration value is not null. Are you sure ?";

class CalibrationTest : public ::testing::Test {
 protected:
  void SetUp() override { core::gSystemSettingsPath = sys; }
  void TearDown() override { core::gSystemSettingsPath.clear(); }
  template <class T>
  static T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  static void click(QWidget& w, const char* name, int times = 1) {
    for (int i = 0; i < times; ++i) child<QPushButton>(w, name)->click();
  }
  static void type(QWidget& w, const char* text) {
    auto* box = child<QLineEdit>(w, "TextCal");
    box->clear();
    box->insert(text);  // as typed: emits textEdited
  }

  // The offset of a monochromator as the system settings file holds it; NaN when not written.
  float writtenOffset(int mono) const {
    return core::ReadIniSingle("Spectrometer", "DeltaSteps" + std::to_string(mono), NAN, sys);
  }
  bool nothingWritten() const { return fxtest::ReadBytes(sys).empty(); }

  fxtest::TempDir dir;
  std::string sys = dir.file("fxsys.ini");
  fxtest::BoardServices drivers;
  core::Installation installed;
};

TEST_F(CalibrationTest, Zel450StepsByQuarterAndStoresAfterConfirmation) {
  installed.zel450 = true;
  gCalibrationMonochromator = 1;
  gCurrentWavelengths = {300.0f, 500.0f};
  fxtest::MsgBoxAnswerer answers({MsgResult::No, MsgResult::Yes});
  Calibration dialog{drivers, installed};
  EXPECT_EQ(child<QLabel>(dialog, "ldelta")->text(), "0.00 nm");
  click(dialog, "wavedownm_1", 3);
  EXPECT_EQ(child<QLineEdit>(dialog, "TextCal")->text(), "499.25");
  EXPECT_EQ(child<QLabel>(dialog, "ldelta")->text(), "0.75 nm");
  click(dialog, "OK");  // No: nothing changes, the dialog stays
  EXPECT_TRUE(nothingWritten());
  EXPECT_EQ(gCalibrationOffset[1], 0.0f);
  click(dialog, "OK");
  EXPECT_EQ(answers.texts(), (Texts{kConfirm, kConfirm}));
  EXPECT_EQ(writtenOffset(1), 0.75f);
  EXPECT_EQ(gCurrentWavelengths[1], 499.25f);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// A wavelength single precision cannot hold is refused at OK, naming the box, and nothing is
// stored: 1e39 nm was read as 0 nm, out of range with no word of the number typed.
TEST_F(CalibrationTest, AWavelengthSinglePrecisionCannotHoldIsRefused) {
  installed.zel450 = true;
  gCalibrationMonochromator = 1;
  gCurrentWavelengths = {300.0f, 500.0f};
  fxtest::MsgBoxAnswerer answers;
  Calibration dialog{drivers, installed};
  type(dialog, "1e39");
  EXPECT_EQ(child<QLabel>(dialog, "ldelta")->text(), "0.00 nm");  // the last one held
  click(dialog, "OK");
  EXPECT_EQ(answers.texts(), Texts{"The value 1e39 of Current wavelength lies beyond the range "
                                   "of single-precision numbers."});
  EXPECT_TRUE(nothingWritten());
  EXPECT_EQ(gCalibrationOffset[1], 0.0f);
  EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(CalibrationTest, ButtonsStopAtTheLimitAndSnapFirst) {
  installed.zel450 = true;
  gCurrentWavelengths = {500.0f, 0.0f};
  gCalibrationOffset = {100.0f, 0.0f};  // corrected 600, delta 100
  Calibration dialog{drivers, installed};
  click(dialog, "wavedownm_1");
  EXPECT_EQ(child<QLineEdit>(dialog, "TextCal")->text(), "500");
  click(dialog, "waveupm_1");
  EXPECT_EQ(child<QLineEdit>(dialog, "TextCal")->text(), "500.25");
  type(dialog, "400.1");
  click(dialog, "waveupm_1");
  EXPECT_EQ(child<QLineEdit>(dialog, "TextCal")->text(), "400.25");
}

TEST_F(CalibrationTest, Zel250RoundsTheOffsetAndZeroDeltaStoresWithoutAsking) {
  installed.zel250 = true;
  gCurrentWavelengths = {400.4f, 0.0f};
  {
    fxtest::MsgBoxAnswerer answers({MsgResult::Yes});
    Calibration dialog{drivers, installed};
    type(dialog, "399");
    click(dialog, "OK");
    EXPECT_EQ(writtenOffset(0), 1.0f);
    EXPECT_EQ(gCurrentWavelengths[0], 399.0f);
  }
  gCalibrationOffset = {0.0f, 0.0f};
  fxtest::WriteBytes(sys, "");
  {
    fxtest::MsgBoxAnswerer answers;
    Calibration dialog{drivers, installed};
    click(dialog, "OK");
    EXPECT_TRUE(answers.texts().empty());
    EXPECT_EQ(writtenOffset(0), 0.0f);
  }
}

TEST_F(CalibrationTest, RefusalsWriteNothing) {
  installed.zel250 = true;
  gCurrentWavelengths = {0.0f, 450.0f};
  {
    fxtest::MsgBoxAnswerer answers;
    ShowCalibration(nullptr, drivers, installed);  // returns at once: no dialog opens
    EXPECT_EQ(answers.texts(), (Texts{"No calibration allowed with monochromator at O nm"}));
  }
  gCalibrationMonochromator = 1;
  fxtest::MsgBoxAnswerer answers({MsgResult::Yes});
  Calibration dialog{drivers, installed};
  type(dialog, "400");  // delta 50, beyond +-20
  click(dialog, "OK");
  EXPECT_EQ(answers.texts(), (Texts{"Calibration value out of range [-20...20 nm]"}));
  EXPECT_TRUE(nothingWritten());
  EXPECT_EQ(gCalibrationOffset[1], 0.0f);
  EXPECT_EQ(gCurrentWavelengths[1], 450.0f);
}

TEST_F(CalibrationTest, ResetClearsTheOffsetInMemoryOnly) {
  installed.zel450 = true;
  gCurrentWavelengths = {500.0f, 0.0f};
  gCalibrationOffset = {2.5f, 0.0f};
  Calibration dialog{drivers, installed};
  click(dialog, "Reset");
  EXPECT_EQ(gCalibrationOffset[0], 0.0f);
  EXPECT_EQ(gCurrentWavelengths[0], 502.5f);
  EXPECT_EQ(child<QLineEdit>(dialog, "TextCal")->text(), "502.5");
  click(dialog, "Cancel");
  EXPECT_TRUE(nothingWritten());
}

// The excitation monochromator of a ZEL-450 on the simulated board at 500 nm, calibrated 2 nm
// off, its drive's waits on a scripted clock: a move down to 450 nm lets events run for 250 ms
// while its motor settles the new direction.
class CalibrationBesideAMoveTest : public CalibrationTest {
 protected:
  void SetUp() override {
    CalibrationTest::SetUp();
    SetDriverClock(&clock);
    board.setNoiseEnabled(false);
    board.digitalIO().setLineDirections(0, 87);
    drivers.setBoard(board);
    installed.zel450 = true;
    gCalibrationMonochromator = 0;
    atFiveHundred();
  }
  void atFiveHundred() {
    board.setStepperPosition(0, 500 * 16);
    drivers.findings().position().direction = {0, 0};  // last stepped up
    gCurrentWavelengths = {500.0f, 0.0f};
    gCalibrationOffset = {2.0f, 0.0f};
    fxtest::WriteBytes(sys, "");
  }
  // OK or Reset, with the offset and the excitation's wavelength it leaves.
  struct ButtonCase {
    const char* button;
    float offset;
    float at;
  };
  // Each case in a dialog opened at 500 nm and raised one step there (a delta of 1.75 nm), its
  // questions answered Yes.
  void eachRaisedOneStep(
      std::initializer_list<ButtonCase> cases,
      const std::function<void(const ButtonCase&, fxtest::MsgBoxAnswerer&, Calibration&)>& body) {
    for (const ButtonCase& c : cases) {
      SCOPED_TRACE(c.button);
      atFiveHundred();
      fxtest::MsgBoxAnswerer answers({MsgResult::Yes});
      Calibration dialog{drivers, installed};
      click(dialog, "waveupm_1");
      body(c, answers, dialog);
      if (HasFatalFailure()) return;
    }
  }
  void TearDown() override {
    SetDriverClock(nullptr);
    CalibrationTest::TearDown();
  }

  sim::SimBoard board;
  fxtest::ScriptedClock clock;
};

// OK or Reset clicked inside the move's wait (a run's step while the dialog is open) waits until
// the move ends, then stores where the move left the monochromator: the delta chosen (1.75 nm,
// one step up from 500 nm) or no offset, from 450 nm. Stored inside the wait, the move's end
// would record 450 nm over it, 1.75 or 2 nm from where the stepper stands calibrated.
TEST_F(CalibrationBesideAMoveTest, OkAndResetDuringAMoveStoreWhereTheMoveLeftIt) {
  const auto atEach = [&](const ButtonCase& c, fxtest::MsgBoxAnswerer& answers,
                          Calibration& dialog) {
    bool clickedMoving = false;
    clock.callAfter(100, &dialog, [&] {
      clickedMoving = drivers.findings().motion().moving();
      click(dialog, c.button);
    });
    ASSERT_TRUE(MoveMonochromator(board, drivers.findings(), 0, 450));
    ASSERT_TRUE(clickedMoving);
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(board.stepperPosition(0), 450 * 16);
    EXPECT_EQ(gCalibrationOffset[0], c.offset);
    EXPECT_EQ(gCurrentWavelengths[0], c.at);
    if (std::string(c.button) == "OK") {
      EXPECT_EQ(answers.texts(), Texts{kConfirm});
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(writtenOffset(0), c.offset);
    } else {
      EXPECT_TRUE(answers.texts().empty());
      EXPECT_EQ(child<QLineEdit>(dialog, "TextCal")->text(), "452");
    }
  };
  eachRaisedOneStep({{"OK", 1.75f, 450.25f}, {"Reset", 0.0f, 452.0f}}, atEach);
}

// A run that claims the monochromators, started while the dialog is open: OK and Reset are
// refused with the mover's message, storing and writing nothing; once the run has given the
// right back the same button goes.
TEST_F(CalibrationBesideAMoveTest, OkAndResetAreRefusedWhileARunClaimsTheMonochromators) {
  const auto atEach = [&](const ButtonCase& c, fxtest::MsgBoxAnswerer& answers,
                          Calibration& dialog) {
    platform::AcquisitionRight right;
    platform::AcquisitionHold runHold;
    const MotionClaim claim(&drivers.findings().motion(), runHold);
    ASSERT_TRUE(runHold.take(right));

    click(dialog, c.button);
    EXPECT_EQ(answers.texts(), Texts{kMonochromatorsClaimedText});
    EXPECT_EQ(gCalibrationOffset[0], 2.0f);
    EXPECT_EQ(gCurrentWavelengths[0], 500.0f);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(nothingWritten());

    answers.clear();
    runHold.release();
    click(dialog, c.button);
    EXPECT_EQ(gCalibrationOffset[0], c.offset);
    EXPECT_EQ(gCurrentWavelengths[0], c.at);
  };
  eachRaisedOneStep({{"OK", 1.75f, 500.25f}, {"Reset", 0.0f, 502.0f}}, atEach);
}

// The board fails part-way through a move of the excitation monochromator (500 -> 450, at the
// first of the 48 steps back up): nobody knows where its stepper stands until a reference search,
// and the record still says 500 nm. An offset worked out from there is no offset of the
// monochromator: the calibration opened then is refused with the drive's message, and OK in a
// dialog opened before the failure (a run's step while it was open) stores and writes nothing.
TEST_F(CalibrationBesideAMoveTest, AMonochromatorTheBoardStoppedPartWayIsNotCalibrated) {
  const auto loseIt = [&] {
    QObject context;
    clock.callAfter(400, &context, [&] { board.failOn("dio.write", platform::kBoardBadLine, 1); });
    ASSERT_FALSE(MoveMonochromator(board, drivers.findings(), 0, 450));
    ASSERT_FALSE(drivers.findings().position().known(0));
  };
  {
    fxtest::MsgBoxAnswerer answers({MsgResult::Ok});
    loseIt();
    answers.clear();
    // Refused: no dialog opens (one that did is closed at once, and said so).
    bool opened = false;
    QTimer::singleShot(0, [&] {
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        opened = true;
        dialog->close();
      }
    });
    ShowCalibration(nullptr, drivers, installed);
    EXPECT_FALSE(opened);
    EXPECT_EQ(answers.texts(), Texts{PositionUnknownText(0)});
  }
  atFiveHundred();
  SetMonochromatorPosition(drivers.findings(), 0, 500);
  fxtest::MsgBoxAnswerer answers({MsgResult::Ok, MsgResult::Yes});
  Calibration dialog{drivers, installed};
  click(dialog, "waveupm_1");
  loseIt();
  answers.clear();
  click(dialog, "OK");
  EXPECT_EQ(answers.texts(), Texts{PositionUnknownText(0)});
  EXPECT_EQ(gCalibrationOffset[0], 2.0f);
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(nothingWritten());
}

// OK then Reset clicked during one move: once it ends, OK asks first, and Reset waits until the
// question has been answered. Inside it, Reset would put the offset back to none, which Yes
// would then store. Yes closes the dialog and Reset goes no more; after No, Reset goes.
TEST_F(CalibrationBesideAMoveTest, ResetClickedAfterOkDuringAMoveWaitsForOksQuestion) {
  const struct {
    MsgResult answer;
    float offset;
    bool accepted;
    const char* shown;
  } cases[] = {{MsgResult::Yes, 1.75f, true, "500.25"}, {MsgResult::No, 0.0f, false, "502"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accepted ? "Yes" : "No");
    atFiveHundred();
    fxtest::MsgBoxAnswerer answers({c.answer});
    Calibration dialog{drivers, installed};
    click(dialog, "waveupm_1");
    std::optional<MonochromatorMotion::Move> move = drivers.findings().beginMove();
    ASSERT_TRUE(move);
    click(dialog, "OK");
    click(dialog, "Reset");
    QCoreApplication::processEvents();
    ASSERT_TRUE(answers.texts().empty()) << "asked inside the move";
    // The question's own loop delivers what was posted before it.
    std::string shownInside;
    platform::MsgHandler answer;
    answer = platform::SetMsgHandler([&](const platform::MsgRequest& request) {
      QCoreApplication::sendPostedEvents();
      shownInside = child<QLineEdit>(dialog, "TextCal")->text().toStdString();
      return answer(request);
    });
    move.reset();
    QCoreApplication::processEvents();
    platform::SetMsgHandler(answer);
    QCoreApplication::processEvents();

    EXPECT_EQ(shownInside, "500.25") << "Reset went inside OK's question";
    EXPECT_EQ(answers.texts(), Texts{kConfirm});
    EXPECT_EQ(gCalibrationOffset[0], c.offset);
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(child<QLineEdit>(dialog, "TextCal")->text().toStdString(), c.shown);
    if (c.accepted) {
      EXPECT_EQ(writtenOffset(0), c.offset);
    }
  }
}

}  // namespace
