// The scan-kinetic set-up's rules: the range snapped onto whole steps, every refusal of OK with
// its message (and what a late refusal keeps), the end-time and points rules, the period list
// and the reference range label.

#include "scankin/scan_setup.h"

#include <gtest/gtest.h>

#include "msgbox_answerer.h"
#include "platform/beep.h"

namespace scankin {
namespace {

// Fills in one valid time base, so a scan test is refused only for the range, step or averages it
// passes. Period indexes count from 0, time bases from 1.
SetupEntries Entries(float begin, float end, float step, float averages) {
  SetupEntries e;
  e.Begin = begin;
  e.End = end;
  e.Step = step;
  e.Averages = averages;
  e.TimeBasesNb = 1;
  e.PeriodIndex[1] = 6;  // 1 ms
  e.Points[1] = 1000;
  return e;
}

class SetupOkTest : public ::testing::Test {
 protected:
  // Stores values that no test enters, so an untouched setting can be told from an overwritten
  // one. Beeps are counted instead of sounded.
  SetupOkTest() {
    previousBeep_ = platform::SetBeepHandler([this] { ++beeps; });
    scan.LowScanWave = 100;
    scan.HighScanWave = 200;
    scan.StepScanWave = 5;
    scan.NbScanAverage = 4;
    setup.Period[1] = 0.002f;
    setup.Points[1] = 77;
  }
  // The handler captures this, so it must be removed before the fixture is destroyed.
  ~SetupOkTest() override { platform::SetBeepHandler(previousBeep_); }

  bool ok(const SetupEntries& e) { return ApplySetupOk(e, devices, scan, setup); }

  fxtest::MsgBoxAnswerer boxes;
  int beeps = 0;
  SetupDevices devices;
  GlobalModeSettings scan;
  spectro::ScopeSettings setup;

 private:
  std::function<void()> previousBeep_;
};

TEST_F(SetupOkTest, AcceptedScanSnapsTheEndAndStoresBoth) {
  ASSERT_TRUE(ok(Entries(250, 505, 10, 3)));
  EXPECT_TRUE(boxes.shown().empty());
  // From 250, 25 whole steps of 10 fit below 505, so the end moves down to 500.
  EXPECT_EQ(scan.LowScanWave, 250);
  EXPECT_EQ(scan.HighScanWave, 500);
  EXPECT_EQ(scan.StepScanWave, 10);
  EXPECT_EQ(scan.NbScanAverage, 3);
  EXPECT_EQ(setup.Period[1], 0.001f);
  EXPECT_EQ(setup.Points[1], 1000);
  EXPECT_EQ(setup.Trigger, -1);
  EXPECT_EQ(setup.ChannelCount, 1);
  EXPECT_EQ(setup.Ch[1], 1);
}

TEST_F(SetupOkTest, RefusalsShowTheirMessageAndStoreNothing) {
  struct Case {
    const char* name;
    SetupEntries e;
    const char* message;
    int beeps;
  };
  // From 300 to 305 no whole step of 10 fits, which leaves a single wavelength. Only the range
  // error also beeps.
  const Case cases[] = {
      {"one measurement", Entries(300, 305, 10, 1), kTwoMeasurementsMessage, 0},
      {"equal ends", Entries(300, 300, 10, 1), kLowerEndMessage, 0},
      {"end out of range", Entries(300, 900, 10, 1), "Wavelength must be within [0, 820]", 1},
      {"no averages", Entries(250, 500, 10, 0), kAveragesMessage, 0},
      {"step of zero", Entries(250, 500, 0, 1), kDivisionByZeroMessage, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one fixture, so boxes and beeps are cleared to count for this row alone.
    boxes.clear();
    beeps = 0;
    EXPECT_FALSE(ok(c.e));
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], c.message);
    EXPECT_EQ(beeps, c.beeps);
    EXPECT_EQ(scan.LowScanWave, 100);
    EXPECT_EQ(setup.Points[1], 77);
  }
}

TEST_F(SetupOkTest, TimeBaseRefusalsKeepTheScanAlreadyStored) {
  SetupEntries e = Entries(250, 500, 10, 1);
  e.TimeBasesNb = 2;
  e.Points[1] = 5000;
  e.PeriodIndex[2] = 6;
  e.Points[2] = 4000;
  EXPECT_FALSE(ok(e));
  EXPECT_TRUE(boxes.sawText(kTooManyPointsMessage));
  // The scan is stored before the time bases are checked. The 5000 + 4000 points are refused
  // together, so the new range stays while the time base keeps its old 77 points.
  EXPECT_EQ(scan.LowScanWave, 250);
  EXPECT_EQ(setup.Points[1], 77);
}

TEST_F(SetupOkTest, HighSpeedAllowsTwoInputsOnly) {
  // The ZEL-450 alone handed puts the temperature on input 8 (the profile, cleared, on 4).
  devices.Installed.zel450 = true;
  devices.Installed.peltier = true;
  for (int index : {0, 1, 2}) {  // 10 us, 20 us, 50 us
    SCOPED_TRACE(index);
    boxes.clear();
    SetupEntries e = Entries(250, 500, 10, 1);
    e.ReferenceDiode = true;
    e.PeriodIndex[1] = index;
    // Three inputs are read here, which is refused at 10 and 20 us and accepted from 50 us.
    EXPECT_EQ(ok(e), index == 2);
    EXPECT_EQ(boxes.sawText(kHighSpeedChannelsMessage), index < 2);
  }
  // These values come from the accepted 50 us pass, the last of the loop.
  EXPECT_EQ(setup.ChCount, 3);
  EXPECT_EQ(setup.Chsetnb, 2);
  EXPECT_EQ(setup.Ch[2], 6);
  EXPECT_EQ(setup.Ch[3], 8);
}

TEST(SetupTimeBases, EndTimeGivesPointsClampedTo10To8000) {
  bool clamped = false;
  // Both ends count, so 1 s at 1 ms gives 1000 + 1 points. An end of 20 s would need 20001 and is
  // cut to 8000, while an end before the start gives the minimum of 10.
  EXPECT_EQ(PointsForEndTime(1, 0, 0.001f, true, clamped), 1001);
  EXPECT_FALSE(clamped);
  EXPECT_EQ(PointsForEndTime(20, 0, 0.001f, true, clamped), 8000);
  EXPECT_TRUE(clamped);
  EXPECT_EQ(PointsForEndTime(1, 2, 0.001f, false, clamped), 10);
  EXPECT_TRUE(clamped);
  EXPECT_EQ(FormatEndTime(1.5f), "1.5");
  EXPECT_EQ(FormatEndTime(7.999f), "7.999");
  // Unlike the numbers in the header comment, an end time keeps its leading zero.
  EXPECT_EQ(FormatEndTime(0.0995f), "0.0995");
}

TEST(SetupTimeBases, PeriodListAndReferenceLabel) {
  EXPECT_EQ(SamplePeriodIndex(0.001f), 6);
  // A period that is not in the list gives -1, not the nearest entry.
  EXPECT_EQ(SamplePeriodIndex(0.003f), -1);
  // The flag selects plain "us" in place of the micro sign, which is written as a single byte.
  EXPECT_EQ(SamplePeriodTexts(false)[0], " 10 \xB5s");
  EXPECT_EQ(SamplePeriodTexts(true)[1], "20 us");
  EXPECT_EQ(ReferenceRangeLabel(true, 250, 500), "250-500 nm");
  // Without a reference the range passed in is ignored.
  EXPECT_EQ(ReferenceRangeLabel(false, 250, 500), "Empty");
}

}  // namespace
}  // namespace scankin
