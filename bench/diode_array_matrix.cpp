// Reading a recorded series into the diode-array window's matrix: the program's own run code
// through liborvex.so and liblink.so to the simulated spectrometer, converting every value to
// absorbance after the dark and against the reference. Before each timed read 1000 spectra of
// 1024 pixels are recorded at the shortest integration time, so that every read is a run's one
// read of a new series, into a matrix in memory fresh from the system, as in the first run of a
// session: the run makes it ready once the recording has started, while the spectrometer
// records, and the read fills it. Targets: read_share (reading time over acquisition time) at
// most 0.04; allocations_per_spectrum (the program's own, beyond what the driver and link
// libraries allocate per transfer) 0: the few of the sizing are per series.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <vector>

#include "bench/allocation_count.h"
#include "daq/acquisition_right.h"
#include "daq/daq_state.h"
#include "diodearray/diode_array_link.h"
#include "diodearray/diodearray_state.h"
#include "diodearray/orvex_driver.h"
#include "diodearray/spectra_run.h"

namespace {

using diodearray::gDad;
constexpr int kSpectra = 1000;

// The instruments the run is handed: the driver alone, no shot controller, a right to acquire of
// their own.
struct BenchInstruments final : diodearray::DiodeArrayInstruments {
  explicit BenchInstruments(diodearray::OrvexDriver& d) : driver(d) {}
  diodearray::OrvexDriver& orvexDriver() override { return driver; }
  core::Installation installation() const override {
    core::Installation installed;
    installed.orvex = true;
    return installed;
  }
  ucn::ShotController* shotController() override { return nullptr; }
  daq::AcquisitionRight& acquisitionRight() override { return right; }
  diodearray::OrvexDriver& driver;
  daq::AcquisitionRight right;
};

void DiodeArrayMatrix(benchmark::State& state) {
  void* linkLib = dlopen(FLUXORA_BIN_DIR "/liblink.so", RTLD_NOW);
  auto manualClock = reinterpret_cast<void (*)(int32_t)>(
      linkLib ? dlsym(linkLib, "simda_use_manual_clock") : nullptr);
  auto advance =
      reinterpret_cast<void (*)(int64_t)>(linkLib ? dlsym(linkLib, "simda_advance_us") : nullptr);
  if (!manualClock || !advance) {
    state.SkipWithError("liblink.so cannot be loaded");
    return;
  }
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(FLUXORA_SIMDA_BOOT);
  manualClock(1);
  diodearray::LibraryOrvexDriver driver;
  diodearray::InitDiodeArray(driver);
  std::filesystem::current_path(previous);
  if (diodearray::gOrvexConnected != -1) {
    state.SkipWithError("the simulated spectrometer did not start");
    return;
  }
  const std::int32_t pixels = gDad.HardwareInfo.PixelCount;
  const float shortestMs = gDad.HardwareInfo.MinIntegrationUs / 1000.0f;
  gDad.SpecPara.IntegrationMs = shortestMs;
  gDad.SpecPara.FirstPixel = 0;
  gDad.SpecPara.PixelCount = pixels;
  gDad.NbBasetime = 1;
  gDad.Measure = {0, float(kSpectra), 1, 1};
  gDad.Average = {0, 1, 1, 1};
  gDad.Mode = 2;

  BenchInstruments instruments(driver);
  diodearray::SpectraRun run(instruments);
  for (auto* r : {&run.data.DarkSpectrum, &run.data.ReferenceSpectrum}) {
    r->N = pixels;
    r->Y.assign(std::size_t(pixels) + 1, r == &run.data.DarkSpectrum ? 600.0 : 20000.0);
    r->Present = -1;
  }
  const double acquisitionMs = double(shortestMs) * kSpectra;
  // A series recorded by the simulated spectrometer, as a run records it before its read.
  auto record = [&] {
    diodearray::SetDiodeArrayParams(driver);
    diodearray::StartDiodeArrayRecord(driver);
    advance(std::int64_t(acquisitionMs * 1000) + 1000);
  };
  record();
  run.readRecording();  // the first read of the session, not timed

  // What the driver and link libraries allocate for the read of a new series on their own, to
  // tell the program's allocations apart.
  std::vector<float> raw(static_cast<std::size_t>(pixels));
  unsigned char extra[ORVEX_EXTRA_BLOCK];
  record();
  const long long driverBefore = gAllocations;
  for (std::int32_t i = 0; i < kSpectra; ++i) {
    std::int16_t valid = 0, word = 0;
    driver.GetRecSpec(gDad.OrvexHandle, 0, i, &gDad.RecSpecRequest, &valid, raw.data(), &word,
                      &gDad.SpectrumInfo, extra, &gDad.StatusWord);
  }
  const long long driverAllocations = gAllocations - driverBefore;

  // Each timed read is the one read of a series just recorded: the spectrometer has not handed
  // any of its spectra over yet.
  long allocations = 0;
  double readMs = 0;
  // Large blocks always mapped afresh from the system, as in a new session, rather than reused
  // from the last read's.
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  for (auto _ : state) {
    state.PauseTiming();
    run.data.Spectra = data::Data3D{};
    record();
    run.prepareMatrix();  // as the run does once the recording has started
    state.ResumeTiming();
    const long long before = gAllocations;
    const auto begun = std::chrono::steady_clock::now();
    if (!run.readRecording() || gDad.RecInfo.Recorded != kSpectra)
      state.SkipWithError("series incomplete");
    readMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
    allocations += gAllocations - before;
    benchmark::DoNotOptimize(run.data.Spectra.Values.data());
  }
  const double iterations = double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["acquisition_ms"] = acquisitionMs;
  state.counters["read_share"] = readMs / iterations / acquisitionMs;
  // Allocations of the program's own reading and conversion, per spectrum.
  state.counters["allocations_per_spectrum"] =
      (double(allocations) / iterations - double(driverAllocations)) / kSpectra;
}

BENCHMARK(DiodeArrayMatrix)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
