#pragma once
// The Peltier temperature controller on the simulated board: it reads its set-point from the
// output that carries it (analog output "1", the ZEL-450 detector DAC word of selector 1, or
// DAC channel 3 of the ZEL-250 detector adaptor, decoded from the serial words on the digital
// lines), and moves the temperature of its probe towards it with a first-order lag. The probe's
// voltage feeds the two temperature inputs (3 and 7) of the board, with noise.
//
// The controller's law: V = 0.05333 x T + 4.13333, for the set-point and for the probe.

#include <QObject>
#include <QTimer>
#include <cstddef>
#include <cstdint>

#include "sim/sim_board.h"

namespace sim {

enum class PeltierSetPointInput { AnalogOutput1, DekDac, AdaptorDac3 };

class PeltierThermalModel : public QObject {
  Q_OBJECT
 public:
  PeltierThermalModel(SimBoard& board, PeltierSetPointInput input, double celsius = 25,
                      QObject* parent = nullptr);

  // Reads what the program wrote since the last step, then lets `seconds` pass.
  void step(double seconds);
  // Steps on the real clock every intervalMs (the simulated bench).
  void start(int intervalMs = 200);

  // The output the controller's set-point input is wired to (the bench follows the installed
  // devices); what was written to the previous one is not read again.
  void setInput(PeltierSetPointInput input) { input_ = input; }
  PeltierSetPointInput input() const { return input_; }
  double temperature() const { return celsius_; }
  double setPoint() const { return setPoint_; }
  void setTimeConstant(double seconds) { tau_ = seconds; }
  void setNoise(double volts) { noise_ = volts; }

  static double CelsiusToVolts(double celsius) { return 0.05333 * celsius + 4.13333; }
  static double VoltsToCelsius(double volts) { return (volts - 4.13333) / 0.05333; }

 private:
  void readOutputs();
  void feedInputs();

  SimBoard& board_;
  PeltierSetPointInput input_;
  double celsius_;
  double setPoint_;
  double tau_ = 30;       // s
  double noise_ = 0.001;  // V
  std::size_t analogSeen_ = 0;
  std::size_t linesSeen_ = 0;
  int level_[3] = {0, 0, 0};
  std::int32_t shift_ = 0;
  int bits_ = 0;
  QTimer timer_{this};  // a child, so that it moves with the model to another thread
};

}  // namespace sim
