// Start values of the two fits, the deviations as shown, and the simulation set-up's checks.

#include "fit/start_values.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fit {
namespace {

// These tests pin the start values of the exponential and second-order fits, the scaling of
// deviations for display, and the refusals of the simulation set-up. An estimate is spread over
// the exponentials by AutoExpStart, then StoreExpStart divides it by the scale into the fit
// record; PreviousExpStart multiplies a stored fit back for display. Rates and the second-order D
// stay out of the scaling both ways. Parameter arrays count from 1, so index 0 is unused.
TEST(ExpStart, AutoEstimateSpreadsRatesOverDecades) {
  const std::array<double, 4> e = {0.5f, 0.01f, 50, 2};
  const ExpStartValues three = AutoExpStart(e, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(three.Ampl[i], 2.0 / 3, 1e-7);
  EXPECT_NEAR(three.Rate[1], 5, 1e-5);
  EXPECT_NEAR(three.Rate[2], 50, 1e-5);
  EXPECT_NEAR(three.Rate[3], 500, 1e-4);
  const ExpStartValues two = AutoExpStart(e, 2);
  // Neighbouring rates lie a factor of 10 apart with the estimate as their geometric mean: 50 /
  // sqrt(10) and 50 * sqrt(10) here, 5, 50 and 500 for three.
  EXPECT_NEAR(two.Rate[1], 15.811388, 1e-5);
  EXPECT_NEAR(two.Rate[2], 158.11388, 1e-4);
  EXPECT_EQ(two.Ampl[1], 1);
  EXPECT_EQ(AutoExpStart(e, 1).Rate[1], 50);
  const ExpStartValues none = AutoExpStart(e, 0);
  EXPECT_FLOAT_EQ(none.Offset, 0.5f);
  EXPECT_EQ(none.Ampl[1], 0);
}

TEST(ExpStart, StoredScaledExceptRatesAndZeroAboveTheOrder) {
  ExpFitRecord r;
  // The non-zero fill exposes a slot that StoreExpStart forgets to clear.
  r.Param.fill(7);
  StoreExpStart(r, AutoExpStart({4, 2, 50, 8}, 2), 2, 4);
  EXPECT_EQ(r.ExpCount, 2);
  EXPECT_EQ(r.Param[1], 1);
  EXPECT_EQ(r.Param[2], 0.5);
  EXPECT_EQ(r.Param[3], 1);  // (8 / 2) / 4
  EXPECT_NEAR(r.Param[4], 50 / std::sqrt(10.0), 1e-4);
  // Amplitude and rate pairs start at 3, so order 2 fills slots 3 to 6 and the rest must be zero.
  for (int k = 7; k <= 14; ++k) EXPECT_EQ(r.Param[k], 0) << k;
  // Order 0 zeroes every amplitude and rate.
  StoreExpStart(r, AutoExpStart({4, 2, 50, 8}, 0), 0, 4);
  for (int k = 3; k <= 14; ++k) EXPECT_EQ(r.Param[k], 0) << k;

  // The previous fit is shown with the current scale.
  ExpFitRecord prev;
  prev.Param[1] = 0.25;
  prev.Param[3] = 0.5;
  prev.Param[4] = 12;
  const ExpStartValues shown = PreviousExpStart(prev, 10, 1);
  EXPECT_EQ(shown.Offset, 2.5);
  EXPECT_EQ(shown.Ampl[1], 5);
  EXPECT_EQ(shown.Rate[1], 12);
}

TEST(Order2Start, DIsNeverScaled) {
  const auto p = Order2StartParams({2, 5, 3, 0.5f}, 1000);
  EXPECT_DOUBLE_EQ(p[1], 0.002);
  EXPECT_DOUBLE_EQ(p[2], 0.005);
  EXPECT_DOUBLE_EQ(p[3], 0.003);
  EXPECT_DOUBLE_EQ(p[4], 0.5);
}

TEST(Deviations, ScaledByModelAndNeverNaN) {
  const std::vector<double> d = {0, 1, 2, 3, 4, 5, 6};
  const auto e = ShownDeviations(d, 6, 10, true);
  // Entries 4 and 6 are rates in the exponential layout and keep their values, while amplitude 5
  // is scaled; in the second-order layout only entry 4, D, is left alone.
  EXPECT_EQ(e, (std::vector<double>{0, 10, 20, 30, 4, 50, 6}));
  const auto o = ShownDeviations(d, 4, 10, false);
  EXPECT_EQ(o, (std::vector<double>{0, 10, 20, 30, 4}));
  const auto bad = ShownDeviations({0, NAN}, 1, 10, false);
  EXPECT_EQ(bad[1], 0);
}

TEST(SimulSetup, NumbersAndChecks) {
  EXPECT_EQ(ReadSimulNumber("1,5"), 1.5);
  EXPECT_EQ(ReadSimulNumber(" 2.25e1x"), 22.5);
  EXPECT_EQ(ReadSimulNumber("abc"), 0);
  EXPECT_EQ(ReadSimulNumber(""), 0);
  // The limits 10 and 8000 are themselves accepted. C and the first X are checked on tab 1, where
  // zero passes, but negative values go through on tab 0.
  struct Case {
    double points, step;
    int tab;
    double c, firstX;
    bool formula;
    const char* refusal;
  } cases[] = {
      {10, 0.1, 0, 0, 0, true, nullptr},
      {8000, 0.1, 0, 0, 0, true, nullptr},
      {9, 0.1, 0, 0, 0, true, "The number of points must be superior at 10 points"},
      {0, 0.1, 0, 0, 0, true, "The number of points must be superior at 10 points"},
      {8001, 0.1, 0, 0, 0, true, "The number of points must be inferior at 8000 points"},
      {100, 0, 0, 0, 0, true, "Time step must be positive"},
      {100, 1, 1, -1, 0, true, "Second order C parameter must be positive"},
      {100, 1, 1, 0, -1, true, "Second order first X must be positive"},
      {100, 1, 0, -1, -1, true, nullptr},
      {100, 1, 1, 0, 0, true, nullptr},
      {100, 1, 2, 0, 0, false, "No formula"},
  };
  for (const Case& c : cases) {
    const auto r = CheckSimulation(c.points, c.step, c.tab, c.c, c.firstX, c.formula);
    // A null refusal stands for acceptance and needs its own branch, because std::string must not
    // be built from a null pointer.
    if (c.refusal) {
      EXPECT_EQ(r, std::string(c.refusal)) << c.points << " " << c.tab;
    } else {
      EXPECT_EQ(r, std::nullopt) << c.points << " " << c.tab;
    }
  }
}

}  // namespace
}  // namespace fit
