// The voltmeter in the main window: the timer's tick shows the readings in the strip, a
// saturated photomultiplier has its HV cut and its box blinks, and the instrument panel restores
// the HV from before the protection.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <memory>

#include "app/instrument_bench.h"
#include "app/ui/instrument_panel.h"
#include "app/ui/instrument_strip.h"
#include "app/ui/main_window.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/ui/control_colors.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/voltmeter.h"
#include "graph/graph_window.h"
#include "msgbox_answerer.h"
#include "platform/board_in_use.h"
#include "sim/sim_board.h"
#include "spectro/spectrometer_services.h"
#include "tests/app/catalogue_fixture.h"
#include "ucn/ucn_state.h"

namespace daq {
namespace {

using fxtest::MsgBoxAnswerer;
using platform::MsgResult;

// Runs the real main window over a simulated board, whose noise is off so that readings can be
// compared as exact texts. The tests set a signal, let the window's timer fire once through
// tick(), then read the strip's labels and the board's log of analog writes.
class VoltmeterPanelTest : public fxtest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    board.setManualClock(true);
    board.setNoiseEnabled(false);
    // Installed before the window is built, and the board that BoardInUse() hands to
    // InitDAQBoard() in the tests.
    previousBoard = platform::SetCurrentBoard(&board);
    main = std::make_unique<app::startMDI>(bench);
    main->show();
    strip = main->findChild<app::InstrumentStrip*>();
    ASSERT_NE(strip, nullptr);
  }
  void TearDown() override {
    // The window goes first, while the board it works with is still the current one; strip points
    // into it and is dangling from here on.
    main.reset();
    platform::SetCurrentBoard(previousBoard);
    CatalogueTest::TearDown();
  }
  // One tick of the main window's voltmeter timer.
  void tick() {
    // Every slot of the timeout runs within the same emission, so once the count is seen the
    // window's own handler has run too. The wait gives up after five seconds.
    int ticks = 0;
    auto connection = QObject::connect(main->TimerMeters, &QTimer::timeout, [&ticks] { ++ticks; });
    main->TimerMeters->setInterval(0);
    main->TimerMeters->start();
    QElapsedTimer waited;
    waited.start();
    while (ticks == 0 && waited.elapsed() < 5000) QCoreApplication::processEvents();
    main->TimerMeters->stop();
    // The lambda refers to a local variable, so it must not stay connected after the return.
    QObject::disconnect(connection);
    // Exactly one, because each tick on a saturated signal lowers the high voltage again.
    ASSERT_EQ(ticks, 1);
  }
  // Readings count from 1 while the line names count from 0: value(1) belongs to Label1[0].
  QString value(int i) const { return strip->LabelMeasure[static_cast<std::size_t>(i)]->text(); }

  sim::SimBoard board;
  platform::Board* previousBoard = nullptr;
  // Holds the board, so it is declared after it and destroyed before it.
  app::InstrumentBench bench{board};
  std::unique_ptr<app::startMDI> main;
  app::InstrumentStrip* strip = nullptr;
};

TEST_F(VoltmeterPanelTest, ProtectionCutsTheHighVoltageAndThePanelRestoresIt) {
  core::gZel450Installed = core::kTrue;
  core::gUseBoard = core::kTrue;
  bench.spectrometers().findings().dekSets.Dek250OnSet1 = core::kTrue;
  InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
  core::gActiveWindowMode = graph::kKineticsWindow;
  main->active_VM();
  bench.spectrometers().highVoltage().volts[0] = 600;
  bench.spectrometers().highVoltage().on = core::kTrue;
  strip->Framespectro->UpdateSpectrometerPanel();
  ASSERT_TRUE(strip->Framespectro->TextHT->isEnabled());
  // Board channels count from 0, so channel 3 is input 4.
  board.setSignal(3, sim::SimSignal::Constant(9.991));  // the DEK-250's PM on input 4
  // Drops the writes made during set-up, so that only those of the ticks are counted below.
  board.clearLog();

  // Each saturated tick leaves three quarters of the voltage: 600 gives 450, and 450 gives 337.5,
  // shown as 337. The board is sent a hundredth of it, 3.37 for 337.
  tick();
  EXPECT_EQ(value(1), "Satur.");
  EXPECT_EQ(strip->Label1[0]->text(), "Pm1");
  QLineEdit* hv = strip->Framespectro->TextHT;
  EXPECT_EQ(hv->text(), "450");
  EXPECT_EQ(core::BackColorOf(hv), kProtectedHvColor);
  tick();
  EXPECT_EQ(hv->text(), "337");
  EXPECT_NE(core::BackColorOf(hv), kProtectedHvColor);  // blinking
  ASSERT_EQ(board.analogWrites().size(), 2u);
  EXPECT_EQ(board.analogWrites().back(), (sim::AnalogWrite{0, 3.37}));

  // A press in the box offers the value from before the protection.
  board.setSignal(3, sim::SimSignal::Constant(3.0));
  // The signal is out of saturation by now, otherwise the tick after the restore would cut the
  // voltage again.
  board.clearLog();
  {
    // The answer has to be in place before the press, which asks its question inside the call.
    MsgBoxAnswerer answers({MsgResult::Yes});
    strip->Framespectro->TextHT_MouseDown();
    EXPECT_EQ(answers.texts(),
              std::vector<std::string>{
                  "HV has been automaticaly reduced. Do you want to restore the previous value ?"});
  }
  // Back to 600 and not 450: the value kept is the one from before the first cut, however many
  // followed.
  EXPECT_DOUBLE_EQ(bench.spectrometers().highVoltage().volts[0], 600);
  EXPECT_FALSE(bench.spectrometers().highVoltage().protectionActive[0]);
  EXPECT_EQ(board.analogWrites(), (std::vector<sim::AnalogWrite>{{0, 6.0}}));
  // A further tick leaves the restored voltage alone and the box in its normal colour.
  tick();
  EXPECT_EQ(value(1), "3000");
  EXPECT_DOUBLE_EQ(bench.spectrometers().highVoltage().volts[0], 600);
  EXPECT_EQ(core::BackColorOf(hv), core::WindowBackgroundColor());
}

TEST_F(VoltmeterPanelTest, InactivePanelIsEmptyAndShowsTheControllerTemperature) {
  core::gExternalDeviceInstalled = core::kTrue;
  core::gUseBoard = core::kTrue;
  InitDAQBoard(platform::BoardInUse(), core::InstallationFromProfile());
  core::gActiveWindowMode = graph::kKineticsWindow;
  main->active_VM();
  // 0.25 V on the first channel is shown as 250 with the unit mV.
  board.setSignal(0, sim::SimSignal::Constant(0.25));
  tick();
  EXPECT_EQ(value(1), "250");
  EXPECT_EQ(strip->LabelUnit[1]->text(), " mV");

  main->inactive_VM();
  // The tick still has work with the voltmeter inactive: the reading is blanked, but the
  // temperature is shown, 21.43 rounded to one decimal.
  ucn::gUcnTemperature = {21.43f, core::kTrue};
  tick();
  EXPECT_EQ(value(1), "");
  EXPECT_EQ(strip->Labeltemp->text(), QString::fromUtf8("Temp (°C) 21.4"));
  EXPECT_EQ(core::BackColorOf(strip->Labeltemp), kMeterTempColor);
}

}  // namespace
}  // namespace daq
