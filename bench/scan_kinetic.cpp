// The scan-kinetic run's data path. Block processing: one shot of one or three inputs, its
// data events of 0.5 s, on three time-base set-ups (fast, medium, slow); cpu_per_signal is the
// CPU time divided by the signal time processed (target at most 0.05). Matrix: a whole run of
// 821 wavelengths x 8000 points (the matrix allocated once at Run, every row filled at the end
// of its wavelength), then Get_3D_Data; copy_ratio is the copy-out time over a plain copy of the
// matrix's bytes (target at most 2).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/installed_devices.h"
#include "scankin/scan_run.h"
#include "sim/sim_board.h"
#include "spectro/spectrometer_services.h"

namespace {

spectro::ScopeSettings Setup(int inputs, std::initializer_list<std::pair<float, std::int16_t>> tb) {
  spectro::ScopeSettings s;
  s.Channels[1] = 1;
  s.ChannelCount = 1;
  for (int i = 1; i <= inputs; ++i)
    s.Ch[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
  s.ChCount = static_cast<std::int16_t>(inputs);
  s.Chsetnb = s.ChCount;
  for (const auto& [period, points] : tb) {
    ++s.TimeBasesNb;
    s.Period[static_cast<std::size_t>(s.TimeBasesNb)] = period;
    s.Points[static_cast<std::size_t>(s.TimeBasesNb)] = points;
  }
  s.Trigger = -1;
  return s;
}

spectro::ScopeSettings SetupOf(int inputs, int timeBase) {
  switch (timeBase) {
    case 0:
      return Setup(inputs, {{0.00001f, 2000}, {0.0001f, 2000}, {0.001f, 2000}});
    case 1:
      return Setup(inputs, {{0.0001f, 4000}, {0.001f, 4000}});
    default:
      return Setup(inputs, {{0.05f, 2000}});
  }
}

void BM_ScanBlocks(benchmark::State& state) {
  const int inputs = static_cast<int>(state.range(0));
  const spectro::ScopeSettings s = SetupOf(inputs, static_cast<int>(state.range(1)));
  scankin::GlobalModeSettings g;
  g.LowScanWave = 250;
  g.HighScanWave = 260;
  g.StepScanWave = 10;
  g.NbScanAverage = 3;
  scankin::ScanRun run;
  data::PlotSet set;
  scankin::PrepareScanRun(run, s, g, set);
  const auto perEvent = static_cast<std::int32_t>(
      std::min<double>(std::round(0.5 / run.Kin.SamplePeriod), double(run.Kin.TotalScans)));
  run.Kin.ScansPerEvent = perEvent;
  run.Kin.EventCount = static_cast<std::int32_t>((run.Kin.TotalScans + perEvent - 1) / perEvent);
  std::vector<platform::VoltBlock> blocks;
  std::int64_t t = 0;
  for (int e = 0; e < run.Kin.EventCount; ++e) {
    platform::VoltBlock b(inputs, perEvent);
    for (int i = 0; i < perEvent; ++i, ++t)
      for (int c = 0; c < inputs; ++c) b(c, i) = 1.0 + 0.5 * std::sin(t * 1e-4 + c);
    blocks.push_back(std::move(b));
  }
  const double signal = double(run.Kin.TotalScans) * run.Kin.SamplePeriod;
  double cpu = 0;
  const core::Installation installed;  // the board alone
  sim::SimBoard board;
  spectro::SpectrometerServices detectors(board);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const platform::VoltBlock& b : blocks) {
      benchmark::DoNotOptimize(scankin::ProcessScanBlock(run, b, set, 0, installed, detectors));
    }
    cpu += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.AverageIndex = run.AverageIndex >= 3 ? 1 : run.AverageIndex + 1;
  }
  state.counters["cpu_per_signal"] = cpu / (signal * double(state.iterations()));
}
BENCHMARK(BM_ScanBlocks)->ArgsProduct({{1, 3}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

void BM_ScanMatrix(benchmark::State& state) {
  const spectro::ScopeSettings s = Setup(1, {{0.001f, 8000}});
  scankin::GlobalModeSettings g;
  g.LowScanWave = 0;
  g.HighScanWave = 820;
  g.StepScanWave = 1;
  g.NbScanAverage = 1;
  double copyOut = 0;
  double plain = 0;
  for (auto _ : state) {
    scankin::ScanRun run;
    data::PlotSet set;
    scankin::PrepareScanRun(run, s, g, set);
    while (!scankin::EndScanShot(run, set).ScanComplete) {
    }
    const auto a = std::chrono::steady_clock::now();
    data::Data3D out;
    scankin::CopyScanData(run, out);
    const auto b = std::chrono::steady_clock::now();
    std::vector<double> bytes(run.ScanData.Values.size());
    std::memcpy(bytes.data(), run.ScanData.Values.data(), bytes.size() * sizeof(double));
    const auto c = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(out.Values.data());
    benchmark::DoNotOptimize(bytes.data());
    copyOut += std::chrono::duration<double>(b - a).count();
    plain += std::chrono::duration<double>(c - b).count();
  }
  state.counters["copy_ratio"] = plain > 0 ? copyOut / plain : 0;
}
BENCHMARK(BM_ScanMatrix)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
