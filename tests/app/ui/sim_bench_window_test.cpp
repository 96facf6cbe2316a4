// The simulated bench with the real main window: the Syringes button connects to the simulated
// controller through its COM port and opens the jog window; a program loaded for shots puts the
// main window into shot mode, and Run in the shot control fires it and triggers the board.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>

#include "../catalogue_fixture.h"
#include "app/instrument_bench.h"
#include "app/sim_bench.h"
#include "app/ui/main_window.h"
#include "app/ui/startup_main.h"
#include "core_app.h"
#include "msgbox_answerer.h"
#include "sim/sim_board.h"
#include "test_paths.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/program_launch.h"
#include "ucn/shot_controller.h"
#include "ucn/shot_mode.h"
#include "ucn/ucn_state.h"
#include "ucn/ui/jog_window.h"

namespace {

// Runs one session from start to end against process-wide state, so each step leans on the one
// before. Main builds the window and the controller in temporary folders, the simulated bench is
// attached, and the jog window is opened and unloaded. The board is then armed before the shot is
// fired, and the settings are reset at both ends so that neighbouring tests start from defaults.
TEST(SimBenchWindow, SyringesThenAShotFromTheMainWindow) {
  fxtest::TempDir dir, lockDir;
  fxtest::ResetAllSettingsState();
  ucn::ResetUcnState();
  fxtest::MsgBoxAnswerer boxes;
  auto previousEnd = app::startMDI::setProcessEndHandler([] {});
  app::InstrumentBench bench;
  ASSERT_TRUE(app::Main(bench, {dir.path().string(), std::string(), lockDir.path().string()}));
  app::startMDI* window = app::startMDI::instance();
  ASSERT_NE(window, nullptr);
  // Set after Main, which installs the controller that Shots() reaches, and before the button
  // makes the connection.
  ucn::LinkOf(ucn::Shots()).UcnHelloWaitMs = 500;
  ucn::gUcnReceiveTimeout = 2;
  ucn::gAutoAcceleration = 0;
  ASSERT_TRUE(app::StartSimBench());

  auto* syringes = window->findChild<QPushButton*>("bsyringes");
  ASSERT_NE(syringes, nullptr);
  syringes->click();
  ASSERT_NE(ucn::Manual::instance(), nullptr)
      << (boxes.shown().empty() ? "" : boxes.shown()[0].text);
  EXPECT_EQ(window->findChild<QLabel*>("Devicestate")->text(), "UCN On Line");
  ucn::UnloadJogWindow();
  QApplication::processEvents();

  platform::AnalogInput& ai = sim::InstallSimulatedBoard().analogInput();
  ai.clearChannels();
  ai.addChannels({"0", 10.0, -10.0, 1, 1});
  ai.setScanRate(1000);
  ai.setScansPerEvent(100);
  ai.setBufferSize(1000);
  // The board stays Armed until an edge arrives on the trigger line, so it has to be started
  // before Run is clicked.
  ai.setStartCondition(platform::kStartDigitalEdge, platform::kTriggerLine);
  ai.setStopCondition(platform::kStopAfterOneEvent);
  ASSERT_EQ(ai.configure(), 0);
  ASSERT_EQ(ai.start(), 0);

  // The first index is the row, the second the phase: 10 µl in 20 ms, a flow of 0.5 ml/s.
  ucn::PhaseCells cells;
  cells[1][1] = "20";
  cells[2][1] = "10";
  cells[5][1] = "On";
  ASSERT_TRUE(ucn::CompileAndLoadProgram(ucn::Shots(), cells, 9, 21, {}, "1(1:20)", -1, -1));
  EXPECT_FALSE(window->findChild<QWidget*>("FrameUCN")->isHidden());
  auto* run = window->findChild<QPushButton*>("bUCNRun");
  ASSERT_TRUE(run->isEnabled());
  run->click();
  // Waits for any state but Armed, since a short acquisition may already be over when it is
  // polled.
  fxtest::RunEventsUntil([&] { return ai.state() != platform::AnalogInput::State::Armed; }, 5000);
  EXPECT_NE(ai.state(), platform::AnalogInput::State::Armed)
      << "the synchro line triggered the board";
  fxtest::RunEventsUntil(
      [] { return ucn::Shots().shotReady() && ucn::LinkOf(ucn::Shots()).UcnRunning == 0; }, 5000);

  window->findChild<QPushButton*>("Exitbutton")->click();
  EXPECT_FALSE(ucn::Shots().shotModeOn());
  ai.stop();
  app::StopSimBench();
  app::EndSession();
  // Restored only after EndSession, so a window closing there still meets the empty handler.
  app::startMDI::setProcessEndHandler(previousEnd);
  unsetenv("FLUXORA_COM2");
  ucn::ResetUcnState();
  fxtest::ResetAllSettingsState();
}

}  // namespace
