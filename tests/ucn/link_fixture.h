#pragma once
// The controller link against the simulated controller on a pseudo-terminal: COM 7 is the
// simulator's device, the receive time-out is 1 s on a scripted clock (a silent controller
// costs no real time), a 5 ms timer on that clock plays Timer2 while the link or a window
// waits, and the link's labels and shot display are recorded.

#include <cstdlib>
#include <map>
#include <memory>

#include "core_app.h"
#include "platform/serial_port.h"
#include "scripted_clock.h"
#include "sim/ucn_controller.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/poll_wait.h"
#include "ucn/shot_controller.h"
#include "ucn_fixture.h"

namespace fxtest {

class LinkTest : public UcnTest {
 protected:
  void SetUp() override {
    UcnTest::SetUp();
    ASSERT_TRUE(sim.ok());
    setenv("FLUXORA_COM7", sim.device().c_str(), 1);
    startUp();
    ucn::gUcnPortNumber = 7;
    ucn::gUcnReceiveTimeout = 1;
    ucn::LinkOf(ucn::Shots()).UcnHelloWaitMs = 300;
    port = std::make_unique<platform::SerialPort>();
    port->setClock(&clock);
    // Time moves on once the controller has answered all it was sent, or stopped reading.
    clock.setSettled([this, &p = *port] {
      const bool stalled = sim.with([](sim::UcnControllerModel& m) { return m.faults.stalled; });
      return stalled ||
             (sim.bytesRead() >= p.bytesSent() && p.bytesArrived() >= sim.bytesWritten());
    });
    ucn::LinkOf(ucn::Shots()).UcnComm = port.get();
    ucn::SetUcnClock(&clock);
    ucn::ShotController& shots = ucn::Shots();
    QObject::connect(&shots, &ucn::ShotController::linkStateChanged, &view,
                     [this](const std::string& c, std::int32_t color) {
                       device = c;
                       deviceColor = color;
                     });
    QObject::connect(&shots, &ucn::ShotController::shotStatusChanged, &view,
                     [this](const std::string& c, std::int32_t) { status = c; });
    const std::pair<void (ucn::ShotController::*)(bool), const char*> controls[] = {
        {&ucn::ShotController::runEnabledChanged, "Run"},
        {&ucn::ShotController::stopEnabledChanged, "Stop"},
        {&ucn::ShotController::endEnabledChanged, "End"},
        {&ucn::ShotController::autorunEnabledChanged, "Autorun"}};
    for (const auto& [signal, name] : controls) {
      QObject::connect(&shots, signal, &view,
                       [this, name = std::string(name)](bool on) { enabled[name] = on; });
    }
    timer.setClock(&clock);
    timer.setInterval(5);
    QObject::connect(&timer, &platform::ClockTimer::timeout, [this] {
      tick();
      timer.start();
    });
    timer.start();
  }
  void TearDown() override {
    timer.stop();
    ucn::Shots().disconnect(&view);
    ucn::CloseUcnPort();
    ucn::LinkOf(ucn::Shots()).UcnComm = nullptr;
    ucn::SetUcnClock(nullptr);
    port.reset();
    unsetenv("FLUXORA_COM7");
    UcnTest::TearDown();
  }
  static void tick() { ucn::Shots().tick(); }
  template <class F>
  auto model(F&& f) {
    return sim.with(std::forward<F>(f));
  }
  std::vector<int> commands() {
    return model([](sim::UcnControllerModel& m) { return m.commands(); });
  }
  void clearCommands() {
    model([](sim::UcnControllerModel& m) { m.clearCommands(); });
  }
  bool connect() {
    const bool ok = ucn::ConnectUcn(ucn::Shots());
    tick();  // the first served pass sends the hard-stop state
    clearCommands();
    return ok;
  }

  ScopedCoreApp coreApp;
  ScriptedClock clock;
  sim::UcnControllerSim sim{true};
  std::unique_ptr<platform::SerialPort> port;
  platform::ClockTimer timer;
  // The receiver of the controller's signals: what the main window would show.
  QObject view;
  std::string device;
  std::int32_t deviceColor = 0;
  std::string status;
  std::map<std::string, bool> enabled;
};

}  // namespace fxtest
