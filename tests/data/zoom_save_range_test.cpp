// The displayed part of a trace to save: edges within 0.1 % of a point spacing take the point
// in, fewer than ten points or a range that cuts nothing save the whole trace.

#include "data/zoom_save_range.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core_app.h"
#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "msgbox_answerer.h"
#include "test_paths.h"

namespace data {
namespace {

constexpr int kPoints = 101;  // X = 0, 1, ..., 100

struct Trace {
  std::vector<double> X = std::vector<double>(1, 0.0), Y = std::vector<double>(1, 0.0);
  DataSetHeader header;
  Trace() {
    for (int i = 0; i < kPoints; ++i) {
      X.push_back(i);
      Y.push_back(-i);
    }
    header.FirstX = 0;
    header.LastX = kPoints - 1;
    header.PointCount = 0;  // set from the points held
  }
};

struct RangeCase {
  double xMin, xMax;
  std::int32_t first, last;  // X values of the first and last point saved
  bool warned;
};

class ZoomSaveRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ZoomSaveRangeTest, InMemory) {
  const RangeCase c = GetParam();
  Trace t;
  fxtest::MsgBoxAnswerer boxes;
  const ZoomSaveRange r =
      FindZoomSaveRange(t.X, t.Y, kPoints, "", t.header, data::AxisRange{c.xMin, c.xMax, 0, 0});
  EXPECT_EQ(t.header.PointCount, kPoints);
  EXPECT_EQ(r.First, c.first + 1);
  EXPECT_EQ(r.Last, c.last + 1);
  EXPECT_DOUBLE_EQ(r.FirstX, c.first);
  if (c.warned) {
    EXPECT_THAT(boxes.texts(), ::testing::ElementsAre(kZoomTooFewPointsText));
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Exclamation);
  } else {
    EXPECT_TRUE(boxes.texts().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ZoomSaveRangeTest,
    ::testing::Values(RangeCase{10.5, 20.5, 11, 20, false},        // ten points inside
                      RangeCase{10.0005, 20.9995, 10, 21, false},  // both edges within tolerance
                      RangeCase{10.002, 20.998, 11, 20, false},    // just beyond the tolerance
                      RangeCase{10.5, 18.5, 0, 100, true},         // eight points: whole trace
                      RangeCase{-5, 200, 0, 100, false},           // covers the trace
                      RangeCase{150, 160, 0, 100, true},           // beyond the trace
                      RangeCase{90.5, 200, 91, 100, false},        // up to the last point
                      RangeCase{20, 10, 0, 100, true}));           // reversed

// n points from index 1, X = 0, 0.5, 1, ... and Y = 0, 1, 2, ..., with the header to write them
// with and that of a huge trace read from their file.
struct HugePoints {
  std::vector<double> X = std::vector<double>(1, 0.0), Y = std::vector<double>(1, 0.0);
  DataSetHeader header;
  std::int32_t n;
  explicit HugePoints(std::int32_t points) : n(points) {
    for (std::int32_t i = 0; i < n; ++i) {
      X.push_back(i * 0.5);
      Y.push_back(i);
    }
    header.XUnit = "s";
    header.YUnit = "Volts";
  }
  DataSetHeader huge(std::int16_t kind) const {
    DataSetHeader h = header;
    h.Decimation = n / 1000;
    h.PointCount = n;
    h.FirstX = 0;
    h.LastX = static_cast<float>(0.5 * (n - 1));
    h.FileKind = kind;
    return h;
  }
};

// A huge trace is searched in its file, whose X step the reader gives (binary) or whose X
// column it reads line by line (an ASCII file with X per point).
TEST(ZoomSaveRangeHuge, SearchesTheFile) {
  fxtest::TempDir dir;
  HugePoints p(9000);
  p.X[2] = 0.75;  // an X per point, not a constant step, for the ASCII file
  const std::string binary = dir.file("huge.fxw");
  const std::string ascii = dir.file("huge.fxa");
  ASSERT_TRUE(WriteBinaryData(binary, p.X, p.Y, 1, p.n, p.header, MarkerList{}).ok());
  ASSERT_TRUE(WriteAsciiData(ascii, p.X, p.Y, 1, p.n, p.header, MarkerList{}, true).ok());
  for (const std::string& path : {binary, ascii}) {
    DataSetHeader huge = p.huge(path == binary ? kBinaryTraceFile : kAsciiTraceFile);
    const std::vector<double> held(1001, 0.0);
    const ZoomSaveRange r =
        FindZoomSaveRange(held, held, 1000, path, huge, data::AxisRange{1000.2, 1999.9998, 0, 0});
    EXPECT_EQ(r.First, 2002) << path;  // X 1000.5
    EXPECT_EQ(r.Last, 4001) << path;   // X 2000, taken in by the tolerance
    EXPECT_DOUBLE_EQ(r.FirstX, 1000.5) << path;
    EXPECT_EQ(huge.PointCount, p.n);
  }
}

// An ASCII file of many blocks of points, with a step or an X on every line: the search reads
// the file once up to the area's end, beside the window's events, however many blocks it takes
// (each block went back to the file's start for the point before it, the search reading the
// beginning of the file again at every block).
TEST(ZoomSaveRangeHuge, ReadsATextFileOnceUpToTheAreasEnd) {
  fxtest::ScopedCoreApp app;
  fxtest::TempDir dir;
  const HugePoints p(40000);
  for (const bool step : {true, false}) {
    SCOPED_TRACE(step ? "a step" : "X on every line");
    const std::string path = dir.file(step ? "step.fxa" : "xy.fxa");
    ASSERT_TRUE(WriteAsciiData(path, p.X, p.Y, 1, p.n, p.header, MarkerList{}, !step).ok());
    const auto length = static_cast<std::int64_t>(std::filesystem::file_size(path));
    DataSetHeader huge = p.huge(kAsciiTraceFile);
    const std::vector<double> held(1001, 0.0);
    const std::int64_t read = fxtest::BytesReadSoFar();
    const std::int64_t onThisThread = fxtest::BytesReadOnThisThread();
    const ZoomSaveRange r =
        FindZoomSaveRange(held, held, 1000, path, huge, data::AxisRange{12000, 16000, 0, 0});
    EXPECT_EQ(r.First, 24001);
    EXPECT_EQ(r.Last, 32001);
    EXPECT_DOUBLE_EQ(r.FirstX, 12000);
    // Up to the area's end and the block that holds it: most of the file, once.
    EXPECT_LE(fxtest::BytesReadSoFar() - read, length);
    EXPECT_LT(fxtest::BytesReadOnThisThread() - onThisThread, 4096);
  }
}

}  // namespace
}  // namespace data
