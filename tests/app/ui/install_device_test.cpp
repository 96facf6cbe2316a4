// The device installation dialog: its click rules, its opening from the installed devices, the
// refusals of OK with their texts, the mask it writes, and what it initialises.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <optional>

#include "acq/kinetics_run.h"
#include "app/device_installation.h"
#include "app/settings_catalogue.h"
#include "app/ui/install_device.h"
#include "chart/chart_state.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/settings_access.h"
#include "daq/daq_state.h"
#include "daq/kinetics_setup.h"
#include "diodearray/diodearray_state.h"
#include "graph/graph_window.h"
#include "msgbox_answerer.h"
#include "platform/acquisition_right.h"
#include "recording_devices.h"
#include "scankin/scankin_state.h"
#include "sim/sim_board.h"
#include "spectro/monochromator_motion.h"
#include "spectro/spectro_state.h"
#include "tests/app/catalogue_fixture.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace {

using app::InstallDevice;
using Calls = std::vector<std::string>;

// Ends the refusals caused by a missing board, for a device and for the Peltier controller alike.
// The refusal of a Peltier controller without an acquisition device goes without it, since there a
// board would not help.
constexpr const char* kBoardTail = "\r\nYou must install NI-6052E board and NI-DAQ drivers first.";

class InstallDeviceTest : public fxtest::CatalogueTest {
 protected:
  // The base set-up runs first because the path below is built from its directory. The two ports
  // differ on purpose: with 2 for the spectrometer and 3 for the stopped flow, ticking both
  // devices does not run into the refusal of a shared port unless a test asks for it. The port
  // lists count from 0, so these show as entries 1 and 2.
  void SetUp() override {
    CatalogueTest::SetUp();
    core::gUcnSettingsPath = dir.file("fxucn.ini");
    spectro::gScanSettings.ComNumber = 2;
    ucn::gUcnPortNumber = 3;
  }
  void TearDown() override { CatalogueTest::TearDown(); }

  // A dialog opened with or without a board answering.
  std::unique_ptr<InstallDevice> open(bool board = true) {
    // The probe captures the flag by value, so it stays valid if the dialog calls it after this
    // function has returned. An empty optional means that no board answered; a string is the name
    // shown in the detection label.
    return std::make_unique<InstallDevice>(nullptr, [board]() -> std::optional<std::string> {
      if (board) return std::string("NI PCI-6052E");
      return std::nullopt;
    });
  }
  // Goes through click() rather than setChecked(), so that the dialog's click rules run as for a
  // user. Qt ignores click() on a disabled box, so a test that ticks the Peltier box must first
  // tick a device that enables it.
  static void click(QCheckBox* box) { box->click(); }
  // Returns the ticked indices in ascending order. Comparing the whole list with a single expected
  // index therefore also proves that no other box is ticked, and an empty list means no device at
  // all.
  static std::vector<int> ticked(const InstallDevice& d) {
    std::vector<int> t;
    for (int i = 0; i < app::kDeviceBoxCount; ++i) {
      if (d.optdev[i]->isChecked()) t.push_back(i);
    }
    return t;
  }

  fxtest::RecordingDevices devices;
  fxtest::MsgBoxAnswerer answers;
};

// --- Click rules -----------------------------------------------------------------------------

struct BoxRule {
  int box;
  const char* frameCaption;
  bool portsEnabled;
  // Counts from 0, with -1 for no selection. The rows that expect 1 see COM2, which comes from the
  // ComNumber of 2 given in SetUp.
  int port;  // selected entry of Combocom
  // Serves as the expected enabled state and also as the expected tick, because the test ticks the
  // Peltier box before it clicks the box under test.
  bool peltierEnabled;
};

class DeviceBoxRule : public InstallDeviceTest, public ::testing::WithParamInterface<BoxRule> {};

TEST_P(DeviceBoxRule, TickingABoxUnticksTheOthersAndSetsThePortsAndPeltier) {
  const BoxRule& r = GetParam();
  auto d = open();
  EXPECT_FALSE(d->Cpelt->isEnabled());
  // Another box has to be ticked first, or the unticking would go unproved. ZEL-450 is the
  // starting point except for its own row, which starts from ZEL-200. Both enable the Peltier box,
  // so the click on it two lines down takes effect.
  const int other = r.box == app::kBoxZel450 ? app::kBoxZel200 : app::kBoxZel450;
  click(d->optdev[other]);
  click(d->Cpelt);

  click(d->optdev[r.box]);
  EXPECT_EQ(ticked(*d), std::vector<int>{r.box});
  EXPECT_EQ(d->frameparam->title(), r.frameCaption);
  EXPECT_EQ(d->frameparam->isEnabled(), r.portsEnabled);
  EXPECT_EQ(d->Combocom->currentIndex(), r.port);
  EXPECT_EQ(d->Cpelt->isEnabled(), r.peltierEnabled);
  EXPECT_EQ(d->Cpelt->isChecked(), r.peltierEnabled);  // only the diode array unticks it

  // Unticking leaves the Peltier box as it is and closes the port frame.
  click(d->optdev[r.box]);
  EXPECT_TRUE(ticked(*d).empty());
  EXPECT_EQ(d->frameparam->title(), "Acquisition parameters");
  EXPECT_FALSE(d->frameparam->isEnabled());
  EXPECT_EQ(d->Combocom->currentIndex(), -1);
  // Unticking the device does not recompute the Peltier box: after the diode array it stays
  // disabled, after the other devices it stays enabled although no device is left. The refusal of
  // a Peltier controller on its own depends on this.
  EXPECT_EQ(d->Cpelt->isEnabled(), r.peltierEnabled);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, DeviceBoxRule,
    ::testing::Values(BoxRule{app::kBoxZel450, "Acquisition parameters", false, -1, true},
                      BoxRule{app::kBoxZel250, "ZEL-250 parameters", true, 1, true},
                      BoxRule{app::kBoxJ810Serial, "J-810 parameters", true, 1, true},
                      BoxRule{app::kBoxJ810Analog, "J-810 parameters", true, 1, true},
                      BoxRule{app::kBoxOrvex, "Acquisition parameters", false, -1, false},
                      BoxRule{app::kBoxExternal, "Acquisition parameters", false, -1, true},
                      BoxRule{app::kBoxZel200, "Acquisition parameters", false, -1, true},
                      BoxRule{app::kBoxConductimeter, "Acquisition parameters", false, -1, true}));

TEST_F(InstallDeviceTest, PortListsFollowTheirBoxesAndKeepTheChosenPort) {
  auto d = open();
  EXPECT_FALSE(d->frameparamsf->isEnabled());
  EXPECT_EQ(d->Combocomsf->currentIndex(), -1);

  click(d->CuseSF);
  EXPECT_TRUE(d->frameparamsf->isEnabled());
  EXPECT_EQ(d->Combocomsf->currentText(), "COM3");
  // Emitting the signal stands for the user's choice but does not move the list's current entry by
  // itself. The COM5 seen after unticking and ticking again therefore comes from the number the
  // dialog kept: entry 4 is port 5.
  d->Combocomsf->activated(4);
  click(d->CuseSF);
  EXPECT_FALSE(d->frameparamsf->isEnabled());
  EXPECT_EQ(d->Combocomsf->currentIndex(), -1);
  click(d->CuseSF);
  EXPECT_EQ(d->Combocomsf->currentText(), "COM5");

  click(d->optdev[app::kBoxJ810Serial]);
  EXPECT_EQ(d->Combocom->currentText(), "COM2");
  d->Combocom->activated(0);
  // The J-810 and the ZEL-250 share one spectrometer port, so the COM1 chosen under the first is
  // still selected under the second. The form holds port numbers counted from 1, hence 1 and 5 for
  // entries 0 and 4.
  click(d->optdev[app::kBoxZel250]);
  EXPECT_EQ(d->Combocom->currentText(), "COM1");
  EXPECT_EQ(d->form().SpectroPort, 1);
  EXPECT_EQ(d->form().SFPort, 5);
}

// --- Opening -----------------------------------------------------------------------------------

TEST_F(InstallDeviceTest, OpeningShowsTheBoardDetection) {
  auto withBoard = open(true);
  EXPECT_EQ(withBoard->Label1->text(), "NI PCI-6052E board detected");
  EXPECT_EQ(core::gBoardPresent, -1);
  // The first dialog is still open here. Opening the second overwrites the shared flag, which uses
  // -1 for true and 0 for false.
  auto without = open(false);
  EXPECT_EQ(without->Label1->text(), "No board detected");
  EXPECT_EQ(core::gBoardPresent, 0);
}

TEST_F(InstallDeviceTest, OpeningTicksTheInstalledDevicesTheLaterAcquisitionDeviceWinning) {
  struct Case {
    std::int32_t mask;
    std::int16_t useBoard;
    std::vector<int> ticked;
    bool peltier;
    bool stoppedFlow;
  };
  // The J-810 has a single bit in the mask, so the board flag decides between its two boxes: -1
  // gives the analog one, 0 the serial one. When the mask names two acquisition devices, one box
  // is ticked: external wins over ZEL-200, and J-810 over ZEL-250.
  const Case cases[] = {
      {core::kZel200Device | core::kExternalDevice, -1, {app::kBoxExternal}, false, false},
      {core::kJ810Device, -1, {app::kBoxJ810Analog}, false, false},
      {core::kJ810Device, 0, {app::kBoxJ810Serial}, false, false},
      {core::kZel250Device | core::kJ810Device, 0, {app::kBoxJ810Serial}, false, false},
      {core::kZel450Device | core::kPeltierDevice | core::kStoppedFlowDevice,
       -1,
       {app::kBoxZel450},
       true,
       true},
  };
  for (const Case& c : cases) {
    // The mask and the board flag are set before the dialog is made, since its boxes are checked
    // straight after opening, without any click.
    core::SetInstalledDevices(c.mask);
    core::gUseBoard = c.useBoard;
    auto d = open();
    EXPECT_EQ(ticked(*d), c.ticked) << c.mask;
    EXPECT_EQ(d->Cpelt->isChecked(), c.peltier) << c.mask;
    EXPECT_EQ(d->CuseSF->isChecked(), c.stoppedFlow) << c.mask;
    // Entry 2 is the stopped-flow port 3 from SetUp; without that device the list has no
    // selection.
    EXPECT_EQ(d->Combocomsf->currentIndex(), c.stoppedFlow ? 2 : -1) << c.mask;
  }
}

// --- Refusals --------------------------------------------------------------------------------

struct Refusal {
  // Becomes the suffix of the test's name, so it must be unique among the rows and hold only
  // characters GoogleTest accepts there.
  const char* name;
  int box;  // -1: none
  bool peltier;
  bool stoppedFlow;
  // Weighed against the spectrometer port, which SetUp leaves at 2: a row with 2 sets up the
  // clash, a row with 1 keeps it out of the way of the refusal being tested.
  std::int16_t sfPort;
  bool board;
  std::string text;  // empty: accepted
  // The leading space in " Error" matters: the board and Peltier refusals carry it, the
  // shared-port refusal does not, and the comparison is exact.
  const char* title;
  bool untickBox = false;  // the box is unticked again after the Peltier box
};

class OkRefusal : public InstallDeviceTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(OkRefusal, RefusesWithItsMessageAndChangesNothing) {
  const Refusal& r = GetParam();
  ucn::gUcnPortNumber = r.sfPort;
  auto d = open(r.board);
  if (r.box >= 0) click(d->optdev[r.box]);
  if (r.peltier) click(d->Cpelt);
  // The Peltier box cannot be ticked while no device has enabled it, so a Peltier controller alone
  // is reached by ticking a device, then the Peltier box, then unticking the device.
  if (r.untickBox) click(d->optdev[r.box]);
  if (r.stoppedFlow) click(d->CuseSF);
  d->OK->click();

  // Rows without a text are the accepted neighbours of a refusal, such as the same port number
  // without the stopped-flow device, or with a ZEL-450, which uses no port. They end here, as the
  // checks below hold for refusals only.
  if (r.text.empty()) {
    EXPECT_TRUE(answers.texts().empty());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    return;
  }
  // An ASSERT, because the next lines index the first message shown and would read past the end if
  // there were none.
  ASSERT_EQ(answers.texts(), Calls{r.text});
  EXPECT_EQ(answers.shown()[0].title, r.title);
  EXPECT_EQ(answers.shown()[0].buttons, platform::MsgButtons::Ok);
  // Rejected is also the result a QDialog has before it is closed, so this proves that OK did not
  // accept, not that the dialog went away.
  EXPECT_EQ(d->result(), QDialog::Rejected);
  EXPECT_EQ(core::gInstalledDevices, 0);
  EXPECT_EQ(fxtest::ReadBytes(prof), "");
}

// J810SerialSamePort runs without a board on purpose: the serial J-810 needs none, so the port
// clash is the one reason left to refuse. PeltierNoBoard uses the same box, so its message comes
// from the Peltier controller and not from the device.
INSTANTIATE_TEST_SUITE_P(
    Choices, OkRefusal,
    ::testing::Values(
        Refusal{"Zel250SamePortAsStoppedFlow", app::kBoxZel250, false, true, 2, true,
                "Impossible to use the same port for acquisition and stopped flow device", "Error"},
        Refusal{"J810SerialSamePort", app::kBoxJ810Serial, false, true, 2, false,
                "Impossible to use the same port for acquisition and stopped flow device", "Error"},
        Refusal{"J810AnalogSamePort", app::kBoxJ810Analog, false, true, 2, true,
                "Impossible to use the same port for acquisition and stopped flow device", "Error"},
        Refusal{"SamePortWithoutStoppedFlow", app::kBoxZel250, false, false, 2, true, "", ""},
        Refusal{"SamePortOtherDevice", app::kBoxZel450, false, true, 2, true, "", ""},
        Refusal{"Zel450NoBoard", app::kBoxZel450, false, false, 1, false,
                std::string("Impossible to install selected device without acquisition board") +
                    kBoardTail,
                " Error"},
        Refusal{"Zel250NoBoard", app::kBoxZel250, false, false, 1, false,
                std::string("Impossible to install selected device without acquisition board") +
                    kBoardTail,
                " Error"},
        Refusal{"J810AnalogNoBoard", app::kBoxJ810Analog, false, false, 1, false,
                std::string("Impossible to install selected device without acquisition board") +
                    kBoardTail,
                " Error"},
        Refusal{"ExternalNoBoard", app::kBoxExternal, false, false, 1, false,
                std::string("Impossible to install selected device without acquisition board") +
                    kBoardTail,
                " Error"},
        Refusal{"Zel200NoBoard", app::kBoxZel200, false, false, 1, false,
                std::string("Impossible to install selected device without acquisition board") +
                    kBoardTail,
                " Error"},
        Refusal{"J810SerialNoBoard", app::kBoxJ810Serial, false, false, 1, false, "", ""},
        Refusal{"OrvexNoBoard", app::kBoxOrvex, false, false, 1, false, "", ""},
        Refusal{"ConductimeterNoBoard", app::kBoxConductimeter, false, false, 1, false, "", ""},
        Refusal{"PeltierAlone", app::kBoxZel450, true, false, 1, true,
                "Impossible to install peltier controller without acquisition device", " Error",
                true},
        Refusal{"PeltierNoBoard", app::kBoxJ810Serial, true, false, 1, false,
                std::string("Impossible to install peltier controller without acquisition board") +
                    kBoardTail,
                " Error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallDeviceTest, PeltierBoxCannotBeTickedBesideTheDiodeArray) {
  auto d = open(false);
  click(d->optdev[app::kBoxOrvex]);
  EXPECT_FALSE(d->Cpelt->isEnabled());
  d->OK->click();
  EXPECT_EQ(core::gInstalledDevices, core::kOrvexDevice);
}

// --- The mask --------------------------------------------------------------------------------

TEST_F(InstallDeviceTest, OkWritesTheMaskThatReadsBackIntoTheSameFlagsAndBoxes) {
  struct Case {
    int box;
    bool peltier;
    bool stoppedFlow;
    std::int32_t mask;
    std::int16_t useBoard;
  };
  // The masks are sums of one bit per device, written as numbers to pin the stored format. ZEL-450
  // with Peltier and stopped flow is 1 + 16 + 8 = 25, the conductimeter with Peltier is 256 + 16 =
  // 272, and the serial J-810 with stopped flow is 128 + 8 = 136.
  const Case cases[] = {
      {app::kBoxZel450, true, true, 25, -1},
      {app::kBoxConductimeter, true, false, 272, 0},  // the board is never used with it
      {app::kBoxJ810Analog, false, false, 128, -1},
      {app::kBoxJ810Serial, false, true, 136, 0},
      {app::kBoxZel200, false, false, 32, -1},
      {app::kBoxExternal, true, false, 20, -1},
  };
  for (const Case& c : cases) {
    restart();
    // SetUp runs once for the whole test while this loop restarts the state for each case, so the
    // path and the port are given again.
    core::gUcnSettingsPath = dir.file("fxucn.ini");
    ucn::gUcnPortNumber = 4;
    auto d = open();
    click(d->optdev[c.box]);
    if (c.peltier) click(d->Cpelt);
    if (c.stoppedFlow) click(d->CuseSF);
    d->OK->click();
    // The text after the stream operator is evaluated only when the assertion fails, that is, when
    // there is at least one message to index.
    ASSERT_TRUE(answers.texts().empty()) << answers.texts()[0];
    answers.clear();
    EXPECT_EQ(core::gInstalledDevices, c.mask);
    EXPECT_EQ(core::gUseBoard, c.useBoard);

    // A fresh process reads the same devices back, and the dialog shows the same choice.
    restart();
    // Reads back what OK stored. The J-810 rows show that the board flag survives too: 128 alone
    // could not tell the analog box from the serial one.
    app::ReadInstalledDevices();
    EXPECT_EQ(core::gInstalledDevices, c.mask);
    EXPECT_EQ(core::gUseBoard, c.useBoard);
    EXPECT_EQ(core::gPeltierInstalled, c.peltier ? -1 : 0);
    EXPECT_EQ(core::gStoppedFlowInstalled, c.stoppedFlow ? -1 : 0);
    auto again = open();
    EXPECT_EQ(ticked(*again), std::vector<int>{c.box}) << c.mask;
    EXPECT_EQ(again->Cpelt->isChecked(), c.peltier);
    EXPECT_EQ(again->CuseSF->isChecked(), c.stoppedFlow);
  }
}

TEST_F(InstallDeviceTest, OkSavesBothPorts) {
  auto d = open();
  click(d->optdev[app::kBoxZel250]);
  d->Combocom->activated(4);
  click(d->CuseSF);
  d->Combocomsf->activated(0);
  d->OK->click();
  EXPECT_EQ(spectro::gScanSettings.ComNumber, 5);
  EXPECT_EQ(ucn::gUcnPortNumber, 1);
  EXPECT_EQ(core::ReadIniInt16("ZEL-250", "COM Number", 0, sys), 5);
  // A value unlike the saved one is put in first, so the 1 that follows can only have come from
  // the file.
  ucn::gUcnPortNumber = 4;
  ucn::ReadUcnSettings();
  EXPECT_EQ(ucn::gUcnPortNumber, 1);
}

TEST_F(InstallDeviceTest, CancelChangesNothing) {
  auto d = open();
  click(d->optdev[app::kBoxZel450]);
  d->Cancel->click();
  EXPECT_EQ(d->result(), QDialog::Rejected);
  EXPECT_EQ(core::gInstalledDevices, 0);
  EXPECT_EQ(fxtest::ReadBytes(prof), "");
}

// --- What OK initialises ---------------------------------------------------------------------

TEST_F(InstallDeviceTest, AnUnchangedChoiceSavesAndDisconnectsButInitialisesNothing) {
  // The dialog opens on the device already installed and OK confirms it unchanged. The offsets,
  // connection flags and scope mode are given non-neutral values, so that a reset, a question or a
  // start would show.
  core::SetInstalledDevices(core::kZel250Device);
  core::gUseBoard = -1;
  spectro::gCalibrationOffset = {2, 3};
  spectro::gZel250Connected = diodearray::gOrvexConnected = -1;
  devices.findings().j810Connected() = -1;
  daq::gScopeSettings.Mode1 = 4;

  auto d = open();
  d->OK->click();
  EXPECT_TRUE(answers.texts().empty());  // no calibration question
  EXPECT_TRUE(devices.calls.empty());
  // The connection flags drop to 0 even though no instrument was started, including those of
  // instruments that are not installed.
  EXPECT_EQ(spectro::gZel250Connected, 0);
  EXPECT_EQ(devices.findings().j810Connected(), 0);
  EXPECT_EQ(diodearray::gOrvexConnected, 0);
  EXPECT_EQ(daq::gScopeSettings.Mode1, 4);
  // The default of -1 tells an entry that was never written from one that was stored.
  EXPECT_EQ(core::ReadIniInt32("Install", "Devices", -1, prof), core::kZel250Device);
}

TEST_F(InstallDeviceTest, ANewSpectrometerOffersToResetTheCalibrationThenStartsIt) {
  // One offset that is not 0 is enough to bring the question, and its text then names both, the
  // zero one included.
  spectro::gCalibrationOffset = {1.5f, 0};
  daq::gScopeSettings.Mode1 = 4;
  chart::gChartSettings.Mode2 = 3;
  daq::gScopeSettings.ChCount = 3;
  answers.answer(platform::MsgResult::Yes);

  auto d = open();
  click(d->optdev[app::kBoxZel250]);
  d->OK->click();
  ASSERT_EQ(answers.texts(),
            Calls{"Do you want to reset the previous calibration ?  ( Illumination : 1.5 nm    "
                  "Detection : 0 nm )"});
  EXPECT_EQ(answers.shown()[0].title, "Spectrometer installation");
  EXPECT_EQ(answers.shown()[0].buttons, platform::MsgButtons::YesNo);
  EXPECT_EQ(spectro::gCalibrationOffset[0], 0);
  // The order counts: the stored modes are read before the instrument is started.
  EXPECT_EQ(devices.calls, (Calls{"ReadZel250Modes", "InitZel250"}));
  // Signal types chosen for the former instrument do not carry over: the modes return to 0, and
  // the three scope channels shrink to one, channel 1. The channel array counts from 1.
  EXPECT_EQ(daq::gScopeSettings.Mode1, 0);
  EXPECT_EQ(chart::gChartSettings.Mode2, 0);
  EXPECT_EQ(daq::gScopeSettings.ChCount, 1);
  EXPECT_EQ(daq::gScopeSettings.Ch[1], 1);
  EXPECT_EQ(chart::gChartSettings.ChannelsCount, 1);
}

TEST_F(InstallDeviceTest, NewInstrumentsStartInTheirOwnWay) {
  struct Case {
    int box;
    Calls calls;
    // True for the J-810 alone, whose installation leaves the scope's signal type at 5 where the
    // others set it to 0.
    bool keepsSignalTypes;
  };
  const Case cases[] = {
      {app::kBoxZel450, {"InitZel450", "ConfigZEL450 auto"}, false},
      {app::kBoxZel200, {"InitZel200", "ConfigZEL450 auto"}, false},
      {app::kBoxJ810Serial, {"ReadJ810Settings", "InitJ810"}, true},
      {app::kBoxOrvex, {"StartDiodeArray", "ConfigDAD"}, false},
  };
  for (const Case& c : cases) {
    restart();
    core::gUcnSettingsPath = dir.file("fxucn.ini");
    devices.clear();
    spectro::gCalibrationOffset = {0, 2};  // a detection offset counts with a ZEL-450 only
    daq::gScopeSettings.Mode2 = 5;
    core::WriteIniValue("GlobalMode", "ScanMono", std::int16_t{1}, core::gProfilePath);
    // The question comes for the ZEL-450 only, so an answer is queued for that case alone. The No
    // is why its offset of 2 is still there afterwards; the other cases keep it without being
    // asked.
    if (c.box == app::kBoxZel450) answers.answer(platform::MsgResult::No);
    auto d = open();
    click(d->optdev[c.box]);
    d->OK->click();
    EXPECT_EQ(devices.calls, c.calls) << c.box;
    EXPECT_EQ(answers.texts().size(), c.box == app::kBoxZel450 ? 1u : 0u) << c.box;
    EXPECT_EQ(spectro::gCalibrationOffset[1], 2);
    EXPECT_EQ(daq::gScopeSettings.Mode2, c.keepsSignalTypes ? 5 : 0) << c.box;
    // The ZEL-450/200's start reads the global mode with it.
    const bool zel450 = c.box == app::kBoxZel450 || c.box == app::kBoxZel200;
    EXPECT_EQ(scankin::gGlobalModeSettings.ScanMono, zel450 ? 1 : 0) << c.box;
    answers.clear();
  }
}

// Applying the choice resets the board whose pulse generator sets the monochromators' directions
// and starts their drive anew. Asked during a move, the OK waits until it ends; under a run that
// has the monochromators claimed it is refused with the mover's message and applies nothing,
// then goes once the run has given the right back. Inside the start's waits a move asked (a
// panel clicked meanwhile) is refused: the monochromators are held still until it is done.
TEST_F(InstallDeviceTest, OkWaitsForAMoveAndIsRefusedUnderARunsClaim) {
  // Drivers whose ZEL-450 start asks for a move, as a click inside its wait would.
  struct MoveAskedInStart : fxtest::RecordingDevices {
    // Has three states: empty while the start has not been reached, false if the move asked inside
    // it was refused, true if one began. The comparison with false at the end thus also fails when
    // the start never ran.
    std::optional<bool> moved;
    void InitZel450() override {
      RecordingDevices::InitZel450();
      // The move, if one were granted, is a temporary that ends with this statement, so it could
      // not block the rest of the start.
      moved = findings().beginMove().has_value();
    }
  };
  const struct {
    const char* busy;
    bool move;  // else a run's claim
    Calls refusal;
  } cases[] = {{"a move under way", true, {}},
               {"a run's claim", false, {spectro::kMonochromatorsClaimedText}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.busy);
    restart();
    core::gUcnSettingsPath = dir.file("fxucn.ini");
    MoveAskedInStart drivers;
    platform::AcquisitionRight right;
    platform::AcquisitionHold runHold;
    // The claim bites only while the hold has the right. It is made for both cases, but in the
    // first the hold takes nothing and the move alone stands in the way.
    const spectro::MotionClaim claim(&drivers.findings().motion(), runHold);
    std::optional<spectro::MonochromatorMotion::Move> move =
        c.move ? drivers.findings().beginMove() : std::nullopt;
    if (!c.move) {
      ASSERT_TRUE(runHold.take(right));
    }

    fxtest::WriteBytes(prof, "");
    auto d = open();
    click(d->optdev[app::kBoxZel450]);
    d->OK->click();
    // The second click must not queue a second installation: the driver calls checked further down
    // list a single start.
    if (c.move) d->OK->click();  // again, while the first waits
    EXPECT_EQ(answers.texts(), c.refusal);
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_TRUE(drivers.calls.empty());
    EXPECT_EQ(core::gInstalledDevices, 0);
    EXPECT_EQ(fxtest::ReadBytes(prof), "");

    answers.clear();
    if (c.move) {
      move.reset();
    } else {
      // A refused OK is not remembered, so it has to be clicked again once the right is back. An
      // OK that waited for a move goes by itself when the move ends, through an event delivered by
      // the call below.
      runHold.release();
      d->OK->click();
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(drivers.calls, (Calls{"InitZel450", "ConfigZEL450 auto"}));
    EXPECT_EQ(core::gInstalledDevices, core::kZel450Device);
    EXPECT_EQ(drivers.moved, false) << "a move began inside the start";
    // This message belongs to the move asked inside the start, not to OK: the earlier messages
    // were cleared just before.
    EXPECT_EQ(answers.texts(), Calls{spectro::kMoveUnderWayText});
    EXPECT_FALSE(drivers.findings().motion().moving());
    answers.clear();
  }
}

// A kinetics shot armed on the simulated board, waiting for its trigger: a run that holds the
// board's right to acquire without claiming the monochromators.
struct ArmedShot {
  ArmedShot() : board(sim::InstallSimulatedBoard()) {
    // With the clock in the test's hands and no automatic trigger, the shot stays waiting for its
    // trigger as long as the test needs it.
    board.setManualClock(true);
    board.setAutoTriggerDelayMs(-1);
    core::gUseBoard = core::kTrue;
    core::gBoardPresent = core::kTrue;
    daq::ScopeSettings& s = k.ScopeCopy;
    // One channel, one time base and one plot, each stored at index 1. The 20 points of the time
    // base must agree with the total given below.
    s.ChannelCount = s.ChCount = s.Chsetnb = 1;
    s.Channels[1] = s.Ch[1] = 1;
    s.TimeBasesNb = 1;
    s.Period[1] = 1e-3f;
    s.Points[1] = 20;
    s.Trigger = core::kTrue;
    k.TotalPoints = 20;
    window.Plots.PlotCount = 1;
    window.Plots.SlotOrder[1] = 1;
    window.DataSaved = core::kTrue;
  }
  ~ArmedShot() {
    // Ends a run that is still active before the members go, since it works on the bench, the
    // acquisition and the window held here.
    if (run.active()) run.stopNow();
  }
  acq::KineticsRun::StartResult start() { return run.start({"", ""}); }
  // Counts the resets logged since the last clearLog(), so a test clears the log once its own
  // preparation is over.
  int boardResets() const {
    return static_cast<int>(std::count(board.log().begin(), board.log().end(), "tools.reset 1"));
  }

  // Members are built in this order: the simulated board is installed before the bench, which
  // takes the board in use, and the run comes last because it refers to the three members above
  // it.
  sim::SimBoard& board;
  app::InstrumentBench bench;  // over the board in use, whose right the installation asks
  daq::KineticsAcquisition k;
  graph::GraphWindowState window;
  acq::KineticsRun run{bench, k, window};
};

constexpr const char* kRunHoldsTheBoardText =
    "An acquisition is running: stop it before changing the installed devices.";

// Applying the choice resets the board and starts the instruments anew. Under a run that holds
// the right to acquire, whether it held it at the click or took it while OK waited for a move,
// OK is refused with a message: the board is not reset, no instrument is started, nothing is
// written and the dialog stays open. Once the run has ended, OK applies.
TEST_F(InstallDeviceTest, OkIsRefusedWhileARunHoldsTheRightToAcquire) {
  const struct {
    const char* when;
    bool startedDuringAMove;
  } cases[] = {{"held at the click", false}, {"taken while OK waits for a move", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    restart();
    core::gUcnSettingsPath = dir.file("fxucn.ini");
    devices.clear();
    ArmedShot shot;
    std::optional<spectro::MonochromatorMotion::Move> move =
        c.startedDuringAMove ? devices.findings().beginMove() : std::nullopt;
    if (c.startedDuringAMove) {
      ASSERT_TRUE(move);
    } else {
      ASSERT_EQ(shot.start(), acq::KineticsRun::StartResult::Started);
    }
    fxtest::WriteBytes(prof, "");
    // Cleared after the run has started in the first case, so that the resets counted later are
    // those of OK alone.
    shot.board.clearLog();

    auto d = open();
    click(d->optdev[app::kBoxZel450]);
    d->OK->click();
    if (c.startedDuringAMove) {
      // OK found the right free when it was clicked and is now waiting. The run takes the right
      // before the move ends, so the refusal shows that OK asks for it again when it resumes.
      ASSERT_EQ(shot.start(), acq::KineticsRun::StartResult::Started);
      move.reset();
      QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(answers.texts(), Calls{kRunHoldsTheBoardText});
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(shot.boardResets(), 0);
    EXPECT_TRUE(devices.calls.empty());
    EXPECT_EQ(core::gInstalledDevices, 0);
    EXPECT_EQ(fxtest::ReadBytes(prof), "");
    EXPECT_EQ(shot.run.state(), acq::KineticsRun::State::WaitingForTrigger);

    answers.clear();
    // Stopping the run gives the right back, and the next OK applies at once, with exactly one
    // board reset.
    shot.run.stopNow();
    d->OK->click();
    EXPECT_TRUE(answers.texts().empty());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(shot.boardResets(), 1);
    EXPECT_EQ(devices.calls, (Calls{"InitZel450", "ConfigZEL450 auto"}));
    EXPECT_EQ(core::gInstalledDevices, core::kZel450Device);
  }
}

// The installation holds the right itself while it resets the board and starts the instruments,
// whose waits let events run: a run asked to start inside them (here, inside the calibration
// question) finds the board busy and starts nothing; the right is free again once OK is done.
TEST_F(InstallDeviceTest, ARunAskedToStartInsideTheInstallationStartsNothing) {
  ArmedShot shot;
  // An offset that is not 0 brings up the calibration question, the point inside the installation
  // where the handler below tries to start the run.
  spectro::gCalibrationOffset = {1.5f, 0};
  std::optional<acq::KineticsRun::StartResult> startedInside;
  const platform::MsgHandler previous = platform::SetMsgHandler([&](const platform::MsgRequest&) {
    startedInside = shot.start();
    return platform::MsgResult::No;
  });
  auto d = open();
  click(d->optdev[app::kBoxZel250]);
  d->OK->click();
  // The handler refers to locals of this test, so the former one is put back before they go. Had
  // the question not come, the optional would be empty and the check for Busy would fail.
  platform::SetMsgHandler(previous);
  EXPECT_EQ(startedInside, acq::KineticsRun::StartResult::Busy);
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(shot.run.state(), acq::KineticsRun::State::Idle);
  EXPECT_EQ(shot.start(), acq::KineticsRun::StartResult::Started);
}

}  // namespace

namespace {

// The ZEL-450's set-up panel, opened by OK once its drive has started, lets events run: a run
// may start inside it (a stopped-flow shot fired by the autorun's timer). What the installation
// still does after the panel (the Peltier's set-point, reset on the board's digital lines) is not
// done under that run.
TEST_F(InstallDeviceTest, ARunStartedInsideTheZel450SetUpPanelMeetsNothingOfTheInstallation) {
  ArmedShot shot;
  std::optional<acq::KineticsRun::StartResult> startedInside;
  std::vector<std::string> boardAfterStart;
  devices.clear();
  spectro::gSpectrometerPanels.configZel450 = [&] {
    devices.calls.push_back("ConfigZEL450");
    // Unlike a start tried inside the calibration question, this one must succeed: the
    // installation has given the right back by the time the panel opens. The log is then cleared,
    // so whatever it holds at the end was written under the run.
    startedInside = shot.start();
    shot.board.clearLog();
  };
  auto d = open();
  click(d->optdev[app::kBoxZel450]);
  click(d->Cpelt);
  // Without the Peltier controller there would be no set-point left to write after the panel, and
  // the empty log would prove nothing.
  ASSERT_TRUE(d->Cpelt->isChecked());
  d->OK->click();
  // Delivers whatever OK has posted for later, so that a delayed write to the board would be in
  // the log before it is checked.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(d->result(), QDialog::Accepted);
  ASSERT_EQ(startedInside, acq::KineticsRun::StartResult::Started);
  EXPECT_EQ(shot.run.state(), acq::KineticsRun::State::WaitingForTrigger);
  EXPECT_EQ(shot.board.log(), std::vector<std::string>{})
      << "the board was written under the run";
}

}  // namespace
