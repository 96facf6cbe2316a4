#include "sim/zel450_optics.h"

#include <cmath>
#include <algorithm>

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
constexpr double kShotRate = 25;  // 1/s, the shot's first-order rise

double band(double nm, double peak, double width) {
  return 0.05 + 0.95 * std::exp(-std::pow((nm - peak) / width, 2));
}

SimSignal detector(const SimBoard& board, double share) {
  const SimBoard* b = &board;
  return SimSignal::Custom(
      [b, share](double t) {
        const double level =
            share * Zel450FluorescenceAt(Zel450WavelengthOf(*b, 0), Zel450WavelengthOf(*b, 1));
        const double rise = b->shotTriggered() ? -std::expm1(-kShotRate * std::max(0.0, t)) : 1;
        return kScanKineticBaseline + level * rise;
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
  board.setSignal(kDek450Input, detector(board, 1.0));
  board.setSignal(kDek250Input, detector(board, kDek250Share));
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
