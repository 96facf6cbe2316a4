// The processing dialogs' checks: refusals with their texts, and the values stored.

#include "analysis/processing_checks.h"

#include <gtest/gtest.h>

namespace analysis {
namespace {

// Feeds dialog texts to the checks and looks at two outcomes: the optional refusal text, empty on
// acceptance, and what the parameters passed in hold afterwards. The checks differ in what a
// refusal leaves behind: both samplings keep the earlier values, while smoothing has already
// stored its count.
TEST(LeadingNumber, EitherMarkAndZeroWithoutANumber) {
  EXPECT_EQ(LeadingNumber("12.5ms"), 12.5);
  EXPECT_EQ(LeadingNumber(" -3e2"), -300);
  EXPECT_EQ(LeadingNumber("1,5"), 1.5);
  // The first mark is the decimal one, and a second mark ends the number, so ".7" is dropped.
  EXPECT_EQ(LeadingNumber("1,5.7"), 1.5);
  EXPECT_EQ(LeadingNumber("abc"), 0);
  EXPECT_EQ(LeadingNumber(""), 0);
}

TEST(AcceptLogSampling, RefusalsStoreNothingAndTimesGoToSeconds) {
  struct Case {
    const char* perDecade;
    const char* message;  // nullptr: accepted
  };
  for (const Case& c : {Case{"0", "The number of point per decade can not be null"},
                        Case{"-3", "The number of point per decade must be at least 1"},
                        Case{"40000", "Overflow"}, Case{"2.5", nullptr}}) {
    fit::ProcessingParams p;
    // A value no accepted text here gives, so a refusal that had stored the valid "12.5" would
    // show.
    p.StopTime = 7;
    const auto r = AcceptLogSampling("12.5", "0.5", c.perDecade, p);
    if (c.message == nullptr) {
      EXPECT_FALSE(r) << *r;
      // Times are typed in milliseconds: 12.5 / 1000 = 0.0125 s.
      EXPECT_FLOAT_EQ(p.StopTime, 0.0125f);
      EXPECT_FLOAT_EQ(p.DeadTime, 0.0005f);
      EXPECT_EQ(p.PointsPerDecade, 2);  // halves to even
    } else {
      ASSERT_TRUE(r) << c.perDecade;
      EXPECT_EQ(*r, c.message);
      EXPECT_EQ(p.StopTime, 7);
    }
  }
}

TEST(AcceptSmoothing, CountStoredEvenWhenRefused) {
  fit::ProcessingParams p;
  EXPECT_EQ(*AcceptSmoothing("4", p), "Can not proceed to smoth\naverage on even points !");
  EXPECT_EQ(p.SmoothingPoints, 4);
  // Zero is even too, so it must be told apart from the even counts to get its own text.
  EXPECT_EQ(*AcceptSmoothing("0", p), "Can not proceed to smoth\n average on 0 points !");
  EXPECT_FALSE(AcceptSmoothing("5", p));
  EXPECT_EQ(p.SmoothingPoints, 5);
}

TEST(AcceptLinSampling, FactorBetweenTwoAndATenthOfTheCount) {
  fit::ProcessingParams p;
  // A tenth of 100 is 10, and the limit itself is accepted: 10 passes, 11 does not.
  p.ReductionSourceCount = 100;
  EXPECT_FALSE(AcceptLinSampling("10", p));
  EXPECT_EQ(p.ReductionFactor, 10);
  EXPECT_EQ(*AcceptLinSampling("11", p), "The Reduction factor must be inferior to 10");
  EXPECT_EQ(*AcceptLinSampling("1", p), "The Reduction factor must be at superior or equal to two");
  EXPECT_EQ(p.ReductionFactor, 10);
}

TEST(LinesCaption, BaselineTakesLinesOneTwo) {
  EXPECT_EQ(LinesCaption("Baseline", true), "Baseline (between lines 1-2)");
  EXPECT_EQ(LinesCaption("Baseline", false), "Baseline");
  EXPECT_EQ(LinesCaption("Multi-exponential fit", true),
            "Multi-exponential fit (between lines 0-2)");
}

}  // namespace
}  // namespace analysis
