#include "fit/shared_squares.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fit/fit_run.h"
#include "fit/fit_state.h"
#include "fit/simplex_engine.h"
#include "fit_data_sets.h"
#include "msgbox_answerer.h"
#include "platform/process_reset.h"
#include "test_paths.h"
#include "use_formula.h"

namespace {

const fxtest::FitDataSet& Set(std::string_view name) {
  static const auto sets = fxtest::FitDataSets(fxtest::FixturePath("lanczos3.dat"));
  return *std::find_if(sets.begin(), sets.end(), [&](const auto& s) { return s.Name == name; });
}

void UseThreeExponentialFormula() {
  fxtest::UseFormula("b + a * x + c1 * exp(-k1 * x) + c2 * exp(-k2 * x) + c3 * exp(-k3 * x)",
                     {"", "b", "a", "c1", "k1", "c2", "k2", "c3", "k3"});
}

std::vector<std::uint64_t> Bits(const std::vector<double>& v) {
  std::vector<std::uint64_t> bits;
  for (const double d : v) bits.push_back(std::bit_cast<std::uint64_t>(d));
  return bits;
}

class SharedSquaresTest : public ::testing::Test {
 protected:
  void SetUp() override { fit::ResetFitState(); }
  void TearDown() override {
    fit::testing::SetObjectiveThreads(0);
    fit::ResetFitState();
  }
  // One Start with the threads given, stopped at the `stopAt`th step where above 0.
  fit::FitRunResult start(const fxtest::FitDataSet& set, std::string_view model, unsigned threads,
                          int stopAt = 0) {
    fit::testing::SetObjectiveThreads(threads);
    std::int16_t stop = 0;
    int steps = 0;
    fit::SimplexDisplay display;
    if (stopAt > 0) {
      display.ProcessEvents = [&] {
        if (++steps == stopAt) stop = 1;
      };
    }
    return fit::RunFit(set.Data, model, set.Start, set.Locked, stop, display);
  }
  fxtest::MsgBoxAnswerer boxes;
};

// The blocks of each evaluation shared among one, two or many threads give the same squares
// added in the same order: the same steps to the same bits, built in and as a user formula,
// where the helpers took part.
TEST_F(SharedSquaresTest, EveryNumberOfThreadsTakesTheSameStepsToTheSameBits) {
  const auto& set = Set("three_exp_1000");
  for (const std::string_view model : {"Exponential", "Custom"}) {
    SCOPED_TRACE(std::string(model));
    if (model == "Custom") UseThreeExponentialFormula();
    const auto alone = start(set, model, 1);
    ASSERT_FALSE(alone.BudgetReached);
    for (const unsigned threads : {2u, 3u, 4u, 16u}) {
      SCOPED_TRACE(threads);
      const std::size_t helped = fit::testing::HelperBlocks();
      const auto shared = start(set, model, threads);
      EXPECT_EQ(shared.EvalCount, alone.EvalCount);
      EXPECT_EQ(Bits(shared.Params), Bits(alone.Params));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(shared.Sum), std::bit_cast<std::uint64_t>(alone.Sum));
      EXPECT_GT(fit::testing::HelperBlocks(), helped) << "no helper took part";
    }
  }
}

// A fit stopped while helpers serve its evaluations stops where the caller alone stops, and the
// helpers called off while they serve (the reset between tests, the program's exit) leave; the
// next evaluation finds new ones and gives the same sum.
TEST_F(SharedSquaresTest, AFitStoppedOrCalledOffWhileHelpersServe) {
  const auto& set = Set("three_exp_1000");
  const auto alone = start(set, "Exponential", 1, 40);
  const auto shared = start(set, "Exponential", 4, 40);
  EXPECT_LT(alone.EvalCount, 200);
  EXPECT_EQ(shared.EvalCount, alone.EvalCount);
  EXPECT_EQ(Bits(shared.Params), Bits(alone.Params));

  platform::ResetProcessParts();  // calls off the helpers still serving
  fit::testing::SetObjectiveThreads(4);
  const std::size_t helped = fit::testing::HelperBlocks();
  std::vector<std::int16_t> index(9);
  for (std::size_t k = 0; k < index.size(); ++k) index[k] = static_cast<std::int16_t>(k);
  // As many evaluations as it takes a new helper to take a block: on a busy processor the
  // caller may work out every block of many evaluations before one runs.
  double sum = 0;
  for (int i = 0; i < 100000 && fit::testing::HelperBlocks() == helped; ++i)
    sum = fit::SumOfSquares(set.Start, index, 8, set.Data, "Exponential", 0);
  fit::testing::SetObjectiveThreads(1);
  EXPECT_EQ(sum, fit::SumOfSquares(set.Start, index, 8, set.Data, "Exponential", 0));
  EXPECT_GT(fit::testing::HelperBlocks(), helped);
}

// A helper that holds a block and does not work it out, or holds the sum of its run of blocks
// and does not publish it (as one that lost its processor), keeps no evaluation waiting: the
// caller takes the block or the sum back, and the fit takes the same steps to the same bits; the
// helper let go later writes nothing.
TEST_F(SharedSquaresTest, ABlockOrASumHeldByAHelperIsTakenBack) {
  const auto& set = Set("three_exp_1000");
  const auto alone = start(set, "Exponential", 1);
  platform::ResetProcessParts();  // no helper still serving from the run alone
  fit::testing::HoldHelpers(true);
  const std::size_t helped = fit::testing::HelperBlocks();
  const std::size_t sumsTakenBack = fit::testing::SumsTakenBack();
  const auto shared = start(set, "Exponential", 3);
  // As many evaluations more as it takes a helper to come and hold a sum: on a busy processor
  // the caller may add every run of many evaluations before a helper runs.
  std::vector<std::int16_t> index(9);
  for (std::size_t k = 0; k < index.size(); ++k) index[k] = static_cast<std::int16_t>(k);
  fit::testing::SetObjectiveThreads(3);
  double held = fit::SumOfSquares(set.Start, index, 8, set.Data, "Exponential", 0);
  for (int i = 0; i < 100000 && fit::testing::SumsTakenBack() == sumsTakenBack; ++i)
    held = fit::SumOfSquares(set.Start, index, 8, set.Data, "Exponential", 0);
  EXPECT_EQ(fit::testing::HelperBlocks(), helped);
  EXPECT_GT(fit::testing::SumsTakenBack(), sumsTakenBack) << "no sum taken back";
  fit::testing::HoldHelpers(false);
  fit::testing::SetObjectiveThreads(1);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(held),
            std::bit_cast<std::uint64_t>(
                fit::SumOfSquares(set.Start, index, 8, set.Data, "Exponential", 0)));
  EXPECT_EQ(shared.EvalCount, alone.EvalCount);
  EXPECT_EQ(Bits(shared.Params), Bits(alone.Params));
  const auto again = start(set, "Exponential", 3);
  EXPECT_EQ(Bits(again.Params), Bits(alone.Params));
}

// A helper late by an evaluation or more (it lost its processor between taking a block and
// working it out) touches nothing the caller has let go since: not the blocks' phases and squares
// regrown for an evaluation of more points, not the points of an evaluation that has returned.
// Under the address sanitizer a late helper that reads or writes them stops the program.
TEST_F(SharedSquaresTest, AHelperLateByAnEvaluationTouchesNothingLetGo) {
  struct Case {
    const char* name;
    bool morePointsNext;  // else the late evaluation's points are freed
  };
  for (const Case c : {Case{"the next evaluation has more points", true},
                       Case{"the evaluation's points are freed", false}}) {
    SCOPED_TRACE(c.name);
    platform::ResetProcessParts();  // no helper still serving, buffers as the last test left them
    std::vector<std::int16_t> index(9);
    for (std::size_t k = 0; k < index.size(); ++k) index[k] = static_cast<std::int16_t>(k);
    const auto& small = Set("three_exp_1000");
    const auto& large = Set("three_exp_10000");
    auto points = std::make_unique<fit::FitData>(small.Data);
    fit::testing::SetObjectiveThreads(4);
    fit::testing::HoldHelpers(true);
    const std::size_t takenBack = fit::testing::BlocksTakenBack();
    double late = 0;
    for (int i = 0; i < 100000 && fit::testing::BlocksTakenBack() == takenBack; ++i)
      late = fit::SumOfSquares(small.Start, index, 8, *points, "Exponential", 0);
    ASSERT_GT(fit::testing::BlocksTakenBack(), takenBack) << "no helper took a block";
    double next = 0;
    if (c.morePointsNext) {
      next = fit::SumOfSquares(large.Start, index, 8, large.Data, "Exponential", 0);
    }
    if (!c.morePointsNext) points.reset();
    fit::testing::HoldHelpers(false);
    platform::ResetProcessParts();  // the late helpers go on, and are waited for
    fit::testing::SetObjectiveThreads(1);
    EXPECT_EQ(late, fit::SumOfSquares(small.Start, index, 8, small.Data, "Exponential", 0));
    if (c.morePointsNext) {
      EXPECT_EQ(next, fit::SumOfSquares(large.Start, index, 8, large.Data, "Exponential", 0));
    }
  }
}

// A sum of squares is the same to the bit whatever the threads, the program's own choice
// included, at the point counts where blocks and the helpers' threshold begin and end, with a
// point that is not a number or infinite among them, built in and as a user formula.
TEST_F(SharedSquaresTest, EveryPointCountAndBadPointGivesTheSameSum) {
  const std::vector<double> three{0.02, 0, 0.5, 8, 0.3, 2, 0.2, 0.4};
  std::vector<std::int16_t> index(9);
  for (std::size_t k = 0; k < index.size(); ++k) index[k] = static_cast<std::int16_t>(k);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const std::string_view model : {"Exponential", "Custom"}) {
    if (model == "Custom") UseThreeExponentialFormula();
    for (const int points : {257, 4095, 4096, 4097, 262145}) {
      const auto set = fxtest::ExponentialSet("edge", points, three, 0.003);
      for (const double bad : {0.0, nan, inf}) {
        SCOPED_TRACE(std::string(model) + " " + std::to_string(points) + " " + std::to_string(bad));
        fit::FitData data = set.Data;
        if (bad != 0) data.Y[static_cast<std::size_t>(points) / 2] = bad;
        fit::testing::SetObjectiveThreads(1);
        const double alone = fit::SumOfSquares(set.Start, index, 8, data, model, 0);
        for (const unsigned threads : {2u, 4u, 16u, 0u}) {
          SCOPED_TRACE(threads);
          fit::testing::SetObjectiveThreads(threads);
          const double shared = fit::SumOfSquares(set.Start, index, 8, data, model, 0);
          EXPECT_EQ(std::bit_cast<std::uint64_t>(shared), std::bit_cast<std::uint64_t>(alone));
        }
      }
    }
  }
}

// Each helper evaluates the formula the caller has now: a formula changed between evaluations
// (an operator, a number) gives the sum the caller alone gives with it.
TEST_F(SharedSquaresTest, AFormulaChangedBetweenEvaluationsIsTheHelpersFormulaToo) {
  const auto& set = Set("three_exp_10000");
  std::vector<std::int16_t> index(9);
  for (std::size_t k = 0; k < index.size(); ++k) index[k] = static_cast<std::int16_t>(k);
  for (int round = 0; round < 2; ++round) {
    for (const char* formula :
         {"b + a * x + c1 * exp(-k1 * x) + c2 * exp(-k2 * x) + c3 * exp(-k3 * x)",
          "b + a * x + c1 * exp(-k1 * x) + c2 * exp(-k2 * x) - c3 * exp(-k3 * x)",
          "b + a * x + c1 * exp(-k1 * x) + c2 * exp(-k2 * x) + c3 * exp(-k3 * x * 2)",
          "b + a * x + c1 * exp(-k1 * x) + c2 * exp(-k2 * x) + c3 * exp(-k3 * x * 3)"}) {
      SCOPED_TRACE(formula);
      fxtest::UseFormula(formula, {"", "b", "a", "c1", "k1", "c2", "k2", "c3", "k3"});
      // Until a helper took part in one: the last.
      fit::testing::SetObjectiveThreads(4);
      const std::size_t helped = fit::testing::HelperBlocks();
      double shared = 0;
      for (int i = 0; i < 100000 && (i == 0 || fit::testing::HelperBlocks() == helped); ++i)
        shared = fit::SumOfSquares(set.Start, index, 8, set.Data, "Custom", 0);
      ASSERT_GT(fit::testing::HelperBlocks(), helped) << "no helper took part";
      fit::testing::SetObjectiveThreads(1);
      const double alone = fit::SumOfSquares(set.Start, index, 8, set.Data, "Custom", 0);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(shared), std::bit_cast<std::uint64_t>(alone));
    }
  }
}

// On one processor no helper is started for a set of 10000 points, however many threads the
// machine would give it: the caller works alone, to the same sum.
TEST_F(SharedSquaresTest, NoHelpersOnOneProcessor) {
  const auto& set = Set("three_exp_10000");
  ASSERT_EQ(set.Data.PointCount, 10000);
  cpu_set_t was;
  ASSERT_EQ(sched_getaffinity(0, sizeof was, &was), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &was)) {
      CPU_SET(c, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  platform::ResetProcessParts();  // no helper still serving, no idle count kept
  std::vector<std::int16_t> index(9);
  for (std::size_t k = 0; k < index.size(); ++k) index[k] = static_cast<std::int16_t>(k);
  const std::size_t helped = fit::testing::HelperBlocks();
  EXPECT_EQ(fit::SquaresThreadsFor(10000), 1u);
  const double sum = fit::SumOfSquares(set.Start, index, 8, set.Data, "Exponential", 0);
  EXPECT_EQ(fit::testing::HelperBlocks(), helped);
  ASSERT_EQ(sched_setaffinity(0, sizeof was, &was), 0);
  fit::testing::SetObjectiveThreads(1);
  EXPECT_EQ(sum, fit::SumOfSquares(set.Start, index, 8, set.Data, "Exponential", 0));
}

// The runs of blocks, one for each thread, begin and end where the counts of points and threads
// say: two to five blocks (with four threads the second run has none), a last block short or
// whole. Each gives the sum of the caller alone to the bit, whether the helpers serve or hold
// their blocks and sums until the caller takes them back, and the caller never waits forever
// for a run that no helper adds.
TEST_F(SharedSquaresTest, EveryRunOfBlocksGivesTheSameSumWhetherHelpersServeOrHold) {
  const std::vector<double> three{0.02, 0, 0.5, 8, 0.3, 2, 0.2, 0.4};
  std::vector<std::int16_t> index(9);
  for (std::size_t k = 0; k < index.size(); ++k) index[k] = static_cast<std::int16_t>(k);
  for (const std::string_view model : {"Exponential", "Custom"}) {
    if (model == "Custom") UseThreeExponentialFormula();
    for (const int points : {512, 513, 768, 769, 1024, 1025, 1281, 4097}) {
      const auto set = fxtest::ExponentialSet("runs", points, three, 0.003);
      fit::testing::SetObjectiveThreads(1);
      const double alone = fit::SumOfSquares(set.Start, index, 8, set.Data, model, 0);
      for (const bool held : {false, true}) {
        for (const unsigned threads : {2u, 3u, 4u}) {
          SCOPED_TRACE(std::string(model) + " " + std::to_string(points) + " points, " +
                       std::to_string(threads) + " threads" + (held ? ", helpers holding" : ""));
          fit::testing::HoldHelpers(held);
          fit::testing::SetObjectiveThreads(threads);
          // A few times: the helpers come at different moments.
          for (int again = 0; again < 3; ++again) {
            const double shared = fit::SumOfSquares(set.Start, index, 8, set.Data, model, 0);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(shared), std::bit_cast<std::uint64_t>(alone));
          }
          fit::testing::HoldHelpers(false);
        }
      }
    }
  }
}

// Evaluations one after the other with the helpers serving them, while between two of them the
// threads change (runs that a helper of the last one no longer has), the points grow or shrink
// (the squares and the blocks' states regrown) and the model has fewer or more exponentials:
// each sum is that of the caller alone.
TEST_F(SharedSquaresTest, ThreadsPointsAndTermsChangingBetweenEvaluations) {
  const std::vector<double> five{0.02, 0.001, 0.5, 8, 0.3, 2, 0.2, 0.4, 0.1, 0.05, 0.05, 0.01};
  std::vector<std::int16_t> index(five.size() + 1);
  for (std::size_t k = 0; k < index.size(); ++k) index[k] = static_cast<std::int16_t>(k);
  std::vector<fxtest::FitDataSet> sets;
  for (const int points : {600, 5000, 1100, 20000, 777})
    sets.push_back(fxtest::ExponentialSet("changing", points, five, 0.003));
  const std::int16_t counts[] = {2, 4, 8, 12, 6};  // the line, then one to five exponentials
  std::vector<double> alone;
  fit::testing::SetObjectiveThreads(1);
  for (const auto& set : sets) {
    for (const std::int16_t count : counts)
      alone.push_back(fit::SumOfSquares(set.Start, index, count, set.Data, "Exponential", 0));
  }
  const unsigned threads[] = {2, 4, 2, 3, 4, 3, 16};
  std::size_t evaluation = 0;
  for (int round = 0; round < 12; ++round) {
    for (std::size_t s = 0; s < sets.size(); ++s) {
      for (std::size_t c = 0; c < std::size(counts); ++c, ++evaluation) {
        fit::testing::SetObjectiveThreads(threads[evaluation % std::size(threads)]);
        fit::testing::HoldHelpers(round % 4 == 3 && evaluation % 3 == 0);
        const double sum =
            fit::SumOfSquares(sets[s].Start, index, counts[c], sets[s].Data, "Exponential", 0);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(sum),
                  std::bit_cast<std::uint64_t>(alone[s * std::size(counts) + c]))
            << "round " << round << ", " << sets[s].Data.PointCount << " points, " << counts[c]
            << " parameters, " << threads[evaluation % std::size(threads)] << " threads";
      }
    }
  }
  fit::testing::HoldHelpers(false);
}

}  // namespace
