// The stopped-flow configuration dialog and its custom-syringe editor, offscreen.

#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include "platform/beep.h"
#include "programs/device_config.h"
#include "programs/programs_state.h"
#include "programs/ui/device_config_dialog.h"
#include "programs/ui/program_editor.h"
#include "tests/programs/programs_fixture.h"

namespace {

using programs::ConfDev;
using programs::Custom;

class ConfDevTest : public fxtest::ProgramsTest {
 protected:
  void SetUp() override {
    ProgramsTest::SetUp();
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    useModel(1);
    ucn::gSequenceMode = 1;
    ucn::SaveUcnSettings();
  }
  void TearDown() override {
    platform::SetBeepHandler(previousBeep);
    ProgramsTest::TearDown();
  }
  int beeps = 0;
  std::function<void()> previousBeep;
};

TEST_F(ConfDevTest, ModelChoicesShowPositionsAndOptions) {
  ConfDev d;
  EXPECT_EQ(d.List1->count(), 15);
  EXPECT_EQ(d.List1->currentRow(), 1);
  EXPECT_FALSE(d.bsyr[3]->isHidden());
  EXPECT_TRUE(d.bsyr[4]->isHidden());
  d.List1->setCurrentRow(8);
  EXPECT_TRUE(d.freezecheck->isChecked());
  EXPECT_FALSE(d.freezecheck->isEnabled());
  EXPECT_TRUE(d.Optadvanced->isEnabled() == false || d.Optclassic->isChecked());
  d.List1->setCurrentRow(13);
  EXPECT_FALSE(d.cUseTitrator->isEnabled());
  EXPECT_FALSE(d.Optadvanced->isEnabled());
  EXPECT_TRUE(d.Optclassic->isChecked());
  EXPECT_FALSE(d.freezecheck->isChecked());
  d.List1->setCurrentRow(3);
  EXPECT_TRUE(d.Optadvanced->isChecked());
  EXPECT_FALSE(d.bsyr[4]->isHidden());
  d.cUseTitrator->click();
  EXPECT_TRUE(d.Optclassic->isChecked());
  // Positions show the model's default types; a list click changes the working copy only.
  EXPECT_EQ(programs::gPendingSyringeAtPosition[4], ucn::gDefaultSyringeAtPosition[3][4]);
  d.bsyr[2]->click();
  d.Listsyr->setCurrentRow(0);
  EXPECT_EQ(programs::gPendingSyringeAtPosition[2], d.Listsyr->item(0)->data(Qt::UserRole).toInt());
  EXPECT_EQ(d.lselsyr->text(), "Click to select syringe 2");
}

TEST_F(ConfDevTest, CancelChangesNothing) {
  const std::string before = ini();
  const auto positions = ucn::gSyringeAtPosition;
  {
    ConfDev d;
    d.List1->setCurrentRow(10);
    d.freezecheck->click();
    d.Cancel->click();
  }
  EXPECT_EQ(ucn::gMixerModel, 1);
  EXPECT_EQ(ucn::gFreezeQuench, 0);
  EXPECT_EQ(ucn::gSyringeAtPosition, positions);
  EXPECT_EQ(ini(), before);
}

TEST_F(ConfDevTest, OkCommitsWritesAndClosesOldWindows) {
  programs::ShowProgramEditor(0);
  ASSERT_EQ(programs::gPrgstdOpen, -1);
  {
    ConfDev d;
    d.List1->setCurrentRow(3);
    d.OK->click();
  }
  QApplication::processEvents();
  EXPECT_EQ(ucn::gMixerModel, 3);
  EXPECT_EQ(ucn::gSyringeCount, 4);
  EXPECT_EQ(ucn::gSequenceMode, 2);
  EXPECT_EQ(programs::gPrgstdOpen, 0);
  // Read back from the file as at start-up.
  ucn::gMixerModel = 0;
  ucn::gSequenceMode = 1;
  startUp();
  EXPECT_EQ(ucn::gMixerModel, 3);
  EXPECT_EQ(ucn::gSequenceMode, 2);
}

TEST_F(ConfDevTest, CustomEditor) {
  ConfDev d;
  Custom c(&d);
  EXPECT_EQ(c.pNumber->text(), "0/0");
  EXPECT_FALSE(c.bSuppr->isEnabled());
  EXPECT_FALSE(c.bModify->isEnabled());
  // Empty fields: one message per field, nothing stored.
  c.bAdd->click();
  EXPECT_THAT(boxes.texts(),
              ::testing::ElementsAre("Max. Vol. value must be > 0", "Diameter value must be > 0",
                                     "Screw pitch value must be > 0"));
  EXPECT_EQ(ucn::gCustomSyringeCount, 0);
  // Letters and "," beep and are dropped.
  QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, ",");
  QApplication::sendEvent(c.tMaxVol, &comma);
  EXPECT_EQ(beeps, 4);
  c.tMaxVol->setText("1.5");
  c.tDiameter->setText("10");
  c.tScrewPitch->setText("0.5");
  EXPECT_EQ(c.windowTitle(), "Custom Syringe - 1.5 ml / 10.00 mm / 0.50 mm");
  c.bAdd->click();
  c.tMaxVol->setText("2");
  c.bAdd->click();
  EXPECT_EQ(ucn::gCustomSyringeCount, 2);
  EXPECT_EQ(c.pNumber->text(), "2/2");
  EXPECT_THAT(d.Listsyr->item(d.Listsyr->count() - 1)->text().toStdString(),
              ::testing::EndsWith("(Custom 2/2)"));
  // A position using the first custom type falls back to type 0 when it is suppressed.
  programs::gPendingSyringeAtPosition[1] = 17;
  c.VScroll1->setValue(0);
  c.bSuppr->click();
  EXPECT_EQ(programs::gPendingSyringeAtPosition[1], 0);
  EXPECT_EQ(ucn::gCustomSyringeCount, 1);
  EXPECT_EQ(c.pNumber->text(), "1/1");
  c.bSuppr->click();
  EXPECT_EQ(c.pNumber->text(), "0/0");
  EXPECT_FALSE(c.bSuppr->isEnabled());
}

}  // namespace
