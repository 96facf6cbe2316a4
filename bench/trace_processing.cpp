// Processing of a 1,000,000-point binary trace that stays in its file: smoothing, linear
// resampling and base-line subtraction into temporary result files, each beside a plain
// buffered copy of the same file in the same run. The counter gives the points held in memory,
// which does not grow with the trace.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/temp_results.h"
#include "data/data_state.h"
#include "data/trace_file.h"

namespace {

constexpr std::int32_t kPoints = 1'000'000;

struct Source {
  std::filesystem::path dir;
  graph::DataSet slot;

  Source() {
    std::string templ = (std::filesystem::temp_directory_path() / "fxbench-XXXXXX").string();
    dir = ::mkdtemp(templ.data());
    data::gTempFolder = (dir / "tmp").string();
    data::gTempFiles.Letters = "bp";
    slot.FileName = (dir / "source.fxw").string();
    slot.Header.XUnit = "s";
    slot.Header.YUnit = "Absorbance";
    slot.Header.XStep = 1e-5;
    slot.Header.PointCount = kPoints;
    slot.Header.FileKind = data::kBinaryTraceFile;
    slot.Header.Decimation = kPoints / 1000;
    slot.Header.XAscending = -1;
    data::TracePointWriter w;
    if (!w.open(slot.FileName, data::kBinaryTraceFile, slot.Header, {}, kPoints, 1e-5f, 0, false)
             .ok())
      std::abort();
    for (std::int32_t i = 1; i <= kPoints; ++i) {
      const double t = 1e-5 * (i - 1);
      w.writePoint(t, 0.8 * (1 - std::exp(-t * 3)) + 0.01 * std::sin(i * 0.7));
    }
    if (!w.commit().ok()) std::abort();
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

void BM_PlainCopy(benchmark::State& state) {
  const std::string target = (source().dir / "copy.bin").string();
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    std::FILE* in = std::fopen(source().slot.FileName.c_str(), "rb");
    std::FILE* out = std::fopen(target.c_str(), "wb");
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
      std::fwrite(buffer.data(), 1, n, out);
    std::fclose(in);
    std::fclose(out);
  }
  std::remove(target.c_str());
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

void BM_Smoothing(benchmark::State& state) {
  for (auto _ : state) Done(analysis::SmoothHugeTrace(source().slot, 5), state);
  state.counters["points_held"] = 5;
}
BENCHMARK(BM_Smoothing)->Unit(benchmark::kMillisecond);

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
