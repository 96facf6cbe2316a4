#pragma once
// A shot on the simulated bench: the bench started, the program's controller driver on its COM
// port with the settings and catalogues the main window reads, the controller's poll and
// countdowns running, and a program compiled, loaded and fired from the shot control. Needs a
// QCoreApplication; everything is put back when it ends.

#include <gtest/gtest.h>

#include <QTimer>
#include <cstdlib>
#include <memory>

#include "app/main_timers.h"
#include "app/sim_bench.h"
#include "core/app_state.h"
#include "installed_shots.h"
#include "platform/serial_port.h"
#include "test_paths.h"
#include "tests/ucn/ucn_fixture.h"
#include "ucn/controller_in_use.h"
#include "ucn/link_state.h"
#include "ucn/program_launch.h"
#include "ucn/shot_controller.h"
#include "ucn/shot_mode.h"
#include "ucn/ucn_link.h"
#include "ucn/ucn_state.h"

namespace fxtest {

class BenchShot {
 public:
  BenchShot() {
    ucn::ResetUcnState();
    core::gUcnSettingsPath = dir.file("fxucn.ini");
    fxtest::StartUcnAsTheMainWindowDoes();
    ucn::gUcnReceiveTimeout = 2;
    ucn::gAutoAcceleration = 0;
    ucn::LinkOf(ucn::Shots()).UcnComm = &port;
    started = app::StartSimBench();
    // Timer2 and Timerucn.
    QObject::connect(&poll, &QTimer::timeout, [] { ucn::Shots().tick(); });
    QObject::connect(&countdowns, &QTimer::timeout, [] {
      app::CountDownTicks();
      ucn::CountDownShotTicks();
    });
    poll.start(20);
    countdowns.start(20);
  }
  ~BenchShot() {
    ucn::LeaveShotMode(ucn::Shots());
    poll.stop();
    countdowns.stop();
    app::StopSimBench();
    ucn::CloseUcnPort();
    ucn::LinkOf(ucn::Shots()).UcnComm = nullptr;
    unsetenv("FLUXORA_COM2");
    ucn::ResetUcnState();
  }
  BenchShot(const BenchShot&) = delete;
  BenchShot& operator=(const BenchShot&) = delete;

  // Loads a one-phase program for shots and fires it from the shot control.
  bool fire() {
    ucn::PhaseCells cells;
    cells[1][1] = "20";
    cells[2][1] = "10";
    cells[5][1] = "On";
    ucn::ProgramGridView grid;
    if (!ucn::CompileAndLoadProgram(ucn::Shots(), cells, 9, 21, grid, "1(1:20)", -1, -1))
      return false;
    if (!ucn::Shots().shotModeOn()) return false;
    return ucn::Shots().requestShot() == ucn::ShotController::ShotRequest::Requested;
  }

  bool started = false;

 private:
  InstalledShots shots;
  TempDir dir;
  platform::SerialPort port;
  QTimer poll, countdowns;
};

}  // namespace fxtest
