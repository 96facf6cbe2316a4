// The scan-kinetic reference spectrum: its recording through the instruments' ports (one point
// per nanometre, each the mean of one averaging window), failures that keep the old spectrum,
// and the V0 looked up for a scan wavelength.

#include "scankin/reference_spectrum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace scankin {
namespace {

// Instruments that move, and read `reads` values per averaging window of a signal equal to
// the wavelength / 100 plus the read number.
struct FakeBench {
  std::vector<float> moves;
  float at = 0;
  int readsPerWindow = 3;
  int readsLeft = 0;
  bool failMove = false;
  int failReadAt = -1;
  int reads = 0;

  ReferenceRecordingPorts ports() {
    ReferenceRecordingPorts p;
    p.moveMonochromator = [this](float nm) {
      moves.push_back(nm);
      at = nm;
      return !failMove;
    };
    p.startWindow = [this] { readsLeft = readsPerWindow; };
    p.windowElapsed = [this] { return readsLeft == 0; };
    p.processEvents = [this] { --readsLeft; };
    p.readSignal = [this](double& v) {
      if (reads++ == failReadAt) return false;
      v = at / 100.0 + readsLeft;
      return true;
    };
    return p;
  }
};

TEST(ReferenceRecording, OnePointPerNanometreWithItsWindowMean) {
  FakeBench bench;
  ReferenceSpectrum ref;
  ASSERT_TRUE(RecordReferenceSpectrum(ref, 250, 500, bench.ports()));
  EXPECT_EQ(ref.RefPointCount, 251);
  EXPECT_EQ(ref.RefHeader.FirstX, 250);
  EXPECT_EQ(ref.RefHeader.LastX, 500);
  EXPECT_EQ(ref.RefHeader.Comment, "Reference spectrum");
  EXPECT_EQ(ref.RefX[251], 500);
  EXPECT_DOUBLE_EQ(ref.RefY[1], 2.5 + 1.0);  // reads after 2, 1 and 0 windows left: mean 1
  double lo = 0, hi = 0;
  GetReferenceRange(ref, lo, hi);
  EXPECT_EQ(lo, 250);
  EXPECT_EQ(hi, 500);
  EXPECT_EQ(bench.moves.size(), 251u);
}

TEST(ReferenceRecording, AFailureKeepsThePreviousSpectrum) {
  FakeBench good;
  ReferenceSpectrum ref;
  ASSERT_TRUE(RecordReferenceSpectrum(ref, 300, 310, good.ports()));
  struct Case {
    const char* name;
    bool failMove;
    int failReadAt;
    bool stop;
    const char* why;
  };
  for (const Case& c :
       {Case{"move", true, -1, false, "the monochromator did not reach 250 nm"},
        Case{"read", false, 7, false, "the board gave no reading of the signal at 252 nm"},
        Case{"stop", false, -1, true, "stopped at 252 nm"}}) {
    SCOPED_TRACE(c.name);
    FakeBench bad;
    bad.failMove = c.failMove;
    bad.failReadAt = c.failReadAt;
    ReferenceRecordingPorts p = bad.ports();
    if (c.stop) p.stopRequested = [&bad] { return bad.moves.size() >= 3; };
    std::string why;
    EXPECT_FALSE(RecordReferenceSpectrum(ref, 250, 500, p, &why));
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(ref.RefPointCount, 11);
    EXPECT_EQ(ref.RefHeader.FirstX, 300);
  }
  EXPECT_EQ(ReferenceFailureText("stopped at 252 nm"),
            std::string(kReferenceFailedMessage) + "\rStopped at 252 nm.");
}

// The window's timer event held up (it never comes here) while the window's clock moves on: the
// window ends on its clock, each after at least one reading.
TEST(ReferenceRecording, AWindowEndsOnItsClockWhenItsTimerEventIsLate) {
  FakeBench bench;
  ReferenceRecordingPorts p = bench.ports();
  std::int64_t now = 0;
  p.windowElapsed = [] { return false; };
  p.processEvents = [&now] { now += 40; };
  p.nowMs = [&now] { return now; };
  p.windowDeadlineMs = 1100;
  ReferenceSpectrum ref;
  ASSERT_TRUE(RecordReferenceSpectrum(ref, 250, 260, p));
  EXPECT_EQ(ref.RefPointCount, 11);
  EXPECT_DOUBLE_EQ(ref.RefY[1], 2.5 + 3);  // readsLeft is never counted down here
}

TEST(ReferenceRecording, AWindowThatNeverEndsEndsTheRecording) {
  FakeBench bench;
  ReferenceRecordingPorts p = bench.ports();
  p.windowElapsed = [] { return false; };
  p.windowDeadlineMs = 20;
  ReferenceSpectrum ref;
  EXPECT_FALSE(RecordReferenceSpectrum(ref, 250, 251, p));
  EXPECT_EQ(ref.RefPointCount, 0);
}

TEST(ReferenceLevel, EveryWholeScanWavelengthHasItsOwnPoint) {
  FakeBench bench;
  ReferenceSpectrum ref;
  ASSERT_TRUE(RecordReferenceSpectrum(ref, 250, 500, bench.ports()));
  float previous = -1;
  for (float w = 260; w <= 480; w += 10) {
    const auto v0 = ReferenceLevelAt(ref, w);
    ASSERT_TRUE(v0.has_value()) << w;
    EXPECT_NE(*v0, previous);
    previous = *v0;
  }
  EXPECT_FALSE(ReferenceLevelAt(ref, 260.5f).has_value());
  EXPECT_FALSE(ReferenceLevelAt(ReferenceSpectrum{}, 260).has_value());
  EXPECT_TRUE(ReferenceCoversScan(ref, 260, 480, 10));
  EXPECT_FALSE(ReferenceCoversScan(ref, 240, 480, 10));
  EXPECT_FALSE(ReferenceCoversScan(ref, 260, 510, 10));
  EXPECT_FALSE(ReferenceCoversScan(ref, 260.5f, 480.5f, 10));
}

TEST(ReferenceLevel, YRangeFollowsTheRecordedMeans) {
  double lo = 1, hi = 2;
  FollowReferenceYRange(1.9, lo, hi);
  EXPECT_DOUBLE_EQ(hi, 1.1 * 1.9);
  EXPECT_EQ(lo, 1);
  FollowReferenceYRange(1.05, lo, hi);
  EXPECT_EQ(lo, 1.05);
}

}  // namespace
}  // namespace scankin
