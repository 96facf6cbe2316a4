#include "analysis/temp_results.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <deque>

#include "analysis/analysis_traces.h"
#include "analysis/point_stream.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "data/temp_folder.h"
#include "data/trace_file.h"
#include "graph/plot_slots.h"

namespace analysis {

namespace {

std::string OpenFailure(const data::DataSet& slot) {
  return "Error in openning " + data::ShortenPath(slot.FileName, 55) + " file";
}

// The source opened for reading in order from its first point.
bool OpenSource(TracePointStream& reader, const data::DataSet& slot) {
  return reader.open(slot.FileName, slot.Header);
}

StreamResult Failure(std::string message) {
  StreamResult r;
  r.message = std::move(message);
  return r;
}

// A binary temporary file: the header (step 0: X per point), then the points.
struct ResultFile {
  data::TracePointWriter writer;
  std::string path;
  data::TraceWriteResult open(const data::DataSetHeader& source, const data::MarkerList& markers,
                              std::int32_t count, float step, double firstX) {
    path = NewTemporaryTracePath();
    if (path.empty()) {
      data::TraceWriteResult r;
      r.error = data::TraceFileError::WriteFailed;
      r.message = std::string(data::kSaveFailureText);
      return r;
    }
    data::DataSetHeader h = source;
    h.FileKind = data::kBinaryTraceFile;
    h.XStep = step;
    return writer.open(path, data::kBinaryTraceFile, h, markers, count, step, firstX, false,
                       platform::Durability::Rebuildable);
  }
  StreamResult commit() {
    StreamResult r;
    const data::TraceWriteResult w = writer.commit();
    r.ok = w.ok();
    r.message = w.message;
    r.path = path;
    r.count = writer.written();
    return r;
  }
};

}  // namespace

std::string NewTemporaryTracePath() {
  std::string folder = data::gTempFolder.empty() ? data::PrivateTempFolder() : data::gTempFolder;
  if (!data::EnsureTempFolder(folder)) return {};
  data::TempFileSettings& t = data::gTempFiles;
  std::string letters = t.Letters;
  letters.resize(2, ' ');
  return data::NextFreeTemporaryPath(folder, letters, t.Number);
}

DisplayScale ScaleOf(const data::PlotSet& set) {
  DisplayScale s;
  if (set.XMilli != 0) {
    if (set.XUnit == "nm")
      s.wavenumber = true;
    else
      s.fx = 1000;
  }
  if (set.YMilli != 0) s.fy = 1000;
  return s;
}

StreamResult SmoothHugeTrace(const data::DataSet& slot, std::int32_t n) {
  if (auto refusal = SmoothingRefusal(n)) return Failure(*refusal);
  TracePointStream in;
  if (!OpenSource(in, slot)) return Failure(OpenFailure(slot));
  const std::int32_t N = slot.Header.PointCount;
  const std::int32_t h0 = n / 2;
  const float firstX = slot.Header.FirstX;
  ResultFile out;
  data::MarkerList none;
  if (!out.open(slot.Header, none, N, in.step(), firstX).ok())
    return Failure(std::string(data::kSaveFailureText));
  // A ring of the points i - h0 - 1 .. i + h0 and the running sum of the full window.
  // Its size a power of two, so that a point's place is a mask rather than a division.
  const std::size_t cap = std::bit_ceil(static_cast<std::size_t>(2 * h0 + 2));
  const std::size_t mask = cap - 1;
  std::vector<float> rx(cap, 0.0f);
  std::vector<double> ry(cap, 0.0);
  auto ring = [mask](std::int32_t j) { return static_cast<std::size_t>(j) & mask; };
  std::int32_t read = 0;
  double sum = 0;
  bool running = false;
  for (std::int32_t i = 1; i <= N; ++i) {
    for (; read < std::min(i + h0, N); ++read) {
      float x = 0, y = 0;
      if (!in.next(x, y)) return Failure(OpenFailure(slot));
      rx[ring(read + 1)] = x;
      ry[ring(read + 1)] = y;
    }
    std::int32_t h = h0;
    if (i - h0 < 1) h = i - 1;
    if (i + h > N) h = N - i;
    double mean = 0;
    if (h == h0 && running) {
      sum += ry[ring(i + h0)] - ry[ring(i - h0 - 1)];
      mean = sum / (2 * h0 + 1);
    } else {
      double s = 0;
      for (std::int32_t j = i - h; j <= i + h; ++j) s += ry[ring(j)];
      mean = s / (2 * h + 1);
      if (h == h0) {
        sum = s;
        running = true;
      }
    }
    out.writer.writePoint(rx[ring(i)], mean);
  }
  return out.commit();
}

StreamResult ApplyLineToHugeTrace(const data::DataSet& slot, const StraightLine& line, int sign,
                                  const DisplayScale& scale) {
  TracePointStream in;
  if (!OpenSource(in, slot)) return Failure(OpenFailure(slot));
  const std::int32_t N = slot.Header.PointCount;
  const float firstX = slot.Header.FirstX;
  ResultFile out;
  if (!out.open(slot.Header, slot.Markers, N, in.step(), firstX).ok())
    return Failure(std::string(data::kSaveFailureText));
  for (std::int32_t i = 1; i <= N; ++i) {
    float x = 0, y = 0;
    if (!in.next(x, y)) return Failure(OpenFailure(slot));
    // The line is in display units; the file keeps its own.
    const double shown = static_cast<double>(line.Slope) * scale.x(x) + line.Offset;
    out.writer.writePoint(x, static_cast<float>(y + sign * shown / scale.fy));
  }
  return out.commit();
}

StreamResult LinearSampleHugeTrace(const data::DataSet& slot, std::int32_t f) {
  if (f < 1) return Failure("Can not run linear sampling with a factor below 1");
  TracePointStream in;
  if (!OpenSource(in, slot)) return Failure(OpenFailure(slot));
  const std::int32_t N = slot.Header.PointCount;
  ResultFile out;
  if (!out.open(slot.Header, data::MarkerList{}, N / f, 0, 0).ok())
    return Failure(std::string(data::kSaveFailureText));
  for (std::int32_t g = 0; g < N / f; ++g) {
    double sx = 0, sy = 0;
    for (std::int32_t j = 1; j <= f; ++j) {
      float x = 0, y = 0;
      if (!in.next(x, y)) return Failure(OpenFailure(slot));
      sx += x;
      sy += y;
    }
    out.writer.writePoint(sx / f, sy / f);
  }
  return out.commit();
}

StreamResult LogSampleHugeTrace(const data::DataSet& slot, std::int32_t P, double stopTime,
                                double deadTime) {
  if (P < 1) return Failure(LogSampleMessage(LogSampleError::PointsPerDecade));
  TracePointStream in;
  if (!OpenSource(in, slot)) return Failure(OpenFailure(slot));
  const std::int32_t N = slot.Header.PointCount;
  // The points before the stop time are passed; the bins are filled as the file is read.
  LogBinner bins(P, stopTime, deadTime);
  std::int32_t i = 1;
  float x = 0, y = 0;
  for (; i <= N; ++i) {
    if (!in.next(x, y)) return Failure(OpenFailure(slot));
    if (!(x < stopTime) || i == N) break;
  }
  if (N - i + 1 < 10) return Failure(LogSampleMessage(LogSampleError::NotEnoughPoints));
  if (!bins.start(x, y)) return Failure(LogSampleMessage(LogSampleError::NegativeFirstX));
  for (++i; i <= N; ++i) {
    if (!in.next(x, y)) return Failure(OpenFailure(slot));
    bins.add(x, y);
  }
  bins.finish();
  const auto count = static_cast<std::int32_t>(bins.X.size()) - 1;
  const std::vector<double>& ox = bins.X;
  const std::vector<double>& oy = bins.Y;
  ResultFile out;
  if (!out.open(slot.Header, data::MarkerList{}, count, 0, 0).ok())
    return Failure(std::string(data::kSaveFailureText));
  for (std::int32_t i = 1; i <= count; ++i)
    out.writer.writePoint(ox[static_cast<std::size_t>(i)], oy[static_cast<std::size_t>(i)]);
  return out.commit();
}

bool ReadResultIntoSlot(data::PlotSet& set, int k, const std::string& path,
                        const std::string& comment) {
  if (!graph::IsSlotNumber(k)) return false;
  data::TraceReadResult r = data::ReadTraceFile(path);
  if (!r.ok()) return false;
  data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
  d.X = std::move(r.trace.X);
  d.Y = std::move(r.trace.Y);
  d.PointCount = r.trace.Count;
  d.Header = r.trace.Header;
  if (!comment.empty()) d.Header.Comment = comment;
  d.Markers = r.trace.Markers;
  d.FileName = path;
  ToWindowUnits(set, k);
  return true;
}

}  // namespace analysis
