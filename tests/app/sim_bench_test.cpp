// The simulated bench: the program's own controller driver reaches the simulator through its
// COM port, loads a program and fires it from the shot control, and the simulator's synchro
// line triggers the simulated board's armed acquisition.

#include <gtest/gtest.h>

#include <QTimer>
#include <cstdlib>
#include <memory>

#include "app/main_timers.h"
#include "app/shot_control.h"
#include "app/sim_bench.h"
#include "core/app_state.h"
#include "core_app.h"
#include "msgbox_answerer.h"
#include "platform/serial_port.h"
#include "sim/sim_board.h"
#include "test_paths.h"
#include "ucn/program_launch.h"
#include "ucn/shot_mode.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace {

TEST(SimBench, ShotFromTheShotControlTriggersTheBoard) {
  fxtest::ScopedCoreApp coreApp;
  fxtest::MsgBoxAnswerer boxes;
  fxtest::TempDir dir;
  ucn::ResetUcnState();
  core::gUcnSettingsPath = dir.file("fxucn.ini");
  ucn::ResetUcnLink();
  ucn::InitMixerCatalogue();
  ucn::InitSyringeCatalogue();
  ucn::InitCuvetteCatalogue();
  ucn::InitDelayLineCatalogue();
  ucn::InitMixerVolumes();
  ucn::ReadUcnSettings();
  ucn::ApplySyringeTypes();
  ucn::gUcnReceiveTimeout = 2;
  ucn::gAutoAcceleration = 0;
  auto port = std::make_unique<platform::SerialPort>();
  ucn::gUcnComm = port.get();
  ASSERT_TRUE(app::SimBenchRequested({"fxqtr200", "--sim-bench"}));
  ASSERT_TRUE(app::StartSimBench());
  ASSERT_NE(std::getenv("FLUXORA_COM2"), nullptr);

  // Timer2 and Timerucn.
  QTimer poll, countdowns;
  QObject::connect(&poll, &QTimer::timeout, [] {
    if (ucn::gUcnPollBusy) return;
    ucn::gUcnPollBusy = -1;
    ucn::Timer2Pass();
    ucn::gUcnPollBusy = 0;
  });
  QObject::connect(&countdowns, &QTimer::timeout, [] {
    app::CountDownTicks();
    ucn::CountDownShotTicks();
  });
  poll.start(20);
  countdowns.start(20);

  // The kinetics acquisition waits for its trigger.
  sim::SimBoard& board = sim::InstallSimulatedBoard();
  platform::AnalogInput& ai = board.analogInput();
  ai.clearChannels();
  ai.addChannels({"0", 10.0, -10.0, 1, 1});
  ai.setScanRate(1000);
  ai.setScansPerEvent(100);
  ai.setBufferSize(1000);
  ai.setStartCondition(platform::kStartDigitalEdge, platform::kTriggerLine);
  ai.setStopCondition(platform::kStopAfterOneEvent);
  ASSERT_EQ(ai.configure(), 0);
  ASSERT_EQ(ai.start(), 0);
  ASSERT_EQ(ai.state(), platform::AnalogInput::State::Armed);

  ucn::PhaseCells cells;
  cells[1][1] = "20";
  cells[2][1] = "10";
  cells[5][1] = "On";
  ucn::ProgramGridView grid;
  ASSERT_TRUE(ucn::CompileAndLoadProgram(cells, 9, 21, grid, "1(1:20)", -1, -1));
  EXPECT_EQ(ucn::gShotModeOn, -1);
  EXPECT_TRUE(boxes.shown().empty());

  app::ShotControlView view;
  EXPECT_TRUE(app::RunShot(view));
  fxtest::RunEventsUntil([&] { return ai.state() != platform::AnalogInput::State::Armed; }, 5000);
  EXPECT_NE(ai.state(), platform::AnalogInput::State::Armed)
      << "the synchro line triggered the board";

  ucn::LeaveShotMode();
  poll.stop();
  countdowns.stop();
  ai.stop();
  app::StopSimBench();
  ucn::CloseUcnPort();
  ucn::gUcnComm = nullptr;
  unsetenv("FLUXORA_COM2");
  ucn::ResetUcnState();
}

}  // namespace
