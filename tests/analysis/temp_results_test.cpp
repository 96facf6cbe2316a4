// Temporary result files of huge traces: names and counter, the streamed smoothing, base-line
// change and resamplings of binary and ASCII sources, both file layouts, and the read-back.

#include "analysis/temp_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "analysis/point_stream.h"
#include "analysis/trace_math.h"
#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "data/trace_file.h"
#include "platform/safe_write.h"
#include "test_paths.h"
#include "window_means.h"

namespace analysis {
namespace {

constexpr std::int32_t kN = 9000;  // beyond what is held whole

class HugeSource : public ::testing::TestWithParam<std::int16_t> {
 protected:
  void SetUp() override {
    data::gTempFolder = dir.file("tmp");
    data::gTempFiles.Letters = "Ab";
    data::gTempFiles.Number = 7;
    x.assign(1, 0.0);
    y.assign(1, 0.0);
    for (int i = 0; i < kN; ++i) {
      x.push_back(0.001f * static_cast<float>(i));  // as the readers compute it
      y.push_back(static_cast<float>(std::sin(i * 0.01) * 3 + i * 1e-4));
    }
    slot.Header.XUnit = "s";
    slot.Header.YUnit = "Volts";
    slot.Header.XStep = 0.001;
    slot.Header.FirstX = 0;
    slot.Header.PointCount = kN;
    slot.Header.FileKind = GetParam();
    slot.Header.XAscending = -1;
    slot.Header.Decimation = 9;
    slot.Markers.X[1] = 0.5f;
    slot.Markers.Count = 1;
    ASSERT_NO_FATAL_FAILURE(writeFile(slot, "src", y));
    source = fxtest::ReadBytes(slot.FileName);
  }
  void TearDown() override {
    data::gTempFolder.clear();
    data::gTempFiles = data::TempFileSettings{};
    // The source is never changed.
    EXPECT_EQ(fxtest::ReadBytes(slot.FileName), source);
  }

  // `d` written, its values `values`, to the file named `stem` of the kind tested (its
  // extension that kind's): its file name set to it.
  void writeFile(data::DataSet& d, const char* stem, const std::vector<double>& values) {
    const bool binary = GetParam() == data::kBinaryTraceFile;
    d.FileName = dir.file(std::string(stem) + (binary ? ".fxw" : ".txt"));
    const auto w =
        binary ? data::WriteBinaryData(d.FileName, x, values, 1, kN, d.Header, d.Markers)
               : data::WriteAsciiData(d.FileName, x, values, 1, kN, d.Header, d.Markers, false);
    ASSERT_TRUE(w.ok()) << w.message;
  }

  // Every point of a binary result file.
  void readAll(const std::string& path, std::vector<double>& X, std::vector<double>& Y,
               std::int32_t& n) {
    data::BinaryTraceFile f;
    ASSERT_EQ(f.open(path), data::TraceFileError::None) << path;
    n = f.pointCount();
    ASSERT_TRUE(f.readPoints(1, 1, n, X, Y));
  }

  fxtest::TempDir dir;
  data::DataSet slot;
  std::vector<double> x, y;
  std::string source;
};

TEST_P(HugeSource, SmoothingKeepsTheGridAndMatchesTheTraceInMemory) {
  const StreamResult r = SmoothHugeTrace(slot, 7);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.path, data::gTempFolder + "/ab0007.tmp");
  EXPECT_EQ(data::gTempFiles.Number, 8);
  const std::string bytes = fxtest::ReadBytes(r.path);
  // Same grid: Y alone after the first X, no marker.
  EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), data::fxw::FileLength(kN, true));
  double count = 0;  // stored as a 64-bit float
  std::memcpy(&count, bytes.data() + data::fxw::kPointCountAt, 8);
  EXPECT_EQ(count, kN);
  EXPECT_EQ(bytes[data::fxw::kMarkerCountAt], 0);

  std::vector<double> X, Y, want = y;
  std::int32_t n = 0;
  readAll(r.path, X, Y, n);
  ASSERT_TRUE(SmoothTrace(want, kN, 7));
  ASSERT_EQ(n, kN);
  for (int i : {1, 2, 3, 4, 100, kN - 3, kN - 1, kN}) EXPECT_NEAR(Y[i], want[i], 1e-5) << i;
}

// Windows of every kind of width across the reads' block edges: narrow ones, one wider than a
// block of points, one wider than the whole trace.
TEST_P(HugeSource, SmoothingOfEveryWindowWidthMatchesTheTraceInMemoryAtEveryPoint) {
  for (std::int32_t width : {3, 5, 9, 31, 8193, 20001}) {
    SCOPED_TRACE(width);
    const StreamResult r = SmoothHugeTrace(slot, width);
    ASSERT_TRUE(r.ok) << r.message;
    std::vector<double> X, Y, want = y;
    std::int32_t n = 0;
    readAll(r.path, X, Y, n);
    ASSERT_TRUE(SmoothTrace(want, kN, width));
    ASSERT_EQ(n, kN);
    int wrong = 0;
    for (int i = 1; i <= kN; ++i) wrong += std::fabs(Y[i] - want[i]) > 1e-5 ? 1 : 0;
    EXPECT_EQ(wrong, 0);
  }
}

TEST_P(HugeSource, BaseLineInDisplayUnitsKeepsTheMarkers) {
  // Window in ms and mV: the line y = 2 t(ms) + 4 (mV) is 2 x 1000 t + 4, divided by 1000.
  DisplayScale scale;
  scale.fx = 1000;
  scale.fy = 1000;
  const StreamResult r = ApplyLineToHugeTrace(slot, {2, 4}, -1, scale);
  ASSERT_TRUE(r.ok) << r.message;
  std::vector<double> X, Y;
  std::int32_t n = 0;
  readAll(r.path, X, Y, n);
  for (int i : {1, 500, kN}) EXPECT_NEAR(Y[i], y[i] - (2 * 1000 * x[i] + 4) / 1000, 1e-4) << i;
  const std::string bytes = fxtest::ReadBytes(r.path);
  EXPECT_EQ(bytes[data::fxw::kMarkerCountAt], 1);

  // Read back in the window's units.
  data::PlotSet set;
  set.XUnit = "s";
  set.XMilli = -1;
  set.YMilli = -1;
  ASSERT_TRUE(ReadResultIntoSlot(set, 3, r.path, ""));
  EXPECT_EQ(set.Slot[3].FileName, r.path);
  EXPECT_GT(set.Slot[3].Header.Decimation, 0);
  EXPECT_NEAR(set.Slot[3].X[2], 1000 * x[1 + set.Slot[3].Header.Decimation], 1e-3);
}

// A base line taken off, or added back, that takes a value beyond single precision: the result
// holds what single precision makes of it (an infinity), and says so; the values it holds are
// those of the line's arithmetic.
TEST_P(HugeSource, BaseLineBeyondSinglePrecisionIsSaid) {
  data::DataSet big = slot;
  std::vector<double> by = y;
  by[5] = 3e38;
  ASSERT_NO_FATAL_FAILURE(writeFile(big, "big", by));
  for (const int sign : {-1, 1}) {
    SCOPED_TRACE(sign);
    // 3e38 and a line of 1e38 more (taken off a line of -1e38, or added back).
    const StreamResult r = ApplyLineToHugeTrace(big, {0, sign * 1e38f}, sign, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.notice, std::string(sign < 0 ? "The trace without its base line"
                                             : "The trace with its base line added back") +
                            " holds its values in single precision, which cannot hold 1 of "
                            "them: 4e38 (point 5) became Inf.");
    std::vector<double> X, Y;
    std::int32_t n = 0;
    readAll(r.path, X, Y, n);
    ASSERT_EQ(n, kN);
    EXPECT_EQ(Y[5], std::numeric_limits<double>::infinity());
    EXPECT_EQ(Y[6], static_cast<float>(static_cast<float>(y[6]) + static_cast<double>(1e38f)));
  }
  // A line that keeps every value says nothing.
  EXPECT_EQ(ApplyLineToHugeTrace(slot, {2, 4}, -1, {}).notice, "");
}

// Means of the smallest single and zeros, which single precision can only hold as 0 or as that
// single: the smoothing and the linear resampling say so, where they wrote 0 without a word.
TEST_P(HugeSource, MeansBelowTheNormalSinglesAreSaid) {
  data::DataSet tiny = slot;
  std::vector<double> ty = y;
  for (int i = 1; i <= kN; ++i) ty[static_cast<std::size_t>(i)] = i % 2 ? 1.401298464324817e-45 : 0;
  ASSERT_NO_FATAL_FAILURE(writeFile(tiny, "tiny", ty));
  const std::string cannot = " holds its values in single precision, which cannot hold ";
  StreamResult r = SmoothHugeTrace(tiny, 3);
  ASSERT_TRUE(r.ok) << r.message;
  // Point 1 and point N are their own means.
  EXPECT_EQ(r.notice, "The smoothed trace" + cannot + std::to_string(kN - 2) +
                          " of them, among which: 9.34199e-46 (point 2) became 1.401298e-45, "
                          "4.67099e-46 (point 3) became 0, 9.34199e-46 (point 4) became "
                          "1.401298e-45.");
  r = LinearSampleHugeTrace(tiny, 2);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.notice.rfind("The linear sampling" + cannot + std::to_string(kN / 2) +
                               " of them, among which: 7.00649e-46 (point 1) became",
                           0),
            0u)
      << r.notice;
}

// A text file holds what a trace held in memory (1e39, 1e-46), which the single precision its
// points are read in cannot hold: every result made from it says so, where the smoothing stored
// Inf and 0 in their place without a word.
TEST_P(HugeSource, ValuesATextFileHoldsBeyondSinglePrecisionAreSaid) {
  data::DataSet wide = slot;
  std::vector<double> wy = y;
  wy[5] = 1e39;
  wy[7] = 1e-46;
  ASSERT_NO_FATAL_FAILURE(writeFile(wide, "wide", wy));
  // A binary file holds them as its save said; what it holds, every result takes as it is.
  const std::string read =
      GetParam() == data::kBinaryTraceFile
          ? ""
          : "The file " + wide.FileName +
                " holds 2 values that single precision, in which its points are read, cannot "
                "hold, among which: 1e39 (point 5) became Inf, 1e-46 (point 7) became 0.";
  const StreamResult smoothed = SmoothHugeTrace(wide, 3);
  ASSERT_TRUE(smoothed.ok) << smoothed.message;
  EXPECT_EQ(smoothed.notice, read);
  const StreamResult sampled = LinearSampleHugeTrace(wide, 2);
  ASSERT_TRUE(sampled.ok) << sampled.message;
  EXPECT_EQ(sampled.notice, read);
  const MathResult moved = TransformTraceY(wide, 1, 0, {});
  ASSERT_TRUE(moved.ok) << moved.message;
  EXPECT_EQ(moved.notice, read);
  const MathResult sum = CombineTwoTraces(wide, slot, MathOp::Sum, 1, 1, {}, {});
  ASSERT_TRUE(sum.ok) << sum.message;
  EXPECT_EQ(sum.readNotice, read);
}

TEST_P(HugeSource, ResamplingsWriteANewGrid) {
  StreamResult r = LinearSampleHugeTrace(slot, 4);
  ASSERT_TRUE(r.ok) << r.message;
  std::string bytes = fxtest::ReadBytes(r.path);
  EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), data::fxw::FileLength(kN / 4, false));
  std::vector<double> X, Y;
  std::int32_t n = 0;
  readAll(r.path, X, Y, n);
  ASSERT_EQ(n, kN / 4);
  EXPECT_NEAR(X[1], (x[1] + x[2] + x[3] + x[4]) / 4, 1e-7);
  EXPECT_NEAR(Y[n], (y[kN - 3] + y[kN - 2] + y[kN - 1] + y[kN]) / 4, 1e-5);

  r = LogSampleHugeTrace(slot, 10, 0.001, 0);
  ASSERT_TRUE(r.ok) << r.message;
  std::vector<double> wantX, wantY;
  std::int32_t want = 0;
  ASSERT_EQ(LogSample(x, y, kN, 10, 0.001, 0, wantX, wantY, want), LogSampleError::None);
  readAll(r.path, X, Y, n);
  ASSERT_EQ(n, want);
  for (int i = 1; i <= n; ++i) EXPECT_NEAR(X[i], wantX[i], 1e-6 * wantX[i]) << i;
  EXPECT_EQ(data::gTempFiles.Number, 9);

  EXPECT_EQ(LogSampleHugeTrace(slot, 0, 0, 0).message,
            "The number of point per decade must be at least 1");
}

// Each point of a linear resampling is the mean of its group of f points added in their order,
// to the last bit, for factors whose groups go four at a time with some left over, fill a read
// exactly, or span several reads.
TEST_P(HugeSource, LinearResamplingAddsEachGroupInItsOrder) {
  TracePointStream in;
  ASSERT_TRUE(in.open(slot.FileName, slot.Header));
  std::vector<float> px(kN), py(kN);
  ASSERT_EQ(in.read(px.data(), py.data(), kN), kN);
  for (std::int32_t f : {1, 3, 7, 1024, 1025, 4500}) {
    SCOPED_TRACE(f);
    const StreamResult r = LinearSampleHugeTrace(slot, f);
    ASSERT_TRUE(r.ok) << r.message;
    std::vector<double> X, Y;
    std::int32_t n = 0;
    readAll(r.path, X, Y, n);
    ASSERT_EQ(n, kN / f);
    int wrong = 0;
    for (std::int32_t g = 0; g < n; ++g) {
      double sx = 0, sy = 0;
      for (std::int32_t j = 0; j < f; ++j) {
        sx += px[static_cast<std::size_t>(g * f + j)];
        sy += py[static_cast<std::size_t>(g * f + j)];
      }
      const auto k = static_cast<std::size_t>(g) + 1;
      if (X[k] != static_cast<float>(sx / f) || Y[k] != static_cast<float>(sy / f)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Results in the temporary folder can be made again: each is renamed whole into place but never
// forced to the disk, unlike a file the user saves.
int gFlushes = 0;

TEST_P(HugeSource, TemporaryResultsAreNotForcedToTheDisk) {
  platform::testing::SetFlushFunction([](int) {
    ++gFlushes;
    return 0;
  });
  gFlushes = 0;
  const StreamResult smoothed = SmoothHugeTrace(slot, 7);
  const StreamResult line = ApplyLineToHugeTrace(slot, {2, 4}, -1, DisplayScale{});
  const MathResult scaled = TransformTraceY(slot, 2, 1, {});
  const int forResults = gFlushes;
  const auto saved = data::WriteBinaryData(dir.file("saved.fxw"), x, y, 1, kN, slot.Header, {});
  platform::testing::SetFlushFunction(nullptr);
  ASSERT_TRUE(smoothed.ok && line.ok && scaled.ok);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(forResults, 0);
  EXPECT_EQ(gFlushes, 2);  // the file, then its folder
  for (const std::string& path : {smoothed.path, line.path, scaled.trace.FileName})
    EXPECT_TRUE(data::ReadTraceFile(path).ok()) << path;
}

INSTANTIATE_TEST_SUITE_P(Kinds, HugeSource,
                         ::testing::Values(data::kBinaryTraceFile, data::kAsciiTraceFile));

// A binary trace of y[1..kN] (a step of 1 ms) smoothed over n points as a huge trace: the points
// with a mean other than their own window's, at most five of them told.
class HugeSmoothing : public ::testing::Test {
 protected:
  void SetUp() override {
    data::gTempFolder = dir.file("tmp");
    slot.FileName = dir.file("spiked.fxw");
    slot.Header.XStep = 0.001f;
    slot.Header.PointCount = kN;
    slot.Header.FileKind = data::kBinaryTraceFile;
    slot.Header.Decimation = 9;
    x.assign(1, 0.0);
    for (int i = 1; i <= kN; ++i) x.push_back(0.001f * static_cast<float>(i - 1));
  }
  void TearDown() override {
    data::gTempFolder.clear();
    data::gTempFiles = data::TempFileSettings{};
  }

  int wrongMeans(const std::vector<float>& y, std::int32_t n) {
    const std::vector<double> written(y.begin(), y.end());
    if (!data::WriteBinaryData(slot.FileName, x, written, 1, kN, slot.Header, {}).ok()) {
      ADD_FAILURE() << "the trace was not written";
      return kN;
    }
    const StreamResult r = SmoothHugeTrace(slot, n);
    data::BinaryTraceFile f;
    std::vector<double> X, Y;
    if (!r.ok || f.open(r.path) != data::TraceFileError::None || !f.readPoints(1, 1, kN, X, Y)) {
      ADD_FAILURE() << "no smoothing read back: " << r.message;
      return kN;
    }
    int wrong = 0;
    for (int i = 1; i <= kN; ++i) {
      const auto own = static_cast<float>(testing::OwnWindowMean(y, kN, n, i));
      const ::testing::AssertionResult same = testing::IsOwnMean(Y[i], own, 3e-7);
      if (!same && ++wrong <= 5) ADD_FAILURE() << "point " << i << ": " << same.message();
    }
    return wrong;
  }

  fxtest::TempDir dir;
  data::DataSet slot;
  std::vector<double> x;
};

// A point of the file, however large and whether a number or not, changes only the means of the
// windows that hold it, also across the blocks in which the file is read.
TEST_F(HugeSmoothing, AnOutlierChangesOnlyTheWindowsThatHoldIt) {
  const float kInf = std::numeric_limits<float>::infinity();
  for (std::int32_t n : {5, 21}) {
    for (float outlier : {1e17f, -1e20f, std::numeric_limits<float>::quiet_NaN(), kInf}) {
      SCOPED_TRACE(::testing::Message() << n << " points, " << outlier);
      std::vector<float> y(1, 0.0f);
      for (int i = 1; i <= kN; ++i) y.push_back(static_cast<float>(1 + 0.001 * std::sin(i * 0.7)));
      for (int at : {1, 5, 4097, kN - 2}) y[static_cast<std::size_t>(at)] = outlier;
      EXPECT_EQ(wrongMeans(y, n), 0);
    }
  }
}

// The full windows are taken a stretch at a time and each stretch is then looked over, many
// points at once: the value that leaves dwarfing what stays, or the one window with a small sum
// among large ones, is seen wherever it falls among the points looked at together.
TEST_F(HugeSmoothing, EveryPlaceInAStretchIsLookedAt) {
  for (int at = 1000; at < 1032; ++at) {
    SCOPED_TRACE(at);
    // The sum the outlier leaves behind stays far from 0, so that only the look at the values
    // leaving tells it.
    std::vector<float> y(1, 0.0f);
    for (int i = 1; i <= kN; ++i) y.push_back(static_cast<float>(1000 + std::sin(i * 0.7)));
    y[static_cast<std::size_t>(at)] = 1e17f;
    EXPECT_EQ(wrongMeans(y, 5), 0) << "an outlier leaving the window";

    // Large values with bits below what a running sum of them keeps, but around `at`.
    std::vector<float> small(static_cast<std::size_t>(kN) + 1, 1e12f + 65536.0f);
    for (int i = at - 2; i <= at + 2; ++i) small[static_cast<std::size_t>(i)] = 0.1f;
    EXPECT_EQ(wrongMeans(small, 5), 0) << "one window of small values among large ones";
  }
}

TEST(TemporaryNames, CounterWrapsAndAMissingSourceWritesNothing) {
  fxtest::TempDir dir;
  data::gTempFolder = dir.file("t");
  data::gTempFiles.Letters = "QZ";
  data::gTempFiles.Number = 9999;
  EXPECT_EQ(NewTemporaryTracePath(), dir.file("t") + "/qz9999.tmp");
  EXPECT_EQ(data::gTempFiles.Number, 0);

  data::DataSet gone;
  gone.FileName = dir.file("gone.fxw");
  gone.Header.FileKind = data::kBinaryTraceFile;
  gone.Header.PointCount = 100;
  const StreamResult r = SmoothHugeTrace(gone, 3);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Error in openning " + data::ShortenPath(gone.FileName, 55) + " file");
  EXPECT_EQ(data::gTempFiles.Number, 0);  // no name taken
  data::gTempFolder.clear();
  data::gTempFiles = data::TempFileSettings{};
}

}  // namespace
}  // namespace analysis
