#include "data/huge_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include "core/numeric.h"
#include "core/status_message.h"
#include "core/vb_text.h"
#include "data/ascii_text.h"
#include "data/ascii_trace.h"
#include "data/binary_trace.h"
#include "data/data_line_index.h"
#include "data/file_paths.h"
#include "data/line_scan.h"
#include "data/multi_y_file.h"
#include "data/text_lines.h"
#include "data/trace_arrays.h"
#include "data/trace_file.h"
#include "platform/msgbox.h"
#include "platform/process_reset.h"
#include "platform/safe_write.h"

namespace data {

RangeTake PointsOfRange(std::int32_t first, std::int32_t last, std::int32_t n) {
  RangeTake take;
  const std::int64_t length = static_cast<std::int64_t>(last) - first + 1;
  if (length < kWholeRangeBelow) {
    take.count = static_cast<std::int32_t>(std::max<std::int64_t>(length, 0));
    take.factor = 1;
    return take;
  }
  const std::int64_t factor = length / kDecimatedPoints;
  std::int64_t count = kDecimatedPoints;
  auto lastHeld = [&] { return first + factor * (count - 1); };
  while (lastHeld() <= n && lastHeld() < last) ++count;
  if (lastHeld() > n && count > 1) --count;
  take.count = static_cast<std::int32_t>(count);
  take.factor = static_cast<std::int32_t>(factor);
  return take;
}

namespace {

// Index of the point of X on a constant-step axis, rounded as the re-reads round it, and kept
// within what a 32-bit index holds.
double stepIndex(double x, float firstX, float step, double offset) {
  const double v = (x - static_cast<double>(firstX)) / static_cast<double>(step) + offset;
  if (!std::isfinite(v)) return v > 0 ? 1e18 : -1e18;
  return core::RoundHalfEven(std::clamp(v, -1e18, 1e18));
}

std::int32_t clampIndex(double v, std::int32_t lo, std::int32_t hi) {
  if (!(v >= lo)) return lo;  // also NaN
  if (v > hi) return hi;
  return static_cast<std::int32_t>(v);
}

bool outsideTrace(const data::AxisRange& range, const DataSetHeader& header) {
  return static_cast<float>(range.XMax) < header.FirstX ||
         static_cast<float>(range.XMin) > header.LastX;
}

// Whether the times of the open file (`now`) say, without a read, that it is the file the trace
// was read from: the same identity, not kept within the tick of the file's last change (or no
// file known).
bool KnownByItsTimes(const DataSetHeader& header, const platform::FileIdentity& now) {
  return !header.Source.known() || (header.Source == now && !header.Source.racy());
}

// Whether the file may still be the one loaded although its times moved: only its change time
// (its status, its names), or none within the tick of its last change; its contents' digest is
// known to tell. A file written since (its length or its modification time) is not.
bool OnlyItsStatusMayHaveChanged(const DataSetHeader& header, const TextLineReader& in) {
  const platform::FileIdentity& known = header.Source;
  const platform::FileIdentity& now = in.stamp();
  return known.ContentsKnown && now.Device == known.Device && now.Inode == known.Inode &&
         now.Size == known.Size && now.ModifiedNs == known.ModifiedNs;
}

// Whether the positions of the file's lines are known, its file as it is now.
bool LinesKnown(const std::string& path, const TextLineReader& in, std::int32_t n) {
  std::lock_guard lock(DataLineIndexes().mutex());
  return DataLineIndexes().find(path, in.stamp(), n) != nullptr;
}

// What a read of a whole file shows on the main window's status line while it lasts, taken down
// when it ends.
class IndexingStatus {
 public:
  explicit IndexingStatus(const std::string& path) : name_(ShortenPath(path, 40)) {}
  ~IndexingStatus() {
    if (shown_) core::HideStatusMessage();
  }
  IndexingStatus(const IndexingStatus&) = delete;
  IndexingStatus& operator=(const IndexingStatus&) = delete;
  std::function<void(int)> progress() {
    return [this](int percent) {
      core::ShowStatusMessage("Indexing " + name_ + " : " + std::to_string(percent) + " %");
      shown_ = true;
    };
  }

 private:
  const std::string name_;
  bool shown_ = false;
};

// Zoom re-reads of ASCII files start from the positions of DataLineIndexes(): the load notes
// where the lines it keeps start, and each scan of a file with X per point adds the largest X
// before each position it passes.

// Lines of a run that a scan for the first X beyond a bound takes at once.
constexpr std::int64_t kScanRun = 128;

// Read size of a zoom re-read; reads stop early where the lines wanted end.
constexpr std::size_t kZoomChunk = 256 * 1024;

// The bytes of a range that a thread reads at once beside others: a thread reads a MB in about
// a tenth of a millisecond, which is what waking another one may cost.
constexpr std::int64_t kZoomPartBytes = 1024 * 1024;
std::int64_t partBytes = kZoomPartBytes;  // a test may make it smaller

// Data lines of an open ASCII trace file, read forward, with the checkpoints kept up to date.
class DataLines {
 public:
  DataLines(TextLineReader& in, DataLineIndex& idx) : in_(in), idx_(idx) {}

  std::int64_t current() const { return line_; }

  // Places the reader so that the next line read is data line k (1-based).
  bool moveTo(std::int64_t k) {
    if (k < 1) return false;
    // The nearest known checkpoint at or before k, when the reader must go back or the
    // checkpoint lies ahead of it.
    const auto known = static_cast<std::int64_t>(idx_.offset.size());
    const std::int64_t i = std::min((k - 1) / idx_.stride, known - 1);
    const std::int64_t checkpoint = i * idx_.stride + 1;
    if (line_ == 0 || k < line_ || checkpoint > line_) {
      if (!in_.seek(idx_.offset[static_cast<std::size_t>(i)])) return false;
      line_ = checkpoint;
      placeMark();
    }
    while (line_ < k) {
      // Skip to the next line whose start is still to be noted, note it, and go on.
      const auto known = static_cast<std::int64_t>(idx_.offset.size());
      const std::int64_t frontier = known * idx_.stride + 1;
      const std::int64_t stop = line_ < frontier ? std::min(k, frontier) : k;
      const std::int64_t want = stop - line_;
      if (in_.skip(want) != want) return false;
      line_ = stop;
      placeMark();
      noteOffset();
    }
    return true;
  }

  // The next data line (an empty line ends the data); line number in `number`.
  bool next(std::string_view& text, std::int64_t& number) {
    noteOffset();
    if (!in_.next(text) || text.empty()) return false;
    number = line_++;
    if (line_ > mark_) mark_ += idx_.stride;
    return true;
  }

  // Whether the checkpoints up to the one after data line k are known: a pass to k notes none.
  bool knownUpTo(std::int64_t k) const {
    return k >= 1 && static_cast<std::size_t>((k - 1) / idx_.stride + 1) < idx_.offset.size();
  }

  // Reads need not go past the first checkpoint after data line k, when it is known.
  void limitReadsTo(std::int64_t k) {
    const auto i = static_cast<std::size_t>((k - 1) / idx_.stride + 1);
    in_.setReadLimit(k >= 1 && i < idx_.offset.size() ? idx_.offset[i] : 0);
  }

  // Reads the X of every line from a checkpoint on (runningMax: the largest X before it) until
  // one makes `stop` true or the data end, noting the largest X before each checkpoint passed.
  // x and lastRead receive the X and number of the last line read; true when `stop` ended it.
  // `stop` holds for every X from some value on, so that a run of lines none of which makes it
  // true is told by their largest X: the lines the reader holds whole are taken that way, a short
  // run at a time that ends at the next checkpoint at the latest, and only the run that holds the
  // line sought one by one.
  template <class Stop>
  bool scanX(double& runningMax, double& x, std::int64_t& lastRead, Stop stop) {
    double most = runningMax;
    bool stopped = false;
    bool ended = false;
    while (!stopped && !ended) {
      if (line_ == mark_) {
        const std::int64_t i = (line_ - 1) / idx_.stride;
        if (i == static_cast<std::int64_t>(idx_.maxBefore.size())) idx_.maxBefore.push_back(most);
        noteOffset();
      }
      const char* from = nullptr;
      const char* to = nullptr;
      const char* end = nullptr;
      const std::int64_t toMark = line_ < mark_ ? mark_ - line_ : idx_.stride;
      double largest = 0;
      std::int64_t held = 0;
      if (in_.peekLines(from, to) &&
          linescan::LargestKey(from, to, std::min(toMark, kScanRun), largest, held, end) &&
          !stop(largest)) {
        in_.consume(end);
        take(held, lastRead);
        most = std::max(most, largest);
        continue;
      }
      // One by one: the run holds the line sought, ends with an empty line, or is not held.
      const std::int64_t count = held > 0 ? held : 1;
      for (std::int64_t k = 0; k < count; ++k) {
        std::string_view text;
        if (!in_.next(text) || !linescan::IsDataLine(text.data(), text.data() + text.size(),
                                                     linescan::DataFields::XY)) {
          ended = true;
          break;
        }
        take(1, lastRead);
        x = ReadKeyNumber(text);
        most = std::max(most, x);
        if (stop(x)) {
          stopped = true;
          break;
        }
      }
    }
    runningMax = most;
    return stopped;
  }

  // Where a scan for the first X beyond a bound may start: the last known checkpoint, at or
  // after line `from`, before which every X stays within the bound (X <= bound, or X < bound
  // when strict). 0 when there is none after `from`.
  std::int64_t scanStart(double bound, bool strict, std::int64_t from, double& maxBefore) const {
    const std::size_t known = std::min(idx_.maxBefore.size(), idx_.offset.size());
    std::int64_t found = 0;
    for (std::size_t i = 0; i < known; ++i) {
      const double m = idx_.maxBefore[i];
      if (strict ? !(m < bound) : !(m <= bound)) break;  // the largest X only grows
      const std::int64_t at = static_cast<std::int64_t>(i) * idx_.stride + 1;
      if (at >= from) {
        found = at;
        maxBefore = m;
      }
    }
    return found;
  }

 private:
  void noteOffset() {
    if (line_ != mark_) return;
    const std::int64_t i = (line_ - 1) / idx_.stride;
    if (i == static_cast<std::int64_t>(idx_.offset.size())) idx_.offset.push_back(in_.tell());
  }

  // n lines were read.
  void take(std::int64_t n, std::int64_t& lastRead) {
    line_ += n;
    lastRead = line_ - 1;
    while (line_ > mark_) mark_ += idx_.stride;
  }

  // Keeps mark_ on the first checkpoint at or after line_ once line_ was set anew (a division
  // per line would cost more than reading the line).
  void placeMark() {
    mark_ = line_ < 1 ? 0 : (line_ - 1 + idx_.stride - 1) / idx_.stride * idx_.stride + 1;
  }

  TextLineReader& in_;
  DataLineIndex& idx_;
  std::int64_t line_ = 0;  // data line read next; 0 before the first positioning
  std::int64_t mark_ = 0;  // first checkpoint line at or after line_
};

}  // namespace

bool FindXIndexInFile(BinaryTraceFile& file, std::int32_t& lower, std::int32_t& upper, double x,
                      std::int32_t n) {
  if (n < 1) return false;
  lower = 1;
  upper = n;
  const float wanted = static_cast<float>(x);
  do {
    const auto mid = static_cast<std::int32_t>(
        core::RoundHalfEven((static_cast<double>(lower) + static_cast<double>(upper)) / 2));
    float px = 0, py = 0;
    if (!file.readPoint(mid, 0, px, py)) return false;
    if (wanted == px) {
      lower = upper = mid;
    } else if (wanted < px) {
      upper = mid;
    } else {
      lower = mid;
    }
  } while (upper - lower > 1);
  return true;
}

std::string ChangedSinceLoadedText(const std::string& path) {
  return "The file " + path + " changed since it was loaded.";
}

bool StillAsLoaded(int fd, DataSetHeader& header) {
  return !header.Source.known() || platform::StillAsKnown(header.Source, fd);
}

std::string OpenErrorText(const std::string& path) {
  return "Error in openning " + ShortenPath(path, 55) + " file";
}

namespace {
// StillAsLoaded for the zooms, which run on the window's thread: a file whose times alone do not
// tell is read for its digest on a helper thread while the window's events run.
bool StillAsLoadedBesideEvents(int fd, DataSetHeader& header) {
  if (KnownByItsTimes(header, platform::IdentityOfOpenFile(fd))) return true;
  platform::FileIdentity known = header.Source;
  bool still = false;
  RunBesideEvents([&](const std::atomic<bool>&, std::atomic<int>&) {
    still = platform::StillAsKnown(known, fd);
  });
  if (still) header.Source = known;
  return still;
}
}  // namespace

SourceFault SourceFaultOf(const std::string& path, DataSetHeader& header) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return SourceFault::CannotOpen;
  const bool still = StillAsLoaded(fd, header);
  ::close(fd);
  return still ? SourceFault::None : SourceFault::Changed;
}

RereadResult RereadBinaryRange(const std::string& path, std::vector<double>& X,
                               std::vector<double>& Y, std::int32_t& count, bool whole,
                               const data::AxisRange& range, DataSetHeader& header) {
  BinaryTraceFile file;
  const TraceFileError opened = file.open(path);
  // Another file under the name, or the file written over: its points are not the trace's.
  if (file.descriptor() >= 0 && !StillAsLoadedBesideEvents(file.descriptor(), header))
    return RereadResult::Changed;
  if (opened != TraceFileError::None) return RereadResult::NotThisKind;
  const float step = file.step();
  const std::int32_t n = header.PointCount;
  if (n < 1) return RereadResult::NothingRead;
  std::int32_t first = 1, last = n;
  if (!whole) {
    if (outsideTrace(range, header)) return RereadResult::NothingRead;
    if (step != 0) {
      first = clampIndex(stepIndex(range.XMin, header.FirstX, step, 1), 1, n);
      last = clampIndex(stepIndex(range.XMax, header.FirstX, step, 2), 1, n);
    } else {
      std::int32_t lo = 0, hi = 0;
      if (!FindXIndexInFile(file, lo, hi, range.XMin, n)) return RereadResult::NothingRead;
      first = lo;
      if (!FindXIndexInFile(file, lo, hi, range.XMax, n)) return RereadResult::NothingRead;
      last = hi;
    }
  }
  const RangeTake take = PointsOfRange(first, last, n);
  if (take.count < 1) return RereadResult::NothingRead;
  std::vector<double> x(static_cast<std::size_t>(take.count) + 1),
      y(static_cast<std::size_t>(take.count) + 1);
  const bool read = file.readPoints(first, take.factor, take.count, x, y);
  HugeTraceReadPassed();
  // Written over while it was read.
  if (!StillAsLoadedBesideEvents(file.descriptor(), header)) return RereadResult::Changed;
  if (!read) return RereadResult::NothingRead;
  X = std::move(x);
  Y = std::move(y);
  count = take.count;
  header.Decimation = take.factor;
  return RereadResult::Read;
}

RereadResult RereadAsciiRange(const std::string& path, std::vector<double>& X,
                              std::vector<double>& Y, std::int32_t& count, bool whole,
                              const data::AxisRange& range, DataSetHeader& header) {
  TextLineReader in(kZoomChunk);
  if (!in.open(path)) return RereadResult::NotThisKind;
  const std::int32_t n = header.PointCount;
  if (n >= 1 && !LinesKnown(path, in, n) &&
      (KnownByItsTimes(header, in.stamp()) || OnlyItsStatusMayHaveChanged(header, in))) {
    // The positions of its lines are not known (its status changed since they were noted, or
    // they were forgotten), and the file may be the one loaded: one read of the whole file
    // notes them and, where its times alone do not tell, says whether it is, on a helper
    // thread while the window's events run.
    DataLineIndex whole;
    platform::FileIdentity read;
    IndexingStatus status(path);
    switch (IndexWholeFile(path, n, whole, read, status.progress())) {
      case WholeRead::NotThisKind:
        return RereadResult::NotThisKind;
      case WholeRead::Failed:
        // Not the file loaded, or not readable: the usual way below tells which.
        break;
      case WholeRead::Indexed:
        if (header.Source.known() && !platform::StillAsKnownFromRead(header.Source, read))
          return RereadResult::Changed;
        {
          std::lock_guard lock(DataLineIndexes().mutex());
          DataLineIndexes().put(std::move(whole));
        }
        // The file as it is now, which the read has just confirmed.
        if (!in.open(path)) return RereadResult::NotThisKind;
        break;
    }
  }
  // The open has just asked the system for the file's identity: no need to ask again.
  if (!StillAsLoadedBesideEvents(in.descriptor(), header)) return RereadResult::Changed;
  std::unique_lock lock(DataLineIndexes().mutex());
  // A file read before and unchanged since: its key lines are known.
  DataLineIndex* idx = n >= 1 ? DataLineIndexes().find(path, in.stamp(), n) : nullptr;
  std::string_view line;
  if (!idx) {
    double step = 0;
    switch (ReadAsciiKeyLines(in, step)) {
      case KeyLines::NotThisKind:
        return RereadResult::NotThisKind;
      case KeyLines::NoData:
        return RereadResult::NothingRead;
      case KeyLines::Read:
        break;
    }
    if (n < 1) return RereadResult::NothingRead;
    DataLineIndex fresh = IndexFromDataStart(path, in, n, step);
    fresh.offset.push_back(fresh.dataStart);
    fresh.maxBefore.push_back(-std::numeric_limits<double>::infinity());
    idx = &DataLineIndexes().put(std::move(fresh));
  }
  const double step = idx->step;
  const linescan::DataFields fields =
      step != 0 ? linescan::DataFields::Y : linescan::DataFields::XY;
  DataLines lines(in, *idx);

  std::int32_t first = 1, last = n;
  if (!whole) {
    if (outsideTrace(range, header)) return RereadResult::NothingRead;
    if (step != 0) {
      const auto fstep = static_cast<float>(step);
      first = clampIndex(stepIndex(range.XMin, header.FirstX, fstep, 1), 1, n);
      last = clampIndex(stepIndex(range.XMax, header.FirstX, fstep, 2), 1, n);
    } else {
      // The scan of every X that followed the load: a zoom takes its blocks beside it, showing
      // how far it has come, until the blocks before the end of the range are done (a line
      // with X above XMin and one with X at XMax or beyond), and leaves the rest to it.
      if (idx->scan) {
        IndexingStatus status(path);
        const double xMin = range.XMin, xMax = range.XMax;
        XScanUntil(
            *idx, [xMin, xMax](double most) { return most > xMin && !(most < xMax); },
            status.progress());
      }
      // First: the line before the first X above XMin; last: the first line from there whose
      // X reaches XMax, or the last line.
      double runningMax = -std::numeric_limits<double>::infinity();
      const std::int64_t start = lines.scanStart(range.XMin, false, 1, runningMax);
      lines.limitReadsTo(start);
      if (!lines.moveTo(start)) return RereadResult::NothingRead;
      std::int64_t lastRead = start - 1;
      double x = 0;
      const double xMin = range.XMin, xMax = range.XMax;
      const bool found =
          lines.scanX(runningMax, x, lastRead, [xMin](double v) { return v > xMin; });
      first = static_cast<std::int32_t>(std::max<std::int64_t>(lastRead - 1, 1));
      if (found && x < range.XMax) {
        // Lines before a checkpoint whose largest X stays below XMax cannot end the range.
        double maxBefore = 0;
        const std::int64_t jump = lines.scanStart(range.XMax, true, lines.current() + 1, maxBefore);
        if (jump > 0) {
          lines.limitReadsTo(jump);
          if (!lines.moveTo(jump)) return RereadResult::NothingRead;
          runningMax = maxBefore;
          lastRead = jump - 1;
        }
        lines.scanX(runningMax, x, lastRead, [xMax](double v) { return !(v < xMax); });
      }
      last = static_cast<std::int32_t>(std::min<std::int64_t>(lastRead, n));
    }
  }
  const RangeTake take = PointsOfRange(first, last, n);
  if (take.count < 1) return RereadResult::NothingRead;

  std::vector<double> x(static_cast<std::size_t>(take.count) + 1),
      y(static_cast<std::size_t>(take.count) + 1);
  const double firstX = header.FirstX;
  const std::int64_t lastTaken = first + static_cast<std::int64_t>(take.factor) * (take.count - 1);
  lines.limitReadsTo(lastTaken);
  auto keep = [&](std::int32_t j, std::int64_t k, std::string_view text) {
    if (step != 0) {
      x[static_cast<std::size_t>(j)] = firstX + step * static_cast<double>(k - 1);
      y[static_cast<std::size_t>(j)] = ReadKeyNumber(text);
    } else {
      ReadDataPair(text, x[static_cast<std::size_t>(j)], y[static_cast<std::size_t>(j)]);
    }
  };
  if (lines.knownUpTo(lastTaken)) {
    // Every position the range passes is noted already: the lines between two of them can be
    // passed from the first without the others, so that a long range is read in parts, beside
    // helper threads, each byte once.
    std::vector<std::int64_t> wanted(static_cast<std::size_t>(take.count));
    for (std::int32_t j = 1; j <= take.count; ++j)
      wanted[static_cast<std::size_t>(j - 1)] =
          first + static_cast<std::int64_t>(take.factor) * (j - 1);
    struct Keep final : TextLineReader::LineVisitor {
      Keep(decltype(keep)& f, std::int32_t from) : point(f), j(from) {}
      void visit(std::int64_t k, std::int64_t, std::string_view text) override {
        point(++j, k, text);
      }
      decltype(keep)& point;
      std::int32_t j;
    };
    const std::int64_t stride = idx->stride;
    const std::vector<std::int64_t>& offset = idx->offset;
    const std::int64_t firstBlock = (first - 1) / stride;
    const std::int64_t blocks = (lastTaken - 1) / stride - firstBlock + 1;
    const std::int64_t bytes = offset[static_cast<std::size_t>(firstBlock + blocks)] -
                               offset[static_cast<std::size_t>(firstBlock)];
    const std::int64_t parts =
        std::clamp<std::int64_t>(bytes / std::max<std::int64_t>(partBytes, 1), 1, blocks);
    const std::int64_t factor = take.factor;
    auto part = [&](std::int64_t p, TextLineReader& from) {
      // Blocks b0 .. b1 - 1, and the wanted lines in them.
      const std::int64_t b0 = firstBlock + p * blocks / parts;
      const std::int64_t b1 = firstBlock + (p + 1) * blocks / parts;
      const std::int64_t j0 =
          (std::max<std::int64_t>(first, b0 * stride + 1) - first + factor - 1) / factor;
      const std::int64_t j1 = std::min(lastTaken, b1 * stride) < first
                                  ? 0
                                  : (std::min(lastTaken, b1 * stride) - first) / factor + 1;
      if (j0 >= j1) return true;
      if (!from.seek(offset[static_cast<std::size_t>(b0)])) return false;
      from.setReadLimit(offset[static_cast<std::size_t>(b1)]);
      Keep visitor(keep, static_cast<std::int32_t>(j0));
      bool ended = false;
      // The open counted the data lines of the file as it is: each of them holds text.
      from.readDataLines(b0 * stride + 1, wanted.data() + j0, static_cast<std::size_t>(j1 - j0),
                         visitor, ended, fields, true);
      return !ended && !from.failed() && visitor.j == j1;
    };
    if (!ShareParts(parts, path, in, part))
      return StillAsLoadedBesideEvents(in.descriptor(), header) ? RereadResult::NothingRead
                                                                : RereadResult::Changed;
  } else {
    for (std::int32_t j = 1; j <= take.count; ++j) {
      const std::int64_t k = first + static_cast<std::int64_t>(take.factor) * (j - 1);
      std::int64_t number = 0;
      if (!lines.moveTo(k) || !lines.next(line, number))
        return StillAsLoadedBesideEvents(in.descriptor(), header) ? RereadResult::NothingRead
                                                                  : RereadResult::Changed;
      keep(j, k, line);
    }
  }
  HugeTraceReadPassed();
  // Written over while it was read: the points may be of both files.
  if (!StillAsLoadedBesideEvents(in.descriptor(), header)) return RereadResult::Changed;
  X = std::move(x);
  Y = std::move(y);
  count = take.count;
  header.Decimation = take.factor;
  return RereadResult::Read;
}

namespace {

// The number of field k (0-based) of a row, as the load reads it. False for a row that lacks
// it or holds no number there: the load ended its data before such a row, so the file is not
// the one it counted.
bool rowNumber(std::string_view row, std::size_t k, double& value) {
  DataLineFields fields(row);
  std::string_view field;
  for (std::size_t i = 0; i <= k; ++i)
    if (!fields.next(field)) return false;
  return ReadDataNumber(field, value);
}

// The reader of a multi-column file placed on its first data row; the step and first X of its
// key lines. False when the file is not one.
bool openMultiYRows(const std::string& path, TextLineReader& in, double& step, double& firstX) {
  std::string_view line;
  if (!in.open(path) || !in.next(line) || line != kMultiYMagicLine) return false;
  std::string key, value;
  step = firstX = 0;
  while (key.rfind("_DATA", 0) != 0) {
    if (!ReadKeyValueLine(in, key, value)) return false;
    if (key == "_DELTAX" && !ReadDataNumber(value, step)) return false;
    if (key == "_FIRSTX" && !ReadDataNumber(value, firstX)) return false;
  }
  return true;
}

}  // namespace

RereadResult RereadMultiYRange(const std::string& path, std::vector<double>& X,
                               std::vector<double>& Y, std::int32_t& count, bool whole,
                               const data::AxisRange& range, DataSetHeader& header) {
  const std::int32_t column = header.MultiYColumn;
  const std::int32_t n = header.PointCount;
  if (column < 1) return RereadResult::NotThisKind;
  TextLineReader in(kZoomChunk);
  double step = 0, firstX = 0;
  if (!in.open(path)) return RereadResult::NotThisKind;
  if (!StillAsLoadedBesideEvents(in.descriptor(), header)) return RereadResult::Changed;
  if (!openMultiYRows(path, in, step, firstX)) return RereadResult::NotThisKind;
  if (n < 1) return RereadResult::NothingRead;
  // Without a step each row has its X first, then the columns.
  const std::size_t xField = 0, yField = (step != 0 ? 0 : 1) + static_cast<std::size_t>(column) - 1;
  std::int32_t first = 1, last = n;
  std::string_view line;
  if (!whole) {
    if (outsideTrace(range, header)) return RereadResult::NothingRead;
    if (step != 0) {
      first = clampIndex(stepIndex(range.XMin, static_cast<float>(firstX), static_cast<float>(step), 1), 1, n);
      last = clampIndex(stepIndex(range.XMax, static_cast<float>(firstX), static_cast<float>(step), 2), 1, n);
    } else {
      // X per row, in order: the rows around the range, found in one pass.
      first = 0;
      for (std::int32_t k = 1; k <= n && in.next(line); ++k) {
        double x = 0;
        if (!rowNumber(line, xField, x)) return RereadResult::NothingRead;
        if (x < range.XMin) first = k;
        if (x > range.XMax) {
          last = k;
          break;
        }
      }
      first = std::max(first, 1);
      if (!openMultiYRows(path, in, step, firstX)) return RereadResult::Changed;
    }
  }
  const RangeTake take = PointsOfRange(first, last, n);
  if (take.count < 1) return RereadResult::NothingRead;
  std::vector<double> x(static_cast<std::size_t>(take.count) + 1),
      y(static_cast<std::size_t>(take.count) + 1);
  bool read = in.skip(first - 1) == first - 1;
  for (std::int32_t j = 1; read && j <= take.count; ++j) {
    read = in.next(line);
    if (!read) break;
    const std::int64_t row = first + static_cast<std::int64_t>(take.factor) * (j - 1);
    double& xj = x[static_cast<std::size_t>(j)];
    xj = firstX + step * static_cast<double>(row - 1);
    read = (step != 0 || rowNumber(line, xField, xj)) &&
           rowNumber(line, yField, y[static_cast<std::size_t>(j)]);
    if (!read) break;
    if (j < take.count) read = in.skip(take.factor - 1) == take.factor - 1;
  }
  HugeTraceReadPassed();
  // Written over while it was read.
  if (!StillAsLoadedBesideEvents(in.descriptor(), header)) return RereadResult::Changed;
  if (!read || in.failed()) return RereadResult::NothingRead;
  X = std::move(x);
  Y = std::move(y);
  count = take.count;
  header.Decimation = take.factor;
  return RereadResult::Read;
}

bool ReloadHugeTraceRange(data::DataSet& slot, bool whole, const data::AxisRange& newRange,
                          const data::AxisRange& previousRange, std::string_view unitX,
                          std::int16_t milliX, std::int16_t milliY, bool logX) {
  DataSetHeader& h = slot.Header;
  if (h.Decimation == 0) return false;
  const std::int32_t held = slot.PointCount;
  if (!whole && h.Decimation == 1 && held >= 1 && static_cast<std::size_t>(held) < slot.X.size() &&
      slot.X[1] <= newRange.XMin && newRange.XMax <= slot.X[static_cast<std::size_t>(held)])
    return false;  // every point of the new range is already held

  data::AxisRange previous = previousRange, wanted = newRange;
  data::RangeToStandardUnits(previous, unitX, milliX, milliY);
  data::RangeToStandardUnits(wanted, unitX, milliX, milliY);
  const bool narrower =
      static_cast<float>(previous.XMin) > h.FirstX || static_cast<float>(previous.XMax) < h.LastX ||
      static_cast<float>(wanted.XMin) > h.FirstX || static_cast<float>(wanted.XMax) < h.LastX;
  if (!narrower) return false;

  // A file is of one kind only: the order of the readers changes nothing but the time that
  // the first one takes to say no.
  std::int32_t count = held;
  const bool asciiFirst = h.FileKind == kAsciiTraceFile;
  // A column of a multi-column file is read from its own column.
  RereadResult r = RereadMultiYRange(slot.FileName, slot.X, slot.Y, count, whole, wanted, h);
  if (r == RereadResult::NotThisKind)
    r = asciiFirst
                       ? RereadAsciiRange(slot.FileName, slot.X, slot.Y, count, whole, wanted, h)
                       : RereadBinaryRange(slot.FileName, slot.X, slot.Y, count, whole, wanted, h);
  if (r == RereadResult::NotThisKind)
    r = asciiFirst ? RereadBinaryRange(slot.FileName, slot.X, slot.Y, count, whole, wanted, h)
                   : RereadAsciiRange(slot.FileName, slot.X, slot.Y, count, whole, wanted, h);
  // No reader could open it: a file that cannot be opened at all, or another one put in its
  // place, is said so rather than left unzoomed without a word.
  if (r == RereadResult::NotThisKind) {
    const SourceFault fault = SourceFaultOf(slot.FileName, h);
    if (fault == SourceFault::Changed) r = RereadResult::Changed;
    if (fault == SourceFault::CannotOpen) {
      platform::MsgBox(OpenErrorText(slot.FileName), platform::MsgButtons::Ok,
                       platform::MsgIcon::Exclamation);
      return false;
    }
  }
  if (r == RereadResult::Changed) {
    // The points held stay those of the loaded file; nothing of another file is shown under
    // this trace's name.
    platform::MsgBox(ChangedSinceLoadedText(slot.FileName), platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation);
    return false;
  }
  if (r != RereadResult::Read) return false;

  if (logX) {
    std::int32_t p = 1;
    while (p <= count && !(slot.X[static_cast<std::size_t>(p)] > 0)) ++p;
    if (p > count) {
      slot.X[1] = 1e-300;
      slot.Y[1] = slot.Y[static_cast<std::size_t>(count)];
      count = 1;
    } else if (p > 1) {
      std::copy(slot.X.begin() + p, slot.X.begin() + count + 1, slot.X.begin() + 1);
      std::copy(slot.Y.begin() + p, slot.Y.begin() + count + 1, slot.Y.begin() + 1);
      count -= p - 1;
    }
  }
  data::ConvertTraceUnits(slot.X, slot.Y, count, unitX, milliX, milliY, "Graph Units");
  slot.PointCount = count;
  return true;
}

bool RereadSlotRange(int slot, data::PlotSet& set, bool whole, const data::AxisRange& newRange,
                     const data::AxisRange& previousRange, bool logX) {
  if (slot < 1 || slot > data::kMaxSlots) return false;
  return ReloadHugeTraceRange(set.Slot[static_cast<std::size_t>(slot)], whole, newRange,
                              previousRange, set.XUnit, set.XMilli, set.YMilli, logX);
}

void RereadHugeSlots(data::PlotSet& set, bool logX, bool all, bool activeOnly,
                     const data::AxisRange& newRange, const data::AxisRange& previousRange,
                     const RedrawSlot& redraw) {
  const int plots = std::min<int>(set.PlotCount, data::kMaxSlots);
  for (int i = 1; i <= plots; ++i) {
    const int slot = set.SlotOrder[static_cast<std::size_t>(i)];
    if (slot < 1 || slot > data::kMaxSlots) continue;
    if (set.Slot[static_cast<std::size_t>(slot)].Header.Decimation == 0) continue;
    const bool whole = all || (activeOnly && slot == set.ActiveSlot);
    RereadSlotRange(slot, set, whole, newRange, previousRange, logX);
    if (redraw) redraw(i, set.Slot[static_cast<std::size_t>(slot)]);
  }
}

bool ReadTracePoint(std::int32_t n, double& x, double& y, const std::vector<double>& X,
                    const std::vector<double>& Y, const DataSetHeader& header,
                    TracePointReader& file) {
  if (header.Decimation != 0) {
    float fx = 0, fy = 0;
    if (!file.readPoint(n, header.FirstX, fx, fy)) return false;
    x = fx;
    y = fy;
    return true;
  }
  if (n < 1 || static_cast<std::size_t>(n) >= X.size() || static_cast<std::size_t>(n) >= Y.size())
    return false;
  x = X[static_cast<std::size_t>(n)];
  y = Y[static_cast<std::size_t>(n)];
  return true;
}

// --- Copies -----------------------------------------------------------------------------------

namespace {

bool isTraceKind(std::int16_t kind) {
  return kind == kBinaryTraceFile || kind == kAsciiTraceFile;
}

// Why the source of a copy cannot be used: which file, and why (`reason` where the error alone
// does not say it).
TraceWriteResult sourceFailure(const std::string& source, TraceFileError e,
                               const std::string& reason = {}) {
  return WriteFailure(e, "File: " + source + "\r" +
                             (reason.empty() ? std::string(TraceFileErrorReason(e)) : reason));
}

// The file is no longer the one loaded, or no longer as it was: what the window shows is not
// what a copy of it would hold.
TraceWriteResult changedSinceLoaded(const std::string& source) {
  return WriteFailure(TraceFileError::SourceChanged, ChangedSinceLoadedText(source));
}

// Counts the data lines of an ASCII trace as the bytes of its file pass, from the offset where
// its first data line starts, as the load counts them: up to a line that is no data or the end
// of the file.
class DataLineCounter {
 public:
  DataLineCounter(std::int64_t dataStart, linescan::DataFields fields)
      : dataStart_(dataStart), fields_(fields) {}

  void feed(std::int64_t offset, std::string_view bytes) {
    if (ended_) return;
    const std::int64_t skip =
        std::clamp<std::int64_t>(dataStart_ - offset, 0, static_cast<std::int64_t>(bytes.size()));
    const char* p = bytes.data() + skip;
    const char* const e = bytes.data() + bytes.size();
    while (p < e) {
      // The line begun before: its bytes up to its line feed, then looked at whole.
      const char* lf =
          static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(e - p)));
      hold(p, lf ? lf : e);
      if (!lf) {
        // A line whose first bytes begin no number ends the data at once, however long.
        if (linescan::DataLineAt(line_.data(), line_.data() + line_.size(), false, fields_) ==
            linescan::LineStart::NoData)
          ended_ = true;
        return;
      }
      if (!heldIsData()) {
        ended_ = true;
        return;
      }
      ++lines_;
      line_.clear();
      // The lines after it, as the load's pass passes them: from its line feed, which the pass
      // counts.
      const linescan::DataPass r =
          linescan::PassDataLines(lf, e, std::numeric_limits<std::int64_t>::max(), fields_);
      lines_ += r.passed - 1;
      if (r.stop == linescan::DataPass::EmptyLine) {
        ended_ = true;
        return;
      }
      p = r.at;
    }
  }
  // The count, a last line without its end included (when it is data).
  std::int64_t lines() const {
    return lines_ + (!ended_ && !line_.empty() && heldIsData() ? 1 : 0);
  }

 private:
  // Keeps the bytes of the line being read, as much of it as a reader gives.
  void hold(const char* from, const char* to) {
    const std::size_t room =
        TextLineReader::kMaxLineLength - std::min(line_.size(), TextLineReader::kMaxLineLength);
    line_.append(from, std::min(static_cast<std::size_t>(to - from), room));
  }
  bool heldIsData() const {
    std::size_t n = line_.size();
    if (n > 0 && line_[n - 1] == '\r') --n;
    return linescan::IsDataLine(line_.data(), line_.data() + n, fields_);
  }

  std::int64_t dataStart_;
  linescan::DataFields fields_;
  std::int64_t lines_ = 0;
  bool ended_ = false;
  std::string line_;  // the line whose end is still to come
};

// The source file as it is, through a temporary file renamed over the target. With `lines`
// the data lines are counted on the way, and the copy must hold `expectedLines` of them.
TraceWriteResult copyWholeFile(int fd, const std::string& source, const std::string& target,
                               const FileIdentity& before, DataLineCounter* lines,
                               std::int64_t expectedLines, const platform::MayReplace& replaces) {
  platform::SafeFileWriter out(target);
  replaces.setOn(out);
  if (!out.open()) return WriterFailure(out);
  std::vector<char> buffer(1 << 20);
  std::int64_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return sourceFailure(source, TraceFileError::Unreadable);
    if (got == 0) break;
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
    if (lines) lines->feed(offset, bytes);
    offset += got;
    if (!out.write(bytes)) return WriteFailure(TraceFileError::WriteFailed, out.failureDetail());
    HugeTraceReadPassed();
  }
  if (offset != before.Size || IdentityOfOpenFile(fd) != before ||
      (lines && lines->lines() != expectedLines))
    return changedSinceLoaded(source);
  if (!out.commit()) return WriterFailure(out);
  TraceWriteResult r;
  r.written = out.written();
  return r;
}

constexpr std::int32_t kCopyChunk = 1 << 16;

// Points first..last of a binary source, read in blocks.
bool copyBinaryPoints(BinaryTraceFile& in, TracePointWriter& out, std::int32_t first,
                      std::int32_t last) {
  std::vector<double> X, Y;
  for (std::int64_t k = first; k <= last; k += kCopyChunk) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kCopyChunk, last - k + 1));
    if (!in.readPoints(static_cast<std::int32_t>(k), 1, n, X, Y)) return false;
    for (std::int32_t j = 1; j <= n; ++j) {
      // The points pass through the file's 32-bit floats.
      out.writePoint(static_cast<float>(X[static_cast<std::size_t>(j)]),
                     static_cast<float>(Y[static_cast<std::size_t>(j)]));
    }
  }
  return true;
}

// Data lines first..last of an ASCII source placed on line first; the copy ends early at the
// end of the data. The number of points copied.
std::int64_t copyAsciiPoints(TextLineReader& in, float step, TracePointWriter& out,
                             std::int32_t first, std::int32_t last, float headerFirstX) {
  const linescan::DataFields fields =
      step != 0 ? linescan::DataFields::Y : linescan::DataFields::XY;
  std::string_view line;
  std::int64_t copied = 0;
  for (std::int64_t k = first; k <= last; ++k) {
    if (!in.next(line) || !linescan::IsDataLine(line.data(), line.data() + line.size(), fields))
      break;
    // The values as the text gives them: a text copy keeps them, a binary one narrows them
    // through its writer, which counts what it cannot hold.
    double x = 0, y = 0;
    if (step != 0) {
      x = static_cast<double>(headerFirstX) + static_cast<double>(step) * static_cast<double>(k - 1);
      y = ReadKeyNumber(line);
    } else {
      ReadDataPair(line, x, y);
    }
    out.writePoint(x, y);
    ++copied;
  }
  return copied;
}

// A descriptor closed when it goes.
struct OwnedFd {
  int fd = -1;
  ~OwnedFd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

TraceWriteResult CopyHugeTrace(const std::string& source, const std::string& target,
                               std::int16_t targetKind, std::int32_t first, std::int32_t last,
                               double firstX, const DataSetHeader& header,
                               const MarkerList& markers, bool forceXY,
                               const platform::MayReplace& replaces) {
  const std::int16_t sourceKind = header.FileKind;
  if (!isTraceKind(sourceKind) || !isTraceKind(targetKind) || first < 1 || last < first)
    return WriteFailure(TraceFileError::BadRange);
  // A copy onto its own source would replace the file the trace is read from while it is shown.
  if (SameFile(source, target))
    return WriteFailure(TraceFileError::BadRange, "File: " + target + "\r" + kCopyOntoSourceText);

  // Everything is read from this one open file, which must be the file loaded, unchanged: a
  // file cut short, written over or put in its place by another program since would give
  // other points under the loaded trace's header.
  OwnedFd src;
  src.fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (src.fd < 0)
    return sourceFailure(source,
                         errno == ENOENT ? TraceFileError::Missing : TraceFileError::Unreadable);
  struct stat st {};
  if (::fstat(src.fd, &st) != 0) return sourceFailure(source, TraceFileError::Unreadable);
  if (!S_ISREG(st.st_mode))
    return sourceFailure(source,
                         S_ISDIR(st.st_mode) ? TraceFileError::Folder : TraceFileError::NotRegular);
  const FileIdentity before = IdentityOfOpenFile(src.fd);
  // A copy reads the file whole once: what the check learns need not be kept for the next.
  DataSetHeader loaded = header;
  if (!StillAsLoaded(src.fd, loaded)) return changedSinceLoaded(source);
  const bool whole = sourceKind == targetKind && first == 1 && last == header.PointCount;
  // The file must still end after the last point taken, and after each point read.
  auto unchanged = [&] { return IdentityOfOpenFile(src.fd) == before; };

  TracePointWriter out;
  const std::int32_t count = last - first + 1;
  if (sourceKind == kBinaryTraceFile) {
    BinaryTraceFile in;
    const int own = ::fcntl(src.fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return sourceFailure(source, TraceFileError::Unreadable);
    // The header checked against the file's length: points the header announces are there.
    const TraceFileError e = in.attach(own);
    if (e != TraceFileError::None)
      return header.Source.known() ? changedSinceLoaded(source) : sourceFailure(source, e);
    if (last > in.pointCount()) return sourceFailure(source, TraceFileError::BadRange);
    // A whole copy is of the file as it is: it must hold the points the loaded header counts.
    if (whole) {
      if (in.pointCount() != header.PointCount) return changedSinceLoaded(source);
      return copyWholeFile(src.fd, source, target, before, nullptr, 0, replaces);
    }
    TraceWriteResult opened = out.open(target, targetKind, header, markers, count, in.step(),
                                       firstX, forceXY, platform::Durability::Flushed, replaces);
    if (!opened.ok()) return opened;
    if (!copyBinaryPoints(in, out, first, last))
      return unchanged() ? sourceFailure(source, TraceFileError::Unreadable)
                         : changedSinceLoaded(source);
  } else {
    // The key lines are read as the load read them, from the same file.
    AsciiTraceFile keys;
    const bool multiColumn = header.FromMultiY != 0;
    if (!multiColumn) {
      const TraceFileError e = keys.openKeys(source);
      if (e != TraceFileError::None)
        return header.Source.known() ? changedSinceLoaded(source)
                                     : sourceFailure(source, e, keys.refusal());
      if (IdentityOfOpenFile(keys.reader().descriptor()) != before)
        return changedSinceLoaded(source);
    }
    // Force XY writes X on every line of a trace whose file holds Y alone.
    const bool xToAdd = targetKind == kAsciiTraceFile && forceXY && keys.step() != 0;
    if (whole && !xToAdd) {
      if (multiColumn) return copyWholeFile(src.fd, source, target, before, nullptr, 0, replaces);
      DataLineCounter lines(keys.dataStart(), keys.dataFields());
      return copyWholeFile(src.fd, source, target, before, &lines, header.PointCount, replaces);
    }
    keys.close();
    TextLineReader in;
    float step = 0;
    if (!OpenAsciiTraceAt(source, first, in, step))
      return header.Source.known() ? changedSinceLoaded(source)
                                   : sourceFailure(source, TraceFileError::WrongMagic);
    if (IdentityOfOpenFile(in.descriptor()) != before) return changedSinceLoaded(source);
    TraceWriteResult opened = out.open(target, targetKind, header, markers, count, step, firstX,
                                       forceXY, platform::Durability::Flushed, replaces);
    if (!opened.ok()) return opened;
    if (copyAsciiPoints(in, step, out, first, last, header.FirstX) != count || in.failed())
      return unchanged() ? sourceFailure(source, TraceFileError::ShortFile)
                         : changedSinceLoaded(source);
  }
  HugeTraceReadPassed();
  if (!unchanged()) return changedSinceLoaded(source);
  return out.commit();
}

TraceWriteResult CopyHugeAsciiToAscii(const std::string& source, const std::string& target,
                                      std::int32_t first, std::int32_t last, double firstX,
                                      const DataSetHeader& header, const MarkerList& markers,
                                      bool forceXY) {
  if (header.FileKind != kAsciiTraceFile) return WriteFailure(TraceFileError::WrongMagic);
  return CopyHugeTrace(source, target, kAsciiTraceFile, first, last, firstX, header, markers,
                       forceXY);
}

TraceWriteResult CopyHugeAsciiToBinary(const std::string& source, const std::string& target,
                                       std::int32_t first, std::int32_t last, double firstX,
                                       const DataSetHeader& header, const MarkerList& markers) {
  if (header.FileKind != kAsciiTraceFile) return WriteFailure(TraceFileError::WrongMagic);
  return CopyHugeTrace(source, target, kBinaryTraceFile, first, last, firstX, header, markers,
                       false);
}

TraceWriteResult CopyHugeBinaryToAscii(const std::string& source, const std::string& target,
                                       std::int32_t first, std::int32_t last, double firstX,
                                       const DataSetHeader& header, const MarkerList& markers,
                                       bool forceXY) {
  if (header.FileKind != kBinaryTraceFile) return WriteFailure(TraceFileError::WrongMagic);
  return CopyHugeTrace(source, target, kAsciiTraceFile, first, last, firstX, header, markers,
                       forceXY);
}

TraceWriteResult CopyHugeBinaryToBinary(const std::string& source, const std::string& target,
                                        std::int32_t first, std::int32_t last, double firstX,
                                        const DataSetHeader& header, const MarkerList& markers) {
  if (header.FileKind != kBinaryTraceFile) return WriteFailure(TraceFileError::WrongMagic);
  return CopyHugeTrace(source, target, kBinaryTraceFile, first, last, firstX, header, markers,
                       false);
}

namespace {
std::function<void()>& readHook() {
  static std::function<void()> hook;
  return hook;
}
const bool kReadHookRegistered =
    platform::RegisterHookSlot<readHook>("data huge trace read hook", platform::kResetData);
}  // namespace

void HugeTraceReadPassed() {
  if (readHook()) readHook()();
}

namespace testing {
void SetHugeTraceReadHook(std::function<void()> hook) {
  readHook() = std::move(hook);
}

void SplitZoomReadsEvery(std::int64_t bytes) {
  partBytes = bytes > 0 ? bytes : kZoomPartBytes;
}
}  // namespace testing

int CreateFileError(const std::string& path) {
  if (path.empty()) return EINVAL;
  // The writers follow a symbolic link to the file it names, which may not exist yet: the test
  // is made there.
  std::string target = path;
  if (!platform::FollowSaveLinks(target)) return ELOOP;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) return 0;
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return platform::FolderCreateError(errno);
  ::close(fd);
  ::unlink(target.c_str());
  return 0;
}

std::string CannotCreateFileText(const std::string& path, int error) {
  return "Can not write file " + path + "\r" + platform::WriteErrorReason(error, path);
}

bool CanCreateFile(const std::string& path) {
  return CreateFileError(path) == 0;
}

}  // namespace data
