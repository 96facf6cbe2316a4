#pragma once
// One fit of a trace, handed between the analysis window that prepares and draws it and the fit
// window that runs it: the model, the prepared samples with the parameters at full precision, the
// last run, and the stop request that a running Start looks at.

#include <cstdint>
#include <string_view>
#include <vector>

#include "fit/fit_records.h"
#include "fit/fit_run.h"
#include "fit/simplex_engine.h"

namespace fit {

// The three fits an analysis window offers.
enum class FitModel { Exponential, SecondOrder, Custom };

// The fit's name in the fit windows' captions, the fit menus and the fit report: "Simplex",
// "Second Order" or "Custom".
std::string_view FitModelName(FitModel model);
// The name of the engine's model function: "Exponential", "Second Order" or "Custom".
std::string_view EngineModelName(FitModel model);

class FitSession {
 public:
  explicit FitSession(FitModel model = FitModel::Exponential) : Model(model) {}

  FitModel Model;
  // The samples between the lines (X minus Origin, Y divided by Scale), Scale, Origin and the
  // extrapolation origins; for the built-in models also Param (in stored units, see
  // fit_records.h) and ExpCount. The custom model's parameters belong to the user formula.
  ExpFitRecord Fit;
  // The standard deviations its window last showed for this fit, in display units by model
  // parameter (1-based, held to single precision), and how many are valid (0 none): the next
  // report of this fit writes them. A fit's report never carries another fit's deviations.
  std::vector<double> FitDeviations = std::vector<double>(15, 0.0);
  std::int16_t FitDeviationCount = 0;

  // The number of parameters of the built-in model as it stands: 2 + 2 ExpCount, or 4.
  std::int16_t paramCount() const;

  // One Start: the simplex from Start (1-based by model parameter) with the Locked ones fixed,
  // serving Progress while it lasts; requestStop (from Progress's event pump) ends it after its
  // current step. The result is kept as lastRun(), and the built-in model's parameters take its
  // values as they are.
  const FitRunResult& run(const std::vector<double>& Start, const std::vector<bool>& Locked,
                          const SimplexDisplay& Progress);
  void requestStop() { stopRequest_ = -1; }
  bool running() const { return running_; }
  const FitRunResult& lastRun() const { return lastRun_; }
  // The last run no longer describes the model (its formula was edited).
  void forgetRun() { lastRun_ = FitRunResult{}; }

  // Standard deviations of the last run by model parameter (1-based); false when none.
  bool deviations(std::vector<double>& ByParameter) const;
  // The sum of squares of the built-in model's parameters over the data; a failure is shown.
  double sumOfSquares() const;

 private:
  std::int16_t stopRequest_ = 0;
  bool running_ = false;
  FitRunResult lastRun_;
  BudgetNotice budget_;
};

}  // namespace fit
