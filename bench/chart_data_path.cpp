// The chart recorder's data path: four inputs into a strip of 8000 points, at 10 us (two data
// events of 4000 scans per strip) and at 20 ms (two samples averaged per point, events of 25
// points), the blocks made by the simulated board. Each iteration processes one strip length of
// blocks in the steady state; the redraw is not part of it.
//
// Counters: cpu_per_signal is the CPU time of the processing divided by the signal time it
// processed (the target is at most 0.05); allocs_per_block counts the heap allocations made
// while processing, per block (the target is 0).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/allocation_count.h"
#include "chart/chart_run.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/signal_conversion.h"
#include "sim/sim_board.h"

namespace {

struct Strip {
  chart::ChartSettings s;
  chart::ChartRunState run;
  data::PlotSet set;
  std::vector<daq::AcquiredBlock> blocks;
  double signalSeconds = 0;
};

Strip MakeStrip(float period) {
  Strip strip;
  chart::ChartSettings& s = strip.s;
  for (std::int16_t c = 1; c <= 4; ++c) {
    s.Channels[static_cast<std::size_t>(c)] = c;
    s.Ch[static_cast<std::size_t>(c)] = c;
  }
  s.ChannelsCount = s.ChCount = s.Chsetnb = 4;
  s.Mode1 = daq::kSignalAbsorbance;
  s.Mode2 = daq::kSignalTransmittance;
  s.Displaymode = s.Displaymode2 = 1;
  s.Period = period;
  spectro::gChannelReferences.V0 = {0, 5.0f, 5.0f};

  sim::SimBoard board;
  board.setManualClock(true);
  platform::AnalogInput& ai = board.analogInput();
  const chart::ChartTiming mode = chart::ChartModeOf(period, 0);
  const core::Installation boardAlone;
  if (daq::ConfigureAnalogInput(boardAlone, ai, s.Ch, s.ChCount, mode.HardwarePeriod, 0) != 0) {
    std::abort();
  }
  if (!chart::ComputeChartTiming(ai, period, 8000, 0, strip.run.Timing)) std::abort();
  s.Points = strip.run.Timing.Points;
  strip.run.startRun();
  for (int k = 1; k <= 4; ++k) {
    data::DataSet& d = strip.set.Slot[static_cast<std::size_t>(k)];
    chart::CHRInit(d.X, d.Y, d.PointCount, period, s.Points, false);
  }
  strip.set.ActiveSlot = 1;
  QObject::connect(&ai, &platform::AnalogInput::acquiredData,
                   [&](const platform::VoltBlock& b) { strip.blocks.push_back(b); });
  if (ai.configure() != 0 || ai.start() != 0) std::abort();
  while (static_cast<std::int32_t>(strip.blocks.size()) < strip.run.Timing.BlocksPerWindow) {
    board.deliverBlock();
  }
  ai.stop();
  strip.signalSeconds =
      static_cast<double>(strip.run.Timing.TotalScans) * strip.run.Timing.HardwarePeriod;
  return strip;
}

void Process(benchmark::State& state, Strip strip) {
  std::int64_t blocks = 0;
  long long allocations = 0;
  const chart::ChartBlockContext ctx;
  for (auto _ : state) {
    const long long before = gAllocations.load(std::memory_order_relaxed);
    for (const daq::AcquiredBlock& block : strip.blocks) {
      const chart::ChartBlockOutcome o =
          chart::ProcessChartBlock(strip.s, strip.run, strip.set, block, ctx);
      benchmark::DoNotOptimize(o);
    }
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
    blocks += static_cast<std::int64_t>(strip.blocks.size());
    benchmark::ClobberMemory();
  }
  state.counters["cpu_per_signal"] =
      benchmark::Counter(strip.signalSeconds * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_block"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(blocks, 1));
  state.counters["blocks_per_strip"] = static_cast<double>(strip.blocks.size());
}

void BM_FourInputsAt10us(benchmark::State& state) {
  Process(state, MakeStrip(0.00001f));
}
BENCHMARK(BM_FourInputsAt10us)->Unit(benchmark::kMicrosecond);

void BM_FourInputsAt20msAveraged(benchmark::State& state) {
  Process(state, MakeStrip(0.02f));
}
BENCHMARK(BM_FourInputsAt20msAveraged)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
