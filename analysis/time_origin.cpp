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

// Whether X of a file (finite singles, or not numbers at all) lowered by t0 (file units) may
// leave single precision, as far as t0 tells. Below 2^102 a difference stays under the largest
// single plus a quarter of its last place, which rounds (once to double, then to single) to the
// largest single, not to an infinity. From 2^-90 on a difference that is not 0 is at least
// 2^-149 (the X near t0 and t0 itself are multiples of a unit of their exponents' last place,
// at least 2^-143 there), which single precision holds; a t0 that is itself a single gives
// differences of singles, never below 2^-149 either. So only a file of an X per point read
// whole tells, and only for such a t0.
bool FileXMayLeave(double t0) {
  const double m = std::fabs(t0);
  return m >= 0x1p102 || (m != 0 && m < 0x1p-90);
}

std::string BeyondText(const std::string& name) {
  return "The time origin puts X of " + name + " beyond the range of single-precision numbers.";
}

// Whether some X of a huge trace's file with an X per point is lost (above) once lowered by t0.
// A file that cannot be read tells nothing here: the rewrite says why.
bool FileXLost(const data::DataSet& d, double t0) {
  TracePointStream in;
  if (!in.open(d.FileName, d.Header) || in.step() != 0) return false;
  float x = 0, y = 0;
  while (in.next(x, y))
    if (Held(x) && !Held(x - t0)) return true;
  return false;
}

}  // namespace

std::string TimeOriginRefusal(const data::PlotSet& set, double typed, TimeOrigin& t0) {
  data::SingleNarrowing narrow;
  t0.shown = narrow(typed, 1);
  if (narrow.lost() != 0)
    return "The time origin lies beyond the range of single-precision numbers.";
  // Headers and files hold X in the file's unit (s); the window may show ms.
  const double perFile = set.XMilli != 0 && set.XUnit != "nm" ? 1000 : 1;
  t0.file = t0.shown / perFile;
  for (int i = 1; i <= set.PlotCount && i <= data::kMaxSlots; ++i) {
    const int s = set.SlotOrder[static_cast<std::size_t>(i)];
    if (!graph::IsSlotNumber(s)) continue;
    const data::DataSet& d = set.Slot[static_cast<std::size_t>(s)];
    // The markers keep their X.
    if (MoveLeavesSinglePrecision(d, -static_cast<double>(t0.shown), 0, perFile, 1, false) ||
        (d.Header.Decimation != 0 && FileXMayLeave(t0.file) && FileXLost(d, t0.file)))
      return BeyondText(d.FileName);
  }
  return {};
}

namespace {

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
std::string OpenReason(int error) {
  if (error == ENOENT)
    return std::string(data::TraceFileErrorReason(data::TraceFileError::Missing));
  // A loop of links, a chain too long, no right to read: the system's own word.
  return platform::WriteErrorReason(error);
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
    if (fd < 0) return OpenReason(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return std::string(data::TraceFileErrorReason(
          S_ISDIR(st.st_mode) ? data::TraceFileError::Folder : data::TraceFileError::NotRegular));
    }
    if (!(file_ = ::fdopen(fd, "rb"))) {
      const int error = errno;
      ::close(fd);
      return OpenReason(error);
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

// The new file, written in blocks through the safe writer.
class TargetFile {
 public:
  explicit TargetFile(const std::string& path) : out_(path) {}
  bool open() { return out_.open(); }
  bool put(std::string_view s) {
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
  std::string buffer_;
};

// Binary: the bytes copied, the first X (constant step) or every X (pairs) lowered; `lost` set
// where single precision cannot hold one (the narrowing's test, gathered without a branch).
bool RewriteBinary(SourceFile& in, TargetFile& out, float step, std::int32_t pointCount,
                   double newFirstX, double t0, bool& lost) {
  std::vector<char> block(kBlock);  // a multiple of 8: pairs never split
  const std::size_t head = data::fxw::kHeaderSize;
  if (in.read(block.data(), head) != head || !out.put(std::string_view(block.data(), head)))
    return false;
  if (step != 0) {
    unsigned char b[4];
    lost = lost || !Held(newFirstX);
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
    std::uint64_t beyond = 0;
    for (std::int64_t j = 0; j < pairs; ++j) {
      const double x = data::LoadF32(p + 8 * j) - t0;
      data::StoreF32(p + 8 * j, static_cast<float>(x));
      beyond |= data::SingleNarrowing::Loses(x) ? 1u : 0u;
    }
    lost = lost || beyond != 0;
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
// them, held one before and cannot hold it now.
bool RewriteAscii(SourceFile& in, TargetFile& out, double newFirstX, double t0, bool& lost) {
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
    lost = lost || (Held(x) && !Held(x - t0));
    const std::size_t at = static_cast<std::size_t>(key.data() - body.data());
    if (!put(std::string(body.substr(0, at)) + data::AsciiNumberText(x - t0) +
             std::string(body.substr(at + used)) + std::string(end)))
      return false;
  }
  return !in.failed();
}

}  // namespace

RewriteResult RewriteTimeOrigin(const std::string& path, std::int16_t fileKind,
                                std::int32_t pointCount, double newFirstX, double t0,
                                data::FileIdentity* source) {
  float step = 0;
  SourceFile in;
  if (const std::string why = in.open(path); !why.empty()) return Failure(path, fileKind, why);
  // Another program's file under the name, or the loaded one written over: its X are not the
  // trace's, and the trace would be read from it as if they were.
  auto asLoaded = [&] {
    return !source || !source->known() || platform::StillAsKnown(*source, in.descriptor());
  };
  auto changed = [&] {
    RewriteResult r;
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
      return Failure(path, fileKind, data::TraceFileErrorReason(e));
    step = probe.step();
  }
  TargetFile out(path);
  // One rewrite at a time: another one of the same file (this program's or another's) and a
  // change made meanwhile are refused, so no shift is lost while both say they were done.
  if (source && source->known()) out.replaceOnly(*source);
  bool lost = false;  // an X that single precision cannot hold
  const bool written =
      out.open() && (fileKind == data::kBinaryTraceFile
                         ? RewriteBinary(in, out, step, pointCount, newFirstX, t0, lost)
                         : RewriteAscii(in, out, newFirstX, t0, lost));
  if (written) data::HugeTraceReadPassed();
  if (written && !asLoaded()) return changed();
  // The new file is abandoned: the trace keeps its X.
  if (written && lost) {
    RewriteResult r;
    r.message = BeyondText(path);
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

}  // namespace analysis
