// Processing of 1,000,000-point binary traces that stay in their files: smoothing, linear
// resampling and base-line subtraction into temporary result files, the sum of two traces (on
// one grid, also of 1e7 and 1e8 points) and the change of time origin of a trace with an X per
// point, each beside a plain buffered copy of the same files in the same run (for the time
// origin, which rewrites the user's file, also the copy forced to the disk as it is). The counter
// gives the points held in memory, which does not grow with the trace.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "analysis/point_stream.h"
#include "analysis/temp_results.h"
#include "analysis/time_origin.h"
#include "analysis/trace_math.h"
#include "analysis/trace_processing.h"
#include "data/binary_trace.h"
#include "data/data_state.h"
#include "data/trace_file.h"
#include "plain_read.h"

namespace {

constexpr std::int32_t kPoints = 1'000'000;

// A huge trace's file of n points: constant step, or an X per point.
data::DataSet WriteTrace(const std::filesystem::path& path, float step, double phase,
                         std::int32_t n = kPoints) {
  data::DataSet slot;
  slot.FileName = path.string();
  slot.Header.XUnit = "s";
  slot.Header.YUnit = "Absorbance";
  slot.Header.XStep = step;
  slot.Header.FirstX = 0;
  slot.Header.LastX = static_cast<float>(1e-5 * (n - 1));
  slot.Header.PointCount = n;
  slot.Header.FileKind = data::kBinaryTraceFile;
  slot.Header.Decimation = std::max(1, n / 1000);
  slot.Header.XAscending = -1;
  data::TracePointWriter w;
  if (!w.open(slot.FileName, data::kBinaryTraceFile, slot.Header, {}, n, step, 0, false).ok())
    std::abort();
  for (std::int32_t i = 1; i <= n; ++i) {
    const double t = 1e-5 * (i - 1);
    w.writePoint(t, 0.8 * (1 - std::exp(-t * 3)) + 0.01 * std::sin(i * 0.7 + phase));
  }
  if (!w.commit().ok()) std::abort();
  return slot;
}

struct Source {
  std::filesystem::path dir;
  data::DataSet slot, second, perPoint;

  Source() {
    std::string templ = (std::filesystem::temp_directory_path() / "fxbench-XXXXXX").string();
    dir = ::mkdtemp(templ.data());
    data::gTempFolder = (dir / "tmp").string();
    data::gTempFiles.Letters = "bp";
    slot = WriteTrace(dir / "source.fxw", 1e-5f, 0);
    second = WriteTrace(dir / "second.fxw", 1e-5f, 1);
    perPoint = WriteTrace(dir / "xy.fxw", 0, 2);
  }
  ~Source() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Source& source() {
  static Source s;
  return s;
}

void Done(const analysis::StreamResult& r, benchmark::State& state) {
  if (!r.ok) state.SkipWithError(r.message.c_str());
  std::remove(r.path.c_str());
}

void PlainCopy(const std::string& from, const std::string& target) {
  static std::vector<char> buffer(1 << 16);
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = std::fopen(target.c_str(), "wb");
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
    std::fwrite(buffer.data(), 1, n, out);
  std::fclose(in);
  std::fclose(out);
}

// The yardsticks copy into a new file each time and remove it, as each result is a new file
// that the benchmark removes: a file written over in place would be pushed to the disk at its
// close by the file system (it was emptied and written again), which no result is.
void PlainCopyToNewFile(const std::string& from, const std::string& target) {
  PlainCopy(from, target);
  std::remove(target.c_str());
}

// The yardstick: a buffered copy of the step file.
void BM_PlainCopy(benchmark::State& state) {
  const std::string target = (source().dir / "copy.bin").string();
  for (auto _ : state) PlainCopyToNewFile(source().slot.FileName, target);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

// A trace of n points with an X per point: successive single-precision values from 1, which
// stay apart at any count (a constant step cannot: at 1e8 points its single-precision X run
// together, and the sum takes the general merge).
data::DataSet WritePairsTrace(const std::filesystem::path& path, double phase, std::int32_t n) {
  data::DataSet slot;
  slot.FileName = path.string();
  slot.Header.XUnit = "s";
  slot.Header.YUnit = "Absorbance";
  slot.Header.XStep = 0;
  slot.Header.FirstX = 1;
  slot.Header.LastX = std::bit_cast<float>(std::bit_cast<std::uint32_t>(1.0f) + (n - 1));
  slot.Header.PointCount = n;
  slot.Header.FileKind = data::kBinaryTraceFile;
  slot.Header.Decimation = std::max(1, n / 1000);
  slot.Header.XAscending = -1;
  data::TracePointWriter w;
  if (!w.open(slot.FileName, data::kBinaryTraceFile, slot.Header, {}, n, 0, 0, false).ok())
    std::abort();
  for (std::int32_t i = 1; i <= n; ++i) {
    const float x = std::bit_cast<float>(std::bit_cast<std::uint32_t>(1.0f) + (i - 1));
    w.writePoint(x, 0.8 * (1 - std::exp(-1e-5 * i)) + 0.01 * std::sin(i * 0.7 + phase));
  }
  if (!w.commit().ok()) std::abort();
  return slot;
}

// Two traces of n points on one grid, written the first time a benchmark asks for them: 1e6,
// 1e7 or 1e8 points, of one step from one first X (4, 40 or 400 MB each) or with an X per point
// (twice as large).
struct SumPair {
  data::DataSet first, second;
  // The sum and the ratio as the general merge makes them, with the second trace's points held
  // in memory: what every timed sum and ratio must give, to the byte.
  std::string expected, expectedRatio;
  // The same with coefficients whose products round (0.3 and 1.7), which the coefficients of 1
  // never do. A product fused into the sum moves the double result by an ulp at most, which
  // shows in its single-precision value only now and then: the trace math's tests of values
  // and their opposites, whose rounded products cancel to 0, show it at every point.
  std::string weighted, weightedRatio;
};

constexpr double kWeightA = 0.3, kWeightB = 1.7;

// A file's points, 1-based; false when it cannot be read.
bool ReadPoints(const std::string& path, std::vector<double>& X, std::vector<double>& Y) {
  data::BinaryTraceFile f;
  return f.open(path) == data::TraceFileError::None && f.readPoints(1, 1, f.pointCount(), X, Y);
}

SumPair& sumPair(std::int32_t n, bool perPoint) {
  static std::map<std::pair<std::int32_t, bool>, SumPair> pairs;
  auto [at, fresh] = pairs.try_emplace({n, perPoint});
  if (!fresh) return at->second;
  SumPair& p = at->second;
  const std::string tag = std::to_string(n) + (perPoint ? "xy" : "");
  const auto name = [&](const char* which) { return source().dir / (which + tag + ".fxw"); };
  p.first =
      perPoint ? WritePairsTrace(name("sum1_"), 0, n) : WriteTrace(name("sum1_"), 1e-5f, 0, n);
  p.second =
      perPoint ? WritePairsTrace(name("sum2_"), 1, n) : WriteTrace(name("sum2_"), 1e-5f, 1, n);
  data::DataSet held = p.second;
  if (!ReadPoints(held.FileName, held.X, held.Y)) std::abort();
  for (double& x : held.X) x = static_cast<float>(x);
  held.Header.Decimation = 0;
  held.Header.FileKind = data::kInNoFile;
  held.PointCount = n;
  for (const auto op : {analysis::MathOp::Sum, analysis::MathOp::Ratio}) {
    const bool sum = op == analysis::MathOp::Sum;
    for (const bool weighted : {false, true}) {
      const analysis::MathResult r = analysis::CombineTwoTraces(
          p.first, held, op, weighted ? kWeightA : 1, weighted ? kWeightB : 1, {}, {});
      if (!r.ok) std::abort();
      (weighted ? (sum ? p.weighted : p.weightedRatio) : (sum ? p.expected : p.expectedRatio)) =
          ReadAll(r.trace.FileName);
      std::remove(r.trace.FileName.c_str());
    }
  }
  return p;
}

// The sizes of the sum and the ratio: from the small and middle-sized traces a user meets most
// (1e4 and 1e5 points) to the largest.
const std::vector<std::int64_t> kTwoTraceSizes = {10'000, 100'000, 1'000'000, 10'000'000,
                                                  100'000'000};

// The yardstick of the sum: copies of both files, each into a new file removed outside the timing,
// as the sum's result is: removing a file of hundreds of megabytes whose pages the system has begun
// to write back waits for them, and that wait fell on whichever came after the write-back began.
void BM_PlainCopyOfBoth(benchmark::State& state) {
  const SumPair& p = sumPair(static_cast<std::int32_t>(state.range(0)), state.range(1) != 0);
  const std::string target = (source().dir / "copy.bin").string();
  const std::string target2 = (source().dir / "copy2.bin").string();
  for (auto _ : state) {
    PlainCopy(p.first.FileName, target);
    PlainCopy(p.second.FileName, target2);
    state.PauseTiming();
    std::remove(target.c_str());
    std::remove(target2.c_str());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlainCopyOfBoth)
    ->ArgsProduct({kTwoTraceSizes, {0, 1}})
    ->ArgNames({"points", "x_per_point"})
    ->Unit(benchmark::kMillisecond);

// The yardstick of the time origin: a copy of the X-per-point file.
void BM_PlainCopyOfPairs(benchmark::State& state) {
  const std::string target = (source().dir / "copy.bin").string();
  for (auto _ : state) PlainCopyToNewFile(source().perPoint.FileName, target);
}
BENCHMARK(BM_PlainCopyOfPairs)->Unit(benchmark::kMillisecond);

// The yardstick of the time origin as it rewrites the user's file: the same copy into a new
// file beside the target, forced to the disk, renamed over the target, and the folder forced to
// the disk, as every save of the user's data is made.
void BM_FlushedCopyOfPairs(benchmark::State& state) {
  const std::string target = (source().dir / "flushed.bin").string();
  const std::string temp = target + ".new";
  const int folder = ::open(source().dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  PlainCopy(source().perPoint.FileName, target);
  for (auto _ : state) {
    PlainCopy(source().perPoint.FileName, temp);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0 || ::close(fd) != 0 ||
        ::rename(temp.c_str(), target.c_str()) != 0 || ::fsync(folder) != 0)
      state.SkipWithError("flushed copy failed");
  }
  ::close(folder);
  std::remove(target.c_str());
}
BENCHMARK(BM_FlushedCopyOfPairs)->Unit(benchmark::kMillisecond);

// The sum or the ratio of the pair, each first result checked to the byte.
void TwoTraces(benchmark::State& state, analysis::MathOp op) {
  const SumPair& p = sumPair(static_cast<std::int32_t>(state.range(0)), state.range(1) != 0);
  const std::string& expected = op == analysis::MathOp::Sum ? p.expected : p.expectedRatio;
  bool checked = false;
  for (auto _ : state) {
    const analysis::MathResult r = analysis::CombineTwoTraces(p.first, p.second, op, 1, 1, {}, {});
    if (!r.ok) state.SkipWithError(r.message.c_str());
    if (!checked) {
      state.PauseTiming();
      // Loudly, once per run: a result that is fast and wrong is no result.
      const analysis::MathResult w =
          analysis::CombineTwoTraces(p.first, p.second, op, kWeightA, kWeightB, {}, {});
      if (ReadAll(r.trace.FileName) != expected || !w.ok ||
          ReadAll(w.trace.FileName) != (op == analysis::MathOp::Sum ? p.weighted : p.weightedRatio)) {
        std::fprintf(stderr, "%s/%d: the result differs from the general merge's\n",
                     analysis::OperationName(op).c_str(), static_cast<int>(state.range(0)));
        std::abort();
      }
      std::remove(w.trace.FileName.c_str());
      checked = true;
      state.ResumeTiming();
    }
    state.PauseTiming();
    std::remove(r.trace.FileName.c_str());
    state.ResumeTiming();
  }
}

void BM_SumOfTwoTraces(benchmark::State& state) {
  TwoTraces(state, analysis::MathOp::Sum);
}
BENCHMARK(BM_SumOfTwoTraces)
    ->ArgsProduct({kTwoTraceSizes, {0, 1}})
    ->ArgNames({"points", "x_per_point"})
    ->Unit(benchmark::kMillisecond);

void BM_RatioOfTwoTraces(benchmark::State& state) {
  TwoTraces(state, analysis::MathOp::Ratio);
}
BENCHMARK(BM_RatioOfTwoTraces)
    ->ArgsProduct({kTwoTraceSizes, {0, 1}})
    ->ArgNames({"points", "x_per_point"})
    ->Unit(benchmark::kMillisecond);

void BM_ChangeTimeOriginPerPoint(benchmark::State& state) {
  // Back and forth, so that the file keeps its X between runs.
  double t0 = 1;
  for (auto _ : state) {
    if (!analysis::RewriteTimeOrigin(source().perPoint.FileName, data::kBinaryTraceFile, kPoints,
                                     -t0, t0)
             .ok)
      state.SkipWithError("rewrite failed");
    t0 = -t0;
  }
}
BENCHMARK(BM_ChangeTimeOriginPerPoint)->Unit(benchmark::kMillisecond);

// The source's points as the processing reads them (single-precision X and Y), 1-based.
bool SourcePoints(std::vector<double>& X, std::vector<double>& Y) {
  analysis::TracePointStream in;
  std::vector<float> x(kPoints), y(kPoints);
  if (!in.open(source().slot.FileName, source().slot.Header) ||
      in.read(x.data(), y.data(), kPoints) != kPoints)
    return false;
  X.assign(1, 0.0);
  Y.assign(1, 0.0);
  X.insert(X.end(), x.begin(), x.end());
  Y.insert(Y.end(), y.begin(), y.end());
  return true;
}

// The first result of each benchmark against the plain computation on the source's points,
// within what the tests of each path accept: the program stops where they differ, as a result
// that is fast and wrong is no result. `expected(X, Y, want)` gives the points the result must
// hold (1-based) from the source's.
template <typename Expected>
void CheckOnce(bool& checked, const analysis::StreamResult& r, const char* name, double tolerance,
               Expected expected, benchmark::State& state) {
  if (checked || !r.ok) return;
  checked = true;
  state.PauseTiming();
  std::vector<double> X, Y, wantX, wantY, gotX, gotY;
  if (!SourcePoints(X, Y) || !ReadPoints(r.path, gotX, gotY)) {
    std::fprintf(stderr, "%s: the source or the result cannot be read\n", name);
    std::abort();
  }
  expected(X, Y, wantX, wantY);
  if (gotY.size() != wantY.size()) {
    std::fprintf(stderr, "%s: %zu points written for %zu\n", name, gotY.size() - 1,
                 wantY.size() - 1);
    std::abort();
  }
  for (std::size_t i = 1; i < wantY.size(); ++i) {
    const bool same =
        std::fabs(gotX[i] - wantX[i]) <= tolerance && std::fabs(gotY[i] - wantY[i]) <= tolerance;
    if (!same) {
      std::fprintf(stderr, "%s: point %zu is (%.9g, %.9g) for (%.9g, %.9g)\n", name, i, gotX[i],
                   gotY[i], wantX[i], wantY[i]);
      std::abort();
    }
  }
  state.ResumeTiming();
}

// Temporary results are written whole and renamed, not forced to the disk: the program can
// make them again.
// range(0): the width of the window; the time hardly depends on it.
void BM_Smoothing(benchmark::State& state) {
  const auto width = static_cast<std::int32_t>(state.range(0));
  bool checked = false;
  for (auto _ : state) {
    const analysis::StreamResult r = analysis::SmoothHugeTrace(source().slot, width);
    // The moving mean of the points in memory, on the same grid.
    CheckOnce(checked, r, "BM_Smoothing", 1e-5,
              [width](const std::vector<double>& X, const std::vector<double>& Y,
                      std::vector<double>& wantX, std::vector<double>& wantY) {
                wantX = X;
                wantY = Y;
                if (!analysis::SmoothTrace(wantY, kPoints, width)) wantY.assign(1, 0.0);
              },
              state);
    Done(r, state);
  }
}
BENCHMARK(BM_Smoothing)->Arg(5)->Arg(32767)->Unit(benchmark::kMillisecond);

void BM_LinearResampling(benchmark::State& state) {
  constexpr std::int32_t kFactor = 10;
  bool checked = false;
  for (auto _ : state) {
    const analysis::StreamResult r = analysis::LinearSampleHugeTrace(source().slot, kFactor);
    // Each group's points added in their order, the mean rounded as the file holds it: to the
    // bit.
    CheckOnce(checked, r, "BM_LinearResampling", 0,
              [](const std::vector<double>& X, const std::vector<double>& Y,
                 std::vector<double>& wantX, std::vector<double>& wantY) {
                wantX.assign(1, 0.0);
                wantY.assign(1, 0.0);
                for (std::int32_t g = 0; g < kPoints / kFactor; ++g) {
                  double sx = 0, sy = 0;
                  for (std::int32_t j = 1; j <= kFactor; ++j) {
                    sx += X[static_cast<std::size_t>(g * kFactor + j)];
                    sy += Y[static_cast<std::size_t>(g * kFactor + j)];
                  }
                  wantX.push_back(static_cast<float>(sx / kFactor));
                  wantY.push_back(static_cast<float>(sy / kFactor));
                }
              },
              state);
    Done(r, state);
  }
}
BENCHMARK(BM_LinearResampling)->Unit(benchmark::kMillisecond);

void BM_BaseLineSubtraction(benchmark::State& state) {
  static constexpr analysis::StraightLine kLine{0.01f, 0.2f};
  bool checked = false;
  for (auto _ : state) {
    const analysis::StreamResult r = analysis::ApplyLineToHugeTrace(source().slot, kLine, -1, {});
    CheckOnce(checked, r, "BM_BaseLineSubtraction", 1e-4,
              [](const std::vector<double>& X, const std::vector<double>& Y,
                 std::vector<double>& wantX, std::vector<double>& wantY) {
                wantX = X;
                wantY = Y;
                for (std::size_t i = 1; i < Y.size(); ++i)
                  wantY[i] = Y[i] - (double{kLine.Slope} * X[i] + double{kLine.Offset});
              },
              state);
    Done(r, state);
  }
}
BENCHMARK(BM_BaseLineSubtraction)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
