// The gain and offset advanced set-up: its boxes as loaded, the refusals of OK, confirmed values
// kept in the system settings for the next start, Cancel and Default.

#include "daq/ui/special_setup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "app/settings_catalogue.h"
#include "app/ui/window_handlers.h"
#include "core/installed_devices.h"
#include "daq/daq_state.h"
#include "msgbox_answerer.h"
#include "platform/beep.h"
#include "platform/process_reset.h"
#include "tests/app/catalogue_fixture.h"

namespace daq {
namespace {

using fxtest::MsgBoxAnswerer;

class SpecialTest : public fxtest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    app::InstallAcquisitionServices();  // as the program wires them at start-up
    core::gZel250Installed = core::kTrue;
    app::ReadDeviceSettings();
  }
  void TearDown() override {
    platform::RemoveInstalledParts();
    CatalogueTest::TearDown();
  }
  // What the dialog is opened over: the ZEL-250 and its adaptor.
  static core::Installation zel250() {
    core::Installation i;
    i.zel250 = true;
    return i;
  }
  const core::Installation installed = zel250();
};

TEST_F(SpecialTest, LoadShowsTheCalibrationAndDefaultResetsTheBoxes) {
  gCdCalibration.V1Offset[2] = 0.0125f;
  gCdCalibration.Etalonnage = 1.25;
  Special d(installed);
  EXPECT_EQ(d.windowTitle(), " Gain / Offset  Advanced setup");
  EXPECT_EQ(d.tToler->text(), "9");
  EXPECT_EQ(d.tMaxOK->text(), "8");
  EXPECT_EQ(d.tMinOK->text(), "5");
  EXPECT_EQ(d.tKDac0->text(), "0.002");
  EXPECT_EQ(d.tV1Offset[2]->text(), "12.5");
  EXPECT_EQ(d.TextEtalonnageCD->text(), "1.25");
  EXPECT_EQ(d.tHTCal->text(), "1");

  d.tToler->setText("7");
  d.tV1Offset[2]->setText("3");
  d.bDefault->click();
  EXPECT_EQ(d.tToler->text(), "9");
  EXPECT_EQ(d.tV1Offset[2]->text(), "0");
  EXPECT_EQ(d.TextEtalonnageCD->text(), "1");
  EXPECT_DOUBLE_EQ(gCdCalibration.Etalonnage, 1.25);  // nothing stored before OK
}

// The boxes show six significant digits. A calibration of 0.002123457 V/nm (as typed and kept in
// the settings) shows 0.00212346: OK with its box unchanged keeps it (read back it became
// 0.00212346), and so for the other boxes; a value typed is taken as typed.
TEST_F(SpecialTest, OkKeepsTheValuesOfBoxesNobodyChanged) {
  gCdCalibration.kDac0 = 0.002123457f;
  gCdCalibration.HVCalibration = 1.0000004f;
  gCdCalibration.V1Offset[3] = 0.0123456789f;
  const CdCalibration before = gCdCalibration;
  {
    Special d(installed);
    ASSERT_EQ(d.tKDac0->text(), "0.00212346");
    d.bOK->click();
  }
  EXPECT_EQ(gCdCalibration.kDac0, before.kDac0);
  EXPECT_EQ(gCdCalibration.HVCalibration, before.HVCalibration);
  EXPECT_EQ(gCdCalibration.V1Offset[3], before.V1Offset[3]);
  Special d(installed);
  d.tKDac0->selectAll();
  QKeyEvent six(QEvent::KeyPress, Qt::Key_6, Qt::NoModifier, QStringLiteral("6"));
  QCoreApplication::sendEvent(d.tKDac0, &six);
  d.bOK->click();
  EXPECT_EQ(gCdCalibration.kDac0, 6.0f);
}

TEST_F(SpecialTest, OkRefusesBadValuesAndStoresNothing) {
  struct Case {
    QLineEdit* Special::*box;
    const char* text;
    std::string message;
  };
  const Case cases[] = {
      {&Special::tToler, "10.5", "Tolerance must be within [0, 10]"},
      {&Special::tMaxOK, "5",
       "V2 bounds must be set such as :\r\n Min. OK < Max. OK <= Tolerance "},
      {&Special::TextEtalonnageCD, "0", "CD calibration must be a positive number"},
  };
  for (const Case& c : cases) {
    Special fresh(installed);
    fresh.show();
    (fresh.*c.box)->setText(QString::fromLatin1(c.text));
    fresh.tV1Offset[1]->setText("4");
    MsgBoxAnswerer answers;
    fresh.bOK->click();
    ASSERT_EQ(answers.shown().size(), 1u) << c.text;
    EXPECT_EQ(answers.shown()[0].text, c.message);
    EXPECT_EQ(answers.shown()[0].title, " Gain / Offset  Advanced setup");
    EXPECT_EQ(answers.shown()[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_TRUE(fresh.isVisible());
    EXPECT_FLOAT_EQ(gCdCalibration.Tolerance, 9);
    EXPECT_FLOAT_EQ(gCdCalibration.V1Offset[1], 0);
  }
}

// Confirmed values hold for the rest of the run and are read again at the next start.
TEST_F(SpecialTest, ConfirmedValuesAreKeptForTheNextStart) {
  Special d(installed);
  d.show();
  d.tToler->setText("9.5");
  d.tMaxOK->setText("9");
  d.tMinOK->setText("4");
  d.tKDac0->setText("0.004");
  d.tV1Offset[5]->setText("-2.5");
  d.tHTCal->setText("1.1");
  d.TextEtalonnageCD->setText("0.95");
  d.bOK->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_FLOAT_EQ(gCdCalibration.Tolerance, 9.5f);
  EXPECT_FLOAT_EQ(gCdCalibration.V1Offset[5], -0.0025f);

  restart();  // a new start on the same settings files
  core::gZel250Installed = core::kTrue;
  app::ReadDeviceSettings();
  const CdCalibration& cd = gCdCalibration;
  EXPECT_FLOAT_EQ(cd.Tolerance, 9.5f);
  EXPECT_FLOAT_EQ(cd.VOKmax, 9);
  EXPECT_FLOAT_EQ(cd.VOKmin, 4);
  EXPECT_FLOAT_EQ(cd.kDac0, 0.004f);
  EXPECT_FLOAT_EQ(cd.V1Offset[5], -0.0025f);
  EXPECT_FLOAT_EQ(cd.V1Offset[1], 0);
  EXPECT_FLOAT_EQ(cd.HVCalibration, 1.1f);
  EXPECT_DOUBLE_EQ(cd.Etalonnage, 0.95);
}

TEST_F(SpecialTest, CancelStoresNothingAndTheCalibrationBoxTakesOnlyNumbers) {
  int beeps = 0;
  auto previous = platform::SetBeepHandler([&beeps] { ++beeps; });
  Special d(installed);
  d.show();
  for (const QString& key : {QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("."),
                             QStringLiteral("5"), QStringLiteral("e")}) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
    QCoreApplication::sendEvent(d.TextEtalonnageCD, &press);
  }
  EXPECT_EQ(beeps, 2);
  d.TextEtalonnageCD->setText("2");
  d.bCancel->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_DOUBLE_EQ(gCdCalibration.Etalonnage, 1);
  platform::SetBeepHandler(previous);
}

}  // namespace
}  // namespace daq
