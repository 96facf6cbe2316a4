#pragma once
// The numerical core of the fit windows: the fit models, the objective (sum of squared
// residuals in the trace's units), a downhill-simplex minimiser with locked parameters, and the
// standard deviations of the fitted parameters.
//
// Parameter vectors are 1-based. Model parameter k is read as ParamValues[ParamIndex[k]]; the free
// parameters occupy positions 1..FreeCount, the locked ones FreeCount+1..ParamCount.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fit/fit_records.h"
#include "fit/matrix.h"

namespace fit {

// The objective's value when its evaluation fails: a very bad point for the minimiser.
inline constexpr double kFailedObjective = 1.79e308;
// Objective evaluations after which a run stops.
inline constexpr std::int16_t kMaxSimplexEvaluations = 5000;

// A sum of squares of the objective as the user sees it, in the trace's units squared, to 4
// significant digits ("0" below 1e-40); a sum kept in units of SumScale that lies beyond the
// largest double in the trace's units is written from its mantissa and decimal exponent.
std::string SumOfSquaresText(double Sum, const FitData& Data);

// Largest |Y[i]| for i = First..Last; with Last < First, |Y[First]|. 0 when First is outside Y.
double MaxAbsValue(const std::vector<double>& Y, std::int32_t First, std::int32_t Last);

// Model value at x for "Exponential", "Second Order" or "Custom" (the compiled user formula);
// any other name gives 0. A failed evaluation (overflow, division by zero, a parameter missing
// from the maps) gives 0 too.
double ModelValue(double x, std::span<const double> ParamValues,
                  const std::vector<std::int16_t>& ParamIndex, std::int16_t ParamCount,
                  std::string_view Model);

// Sum over the data of ((Y - model) * ResidualFactor(Data))^2. On a failure (overflow, division by
// zero, parameter or sample missing) it returns kFailedObjective and, with ShowErrors, shows the
// error's text in a warning box.
double SumOfSquares(std::span<const double> ParamValues,
                    const std::vector<std::int16_t>& ParamIndex, std::int16_t ParamCount,
                    const FitData& Data, std::string_view Model, std::int16_t ShowErrors);

// Fixes model parameter k at Value and moves it out of the free positions (FreeCount - 1).
// False, with nothing changed, when k or FreeCount is outside the maps.
bool LockParameter(std::int16_t k, std::vector<std::int16_t>& ParamIndex,
                   std::vector<std::int16_t>& ParamAtPos, std::int16_t& FreeCount, double Value,
                   std::vector<double>& ParamValues);

// Sums[j] = sum of row j over vertices 1..VertexCount, for j = 1..FreeCount.
void VertexSums(const Matrix& Vertices, std::vector<double>& Sums, std::int16_t FreeCount,
                std::int16_t VertexCount);

// Evaluates the point Factor times as far from the centroid of the other vertices as vertex
// Worst, replaces Worst by it when it is better, and returns its value. When the trial point
// overflows, error receives "Overflow" and nothing is evaluated or replaced.
double TryVertex(Matrix& Vertices, std::vector<double>& VertexValues, std::vector<double>& Sums,
                 std::int16_t FreeCount, const std::vector<std::int16_t>& ParamIndex,
                 std::int16_t ParamCount, const std::vector<double>& ParamValues,
                 std::int16_t Worst, std::int16_t& EvalCount, double Factor, const FitData& Data,
                 std::string_view Model, std::string* error = nullptr);

// What a run shows while it lasts: the event pump (the Stop button is handled there) and the
// caption that receives the best value. Either may be empty. With an Interval above 0 they are
// served on the first step and then at most once per Interval of Clock (the steady clock when
// empty), so that a window's drawing costs the same whatever one evaluation costs; the stop
// request is still looked at after every step.
struct SimplexDisplay {
  std::function<void()> ProcessEvents;
  std::function<void(const std::string&)> SetCaption;
  std::chrono::nanoseconds Interval{0};
  std::function<std::chrono::steady_clock::time_point()> Clock;
};

// When the display of a run (and of the restarts that continue it) was last served.
struct DisplayPace {
  bool Shown = false;
  std::chrono::steady_clock::time_point Last{};
};

// How a minimisation ended.
struct SimplexOutcome {
  bool BudgetReached = false;
  const char* Error = nullptr;  // text of a run-time error that ended it, or nullptr
};

// Minimises in place: Vertices has ParamCount rows and FreeCount + 1 columns, VertexValues the
// objective of each column. Stops when the variance of the vertex values is below Tolerance
// (or not a number), at kMaxSimplexEvaluations (with a warning titled "Simplex"), or on a
// non-zero StopRequest seen after the events were processed.
void RunSimplex(Matrix& Vertices, std::vector<double>& VertexValues, std::int16_t FreeCount,
                const std::vector<std::int16_t>& ParamIndex, std::int16_t ParamCount,
                const std::vector<double>& ParamValues, double Tolerance, std::int16_t& EvalCount,
                const FitData& Data, std::string_view Model, const std::int16_t& StopRequest,
                const SimplexDisplay& Display);

// RunSimplex without its messages, for runs that share one budget: EvalCount goes on from its
// value and the run stops once it reaches Budget; the caller reports the outcome. With a
// RelativeSpread above 0 it also stops once the worst vertex value lies within that share of the
// best one's magnitude: the variance test is absolute, and the values of a large sum that agree
// to its rounding can keep a variance above it while no step changes them any more.
SimplexOutcome MinimiseSimplex(Matrix& Vertices, std::vector<double>& VertexValues,
                               std::int16_t FreeCount, const std::vector<std::int16_t>& ParamIndex,
                               std::int16_t ParamCount, const std::vector<double>& ParamValues,
                               double Tolerance, std::int16_t& EvalCount, std::int16_t Budget,
                               const FitData& Data, std::string_view Model,
                               const std::int16_t& StopRequest, const SimplexDisplay& Display,
                               DisplayPace& Pace, double RelativeSpread = 0);

// The limit message of a run that used up its budget, and the text of a run-time error.
void ReportSimplexOutcome(const SimplexOutcome& Outcome);

// A = J'J over the free positions 1..FreeCount at ParamValues, J the derivatives of the scaled
// model by central differences (2 FreeCount evaluations of the model over the data), and with a
// Gradient J'r (1-based), r the scaled residuals Y - model (one evaluation more). Returns the
// error's text, or nullptr.
const char* NormalMatrix(std::span<const double> ParamValues,
                         const std::vector<std::int16_t>& ParamIndex, std::int16_t FreeCount,
                         std::int16_t ParamCount, const FitData& Data, std::string_view Model,
                         Matrix& A, std::vector<double>* Gradient);

// Data without variation (every Y equal: a channel never recorded reads 0 V; a constant level)
// determine only parameters whose effect on the model does not hang on the values (an offset, a
// slope, an amplitude behind a locked rate, a formula's terms linear in them such as a + b*x),
// and only when those effects stay independent over the X. True when they are such data and a
// free parameter of the model is not so determined (a rate, an amplitude whose rate is free).
// Values and Locked are 1-based by model parameter.
bool UndeterminedWithoutVariation(const FitData& Data, std::string_view Model,
                                  const std::vector<double>& Values,
                                  const std::vector<bool>& Locked);
inline constexpr std::string_view kWithoutVariationText =
    "The trace does not vary: it cannot determine the parameters.";

// Standard deviations of the free parameters at ParamValues (the best vertex, by position):
// the Jacobian J of the residuals by central differences, C = (J'J)^-1, and
// Deviations[j] = sqrt(C(j,j) * S0 / (N - F)); locked positions get 0. Returns -1 on success and
// 0 when nothing was computed (no free parameter; or no more points than free parameters, or a
// failure, which a warning titled "Standart deviation" reports). Deviations are in the stored
// units of each parameter.
std::int16_t StandardDeviations(std::span<const double> ParamValues,
                                const std::vector<std::int16_t>& ParamIndex, std::int16_t FreeCount,
                                std::int16_t ParamCount, std::vector<double>& Deviations,
                                const FitData& Data, std::string_view Model);

}  // namespace fit
