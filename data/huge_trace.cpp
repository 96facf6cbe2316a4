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
#include <optional>
#include <string>
#include <utility>

#include "core/numeric.h"
#include "core/status_message.h"
#include "core/vb_text.h"
#include "data/ascii_text.h"
#include "data/ascii_trace.h"
#include "data/beside_events.h"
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
bool OnlyItsStatusMayHaveChanged(const DataSetHeader& header, const platform::FileIdentity& now) {
  const platform::FileIdentity& known = header.Source;
  return known.ContentsKnown && now.Device == known.Device && now.Inode == known.Inode &&
         now.Size == known.Size && now.ModifiedNs == known.ModifiedNs;
}

// Whether the positions of the file's lines are known, its file as it is now. The index of the
// file as it was stays where it is not (a zoom may read the file whole with it).
bool LinesKnown(const std::string& path, const TextLineReader& in, std::int32_t n) {
  std::lock_guard lock(DataLineIndexes().mutex());
  const DataLineIndex* kept = DataLineIndexes().kept(path);
  return kept && kept->stamp == in.stamp() && kept->lines == n && !kept->offset.empty();
}

// Where another trace of the file (another column of it, the file in another window) has had it
// read whole since its status changed: the digest that read took of the file as it is now says,
// without a read of this trace's own, whether it is still the file this trace was loaded from
// (header.Source then takes its times, as after a read of its own).
void ConfirmByIndexRead(const std::string& path, const platform::FileIdentity& now,
                        DataSetHeader& header) {
  std::lock_guard lock(DataLineIndexes().mutex());
  const DataLineIndex* kept = DataLineIndexes().kept(path);
  if (kept && kept->stamp == now && kept->stamp.ContentsKnown)
    platform::StillAsKnownFromRead(header.Source, kept->stamp);
}

// What a zoom that reads a whole file shows on the main window's status line while it lasts (on
// the window's thread), taken down when it ends.
class IndexingStatus {
 public:
  IndexingStatus() = default;
  ~IndexingStatus() {
    if (shown_) core::HideStatusMessage();
  }
  IndexingStatus(const IndexingStatus&) = delete;
  IndexingStatus& operator=(const IndexingStatus&) = delete;
  void show(const std::string& path, int percent) {
    core::ShowStatusMessage("Indexing " + ShortenPath(path, 40) + " : " + std::to_string(percent) +
                            " %");
    shown_ = true;
  }

 private:
  bool shown_ = false;
};

// Zoom re-reads of text files start from the positions of DataLineIndexes(): the load notes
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

// Data lines of an open text trace file, read forward, with the checkpoints kept up to date.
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
        if (!in_.next(text) ||
            !linescan::IsDataLine(text.data(), text.data() + text.size(), idx_.keys.fields())) {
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
  if (KnownByItsTimes(header, platform::IdentityOfOpenFile(fd))) return true;
  // The times alone do not tell: the digest of the file's contents does, read beside the
  // window's events.
  platform::FileIdentity known = header.Source;
  bool still = false;
  RunBesideEvents([&](const std::atomic<bool>&, std::atomic<int>&) {
    still = platform::StillAsKnown(known, fd);
  });
  if (still) header.Source = known;
  return still;
}

std::string OpenErrorText(const std::string& path) {
  return "Error in openning " + ShortenPath(path, 55) + " file";
}

SourceFault SourceFaultOf(const std::string& path, DataSetHeader& header) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return SourceFault::CannotOpen;
  const bool still = StillAsLoaded(fd, header);
  ::close(fd);
  return still ? SourceFault::None : SourceFault::Changed;
}

namespace {

// The points a zoom reads of a huge trace's file: X, and the Y of each column asked for (one for
// a trace of its own file), 1-based; their count and spacing (PointsOfRange).
struct RangePoints {
  std::vector<double> X;
  std::vector<std::vector<double>> Y;
  std::int32_t count = 0;
  std::int32_t factor = 1;

  void sizeFor(const RangeTake& take, std::size_t columns) {
    const auto n = static_cast<std::size_t>(take.count) + 1;
    X.assign(n, 0.0);
    Y.assign(columns, std::vector<double>(n, 0.0));
  }
  void taken(const RangeTake& take) {
    count = take.count;
    factor = take.factor;
  }
};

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

// X and the Y of the columns asked for of a data line of a text trace file: an ASCII trace file's
// Y (its X computed from the trace's first X and the step, or read first), or the columns of a
// multi-column file's row (after its X where it has no step).
class LineValues {
 public:
  LineValues(const TextKeys& keys, const DataSetHeader& header, const std::vector<int>& columns)
      : keys_(keys),
        firstX_(keys.columns > 0 ? keys.firstX : static_cast<double>(header.FirstX)),
        columns_(columns) {}

  // Data line k into point j of `out`; false when the line lacks a value asked for.
  bool operator()(std::int64_t k, std::string_view text, RangePoints& out, std::int32_t j) const {
    const auto at = static_cast<std::size_t>(j);
    double& x = out.X[at];
    if (keys_.columns == 0) {
      if (keys_.step != 0) {
        x = firstX_ + keys_.step * static_cast<double>(k - 1);
        out.Y[0][at] = ReadKeyNumber(text);
      } else {
        ReadDataPair(text, x, out.Y[0][at]);
      }
      return true;
    }
    x = firstX_ + keys_.step * static_cast<double>(k - 1);
    if (keys_.step == 0 && !rowNumber(text, 0, x)) return false;
    const std::size_t before = keys_.step != 0 ? 0 : 1;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      if (columns_[c] < 1 ||
          !rowNumber(text, before + static_cast<std::size_t>(columns_[c]) - 1, out.Y[c][at]))
        return false;
    }
    return true;
  }

 private:
  const TextKeys keys_;
  const double firstX_;
  const std::vector<int>& columns_;
};

// The first X of a constant step as the re-reads take it: the trace's first X for an ASCII trace
// file, the file's own for a multi-column file.
float stepFirstX(const TextKeys& keys, const DataSetHeader& header) {
  return keys.columns > 0 ? static_cast<float>(keys.firstX) : header.FirstX;
}

// The data lines first..last of a range of a constant step.
void stepLines(const data::AxisRange& range, float firstX, float step, std::int32_t n,
               std::int32_t& first, std::int32_t& last) {
  first = clampIndex(stepIndex(range.XMin, firstX, step, 1), 1, n);
  last = clampIndex(stepIndex(range.XMax, firstX, step, 2), 1, n);
}

// The data lines of a range of a file with X on every line, found from the positions of its
// index: first, the line before the first X above XMin; last, the first line from there whose X
// reaches XMax, or the last line. False when the lines cannot be read.
bool findXLines(DataLines& lines, const data::AxisRange& range, std::int32_t n, std::int32_t& first,
                std::int32_t& last) {
  double runningMax = -std::numeric_limits<double>::infinity();
  const std::int64_t start = lines.scanStart(range.XMin, false, 1, runningMax);
  lines.limitReadsTo(start);
  if (!lines.moveTo(start)) return false;
  std::int64_t lastRead = start - 1;
  double x = 0;
  const double xMin = range.XMin, xMax = range.XMax;
  const bool found = lines.scanX(runningMax, x, lastRead, [xMin](double v) { return v > xMin; });
  first = static_cast<std::int32_t>(std::max<std::int64_t>(lastRead - 1, 1));
  if (found && x < range.XMax) {
    // Lines before a checkpoint whose largest X stays below XMax cannot end the range.
    double maxBefore = 0;
    const std::int64_t jump = lines.scanStart(range.XMax, true, lines.current() + 1, maxBefore);
    if (jump > 0) {
      lines.limitReadsTo(jump);
      if (!lines.moveTo(jump)) return false;
      runningMax = maxBefore;
      lastRead = jump - 1;
    }
    lines.scanX(runningMax, x, lastRead, [xMax](double v) { return !(v < xMax); });
  }
  last = static_cast<std::int32_t>(std::min<std::int64_t>(lastRead, n));
  return true;
}

// The positions and largest X noted of the file as it was loaded (a copy, without its scan),
// when every one is known: a zoom finds the lines of its range with them before a read of the
// whole file confirms that the file is still the one loaded.
std::optional<DataLineIndex> indexAsLoaded(const std::string& path, const DataSetHeader& header,
                                           const TextKeys& keys) {
  std::lock_guard lock(DataLineIndexes().mutex());
  DataLineIndex* kept = DataLineIndexes().kept(path);
  if (!kept || !(kept->stamp == header.Source) || kept->lines != header.PointCount ||
      kept->keys.step != keys.step || kept->keys.columns != keys.columns)
    return std::nullopt;
  // What the scan that followed the load found, once it has read every line (one under way
  // would read the file beside the read of the whole file).
  if (kept->scan && !XScanRunning(*kept)) FinishXScan(*kept);
  const auto blocks = static_cast<std::size_t>((kept->lines - 1) / kept->stride + 1);
  if (kept->offset.size() < blocks || kept->maxBefore.size() < blocks) return std::nullopt;
  DataLineIndex copy;
  copy.path = kept->path;
  copy.stamp = kept->stamp;
  copy.lines = kept->lines;
  copy.dataStart = kept->dataStart;
  copy.keys = kept->keys;
  copy.stride = kept->stride;
  copy.offset = kept->offset;
  copy.maxBefore = kept->maxBefore;
  return copy;
}

// A text file whose lines' positions are not known for the file as it is (its status changed
// since they were noted, or they were forgotten), and which may be the file loaded: one read of
// the whole file notes them and tells, where its times alone do not, whether it is that file. On
// its way it keeps the points of the range, where the range's lines are known before it: from the
// key lines (a constant step), or from the positions and largest X noted of the file as loaded,
// which the read then confirms. Where they are not, or where the read fails, nothing (`in` then
// opened again on the file as it is): the range is read the usual way.
std::optional<RereadResult> readWholeFileFirst(const std::string& path, TextLineReader& in,
                                               const std::vector<int>& columns, bool whole,
                                               const data::AxisRange& range, DataSetHeader& header,
                                               RangePoints& out,
                                               const std::function<void(int)>& progress) {
  const bool multiColumn = columns.front() > 0;
  const std::int32_t n = header.PointCount;
  TextKeys keys;
  in.setReadLimit(kKeyLinesChunk);
  const KeyLines found = ReadTextKeyLines(in, keys);
  if (found == KeyLines::NotThisKind ||
      (found == KeyLines::Read && (keys.columns > 0) != multiColumn))
    return RereadResult::NotThisKind;
  std::int32_t first = 1, last = n;
  bool known = found == KeyLines::Read;
  if (known && !whole) {
    if (outsideTrace(range, header)) return RereadResult::NothingRead;
    if (keys.step != 0) {
      stepLines(range, stepFirstX(keys, header), static_cast<float>(keys.step), n, first, last);
    } else {
      std::optional<DataLineIndex> loaded = indexAsLoaded(path, header, keys);
      known = false;
      TextLineReader few(kKeyLinesChunk);
      if (loaded && few.open(path)) {
        DataLines lines(few, *loaded);
        known = findXLines(lines, range, n, first, last);
      }
    }
  }
  const RangeTake take = PointsOfRange(first, last, n);
  if (known && take.count < 1) return RereadResult::NothingRead;
  std::vector<std::int64_t> wanted;
  LinesToKeep keep;
  const LineValues values(keys, header, columns);
  bool valuesRead = true;
  std::int32_t j = 0;
  if (known) {
    out.sizeFor(take, columns.size());
    wanted.resize(static_cast<std::size_t>(take.count));
    for (std::size_t i = 0; i < wanted.size(); ++i)
      wanted[i] = first + static_cast<std::int64_t>(take.factor) * static_cast<std::int64_t>(i);
    keep.wanted = wanted.data();
    keep.count = wanted.size();
    keep.visit = [&](std::int64_t k, std::string_view text) {
      valuesRead = values(k, text, out, ++j) && valuesRead;
    };
  }
  DataLineIndex index;
  platform::FileIdentity read;
  const WholeRead r = IndexWholeFile(path, multiColumn, n, index, read, keep, progress);
  if (r == WholeRead::NotThisKind) return RereadResult::NotThisKind;
  // Not the file loaded, or not readable: the usual way tells which.
  if (r == WholeRead::Failed)
    return in.open(path) ? std::nullopt : std::optional(RereadResult::NotThisKind);
  if (header.Source.known() && !platform::StillAsKnownFromRead(header.Source, read))
    return RereadResult::Changed;
  {
    std::lock_guard lock(DataLineIndexes().mutex());
    DataLineIndexes().put(std::move(index));
  }
  // The file as it is now, which the read has just confirmed.
  if (!in.open(path)) return RereadResult::NotThisKind;
  if (!known) return std::nullopt;
  HugeTraceReadPassed();
  if (!StillAsLoaded(in.descriptor(), header)) return RereadResult::Changed;
  if (!valuesRead) return RereadResult::NothingRead;
  out.taken(take);
  return RereadResult::Read;
}

// The range of a text trace file (an ASCII trace file, columns {0}; else the Y columns of a
// multi-column file, 1-based), read from the positions of DataLineIndexes().
RereadResult readTextRange(const std::string& path, const std::vector<int>& columns, bool whole,
                           const data::AxisRange& range, DataSetHeader& header, RangePoints& out,
                           const std::function<void(int)>& progress) {
  const bool multiColumn = columns.front() > 0;
  TextLineReader in(kZoomChunk);
  if (!in.open(path)) return RereadResult::NotThisKind;
  const std::int32_t n = header.PointCount;
  if (!KnownByItsTimes(header, in.stamp())) ConfirmByIndexRead(path, in.stamp(), header);
  if (n >= 1 && !LinesKnown(path, in, n) &&
      (KnownByItsTimes(header, in.stamp()) || OnlyItsStatusMayHaveChanged(header, in.stamp()))) {
    if (std::optional<RereadResult> r =
            readWholeFileFirst(path, in, columns, whole, range, header, out, progress))
      return *r;
  }
  // The open has just asked the system for the file's identity: no need to ask again.
  if (!StillAsLoaded(in.descriptor(), header)) return RereadResult::Changed;
  std::unique_lock lock(DataLineIndexes().mutex());
  // A file read before and unchanged since: its key lines are known.
  DataLineIndex* idx = n >= 1 ? DataLineIndexes().find(path, in.stamp(), n) : nullptr;
  if (!idx) {
    TextKeys keys;
    switch (ReadTextKeyLines(in, keys)) {
      case KeyLines::NotThisKind:
        return RereadResult::NotThisKind;
      case KeyLines::NoData:
        return RereadResult::NothingRead;
      case KeyLines::Read:
        break;
    }
    if ((keys.columns > 0) != multiColumn) return RereadResult::NotThisKind;
    if (n < 1) return RereadResult::NothingRead;
    DataLineIndex fresh = IndexFromDataStart(path, in, n, keys);
    fresh.offset.push_back(fresh.dataStart);
    fresh.maxBefore.push_back(-std::numeric_limits<double>::infinity());
    idx = &DataLineIndexes().put(std::move(fresh));
  } else if ((idx->keys.columns > 0) != multiColumn) {
    return RereadResult::NotThisKind;
  }
  const TextKeys keys = idx->keys;
  const linescan::DataFields fields = keys.fields();
  DataLines lines(in, *idx);

  std::int32_t first = 1, last = n;
  if (!whole) {
    if (outsideTrace(range, header)) return RereadResult::NothingRead;
    if (keys.step != 0) {
      stepLines(range, stepFirstX(keys, header), static_cast<float>(keys.step), n, first, last);
    } else {
      // The scan of every X that followed the load: a zoom takes its blocks beside it, showing
      // how far it has come, until the blocks before the end of the range are done (a line
      // with X above XMin and one with X at XMax or beyond), and leaves the rest to it.
      if (idx->scan) {
        const double xMin = range.XMin, xMax = range.XMax;
        XScanUntil(
            *idx, [xMin, xMax](double most) { return most > xMin && !(most < xMax); }, progress);
      }
      if (!findXLines(lines, range, n, first, last)) return RereadResult::NothingRead;
    }
  }
  const RangeTake take = PointsOfRange(first, last, n);
  if (take.count < 1) return RereadResult::NothingRead;

  out.sizeFor(take, columns.size());
  const LineValues values(keys, header, columns);
  std::atomic<bool> valuesRead{true};
  const std::int64_t lastTaken = first + static_cast<std::int64_t>(take.factor) * (take.count - 1);
  lines.limitReadsTo(lastTaken);
  if (lines.knownUpTo(lastTaken)) {
    // Every position the range passes is noted already: the lines between two of them can be
    // passed from the first without the others, so that a long range is read in parts, beside
    // helper threads, each byte once.
    std::vector<std::int64_t> wanted(static_cast<std::size_t>(take.count));
    for (std::int32_t j = 1; j <= take.count; ++j)
      wanted[static_cast<std::size_t>(j - 1)] =
          first + static_cast<std::int64_t>(take.factor) * (j - 1);
    struct Keep final : TextLineReader::LineVisitor {
      Keep(const LineValues& v, RangePoints& o, std::atomic<bool>& ok, std::int32_t from)
          : values(v), out(o), read(ok), j(from) {}
      void visit(std::int64_t k, std::int64_t, std::string_view text) override {
        if (!values(k, text, out, ++j)) read.store(false, std::memory_order_relaxed);
      }
      const LineValues& values;
      RangePoints& out;
      std::atomic<bool>& read;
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
      Keep visitor(values, out, valuesRead, static_cast<std::int32_t>(j0));
      bool ended = false;
      // The open counted the data lines of the file as it is: each of them holds text.
      from.readDataLines(b0 * stride + 1, wanted.data() + j0, static_cast<std::size_t>(j1 - j0),
                         visitor, ended, fields, true);
      return !ended && !from.failed() && visitor.j == j1;
    };
    if (!ShareParts(parts, path, in, part))
      return StillAsLoaded(in.descriptor(), header) ? RereadResult::NothingRead
                                                    : RereadResult::Changed;
  } else {
    std::string_view line;
    for (std::int32_t j = 1; j <= take.count; ++j) {
      const std::int64_t k = first + static_cast<std::int64_t>(take.factor) * (j - 1);
      std::int64_t number = 0;
      if (!lines.moveTo(k) || !lines.next(line, number))
        return StillAsLoaded(in.descriptor(), header) ? RereadResult::NothingRead
                                                      : RereadResult::Changed;
      if (!values(k, line, out, j)) valuesRead.store(false, std::memory_order_relaxed);
    }
  }
  HugeTraceReadPassed();
  // Written over while it was read: the points may be of both files.
  if (!StillAsLoaded(in.descriptor(), header)) return RereadResult::Changed;
  if (!valuesRead.load()) return RereadResult::NothingRead;
  out.taken(take);
  return RereadResult::Read;
}

// The range of a binary trace file. Where the file's times alone do not tell whether it is still
// the one loaded and only its status may have changed, its points are read in one pass over the
// whole file, which gives the digest that tells.
RereadResult readBinaryRange(const std::string& path, bool whole, const data::AxisRange& range,
                             DataSetHeader& header, RangePoints& out) {
  BinaryTraceFile file;
  const TraceFileError opened = file.open(path);
  bool wholeFile = false;
  if (file.descriptor() >= 0) {
    const platform::FileIdentity now = platform::IdentityOfOpenFile(file.descriptor());
    if (!KnownByItsTimes(header, now)) {
      wholeFile = opened == TraceFileError::None && OnlyItsStatusMayHaveChanged(header, now);
      // Another file under the name, or the file written over: its points are not the trace's.
      if (!wholeFile && !StillAsLoaded(file.descriptor(), header)) return RereadResult::Changed;
    }
  }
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
  out.sizeFor(take, 1);
  bool read = false;
  if (wholeFile) {
    // Begun within the tick of the file's last change, the read could not tell a rewrite made
    // in that tick from a change of its status: it begins after, on the file opened then.
    const std::atomic<bool> never{false};
    WaitUntilSettled(platform::IdentityOfFile(path), never);
    if (file.open(path) != TraceFileError::None) return RereadResult::Changed;
    read = file.readPointsPassingWholeFile(first, take.factor, take.count, out.X, out.Y[0]);
    if (!read || !header.Source.known() ||
        !platform::StillAsKnownFromRead(header.Source, file.kept()))
      return RereadResult::Changed;
  } else {
    read = file.readPoints(first, take.factor, take.count, out.X, out.Y[0]);
  }
  HugeTraceReadPassed();
  // Written over while it was read.
  if (!StillAsLoaded(file.descriptor(), header)) return RereadResult::Changed;
  if (!read) return RereadResult::NothingRead;
  out.taken(take);
  return RereadResult::Read;
}

// The points of a public re-read into its arrays.
RereadResult intoArrays(RereadResult r, RangePoints& points, std::vector<double>& X,
                        std::vector<double>& Y, std::int32_t& count, DataSetHeader& header) {
  if (r != RereadResult::Read) return r;
  X = std::move(points.X);
  Y = std::move(points.Y.front());
  count = points.count;
  header.Decimation = points.factor;
  return r;
}

}  // namespace

RereadResult RereadBinaryRange(const std::string& path, std::vector<double>& X,
                               std::vector<double>& Y, std::int32_t& count, bool whole,
                               const data::AxisRange& range, DataSetHeader& header) {
  RangePoints points;
  return intoArrays(readBinaryRange(path, whole, range, header, points), points, X, Y, count,
                    header);
}

RereadResult RereadAsciiRange(const std::string& path, std::vector<double>& X,
                              std::vector<double>& Y, std::int32_t& count, bool whole,
                              const data::AxisRange& range, DataSetHeader& header) {
  RangePoints points;
  return intoArrays(readTextRange(path, {0}, whole, range, header, points, {}), points, X, Y, count,
                    header);
}

RereadResult RereadMultiYRange(const std::string& path, std::vector<double>& X,
                               std::vector<double>& Y, std::int32_t& count, bool whole,
                               const data::AxisRange& range, DataSetHeader& header) {
  if (header.MultiYColumn < 1) return RereadResult::NotThisKind;
  RangePoints points;
  return intoArrays(readTextRange(path, {header.MultiYColumn}, whole, range, header, points, {}),
                    points, X, Y, count, header);
}

namespace {

// What a huge slot asks of its file after a change of the displayed range: nothing (false) for a
// trace held whole, when the held points already cover the new range, or when neither range is
// narrower than the trace; else the range `wanted`, in the file's units.
bool RangeAsked(const data::DataSet& slot, bool whole, const data::AxisRange& newRange,
                const data::AxisRange& previousRange, std::string_view unitX, std::int16_t milliX,
                std::int16_t milliY, data::AxisRange& wanted) {
  const DataSetHeader& h = slot.Header;
  if (h.Decimation == 0) return false;
  const std::int32_t held = slot.PointCount;
  if (!whole && h.Decimation == 1 && held >= 1 && static_cast<std::size_t>(held) < slot.X.size() &&
      slot.X[1] <= newRange.XMin && newRange.XMax <= slot.X[static_cast<std::size_t>(held)])
    return false;  // every point of the new range is already held

  data::AxisRange previous = previousRange;
  wanted = newRange;
  data::RangeToStandardUnits(previous, unitX, milliX, milliY);
  data::RangeToStandardUnits(wanted, unitX, milliX, milliY);
  return static_cast<float>(previous.XMin) > h.FirstX ||
         static_cast<float>(previous.XMax) < h.LastX ||
         static_cast<float>(wanted.XMin) > h.FirstX || static_cast<float>(wanted.XMax) < h.LastX;
}

// One read of a huge trace's file for the slots it serves: a trace, or the columns of a
// multi-column file that ask for the same range of it. Made beside the window's events; what it
// gives goes into the slots on the window's thread.
struct FileRead {
  std::string path;
  std::vector<int> columns;  // {0} for a trace of its own file
  bool whole = false;
  data::AxisRange wanted;
  // The header of the first slot served: the read keeps in its Source what it confirms of the
  // file, which holds for every slot served.
  DataSetHeader header;
  platform::FileIdentity before;  // the slots' Source as the read began
  RereadResult result = RereadResult::NotThisKind;
  SourceFault fault = SourceFault::None;
  RangePoints points;

  FileRead(const data::DataSet& slot, bool wholeRange, const data::AxisRange& range)
      : path(slot.FileName),
        columns{slot.Header.FromMultiY != 0 ? std::max<int>(slot.Header.MultiYColumn, 0) : 0},
        whole(wholeRange),
        wanted(range),
        header(slot.Header),
        before(slot.Header.Source) {}

  // Whether the slot's read is this one's: another column of the same multi-column file, as it
  // was loaded, asking for the same range.
  bool serves(const data::DataSet& slot, bool wholeRange, const data::AxisRange& range) const {
    const DataSetHeader& h = slot.Header;
    return columns.front() > 0 && h.FromMultiY != 0 && h.MultiYColumn > 0 &&
           slot.FileName == path && wholeRange == whole && range.XMin == wanted.XMin &&
           range.XMax == wanted.XMax && h.PointCount == header.PointCount &&
           h.FirstX == header.FirstX && h.LastX == header.LastX && h.Source == before &&
           h.Source.ContentsKnown == before.ContentsKnown && h.Source.Contents == before.Contents;
  }

  // The read, on any thread. A file is of one kind only: the order of the readers changes
  // nothing but the time that the first one takes to say no.
  void read(const std::function<void(int)>& progress) {
    if (columns.front() > 0)
      result = readTextRange(path, columns, whole, wanted, header, points, progress);
    if (columns.front() == 0 || (result == RereadResult::NotThisKind && columns.size() == 1)) {
      const std::vector<int> trace{0};
      const bool asciiFirst = header.FileKind == kAsciiTraceFile;
      for (const bool ascii : {asciiFirst, !asciiFirst}) {
        result = ascii ? readTextRange(path, trace, whole, wanted, header, points, progress)
                       : readBinaryRange(path, whole, wanted, header, points);
        if (result != RereadResult::NotThisKind) break;
      }
    }
    // No reader could open it: a file that cannot be opened at all, or another one put in its
    // place, is said so rather than left unzoomed without a word.
    if (result == RereadResult::NotThisKind) fault = SourceFaultOf(path, header);
  }
};

// Reads the files beside the window's events, showing on the status line how far a read of a
// whole file has come.
void ReadBesideEvents(std::vector<FileRead>& reads) {
  if (reads.empty()) return;
  std::atomic<std::size_t> reading{0};
  IndexingStatus status;
  RunBesideEvents(
      [&](const std::atomic<bool>&, std::atomic<int>& percent) {
        for (std::size_t i = 0; i < reads.size(); ++i) {
          reading.store(i, std::memory_order_relaxed);
          percent.store(-1, std::memory_order_relaxed);
          reads[i].read(TellProgress);
        }
      },
      [&](int percent) { status.show(reads[reading.load()].path, percent); });
}

// What a read gave, into a slot it served (column `c` of the read), on the window's thread: the
// points in display units, or the message of a file that is no longer the one loaded or cannot
// be opened. A slot that changed while the read ran (another file, another load) is left alone.
// True when points were read.
bool PutRead(data::DataSet& slot, const FileRead& r, std::size_t c, std::string_view unitX,
             std::int16_t milliX, std::int16_t milliY, bool logX) {
  DataSetHeader& h = slot.Header;
  if (slot.FileName != r.path || !(h.Source == r.before)) return false;
  // What the read confirmed of the file (its change time, settled) holds for every slot of it.
  h.Source = r.header.Source;
  if (r.fault == SourceFault::CannotOpen) {
    platform::MsgBox(OpenErrorText(slot.FileName), platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation);
    return false;
  }
  if (r.result == RereadResult::Changed || r.fault == SourceFault::Changed) {
    // The points held stay those of the loaded file; nothing of another file is shown under
    // this trace's name.
    platform::MsgBox(ChangedSinceLoadedText(slot.FileName), platform::MsgButtons::Ok,
                     platform::MsgIcon::Exclamation);
    return false;
  }
  if (r.result != RereadResult::Read) return false;

  std::int32_t count = r.points.count;
  slot.X = r.points.X;
  slot.Y = r.points.Y[c];
  h.Decimation = r.points.factor;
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

}  // namespace

bool ReloadHugeTraceRange(data::DataSet& slot, bool whole, const data::AxisRange& newRange,
                          const data::AxisRange& previousRange, std::string_view unitX,
                          std::int16_t milliX, std::int16_t milliY, bool logX) {
  data::AxisRange wanted;
  if (!RangeAsked(slot, whole, newRange, previousRange, unitX, milliX, milliY, wanted))
    return false;
  std::vector<FileRead> reads{FileRead(slot, whole, wanted)};
  ReadBesideEvents(reads);
  return PutRead(slot, reads.front(), 0, unitX, milliX, milliY, logX);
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
  // Every huge slot in legend order, with the read that serves it (none when it asks for none);
  // the columns of one multi-column file share one read. All the reads are made at once, beside
  // the window's events, and then put into their slots in legend order.
  struct Served {
    int position, slot;
    std::size_t read, column;
  };
  constexpr std::size_t kNoRead = static_cast<std::size_t>(-1);
  std::vector<FileRead> reads;
  std::vector<Served> served;
  const int plots = std::min<int>(set.PlotCount, data::kMaxSlots);
  for (int i = 1; i <= plots; ++i) {
    const int slot = set.SlotOrder[static_cast<std::size_t>(i)];
    if (slot < 1 || slot > data::kMaxSlots) continue;
    const data::DataSet& s = set.Slot[static_cast<std::size_t>(slot)];
    if (s.Header.Decimation == 0) continue;
    const bool whole = all || (activeOnly && slot == set.ActiveSlot);
    Served one{i, slot, kNoRead, 0};
    data::AxisRange wanted;
    if (RangeAsked(s, whole, newRange, previousRange, set.XUnit, set.XMilli, set.YMilli, wanted)) {
      for (std::size_t r = 0; r < reads.size() && one.read == kNoRead; ++r) {
        if (!reads[r].serves(s, whole, wanted)) continue;
        one.read = r;
        one.column = reads[r].columns.size();
        reads[r].columns.push_back(s.Header.MultiYColumn);
      }
      if (one.read == kNoRead) {
        one.read = reads.size();
        reads.emplace_back(s, whole, wanted);
      }
    }
    served.push_back(one);
  }
  ReadBesideEvents(reads);
  for (const Served& one : served) {
    data::DataSet& s = set.Slot[static_cast<std::size_t>(one.slot)];
    if (one.read != kNoRead)
      PutRead(s, reads[one.read], one.column, set.XUnit, set.XMilli, set.YMilli, logX);
    if (redraw) redraw(one.position, s);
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

// Whether what a read of the whole file took (`read`, from its ReadIdentity) is the file loaded:
// for a copy that had to read the file whole to tell.
bool readAsLoaded(const DataSetHeader& loaded, const FileIdentity& read) {
  FileIdentity known = loaded.Source;
  return platform::StillAsKnownFromRead(known, read);
}

// The source file as it is, through a temporary file renamed over the target. With `lines`
// the data lines are counted on the way, and the copy must hold `expectedLines` of them. With
// `confirm`, the digest of the bytes copied must say that the file is the one loaded.
TraceWriteResult copyWholeFile(int fd, const std::string& source, const std::string& target,
                               const FileIdentity& before, DataLineCounter* lines,
                               std::int64_t expectedLines, const platform::MayReplace& replaces,
                               const DataSetHeader* confirm) {
  platform::SafeFileWriter out(target);
  replaces.setOn(out);
  if (!out.open()) return WriterFailure(out);
  platform::ReadIdentity read;
  read.start(fd);
  std::vector<char> buffer(1 << 20);
  std::int64_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return sourceFailure(source, TraceFileError::Unreadable);
    if (got == 0) break;
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
    if (lines) lines->feed(offset, bytes);
    if (confirm) read.saw(offset, bytes.data(), bytes.size());
    offset += got;
    if (!out.write(bytes)) return WriteFailure(TraceFileError::WriteFailed, out.failureDetail());
    HugeTraceReadPassed();
  }
  if (offset != before.Size || IdentityOfOpenFile(fd) != before ||
      (lines && lines->lines() != expectedLines) ||
      (confirm && !readAsLoaded(*confirm, read.kept(fd))))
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

namespace {

TraceWriteResult copyHugeTrace(const std::string& source, const std::string& target,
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
  // Where only the file's status may have changed, the copy reads the whole file, in order, and
  // its digest says whether the file is the one loaded: one read of it, begun once a rewrite in
  // the tick of its last change would show.
  const FileIdentity seen = IdentityOfFile(source);
  const bool confirmByRead =
      !KnownByItsTimes(header, seen) && OnlyItsStatusMayHaveChanged(header, seen);
  if (confirmByRead) {
    const std::atomic<bool> never{false};
    WaitUntilSettled(seen, never);
  }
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
  const DataSetHeader* confirm = nullptr;
  if (confirmByRead && OnlyItsStatusMayHaveChanged(loaded, before)) {
    confirm = &loaded;
  } else if (!StillAsLoaded(src.fd, loaded)) {
    return changedSinceLoaded(source);
  }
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
      return copyWholeFile(src.fd, source, target, before, nullptr, 0, replaces, confirm);
    }
    TraceWriteResult opened = out.open(target, targetKind, header, markers, count, in.step(),
                                       firstX, forceXY, platform::Durability::Flushed, replaces);
    if (!opened.ok()) return opened;
    // Every byte before the points copied passes too, for the digest, where it must tell.
    if ((confirm && !in.passBytesBefore(first)) || !copyBinaryPoints(in, out, first, last) ||
        (confirm && !in.passBytesBefore(in.pointCount() + 1)))
      return unchanged() ? sourceFailure(source, TraceFileError::Unreadable)
                         : changedSinceLoaded(source);
    if (confirm && !readAsLoaded(*confirm, in.kept())) return changedSinceLoaded(source);
  } else {
    // The key lines are read as the load read them, from the same file: a few kilobytes.
    AsciiTraceFile keys(kKeyLinesChunk);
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
      if (multiColumn)
        return copyWholeFile(src.fd, source, target, before, nullptr, 0, replaces, confirm);
      DataLineCounter lines(keys.dataStart(), keys.dataFields());
      return copyWholeFile(src.fd, source, target, before, &lines, header.PointCount, replaces,
                           confirm);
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
    if (confirm) {
      // The lines after the range pass too, for the digest.
      in.skip(std::numeric_limits<std::int64_t>::max());
      if (in.failed() || !readAsLoaded(*confirm, in.kept())) return changedSinceLoaded(source);
    }
  }
  HugeTraceReadPassed();
  if (!unchanged()) return changedSinceLoaded(source);
  return out.commit();
}

}  // namespace

TraceWriteResult CopyHugeTrace(const std::string& source, const std::string& target,
                               std::int16_t targetKind, std::int32_t first, std::int32_t last,
                               double firstX, const DataSetHeader& header,
                               const MarkerList& markers, bool forceXY,
                               const platform::MayReplace& replaces) {
  // The copy reads the file (the whole of it, at times), beside the window's events.
  TraceWriteResult result;
  RunBesideEvents([&](const std::atomic<bool>&, std::atomic<int>&) {
    result = copyHugeTrace(source, target, targetKind, first, last, firstX, header, markers,
                           forceXY, replaces);
  });
  return result;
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
  // What the writers refuse before writing: an existing file that they would not replace (on a
  // read-only disk, in a folder closed to this user) included.
  if (const int refused = platform::SaveRefusal(path); refused != 0) return refused;
  // The writers follow a symbolic link to the file it names, which may not exist yet: the test
  // is made there (SaveRefusal refused a loop of links already).
  std::string target = path;
  platform::FollowSaveLinks(target);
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
