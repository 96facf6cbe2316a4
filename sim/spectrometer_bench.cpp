/*
 * Creates the chosen serial simulator, ties it to the board and runs it on a thread that the bench
 * owns. The constructor finishes the wiring before the thread starts, and the destructor ends the
 * event loop and waits for it.
 */
#include "sim/spectrometer_bench.h"

#include <QThread>

#include <cstdlib>

#include "sim/j810_sim.h"
#include "sim/sim_board.h"
#include "sim/zel250_sim.h"

namespace sim {

struct SpectrometerBench::Impl {
  QThread thread;
  SerialSim* instrument = nullptr;
  std::string device;
};

SpectrometerBench::SpectrometerBench(BenchSpectrometer kind, SimBoard* board)
    : impl_(std::make_unique<Impl>()) {
  if (kind == BenchSpectrometer::Zel250) {
    auto* zel = new Zel250Sim;
    zel->setBoard(board);
    impl_->instrument = zel;
  } else {
    auto* j810 = new J810Sim;
    // Its external trigger input is on the syringe controller's synchro line, as the board's is.
    if (board) QObject::connect(board, &SimBoard::triggerLineEdge, j810, &J810Sim::trigger);
    impl_->instrument = j810;
  }
  // Kept as a copy, so ok() and device() need not touch an object that lives on another thread.
  impl_->device = impl_->instrument->device();
  impl_->thread.setObjectName("spectrometer simulator");
  impl_->instrument->moveToThread(&impl_->thread);
  // The instrument has no parent to delete it; Qt still carries out deferred deletions as the
  // thread finishes.
  QObject::connect(&impl_->thread, &QThread::finished, impl_->instrument, &QObject::deleteLater);
  impl_->thread.start();
}

SpectrometerBench::~SpectrometerBench() {
  impl_->thread.quit();
  impl_->thread.wait();
}

bool SpectrometerBench::ok() const {
  return !impl_->device.empty();
}

const std::string& SpectrometerBench::device() const {
  return impl_->device;
}

std::vector<std::string> SpectrometerBench::commands() const {
  return impl_->instrument ? impl_->instrument->commands() : std::vector<std::string>{};
}

void SpectrometerBench::routeComPort(int n) const {
  if (n < 1 || !ok()) return;
  // The final 1 replaces an earlier value; n = 3 sets FLUXORA_COM3.
  setenv(("FLUXORA_COM" + std::to_string(n)).c_str(), impl_->device.c_str(), 1);
}

}  // namespace sim
