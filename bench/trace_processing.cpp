// Processing of 1,000,000-point binary traces that stay in their files: smoothing, linear
// resampling and base-line subtraction into temporary result files, the sum of two traces and
// the change of time origin of a trace with an X per point, each beside a plain buffered copy
// of the same files in the same run. The counter gives the points held in memory,
// which does not grow with the trace.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/temp_results.h"
#include "analysis/time_origin.h"
#include "analysis/trace_math.h"
#include "data/data_state.h"
#include "data/trace_file.h"

namespace {

constexpr std::int32_t kPoints = 1'000'000;

// A huge trace's file: constant step, or an X per point.
data::DataSet WriteTrace(const std::filesystem::path& path, float step, double phase) {
  data::DataSet slot;
  slot.FileName = path.string();
  slot.Header.XUnit = "s";
  slot.Header.YUnit = "Absorbance";
  slot.Header.XStep = step;
  slot.Header.FirstX = 0;
  slot.Header.LastX = static_cast<float>(1e-5 * (kPoints - 1));
  slot.Header.PointCount = kPoints;
  slot.Header.FileKind = data::kBinaryTraceFile;
  slot.Header.Decimation = kPoints / 1000;
  slot.Header.XAscending = -1;
  data::TracePointWriter w;
  if (!w.open(slot.FileName, data::kBinaryTraceFile, slot.Header, {}, kPoints, step, 0, false).ok())
    std::abort();
  for (std::int32_t i = 1; i <= kPoints; ++i) {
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

// The yardstick of the sum: copies of both files.
void BM_PlainCopyOfBoth(benchmark::State& state) {
  const std::string target = (source().dir / "copy.bin").string();
  for (auto _ : state) {
    PlainCopyToNewFile(source().slot.FileName, target);
    PlainCopyToNewFile(source().second.FileName, target);
  }
}
BENCHMARK(BM_PlainCopyOfBoth)->Unit(benchmark::kMillisecond);

// The yardstick of the time origin: a copy of the X-per-point file.
void BM_PlainCopyOfPairs(benchmark::State& state) {
  const std::string target = (source().dir / "copy.bin").string();
  for (auto _ : state) PlainCopyToNewFile(source().perPoint.FileName, target);
}
BENCHMARK(BM_PlainCopyOfPairs)->Unit(benchmark::kMillisecond);

void BM_SumOfTwoTraces(benchmark::State& state) {
  for (auto _ : state) {
    const analysis::MathResult r = analysis::CombineTwoTraces(source().slot, source().second,
                                                              analysis::MathOp::Sum, 1, 1, {}, {});
    if (!r.ok) state.SkipWithError(r.message.c_str());
    std::remove(r.trace.FileName.c_str());
  }
}
BENCHMARK(BM_SumOfTwoTraces)->Unit(benchmark::kMillisecond);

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

// Temporary results are written whole and renamed, not forced to the disk: the program can
// make them again.
// range(0): the width of the window; the time hardly depends on it.
void BM_Smoothing(benchmark::State& state) {
  const auto width = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) Done(analysis::SmoothHugeTrace(source().slot, width), state);
}
BENCHMARK(BM_Smoothing)->Arg(5)->Arg(32767)->Unit(benchmark::kMillisecond);

void BM_LinearResampling(benchmark::State& state) {
  for (auto _ : state) Done(analysis::LinearSampleHugeTrace(source().slot, 10), state);
}
BENCHMARK(BM_LinearResampling)->Unit(benchmark::kMillisecond);

void BM_BaseLineSubtraction(benchmark::State& state) {
  for (auto _ : state)
    Done(analysis::ApplyLineToHugeTrace(source().slot, {0.01f, 0.2f}, -1, {}), state);
}
BENCHMARK(BM_BaseLineSubtraction)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
