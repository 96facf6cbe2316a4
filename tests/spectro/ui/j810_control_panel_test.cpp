// The J-810 control panel driving the real driver against the simulated instrument: load from
// the settings and the lamp read, the step buttons, and the order and checks of Apply.

#include "spectro/ui/j810_control_panel.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/app_state.h"
#include "msgbox_answerer.h"
#include "scripted_clock.h"
#include "spectro/spectrometer_panel.h"
#include "sim/j810_sim.h"
#include "spectro/j810_driver.h"
#include "spectro/j810_panel.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_port.h"
#include "spectro/spectrometer_services.h"
#include "board_services.h"

namespace {

using namespace spectro;
using Commands = std::vector<std::string>;
using Texts = std::vector<std::string>;

class CtrlJ810Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    setenv("FLUXORA_COM3", sim.device().c_str(), 1);
    gScanSettings.ComNumber = 3;
    sim.setMoveMs(20);
    port.setClock(&clock);
    sim.setClock(&clock);
    clock.settleOn(port.MSComm, sim);
    previous = SetCurrentSpectrometerPort(&port);
    OpenJ810Link(drivers.findings());
    ASSERT_EQ(drivers.findings().j810Connected(), core::kTrue);
    sim.clearCommands();
  }
  void TearDown() override {
    port.MSComm.close();
    clock.setSettled({});
    SetCurrentSpectrometerPort(previous);
    unsetenv("FLUXORA_COM3");
  }
  template <class T>
  static T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  static void click(QWidget& w, const char* name) { child<QPushButton>(w, name)->click(); }
  static QLineEdit* box(QWidget& w, const char* name) { return child<QLineEdit>(w, name); }

  fxtest::ScriptedClock clock;
  sim::J810Sim sim;
  SpectrometerPort port;
  fxtest::BoardServices drivers;  // the panel's J-810 driver
  SpectrometerPort* previous = nullptr;
  fxtest::MsgBoxAnswerer answers;
};

TEST_F(CtrlJ810Test, LoadShowsSettingsAndTheLampAsRead) {
  struct Case {
    std::int16_t shutter;
    std::int16_t gain;
    const char* checkedShutter;
    const char* selectedGain;  // null: none
  } const cases[] = {
      {0, 10, "optshutter_1", "Standard (100mdeg)"},
      {1, 200, "optshutter_0", "High (5mdeg)"},
      {1, 30, "optshutter_0", nullptr},
  };
  for (const Case& c : cases) {
    gScanSettings.J810Shutter = c.shutter;
    gScanSettings.CDGain = c.gain;
    gScanSettings.J810Bandwidth = 2.5f;
    gCurrentWavelengths[0] = 222.5f;
    CtrlJ810 panel{drivers};
    EXPECT_TRUE(child<QRadioButton>(panel, c.checkedShutter)->isChecked()) << c.gain;
    QListWidgetItem* item = child<QListWidget>(panel, "Listgain")->currentItem();
    if (c.selectedGain) {
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->text().toStdString(), c.selectedGain);
    } else {
      EXPECT_EQ(item, nullptr);
    }
    EXPECT_EQ(box(panel, "Textband")->text(), "2.5");
    EXPECT_EQ(box(panel, "TextWave")->text(), "222.5");
    EXPECT_TRUE(
        child<QRadioButton>(panel, "optlamp_1")->isChecked());  // the simulator's lamp is on
  }
}

TEST_F(CtrlJ810Test, StepButtonsStayWithinTheirRanges) {
  struct Case {
    const char* box;
    const char* button;
    const char* before;
    const char* after;
  } const cases[] = {
      {"Textband", "bandupp", "15", "20"},     {"Textband", "banddownp", "8", "1"},
      {"Textband", "banddownm", "25", "20"},   {"Textband", "bandupm", "0.5", "1"},
      {"TextWave", "waveupp", "1095", "1100"}, {"TextWave", "wavedownm", "165.5", "165"},
      {"TextWave", "waveupm", "100", "165"},
  };
  CtrlJ810 panel{drivers};
  sim.clearCommands();
  for (const Case& c : cases) {
    box(panel, c.box)->setText(c.before);
    click(panel, c.button);
    EXPECT_EQ(box(panel, c.box)->text(), c.after) << c.button << " on " << c.before;
  }
  EXPECT_TRUE(sim.commands().empty());
}

TEST_F(CtrlJ810Test, ApplySendsBandwidthWavelengthShutterSensitivityLampInOrder) {
  gScanSettings.CDGain = 10;
  CtrlJ810 panel{drivers};
  sim.clearCommands();
  box(panel, "Textband")->setText("2");
  box(panel, "TextWave")->setText("300.5");
  child<QRadioButton>(panel, "optshutter_1")->setChecked(true);
  child<QRadioButton>(panel, "optlamp_0")->setChecked(true);
  child<QListWidget>(panel, "Listgain")->setCurrentRow(2);
  click(panel, "apply");
  EXPECT_EQ(sim.commands(), (Commands{"PB2", "PW300.5", "JW300.5", "PF0", "PS1", "SJ0"}));
  EXPECT_EQ(gScanSettings.J810Bandwidth, 2.0f);
  EXPECT_EQ(gCurrentWavelengths[0], 300.5f);
  EXPECT_EQ(gScanSettings.J810Shutter, 0);
  EXPECT_EQ(gScanSettings.CDGain, 1);
  EXPECT_EQ(sim.wavelength(), 300.5f);
  EXPECT_TRUE(answers.texts().empty());
}

TEST_F(CtrlJ810Test, OutOfRangeEntriesShowBothMessagesAndSendNothing) {
  gCurrentWavelengths[0] = 250.0f;
  CtrlJ810 panel{drivers};
  sim.clearCommands();
  box(panel, "Textband")->setText("25");
  box(panel, "TextWave")->setText("150");
  click(panel, "apply");
  EXPECT_EQ(answers.texts().size(), 2u);
  EXPECT_TRUE(sim.commands().empty());
  EXPECT_EQ(gCurrentWavelengths[0], 250.0f);
}

// A number pasted into a box (its keys take digits only) that single precision cannot hold is
// refused, naming the box, and nothing is sent: 1e39 nm was sent as a move to 0 nm refused as out
// of range, with no word of the number typed.
TEST_F(CtrlJ810Test, APastedNumberSinglePrecisionCannotHoldSendsNothing) {
  gCurrentWavelengths[0] = 250.0f;
  gScanSettings.J810Bandwidth = 2.0f;
  for (const char* name : {"Textband", "TextWave"}) {
    SCOPED_TRACE(name);
    CtrlJ810 panel{drivers};
    sim.clearCommands();
    answers.clear();
    box(panel, "Textband")->setText("2");
    box(panel, "TextWave")->setText("300");
    box(panel, name)->setText("1e39");
    click(panel, "apply");
    EXPECT_EQ(answers.texts(),
              std::vector<std::string>{"The value 1e39 of " +
                                       std::string(name[4] == 'b' ? "Bandwidth" : "Wavelength") +
                                       " lies beyond the range of single-precision numbers."});
    EXPECT_TRUE(sim.commands().empty());
    EXPECT_EQ(gCurrentWavelengths[0], 250.0f);
    EXPECT_EQ(gScanSettings.J810Bandwidth, 2.0f);
  }
}

// A move the instrument does not acknowledge may have turned the grating: with no answer to where
// it stands either, the panel claims no wavelength and says so; the next read that succeeds
// shows it again.
TEST_F(CtrlJ810Test, UnansweredMoveClaimsNoWavelength) {
  gCurrentWavelengths[0] = 250.0f;
  {
    CtrlJ810 panel{drivers};
    box(panel, "Textband")->setText("2");
    box(panel, "TextWave")->setText("300");
    sim.setGarbage(true);
    click(panel, "apply");
    EXPECT_EQ(box(panel, "TextWave")->text(), "");
    EXPECT_TRUE(answers.sawText(spectro::kJ810WavelengthUnknownText));
    EXPECT_FALSE(answers.sawText("The J-810 did not answer: the wavelength is unchanged."));
  }
  sim.setGarbage(false);
  spectro::UpdateWaveLengths(drivers);
  EXPECT_TRUE(drivers.findings().j810WavelengthKnown());
  CtrlJ810 again{drivers};
  EXPECT_EQ(box(again, "TextWave")->text(), QString::number(gCurrentWavelengths[0]));
  EXPECT_NE(box(again, "TextWave")->text(), "");
}

// The panel opened while another command holds the port (a reading, a run's measurement) cannot
// read the lamp: it shows what the drivers last knew of it, and when they know nothing it checks
// neither option, says so, and its Apply then leaves the lamp alone.
TEST_F(CtrlJ810Test, APanelOpenedWhileThePortIsHeldShowsTheLampAsLastKnownOrSaysItIsUnknown) {
  struct Case {
    const char* name;
    bool readBefore;      // a panel opened before, while the port was free, read the lamp (on)
    const char* checked;  // null: neither option
  } const cases[] = {
      {"the lamp read before", true, "optlamp_1"},
      {"nothing known of it", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fxtest::BoardServices own;
    own.findings().j810Connected() = core::kTrue;
    if (c.readBefore) CtrlJ810 first{own};
    answers.clear();
    sim.setSilent(true);
    std::unique_ptr<CtrlJ810> panel;
    Texts said;
    clock.callAfter(500, &port, [&] {
      panel = std::make_unique<CtrlJ810>(own);
      said = answers.texts();
    });
    EXPECT_EQ(ReadJ810Bandwidth(own.findings()), std::nullopt);  // the reading that holds the port
    sim.setSilent(false);
    clock.runFor(2000);
    ASSERT_NE(panel, nullptr) << "the panel was not opened inside the reading";
    for (const char* option : {"optlamp_0", "optlamp_1"}) {
      EXPECT_EQ(child<QRadioButton>(*panel, option)->isChecked(),
                c.checked && std::string(c.checked) == option)
          << option;
    }
    EXPECT_EQ(said, c.checked ? Texts{} : Texts{kJ810LampUnknownText});
    // Applied once the port is free: every setting goes, and the lamp only when known.
    sim.clearCommands();
    box(*panel, "Textband")->setText("2");
    box(*panel, "TextWave")->setText("300");
    click(*panel, "apply");
    const Commands sent = sim.commands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "PB2"), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "SJ1"), c.checked ? 1 : 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "SJ0"), 0);
  }
}

}  // namespace

namespace {

// The lamp switched off from the panel, then the link connected again: the connect's self-check
// lights the lamp (SJ1, acknowledged). A panel opened later while a reading holds the port shows
// the lamp on, as the instrument last acknowledged, and not the Off the panel sent before.
TEST_F(CtrlJ810Test, TheLampLitByAReconnectIsShownAsOn) {
  {
    CtrlJ810 panel{drivers};
    child<QRadioButton>(panel, "optlamp_0")->click();
    click(panel, "apply");
  }
  ASSERT_EQ(drivers.findings().j810Lamp(), std::optional<std::int16_t>(0));
  sim.clearCommands();
  OpenJ810Link(drivers.findings());
  ASSERT_EQ(drivers.findings().j810Connected(), core::kTrue);
  const Commands sent = sim.commands();
  ASSERT_EQ(std::count(sent.begin(), sent.end(), "SJ1"), 1) << "no lamp check at connect";
  answers.clear();
  std::unique_ptr<CtrlJ810> panel;
  sim.setSilent(true);
  clock.callAfter(500, &port, [&] { panel = std::make_unique<CtrlJ810>(drivers); });
  EXPECT_EQ(ReadJ810Bandwidth(drivers.findings()), std::nullopt);
  sim.setSilent(false);
  clock.runFor(2000);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(child<QRadioButton>(*panel, "optlamp_1")->isChecked()) << "the lamp shown off";
  EXPECT_FALSE(child<QRadioButton>(*panel, "optlamp_0")->isChecked());
}

}  // namespace
