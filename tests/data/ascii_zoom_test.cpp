// Zooms into huge ASCII traces start from the positions of lines that the load and earlier zooms
// noted, and skip lines whose X they know to lie below the range. Whatever they skip, a zoom
// must hold exactly what a plain reading of the file line by line gives: the reference below
// reads every line from the start and keeps nothing between zooms. Files with X up, down and up
// and down, Y only, lines in unusual forms, LF or CR LF, and a file changed after its load.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/status_message.h"
#include "core/vb_text.h"
#include "data/ascii_text.h"
#include "data/ascii_trace.h"
#include "data/data3d.h"
#include "data/data_line_index.h"
#include "data/file_paths.h"
#include "data/huge_trace.h"
#include "data/text_lines.h"
#include "data/trace_file.h"
#include "test_paths.h"

namespace {

using data::AxisRange;
using data::DataSetHeader;
using data::RereadResult;

// What a zoom gives: its result and, when read, the points and their spacing.
struct Zoomed {
  RereadResult result = RereadResult::NothingRead;
  std::int32_t count = 0;
  std::int32_t factor = 0;
  std::vector<double> X, Y;

  bool operator==(const Zoomed&) const = default;
};

std::string describe(const Zoomed& z) {
  std::string s = z.result == RereadResult::Read ? "read " : "not read ";
  s += std::to_string(z.count) + " points, factor " + std::to_string(z.factor);
  if (z.count > 0)
    s += ", first " + std::to_string(z.X[1]) + " / " + std::to_string(z.Y[1]) + ", last " +
         std::to_string(z.X[z.count]) + " / " + std::to_string(z.Y[z.count]);
  return s;
}

// The file's lines, without their ends.
std::vector<std::string> fileLines(const std::string& path) {
  std::vector<std::string> lines;
  data::TextLineReader in;
  EXPECT_TRUE(in.open(path));
  std::string_view line;
  while (in.next(line)) lines.emplace_back(line);
  return lines;
}

// The X of a data line, as its first field gives it (NaN when that holds no number).
double keyNumber(const std::string& line) {
  data::DataLineFields fields(line);
  std::string_view first;
  double x = std::nan("");
  if (fields.next(first)) data::ReadDataNumber(first, x);
  return x;
}

// The zoom as the plain reading gives it: the step from the first step line, the first and last
// line of the range from the step or from a scan of every X from data line 1, then the lines of
// the range taken every factor-th.
Zoomed referenceZoom(const std::vector<std::string>& lines, const AxisRange& range,
                     const DataSetHeader& h) {
  Zoomed z;
  double step = 0;
  std::size_t i = 1;
  for (; i < lines.size(); ++i) {
    std::string_view k, v;
    data::SplitKeyValue(lines[i], k, v);
    if (k == "_DELTAX" || k == "_DELTAT") {
      EXPECT_TRUE(data::ReadDataNumber(v, step));
    }
    if (lines[i] == "\"_DATA\"") break;
  }
  std::vector<std::string> dataLines;
  for (++i; i < lines.size() && !lines[i].empty(); ++i) dataLines.push_back(lines[i]);
  const std::int32_t n = h.PointCount;
  if (static_cast<float>(range.XMax) < h.FirstX || static_cast<float>(range.XMin) > h.LastX)
    return z;
  std::int64_t first = 1, last = n;
  if (step != 0) {
    auto index = [&](double x, double offset) {
      const double v =
          (x - static_cast<double>(h.FirstX)) / static_cast<double>(static_cast<float>(step)) +
          offset;
      return core::RoundHalfEven(v);
    };
    first = static_cast<std::int64_t>(std::clamp(index(range.XMin, 1), 1.0, double(n)));
    last = static_cast<std::int64_t>(std::clamp(index(range.XMax, 2), 1.0, double(n)));
  } else {
    std::size_t k = 0;
    double x = 0;
    bool found = false;
    while (!found && k < dataLines.size()) {
      x = keyNumber(dataLines[k++]);
      found = x > range.XMin;
    }
    first = std::max<std::int64_t>(static_cast<std::int64_t>(k) - 1, 1);
    if (found && x < range.XMax) {
      while (k < dataLines.size()) {
        x = keyNumber(dataLines[k++]);
        if (!(x < range.XMax)) break;
      }
    }
    last = std::min<std::int64_t>(static_cast<std::int64_t>(k), n);
  }
  const data::RangeTake take =
      data::PointsOfRange(static_cast<std::int32_t>(first), static_cast<std::int32_t>(last), n);
  if (take.count < 1) return z;
  z.X.assign(static_cast<std::size_t>(take.count) + 1, 0.0);
  z.Y = z.X;
  for (std::int32_t j = 1; j <= take.count; ++j) {
    const std::int64_t k = first + static_cast<std::int64_t>(take.factor) * (j - 1);
    if (k > static_cast<std::int64_t>(dataLines.size())) return Zoomed{};
    const std::string& line = dataLines[static_cast<std::size_t>(k - 1)];
    if (step != 0) {
      z.X[j] = static_cast<double>(h.FirstX) + step * static_cast<double>(k - 1);
      z.Y[j] = data::ReadKeyNumber(line);
    } else {
      EXPECT_TRUE(data::ReadDataPair(line, z.X[j], z.Y[j])) << line;
    }
  }
  z.result = RereadResult::Read;
  z.count = take.count;
  z.factor = take.factor;
  return z;
}

Zoomed zoom(const std::string& path, const AxisRange& range, const DataSetHeader& loaded) {
  Zoomed z;
  DataSetHeader h = loaded;
  std::vector<double> X, Y;
  z.result = data::RereadAsciiRange(path, X, Y, z.count, false, range, h);
  if (z.result != RereadResult::Read) {
    z.count = 0;
    return z;
  }
  z.factor = h.Decimation;
  X.resize(static_cast<std::size_t>(z.count) + 1);
  Y.resize(static_cast<std::size_t>(z.count) + 1);
  X[0] = Y[0] = 0;
  z.X = std::move(X);
  z.Y = std::move(Y);
  return z;
}

// The same zoom as the window makes it (a huge slot of the file, its whole X range shown before).
Zoomed windowZoom(const std::string& path, const AxisRange& range, const DataSetHeader& loaded) {
  data::DataSet slot;
  slot.FileName = path;
  slot.Header = loaded;
  slot.X.assign(2, 0.0);
  slot.Y.assign(2, 0.0);
  slot.PointCount = 1;
  Zoomed z;
  if (!data::ReloadHugeTraceRange(slot, false, range, AxisRange{-1e300, 1e300, 0, 1}, "s", 0, 0,
                                  false))
    return z;
  z.result = RereadResult::Read;
  z.count = slot.PointCount;
  z.factor = slot.Header.Decimation;
  z.X = slot.X;
  z.Y = slot.Y;
  z.X.resize(static_cast<std::size_t>(z.count) + 1);
  z.Y.resize(static_cast<std::size_t>(z.count) + 1);
  z.X[0] = z.Y[0] = 0;
  return z;
}

enum class Shape { Up, Down, UpAndDown, YOnly, OddForms };

constexpr std::int32_t kLines = 20000;

// X of line k of a shape, on 0 .. about 10000. Going down, the first and last lines stand
// outside the rest so that the trace's first and last X span the zooms.
double xOf(Shape shape, std::int32_t k) {
  const double x = 0.5 * (k - 1);
  switch (shape) {
    case Shape::Down:
      return k == 1 ? -1 : k == kLines ? 10001 : 10000 - x;
    case Shape::UpAndDown: {
      // Slow waves, and now and then a point far ahead of its neighbours.
      const std::uint32_t h = static_cast<std::uint32_t>(k) * 2654435761u;
      return x + 800 * std::sin(k / 700.0) + (h % 97 == 0 ? (h >> 20) % 4000 : 0);
    }
    default:
      return x;
  }
}

// Y of line k in such forms: quoted, decimal comma, a blank after or before it, a TAB and more
// after it, many digits, an exponent, or plain.
std::string oddY(std::int32_t k) {
  const std::string y = std::to_string(k);
  switch (k % 11) {
    case 0:
      return "\"" + y + "\"";
    case 1:
      return y + ",5";
    case 2:
      return y + " ";
    case 3:
      return " " + y;
    case 4:
      return y + "\t" + y;
    case 5:
      return y + ".123456789";
    case 6:
      return "-" + y + "e-3";
    default:
      return y;
  }
}

// Line k in the forms a file from elsewhere may hold: quoted, decimal comma, blanks around the
// number, an exponent, columns that blanks separate, an X out of order, and plain lines between.
std::string oddLine(std::int32_t k) {
  const std::string x = data::AsciiNumberText(xOf(Shape::Up, k));
  const std::string y = oddY(k);
  std::string comma = x;
  if (const std::size_t p = comma.find('.'); p != std::string::npos) comma[p] = ',';
  switch (k % 9) {
    case 1:
      return "\"" + x + "\"\t" + y;
    case 2:
      return comma + "\t" + y;
    case 3:
      return "  " + x + " \t" + y;
    case 4:
      return data::AsciiNumberText(xOf(Shape::Up, k) / 1000) + "e3\t" + y;
    case 5:
      return x + (k % 2 ? " " : "   ") + std::to_string(k);
    case 6:
      return k % 900 == 6 ? "0\t" + y : "-" + x + "\t" + y;
    default:
      return x + "\t" + y;
  }
}

// The text of a file of the shape: key lines, "_DATA", the data lines and, after an empty line,
// lines that are no longer data.
std::string fileText(Shape shape, bool crlf) {
  const std::string end = crlf ? "\r\n" : "\n";
  std::string s =
      "\"FLUX-ORA ASCII FILE\"" + end + "\"_UNITX\"\t\"s\"" + end + "\"_UNITY\"\t\"V\"" + end;
  s += shape == Shape::YOnly ? "\"_DELTAX\"\t0.25" + end + "\"_FIRSTX\"\t3" + end
                             : "\"_DELTAX\"\t0" + end;
  s += "\"_DATA\"" + end;
  for (std::int32_t k = 1; k <= kLines; ++k) {
    if (shape == Shape::YOnly)
      s += k % 13 == 0   ? "\"" + data::AsciiNumberText(std::sin(k / 50.0)) + "\""
           : k % 13 == 1 ? oddY(k)
                         : data::AsciiNumberText(std::sin(k / 50.0));
    else if (shape == Shape::OddForms)
      s += oddLine(k);
    else
      s += data::AsciiNumberText(xOf(shape, k)) + "\t" + std::to_string(k);
    s += end;
  }
  s += end + "1\t2" + end + "99999\t3" + end;
  return s;
}

// Fixed zooms at the ends, outside and across, then zooms of every width all over the file.
std::vector<AxisRange> zooms() {
  std::vector<AxisRange> z = {{100.2, 200.2},   {2000, 2400},  {0, 10},        {9990, 10000},
                              {-50, 3},         {10, 9000},    {12345, 12400}, {-9000, -8000},
                              {4999.5, 4999.5}, {100.2, 200.2}};
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1 << 24);
  };
  for (int i = 0; i < 24; ++i) {
    const double centre = 10000 * next(), width = std::pow(10.0, 4 * next());
    z.push_back(AxisRange{centre - width / 2, centre + width / 2});
  }
  return z;
}

DataSetHeader loadHeader(const std::string& path) {
  const data::TraceReadResult r = data::ReadTraceFile(path);
  EXPECT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.trace.Header.PointCount, kLines);
  return r.trace.Header;
}

// Rewrites the file with a modification time 10 s after the old one: seen as changed even where
// the file system's clock is coarse.
void rewriteLater(const std::string& path, const std::string& text) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  fxtest::WriteBytes(path, text);
  timespec times[2] = {before.st_atim, before.st_mtim};
  times[1].tv_sec += 10;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The noted positions are kept per process: each test starts and ends without any.
class AsciiZoomFile : public ::testing::Test {
 protected:
  void SetUp() override {
    data::DataLineIndexes().clear();
    data::testing::SetZoomHelpers(3);  // the shared path however busy the machine is
  }
  void TearDown() override { data::DataLineIndexes().clear(); }

  fxtest::TempDir dir;
};

class AsciiZoom : public AsciiZoomFile,
                  public ::testing::WithParamInterface<std::tuple<Shape, bool>> {};

// Each zoom in turn (what earlier ones noted is used), each first after a load, and each on a
// file that neither a load nor a zoom has seen.
void expectZoomsAsAPlainReading(const std::string& path, Shape shape, bool crlf) {
  fxtest::WriteBytes(path, fileText(shape, crlf));
  const DataSetHeader h = loadHeader(path);
  const std::vector<std::string> lines = fileLines(path);
  std::vector<Zoomed> expected;
  for (const AxisRange& z : zooms()) expected.push_back(referenceZoom(lines, z, h));

  const std::vector<AxisRange> all = zooms();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Zoomed got = zoom(path, all[i], h);
    ASSERT_EQ(got, expected[i]) << "in turn, " << all[i].XMin << ".." << all[i].XMax << ": "
                                << describe(got) << " / " << describe(expected[i]);
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    data::DataLineIndexes().clear();
    loadHeader(path);
    const Zoomed afterLoad = zoom(path, all[i], h);
    ASSERT_EQ(afterLoad, expected[i])
        << "after a load, " << all[i].XMin << ".." << all[i].XMax << ": " << describe(afterLoad)
        << " / " << describe(expected[i]);
    data::DataLineIndexes().clear();
    const Zoomed unseen = zoom(path, all[i], h);
    ASSERT_EQ(unseen, expected[i]) << "unseen, " << all[i].XMin << ".." << all[i].XMax << ": "
                                   << describe(unseen) << " / " << describe(expected[i]);
  }
}

TEST_P(AsciiZoom, HoldsWhatAPlainReadingHolds) {
  const auto [shape, crlf] = GetParam();
  expectZoomsAsAPlainReading(dir.file("t.fxa"), shape, crlf);
}

// Ranges read in parts of a block each, shared out between the threads: every part takes its
// lines from its own first position, and the points land where one pass puts them.
TEST_P(AsciiZoom, ReadInPartsHoldsWhatAPlainReadingHolds) {
  const auto [shape, crlf] = GetParam();
  data::testing::SplitZoomReadsEvery(1);
  expectZoomsAsAPlainReading(dir.file("t.fxa"), shape, crlf);
  data::testing::SplitZoomReadsEvery(0);
}

std::string paramName(const ::testing::TestParamInfo<std::tuple<Shape, bool>>& info) {
  static const char* const names[] = {"Up", "Down", "UpAndDown", "YOnly", "OddForms"};
  return std::string(names[static_cast<int>(std::get<0>(info.param))]) +
         (std::get<1>(info.param) ? "CrLf" : "Lf");
}

INSTANTIATE_TEST_SUITE_P(Files, AsciiZoom,
                         ::testing::Combine(::testing::Values(Shape::Up, Shape::Down,
                                                              Shape::UpAndDown, Shape::YOnly,
                                                              Shape::OddForms),
                                            ::testing::Bool()),
                         paramName);

// After the load of a file with X on every line, a scan of its own notes where every position's
// line starts and the largest X before it.
TEST_F(AsciiZoomFile, TheScanAfterTheLoadNotesTheLargestXBeforeEveryPosition) {
  for (Shape shape : {Shape::Up, Shape::Down, Shape::UpAndDown, Shape::OddForms}) {
    const std::string path = dir.file("t.fxa");
    fxtest::WriteBytes(path, fileText(shape, true));
    loadHeader(path);
    const std::vector<std::string> lines = fileLines(path);
    const auto data = static_cast<std::size_t>(std::find(lines.begin(), lines.end(), "\"_DATA\"") -
                                               lines.begin() + 1);
    std::lock_guard lock(data::DataLineIndexes().mutex());
    data::TextLineReader in;
    ASSERT_TRUE(in.open(path));
    data::DataLineIndex* idx = data::DataLineIndexes().find(path, in.stamp(), kLines);
    ASSERT_NE(idx, nullptr);
    ASSERT_TRUE(data::FinishXScan(*idx));
    ASSERT_EQ(idx->offset.size(), idx->maxBefore.size());
    double most = -INFINITY;
    for (std::size_t k = 1; k <= static_cast<std::size_t>(kLines); ++k) {
      if ((k - 1) % static_cast<std::size_t>(idx->stride) != 0) {
        most = std::max(most, keyNumber(lines[data + k - 1]));
        continue;
      }
      const std::size_t i = (k - 1) / static_cast<std::size_t>(idx->stride);
      ASSERT_LT(i, idx->offset.size());
      EXPECT_EQ(idx->maxBefore[i], most) << "line " << k;
      std::string_view at;
      ASSERT_TRUE(in.seek(idx->offset[i]) && in.next(at));
      EXPECT_EQ(at, lines[data + k - 1]) << "line " << k;
      most = std::max(most, keyNumber(lines[data + k - 1]));
    }
    data::DataLineIndexes().clear();
  }
}

// A zoom made while the scan has not ended waits for it, saying so on the status line (the
// window's zoom, which reads beside its events), and holds what a plain reading holds; a file
// changed before its scan ran is zoomed into as if never seen.
TEST_F(AsciiZoomFile, AZoomBeforeTheScanEndsWaitsForIt) {
  struct Status final : core::StatusMessageView {
    void showMessage(const std::string& text) override {
      shown.push_back(text);
      data::testing::HoldXScans(false);  // the scan goes on once the wait is shown
    }
    void hideMessage() override { hidden = true; }
    void setFrameVisible(core::StatusFrame, bool) override {}
    std::vector<std::string> shown;
    bool hidden = false;
  } status;
  core::StatusMessageView* previous = core::SetStatusMessageView(&status);
  const std::string path = dir.file("t.fxa");
  for (const bool changed : {false, true}) {
    fxtest::WriteBytes(path, fileText(Shape::UpAndDown, true));
    data::testing::HoldXScans(true);
    const DataSetHeader h = loadHeader(path);
    if (changed) {
      ASSERT_NO_FATAL_FAILURE(rewriteLater(path, fileText(Shape::Up, false)));
    } else {
      std::lock_guard lock(data::DataLineIndexes().mutex());
      data::TextLineReader in;
      ASSERT_TRUE(in.open(path));
      const data::DataLineIndex* idx = data::DataLineIndexes().find(path, in.stamp(), kLines);
      ASSERT_NE(idx, nullptr);
      EXPECT_TRUE(data::XScanRunning(*idx));
    }
    status.shown.clear();
    status.hidden = false;
    const AxisRange range{4000, 4100};
    // A changed file is not the loaded trace's; read without knowing where the trace came
    // from, it is read anew.
    DataSetHeader used = h;
    if (changed) {
      EXPECT_EQ(zoom(path, range, h).result, RereadResult::Changed);
      used.Source = data::FileIdentity{};
    }
    const Zoomed got = changed ? zoom(path, range, used) : windowZoom(path, range, used);
    const Zoomed expected = referenceZoom(fileLines(path), range, used);
    EXPECT_EQ(got, expected) << describe(got) << " / " << describe(expected);
    if (!changed) {
      ASSERT_FALSE(status.shown.empty());
      EXPECT_EQ(status.shown.front(), "Indexing " + data::ShortenPath(path, 40) + " : 0 %");
      EXPECT_TRUE(status.hidden);
    }
    data::testing::HoldXScans(false);
    data::DataLineIndexes().clear();
  }
  core::SetStatusMessageView(previous);
}

// A zoom right after the load, near the start of the file, scans the lines up to its range
// itself, beside the scan (held at its start here), and leaves the rest of the file to it.
TEST_F(AsciiZoomFile, AZoomRightAfterTheLoadScansOnlyUpToItsRange) {
  struct Status final : core::StatusMessageView {
    // A zoom that waited for the whole scan would wait for ever: let the scan go after a while.
    void showMessage(const std::string&) override {
      if (++shown == 5) data::testing::HoldXScans(false);
    }
    void hideMessage() override {}
    void setFrameVisible(core::StatusFrame, bool) override {}
    int shown = 0;
  } status;
  core::StatusMessageView* previous = core::SetStatusMessageView(&status);
  const std::string path = dir.file("t.fxa");
  for (const Shape shape : {Shape::Up, Shape::Down, Shape::UpAndDown}) {
    SCOPED_TRACE(static_cast<int>(shape));
    fxtest::WriteBytes(path, fileText(shape, false));
    data::testing::HoldXScans(true);
    status.shown = 0;
    const DataSetHeader h = loadHeader(path);
    const AxisRange range{100, 200};
    const Zoomed got = zoom(path, range, h);
    const Zoomed expected = referenceZoom(fileLines(path), range, h);
    EXPECT_EQ(got, expected) << describe(got) << " / " << describe(expected);
    {
      std::lock_guard lock(data::DataLineIndexes().mutex());
      data::TextLineReader in;
      ASSERT_TRUE(in.open(path));
      data::DataLineIndex* idx = data::DataLineIndexes().find(path, in.stamp(), kLines);
      ASSERT_NE(idx, nullptr);
      EXPECT_TRUE(data::XScanRunning(*idx)) << "the zoom waited for the scan of the whole file";
    }
    // Later zooms anywhere still hold what a plain reading holds.
    data::testing::HoldXScans(false);
    for (const AxisRange& z : zooms()) {
      const Zoomed later = zoom(path, z, h);
      const Zoomed want = referenceZoom(fileLines(path), z, h);
      ASSERT_EQ(later, want) << z.XMin << ".." << z.XMax << ": " << describe(later) << " / "
                             << describe(want);
    }
    data::DataLineIndexes().clear();
  }
  core::SetStatusMessageView(previous);
}

// Zooms made while the scan that the load started is running, on a file long enough for it to
// run a while: the scan gives way to each zoom and goes on by itself after it. Each zoom holds
// what the same zoom holds once the scan has ended, and what a plain reading holds.
TEST_F(AsciiZoomFile, AZoomDuringTheRunningScanHoldsWhatItHoldsAfterIt) {
  constexpr std::int32_t kLong = 600'000;
  const std::string path = dir.file("long.fxa");
  std::string text =
      "\"FLUX-ORA ASCII FILE\"\n\"_UNITX\"\t\"s\"\n\"_UNITY\"\t\"V\"\n"
      "\"_DELTAX\"\t0\n\"_DATA\"\n";
  for (std::int32_t k = 1; k <= kLong; ++k) {
    // Slow waves, and now and then a point far ahead: the largest X before a position matters.
    const std::uint32_t h = static_cast<std::uint32_t>(k) * 2654435761u;
    const double x =
        0.5 * (k - 1) + 800 * std::sin(k / 700.0) + (h % 997 == 0 ? (h >> 20) % 9000 : 0);
    text += data::AsciiNumberText(x) + "\t" + std::to_string(k) + "\n";
  }
  fxtest::WriteBytes(path, text);
  const double span = 0.5 * kLong;
  // Far from the end: the zooms leave the rest of the file to the scan.
  const std::vector<AxisRange> ranges = {{0.05 * span, 0.15 * span}, {0.3 * span, 0.4 * span}};

  // The scanning thread is held inside a block of its own until the first zoom begins, so that
  // the zooms meet a scan with blocks in its hands, which it must give back.
  data::testing::ArmXScanHoldInBlock();
  const data::TraceReadResult loaded = data::ReadTraceFile(path);
  ASSERT_TRUE(loaded.ok()) << loaded.message;
  const DataSetHeader h = loaded.trace.Header;
  ASSERT_EQ(h.PointCount, kLong);
  ASSERT_TRUE(data::testing::WaitForXScanInBlock(std::chrono::seconds(60)))
      << "the scan never started a block";
  data::TextLineReader in;
  ASSERT_TRUE(in.open(path));
  // The scan's progress and ticket, as a zoom would find them.
  auto scanState = [&](int& percent) {
    std::lock_guard lock(data::DataLineIndexes().mutex());
    const data::DataLineIndex* idx = data::DataLineIndexes().find(path, in.stamp(), kLong);
    percent = idx ? data::XScanPercent(*idx) : 100;
    return idx ? idx->scan : nullptr;
  };
  int percent = 0;
  const std::shared_ptr<data::XScanTicket> scan = scanState(percent);
  ASSERT_NE(scan, nullptr) << "the load started no scan";
  ASSERT_LT(percent, 50);

  std::vector<Zoomed> during;
  for (const AxisRange& r : ranges) during.push_back(zoom(path, r, h));

  // The scan goes on by itself once the zooms have taken what they needed: its thread starts
  // another block (held there), unless it has ended meanwhile. The rest is then scanned on this
  // thread, as a zoom would scan it: below the program's priority, on a busy machine the scanning
  // thread may wait minutes for a processor, where a block takes it a moment.
  data::testing::ArmXScanHoldInBlock();
  bool wentOn = false;
  for (int waited = 0; !wentOn && waited < 300; ++waited)
    wentOn = data::testing::WaitForXScanInBlock(std::chrono::milliseconds(200)) ||
             data::testing::WaitForXScanEnd(scan, std::chrono::milliseconds(0));
  ASSERT_TRUE(wentOn) << "the scan did not go on after the zooms";
  {
    std::lock_guard lock(data::DataLineIndexes().mutex());
    data::DataLineIndex* idx = data::DataLineIndexes().find(path, in.stamp(), kLong);
    ASSERT_NE(idx, nullptr);
    EXPECT_TRUE(data::FinishXScan(*idx));
  }
  data::testing::HoldXScans(false);
  {
    std::lock_guard lock(data::DataLineIndexes().mutex());
    const data::DataLineIndex* idx = data::DataLineIndexes().find(path, in.stamp(), kLong);
    ASSERT_NE(idx, nullptr);
    EXPECT_FALSE(data::XScanRunning(*idx));
    EXPECT_EQ(data::XScanPercent(*idx), 100);
  }

  const std::vector<std::string> lines = fileLines(path);
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    SCOPED_TRACE(ranges[i].XMin);
    const Zoomed after = zoom(path, ranges[i], h);
    EXPECT_EQ(during[i], after) << describe(during[i]) << " / " << describe(after);
    const Zoomed plain = referenceZoom(lines, ranges[i], h);
    EXPECT_EQ(during[i], plain) << describe(during[i]) << " / " << describe(plain);
  }
}

// An index forgotten before its scan ran stops the scan: it ends without reading the file.
TEST_F(AsciiZoomFile, AForgottenIndexStopsItsScan) {
  const std::string path = dir.file("t.fxa");
  fxtest::WriteBytes(path, fileText(Shape::UpAndDown, true));
  data::testing::HoldXScans(true);
  loadHeader(path);
  // What the scan finds, seen through an index of its own.
  data::DataLineIndex probe;
  {
    std::lock_guard lock(data::DataLineIndexes().mutex());
    data::TextLineReader in;
    ASSERT_TRUE(in.open(path));
    const data::DataLineIndex* idx = data::DataLineIndexes().find(path, in.stamp(), kLines);
    ASSERT_NE(idx, nullptr);
    ASSERT_TRUE(idx->scan);
    probe.lines = idx->lines;
    probe.stride = idx->stride;
    probe.scan = std::make_shared<data::XScanTicket>(idx->scan->scan);
    data::DataLineIndexes().clear();
  }
  data::testing::HoldXScans(false);
  EXPECT_FALSE(data::FinishXScan(probe));
  EXPECT_TRUE(probe.maxBefore.empty());
}

// A file rewritten after its load, with X of another shape on lines of other lengths: the
// positions and largest X noted for the old file must not steer the zooms into the new one.
TEST_F(AsciiZoomFile, FileChangedAfterTheLoadIsReadAnew) {
  const std::string path = dir.file("t.fxa");
  fxtest::WriteBytes(path, fileText(Shape::Up, true));
  const DataSetHeader h = loadHeader(path);
  for (const AxisRange& z : zooms()) zoom(path, z, h);  // notes what it passes

  ASSERT_NO_FATAL_FAILURE(rewriteLater(path, fileText(Shape::UpAndDown, false)));
  // The trace loaded from the file is not read from what is there now.
  EXPECT_EQ(zoom(path, zooms().front(), h).result, RereadResult::Changed);
  // Read without knowing the file it came from, the new file is read through its own lines.
  DataSetHeader unknown = h;
  unknown.Source = data::FileIdentity{};
  const std::vector<std::string> lines = fileLines(path);
  for (const AxisRange& z : zooms()) {
    const Zoomed expected = referenceZoom(lines, z, unknown);
    const Zoomed got = zoom(path, z, unknown);
    ASSERT_EQ(got, expected) << z.XMin << ".." << z.XMax << ": " << describe(got) << " / "
                             << describe(expected);
  }
}

// The threads the data library keeps (the 3-D reader's helpers and its thread for a read while a
// window waits, the scanning thread, the zooms' helpers) are the parent's alone: a child forked
// after all of them ran reads and zooms on its own thread and leaves by exit() as any process
// does, and the parent's threads go on serving it.
namespace {
// Set in a forked child of the test below, whose leak check at exit would report what the parent's
// other threads hold only through their thread_local storage (a kept thread's read buffer): the
// child has no such thread to reach it from.
bool gForkedChild = false;
}  // namespace

// Read by the leak checker of the sanitizer builds before it checks: non-zero turns it off.
extern "C" int __lsan_is_turned_off() {
  return gForkedChild ? 1 : 0;
}

TEST_F(AsciiZoomFile, AForkedChildOfAProcessThatUsedEveryKeptThreadLeavesByExit) {
  data::Data3D set;
  set.Wavelengths.resize(1027);
  set.Times.resize(40);
  for (std::size_t w = 0; w < set.Wavelengths.size(); ++w) set.Wavelengths[w] = 200 + w;
  for (std::size_t t = 0; t < set.Times.size(); ++t) set.Times[t] = 0.5 * t;
  set.Values.resize(set.Wavelengths.size() * set.Times.size());
  for (std::size_t k = 0; k < set.Values.size(); ++k) set.Values[k] = 0.25 * (k % 1000);
  const std::string setPath = dir.file("set.dat");
  ASSERT_TRUE(data::Write3DBinaryFile(setPath, set, "UA"));
  data::testing::SetData3DReadThreads(4);
  const auto readsTheSet = [&] {
    data::Data3D back, waited;
    std::string t, v;
    int calls = 0;
    return data::Read3DFile(setPath, back, t, v) && back.Values == set.Values &&
           data::Read3DFileWaiting(setPath, waited, t, v, [&](int) { ++calls; }) &&
           waited.Values == set.Values && calls > 0;
  };
  // A load starts a scan of every X; a zoom made while it runs, in parts, uses the helpers.
  const auto zoomsAsPlainly = [&](const std::string& name) {
    const std::string path = dir.file(name);
    fxtest::WriteBytes(path, fileText(Shape::UpAndDown, true));
    const DataSetHeader h = loadHeader(path);
    const std::vector<std::string> lines = fileLines(path);
    for (const AxisRange& z : {AxisRange{9990, 10000}, AxisRange{100.2, 200.2}})
      if (zoom(path, z, h) != referenceZoom(lines, z, h)) return false;
    return true;
  };
  data::testing::SplitZoomReadsEvery(1);
  ASSERT_TRUE(readsTheSet());
  ASSERT_TRUE(zoomsAsPlainly("before.fxa"));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    gForkedChild = true;
    ::alarm(120);  // a child that hangs at its exit is ended, and seen as ended by a signal
    const int code = !readsTheSet() ? 2 : !zoomsAsPlainly("child.fxa") ? 3 : 0;
    std::exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "2: the set, 3: the zooms";

  EXPECT_TRUE(readsTheSet());
  EXPECT_TRUE(zoomsAsPlainly("after.fxa"));
  data::testing::SplitZoomReadsEvery(0);
}

// The quick way to the X of a data line gives what splitting the line and reading its key give.
TEST(ReadKeyNumber, AgreesWithSplitAndDataNumber) {
  const char* const lines[] = {
      "12.5\t3",
      "-0.25\t1",
      ".5\t2",
      "-.5\t2",
      "5.\t1",
      "0\t0",
      "-0\t0",
      "12.5\t",
      "12.5",
      "\"12.5\"\t3",
      "12,5\t3",
      "1 2.5\t3",
      "1.5e3\t2",
      "1.5E-3\t",
      "-\t1",
      ".\t1",
      "\t5",
      "\t5\t1",
      " \t-2.5\t1",
      "abc\t4",
      "12.5x\t3",
      "12.5 \t3",
      "12..5\t3",
      "9007199254740993\t1",
      "12345678901234567890123\t1",
      "0.12345678901234567890123456\t1",
      "17\x13",
      "",
  };
  for (const char* line : lines) {
    const double fast = data::ReadKeyNumber(line), slow = keyNumber(line);
    EXPECT_TRUE(fast == slow || (std::isnan(fast) && std::isnan(slow))) << '"' << line << '"';
  }
}

}  // namespace
