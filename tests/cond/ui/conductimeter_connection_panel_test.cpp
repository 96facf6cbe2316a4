// The conductimeter's connection panel against the simulated potentiostat through the built
// library: the connection and firmware load at its first opening, Connect, Disconnect, the
// channel buttons, and a library that cannot be loaded.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "app/instrument_bench.h"
#include "app/ui/instrument_panel.h"
#include "app/ui/window_handlers.h"
#include "cond/conductimeter_panel.h"
#include "cond/ui/conductimeter_connection_panel.h"
#include "core/installed_devices.h"
#include "msgbox_answerer.h"
#include "platform/process_reset.h"
#include "tests/cond/cond_fixture.h"

namespace cond {
namespace {

// Opens the connection panel, works it through its own buttons and text boxes, and compares its
// two status labels with the connection state kept in globals. Building the panel is already an
// action: with the conductimeter in the given installation and no connection yet, the constructor
// reads the settings, connects and loads the firmware. The settings file, simulator and library
// path therefore have to be in place before the panel is built. The simulator gives independent
// evidence, through its count of opened connections and the kernelLoaded flag of a channel. Link
// and channel are judged separately, so a channel can fail in red while the link stays green.
const QColor kOrange(255, 192, 128), kGreen(192, 255, 192), kRed(255, 0, 0), kGrey(192, 192, 192);

// Reads the palette's Window role, so it sees the colour assigned to the label and works without
// the panel being painted.
QColor Background(const QLabel* l) {
  return l->palette().color(QPalette::Window);
}

class SetupcondTest : public fxtest::CondLinkTest {
 protected:
  void SetUp() override {
    CondLinkTest::SetUp();
    installed.conductimeter = true;
  }
  void TearDown() override {
    // This flag is global and two of the tests set it, so it is cleared here before the next test
    // builds its panel.
    core::gConductimeterInstalled = 0;
    CondLinkTest::TearDown();
    platform::RemoveInstalledParts();
  }
  // Callers pass the key lines alone, each ending in CRLF; a key left out, such as Channel, leaves
  // the panel on its default, channel 0.
  void writeSettings(const std::string& cmi) {
    fxtest::WriteBytes(dir.file("fxcond.ini"), "[CMI]\r\n" + cmi);
  }
  // Text and colour are checked together, so a label that changes its words but keeps the colour
  // of the former state fails.
  static void expectState(const Setupcond& p, const char* link, QColor linkColour,
                          const char* channel, QColor channelColour) {
    EXPECT_EQ(p.Labelconnect->text(), link);
    EXPECT_EQ(Background(p.Labelconnect), linkColour);
    EXPECT_EQ(p.Labelloaded->text(), channel);
    EXPECT_EQ(Background(p.Labelloaded), channelColour);
  }
  // Connect, Disconnect and Close must stay enabled in any state. The firmware button has to
  // follow the live global, which lets the same helper serve before and after a connection.
  static void expectButtonsUsable(const Setupcond& p) {
    EXPECT_TRUE(p.bconnect->isEnabled());
    EXPECT_TRUE(p.Command3->isEnabled());
    EXPECT_TRUE(p.Command1->isEnabled());
    EXPECT_EQ(p.bloadf->isEnabled(), gConductimeterConnected == 1);
  }
  core::Installation installed;  // what the panel is opened for
  fxtest::MsgBoxAnswerer answers;
};

TEST_F(SetupcondTest, FirstOpeningReadsTheSettingsConnectsAndLoadsTheFirmware) {
  startSim();
  // With the channel put in state 0, the "Channel Ready" expected below has to come from the
  // firmware load.
  sim_->withChannel(3, [](sim::SimChannel& ch) { ch.state = 0; });
  writeSettings("IP= 127.0.0.1 \r\nChannel=2\r\n");
  // The library shows its upload gauge while it loads the firmware (it lets events run).
  bool gaugeSeen = false;
  QTimer watch;
  // The result is latched with "or", because the gauge is gone again by the time the constructor
  // returns.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      gaugeSeen = gaugeSeen || (top->objectName() == "GaugeForm" && top->isVisible());
  });
  // A zero interval fires whenever events are processed. It must be running before the
  // constructor, since the whole load happens inside it.
  watch.start(0);
  Setupcond panel{installed};
  watch.stop();
  EXPECT_TRUE(gaugeSeen);
  EXPECT_EQ(panel.windowTitle(), "QTR-200 Control");
  EXPECT_TRUE(panel.Labeldll->text().startsWith("Library "));
  // "Library " alone is 8 characters, so a longer text proves that something follows it.
  EXPECT_GT(panel.Labeldll->text().size(), 8);
  EXPECT_EQ(Background(panel.Labeldll), QColor(224, 224, 224));
  EXPECT_EQ(panel.Textipadress->text(), "127.0.0.1");
  EXPECT_EQ(panel.Textchannel->text(), "2");
  expectState(panel, "Connection OK", kGreen, "Channel Ready", kGreen);
  EXPECT_EQ(gConductimeterConnected, 1);
  EXPECT_EQ(gConductimeterChannelState, 1);
  // The library counts channels from 1: the selection's entry 2 is the instrument's channel 3.
  sim_->withChannel(3, [](sim::SimChannel& ch) { EXPECT_TRUE(ch.kernelLoaded); });
  // Channel 1 is what a selection of 0 would load, so this catches a panel that ignores Channel=2.
  sim_->withChannel(1, [](sim::SimChannel& ch) { EXPECT_FALSE(ch.kernelLoaded); });
  expectButtonsUsable(panel);
  EXPECT_TRUE(answers.shown().empty());
}

TEST_F(SetupcondTest, OpeningWhileConnectedNeitherReadsTheSettingsNorConnects) {
  startSim();
  loadSettings();
  ConnectPotentiostat();
  ASSERT_EQ(gConductimeterConnected, 1);
  writeSettings("IP=127.0.0.9\r\nChannel=4\r\n");
  const int before = connectionsOpened();
  Setupcond panel{installed};
  EXPECT_EQ(connectionsOpened(), before);
  EXPECT_EQ(panel.Textipadress->text(), "127.0.0.1");
  EXPECT_EQ(panel.Textchannel->text(), "0");
  expectState(panel, "Connection OK", kGreen, "Channel Ready", kGreen);
}

TEST_F(SetupcondTest, OpenedForInstrumentsWithoutTheConductimeterItConnectsNothing) {
  startSim();
  writeSettings("IP=127.0.0.1\r\nChannel=2\r\n");
  installed.conductimeter = false;
  core::gConductimeterInstalled = core::kTrue;  // the profile's flag is not what counts
  const int before = connectionsOpened();
  Setupcond panel{installed};
  EXPECT_EQ(connectionsOpened(), before);
  EXPECT_EQ(gConductimeterConnected, 0);
  expectState(panel, "Disconnected", kOrange, "----", kGrey);
  expectButtonsUsable(panel);
}

TEST_F(SetupcondTest, ConnectDisconnectAndTheShortAddressRule) {
  startSim();
  writeSettings("IP=127.0.0.1\r\n");
  Setupcond panel{installed};
  ASSERT_EQ(gConductimeterConnected, 1);

  // Connect while connected: disconnected first, then connected again without a firmware load.
  const int before = connectionsOpened();
  // Cleared by hand so that a firmware load during the reconnection would show by setting it
  // again.
  sim_->withChannel(1, [](sim::SimChannel& ch) { ch.kernelLoaded = false; });
  panel.bconnect->click();
  EXPECT_EQ(connectionsOpened(), before + 1);
  expectState(panel, "Connection OK", kGreen, "Channel Ready", kGreen);
  sim_->withChannel(1, [](sim::SimChannel& ch) { EXPECT_FALSE(ch.kernelLoaded); });

  panel.Command3->click();
  EXPECT_EQ(gConductimeterConnected, 0);
  EXPECT_EQ(gConductimeterChannelState, 0);
  expectState(panel, "Disconnected", kOrange, "----", kGrey);
  expectButtonsUsable(panel);
  // Stated outright because the helper compares the button with the global and does not fix which
  // state is expected.
  EXPECT_FALSE(panel.bloadf->isEnabled());

  // Fewer than 7 characters: stored, not connected to.
  panel.Textipadress->setText("  1.2.3 ");
  panel.bconnect->click();
  EXPECT_EQ(gConductimetrySettings.IP, "1.2.3");
  // Trimmed, the address has 5 characters, so the count stays where the earlier reconnection left
  // it.
  EXPECT_EQ(connectionsOpened(), before + 1);
  expectState(panel, "Disconnected", kOrange, "----", kGrey);
  expectButtonsUsable(panel);

  panel.Textipadress->setText("127.0.0.1");
  panel.bconnect->click();
  EXPECT_EQ(connectionsOpened(), before + 2);
  expectState(panel, "Connection OK", kGreen, "Channel Ready", kGreen);
  EXPECT_TRUE(panel.bloadf->isEnabled());
}

TEST_F(SetupcondTest, ChannelStaysWithinTheInstrumentAndTheLastOneTakesItsFirmware) {
  startSim();
  writeSettings("IP=127.0.0.1\r\n");
  Setupcond panel{installed};
  // The channel is already 0 here, so a click down must not take it to -1.
  panel.chdown->click();
  EXPECT_EQ(panel.Textchannel->text(), "0");
  // Nine clicks from 0 go two past the limit of 7. That last selection is the simulator's channel
  // 8, as the load below confirms.
  for (int i = 0; i < 9; ++i) panel.chup->click();
  EXPECT_EQ(panel.Textchannel->text(), "7");
  EXPECT_EQ(gConductimetrySettings.Channel, 7);
  panel.bloadf->click();
  sim_->withChannel(8, [](sim::SimChannel& ch) { EXPECT_TRUE(ch.kernelLoaded); });
  expectState(panel, "Connection OK", kGreen, "Channel Ready", kGreen);

  // State 0 together with a failing load leaves the channel not ready, while the connection itself
  // is untouched.
  sim_->withChannel(8, [](sim::SimChannel& ch) {
    ch.failKernel = true;
    ch.state = 0;
  });
  panel.bloadf->click();
  expectState(panel, "Connection OK", kGreen, "Channel failure", kRed);
  expectButtonsUsable(panel);
}

TEST_F(SetupcondTest, WithoutTheLibraryThePanelSaysSoAndStaysUsable) {
  // The path must be set before the panel is built, as the library label is filled in while it
  // opens.
  SetPtx2LibraryPath(dir.file("missing/libptx2lib.so"));
  writeSettings("IP=127.0.0.1\r\n");
  Setupcond panel{installed};
  EXPECT_EQ(panel.Labeldll->text(), "Library error");
  EXPECT_EQ(Background(panel.Labeldll), kRed);
  EXPECT_EQ(gConductimeterConnected, 0);
  expectState(panel, "Disconnected", kOrange, "----", kGrey);
  expectButtonsUsable(panel);
  // A full-length address is needed here: a short one would be stored without an attempt, and the
  // label would not turn to "Connection failure".
  panel.Textipadress->setText("127.0.0.1");
  panel.bconnect->click();
  expectState(panel, "Connection failure", kRed, "----", kGrey);
  expectButtonsUsable(panel);
  // Disconnect also clears a failed attempt, although no connection was ever made.
  panel.Command3->click();
  expectState(panel, "Disconnected", kOrange, "----", kGrey);
}

TEST_F(SetupcondTest, DeviceButtonShowsThePanelModally) {
  startSim();
  writeSettings("IP=127.0.0.1\r\n");
  core::gConductimeterInstalled = core::kTrue;  // the profile the program's bench reads
  app::InstrumentBench bench;
  app::InstallWindowHandlers(bench);
  QString title, state;
  // The panel connects while it loads (the library lets events run meanwhile): the answer waits
  // for the modal loop, and gives up after a few seconds whatever is open.
  QTimer closer;
  int ticks = 0;
  // Title and state are copied before Command1 is clicked, because that click ends the modal loop
  // and the panel may not outlive it. Without a visible panel the ticks add up, and after 300 of
  // them at 10 ms, about 3 seconds, whatever modal window is open gets closed so the test cannot
  // hang.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* panel = qobject_cast<Setupcond*>(modal); panel && panel->isVisible()) {
      title = panel->windowTitle();
      state = panel->Labelconnect->text();
      panel->Command1->click();
    } else if (++ticks > 300 && modal) {
      modal->close();
    }
  });
  closer.start(10);
  // Blocks until the panel closes, so the timer has to be started first.
  app::DeviceButtonClick();
  closer.stop();
  EXPECT_EQ(title, "QTR-200 Control");
  EXPECT_EQ(state, "Connection OK");
  // The handler is global and was installed for the local bench, so it must not remain after this
  // test.
  SetSetupcondHandler(nullptr);
}

}  // namespace
}  // namespace cond
