#include "sim/zel450_optics.h"

#include <cmath>

#include "sim/scan_kinetic_signal.h"
#include "sim/sim_board.h"

namespace sim {

namespace {

// Counts on the DEK presence lines during one detection tick: at most 100 means present.
constexpr int kDek450Set1Line = 0;
constexpr int kDek250Set1Line = 4;
constexpr int kDek250Set2Line = 3;
constexpr int kAbsentCount = 500;

// Inputs of the DEK-450 on set 1 and the DEK-250 on set 2, and the share of the DEK-250.
constexpr int kDek450Input = 0;
constexpr int kDek250Input = 2;
constexpr double kDek250Share = 0.5;

double band(double nm, double peak, double width) {
  return 0.05 + 0.95 * std::exp(-std::pow((nm - peak) / width, 2));
}

// A detector's signal: after a trigger the shot's kinetic, whose shape ends at 1, carries it to
// the fluorescence level; an untriggered acquisition sees the level.
SimSignal detector(const SimBoard& board, double share, const SimSignal& shape) {
  const SimBoard* b = &board;
  return SimSignal::Custom(
      [b, share, shape](double t) {
        const double level =
            share * Zel450FluorescenceAt(Zel450WavelengthOf(*b, 0), Zel450WavelengthOf(*b, 1));
        return kScanKineticBaseline + level * (b->shotTriggered() ? shape.at(t) : 1.0);
      },
      0.002);
}

}  // namespace

double Zel450FluorescenceAt(double excitationNm, double emissionNm) {
  return 3.0 * band(excitationNm, kZel450ExcitationPeakNm, 30) *
         band(emissionNm, kZel450EmissionPeakNm, 40);
}

double Zel450WavelengthOf(const SimBoard& board, int m) {
  return board.stepperPosition(m) / kZel450StepsPerNm;
}

void InstallZel450Optics(SimBoard& board) {
  board.setReferenceSwitch(0, 0);
  board.setReferenceSwitch(1, 0);
  board.setStepperPosition(0, static_cast<int>(kZel450ExcitationPeakNm * kZel450StepsPerNm));
  board.setStepperPosition(1, static_cast<int>(kZel450EmissionPeakNm * kZel450StepsPerNm));
  board.setCounterSourceCount(kDek450Set1Line, 0);
  board.setCounterSourceCount(kDek250Set1Line, kAbsentCount);
  board.setCounterSourceCount(kDek250Set2Line, 0);
  // A first-order rise on the DEK-450, a two-step kinetic through an intermediate on the DEK-250.
  board.setSignal(kDek450Input, detector(board, 1.0, SimSignal::FirstOrder(0, 1, 25)));
  board.setSignal(kDek250Input,
                  detector(board, kDek250Share, SimSignal::TwoStep(0, 1.5, 1, 80, 8)));
}

void RemoveZel450Optics(SimBoard& board) {
  board.removeReferenceSwitch(0);
  board.removeReferenceSwitch(1);
  board.clearCounterSourceCounts();
  const auto plain = DefaultShotSignals();
  board.setSignal(kDek450Input, plain[kDek450Input]);
  board.setSignal(kDek250Input, plain[kDek250Input]);
}

}  // namespace sim
