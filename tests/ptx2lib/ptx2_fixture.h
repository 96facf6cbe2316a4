#pragma once
// A freshly loaded library (its logic linked in) per test, with guards of its own, short
// time-outs and, where asked, a simulated potentiostat on free loopback ports.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "libs/ptx2lib/lib_state.h"
#include "libs/ptx2lib/library.h"
#include "libs/ptx2lib/ptx2lib.h"
#include "libs/ptx2lib/serial_link.h"
#include "libs/ptx2lib/tcp_link.h"
#include "sim/potentiostat_sim.h"
#include "test_paths.h"

namespace fxtest {

class Ptx2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PTX2LIB_LOCK_DIR", dir_.path().c_str(), 1);
    ptx2::libraryLoad(dir_.path().string() + "/");
    ptx2::gLink.protocolTimeoutMs = 400;
    ptx2::gLink.connectWaitMs = 1000;  // in place of 5 s for a connection that never completes
    ptx2::gSerial.readTimeoutMs = 300;
    ASSERT_TRUE(ptx2::gLocalInfo.initialised);
  }
  void TearDown() override {
    ptx2::libraryUnload();
    sim_.reset();
    ::unsetenv("PTX2LIB_LOCK_DIR");
  }

  // Starts a simulator and points the library at its ports.
  sim::PotentiostatSim& startSim(sim::PotentiostatSimConfig cfg = {}) {
    sim_ = std::make_unique<sim::PotentiostatSim>(cfg);
    EXPECT_TRUE(sim_->start());
    ptx2::gLink.portBase = sim_->portBase();
    return *sim_;
  }

  // Connects to the simulator; the kind byte in `kind`.
  int32_t connect(uint8_t* kind = nullptr) {
    uint8_t k = 0;
    const int32_t r = Ptx2_Connect("127.0.0.1", 9, kind ? kind : &k);
    return r;
  }

  // Runs the library's waits until done() or `ms` passed.
  static bool pumpUntil(const std::function<bool()>& done, int ms = 2000) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(ms)) return false;
      ptx2::pumpOnce(2);
    }
    return true;
  }

  TempDir dir_;
  std::unique_ptr<sim::PotentiostatSim> sim_;
};

}  // namespace fxtest
