// A scan-kinetic run on the simulated bench: each shot is asked of the stopped-flow Run, fired
// by the controller poll on the simulated syringe controller over its serial protocol, and the
// controller's synchro line triggers the simulated board, whose kinetic follows the spectrum at
// the ZEL-450 monochromator's wavelength. A shot the controller is not ready for is asked again
// by the poll once it is.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <cmath>

#include "core/app_state.h"
#include "core/installed_devices.h"
#include "daq/daq_state.h"
#include "fake_instruments.h"
#include "graph/acquisition_window.h"
#include "graph/window_registry.h"
#include "platform/beep.h"
#include "platform/board_in_use.h"
#include "scankin/scankin_state.h"
#include "scankin/ui/scan_kinetic_window.h"
#include "sim/scan_kinetic_signal.h"
#include "sim/sim_board.h"
#include "spectro/spectro_state.h"
#include "spectro/zel450_drive.h"
#include "tests/ucn/link_fixture.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/shot_controller.h"
#include "ucn/shot_mode.h"

namespace scankin {
namespace {

constexpr double kRate = 60;

class ScanBenchTest : public fxtest::LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    model([this](sim::UcnControllerModel& m) {
      for (int k = 1; k <= 5; ++k) m.setPosition(k, 100000);
      m.onSynchro1 = [this] { triggered += board.trigger() ? 1 : 0; };
    });
    ASSERT_TRUE(connect());
    // 10 ms pushing on syringe 1, then 20 ms with synchro 1 on.
    ucn::UcnDataTable[1] = {0, 10000, 100, 0, 0, 0, 0, 1, 0, 0};
    ucn::UcnDataTable[2] = {0, 20000, 0, 0, 0, 1, 0, 1, 0, 0};
    ucn::gUcnTableRowCount = 2;
    ucn::gShotDuration = 1;
    ucn::gOverheatingProtection = 0;
    ucn::LinkOf(ucn::Shots()).UcnDownloadRequest = -1;
    tick();
    ASSERT_EQ(ucn::LinkOf(ucn::Shots()).UcnAutoMode, -1);
    ucn::Shots().setShotState(ucn::ShotController::ShotState::Ready);

    board.setManualClock(true);
    board.setNoiseEnabled(false);
    board.setAutoTriggerDelayMs(-1);
    previousBoard = platform::SetCurrentBoard(&board);
    previousBeep = platform::SetBeepHandler([] {});
    instruments.installed.boardPresent = true;
    instruments.installed.zel450 = true;
    spectro::gMonochromatorsReady = core::kTrue;  // referenced when the program started
    board.digitalIO().setLineDirections(0, 0x57);
    spectro::SetMonochromatorPosition(instruments.plainServices.findings(), 0, 0);
    board.setSignal(0, sim::MonochromatorKinetic(board, 0, kRate));

    spectro::ScopeSettings& s = daq::gScopeSettings;
    s = spectro::ScopeSettings{};
    s.Channels[1] = 1;
    s.ChannelCount = 1;
    s.Ch[1] = 1;
    s.ChCount = 1;
    s.Chsetnb = 1;
    s.TimeBasesNb = 1;
    s.Period[1] = 0.001f;
    s.Points[1] = 50;
    s.Trigger = -1;
    GlobalModeSettings& g = gGlobalModeSettings;
    g.LowScanWave = 440;
    g.HighScanWave = 460;
    g.StepScanWave = 10;
    g.NbScanAverage = 1;
    g.FixedMono = 1;

    RegisterScanKineticWindow(instruments);
  }
  void TearDown() override {
    timer.stop();
    graph::RegisterWindowFactory(graph::kGlobalModeWindow, nullptr);
    if (window) {
      window->bstopnow->click();
      window->close();
      QCoreApplication::processEvents();
    }
    platform::SetBeepHandler(previousBeep);
    platform::SetCurrentBoard(previousBoard);
    core::ResetInstalledDevices();
    spectro::gMonochromatorsReady = 0;
    daq::ResetDaqState();
    ResetScankinState();
    LinkTest::TearDown();
  }

  // The controller plays its sequence; the board's blocks reach the window as the main
  // window's data event would bring them.
  void playShot() {
    sim.advance(40);
    while (board.deliverBlock()) QCoreApplication::processEvents();
  }
  // The shot display's countdown ticks (Timerucn) and polls, until the next shot is asked for
  // or fired. False when it never is.
  bool settle() {
    for (int i = 0; i < 50; ++i) {
      if (!ucn::ShotControlOf(ucn::Shots()).GlobalShotPending &&
          (ucn::LinkOf(ucn::Shots()).UcnFireRequest || ucn::LinkOf(ucn::Shots()).UcnRunning))
        return true;
      ucn::CountDownShotTicks();
      ucn::ShotControlOf(ucn::Shots()).PollHoldOff = 0;
      tick();
    }
    return false;
  }

  sim::SimBoard board;
  // What the window is handed: a ZEL-450 and the board.
  fxtest::FakeInstruments instruments;
  platform::Board* previousBoard = nullptr;
  std::function<void()> previousBeep;
  int triggered = 0;
  Graphgk* window = nullptr;
};

TEST_F(ScanBenchTest, EveryShotIsFiredByTheControllerAndTriggersTheBoard) {
  graph::OpenModeWindow(graph::kGlobalModeWindow);
  window = dynamic_cast<Graphgk*>(graph::WindowAt(graph::kGlobalModeWindow, 1));
  ASSERT_NE(window, nullptr);
  const std::int32_t shotsBefore = ucn::LinkOf(ucn::Shots()).UcnShotsLeft;

  window->brun->click();
  ASSERT_TRUE(window->Acquisition->active()) << (boxes.texts().empty() ? "" : boxes.texts()[0]);
  for (int shot = 1; shot <= 3 && window->Acquisition->active(); ++shot) {
    SCOPED_TRACE(shot);
    tick();  // the poll fires the requested shot
    playShot();
    EXPECT_EQ(triggered, shot);
    if (window->Acquisition->active()) {
      // The controller is cooling down: the window waits for the poll.
      EXPECT_TRUE(ucn::ShotControlOf(ucn::Shots()).GlobalShotPending);
      ASSERT_TRUE(settle());
      EXPECT_FALSE(ucn::ShotControlOf(ucn::Shots()).GlobalShotPending);
    }
  }
  EXPECT_FALSE(window->Acquisition->active());
  EXPECT_TRUE(window->Data3DReady);
  for (int i = 0; i < 5; ++i) {  // the poll reads the controller after the last shot
    ucn::ShotControlOf(ucn::Shots()).PollHoldOff = 0;
    tick();
  }
  EXPECT_EQ(ucn::LinkOf(ucn::Shots()).UcnShotsLeft, shotsBefore - 3);
  EXPECT_FALSE(ucn::ShotControlOf(ucn::Shots()).GlobalShotPending);
  data::Data3D d;
  ASSERT_TRUE(window->Get_3D_Data(d));
  ASSERT_EQ(d.wavelengthCount(), 3u);
  for (std::size_t r = 0; r < 3; ++r) {
    const double nm = 440 + 10.0 * r;
    EXPECT_EQ(d.Wavelengths[r], nm);
    const double t = d.Times[49];
    EXPECT_NEAR(d.value(r, 49),
                sim::kScanKineticBaseline +
                    sim::MonochromatorKineticAmplitude(nm) * (1 - std::exp(-kRate * t)),
                1e-9);
  }
  // The centre of the band is the brightest row.
  EXPECT_GT(d.value(1, 49), d.value(0, 49));
  EXPECT_GT(d.value(1, 49), d.value(2, 49));
}

}  // namespace
}  // namespace scankin
