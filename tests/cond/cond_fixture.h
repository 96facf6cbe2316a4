#pragma once
// The program's potentiostat link against the simulated potentiostat on 127.0.0.1: the built
// libptx2lib.so loaded by path, the simulator on free loopback ports, a settings folder with
// the bench technique files and synthetic firmware, and fresh conductimetry state.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cond/cond_settings.h"
#include "cond/cond_state.h"
#include "cond/ptx2lib_link.h"
#include "core/app_state.h"
#include "platform/clock.h"
#include "sim/potentiostat_sim.h"
#include "test_paths.h"

namespace fxtest {

inline const std::string kPtx2Module = fxtest::BinPath("libptx2lib.so");

// The clock of a run whose protocol poll the test ticks itself: the test's time (now); timers
// never fire on their own, and a wait only looks at its condition.
class PollClock final : public platform::Clock {
 public:
  std::int64_t now = 0;
  std::int64_t nowMs() override { return now; }
  void callAfter(int, QObject*, std::function<void()>) override {}
  platform::WaitResult waitUntil(const std::function<bool()>& done, int, bool) override {
    return done() ? platform::WaitResult::Done : platform::WaitResult::TimedOut;
  }
  platform::WaitResult blockUntil(const std::function<bool()>& ready, int) override {
    return ready() ? platform::WaitResult::Done : platform::WaitResult::TimedOut;
  }
};

class CondLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::gSettingsFolder = dir.path().string();
    ::setenv("PTX2LIB_LOCK_DIR", dir.path().c_str(), 1);
    ::setenv("PTX2LIB_FIRMWARE_DIR", dir.path().c_str(), 1);
    ::setenv("PTX2LIB_SETTLE_SCALE", "0", 1);
    ::setenv("PTX2LIB_PROTOCOL_TIMEOUT_MS", "400", 1);
    // The loopback simulator answers at once, but a machine loaded by other work may take
    // longer than a second to let its thread answer: give the connection the library's longest
    // wait, which only the one refused-connection case spends in full.
    ::setenv("PTX2LIB_CONNECT_WAIT_MS", "5000", 1);
    const std::vector<uint8_t> kernel = sim::makeKernelImage(4, 20);
    WriteBytes(dir.file("kernel.bin"), std::string(kernel.begin(), kernel.end()));
    WriteBytes(dir.file("x100_01.txt"), sim::makeFirmwareText(40));
    WriteBytes(dir.file("eisp.ecc"), sim::benchTechniqueFile(104));
    WriteBytes(dir.file("vorlex_eis.ecc"), sim::benchTechniqueFile(123));
  }
  void TearDown() override {
    cond::Ptx2_Disconnect();
    cond::UnloadPtx2Library();
    sim_.reset();
    for (const char* v :
         {"PTX2LIB_LOCK_DIR", "PTX2LIB_FIRMWARE_DIR", "PTX2LIB_SETTLE_SCALE",
          "PTX2LIB_PROTOCOL_TIMEOUT_MS", "PTX2LIB_CONNECT_WAIT_MS", "PTX2LIB_PORT_BASE"})
      ::unsetenv(v);
  }

  // Starts the simulator and points a freshly loaded library at its ports; the settings read
  // from a file naming the loopback address.
  sim::PotentiostatSim& startSim(sim::PotentiostatSimConfig cfg = {}) {
    sim_ = std::make_unique<sim::PotentiostatSim>(cfg);
    EXPECT_TRUE(sim_->start());
    ::setenv("PTX2LIB_PORT_BASE", std::to_string(sim_->portBase()).c_str(), 1);
    cond::SetPtx2LibraryPath(kPtx2Module);
    return *sim_;
  }
  // The settings as the panel reads them, from an fxcond.ini holding `ini` under [CMI].
  void loadSettings(const std::string& cmiLines = "IP=127.0.0.1\r\n") {
    WriteBytes(dir.file("fxcond.ini"), "[CMI]\r\n" + cmiLines);
    cond::LoadConductimetrySettings();
  }
  int connectionsOpened() {
    int n = 0;
    for (const auto& [connection, command] : sim_->received()) n += command == 0;
    return n;
  }

  TempDir dir;
  std::unique_ptr<sim::PotentiostatSim> sim_;
};

}  // namespace fxtest
