// Writing and reading a 32767-point trace in the binary and ASCII forms, beside the bare costs
// they are measured against: std::to_chars over the same numbers in memory for the writes, a
// plain read of the file's bytes for the decimated loads, std::from_chars over the same
// numbers for the reads of every point, and a save without its flushes to the disk.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "data/trace_file.h"
#include "platform/safe_write.h"
#include "plain_read.h"

namespace {

constexpr std::int32_t kPoints = 32767;

struct Files {
  std::filesystem::path dir;
  std::vector<double> stepX{0.0}, xyX{0.0}, Y{0.0};
  data::DataSetHeader header;
  data::MarkerList markers;
  std::string binaryStep, binaryXY, asciiStep, asciiXY;

  Files() {
    std::string templ = (std::filesystem::temp_directory_path() / "fxbench-XXXXXX").string();
    dir = ::mkdtemp(templ.data());
    header.XUnit = "s";
    header.YUnit = "Absorbance";
    header.Comment = "benchmark trace";
    for (std::int32_t i = 1; i <= kPoints; ++i) {
      const double t = 1e-4 * (i - 1);
      stepX.push_back(t);
      xyX.push_back(t * t + t);  // uneven spacing: X per point
      Y.push_back(0.8 * std::exp(-t * 3) + 0.01 * std::sin(i * 1.7));
    }
    binaryStep = (dir / "step.fxw").string();
    binaryXY = (dir / "xy.fxw").string();
    asciiStep = (dir / "step.fxa").string();
    asciiXY = (dir / "xy.fxa").string();
    data::WriteBinaryData(binaryStep, stepX, Y, 1, kPoints, header, markers);
    data::WriteBinaryData(binaryXY, xyX, Y, 1, kPoints, header, markers);
    data::WriteAsciiData(asciiStep, stepX, Y, 1, kPoints, header, markers, false);
    data::WriteAsciiData(asciiXY, xyX, Y, 1, kPoints, header, markers, false);
  }
  ~Files() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Files& files() {
  static Files f;
  return f;
}

// The data lines of an ASCII file, as text in memory.
std::string DataText(const std::string& path) {
  const std::string all = ReadAll(path);
  const std::string mark = "\"_DATA\"\r\n";
  return all.substr(all.find(mark) + mark.size());
}

// --- Writing --------------------------------------------------------------------------------

void BM_WriteBinary(benchmark::State& state) {
  Files& f = files();
  const std::string path = (f.dir / "w.fxw").string();
  for (auto _ : state) {
    auto r = data::WriteBinaryData(path, state.range(0) ? f.xyX : f.stepX, f.Y, 1, kPoints,
                                   f.header, f.markers);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_WriteBinary)->ArgName("xy")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WriteAscii(benchmark::State& state) {
  Files& f = files();
  const std::string path = (f.dir / "w.fxa").string();
  for (auto _ : state) {
    auto r = data::WriteAsciiData(path, state.range(0) ? f.xyX : f.stepX, f.Y, 1, kPoints, f.header,
                                  f.markers, false);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_WriteAscii)->ArgName("xy")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The cost of putting a saved file on the disk before it replaces the old one: the same writes
// with the flushes of the file and its folder left out (flush=0, how a save was made before)
// and made (flush=1).
int noFlush(int) {
  return 0;
}
void BM_WriteTraceFlush(benchmark::State& state) {
  Files& f = files();
  const bool ascii = state.range(0) != 0;
  const std::string path = (f.dir / (ascii ? "f.fxa" : "f.fxw")).string();
  const auto previous = platform::testing::SetFlushFunction(state.range(1) ? nullptr : noFlush);
  for (auto _ : state) {
    auto r = ascii ? data::WriteAsciiData(path, f.stepX, f.Y, 1, kPoints, f.header, f.markers, false)
                   : data::WriteBinaryData(path, f.stepX, f.Y, 1, kPoints, f.header, f.markers);
    benchmark::DoNotOptimize(r);
  }
  platform::testing::SetFlushFunction(previous);
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_WriteTraceFlush)
    ->ArgNames({"ascii", "flush"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The bare cost the ASCII write is held to: std::to_chars of the same numbers, six significant
// digits each (Y alone, or X TAB Y), with the line ends, into a buffer of the file's size.
void BM_ToCharsBaseline(benchmark::State& state) {
  Files& f = files();
  const bool xy = state.range(0) != 0;
  std::string buffer(static_cast<std::size_t>(kPoints) * 32, '\0');
  for (auto _ : state) {
    char* p = buffer.data();
    char* end = p + buffer.size();
    for (std::int32_t i = 1; i <= kPoints; ++i) {
      if (xy) {
        p = std::to_chars(p, end, f.xyX[static_cast<std::size_t>(i)], std::chars_format::general, 6)
                .ptr;
        *p++ = '\t';
      }
      p = std::to_chars(p, end, f.Y[static_cast<std::size_t>(i)], std::chars_format::general, 6)
              .ptr;
      *p++ = '\r';
      *p++ = '\n';
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ToCharsBaseline)->ArgName("xy")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// --- Binary reading -------------------------------------------------------------------------

// The bare cost of the decimated loads, which take 1000 of the file's points, and of a binary
// read of every point: a plain read of the file's bytes.
void BM_PlainRead(benchmark::State& state, bool ascii) {
  Files& f = files();
  const bool xy = state.range(0) != 0;
  const std::string& path =
      ascii ? (xy ? f.asciiXY : f.asciiStep) : (xy ? f.binaryXY : f.binaryStep);
  for (auto _ : state) benchmark::DoNotOptimize(ReadAll(path));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK_CAPTURE(BM_PlainRead, binary, false)
    ->ArgName("xy")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// The load road: a file of more than 8000 points is loaded as 1000 points.
void BM_ReadBinaryTrace(benchmark::State& state) {
  Files& f = files();
  const std::string& path = state.range(0) ? f.binaryXY : f.binaryStep;
  for (auto _ : state) {
    auto r = data::ReadBinaryTrace(path);
    if (!r.ok()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadBinaryTrace)->ArgName("xy")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Every point of the file, as a whole-range re-read takes them.
void BM_ReadBinaryAllPoints(benchmark::State& state) {
  Files& f = files();
  const std::string& path = state.range(0) ? f.binaryXY : f.binaryStep;
  std::vector<double> X, Y;
  for (auto _ : state) {
    data::BinaryTraceFile file;
    if (file.open(path) != data::TraceFileError::None ||
        !file.readPoints(1, 1, file.pointCount(), X, Y))
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(Y.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadBinaryAllPoints)->ArgName("xy")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// --- ASCII reading --------------------------------------------------------------------------

BENCHMARK_CAPTURE(BM_PlainRead, ascii, true)
    ->ArgName("xy")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// The bare cost of a read of every point: the same numbers parsed from memory, one or two per
// line.
void BM_FromCharsBaseline(benchmark::State& state) {
  Files& f = files();
  const bool xy = state.range(0) != 0;
  const std::string text = DataText(xy ? f.asciiXY : f.asciiStep);
  for (auto _ : state) {
    double sum = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
      double v = 0;
      auto r = std::from_chars(p, end, v);
      sum += v;
      p = r.ptr;
      if (xy) {
        r = std::from_chars(p + 1, end, v);  // after the TAB
        sum += v;
        p = r.ptr;
      }
      p += 2;  // CR LF
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_FromCharsBaseline)->ArgName("xy")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReadAsciiTrace(benchmark::State& state) {
  Files& f = files();
  const std::string& path = state.range(0) ? f.asciiXY : f.asciiStep;
  for (auto _ : state) {
    auto r = data::ReadAsciiTrace(path);
    if (!r.ok()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadAsciiTrace)->ArgName("xy")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReadAsciiAllPoints(benchmark::State& state) {
  Files& f = files();
  const std::string& path = state.range(0) ? f.asciiXY : f.asciiStep;
  std::vector<double> X, Y;
  for (auto _ : state) {
    data::AsciiTraceFile file;
    if (file.open(path) != data::TraceFileError::None ||
        !file.readPoints(1, 1, file.dataLineCount(), X, Y))
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(Y.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadAsciiAllPoints)->ArgName("xy")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
