// Recording four chart signals at 10 us: the values of each data event (4000 points per
// signal, as the strip holds them) handed to the record-file writer and written at the end of
// the event, against one
// plain write per event of the same bytes into files of the same folder. Each iteration is one
// run of 64 events; the files are made before and closed after it, and the writer is made and
// freed, outside the timing.
// bytes_per_second of the two benchmarks compare the throughputs (the target: the writer keeps
// at least 80 % of the plain writes).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chart/chart_record.h"
#include "data/binary_trace.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSignals = 4;
constexpr int kPointsPerEvent = 4000;
constexpr int kEvents = 64;

fs::path Folder() {
  static const fs::path folder = [] {
    fs::path p = fs::temp_directory_path() / ("chart-record-bench-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return folder;
}

template <typename T>
std::vector<T> Values() {
  std::vector<T> v(kPointsPerEvent);
  for (int i = 0; i < kPointsPerEvent; ++i)
    v[static_cast<std::size_t>(i)] = static_cast<T>(0.001 * i);
  return v;
}

void BM_RecordFileWriter(benchmark::State& state) {
  const std::vector<double> strip = Values<double>();
  data::DataSetHeader header;
  header.XUnit = "s";
  for (auto _ : state) {
    state.PauseTiming();
    // Made and freed outside the timing: the writer's memory going back to the system is
    // not part of writing.
    auto owned = std::make_unique<chart::ChartRecordFiles>();
    chart::ChartRecordFiles& files = *owned;
    std::string error;
    for (int s = 1; s <= kSignals; ++s) {
      const std::string path = (Folder() / ("w" + std::to_string(s) + ".tmp")).string();
      fs::remove(path);
      if (!files.open(s, path, header, 0.00001f, error)) std::abort();
    }
    state.ResumeTiming();
    for (int e = 0; e < kEvents; ++e) {
      for (int s = 1; s <= kSignals; ++s) files.appendValues(s, strip.data(), strip.size());
      if (!files.flush(error)) std::abort();
    }
    state.PauseTiming();
    files.closeAll();
    owned.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kEvents * kSignals * kPointsPerEvent * 4);
}
BENCHMARK(BM_RecordFileWriter)->Unit(benchmark::kMillisecond);

void BM_PlainWritePerEvent(benchmark::State& state) {
  const std::vector<float> values = Values<float>();
  for (auto _ : state) {
    state.PauseTiming();
    std::array<int, kSignals> fds{};
    for (int s = 0; s < kSignals; ++s) {
      const std::string path = (Folder() / ("p" + std::to_string(s) + ".tmp")).string();
      fs::remove(path);
      fds[static_cast<std::size_t>(s)] = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fds[static_cast<std::size_t>(s)] < 0) std::abort();
    }
    state.ResumeTiming();
    for (int e = 0; e < kEvents; ++e) {
      for (int s = 0; s < kSignals; ++s) {
        if (::write(fds[static_cast<std::size_t>(s)], values.data(), values.size() * 4) < 0) {
          std::abort();
        }
      }
    }
    state.PauseTiming();
    for (int fd : fds) ::close(fd);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kEvents * kSignals * kPointsPerEvent * 4);
}
BENCHMARK(BM_PlainWritePerEvent)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Folder());
  return 0;
}
