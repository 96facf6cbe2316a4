#include "daq/scope_settings.h"

#include <gtest/gtest.h>

namespace {

daq::ScopeSettings twoTimeBases() {
  daq::ScopeSettings s;
  s.TimeBasesNb = 2;
  s.Points = {0, 1000, 100, 90};
  s.Period = {0, 0.001f, 0.01f, 1};
  return s;
}

struct DurationCase {
  std::int16_t n;
  std::int16_t timeBases;
  double expected;
};

class TotalAcquisitionTimeTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(TotalAcquisitionTimeTest, SumLessHalfAPeriodAtEachEnd) {
  daq::ScopeSettings s = twoTimeBases();
  s.TimeBasesNb = GetParam().timeBases;
  EXPECT_NEAR(daq::TotalAcquisitionTime(GetParam().n, s), GetParam().expected, 1e-9)
      << "n=" << GetParam().n << " time bases=" << GetParam().timeBases;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TotalAcquisitionTimeTest,
    ::testing::Values(DurationCase{1, 2, 0.999},   // one time base of 1000 x 1 ms
                      DurationCase{5, 2, 1.9945},  // lowered to the two in use
                      DurationCase{2, 2, 1.9945}, DurationCase{0, 2, 0.999},  // raised to 1
                      DurationCase{3, 3, 1.9945 + 90 - 0.5 + 0.005},
                      DurationCase{3, 7, 1.9945 + 90 - 0.5 + 0.005},  // a count above 3 is 3
                      DurationCase{2, 0, 0.999}));                    // a count below 1 is 1

}  // namespace
