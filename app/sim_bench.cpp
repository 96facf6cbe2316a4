#include "app/sim_bench.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "sim/sim_board.h"
#include "sim/ucn_controller.h"
#include "titrator/titrator_program.h"
#include "titrator/titrator_state.h"
#include "ucn/catalogues.h"
#include "ucn/ucn_state.h"

namespace app {

namespace {

std::unique_ptr<sim::UcnControllerSim>& controller() {
  static std::unique_ptr<sim::UcnControllerSim> c;
  return c;
}

}  // namespace

bool SimBenchRequested(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), kSimBenchOption) != arguments.end();
}

bool StartSimBench() {
  auto& c = controller();
  c = std::make_unique<sim::UcnControllerSim>(false);
  if (!c->ok()) {
    c.reset();
    return false;
  }
  c->with([](sim::UcnControllerModel& m) {
    // Syringes referenced and half full, so that a program can be fired at once.
    for (int k = 1; k <= 5; ++k) m.setPosition(k, 100000);
    // The synchro line reaches the simulated board on the program's own thread.
    m.onSynchro1 = [] {
      if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [] { sim::InstallSimulatedBoard().trigger(); }, Qt::QueuedConnection);
      }
    };
    return 0;
  });
  const std::string variable = "FLUXORA_COM" + std::to_string(ucn::gUcnPortNumber);
  setenv(variable.c_str(), c->device().c_str(), 1);
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QObject::connect(app, &QCoreApplication::aboutToQuit, [] { StopSimBench(); });
  }
  return true;
}

void StartBenchTitratorMode(const std::vector<std::string>& arguments) {
  if (std::find(arguments.begin(), arguments.end(), kSimTitratorOption) == arguments.end()) return;
  if (!ucn::TitratorAllowed()) return;
  titrator::gTitratorMode = -1;
  titrator::SetTitratorSyringes();
}

void StopSimBench() {
  auto& c = controller();
  if (!c) return;
  c->with([](sim::UcnControllerModel& m) {
    m.onSynchro1 = nullptr;
    return 0;
  });
  c.reset();
}

}  // namespace app
