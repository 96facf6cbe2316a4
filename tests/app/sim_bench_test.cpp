// The simulated bench: the program's own controller driver reaches the simulator through its
// COM port, loads a program and fires it from the shot control, and the simulator's synchro
// line triggers the simulated board's armed acquisition.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/instrument_bench.h"
#include "app/sim_bench.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core_app.h"
#include "daq/daq_board.h"
#include "daq/detector_adaptor.h"
#include "data/temp_folder.h"
#include "msgbox_answerer.h"
#include "platform/board_in_use.h"
#include "sim/sim_board.h"
#include "spectro/high_voltage_outputs.h"
#include "spectro/spectro_state.h"
#include "test_paths.h"
#include "tests/app/bench_shot.h"
#include "titrator/peltier.h"
#include "titrator/peltier_events.h"
#include "titrator/titrator_state.h"

namespace {

TEST(SimBench, ShotFromTheShotControlTriggersTheBoard) {
  fxtest::ScopedCoreApp coreApp;
  fxtest::MsgBoxAnswerer boxes;
  ASSERT_TRUE(app::SimBenchRequested({"fxqtr200", "--sim-bench"}));
  fxtest::BenchShot bench;
  ASSERT_TRUE(bench.started);
  ASSERT_NE(std::getenv("FLUXORA_COM2"), nullptr);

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

  EXPECT_TRUE(bench.fire());
  EXPECT_TRUE(boxes.shown().empty());
  fxtest::RunEventsUntil([&] { return ai.state() != platform::AnalogInput::State::Armed; }, 5000);
  EXPECT_NE(ai.state(), platform::AnalogInput::State::Armed)
      << "the synchro line triggered the board";
  ai.stop();
}

// The bench's Peltier controller takes its set-point from the output that the installed devices
// carry it on, and its temperature input follows with the thermal model's lag: the program reads
// the new temperature after a few time constants, on the bench's scripted steps.
TEST(SimBench, PeltierFollowsTheSetPointOfTheInstalledDevices) {
  fxtest::ScopedCoreApp coreApp;
  sim::SimBoard& board = sim::InstallSimulatedBoard();
  platform::Board* previousBoard = platform::SetCurrentBoard(&board);
  board.digitalIO().setLineDirections(0, 87);
  QObject acquisition;  // as the program wires the adaptor's DAC at start-up
  QObject::connect(&titrator::PeltierSignals(), &titrator::PeltierEvents::adaptorDacWanted,
                   &acquisition,
                   [](platform::Board* board, std::int16_t channel, std::int16_t millivolts) {
                     daq::WriteAdaptorDac(*board, channel, millivolts);
                   });
  ASSERT_TRUE(app::StartSimBench());
  const auto measured = [&] {
    const int input = daq::TemperatureInputChannel(core::InstallationFromProfile()) - 1;
    return titrator::PeltierVoltsToCelsius(static_cast<float>(board.signal(input).at(0)));
  };
  struct Case {
    const char* what;
    std::int16_t* device;
  };
  const Case cases[] = {{"external device", &core::gExternalDeviceInstalled},
                        {"ZEL-450", &core::gZel450Installed},
                        {"ZEL-250", &core::gZel250Installed}};
  for (const Case& c : cases) {
    core::ResetInstalledDevices();
    spectro::ResetAdaptorCaches();
    spectro::gZel250Connected = -1;
    core::gPeltierInstalled = -1;
    *c.device = -1;
    app::InstalledPeltierOutputs outputs{platform::BoardInUse()};  // the installation chosen above
    titrator::ResetPeltier(outputs);
    app::StepSimBenchPeltier(600);
    EXPECT_NEAR(measured(), 20, 0.1) << c.what;
    titrator::gPeltierSetPoint = 40;
    titrator::OutputPeltierSetPoint(outputs, titrator::gPeltierSetPoint);
    // The second high voltage of a ZEL-450 shares analog output 1: not a set-point there.
    if (core::gZel450Installed) spectro::SetHighVoltageSet2(platform::BoardInUse(), 300);
    app::StepSimBenchPeltier(10);
    EXPECT_GT(measured(), 22) << c.what;
    EXPECT_LT(measured(), 35) << c.what;
    for (int i = 0; i < 300; ++i) app::StepSimBenchPeltier(1);
    EXPECT_NEAR(measured(), 40, 0.1) << c.what;
    EXPECT_NEAR(app::SimBenchPeltierTemperature(), 40, 0.01) << c.what;
  }
  app::StopSimBench();
  EXPECT_TRUE(std::isnan(app::SimBenchPeltierTemperature()));
  EXPECT_EQ(board.signal(3).at(0), sim::DefaultShotSignals()[3].at(0));
  core::ResetInstalledDevices();
  spectro::gZel250Connected = 0;
  titrator::ResetTitratorState();
  board.digitalIO().setLineDirections(0, 0);
  platform::SetCurrentBoard(previousBoard);
}

// The bench points the program's drivers and the potentiostat library at its simulators
// through the environment while it runs; stopped, it leaves every variable as it found it, a
// value of the user's put back and one it added removed.
TEST(SimBench, StoppingLeavesTheEnvironmentAsItWas) {
  fxtest::ScopedCoreApp coreApp;
  setenv("PTX2LIB_SETTLE_SCALE", "5", 1);
  setenv("FLUXORA_COM2", "/dev/ttyUSB0", 1);
  unsetenv("PTX2LIB_PORT_BASE");
  unsetenv("PTX2LIB_FIRMWARE_DIR");
  ASSERT_TRUE(app::StartSimBench());
  EXPECT_STREQ(std::getenv("PTX2LIB_SETTLE_SCALE"), "0");
  EXPECT_NE(std::getenv("PTX2LIB_PORT_BASE"), nullptr);
  EXPECT_STRNE(std::getenv("FLUXORA_COM2"), "/dev/ttyUSB0");
  app::StopSimBench();
  EXPECT_STREQ(std::getenv("PTX2LIB_SETTLE_SCALE"), "5");
  EXPECT_STREQ(std::getenv("FLUXORA_COM2"), "/dev/ttyUSB0");
  EXPECT_EQ(std::getenv("PTX2LIB_PORT_BASE"), nullptr);
  EXPECT_EQ(std::getenv("PTX2LIB_FIRMWARE_DIR"), nullptr);
  // The guard puts the start's environment back.
  unsetenv("PTX2LIB_SETTLE_SCALE");
  unsetenv("FLUXORA_COM2");
}

// The bench keeps its synthetic firmware in a folder of its own process inside the private
// temporary folder. A run that was killed could not remove its folder: the next bench removes
// the folders whose process is gone, and only those.
TEST(SimBench, FirmwareFoldersOfKilledRunsAreRemoved) {
  namespace fs = std::filesystem;
  fxtest::ScopedCoreApp coreApp;
  fxtest::TempDir tmp;
  const QByteArray oldTmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", QByteArray::fromStdString(tmp.path().string()));
  const std::string privateFolder = data::PrivateTempFolder();
  ASSERT_TRUE(data::EnsureTempFolder(privateFolder));
  const std::string killed = privateFolder + "/bench-2147483000";  // beyond any process number
  const std::string running = privateFolder + "/bench-1";
  const std::string other = privateFolder + "/bench-notes";
  for (const std::string& f : {killed, running, other}) {
    fs::create_directory(f);
    fxtest::WriteBytes(f + "/kernel.bin", "k");
  }
  const bool started = app::StartSimBench();
  const std::string own = privateFolder + "/bench-" + std::to_string(::getpid());
  const bool ownMade = fs::exists(own + "/kernel.bin");
  app::StopSimBench();
  if (oldTmp.isNull()) {
    qunsetenv("TMPDIR");
  } else {
    qputenv("TMPDIR", oldTmp);
  }
  ASSERT_TRUE(started);
  EXPECT_TRUE(ownMade);
  EXPECT_FALSE(fs::exists(own));
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(other));
}

}  // namespace
