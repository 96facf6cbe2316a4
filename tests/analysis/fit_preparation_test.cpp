// Fit preparation: range limits and refusals, scale and origin, the automatic estimates, the
// extrapolation origins, and the curve of a drawn fit.

#include "analysis/fit_preparation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "analysis/analysis_state.h"
#include "analysis/analysis_traces.h"
#include "fit/fit_state.h"

namespace analysis {
namespace {

class FitPreparation : public ::testing::Test {
 protected:
  void TearDown() override { fit::ResetFitState(); }

  // Slot 2 active: n samples of y(x) from X = first with the step.
  void trace(int n, double first, double step, const std::function<double(double)>& y) {
    data::DataSet& d = set.Slot[2];
    d.X.assign(1, 0.0);
    d.Y.assign(1, 0.0);
    for (int i = 0; i < n; ++i) {
      d.X.push_back(first + i * step);
      d.Y.push_back(y(first + i * step));
    }
    d.PointCount = n;
    d.FileName = "t";
    set.ActiveSlot = 2;
    view.range.XMin = first;
    view.range.XMax = first + (n - 1) * step;
  }
  void lines(double l0, double l2) {
    view.linesOn = true;
    fields.VertLines[0].X = l0;
    fields.VertLines[2].X = l2;
    fields.VertLines[1].X = l0;  // no tail range of its own unless a test sets one
  }

  data::PlotSet set;
  AnalysisFields fields;
  FitView view;
  fit::FitSession exp{fit::FitModel::Exponential};
  fit::FitSession order2{fit::FitModel::SecondOrder};
  fit::FitSession custom{fit::FitModel::Custom};
};

TEST_F(FitPreparation, ExponentialEstimateOfADecayToAFlatTail) {
  trace(1001, 0, 0.01, [](double x) { return 1 + 2 * std::exp(-3 * x); });
  ASSERT_EQ(PrepareFit(exp, set, fields, view), "");
  EXPECT_EQ(exp.Model, fit::FitModel::Exponential);
  EXPECT_EQ(fields.FittedSlot, 2);
  EXPECT_NEAR(gExpAutoEstimate[0], 1, 1e-4);           // offset at the origin
  EXPECT_NEAR(gExpAutoEstimate[1], 0, 1e-4);           // slope
  EXPECT_NEAR(gExpAutoEstimate[3], 2, 1e-3);           // first amplitude
  EXPECT_NEAR(gExpAutoEstimate[2], 3.01 / 2.5, 1e-4);  // Q at a quarter of the range
  const fit::ExpFitRecord& r = exp.Fit;
  EXPECT_EQ(r.PointCount, 1001);
  EXPECT_DOUBLE_EQ(r.Scale, 3);
  EXPECT_DOUBLE_EQ(r.Y[1], 1);
  EXPECT_EQ(r.ExpCount, 1);
  EXPECT_EQ(gExpStartMode, "Auto-estimate");
  EXPECT_EQ(r.OriginCount, 0);  // the range starts at sample 1
}

TEST_F(FitPreparation, OriginScaleAndOrigins) {
  trace(20, 0, 1, [](double) { return 0.0; });
  lines(1, 10);  // from sample 2
  ASSERT_EQ(PrepareFit(exp, set, fields, view), "");
  const fit::ExpFitRecord& r = exp.Fit;
  EXPECT_DOUBLE_EQ(r.Scale, 1);  // a range of zeros keeps its values
  EXPECT_DOUBLE_EQ(r.Origin, 1);
  EXPECT_DOUBLE_EQ(r.X[1], 0);
  ASSERT_EQ(r.OriginCount, 2);
  EXPECT_EQ(r.Origins[1], 0);
  EXPECT_EQ(r.Origins[2], 1);
}

TEST_F(FitPreparation, SecondOrderEstimate) {
  // a x + b + c / (1 + d x) with a = 0.1, b = 1, c = 4, d = 2.
  trace(2001, 0, 0.01, [](double x) { return 0.1 * x + 1 + 4 / (1 + 2 * x); });
  ASSERT_EQ(PrepareFit(order2, set, fields, view), "");
  EXPECT_EQ(order2.Model, fit::FitModel::SecondOrder);
  EXPECT_EQ(gOrder2StartMode, "Auto-estimate");
  EXPECT_GT(gOrder2AutoEstimate[2], 2);  // c: the first sample above the tail line
  EXPECT_GT(gOrder2AutoEstimate[3], 0);
  EXPECT_DOUBLE_EQ(order2.Fit.Param[4], gOrder2AutoEstimate[3]);

  // The first sample on the tail line: c = 0 gives d = 0.
  trace(100, 0, 1, [](double x) { return 2 * x + 1; });
  ASSERT_EQ(PrepareFit(order2, set, fields, view), "");
  EXPECT_NEAR(gOrder2AutoEstimate[2], 0, 1e-4);
  EXPECT_EQ(gOrder2AutoEstimate[3], 0);
}

TEST_F(FitPreparation, RefusalsLeaveTheRecord) {
  trace(8001, 0, 1, [](double x) { return x; });
  lines(0, 7999);  // exactly 8000 samples
  ASSERT_EQ(PrepareFit(order2, set, fields, view), "");
  EXPECT_EQ(order2.Fit.PointCount, 8000);
  fields.VertLines[2].X = 8000;
  EXPECT_EQ(PrepareFit(order2, set, fields, view),
            "Can not run the second order method on more than 8000 points");
  EXPECT_EQ(PrepareFit(exp, set, fields, view), "Can not run the Simplex on more than 8000 points");
  EXPECT_EQ(order2.Fit.PointCount, 8000);
  EXPECT_EQ(exp.Fit.PointCount, 0);

  view.fitTraceSlot = 2;
  EXPECT_EQ(PrepareFit(custom, set, fields, view),
            "The simplex method can not be run on fit plot !");
  view.fitTraceSlot = 0;
  lines(3.2, 3.7);
  EXPECT_EQ(PrepareFit(exp, set, fields, view),
            "There are not enougth points between vertical lines 0 and 2.");
}

TEST_F(FitPreparation, DrawnSecondOrderCurveAndItsLine) {
  trace(11, 0, 1, [](double x) { return 3 + x; });
  lines(2, 8);
  ASSERT_EQ(PrepareFit(order2, set, fields, view), "");
  fit::ExpFitRecord& r = order2.Fit;
  const double S = r.Scale;
  r.Param[1] = 1 / S;  // a
  r.Param[2] = 5 / S;  // b at the origin 2
  r.Param[3] = 0;
  r.Param[4] = 0;
  fit::gFitExtensionPoints = 1;
  const FitCurve c = DrawnFit(order2, set, fields);
  EXPECT_NE(gOrder2FitDrawn, 0);
  EXPECT_FLOAT_EQ(fields.BaselineSlope[1], 1);
  EXPECT_FLOAT_EQ(fields.BaselineOffset[1], 3);  // written in the trace's own X
  ASSERT_EQ(c.Count, 8);                         // samples 2..9 with one of extension
  EXPECT_DOUBLE_EQ(c.X[1], 1);
  EXPECT_NEAR(c.Y[1], 4, 1e-6);
  EXPECT_NEAR(c.Residual[8], 0, 1e-5);
}

// A drawn fit is where the next fit window of its model starts, at full precision: the session
// opened after it holds the drawn parameters and order, and the preparation keeps them. A new
// analysis window forgets the drawn fits.
TEST_F(FitPreparation, TheNextSessionStartsFromTheDrawnFitUnrounded) {
  trace(101, 0, 0.05, [](double x) { return 0.5 + 2 * std::exp(-1.5 * x); });
  struct Case {
    fit::FitModel model;
    std::int16_t expCount;
    std::string drawnMode;
  };
  const Case cases[] = {{fit::FitModel::Exponential, 2, "Simplex"},
                        {fit::FitModel::SecondOrder, 0, "2nd Order"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(fit::FitModelName(c.model)));
    fit::FitSession drawn = NewFitSession(c.model);
    ASSERT_EQ(PrepareFit(drawn, set, fields, view), "");
    drawn.Fit.ExpCount = c.expCount;
    for (int k = 1; k <= 6; ++k) drawn.Fit.Param[k] = 0.1 + k / 3.0;  // no eight-digit value
    DrawnFit(drawn, set, fields);

    fit::FitSession next = NewFitSession(c.model);
    EXPECT_EQ(next.Model, c.model);
    EXPECT_EQ(next.Fit.Param, drawn.Fit.Param);
    EXPECT_EQ(next.Fit.ExpCount, c.expCount);
    ASSERT_EQ(PrepareFit(next, set, fields, view), "");
    EXPECT_EQ(next.Fit.Param, drawn.Fit.Param);
    EXPECT_EQ(c.model == fit::FitModel::Exponential ? gExpStartMode : gOrder2StartMode,
              c.drawnMode);

    ResetSharedFitState();
    fit::FitSession fresh = NewFitSession(c.model);
    ASSERT_EQ(PrepareFit(fresh, set, fields, view), "");
    EXPECT_NE(fresh.Fit.Param, drawn.Fit.Param);
    EXPECT_EQ(c.model == fit::FitModel::Exponential ? gExpStartMode : gOrder2StartMode,
              "Auto-estimate");
  }
}

// The drawn curve is the session's: its rate and base line from the whole values.
TEST_F(FitPreparation, TheDrawnCurveIsTheSessions) {
  trace(101, 0, 0.05, [](double x) { return 0.5 + 2 * std::exp(-1.5 * x); });
  ASSERT_EQ(PrepareFit(exp, set, fields, view), "");
  exp.Fit.ExpCount = 1;
  exp.Fit.Param[4] = 1.4999999912345;
  const FitCurve c = DrawnFit(exp, set, fields);
  EXPECT_EQ(fields.FitRate[1], static_cast<float>(exp.Fit.Param[4]));
  EXPECT_EQ(fields.FitExpCount, 1);
  EXPECT_EQ(fit::gExpFitPrevious.Param, exp.Fit.Param);
  ASSERT_EQ(c.Count, 101);
  const std::array<double, 15>& p = exp.Fit.Param;
  const double x = 2.5;  // sample 51, the origin at 0
  EXPECT_NEAR(c.Y[51], exp.Fit.Scale * (p[1] + p[2] * x + p[3] * std::exp(-p[4] * x)), 1e-5);
}

}  // namespace
}  // namespace analysis
