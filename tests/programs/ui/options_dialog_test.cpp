// The options dialog offscreen: Cancel and a refused OK change nothing, OK writes fxucn.ini,
// the L key shows the limits panel, and a new delay-line volume reaches the quench-flow editor.

#include <gmock/gmock.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "installed_controller.h"
#include "platform/beep.h"
#include "programs/programs_state.h"
#include "programs/ui/options_dialog.h"
#include "programs/ui/program_editor.h"
#include "tests/programs/programs_fixture.h"
#include "ucn/catalogues.h"
#include "ucn/shot_controller.h"
#include "ucn/ucn_settings.h"
#include "ucn/ucn_state.h"

namespace {

using programs::Limits;

// Drives the options dialog without a user: each test sets globals, builds a Limits, changes its
// widgets, clicks a button, then checks the globals, the ini text or an open editor. The fixture
// starts from model 1 with a hard stop lead of 2.5 already written to the ini, so a later
// difference in that text comes from the dialog. Editors are closed and the beep handler is put
// back before the base fixture tears down.
class LimitsTest : public fxtest::ProgramsTest {
 protected:
  void SetUp() override {
    ProgramsTest::SetUp();
    useModel(1);
    ucn::gHardStopLead = 2.5f;
    ucn::SaveUcnSettings();
    previous = platform::SetBeepHandler([] {});
  }
  void TearDown() override {
    // Cleared before the close, so a program changed by a test leaves nothing to ask about saving.
    ucn::gMixingProgram.modified = 0;
    programs::CloseProgramEditors(true, true);
    QApplication::processEvents();
    platform::SetBeepHandler(previous);
    ProgramsTest::TearDown();
  }
  std::function<void()> previous;
};

TEST_F(LimitsTest, CancelAndRefusedOkChangeNothing) {
  const std::string before = ini();
  {
    Limits d;
    d.CuveList->setCurrentRow(3);
    d.OptHStopNone->setChecked(true);
    d.Cancel->click();
  }
  EXPECT_EQ(ucn::gSelectedCuvette, 0);
  EXPECT_EQ(ini(), before);
  {
    Limits d;
    d.CuveList->setCurrentRow(3);
    // 6 lies outside the accepted range 0 to 5. The new cuvette row is valid, yet it must not be
    // stored either: a refused OK stores nothing at all.
    d.LabelHStopLead->setText("6");
    d.OK->click();
    EXPECT_TRUE(boxes.sawText("Hard Stop Lead must \rbe within [0, 5]"));
    EXPECT_EQ(d.LabelHStopLead->text(), "2.5");
    EXPECT_EQ(d.result(), 0);
  }
  EXPECT_EQ(ucn::gSelectedCuvette, 0);
  EXPECT_EQ(ini(), before);
}

TEST_F(LimitsTest, OkStoresAndWrites) {
  Limits d;
  EXPECT_TRUE(d.FrameSpeed->isHidden());
  QKeyEvent l(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, "l");
  QApplication::sendEvent(d.LabelHStopLead, &l);
  EXPECT_FALSE(d.FrameSpeed->isHidden());
  EXPECT_EQ(d.LabelHStopLead->text(), "2.5");  // the lead box drops the l itself
  d.CuveList->setCurrentRow(2);
  // The lead keeps one decimal, and this halfway value must end as 2.2, not 2.3.
  d.LabelHStopLead->setText("2.25");
  d.OptHStopManual->setChecked(true);
  d.OK->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(ucn::gSelectedCuvette, 2);
  EXPECT_FLOAT_EQ(ucn::gHardStopLead, 2.2f);
  EXPECT_EQ(ucn::gManualHardStop, -1);
  EXPECT_EQ(ucn::gHardStop, 0);
  // Overwritten in memory so that the 2 checked below can only come from the file OK wrote.
  ucn::gSelectedCuvette = 0;
  ucn::ReadUcnSettings();
  EXPECT_EQ(ucn::gSelectedCuvette, 2);
}

// Default then OK stores the default periods themselves, not the periods of the rounded flows
// the boxes show; a box edited after Default is stored from its text.
TEST_F(LimitsTest, DefaultThenOkRestoresTheDefaultLimits) {
  for (int m : {1, 6}) {
    SCOPED_TRACE(m);
    useModel(m);
    ucn::InitMotorDividers(static_cast<std::int16_t>(m));
    ASSERT_GT(ucn::gSpeedMaxDefault, 0);
    // Starting periods that differ from the expected minimum of 6553, so the test fails if Default
    // or OK leaves them in place. Syringes count from 1.
    for (int k = 1; k <= 5; ++k) {
      ucn::gSpeedMin[k] = 3000;
      ucn::gSpeedMax[k] = 100;
    }
    Limits d;
    d.show();
    QKeyEvent l(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, "l");
    QApplication::sendEvent(&d, &l);
    ASSERT_TRUE(d.FrameSpeed->isVisible());
    d.Default->click();
    d.OK->click();
    ASSERT_EQ(d.result(), QDialog::Accepted)
        << (boxes.shown().empty() ? "" : boxes.shown()[0].text);
    for (int k = 1; k <= ucn::gSyringeCount; ++k) {
      EXPECT_EQ(ucn::gSpeedMin[k], m == 6 && k == 5 ? 65530 : 6553) << k;
      EXPECT_EQ(ucn::gSpeedMax[k], ucn::gSpeedMaxDefault) << k;
    }
  }
  // Edited after Default: the typed flow counts.
  useModel(1);
  ucn::InitMotorDividers(1);
  Limits d;
  d.show();
  QKeyEvent l(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, "l");
  QApplication::sendEvent(&d, &l);
  d.Default->click();
  const double v = ucn::SyringeStepVolume(2);
  // Flow and period are inverse: flow = volume * 1000 / period, so this text stands for a period
  // of 5000. Six decimals keep the text's rounding from shifting the period read back.
  d.LSpeed[2]->setText(QString::number(v * 1000 / 5000, 'f', 6));
  d.OK->click();
  ASSERT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(ucn::gSpeedMin[1], 6553);
  EXPECT_EQ(ucn::gSpeedMin[2], 5000);
}

TEST_F(LimitsTest, NewDelayVolumeReachesTheQuenchFlowEditor) {
  useModel(13);
  ucn::gMixerVolumes.own[1][13] = 100;
  ucn::gPulseDelayVolume = 100;
  programs::ShowProgramEditor(0, fxtest::InstalledController());
  programs::ProgramEditor* e = programs::ProgramEditor::instance();
  ASSERT_NE(e, nullptr);
  ucn::gMixingProgram.phaseCells[2][1] = "50";
  // Setting the ageing time recomputes the locked phase's duration from the volume put in the cell
  // above: 10 ms * 50 / 100 = 5.
  e->pDeadTimeDL1Box->setText("10");
  EXPECT_EQ(ucn::gMixingProgram.phaseCells[1][1], "5");
  Limits d;
  d.TextDL->setText("50");
  d.OK->click();
  ASSERT_EQ(d.result(), QDialog::Accepted) << (boxes.shown().empty() ? "" : boxes.shown()[0].text);
  EXPECT_EQ(e->pDeadTimeCuve->text(), "50");
  // With the delay volume halved, the same ageing time and phase volume give 10 * 50 / 50 = 10.
  EXPECT_EQ(ucn::gMixingProgram.phaseCells[1][1], "10");
}

}  // namespace
