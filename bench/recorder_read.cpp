// Fetching a recorded series from the simulated spectrometer through liborvex.so and
// liblink.so, as the diode-array window does after a run. The simulator records 1000 spectra of
// 1024 pixels at the shortest integration time before timing starts; the fetch must stay below
// 2 % of that series' acquisition time.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "libs/orvex/orvex.h"

namespace {

// Loads two shared libraries at run time, boots the simulated device, arms a scan and moves a
// manual clock past its end, so that only the copying out of finished spectra is timed. The steps
// depend on each other: the clock is switched to manual before the device opens, and the polls
// follow the advance. A missing symbol ends the process, while a failed boot only skips the
// benchmark.
template <class T>
T* resolve(void* lib, const char* name) {
  // A library that failed to load arrives here as null and ends like a missing symbol, so the
  // message names the function, not the library.
  void* s = lib ? dlsym(lib, name) : nullptr;
  if (!s) {
    std::fprintf(stderr, "missing %s\n", name);
    std::exit(1);
  }
  return reinterpret_cast<T*>(s);
}

constexpr int kSpectra = 1000;

// The benchmark library may call this function several times while it settles on an iteration
// count, and the whole set-up then runs again each time, outside the timed loop.
void RecorderRead(benchmark::State& state) {
  void* lib = dlopen(FLUXORA_BIN_DIR "/liborvex.so", RTLD_NOW);
  void* linkLib = dlopen(FLUXORA_BIN_DIR "/liblink.so", RTLD_NOW);
  auto open = resolve<decltype(::OpenInterface)>(lib, "OpenInterface");
  auto boot = resolve<decltype(::SPC_InitSpecPipe)>(lib, "SPC_InitSpecPipe");
  auto hardware = resolve<decltype(::SPC_GetHardwareInfo)>(lib, "SPC_GetHardwareInfo");
  auto setSpec = resolve<decltype(::SPC_SetSpecPara)>(lib, "SPC_SetSpecPara");
  auto setTrigger = resolve<decltype(::SPC_SetTriggerPara)>(lib, "SPC_SetTriggerPara");
  auto setRec = resolve<decltype(::T8_SetRecPara)>(lib, "T8_SetRecPara");
  auto start = resolve<decltype(::T8_StartFastScan)>(lib, "T8_StartFastScan");
  auto poll = resolve<decltype(::T8_HandleFastScan)>(lib, "T8_HandleFastScan");
  auto recInfo = resolve<decltype(::T8_GetRecInfo)>(lib, "T8_GetRecInfo");
  auto recSpec = resolve<decltype(::T8_GetRecSpec)>(lib, "T8_GetRecSpec");
  // These two signatures are written by hand, not taken from a header, so the compiler cannot
  // notice if they stop matching the library.
  auto manualClock = resolve<void(int32_t)>(linkLib, "simda_use_manual_clock");
  auto advance = resolve<void(int64_t)>(linkLib, "simda_advance_us");

  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(FLUXORA_SIMDA_BOOT);
  manualClock(1);
  OrvexStatus status = 0;
  const int32_t h = open("");
  // Three names share one array in slots of 20 bytes, at offsets 0, 20 and 40; each may hold 19
  // characters and its terminator.
  char names[60] = "subreset.btl";
  std::snprintf(names + 20, 20, "pxb4.btl");
  std::snprintf(names + 40, 20, "luv4-500.btl");
  if (h <= 0 || boot(h, 1, 0, 2, 3, 20, names) != 1) {
    state.SkipWithError("the simulated spectrometer did not boot");
    return;
  }
  std::filesystem::current_path(previous);
  OrvexHardwareInfo hw{};
  hardware(h, 0, &hw, &status);
  const float shortestMs = hw.MinIntegrationUs / 1000.0f;
  const OrvexSpecPara spec{shortestMs, 1, 0, 0, hw.PixelCount, 1};
  const OrvexTriggerPara trigger{0, 8, 1, 0.0f};
  const OrvexRecPara clear{-1};
  setTrigger(h, 0, &trigger, &status);
  setSpec(h, 0, &spec, &status);
  setRec(h, 0, &clear, &status);
  int32_t table[6] = {kSpectra, 0, 0, 1, 1, 1};
  const int32_t words[2] = {0, 0};
  int32_t total = 0;
  start(h, 0, words, table, 3, &total, &status);
  const double acquisitionMs = double(shortestMs) * kSpectra;
  // Milliseconds become microseconds, with 1000 more as margin: at 1 ms per spectrum, 1000 spectra
  // give 1,001,000.
  advance(int64_t(acquisitionMs * 1000) + 1000);
  int16_t flag = 0;
  int32_t taken = 0;
  poll(h, 0, &flag, &taken, &status);  // the simulator records the series here
  poll(h, 1, &flag, &taken, &status);

  std::vector<float> values(1025);
  char extra[ORVEX_EXTRA_BLOCK];
  const OrvexRecSpecRequest request{0, 0, hw.PixelCount};
  const auto begun = std::chrono::steady_clock::now();
  for (auto _ : state) {
    OrvexRecInfo info{};
    recInfo(h, 0, &info, &status);
    for (int32_t i = 0; i < info.Recorded; ++i) {
      int16_t valid = 0, word = 0;
      OrvexSpectrumInfo si{};
      recSpec(h, 0, i, &request, &valid, values.data(), &word, &si, extra, &status);
      benchmark::DoNotOptimize(values.data());
    }
    // A short series would make the fetch look faster than it is, so it counts as an error.
    if (info.Recorded != kSpectra || status == 0x4000) state.SkipWithError("series incomplete");
  }
  state.counters["acquisition_ms"] = acquisitionMs;
  // Fetch time per series as a share of its acquisition time (target: at most 0.02).
  const double fetchMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count() /
      double(std::max<benchmark::IterationCount>(1, state.iterations()));
  // For example, 20 ms of fetching for a 1000 ms series gives 0.02.
  state.counters["fetch_share"] = fetchMs / acquisitionMs;
}

BENCHMARK(RecorderRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
