// The chart set-up dialog: loading from the stored set-up, the time-base boxes and their key
// filters, the channel and reference rules, the live V0 search on the simulated board, OK for
// each installed device, its refusals, and Cancel leaving everything as it was.

#include "chart/ui/set_up_chart.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/settings_catalogue.h"
#include "chart/chart_state.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "fake_instruments.h"
#include "graph/acquisition_window.h"
#include "graph/graph_window.h"
#include "msgbox_answerer.h"
#include "platform/beep.h"
#include "platform/board_in_use.h"
#include "sim/sim_board.h"
#include "spectro/spectro_state.h"
#include "tests/app/catalogue_fixture.h"
#include "titrator/titrator_state.h"
#include "ucn/ucn_state.h"

namespace chart {
namespace {

using fxtest::MsgBoxAnswerer;

// A window that only counts the set-ups it is given.
class StubCaller : public QObject, public graph::GraphWindow, public graph::AcquisitionWindow {
 public:
  // Identifies the stub as a chart window; the null widget and graph below mean that the tests
  // using it never have a real window behind the dialog.
  std::int16_t windowMode() const override { return graph::kChartWindow; }
  QWidget* widget() override { return nullptr; }
  graph::GraphWidget* graph() override { return nullptr; }
  void bSetup() override {}
  // Copies the global record at the moment of the call, not after the click has returned. A test
  // reading seen therefore also proves that the dialog had stored its values before it called
  // InitDMA.
  void InitDMA(std::int16_t) override {
    ++initCount;
    seen = gChartSettings;
  }
  int initCount = 0;
  ChartSettings seen;
};

// Gives each test a simulated board, a beep counter and a fake set of instruments in place of the
// real ones. Tests change globals or installed devices first and call open() afterwards, because
// the dialog fills its boxes from them on opening. The dialog is declared last, so it would also
// be destroyed before the caller and instruments it was handed.
class SetUpChartTest : public fxtest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    board.setManualClock(true);
    board.setNoiseEnabled(false);
    // The call hands back the board it replaces. That pointer is kept because this board is a
    // member of the fixture and must not stay current once the fixture is gone.
    previousBoard = platform::SetCurrentBoard(&board);
    // The handler captures this fixture, so TearDown has to put the earlier one back before the
    // fixture is destroyed.
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    core::gUseBoard = core::kTrue;
    // The device flag goes in before the board is initialised, since InitDAQBoard is given the
    // installation read from the profile.
    install(core::kExternalDevice);
    app::ReadDeviceSettings();  // the profile's defaults: signal 1, 101 points every 100 ms
    daq::InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
    instruments.installed = core::InstallationFromProfile();
  }
  void TearDown() override {
    // The dialog goes first, while the board and the beep handler it was opened with are still in
    // place; the base class, set up first, is torn down last.
    dialog.reset();
    platform::SetBeepHandler(previousBeep);
    platform::SetCurrentBoard(previousBoard);
    CatalogueTest::TearDown();
  }

  // The dialog is handed the devices; the set-up form it shares with the other modes still reads
  // them from the profile, so both say the same.
  void install(std::int32_t devices) {
    // Devices are added to those already flagged, never removed. A test that installs the Peltier
    // device therefore still has the external device from SetUp.
    core::SetInstalledDevices(core::InstalledDevicesFromFlags() | devices);
    instruments.installed = core::InstallationFromProfile();
  }
  // Opens a fresh dialog and destroys any earlier one, so a reference from a previous call is
  // dangling after the next open() or dialog.reset().
  SetUpChart& open() {
    dialog = std::make_unique<SetUpChart>(instruments, nullptr, &caller);
    dialog->show();
    return *dialog;
  }
  // Sends the focus-out event straight to the box, which works whether or not the box really holds
  // the keyboard focus. sendEvent is synchronous, so the box's reaction is complete on return.
  static void leave(QLineEdit* box) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &out);
  }
  static bool press(QWidget* w, int key, const QString& text) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    return QCoreApplication::sendEvent(w, &event) && event.isAccepted();
  }
  // True when the box took the character.
  static bool typeChar(QLineEdit* box, QChar c) {
    const QString before = box->text();
    // Puts the cursor at the end and drops any selection, so the character is appended and does
    // not replace text: a '.' typed into "10" gives "10.", while an 'a' refused in "101" leaves
    // "101" and the result is false.
    box->end(false);
    QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(box, &event);
    return box->text() != before;
  }

  sim::SimBoard board;
  platform::Board* previousBoard = nullptr;
  std::function<void()> previousBeep;
  int beeps = 0;
  StubCaller caller;
  fxtest::FakeInstruments instruments;
  std::unique_ptr<SetUpChart> dialog;
};

TEST_F(SetUpChartTest, LoadShowsTheStoredSetUp) {
  // 93784 s is 86400 + 2 * 3600 + 3 * 60 + 4, that is 1 day, 2 hours, 3 minutes and 4 seconds,
  // shown below as 01-02:03:04.
  gChartSettings.RunTime = 93784;
  gChartSettings.UseRunTime = core::kTrue;
  SetUpChart& d = open();
  EXPECT_EQ(d.windowTitle(), " Data Acquisition Setup");
  ASSERT_EQ(d.ComboPeriod->count(), 20);
  EXPECT_EQ(d.ComboPeriod->currentText(), "100 ms");
  EXPECT_EQ(d.ComboPeriod->itemText(0), QString::fromUtf8("10 µs"));
  EXPECT_EQ(d.TextPts->text(), "101");
  // The window spans the intervals between points, one fewer than the points: (101 - 1) * 0.1 s =
  // 10 s.
  EXPECT_EQ(d.TextT1->text(), "10");
  EXPECT_TRUE(d.CheckUseRunTime->isChecked());
  EXPECT_TRUE(d.TextRunTime->isEnabled());
  EXPECT_EQ(d.TextRunTime->text(), "01-02:03:04");
  EXPECT_TRUE(d.CN[1]->isChecked());
  EXPECT_FALSE(d.CN[3]->isChecked());
  EXPECT_FALSE(d.frameshutter->isEnabled());
  EXPECT_EQ(d.Comboshutter->count(), 0);

  d.CheckUseRunTime->click();
  EXPECT_FALSE(d.TextRunTime->isEnabled());
  // A new period keeps the 101 points and recomputes the window: 100 * 2 s = 200 s.
  d.ComboPeriod->setCurrentIndex(14);  // 2 s
  EXPECT_EQ(d.TextT1->text(), "200");
}

TEST_F(SetUpChartTest, AStoredPeriodOutsideTheListLeavesNoSelectionAndOkRefuses) {
  // 0.3 s matches no entry of the period list, so the combo has index -1 and there is nothing to
  // compute a window from.
  gChartSettings.Period = 0.3f;
  const ChartSettings before = gChartSettings;
  SetUpChart& d = open();
  EXPECT_EQ(d.ComboPeriod->currentIndex(), -1);
  EXPECT_EQ(d.TextT1->text(), "");
  d.TextPts->setText("50");
  leave(d.TextPts);  // no period to time it: nothing fails
  EXPECT_EQ(d.TextT1->text(), "");

  MsgBoxAnswerer answers;
  d.bOK->click();
  // Exactly one box is expected: the refusal must stop OK there, with no second message and
  // nothing stored.
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].icon, platform::MsgIcon::Exclamation);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(caller.initCount, 0);
  EXPECT_EQ(gChartSettings.Period, before.Period);
  EXPECT_EQ(gChartSettings.Points, before.Points);
}

TEST_F(SetUpChartTest, TimeBaseBoxesFilterKeysAndClampOnEnter) {
  SetUpChart& d = open();
  EXPECT_FALSE(typeChar(d.TextPts, 'a'));
  EXPECT_FALSE(typeChar(d.TextPts, '.'));
  // One beep for each refused character so far, the letter and the decimal point; the points box
  // takes whole numbers only, whereas the window box accepts a point.
  EXPECT_EQ(beeps, 2);
  EXPECT_TRUE(typeChar(d.TextT1, '.'));
  EXPECT_FALSE(typeChar(d.TextT1, '-'));

  // 5 is below the minimum of 10 points, and the window follows the corrected count: 9 * 0.1 s =
  // 0.9 s.
  d.TextPts->setText("5");
  press(d.TextPts, Qt::Key_Return, "\r");
  EXPECT_EQ(d.TextPts->text(), "10");
  EXPECT_EQ(d.TextT1->text(), "0.9");
  // The upper limit is 8000 points, giving 7999 * 0.1 s = 799.9 s. Leaving the box applies the
  // same clamp as Enter.
  d.TextPts->setText("9999");
  leave(d.TextPts);
  EXPECT_EQ(d.TextPts->text(), "8000");
  EXPECT_EQ(d.TextT1->text(), "799.9");
  // A window of 0 s would mean a single point, so the count is raised to 10 and the box is
  // rewritten with the window those 10 points really span.
  d.TextT1->setText("0");
  press(d.TextT1, Qt::Key_Return, "\r");
  EXPECT_EQ(d.TextPts->text(), "10");
  EXPECT_EQ(d.TextT1->text(), "0.9");
}

// At 10 µs, 1234 points span 0.01233 s, shown 0.0123: Enter in that box, or leaving it, keeps the
// 1234 points (read back, 0.0123 s gave 1231), and so does OK; a window typed is read as typed.
TEST_F(SetUpChartTest, AWindowBoxNobodyChangedKeepsThePoints) {
  SetUpChart& d = open();
  d.ComboPeriod->setCurrentIndex(0);  // 10 µs
  d.TextPts->setText("1234");
  press(d.TextPts, Qt::Key_Return, "\r");
  ASSERT_EQ(d.TextT1->text(), "0.0123");
  press(d.TextT1, Qt::Key_Return, "\r");
  EXPECT_EQ(d.TextPts->text(), "1234");
  leave(d.TextT1);
  EXPECT_EQ(d.TextPts->text(), "1234");
  EXPECT_EQ(d.TextT1->text(), "0.0123");
  // Same number as the text shown, but different characters, so it counts as typed and is
  // converted: 0.0123 s / 10 µs = 1230 intervals, hence 1231 points.
  d.TextT1->setText("0.01230");
  press(d.TextT1, Qt::Key_Return, "\r");
  EXPECT_EQ(d.TextPts->text(), "1231");
}

// A time window or a reference level single precision cannot hold is refused, naming its box,
// and nothing changes: the window keeps its points, the box showing their window again (1e39 s was
// taken for 8000 points), and OK applies nothing (a level of 1e39 V was kept as an infinity).
TEST_F(SetUpChartTest, ABoxSinglePrecisionCannotHoldIsRefused) {
  SetUpChart& d = open();
  d.ComboPeriod->setCurrentIndex(9);  // 50 ms
  d.TextPts->setText("200");
  press(d.TextPts, Qt::Key_Return, "\r");
  // Taken from the box itself, so the check after the refusal compares with exactly what was
  // displayed before.
  const QString window = d.TextT1->text();
  {
    MsgBoxAnswerer answers;
    // The largest single-precision value is about 3.4e38, so 1e39 is a valid number as text but
    // would become infinite as a float.
    d.TextT1->setText("1e39");
    press(d.TextT1, Qt::Key_Return, "\r");
    EXPECT_EQ(answers.texts(), std::vector<std::string>{"The value 1e39 of Time Window (s) lies "
                                                        "beyond the range of single-precision "
                                                        "numbers."});
    EXPECT_EQ(d.TextPts->text(), "200");
    EXPECT_EQ(d.TextT1->text(), window);
  }
  // Signal types are looked up by item data, not by row, so the test does not depend on the order
  // of the list. findData gives -1 when the type is absent, and the assertion then ends the test.
  const int absorbance = d.ComboMode[1]->findData(2, Qt::UserRole);
  ASSERT_GE(absorbance, 0);
  d.ComboMode[1]->setCurrentIndex(absorbance);
  d.TextI0[1]->setText("1e39");
  // A recognisable value set after the dialog has opened: if OK wrote anything to V0 before
  // refusing, 1.5 would be gone.
  spectro::gChannelReferences.V0[1] = 1.5f;
  MsgBoxAnswerer answers;
  d.bOK->click();
  EXPECT_EQ(answers.texts(), std::vector<std::string>{"The value 1e39 of V0 (V) of set 1 lies "
                                                      "beyond the range of single-precision "
                                                      "numbers."});
  EXPECT_NE(d.result(), QDialog::Accepted);
  EXPECT_EQ(caller.initCount, 0);
  EXPECT_EQ(spectro::gChannelReferences.V0[1], 1.5f);
}

TEST_F(SetUpChartTest, FirstChannelOfASetCopiesToTheSecondUnderReferenceCdAndAnisotropy) {
  // Only the sign of modeRow is used: a negative value ticks the reference box, and 0 leaves the
  // set as it was loaded.
  struct Case {
    const char* what;
    int set;
    int modeRow;  // -1: keep the type, tick the reference box instead
    bool copies;
  };
  const Case cases[] = {
      {"plain type", 1, 0, false}, {"reference", 1, -1, true}, {"reference set 2", 2, -1, true}};
  for (const Case& c : cases) {
    SetUpChart& d = open();
    const auto s = static_cast<std::size_t>(c.set);
    if (c.modeRow < 0) d.cRef[s]->click();
    // Set s owns channels 2s - 1 and 2s: set 1 has 1 and 2, set 2 has 3 and 4.
    QCheckBox* first = d.CN[2 * s - 1];
    QCheckBox* second = d.CN[2 * s];
    if (first->isChecked()) first->click();  // start from both off where possible
    // Read after the first box has been cleared, since under a reference that click may already
    // have changed the second one.
    const bool secondBefore = second->isChecked();
    first->click();
    if (c.copies) {
      EXPECT_EQ(second->isChecked(), first->isChecked()) << c.what;
    } else {
      EXPECT_EQ(second->isChecked(), secondBefore) << c.what;
    }
    // Each case starts from a newly loaded dialog, so ticks made in one do not reach the next.
    dialog.reset();
  }
  // CD (item data 4) on set 1 copies without a reference.
  SetUpChart& d = open();
  const int cd = d.ComboMode[1]->findData(4, Qt::UserRole);
  // The CD part runs only if the list offers that type.
  if (cd >= 0) {
    d.ComboMode[1]->setCurrentIndex(cd);
    if (d.CN[1]->isChecked()) d.CN[1]->click();
    d.CN[1]->click();
    EXPECT_EQ(d.CN[2]->isChecked(), d.CN[1]->isChecked());
  }
}

// Switching set 1 to CD shows its autozero, display and range frames; back in Fluorescence the
// dialog is as large as at its opening again, and that is what it shows: no empty band where the
// frames were, nor at the opening where the hidden controls had been counted.
TEST_F(SetUpChartTest, SwitchingTheSignalTypeLeavesNoEmptyBand) {
  SetUpChart& d = open();
  // Lets pending layout work finish before the height is read; the same is needed after each
  // change of type below.
  QCoreApplication::processEvents();
  const int opened = d.height();
  EXPECT_EQ(opened, d.sizeHint().height());
  QComboBox* mode = d.ComboMode[1];
  const int fluorescence = mode->currentIndex();
  ASSERT_EQ(mode->currentData().toInt(), 0);
  // The second round catches a height that creeps up with each switch, which a single round trip
  // could miss.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    mode->setCurrentIndex(mode->findData(4));
    QCoreApplication::processEvents();
    ASSERT_TRUE(d.FrameCD[1]->isVisible());
    EXPECT_GT(d.height(), opened);
    EXPECT_EQ(d.height(), d.sizeHint().height());
    mode->setCurrentIndex(fluorescence);
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.FrameCD[1]->isVisible());
    EXPECT_EQ(d.height(), opened);
  }
}

// The list follows the installation the dialog is handed, whatever the profile holds.
TEST_F(SetUpChartTest, ShutterListOnlyWithAZel450) {
  // Set directly and not through install(), so the profile is left without this device and only
  // the handed-over installation can explain the filled list.
  instruments.installed.zel450 = true;
  gChartShutterMode = 1;
  SetUpChart& d = open();
  EXPECT_TRUE(d.frameshutter->isEnabled());
  ASSERT_EQ(d.Comboshutter->count(), 2);
  EXPECT_EQ(d.Comboshutter->itemText(0), "Always open");
  EXPECT_EQ(d.Comboshutter->currentText(), "Open for measurement");
}

TEST_F(SetUpChartTest, V0SearchShowsTheRunningMeanAndRefusesTheCloseUntilStopped) {
  // A constant signal without noise makes the running mean 2.5 however many samples are taken, so
  // the box can be compared as exact text.
  board.setSignal(0, sim::SimSignal::Constant(2.5));
  daq::InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
  SetUpChart& d = open();
  d.ComboMode[1]->setCurrentIndex(d.ComboMode[1]->findData(2, Qt::UserRole));  // absorbance
  d.RunI0[1]->click();
  EXPECT_EQ(d.RunI0[1]->text(), "&Stop");
  EXPECT_FALSE(d.bOK->isEnabled());
  EXPECT_FALSE(d.bCancel->isEnabled());
  EXPECT_FALSE(d.SetFrame[2]->isEnabled());
  EXPECT_FALSE(d.RunG[1]->isEnabled());
  EXPECT_TRUE(d.Timer1->isActive());
  // The ticks are called by hand, so the test does not wait for the real timer.
  d.Timer1_Timer();
  d.Timer1_Timer();
  EXPECT_EQ(d.TextI0[1]->text(), "2.5");

  {
    MsgBoxAnswerer answers;
    // Escape in a QDialog also ends in reject(), so disabling the Cancel button is not enough: the
    // refusal has to be made here too.
    d.reject();
    EXPECT_TRUE(answers.sawText("You must stop V0 acquisition before closing window"));
    EXPECT_TRUE(d.isVisible());
  }
  // The same button stops the search, and everything locked at its start must be usable again.
  d.RunI0[1]->click();
  EXPECT_EQ(d.RunI0[1]->text(), "&Find");
  EXPECT_FALSE(d.Timer1->isActive());
  EXPECT_TRUE(d.bOK->isEnabled());
  EXPECT_TRUE(d.bCancel->isEnabled());
  EXPECT_TRUE(d.SetFrame[2]->isEnabled());
  EXPECT_TRUE(d.RunG[1]->isEnabled());
}

TEST_F(SetUpChartTest, OkWithAnExternalDeviceBuildsTheRecordAndCallsInitDma) {
  install(core::kPeltierDevice);
  SetUpChart& d = open();
  const int absorbance = d.ComboMode[1]->findData(2, Qt::UserRole);
  ASSERT_GE(absorbance, 0);
  d.ComboMode[1]->setCurrentIndex(absorbance);
  d.TextI0[1]->setText("2.5");
  // Channel 1 is already ticked from the defaults, so the selection becomes 1 and 3.
  d.CN[3]->click();
  d.cTrigger->click();
  d.ComboPeriod->setCurrentIndex(9);  // 50 ms
  // Neither Enter nor a focus change follows this text or the run time below, so OK has to work
  // with boxes that were never confirmed.
  d.TextPts->setText("200");
  d.CheckUseRunTime->click();
  d.TextRunTime->setText("00-00:01:30");
  d.bOK->click();

  EXPECT_EQ(d.result(), QDialog::Accepted);
  ASSERT_EQ(caller.initCount, 1);
  const ChartSettings& s = caller.seen;
  EXPECT_EQ(s.Mode1, 2);
  EXPECT_EQ(s.ChannelsCount, 2);
  EXPECT_EQ(s.Channels[1], 1);
  EXPECT_EQ(s.Channels[2], 3);
  // Channels and Ch count from index 1. Chsetnb covers the two channels the user ticked, while
  // ChCount is 3 because the temperature input is appended after them for the Peltier device.
  EXPECT_EQ(s.Chsetnb, 2);
  ASSERT_EQ(s.ChCount, 3);
  EXPECT_EQ(s.Ch[3], daq::TemperatureInputChannel(instruments.installed));
  EXPECT_EQ(s.Period, 0.05f);
  EXPECT_EQ(s.Points, 200);
  EXPECT_EQ(s.UseRunTime, core::kTrue);
  // 00-00:01:30 is 60 + 30 = 90 seconds.
  EXPECT_EQ(s.RunTime, 90);
  EXPECT_EQ(s.Trigger, core::kTrue);
  EXPECT_EQ(s.Displaymode, 0);
  EXPECT_FLOAT_EQ(spectro::gChannelReferences.V0[1], 2.5f);
  EXPECT_EQ(gChartShutterMode, 0);
}

TEST_F(SetUpChartTest, ThePeltierInputIsAppendedOnce) {
  install(core::kPeltierDevice);
  SetUpChart& d = open();
  // Channel box 4 stands for the temperature input itself.
  d.CN[3]->click();
  d.CN[4]->click();
  d.bOK->click();
  ASSERT_EQ(caller.initCount, 1);
  const ChartSettings& s = caller.seen;
  // With the temperature input already among the ticked channels nothing may be appended, so both
  // counts agree; the loop below then checks that it occurs only once.
  EXPECT_EQ(s.ChCount, s.Chsetnb);
  int temperature = 0;
  for (int i = 1; i <= s.ChCount; ++i) {
    if (s.Ch[static_cast<std::size_t>(i)] == daq::TemperatureInputChannel(instruments.installed))
      ++temperature;
  }
  EXPECT_EQ(temperature, 1);
}

TEST_F(SetUpChartTest, NoChannelWarnsAndAppliesNothingAndCancelChangesNothing) {
  // Both records are copied before the dialog opens, as the reference for what a refused OK and a
  // Cancel must leave in place.
  const ChartSettings before = gChartSettings;
  const spectro::ChannelReferences refs = spectro::gChannelReferences;
  SetUpChart& d = open();
  d.CN[1]->click();  // the only ticked box
  // Typed but never applied: the V0 comparison at the end shows that this 7 did not reach the
  // stored references.
  d.TextI0[1]->setText("7");
  {
    MsgBoxAnswerer answers;
    d.bOK->click();
    EXPECT_TRUE(answers.sawText("There is no selected channel"));
  }
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(caller.initCount, 0);
  EXPECT_EQ(gChartSettings.Channels, before.Channels);

  // The first click starts the G search and the second ends it, so the text entered in between is
  // what gets stored. This writes to the global before OK, which is why Cancel has to restore it.
  d.RunG[1]->click();
  d.TextG[1]->setText("3");
  d.RunG[1]->click();  // a finished G search stores its factor ...
  EXPECT_FLOAT_EQ(spectro::gChannelReferences.G, 3.0f);
  d.bCancel->click();  // ... which Cancel takes back
  EXPECT_FALSE(d.isVisible());
  EXPECT_FLOAT_EQ(spectro::gChannelReferences.G, refs.G);
  EXPECT_EQ(spectro::gChannelReferences.V0, refs.V0);
  EXPECT_EQ(gChartSettings.Points, before.Points);
  EXPECT_EQ(caller.initCount, 0);
}

TEST_F(SetUpChartTest, StoredSettingsComeBackFromTheProfile) {
  ChartSettings& s = gChartSettings;
  // Index 0 is unused. The record is consistent in itself: Ch repeats the two selected channels
  // and adds a third entry, matching Chsetnb 2 and ChCount 3.
  s.Channels = {0, 1, 3, 0, 0, 0, 0, 0};
  s.ChannelsCount = 2;
  s.Ch = {0, 1, 3, 4, 0, 0, 0, 0, 0};
  s.ChCount = 3;
  s.Chsetnb = 2;
  // The two sets get different types, display modes and reference flags, so values exchanged
  // between them on writing or reading would show.
  s.Mode1 = 2;
  s.Mode2 = 4;
  s.Displaymode = 2;
  s.Displaymode2 = 1;
  s.MeasureMode = 2;
  s.MeasureMode2 = 2;
  s.Period = 0.0005f;
  s.UseRunTime = core::kTrue;
  s.RunTime = 93784;
  s.Points = 777;
  s.Reference1 = core::kTrue;
  s.Reference2 = 0;
  s.Trigger = core::kTrue;
  gChartFormParam = 144;
  gChartShutterMode = 1;
  // s is a reference to the global that is about to be reset, so the expected values need a real
  // copy taken first.
  const ChartSettings written = s;
  chart::WriteChartSettings();
  // Clears the state in memory, so that the values compared below have to come from the profile.
  ResetChartState();
  app::ReadDeviceSettings();
  app::ReadChannelModes();
  const ChartSettings& r = gChartSettings;
  EXPECT_EQ(r.Channels, written.Channels);
  EXPECT_EQ(r.ChannelsCount, written.ChannelsCount);
  EXPECT_EQ(r.Ch, written.Ch);
  EXPECT_EQ(r.ChCount, written.ChCount);
  EXPECT_EQ(r.Chsetnb, written.Chsetnb);
  EXPECT_EQ(r.Mode1, written.Mode1);
  EXPECT_EQ(r.Mode2, written.Mode2);
  EXPECT_EQ(r.Displaymode, written.Displaymode);
  EXPECT_EQ(r.Displaymode2, written.Displaymode2);
  EXPECT_EQ(r.MeasureMode, written.MeasureMode);
  EXPECT_EQ(r.MeasureMode2, written.MeasureMode2);
  // Compared exactly, so the profile must hold 0.0005 with enough digits to give back the same
  // float.
  EXPECT_EQ(r.Period, written.Period);
  EXPECT_EQ(r.UseRunTime, written.UseRunTime);
  EXPECT_EQ(r.RunTime, written.RunTime);
  EXPECT_EQ(r.Points, written.Points);
  EXPECT_EQ(r.Reference1, written.Reference1);
  EXPECT_EQ(r.Reference2, written.Reference2);
  EXPECT_EQ(r.Trigger, written.Trigger);
  // The form parameter and the shutter mode are globals outside ChartSettings, so the copy does
  // not hold them and they are checked against the literals set above.
  EXPECT_EQ(gChartFormParam, 144);
  EXPECT_EQ(gChartShutterMode, 1);
}

}  // namespace
}  // namespace chart
