#pragma once
// The serial spectrometer of the simulated bench: the ZEL-250 simulator (or the J-810 one) on a
// thread of its own, on a pseudo-terminal that the program's driver opens as its COM port.

#include <memory>
#include <string>
#include <vector>

namespace sim {

class SimBoard;

enum class BenchSpectrometer { Zel250, J810 };

class SpectrometerBench {
 public:
  // board: the simulated board that the ZEL-250 drives during a scan, and whose trigger line also
  // reaches the J-810's external trigger (may be null).
  SpectrometerBench(BenchSpectrometer kind, SimBoard* board);
  ~SpectrometerBench();
  SpectrometerBench(const SpectrometerBench&) = delete;
  SpectrometerBench& operator=(const SpectrometerBench&) = delete;

  bool ok() const;
  const std::string& device() const;
  // Points FLUXORA_COM{n} at the simulator's device.
  void routeComPort(int n) const;
  // The commands the simulator has received so far.
  std::vector<std::string> commands() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
