/*
 * Closes the temperature loop on the simulated board. Each step first replays the new entries of
 * the board's write logs into a set-point, then moves the probe temperature, then puts its voltage
 * back on the inputs. The two counters remember how far the logs were read, so that a write counts
 * once.
 */
#include "sim/peltier_model.h"

#include <cmath>

namespace sim {

PeltierThermalModel::PeltierThermalModel(SimBoard& board, PeltierSetPointInput input,
                                         double celsius, QObject* parent)
    : QObject(parent), board_(board), input_(input), celsius_(celsius), setPoint_(celsius) {
  analogSeen_ = board_.analogWrites().size();
  linesSeen_ = board_.lineWrites().size();
  feedInputs();
  connect(&timer_, &QTimer::timeout, this, [this] { step(timer_.interval() / 1000.0); });
}

void PeltierThermalModel::start(int intervalMs) {
  timer_.start(intervalMs);
}

void PeltierThermalModel::readOutputs() {
  const auto& analog = board_.analogWrites();
  // A log cleared by the test starts again from its beginning.
  if (analogSeen_ > analog.size()) analogSeen_ = 0;
  for (; analogSeen_ < analog.size(); ++analogSeen_) {
    const AnalogWrite& w = analog[analogSeen_];
    if (input_ == PeltierSetPointInput::AnalogOutput1 && w.channel == 1)
      setPoint_ = VoltsToCelsius(w.volts);
  }
  const auto& lines = board_.lineWrites();
  if (linesSeen_ > lines.size()) linesSeen_ = 0;
  for (; linesSeen_ < lines.size(); ++linesSeen_) {
    const LineWrite& w = lines[linesSeen_];
    if (w.port != 0 || w.line > 2) continue;
    const bool rising = level_[w.line] == 0 && w.value == 1;
    level_[w.line] = w.value;
    if (w.line == 1 && rising) {
      shift_ = ((shift_ << 1) | level_[2]) & 0x7FFF;
      ++bits_;
    }
    if (w.line == 0 && rising) {
      // A word counts with exactly 15 bits: 12 of value, then 3 naming the target. Value 2238
      // gives 5465 mV, about 25 degrees.
      if (bits_ == 15) {
        const int target = input_ == PeltierSetPointInput::DekDac ? 1 : 4;
        if (input_ != PeltierSetPointInput::AnalogOutput1 && (shift_ & 7) == target) {
          const double mv = (shift_ >> 3) * 10000.0 / 4095.0;
          setPoint_ = VoltsToCelsius(mv / 1000.0);
        }
      }
      shift_ = 0;
      bits_ = 0;
    }
  }
}

void PeltierThermalModel::feedInputs() {
  const SimSignal probe = SimSignal::Constant(CelsiusToVolts(celsius_), noise_);
  board_.setSignal(3, probe);
  board_.setSignal(7, probe);
}

void PeltierThermalModel::step(double seconds) {
  readOutputs();
  // The exact decay gives the same result however the time is split into steps.
  if (seconds > 0) celsius_ = setPoint_ + (celsius_ - setPoint_) * std::exp(-seconds / tau_);
  feedInputs();
}

}  // namespace sim
