#include "analysis/temp_results.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <vector>

#include "analysis/analysis_traces.h"
#include "analysis/moving_mean.h"
#include "analysis/point_stream.h"
#include "core/vector_clones.h"
#include "data/binary_trace.h"
#include "data/data_state.h"
#include "data/file_paths.h"
#include "data/huge_trace.h"
#include "data/temp_folder.h"
#include "data/trace_file.h"
#include "graph/plot_slots.h"

namespace analysis {

namespace {

// Why the source could not be read: no longer the file loaded, or not readable.
std::string OpenFailure(const TracePointStream& in, const data::DataSet& slot) {
  return in.openFailure(slot.FileName);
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
    data::TraceWriteResult r;
    path = NewTemporaryTracePath(&r.message);
    if (path.empty()) {
      r.error = data::TraceFileError::WriteFailed;
      return r;
    }
    data::DataSetHeader h = source;
    h.FileKind = data::kBinaryTraceFile;
    h.XStep = step;
    return writer.open(path, data::kBinaryTraceFile, h, markers, count, step, firstX, false,
                       platform::Durability::Rebuildable);
  }
  // `holder` names the result in what is said of the values its single precision could not
  // hold.
  StreamResult commit(const std::string& holder) {
    StreamResult r;
    const data::TraceWriteResult w = writer.commit(holder);
    r.ok = w.ok();
    r.message = w.message;
    r.notice = w.notice;
    r.path = path;
    r.count = writer.written();
    return r;
  }
};

// The result, once the source is seen to be still the file loaded: a file written over while
// it was read gives no result made of two files.
StreamResult Finish(TracePointStream& in, ResultFile& out, const data::DataSet& slot,
                    const std::string& holder) {
  if (!in.stillAsLoaded()) return Failure(OpenFailure(in, slot));
  StreamResult r = out.commit(holder);
  if (r.ok) r.notice = JoinedNotices(in.readNotice(slot.FileName), r.notice);
  return r;
}

// The values value(j) of points from + 1 .. from + m into single precision, to o: in one pass
// that the compiler takes in vectors where single precision holds every one of them (the tests
// gathered by `|` in an integer as wide as the doubles: with a narrower one, or a bool, it does
// not), else again through the narrowing point by point, which counts what it cannot hold.
template <typename Value>
FX_VECTOR_CLONES void Narrowed(std::int32_t m, std::int64_t from, data::SingleNarrowing& narrow,
                               float* __restrict o, const Value& value) {
  std::uint64_t lost = 0;
  for (std::int32_t j = 0; j < m; ++j) {
    const double v = value(j);
    o[j] = static_cast<float>(v);
    lost |= data::SingleNarrowing::Loses(v) ? 1u : 0u;
  }
  if (lost == 0) return;
  for (std::int32_t j = 0; j < m; ++j) o[j] = narrow(value(j), from + j + 1);
}

// The smoothing's points and means, kept from one smoothing to the next: the widest windows
// need a few hundred kilobytes, which fresh from the system cost more to touch than the means
// themselves. They never hold more than the widest window asked for.
struct SmoothingBuffers {
  std::vector<float> x, y, means;
  std::vector<double> wholeMeans;
  void fit(std::size_t points, bool withX) {
    if (y.size() < points) y.resize(points);
    if (withX && x.size() < points) x.resize(points);
    if (means.empty()) means.resize(TracePointStream::kBlockPoints);
    if (wholeMeans.empty()) wholeMeans.resize(TracePointStream::kBlockPoints);
  }
};

SmoothingBuffers& KeptSmoothingBuffers() {
  thread_local SmoothingBuffers buffers;
  return buffers;
}

}  // namespace

std::string NewTemporaryTracePath(std::string* failure) {
  std::string folder = data::gTempFolder.empty() ? data::PrivateTempFolder() : data::gTempFolder;
  if (failure) *failure = data::kSaveFailureText;
  if (const std::string refusal = data::TempFolderRefusal(folder); !refusal.empty()) {
    if (failure) *failure += "\r" + refusal;
    return {};
  }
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
  if (!OpenSource(in, slot)) return Failure(OpenFailure(in, slot));
  const std::int32_t N = slot.Header.PointCount;
  const std::int32_t h0 = n / 2;
  const float firstX = slot.Header.FirstX;
  ResultFile out;
  data::MarkerList none;
  if (const data::TraceWriteResult opened = out.open(slot.Header, none, N, in.step(), firstX);
      !opened.ok())
    return Failure(opened.message);
  // The points held, base .. base + held - 1: a block of means and the windows around them (a
  // window wider than the trace never holds more than the trace), with as much room again, so
  // that the points the next windows need move down only once the room ahead is used up. X is
  // held only where the file has one per point: the result keeps the source's step.
  constexpr std::int32_t kBlock = TracePointStream::kBlockPoints;
  const auto reach = static_cast<std::int32_t>(std::min<std::int64_t>(h0, N));
  const std::size_t span =
      static_cast<std::size_t>(kBlock) + 2 * static_cast<std::size_t>(reach) + 2;
  const auto cap = static_cast<std::int32_t>(2 * span);
  const bool pairs = in.step() == 0;
  SmoothingBuffers& buffers = KeptSmoothingBuffers();
  buffers.fit(static_cast<std::size_t>(cap), pairs);
  float* const bx = pairs ? buffers.x.data() : nullptr;
  float* const by = buffers.y.data();
  float* const oy = buffers.means.data();
  double* const means = buffers.wholeMeans.data();
  data::SingleNarrowing narrow;
  std::int32_t base = 1, held = 0;
  // The window's bounds only move up through the trace (it widens from the first point,
  // slides, then narrows towards the last), so each point is added once and taken off once,
  // whatever the width.
  MovingMean mean(N, h0);
  for (std::int32_t i = 1; i <= N;) {
    const std::int32_t last = std::min<std::int64_t>(N, static_cast<std::int64_t>(i) + kBlock - 1);
    // Up to the last point a window after the block's last mean needs; when there is no room
    // for it, the points from the first one a full window before i needs move down.
    const std::int32_t want = std::min<std::int64_t>(N, static_cast<std::int64_t>(last) + h0);
    if (want - base >= cap) {
      const std::int32_t keepFrom =
          std::max<std::int64_t>(1, static_cast<std::int64_t>(i) - h0 - 1);
      const std::int32_t drop = std::min(keepFrom - base, held);
      if (bx) std::copy(bx + drop, bx + held, bx);
      std::copy(by + drop, by + held, by);
      held -= drop;
      base += drop;
    }
    if (base + held - 1 < want) {
      // As many points as there is room for.
      const std::int32_t m =
          std::min<std::int64_t>(static_cast<std::int64_t>(N) - (base + held - 1), cap - held);
      if (in.read(bx ? bx + held : nullptr, by + held, m) < m)
        return Failure(OpenFailure(in, slot));
      held += m;
    }
    // Y of point k at [k], the mean at point k to [k], kept whole until the narrowing takes it
    // into single precision (the mean of 1.4e-45 and two zeros is no 0 without a word). With the
    // source's step no X is written.
    mean.means(by - base, means - i, i, last);
    Narrowed(last - i + 1, i - 1, narrow, oy, [means](std::int32_t j) { return means[j]; });
    out.writer.writePoints(bx ? bx + (i - base) : oy, oy, last - i + 1);
    i = last + 1;
  }
  StreamResult r = Finish(in, out, slot, {});
  if (r.ok) r.notice = JoinedNotices(r.notice, narrow.text("The smoothed trace"));
  return r;
}

StreamResult ApplyLineToHugeTrace(const data::DataSet& slot, const StraightLine& line, int sign,
                                  const DisplayScale& scale) {
  TracePointStream in;
  if (!OpenSource(in, slot)) return Failure(OpenFailure(in, slot));
  const std::int32_t N = slot.Header.PointCount;
  const float firstX = slot.Header.FirstX;
  ResultFile out;
  if (const data::TraceWriteResult opened =
          out.open(slot.Header, slot.Markers, N, in.step(), firstX);
      !opened.ok())
    return Failure(opened.message);
  constexpr std::int32_t kBlock = TracePointStream::kBlockPoints;
  std::vector<float> bx(kBlock), by(kBlock), oy(kBlock);
  data::SingleNarrowing narrow;
  // The line is in display units; the file keeps its own.
  const double slope = line.Slope, offset = line.Offset;
  for (std::int32_t done = 0; done < N;) {
    const std::int32_t m = std::min(kBlock, N - done);
    if (in.read(bx.data(), by.data(), m) < m) return Failure(OpenFailure(in, slot));
    const float* __restrict y = by.data();
    const float* __restrict x = bx.data();
    if (scale.wavenumber) {
      Narrowed(m, done, narrow, oy.data(), [&](std::int32_t j) {
        const double shown = slope * scale.x(x[j]) + offset;
        return y[j] + sign * shown / scale.fy;
      });
    } else {
      const double fx = scale.fx, fy = scale.fy;
      Narrowed(m, done, narrow, oy.data(), [&](std::int32_t j) {
        const double shown = slope * (x[j] * fx) + offset;
        return y[j] + sign * shown / fy;
      });
    }
    out.writer.writePoints(x, oy.data(), m);
    done += m;
  }
  StreamResult r = Finish(in, out, slot, {});
  if (r.ok)
    r.notice =
        JoinedNotices(r.notice, narrow.text(sign < 0 ? "The trace without its base line"
                                                     : "The trace with its base line added back"));
  return r;
}

namespace {

// Sums of X and Y of groups of f points, each group's in order from its first point, as the
// plain loop adds them. Four groups go side by side: their sums are independent, so the
// additions of one need not wait on the last one's result, which a single group does at every
// point.
void GroupSums(const float* x, const float* y, std::int32_t groups, std::int32_t f, double* sx,
               double* sy) {
  std::int32_t g = 0;
  for (; g + 4 <= groups; g += 4) {
    const float* x0 = x + static_cast<std::ptrdiff_t>(g) * f;
    const float* y0 = y + static_cast<std::ptrdiff_t>(g) * f;
    double a0 = 0, a1 = 0, a2 = 0, a3 = 0, b0 = 0, b1 = 0, b2 = 0, b3 = 0;
    for (std::int32_t j = 0; j < f; ++j) {
      a0 += x0[j];
      a1 += x0[j + f];
      a2 += x0[j + 2 * f];
      a3 += x0[j + 3 * f];
      b0 += y0[j];
      b1 += y0[j + f];
      b2 += y0[j + 2 * f];
      b3 += y0[j + 3 * f];
    }
    sx[g] = a0;
    sx[g + 1] = a1;
    sx[g + 2] = a2;
    sx[g + 3] = a3;
    sy[g] = b0;
    sy[g + 1] = b1;
    sy[g + 2] = b2;
    sy[g + 3] = b3;
  }
  for (; g < groups; ++g) {
    double a = 0, b = 0;
    for (std::int32_t j = 0; j < f; ++j) {
      a += x[static_cast<std::ptrdiff_t>(g) * f + j];
      b += y[static_cast<std::ptrdiff_t>(g) * f + j];
    }
    sx[g] = a;
    sy[g] = b;
  }
}

}  // namespace

// What holds a resampling's points, in what is said of the values its single precision could not
// hold.
constexpr const char* kLinearSampled = "The linear sampling";

StreamResult LinearSampleHugeTrace(const data::DataSet& slot, std::int32_t f) {
  if (f < 1) return Failure("Can not run linear sampling with a factor below 1");
  TracePointStream in;
  if (!OpenSource(in, slot)) return Failure(OpenFailure(in, slot));
  const std::int32_t N = slot.Header.PointCount;
  const std::int32_t groups = N / f;
  ResultFile out;
  if (const data::TraceWriteResult opened = out.open(slot.Header, data::MarkerList{}, groups, 0, 0);
      !opened.ok())
    return Failure(opened.message);
  constexpr std::int32_t kBlock = TracePointStream::kBlockPoints;
  if (f <= kBlock / 4) {
    // Whole groups a read at a time.
    const std::int32_t perRead = kBlock / f;
    std::vector<float> bx(static_cast<std::size_t>(perRead) * static_cast<std::size_t>(f));
    std::vector<float> by(bx.size());
    std::vector<double> sx(static_cast<std::size_t>(perRead)), sy(sx.size());
    for (std::int32_t g = 0; g < groups;) {
      const std::int32_t m = std::min(perRead, groups - g);
      if (in.read(bx.data(), by.data(), m * f) < m * f) return Failure(OpenFailure(in, slot));
      GroupSums(bx.data(), by.data(), m, f, sx.data(), sy.data());
      for (std::int32_t k = 0; k < m; ++k)
        out.writer.writePoint(sx[static_cast<std::size_t>(k)] / f,
                              sy[static_cast<std::size_t>(k)] / f);
      g += m;
    }
    return Finish(in, out, slot, kLinearSampled);
  }
  for (std::int32_t g = 0; g < groups; ++g) {
    double sx = 0, sy = 0;
    for (std::int32_t j = 1; j <= f; ++j) {
      float x = 0, y = 0;
      if (!in.next(x, y)) return Failure(OpenFailure(in, slot));
      sx += x;
      sy += y;
    }
    out.writer.writePoint(sx / f, sy / f);
  }
  return Finish(in, out, slot, kLinearSampled);
}

StreamResult LogSampleHugeTrace(const data::DataSet& slot, std::int32_t P, double stopTime,
                                double deadTime) {
  if (P < 1) return Failure(LogSampleMessage(LogSampleError::PointsPerDecade));
  TracePointStream in;
  if (!OpenSource(in, slot)) return Failure(OpenFailure(in, slot));
  const std::int32_t N = slot.Header.PointCount;
  // The points before the stop time are passed; the bins are filled as the file is read.
  LogBinner bins(P, stopTime, deadTime);
  std::int32_t i = 1;
  float x = 0, y = 0;
  for (; i <= N; ++i) {
    if (!in.next(x, y)) return Failure(OpenFailure(in, slot));
    if (!(x < stopTime) || i == N) break;
  }
  if (N - i + 1 < 10) return Failure(LogSampleMessage(LogSampleError::NotEnoughPoints));
  if (!bins.start(x, y)) return Failure(LogSampleMessage(LogSampleError::NegativeFirstX));
  for (++i; i <= N; ++i) {
    if (!in.next(x, y)) return Failure(OpenFailure(in, slot));
    bins.add(x, y);
  }
  bins.finish();
  const auto count = static_cast<std::int32_t>(bins.X.size()) - 1;
  const std::vector<double>& ox = bins.X;
  const std::vector<double>& oy = bins.Y;
  ResultFile out;
  if (const data::TraceWriteResult opened = out.open(slot.Header, data::MarkerList{}, count, 0, 0);
      !opened.ok())
    return Failure(opened.message);
  for (std::int32_t i = 1; i <= count; ++i)
    out.writer.writePoint(ox[static_cast<std::size_t>(i)], oy[static_cast<std::size_t>(i)]);
  return Finish(in, out, slot, "The logarithm sampling");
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
