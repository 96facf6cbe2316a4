/*
 * Drives the simplex fit engine through its free functions and checks its numbers against
 * hand-worked values, textbook formulas and a published reference fit. Vectors are 1-based with an
 * unused slot 0, and parameters are held by position, free ones first and locked ones behind, so
 * results must be mapped back through the index. runFit joins the steps in the order they depend
 * on: lock, lay out the start by position, evaluate the start vertices, run, pick the lowest
 * vertex, then compute its deviations. The smaller tests call one function each with hand-made
 * state. Message boxes are recorded by the fixture and compared, as they are part of the expected
 * behaviour.
 */
#include "fit/simplex_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "fit/fit_state.h"
#include "msgbox_answerer.h"
#include "test_paths.h"
#include "use_formula.h"

namespace {

using fit::FitData;

// 1-based data from plain vectors, Y divided by the scale as the fit preparation does.
FitData makeData(const std::vector<double>& x, const std::vector<double>& y, double scale = 1) {
  // Slot 0 of X and Y is filled first so that sample i of the plain vectors lands at i + 1. y must
  // be at least as long as x, since the loop runs over x alone.
  FitData d;
  d.X = {0};
  d.Y = {0};
  for (std::size_t i = 0; i < x.size(); ++i) {
    d.X.push_back(x[i]);
    d.Y.push_back(y[i] / scale);
  }
  // The count leaves out slot 0: three samples give vectors of four elements and a PointCount of
  // 3.
  d.PointCount = static_cast<std::int32_t>(x.size());
  d.Scale = scale;
  return d;
}

// Map in which parameter k sits at position k, the state before any lock. identity(0) is the
// single slot {0}, which serves a model without parameters.
std::vector<std::int16_t> identity(int n) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(n) + 1, 0);
  for (int k = 1; k <= n; ++k) v[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k);
  return v;
}

// What runFit brings back, already turned from position order into parameter order. When devStatus
// is 0 each deviation is -1, which a real deviation cannot be; a locked parameter of a successful
// run has 0.
struct FitRun {
  std::vector<double> params;  // by model parameter, 1-based
  std::vector<double> deviations;
  std::int16_t devStatus = 0;
  std::int16_t evalCount = 0;
};

// A fit run as the fit windows make it: locks, unit-step start simplex, the run, the lowest
// vertex, and its deviations.
FitRun runFit(const FitData& data, const std::string& model, const std::vector<double>& start,
              const std::vector<bool>& locked, const fit::SimplexDisplay& display = {},
              const std::int16_t* stop = nullptr) {
  // start and locked both carry the unused slot 0, so three elements mean two parameters, and
  // locked must be as long as start.
  const auto n = static_cast<std::int16_t>(start.size() - 1);
  auto index = identity(n);
  auto atPos = identity(n);
  std::int16_t freeCount = n;
  std::vector<double> values(static_cast<std::size_t>(n) + 1, 0.0);
  for (int k = 1; k <= n; ++k) {
    if (locked[static_cast<std::size_t>(k)]) {
      // Each lock swaps the parameter with the one at the last free position and lowers freeCount.
      // index gives the position of a parameter, atPos the parameter at a position.
      fit::LockParameter(static_cast<std::int16_t>(k), index, atPos, freeCount,
                         start[static_cast<std::size_t>(k)], values);
    }
  }
  std::vector<double> s(static_cast<std::size_t>(n) + 1, 0.0);
  for (int k = 1; k <= n; ++k) {
    // This has to follow the last lock, because a lock also moves a parameter that stays free.
    // With four parameters and the first locked, the start of parameter 4 goes to position 1.
    s[static_cast<std::size_t>(index[static_cast<std::size_t>(k)])] =
        start[static_cast<std::size_t>(k)];
  }
  // A simplex in freeCount dimensions has one vertex more than that. Rows still cover all n
  // positions, so each column is a complete parameter set including the locked values.
  const std::int16_t m = static_cast<std::int16_t>(freeCount + 1);
  fit::Matrix vertices(n, m);
  std::vector<double> vertexValues(static_cast<std::size_t>(m) + 1, 0.0);
  for (std::int16_t v = 1; v <= m; ++v) {
    for (std::int16_t j = 1; j <= n; ++j) vertices(j, v) = s[static_cast<std::size_t>(j)];
    // Vertex v moves by 1 along free position v and the last vertex stays at the start itself. Two
    // free parameters starting at (0, 0) give (1, 0), (0, 1) and (0, 0). Locked rows are never
    // moved, as they lie beyond freeCount.
    if (v <= freeCount) vertices(v, v) += 1.0;
    // RunSimplex works from the values handed to it, so they must belong to these columns. The -1
    // lets a failing start vertex show its message. These evaluations are made here and are not
    // part of evalCount.
    vertexValues[static_cast<std::size_t>(v)] =
        fit::SumOfSquares(vertices.Column(v), index, n, data, model, -1);
  }
  FitRun run;
  const std::int16_t noStop = 0;
  // The stop flag is handed over as the caller's own variable, so that a display callback can
  // change it during the run; without one, a constant 0 stands in.
  fit::RunSimplex(vertices, vertexValues, freeCount, index, n, values, 1e-30, run.evalCount, data,
                  model, stop ? *stop : noStop, display);
  std::int16_t best = 1;
  for (std::int16_t v = 2; v <= m; ++v) {
    // The strict comparison keeps the first of several equally low vertices.
    if (vertexValues[static_cast<std::size_t>(v)] < vertexValues[static_cast<std::size_t>(best)]) {
      best = v;
    }
  }
  run.params.assign(static_cast<std::size_t>(n) + 1, 0.0);
  for (int k = 1; k <= n; ++k) {
    // Back from position to parameter order: parameter k is read from the row where the locks left
    // it.
    run.params[static_cast<std::size_t>(k)] = vertices(index[static_cast<std::size_t>(k)], best);
  }
  std::vector<double> byPosition;
  run.devStatus =
      fit::StandardDeviations(vertices.Column(best), index, freeCount, n, byPosition, data, model);
  run.deviations.assign(static_cast<std::size_t>(n) + 1, -1.0);
  // With status 0 the engine leaves byPosition as it was, here empty, so it may only be indexed
  // after a success.
  if (run.devStatus != 0) {
    for (int k = 1; k <= n; ++k) {
      run.deviations[static_cast<std::size_t>(k)] =
          byPosition[static_cast<std::size_t>(index[static_cast<std::size_t>(k)])];
    }
  }
  return run;
}

// Resets the fit state on both sides of each test, so a test starts from the same state whichever
// one ran before it.
class SimplexEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { fit::ResetFitState(); }
  void TearDown() override { fit::ResetFitState(); }
  // Collects the boxes shown during one test; a test that checks several cases has to clear it
  // between them.
  fxtest::MsgBoxAnswerer boxes;
};

TEST_F(SimplexEngineTest, MaxAbsValue) {
  EXPECT_EQ(fit::MaxAbsValue({0, -3, 2}, 1, 2), 3);
  // With the bounds reversed only the element at the first bound counts: 2, not the 3 found at
  // index 1. A last bound beyond the end, as in the next check, is cut to the elements there are,
  // and an empty range gives 0.
  EXPECT_EQ(fit::MaxAbsValue({0, -3, 2}, 2, 1), 2);
  EXPECT_EQ(fit::MaxAbsValue({0, -3}, 1, 10), 3);
  EXPECT_EQ(fit::MaxAbsValue({0}, 1, 1), 0);
}

TEST_F(SimplexEngineTest, ModelValues) {
  struct Case {
    const char* model;
    std::vector<double> p;
    double x;
    double expected;
  };
  // Exponential puts the constant first, 1 + 2 * 3 = 7, while Second Order puts the slope first, 2
  // * 2 + 1. A trailing parameter without a partner, the 100, is ignored. A zero divisor, -1 * 1 +
  // 1, gives 0 rather than an error, and so does a model name in the wrong case.
  const Case cases[] = {
      {"Exponential", {0, 1, 2}, 3, 7},
      {"Exponential", {0, 1, 2, 4, 0.5}, 2, 5 + 4 * std::exp(-1.0)},
      {"Exponential", {0, 1, 2, 4, 0.5, 100}, 2, 5 + 4 * std::exp(-1.0)},
      {"Second Order", {0, 2, 1, 3, 0.5}, 2, 2 * 2 + 1 + 3 / (0.5 * 2 + 1)},
      {"Second Order", {0, 0, 0, 1, -1}, 1, 0},  // division by zero
      {"exponential", {0, 1, 2}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const auto n = static_cast<std::int16_t>(c.p.size() - 1);
    EXPECT_DOUBLE_EQ(fit::ModelValue(c.x, c.p, identity(n), n, c.model), c.expected);
  }
}

TEST_F(SimplexEngineTest, ObjectiveIsInTheTraceUnits) {
  // The stored Y are 0.2, 0.6 and 1, which offset 0.2 and slope 0.4 meet. Residuals are brought
  // back to trace units before they are squared, so the unknown model below gives 35 and not 35 /
  // 25 = 1.4.
  const FitData d = makeData({0, 1, 2}, {1, 3, 5}, 5);
  // y = 2x + 1 in units of 5: exact fit.
  EXPECT_NEAR(
      fit::SumOfSquares(std::vector<double>{0, 0.2, 0.4}, identity(2), 2, d, "Exponential", -1), 0,
      1e-20);
  // An unknown model gives 0 everywhere: the sum of the squared Y in trace units.
  EXPECT_DOUBLE_EQ(
      fit::SumOfSquares(std::vector<double>{0, 0.2, 0.4}, identity(2), 2, d, "None", -1),
      1 + 9 + 25);
  // More samples than a 16-bit count holds are all counted.
  std::vector<double> x(40000, 1.0), y(40000, 2.0);
  EXPECT_DOUBLE_EQ(
      fit::SumOfSquares(std::vector<double>{0}, identity(0), 0, makeData(x, y), "None", -1),
      4.0 * 40000);
  EXPECT_TRUE(boxes.shown().empty());
}

// A failed objective is the fixed bad value, shown only when asked.
TEST_F(SimplexEngineTest, ObjectiveFailures) {
  struct Case {
    const char* what;
    const char* model;
    std::vector<double> p;
    FitData data;
    const char* text;
  };
  // The count claims five samples where the vectors hold two, so the evaluation runs out of data
  // at the third.
  FitData shortData = makeData({0, 1}, {1, 2});
  shortData.PointCount = 5;
  // Each case fails at another stage: the divisor is -1 * 1 + 1 = 0 at x = 1; exp(1000) is beyond
  // a double, whose limit is near exp(709); 1e200 is itself finite but its square is not; and the
  // last one lacks samples.
  const Case cases[] = {
      {"d x = -1",
       "Second Order",
       {0, 0, 0, 1, -1},
       makeData({0, 1, 2}, {1, 1, 1}),
       "Division by zero"},
      {"exp overflow", "Exponential", {0, 0, 0, 1, -1000}, makeData({0, 1}, {1, 1}), "Overflow"},
      {"sum overflow", "Exponential", {0, 1e200, 0}, makeData({0, 1}, {1, 1}), "Overflow"},
      {"samples missing", "Exponential", {0, 1, 0}, shortData, "Subscript out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto n = static_cast<std::int16_t>(c.p.size() - 1);
    boxes.clear();
    // The last argument decides whether a failure is shown: 0 keeps it silent, -1 shows one box.
    // The bad value is finite and close to the largest double, so a vertex holding it still
    // compares as worse than an ordinary one.
    EXPECT_EQ(fit::SumOfSquares(c.p, identity(n), n, c.data, c.model, 0), 1.79e308);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(fit::SumOfSquares(c.p, identity(n), n, c.data, c.model, -1), 1.79e308);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, c.text);
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Exclamation);
  }
}

// The sum of squares is the points' squared residuals added one after the other, to the bit,
// whatever way the blocks of points take: point counts on and beside the block and group sizes,
// a block whose exponentials leave the normal range (the stretch of large X), and the same model
// as a user formula.
TEST_F(SimplexEngineTest, SumOfSquaresAddsThePointsInTheirOrder) {
  // Offset, slope, then three pairs of amplitude and rate. The rate of 300 is the one that drives
  // an exponential out of the normal range.
  const std::vector<double> params{0, 0.01, -0.02, 0.5, 3.0, 0.3, 30.0, 0.2, 300.0};
  const struct {
    const char* model;
    int points;
    bool largeX;
    int farPoint = -1;  // the one point of its block whose X takes exp(-300 * X) out of range
  } cases[] = {
      {"Exponential", 1, false},   {"Exponential", 31, false},  {"Exponential", 256, false},
      {"Exponential", 257, false}, {"Exponential", 1000, false}, {"Exponential", 1000, true},
      {"Custom", 257, false},      {"Custom", 1000, true},
      {"Exponential", 1, false, 0}, {"Exponential", 256, false, 255},
      {"Exponential", 1000, false, 600}, {"Custom", 1000, false, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + ", " + std::to_string(c.points) + " points" +
                 (c.largeX ? ", large X" : "") +
                 (c.farPoint >= 0 ? ", far point " + std::to_string(c.farPoint) : ""));
    if (std::string_view(c.model) == "Custom") {
      // A fatal failure inside a helper ends only the helper; the macro ends the test as well, so
      // no case runs with a formula that was not set.
      ASSERT_NO_FATAL_FAILURE(fxtest::UseFormula(
          "b + a * x + c1 * exp(-k1 * x) + c2 * exp(-k2 * x) + c3 * exp(-k3 * x)",
          {"", "b", "a", "c1", "k1", "c2", "k2", "c3", "k3"}));
    }
    std::vector<double> x, y;
    // Without the special points X stays below 1, where exp(-300 * X) is still a normal number. Y
    // has another shape than the model, so the residuals are not zero and a different order of
    // adding could show in the last bits.
    for (int i = 0; i < c.points; ++i) {
      // Points 300 to 339 reach exp(-300 * 5): below the normal range.
      x.push_back(c.largeX && i >= 300 && i < 340 ? 5.0 : i * 1e-3);
      // exp(-720): a subnormal result, which the normal range's shorter path cannot give.
      if (i == c.farPoint) x.back() = 2.4;
      y.push_back(0.9 * std::exp(-2.5 * x.back()) + 0.01 * std::sin(i * 0.7) + 1e-3 * i);
    }
    const FitData d = makeData(x, y, 3.0);
    const auto index = identity(8);
    const double s = fit::ResidualFactor(d);
    double plain = 0;
    for (int i = 1; i <= c.points; ++i) {
      // The factor is applied to the residual before squaring. Applying it once to the finished
      // sum would round differently and break the exact comparison below.
      const double r = (d.Y[static_cast<std::size_t>(i)] -
                        fit::ModelValue(d.X[static_cast<std::size_t>(i)], params, index, 8,
                                        c.model)) *
                       s;
      plain += r * r;
    }
    EXPECT_EQ(fit::SumOfSquares(params, index, 8, d, c.model, 0), plain);
  }
}

// A failing point of a user formula counts as the model value 0, not as a failed objective.
TEST_F(SimplexEngineTest, CustomFormulaFailingPointCountsAsZero) {
  // At x = 0 the formula fails and counts as 0, leaving the residual 3 and the sum 9; the other
  // two points are met exactly by a = 2. A built-in model that divides by zero makes the whole
  // objective the bad value instead.
  ASSERT_NO_FATAL_FAILURE(fxtest::UseFormula("a / x", {"", "a"}));
  const FitData d = makeData({0, 1, 2}, {3, 2, 1});
  EXPECT_DOUBLE_EQ(fit::SumOfSquares(std::vector<double>{0, 2}, identity(1), 1, d, "Custom", -1),
                   9 + 0 + 0);
}

TEST_F(SimplexEngineTest, LockParameterSwapsPositions) {
  auto index = identity(4);
  auto atPos = identity(4);
  std::int16_t freeCount = 4;
  std::vector<double> values{0, 11, 12, 13, 14};
  // Parameter 1 trades places with parameter 4 at the last free position. The fixed value 5 goes
  // to position 4 and the 14 held there moves to position 1. After one swap the two maps are
  // equal, since a swap is its own inverse.
  ASSERT_TRUE(fit::LockParameter(1, index, atPos, freeCount, 5, values));
  EXPECT_EQ(index, (std::vector<std::int16_t>{0, 4, 2, 3, 1}));
  EXPECT_EQ(atPos, (std::vector<std::int16_t>{0, 4, 2, 3, 1}));
  EXPECT_EQ(values, (std::vector<double>{0, 14, 12, 13, 5}));
  EXPECT_EQ(freeCount, 3);
  // Parameter 4 now sits at position 1 and the last free position is 3, so it trades with
  // parameter 3. From here the maps differ: index says parameter 3 is at position 1, atPos says
  // position 3 holds parameter 4. Mixing them up shows only after this second lock.
  ASSERT_TRUE(fit::LockParameter(4, index, atPos, freeCount, 7, values));
  EXPECT_EQ(index, (std::vector<std::int16_t>{0, 4, 2, 1, 3}));
  EXPECT_EQ(atPos, (std::vector<std::int16_t>{0, 3, 2, 4, 1}));
  EXPECT_EQ(values, (std::vector<double>{0, 13, 12, 7, 5}));
  EXPECT_EQ(freeCount, 2);
  // Out of the maps: refused, nothing changes.
  EXPECT_FALSE(fit::LockParameter(9, index, atPos, freeCount, 1, values));
  EXPECT_FALSE(fit::LockParameter(4, index, atPos, freeCount, 1, values));  // already locked
  EXPECT_EQ(freeCount, 2);
}

TEST_F(SimplexEngineTest, TryVertexReflectsTheWorstThroughTheOthersCentroid) {
  // With the single point at x = 0 the slope has no effect, which keeps the values easy to follow
  // by hand.
  const FitData d = makeData({0}, {0});  // objective p1^2
  fit::Matrix v(2, 3);
  v(1, 2) = 1;  // vertices (0,0), (1,0), (0,1)
  v(2, 3) = 1;
  // Set by hand, not computed: the 5 makes vertex 3 the worst although its true objective is 0.
  std::vector<double> values{0, 0, 1, 5};
  std::vector<double> sums;
  fit::VertexSums(v, sums, 2, 3);
  std::int16_t evals = 0;
  // The others' centroid is (0.5, 0), and factor -1 mirrors (0, 1) through it to (1, -1), whose
  // objective is 1. As 1 is below 5, the vertex, its value and the sums are all replaced; the sums
  // go from (1, 1) to (2, -1), so they need not be added up afresh.
  const double y =
      fit::TryVertex(v, values, sums, 2, identity(2), 2, {0, 0, 0}, 3, evals, -1, d, "Exponential");
  EXPECT_DOUBLE_EQ(y, 1);  // trial (1, -1)
  EXPECT_EQ(evals, 1);
  EXPECT_DOUBLE_EQ(v(1, 3), 1);
  EXPECT_DOUBLE_EQ(v(2, 3), -1);
  EXPECT_EQ(values[3], 1);
  EXPECT_DOUBLE_EQ(sums[1], 2);
  EXPECT_DOUBLE_EQ(sums[2], -1);
  // A trial that is not better leaves everything in place (the next one is (0, 1), value 0).
  values[3] = 0;
  // The trial's 0 only equals the value held, and a tie is not an improvement. The evaluation is
  // counted all the same, so evals reaches 2 shows that the trial was made.
  fit::TryVertex(v, values, sums, 2, identity(2), 2, {0, 0, 0}, 3, evals, -1, d, "Exponential");
  EXPECT_DOUBLE_EQ(v(1, 3), 1);
  EXPECT_DOUBLE_EQ(v(2, 3), -1);
  EXPECT_EQ(evals, 2);
}

TEST_F(SimplexEngineTest, EqualValuesStopAtOnce) {
  const FitData d = makeData({0, 1}, {1, 1});
  int captions = 0;
  fit::SimplexDisplay display;
  display.ProcessEvents = [] {};
  display.SetCaption = [&](const std::string&) { ++captions; };
  fit::Matrix v(2, 3);
  // Three equal values have no spread, so the tolerance is met before the first step.
  std::vector<double> values{0, 4, 4, 4};
  // The 99 shows that the run sets the count to 0 itself instead of adding to what it is given.
  std::int16_t evals = 99;
  const std::int16_t stop = 0;
  fit::RunSimplex(v, values, 2, identity(2), 2, {0, 0, 0}, 1e-30, evals, d, "Exponential", stop,
                  display);
  EXPECT_EQ(evals, 0);
  EXPECT_EQ(captions, 0);
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(SimplexEngineTest, StopRequestEndsTheRunAfterTheEventsAreProcessed) {
  const FitData d = makeData({0, 1, 2}, {1, 3, 5});
  std::int16_t stop = 0;
  std::vector<std::string> captions;
  int pumps = 0;
  fit::SimplexDisplay display;
  // The stop is raised from inside the event callback. The run must read it after the callback and
  // before its next evaluation, which is why evalCount stays 0 after one pump.
  display.ProcessEvents = [&] { ++pumps, stop = -1; };
  display.SetCaption = [&](const std::string& text) { captions.push_back(text); };
  const FitRun run = runFit(d, "Exponential", {0, 0, 0}, {false, false, false}, display, &stop);
  EXPECT_EQ(run.evalCount, 0);
  EXPECT_EQ(pumps, 1);
  ASSERT_EQ(captions.size(), 1u);
  // Best start vertex: (0, 1) gives residuals 1, 2, 3.
  EXPECT_EQ(captions[0], "14");
}

TEST_F(SimplexEngineTest, BudgetEndsTheRunWithOneMessage) {
  ASSERT_NO_FATAL_FAILURE(fxtest::UseFormula("a + b*x + c*x^2 + e*x^3 + g*x^4 + h*x^5 + k*x^6",
                                             {"", "a", "b", "c", "e", "g", "h", "k"}));
  std::vector<double> x, y;
  for (int i = 0; i < 50; ++i) {
    x.push_back(i / 49.0);
    // Large values: the vertex values never agree to the tolerance before the budget ends.
    y.push_back(1e6 * (std::sin(6 * x.back()) + 0.01 * std::cos(37.0 * i)));
  }
  const FitRun run =
      runFit(makeData(x, y), "Custom", std::vector<double>(8, 0.0), std::vector<bool>(8, false));
  // The budget is not an exact cut: the count may pass 5000 by up to 7, the number of free
  // parameters.
  EXPECT_GE(run.evalCount, 5000);
  EXPECT_LE(run.evalCount, 5000 + 7);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "Max number of iterations (5000) has been reached");
  EXPECT_EQ(boxes.shown()[0].title, "Simplex");
}

TEST_F(SimplexEngineTest, RecoversANoiseFreeTwoExponentialTrace) {
  // y = 0.5 + 0.8 exp(-3 x) + 0.4 exp(-0.5 x); offset free, slope locked at 0.
  const std::vector<double> truth{0, 0.5, 0, 0.8, 3, 0.4, 0.5};
  std::vector<double> x, y;
  for (int i = 0; i < 400; ++i) {
    x.push_back(i * 0.025);
    y.push_back(0.5 + 0.8 * std::exp(-3 * x.back()) + 0.4 * std::exp(-0.5 * x.back()));
  }
  // The unscaled data serves only to find the largest Y, 0.5 + 0.8 + 0.4 = 1.7 at x = 0, by which
  // the fitted data is then divided.
  const double s = fit::MaxAbsValue(makeData(x, y).Y, 1, 400);
  const FitData d = makeData(x, y, s);
  std::vector<double> start(truth.size());
  for (std::size_t k = 1; k < truth.size(); ++k) {
    // Offset, slope and amplitudes are in units of Y and take the scale; the rates, even k from 4
    // on, belong to X and do not. Amplitude 0.8 starts at 0.96 / 1.7 and rate 3 at 2.4. Swapping
    // the two exponentials would not change the model, so comparing by parameter number relies on
    // the faster one starting first.
    const bool scaled = k <= 2 || k % 2 == 1;
    start[k] = truth[k] * (k % 2 ? 1.2 : 0.8) / (scaled ? s : 1);
  }
  const FitRun run =
      runFit(d, "Exponential", start, {false, false, true, false, false, false, false});
  // Parameter 2 is left out because its true value 0 would make the relative tolerance 0; being
  // locked, it is checked for exact equality below.
  for (std::size_t k : {1u, 3u, 4u, 5u, 6u}) {
    const bool scaled = k <= 2 || k % 2 == 1;
    EXPECT_NEAR(run.params[k] * (scaled ? s : 1), truth[k], 1e-4 * truth[k]) << "parameter " << k;
  }
  EXPECT_EQ(run.params[2], 0);
  EXPECT_EQ(run.deviations[2], 0);
  EXPECT_TRUE(boxes.shown().empty());
}

// Deviations of a straight line against the textbook least-squares errors.
TEST_F(SimplexEngineTest, DeviationsOfAStraightLine) {
  std::vector<double> x, y;
  for (int i = 0; i < 30; ++i) {
    x.push_back(i);
    y.push_back(40 + 3 * i + 2 * std::sin(1.7 * i));
  }
  const double n = 30;
  double mx = 0, my = 0;
  for (int i = 0; i < 30; ++i) mx += x[i] / n, my += y[i] / n;
  double sxx = 0, sxy = 0;
  for (int i = 0; i < 30; ++i) sxx += (x[i] - mx) * (x[i] - mx), sxy += (x[i] - mx) * (y[i] - my);
  const double slope = sxy / sxx;
  const double offset = my - slope * mx;
  double ss = 0;
  for (int i = 0; i < 30; ++i) ss += std::pow(y[i] - offset - slope * x[i], 2);
  // Two parameters are estimated from the points, so the residual variance is divided by n - 2 =
  // 28.
  const double s2 = ss / (n - 2);

  const double scale = 127;
  const FitData d = makeData(x, y, scale);
  std::vector<double> dev;
  // The parameters go in divided by the scale and the deviations come out in the same units, hence
  // the factor 127 in the checks. -1 is the status of a success.
  ASSERT_EQ(fit::StandardDeviations(std::vector<double>{0, offset / scale, slope / scale},
                                    identity(2), 2, 2, dev, d, "Exponential"),
            -1);
  EXPECT_NEAR(dev[1] * scale, std::sqrt(s2 * (1 / n + mx * mx / sxx)), 1e-6);
  EXPECT_NEAR(dev[2] * scale, std::sqrt(s2 / sxx), 1e-7);
}

TEST_F(SimplexEngineTest, DeviationsComputeNothingWithoutFreedom) {
  const FitData d = makeData({0, 1, 2}, {1, 3, 5});
  // The 9s mark the output as untouched: neither refused call may write to it.
  std::vector<double> dev{9, 9, 9};
  EXPECT_EQ(fit::StandardDeviations(std::vector<double>{0, 1, 2}, identity(2), 0, 2, dev, d,
                                    "Exponential"),
            0);
  EXPECT_TRUE(boxes.shown().empty());
  // No more points than free parameters: nothing either, and the user is told why.
  EXPECT_EQ(fit::StandardDeviations(std::vector<double>{0, 1, 2}, identity(2), 2, 2, dev,
                                    makeData({0, 1}, {1, 3}), "Exponential"),
            0);
  EXPECT_EQ(dev, (std::vector<double>{9, 9, 9}));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text,
            "The range holds no more points than free parameters: no deviation.");
  EXPECT_EQ(boxes.shown()[0].title, "Standart deviation");
}

// A parameter the model does not use makes the matrix singular: a warning, no deviation.
TEST_F(SimplexEngineTest, SingularDeviationsWarnAndGiveNothing) {
  ASSERT_NO_FATAL_FAILURE(fxtest::UseFormula("a * x + 0 * b", {"", "a", "b"}));
  std::vector<double> dev{9, 9, 9};
  // b is multiplied by 0, so the curve does not depend on it and its row and column of the matrix
  // are zero. Four points against two free parameters keep the call clear of the refusal for too
  // few points.
  EXPECT_EQ(fit::StandardDeviations(std::vector<double>{0, 2, 1}, identity(2), 2, 2, dev,
                                    makeData({0, 1, 2, 3}, {0, 2.1, 3.9, 6}), "Custom"),
            0);
  EXPECT_EQ(dev, (std::vector<double>{9, 9, 9}));
  // Two boxes come in a fixed order: the one about the matrix, then the one titled for the
  // deviations.
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].text, "Singular Matrix.");
  EXPECT_EQ(boxes.shown()[1].title, "Standart deviation");
}

// NIST StRD Lanczos3: three exponentials, offset and slope locked at 0.
TEST_F(SimplexEngineTest, Lanczos3FromTheCertifiedValues) {
  std::ifstream in(fxtest::FixturePath("lanczos3.dat"));
  std::vector<double> x, y;
  for (double a, b; in >> a >> b;) x.push_back(a), y.push_back(b);
  // Reading ends at the first pair that cannot be parsed, so a missing or cut file is caught here,
  // before the fit.
  ASSERT_EQ(x.size(), 24u);
  const std::vector<double> certified{8.6816414977E-02, 9.5498101505E-01, 8.4400777463E-01,
                                      2.9515951832E+00, 1.5825685901E+00, 4.9863565084E+00};
  const std::vector<double> certifiedDev{1.7197908859E-02, 9.7041624475E-02, 4.1488663282E-02,
                                         1.0766312506E-01, 5.8371576281E-02, 3.4436403035E-02};
  const double s = fit::MaxAbsValue(makeData(x, y).Y, 1, 24);
  const FitData d = makeData(x, y, s);
  std::vector<double> start{0, 0, 0};
  // Offset and slope take slots 1 and 2, so certified value i becomes parameter i + 3. Even i are
  // amplitudes in units of Y and odd i are rates.
  for (std::size_t i = 0; i < 6; ++i) start.push_back(certified[i] / (i % 2 ? 1 : s));
  // Although the start is the certified solution, runFit moves the vertices by whole units, so the
  // simplex still has to find its way back.
  const FitRun run = runFit(d, "Exponential", start,
                            {false, true, true, false, false, false, false, false, false});
  // Without a success the deviations would be the -1 fill and the comparisons below would mean
  // nothing.
  ASSERT_EQ(run.devStatus, -1);
  for (std::size_t i = 0; i < 6; ++i) {
    const double unit = i % 2 ? 1 : s;
    EXPECT_NEAR(run.params[i + 3] * unit, certified[i], 5e-5 * certified[i]) << "b" << i + 1;
    // The certified errors rest on 24 - 6 = 18 degrees of freedom. Counting the two locked
    // parameters too would leave 16 and raise the variance by 18 / 16, about 6 percent in the
    // deviation, far outside this tolerance.
    EXPECT_NEAR(run.deviations[i + 3] * unit, certifiedDev[i], 3e-3 * certifiedDev[i])
        << "sd of b" << i + 1;
  }
  EXPECT_EQ(run.deviations[1], 0);
  EXPECT_EQ(run.deviations[2], 0);
}

}  // namespace
