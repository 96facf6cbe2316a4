#pragma once
// The text that describes a drawn fit (model, parameters, standard deviations, origin), and the
// rounding of an axis range to a few round ticks.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fit/user_formula.h"

namespace fit {

// What a report says. Amplitudes and rates 1..ExpCount (index 0 unused); the formula's values
// 1..NbParam; deviations by model parameter (1-based), written when DeviationCount > 0. The
// values are those drawn: single precision where it holds them.
struct FitReportValues {
  std::string Model;  // "Simplex", "Pade-Laplace", "e", "Second Order", "o", "Custom", "u"
  std::int16_t ExpCount = 0;
  std::vector<double> Amplitude = std::vector<double>(11, 0.0);
  std::vector<double> Rate = std::vector<double>(11, 0.0);
  double Slope = 0;
  double Offset = 0;
  std::array<double, 4> Order2{};  // a, b, c, d
  const UserFormula* Formula = nullptr;
  std::vector<double> FormulaValues;
  std::vector<double> Deviations;
  std::int16_t DeviationCount = 0;
  double Origin = 0;
};
std::string FitReport(const FitReportValues& v);

struct RoundedAxis {
  double Low = 0;
  double High = 0;
  double Step = 0;
  std::int16_t Count = 0;
};
// Round bounds around min..max with between fewest and most ticks, the step 1..9 times a power
// of ten; a span under 1e-300 gives min - 1 .. min + 1 with step 1.
RoundedAxis RoundAxisRange(double min, double max, int fewest, int most);

}  // namespace fit
