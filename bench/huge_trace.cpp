// Huge traces: opening a 10-million-point binary trace and a 1-million-line ASCII trace as a
// decimated view, and re-reading a zoomed range of 10 % of the file (again, the first zoom after
// an open, and for X on every line the first zoom once the scan that follows the open has
// ended), each beside a plain sequential read of the same bytes in the same run; and for ASCII
// files of 1, 10 and 100 million lines with X on every line, the first zoom right after the open
// to ranges near the start, in the middle and near the end, and for the larger files the same
// zooms made while the scan that the open started is under way, each beside a plain read of the
// file up to the end of its range. The counters give the memory the view holds (its points), which
// does not grow with the file.
//
// Then the open of text traces of 1 and 10 million lines in each form of line the readers take
// (Y alone, X and Y split by a TAB or by blanks, decimal points or commas, an X and three Y
// columns of a multi-column file), each beside a plain read of the same file; and, for each form
// of a huge trace's file (binary or text, a step or an X per point, a multi-column file), a zoom to
// a tenth and All X, the first after a change of the file's status (its permissions changed, its
// pages dropped from the system's cache) and the same again, with the bytes each reads and the
// longest stretch the program's thread spends out of its event loop meanwhile.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "data/data_line_index.h"
#include "data/huge_trace.h"
#include "data/multi_y_file.h"
#include "data/trace_file.h"
#include "plain_read.h"

namespace {

constexpr std::int32_t kBinaryPoints = 10'000'000;
constexpr std::int32_t kAsciiLines = 1'000'000;

// The files, written once per run in a private temporary folder.
struct Files {
  std::filesystem::path dir;
  std::string binaryStep, binaryXY, asciiStep, asciiXY;

  Files() {
    std::string templ = (std::filesystem::temp_directory_path() / "fxbench-XXXXXX").string();
    dir = ::mkdtemp(templ.data());
    binaryStep = write("step.fxw", data::kBinaryTraceFile, kBinaryPoints, 1e-6f);
    binaryXY = write("xy.fxw", data::kBinaryTraceFile, kBinaryPoints, 0);
    asciiStep = write("step.fxa", data::kAsciiTraceFile, kAsciiLines, 1e-5f);
    asciiXY = write("xy.fxa", data::kAsciiTraceFile, kAsciiLines, 0);
  }
  ~Files() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // A first-order kinetic with noise; X per point is uneven (t + t^2 / 100).
  std::string write(const char* name, std::int16_t kind, std::int32_t n, float step) {
    const std::string path = (dir / name).string();
    data::DataSetHeader h;
    h.XUnit = "s";
    h.YUnit = "Absorbance";
    data::TracePointWriter w;
    if (!w.open(path, kind, h, {}, n, step, 0, false).ok()) std::abort();
    unsigned seed = 1;
    for (std::int32_t i = 1; i <= n; ++i) {
      seed = seed * 1103515245u + 12345u;
      const double t = 10.0 * (i - 1) / n;
      const double noise = ((seed >> 16) & 0x7FFF) / 32768.0 - 0.5;
      w.writePoint(t + t * t / 100, 0.8 * (1 - std::exp(-t * 3)) + 0.01 * noise);
    }
    if (!w.commit().ok()) std::abort();
    return path;
  }
};

Files& files() {
  static Files f;
  return f;
}

std::int64_t fileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Reads length bytes from offset in 1 MB blocks; the plain cost every figure is measured
// against.
std::int64_t plainRead(const std::string& path, std::int64_t offset, std::int64_t length) {
  static std::vector<char> buffer(1 << 20);
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::int64_t total = 0;
  while (total < length) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), length - total));
    const ssize_t got = ::pread(fd, buffer.data(), want, offset + total);
    if (got <= 0) break;
    total += got;
  }
  ::close(fd);
  return total;
}

// The slot a load gives.
data::DataSet load(const std::string& path) {
  data::TraceReadResult r = data::ReadTraceFile(path);
  if (!r.ok()) std::abort();
  data::DataSet s;
  s.X = std::move(r.trace.X);
  s.Y = std::move(r.trace.Y);
  s.PointCount = r.trace.Count;
  s.Header = r.trace.Header;
  s.FileName = path;
  return s;
}

void viewCounters(benchmark::State& state, const data::DataSet& s) {
  state.counters["held_points"] = s.PointCount;
  state.counters["view_bytes"] = static_cast<double>((s.X.capacity() + s.Y.capacity()) * 8);
}

// Above any share of lines passed: a wait for the scan to end.
constexpr int kScanEnded = 101;

// Waits until the scan of every X that follows the open of a file with X on every line has
// passed `percent` of the lines or ended (none runs for other files); the share passed.
int waitForScan(const std::string& path, std::int32_t lines, int percent = kScanEnded) {
  data::TextLineReader in;
  if (!in.open(path)) std::abort();
  for (;;) {
    {
      std::lock_guard lock(data::DataLineIndexes().mutex());
      const data::DataLineIndex* idx = data::DataLineIndexes().find(path, in.stamp(), lines);
      if (!idx || !data::XScanRunning(*idx)) return 100;
      const int passed = data::XScanPercent(*idx);
      if (passed >= percent) return passed;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// --- Opening ----------------------------------------------------------------------------------

// Each open is the first of its file, as a user opens a file: nothing an earlier open noted is
// known, and the scan of every X that an open of a file with X on every line starts (on a thread
// of its own, timed by BM_XScan) is stopped before the next open.
void BM_Open(benchmark::State& state, const std::string& (*path)()) {
  files();
  data::DataSet s;
  for (auto _ : state) {
    s = load(path());
    benchmark::DoNotOptimize(s.Y.data());
    state.PauseTiming();
    data::ForgetDataLineIndexes();
    state.ResumeTiming();
  }
  viewCounters(state, s);
  state.SetBytesProcessed(state.iterations() * fileSize(path()));
}

// From the end of an open to the end of the scan that follows it: how long after the open a
// zoom into a file with X on every line waits for it at most.
void BM_XScan(benchmark::State& state, const std::string& (*path)()) {
  files();
  for (auto _ : state) {
    state.PauseTiming();
    const data::DataSet s = load(path());
    state.ResumeTiming();
    waitForScan(path(), s.Header.PointCount);
  }
  state.SetBytesProcessed(state.iterations() * fileSize(path()));
}

void BM_PlainReadWhole(benchmark::State& state, const std::string& (*path)()) {
  files();
  const std::int64_t size = fileSize(path());
  for (auto _ : state) benchmark::DoNotOptimize(plainRead(path(), 0, size));
  state.SetBytesProcessed(state.iterations() * size);
}

const std::string& binaryStep() {
  return files().binaryStep;
}
const std::string& binaryXY() {
  return files().binaryXY;
}
const std::string& asciiStep() {
  return files().asciiStep;
}
const std::string& asciiXY() {
  return files().asciiXY;
}
// Files of 10 and 100 million lines with X on every line (0.2 and 2 GB), written in the same
// temporary folder the first time a benchmark asks for them and removed with it.
const std::string& asciiXY1e7() {
  static const std::string path = files().write("xy_1e7.fxa", data::kAsciiTraceFile, 10'000'000, 0);
  return path;
}
const std::string& asciiXY1e8() {
  static const std::string path =
      files().write("xy_1e8.fxa", data::kAsciiTraceFile, 100'000'000, 0);
  return path;
}

// --- Zoom to 10 % of the file -----------------------------------------------------------------

// The X range of a tenth of the file's points from `first` per mille of them on (from 5 %, 45 %
// or 85 %: near the start, in the middle, near the end), and the bytes those points take.
struct Zoom {
  data::AxisRange range;
  std::int64_t offset = 0, length = 0;
};

constexpr int kStart = 51, kMiddle = 451, kEnd = 851;

Zoom rangeAt(const data::DataSet& s, const std::string& path, int first) {
  // X of the decimated view, which covers the file evenly.
  Zoom z;
  z.range.XMin = s.X[static_cast<std::size_t>(first)];
  z.range.XMax = s.X[static_cast<std::size_t>(first) + 99];
  const std::int64_t size = fileSize(path);
  z.offset = size * (first - 1) / 1000;
  z.length = size / 10;
  return z;
}

enum class ZoomAfter { Zoom, Open, ScanEnded, ScanUnderWay };

// The scan that the open started has passed this share of the lines when a zoom "during the
// scan" is made: a user types a range a moment after the trace is shown.
constexpr int kScanPassedAtZoom = 10;

// The view of a zoom to `z` made the plain way: after the open, once the scan that it starts
// has ended, the line positions noted by a first zoom to the same range.
data::DataSet plainZoom(const std::string& path, const data::AxisRange& range) {
  ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
  const data::DataSet whole = load(path);
  waitForScan(path, whole.Header.PointCount);
  data::AxisRange all;
  all.XMin = -1;
  all.XMax = 1e9;
  data::DataSet s = whole;
  for (int twice = 0; twice < 2; ++twice) {
    s.Header = whole.Header;
    if (!data::ReloadHugeTraceRange(s, false, range, all, "s", 0, 0, false)) std::abort();
  }
  return s;
}

void BM_Zoom(benchmark::State& state, const std::string& (*path)(), ZoomAfter after,
             int first = kMiddle) {
  files();
  data::DataSet whole = load(path());
  const Zoom z = rangeAt(whole, path(), first);
  data::AxisRange all;
  all.XMin = -1;
  all.XMax = 1e9;
  const data::DataSet expected = plainZoom(path(), z.range);
  whole = load(path());
  data::DataSet s = whole;
  bool checked = false;
  double passed = 0;
  for (auto _ : state) {
    if (after != ZoomAfter::Zoom) {
      // A new modification time, so that nothing from an earlier open is used.
      state.PauseTiming();
      ::utimensat(AT_FDCWD, path().c_str(), nullptr, 0);
      whole = load(path());
      if (after == ZoomAfter::ScanEnded) waitForScan(path(), whole.Header.PointCount);
      if (after == ZoomAfter::ScanUnderWay)
        passed += waitForScan(path(), whole.Header.PointCount, kScanPassedAtZoom);
      state.ResumeTiming();
    }
    s.Header = whole.Header;
    if (!data::ReloadHugeTraceRange(s, false, z.range, all, "s", 0, 0, false)) std::abort();
    benchmark::DoNotOptimize(s.Y.data());
    if (!checked) {
      // Loudly: a zoom that is fast and draws other points is no zoom.
      const auto n = static_cast<std::size_t>(s.PointCount) + 1;
      if (s.PointCount != expected.PointCount ||
          s.Header.Decimation != expected.Header.Decimation || s.X.size() < n ||
          expected.X.size() < n ||
          !std::equal(s.X.begin(), s.X.begin() + static_cast<std::ptrdiff_t>(n),
                      expected.X.begin()) ||
          !std::equal(s.Y.begin(), s.Y.begin() + static_cast<std::ptrdiff_t>(n),
                      expected.Y.begin())) {
        std::fprintf(stderr, "%s: the zoom's points differ from the plain zoom's\n",
                     path().c_str());
        std::abort();
      }
      checked = true;
    }
  }
  viewCounters(state, s);
  state.counters["decimation"] = s.Header.Decimation;
  if (after == ZoomAfter::ScanUnderWay)
    state.counters["scan_percent_at_zoom"] =
        passed / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.SetBytesProcessed(state.iterations() * z.length);
}

// The plain read of the zoomed bytes, alone or each time after the same open (and wait) as the
// first zoom's: the open passes the whole file through the processor's caches, which the zoom
// then finds holding other bytes.
void BM_PlainReadTenPercent(benchmark::State& state, const std::string& (*path)(),
                            ZoomAfter after) {
  files();
  const std::int64_t size = fileSize(path());
  for (auto _ : state) {
    if (after != ZoomAfter::Zoom) {
      state.PauseTiming();
      ::utimensat(AT_FDCWD, path().c_str(), nullptr, 0);
      const data::DataSet opened = load(path());
      benchmark::DoNotOptimize(opened.Y.data());
      if (after == ZoomAfter::ScanEnded) waitForScan(path(), opened.Header.PointCount);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(plainRead(path(), size * 45 / 100, size / 10));
  }
  state.SetBytesProcessed(state.iterations() * (size / 10));
}

// The plain read of the file's bytes from its start to the end of the zoomed range: what a first
// zoom right after the open reads at most. After the same open as the zoom's (afterOpen), each
// time: the open has passed the whole file through the processor's caches, and its scan runs
// beside the read as it runs beside the zoom.
void BM_PlainReadUpTo(benchmark::State& state, const std::string& (*path)(), int first,
                      bool afterOpen) {
  files();
  const std::int64_t size = fileSize(path());
  const std::int64_t end = size * (first - 1) / 1000 + size / 10;
  for (auto _ : state) {
    if (afterOpen) {
      state.PauseTiming();
      ::utimensat(AT_FDCWD, path().c_str(), nullptr, 0);
      const data::DataSet opened = load(path());
      benchmark::DoNotOptimize(opened.Y.data());
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(plainRead(path(), 0, end));
  }
  state.SetBytesProcessed(state.iterations() * end);
}

#define HUGE_BENCH(fn, ...) \
  BENCHMARK_CAPTURE(fn, __VA_ARGS__)->Unit(benchmark::kMillisecond)->MinTime(0.5)

HUGE_BENCH(BM_PlainReadWhole, binary_step, binaryStep);
HUGE_BENCH(BM_Open, binary_step, binaryStep);
HUGE_BENCH(BM_PlainReadTenPercent, binary_step, binaryStep, ZoomAfter::Zoom);
HUGE_BENCH(BM_Zoom, binary_step, binaryStep, ZoomAfter::Zoom);

HUGE_BENCH(BM_PlainReadWhole, binary_xy, binaryXY);
HUGE_BENCH(BM_Open, binary_xy, binaryXY);
HUGE_BENCH(BM_PlainReadTenPercent, binary_xy, binaryXY, ZoomAfter::Zoom);
HUGE_BENCH(BM_Zoom, binary_xy, binaryXY, ZoomAfter::Zoom);

HUGE_BENCH(BM_PlainReadWhole, ascii_step, asciiStep);
HUGE_BENCH(BM_Open, ascii_step, asciiStep);
HUGE_BENCH(BM_PlainReadTenPercent, ascii_step, asciiStep, ZoomAfter::Zoom);
HUGE_BENCH(BM_Zoom, ascii_step, asciiStep, ZoomAfter::Zoom);
HUGE_BENCH(BM_PlainReadTenPercent, ascii_step_after_open, asciiStep, ZoomAfter::Open);
HUGE_BENCH(BM_Zoom, ascii_step_first_after_open, asciiStep, ZoomAfter::Open);

HUGE_BENCH(BM_PlainReadWhole, ascii_xy, asciiXY);
HUGE_BENCH(BM_Open, ascii_xy, asciiXY);
HUGE_BENCH(BM_XScan, ascii_xy, asciiXY);
HUGE_BENCH(BM_PlainReadTenPercent, ascii_xy, asciiXY, ZoomAfter::Zoom);
HUGE_BENCH(BM_Zoom, ascii_xy, asciiXY, ZoomAfter::Zoom);
HUGE_BENCH(BM_PlainReadTenPercent, ascii_xy_after_scan, asciiXY, ZoomAfter::ScanEnded);
HUGE_BENCH(BM_Zoom, ascii_xy_first_after_scan, asciiXY, ZoomAfter::ScanEnded);
// The first zoom right after the open of a file with X on every line, which scans the lines up
// to its range beside the scan that the open started, near the start, in the middle and near the
// end of the file; beside each, the plain read of the file up to the end of that range. For the
// files of 10 and 100 million lines also the first zoom once the scan has ended, and two
// iterations each (their opens take seconds).
bool FirstZooms(const std::string& name, const std::string& (*path)(), bool big) {
  auto finish = [big](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond);
    if (big)
      b->Iterations(2);
    else
      b->MinTime(0.5);
  };
  if (big) {
    finish(benchmark::RegisterBenchmark(("BM_Zoom/" + name + "_first_after_scan").c_str(), BM_Zoom,
                                        path, ZoomAfter::ScanEnded, kMiddle));
  }
  const struct {
    const char* place;
    const char* zoom;
    int first;
  } places[] = {{"_start", "_first_after_open_start", kStart},
                {"_middle", "_first_after_open", kMiddle},
                {"_end", "_first_after_open_end", kEnd}};
  for (const auto& at : places) {
    finish(benchmark::RegisterBenchmark(("BM_PlainReadUpTo/" + name + at.place).c_str(),
                                        BM_PlainReadUpTo, path, at.first, false));
    // At a million lines the read is over in a millisecond: after the same open it finds the
    // caches as the zoom finds them, and the scan beside it.
    if (!big) {
      finish(benchmark::RegisterBenchmark(
          ("BM_PlainReadUpTo/" + name + at.place + "_after_open").c_str(), BM_PlainReadUpTo, path,
          at.first, true));
    }
    finish(benchmark::RegisterBenchmark(("BM_Zoom/" + name + at.zoom).c_str(), BM_Zoom, path,
                                        ZoomAfter::Open, at.first));
    // A zoom typed while the scan is under way, once it has passed a tenth of the lines: the
    // scan gives way to it.
    if (big) {
      finish(benchmark::RegisterBenchmark(("BM_Zoom/" + name + "_during_scan" + at.place).c_str(),
                                          BM_Zoom, path, ZoomAfter::ScanUnderWay, at.first));
    }
  }
  return true;
}
[[maybe_unused]] const bool kFirstZooms = FirstZooms("ascii_xy", asciiXY, false) &&
                                          FirstZooms("ascii_xy_1e7", asciiXY1e7, true) &&
                                          FirstZooms("ascii_xy_1e8", asciiXY1e8, true);

// --- Opening each form of line ----------------------------------------------------------------

// The forms of data lines: the program's own (Y alone, X TAB Y), the same with blanks for the TAB
// or commas for the decimal points (as other programs write them), and the rows of a
// multi-column file with an X and three Y columns, each Y padded with blanks as its writer pads it.
struct Form {
  const char* name;
  bool withX, blanks, commas, columns;
};
const Form kForms[] = {
    {"y", false, false, false, false},          {"y_comma", false, false, true, false},
    {"xy_tab", true, false, false, false},      {"xy_blanks", true, true, false, false},
    {"xy_tab_comma", true, false, true, false}, {"xy_blanks_comma", true, true, true, false},
    {"columns", true, false, false, true},
};

// The data lines of a file the program writes, turned into the form: the key lines stay.
std::string formed(const std::string& bytes, const Form& form) {
  const std::string mark = "\"_DATA\"\r\n";
  const std::size_t data = bytes.find(mark) + mark.size();
  std::string out = bytes;
  for (std::size_t i = data; i < out.size(); ++i) {
    if (form.blanks && out[i] == '\t') out[i] = ' ';
    if (form.commas && out[i] == '.') out[i] = ',';
  }
  return out;
}

// A multi-column file of `lines` rows: X per row, three Y columns.
std::string columnsFile(std::int64_t lines) {
  std::string out =
      "\"FLUX-ORA MULTI-Y ASCII FILE\"\r\n\"_UNITX\"\t\"s\"\r\n\"_NBY\"\t3\r\n\"_UNITY1\"\t\"A\"\r\n"
      "\"_UNITY2\"\t\"B\"\r\n\"_UNITY3\"\t\"C\"\r\n\"_DELTAX\"\t0\r\n\"_DATA\"\r\n";
  out.reserve(static_cast<std::size_t>(lines) * 40);
  char row[128];
  unsigned seed = 1;
  for (std::int64_t i = 1; i <= lines; ++i) {
    seed = seed * 1103515245u + 12345u;
    const double t = 10.0 * static_cast<double>(i - 1) / static_cast<double>(lines);
    const double noise = ((seed >> 16) & 0x7FFF) / 32768.0 - 0.5;
    const double y = 0.8 * (1 - std::exp(-t * 3)) + 0.01 * noise;
    const int n = std::snprintf(row, sizeof row, "%.6g\t%-8.6g\t%-8.6g\t%-8.6g\r\n", t + t * t / 100,
                                y, 2 * y, y - 0.5);
    out.append(row, static_cast<std::size_t>(n));
  }
  return out;
}

// The file of a form and a number of lines, written the first time it is asked for.
const std::string& formFile(const Form& form, std::int64_t lines) {
  static std::map<std::string, std::string> made;
  const std::string name = std::string(form.name) + "_" + std::to_string(lines) + ".fxa";
  auto it = made.find(name);
  if (it != made.end()) return it->second;
  const std::string path = (files().dir / name).string();
  // The program's own forms are written as the program writes them, without a copy in memory.
  if (!form.columns && !form.blanks && !form.commas) {
    return made
        .emplace(name, files().write(name.c_str(), data::kAsciiTraceFile,
                                     static_cast<std::int32_t>(lines), form.withX ? 0 : 1e-5f))
        .first->second;
  }
  std::string bytes;
  if (form.columns) {
    bytes = columnsFile(lines);
  } else {
    const std::string plain = files().write(("plain_" + name).c_str(), data::kAsciiTraceFile,
                                            static_cast<std::int32_t>(lines),
                                            form.withX ? 0 : 1e-5f);
    bytes = formed(ReadAll(plain), form);
    std::filesystem::remove(plain);
  }
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return made.emplace(name, path).first->second;
}

// The load of a file of the form: a trace, or the three columns of a multi-column file.
void loadForm(const Form& form, const std::string& path) {
  if (form.columns) {
    data::PlotSet set;
    data::MarkerList markers;
    if (data::ReadMultiYFile(path, set, markers) != 3) std::abort();
    benchmark::DoNotOptimize(set.Slot[1].Y.data());
    return;
  }
  data::TraceReadResult r = data::ReadTraceFile(path);
  if (!r.ok()) std::abort();
  benchmark::DoNotOptimize(r.trace.Y.data());
}

// Each open is the first of its file (as BM_Open).
void BM_OpenForm(benchmark::State& state, const Form* form, std::int64_t lines) {
  const std::string& path = formFile(*form, lines);
  for (auto _ : state) {
    loadForm(*form, path);
    state.PauseTiming();
    data::ForgetDataLineIndexes();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * fileSize(path));
}

void BM_PlainReadForm(benchmark::State& state, const Form* form, std::int64_t lines) {
  const std::string& path = formFile(*form, lines);
  const std::int64_t size = fileSize(path);
  for (auto _ : state) benchmark::DoNotOptimize(plainRead(path, 0, size));
  state.SetBytesProcessed(state.iterations() * size);
}

[[maybe_unused]] const bool kFormOpens = [] {
  for (const std::int64_t lines : {std::int64_t{1000000}, std::int64_t{10000000}}) {
    const std::string size = lines == 1000000 ? "1e6" : "1e7";
    for (const Form& form : kForms) {
      const std::string name = std::string(form.name) + "_" + size;
      for (auto* b : {benchmark::RegisterBenchmark(("BM_PlainReadWhole/" + name).c_str(),
                                                   BM_PlainReadForm, &form, lines),
                      benchmark::RegisterBenchmark(("BM_Open/" + name).c_str(), BM_OpenForm,
                                                   &form, lines)}) {
        b->Unit(benchmark::kMillisecond);
        if (lines > 1000000) b->MinTime(2); else b->MinTime(0.5);
      }
    }
  }
  return true;
}();

// --- The first zoom after a change of the file's status -------------------------------------

// Bytes this process has read from files so far (all its threads).
std::int64_t bytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// The longest stretch the thread spends out of its event loop while it lives: a timer of a
// millisecond on the thread notes when the loop runs it.
class LoopWatch {
 public:
  LoopWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    last_ = std::chrono::steady_clock::now();
    timer_.start();
  }
  // The longest stretch, in milliseconds, up to now.
  double end() {
    tick();
    timer_.stop();
    return longest_;
  }

 private:
  void tick() {
    const auto now = std::chrono::steady_clock::now();
    longest_ = std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
    last_ = now;
  }
  QTimer timer_;
  std::chrono::steady_clock::time_point last_;
  double longest_ = 0;
};

// The processor time the calling thread has used, in milliseconds.
double threadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The event loop alone for `range(0)` milliseconds, with the watch of the commands: the longest
// stretch it sees without a command, which on a busy machine is the wait for a processor.
void BM_EventLoopAlone(benchmark::State& state) {
  double longest = 0, cpu = 0;
  for (auto _ : state) {
    const double cpuBefore = threadCpuMs();
    LoopWatch watch;
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(state.range(0)), &loop, &QEventLoop::quit);
    loop.exec();
    longest = std::max(longest, watch.end());
    cpu = std::max(cpu, threadCpuMs() - cpuBefore);
  }
  state.counters["longest_out_of_event_loop_ms"] = longest;
  state.counters["window_thread_cpu_ms"] = cpu;
}
BENCHMARK(BM_EventLoopAlone)
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Another program changes the file's permissions, and the system's cache lets its pages go.
void changeStatus(const std::string& path, bool& toggled) {
  toggled = !toggled;
  if (::chmod(path.c_str(), toggled ? 0600 : 0644) != 0) std::abort();
  const int fd = ::open(path.c_str(), O_RDONLY);
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// --- The commands after a change of the file's status -------------------------------------------

// The forms of a huge trace's file a window reads again: binary with a constant step or an X per
// point, ASCII with Y alone or X on every line, and a multi-column file of an X and three Y columns
// (the window holds its three columns, which every command reads together).
struct StatusForm {
  const char* name;
  int form;  // an index of kForms, or -1 (binary, constant step), -2 (binary, X per point)
};
const StatusForm kStatusForms[] = {
    {"binary_step", -1}, {"binary_xy", -2}, {"y", 0}, {"xy_tab", 2}, {"columns", 6}};

const std::string& statusFile(const StatusForm& form, std::int64_t lines) {
  if (form.form >= 0) return formFile(kForms[form.form], lines);
  static std::map<std::string, std::string> made;
  const std::string name = std::string(form.name) + "_" + std::to_string(lines) + ".fxw";
  auto it = made.find(name);
  if (it != made.end()) return it->second;
  return made
      .emplace(name, files().write(name.c_str(), data::kBinaryTraceFile,
                                   static_cast<std::int32_t>(lines), form.form == -1 ? 1e-6f : 0))
      .first->second;
}

// The window's set after a load of the file: one slot, or the three columns.
data::PlotSet loadSet(const StatusForm& form, const std::string& path) {
  data::PlotSet set;
  set.XUnit = "s";
  if (form.form >= 0 && kForms[form.form].columns) {
    data::MarkerList markers;
    if (data::ReadMultiYFile(path, set, markers) != 3) std::abort();
    return set;
  }
  set.Slot[1] = load(path);
  set.SlotOrder[1] = 1;
  set.PlotCount = 1;
  set.ActiveSlot = 1;
  return set;
}

// The commands: a zoom to a tenth of the trace from its middle, from the whole trace shown; All X,
// back to the whole trace from that tenth; and from that tenth a lower X limit typed at the
// trace's middle, the upper one at its end (the last half).
enum class Command { Tenth, AllX, LastHalf };

void commandRanges(const data::DataSetHeader& h, Command command, data::AxisRange& previous,
                   data::AxisRange& range) {
  data::AxisRange all, tenth, lastHalf;
  all.XMin = h.FirstX;
  all.XMax = h.LastX;
  const double span = static_cast<double>(h.LastX) - h.FirstX;
  tenth.XMin = h.FirstX + 0.45 * span;
  tenth.XMax = h.FirstX + 0.55 * span;
  lastHalf.XMin = h.FirstX + 0.5 * span;
  lastHalf.XMax = h.LastX;
  previous = command == Command::Tenth ? all : tenth;
  range = command == Command::Tenth ? tenth : command == Command::AllX ? all : lastHalf;
}

// The window before the command: the file loaded, its X scanned, and for All X zoomed to the
// tenth first.
data::PlotSet windowBefore(const StatusForm& form, const std::string& path, Command command) {
  data::PlotSet set = loadSet(form, path);
  waitForScan(path, set.Slot[1].Header.PointCount);
  if (command != Command::Tenth) {
    data::AxisRange previous, range;
    commandRanges(set.Slot[1].Header, Command::Tenth, previous, range);
    data::RereadHugeSlots(set, false, false, false, range, previous, {});
  }
  return set;
}

// Waits until the file's last change lies more than two seconds back: a file changed within the
// tick of its load (or, on a file system that keeps whole seconds, within its second) is read
// again for its digest at every zoom, which would be no warm zoom.
void settle(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) std::abort();
  const auto changed = std::chrono::system_clock::time_point(
      std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec));
  std::this_thread::sleep_until(changed + std::chrono::milliseconds(2100));
}

bool sameSlots(const data::PlotSet& a, const data::PlotSet& b) {
  if (a.PlotCount != b.PlotCount) return false;
  for (int k = 1; k <= a.PlotCount; ++k) {
    const data::DataSet& x = a.Slot[static_cast<std::size_t>(k)];
    const data::DataSet& y = b.Slot[static_cast<std::size_t>(k)];
    const auto n = static_cast<std::ptrdiff_t>(x.PointCount) + 1;
    if (x.PointCount != y.PointCount || x.Header.Decimation != y.Header.Decimation ||
        !std::equal(x.X.begin() + 1, x.X.begin() + n, y.X.begin() + 1) ||
        !std::equal(x.Y.begin() + 1, x.Y.begin() + n, y.Y.begin() + 1))
      return false;
  }
  return true;
}

// A command, the first after the file's status changed (the window as it was before it), or
// again with the file as it was loaded (warm). Counters: `read_per_file`, the bytes the process
// read meanwhile as a share of the file; `longest_out_of_event_loop_ms`, the longest stretch the
// program's thread spent out of its event loop (a timer of a millisecond on it), which on a busy
// machine also holds the waits for a processor; `window_thread_cpu_ms`, the processor time the
// program's thread spent on the command, which does not. Its first view is checked against the
// warm command's, and the program stops where they differ.
void BM_Command(benchmark::State& state, const StatusForm* form, std::int64_t lines,
                Command command, bool afterStatusChange) {
  const std::string& path = statusFile(*form, lines);
  const std::int64_t size = fileSize(path);
  settle(path);
  const data::PlotSet ready = windowBefore(*form, path, command);
  data::AxisRange previous, range;
  commandRanges(ready.Slot[1].Header, command, previous, range);
  data::PlotSet expected = ready;
  data::RereadHugeSlots(expected, false, false, false, range, previous, {});
  bool toggled = false, checked = false;
  double longest = 0, read = 0, cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    data::PlotSet set = afterStatusChange ? windowBefore(*form, path, command) : ready;
    if (afterStatusChange) changeStatus(path, toggled);
    const std::int64_t before = bytesRead();
    state.ResumeTiming();
    const double cpuBefore = threadCpuMs();
    LoopWatch watch;
    data::RereadHugeSlots(set, false, false, false, range, previous, {});
    const double stretch = watch.end();
    cpu = std::max(cpu, threadCpuMs() - cpuBefore);
    state.PauseTiming();
    longest = std::max(longest, stretch);
    read += static_cast<double>(bytesRead() - before) / static_cast<double>(size);
    if (!checked) {
      if (!sameSlots(set, expected)) {
        std::fprintf(stderr, "%s: the command's points differ from the warm command's\n",
                     path.c_str());
        std::abort();
      }
      checked = true;
    }
    state.ResumeTiming();
  }
  state.counters["longest_out_of_event_loop_ms"] = longest;
  state.counters["window_thread_cpu_ms"] = cpu;
  state.counters["read_per_file"] =
      read / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.SetBytesProcessed(state.iterations() * size);
}

// At 1 and 10 million lines (points) each form, each command, first after a change of status and
// warm; at 100 million lines with X on every line (1.8 GB) each command once, as the slow
// commands were first seen.
[[maybe_unused]] const bool kStatusCommands = [] {
  for (const Command command : {Command::Tenth, Command::AllX, Command::LastHalf}) {
    const char* name = command == Command::Tenth  ? "/tenth"
                       : command == Command::AllX ? "/all_x"
                                                  : "/last_half";
    benchmark::RegisterBenchmark(("BM_AfterStatusChange/xy_tab_1e8" + std::string(name)).c_str(),
                                 BM_Command, &kStatusForms[3], std::int64_t{100000000}, command,
                                 true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  for (const std::int64_t lines : {std::int64_t{1000000}, std::int64_t{10000000}}) {
    const std::string size = lines == 1000000 ? "1e6" : "1e7";
    for (const StatusForm& form : kStatusForms) {
      for (const Command command : {Command::Tenth, Command::AllX}) {
        for (const bool after : {true, false}) {
          const std::string name = std::string(after ? "BM_AfterStatusChange/" : "BM_Warm/") +
                                   form.name + "_" + size +
                                   (command == Command::Tenth ? "/tenth" : "/all_x");
          benchmark::RegisterBenchmark(name.c_str(), BM_Command, &form, lines, command, after)
              ->Unit(benchmark::kMillisecond)
              ->Iterations(after ? (lines > 1000000 ? 3 : 10) : (lines > 1000000 ? 10 : 50));
        }
      }
    }
  }
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  // The zooms let the events of the program's thread run while they read.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
