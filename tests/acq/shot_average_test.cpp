// The running average of the kinetics window's shots: the count line of its comment, the
// alignment of a shot and its average, and the average of several shots per channel.

#include "acq/shot_average.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace acq {
namespace {

// --- Comment ------------------------------------------------------------------------------------

TEST(AverageComment, CountLineIsUpdatedOrPutInFront) {
  // The 21 visible characters and the line break make 23. Put in front of 217 characters that
  // gives 240, the longest comment accepted; with 218 it would be 241, and the comment stays as it
  // was.
  const std::string line1 = "Average of 1 file(s).\r\n";  // 23 characters
  struct Case {
    const char* what;
    std::string comment;
    int n;
    std::string expected;
  };
  // The line looked for is the one of the previous count, n - 1, anywhere in the comment and in
  // either case; it is replaced where it stands. For n = 10 that is the line for 9. For n = 2 it
  // is the line for 1, which the line for 11 must not match, so a new line goes in front.
  const Case cases[] = {
      {"first shot", "", 1, line1},
      {"first shot, run text kept", "run 7", 1, line1 + "run 7"},
      {"previous line replaced, other case", "run\r\naverage OF 2 FILE(S).", 3,
       "run\r\nAverage of 3 file(s)."},
      {"ten after nine", "Average of 9 file(s).\r\nx", 10, "Average of 10 file(s).\r\nx"},
      {"a line for another count is not the previous one", "Average of 11 file(s).", 2,
       "Average of 2 file(s).\r\nAverage of 11 file(s)."},
      {"exactly the longest comment", std::string(217, 'c'), 1, line1 + std::string(217, 'c')},
      {"one character too long: unchanged", std::string(218, 'c'), 1, std::string(218, 'c')},
  };
  for (const Case& c : cases) {
    std::string comment = c.comment;
    UpdateAverageComment(comment, c.n);
    EXPECT_EQ(comment, c.expected) << c.what;
  }
}

// --- Alignment ----------------------------------------------------------------------------------

struct Curve {
  std::vector<double> X;
  std::vector<double> Y;
  std::int32_t N = 0;
  data::DataSetHeader H;
};

// Points run from 1 to N, so each vector is one longer than N, with a filler at index 0. FirstX
// and LastX are not filled in here: where a test finds them right after Align, the alignment wrote
// them.
Curve MakeCurve(std::vector<double> x, std::vector<double> y) {
  Curve c;
  c.N = static_cast<std::int32_t>(x.size());
  c.X = {0};
  c.X.insert(c.X.end(), x.begin(), x.end());
  c.Y = {0};
  c.Y.insert(c.Y.end(), y.begin(), y.end());
  c.H.PointCount = c.N;
  return c;
}

// Either curve may be the one rewritten, with its count and header, so both are passed as
// modifiable.
void Align(Curve& shot, Curve& average) {
  AlignShotAndAverage(shot.X, shot.Y, average.X, average.Y, shot.N, average.N, shot.H, average.H);
}

// The last X decides which curve is rewritten. In the first block the average ends at 4 and the
// shot at 2, so the average drops from 5 points to 3. In the second the shot ends at 3.5 and the
// average at 3, so the shot goes from 8 points to 4. The other curve keeps its values.
TEST(AlignShotAndAverage, TheCurveEndingLaterTakesTheOthersGrid) {
  // A shorter shot: the average is cut to the shot's grid.
  {
    Curve shot = MakeCurve({0, 1, 2}, {1, 2, 3});
    Curve average = MakeCurve({0, 1, 2, 3, 4}, {10, 11, 12, 13, 14});
    Align(shot, average);
    EXPECT_EQ(average.N, 3);
    EXPECT_EQ(average.X, (std::vector<double>{0, 0, 1, 2}));
    EXPECT_EQ(average.Y, (std::vector<double>{0, 10, 11, 12}));
    EXPECT_EQ(average.H.PointCount, 3);
    EXPECT_FLOAT_EQ(average.H.LastX, 2);
    EXPECT_EQ(shot.Y, (std::vector<double>{0, 1, 2, 3}));
  }
  // A longer, finer shot: resampled onto the average's grid, each target point taking the
  // source point at its X.
  {
    Curve shot =
        MakeCurve({0, .5, 1, 1.5, 2, 2.5, 3, 3.5}, {100, 101, 102, 103, 104, 105, 106, 107});
    Curve average = MakeCurve({0, 1, 2, 3}, {7, 8, 9, 10});
    Align(shot, average);
    EXPECT_EQ(shot.N, 4);
    EXPECT_EQ(shot.X, average.X);
    EXPECT_EQ(shot.Y, (std::vector<double>{0, 100, 102, 104, 106}));
    EXPECT_FLOAT_EQ(shot.H.FirstX, 0);
    EXPECT_FLOAT_EQ(shot.H.LastX, 3);
    EXPECT_EQ(shot.H.PointCount, 4);
    EXPECT_EQ(average.Y, (std::vector<double>{0, 7, 8, 9, 10}));
  }
}

// Both curves end at 2 here, so neither is resampled. A curve of no points has no last X to
// compare, and the average must come through with its 3 points rather than be cut to none.
TEST(AlignShotAndAverage, EqualGridsChangeNothingAndAPointlessCurveIsLeftAlone) {
  Curve shot = MakeCurve({0, 1, 2}, {1, 2, 3});
  Curve average = MakeCurve({0, 1, 2}, {5, 6, 7});
  Align(shot, average);
  EXPECT_EQ(average.Y, (std::vector<double>{0, 5, 6, 7}));
  EXPECT_EQ(shot.Y, (std::vector<double>{0, 1, 2, 3}));

  Curve empty = MakeCurve({}, {});
  Align(empty, average);
  EXPECT_EQ(average.N, 3);
  EXPECT_EQ(average.Y, (std::vector<double>{0, 5, 6, 7}));
}

// The source holds one point, at index 1, while the target grid has three. The targets at 0, 1 and
// 2 must all take that point's 9; stepping on to index 2 would read outside the vector.
TEST(AlignShotAndAverage, ASinglePointSourceNeverReadsPastItsEnd) {
  Curve shot = MakeCurve({0, 1, 2}, {1, 2, 3});
  Curve average = MakeCurve({5}, {9});  // ends later: resampled onto the shot's three points
  Align(shot, average);
  EXPECT_EQ(average.N, 3);
  EXPECT_EQ(average.Y, (std::vector<double>{0, 9, 9, 9}));
}

// --- Averaging the shown channels ---------------------------------------------------------------

// Channels 3 and 4 shown (channel 1 not acquired), each on a grid of its own.
class AddShotsTest : public ::testing::Test {
 protected:
  // SlotOrder counts from 1 and lists the slots shown. The average of channel c is kept in slot c
  // + 4, so the tests look for channels 3 and 4 in slots 7 and 8, and slots 5 and 6 must stay
  // empty.
  void SetUp() override {
    set.SlotOrder[1] = 3;
    set.SlotOrder[2] = 4;
    set.PlotCount = 2;
    set.ActiveSlot = 3;
  }
  // Replaces the channel's last shot, as a new one does. The file kind and name are set to values
  // the average must not take over, and the filler at X[0] is not 0, so comparing whole X vectors
  // also covers index 0.
  void shot(int c, std::vector<double> x, std::vector<double> y, const char* comment) {
    data::DataSet& d = set.Slot[c];
    d.X = {1e-300};
    d.X.insert(d.X.end(), x.begin(), x.end());
    d.Y = {0};
    d.Y.insert(d.Y.end(), y.begin(), y.end());
    d.PointCount = static_cast<std::int32_t>(x.size());
    d.Header.Comment = comment;
    d.Header.FileKind = data::kBinaryTraceFile;
    d.FileName = "Channel" + std::to_string(c);
  }
  data::PlotSet set;
  // Starts at a value no test expects, so that a right total can only come from
  // AddShotsToAverages.
  std::int32_t total = 99;
};

// The average is built up shot by shot, n being the number of the shot just added. Point 1 of
// channel 3 goes from 1 to (1 + 3) / 2 = 2, then to (2 * 2 + 8) / 3 = 4, the plain mean of 1, 3
// and 8.
TEST_F(AddShotsTest, ThreeShotsGiveTheirMeanOnEveryChannel) {
  const std::vector<double> x3 = {0, 1, 2, 3};
  const std::vector<double> x4 = {0, 2, 4};
  const std::vector<std::vector<double>> y3 = {{1, 2, 3, 4}, {3, 6, 9, 12}, {8, 1, 0, -4}};
  const std::vector<std::vector<double>> y4 = {{10, 20, 30}, {11, 22, 33}, {0, 0, 6}};
  for (int n = 1; n <= 3; ++n) {
    shot(3, x3, y3[n - 1], n == 1 ? "run A" : "run B");
    shot(4, x4, y4[n - 1], "run C");
    AddShotsToAverages(set, static_cast<std::int16_t>(n), total);
  }
  EXPECT_EQ(set.Slot[7].PointCount, 4);
  EXPECT_EQ(set.Slot[8].PointCount, 3);
  for (int p = 1; p <= 4; ++p) {
    const double mean = (y3[0][p - 1] + y3[1][p - 1] + y3[2][p - 1]) / 3;
    // The tolerance allows for the rounding of a mean updated in steps. The shot tables count from
    // 0 and the slots from 1, hence p - 1.
    EXPECT_NEAR(set.Slot[7].Y[p], mean, 1e-12) << "channel 3 point " << p;
  }
  for (int p = 1; p <= 3; ++p) {
    const double mean = (y4[0][p - 1] + y4[1][p - 1] + y4[2][p - 1]) / 3;
    EXPECT_NEAR(set.Slot[8].Y[p], mean, 1e-12) << "channel 4 point " << p;
  }
  EXPECT_EQ(set.Slot[7].X, set.Slot[3].X);
  EXPECT_EQ(set.Slot[8].X, set.Slot[4].X);
  // The first shot's comment under the count line; named, unsaved.
  EXPECT_EQ(set.Slot[7].Header.Comment, "Average of 3 file(s).\r\nrun A");
  EXPECT_EQ(set.Slot[7].FileName, "Average3");
  EXPECT_EQ(set.Slot[8].FileName, "Average4");
  EXPECT_EQ(set.Slot[7].Header.FileKind, data::kInNoFile);
  // Channel 1 is not acquired: the points of a shot are those of the first channel shown.
  EXPECT_EQ(total, 4);
  // Slots of channels not shown are left alone.
  EXPECT_EQ(set.Slot[5].PointCount, 0);
  EXPECT_EQ(set.Slot[6].PointCount, 0);
}

// The second shot of channel 3 ends at X = 1, so its average is cut to two points before the mean
// is taken: (4 + 2) / 2 = 3. Channel 4 keeps its three points at (1 + 3) / 2 = 2. The total
// follows the latest shot and drops to 2.
TEST_F(AddShotsTest, AShorterShotCutsTheAverageOfItsOwnChannelOnly) {
  shot(3, {0, 1, 2, 3}, {4, 4, 4, 4}, "");
  shot(4, {0, 2, 4}, {1, 1, 1}, "");
  AddShotsToAverages(set, 1, total);
  shot(3, {0, 1}, {2, 2}, "");
  shot(4, {0, 2, 4}, {3, 3, 3}, "");
  AddShotsToAverages(set, 2, total);

  EXPECT_EQ(set.Slot[7].PointCount, 2);
  EXPECT_EQ(set.Slot[7].Y, (std::vector<double>{0, 3, 3}));
  EXPECT_FLOAT_EQ(set.Slot[7].Header.LastX, 1);
  EXPECT_EQ(set.Slot[8].PointCount, 3);
  EXPECT_EQ(set.Slot[8].Y, (std::vector<double>{0, 2, 2, 2}));
  EXPECT_EQ(total, 2);
}

// Channel 1 is second in the order here, yet the total is its 5 points and not the 3 of channel 3,
// which comes first.
TEST_F(AddShotsTest, ChannelOneGivesThePointsOfAShotWhenShown) {
  set.SlotOrder[2] = 1;
  shot(3, {0, 1, 2}, {1, 1, 1}, "");
  shot(1, {0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}, "");
  AddShotsToAverages(set, 1, total);
  EXPECT_EQ(total, 5);
}

TEST_F(AddShotsTest, ClearingEmptiesTheAverages) {
  shot(3, {0, 1}, {1, 1}, "run");
  shot(4, {0, 1}, {1, 1}, "run");
  AddShotsToAverages(set, 1, total);
  ClearAverages(set);
  for (int k : {7, 8}) {
    EXPECT_TRUE(set.Slot[k].FileName.empty());
    EXPECT_TRUE(set.Slot[k].Header.Comment.empty());
    EXPECT_EQ(set.Slot[k].PointCount, 0);
  }
  // The next series starts from its first shot.
  shot(3, {0, 1}, {6, 8}, "next");
  // The count goes back to 1 with the new series. Had the old average still counted, the first
  // point would be (1 + 6) / 2 = 3.5 instead of 6, and the comment would still carry the old text.
  AddShotsToAverages(set, 1, total);
  EXPECT_EQ(set.Slot[7].Y, (std::vector<double>{0, 6, 8}));
  EXPECT_EQ(set.Slot[7].Header.Comment, "Average of 1 file(s).\r\nnext");
}

}  // namespace
}  // namespace acq
