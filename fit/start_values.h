#pragma once
// Start values and deviation display of the multi-exponential and second-order fits, and the
// checks and number reading of the simulation set-up: the plain work behind their dialogs.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fit/fit_records.h"
#include "fit/simulation_params.h"

namespace fit {

// Start values of an n-exponential fit in data units (amplitudes and rates 1..n).
struct ExpStartValues {
  double Offset = 0;
  double Slope = 0;
  std::array<double, 7> Ampl{};
  std::array<double, 7> Rate{};
};

// The automatic estimate (offset, slope, rate, amplitude) spread for n exponentials: every
// amplitude the estimate / n, the rates over n - 1 decades centred on the estimated rate.
ExpStartValues AutoExpStart(const std::array<double, 4>& estimate, int n);
// The last drawn fit shown in data units with the current scale S.
ExpStartValues PreviousExpStart(const ExpFitRecord& previous, double S, int n);
// The record's parameters from values in data units: offset, slope and amplitudes divided by S,
// rates as they are; exponentials above n zeroed. ExpCount := n.
void StoreExpStart(ExpFitRecord& out, const ExpStartValues& v, int n, double S);

// Second-order parameters 1..4 (a, b, c, d) from values in data units: a, b, c divided by S.
std::array<double, 5> Order2StartParams(const std::array<double, 4>& source, double S);

// Deviations by parameter (1-based) as shown: those of Y-scaled parameters multiplied by S.
// Exponential model: 1 offset, 2 slope, amplitudes scaled, rates not; second order: a, b, c
// scaled, d not. Count values from index 1.
std::vector<double> ShownDeviations(const std::vector<double>& byParameter, int count, double S,
                                    bool exponential);

// --- Simulation set-up -------------------------------------------------------------------------
// A number typed in a box of the set-up: the leading number, "." or "," as the decimal mark,
// 0 without one; beyond the range of a double, the largest number of its sign.
double ReadSimulNumber(std::string_view text);

// The first refusal of the set-up's OK for the tab (0 exponentials, 1 second order, 2 user
// formula), or none.
std::optional<std::string> CheckSimulation(double points, double xStep, int tab, double order2C,
                                           double firstX, bool formulaExists);

}  // namespace fit
