// ZEL-250 sweeps and stepped-scan points of the spectra window, offscreen.
//
// BM_Zel250SweepThroughWindow: a 200..800 nm sweep at the fastest speed as the board delivers it
// (blocks of 200 scans of signal, reference and pulses every 2.7 ms), each block through the
// window's acquireddata to the redrawn plot. BM_Zel250SweepLogic: the same blocks through the
// counting, assignment and conversion alone. BM_SteppedPoints: stepped runs of 200..800 nm at
// the shortest duration (5 scans of 10 ms per point), the monochromator moves left out.
//
// Counters: cpu_per_signal is the CPU time divided by the signal time the blocks stand for
// (scans x period; the target is at most 0.05); allocs_per_block counts the heap allocations
// of the logic per block in the steady state (the target is 0).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRadioButton>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/allocation_count.h"
#include "core/installed_devices.h"
#include "platform/board.h"
#include "platform/board_in_use.h"
#include "sim/sim_board.h"
#include "spectra/scan_grid.h"
#include "spectra/spectra_state.h"
#include "spectra/stepped_scan_run.h"
#include "spectra/ui/spectra_window.h"
#include "spectra/zel250_sweep.h"
#include "spectro/spectro_state.h"
#include "spectro/wave_pulse_table.h"
#include "tests/support/fake_instruments.h"

namespace {

constexpr double kSweepPeriod = 0.0027;
constexpr int kBlockScans = 200;
constexpr int kScansPerPulse = 4;

// The blocks of one sweep from 200 to 800 nm: the pulse train of the table, a smooth spectrum.
std::vector<daq::AcquiredBlock> SweepBlocks(std::int32_t& totalScans) {
  spectro::LoadWavePulseTable();
  const int first = spectro::gWavePulseTable[0].PulseIndex;
  const int last = spectro::gWavePulseTable[600].PulseIndex + 4;
  const int scans = (last - first + 4) * kScansPerPulse;
  totalScans = scans;
  std::vector<daq::AcquiredBlock> blocks;
  for (int start = 0; start < scans; start += kBlockScans) {
    const int n = std::min(kBlockScans, scans - start);
    daq::AcquiredBlock b(3, n);
    for (int i = 0; i < n; ++i) {
      const int s = start + i;
      b(0, i) = 1.0 + 0.5 * std::sin(s * 0.001);
      b(1, i) = 2.0;
      b(2, i) = (s % kScansPerPulse) < kScansPerPulse / 2 ? 4.0 : 0.0;
    }
    blocks.push_back(std::move(b));
  }
  return blocks;
}

void StartSweep(spectra::SweepState& s, std::int32_t totalScans, std::int32_t blocks) {
  s.BlockCount = static_cast<std::int16_t>(blocks);
  s.BlockCounter = 1;
  s.BlockSamples = kBlockScans;
  s.ExpectedSamples = totalScans;
  spectra::InitPulsesCounter(s, 200);
  spectra::ClearIntervalSums(s);
}

void BM_Zel250SweepThroughWindow(benchmark::State& state) {
  fxtest::FakeInstruments instruments;
  instruments.installed.zel250 = true;
  spectro::gScanSettings.ScannigMonochromator = 1;
  spectro::gScanSettings.LowerEnd = {200, 200};
  spectro::gScanSettings.UpperEnd = {800, 800};
  spectro::gScanSettings.Mode = 0;
  spectro::gWavelengthStep = 1;
  spectra::GraphSP window(instruments);
  window.Data.StartWavelength = 200;
  std::int16_t baseLineRun = 0;
  if (!window.AddScanPlot(baseLineRun)) std::abort();
  std::int32_t totalScans = 0;
  const std::vector<daq::AcquiredBlock> blocks = SweepBlocks(totalScans);
  spectra::SizeSweepBuffers(window.Sweep, kBlockScans, 601);
  const spectra::GraphSP::PreparingScan sweeping(window);  // the window takes the blocks
  for (auto _ : state) {
    window.Data.ScanDone = 0;
    StartSweep(window.Sweep, totalScans, static_cast<std::int32_t>(blocks.size()));
    for (const daq::AcquiredBlock& b : blocks) window.acquireddata(b);
    QCoreApplication::processEvents();
  }
  state.counters["cpu_per_signal"] =
      benchmark::Counter(totalScans * kSweepPeriod * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["blocks"] = static_cast<double>(blocks.size());
}
BENCHMARK(BM_Zel250SweepThroughWindow)->Unit(benchmark::kMillisecond);

void BM_Zel250SweepLogic(benchmark::State& state) {
  std::int32_t totalScans = 0;
  const std::vector<daq::AcquiredBlock> blocks = SweepBlocks(totalScans);
  spectra::SweepState s;
  spectra::SizeSweepBuffers(s, kBlockScans, 601);
  std::vector<double> Y(602, 1e-300);
  std::vector<double> base(602, 2.0);
  std::int16_t baseIndex = 1;
  spectra::PointConversion c;
  c.Mode = 1;
  c.BaseLineY = &base;
  c.BaseLineCount = 601;
  c.BaseLineIndex = &baseIndex;
  c.BaseLineStep = 1;
  std::int16_t bad = 0, done = 0;
  long long allocations = 0;
  std::int64_t count = 0;
  for (auto _ : state) {
    StartSweep(s, totalScans, static_cast<std::int32_t>(blocks.size()));
    baseIndex = 1;
    done = 0;
    const long long before = gAllocations.load(std::memory_order_relaxed);
    for (const daq::AcquiredBlock& b : blocks) {
      if (spectra::CountSweepEvent(s, false, done) == spectra::SweepEvent::Drop) break;
      const spectra::BlockOutcome o =
          spectra::ProcessZel250Block(s, b, Y, 601, true, c, done != 0, bad, [](std::int32_t) {});
      benchmark::DoNotOptimize(o);
    }
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
    count += static_cast<std::int64_t>(blocks.size());
  }
  state.counters["cpu_per_signal"] =
      benchmark::Counter(totalScans * kSweepPeriod * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_block"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(count, 1));
}
BENCHMARK(BM_Zel250SweepLogic)->Unit(benchmark::kMillisecond);

// The instrument of a stepped scan that moves nothing and reads nothing.
class StillInstrument final : public spectra::SteppedInstrument {
 public:
  bool wavelengthAllowed(std::int32_t, std::int16_t, std::int16_t, std::int16_t) override {
    return true;
  }
  bool moveMonochromator(std::int16_t, float) override { return true; }
  float wavelength(std::int16_t m) override { return drive.wavelength(m); }
  void openShutter() override {}
  void closeShutter() override {}
  void setDetectors(bool) override {}
  void setDetectorGain(std::int16_t) override {}
  bool readInput(std::int16_t, double&) override { return false; }

  spectro::MonochromatorPosition drive;
};

// One stepped run of the window per iteration: its steps up to the points, every point's event
// through the window's acquireddata, and the end of the run.
void BM_SteppedPoints(benchmark::State& state) {
  fxtest::FakeInstruments instruments;
  instruments.installed.zel450 = true;
  core::gZel450Installed = -1;  // the layers below the window read the profile
  spectro::ScanSetup& setup = spectro::gScanSettings;
  setup.ScannigMonochromator = 1;
  setup.FixedMonochromator = 0;
  setup.LowerEnd = {200, 200};
  setup.UpperEnd = {800, 800};
  setup.Mode = 0;
  setup.Reverse = 0;
  setup.RecordHV = 0;
  setup.ScanRepeat = {1, 1};
  setup.FixedWavelengthNb = {1, 1};
  setup.AcquisitionDuration = {0, 0};
  spectro::gAcquisitionDurations[0] = 0.05f;
  spectro::gWavelengthStep = 0.5f;
  spectra::GraphSP window(instruments);
  StillInstrument instrument;
  window.SteppedRun.setInstrument(instrument);
  window.RedrawOpt->setChecked(true);  // every run into the one plot
  constexpr int kScans = 5;            // 0.05 s at 10 ms
  daq::AcquiredBlock b(3, kScans);
  for (int i = 0; i < kScans; ++i) {
    b(0, i) = 1.5;
    b(1, i) = 2;
    b(2, i) = 6;
  }
  const auto step = [&window] { window.SteppedRun.tick(); };
  std::int32_t points = 0;
  for (auto _ : state) {
    std::int16_t baseLine = 0, trigger = 0;
    window.StartSteppedScan(baseLine, trigger);
    while (window.SteppedRun.state() != spectra::SteppedScanState::AcquiringPoints) step();
    step();  // the board armed for the points
    points = 0;
    while (window.SteppedRun.state() == spectra::SteppedScanState::AcquiringPoints) {
      window.acquireddata(b);
      ++points;
    }
    step();  // the end of the run
    QCoreApplication::processEvents();
  }
  if (window.SteppedRun.active() || points != 1201) std::abort();
  state.counters["cpu_per_signal"] =
      benchmark::Counter(points * kScans * 0.01 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["points"] = points;
  core::gZel450Installed = 0;
}
BENCHMARK(BM_SteppedPoints)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  sim::SimBoard board;  // the board the window stops and restarts
  board.setManualClock(true);
  platform::SetCurrentBoard(&board);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
