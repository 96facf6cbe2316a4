// Trace arithmetic: a.(File 1) + b in memory and from huge binary and ASCII files, and the
// forward pass that combines two traces on File 1's X values over their common range.

#include "analysis/trace_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>

#include "analysis/temp_results.h"
#include "data/binary_trace.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "data/temp_folder.h"
#include "data/trace_file.h"
#include "test_paths.h"

namespace analysis {
namespace {

// n points Y = y(X) from `first` by `step`, held from index 1 as every trace is.
data::DataSet Trace(double first, double step, int n, const std::function<double(double)>& y) {
  data::DataSet d;
  d.X.assign(1, 0.0);
  d.Y.assign(1, 0.0);
  for (int i = 0; i < n; ++i) {
    d.X.push_back(first + i * step);
    d.Y.push_back(y(first + i * step));
  }
  d.PointCount = n;
  d.FileName = "t";
  d.Header.XUnit = "s";
  d.Header.YUnit = "Volts";
  d.Header.FirstX = static_cast<float>(first);
  d.Header.LastX = static_cast<float>(first + (n - 1) * step);
  d.Header.PointCount = n;
  return d;
}

class TraceMath : public ::testing::Test {
 protected:
  void SetUp() override {
    data::gTempFolder = dir.file("tmp");
    data::gTempFiles.Letters = "tm";
  }
  void TearDown() override {
    data::gTempFolder.clear();
    data::gTempFiles = data::TempFileSettings{};
  }
  // A result file's points.
  void points(const std::string& path, std::vector<double>& X, std::vector<double>& Y) {
    data::BinaryTraceFile f;
    ASSERT_EQ(f.open(path), data::TraceFileError::None);
    X.assign(1, 0.0);
    Y.assign(1, 0.0);
    if (f.pointCount() > 0) {
      ASSERT_TRUE(f.readPoints(1, 1, f.pointCount(), X, Y));
    }
  }
  // Slot d written to a file of that kind (with an X per point, or its step) and shown as a
  // huge trace.
  void makeHuge(data::DataSet& d, std::int16_t kind, const char* name, bool xPerPoint = false) {
    d.FileName = dir.file(name);
    data::TracePointWriter w;
    ASSERT_TRUE(w.open(d.FileName, kind, d.Header, {}, d.PointCount,
                       xPerPoint ? 0.0f : static_cast<float>(d.X[2] - d.X[1]), d.X[1], false)
                    .ok());
    for (int i = 1; i <= d.PointCount; ++i) w.writePoint(d.X[i], d.Y[i]);
    ASSERT_TRUE(w.commit().ok());
    d.Header.FileKind = kind;
    d.Header.Decimation = 1;
  }
  // A huge trace's points held in memory as its file holds them (a point from the file is a
  // float), both traces' ends set to the file's first and last X.
  data::DataSet heldInMemory(data::DataSet& f) {
    data::DataSet m = f;
    points(f.FileName, m.X, m.Y);
    for (double& x : m.X) x = static_cast<float>(x);
    m.Header.Decimation = 0;
    m.Header.FileKind = data::kInNoFile;
    f.Header.FirstX = m.Header.FirstX = static_cast<float>(m.X[1]);
    f.Header.LastX = m.Header.LastX =
        static_cast<float>(m.X[static_cast<std::size_t>(m.PointCount)]);
    return m;
  }
  fxtest::TempDir dir;
};

TEST_F(TraceMath, LinearInMemoryAndFromHugeFiles) {
  data::DataSet d = Trace(0, 0.5, 20, [](double x) { return x; });
  d.Header.Comment = "kept";
  MathResult r = TransformTraceY(d, 2, 1, {});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.trace.Header.FileKind, data::kInNoFile);
  EXPECT_EQ(r.trace.Header.Comment, "kept");
  EXPECT_EQ(r.trace.Y[20], 2 * 9.5 + 1);

  for (std::int16_t kind : {data::kBinaryTraceFile, data::kAsciiTraceFile}) {
    data::DataSet h = Trace(0, 0.5, 20, [](double x) { return x; });
    makeHuge(h, kind, kind == data::kBinaryTraceFile ? "h.fxw" : "h.txt");
    r = TransformTraceY(h, 2, 1, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_NE(r.trace.FileName, h.FileName);
    const data::TraceReadResult back = data::ReadTraceFile(r.trace.FileName);
    ASSERT_TRUE(back.ok()) << back.message;
    EXPECT_EQ(back.trace.Header.FileKind, kind);  // a file of the source's kind
    EXPECT_NEAR(back.trace.Y[20], 20, 1e-5);
  }
}

TEST_F(TraceMath, CombinedOnFileOnesGridOverTheCommonRange) {
  struct Case {
    const char* what;
    data::DataSet f1, f2;
    MathOp op;
    std::vector<double> x, y;
  };
  auto ident = [](double x) { return x; };
  auto ten = [](double) { return 10.0; };
  const Case cases[] = {
      {"File 1 starts earlier",
       Trace(0, 1, 11, ident),
       Trace(2.5, 1, 11, ten),
       MathOp::Sum,
       {2.5, 3, 4, 5, 6, 7, 8, 9, 10},
       {12.5, 13, 14, 15, 16, 17, 18, 19, 20}},
      {"File 2 starts earlier",
       Trace(2.5, 1, 11, ten),
       Trace(0, 1, 11, ident),
       MathOp::Sum,
       {2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5},
       {12.5, 13.5, 14.5, 15.5, 16.5, 17.5, 18.5, 19.5}},
      {"denser File 2",
       Trace(0, 1, 4, ident),
       Trace(0, 0.25, 13, [](double x) { return 2 * x; }),
       MathOp::Sum,
       {0, 1, 2, 3},
       {0, 3, 6, 9}},
      {"within the merge tolerance",
       Trace(0, 1, 4, ident),
       Trace(1e-5, 1, 4, [](double x) { return x * x; }),
       MathOp::Sum,
       {0, 1, 2, 3},
       {1e-10, 2, 6, 12}},
      {"ratio",
       Trace(0, 1, 4, [](double x) { return 2 * x; }),
       Trace(0, 1, 4, [](double) { return 4.0; }),
       MathOp::Ratio,
       {0, 1, 2, 3},
       {0, 0.5, 1, 1.5}},
  };
  for (const Case& c : cases) {
    const MathResult r = CombineTwoTraces(c.f1, c.f2, c.op, 1, 1, {}, {});
    ASSERT_TRUE(r.ok) << c.what << ": " << r.message;
    std::vector<double> X, Y;
    points(r.trace.FileName, X, Y);
    ASSERT_EQ(r.count, static_cast<std::int32_t>(c.x.size())) << c.what;
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      EXPECT_NEAR(X[i + 1], c.x[i], 1e-5) << c.what << " #" << i + 1;
      EXPECT_NEAR(Y[i + 1], c.y[i], 1e-4) << c.what << " #" << i + 1;
    }
  }
}

TEST_F(TraceMath, RefusalsLeaveNoTrace) {
  auto ident = [](double x) { return x; };
  MathResult r =
      CombineTwoTraces(Trace(0, 1, 5, ident), Trace(20, 1, 5, ident), MathOp::Sum, 1, 1, {}, {});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(
      r.message,
      "Can not proceed a.(File 1) + b.(File 2) operation, files does not have common abscisse.");
  r = CombineTwoTraces(Trace(0, 1, 5, ident), Trace(0, 1, 5, [](double x) { return x - 2; }),
                       MathOp::Ratio, 1, 0, {}, {});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Division by zero.");
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp")));

  // A huge source whose file is gone: the smoothing's message and no temporary name taken.
  data::DataSet gone = Trace(0, 1, 5, ident);
  gone.FileName = dir.file("gone.fxw");
  gone.Header.FileKind = data::kBinaryTraceFile;
  gone.Header.Decimation = 2;
  const std::int16_t number = data::gTempFiles.Number;
  r = TransformTraceY(gone, 1, 0, {});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Error in openning " + data::ShortenPath(gone.FileName, 55) + " file");
  EXPECT_EQ(data::gTempFiles.Number, number);
}

// The ratio of two traces in their files on one grid (one step, or an X per point) meets a zero
// of File 2 as the general merge meets it with File 2 in memory, wherever it lies: refused at the
// first point, deep in the file and at any point of a run of points at one X (each point of the
// run divided by its own), nothing left behind; without a zero, the same result to the byte.
TEST_F(TraceMath, ARatioOnOneGridMeetsAZeroDivisorAsTheGeneralMerge) {
  constexpr double kCrowded = 16777216.0 - 20000;  // X run together from point 20000 on
  const struct {
    const char* what;
    double first;
    bool xPerPoint;
    int zeroAt;
    bool refused;
  } cases[] = {
      {"first point", 0, false, 1, true},
      {"deep in the file", 0, false, 35000, true},
      {"X per point, deep in the file", 0, true, 35000, true},
      {"the second point of a run at one X", kCrowded, false, 30001, true},
      {"two points of a run at one X", kCrowded, false, 30000, true},
      {"none", kCrowded, false, 0, false},
  };
  int file = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const double step = c.first == 0 ? 0.001 : 1;
    data::DataSet f1 = Trace(c.first, step, 40000, [](double) { return 2.0; });
    data::DataSet f2 = Trace(c.first, step, 40000, [](double) { return 4.0; });
    if (c.zeroAt > 0) f2.Y[static_cast<std::size_t>(c.zeroAt)] = 0;
    if (c.zeroAt == 30000) f2.Y[static_cast<std::size_t>(c.zeroAt) + 1] = 0;
    // File 2 in memory at the X its file holds, which run together as single precision.
    data::DataSet held = f2;
    for (double& x : held.X) x = static_cast<float>(x);
    ++file;
    makeHuge(f1, data::kBinaryTraceFile, ("z" + std::to_string(file) + "a.fxw").c_str(),
             c.xPerPoint);
    makeHuge(f2, data::kBinaryTraceFile, ("z" + std::to_string(file) + "b.fxw").c_str(),
             c.xPerPoint);
    const MathResult general = CombineTwoTraces(f1, held, MathOp::Ratio, 1, 0, {}, {});
    const MathResult r = CombineTwoTraces(f1, f2, MathOp::Ratio, 1, 0, {}, {});
    EXPECT_EQ(general.ok, !c.refused);
    EXPECT_EQ(r.ok, !c.refused);
    if (c.refused) {
      EXPECT_EQ(r.message, "Division by zero.");
      EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp")));
    } else if (r.ok && general.ok) {
      EXPECT_EQ(fxtest::ReadBytes(r.trace.FileName), fxtest::ReadBytes(general.trace.FileName));
      std::filesystem::remove(r.trace.FileName);
      std::filesystem::remove(general.trace.FileName);
    }
  }
}

// A leftover temporary file under the next name (an earlier session's, or the counter come
// round to it) is left alone and the result takes the next free name.
TEST_F(TraceMath, ALeftoverTemporaryFileIsPassedOver) {
  ASSERT_TRUE(data::EnsureTempFolder(dir.file("tmp")));
  data::gTempFiles.Number = 7;
  const std::string stale = data::JoinPath(dir.file("tmp"), "tm0007.tmp");
  fxtest::WriteBytes(stale, "left over");
  auto ident = [](double x) { return x; };
  const MathResult r =
      CombineTwoTraces(Trace(0, 1, 5, ident), Trace(0, 1, 5, ident), MathOp::Sum, 1, 1, {}, {});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.trace.FileName, data::JoinPath(dir.file("tmp"), "tm0008.tmp"));
  EXPECT_EQ(r.count, 5);
  EXPECT_EQ(fxtest::ReadBytes(stale), "left over");
  EXPECT_EQ(data::gTempFiles.Number, 9);
}

// A result written to the temporary folder when that folder is reached through a link to a folder
// that is gone (a disk taken away), or lies below a folder that is missing: the command says why,
// naming the folder that is missing, as the chart record does; nothing is made.
TEST_F(TraceMath, AResultWhoseTemporaryFolderCannotBeUsedSaysWhy) {
  auto ident = [](double x) { return x; };
  data::DataSet huge = Trace(0, 1, 20, ident);
  makeHuge(huge, data::kBinaryTraceFile, "huge.fxw");
  const std::string gone = dir.file("gone");
  std::filesystem::create_directory_symlink(gone, dir.file("lnk"));
  const struct {
    std::string temporary, missing;
  } folders[] = {
      {dir.file("lnk/tmp"), gone},
      {dir.file("missing/tmp"), dir.file("missing")},
  };
  const struct {
    const char* what;
    std::function<std::string()> run;
  } commands[] = {
      {"a.(File 1) + b", [&] { return TransformTraceY(huge, 2, 1, {}).message; }},
      {"a.(File 1) + b.(File 2)",
       [&] { return CombineTwoTraces(huge, huge, MathOp::Sum, 1, 1, {}, {}).message; }},
      {"smoothing", [&] { return SmoothHugeTrace(huge, 3).message; }},
  };
  for (const auto& f : folders) {
    data::gTempFolder = f.temporary;
    for (const auto& c : commands) {
      SCOPED_TRACE(f.temporary + ": " + c.what);
      EXPECT_EQ(c.run(), std::string(data::kSaveFailureText) + "\rThe temporary folder " +
                             f.temporary + " cannot be used: the folder " + f.missing +
                             " does not exist.");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

TEST_F(TraceMath, HugeFileAndTraceInMemoryMeetInFileUnits) {
  // File 1 in a file (seconds, volts); File 2 in memory shown in ms and mV.
  data::DataSet f1 = Trace(0, 0.001, 9000, [](double x) { return x * 100; });
  makeHuge(f1, data::kBinaryTraceFile, "f1.fxw");
  data::DataSet f2 = Trace(0, 1, 9, [](double) { return 500.0; });  // 0..8 ms, 500 mV
  DisplayScale ms;
  ms.fx = 1000;
  ms.fy = 1000;
  const MathResult r = CombineTwoTraces(f1, f2, MathOp::Sum, 1, 1, ms, {});
  ASSERT_TRUE(r.ok) << r.message;
  std::vector<double> X, Y;
  points(r.trace.FileName, X, Y);
  ASSERT_EQ(r.count, 9);
  EXPECT_NEAR(X[9], 0.008, 1e-7);
  EXPECT_NEAR(Y[9], 0.8 + 0.5, 1e-5);
}

// Two traces on one grid through many blocks of the reads, but for a few points of File 2 off
// the grid: every point written lies on both lines, whichever way it was merged.
TEST_F(TraceMath, TracesOnOneGridCombineAtEveryPointAcrossTheReads) {
  constexpr int kN = 40000;
  data::DataSet f1 = Trace(0, 0.001, kN, [](double x) { return 1 + 5 * x; });
  data::DataSet f2 = Trace(0, 0.001, kN, [](double x) { return 3 + 2 * x; });
  for (int i : {1, 9000, 9001, 20000}) {
    f2.X[static_cast<std::size_t>(i)] += 0.0004;
    f2.Y[static_cast<std::size_t>(i)] = 3 + 2 * f2.X[static_cast<std::size_t>(i)];
  }
  makeHuge(f1, data::kBinaryTraceFile, "f1.fxw");
  makeHuge(f2, data::kBinaryTraceFile, "f2.fxw", true);
  for (MathOp op : {MathOp::Sum, MathOp::Ratio}) {
    SCOPED_TRACE(op == MathOp::Sum ? "sum" : "ratio");
    const MathResult r = CombineTwoTraces(f1, f2, op, 1.5, 0.5, {}, {});
    ASSERT_TRUE(r.ok) << r.message;
    std::vector<double> X, Y;
    points(r.trace.FileName, X, Y);
    EXPECT_GE(r.count, kN - 2);
    EXPECT_LE(r.count, kN + 4);
    int wrong = 0;
    for (int k = 1; k <= r.count; ++k) {
      const double x = X[static_cast<std::size_t>(k)], y1 = 1 + 5 * x, y2 = 3 + 2 * x;
      const double want = op == MathOp::Sum ? 1.5 * y1 + 0.5 * y2 : 1.5 * y1 / y2;
      const bool ascends = k == 1 || x > X[static_cast<std::size_t>(k) - 1];
      if ((std::fabs(Y[static_cast<std::size_t>(k)] - want) > 1e-4 || !ascends) && ++wrong <= 3)
        ADD_FAILURE() << "point " << k << " at " << x << ": " << Y[static_cast<std::size_t>(k)]
                      << " for " << want;
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Where the X of both traces are equal, the merge takes File 2's own value at each point: a
// value without a number, an infinity or a spike at one point of File 2 stays at that point, in
// memory and with both traces in their files (on one grid, with an X per point, through the
// general merge of the ratio), over a trace long enough for the merge's stretches.
TEST_F(TraceMath, FileTwosOwnValueAtEqualX) {
  constexpr int kN = 200;
  const double inf = std::numeric_limits<double>::infinity();
  // Ones every half second, `odd` at points 3 and 150.
  auto ones = [](double odd) {
    data::DataSet d = Trace(0, 0.5, kN, [](double) { return 1.0; });
    d.Y[3] = d.Y[150] = odd;
    return d;
  };
  struct Case {
    const char* what;
    double odd;
  } cases[] = {{"NaN", std::nan("")}, {"Inf", inf}, {"-Inf", -inf}, {"1e16", 1e16}};
  struct Where {
    const char* what;
    bool huge, xPerPoint;
  } wheres[] = {{"in memory", false, false},
                {"in files, one step", true, false},
                {"in files, an X per point", true, true}};
  int file = 0;
  for (const Case& c : cases) {
    for (const Where& w : wheres) {
      data::DataSet f1 = ones(1), f2 = ones(c.odd);
      if (w.huge) {
        makeHuge(f1, data::kBinaryTraceFile, ("a" + std::to_string(++file) + ".fxw").c_str(),
                 w.xPerPoint);
        makeHuge(f2, data::kBinaryTraceFile, ("b" + std::to_string(file) + ".fxw").c_str(),
                 w.xPerPoint);
      }
      for (MathOp op : {MathOp::Sum, MathOp::Ratio}) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << w.what
                                        << (op == MathOp::Sum ? ", sum" : ", ratio"));
        const MathResult r = CombineTwoTraces(f1, f2, op, 1, 1, {}, {});
        ASSERT_TRUE(r.ok) << r.message;
        std::vector<double> X, Y;
        points(r.trace.FileName, X, Y);
        ASSERT_EQ(r.count, kN);
        for (int k = 1; k <= kN; ++k) {
          // File 2's own value, as its file holds it (single precision).
          const double odd = w.huge ? static_cast<double>(static_cast<float>(c.odd)) : c.odd;
          const double own = (k == 3 || k == 150) ? odd : 1.0;
          const double want = static_cast<float>(op == MathOp::Sum ? 1 + own : 1 / own);
          const double got = Y[static_cast<std::size_t>(k)];
          EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want)))
              << "point " << k << ": " << got << " for " << want;
        }
      }
    }
  }
}

// The results are stored in single precision: what it cannot hold is counted and said, whichever
// way the value went into the result (in memory, its last point, an X there; on one grid from the
// files, its first point there; through the general merge of the files, its last point there;
// a.(File 1) + b of a huge trace of either kind), and a result it holds says nothing.
TEST_F(TraceMath, TheResultSaysWhatSinglePrecisionCouldNotHold) {
  constexpr int kN = 300;
  using Points = std::vector<std::pair<int, double>>;  // point, value
  auto trace = [](const Points& at) {
    data::DataSet d = Trace(0, 0.25, kN, [](double) { return 1.0; });
    for (const auto& [point, v] : at) d.Y[static_cast<std::size_t>(point)] = v;
    return d;
  };
  const std::string sum =
      "The result of a.(File 1) + b.(File 2) holds its values in single "
      "precision, which cannot hold ";
  const std::string linear =
      "The result of a.(File 1) + b holds its values in single "
      "precision, which cannot hold ";
  const struct {
    const char* what;
    bool huge;
    std::int16_t kind;  // of the huge files
    MathOp op;
    double a;
    Points at;  // File 1's values, ones elsewhere
    std::string said;
    double firstX = 0;  // File 1's first X
  } cases[] = {
      {"in memory",
       false,
       data::kBinaryTraceFile,
       MathOp::Sum,
       1,
       {{5, 1e300}, {200, 1e-50}},
       sum + "2 of them, among which: 1e300 (point 5) became Inf, 1e-50 (point 200) became 0."},
      {"in memory, the last point",
       false,
       data::kBinaryTraceFile,
       MathOp::Sum,
       1,
       {{kN, 1e300}},
       sum + "1 of them: 1e300 (point 300) became Inf."},
      {"in memory, an X",
       false,
       data::kBinaryTraceFile,
       MathOp::Sum,
       1,
       {},
       sum + "1 of them: 1e-50 (X of point 1) became 0.",
       1e-50},
      {"in files, one grid",
       true,
       data::kBinaryTraceFile,
       MathOp::Sum,
       1e30,
       {{5, 1e10}},
       sum + "1 of them: 1e40 (point 5) became Inf."},
      {"in files, one grid, the first point",
       true,
       data::kBinaryTraceFile,
       MathOp::Sum,
       1e30,
       {{1, 1e10}},
       sum + "1 of them: 1e40 (point 1) became Inf."},
      {"in files, ratio",
       true,
       data::kBinaryTraceFile,
       MathOp::Ratio,
       1e-30,
       {{5, 1e-20}},
       "The result of a.(File 1) / (File 2) holds its values in single precision, which cannot "
       "hold 1 of them: 1e-50 (point 5) became 0."},
      {"in files, general merge, the last point",
       true,
       data::kAsciiTraceFile,
       MathOp::Sum,
       1e30,
       {{kN, 1e10}},
       sum + "1 of them: 1e40 (point 300) became Inf."},
      {"held", true, data::kBinaryTraceFile, MathOp::Sum, 1, {{5, 2}, {200, 3}}, ""},
      {"a.(File 1) + b of a huge binary trace",
       true,
       data::kBinaryTraceFile,
       MathOp::Linear,
       1e30,
       {{5, 1e10}, {200, -1e10}},
       linear + "2 of them, among which: 1e40 (point 5) became Inf, "
                "-1e40 (point 200) became -Inf."},
      {"a.(File 1) + b of a huge text trace",
       true,
       data::kAsciiTraceFile,
       MathOp::Linear,
       1e-30,
       {{5, 1e-20}},
       linear + "1 of them: 1e-50 (point 5) became 0."},
      {"a.(File 1) + b held", true, data::kBinaryTraceFile, MathOp::Linear, 1e30, {{5, 1e-20}}, ""},
  };
  int file = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    data::DataSet f1 = trace(c.at), f2 = trace({});
    f1.X[1] = c.firstX;
    if (c.huge) {
      const char* ext = c.kind == data::kAsciiTraceFile ? ".fxa" : ".fxw";
      ++file;
      // Text traces are summed by the general merge, binary ones on one grid.
      makeHuge(f1, c.kind, ("p" + std::to_string(file) + ext).c_str());
      makeHuge(f2, c.kind, ("q" + std::to_string(file) + ext).c_str());
    }
    const MathResult r =
        c.op == MathOp::Linear
            ? TransformTraceY(f1, c.a, 0, {})
            : CombineTwoTraces(f1, f2, c.op, c.a, c.op == MathOp::Sum ? 0 : 1, {}, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.notice, c.said);
  }
}

// With coefficients of 1 the sum and the ratio of two traces on one grid are worked out in single
// precision: at the edges of what single precision holds (an overflow of finite values, a
// quotient that is not zero but becomes 0, subnormals, infinities, values without a number, a
// zero divisor) and over many values of every size, they give what the general merge gives with
// File 2 in memory, to the byte, and say the same; other coefficients are not taken for 1, and
// their products are never fused into the sum.
TEST_F(TraceMath, CoefficientsOfOneGiveTheGeneralMergesResultAtTheEdgesOfSinglePrecision) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf(""),
              big = std::numeric_limits<float>::max(), tiny = std::numeric_limits<float>::denorm_min();
  using Pairs = std::vector<std::pair<float, float>>;
  // Values of either sign with their exponents (biased) between two bounds, from a fixed seed:
  // sums of every size down to the subnormals, quotients of every size that single precision holds,
  // and subnormal quotients. None goes beyond single precision, where the whole trace would take
  // the general merge.
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  auto value = [&next](std::uint32_t lowest, std::uint32_t highest) {
    const std::uint32_t exponent = lowest + next() % (highest - lowest + 1);
    return std::bit_cast<float>((next() & 0x807fffffu) | exponent << 23);
  };
  auto spread = [&value](std::uint32_t p0, std::uint32_t p1, std::uint32_t q0, std::uint32_t q1) {
    Pairs pairs;
    for (int k = 0; k < 5000; ++k) pairs.emplace_back(value(p0, p1), value(q0, q1));
    return pairs;
  };
  // Values and their opposites: a.y + b.(-y) with a = b is 0 at every point where each product
  // is rounded on its own, and the product's rounding error wherever one is fused into the sum.
  auto opposites = [&value] {
    Pairs pairs;
    for (int k = 0; k < 2000; ++k) {
      const float v = value(100, 160);
      pairs.emplace_back(v, -v);
    }
    return pairs;
  };
  // Values without a number that differ in their sign and payload.
  const float nanA = std::bit_cast<float>(0x7fc01234u), nanB = std::bit_cast<float>(0xffc00777u);
  const float belowOne = std::nextafter(1.0f, 0.0f), belowTwo = std::nextafter(2.0f, 0.0f);
  const float halfUlp = 0x1p103f, underHalfUlp = std::nextafter(halfUlp, 0.0f);  // FLT_MAX's
  const struct {
    const char* what;
    MathOp op;
    Pairs pairs;
    double b = 1;
    double a = 1;
  } cases[] = {
      {"sum, overflow of finite values", MathOp::Sum, {{big, big}, {-big, -big / 2}, {big, -big}}},
      {"sum, infinities and no number", MathOp::Sum, {{inf, 1}, {inf, -inf}, {nan, 1}, {1, -inf}}},
      {"sum, subnormals", MathOp::Sum, {{tiny, tiny}, {tiny, -tiny}, {-0.0f, 0.0f}, {tiny, 1e-38f}}},
      {"ratio, overflow", MathOp::Ratio, {{1e30f, 1e-30f}, {big, 0.5f}, {-3, tiny}}},
      {"ratio, not zero but 0", MathOp::Ratio, {{1e-30f, 1e30f}, {tiny, 3}, {tiny, 2}, {tiny, 1.5f}}},
      {"ratio, infinities and no number", MathOp::Ratio,
       {{2, inf}, {inf, inf}, {inf, 3}, {nan, 1}, {1, nan}, {-0.0f, 5}, {inf, tiny}}},
      {"ratio, a zero divisor", MathOp::Ratio, {{1, 3}, {2, 0.0f}}},
      {"sum, many values", MathOp::Sum, spread(0, 200, 0, 200)},
      {"ratio, many values", MathOp::Ratio, spread(70, 185, 70, 185)},
      {"ratio, subnormal quotients", MathOp::Ratio, spread(1, 20, 127, 140)},
      // Not coefficients of 1: the sum's b counts.
      {"sum, b of 2", MathOp::Sum, {{1, 3}, {0.1f, 0.2f}, {tiny, tiny}}, 2},
      // Right at the edges: FLT_MAX and half its ulp (a tie, which goes to the infinity) or just
      // under it (held); quotients at and around half the smallest subnormal and a tie between
      // two subnormals; zeros of either sign.
      {"sum, at FLT_MAX's half ulp", MathOp::Sum,
       {{big, underHalfUlp}, {-big, -underHalfUlp}, {big, halfUlp}}},
      {"ratio, at FLT_MAX", MathOp::Ratio,
       {{std::nextafter(big, 0.0f), belowOne}, {big, belowOne}}},
      {"ratio, around half the smallest subnormal", MathOp::Ratio,
       {{tiny, belowTwo}, {-tiny, belowTwo}, {3 * tiny, 2}, {tiny, -2}, {tiny, -inf}}},
      {"sum, zeros of either sign", MathOp::Sum, {{-0.0f, -0.0f}, {-tiny, tiny}, {-0.0f, 0.0f}}},
      {"sum, values without a number on both sides", MathOp::Sum,
       {{nanA, nanB}, {nanB, nanA}, {nanA, 1}, {2, nanB}, {nanA, inf}}},
      {"ratio, values without a number on both sides", MathOp::Ratio,
       {{nanA, nanB}, {nanB, nanA}, {nanA, 1}, {2, nanB}, {nanA, -inf}}},
      {"sum of 0.3 and 1.7 times values without a number on both sides", MathOp::Sum,
       {{nanA, nanB}, {nanB, nanA}, {nanA, 1}, {2, nanB}, {nanA, inf}}, 1.7, 0.3},
      {"ratio of 0.3 times values without a number on both sides", MathOp::Ratio,
       {{nanA, nanB}, {nanB, nanA}, {nanA, 1}, {2, nanB}, {nanA, -inf}}, 1, 0.3},
      // Products that round, never fused into the sum by any copy of the loops.
      {"sum, a = b = 0.1 of values and their opposites", MathOp::Sum, opposites(), 0.1, 0.1},
  };
  int file = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Ones, with the case's pairs from point 3 on, every seventh point.
    const int n = std::max<int>(300, 7 * static_cast<int>(c.pairs.size()) + 10);
    data::DataSet f1 = Trace(0, 0.5, n, [](double) { return 1.0; }), f2 = f1;
    for (std::size_t k = 0; k < c.pairs.size(); ++k) {
      f1.Y[3 + 7 * k] = c.pairs[k].first;
      f2.Y[3 + 7 * k] = c.pairs[k].second;
    }
    data::DataSet m2 = f2;  // File 2 in memory, as its file holds it
    m2.Header.FileKind = data::kInNoFile;
    makeHuge(f1, data::kBinaryTraceFile, ("u" + std::to_string(++file) + ".fxw").c_str());
    makeHuge(f2, data::kBinaryTraceFile, ("v" + std::to_string(file) + ".fxw").c_str());
    const MathResult given = CombineTwoTraces(f1, f2, c.op, c.a, c.b, {}, {});
    const MathResult general = CombineTwoTraces(f1, m2, c.op, c.a, c.b, {}, {});
    ASSERT_EQ(given.ok, general.ok) << given.message << " / " << general.message;
    EXPECT_EQ(given.message, general.message);
    if (!given.ok) continue;
    EXPECT_EQ(given.notice, general.notice);
    std::vector<double> X1, Y1, X2, Y2;
    points(given.trace.FileName, X1, Y1);
    points(general.trace.FileName, X2, Y2);
    ASSERT_EQ(Y1.size(), Y2.size());
    auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    std::size_t same = 1;
    while (same < Y1.size() && bits(X1[same]) == bits(X2[same]) && bits(Y1[same]) == bits(Y2[same]))
      ++same;
    EXPECT_EQ(same, Y1.size()) << "point " << same;
  }
}

// The sum on one grid at the lengths where its result's blocks fill up (one block written on the
// calling thread, the writer's thread from one point more, the ring of four blocks filled to its
// last point and one point beyond): the general merge's points, to the byte; and a result that
// cannot be written whole (a file size limit partway, or on the first block) is refused as a
// failed save, with no file left behind.
TEST_F(TraceMath, SumOnOneGridAtTheEdgesOfItsWriteBlocks) {
  constexpr std::int64_t kBlock = 131072;  // points of a block of the result
  for (const std::int64_t n : {kBlock, kBlock + 1, 4 * kBlock, 4 * kBlock + 1}) {
    SCOPED_TRACE(testing::Message() << n << " points");
    const auto N = static_cast<int>(n);
    data::DataSet f1 = Trace(0, 0.001, N, [](double x) { return std::sin(x); });
    data::DataSet f2 = Trace(0, 0.001, N, [](double x) { return 2 + std::cos(3 * x); });
    makeHuge(f1, data::kBinaryTraceFile, ("w" + std::to_string(n) + "a.fxw").c_str());
    makeHuge(f2, data::kBinaryTraceFile, ("w" + std::to_string(n) + "b.fxw").c_str());
    const data::DataSet m2 = heldInMemory(f2);  // File 2 in memory
    const MathResult given = CombineTwoTraces(f1, f2, MathOp::Sum, 0.3, 1.7, {}, {});
    const MathResult general = CombineTwoTraces(f1, m2, MathOp::Sum, 0.3, 1.7, {}, {});
    ASSERT_TRUE(given.ok) << given.message;
    ASSERT_TRUE(general.ok) << general.message;
    EXPECT_EQ(given.count, N);
    EXPECT_EQ(general.count, N);
    {
      const std::string a = fxtest::ReadBytes(given.trace.FileName),
                        b = fxtest::ReadBytes(general.trace.FileName);
      std::size_t same = 0;
      while (same < a.size() && same < b.size() && a[same] == b[same]) ++same;
      EXPECT_EQ(same, a.size()) << a.size() << " " << b.size();
    }
    std::filesystem::remove(given.trace.FileName);
    std::filesystem::remove(general.trace.FileName);

    // A limit within the second block (within the first where there is one); a write past it
    // fails, which the sum must not take for a result.
    const std::int64_t header = 2048;
    for (const std::int64_t limit : {header + kBlock * 8 / 2, header + kBlock * 8 * 3 / 2}) {
      if (limit >= header + n * 8) continue;
      SCOPED_TRACE(testing::Message() << "limit " << limit);
      MathResult cut;
      {
        const fxtest::FileSizeLimit limited(limit);
        ASSERT_TRUE(limited.set());
        cut = CombineTwoTraces(f1, f2, MathOp::Sum, 0.3, 1.7, {}, {});
      }
      EXPECT_FALSE(cut.ok);
      EXPECT_EQ(cut.message, data::kSaveFailureText);
      EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp")));
    }
  }
}

// The general merge writes its result a buffer of 8192 points at a time, and its last point
// apart: where the points before it fill the buffer exactly, the last one goes after them.
TEST_F(TraceMath, GeneralMergesLastPointAfterAFullBuffer) {
  for (const int n : {8192, 8193, 16385}) {
    for (const MathOp op : {MathOp::Sum, MathOp::Ratio}) {
      SCOPED_TRACE(testing::Message() << n << " points, " << OperationName(op));
      const data::DataSet f1 = Trace(0, 1, n, [](double x) { return x; }),
                          f2 = Trace(0, 1, n, [](double) { return 2.0; });
      const MathResult r = CombineTwoTraces(f1, f2, op, 1, 1, {}, {});
      ASSERT_TRUE(r.ok) << r.message;
      EXPECT_EQ(r.count, n);
      std::vector<double> X, Y;
      points(r.trace.FileName, X, Y);
      ASSERT_EQ(X.size(), static_cast<std::size_t>(n) + 1);
      EXPECT_EQ(X[static_cast<std::size_t>(n)], n - 1);
      EXPECT_EQ(Y[static_cast<std::size_t>(n)], op == MathOp::Sum ? n + 1 : (n - 1) / 2.0);
    }
  }
}

// Point counts that leave a buffer of the result exactly full before a write, on every road of
// the sum and the ratio from files: one grid of one step, one grid of an X per point with runs
// at one X, and grids apart (the general merge, from the files' blocks). Each gives the bytes of
// the general merge with File 2 in memory, and no failed save.
TEST_F(TraceMath, FileRoadsAtTheEdgesOfTheResultsBuffers) {
  enum class Road { OneStep, RunsOfOneX, GridsApart };
  int file = 0;
  for (const int n : {8192, 8193, 16384, 16385, 131072, 131073}) {
    for (const Road road : {Road::OneStep, Road::RunsOfOneX, Road::GridsApart}) {
      data::DataSet f1 = Trace(0, 0.001, n, [](double x) { return std::sin(x); });
      data::DataSet f2 = Trace(road == Road::GridsApart ? 0.00025 : 0, 0.001, n,
                               [](double x) { return 2 + std::cos(3 * x); });
      if (road == Road::RunsOfOneX) {
        for (int k = 2; k <= n; ++k) f1.X[k] = f2.X[k] = f1.X[k - 1] + (k % 3 != 0 ? 0.001 : 0);
      }
      const bool xPerPoint = road == Road::RunsOfOneX;
      ++file;
      makeHuge(f1, data::kBinaryTraceFile, ("e" + std::to_string(file) + "a.fxw").c_str(),
               xPerPoint);
      makeHuge(f2, data::kBinaryTraceFile, ("e" + std::to_string(file) + "b.fxw").c_str(),
               xPerPoint);
      const data::DataSet m2 = heldInMemory(f2);  // File 2 in memory
      for (const MathOp op : {MathOp::Sum, MathOp::Ratio}) {
        SCOPED_TRACE(testing::Message() << n << " points, road " << static_cast<int>(road)
                                        << ", " << OperationName(op));
        const MathResult given = CombineTwoTraces(f1, f2, op, 0.3, 1.7, {}, {});
        const MathResult general = CombineTwoTraces(f1, m2, op, 0.3, 1.7, {}, {});
        ASSERT_TRUE(given.ok) << given.message;
        ASSERT_TRUE(general.ok) << general.message;
        EXPECT_EQ(given.count, general.count);
        EXPECT_GE(given.count, n - 1);
        EXPECT_TRUE(fxtest::ReadBytes(given.trace.FileName) ==
                    fxtest::ReadBytes(general.trace.FileName));
        std::filesystem::remove(given.trace.FileName);
        std::filesystem::remove(general.trace.FileName);
      }
    }
  }
}

// Coefficients whose products round, of every size and sign, with values of many sizes, on one
// grid whose X run together (one step, or an X per point with runs of a few points), or not,
// across the reads: the one-grid road gives the general merge's bytes (File 2 in memory), its
// notices and refusals. Values without a number and infinities here and there leave it on its
// road; where values overflow or underflow single precision, or File 2 is 0, the general
// merge takes over and must say the same.
TEST_F(TraceMath, RoundingCoefficientsOnOneGridGiveTheGeneralMergesBytes) {
  std::uint32_t seed = 777;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  auto value = [&next](std::uint32_t lowest, std::uint32_t highest) {
    const std::uint32_t exponent = lowest + next() % (highest - lowest + 1);
    return std::bit_cast<float>((next() & 0x807fffffu) | exponent << 23);
  };
  const float inf = std::numeric_limits<float>::infinity();
  const double coefficients[][2] = {{0.1, 1},  {1.0 / 3, -2.7}, {1e-30, 1e30},
                                    {1, 0.1},  {-2.7, 1.0 / 3}, {1e30, 1e-30}};
  constexpr int kN = 40000;
  int file = 0;
  for (const int grid : {0, 1, 2}) {  // one step run together, X per point with runs, without
    for (const bool edges : {false, true}) {
      data::DataSet f1 = Trace(grid == 0 ? 16777216.0 - 20000 : 0, grid == 0 ? 1 : 0.001, kN,
                               [](double) { return 1.0; });
      if (grid == 1) {
        for (int k = 2; k <= kN; ++k) f1.X[k] = f1.X[k - 1] + (next() % 3 != 0 ? 0.001 : 0);
      }
      data::DataSet f2 = f1;
      for (int k = 1; k <= kN; ++k) {
        f1.Y[k] = value(110, 145);
        f2.Y[k] = value(110, 145);
        if (next() % 500 != 0) continue;
        switch (next() % (edges ? 7 : 3)) {
          case 0: f1.Y[k] = std::nanf(""); break;
          case 1: f2.Y[k] = -inf; break;
          case 2: f1.Y[k] = inf; break;
          case 3: f2.Y[k] = 0; break;
          case 4: f1.Y[k] = std::numeric_limits<float>::max(); break;
          case 5: f2.Y[k] = value(1, 10); break;
          default: f2.Y[k] = value(240, 254); break;
        }
      }
      data::DataSet m2 = f2;  // File 2 in memory, as its file holds it
      for (double& x : m2.X) x = static_cast<float>(x);
      for (double& y : m2.Y) y = static_cast<float>(y);
      m2.Header.FileKind = data::kInNoFile;
      ++file;
      makeHuge(f1, data::kBinaryTraceFile, ("c" + std::to_string(file) + "a.fxw").c_str(),
               grid != 0);
      makeHuge(f2, data::kBinaryTraceFile, ("c" + std::to_string(file) + "b.fxw").c_str(),
               grid != 0);
      f1.Header.FirstX = f2.Header.FirstX = m2.Header.FirstX = static_cast<float>(m2.X[1]);
      f1.Header.LastX = f2.Header.LastX = m2.Header.LastX = static_cast<float>(m2.X[kN]);
      for (const auto& c : coefficients) {
        for (const MathOp op : {MathOp::Sum, MathOp::Ratio}) {
          SCOPED_TRACE(testing::Message() << "grid " << grid << (edges ? ", edges" : "") << ", a "
                                          << c[0] << ", b " << c[1] << ", " << OperationName(op));
          const MathResult given = CombineTwoTraces(f1, f2, op, c[0], c[1], {}, {});
          const MathResult general = CombineTwoTraces(f1, m2, op, c[0], c[1], {}, {});
          ASSERT_EQ(given.ok, general.ok) << given.message << " / " << general.message;
          EXPECT_EQ(given.message, general.message);
          EXPECT_EQ(given.notice, general.notice);
          if (!given.ok) continue;
          EXPECT_TRUE(fxtest::ReadBytes(given.trace.FileName) ==
                      fxtest::ReadBytes(general.trace.FileName));
          std::filesystem::remove(given.trace.FileName);
          std::filesystem::remove(general.trace.FileName);
        }
      }
    }
  }
}

// Traces that stay in their files, longer than a read of their points, combine as the same
// points held in memory do, to the byte: on grids of their own, on one grid (where the merge
// takes runs of points at a time, and a sum from one first X goes straight through the files'
// reads, also with an X per point), on one grid whose single-precision X run together from point
// 20000 on (runs of points at one X, which meet point by point), the same over many of the blocks
// the sum writes at once, with an X per point
// that runs together from the first point on and across the reads, with an X per point of which one
// is off the grid (also after many blocks written) or goes back, two of one step and length from
// different first X, and one trace in its file with the other in memory.
TEST_F(TraceMath, HugeFilesCombineAsTheirPointsInMemory) {
  data::DataSet f1 = Trace(0, 0.001, 40000, [](double x) { return 2 + std::sin(40 * x); });
  data::DataSet f2 = Trace(0.0005, 0.0007, 50001, [](double x) { return 3 + std::cos(25 * x); });
  data::DataSet f3 = Trace(0.002, 0.001, 39000, [](double x) { return 1 + std::cos(9 * x); });
  data::DataSet f4 = Trace(0, 0.001, 40000, [](double x) { return 1e-3 * std::cos(9 * x); });
  f4.Y[777] = std::nan("");
  constexpr double kCrowded = 16777216.0 - 20000;
  data::DataSet f5 = Trace(kCrowded, 1, 40000, [](double x) { return std::sin(x); });
  data::DataSet f6 = Trace(kCrowded, 1, 40000, [](double x) { return std::cos(x); });
  makeHuge(f1, data::kBinaryTraceFile, "f1.fxw");
  makeHuge(f2, data::kBinaryTraceFile, "f2.fxw");
  makeHuge(f3, data::kBinaryTraceFile, "f3.fxw");
  makeHuge(f4, data::kBinaryTraceFile, "f4.fxw");
  makeHuge(f5, data::kBinaryTraceFile, "f5.fxw");
  makeHuge(f6, data::kBinaryTraceFile, "f6.fxw");
  // An X per point: one grid, and the same but for one point of File 2 in the second read.
  data::DataSet f7 = Trace(0, 0.001, 40000, [](double x) { return 2 + std::sin(40 * x); });
  data::DataSet f8 = Trace(0, 0.001, 40000, [](double x) { return 1 + std::cos(9 * x); });
  data::DataSet f9 = f8;
  f9.X[30000] += 0.0004;
  makeHuge(f7, data::kBinaryTraceFile, "f7.fxw", true);
  makeHuge(f8, data::kBinaryTraceFile, "f8.fxw", true);
  makeHuge(f9, data::kBinaryTraceFile, "f9.fxw", true);
  // Runs of three and four points at one X, the first five points at the first X, a value that is
  // not a number inside a run of File 2 (one run spans two reads) and one at the start of a run
  // of File 1.
  data::DataSet f10 = f7, f11 = f8;
  for (int k = 1; k <= 40000; ++k) {
    const double x = k <= 5 ? 0 : 0.001 * std::floor(k / 3.3);
    f10.X[static_cast<std::size_t>(k)] = f11.X[static_cast<std::size_t>(k)] = x;
  }
  f11.Y[16386] = std::nan("");
  f10.Y[24420] = std::nan("");
  makeHuge(f10, data::kBinaryTraceFile, "f10.fxw", true);
  makeHuge(f11, data::kBinaryTraceFile, "f11.fxw", true);
  // One grid that goes back once: both traces have point 20000 at the X of point 19998.
  data::DataSet f12 = f7, f13 = f8;
  f12.X[20000] = f13.X[20000] = f7.X[19998];
  makeHuge(f12, data::kBinaryTraceFile, "f12.fxw", true);
  makeHuge(f13, data::kBinaryTraceFile, "f13.fxw", true);
  // One grid of more points than the sum writes at once (its blocks filled and written in
  // turn, more than once round), not a multiple of them, its X run together from point 70001 on
  // across the blocks, a value of File 2 that is not a number among them.
  constexpr double kLong = 16777216.0 - 70000;
  constexpr int kRound = 600001;  // more than the four blocks of 131072 points the writer turns
  data::DataSet f14 = Trace(kLong, 1, kRound, [](double x) { return std::sin(x / 7); });
  data::DataSet f15 = Trace(kLong, 1, kRound, [](double x) { return std::cos(x / 5); });
  f15.Y[100001] = f15.Y[560001] = std::nan("");
  makeHuge(f14, data::kBinaryTraceFile, "f14.fxw");
  makeHuge(f15, data::kBinaryTraceFile, "f15.fxw");
  // An X per point over as many points, one X of File 2 off the grid after once round the blocks.
  data::DataSet f16 = Trace(0, 0.001, kRound, [](double x) { return 2 + std::sin(40 * x); });
  data::DataSet f17 = Trace(0, 0.001, kRound, [](double x) { return 1 + std::cos(9 * x); });
  f17.X[550000] += 0.0004;
  makeHuge(f16, data::kBinaryTraceFile, "f16.fxw", true);
  makeHuge(f17, data::kBinaryTraceFile, "f17.fxw", true);
  // One step and as many points as f1, from a later first X: a sum point by point would add
  // points that lie at different X.
  data::DataSet f18 = Trace(0.0025, 0.001, 40000, [](double x) { return 1 + std::cos(9 * x); });
  makeHuge(f18, data::kBinaryTraceFile, "f18.fxw");
  // The same points in memory, as the files hold them.
  auto held = [this](data::DataSet& f) { return heldInMemory(f); };
  const data::DataSet m1 = held(f1), m2 = held(f2), m3 = held(f3), m4 = held(f4), m5 = held(f5),
                      m6 = held(f6), m7 = held(f7), m8 = held(f8), m9 = held(f9), m10 = held(f10),
                      m11 = held(f11), m12 = held(f12), m13 = held(f13), m14 = held(f14),
                      m15 = held(f15), m16 = held(f16), m17 = held(f17), m18 = held(f18);
  struct Pair {
    const char* name;
    const data::DataSet &a, &b;    // as given
    const data::DataSet &ma, &mb;  // both in memory
  } pairs[] = {
      {"grids of their own", f1, f2, m1, m2},
      {"File 2 earlier", f2, f1, m2, m1},
      {"one grid", f1, f3, m1, m3},
      {"one grid, File 2 earlier", f3, f1, m3, m1},
      {"File 2 in memory", f1, m3, m1, m3},
      {"File 1 in memory", m2, f1, m2, m1},
      {"one grid from one first X", f1, f4, m1, m4},
      {"one step and length, File 2 later", f1, f18, m1, m18},
      {"one step and length, File 2 earlier", f18, f1, m18, m1},
      {"one grid, X run together", f5, f6, m5, m6},
      {"X per point, one grid", f7, f8, m7, m8},
      {"X per point, one X off the grid", f7, f9, m7, m9},
      {"X per point, one grid, X run together", f10, f11, m10, m11},
      {"X per point, one grid going back once", f12, f13, m12, m13},
      {"one grid, many blocks, X run together", f14, f15, m14, m15},
      {"X per point, many blocks, one X off the grid", f16, f17, m16, m17},
  };
  for (const Pair& p : pairs) {
    for (MathOp op : {MathOp::Sum, MathOp::Ratio}) {
      SCOPED_TRACE(testing::Message() << p.name << (op == MathOp::Sum ? ", sum" : ", ratio"));
      const MathResult given = CombineTwoTraces(p.a, p.b, op, 0.3, 1.7, {}, {});
      const MathResult inMemory = CombineTwoTraces(p.ma, p.mb, op, 0.3, 1.7, {}, {});
      ASSERT_TRUE(given.ok) << given.message;
      ASSERT_TRUE(inMemory.ok) << inMemory.message;
      EXPECT_GT(given.count, 35000);
      EXPECT_EQ(given.count, inMemory.count);
      std::vector<double> X1, Y1, X2, Y2;
      points(given.trace.FileName, X1, Y1);
      points(inMemory.trace.FileName, X2, Y2);
      // Bit for bit: a point that is not a number is the same one in both.
      auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
      std::size_t same = 0;
      while (same < X1.size() && same < X2.size() && bits(X1[same]) == bits(X2[same]) &&
             bits(Y1[same]) == bits(Y2[same]))
        ++same;
      EXPECT_EQ(same, X1.size()) << "point " << same;
    }
  }
}

// Traces of several points at one X: the k-th point of File 1's run meets the k-th of File 2's
// run at that X (the last of File 2's where it is shorter), also where one trace starts earlier
// and the other starts with a run, and where both end with one. In memory, with both traces in
// their files (the general merge from the files' blocks, or the sum on one grid where both hold
// the same X) and with File 1 in its file and File 2 in memory, for the sum and the ratio.
TEST_F(TraceMath, RunsAtOneXMeetPointByPoint) {
  using Points = std::vector<std::pair<double, double>>;  // X, Y
  struct Case {
    const char* what;
    Points f1, f2;
    Points met;  // at each point of the result, File 1's Y and File 2's Y that meet there
    std::vector<double> x;
  };
  const Case cases[] = {
      {"runs of one length",
       {{0, 1}, {1, 1}, {1, 1}, {1, 1}, {2, 1}},
       {{0, 1}, {1, 1}, {1, 5}, {1, 9}, {2, 1}},
       {{1, 1}, {1, 1}, {1, 5}, {1, 9}, {1, 1}},
       {0, 1, 1, 1, 2}},
      {"File 2's run shorter",
       {{0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 1}},
       {{0, 1}, {1, 5}, {1, 9}, {2, 1}},
       {{1, 1}, {2, 5}, {3, 9}, {4, 9}, {1, 1}},
       {0, 1, 1, 1, 2}},
      {"File 2's run longer",
       {{0, 1}, {1, 2}, {1, 3}, {2, 1}},
       {{0, 1}, {1, 5}, {1, 9}, {1, 7}, {2, 1}},
       {{1, 1}, {2, 5}, {3, 9}, {1, 1}},
       {0, 1, 1, 2}},
      {"File 2 earlier, both with a run at File 1's first X",
       {{0, 2}, {0, 3}, {1, 1}, {2, 1}},
       {{-1, 3}, {0, 5}, {0, 9}, {1, 1}, {2, 1}},
       {{2, 5}, {3, 9}, {1, 1}, {1, 1}},
       {0, 0, 1, 2}},
      {"File 1 earlier, both with a run at File 2's first X",
       {{-1, 1}, {0, 2}, {0, 3}, {1, 1}, {2, 1}},
       {{0, 5}, {0, 9}, {1, 1}, {2, 1}},
       {{2, 5}, {3, 9}, {1, 1}, {1, 1}},
       {0, 0, 1, 2}},
      {"runs at the first X",
       {{0, 2}, {0, 3}, {0, 4}, {1, 1}},
       {{0, 5}, {0, 6}, {0, 7}, {1, 1}},
       {{2, 5}, {3, 6}, {4, 7}, {1, 1}},
       {0, 0, 0, 1}},
      {"runs at the last X",
       {{0, 1}, {1, 1}, {2, 2}, {2, 3}},
       {{0, 1}, {1, 1}, {2, 5}, {2, 9}},
       {{1, 1}, {1, 1}, {2, 5}, {3, 9}},
       {0, 1, 2, 2}},
  };
  auto trace = [](const Points& points) {
    data::DataSet d = Trace(0, 1, 0, [](double) { return 0.0; });
    for (const auto& [x, y] : points) {
      d.X.push_back(x);
      d.Y.push_back(y);
    }
    d.PointCount = d.Header.PointCount = static_cast<std::int32_t>(points.size());
    d.Header.FirstX = static_cast<float>(points.front().first);
    d.Header.LastX = static_cast<float>(points.back().first);
    return d;
  };
  enum class Road { InMemory, InFiles, File1InFile };
  int file = 0;
  for (const Case& c : cases) {
    for (const Road road : {Road::InMemory, Road::InFiles, Road::File1InFile}) {
      data::DataSet f1 = trace(c.f1), f2 = trace(c.f2);
      ++file;
      if (road != Road::InMemory)
        makeHuge(f1, data::kBinaryTraceFile, ("r" + std::to_string(file) + "a.fxw").c_str(), true);
      if (road == Road::InFiles)
        makeHuge(f2, data::kBinaryTraceFile, ("r" + std::to_string(file) + "b.fxw").c_str(), true);
      for (const MathOp op : {MathOp::Sum, MathOp::Ratio}) {
        SCOPED_TRACE(testing::Message()
                     << c.what << ", road " << static_cast<int>(road) << ", " << OperationName(op));
        const MathResult r = CombineTwoTraces(f1, f2, op, 1, 1, {}, {});
        ASSERT_TRUE(r.ok) << r.message;
        std::vector<double> X, Y;
        points(r.trace.FileName, X, Y);
        ASSERT_EQ(r.count, static_cast<std::int32_t>(c.x.size()));
        for (std::size_t k = 0; k < c.x.size(); ++k) {
          const auto [y1, y2] = c.met[k];
          EXPECT_EQ(X[k + 1], c.x[k]) << "point " << k + 1;
          EXPECT_EQ(Y[k + 1], static_cast<float>(op == MathOp::Sum ? y1 + y2 : y1 / y2))
              << "point " << k + 1;
        }
      }
    }
  }
}

// File 2's X beside File 1's by half the merge tolerance (a thousandth of the step): the first
// points meet with their own values, then File 2 is interpolated at each X of File 1, a long
// trace over (File 2 of 0 and 1 in turn gives 0.9995 and 0.0005 at File 1's X, not its own 1 and
// 0); in memory, and with both traces in their files of one step (the general merge from the
// files, in stretches of many points at a time).
TEST_F(TraceMath, FileTwoWithinTheToleranceIsInterpolatedAtFileOnesX) {
  constexpr int kN = 3000;
  for (const bool huge : {false, true}) {
    SCOPED_TRACE(huge ? "in their files" : "in memory");
    data::DataSet f1 = Trace(0, 1, kN, [](double) { return 0.0; });
    data::DataSet f2 = Trace(0.0005, 1, kN, [](double x) { return std::lround(x) % 2; });
    if (huge) {
      makeHuge(f1, data::kBinaryTraceFile, "t1.fxw");
      makeHuge(f2, data::kBinaryTraceFile, "t2.fxw");
    }
    const MathResult r = CombineTwoTraces(f1, f2, MathOp::Sum, 1, 1, {}, {});
    ASSERT_TRUE(r.ok) << r.message;
    std::vector<double> X, Y;
    points(r.trace.FileName, X, Y);
    ASSERT_EQ(r.count, kN);
    EXPECT_EQ(Y[1], 0);
    int wrong = 0;
    for (int k = 2; k <= kN; ++k) {
      EXPECT_EQ(X[static_cast<std::size_t>(k)], k - 1);
      const double below = (k - 2) % 2, above = (k - 1) % 2;
      const double want = below + 0.9995 * (above - below);
      if (std::fabs(Y[static_cast<std::size_t>(k)] - want) > 1e-4 && ++wrong <= 3)
        ADD_FAILURE() << "point " << k << ": " << Y[static_cast<std::size_t>(k)] << " for " << want;
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace analysis
