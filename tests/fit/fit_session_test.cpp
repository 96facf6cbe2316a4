// A fit session runs the fit of its model on its own data: the parameters it keeps are the run's
// as they are, not a rounding of them; a stop asked from the run's event pump ends the run with
// the best vertex reached, and the next run goes on; the progress caption shows the best sum.

#include "fit/fit_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/numeric.h"
#include "fit/fit_state.h"
#include "fit_data_sets.h"
#include "msgbox_answerer.h"
#include "test_paths.h"

namespace {

fxtest::FitDataSet DataSet(const std::string& name) {
  for (auto& set : fxtest::FitDataSets(fxtest::FixturePath("lanczos3.dat")))
    if (set.Name == name) return set;
  ADD_FAILURE() << "no data set " << name;
  return {};
}

// A session of the model on the set's data, its order that of the set's start values.
fit::FitSession SessionOn(const fxtest::FitDataSet& set, fit::FitModel model) {
  fit::FitSession s(model);
  static_cast<fit::FitData&>(s.Fit) = set.Data;
  if (model == fit::FitModel::Exponential)
    s.Fit.ExpCount = static_cast<std::int16_t>((set.Start.size() - 1) / 2 - 1);
  return s;
}

double SumAt(const fxtest::FitDataSet& set, const std::vector<double>& params) {
  std::vector<std::int16_t> identity(params.size());
  for (std::size_t k = 0; k < identity.size(); ++k) identity[k] = static_cast<std::int16_t>(k);
  return fit::SumOfSquares(params, identity, static_cast<std::int16_t>(params.size() - 1), set.Data,
                           set.Model, 0);
}

class FitSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { fit::ResetFitState(); }
  void TearDown() override { fit::ResetFitState(); }
  fxtest::MsgBoxAnswerer boxes;
};

// Each built-in model runs its own model function (a session of the other model would not reach
// the set's best sum) and keeps the run's values whole: those a window shows to eight digits are
// not what it draws.
TEST_F(FitSessionTest, TheModelRunsItsOwnFunctionAndKeepsTheRunsValuesWhole) {
  const auto best = fxtest::BestKnownSums(fxtest::FixturePath("fit_best_sums.txt"));
  struct Case {
    const char* set;
    fit::FitModel model;
    std::int16_t paramCount;
  };
  const Case cases[] = {{"two_exp_1000", fit::FitModel::Exponential, 6},
                        {"second_order", fit::FitModel::SecondOrder, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    const fxtest::FitDataSet set = DataSet(c.set);
    fit::FitSession s = SessionOn(set, c.model);
    ASSERT_EQ(s.paramCount(), c.paramCount);
    const fit::FitRunResult& run = s.run(set.Start, set.Locked, {});
    EXPECT_FALSE(s.running());
    ASSERT_EQ(run.ParamCount, c.paramCount);
    EXPECT_NEAR(s.sumOfSquares(), best.at(c.set), 1e-6 * best.at(c.set));
    bool roundingDiffers = false;
    for (int k = 1; k <= c.paramCount; ++k) {
      EXPECT_EQ(s.Fit.Param[k], run.Params[k]) << k;
      const double p = s.Fit.Param[k];
      roundingDiffers = roundingDiffers || std::stod(core::FormatSignificant(p, 8, false)) != p;
    }
    EXPECT_TRUE(roundingDiffers) << "every value fits in eight digits: nothing is shown";
    std::vector<double> sd;
    EXPECT_TRUE(s.deviations(sd));
  }
  EXPECT_TRUE(boxes.shown().empty());
}

// Stop, asked from the event pump a run serves: the run ends after the step it is in, running
// while it lasted, and keeps the best vertex it reached. The next Start is not stopped by it.
TEST_F(FitSessionTest, StopFromTheEventPumpEndsTheRunWithItsBestVertex) {
  const fxtest::FitDataSet set = DataSet("two_exp_1000");
  fit::FitSession s = SessionOn(set, fit::FitModel::Exponential);
  int pumps = 0;
  bool runningSeen = false;
  fit::SimplexDisplay progress;
  progress.ProcessEvents = [&] {
    runningSeen = s.running();
    if (++pumps == 3) s.requestStop();
  };
  const fit::FitRunResult& stopped = s.run(set.Start, set.Locked, progress);
  EXPECT_TRUE(runningSeen);
  EXPECT_FALSE(s.running());
  EXPECT_EQ(pumps, 3);
  // The pump comes before a step's trials: two steps of the six free parameters at most (a
  // reflection, one more trial and a shrink each).
  EXPECT_LE(stopped.EvalCount, 2 * (2 + 6));
  const double reached = s.sumOfSquares();
  EXPECT_LE(reached, SumAt(set, set.Start));
  EXPECT_EQ(SumAt(set, stopped.Params), reached);

  const std::vector<double> from = stopped.Params;
  s.run(from, set.Locked, {});
  EXPECT_GT(s.lastRun().EvalCount, 100);
  EXPECT_LT(s.sumOfSquares(), reached);
  EXPECT_TRUE(boxes.shown().empty());
}

// The caption a run serves is its best sum to four digits: no lower than the sum it ends at,
// the first one no lower than the last.
TEST_F(FitSessionTest, ProgressShowsTheBestSum) {
  const fxtest::FitDataSet set = DataSet("second_order");
  fit::FitSession s = SessionOn(set, fit::FitModel::SecondOrder);
  std::vector<double> shown;
  fit::SimplexDisplay progress;
  progress.SetCaption = [&](const std::string& text) { shown.push_back(std::stod(text)); };
  s.run(set.Start, set.Locked, progress);
  ASSERT_GT(shown.size(), 10u);
  const double ended = s.sumOfSquares();
  EXPECT_GE(shown.back(), ended * (1 - 1e-3));
  EXPECT_GE(shown.front(), shown.back());
}

}  // namespace
