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

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <thread>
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

// The simulated spectrometer through the link libraries, started once for the program, and the
// run over it, set for series of `spectra` spectra of its whole pixel width at the shortest
// integration time, in absorbance.
struct Bench {
  using Advance = void (*)(int64_t);
  Advance advance = nullptr;
  std::unique_ptr<diodearray::LibraryOrvexDriver> driver;
  std::unique_ptr<BenchInstruments> instruments;
  std::unique_ptr<diodearray::SpectraRun> run;
  float shortestMs = 0;
  std::string error;

  Bench() {
    void* linkLib = dlopen(FLUXORA_BIN_DIR "/liblink.so", RTLD_NOW);
    auto manualClock = reinterpret_cast<void (*)(int32_t)>(
        linkLib ? dlsym(linkLib, "simda_use_manual_clock") : nullptr);
    advance = reinterpret_cast<Advance>(linkLib ? dlsym(linkLib, "simda_advance_us") : nullptr);
    if (!manualClock || !advance) {
      error = "liblink.so cannot be loaded";
      return;
    }
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(FLUXORA_SIMDA_BOOT);
    manualClock(1);
    driver = std::make_unique<diodearray::LibraryOrvexDriver>();
    diodearray::InitDiodeArray(*driver);
    std::filesystem::current_path(previous);
    if (diodearray::gOrvexConnected != -1) {
      error = "the simulated spectrometer did not start";
      return;
    }
    const std::int32_t pixels = gDad.HardwareInfo.PixelCount;
    shortestMs = gDad.HardwareInfo.MinIntegrationUs / 1000.0f;
    gDad.SpecPara.IntegrationMs = shortestMs;
    gDad.SpecPara.FirstPixel = 0;
    gDad.SpecPara.PixelCount = pixels;
    gDad.NbBasetime = 1;
    gDad.Average = {0, 1, 1, 1};
    gDad.Mode = 2;
    gDad.TriggerPara.TriggerMode = 0;
    gDad.Delaytime = 0;
    gDad.ShutterMode = 0;
    instruments = std::make_unique<BenchInstruments>(*driver);
    run = std::make_unique<diodearray::SpectraRun>(*instruments);
    for (auto* r : {&run->data.DarkSpectrum, &run->data.ReferenceSpectrum}) {
      r->N = pixels;
      r->Y.assign(std::size_t(pixels) + 1, r == &run->data.DarkSpectrum ? 600.0 : 20000.0);
      r->Present = -1;
    }
  }
  void setSpectra(int spectra) { gDad.Measure = {0, float(spectra), 1, 1}; }
  double acquisitionMs(int spectra) const { return double(shortestMs) * spectra; }
  // A series recorded by the simulated spectrometer, as a run records it before its read.
  void record(int spectra) {
    diodearray::SetDiodeArrayParams(*driver);
    diodearray::StartDiodeArrayRecord(*driver);
    advance(std::int64_t(acquisitionMs(spectra) * 1000) + 1000);
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

// Whether the matrix holds every value of the series just read as the per-value conversion
// gives it, to the bit (the whole-spectrum converter gives exactly what it gives): the series'
// spectra fetched again from the spectrometer, each value converted alone. The program stops
// where one differs, as a read that is fast and wrong is no result.
void CheckMatrix(Bench& b, std::int32_t spectra) {
  diodearray::SpectraRun& run = *b.run;
  const data::Data3D& d = run.data.Spectra;
  const std::int32_t pixels = gDad.RecSpecRequest.PixelCount;
  if (d.wavelengthCount() != std::size_t(pixels) || d.timeCount() != std::size_t(spectra)) {
    std::fprintf(stderr, "DiodeArrayMatrix: a matrix of %zu x %zu for %d x %d\n",
                 d.wavelengthCount(), d.timeCount(), pixels, spectra);
    std::abort();
  }
  std::vector<float> raw(static_cast<std::size_t>(pixels));
  unsigned char extra[ORVEX_EXTRA_BLOCK];
  for (std::int32_t t = 0; t < spectra; ++t) {
    std::int16_t valid = 0, word = 0;
    b.driver->GetRecSpec(gDad.OrvexHandle, 0, t, &gDad.RecSpecRequest, &valid, raw.data(), &word,
                         &gDad.SpectrumInfo, extra, &gDad.StatusWord);
    for (std::int32_t i = 0; i < pixels; ++i) {
      const double want = diodearray::ConvertPixelValue(raw[static_cast<std::size_t>(i)], run.data,
                                                        gDad.RecSpecRequest.FirstPixel + i,
                                                        gDad.Mode);
      const double got = d.value(static_cast<std::size_t>(i), static_cast<std::size_t>(t));
      if (!(got == want || (std::isnan(got) && std::isnan(want)))) {
        std::fprintf(stderr, "DiodeArrayMatrix: pixel %d of spectrum %d is %.17g for %.17g\n", i,
                     t, got, want);
        std::abort();
      }
    }
  }
}

// Matrices always mapped afresh from the system, as in a new session, rather than reused from
// the last read's.
void FreshLargeBlocks() {
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

void DiodeArrayMatrix(benchmark::State& state) {
  Bench& b = bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  b.setSpectra(kSpectra);
  diodearray::SpectraRun& run = *b.run;
  diodearray::OrvexDriver& driver = *b.driver;
  const std::int32_t pixels = gDad.HardwareInfo.PixelCount;
  const double acquisitionMs = b.acquisitionMs(kSpectra);
  b.record(kSpectra);
  run.readRecording();  // the first read of the session, not timed

  // What the driver and link libraries allocate for the read of a new series on their own, to
  // tell the program's allocations apart.
  std::vector<float> raw(static_cast<std::size_t>(pixels));
  unsigned char extra[ORVEX_EXTRA_BLOCK];
  b.record(kSpectra);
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
  bool checked = false;
  FreshLargeBlocks();
  for (auto _ : state) {
    state.PauseTiming();
    run.data.Spectra = data::Data3D{};
    b.record(kSpectra);
    run.prepareMatrix();  // as the run does once the recording has started
    // The matrix is made while the spectrometer records, which the simulated clock skips.
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(acquisitionMs));
    state.ResumeTiming();
    const long long before = gAllocations;
    const auto begun = std::chrono::steady_clock::now();
    if (!run.readRecording() || gDad.RecInfo.Recorded != kSpectra)
      state.SkipWithError("series incomplete");
    readMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
    allocations += gAllocations - before;
    benchmark::DoNotOptimize(run.data.Spectra.Values.data());
    if (!checked) {
      state.PauseTiming();
      CheckMatrix(b, kSpectra);
      checked = true;
      state.ResumeTiming();
    }
  }
  const double iterations = double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["acquisition_ms"] = acquisitionMs;
  state.counters["read_share"] = readMs / iterations / acquisitionMs;
  // Allocations of the program's own reading and conversion, per spectrum.
  state.counters["allocations_per_spectrum"] =
      (double(allocations) / iterations - double(driverAllocations)) / kSpectra;
}

BENCHMARK(DiodeArrayMatrix)->Unit(benchmark::kMillisecond)->Iterations(10);

// Run with 10000 spectra, from the click to the return to the event loop (the recording started,
// the matrix on its way), then the recording read and the run ended, outside the timing. The
// program's first such Run of the session is first_run_ms (the goal: the window answers a click
// within 50 ms of Run); slowest_run_ms is the slowest of them all.
constexpr int kRunSpectra = 10000;
double gFirstRunMs = -1;

void RunToEventLoop(benchmark::State& state) {
  Bench& b = bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  static int argc = 1;
  static char name[] = "diode_array_matrix";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  b.setSpectra(kRunSpectra);
  diodearray::SpectraRun& run = *b.run;
  FreshLargeBlocks();
  double slowest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    run.data.Spectra = data::Data3D{};
    state.ResumeTiming();
    const auto begun = std::chrono::steady_clock::now();
    const bool started = run.run(false);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
    state.PauseTiming();
    if (!started) {
      state.SkipWithError("Run refused");
      break;
    }
    if (gFirstRunMs < 0) gFirstRunMs = ms;
    slowest = std::max(slowest, ms);
    b.advance(std::int64_t(b.acquisitionMs(kRunSpectra) * 1000) + 1000);
    for (int ticks = 0; run.runActive() && ticks < 1000; ++ticks) run.tick();
    if (run.runActive() || run.data.Spectra.Values.size() !=
                               std::size_t(kRunSpectra) * std::size_t(gDad.SpecPara.PixelCount)) {
      state.SkipWithError("the run did not end with its series read");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["first_run_ms"] = gFirstRunMs;
  state.counters["slowest_run_ms"] = slowest;
}
BENCHMARK(RunToEventLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
