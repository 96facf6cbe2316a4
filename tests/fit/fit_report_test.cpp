// The fit report of each model's layout, with and without deviations and origin, and the
// rounding of the residual axis.

#include "fit/fit_report.h"

#include <gtest/gtest.h>

namespace fit {
namespace {

// Fills a value set for n exponentials. The arrays count from 1, so index 0 stays untouched; term
// i gets amplitude i + 1 and rate 10 * i, e.g. c3=4 and k3=30.
FitReportValues Exponentials(int n) {
  FitReportValues v;
  v.Model = "Simplex";
  v.ExpCount = static_cast<std::int16_t>(n);
  v.Slope = 2;
  v.Offset = 1;
  for (int i = 1; i <= n; ++i) {
    v.Amplitude[i] = static_cast<float>(i + 1);
    v.Rate[i] = static_cast<float>(10 * i);
  }
  return v;
}

TEST(FitReport, ModelLayouts) {
  struct Case {
    const char* what;
    FitReportValues v;
    std::string text;
  };
  FitReportValues order2;
  order2.Model = "Second Order";
  order2.Order2 = {1, 3, 5, 7};
  FitReportValues order2Dev = order2;
  order2Dev.Deviations = {0, 2, 4, 6, 8};
  // The deviations also count from 1, here in the order printed: a (2), b (4), c (6), d (8).
  order2Dev.DeviationCount = 4;
  // A set origin adds the closing x0 line; the case without one ends after d.
  order2Dev.Origin = 2;
  FitReportValues one = Exponentials(1);
  // For exponentials the offset's deviation comes before the slope's, though the report prints the
  // slope first: a=2 takes the 8 at index 2, b=1 the 9 at index 1.
  one.Deviations = {0, 9, 8, 7, 6};
  one.DeviationCount = 4;
  UserFormula f;
  f.Name = "Line";
  f.Formula = "p1*x+p2+p3+p4";
  // Four parameters, because the line breaks after the third.
  f.NbParam = 4;
  f.ParamName = {"", "p1", "p2", "p3", "p4"};
  FitReportValues custom;
  custom.Model = "Custom";
  // Only the address is kept, so f has to live until the loop below has made the reports.
  custom.Formula = &f;
  custom.FormulaValues = {0, 1, 2, 3, 4};
  FitReportValues other;
  other.Model = "Gauss";
  const Case cases[] = {
      {"one exponential with deviations", one,
       "Exponential : a*x+b + c1*exp(-k1*x)\r\na=2 (8)  b=1 (9)  c1=2 (7)  k1=10 (6)  "},
      {"two exponentials", Exponentials(2),
       "Multi-exponential : a*x+b + c1*exp(-k1*x) + c2*exp(-k2*x)\r\na=2  b=1  c1=2  k1=10    c2=3 "
       " "
       "k2=20\r\n"},
      {"three exponentials", Exponentials(3),
       "Multi-exponential : a*x+b + c1*exp(-k1*x) + ... + c3*exp(-k3*x)\r\na=2  b=1  c1=2  "
       "k1=10    c2=3  k2=20\r\n  c3=4  k3=30  "},
      {"six exponentials", Exponentials(6),
       "Multi-exponential : a*x+b + c1*exp(-k1*x) + ... + c6*exp(-k6*x)\r\na=2  b=1  c1=2  "
       "k1=10    c2=3  k2=20\r\n  c3=4  k3=30    c4=5  k4=40    c5=6  k5=50\r\n  c6=7  k6=60  "},
      {"second order", order2, "Second Order : a*x+b+c/(1+d*x)\r\na=1  b=3\r\nc=5  d=7"},
      {"second order, deviations and origin", order2Dev,
       "Second Order : a*x+b+c/(1+d*x)\r\na=1 (2)  b=3 (4)\r\nc=5 (6)  d=7 (8)\r\nx0=2"},
      {"custom of four parameters", custom, "Line : p1*x+p2+p3+p4\r\np1=1  p2=2  p3=3\r\np4=4"},
      {"unknown model", other, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FitReport(c.v), c.text) << c.what;
}

TEST(RoundAxisRange, Table) {
  struct Case {
    double min, max;
    int fewest, most;
    double low, high, step;
    int count;
  };
  // Count includes both ends: (High - Low) / Step + 1, so -0.3 to 0.6 by 0.3 gives 4, more than
  // the `most` of 2 passed in.
  const Case cases[] = {
      {-0.12, 0.34, 1, 2, -0.3, 0.6, 0.3, 4},
      {0, 10, 1, 2, 0, 12, 6, 3},
      {5, 5, 1, 2, 4, 6, 1, 3},  // a flat range
      {0, 1, 5, 10, 0, 1.2, 0.2, 7},
  };
  for (const Case& c : cases) {
    const RoundedAxis a = RoundAxisRange(c.min, c.max, c.fewest, c.most);
    // Steps such as 0.3 have no exact binary form, hence the tolerance.
    EXPECT_NEAR(a.Low, c.low, 1e-12) << c.min << ".." << c.max;
    EXPECT_NEAR(a.High, c.high, 1e-12) << c.min << ".." << c.max;
    EXPECT_NEAR(a.Step, c.step, 1e-12) << c.min << ".." << c.max;
    EXPECT_EQ(a.Count, c.count) << c.min << ".." << c.max;
    EXPECT_LE(a.Low, c.min);
    // The top must lie strictly above the maximum, while the bottom may equal the minimum: 0..10
    // ends at 12, as a top of 10 would fail.
    EXPECT_GT(a.High, c.max);
  }
}

}  // namespace
}  // namespace fit
