#include "data/huge_trace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core_app.h"
#include "data/binary_trace.h"
#include "data/data_line_index.h"
#include "data/multi_y_file.h"
#include "data/trace_file.h"
#include "data/zoom_save_range.h"
#include "msgbox_answerer.h"
#include "test_paths.h"

namespace {

using data::AxisRange;
using data::DataSet;
using data::DataSetHeader;
using data::MarkerList;
using data::RereadResult;

enum class Kind { Binary, Ascii };

const char* kindName(Kind k) {
  return k == Kind::Binary ? "Binary" : "Ascii";
}

std::int16_t fileKind(Kind k) {
  return k == Kind::Binary ? data::kBinaryTraceFile : data::kAsciiTraceFile;
}

// A trace file of n points written point by point: Y of point k is k (exact in 32 bits), X is
// firstX + step x (k - 1), or xOf(k) with X per point (step 0).
void writeTrace(const std::string& path, Kind kind, std::int32_t n, float step, double firstX,
                const std::function<double(std::int32_t)>& xOf = {},
                const std::function<double(std::int32_t)>& yOf = {}) {
  DataSetHeader h;
  h.XUnit = "s";
  h.YUnit = "Volts";
  h.Comment = "huge";
  data::TracePointWriter w;
  ASSERT_TRUE(w.open(path, fileKind(kind), h, MarkerList{}, n, step, firstX, false).ok());
  for (std::int32_t k = 1; k <= n; ++k)
    w.writePoint(xOf ? xOf(k) : firstX + step * (k - 1), yOf ? yOf(k) : k);
  ASSERT_TRUE(w.commit().ok());
}

// The slot a load of the file gives.
DataSet loadSlot(const std::string& path) {
  data::TraceReadResult r = data::ReadTraceFile(path);
  EXPECT_TRUE(r.ok()) << r.message;
  DataSet s;
  s.X = r.trace.X;
  s.Y = r.trace.Y;
  s.PointCount = r.trace.Count;
  s.Header = r.trace.Header;
  s.FileName = path;
  return s;
}

// Waits for the scan of every X that the load of `slot` started (none for a file without X on
// every line): it reads the file too.
bool ScanOfTheLoadEnded(const std::string& path, const DataSet& slot) {
  std::shared_ptr<data::XScanTicket> scan;
  {
    std::lock_guard lock(data::DataLineIndexes().mutex());
    if (data::DataLineIndex* idx =
            data::DataLineIndexes().find(path, slot.Header.Source, slot.Header.PointCount))
      scan = idx->scan;
  }
  return data::testing::WaitForXScanEnd(scan, std::chrono::seconds(20));
}

AxisRange xRange(double min, double max) {
  AxisRange r;
  r.XMin = min;
  r.XMax = max;
  return r;
}

TEST(PointsOfRange, Table) {
  struct Case {
    std::int32_t first, last, n, count, factor;
  };
  const Case cases[] = {
      {1, 1999, 100000, 1999, 1},        // read whole
      {1, 2000, 100000, 1001, 2},        // the last held is the first at or beyond last
      {97001, 100000, 100000, 1000, 3},  // the next index would lie beyond the file
      {20001, 30002, 100000, 1002, 10}, {1, 100000, 100000, 1000, 100}, {5, 4, 100, 0, 1},
  };
  for (const Case& c : cases) {
    const data::RangeTake t = data::PointsOfRange(c.first, c.last, c.n);
    EXPECT_EQ(t.count, c.count) << c.first << ".." << c.last;
    EXPECT_EQ(t.factor, c.factor) << c.first << ".." << c.last;
  }
}

class HugeFile : public ::testing::Test {
 protected:
  fxtest::TempDir dir;
};

// 100000 points from 0 s with a step of 0.0001 s, zoomed to 2..3 s.
class HugeZoom : public HugeFile, public ::testing::WithParamInterface<std::tuple<Kind, bool>> {};

TEST_P(HugeZoom, ReadsTheRangeWithItsFactor) {
  const auto [kind, milli] = GetParam();
  const std::string path = dir.file("trace");
  writeTrace(path, kind, 100000, 0.0001f, 0);
  DataSet slot = loadSlot(path);
  ASSERT_EQ(slot.Header.Decimation, 100);
  const double scale = milli ? 1000 : 1;
  const std::int16_t m = milli ? 1 : 0;

  ASSERT_TRUE(data::ReloadHugeTraceRange(slot, false, xRange(2 * scale, 3 * scale),
                                         xRange(0, 10 * scale), "s", m, 0, false));
  // Points 20001 .. 30011, every 10th: the last lies just beyond the range's end.
  ASSERT_EQ(slot.PointCount, 1002);
  EXPECT_EQ(slot.Header.Decimation, 10);
  EXPECT_EQ(slot.Y[1], 20001);
  EXPECT_EQ(slot.Y[2], 20011);
  EXPECT_EQ(slot.Y[1002], 30011);
  EXPECT_NEAR(slot.X[1], 2 * scale, 1e-5 * scale);
  EXPECT_NEAR(slot.X[1002], 3.001 * scale, 1e-5 * scale);
  // The header still describes the file.
  EXPECT_EQ(slot.Header.PointCount, 100000);

  // A range right of the trace changes nothing.
  const std::vector<double> heldY = slot.Y;
  EXPECT_FALSE(data::ReloadHugeTraceRange(slot, false, xRange(20 * scale, 30 * scale),
                                          xRange(2 * scale, 3 * scale), "s", m, 0, false));
  EXPECT_EQ(slot.PointCount, 1002);
  EXPECT_EQ(slot.Y, heldY);
  EXPECT_EQ(slot.Header.Decimation, 10);
}

INSTANTIATE_TEST_SUITE_P(Forms, HugeZoom,
                         ::testing::Combine(::testing::Values(Kind::Binary, Kind::Ascii),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(kindName(std::get<0>(info.param))) +
                                  (std::get<1>(info.param) ? "Milli" : "");
                         });

TEST_F(HugeFile, ZoomInsideAWholeRangeReadsNothing) {
  const std::string path = dir.file("t.fxw");
  writeTrace(path, Kind::Binary, 100000, 0.0001f, 0);
  DataSet slot = loadSlot(path);
  ASSERT_TRUE(
      data::ReloadHugeTraceRange(slot, false, xRange(2, 2.1), xRange(0, 10), "s", 0, 0, false));
  ASSERT_EQ(slot.Header.Decimation, 1);
  ASSERT_EQ(slot.PointCount, 1002);

  // The file changes under the trace: a zoom inside what is held must not look at it.
  writeTrace(path, Kind::Binary, 100000, 0.0001f, 0, {}, [](std::int32_t k) { return -k; });
  EXPECT_FALSE(data::ReloadHugeTraceRange(slot, false, xRange(2.02, 2.05), xRange(2, 2.1), "s", 0,
                                          0, false));
  EXPECT_EQ(slot.Y[1], 20001);
  // One reaching out of it does, and finds another file than the trace's: it is refused and
  // says so.
  fxtest::MsgBoxAnswerer boxes;
  EXPECT_FALSE(data::ReloadHugeTraceRange(slot, false, xRange(2, 2.2), xRange(2.02, 2.05), "s", 0,
                                          0, false));
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"The file " + path + " changed since it was loaded."});
  EXPECT_EQ(slot.Y[1], 20001);
}

TEST_F(HugeFile, NothingWhenNeitherRangeIsNarrowerThanTheTrace) {
  const std::string path = dir.file("t.fxw");
  writeTrace(path, Kind::Binary, 20000, 1, 0);
  DataSet slot = loadSlot(path);
  const DataSet before = slot;
  EXPECT_FALSE(data::ReloadHugeTraceRange(slot, true, xRange(-5, 30000), xRange(-1, 20000), "s", 0,
                                          0, false));
  EXPECT_EQ(slot.Y, before.Y);
  EXPECT_EQ(slot.Header.Decimation, 20);
  // A trace held whole is never re-read.
  slot.Header.Decimation = 0;
  EXPECT_FALSE(
      data::ReloadHugeTraceRange(slot, false, xRange(1, 2), xRange(-1, 20000), "s", 0, 0, false));
}

TEST_F(HugeFile, LogarithmicAxisDropsPointsUpToTheFirstPositiveX) {
  const std::string path = dir.file("log.fxw");
  // X per point: -4, -3, ..., 0, 1, 2, ...
  writeTrace(path, Kind::Binary, 10000, 0, 0, [](std::int32_t k) { return k - 5.0; });
  DataSet slot = loadSlot(path);
  ASSERT_TRUE(
      data::ReloadHugeTraceRange(slot, false, xRange(-10, 100), xRange(-10, 1e6), "s", 0, 0, true));
  // Points 1..105 read whole, the five with X <= 0 dropped.
  ASSERT_EQ(slot.PointCount, 100);
  EXPECT_EQ(slot.X[1], 1);
  EXPECT_EQ(slot.Y[1], 6);

  const std::string negative = dir.file("neg.fxw");
  writeTrace(negative, Kind::Binary, 10000, 0, 0, [](std::int32_t k) { return k - 20000.0; });
  DataSet all = loadSlot(negative);
  ASSERT_TRUE(data::ReloadHugeTraceRange(all, false, xRange(-19990, -19000), xRange(-1e6, 1e6), "s",
                                         0, 0, true));
  ASSERT_EQ(all.PointCount, 1);
  EXPECT_EQ(all.X[1], 1e-300);
}

// Zooms on X-per-point and constant-step files: the ASCII re-read (which scans lines and keeps
// checkpoints between zooms) must hold exactly what the binary re-read holds, and exactly what
// the same zoom holds on a file nobody has read before. X that goes up and down has no binary
// counterpart (its bisection needs ordered X): there the fresh file is the reference.
enum class Shape { Constant, PerPoint, UpAndDown };

class HugeAgreement : public HugeFile, public ::testing::WithParamInterface<Shape> {};

TEST_P(HugeAgreement, AsciiHoldsWhatTheReferenceHolds) {
  const Shape shape = GetParam();
  constexpr std::int32_t n = 50000;
  const float step = shape == Shape::Constant ? 0.5f : 0;
  auto xOf = [shape](std::int32_t k) {
    const double x = 0.5 * (k - 1);
    if (shape != Shape::UpAndDown) return x;
    // Slow waves, and now and then a point far ahead of its neighbours.
    const std::uint32_t h = static_cast<std::uint32_t>(k) * 2654435761u;
    return x + 800 * std::sin(k / 700.0) + (h % 97 == 0 ? (h >> 20) % 4000 : 0);
  };
  const std::string bin = dir.file("a.fxw"), text = dir.file("a.fxa");
  writeTrace(bin, Kind::Binary, n, step, 0, xOf);
  writeTrace(text, Kind::Ascii, n, step, 0, xOf);
  DataSet b = loadSlot(bin), a = loadSlot(text);
  std::vector<AxisRange> zooms = {xRange(100.2, 200.2), xRange(20000, 24000), xRange(0, 10),
                                  xRange(24990, 25000), xRange(10, 20000),    xRange(100.2, 200.2),
                                  xRange(12345, 12400), xRange(1, 24999)};
  // Then zooms all over the file, of every width, so that every checkpoint gets used.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1 << 24);
  };
  for (int i = 0; i < (shape == Shape::UpAndDown ? 60 : 40); ++i) {
    const double centre = 25000 * next(), width = std::pow(10.0, 4.5 * next());
    zooms.push_back(xRange(centre - width / 2, centre + width / 2));
  }
  AxisRange previous = xRange(-1e6, 1e6);
  int fresh = 0;
  for (const AxisRange& z : zooms) {
    const bool readA = data::ReloadHugeTraceRange(a, false, z, previous, "s", 0, 0, false);
    if (shape != Shape::UpAndDown) {
      const bool readB = data::ReloadHugeTraceRange(b, false, z, previous, "s", 0, 0, false);
      ASSERT_EQ(readA, readB) << z.XMin << ".." << z.XMax;
      ASSERT_EQ(a.PointCount, b.PointCount) << z.XMin << ".." << z.XMax;
      EXPECT_EQ(a.Header.Decimation, b.Header.Decimation);
      for (std::int32_t j = 1; j <= a.PointCount; ++j) {
        ASSERT_EQ(a.Y[j], b.Y[j]) << z.XMin << ".." << z.XMax << " point " << j;
        ASSERT_NEAR(a.X[j], b.X[j], 1e-9) << j;
      }
    }
    // The same zoom on a copy nobody has read before.
    if (readA && (shape == Shape::UpAndDown || fresh < 8)) {
      const std::string cold = dir.file("cold" + std::to_string(fresh++) + ".fxa");
      std::filesystem::copy_file(text, cold);
      DataSet c = loadSlot(cold);
      ASSERT_TRUE(data::ReloadHugeTraceRange(c, false, z, xRange(-1e6, 1e6), "s", 0, 0, false));
      ASSERT_EQ(c.PointCount, a.PointCount) << z.XMin << ".." << z.XMax;
      EXPECT_EQ(c.Y, a.Y) << z.XMin << ".." << z.XMax;
      std::filesystem::remove(cold);
    }
    previous = z;
  }
}

// A zoom whose range ends exactly on the X of the last line before a checkpoint (every 20th
// line of 20000) ends on that line, as the binary re-read does: before the checkpoints' largest
// X are known, and once a zoom over the whole file has noted them.
TEST_F(HugeFile, AZoomEndingOnTheLastXBeforeACheckpointEndsThere) {
  constexpr std::int32_t n = 20000;
  const std::string bin = dir.file("a.fxw"), text = dir.file("a.fxa");
  auto xOf = [](std::int32_t k) { return 0.5 * (k - 1); };
  writeTrace(bin, Kind::Binary, n, 0, 0, xOf);
  writeTrace(text, Kind::Ascii, n, 0, 0, xOf);
  const AxisRange all = xRange(-1e6, 1e6);
  for (const bool noted : {false, true}) {
    DataSet a = loadSlot(text), b = loadSlot(bin);
    if (noted) {
      ASSERT_TRUE(data::ReloadHugeTraceRange(a, false, xRange(0.2, 9990), all, "s", 0, 0, false));
    }
    for (const std::int32_t line : {40, 60, 1000, 12340, 19980}) {
      SCOPED_TRACE(std::string(noted ? "noted, " : "") + "line " + std::to_string(line));
      const AxisRange z = xRange(xOf(line) - 7.2, xOf(line));
      ASSERT_TRUE(data::ReloadHugeTraceRange(a, false, z, all, "s", 0, 0, false));
      ASSERT_TRUE(data::ReloadHugeTraceRange(b, false, z, all, "s", 0, 0, false));
      ASSERT_GE(a.PointCount, 1);
      EXPECT_EQ(a.X[a.PointCount], xOf(line));
      EXPECT_EQ(a.PointCount, b.PointCount);
      EXPECT_EQ(b.X[b.PointCount], xOf(line));
    }
  }
}

// The load leaves where the lines it read start for later zooms. A file changed since (its
// length, or its time) is not the trace's: the zoom is refused and says why, keeping the points
// held. Where the trace does not know the file it came from, the changed file is read through
// its own lines again, not from those positions.
TEST_F(HugeFile, ZoomAfterTheFileChangedIsRefusedOrReadsTheNewFile) {
  constexpr std::int32_t n = 30000;
  const std::string path = dir.file("t.fxa");
  const AxisRange zoom = xRange(5000, 6000), all = xRange(-1e6, 1e6);
  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"other values, longer lines",
       [&] {
         writeTrace(path, Kind::Ascii, n, 0.5f, 0, {}, [](std::int32_t k) { return k + 0.125; });
       }},
      {"same length, lines moved, new time",
       [&] {
         std::string bytes = fxtest::ReadBytes(path);
         const std::size_t a = bytes.find("\r\n10\r\n"), b = bytes.find("\r\n20000\r\n");
         ASSERT_TRUE(a != std::string::npos && b != std::string::npos);
         bytes.replace(b, 9, "\r\n200000\r\n");
         bytes.replace(a, 6, "\r\n1\r\n");
         struct stat st {};
         ASSERT_EQ(::stat(path.c_str(), &st), 0);
         fxtest::WriteBytes(path, bytes);
         timespec times[2] = {st.st_atim, st.st_mtim};
         times[1].tv_sec += 10;
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       }},
      // The change time moved as a change of permissions moves it; the contents tell.
      {"same length, its time put back, its permissions changed",
       [&] {
         std::string bytes = fxtest::ReadBytes(path);
         const std::size_t at = bytes.find("\r\n5001\r\n");
         ASSERT_NE(at, std::string::npos);
         bytes[at + 2] = '6';
         ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, bytes));
         ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
       }},
  };
  int i = 0;
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    writeTrace(path, Kind::Ascii, n, 0.5f, 0);
    DataSet slot = loadSlot(path);
    c.apply();
    const std::string fresh = dir.file("fresh" + std::to_string(i++) + ".fxa");
    std::filesystem::copy_file(path, fresh);
    DataSet expected = loadSlot(fresh);
    ASSERT_TRUE(data::ReloadHugeTraceRange(expected, false, zoom, all, "s", 0, 0, false));
    {
      const DataSet held = slot;
      fxtest::MsgBoxAnswerer boxes;
      EXPECT_FALSE(data::ReloadHugeTraceRange(slot, false, zoom, all, "s", 0, 0, false));
      EXPECT_EQ(boxes.texts(),
                std::vector<std::string>{"The file " + path + " changed since it was loaded."});
      EXPECT_EQ(slot.PointCount, held.PointCount);
      EXPECT_EQ(slot.Y, held.Y);
      EXPECT_EQ(slot.Header.Decimation, held.Header.Decimation);
    }
    slot.Header.Source = data::FileIdentity{};
    ASSERT_TRUE(data::ReloadHugeTraceRange(slot, false, zoom, all, "s", 0, 0, false));
    EXPECT_EQ(slot.PointCount, expected.PointCount);
    EXPECT_EQ(slot.Header.Decimation, expected.Header.Decimation);
    EXPECT_EQ(slot.X, expected.X);
    EXPECT_EQ(slot.Y, expected.Y);
  }
}

std::string shapeName(const ::testing::TestParamInfo<Shape>& info) {
  switch (info.param) {
    case Shape::Constant:
      return "Constant";
    case Shape::PerPoint:
      return "PerPoint";
    default:
      return "UpAndDown";
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, HugeAgreement,
                         ::testing::Values(Shape::Constant, Shape::PerPoint, Shape::UpAndDown),
                         shapeName);

// A change of the file's permissions or a second name leaves its points as loaded: the zoom
// reads them.
TEST_F(HugeFile, AZoomAfterAChangeOfAttributesAloneReads) {
  const std::string path = dir.file("t.fxa");
  const std::string second = dir.file("second.fxa");
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "second name" : "permissions");
    writeTrace(path, Kind::Ascii, 30000, 0.5f, 0);
    DataSet slot = loadSlot(path);
    if (link) {
      ASSERT_EQ(::link(path.c_str(), second.c_str()), 0);
    } else {
      ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    }
    fxtest::MsgBoxAnswerer boxes;
    EXPECT_TRUE(data::ReloadHugeTraceRange(slot, false, xRange(5000, 6000), xRange(-1e6, 1e6), "s",
                                           0, 0, false));
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(slot.Header.Decimation, 2);  // 2000 points in the range
    EXPECT_EQ(slot.Y[1], 10001);
    ::unlink(second.c_str());
  }
}

// A huge binary trace of each layout, one beyond what the identity would read again for its
// digest alone included: a change of its permissions leaves its zooms reading, a rewrite of the
// same length with the time put back is refused.
TEST_F(HugeFile, ABinaryTraceLoadedDecimatedTellsAChangeOfPermissionsFromARewrite) {
  struct Case {
    const char* name;
    std::int32_t n;
    float step;
  };
  const Case cases[] = {
      {"constant step", 100000, 0.0001f},
      {"constant step, read point by point", 17000000, 0.0001f},
      {"X per point", 9000000, 0},
  };
  const std::string path = dir.file("t.fxw");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written whole, not point by point: Y of point k is k, X per point is 0.0001 (k - 1).
    const bool perPoint = c.step == 0;
    std::string bytes = data::BinaryHeaderBytes(DataSetHeader{}, MarkerList{}, c.n, c.step, 0);
    const std::size_t head = bytes.size();
    bytes.resize(static_cast<std::size_t>(data::fxw::FileLength(c.n, !perPoint)));
    for (std::int32_t k = 1; k <= c.n; ++k) {
      const float y = static_cast<float>(k);
      if (perPoint) {
        const float x = static_cast<float>(0.0001 * (k - 1));
        std::memcpy(&bytes[head + 8 * (k - 1)], &x, 4);
        std::memcpy(&bytes[head + 8 * (k - 1) + 4], &y, 4);
      } else {
        std::memcpy(&bytes[head + 4 * (k - 1)], &y, 4);
      }
    }
    for (const bool rewrite : {false, true}) {
      SCOPED_TRACE(rewrite ? "rewritten" : "permissions");
      fxtest::WriteBytes(path, bytes);
      DataSet slot = loadSlot(path);
      ASSERT_GT(slot.Header.Decimation, 1);
      if (rewrite) {
        // Another value at the range's first point, the file's length and times as they were.
        std::string other = bytes;
        const float y = -1;
        std::memcpy(&other[head + (perPoint ? 8 * 20000 + 4 : 4 * 20000)], &y, 4);
        ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, other));
      } else {
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
      }
      fxtest::MsgBoxAnswerer boxes;
      EXPECT_EQ(data::ReloadHugeTraceRange(slot, false, xRange(2, 2.1), xRange(-1e6, 1e6), "s", 0,
                                           0, false),
                !rewrite);
      if (rewrite) {
        EXPECT_EQ(boxes.texts(),
                  std::vector<std::string>{"The file " + path + " changed since it was loaded."});
      } else {
        EXPECT_TRUE(boxes.texts().empty());
        EXPECT_EQ(slot.Y[1], 20001);
      }
    }
  }
}

// Another program changes only the file's permissions once: the zoom after it may read the whole
// file to tell that from a rewrite, but the zooms after that read the range they show, not the
// whole file again each time.
TEST_F(HugeFile, ZoomsAfterAChangeOfPermissionsDoNotEachReadTheWholeFile) {
  const std::string path = dir.file("t.fxa");
  writeTrace(path, Kind::Ascii, 1000000, 0.5f, 0);
  const std::int64_t length = static_cast<std::int64_t>(std::filesystem::file_size(path));
  DataSet slot = loadSlot(path);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  struct stat changed {};
  ASSERT_EQ(::stat(path.c_str(), &changed), 0);
  fxtest::MsgBoxAnswerer boxes;
  ASSERT_TRUE(data::ReloadHugeTraceRange(slot, false, xRange(5000, 6000), xRange(-1e6, 1e6), "s",
                                         0, 0, false));
  for (int zoom = 0; zoom < 3; ++zoom) {
    SCOPED_TRACE(zoom);
    // Within the whole second of the change a rewrite with its times put back cannot be told
    // from the times, so a zoom then rightly reads the whole file again.
    const bool inTheChangesSecond = std::time(nullptr) <= changed.st_ctim.tv_sec;
    const std::int64_t before = fxtest::BytesReadSoFar();
    ASSERT_GE(before, 0);
    ASSERT_TRUE(data::ReloadHugeTraceRange(slot, false, xRange(5000 + zoom, 6000 + zoom),
                                           xRange(-1e6, 1e6), "s", 0, 0, false));
    if (!inTheChangesSecond) {
      EXPECT_LT(fxtest::BytesReadSoFar() - before, length / 4);
    }
  }
  EXPECT_TRUE(boxes.texts().empty());
}

// A change of the file's status alone (its permissions): the first zoom after it reads the whole
// file once, for its digest and the positions of its lines together, on a thread of its own while
// the program's events run, and holds what a zoom of the file as loaded holds; the zoom after it
// reads its range alone. With Y alone and with X on every line.
TEST_F(HugeFile, AZoomAfterAChangeOfStatusReadsTheFileOnceWhileEventsRun) {
  fxtest::ScopedCoreApp app;
  const std::string path = dir.file("t.fxa");
  for (const bool perPoint : {false, true}) {
    SCOPED_TRACE(perPoint ? "X on every line" : "Y alone");
    writeTrace(path, Kind::Ascii, 1000000, perPoint ? 0 : 0.5f, 0,
               [](std::int32_t k) { return 0.5 * (k - 1) + 1e-7 * k * k; });
    const std::int64_t length = static_cast<std::int64_t>(std::filesystem::file_size(path));
    const AxisRange zoom = xRange(200000, 230000), again = xRange(300000, 330000);
    DataSet plain = loadSlot(path);
    ASSERT_TRUE(data::ReloadHugeTraceRange(plain, false, zoom, xRange(-1e9, 1e9), "s", 0, 0, false));
    DataSet slot = loadSlot(path);
    // The scan of every X that follows the load ends first: it reads the file too.
    ASSERT_TRUE(ScanOfTheLoadEnded(path, slot));
    ASSERT_EQ(::chmod(path.c_str(), perPoint ? 0644 : 0600), 0);
    std::mutex m;
    std::condition_variable ranCv;
    bool ran = false;
    QTimer::singleShot(0, [&] {
      std::lock_guard lock(m);
      ran = true;
      ranCv.notify_all();
    });
    std::thread::id readOn;
    data::testing::SetWholeReadHook([&] {
      readOn = std::this_thread::get_id();
      // The read waits for the event that the program's thread runs meanwhile.
      std::unique_lock lock(m);
      ranCv.wait_for(lock, std::chrono::seconds(20), [&] { return ran; });
    });
    fxtest::MsgBoxAnswerer boxes;
    const std::int64_t before = fxtest::BytesReadSoFar();
    ASSERT_TRUE(data::ReloadHugeTraceRange(slot, false, zoom, xRange(-1e9, 1e9), "s", 0, 0, false));
    // The file once, and the zoomed range again.
    EXPECT_LT(fxtest::BytesReadSoFar() - before, length + length / 5);
    EXPECT_TRUE(ran);
    EXPECT_NE(readOn, std::this_thread::get_id());
    EXPECT_EQ(slot.PointCount, plain.PointCount);
    EXPECT_EQ(slot.Header.Decimation, plain.Header.Decimation);
    const auto n = static_cast<std::ptrdiff_t>(plain.PointCount) + 1;
    EXPECT_TRUE(std::equal(plain.X.begin(), plain.X.begin() + n, slot.X.begin()));
    EXPECT_TRUE(std::equal(plain.Y.begin(), plain.Y.begin() + n, slot.Y.begin()));
    const std::int64_t afterFirst = fxtest::BytesReadSoFar();
    ASSERT_TRUE(data::ReloadHugeTraceRange(slot, false, again, zoom, "s", 0, 0, false));
    EXPECT_LT(fxtest::BytesReadSoFar() - afterFirst, length / 5);
    EXPECT_TRUE(boxes.texts().empty());
    data::testing::SetWholeReadHook({});
  }
}

// The status of the file changed (its permissions), and as the first zoom after it begins its
// read of the whole file, the file is written over with its times put back, replaced by another
// of its name, cut short, or left as it was. A file changed in any way is said to be changed and
// its points held stay as they were; the file as it was zooms as a file never touched does.
TEST_F(HugeFile, AFileChangedAsItsWholeReadBeginsIsToldChanged) {
  fxtest::ScopedCoreApp app;
  const std::string path = dir.file("t.fxa");
  const std::string other = dir.file("other.fxa");
  const auto bytesOf = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const struct {
    const char* what;
    std::function<void(std::string bytes)> change;
    bool changed;
  } cases[] = {
      {"left as it was", [](std::string) {}, false},
      {"written over, its times put back",
       [&](std::string bytes) {
         bytes[bytes.rfind("54321")] = '6';
         ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, bytes));
       },
       true},
      {"replaced by another of its name",
       [&](std::string bytes) {
         bytes[bytes.rfind("54321")] = '6';
         fxtest::WriteBytes(other, bytes);
         ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
       },
       true},
      {"cut short",
       [&](std::string bytes) { ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes.size() / 2)), 0); },
       true},
  };
  for (const bool perPoint : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (perPoint ? ", X on every line" : ", Y alone"));
      writeTrace(path, Kind::Ascii, 100000, perPoint ? 0 : 0.5f, 0,
                 [](std::int32_t k) { return 0.5 * (k - 1) + 1e-7 * k; });
      const std::string bytes = bytesOf(path);
      const AxisRange zoom = xRange(20000, 23000);
      DataSet plain = loadSlot(path);
      ASSERT_TRUE(data::ReloadHugeTraceRange(plain, false, zoom, xRange(-1e9, 1e9), "s", 0, 0, false));
      DataSet slot = loadSlot(path);
      const DataSet loaded = slot;
      ASSERT_TRUE(ScanOfTheLoadEnded(path, slot));
      ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
      bool read = false;
      data::testing::SetWholeReadHook([&] {
        read = true;
        c.change(bytes);
      });
      fxtest::MsgBoxAnswerer boxes;
      const bool zoomed =
          data::ReloadHugeTraceRange(slot, false, zoom, xRange(-1e9, 1e9), "s", 0, 0, false);
      data::testing::SetWholeReadHook({});
      EXPECT_TRUE(read);
      if (c.changed) {
        EXPECT_FALSE(zoomed);
        EXPECT_TRUE(boxes.sawText(data::ChangedSinceLoadedText(path)));
        EXPECT_EQ(slot.PointCount, loaded.PointCount);
        EXPECT_EQ(slot.X, loaded.X);
        EXPECT_EQ(slot.Y, loaded.Y);
      } else {
        EXPECT_TRUE(zoomed);
        EXPECT_TRUE(boxes.texts().empty());
        ASSERT_EQ(slot.PointCount, plain.PointCount);
        const auto n = static_cast<std::ptrdiff_t>(plain.PointCount) + 1;
        EXPECT_TRUE(std::equal(plain.X.begin(), plain.X.begin() + n, slot.X.begin()));
        EXPECT_TRUE(std::equal(plain.Y.begin(), plain.Y.begin() + n, slot.Y.begin()));
      }
    }
  }
}

// The forms of a huge trace's file: binary with a constant step or an X per point, ASCII with Y
// alone or X on every line, and the three columns of a multi-column file with a step or an X per
// row.
enum class Form { BinaryStep, BinaryXY, TextStep, TextXY, ColumnsStep, ColumnsXY };

struct FormCase {
  const char* name;
  Form form;
};

// 50000 points of the form in `path`, X uneven where each point has its own.
void writeForm(Form form, const std::string& path) {
  constexpr std::int32_t n = 50000;
  const auto xOf = [](std::int32_t k) { return 0.5 * (k - 1) + 1e-7 * k * k; };
  if (form == Form::ColumnsStep || form == Form::ColumnsXY) {
    const bool step = form == Form::ColumnsStep;
    std::string text =
        "\"FLUX-ORA MULTI-Y ASCII "
        "FILE\"\r\n\"_UNITX\"\t\"s\"\r\n\"_NBY\"\t3\r\n\"_UNITY1\"\t\"a\"\r\n"
        "\"_UNITY2\"\t\"b\"\r\n\"_UNITY3\"\t\"c\"\r\n";
    text += step ? "\"_DELTAX\"\t0.5\r\n\"_FIRSTX\"\t1\r\n" : "\"_DELTAX\"\t0\r\n";
    text += "\"_DATA\"\r\n";
    char row[96];
    for (std::int32_t k = 1; k <= n; ++k) {
      const int length = step ? std::snprintf(row, sizeof row, "%d\t%d\t%d\r\n", 100000 + k,
                                              200000 + k, 300000 + k)
                              : std::snprintf(row, sizeof row, "%.9g\t%d\t%d\t%d\r\n", xOf(k),
                                              100000 + k, 200000 + k, 300000 + k);
      text.append(row, static_cast<std::size_t>(length));
    }
    fxtest::WriteBytes(path, text);
    return;
  }
  const Kind kind = form == Form::BinaryStep || form == Form::BinaryXY ? Kind::Binary : Kind::Ascii;
  const bool step = form == Form::BinaryStep || form == Form::TextStep;
  writeTrace(path, kind, n, step ? 0.5f : 0, 0, step ? std::function<double(std::int32_t)>{} : xOf);
}

// The window's set a load of the form's file gives (a multi-column file: its three columns in
// slots 1 to 3).
data::PlotSet loadForm(Form form, const std::string& path) {
  data::PlotSet set;
  set.XUnit = "s";
  data::MarkerList markers;
  if (form == Form::ColumnsStep || form == Form::ColumnsXY) {
    EXPECT_EQ(data::ReadMultiYFile(path, set, markers), 3);
  } else {
    set.Slot[1] = loadSlot(path);
    set.SlotOrder[1] = set.PlotCount = set.ActiveSlot = 1;
  }
  return set;
}

// The commands that read a huge trace's file again, as the window's range changes: a zoom to a
// tenth of the trace from its middle, All X after it, and a lower X limit typed at the trace's
// middle (the upper one at its end).
struct Command {
  const char* name;
  double previousFrom, previousTo, from, to;  // shares of the trace's X range
};
const Command kCommands[] = {{"a tenth", 0, 1, 0.45, 0.55},
                             {"All X", 0.45, 0.55, 0, 1},
                             {"X min typed", 0.45, 0.55, 0.5, 1}};

AxisRange shareOf(const DataSetHeader& h, double from, double to) {
  const double span = static_cast<double>(h.LastX) - h.FirstX;
  return xRange(h.FirstX + from * span, h.FirstX + to * span);
}

// The file's permissions changed by another program (its change time moves, its contents stay),
// after the load and after the scan of every X that follows it.
void changeStatus(const std::string& path, const data::PlotSet& set) {
  ASSERT_TRUE(ScanOfTheLoadEnded(path, set.Slot[1]));
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
}

// A test's name for a form and a command.
std::string formCommandName(const ::testing::TestParamInfo<std::tuple<FormCase, Command>>& info) {
  std::string name =
      std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// The form's file, written for a command.
class HugeFormCommand : public HugeFile,
                        public ::testing::WithParamInterface<std::tuple<FormCase, Command>> {
 protected:
  void SetUp() override {
    const Form form = std::get<0>(GetParam()).form;
    path = dir.file(form == Form::BinaryStep || form == Form::BinaryXY ? "t.fxw" : "t.fxa");
    writeForm(form, path);
    length = static_cast<std::int64_t>(std::filesystem::file_size(path));
  }
  fxtest::ScopedCoreApp app;
  std::string path;
  std::int64_t length = 0;
};

// Every form of a huge trace's file and every command that reads it, first after another program
// changed the file's status: the file is read at most once (its digest, the positions of its lines
// and the command's points from one read of it, or the command's read alone), none of it on the
// window's thread, whose events run meanwhile; the command shows what it shows on the file as
// loaded. Then the same command again reads the range alone, beside the window's events too.
TEST_P(HugeFormCommand, ReadsTheFileOnceBesideTheWindowsEvents) {
  const auto& [form, command] = GetParam();
  // The command on the file as loaded, never changed since.
  data::PlotSet expected = loadForm(form.form, path);
  const DataSetHeader& h = expected.Slot[1].Header;
  ASSERT_NE(h.Decimation, 0);
  const AxisRange previous = shareOf(h, command.previousFrom, command.previousTo);
  const AxisRange range = shareOf(h, command.from, command.to);
  data::RereadHugeSlots(expected, false, false, false, range, previous, {});

  data::PlotSet set = loadForm(form.form, path);
  changeStatus(path, set);
  fxtest::MsgBoxAnswerer boxes;
  for (const bool again : {false, true}) {
    SCOPED_TRACE(again ? "again" : "first after the change of status");
    const std::int64_t read = fxtest::BytesReadSoFar();
    const std::int64_t onThisThread = fxtest::BytesReadOnThisThread();
    data::RereadHugeSlots(set, false, false, false, range, previous, {});
    // The file once at most (a twentieth for the key lines and the few lines that find the range
    // of a file with X on every line); again, its range alone.
    const double share = again ? command.to - command.from : 1;
    EXPECT_LE(fxtest::BytesReadSoFar() - read,
              static_cast<std::int64_t>(share * static_cast<double>(length)) + length / 20);
    // The window's thread reads nothing of it (what its event loop reads to wake aside).
    EXPECT_LT(fxtest::BytesReadOnThisThread() - onThisThread, 4096);
    EXPECT_TRUE(boxes.texts().empty());
    ASSERT_EQ(set.PlotCount, expected.PlotCount);
    for (int k = 1; k <= set.PlotCount; ++k) {
      const DataSet& got = set.Slot[static_cast<std::size_t>(k)];
      const DataSet& want = expected.Slot[static_cast<std::size_t>(k)];
      SCOPED_TRACE("slot " + std::to_string(k));
      ASSERT_EQ(got.PointCount, want.PointCount);
      EXPECT_EQ(got.Header.Decimation, want.Header.Decimation);
      const auto count = static_cast<std::ptrdiff_t>(want.PointCount) + 1;
      EXPECT_TRUE(std::equal(want.X.begin() + 1, want.X.begin() + count, got.X.begin() + 1));
      EXPECT_TRUE(std::equal(want.Y.begin() + 1, want.Y.begin() + count, got.Y.begin() + 1));
    }
    // Back to the range before, as the next command finds the window.
    data::RereadHugeSlots(set, false, false, false, previous, range, {});
    data::RereadHugeSlots(expected, false, false, false, previous, range, {});
    data::RereadHugeSlots(expected, false, false, false, range, previous, {});
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryForm, HugeFormCommand,
    ::testing::Combine(::testing::Values(FormCase{"BinaryStep", Form::BinaryStep},
                                         FormCase{"BinaryXY", Form::BinaryXY},
                                         FormCase{"TextStep", Form::TextStep},
                                         FormCase{"TextXY", Form::TextXY},
                                         FormCase{"ColumnsStep", Form::ColumnsStep},
                                         FormCase{"ColumnsXY", Form::ColumnsXY}),
                       ::testing::ValuesIn(kCommands)),
    formCommandName);

// Two windows on one text file: the trace loaded in both, or the columns of a multi-column file
// split between them (the third column in the second window). After another program changed the
// file's status, the first window's command reads the file whole; the second window's first
// command then reads it at most once too (its digest told by that read, the lines it wants read
// as they are), and shows what it shows on the file as loaded.
class HugeFormTwoWindows : public HugeFormCommand {};

TEST_P(HugeFormTwoWindows, TheSecondWindowsFirstCommandReadsTheFileOnce) {
  const auto& [form, command] = GetParam();
  const bool columns = form.form == Form::ColumnsStep || form.form == Form::ColumnsXY;
  data::PlotSet expected = loadForm(form.form, path);
  const DataSetHeader& h = expected.Slot[1].Header;
  const AxisRange whole = shareOf(h, 0, 1);
  const AxisRange previous = shareOf(h, command.previousFrom, command.previousTo);
  const AxisRange range = shareOf(h, command.from, command.to);
  const auto zoom = [&](data::PlotSet& set, const AxisRange& to, const AxisRange& from) {
    data::RereadHugeSlots(set, false, false, false, to, from, {});
  };
  zoom(expected, previous, whole);
  zoom(expected, range, previous);

  data::PlotSet first = loadForm(form.form, path);
  data::PlotSet second = columns ? data::PlotSet{} : loadForm(form.form, path);
  if (columns) {
    second.XUnit = "s";
    second.Slot[1] = first.Slot[3];
    second.SlotOrder[1] = second.PlotCount = second.ActiveSlot = 1;
    first.Slot[3] = DataSet{};
    first.SlotOrder[3] = 0;
    first.PlotCount = 2;
  }
  zoom(first, previous, whole);
  zoom(second, previous, whole);
  changeStatus(path, first);
  fxtest::MsgBoxAnswerer boxes;
  zoom(first, range, previous);
  const std::int64_t read = fxtest::BytesReadSoFar();
  zoom(second, range, previous);
  EXPECT_LE(fxtest::BytesReadSoFar() - read, length + length / 20);
  EXPECT_TRUE(boxes.texts().empty());
  const DataSet& got = second.Slot[1];
  const DataSet& want = expected.Slot[columns ? 3 : 1];
  ASSERT_EQ(got.PointCount, want.PointCount);
  EXPECT_EQ(got.Header.Decimation, want.Header.Decimation);
  const auto count = static_cast<std::ptrdiff_t>(want.PointCount) + 1;
  EXPECT_TRUE(std::equal(want.X.begin() + 1, want.X.begin() + count, got.X.begin() + 1));
  EXPECT_TRUE(std::equal(want.Y.begin() + 1, want.Y.begin() + count, got.Y.begin() + 1));
}

INSTANTIATE_TEST_SUITE_P(
    TextForms, HugeFormTwoWindows,
    ::testing::Combine(::testing::Values(FormCase{"TextStep", Form::TextStep},
                                         FormCase{"TextXY", Form::TextXY},
                                         FormCase{"ColumnsStep", Form::ColumnsStep},
                                         FormCase{"ColumnsXY", Form::ColumnsXY}),
                       ::testing::ValuesIn(kCommands)),
    formCommandName);

// The second window's file was written over since it loaded it (same length, its modification
// time put back), and the first window loaded the file as it is now: the first window's read of
// the whole file, after a change of status, does not vouch for the second's trace, whose command
// says the file changed and keeps its points.
TEST_F(HugeFile, AnotherWindowsReadOfTheFileAsWrittenOverConfirmsNothing) {
  fxtest::ScopedCoreApp app;
  const std::string path = dir.file("t.fxa");
  writeForm(Form::TextXY, path);
  data::PlotSet second = loadForm(Form::TextXY, path);
  const DataSetHeader& h = second.Slot[1].Header;
  const AxisRange whole = shareOf(h, 0, 1), tenth = shareOf(h, 0.45, 0.55);
  std::string bytes = fxtest::ReadBytes(path);
  const std::size_t at = bytes.find("\t25001\r\n");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 1] = '3';
  ASSERT_TRUE(fxtest::WriteOverKeepingTimes(path, bytes));
  data::PlotSet first = loadForm(Form::TextXY, path);
  changeStatus(path, first);
  fxtest::MsgBoxAnswerer boxes;
  data::RereadHugeSlots(first, false, false, false, tenth, whole, {});
  EXPECT_TRUE(boxes.texts().empty());
  const DataSet held = second.Slot[1];
  data::RereadHugeSlots(second, false, false, false, tenth, whole, {});
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"The file " + path + " changed since it was loaded."});
  EXPECT_EQ(second.Slot[1].PointCount, held.PointCount);
  EXPECT_EQ(second.Slot[1].Y, held.Y);
}

// A save of the trace of `set` into the target named, made into "before", then into "after"
// first after another program changed the status of its file at `path`: that save reads the file
// once at most, none of it on the window's thread, and writes what the first wrote.
void savesAsBeforeReadingTheFileOnce(
    fxtest::TempDir& dir, const std::string& path, const data::PlotSet& set,
    const std::function<data::TraceWriteResult(const std::string& target)>& save) {
  const auto length = static_cast<std::int64_t>(std::filesystem::file_size(path));
  ASSERT_TRUE(save(dir.file("before")).ok());
  changeStatus(path, set);
  const std::int64_t read = fxtest::BytesReadSoFar();
  const std::int64_t onThisThread = fxtest::BytesReadOnThisThread();
  const data::TraceWriteResult r = save(dir.file("after"));
  EXPECT_LE(fxtest::BytesReadSoFar() - read, length + length / 20);
  EXPECT_LT(fxtest::BytesReadOnThisThread() - onThisThread, 4096);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(fxtest::ReadBytes(dir.file("after")), fxtest::ReadBytes(dir.file("before")));
}

// A save of a huge trace copies points from its file: the whole file as it is, or the points of
// an area into the other form. First after another program changed the file's status, the copy's
// own read of the whole file says whether it is still the one loaded: the file is read once, none
// of it on the window's thread, and the copy holds what a copy made before the change holds.
TEST_F(HugeFile, ACopyAfterAChangeOfStatusReadsTheFileOnceBesideTheWindowsEvents) {
  fxtest::ScopedCoreApp app;
  for (const Form form : {Form::BinaryStep, Form::BinaryXY, Form::TextStep, Form::TextXY}) {
    for (const bool whole : {true, false}) {
      const bool binary = form == Form::BinaryStep || form == Form::BinaryXY;
      SCOPED_TRACE(std::to_string(static_cast<int>(form)) + (whole ? ", whole" : ", an area"));
      const std::string path = dir.file(binary ? "t.fxw" : "t.fxa");
      writeForm(form, path);
      const data::PlotSet set = loadForm(form, path);
      const DataSetHeader& h = set.Slot[1].Header;
      // The whole file in its own form, or points 20001 to 30000 in the other.
      const std::int16_t kind = whole == binary ? data::kBinaryTraceFile : data::kAsciiTraceFile;
      const std::int32_t first = whole ? 1 : 20001, last = whole ? h.PointCount : 30000;
      const double firstX = 0.5 * (first - 1);
      const auto copy = [&](const std::string& target) {
        return data::CopyHugeTrace(path, target, kind, first, last, firstX, h, MarkerList{}, false);
      };
      savesAsBeforeReadingTheFileOnce(dir, path, set, copy);
      ::unlink(dir.file("before").c_str());
      ::unlink(dir.file("after").c_str());
      ::unlink(path.c_str());
    }
  }
}

// An area save of a huge trace whose points lie a step apart, first after another program
// changed the file's status: the search of the area computes its points' X (the file says
// nothing more of them), and the copy's read is the only read of the file, none of it on the
// window's thread; the save holds what one made before the change holds.
TEST_F(HugeFile, AnAreaSaveWithAStepAfterAChangeOfStatusReadsTheFileOnce) {
  fxtest::ScopedCoreApp app;
  for (const Form form : {Form::BinaryStep, Form::TextStep}) {
    const bool binary = form == Form::BinaryStep;
    SCOPED_TRACE(binary ? "binary" : "text");
    const std::string path = dir.file(binary ? "t.fxw" : "t.fxa");
    writeForm(form, path);
    const data::PlotSet set = loadForm(form, path);
    const DataSet& slot = set.Slot[1];
    const AxisRange area = shareOf(slot.Header, 0.45, 0.55);
    const auto save = [&](const std::string& target) {
      DataSetHeader h = slot.Header;
      const data::ZoomSaveRange r =
          data::FindZoomSaveRange(slot.X, slot.Y, slot.PointCount, path, h, area);
      EXPECT_EQ(r.Last - r.First + 1, h.PointCount / 10);
      return data::CopyHugeTrace(path, target, slot.Header.FileKind, r.First, r.Last, r.FirstX, h,
                                 MarkerList{}, false);
    };
    savesAsBeforeReadingTheFileOnce(dir, path, set, save);
  }
}

TEST_F(HugeFile, FindXIndexInFileBrackets) {
  const std::string path = dir.file("xy.fxw");
  writeTrace(path, Kind::Binary, 9, 0, 0, [](std::int32_t k) { return 10.0 * k; });
  data::BinaryTraceFile f;
  ASSERT_EQ(f.open(path), data::TraceFileError::None);
  struct Case {
    double x;
    std::int32_t lower, upper;
  };
  for (const Case& c : {Case{30, 3, 3}, Case{35, 3, 4}, Case{5, 1, 2}, Case{95, 8, 9},
                        Case{90, 8, 9}, Case{1000, 8, 9}}) {
    std::int32_t lo = 0, hi = 0;
    ASSERT_TRUE(data::FindXIndexInFile(f, lo, hi, c.x, 9));
    EXPECT_EQ(lo, c.lower) << c.x;
    EXPECT_EQ(hi, c.upper) << c.x;
  }
  std::int32_t lo = 0, hi = 0;
  EXPECT_FALSE(data::FindXIndexInFile(f, lo, hi, 1, 0));
}

TEST_F(HugeFile, RereadHugeSlotsRedrawsEachHugeSlotInLegendOrder) {
  const std::string bin = dir.file("h.fxw"), text = dir.file("h.fxa");
  writeTrace(bin, Kind::Binary, 100000, 0.0001f, 0);
  writeTrace(text, Kind::Ascii, 100000, 0.0001f, 0);
  data::PlotSet set;
  set.XUnit = "s";
  set.Slot[3] = loadSlot(bin);
  set.Slot[5] = loadSlot(text);
  set.Slot[1].FileName = "small";
  set.Slot[1].PointCount = 2;
  set.Slot[1].X = {0, 0, 1};
  set.Slot[1].Y = {0, 5, 6};
  set.SlotOrder[1] = 3;
  set.SlotOrder[2] = 1;
  set.SlotOrder[3] = 5;
  set.PlotCount = 3;
  set.ActiveSlot = 5;
  std::map<int, std::int32_t> drawn;
  data::RereadHugeSlots(set, false, false, true, xRange(2, 3), xRange(0, 10),
                        [&](int position, const DataSet& s) { drawn[position] = s.PointCount; });
  EXPECT_EQ(drawn, (std::map<int, std::int32_t>{{1, 1002}, {3, 1000}}));
  EXPECT_EQ(set.Slot[3].Header.Decimation, 10);
  // The active slot was asked for whole: every 100th point of the file.
  EXPECT_EQ(set.Slot[5].Header.Decimation, 100);
  EXPECT_EQ(set.Slot[1].Y, (std::vector<double>{0, 5, 6}));
}

TEST_F(HugeFile, ReadTracePointFromFileOrArrays) {
  const std::string bin = dir.file("p.fxw"), text = dir.file("p.fxa");
  writeTrace(bin, Kind::Binary, 20000, 0.5f, 1);
  writeTrace(text, Kind::Ascii, 20000, 0.5f, 1);
  DataSet slot = loadSlot(bin);
  data::TracePointReader reader;
  ASSERT_TRUE(reader.openBinary(bin));
  double x = 0, y = 0;
  ASSERT_TRUE(data::ReadTracePoint(12345, x, y, slot.X, slot.Y, slot.Header, reader));
  EXPECT_EQ(x, 1 + 0.5 * 12344);
  EXPECT_EQ(y, 12345);

  DataSet asciiSlot = loadSlot(text);
  ASSERT_TRUE(reader.openAsciiAt(text, 19999));
  ASSERT_TRUE(
      data::ReadTracePoint(19999, x, y, asciiSlot.X, asciiSlot.Y, asciiSlot.Header, reader));
  EXPECT_EQ(y, 19999);
  ASSERT_TRUE(
      data::ReadTracePoint(20000, x, y, asciiSlot.X, asciiSlot.Y, asciiSlot.Header, reader));
  EXPECT_EQ(x, 1 + 0.5 * 19999);
  EXPECT_FALSE(
      data::ReadTracePoint(20001, x, y, asciiSlot.X, asciiSlot.Y, asciiSlot.Header, reader));

  DataSetHeader whole;
  const std::vector<double> X = {0, 7, 8}, Y = {0, 70, 80};
  ASSERT_TRUE(data::ReadTracePoint(2, x, y, X, Y, whole, reader));
  EXPECT_EQ(y, 80);
  EXPECT_FALSE(data::ReadTracePoint(3, x, y, X, Y, whole, reader));
  EXPECT_FALSE(data::ReadTracePoint(0, x, y, X, Y, whole, reader));
}

// --- Copies -------------------------------------------------------------------------------------

class HugeCopy : public HugeFile, public ::testing::WithParamInterface<Kind> {};

TEST_P(HugeCopy, WholeFileOfTheSameKindIsCopiedByteForByte) {
  const Kind kind = GetParam();
  const std::string source = dir.file("src"), target = dir.file("dst");
  writeTrace(source, kind, 30000, 0.25f, 3);
  const DataSet slot = loadSlot(source);
  fxtest::WriteBytes(target, "old");
  const data::TraceWriteResult r =
      kind == Kind::Binary
          ? data::CopyHugeBinaryToBinary(source, target, 1, 30000, 3, slot.Header, {})
          : data::CopyHugeAsciiToAscii(source, target, 1, 30000, 3, slot.Header, {}, false);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(fxtest::ReadBytes(target), fxtest::ReadBytes(source));
}

INSTANTIATE_TEST_SUITE_P(Kinds, HugeCopy, ::testing::Values(Kind::Binary, Kind::Ascii),
                         [](const auto& info) { return kindName(info.param); });

// A text trace whose last line has no end (or a carriage return alone), as another program may
// write it: the load counts that line, and Save As of the whole trace copies the file as it is,
// where a count that missed the line took the file for one changed since it was loaded.
TEST_F(HugeFile, AnAsciiTraceWhoseLastLineHasNoEndIsSavedWhole) {
  constexpr std::int32_t n = 30000;
  const struct {
    const char* what;
    std::size_t cut;  // bytes taken off the end of the written file
  } ends[] = {{"no line end", 2}, {"a carriage return alone", 1}};
  for (const auto& e : ends) {
    SCOPED_TRACE(e.what);
    const std::string source = dir.file("src.fxa"), target = dir.file("dst.fxa");
    writeTrace(source, Kind::Ascii, n, 0.25f, 3);
    std::string bytes = fxtest::ReadBytes(source);
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    bytes.resize(bytes.size() - e.cut);
    fxtest::WriteBytes(source, bytes);
    const DataSet slot = loadSlot(source);
    ASSERT_EQ(slot.Header.PointCount, n);
    ASSERT_NE(slot.Header.Decimation, 0) << "held in its file";
    fxtest::WriteBytes(target, "old");
    const data::TraceWriteResult r =
        data::CopyHugeAsciiToAscii(source, target, 1, n, 3, slot.Header, {}, false);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(fxtest::ReadBytes(target), bytes);
    // Its last point, as a binary copy holds it.
    const std::string binary = dir.file("dst.fxw");
    ASSERT_TRUE(data::CopyHugeAsciiToBinary(source, binary, 1, n, 3, slot.Header, {}).ok());
    data::BinaryTraceFile f;
    ASSERT_EQ(f.open(binary), data::TraceFileError::None);
    ASSERT_EQ(f.pointCount(), n);
    float x = 0, y = 0;
    ASSERT_TRUE(f.readPoint(n, 3, x, y));
    EXPECT_EQ(y, n);
  }
}

TEST_F(HugeFile, AreaCopyHoldsTheAreaFromItsFirstX) {
  const std::string source = dir.file("src.fxw"), target = dir.file("area.fxw");
  writeTrace(source, Kind::Binary, 100000, 0.0001f, 0);
  const DataSet slot = loadSlot(source);
  const double firstX = 0.0001f * 20000.0;
  ASSERT_TRUE(
      data::CopyHugeBinaryToBinary(source, target, 20001, 30002, firstX, slot.Header, {}).ok());
  EXPECT_EQ(fxtest::ReadBytes(target).size(), 1039u + 4u * 10002u);
  data::TraceReadResult back = data::ReadTraceFile(target);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.trace.Header.PointCount, 10002);
  EXPECT_FLOAT_EQ(back.trace.Header.FirstX, static_cast<float>(firstX));
  EXPECT_EQ(back.trace.Y[1], 20001);
  EXPECT_EQ(back.trace.Y[2], 20001 + back.trace.Header.Decimation);
}

TEST_F(HugeFile, AsciiToBinaryKeepsTheStepAndTheLastLine) {
  const std::string source = dir.file("src.fxa"), target = dir.file("conv.fxw");
  writeTrace(source, Kind::Ascii, 9000, 0.5f, 2);
  const DataSet slot = loadSlot(source);
  ASSERT_TRUE(data::CopyHugeAsciiToBinary(source, target, 1, 9000, 2, slot.Header, {}).ok());
  data::BinaryTraceFile f;
  ASSERT_EQ(f.open(target), data::TraceFileError::None);
  EXPECT_EQ(f.step(), 0.5f);  // a Y-only file
  EXPECT_EQ(f.pointCount(), 9000);
  float x = 0, y = 0;
  ASSERT_TRUE(f.readPoint(9000, 2, x, y));
  EXPECT_EQ(y, 9000);
  EXPECT_EQ(x, 2 + 0.5f * 8999);
}

TEST_F(HugeFile, BinaryAreaToAsciiWithXOnEveryLine) {
  const std::string source = dir.file("src.fxw"), target = dir.file("area.fxa");
  writeTrace(source, Kind::Binary, 10000, 0.5f, 0);
  const DataSet slot = loadSlot(source);
  ASSERT_TRUE(
      data::CopyHugeBinaryToAscii(source, target, 101, 103, 50, slot.Header, {}, true).ok());
  const std::string text = fxtest::ReadBytes(target);
  EXPECT_NE(text.find("\"_DELTAX\"\t0\r\n\"_DATA\"\r\n50\t101\r\n50.5\t102\r\n51\t103\r\n"),
            std::string::npos)
      << text;
}

TEST_F(HugeFile, FailedCopiesAreReportedAndTouchNothing) {
  const std::string source = dir.file("src.fxw"), target = dir.file("dst.fxw");
  writeTrace(source, Kind::Binary, 10000, 1, 0);
  const DataSet slot = loadSlot(source);
  const std::string sourceBytes = fxtest::ReadBytes(source);
  DataSetHeader unknown = slot.Header;
  unknown.FileKind = data::kInNoFile;
  DataSetHeader ascii = slot.Header;
  ascii.FileKind = data::kAsciiTraceFile;  // a binary file taken for a text one

  struct Case {
    const char* name;
    std::function<data::TraceWriteResult()> copy;
  };
  const Case cases[] = {
      {"MissingSource",
       [&] {
         return data::CopyHugeBinaryToBinary(dir.file("none"), target, 1, 5, 0, slot.Header, {});
       }},
      {"UnknownKind",
       [&] { return data::CopyHugeTrace(source, target, 1, 1, 5, 0, unknown, {}, false); }},
      {"UnknownTargetKind",
       [&] { return data::CopyHugeTrace(source, target, 7, 1, 5, 0, slot.Header, {}, false); }},
      {"WrongSourceKind",
       [&] { return data::CopyHugeTrace(source, target, 1, 1, 5, 0, ascii, {}, false); }},
      {"OntoItself",
       [&] { return data::CopyHugeBinaryToBinary(source, source, 1, 5, 0, slot.Header, {}); }},
      {"BeyondTheFile",
       [&] {
         return data::CopyHugeBinaryToBinary(source, target, 9000, 10001, 0, slot.Header, {});
       }},
      {"EmptyRange",
       [&] {
         return data::CopyHugeBinaryToAscii(source, target, 5, 4, 0, slot.Header, {}, false);
       }},
      {"NoFolder", [&] {
         return data::CopyHugeBinaryToAscii(source, dir.file("no/dst.fxa"), 1, 5, 0, slot.Header,
                                            {}, false);
       }}};
  for (const Case& c : cases) {
    fxtest::WriteBytes(target, "old");
    EXPECT_FALSE(c.copy().ok()) << c.name;
    EXPECT_EQ(fxtest::ReadBytes(target), "old") << c.name;
    EXPECT_EQ(fxtest::ReadBytes(source), sourceBytes) << c.name;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2)
      << "a temporary file was left behind";
}

// A copy onto the file the trace is read from says why it is refused, under whichever name the
// file is reached.
TEST_F(HugeFile, ACopyOntoItsOwnFileSaysWhy) {
  const std::string source = dir.file("src.fxw");
  writeTrace(source, Kind::Binary, 10000, 1, 0);
  const DataSet slot = loadSlot(source);
  const std::string sourceBytes = fxtest::ReadBytes(source);
  std::filesystem::create_symlink("src.fxw", dir.file("link.fxw"));
  for (const std::string& target : {source, dir.file("link.fxw")}) {
    const data::TraceWriteResult r =
        data::CopyHugeBinaryToAscii(source, target, 1, 5, 0, slot.Header, {}, false);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.message, std::string(data::kSaveFailureText) + "\rFile: " + target +
                             "\rThe trace is read from this file while it is shown: save it "
                             "under another name.");
  }
  EXPECT_EQ(fxtest::ReadBytes(source), sourceBytes);
}

TEST_F(HugeFile, CanCreateFile) {
  EXPECT_FALSE(data::CanCreateFile(dir.file("missing/x.fxw")));
  EXPECT_FALSE(data::CanCreateFile(""));
  const std::string fresh = dir.file("new.fxw");
  EXPECT_TRUE(data::CanCreateFile(fresh));
  EXPECT_FALSE(std::filesystem::exists(fresh));
  fxtest::WriteBytes(fresh, "keep");
  EXPECT_TRUE(data::CanCreateFile(fresh));
  EXPECT_EQ(fxtest::ReadBytes(fresh), "keep");
}

}  // namespace
