// Acquired-block processing of a kinetic shot: four channels sampled at the fastest period of
// the set-up (10 us, 400 000 samples per second over the four inputs) on three time bases, the
// blocks made by the simulated board. Each iteration processes one whole shot, its data events
// of 0.5 s as the board delivers them, in the steady state (the curves prepared once).
//
// Counters: cpu_per_signal is the CPU time of the processing divided by the signal time it
// processed (the target is at most 0.05); it is printed as seconds of CPU per second of signal,
// so "550us" means 0.00055, 0.055 %. allocs_per_block counts the heap allocations made while
// processing, per block (the target is 0).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/allocation_count.h"
#include "core/installed_devices.h"
#include "daq/daq_board.h"
#include "daq/daq_state.h"
#include "daq/kinetics_blocks.h"
#include "daq/signal_conversion.h"
#include "sim/sim_board.h"
#include "spectro/spectrometer_services.h"

namespace {

struct Shot {
  daq::KineticsAcquisition k;
  data::PlotSet set;
  std::vector<daq::AcquiredBlock> blocks;
  double signalSeconds = 0;
};

// Four channels, absorbance on set 1 and transmittance on set 2, on the given time bases; the
// blocks of one shot from the simulated board.
Shot MakeShot(std::initializer_list<std::pair<float, std::int16_t>> bases) {
  Shot shot;
  daq::ScopeSettings& s = shot.k.ScopeCopy;
  for (std::int16_t c = 1; c <= 4; ++c) {
    s.Channels[static_cast<std::size_t>(c)] = c;
    s.Ch[static_cast<std::size_t>(c)] = c;
  }
  s.ChannelCount = s.ChCount = s.Chsetnb = 4;
  s.Mode1 = daq::kSignalAbsorbance;
  s.Mode2 = daq::kSignalTransmittance;
  s.Displaymode = s.Displaymode2 = 1;
  for (const auto& [period, points] : bases) {
    ++s.TimeBasesNb;
    s.Period[static_cast<std::size_t>(s.TimeBasesNb)] = period;
    s.Points[static_cast<std::size_t>(s.TimeBasesNb)] = points;
  }
  spectro::gChannelReferences.V0 = {0, 5.0f, 5.0f};
  shot.k.TotalPoints = daq::TotalTimeBasePoints(s.TimeBasesNb, s.Points);
  daq::PrepareKineticsRun(shot.k, shot.set, false);

  sim::SimBoard board;
  board.setManualClock(true);
  platform::AnalogInput& ai = board.analogInput();
  const core::Installation boardAlone;
  if (daq::ConfigureAnalogInput(boardAlone, ai, s.Ch, s.ChCount, shot.k.SamplePeriod, 0) != 0) {
    std::abort();
  }
  std::int64_t total = shot.k.TotalScans;
  if (!daq::SizeAcquisitionBuffer(ai, shot.k.SamplePeriod, 1, total, shot.k.ScansPerEvent,
                                  shot.k.EventCount, 0.5f, 0, 0)) {
    std::abort();
  }
  QObject::connect(&ai, &platform::AnalogInput::acquiredData,
                   [&](const platform::VoltBlock& b) { shot.blocks.push_back(b); });
  if (ai.configure() != 0 || ai.start() != 0) std::abort();
  while (static_cast<std::int32_t>(shot.blocks.size()) < shot.k.EventCount) board.deliverBlock();
  ai.stop();
  shot.signalSeconds = static_cast<double>(total) * shot.k.SamplePeriod;
  return shot;
}

void Process(benchmark::State& state, Shot shot) {
  std::int64_t blocks = 0;
  long long allocations = 0;
  const core::Installation installed;  // the board alone
  sim::SimBoard board;
  spectro::SpectrometerServices detectors(board);
  for (auto _ : state) {
    const long long before = gAllocations.load(std::memory_order_relaxed);
    for (const daq::AcquiredBlock& block : shot.blocks) {
      const daq::BlockOutcome o =
          daq::ProcessKineticsBlock(shot.k, block, shot.set, 0, installed, detectors);
      benchmark::DoNotOptimize(o);
    }
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
    blocks += static_cast<std::int64_t>(shot.blocks.size());
    benchmark::ClobberMemory();
  }
  state.counters["cpu_per_signal"] =
      benchmark::Counter(shot.signalSeconds * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_block"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(blocks, 1));
  state.counters["blocks_per_shot"] = static_cast<double>(shot.blocks.size());
  state.counters["signal_s"] = shot.signalSeconds;
}

// 10 us, 100 us and 1 ms, 1000 points each: 111 000 scans, 1.11 s.
void BM_ThreeTimeBasesFast(benchmark::State& state) {
  Process(state, MakeShot({{10e-6f, 1000}, {100e-6f, 1000}, {1e-3f, 1000}}));
}
BENCHMARK(BM_ThreeTimeBasesFast)->Unit(benchmark::kMillisecond);

// 10 us, 1 ms and 10 ms: 601 000 scans of 10 us, 6.01 s, points of 1 to 1000 scans.
void BM_ThreeTimeBasesWide(benchmark::State& state) {
  Process(state, MakeShot({{10e-6f, 1000}, {1e-3f, 1000}, {10e-3f, 500}}));
}
BENCHMARK(BM_ThreeTimeBasesWide)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
