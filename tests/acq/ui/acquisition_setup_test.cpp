// The acquisition set-up dialog: its rows as loaded, the point and end-time entries, each refusal
// of OK, a confirmed set-up reaching the kinetics window, and Cancel leaving every global as it
// was (a finished G search and a V0 search's gain range included).

#include "acq/ui/acquisition_setup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acq/ui/kinetics_window.h"
#include "app/instrument_bench.h"
#include "app/settings_catalogue.h"
#include "app/ui/main_window.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/detector_adaptor.h"
#include "graph/ui/main_window_link.h"
#include "graph/window_registry.h"
#include "msgbox_answerer.h"
#include "platform/beep.h"
#include "platform/board_in_use.h"
#include "platform/msgbox.h"
#include "platform/process_reset.h"
#include "scaled_font.h"
#include "sim/sim_board.h"
#include "spectro/spectro_state.h"
#include "tests/acq/scripted_source.h"
#include "tests/app/catalogue_fixture.h"
#include "tests/daq/board_fixture.h"
#include "titrator/titrator_state.h"
#include "ucn/ucn_state.h"

namespace acq {
namespace {

using fxtest::MsgBoxAnswerer;

class SetUp3Test : public fxtest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    board.setManualClock(true);
    board.setNoiseEnabled(false);
    previousBoard = platform::SetCurrentBoard(&board);
    previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    core::gExternalDeviceInstalled = core::kTrue;
    core::gUseBoard = core::kTrue;
    app::ReadDeviceSettings();  // the profile's defaults: channel 1, 101 points every 10 ms
    InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
    ASSERT_TRUE(core::gBoardPresent);
    bench = std::make_unique<app::InstrumentBench>();
  }
  void TearDown() override {
    dialog.reset();
    platform::SetBeepHandler(previousBeep);
    platform::SetCurrentBoard(previousBoard);
    CatalogueTest::TearDown();
  }

  // The dialog on the program's instruments (what the profile says is installed), or on others.
  SetUp3& open(graph::GraphWindow* caller = nullptr, KineticsInstruments* instruments = nullptr) {
    dialog = std::make_unique<SetUp3>(instruments ? *instruments : *bench, nullptr, caller);
    dialog->show();
    return *dialog;
  }
  // Leaving a box, as a Tab does.
  static void leave(QLineEdit* box) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &out);
  }
  static void type(QLineEdit* box, const QString& text) {
    box->setText(text);
    leave(box);
  }
  static bool press(QWidget* w, int key, const QString& text) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &event);
    return event.isAccepted();
  }
  static void select(QComboBox* combo, int index) { combo->setCurrentIndex(index); }

  sim::SimBoard board;
  platform::Board* previousBoard = nullptr;
  std::function<void()> previousBeep;
  int beeps = 0;
  // The instruments the dialogs and windows are opened on; they outlive them.
  std::unique_ptr<app::InstrumentBench> bench;
  std::unique_ptr<SetUp3> dialog;
};

TEST_F(SetUp3Test, LoadShowsTheDefaultRowsAndTheCountOptionAddsRows) {
  SetUp3& d = open();
  EXPECT_EQ(d.windowTitle(), " Data Acquisition Setup");
  ASSERT_EQ(d.ComboPeriod[1]->count(), 19);
  EXPECT_EQ(d.ComboPeriod[1]->itemText(0), QString::fromUtf8(" 10 µs"));
  EXPECT_EQ(d.ComboPeriod[1]->currentText(), "10 ms");
  EXPECT_EQ(d.LabelT0[1]->text(), "0");
  EXPECT_EQ(d.TextT1[1]->text(), "1");
  EXPECT_EQ(d.TextPts[1]->text(), "101");
  EXPECT_TRUE(d.SamplingPeriodOpt[1]->isChecked());
  EXPECT_FALSE(d.ComboPeriod[2]->isVisibleTo(&d));
  EXPECT_FALSE(d.TextPts[3]->isVisibleTo(&d));
  EXPECT_EQ(d.ComboMode[1]->currentText(), "Fluorescence/Volts");
  EXPECT_TRUE(d.CN[1]->isChecked());
  EXPECT_FALSE(d.CN[3]->isChecked());
  EXPECT_FALSE(d.Checktitmode->isEnabled());  // not in titrator mode

  d.SamplingPeriodOpt[2]->click();
  EXPECT_TRUE(d.ComboPeriod[2]->isVisibleTo(&d));
  EXPECT_FALSE(d.ComboPeriod[3]->isVisibleTo(&d));
  EXPECT_EQ(d.ComboPeriod[2]->currentText(), "100 ms");
  EXPECT_EQ(d.LabelT0[2]->text(), "1");
  EXPECT_EQ(d.TextT1[2]->text(), "9.955");
  EXPECT_EQ(d.TextPts[2]->text(), "90");

  // Choosing 1 ms in row 2 while row 1 has 10 ms raises row 2 to 10 ms.
  select(d.ComboPeriod[2], 6);
  EXPECT_EQ(d.ComboPeriod[2]->currentText(), "10 ms");
  EXPECT_EQ(d.workingCopy().Period[2], 0.01f);
}

TEST_F(SetUp3Test, AStoredPeriodOutsideTheTableSelectsTheNearestEntry) {
  gScopeSettings.Period[1] = 0.0007f;
  SetUp3& d = open();
  EXPECT_EQ(d.ComboPeriod[1]->currentText(), QString::fromUtf8("500 µs"));
  EXPECT_EQ(d.TextT1[1]->text(), "0.05");  // 101 points at 500 us
}

TEST_F(SetUp3Test, TitrationModeHoldsTheTimeBase) {
  titrator::gTitratorMode = core::kTrue;
  gScopeSettings.TitrationMode = core::kTrue;
  SetUp3& d = open();
  EXPECT_TRUE(d.Checktitmode->isEnabled());
  EXPECT_TRUE(d.Checktitmode->isChecked());
  EXPECT_FALSE(d.FrameTimeBase->isEnabled());
  d.Checktitmode->click();
  EXPECT_TRUE(d.FrameTimeBase->isEnabled());
  d.bOK->click();
  EXPECT_EQ(gScopeSettings.TitrationMode, core::kFalse);
}

TEST_F(SetUp3Test, PointAndEndTimeEntriesAreKeptInRange) {
  SetUp3& d = open();
  type(d.TextPts[1], "5");
  EXPECT_EQ(d.TextPts[1]->text(), "10");
  EXPECT_EQ(d.TextT1[1]->text(), "0.09");
  type(d.TextPts[1], "9000");
  EXPECT_EQ(d.TextPts[1]->text(), "8000");

  // Enter in the box does the same, and only digits reach it.
  d.TextPts[1]->setText("250");
  EXPECT_TRUE(press(d.TextPts[1], Qt::Key_Return, "\r"));
  EXPECT_EQ(d.TextT1[1]->text(), "2.49");
  beeps = 0;
  press(d.TextPts[1], Qt::Key_A, "a");
  press(d.TextPts[1], Qt::Key_Period, ".");
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(d.TextPts[1]->text(), "250");

  select(d.ComboPeriod[1], 6);  // 1 ms
  type(d.TextT1[1], "0.5");
  EXPECT_EQ(d.TextPts[1]->text(), "501");
  type(d.TextT1[1], "0");
  EXPECT_EQ(d.TextPts[1]->text(), "10");
  EXPECT_EQ(d.TextT1[1]->text(), "0.009");
}

// An end time single precision cannot hold is refused as the box is left, naming it; the row
// keeps its points, the box showing their end again: 1e39 s was taken for 8000 points, 1e-50 s
// for an end at 0.
TEST_F(SetUp3Test, AnEndTimeSinglePrecisionCannotHoldIsRefused) {
  SetUp3& d = open();
  select(d.ComboPeriod[1], 6);  // 1 ms
  type(d.TextPts[1], "501");
  ASSERT_EQ(d.TextT1[1]->text(), "0.5");
  for (const char* typed : {"1e39", "1e-50"}) {
    SCOPED_TRACE(typed);
    MsgBoxAnswerer answers;
    type(d.TextT1[1], typed);
    ASSERT_EQ(answers.texts().size(), 1u);
    EXPECT_THAT(answers.texts()[0], ::testing::StartsWith("The value " + std::string(typed) +
                                                          " of End Time (s) of time base 1 "));
    EXPECT_EQ(d.TextPts[1]->text(), "501");
    EXPECT_EQ(d.TextT1[1]->text(), "0.5");
  }
}

// At 10 µs, 1234 points end at 0.01233 s, shown 0.0123: Enter in that box, or leaving it, keeps
// the 1234 points (read back, 0.0123 s gave 1231), in the first row and in the next, which
// starts where the first ends; an end typed is read as typed.
TEST_F(SetUp3Test, AnEndTimeBoxNobodyChangedKeepsThePoints) {
  SetUp3& d = open();
  d.SamplingPeriodOpt[2]->click();
  select(d.ComboPeriod[1], 0);  // 10 µs
  select(d.ComboPeriod[2], 0);
  for (int row : {1, 2}) {
    d.TextPts[row]->setText("1234");
    press(d.TextPts[row], Qt::Key_Return, "\r");
  }
  ASSERT_EQ(d.TextT1[1]->text(), "0.0123");
  ASSERT_EQ(d.TextT1[2]->text(), "0.0247");
  for (int row : {1, 2}) {
    press(d.TextT1[row], Qt::Key_Return, "\r");
    leave(d.TextT1[row]);
  }
  EXPECT_EQ(d.TextPts[1]->text(), "1234");
  EXPECT_EQ(d.TextPts[2]->text(), "1234");
  EXPECT_EQ(d.workingCopy().Points[1], 1234);
  EXPECT_EQ(d.workingCopy().Points[2], 1234);
  type(d.TextT1[1], "0.01230");
  EXPECT_EQ(d.TextPts[1]->text(), "1231");
}

// Each refusal of OK: its message, and the set-up left as it was with the dialog open.
// "7,3" typed for the points: the decimal mark is refused, and so are the decimals after it,
// which would make 73 of 7.3. Another key (Backspace) ends the refusal.
TEST_F(SetUp3Test, TheDecimalsOfAWholeNumberAreNotGluedOnIt) {
  SetUp3& d = open();
  QLineEdit* box = d.TextPts[1];
  box->clear();
  beeps = 0;
  for (const char* c : {"7", ",", "3"}) press(box, c[0], QString::fromLatin1(c));
  EXPECT_EQ(box->text(), "7");
  EXPECT_EQ(beeps, 2);
  press(box, Qt::Key_Backspace, QStringLiteral("\b"));
  for (const char* c : {"1", "2", "0"}) press(box, c[0], QString::fromLatin1(c));
  EXPECT_EQ(box->text(), "120");
  EXPECT_EQ(beeps, 2);
}

// With a font half as large again the dialog still fits the screen, its three time-base rows
// shown, and OK and Cancel are on it.
TEST_F(SetUp3Test, FitsTheScreenWithALargeFont) {
  const fxtest::ScaledAppFont font(1.5);
  SetUp3& d = open();
  d.SamplingPeriodOpt[3]->click();
  QCoreApplication::processEvents();
  const QRect screen = d.screen()->availableGeometry();
  EXPECT_LE(d.height(), screen.height());
  EXPECT_LE(d.width(), screen.width());
  for (QPushButton* b : {d.bOK, d.bCancel}) {
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(d.rect().contains(QRect(b->mapTo(&d, QPoint(0, 0)), b->size())));
  }
}

// Opened, the dialog is as large as its sets and time base need: no empty band under them before
// the buttons, no scroll bar, every group in view.
TEST_F(SetUp3Test, OpensWithoutEmptyBands) {
  SetUp3& d = open();
  QCoreApplication::processEvents();
  int bottom = 0;
  const std::vector<QWidget*> groups{d.SetFrame[1], d.SetFrame[2], d.FrameTimeBase, d.adsettings};
  for (QWidget* group : groups) {
    SCOPED_TRACE(group->objectName().toStdString());
    ASSERT_TRUE(group->isVisible());
    const QRect inDialog(group->mapTo(&d, QPoint(0, 0)), group->size());
    EXPECT_TRUE(d.rect().contains(inDialog));
    bottom = std::max(bottom, inDialog.bottom());
  }
  EXPECT_LT(d.bOK->mapTo(&d, QPoint(0, 0)).y() - bottom, 30);
  EXPECT_LE(d.height(), d.sizeHint().height());
  for (QScrollBar* bar : d.findChildren<QScrollBar*>()) EXPECT_FALSE(bar->isVisible());
}

// Switching a set's signal type while the dialog is open (CD to Fluorescence with the J-810,
// whose CD shows more controls), at a font half as large again, leaves it as large as what it
// shows then: no empty band under the time base, the buttons right under it.
TEST_F(SetUp3Test, SwitchingTheSignalTypeLeavesNoEmptyBand) {
  const fxtest::ScaledAppFont font(1.5);
  fxtest::ScriptedInstruments instruments;
  instruments.installed.j810 = true;
  SetUp3& d = open(nullptr, &instruments);
  QCoreApplication::processEvents();
  QComboBox* mode = d.ComboMode[1];
  const int cd = mode->findText(QStringLiteral("CD"), Qt::MatchStartsWith);
  const int fluorescence = mode->findText(QStringLiteral("Fluorescence"), Qt::MatchStartsWith);
  ASSERT_GE(cd, 0);
  ASSERT_GE(fluorescence, 0);
  const auto gapUnderTheGroups = [&d] {
    int bottom = 0;
    for (QWidget* group :
         {static_cast<QWidget*>(d.SetFrame[1]), static_cast<QWidget*>(d.SetFrame[2]),
          static_cast<QWidget*>(d.FrameTimeBase), static_cast<QWidget*>(d.adsettings)}) {
      if (!group->isVisible()) continue;
      bottom = std::max(bottom, group->mapTo(&d, QPoint(0, 0)).y() + group->height());
    }
    return d.bOK->mapTo(&d, QPoint(0, 0)).y() - bottom;
  };
  for (const int index : {cd, fluorescence, cd, fluorescence}) {
    SCOPED_TRACE(mode->itemText(index).toStdString());
    mode->setCurrentIndex(index);
    QCoreApplication::processEvents();
    EXPECT_LT(gapUnderTheGroups(), 30);
    EXPECT_LE(d.height(), d.sizeHint().height());
  }
}

// The J-810 on its serial link reads its CD on the first box and its fluorescence on the second.
// Switching a stored CD set-up to Fluorescence and back, twice: each time the set is as tall as
// what it shows (no empty band where the autozero frame was), the tick is on the box the signal
// type reads, and back in CD it is where the user had it; OK then records channel 1.
TEST_F(SetUp3Test, J810SignalTypeRoundTripKeepsTheSizeAndTheChannel) {
  core::gExternalDeviceInstalled = core::kFalse;
  core::gJ810Installed = core::kTrue;
  core::gBoardPresent = core::kFalse;
  gScopeSettings.Mode1 = kSignalCD;
  SetUp3& d = open();
  QCoreApplication::processEvents();
  QComboBox* mode = d.ComboMode[1];
  const int cd = mode->findData(kSignalCD);
  const int fluorescence = mode->findData(kSignalFluorescence);
  ASSERT_EQ(mode->currentIndex(), cd);
  const auto ticks = [&d] {
    std::string t;
    for (int i = 1; i <= 4; ++i) t += d.CN[static_cast<std::size_t>(i)]->isChecked() ? '1' : '0';
    return t;
  };
  const std::string inCd = ticks();
  ASSERT_EQ(inCd, "1000");
  const int heightInCd = d.height();
  int heightInFluorescence = 0;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    mode->setCurrentIndex(fluorescence);
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.I0Frame[1]->isVisible());
    EXPECT_LE(d.SetFrame[1]->height(), d.SetFrame[1]->sizeHint().height()) << "an empty band";
    EXPECT_LT(d.height(), heightInCd);
    if (round == 2) {
      EXPECT_EQ(d.height(), heightInFluorescence);
    }
    heightInFluorescence = d.height();
    EXPECT_EQ(ticks(), "0100");
    EXPECT_TRUE(d.CN[2]->isEnabled());

    mode->setCurrentIndex(cd);
    QCoreApplication::processEvents();
    EXPECT_EQ(d.height(), heightInCd);
    EXPECT_EQ(ticks(), inCd);
    EXPECT_TRUE(d.CN[1]->isEnabled());
  }
  MsgBoxAnswerer answers;
  d.bOK->click();
  EXPECT_TRUE(answers.shown().empty());
  EXPECT_EQ(gScopeSettings.Mode1, kSignalCD);
  ASSERT_EQ(gScopeSettings.ChannelCount, 1);
  EXPECT_EQ(gScopeSettings.Channels[1], 1);
}

// A fresh J-810 set-up in Fluorescence (the profile's channel 1) shows its tick on the box the
// fluorescence is read on, one the user can click; CD and back leaves the boxes as they were,
// and OK records the channel the user sees ticked.
TEST_F(SetUp3Test, J810FluorescenceSetUpKeepsItsChannelsOverACdRoundTrip) {
  core::gExternalDeviceInstalled = core::kFalse;
  core::gJ810Installed = core::kTrue;
  core::gBoardPresent = core::kFalse;
  ASSERT_EQ(gScopeSettings.Mode1, kSignalFluorescence);
  ASSERT_EQ(gScopeSettings.ChannelCount, 1);
  ASSERT_EQ(gScopeSettings.Channels[1], 1);
  SetUp3& d = open();
  QCoreApplication::processEvents();
  QComboBox* mode = d.ComboMode[1];
  const auto boxes = [&d] {
    std::string t;
    for (int i = 1; i <= 2; ++i) {
      const QCheckBox* box = d.CN[static_cast<std::size_t>(i)];
      t += box->isChecked() ? (box->isEnabled() ? "on " : "on(grey) ")
                            : (box->isEnabled() ? "off " : "off(grey) ");
    }
    return t;
  };
  const std::string fresh = boxes();
  EXPECT_EQ(fresh, "off(grey) on ") << "the tick on the box the fluorescence is read on";
  mode->setCurrentIndex(mode->findData(kSignalCD));
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes(), "on off(grey) ");
  mode->setCurrentIndex(mode->findData(kSignalFluorescence));
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes(), fresh);
  MsgBoxAnswerer answers;
  d.bOK->click();
  EXPECT_TRUE(answers.shown().empty());
  ASSERT_EQ(gScopeSettings.ChannelCount, 1);
  EXPECT_EQ(gScopeSettings.Channels[1], 2);
}

TEST_F(SetUp3Test, OkRefusesWhatTheAcquisitionCannotTake) {
  struct Case {
    const char* what;
    std::function<void()> before;  // devices, before the dialog loads
    std::function<void(SetUp3&)> edit;
    std::string text;
    platform::MsgIcon icon;
    std::string title;
  };
  auto fourInputs = [](SetUp3& d) {
    for (int i = 2; i <= 4; ++i) d.CN[static_cast<std::size_t>(i)]->click();
  };
  auto rows = [](SetUp3& d, std::initializer_list<std::pair<int, const char*>> r) {
    d.SamplingPeriodOpt[r.size()]->click();
    int i = 0;
    for (const auto& [period, points] : r) {
      ++i;
      d.ComboPeriod[static_cast<std::size_t>(i)]->setCurrentIndex(period);
      type(d.TextPts[static_cast<std::size_t>(i)], points);
    }
  };
  const std::string caption = " Data Acquisition Setup";
  const Case cases[] = {
      {"no channel", [] {}, [](SetUp3& d) { d.CN[1]->click(); }, "There is no selected channel",
       platform::MsgIcon::Exclamation, caption},
      {"three rows of 3000", [] {},
       [rows](SetUp3& d) {
         rows(d, {{9, "3000"}, {9, "3000"}, {9, "3000"}});
       },
       "Too many sampling points", platform::MsgIcon::Exclamation, caption},
      {"10 us with four inputs", [] {},
       [fourInputs](SetUp3& d) {
         fourInputs(d);
         d.ComboPeriod[1]->setCurrentIndex(0);
       },
       "Only 2 channels available with high speed acquisition", platform::MsgIcon::None,
       platform::kAppTitle},
      {"J-810 on its serial link at 200 us",
       [] {
         core::gExternalDeviceInstalled = core::kFalse;
         core::gJ810Installed = core::kTrue;
         core::gBoardPresent = core::kFalse;
       },
       [](SetUp3& d) {
         EXPECT_FALSE(d.SamplingPeriodOpt[2]->isEnabled());
         // The J-810 reads its fluorescence on the second box: the profile's channel is there.
         EXPECT_TRUE(d.CN[2]->isChecked());
         d.ComboPeriod[1]->setCurrentIndex(4);
       },
       "J-810 acquisition period must be at least 500us.", platform::MsgIcon::None,
       platform::kAppTitle},
      {"more scans than the board counts", [] {},
       [rows](SetUp3& d) {
         rows(d, {{0, "10"}, {0, "10"}, {18, "7980"}});
       },
       "The acquisition needs 7980000020 scans, more than the board can count. Reduce the "
       "points or the sampling periods.",
       platform::MsgIcon::Exclamation, caption},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app::ReadDeviceSettings();
    spectro::gChannelReferences = spectro::ChannelReferences{};
    c.before();
    const ScopeSettings before = gScopeSettings;
    SetUp3& d = open();
    c.edit(d);
    MsgBoxAnswerer answers;
    d.bOK->click();
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text, c.text);
    EXPECT_EQ(answers.shown()[0].icon, c.icon);
    EXPECT_EQ(answers.shown()[0].title, c.title);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(gScopeSettings.TimeBasesNb, before.TimeBasesNb);
    EXPECT_EQ(gScopeSettings.Points, before.Points);
    EXPECT_EQ(gScopeSettings.ChannelCount, before.ChannelCount);
    dialog.reset();
    core::gJ810Installed = core::kFalse;
    core::gExternalDeviceInstalled = core::kTrue;
    core::gBoardPresent = core::kTrue;
  }
}

TEST_F(SetUp3Test, CancelLeavesEverythingAsItWas) {
  gCdCalibration.GainIndex = 1;
  spectro::gChannelReferences.G = 1.0f;
  const ScopeSettings before = gScopeSettings;
  SetUp3& d = open();

  // A finished G search of an anisotropy set (T-format).
  select(d.ComboMode[1], 4);
  ASSERT_EQ(d.ComboMode[1]->currentText(), "Anisotropy-Fluorescence (T-format)");
  EXPECT_TRUE(d.FrameG[1]->isVisibleTo(&d));
  board.setSignal(0, sim::SimSignal::Constant(0.5));
  board.setSignal(1, sim::SimSignal::Constant(1.0));
  d.RunG[1]->click();
  EXPECT_EQ(d.RunG[1]->text(), "&Stop");
  EXPECT_TRUE(d.Timer1->isActive());
  EXPECT_FALSE(d.bOK->isEnabled());
  EXPECT_FALSE(d.SetFrame[2]->isEnabled());
  d.Timer1_Timer();
  EXPECT_EQ(d.TextG[1]->text(), "2");
  d.RunG[1]->click();
  EXPECT_EQ(d.RunG[1]->text(), "&Find");
  EXPECT_FLOAT_EQ(spectro::gChannelReferences.G, 2.0f);

  // A V0 search of a CD set takes the chosen range; the dialog cannot close while it runs.
  select(d.ComboMode[1], 3);
  d.Listgaincd[1]->setCurrentRow(2);
  d.RunI0[1]->click();
  EXPECT_EQ(gCdCalibration.GainIndex, 3);
  {
    MsgBoxAnswerer answers;
    d.reject();  // Escape or the close box
    EXPECT_EQ(answers.texts(),
              std::vector<std::string>{"You must stop acquisition before closing window"});
    EXPECT_TRUE(d.isVisible());
  }
  d.RunI0[1]->click();
  d.CN[3]->click();
  d.SamplingPeriodOpt[3]->click();

  d.bCancel->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_FLOAT_EQ(spectro::gChannelReferences.G, 1.0f);
  EXPECT_EQ(gCdCalibration.GainIndex, 1);
  EXPECT_EQ(gScopeSettings.Mode1, before.Mode1);
  EXPECT_EQ(gScopeSettings.TimeBasesNb, before.TimeBasesNb);
  EXPECT_EQ(gScopeSettings.Channels, before.Channels);
  EXPECT_EQ(gScopeSettings.Ch, before.Ch);
}

// The boxes show the channels the set-up records: the J-810's CD keeps the channel 1 of the stored
// set-up, and with the Peltier controller the box that its temperature input ticks says so.
TEST_F(SetUp3Test, ChannelBoxesShowWhatTheSetUpRecords) {
  {
    SCOPED_TRACE("J-810 on its serial link, the profile's channel 1, fluorescence then CD");
    core::gExternalDeviceInstalled = core::kFalse;
    core::gJ810Installed = core::kTrue;
    core::gBoardPresent = core::kFalse;
    SetUp3& d = open();
    ASSERT_EQ(d.ComboMode[1]->currentText(), "Fluorescence/Volts");
    // The fluorescence is read on the second box: the tick stands there, where a click reaches.
    EXPECT_FALSE(d.CN[1]->isChecked());
    EXPECT_TRUE(d.CN[2]->isChecked());
    EXPECT_TRUE(d.CN[2]->isEnabled());
    select(d.ComboMode[1], 1);
    ASSERT_EQ(d.ComboMode[1]->currentData().toInt(), kSignalCD);
    EXPECT_TRUE(d.CN[1]->isChecked());
    EXPECT_TRUE(d.CN[1]->isEnabled());
    MsgBoxAnswerer answers;
    d.bOK->click();
    EXPECT_TRUE(answers.shown().empty());
    ASSERT_GE(gScopeSettings.ChannelCount, 1);
    EXPECT_EQ(gScopeSettings.Channels[1], 1);
    ASSERT_GE(gScopeSettings.ChCount, 1);
    EXPECT_EQ(gScopeSettings.Ch[1], 1);
    dialog.reset();
    core::gJ810Installed = core::kFalse;
    core::gExternalDeviceInstalled = core::kTrue;
    core::gBoardPresent = core::kTrue;
  }
  {
    SCOPED_TRACE("Peltier controller: channel 1 confirmed, then the set-up opened again");
    app::ReadDeviceSettings();
    core::gPeltierInstalled = core::kTrue;
    SetUp3& d = open();
    EXPECT_FALSE(d.CN[4]->isChecked());
    EXPECT_EQ(d.CN[4]->text(), QString::fromUtf8("4 (\u00B0C)"));
    EXPECT_EQ(d.CN[3]->text(), "3");
    d.bOK->click();
    ASSERT_EQ(gScopeSettings.ChCount, 2);
    EXPECT_EQ(gScopeSettings.Ch[2], 4);
    dialog.reset();
    SetUp3& again = open();
    EXPECT_TRUE(again.CN[4]->isChecked());
    EXPECT_EQ(again.CN[4]->text(), QString::fromUtf8("4 (\u00B0C)"));
    dialog.reset();
    core::gPeltierInstalled = core::kFalse;
  }
}

// What is installed is what the dialog's instruments say, not the profile: the J-810 on its serial
// link samples at one period, and OK refuses its 200 us, although the profile has the board.
TEST_F(SetUp3Test, TheInstrumentsHandedDecideWhatIsInstalled) {
  fxtest::ScriptedInstruments instruments;
  instruments.installed.externalDevice = true;
  instruments.installed.j810 = true;
  SetUp3& d = open(nullptr, &instruments);
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(d.SamplingPeriodOpt[n]->isEnabled()) << n;
  d.ComboPeriod[1]->setCurrentIndex(4);  // 200 us
  // The J-810 reads its fluorescence on the second box: the profile's channel is there.
  EXPECT_TRUE(d.CN[2]->isChecked());
  MsgBoxAnswerer answers;
  d.bOK->click();
  EXPECT_EQ(answers.texts(),
            std::vector<std::string>{"J-810 acquisition period must be at least 500us."});
  EXPECT_TRUE(d.isVisible());
  dialog.reset();

  // On the program's instruments the same dialog takes it.
  SetUp3& onBench = open();
  EXPECT_TRUE(onBench.SamplingPeriodOpt[2]->isEnabled());
  onBench.ComboPeriod[1]->setCurrentIndex(4);
  onBench.bOK->click();
  EXPECT_EQ(onBench.result(), QDialog::Accepted);
  EXPECT_FLOAT_EQ(gScopeSettings.Period[1], 0.0002f);
}

// With the kinetics window open in the main window: OK stores the set-up and the references,
// and the window prepares the new acquisition.
class SetUp3WithKineticsWindow : public SetUp3Test {
 protected:
  void SetUp() override {
    SetUp3Test::SetUp();
    main = std::make_unique<app::startMDI>(*bench);
    main->show();
    RegisterKineticsWindow(*bench);
  }
  void TearDown() override {
    dialog.reset();
    graph::RegisterWindowFactory(graph::kKineticsWindow, nullptr);
    app::startMDI::setProcessEndHandler([] {});
    main.reset();
    SetUp3Test::TearDown();
    platform::RemoveInstalledParts();
  }
  std::unique_ptr<app::startMDI> main;
};

TEST_F(SetUp3WithKineticsWindow, OkStoresTheSetUpAndPreparesTheWindowAgain) {
  auto* w = dynamic_cast<Graph3*>(graph::OpenModeWindow(graph::kKineticsWindow));
  ASSERT_NE(w, nullptr);
  QCoreApplication::processEvents();
  ASSERT_EQ(w->state().Plots.PlotCount, 1);

  SetUp3& d = open(w);
  select(d.ComboMode[1], 2);  // absorbance
  d.TextI0[1]->setText("2.5");
  d.CN[3]->click();
  d.cTrigger->click();
  d.SamplingPeriodOpt[2]->click();
  gOffset10V = core::kTrue;
  d.bOK->click();

  EXPECT_EQ(d.result(), QDialog::Accepted);
  const ScopeSettings& s = gScopeSettings;
  EXPECT_EQ(s.Mode1, kSignalAbsorbance);
  EXPECT_EQ(s.ChannelCount, 2);
  EXPECT_EQ(s.Channels[1], 1);
  EXPECT_EQ(s.Channels[2], 3);
  EXPECT_EQ(s.ChCount, 2);
  EXPECT_EQ(s.TimeBasesNb, 2);
  EXPECT_EQ(s.Points[2], 90);
  EXPECT_EQ(s.Trigger, core::kTrue);
  EXPECT_FLOAT_EQ(spectro::gChannelReferences.V0[1], 2.5f);
  EXPECT_EQ(gOffset10V, 0);

  // The window took the new set-up.
  EXPECT_EQ(w->Kinetics.ScopeCopy.ChannelCount, 2);
  EXPECT_EQ(w->state().Plots.PlotCount, 2);
  EXPECT_EQ(w->Kinetics.TotalPoints, 191);
  EXPECT_EQ(w->state().Plots.Slot[1].Header.YUnit, "UA");
  EXPECT_EQ(w->ScopeFrame->title(), "Scope (with Trigger)");
}

// A set-up confirmed over curves not saved is the one the window keeps and the next Run uses,
// although the window is activated again while the question is open (as closing the box does).
TEST_F(SetUp3WithKineticsWindow, ASetUpConfirmedOverUnsavedCurvesIsKept) {
  struct Case {
    const char* what;
    std::function<void()> devices;
    std::function<void(SetUp3&)> edit;
    std::function<void(const ScopeSettings&)> check;
  };
  const std::vector<Case> cases = {
      {"external device, end time of 2 s", [] {},
       [](SetUp3& d) {
         type(d.TextT1[1], "2");
         ASSERT_EQ(d.TextPts[1]->text(), "201");
       },
       [](const ScopeSettings& s) { EXPECT_EQ(s.Points[1], 201); }},
      {"J-810 on the board, CD then fluorescence",
       [] {
         core::gExternalDeviceInstalled = core::kFalse;
         core::gJ810Installed = core::kTrue;
         gScopeSettings.Mode1 = kSignalCD;
         gScopeSettings.ChannelCount = 2;
         gScopeSettings.Channels[2] = 2;
         gScopeSettings.ChCount = 2;
         gScopeSettings.Ch[2] = 2;
         gScopeSettings.Chsetnb = 2;
       },
       [](SetUp3& d) {
         ASSERT_EQ(d.ComboMode[1]->currentData().toInt(), kSignalCD);
         select(d.ComboMode[1], 0);
         ASSERT_EQ(d.ComboMode[1]->currentData().toInt(), 0);
       },
       [](const ScopeSettings& s) { EXPECT_EQ(s.Mode1, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app::ReadDeviceSettings();
    c.devices();
    auto* w = dynamic_cast<Graph3*>(graph::OpenModeWindow(graph::kKineticsWindow));
    ASSERT_NE(w, nullptr);
    QCoreApplication::processEvents();
    // Run, a little of the record, Stop Now: the curves are not saved.
    w->brun->click();
    for (int i = 0; i < 10; ++i) board.advance(0.05);
    w->bstopnow->click();
    ASSERT_FALSE(w->state().DataSaved);

    SetUp3& d = open(w);
    c.edit(d);
    std::vector<std::string> asked;
    const platform::MsgHandler previous =
        platform::SetMsgHandler([&](const platform::MsgRequest& r) {
          asked.push_back(r.text);
          // As the box closes the kinetics window in the main window may be activated again
          // (without a window manager the focus goes nowhere in between).
          QMdiArea* area = graph::MainMdiArea();
          QMdiSubWindow* sub = area->subWindowList().value(0);
          area->setActiveSubWindow(nullptr);
          QCoreApplication::processEvents();
          area->setActiveSubWindow(sub);
          QCoreApplication::processEvents();
          return platform::MsgResult::Yes;
        });
    d.bOK->click();
    platform::SetMsgHandler(previous);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0],
              "WARNING : Channel1 not saved.\r\nDo you still want to change the acquisition "
              "parameters ?");
    dialog.reset();
    QApplication::setActiveWindow(main.get());
    QCoreApplication::processEvents();

    c.check(w->Kinetics.ScopeCopy);
    c.check(gScopeSettings);
    SetUp3& again = open(w);
    c.check(again.workingCopy());
    dialog.reset();

    w->state().DataSaved = core::kTrue;
    w->close();
    QCoreApplication::processEvents();
    core::gJ810Installed = core::kFalse;
    core::gExternalDeviceInstalled = core::kTrue;
  }
}

// Activated with a connected ZEL-250, the window sets the adaptor up for kinetics: the filter of
// its first period and the kinetics offset option, and PM1's high voltage.
TEST_F(SetUp3WithKineticsWindow, ActivationSetsTheAdaptorUpForKinetics) {
  core::gZel250Installed = core::kTrue;
  InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
  spectro::gZel250Connected = core::kTrue;
  spectro::ResetAdaptorCaches();
  gZel250Settings.PhotodiodeGain = 1;
  gZel250Settings.Offset10VKinetics = core::kFalse;
  bench->spectrometers().highVoltage().volts[0] = 500;
  board.clearLog();
  auto* w = dynamic_cast<Graph3*>(graph::OpenModeWindow(graph::kKineticsWindow));
  ASSERT_NE(w, nullptr);
  QCoreApplication::processEvents();
  const std::int32_t config = AdaptorConfigValue(0, 1, AdaptorFilterIndex(0.01), core::kFalse);
  EXPECT_EQ(fxtest::ReceivedWords(board.lineWrites()),
            (std::vector<std::int32_t>{config * 8, AdaptorDacWord(0, 5000)}));
}

}  // namespace
}  // namespace acq
