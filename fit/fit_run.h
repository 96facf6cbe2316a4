#pragma once
// One Start of a fit window: the locked parameters fixed at their start values, a start simplex of
// unit steps around the start vector, the run and its restarts, and the lowest vertex reached.

#include <cstdint>
#include <string_view>
#include <vector>

#include "fit/fit_records.h"
#include "fit/simplex_engine.h"

namespace fit {

// Why a Start ran nothing although parameters were free.
enum class FitRefusal {
  None,
  NotNumbers,    // the fitted samples hold NaN or infinite values
  TooLarge,      // the samples' squares overflow in the objective's units (a model not scaled)
  FormulaFails,  // the user formula fails at every sample at the start values
  StartFails,    // the objective fails at every start vertex (its error was shown)
  WithoutVariation,  // the samples do not vary and cannot determine a free parameter
};

// The message for a refusal; empty for None and StartFails.
std::string_view FitRefusalText(FitRefusal Refusal);

// NotNumbers when the samples (or their scale) hold NaN or infinite values, TooLarge when their
// own sum of squares overflows in the objective's units: whatever the parameters, such data give
// no sum of squares and no fit. WithoutVariation when they do not vary and the Model's free
// parameters (Values and Locked 1-based by model parameter) are more than they determine
// (UndeterminedWithoutVariation). Else None.
FitRefusal DataRefusal(const FitData& Data, std::string_view Model,
                       const std::vector<double>& Values, const std::vector<bool>& Locked);

// Chooses the units of Data's sums of squares (SumScale) from its samples (Y and Scale set):
// the trace's units, or the data's largest value when their squares would overflow in the
// trace's units (but for a Formula's fit, whose parameters are in the trace's units and whose
// data too large to square are refused) or would come near the simplex's absolute tolerance and
// underflow (largest value below 1e-3).
void ChooseSumScale(FitData& Data, bool Formula);

struct FitRunResult {
  bool NoFreeParameters = false;          // every parameter locked: nothing was run
  FitRefusal Refusal = FitRefusal::None;  // data that cannot be fitted: nothing was run
  double Sum = 0;                         // the sum of squares at Params (when something was run)
  std::vector<double> Params;             // by model parameter, 1-based: the lowest vertex
  std::vector<double> BestVertex;  // the lowest vertex in position order (locked values included)
  std::vector<std::int16_t> ParamIndex;  // position of each model parameter
  std::int16_t FreeCount = 0;
  std::int16_t ParamCount = 0;
  std::int16_t EvalCount = 0;  // evaluations of the run and its restarts
  bool BudgetReached = false;
};

// Whether the limit message was shown for the last Start. A fit session keeps one so that presses
// of Start that go on from where the budget stopped the last one show the message once only.
struct BudgetNotice {
  bool Shown = false;
};

// Start and Locked are 1-based by model parameter (ParamCount of them). Data that cannot be fitted
// run nothing and leave Params at Start (see FitRefusal); the caller shows FitRefusalText. Two free
// rates of the "Exponential" model that meet are moved apart at a restart, and so are two free
// parameters of a "Custom" formula that meet and move the model alike.
FitRunResult RunFit(const FitData& Data, std::string_view Model, const std::vector<double>& Start,
                    const std::vector<bool>& Locked, const std::int16_t& StopRequest,
                    const SimplexDisplay& Display, BudgetNotice* Notice = nullptr);

// Standard deviations of the last run by model parameter (1-based); false when none.
bool RunDeviations(const FitRunResult& Run, const FitData& Data, std::string_view Model,
                   std::vector<double>& ByParameter);

}  // namespace fit
