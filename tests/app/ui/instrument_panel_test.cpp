// The main window's spectrometer frame against recorded instruments: what each model shows,
// which typed values are refused with which message, and what reaches the instruments.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "app/main_commands.h"
#include "app/ui/instrument_panel.h"
#include "board_services.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/numeric.h"
#include "core/settings_access.h"
#include "core/ui/control_colors.h"
#include "core/window_kind.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "diodearray/diodearray_state.h"
#include "graph/main_controls.h"
#include "msgbox_answerer.h"
#include "platform/acquisition_right.h"
#include "platform/beep.h"
#include "platform/board_in_use.h"
#include "recording_devices.h"
#include "screen_user.h"
#include "scripted_clock.h"
#include "sim/j810_sim.h"
#include "sim/sim_board.h"
#include "sim/zel250_sim.h"
#include "spectro/driver_wait.h"
#include "spectro/j810_driver.h"
#include "spectro/j810_panel.h"
#include "spectro/monochromator_motion.h"
#include "spectro/serial_link.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_panel.h"
#include "spectro/spectrometer_port.h"
#include "spectro/spectrometer_startup.h"
#include "spectro/ui/calibration.h"
#include "spectro/ui/zel450_config_dialog.h"
#include "spectro/ui/zel450_control_panel.h"
#include "spectro/zel250_driver.h"
#include "spectro/zel250_panel.h"
#include "spectro/zel450_drive.h"
#include "test_paths.h"
#include "tests/daq/board_fixture.h"

namespace {

using fxtest::ScreenUser;
using platform::MsgResult;
using spectro::gCurrentWavelengths;
using Calls = std::vector<std::string>;

constexpr const char* kMainCaption = " Fluxora V1.08";
constexpr const char* kRangeText = "High Voltage must be within [0, 1000 Volt]";
constexpr const char* kSlitText = "Emission slit is closed. No signal available.";

class InstrumentPanelTest : public ::testing::Test {
 protected:
  InstrumentPanelTest() {
    main.setObjectName("startMDI");
    main.setWindowTitle(kMainCaption);
    graph::Controls().setCaption(kMainCaption);
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    panel.setDetectorAdaptor(devices);
  }
  ~InstrumentPanelTest() override {
    if (clockSet) spectro::SetDriverClock(clockBefore);
    platform::SetBeepHandler(previousBeep);
  }

  // The ZEL-450 on the board with both monochromators in use, at 350 and 500 nm, its moves
  // waiting on the test's clock.
  void installZel450Moving(fxtest::ScriptedClock& clock) {
    clockBefore = spectro::SetDriverClock(&clock);
    clockSet = true;
    devices.findings().emissionMonoInUse = -1;
    gCurrentWavelengths = {350, 500};
    install(core::kZel450Device);
    core::gUseBoard = core::kTrue;
    daq::InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
  }

  // The instrument installed and, for the serial ones, its link state; the panel refreshed.
  void install(std::int32_t mask, bool connected = false) {
    core::SetInstalledDevices(mask);
    spectro::gZel250Connected = connected && core::gZel250Installed ? -1 : 0;
    devices.findings().j810Connected() = connected && core::gJ810Installed ? -1 : 0;
    panel.UpdateSpectrometerPanel();
    devices.clear();
  }

  static void key(QWidget* w, int k, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
  }
  // Types the text key by key (through the key filter), then Enter.
  void typeAndEnter(QLineEdit* box, const QString& text) {
    box->clear();
    for (QChar c : text) key(box, c.unicode(), QString(c));
    key(box, Qt::Key_Return);
  }

  std::vector<std::string> boxTitles() const {
    std::vector<std::string> t;
    for (const auto& r : answers.shown()) t.push_back(r.title);
    return t;
  }

  fxtest::RecordingDevices devices;
  fxtest::MsgBoxAnswerer answers;
  int beeps = 0;
  std::function<void()> previousBeep;
  platform::Clock* clockBefore = nullptr;
  bool clockSet = false;
  QWidget main;
  app::InstrumentPanel panel;
};

// --- High voltage of set 1 -----------------------------------------------------------------------

struct HighVoltageCase {
  const char* model;
  std::int32_t mask;
  Calls sent500;  // what "500" sends
  Calls sent0;    // what "0" sends
};

class HighVoltageBox : public InstrumentPanelTest,
                       public ::testing::WithParamInterface<HighVoltageCase> {};

TEST_P(HighVoltageBox, RefusesOutOfRangeWithoutSendingAndOnlyASentValueSwitchesTheHVOn) {
  const HighVoltageCase& c = GetParam();
  spectro::gScanSettings.SlitState[0] = 1;  // emission slit open
  install(c.mask, true);
  ASSERT_TRUE(panel.TextHT->isEnabled());

  typeAndEnter(panel.TextHT, "1500");
  ASSERT_EQ(answers.texts(), Calls{kRangeText});
  EXPECT_EQ(answers.shown()[0].title, kMainCaption);
  EXPECT_EQ(answers.shown()[0].icon, platform::MsgIcon::Exclamation);
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(devices.calls.empty());
  EXPECT_EQ(devices.highVoltage().volts[0], 0);
  EXPECT_EQ(devices.highVoltage().on, 0);
  EXPECT_EQ(panel.CommandHV->text(), "HV off");

  answers.clear();
  typeAndEnter(panel.TextHT, "500");
  EXPECT_TRUE(answers.texts().empty());
  EXPECT_EQ(devices.calls, c.sent500);
  EXPECT_EQ(devices.highVoltage().volts[0], 500);
  EXPECT_EQ(panel.CommandHV->text(), "HV on");
  EXPECT_EQ(core::BackColorOf(panel.CommandHV), core::kFunctionOnColor);

  // 0 is sent but leaves the on/off state as it was, on or off.
  for (std::int16_t on : {std::int16_t{-1}, std::int16_t{0}}) {
    devices.highVoltage().on = on;
    devices.clear();
    typeAndEnter(panel.TextHT, "0");
    EXPECT_EQ(devices.calls, c.sent0);
    EXPECT_EQ(devices.highVoltage().on, on);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, HighVoltageBox,
    ::testing::Values(HighVoltageCase{"ZEL250",
                                      core::kZel250Device,
                                      {"ApplyAdaptorSettings 11 HV 500"},
                                      {"ApplyAdaptorSettings 11 HV 0"}},
                      HighVoltageCase{"J810",
                                      core::kJ810Device,
                                      {"SetJ810HighVoltage 500"},
                                      {"SetJ810HighVoltage 0"}},
                      HighVoltageCase{"ZEL450",
                                      core::kZel450Device,
                                      {"ApplyDetectorSettings 0001000", "SetHighVoltageSet1 500"},
                                      {"ApplyDetectorSettings 0001000", "SetHighVoltageSet1 0"}}),
    [](const auto& info) { return std::string(info.param.model); });

TEST_F(InstrumentPanelTest, Zel250WarnsOfAClosedSlitAndSendsTheVoltageAllTheSame) {
  spectro::gScanSettings.SlitState[0] = 0;
  install(core::kZel250Device, true);
  typeAndEnter(panel.TextHT, "300");
  EXPECT_EQ(answers.texts(), Calls{kSlitText});
  EXPECT_EQ(boxTitles(), Calls{" Warning "});
  EXPECT_EQ(devices.calls, Calls{"ApplyAdaptorSettings 11 HV 300"});
  EXPECT_EQ(panel.CommandHV->text(), "HV on");
  EXPECT_EQ(panel.Label_type_hv->text(), "Volts / ZEL-250");
}

TEST_F(InstrumentPanelTest, BoxesTakeOnlyDigitsAndBeepAtAnyOtherKey) {
  install(core::kZel450Device);
  panel.TextHT->clear();
  for (QChar c : QString("5a0.-1")) key(panel.TextHT, c.unicode(), QString(c));
  EXPECT_EQ(panel.TextHT->text(), "501");
  EXPECT_EQ(beeps, 3);
}

TEST_F(InstrumentPanelTest, SecondHighVoltageRefusedOutOfRangeAndSentToSet2InRange) {
  devices.findings().dekSets.Dek250OnSet2 = -1;
  spectro::gDekControl.Set2AutoHV = -1;
  install(core::kZel450Device);
  ASSERT_FALSE(panel.TextHT2->isHidden());
  EXPECT_FALSE(panel.TextHT2->isEnabled());  // its set regulates itself
  EXPECT_EQ(core::BackColorOf(panel.CommandRegHT2), core::kFunctionOnColor);

  spectro::gDekControl.Set2AutoHV = 0;
  panel.UpdateSpectrometerPanel();
  ASSERT_TRUE(panel.TextHT2->isEnabled());
  typeAndEnter(panel.TextHT2, "1001");
  EXPECT_EQ(answers.texts(), Calls{kRangeText});
  EXPECT_TRUE(devices.calls.empty());
  EXPECT_EQ(devices.highVoltage().on, 0);

  typeAndEnter(panel.TextHT2, "700");
  EXPECT_EQ(devices.calls, Calls{"SetHighVoltageSet2 700"});
  EXPECT_EQ(panel.CommandHV->text(), "HV on");
  EXPECT_EQ(panel.TextHT2->text(), "700");
  EXPECT_EQ(core::BackColorOf(panel.CommandRegHT2), core::kFunctionOffColor);
}

// A number pasted into a box (its keys take digits only) that single precision cannot hold is
// refused, naming the box, and nothing is sent: 1e39 V was sent as 0 V, 1e39 nm moved to 0 nm.
TEST_F(InstrumentPanelTest, APastedNumberSinglePrecisionCannotHoldSendsNothing) {
  devices.findings().emissionMonoInUse = -1;
  devices.findings().dekSets.Dek250OnSet2 = -1;
  spectro::gDekControl.Set2AutoHV = 0;
  install(core::kZel450Device);
  const struct {
    QLineEdit* box;
    std::function<void()> enter;
    const char* name;
  } cases[] = {
      {panel.TextHT, [&] { panel.TextHT_Enter(); }, "High voltage"},
      {panel.TextHT2, [&] { panel.TextHT2_Enter(); }, "High voltage of set 2"},
      {panel.TextWave[0], [&] { panel.TextWave_Enter(0); }, "Excitation wavelength"},
      {panel.TextWave[1], [&] { panel.TextWave_Enter(1); }, "Emission wavelength"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answers.clear();
    devices.clear();
    c.box->setText("1e39");
    c.enter();
    EXPECT_EQ(answers.texts(), Calls{"The value 1e39 of " + std::string(c.name) +
                                     " lies beyond the range of single-precision numbers."});
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].title, kMainCaption);
    EXPECT_TRUE(devices.calls.empty());
    EXPECT_EQ(devices.highVoltage().volts[0], 0);
    EXPECT_EQ(devices.highVoltage().on, 0);
  }
}

// --- Wavelengths -----------------------------------------------------------------------------

struct WavelengthCase {
  const char* name;
  std::int32_t mask;
  int box;
  const char* typed;
  Calls messages;
  Calls sent;
  const char* shownAfter;  // the box's text after Enter
};

class WavelengthBox : public InstrumentPanelTest,
                      public ::testing::WithParamInterface<WavelengthCase> {};

TEST_P(WavelengthBox, ChecksTheRangeOfTheModelAndSendsWhatItAccepts) {
  const WavelengthCase& c = GetParam();
  devices.findings().emissionMonoInUse = -1;
  gCurrentWavelengths = {300, 400};
  install(c.mask, true);
  // A ZEL-450 or ZEL-200 steps its monochromators through the board's lines, which the board's
  // start-up makes outputs.
  core::gUseBoard = core::kTrue;
  daq::InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
  devices.clear();
  QLineEdit* box = panel.TextWave[static_cast<std::size_t>(c.box)];
  ASSERT_TRUE(box->isEnabled());

  typeAndEnter(box, c.typed);
  EXPECT_EQ(answers.texts(), c.messages);
  EXPECT_EQ(devices.calls, c.sent);
  EXPECT_EQ(box->text(), c.shownAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Models, WavelengthBox,
    ::testing::Values(
        WavelengthCase{"Zel250ExcitationTooLow",
                       core::kZel250Device,
                       0,
                       "150",
                       {"Illumination wavelength out of range [0,200...1010]"},
                       {},
                       "300"},
        WavelengthCase{"Zel250EmissionTooHigh",
                       core::kZel250Device,
                       1,
                       "1200",
                       {"Detection wavelength out of range [0,200...1010]"},
                       {},
                       "400"},
        WavelengthCase{"Zel250ZeroAllowed",
                       core::kZel250Device,
                       0,
                       "0",
                       {},
                       {"ConfigureZel250ExcitationSlit", "SetZel250ExcitationWavelength 0"},
                       "0"},
        WavelengthCase{"Zel250Emission",
                       core::kZel250Device,
                       1,
                       "1010",
                       {},
                       {"ConfigureZel250EmissionSlit", "SetZel250EmissionWavelength 1010"},
                       "1010"},
        WavelengthCase{"Zel250FarBeyondAnyNumber",
                       core::kZel250Device,
                       0,
                       "99999",
                       {"Illumination wavelength out of range [0,200...1010]"},
                       {},
                       "300"},
        WavelengthCase{"J810TooShort",
                       core::kJ810Device,
                       0,
                       "120",
                       {"Wavelength out of range [165...1100]"},
                       {},
                       "120"},
        WavelengthCase{"J810", core::kJ810Device, 0, "222", {}, {"SetJ810Wavelength 222"}, "222"},
        WavelengthCase{"Zel450DetectionBeyondMechanics",
                       core::kZel450Device,
                       1,
                       "900",
                       {"Detection wavelength out of mechanical range [0...820]"},
                       {},
                       "900"},
        WavelengthCase{"Zel200Illumination",
                       core::kZel200Device,
                       0,
                       "820",
                       {},
                       {"MoveMonochromator 0 820", "ApplyDetectorSettings 1000000"},
                       "820"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstrumentPanelTest, Zel450MovesToTheNearestQuarterNanometre) {
  fxtest::ScriptedClock clock;
  installZel450Moving(clock);
  sim::InstallSimulatedBoard().setStepperPosition(1, 500 * 16);
  devices.clear();
  panel.TextWave[1]->setText("250.3");
  key(panel.TextWave[1], Qt::Key_Return);
  EXPECT_EQ(devices.calls, (Calls{"MoveMonochromator 1 250.25", "ApplyDetectorSettings 1000000"}));
  EXPECT_EQ(gCurrentWavelengths[1], 250.25f);
  EXPECT_EQ(panel.TextWave[1]->text(), "250.25");
}

TEST_F(InstrumentPanelTest, J810HasNoSecondWavelengthAndSetsTheFirstFromEither) {
  devices.findings().emissionMonoInUse = 0;
  gCurrentWavelengths = {300, 400};
  install(core::kJ810Device, true);
  EXPECT_FALSE(panel.TextWave[1]->isEnabled());
  EXPECT_EQ(panel.TextWave[1]->text(), "");
  EXPECT_EQ(core::BackColorOf(panel.TextWave[1]), core::ButtonFaceColor());
  EXPECT_EQ(panel.TextWave[0]->text(), "300");

  panel.TextWave[1]->setText("555");
  panel.TextWave_Enter(1);
  EXPECT_EQ(gCurrentWavelengths[0], 555);
  EXPECT_EQ(devices.calls, Calls{"SetJ810Wavelength 555"});
}

TEST_F(InstrumentPanelTest, AWavelengthIsShownInTheDigitsOfASingle) {
  devices.findings().emissionMonoInUse = 0;
  gCurrentWavelengths = {350.1f, 400};
  install(core::kJ810Device, true);
  EXPECT_EQ(panel.TextWave[0]->text(), "350.1");
}

TEST_F(InstrumentPanelTest, LeavingAWavelengthBoxDropsUnconfirmedTextExceptWithTheZel200Alone) {
  struct Case {
    std::int32_t mask;
    const char* after;
  };
  for (const Case& c : {Case{core::kZel250Device, "300"}, Case{core::kJ810Device, "300"},
                        Case{core::kZel450Device, "300"}, Case{core::kZel200Device, "612"}}) {
    gCurrentWavelengths = {300, 400};
    install(c.mask, true);
    panel.TextWave[0]->setText("612");
    panel.TextWave_LostFocus(0);
    EXPECT_EQ(panel.TextWave[0]->text(), c.after) << c.mask;
  }
}

// --- Switching and regulation ---------------------------------------------------------------

TEST_F(InstrumentPanelTest, HVOffAndOnAgainBringsBackBothVoltagesOfTheZel450) {
  devices.findings().dekSets.Dek250OnSet2 = -1;
  devices.highVoltage().volts = {600, 700};
  devices.highVoltage().on = -1;
  install(core::kZel450Device);

  panel.CommandHV->click();
  EXPECT_EQ(devices.calls, (Calls{"ApplyDetectorSettings 0101101", "SetHighVoltageSet1 0",
                                  "SetHighVoltageSet2 0"}));
  EXPECT_EQ(panel.CommandHV->text(), "HV off");
  EXPECT_EQ(core::BackColorOf(panel.CommandHV), core::kFunctionOffColor);

  devices.clear();
  panel.CommandHV->click();
  EXPECT_EQ(devices.calls, (Calls{"ApplyDetectorSettings 0101101", "SetHighVoltageSet1 600",
                                  "SetHighVoltageSet2 700"}));
  EXPECT_EQ(panel.CommandHV->text(), "HV on");
  EXPECT_EQ(panel.TextHT->text(), "600");
  EXPECT_EQ(panel.TextHT2->text(), "700");
}

TEST_F(InstrumentPanelTest, HVOffSwitchesTheZel250RegulationOff) {
  spectro::gScanSettings.SlitState[0] = 1;
  devices.highVoltage().adaptorAutoHV = -1;
  devices.highVoltage().volts[0] = 650;
  devices.highVoltage().on = -1;
  install(core::kZel250Device, true);
  EXPECT_FALSE(panel.TextHT->isEnabled());

  panel.CommandHV->click();
  EXPECT_EQ(devices.calls, (Calls{"ApplyAdaptorSettings 11 HV 0", "SetAdaptorAutoHV off"}));
  EXPECT_EQ(devices.highVoltage().saved[0], 650);
  EXPECT_TRUE(panel.TextHT->isEnabled());
  EXPECT_EQ(core::BackColorOf(panel.CommandRegHT), core::kFunctionOffColor);
}

TEST_F(InstrumentPanelTest, Zel250RegulationRefusedWithAClosedSlitAndRestoresTheHVOtherwise) {
  devices.highVoltage().saved[0] = 600;
  install(core::kZel250Device, true);

  spectro::gScanSettings.SlitState[0] = 0;
  panel.CommandRegHT->click();
  EXPECT_EQ(answers.texts(), Calls{kSlitText});
  EXPECT_TRUE(devices.calls.empty());
  EXPECT_EQ(devices.highVoltage().adaptorAutoHV, 0);

  spectro::gScanSettings.SlitState[0] = 2;
  panel.CommandRegHT->click();
  EXPECT_EQ(devices.calls, (Calls{"ApplyAdaptorSettings 11 HV 600", "SetAdaptorAutoHV on"}));
  EXPECT_EQ(panel.CommandHV->text(), "HV on");
  EXPECT_FALSE(panel.TextHT->isEnabled());
  EXPECT_EQ(core::BackColorOf(panel.CommandRegHT), core::kFunctionOnColor);
}

// The configuration's OK puts the emission monochromator in use: the frame's Em box opens at once,
// not when an acquisition window next refreshes the frame.
TEST_F(InstrumentPanelTest, TheEmissionBoxFollowsTheZel450ConfigurationAtOnce) {
  fxtest::TempDir dir;
  core::gSystemSettingsPath = dir.file("fxsys.ini");
  devices.findings().emissionMonoInUse = 0;
  install(core::kZel450Device);
  ASSERT_FALSE(panel.TextWave[1]->isEnabled());

  core::Installation installed;
  installed.zel450 = true;
  spectro::ConfigZEL450 dialog(devices, installed);
  dialog.findChild<QCheckBox*>("Checkmono")->setChecked(true);
  dialog.findChild<QPushButton*>("OK")->click();
  EXPECT_TRUE(devices.emissionMonochromatorInUse());
  EXPECT_TRUE(panel.TextWave[1]->isEnabled());
  EXPECT_EQ(core::BackColorOf(panel.TextWave[1]), core::WindowBackgroundColor());

  dialog.findChild<QCheckBox*>("Checkmono")->setChecked(false);
  dialog.findChild<QPushButton*>("OK")->click();
  EXPECT_FALSE(panel.TextWave[1]->isEnabled());
  core::gSystemSettingsPath.clear();
}

TEST_F(InstrumentPanelTest, Dek450RegulationTakesTheBoxAwayAndGivesItBack) {
  devices.findings().dekSets.Dek450OnSet1 = -1;
  daq::gCdCalibration.HTZEL450 = 5;
  devices.highVoltage().volts[0] = 600;
  install(core::kZel450Device);
  EXPECT_TRUE(panel.TextHT->isEnabled());

  // The regulating set starts at its own 500 V; switched off, it gets the box's value back.
  panel.CommandRegHT->click();
  EXPECT_EQ(devices.calls, (Calls{"ApplyDetectorSettings 0110000", "SetHighVoltageSet1 500"}));
  EXPECT_EQ(devices.highVoltage().on, -1);
  EXPECT_FALSE(panel.TextHT->isEnabled());
  EXPECT_EQ(core::BackColorOf(panel.CommandRegHT), core::kFunctionOnColor);

  devices.clear();
  panel.CommandRegHT->click();
  EXPECT_EQ(devices.calls, (Calls{"ApplyDetectorSettings 0100000", "SetHighVoltageSet1 600"}));
  EXPECT_TRUE(panel.TextHT->isEnabled());
  EXPECT_EQ(core::BackColorOf(panel.CommandRegHT), core::kFunctionOffColor);
}

TEST_F(InstrumentPanelTest, ShutterButtonOpensAClosedShutterAndClosesAnOpenOne) {
  install(core::kZel450Device);
  ASSERT_FALSE(panel.Commandshutter->isHidden());
  EXPECT_EQ(core::BackColorOf(panel.Commandshutter), core::kFunctionOnColor);
  panel.Commandshutter->click();
  panel.Commandshutter->click();
  EXPECT_EQ(devices.calls, (Calls{"CloseZel450Shutter", "OpenZel450Shutter"}));
  EXPECT_EQ(core::BackColorOf(panel.Commandshutter), core::kFunctionOnColor);
}

// --- The voltmeter's protection -------------------------------------------------------------

TEST_F(InstrumentPanelTest, AClickInAProtectedBoxOffersTheSavedVoltageBack) {
  struct Case {
    MsgResult answer;
    double after;
    Calls sent;
  };
  for (const Case& c :
       {Case{MsgResult::No, 450, {}}, Case{MsgResult::Yes, 600, {"SetHighVoltageSet1 600"}}}) {
    devices.highVoltage().volts[0] = 450;
    devices.highVoltage().saved[0] = 600;
    devices.highVoltage().protectionActive[0] = -1;
    install(core::kZel450Device);
    core::SetBackColor(panel.TextHT, 255);  // red while blinking
    answers.clear();
    answers.answer(c.answer);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel.TextHT, &press);
    EXPECT_EQ(
        answers.texts(),
        Calls{"HV has been automaticaly reduced. Do you want to restore the previous value ?"});
    EXPECT_EQ(answers.shown()[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(devices.highVoltage().volts[0], c.after);
    EXPECT_EQ(devices.calls, c.sent);
    EXPECT_EQ(devices.highVoltage().protectionActive[0], 0);
    EXPECT_EQ(core::BackColorOf(panel.TextHT), core::WindowBackgroundColor());

    // No question once the flag is down.
    answers.clear();
    panel.TextHT_MouseDown();
    EXPECT_TRUE(answers.texts().empty());
  }
}

// --- Nothing to control ----------------------------------------------------------------------

TEST_F(InstrumentPanelTest, WithoutASpectrometerTheBoxesAreEmptyGreyAndDisabled) {
  for (std::int32_t mask :
       std::initializer_list<std::int32_t>{0, core::kExternalDevice, core::kZel250Device}) {
    gCurrentWavelengths = {300, 400};
    devices.highVoltage().volts[0] = 500;
    install(mask, false);  // a ZEL-250 that is not connected counts as none
    for (QLineEdit* box : {panel.TextWave[0], panel.TextWave[1], panel.TextHT}) {
      EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
      EXPECT_EQ(box->text(), "");
      EXPECT_EQ(core::BackColorOf(box), core::ButtonFaceColor());
    }
    EXPECT_TRUE(panel.CommandRegHT->isHidden());
    EXPECT_TRUE(panel.TextHT2->isHidden());
    EXPECT_TRUE(panel.Commandshutter->isHidden());
  }
}

// --- Device button ---------------------------------------------------------------------------

TEST_F(InstrumentPanelTest, DeviceButtonOpensThePanelOfAnInstrumentThatConnects) {
  struct Case {
    const char* name;
    std::int32_t mask;
    bool connected;
    bool answers;
    Calls calls;
  };
  const Case cases[] = {
      {"Zel250Silent", core::kZel250Device, false, false, {"InitZel250"}},
      {"Zel250Answers",
       core::kZel250Device,
       false,
       true,
       {"InitZel250", "ApplyAdaptorSettings 11 HV 0", "CtrlZEL250"}},
      {"J810Connected", core::kJ810Device, true, false, {"CtrlJ810"}},
      {"J810Silent", core::kJ810Device, false, false, {"InitJ810"}},
      {"Zel200", core::kZel200Device, false, false, {"CtrlZEL450"}},
      {"OrvexAnswers", core::kOrvexDevice, false, true, {"InitDiodeArray", "ctrlDAD"}},
      {"OrvexSilent", core::kOrvexDevice, false, false, {"InitDiodeArray"}},
      {"External", core::kExternalDevice, false, true, {}},
  };
  for (const Case& c : cases) {
    diodearray::gOrvexConnected = 0;
    install(c.mask, c.connected);
    devices.instrumentsAnswer = c.answers;
    app::DeviceButtonClick();
    EXPECT_EQ(devices.calls, c.calls) << c.name;
  }
}

// Starting a link that is down sets the instrument up (the ZEL-250's start writes the board's
// lines too): while a run holds the board's right, the Device button starts nothing and opens
// nothing, and says why; once the run has ended, it connects the instrument and opens its panel.
TEST_F(InstrumentPanelTest, DeviceButtonStartsNoInstrumentUnderARun) {
  const struct {
    const char* name;
    std::int32_t mask;
    const char* refusal;
    Calls calls;
  } cases[] = {
      {"Zel250",
       core::kZel250Device,
       "An acquisition is running: stop it before connecting the spectrometer.",
       {"InitZel250", "ApplyAdaptorSettings 11 HV 0", "CtrlZEL250"}},
      {"J810", core::kJ810Device,
       "An acquisition is running: stop it before connecting the spectrometer.",
       {"InitJ810", "CtrlJ810"}},
      {"Orvex", core::kOrvexDevice,
       "An acquisition is running: stop it before connecting the diode array.",
       {"InitDiodeArray", "ctrlDAD"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    diodearray::gOrvexConnected = 0;
    install(c.mask);
    devices.instrumentsAnswer = true;
    platform::AcquisitionHold run = platform::BoardInUse().acquisitionRight().take();
    ASSERT_TRUE(run);

    app::DeviceButtonClick();
    EXPECT_EQ(answers.texts(), std::vector<std::string>{c.refusal});
    EXPECT_TRUE(devices.calls.empty());

    run.release();
    answers.clear();
    app::DeviceButtonClick();
    EXPECT_TRUE(answers.texts().empty());
    EXPECT_EQ(devices.calls, c.calls);
  }
}

TEST_F(InstrumentPanelTest, ShiftPressOnTheDeviceButtonOpensTheAdaptorTest) {
  app::DeviceButtonMouseDown(Qt::ShiftModifier | Qt::ControlModifier);
  app::DeviceButtonMouseDown(Qt::NoModifier);
  EXPECT_TRUE(devices.calls.empty());
  app::DeviceButtonMouseDown(Qt::ShiftModifier);
  EXPECT_EQ(devices.calls, Calls{"TestDevice"});
}

// The ZEL-450's emission wavelength typed in the frame, and the advanced settings opened with
// its EMISSION calibration while the monochromator still turns (the move lets events run while
// its motor settles a new direction): the calibration shows and corrects where the move ends,
// and the move does not overwrite the corrected wavelength afterwards.
TEST_F(InstrumentPanelTest, Zel450CalibrationOpenedDuringATypedMoveCorrectsWhereTheMoveEnds) {
  fxtest::TempDir dir;
  core::gSystemSettingsPath = dir.file("fxsys.ini");
  fxtest::ScriptedClock clock;
  installZel450Moving(clock);
  const core::Installation installed = core::InstallationFromProfile();
  platform::AcquisitionRight right;
  spectro::gSpectrometerPanels.configZel450 = [&] {
    spectro::ShowConfigZEL450(&main, devices, installed, right);
  };

  std::string calibrationShown;
  answers.answer(MsgResult::Yes);  // "Calibration value is not null. Are you sure ?"
  ScreenUser user({
      {[] { return ScreenUser::shown("ConfigZEL450"); },
       [] { ScreenUser::control<QPushButton>("ConfigZEL450", "CalibrationButton_1")->click(); }},
      {[] { return ScreenUser::shown("Calibration"); },
       [&] {
         auto* box = ScreenUser::control<QLineEdit>("Calibration", "TextCal");
         calibrationShown = box->text().toStdString();
         box->selectAll();
         for (QChar c : QString("440")) key(box, c.unicode(), QString(c));
         ScreenUser::control<QPushButton>("Calibration", "OK")->click();
       }},
      {[] { return !ScreenUser::shown("Calibration"); },
       [] { ScreenUser::control<QPushButton>("ConfigZEL450", "OK")->click(); }},
  });
  // Down to 450 nm: the direction changes, and the user opens the advanced settings meanwhile.
  clock.callAfter(100, &panel, [] { app::ShowSpectrometerAdvancedSettings(); });
  typeAndEnter(panel.TextWave[1], "450");
  EXPECT_TRUE(
      clock.runUntil([&] { return user.done() && !ScreenUser::shown("ConfigZEL450"); }, 10000));

  EXPECT_EQ(calibrationShown, "450");
  EXPECT_EQ(core::ReadIniText("Spectrometer", "DeltaSteps1", "(none)", core::gSystemSettingsPath),
            "10");
  EXPECT_EQ(gCurrentWavelengths[1], 440.0f);
  EXPECT_EQ(panel.TextWave[1]->text().toStdString(), "440");
  EXPECT_EQ(answers.texts(),
            std::vector<std::string>{"Calibration value is not null. Are you sure ?"});
  core::gSystemSettingsPath.clear();
}

// A second wavelength entered while the first move still turns the motor is reached after it:
// moved inside the first move's wait, it would start from where the first began, and the
// monochromator would end where the program does not believe it stands.
TEST_F(InstrumentPanelTest, Zel450WavelengthEnteredDuringAMoveIsReachedOnceTheMoveEnds) {
  fxtest::ScriptedClock clock;
  installZel450Moving(clock);
  sim::SimBoard& board = sim::InstallSimulatedBoard();
  board.setStepperPosition(1, 500 * 16);

  clock.callAfter(100, &panel, [&] { typeAndEnter(panel.TextWave[1], "460"); });
  typeAndEnter(panel.TextWave[1], "450");
  clock.runUntil([] { return gCurrentWavelengths[1] == 460; }, 5000);

  EXPECT_EQ(board.stepperPosition(1), 460 * 16);
  EXPECT_EQ(gCurrentWavelengths[1], 460.0f);
  EXPECT_EQ(panel.TextWave[1]->text().toStdString(), "460");
}

// A typed move the board fails under (the drive says so): the main window's box and the Device
// panel's leave the same wavelength shown and stored, where the drive last knew the stepper, not
// the target it never reached.
TEST_F(InstrumentPanelTest, Zel450TypedMoveTheBoardFailsStoresWhatThePanelStores) {
  fxtest::ScriptedClock clock;
  installZel450Moving(clock);
  sim::SimBoard& board = sim::InstallSimulatedBoard();
  struct Road {
    const char* what;
    std::function<void()> type;
  };
  const Road roads[] = {
      {"main window",
       [&] {
         typeAndEnter(panel.TextWave[0], "300");
         // Nobody knows where the stepper stopped: the box shows neither 350 nor 300.
         EXPECT_EQ(panel.TextWave[0]->text().toStdString(), "");
       }},
      {"Device panel",
       [&] {
         spectro::CtrlZEL450 device(devices, core::InstallationFromProfile());
         auto* box = device.findChild<QLineEdit*>("TextWave_0");
         ASSERT_NE(box, nullptr);
         box->setText("300");
         key(box, Qt::Key_Return, "\r");
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    board.setStepperPosition(0, 350 * 16);
    spectro::SetMonochromatorPosition(devices.findings(), 0, 350);
    answers.clear();
    board.failOn("dio.write", platform::kBoardBadLine, 1000);
    road.type();
    board.clearFailures();
    EXPECT_EQ(gCurrentWavelengths[0], 350.0f);
    EXPECT_EQ(spectro::gMonochromatorsReady, 0);
    ASSERT_EQ(answers.texts().size(), 1u);
    EXPECT_EQ(answers.texts()[0].rfind("Monochromator drive stopped: ", 0), 0u);
  }
}

// The board fails part-way through a typed move (350 -> 300, while the motor settles its way up
// for the last 48 steps) and serves again at once. The next typed wavelength, from the main
// window's box or the Device panel's, would step from the 350 the record kept and land 48 steps
// short of it: it is refused with the drive's message, nothing steps, and both boxes show that
// nobody knows where the monochromator stands. The search an acquisition window's opening makes
// finds the reference again, and the wavelength typed then is reached exactly.
TEST_F(InstrumentPanelTest, Zel450WavelengthTypedAfterAFailedMoveIsReachedOrRefused) {
  fxtest::ScriptedClock clock;
  installZel450Moving(clock);
  sim::SimBoard& board = sim::InstallSimulatedBoard();
  constexpr int kReference = 1000;  // the switch edge: 0 nm, no calibration offset
  board.setReferenceSwitch(0, kReference);
  board.setReferenceSwitch(1, kReference);
  board.setStepperPosition(1, kReference + 500 * 16);
  struct Road {
    const char* what;
    std::function<void(const QString&)> type;
    std::function<QString()> shown;  // the road's own box
  };
  std::unique_ptr<spectro::CtrlZEL450> device;
  const auto deviceBox = [&] { return device->findChild<QLineEdit*>("TextWave_0"); };
  const Road roads[] = {
      {"main window", [&](const QString& nm) { typeAndEnter(panel.TextWave[0], nm); },
       [&] { return panel.TextWave[0]->text(); }},
      {"Device panel",
       [&](const QString& nm) {
         deviceBox()->setText(nm);
         key(deviceBox(), Qt::Key_Return, "\r");
       },
       [&] { return deviceBox()->text(); }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    spectro::SetMonochromatorPosition(devices.findings(), 0, 350);
    board.setStepperPosition(0, kReference + 350 * 16);
    devices.findings().position().direction = {0, 0};
    panel.UpdateSpectrometerPanel();
    device = std::make_unique<spectro::CtrlZEL450>(devices, core::InstallationFromProfile());
    QObject context;
    clock.callAfter(400, &context, [&] { board.failOn("dio.write", platform::kBoardBadLine, 1); });
    answers.clear();
    road.type("300");
    const int stopped = board.stepperPosition(0);
    ASSERT_EQ(stopped, kReference + 300 * 16 - 48);
    ASSERT_EQ(answers.texts().size(), 1u);

    answers.clear();
    road.type("400");
    EXPECT_EQ(board.stepperPosition(0), stopped);
    EXPECT_EQ(answers.texts(), std::vector<std::string>{spectro::PositionUnknownText(0)});
    EXPECT_EQ(road.shown(), "");
    EXPECT_EQ(panel.TextWave[0]->text(), "");
    EXPECT_EQ(spectro::CtrlZEL450(devices, core::InstallationFromProfile())
                  .findChild<QLineEdit*>("TextWave_0")
                  ->text(),
              "");

    answers.clear();
    spectro::InitMonochromators(board, devices.findings());
    road.type("400");
    EXPECT_EQ(board.stepperPosition(0), kReference + 400 * 16);
    EXPECT_EQ(gCurrentWavelengths[0], 400.0f);
    EXPECT_EQ(road.shown(), "400");
    EXPECT_EQ(panel.TextWave[0]->text(), "400");
    EXPECT_TRUE(answers.texts().empty());
  }
}

// Settings that name the emission monochromator with a 1: the boxes take a detection wavelength,
// but the drive turns no motor for it. The wavelength typed is kept, in the main window's box as
// in the Device panel's, not dropped for the one shown before without a word.
TEST_F(InstrumentPanelTest, Zel450DetectionWavelengthTheDriveDoesNotTurnIsKeptAsTyped) {
  fxtest::ScriptedClock clock;
  installZel450Moving(clock);
  sim::SimBoard& board = sim::InstallSimulatedBoard();
  devices.findings().emissionMonoInUse = 1;
  panel.UpdateSpectrometerPanel();
  struct Road {
    const char* what;
    std::function<void()> type;
  };
  const Road roads[] = {
      {"main window",
       [&] {
         ASSERT_TRUE(panel.TextWave[1]->isEnabled());
         typeAndEnter(panel.TextWave[1], "600");
         EXPECT_EQ(panel.TextWave[1]->text().toStdString(), "600");
       }},
      {"Device panel",
       [&] {
         spectro::CtrlZEL450 device(devices, core::InstallationFromProfile());
         auto* box = device.findChild<QLineEdit*>("TextWave_1");
         ASSERT_NE(box, nullptr);
         box->setText("600");
         key(box, Qt::Key_Return, "\r");
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    board.setStepperPosition(1, 500 * 16);
    spectro::SetMonochromatorPosition(devices.findings(), 1, 500);
    answers.clear();
    road.type();
    EXPECT_EQ(gCurrentWavelengths[1], 600.0f);
    EXPECT_EQ(board.stepperPosition(1), 500 * 16);
    EXPECT_TRUE(answers.texts().empty());
  }
}

// An acquisition window made while a typed move turns the motor, the references not yet found:
// its search of the references would drive the motor inside the move. It is refused with a
// message, the move ends where it was going, and the next window searches.
TEST_F(InstrumentPanelTest, Zel450AcquisitionWindowOpenedDuringATypedMoveDoesNotSearchInsideIt) {
  fxtest::ScriptedClock clock;
  installZel450Moving(clock);
  sim::SimBoard& board = sim::InstallSimulatedBoard();
  board.setStepperPosition(0, 350 * 16);
  board.setReferenceSwitch(0, 1000);
  spectro::gMonochromatorsReady = 0;
  const core::Installation installed = core::InstallationFromProfile();

  clock.callAfter(100, &panel, [&] { spectro::PrepareAcquisitionWindow(devices, installed); });
  typeAndEnter(panel.TextWave[0], "300");  // down: the motor settles, events running

  EXPECT_EQ(board.stepperPosition(0), 300 * 16);
  EXPECT_EQ(gCurrentWavelengths[0], 300.0f);
  EXPECT_EQ(spectro::gMonochromatorsReady, 0);
  EXPECT_EQ(answers.texts(), std::vector<std::string>{spectro::kMoveUnderWayText});
}

// While a run that scans holds the right with its claim, a typed wavelength is refused with the
// message and the box shows where the monochromator stands; once the run has given the right
// back the same wavelength goes.
TEST_F(InstrumentPanelTest, Zel450TypedWavelengthWaitsForNoRunButIsRefusedDuringOne) {
  fxtest::ScriptedClock clock;
  installZel450Moving(clock);
  sim::SimBoard& board = sim::InstallSimulatedBoard();
  board.setStepperPosition(0, 350 * 16);
  platform::AcquisitionRight right;
  platform::AcquisitionHold hold;
  const spectro::MotionClaim claim(&devices.findings().motion(), hold);
  ASSERT_TRUE(hold.take(right));

  typeAndEnter(panel.TextWave[0], "360");
  EXPECT_EQ(board.stepperPosition(0), 350 * 16);
  EXPECT_EQ(gCurrentWavelengths[0], 350.0f);
  EXPECT_EQ(panel.TextWave[0]->text().toStdString(), "350");
  EXPECT_EQ(answers.texts(), std::vector<std::string>{spectro::kMonochromatorsClaimedText});

  hold.release();
  answers.clear();
  typeAndEnter(panel.TextWave[0], "360");
  EXPECT_EQ(board.stepperPosition(0), 360 * 16);
  EXPECT_EQ(gCurrentWavelengths[0], 360.0f);
  EXPECT_TRUE(answers.texts().empty());
}

// A ZEL-250 wavelength typed while a run that scans holds its claim (or while a move is under
// way) is refused before anything goes out: not even the slit is sent, and the box shows where
// the monochromator stands. Once the run has given the right back, the slit and the move go.
TEST_F(InstrumentPanelTest, Zel250TypedWavelengthRefusedByTheMoverSendsNoSlit) {
  gCurrentWavelengths = {300, 400};
  install(core::kZel250Device, true);
  platform::AcquisitionRight right;
  platform::AcquisitionHold hold;
  const spectro::MotionClaim claim(&devices.findings().motion(), hold);
  ASSERT_TRUE(hold.take(right));
  devices.clear();

  typeAndEnter(panel.TextWave[0], "500");
  EXPECT_EQ(answers.texts(), std::vector<std::string>{spectro::kMonochromatorsClaimedText});
  EXPECT_TRUE(devices.calls.empty());
  EXPECT_EQ(panel.TextWave[0]->text().toStdString(), "300");
  EXPECT_EQ(gCurrentWavelengths[0], 300.0f);

  hold.release();
  answers.clear();
  devices.clear();
  typeAndEnter(panel.TextWave[0], "500");
  EXPECT_TRUE(answers.texts().empty());
  EXPECT_EQ(devices.calls,
            (Calls{"ConfigureZel250ExcitationSlit", "SetZel250ExcitationWavelength 500"}));
  EXPECT_EQ(gCurrentWavelengths[0], 500.0f);
}

// A J-810 simulator on the spectrometer port, connected through the program's drivers (installed
// here for the panel's life in the test), standing at 300 nm as the main window knows it.
struct J810OnThePort {
  explicit J810OnThePort(app::InstrumentPanel& panel) {
    if (!sim.ok()) return;
    setenv("FLUXORA_COM3", sim.device().c_str(), 1);
    spectro::gScanSettings.ComNumber = 3;
    sim.setMoveMs(20);
    port.setClock(&clock);
    sim.setClock(&clock);
    clock.settleOn(port.MSComm, sim);
    previousPort = spectro::SetCurrentSpectrometerPort(&port);
    previousDrivers = app::SetSpectrometers(&drivers);
    spectro::OpenJ810Link(drivers.findings());
    float at = 300;
    (void)drivers.SetJ810Wavelength(at);
    gCurrentWavelengths = {300, 0};
    core::SetInstalledDevices(core::kJ810Device);
    panel.UpdateSpectrometerPanel();
  }
  ~J810OnThePort() {
    app::SetSpectrometers(previousDrivers);
    port.MSComm.close();
    clock.setSettled({});
    spectro::SetCurrentSpectrometerPort(previousPort);
    unsetenv("FLUXORA_COM3");
  }
  J810OnThePort(const J810OnThePort&) = delete;
  J810OnThePort& operator=(const J810OnThePort&) = delete;
  bool connected() const { return drivers.findings().j810Connected() == core::kTrue; }

  fxtest::ScriptedClock clock;
  sim::J810Sim sim;
  spectro::SpectrometerPort port;
  fxtest::BoardServices drivers;
  spectro::SpectrometerPort* previousPort = nullptr;
  spectro::SpectrometerServices* previousDrivers = nullptr;
};

// The J-810 on its serial link (the simulated instrument on a pseudo-terminal): while a run that
// scans holds its claim, a typed wavelength is refused by the mover with its message and the box
// shows where the monochromator stands; nothing reaches the instrument. Once the run has given
// the right back the same wavelength goes.
TEST_F(InstrumentPanelTest, J810TypedWavelengthRefusedDuringARunShowsWhereItStands) {
  J810OnThePort j810(panel);
  ASSERT_TRUE(j810.connected());

  platform::AcquisitionRight right;
  platform::AcquisitionHold hold;
  const spectro::MotionClaim claim(&j810.drivers.findings().motion(), hold);
  ASSERT_TRUE(hold.take(right));
  const float standing = j810.sim.wavelength();
  typeAndEnter(panel.TextWave[0], "360");
  EXPECT_EQ(answers.texts(), std::vector<std::string>{spectro::kMonochromatorsClaimedText});
  EXPECT_EQ(panel.TextWave[0]->text().toStdString(), "300");
  EXPECT_EQ(gCurrentWavelengths[0], 300.0f);
  EXPECT_EQ(j810.sim.wavelength(), standing) << "the instrument moved";

  hold.release();
  answers.clear();
  typeAndEnter(panel.TextWave[0], "360");
  EXPECT_TRUE(answers.texts().empty());
  EXPECT_EQ(gCurrentWavelengths[0], 360.0f);
  EXPECT_EQ(j810.sim.wavelength(), 360.0f);
}

// While a kinetics measurement holds the J-810's link, a typed wavelength is refused with the
// message of a run's claim, and the box shows where the monochromator stands.
TEST_F(InstrumentPanelTest, J810TypedWavelengthDuringAKineticsMeasurementSaysWhy) {
  J810OnThePort j810(panel);
  ASSERT_TRUE(j810.connected());
  j810.drivers.SetJ810AcquisitionParams(0.02, 10, 0);
  QObject context;
  bool typed = false;
  j810.clock.callAfter(50, &context, [&] {
    typed = true;
    typeAndEnter(panel.TextWave[0], "360");
  });
  // The kinetics run's taker of the records: the final status ends the measurement.
  std::string records;
  const auto taker = [&records](const std::string& more) {
    records += more;
    if (records.find('Z') != std::string::npos) core::gSerialStatus = core::kSerialAccepted;
  };
  EXPECT_EQ(j810.drivers.StartJ810Measurement(taker), core::kSerialAccepted);
  ASSERT_TRUE(typed);
  EXPECT_EQ(answers.texts(), std::vector<std::string>{spectro::kMonochromatorsClaimedText});
  EXPECT_EQ(panel.TextWave[0]->text().toStdString(), "300");
  EXPECT_EQ(gCurrentWavelengths[0], 300.0f);
  EXPECT_EQ(j810.sim.wavelength(), 300.0f);
}

// A high voltage typed while a kinetics measurement holds the J-810's link is not sent: it is not
// kept either, the HV is not switched on, and the message says that the instrument is busy.
TEST_F(InstrumentPanelTest, J810TypedHighVoltageDuringAKineticsMeasurementIsNotKept) {
  J810OnThePort j810(panel);
  ASSERT_TRUE(j810.connected());
  j810.drivers.SetJ810AcquisitionParams(0.02, 10, 0);
  const double volts = j810.sim.highVoltage();
  devices.highVoltage().volts[0] = volts;
  devices.highVoltage().on = 0;
  QObject context;
  bool typed = false;
  j810.clock.callAfter(50, &context, [&] {
    typed = true;
    typeAndEnter(panel.TextHT, "612");
  });
  std::string records;
  const auto taker = [&records](const std::string& more) {
    records += more;
    if (records.find('Z') != std::string::npos) core::gSerialStatus = core::kSerialAccepted;
  };
  EXPECT_EQ(j810.drivers.StartJ810Measurement(taker), core::kSerialAccepted);
  ASSERT_TRUE(typed);
  EXPECT_EQ(answers.texts(),
            std::vector<std::string>{
                "The J-810 is busy with another command: the high voltage is unchanged."});
  EXPECT_EQ(devices.highVoltage().volts[0], volts);
  EXPECT_EQ(devices.highVoltage().on, 0);
  EXPECT_EQ(j810.sim.highVoltage(), volts);
}

// A typed move the J-810 does not acknowledge may have turned its grating: the box and the
// program show where the instrument then says it stands, or no wavelength when it cannot say,
// and a message tells which.
TEST_F(InstrumentPanelTest, J810TypedWavelengthNotAcknowledgedClaimsNoOldPosition) {
  struct Case {
    const char* what;
    bool garbage;         // every reply is garbage: the read-back fails too
    const char* message;  // what the user is told
    const char* box;      // what the box shows
    float known;          // what the program holds
  };
  const Case cases[] = {
      {"the reply comes after the move's time-out", false,
       "The J-810 did not confirm the move: it stands at 360 nm.", "360", 360},
      {"the instrument answers nothing readable", true,
       "The J-810 did not answer: where its monochromator stands is not known.", "", 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answers.clear();
    J810OnThePort j810(panel);
    ASSERT_TRUE(j810.connected());
    j810.sim.setMoveMs(70000);  // the progress record past the 30 s of the move's reply
    j810.sim.setGarbage(c.garbage);
    typeAndEnter(panel.TextWave[0], "360");
    EXPECT_EQ(answers.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(panel.TextWave[0]->text().toStdString(), c.box);
    EXPECT_EQ(gCurrentWavelengths[0], c.known);
    // Leaving the box does not bring the old wavelength back.
    panel.TextWave_LostFocus(0);
    EXPECT_EQ(panel.TextWave[0]->text().toStdString(), c.box);
    if (c.garbage) {
      // A read of the wavelength that succeeds shows it again, whoever asked for it.
      j810.sim.setGarbage(false);
      j810.clock.runFor(80000);
      spectro::UpdateWaveLengths(j810.drivers);
      EXPECT_EQ(panel.TextWave[0]->text().toStdString(),
                core::ShownNumber(j810.sim.wavelength()));
    }
    // A move taken shows its wavelength again.
    j810.sim.setGarbage(false);
    j810.sim.setMoveMs(20);
    answers.clear();
    typeAndEnter(panel.TextWave[0], "370");
    EXPECT_TRUE(answers.texts().empty());
    EXPECT_EQ(panel.TextWave[0]->text().toStdString(), "370");
  }
}

// A typed J-810 move that ends with nobody knowing where the grating stands says so in a box, which
// lets events run: what waited for the move to end (a Run clicked during it, whose comments store
// the box) runs inside that box, and must find the box already empty, not on the typed text.
TEST_F(InstrumentPanelTest, J810TypedWavelengthUnknownEmptiesTheBoxBeforeSayingSo) {
  J810OnThePort j810(panel);
  ASSERT_TRUE(j810.connected());
  j810.sim.setGarbage(true);
  // The message box's own loop, as a modal box runs it.
  std::optional<std::string> boxDuringMessage;
  platform::MsgHandler answer;
  answer = platform::SetMsgHandler([&](const platform::MsgRequest& request) {
    QCoreApplication::processEvents();
    return answer(request);
  });
  // A Run clicked while the move waits: it goes once the moves have ended.
  QObject context;
  j810.clock.callAfter(1, &context, [&] {
    ASSERT_TRUE(j810.drivers.findings().motion().moving());
    spectro::WhenMonochromatorsStill(j810.drivers.findings().motion(), &context, [&] {
      boxDuringMessage = panel.TextWave[0]->text().toStdString();
    });
  });
  typeAndEnter(panel.TextWave[0], "360");
  platform::SetMsgHandler(answer);
  EXPECT_EQ(answers.texts(), std::vector<std::string>{spectro::kJ810WavelengthUnknownText});
  ASSERT_TRUE(boxDuringMessage) << "the waiting Run did not go";
  EXPECT_EQ(*boxDuringMessage, "");
  EXPECT_EQ(panel.TextWave[0]->text().toStdString(), "");
}

// The J-810 control panel's move goes the typed box's road: not acknowledged in time, it shows
// where the instrument then stands instead of calling the wavelength unchanged.
TEST_F(InstrumentPanelTest, J810PanelMoveNotAcknowledgedShowsWhereItStands) {
  J810OnThePort j810(panel);
  ASSERT_TRUE(j810.connected());
  j810.sim.setMoveMs(70000);
  spectro::J810PanelValues values;
  values.bandwidth = 1;
  values.wavelength = 360;
  values.shutterClosed = 0;
  values.lampOn = 1;
  const float shown = spectro::ApplyJ810Panel(j810.drivers.findings(), values);
  EXPECT_EQ(j810.sim.wavelength(), 360.0f);
  EXPECT_FLOAT_EQ(shown, 360);
  EXPECT_EQ(gCurrentWavelengths[0], 360.0f);
  EXPECT_EQ(answers.texts(),
            std::vector<std::string>{"The J-810 did not confirm the move: it stands at 360 nm."});
}

// The drivers' refresh reaches the newest panel only, and no panel once that one is gone.
TEST_F(InstrumentPanelTest, DriversRefreshTheNewestPanelWhileItExists) {
  install(core::kZel450Device);
  devices.highVoltage().on = -1;
  spectro::UpdateSpectrometerPanel();
  EXPECT_EQ(panel.CommandHV->text(), "HV on");
  {
    app::InstrumentPanel newer(&main);
    devices.highVoltage().on = 0;
    spectro::UpdateSpectrometerPanel();
    EXPECT_EQ(newer.CommandHV->text(), "HV off");
    EXPECT_EQ(panel.CommandHV->text(), "HV on");
  }
  EXPECT_EQ(app::InstrumentPanel::current(), nullptr);
  spectro::UpdateSpectrometerPanel();
  EXPECT_EQ(panel.CommandHV->text(), "HV on");
}

}  // namespace
