// The Device menus, the Device button and the instrument strip of the main window for each set
// of installed devices, the stopped-flow entries, the voltmeter button and the graph windows'
// Device menus.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <optional>

#include "app/device_menus.h"
#include "app/ui/device_menus.h"
#include "app/ui/instrument_panel.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/ui/control_colors.h"
#include "daq/daq_state.h"
#include "graph/graph_window.h"
#include "main_window_fixture.h"
#include "platform/units.h"
#include "programs/programs_state.h"
#include "spectro/spectro_state.h"
#include "ucn/ucn_state.h"

namespace {

using platform::TwipsToPixels;

// Writes the three process-wide values that the calls under test work from: the bit mask of
// devices, the use-board flag as given, and the board-present flag as -1 or 0. Nothing here puts
// the old values back, so a test calls this first instead of relying on what an earlier one left.
void Install(std::int32_t mask, std::int16_t useBoard, bool board) {
  core::SetInstalledDevices(mask);
  core::gUseBoard = useBoard;
  core::gBoardPresent = board ? -1 : 0;
}

// Shared base for the tests. GoogleTest builds a new object of it for each test, so menu and strip
// changes in one test's main window do not reach the next, while the globals in core, programs and
// ucn do persist.
class DeviceMenusTest : public ::testing::Test {
 protected:
  // Asks for the action's own visible flag, which can be read without the menu being open.
  bool visible(const char* name) const { return main.action(name)->isVisible(); }
  // Rows of the instrument strip: 2 when the voltmeter sits under the spectrometer frame, 1 when
  // the strip is one row high (the voltmeter, when shown, at its top).
  int stripRows() const {
    // Height and voltmeter position have to agree before a row count is given. A strip 820 twips
    // high with the voltmeter still at 20 matches neither test and gives 0, a value that no
    // expectation accepts, so a half-finished layout fails. Expected positions go through the same
    // twips conversion, which keeps rounding out of the comparison.
    const int height = main.strip->height();
    const QFrame* volt = main.strip->Framevolt;
    if (height == TwipsToPixels(820) && volt->y() == TwipsToPixels(420)) return 2;
    // The hidden test comes first because a hidden voltmeter may sit at any height without
    // changing the one-row layout.
    if (height == TwipsToPixels(420) && (volt->isHidden() || volt->y() == TwipsToPixels(20)))
      return 1;
    return 0;
  }

  fxtest::MainWindowFixture main;
};

// One row per installed set: the main window's Device menu, Device button and strip, with the
// voltmeter switched on beforehand.
struct Row {
  const char* name;
  std::int32_t mask;
  // Raw flag value, -1 for on and 0 for off, unlike the plain bool beside it that Install
  // converts.
  std::int16_t useBoard;
  bool board;
  bool device;                     // mDevice shown
  // Order does not matter, and the list is compared only when device is true.
  std::vector<const char*> shown;  // entries of the Device menu shown
  const char* zel250Caption;       // nullptr: left as it was
  std::optional<bool> adSettings;  // AdSettings enabled; nothing: left as it was
  const char* adCaption;
  const char* button;
  // Also selects which of the two button colours is expected.
  bool buttonEnabled;
  bool voltmeterButton;
  bool voltmeter;
  bool spectrometer;
  // Expected result of stripRows, so 1 or 2.
  int rows;
};

// Joins the fixture with the parameter interface, so each row runs as a separate test with its own
// main window.
class DeviceTable : public DeviceMenusTest, public ::testing::WithParamInterface<Row> {};

TEST_P(DeviceTable, MenusButtonAndStripFollowTheInstalledDevices) {
  const Row& r = GetParam();
  Install(r.mask, r.useBoard, r.board);
  // Starting with the voltmeter on gives the rows that expect it off something to prove: for ORVEX
  // or the conductimeter the update itself has to take the frame away and bring the strip back to
  // one row.
  core::gVoltmeterShown = core::kTrue;
  // The first argument gives access to the main window's controls, the second is the window whose
  // Device menu is brought up to date. Here both lead to the same window; the graph window test
  // passes different ones.
  app::UpdateDeviceMenus(main.area(), &main);
  app::UpdateDeviceButton(main.area());

  EXPECT_EQ(visible("mDevice"), r.device);
  // With no Device menu expected, the state of its entries is left unchecked, since nobody could
  // open them.
  if (r.device) {
    // Each entry is checked both ways, shown or hidden. A name that appears in a row but not in
    // this list would never be looked at, so a new menu entry has to be added here as well as to
    // the rows.
    for (const char* entry :
         {"mKinetics", "mDiode", "mRecorder", "mglobal", "mZel250", "mPeltier"}) {
      // Converting to std::string compares the characters; comparing the two const char pointers
      // directly would compare addresses.
      const bool expected = std::find_if(r.shown.begin(), r.shown.end(), [&](const char* s) {
                              return std::string(s) == entry;
                            }) != r.shown.end();
      EXPECT_EQ(visible(entry), expected) << entry;
    }
  }
  if (r.zel250Caption) {
    EXPECT_EQ(main.action("mZel250")->text(), r.zel250Caption);
  }
  EXPECT_EQ(main.action("AdSettings")->text(), r.adCaption);
  // The optional is read only inside this test. An empty one means the row makes no claim about
  // the enabled state, which is different from expecting false.
  if (r.adSettings) {
    EXPECT_EQ(main.action("AdSettings")->isEnabled(), *r.adSettings);
  }

  QToolButton* control = main.button("control");
  EXPECT_EQ(control->text(), r.button);
  EXPECT_EQ(control->isEnabled(), r.buttonEnabled);
  EXPECT_EQ(core::BackColorOf(control),
            r.buttonEnabled ? app::kDeviceButtonOnColor : app::kDeviceButtonOffColor);

  // isHidden reports the widget's own hidden state. isVisible would also be false whenever the
  // parent window is not on screen, and the check would then say nothing about the button or the
  // frames.
  EXPECT_EQ(!main.button("Commandvm")->isHidden(), r.voltmeterButton);
  EXPECT_EQ(!main.strip->Framevolt->isHidden(), r.voltmeter);
  EXPECT_EQ(!main.strip->Framespectro->isHidden(), r.spectrometer);
  EXPECT_EQ(stripRows(), r.rows);
}

// The rows are filled by position, so a field added to Row or moved in it must be changed in each
// row; swapped neighbouring bools would still compile. The external device row separates the two
// frames: voltmeter true and spectrometer false give 1 row, whereas the ZEL rows have both and
// give 2. The closing lambda turns the name into the test's name, so names must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(InstalledSets, DeviceTable,
                         ::testing::Values(Row{"Nothing",
                                               0,
                                               0,
                                               false,
                                               false,
                                               {},
                                               nullptr,
                                               std::nullopt,
                                               "&Spectrometer advanced settings",
                                               "Device",
                                               false,
                                               false,
                                               false,
                                               false,
                                               1},
                                           Row{"Zel250WithBoard",
                                               core::kZel250Device,
                                               -1,
                                               true,
                                               true,
                                               {"mZel250", "mKinetics", "mRecorder"},
                                               "Scanning spectrometer (ZEL-250)",
                                               false,
                                               "Spectrometer advanced settings",
                                               "ZEL-250",
                                               true,
                                               true,
                                               true,
                                               true,
                                               2},
                                           Row{"Zel450WithBoard",
                                               core::kZel450Device,
                                               -1,
                                               true,
                                               true,
                                               {"mZel250", "mglobal", "mKinetics", "mRecorder"},
                                               "Scanning spectrometer (ZEL-450)",
                                               true,
                                               "Spectrometer advanced settings",
                                               "ZEL-450",
                                               true,
                                               true,
                                               true,
                                               true,
                                               2},
                                           Row{"Zel200PeltierWithBoard",
                                               core::kZel200Device | core::kPeltierDevice,
                                               -1,
                                               true,
                                               true,
                                               {"mZel250", "mglobal", "mKinetics", "mRecorder",
                                                "mPeltier"},
                                               "Scanning spectrometer (ZEL-200/M)",
                                               true,
                                               "Spectrometer advanced settings",
                                               "ZEL-200/M",
                                               true,
                                               true,
                                               true,
                                               true,
                                               2},
                                           Row{"J810SerialNoBoard",
                                               core::kJ810Device,
                                               0,
                                               false,
                                               true,
                                               {"mKinetics"},
                                               nullptr,
                                               false,
                                               "Spectrometer advanced settings",
                                               "J-810",
                                               true,
                                               true,
                                               true,
                                               true,
                                               2},
                                           Row{"DiodeArrayNoBoard",
                                               core::kOrvexDevice,
                                               0,
                                               false,
                                               true,
                                               {"mDiode"},
                                               nullptr,
                                               true,
                                               "ORVEX advanced settings",
                                               "ORVEX",
                                               true,
                                               false,
                                               false,
                                               false,
                                               1},
                                           Row{"ConductimeterNoBoard",
                                               core::kConductimeterDevice,
                                               0,
                                               false,
                                               true,
                                               {"mKinetics"},
                                               nullptr,
                                               false,
                                               "Spectrometer advanced settings",
                                               "QTR-200",
                                               true,
                                               false,
                                               false,
                                               false,
                                               1},
                                           Row{"ExternalDeviceWithBoard",
                                               core::kExternalDevice,
                                               -1,
                                               true,
                                               true,
                                               {"mKinetics", "mRecorder"},
                                               nullptr,
                                               false,
                                               "Spectrometer advanced settings",
                                               "Device",
                                               false,
                                               true,
                                               true,
                                               false,
                                               1}),
                         [](const auto& info) { return std::string(info.param.name); });

// One main window serves all the steps, so each update starts from what the previous one left.
// That checks showing and also taking away again.
TEST_F(DeviceMenusTest, StoppedFlowToolbarAndConfigEntryShowWhateverElseIsInstalled) {
  for (std::int32_t mask : std::initializer_list<std::int32_t>{
           core::kStoppedFlowDevice, core::kStoppedFlowDevice | core::kZel450Device,
           core::kStoppedFlowDevice | core::kOrvexDevice}) {
    Install(mask, 0, false);
    app::UpdateDeviceMenus(main.area(), &main);
    EXPECT_FALSE(main.ToolbarSF->isHidden()) << mask;
    EXPECT_TRUE(visible("mnudevice")) << mask;
  }
  // The stopped flow alone does not make a Device menu.
  Install(core::kStoppedFlowDevice, 0, false);
  // The loop ended with ORVEX in the mask, a device for which the table expects a Device menu, so
  // the menu also has to disappear when only the stopped flow remains.
  app::UpdateDeviceMenus(main.area(), &main);
  EXPECT_FALSE(visible("mDevice"));

  // The new mask replaces the old one and lacks the stopped-flow bit, so the toolbar and the
  // configuration entry shown by the earlier updates must go.
  Install(core::kZel450Device, -1, true);
  app::UpdateDeviceMenus(main.area(), &main);
  EXPECT_TRUE(main.ToolbarSF->isHidden());
  EXPECT_FALSE(visible("mnudevice"));
}

TEST_F(DeviceMenusTest, VoltmeterButtonSwitchesBetweenOneAndTwoRows) {
  Install(core::kZel250Device, -1, true);
  app::UpdateDeviceMenus(main.area(), &main);
  // The clicks below toggle, so their expectations hold only from a voltmeter that is off. Nothing
  // in this test sets that flag, and the assertions stop the test here if it starts out on.
  ASSERT_EQ(stripRows(), 1);
  ASSERT_TRUE(main.strip->Framevolt->isHidden());

  // Called twice, the handler takes the strip from 1 row to 2 and back to 1, with the spectrometer
  // frame staying in place when the voltmeter leaves.
  app::Commandvm_Click(main.area());
  EXPECT_FALSE(main.strip->Framevolt->isHidden());
  EXPECT_EQ(stripRows(), 2);
  app::Commandvm_Click(main.area());
  EXPECT_TRUE(main.strip->Framevolt->isHidden());
  EXPECT_FALSE(main.strip->Framespectro->isHidden());
  EXPECT_EQ(stripRows(), 1);
}

TEST_F(DeviceMenusTest, WithoutAMeterDeviceTheVoltmeterStaysOffAndItsButtonHidden) {
  Install(core::kOrvexDevice, 0, false);
  // Sets up a contradiction, voltmeter on with no device that needs it. The layout must clear the
  // flag itself and not merely hide the frame, or a later layout could bring the voltmeter back.
  core::gVoltmeterShown = core::kTrue;
  app::LayoutMainPanel(main.area());
  EXPECT_EQ(core::gVoltmeterShown, core::kFalse);
  EXPECT_TRUE(main.button("Commandvm")->isHidden());
  EXPECT_TRUE(main.strip->Framevolt->isHidden());

  app::Commandvm_Click(main.area());  // a stale click changes nothing
  EXPECT_EQ(core::gVoltmeterShown, core::kFalse);
  EXPECT_TRUE(main.strip->Framevolt->isHidden());
}

// A graph window of a kind with its own Device menu, every entry hidden.
class FakeGraphWindow : public QWidget, public graph::GraphWindow {
 public:
  // Hides each named action first, so an entry found visible later was shown by UpdateDeviceMenus.
  // Unnamed actions are passed over. The menu bar is a child of this widget and is deleted with
  // it.
  explicit FakeGraphWindow(std::int16_t mode) : mode_(mode) {
    fxtest::AddDeviceMenu(new QMenuBar(this));
    for (QAction* a : findChildren<QAction*>()) {
      if (!a->objectName().isEmpty()) a->setVisible(false);
    }
  }
  std::int16_t windowMode() const override { return mode_; }
  QWidget* widget() override { return this; }
  // There is no graph behind this window, so the menu update must manage with the mode and the
  // widget alone.
  graph::GraphWidget* graph() override { return nullptr; }
  // The name must belong to an existing entry, because findChild returns null for an unknown one.
  bool entryVisible(const char* name) { return findChild<QAction*>(name)->isVisible(); }

 private:
  std::int16_t mode_;
};

// Both windows see the same installed set and differ only in mode, 1 against 6, so the missing
// mDiode entry can come only from the mode.
TEST_F(DeviceMenusTest, GraphWindowsGetTheirDeviceMenuButTheDiodeArrayWindowNoDiodeEntry) {
  Install(core::kOrvexDevice, 0, false);
  FakeGraphWindow analysis(1);
  FakeGraphWindow diodeArray(6);
  app::UpdateDeviceMenus(main.area(), analysis.widget());
  app::UpdateDeviceMenus(main.area(), diodeArray.widget());

  EXPECT_TRUE(analysis.entryVisible("mDiode"));
  EXPECT_FALSE(diodeArray.entryVisible("mDiode"));
  EXPECT_FALSE(analysis.entryVisible("mKinetics"));
  // The main window's own controls are refreshed too.
  EXPECT_EQ(main.action("AdSettings")->text(), "ORVEX advanced settings");
}

TEST_F(DeviceMenusTest, MixingWindowsLockFourMenusUntilTheLastOneCloses) {
  // Collects the four states in one vector, so a failed comparison prints them all together.
  auto enabled = [&] {
    std::vector<bool> e;
    for (const char* name : {"mOption", "mInstallDevice", "mnudevice", "mAbout"}) {
      e.push_back(main.action(name)->isEnabled());
    }
    return e;
  };
  const std::vector<bool> all(4, true);
  const std::vector<bool> none(4, false);
  ucn::gJogWindowOpen = -1;
  app::UpdateMixingMenuLock(main.area());
  EXPECT_EQ(enabled(), none);
  // The next window opens before the previous one closes, with a single update after both changes.
  // Jog, editor and ratio mixing thus hold the lock in turn, one flag at a time, which shows that
  // each is enough alone.
  programs::gProgramEditorOpen = -1;
  ucn::gJogWindowOpen = 0;
  app::UpdateMixingMenuLock(main.area());
  EXPECT_EQ(enabled(), none);
  programs::gRatioMixingOpen = -1;
  programs::gProgramEditorOpen = 0;
  app::UpdateMixingMenuLock(main.area());
  EXPECT_EQ(enabled(), none);
  // With all three flags at 0 the menus are released, and the globals are also left cleared for
  // later tests.
  programs::gRatioMixingOpen = 0;
  app::UpdateMixingMenuLock(main.area());
  EXPECT_EQ(enabled(), all);
}

TEST_F(DeviceMenusTest, MillivoltBoxStaysTickedWithoutAnAcquisitionWindow) {
  QCheckBox* mV = main.strip->Checkvm;
  struct Case {
    std::int16_t activeMode;
    bool tickedAfter;
    std::int16_t physicalUnits;
  };
  // Only the kinetics case lets the click through: the box loses its tick and the units flag
  // becomes -1. In the other two the click is undone and the flag stays 0.
  for (const Case& c : {Case{core::kNoActiveWindow, true, 0}, Case{graph::kAnalysisWindow, true, 0},
                        Case{graph::kKineticsWindow, false, -1}}) {
    core::gActiveWindowMode = c.activeMode;
    // The argument is the physical-units flag, the reverse of the tick: kFalse ticks the millivolt
    // box and kTrue clears it. Each pass needs this reset because the click toggles.
    app::SetMillivoltCheck(main.area(), core::kFalse);
    ASSERT_TRUE(mV->isChecked());
    mV->click();
    EXPECT_EQ(mV->isChecked(), c.tickedAfter) << c.activeMode;
    EXPECT_EQ(core::gMeterPhysicalUnits, c.physicalUnits) << c.activeMode;
  }
  // Relies on the loop's last case, which left the kinetics window active and the box unticked.
  mV->click();  // ticked again in the kinetics window: millivolts
  EXPECT_EQ(core::gMeterPhysicalUnits, 0);
  app::SetMillivoltCheck(main.area(), core::kTrue);
  EXPECT_FALSE(mV->isChecked());
}

}  // namespace
