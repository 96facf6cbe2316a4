#include "analysis/time_origin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "analysis/line_ranges.h"
#include "analysis/point_stream.h"
#include "analysis/trace_processing.h"
#include "core/numeric.h"
#include "core/vb_text.h"
#include "data/ascii_text.h"
#include "data/ascii_trace.h"
#include "data/line_scan.h"
#include "data/binary_trace.h"
#include "data/file_paths.h"
#include "data/huge_trace.h"
#include "data/le_bytes.h"
#include "data/trace_data.h"
#include "graph/plot_slots.h"
#include "platform/safe_write.h"

namespace analysis {

double ValueBetweenLines(const data::PlotSet& set, bool subtractBaseline, bool asAverage,
                         float slope, float offset, const VertLine& line1, const VertLine& line2,
                         bool linesOn, const data::AxisRange& range, bool& noRange) {
  std::int32_t first = 0, last = 0;
  float step = 0;
  double origin = 0;
  noRange = !RangeBetweenLines(first, last, step, set, line1, line2, origin, linesOn, range);
  if (noRange) return 0;
  const int k = set.ActiveSlot;
  auto X = [&](std::int32_t i) { return graph::SlotPointX(k, i, set); };
  auto Y = [&](std::int32_t i) { return graph::SlotPointY(k, i, set); };
  // The sum runs on Y divided by a power of two near their largest size, so that large
  // finite data whose integral or mean is a number do not overflow on the way; the division
  // and the product by the same power are exact.
  double largest = 0;
  for (std::int32_t i = first; i <= last; ++i)
    if (const double y = std::fabs(Y(i)); std::isfinite(y)) largest = std::max(largest, y);
  int exponent = 0;
  std::frexp(largest, &exponent);  // largest < 2^exponent
  const double scale = exponent > 1 ? std::ldexp(1.0, exponent - 1) : 1.0;
  double s = 0;
  for (std::int32_t i = first; i < last; ++i)
    s += (X(i + 1) - X(i)) * (Y(i) / scale + Y(i + 1) / scale) / 2;
  const double span = X(last) - X(first);
  if (subtractBaseline) {
    // The line's integral over the same span, taken the way the points run as the trapezoids
    // are: a trace whose X decrease gives the integral of one whose X increase, of the other sign.
    s -= (static_cast<double>(slope) * (X(first) + X(last)) / 2 + offset) * span / scale;
  } else if (asAverage) {
    s /= span;
  }
  return s * scale;
}

std::string ValueCaption(bool asAverage, bool linesOn) {
  return std::string(asAverage ? "Average" : "Integral") + (linesOn ? " (1-2)" : "");
}

namespace {

// Whether single precision holds v: the test of the narrowing every stored value goes through.
bool Held(double v) {
  return !data::SingleNarrowing::Loses(v);
}

std::string BeyondText(const std::string& name) {
  return "The time origin puts X of " + name + " beyond the range of single-precision numbers.";
}

// X in a message: where it lands with all the digits a single has, so that two of them differ
// where they differ.
std::string XText(double v) {
  return core::FormatSignificant(v, 9, false);
}

// How either kind of file holds its X once rewritten: a text file writes each with the digits
// that give back its single-precision value.
constexpr const char* kXForm = "stored in single precision";

// The X of a file with an X per point, as a rewrite lowers them by t0, in the file's order: X
// as the file holds them, and as it will hold them (as its readers take them). A rewrite keeps
// the file as it was where single precision would not hold an X it held, where two neighbours
// it held apart would become one X, or where an X would land further than a tenth of its
// distance to a neighbour from where the origin puts it: the trace's points would be lost or
// shifted against each other for good, which no change of origin back restores.
class XMove {
 public:
  explicit XMove(double t0) : t0_(t0) {}
  void add(double x, double stored) {
    ++point_;
    const double target = x - t0_;
    if (!beyond_ && Held(x) && !Held(target)) beyond_ = point_;
    const double error = std::fabs(stored - target);
    // Only X the file held apart (and numbers) have a spacing to keep.
    if (point_ > 1 && std::isfinite(x) && std::isfinite(x_) &&
        static_cast<float>(x) != static_cast<float>(x_)) {
      const double most = std::fabs(x - x_) * kMostOfSpacing;
      if (stored == stored_) {
        if (!merged_.point) merged_ = {point_, x, stored, target, x_};
      } else if (!(error <= most) || !(error_ <= most)) {
        if (!moved_.point)
          moved_ = error_ > error ? Found{point_ - 1, x_, stored_, x_ - t0_}
                                  : Found{point_, x, stored, target};
      }
    }
    x_ = x;
    stored_ = stored;
    error_ = error;
  }
  bool refused() const { return beyond_ || merged_.point || moved_.point; }
  // Why the X of the file at `path` cannot move so; empty when they can.
  std::string text(const std::string& path) const {
    if (beyond_) return BeyondText(path);
    if (merged_.point)
      return "The time origin would merge X of " + path + ": points " +
             std::to_string(merged_.point - 1) + " and " + std::to_string(merged_.point) + ", at " +
             data::AsciiNumberText(merged_.before) + " and " + data::AsciiNumberText(merged_.x) +
             ", would both be at " + XText(merged_.stored) + " once " + kXForm +
             ", which no longer tells them apart.";
    if (moved_.point)
      return "The time origin would shift X of " + path + " against their spacing: point " +
             std::to_string(moved_.point) + ", at " + data::AsciiNumberText(moved_.x) +
             ", would be at " + XText(moved_.stored) + " in place of " + XText(moved_.target) +
             " once " + kXForm + ", further off than a tenth of its distance to the X beside it.";
    return {};
  }

 private:
  static constexpr double kMostOfSpacing = 0.1;
  struct Found {
    std::int64_t point = 0;
    double x = 0, stored = 0, target = 0;
    double before = 0;  // X of the point before
  };
  double t0_;
  std::int64_t point_ = 0;
  std::int64_t beyond_ = 0;  // the first point beyond single precision
  Found merged_, moved_;
  double x_ = 0, stored_ = 0, error_ = 0;  // of the point before
};

// The first line names the file and the form it was to have; the second why it could not be
// opened as such.
RewriteResult Failure(const std::string& path, std::int16_t kind, std::string_view reason) {
  RewriteResult r;
  r.message =
      "Can not open " + path +
      (kind == data::kBinaryTraceFile ? " as Fluxora binary file" : " as Fluxora ascii file");
  if (!reason.empty()) r.message += "\r" + std::string(reason);
  return r;
}

// Why the file could not be opened for reading (errno of the attempt).
std::string OpenReason(int error, const std::string& path) {
  if (error == ENOENT)
    return std::string(data::TraceFileErrorReason(data::TraceFileError::Missing));
  // A loop of links, a chain too long, no right to read: the system's own word.
  return platform::WriteErrorReason(error, path);
}

constexpr std::size_t kBlock = 1 << 20;

// The trace's file, read in order. Opened without waiting, so that a pipe under the name is
// refused rather than waited on; only a plain file is read.
class SourceFile {
 public:
  SourceFile() = default;
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  ~SourceFile() {
    if (file_) std::fclose(file_);
    std::free(line_);  // getline's buffer
  }
  // Empty when opened, else why not.
  std::string open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return OpenReason(errno, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return std::string(data::TraceFileErrorReason(
          S_ISDIR(st.st_mode) ? data::TraceFileError::Folder : data::TraceFileError::NotRegular));
    }
    if (!(file_ = ::fdopen(fd, "rb"))) {
      const int error = errno;
      ::close(fd);
      return OpenReason(error, path);
    }
    return {};
  }
  int descriptor() const { return ::fileno(file_); }
  // Up to n bytes; fewer only at the end of the file or on a read error (failed()).
  std::size_t read(char* to, std::size_t n) { return std::fread(to, 1, n, file_); }
  // The next line with its end; false at the end of the file.
  bool line(std::string_view& out) {
    const ssize_t n = ::getline(&line_, &capacity_, file_);
    if (n <= 0) return false;
    out = std::string_view(line_, static_cast<std::size_t>(n));
    return true;
  }
  bool failed() const { return std::ferror(file_) != 0; }

 private:
  std::FILE* file_ = nullptr;
  char* line_ = nullptr;
  std::size_t capacity_ = 0;
};

// The new file, written in blocks through the safe writer; or, for a dry run (the check of
// every X before any file is written), nothing at all.
class TargetFile {
 public:
  TargetFile(const std::string& path, bool dry) : out_(path), dry_(dry) {}
  bool dry() const { return dry_; }
  bool open() { return dry_ || out_.open(); }
  bool put(std::string_view s) {
    if (dry_) return true;
    buffer_ += s;
    return buffer_.size() < kBlock || flush();
  }
  bool commit() { return flush() && out_.commit(); }
  std::string failureDetail() const { return out_.failureDetail(); }
  void replaceOnly(const data::FileIdentity& expected) { out_.replaceOnly(expected); }
  const data::FileIdentity& written() const { return out_.written(); }
  int error() const { return out_.error(); }

 private:
  bool flush() {
    const bool ok = out_.write(buffer_);
    buffer_.clear();
    return ok;
  }
  platform::SafeFileWriter out_;
  bool dry_;
  std::string buffer_;
};

// Binary: the bytes copied, the first X (constant step) or every X (pairs) lowered; `lost` set
// where single precision cannot hold the first X, and every X of pairs goes through `move`.
bool RewriteBinary(SourceFile& in, TargetFile& out, float step, std::int32_t pointCount,
                   double newFirstX, double t0, bool& lost, XMove& move) {
  std::vector<char> block(kBlock);  // a multiple of 8: pairs never split
  const std::size_t head = data::fxw::kHeaderSize;
  if (in.read(block.data(), head) != head || !out.put(std::string_view(block.data(), head)))
    return false;
  if (step != 0) {
    unsigned char b[4];
    lost = lost || !Held(newFirstX);
    // Only the first X changes: a dry run has nothing more to see.
    if (out.dry()) return true;
    data::StoreF32(b, static_cast<float>(newFirstX));
    if (in.read(block.data(), 4) != 4 || !out.put(std::string_view(reinterpret_cast<char*>(b), 4)))
      return false;
    for (std::size_t n; (n = in.read(block.data(), block.size())) > 0;)
      if (!out.put(std::string_view(block.data(), n))) return false;
    return !in.failed();
  }
  std::int64_t left = pointCount;
  for (std::size_t n; (n = in.read(block.data(), block.size())) > 0;) {
    auto* p = reinterpret_cast<unsigned char*>(block.data());
    const std::int64_t pairs = std::min<std::int64_t>(left, static_cast<std::int64_t>(n / 8));
    for (std::int64_t j = 0; j < pairs; ++j) {
      const float x = data::LoadF32(p + 8 * j);
      const auto moved = static_cast<float>(x - t0);
      move.add(x, moved);
      data::StoreF32(p + 8 * j, moved);
    }
    left -= pairs;
    if (!out.put(std::string_view(block.data(), n))) return false;
  }
  return !in.failed();
}

bool StartsWithKey(std::string_view line, std::string_view key) {
  return line.size() >= key.size() + 2 && line[0] == '"' && line.substr(1, key.size()) == key &&
         line[key.size() + 1] == '"';
}

// The line's end (CR LF, LF or nothing at the end of the file).
std::string_view LineEnd(std::string_view line) {
  if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n") return "\r\n";
  if (!line.empty() && line.back() == '\n') return "\n";
  return "";
}

// ASCII: the X written as text; `lost` set where single precision, in which the readers take
// them, cannot hold the first X, and every X of a file of an X per point goes through `move`
// as the readers will take it.
bool RewriteAscii(SourceFile& in, TargetFile& out, double newFirstX, double t0, bool& lost,
                  XMove& move) {
  bool inData = false, dataEnded = false, stepSeen = false, firstXDone = false;
  float step = 0;
  std::string eol = "\r\n";
  auto put = [&out](std::string_view s) { return out.put(s); };
  auto firstXLine = [&] {
    lost = lost || !Held(newFirstX);
    return "\"_FIRSTX\"\t" + data::AsciiNumberText(newFirstX) + eol;
  };
  std::string_view line;
  while (in.line(line)) {
    const std::string_view end = LineEnd(line);
    const std::string_view body = line.substr(0, line.size() - end.size());
    if (!inData) {
      if (StartsWithKey(body, "_DELTAX") || StartsWithKey(body, "_DELTAT")) {
        stepSeen = true;
        if (!end.empty()) eol = std::string(end);
        std::string_view key, value;
        data::SplitKeyValue(body, key, value);
        // The load read the step: one that holds no number is not the file loaded.
        double read = 0;
        if (!data::ReadDataNumber(value, read)) return false;
        step = static_cast<float>(read);
        if (!put(line)) return false;
        continue;
      }
      if (StartsWithKey(body, "_FIRSTX")) {
        firstXDone = true;
        if (step != 0 && newFirstX != 0 && !put(firstXLine())) return false;
        if (step == 0 && !put(line)) return false;
        continue;
      }
      if (StartsWithKey(body, "_DATA")) {
        if (stepSeen && step != 0 && !firstXDone && newFirstX != 0 && !put(firstXLine()))
          return false;
        inData = true;
        if (!put(line)) return false;
        continue;
      }
      if (!put(line)) return false;
      continue;
    }
    // The data end at the first line that is not data, as every reader sees them: what follows
    // is copied as it stands.
    const data::linescan::DataFields fields =
        step != 0 ? data::linescan::DataFields::Y : data::linescan::DataFields::XY;
    // With a step the data keep their text: a dry run has nothing more to see.
    if (step != 0 && out.dry()) return true;
    dataEnded =
        dataEnded || !data::linescan::IsDataLine(body.data(), body.data() + body.size(), fields);
    if (step != 0 || dataEnded) {
      if (!put(line)) return false;
      continue;
    }
    // X per point: only the X field changes, read as the readers read it.
    std::string_view key, value;
    data::SplitKeyValue(data::linescan::DataLineBody(body), key, value);
    std::size_t used = 0;
    const double x = data::ReadLeadingNumber(key, used);
    const std::string moved = data::AsciiNumberText(x - t0);
    double read = 0;
    data::ReadDataNumber(moved, read);
    move.add(x, static_cast<float>(read));
    const std::size_t at = static_cast<std::size_t>(key.data() - body.data());
    if (!put(std::string(body.substr(0, at)) + moved + std::string(body.substr(at + used)) +
             std::string(end)))
      return false;
  }
  return !in.failed();
}

// The rewrite, or with `dry` its check alone: the file read through as the rewrite reads it,
// nothing written, and only what its X would become said (a file that cannot be read is for the
// rewrite to tell).
RewriteResult Rewrite(const std::string& path, std::int16_t fileKind, std::int32_t pointCount,
                      double newFirstX, double t0, data::FileIdentity* source, bool dry) {
  float step = 0;
  SourceFile in;
  if (const std::string why = in.open(path); !why.empty())
    return dry ? RewriteResult{true, {}} : Failure(path, fileKind, why);
  // Another program's file under the name, or the loaded one written over: its X are not the
  // trace's, and the trace would be read from it as if they were.
  auto asLoaded = [&] {
    return !source || !source->known() || platform::StillAsKnown(*source, in.descriptor());
  };
  auto changed = [&] {
    RewriteResult r;
    r.ok = dry;
    if (!dry)
      r.message = std::string(data::kSaveFailureText) + "\r" + data::ChangedSinceLoadedText(path);
    return r;
  };
  if (!asLoaded()) return changed();
  if (fileKind == data::kBinaryTraceFile) {
    // The header checked against the length of the file just opened.
    data::BinaryTraceFile probe;
    const int own = ::fcntl(in.descriptor(), F_DUPFD_CLOEXEC, 0);
    const data::TraceFileError e = own < 0 ? data::TraceFileError::Unreadable : probe.attach(own);
    if (e != data::TraceFileError::None)
      return dry ? RewriteResult{true, {}} : Failure(path, fileKind, data::TraceFileErrorReason(e));
    step = probe.step();
  }
  TargetFile out(path, dry);
  // One rewrite at a time: another one of the same file (this program's or another's) and a
  // change made meanwhile are refused, so no shift is lost while both say they were done.
  if (source && source->known()) out.replaceOnly(*source);
  bool lost = false;  // a first X that single precision cannot hold
  XMove move(t0);
  const bool written =
      out.open() && (fileKind == data::kBinaryTraceFile
                         ? RewriteBinary(in, out, step, pointCount, newFirstX, t0, lost, move)
                         : RewriteAscii(in, out, newFirstX, t0, lost, move));
  if (dry) {
    RewriteResult r;
    r.ok = !(written && asLoaded() && (lost || move.refused()));
    if (!r.ok) r.message = lost ? BeyondText(path) : move.text(path);
    return r;
  }
  if (written) data::HugeTraceReadPassed();
  if (written && !asLoaded()) return changed();
  // The new file is abandoned: the trace keeps its X.
  if (written && (lost || move.refused())) {
    RewriteResult r;
    r.message = lost ? BeyondText(path) : move.text(path);
    return r;
  }
  const bool ok = written && out.commit();
  if (!ok && out.error() == platform::kErrTargetChanged) return changed();
  // The program's own rewrite is the file the trace is read from now.
  if (ok && source) *source = out.written();
  RewriteResult r;
  r.ok = ok;
  // The new file is abandoned and the old one left as it was; the message says which file and
  // why.
  if (!ok) r.message = std::string(data::kSaveFailureText) + "\r" + out.failureDetail();
  return r;
}

}  // namespace

RewriteResult RewriteTimeOrigin(const std::string& path, std::int16_t fileKind,
                                std::int32_t pointCount, double newFirstX, double t0,
                                data::FileIdentity* source) {
  return Rewrite(path, fileKind, pointCount, newFirstX, t0, source, false);
}

std::string TimeOriginRefusal(const data::PlotSet& set, double typed, TimeOrigin& t0) {
  // The origin typed in the Math dialog's box, taken in single precision as every typed single.
  core::TypedSingles narrow;
  t0.shown = narrow(typed, "New Time Origin", core::ShownNumber(typed));
  if (narrow.refused()) return narrow.refusal();
  // Headers and files hold X in the file's unit (s); the window may show ms.
  const double perFile = set.XMilli != 0 && set.XUnit != "nm" ? 1000 : 1;
  t0.file = t0.shown / perFile;
  std::vector<const data::DataSet*> traces;
  for (int i = 1; i <= set.PlotCount && i <= data::kMaxSlots; ++i) {
    const int s = set.SlotOrder[static_cast<std::size_t>(i)];
    if (graph::IsSlotNumber(s)) traces.push_back(&set.Slot[static_cast<std::size_t>(s)]);
  }
  // The markers keep their X.
  for (const data::DataSet* d : traces)
    if (MoveLeavesSinglePrecision(*d, -static_cast<double>(t0.shown), 0, perFile, 1, false))
      return BeyondText(d->FileName);
  // The file of a huge trace is read through as its rewrite will read it, before any file is
  // written: no trace moves unless every file can take its new X.
  for (const data::DataSet* d : traces) {
    if (d->Header.Decimation == 0 || t0.file == 0) continue;
    data::FileIdentity source = d->Header.Source;
    const RewriteResult r =
        Rewrite(d->FileName, d->Header.FileKind, d->Header.PointCount,
                static_cast<float>(d->Header.FirstX - t0.file), t0.file, &source, true);
    if (!r.ok) return r.message;
  }
  return {};
}

}  // namespace analysis
