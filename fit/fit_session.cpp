/*
 * Carries a Start from the session's model and samples to the simplex engine and keeps what comes
 * back. The stored run serves the deviations, while the sum of squares is taken from the
 * parameters in Fit, which a built-in model's run overwrites.
 */
#include "fit/fit_session.h"

#include <utility>

namespace fit {

std::string_view FitModelName(FitModel model) {
  switch (model) {
    case FitModel::SecondOrder:
      return "Second Order";
    case FitModel::Custom:
      return "Custom";
    case FitModel::Exponential:
      break;
  }
  return "Simplex";
}

std::string_view EngineModelName(FitModel model) {
  // Only the multi-exponential fit is named apart from its engine function.
  return model == FitModel::Exponential ? "Exponential" : FitModelName(model);
}

std::int16_t FitSession::paramCount() const {
  if (Model == FitModel::SecondOrder) return 4;
  // Two exponentials give (2 + 1) * 2 = 6.
  return static_cast<std::int16_t>((Fit.ExpCount + 1) * 2);
}

const FitRunResult& FitSession::run(const std::vector<double>& Start,
                                    const std::vector<bool>& Locked,
                                    const SimplexDisplay& Progress) {
  // RunFit watches this member by reference, so a stop left from an earlier Start must be cleared
  // first.
  stopRequest_ = 0;
  running_ = true;
  FitRunResult result =
      RunFit(Fit, EngineModelName(Model), Start, Locked, stopRequest_, Progress, &budget_);
  running_ = false;
  lastRun_ = std::move(result);
  // Index 0 is unused, and the shorter vector bounds the copy. A refused run copies back its start
  // values.
  if (Model != FitModel::Custom) {
    for (std::size_t k = 1; k < lastRun_.Params.size() && k < Fit.Param.size(); ++k)
      Fit.Param[k] = lastRun_.Params[k];
  }
  return lastRun_;
}

bool FitSession::deviations(std::vector<double>& ByParameter) const {
  return RunDeviations(lastRun_, Fit, EngineModelName(Model), ByParameter);
}

double FitSession::sumOfSquares() const {
  std::vector<std::int16_t> identity(Fit.Param.size());
  // Fit.Param is already in model order, so each parameter is its own position.
  for (std::size_t k = 0; k < identity.size(); ++k) identity[k] = static_cast<std::int16_t>(k);
  return SumOfSquares(Fit.Param, identity, paramCount(), Fit, EngineModelName(Model), -1);
}

}  // namespace fit
