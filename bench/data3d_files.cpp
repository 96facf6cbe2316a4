// Reading binary 3-D files (1024 wavelengths, 100 to 16000 spectra of them: 0.4 to 65.7 MB)
// into a new data set, beside a plain read of the same file's bytes into a new buffer of its
// size, in the same run; BM_Read3DBinaryThreads reads them by one, two and four threads beside
// the machine's own choice. Targets: at 16000 spectra the read at most 2x the plain read, and the
// cost per value (ns_per_value) flat from 100 to 16000 spectra. The first read of each size is
// checked against the file's values placed plainly, and the program stops when they differ.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "data/data3d.h"
#include "plain_read.h"

namespace {

constexpr std::size_t kWavelengths = 1024;
constexpr std::size_t kHeader = 243;

struct Folder {
  std::filesystem::path dir;
  Folder() {
    std::string templ = (std::filesystem::temp_directory_path() / "fxbench-XXXXXX").string();
    dir = ::mkdtemp(templ.data());
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Folder& folder() {
  static Folder f;
  return f;
}

// The file of n spectra, written the first time it is asked for.
const std::string& file(std::size_t spectra) {
  static std::map<std::size_t, std::string> paths;
  auto [at, fresh] = paths.try_emplace(spectra);
  if (!fresh) return at->second;
  data::Data3D d;
  d.Wavelengths.resize(kWavelengths);
  d.Times.resize(spectra);
  for (std::size_t w = 0; w < kWavelengths; ++w) d.Wavelengths[w] = 190 + 0.7 * w;
  for (std::size_t t = 0; t < spectra; ++t) d.Times[t] = 0.001 * (t + 1);
  d.Values.resize(kWavelengths * spectra);
  for (std::size_t w = 0; w < kWavelengths; ++w)
    for (std::size_t t = 0; t < spectra; ++t)
      d.value(w, t) = std::exp(-0.0001 * t) * std::sin(0.01 * w) + 1e-6 * ((w * 31 + t) % 97);
  at->second = (folder().dir / ("set_" + std::to_string(spectra) + ".dat")).string();
  if (!data::Write3DBinaryFile(at->second, d, "UA")) std::abort();
  return at->second;
}

// Whether the set holds the file's values, each float placed at its wavelength and time.
bool HoldsTheFile(const data::Data3D& d, const std::string& path, std::size_t spectra) {
  const std::string bytes = ReadAll(path);
  if (d.Values.size() != kWavelengths * spectra) return false;
  const char* body = bytes.data() + kHeader + 4 * kWavelengths;
  for (std::size_t t = 0; t < spectra; ++t)
    for (std::size_t w = 0; w < kWavelengths; ++w) {
      float f = 0;
      std::memcpy(&f, body + 4 * (t * kWavelengths + w), 4);
      if (d.value(w, t) != static_cast<double>(f)) return false;
    }
  return true;
}

// `threads`: the threads that read, the caller's included (0: as the machine says).
void Read3DBinary(benchmark::State& state, unsigned threads) {
  data::testing::SetData3DReadThreads(threads);
  const auto spectra = static_cast<std::size_t>(state.range(0));
  const std::string& path = file(spectra);
  bool checked = false;
  double ns = 0;
  for (auto _ : state) {
    data::Data3D d;
    std::string timeUnit, valueUnit;
    const auto begun = std::chrono::steady_clock::now();
    if (!data::Read3DFile(path, d, timeUnit, valueUnit)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(d.Values.data());
    ns +=
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begun).count();
    state.PauseTiming();
    if (!checked && !HoldsTheFile(d, path, spectra)) {
      std::fprintf(stderr, "Read3DBinary/%zu/%u: the values differ from the file's\n", spectra,
                   threads);
      std::abort();
    }
    checked = true;
    d = data::Data3D{};  // freed outside the timing
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
  state.counters["ns_per_value"] =
      ns / static_cast<double>(state.iterations()) / static_cast<double>(spectra * kWavelengths);
}

void BM_Read3DBinary(benchmark::State& state) {
  Read3DBinary(state, 0);
}
void BM_Read3DBinaryThreads(benchmark::State& state) {
  Read3DBinary(state, static_cast<unsigned>(state.range(1)));
}

void BM_PlainRead(benchmark::State& state) {
  const auto spectra = static_cast<std::size_t>(state.range(0));
  const std::string& path = file(spectra);
  double ns = 0;
  for (auto _ : state) {
    const auto begun = std::chrono::steady_clock::now();
    std::string bytes = ReadAll(path);
    benchmark::DoNotOptimize(bytes.data());
    ns +=
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begun).count();
    state.PauseTiming();
    bytes = std::string();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
  state.counters["ns_per_value"] =
      ns / static_cast<double>(state.iterations()) / static_cast<double>(spectra * kWavelengths);
}

BENCHMARK(BM_PlainRead)->Arg(100)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read3DBinary)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond);
// The same reads by one, two and four threads whatever the machine, beside its own choice (0).
BENCHMARK(BM_Read3DBinaryThreads)
    ->ArgsProduct({{1000, 2100, 4000, 16000}, {0, 1, 2, 4}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
