// J-810 kinetics records: text received in pieces becomes points of the kinetics curves, the
// end of a shot is recognised, and unreadable records are dropped.

#include "acq/j810_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daq/daq_state.h"
#include "daq/signal_conversion.h"
#include "spectro/spectro_state.h"

namespace acq {
namespace {

constexpr double kEmpty = kNoDataValue;

// Channels 1 and 2 with four points each, no data yet.
class J810RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int c : {1, 2}) {
      set.Slot[c].X = {0, 0, 1, 2, 3};
      set.Slot[c].Y.assign(5, kEmpty);
      set.Slot[c].PointCount = 4;
    }
    k.ScopeCopy.Mode1 = kSignalAbsorbance;
  }
  J810Reception feed(const std::string& text) { return ConsumeJ810Records(pending, text, k, set); }
  std::vector<double> dc() const { return set.Slot[2].Y; }

  KineticsAcquisition k;
  data::PlotSet set;
  std::string pending;
};

// DC 0xC000 less 32768 is 16384, one volt.
const std::string kShot =
    "Y\r\r"
    "W0000,8000,C000,0000,0000\r"
    "W0001,8000,A000,0000,0000\r"
    "W2,0,0,0,0\r"
    "W0003,8000,2000,1234,0002\r"
    "Z00\r";

TEST_F(J810RecordsTest, RecordsSplitAnywhereGiveTheSamePoints) {
  const std::vector<double> expected = {kEmpty, 1.0, 0.5, -2.0, (4096.0 - 32768.0) / 16384};
  // Whole, then cut in two at every byte, then byte by byte.
  for (std::size_t cut = 0; cut <= kShot.size(); ++cut) {
    SetUp();
    pending.clear();
    k.NextPoint = 1;
    J810Reception first = feed(kShot.substr(0, cut));
    J810Reception second = feed(kShot.substr(cut));
    EXPECT_EQ(dc(), expected) << "cut at " << cut;
    EXPECT_EQ(k.NextPoint, 4) << "cut at " << cut;
    EXPECT_EQ(second.End == J810ShotEnd::Normal || first.End == J810ShotEnd::Normal, true);
    EXPECT_TRUE(pending.empty()) << "cut at " << cut;
  }
  SetUp();
  pending.clear();
  int ends = 0;
  for (char c : kShot) ends += feed(std::string(1, c)).End == J810ShotEnd::Normal;
  EXPECT_EQ(dc(), expected);
  EXPECT_EQ(ends, 1);
}

TEST_F(J810RecordsTest, AHalfRecordWaitsForTheRest) {
  const J810Reception r = feed("W0000,8000,C000,0,0\rW0001,8000,C000,0,0\rW0002,80");
  EXPECT_TRUE(r.PointStored);
  EXPECT_EQ(r.End, J810ShotEnd::None);
  EXPECT_EQ(dc()[1], 1.0);
  EXPECT_EQ(dc()[2], 1.0);
  EXPECT_EQ(dc()[3], kEmpty);
  EXPECT_EQ(pending, "W0002,80");
  EXPECT_EQ(k.NextPoint, 2);
}

TEST_F(J810RecordsTest, UnreadableRecordsAreDroppedAndParsingGoesOn) {
  struct Case {
    const char* what;
    const char* record;
  };
  const Case cases[] = {
      {"point past the curve", "W0004,8000,C000,0,0\r"},
      {"point number far past anything", "WFFFFFFFF,8000,C000,0,0\r"},
      {"point number of nine digits", "W100000000,8000,C000,0,0\r"},
      {"no DC field", "W0001,8000\r"},
      {"point number not hexadecimal", "W00G1,8000,C000,0,0\r"},
      {"empty point number", "W,8000,C000,0,0\r"},
      {"CD not hexadecimal", "W0001,80 0,C000,0,0\r"},
  };
  for (const Case& c : cases) {
    SetUp();
    pending.clear();
    k.NextPoint = 1;
    const J810Reception r = feed(std::string(c.record) + "W0002,8000,C000,0,0\r");
    EXPECT_EQ(r.Dropped, 1) << c.what;
    EXPECT_EQ(dc(), (std::vector<double>{kEmpty, kEmpty, kEmpty, 1.0, kEmpty})) << c.what;
    EXPECT_EQ(k.NextPoint, 3) << c.what;
  }
  // Records too short to carry a body are passed over without a word.
  const J810Reception r = feed("\rW\rW1\rZ0\r");
  EXPECT_EQ(r.Dropped, 0);
  EXPECT_EQ(r.End, J810ShotEnd::None);
  EXPECT_TRUE(pending.empty());
}

TEST_F(J810RecordsTest, ACurveNotAcquiredTakesNoPoint) {
  set.Slot[2].X.assign(1, 0.0);
  set.Slot[2].Y.assign(1, 0.0);
  set.Slot[2].PointCount = 0;
  const J810Reception r = feed("W0000,8000,C000,0,0\r");
  EXPECT_FALSE(r.PointStored);
  EXPECT_EQ(r.Dropped, 1);
}

TEST_F(J810RecordsTest, CdModeStoresTheCdOfChannelOne) {
  k.ScopeCopy.Mode1 = kSignalCD;
  spectro::gScanSettings.CDGain = 10;
  spectro::gChannelReferences.CD0[1] = 0.5f;
  // CD 0x9000 - 32768 = 4096, DC 0xC000 - 32768 = 16384: 4096 / 16384 x 1000 / 10 - 0.5.
  feed("W0001,9000,C000,0,0\r");
  EXPECT_DOUBLE_EQ(set.Slot[1].Y[2], 24.5);
  EXPECT_EQ(set.Slot[2].Y[2], kEmpty);
  // A divisor divides both readings before the offset goes.
  feed("W0002,12000,18000,0,2\r");
  EXPECT_DOUBLE_EQ(set.Slot[1].Y[3], 24.5);
}

TEST_F(J810RecordsTest, EndOfShotStopsTheReceptionAndKeepsWhatFollows) {
  J810Reception r = feed("W0000,8000,C000,0,0\rZ00\rW0001,8000,C000,0,0\r");
  EXPECT_EQ(r.End, J810ShotEnd::Normal);
  EXPECT_TRUE(r.PointStored);  // the last point of the shot, before its end
  EXPECT_EQ(pending, "W0001,8000,C000,0,0\r");
  EXPECT_EQ(dc()[2], kEmpty);

  pending.clear();
  r = feed("Z01\r");
  EXPECT_EQ(r.End, J810ShotEnd::Error);
}

TEST_F(J810RecordsTest, TriggerRecordCountsOnlyWhenTheSetUpWaitsForOne) {
  EXPECT_FALSE(feed("Y00\r").TriggerSeen);
  k.ScopeCopy.Trigger = -1;
  EXPECT_TRUE(feed("Y00\r").TriggerSeen);
}

}  // namespace
}  // namespace acq
