// The simulated potentiostat as a program of its own, for trying the library without an
// instrument: it serves the three TCP ports on 127.0.0.1 (23456 onwards unless --port-base
// says otherwise) and, with --serial, a serial instrument on a pseudo-terminal whose path it
// prints (point FLUXORA_COMn at it). It runs until it is interrupted.
//
//   potentiostat_sim [--port-base N] [--big-endian] [--version N] [--channels N] [--serial]

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "sim/potentiostat_sim.h"

namespace {
volatile std::sig_atomic_t gStop = 0;
}

int main(int argc, char** argv) {
  sim::PotentiostatSimConfig cfg;
  cfg.portBase = 23456;
  bool serial = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!std::strcmp(a, "--port-base") && next) {
      cfg.portBase = static_cast<uint16_t>(std::atoi(next));
      ++i;
    } else if (!std::strcmp(a, "--version") && next) {
      cfg.version = static_cast<uint16_t>(std::atoi(next));
      ++i;
    } else if (!std::strcmp(a, "--channels") && next) {
      cfg.channels = std::atoi(next);
      ++i;
    } else if (!std::strcmp(a, "--big-endian")) {
      cfg.littleEndian = false;
    } else if (!std::strcmp(a, "--serial")) {
      serial = true;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--port-base N] [--big-endian] [--version N] [--channels N] "
                   "[--serial]\n",
                   argv[0]);
      return 2;
    }
  }
  std::signal(SIGINT, [](int) { gStop = 1; });
  std::signal(SIGTERM, [](int) { gStop = 1; });
  sim::PotentiostatSim tcp(cfg);
  if (!tcp.start()) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%u-%u\n", cfg.portBase, cfg.portBase + 2);
    return 1;
  }
  std::printf("potentiostat on 127.0.0.1:%u-%u\n", tcp.portBase(), tcp.portBase() + 2);
  std::unique_ptr<sim::PotentiostatSerialSim> pty;
  if (serial) {
    pty = std::make_unique<sim::PotentiostatSerialSim>();
    if (pty->ok()) std::printf("serial instrument on %s\n", pty->device().c_str());
  }
  std::fflush(stdout);
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}
