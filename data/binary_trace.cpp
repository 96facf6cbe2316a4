#include "data/binary_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/numeric.h"
#include "core/vb_text.h"
#include "core/vector_clones.h"
#include "data/ascii_trace.h"
#include "data/file_paths.h"
#include "data/le_bytes.h"
#include "data/trace_file.h"

namespace data {
namespace {

// Text of a fixed-width field without its trailing spaces.
std::string FieldText(const unsigned char* head, int at, int width) {
  std::string_view s(reinterpret_cast<const char*>(head) + at, static_cast<std::size_t>(width));
  const std::size_t end = s.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1));
}

void PutField(std::string& out, int at, int width, std::string_view text) {
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(width));
  out.replace(static_cast<std::size_t>(at), n, text.substr(0, n));
  out.replace(static_cast<std::size_t>(at) + n, static_cast<std::size_t>(width) - n,
              static_cast<std::size_t>(width) - n, ' ');
}

// Reading in blocks is cheaper than point by point while the points lie this close together.
constexpr std::int64_t kSequentialStride = 16384;
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kRangeBlockBytes = 1024 * 1024;

// Four floats handled as one (a compiler vector type of GCC and Clang).
typedef float Lanes __attribute__((vector_size(16)));
typedef std::int32_t LaneInts __attribute__((vector_size(16)));

// X of points base .. base + n - 1 of a constant step, as the file's readers compute them: in
// double precision, then rounded to single. In wide vectors where the processor has them (no
// fused multiply-add, which would round otherwise): a sum of huge traces computes an X per point.
FX_VECTOR_CLONES void StepXs(float* __restrict xs, std::int32_t n, double x0, double dx,
                           std::int32_t base) {
  for (std::int32_t i = 0; i < n; ++i)
    xs[i] = static_cast<float>(x0 + dx * static_cast<double>(base + i));
}

}  // namespace

BinaryTraceFile::~BinaryTraceFile() {
  close();
}

void BinaryTraceFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool BinaryTraceFile::readAt(std::int64_t offset, void* buffer, std::size_t size) {
  auto* p = static_cast<char*>(buffer);
  while (size > 0) {
    ssize_t n = ::pread(fd_, p, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    read_.saw(offset, p, static_cast<std::size_t>(n));
    p += n;
    offset += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::int64_t BinaryTraceFile::pointOffset(std::int64_t k) const {
  return step_ != 0 ? fxw::kFirstYAt + 4 * (k - 1) : fxw::kHeaderSize + 8 * (k - 1);
}

TraceFileError BinaryTraceFile::open(const std::string& path) {
  close();
  step_ = firstX_ = 0;
  count_ = 0;
  // Non-blocking: opening a named pipe would otherwise wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return WholeFileError(errno);
  return attach(fd);
}

TraceFileError BinaryTraceFile::attach(int fd) {
  close();
  step_ = firstX_ = 0;
  count_ = 0;
  fd_ = fd;
  read_.start(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    close();
    return TraceFileError::Unreadable;
  }
  if (!S_ISREG(st.st_mode)) {
    close();
    return S_ISDIR(st.st_mode) ? TraceFileError::Folder : TraceFileError::NotRegular;
  }
  const std::int64_t size = st.st_size;
  if (size == 0) {
    close();
    return TraceFileError::Empty;
  }
  head_.fill(0);
  const auto headBytes = static_cast<std::size_t>(std::min<std::int64_t>(size, fxw::kFirstYAt));
  if (!readAt(0, head_.data(), headBytes)) {
    close();
    return TraceFileError::Unreadable;
  }
  if (size < static_cast<std::int64_t>(fxw::kMagic.size()) ||
      std::memcmp(head_.data(), fxw::kMagic.data(), fxw::kMagic.size()) != 0) {
    close();
    return TraceFileError::WrongMagic;
  }
  if (size < fxw::kHeaderSize) {
    close();
    return TraceFileError::ShortFile;
  }
  // The count is stored as a 64-bit float: check it before it sizes or indexes anything.
  const double stored = LoadF64(head_.data() + fxw::kPointCountAt);
  const float step = LoadF32(head_.data() + fxw::kStepAt);
  const double n = std::isfinite(stored) ? core::RoundHalfEven(stored) : 0;
  if (!(n >= 1 && n <= std::numeric_limits<std::int32_t>::max()) || !std::isfinite(step)) {
    close();
    return TraceFileError::BadHeader;
  }
  step_ = step;
  count_ = static_cast<std::int32_t>(n);
  const std::int64_t expected = fxw::FileLength(count_, step_ != 0);
  if (size < expected) {
    close();
    return TraceFileError::ShortFile;
  }
  if (size > expected) {
    close();
    return TraceFileError::LengthMismatch;
  }
  if (step_ != 0) {
    firstX_ = LoadF32(head_.data() + fxw::kHeaderSize);
    if (!std::isfinite(firstX_)) {
      close();
      return TraceFileError::BadHeader;
    }
  }
  return TraceFileError::None;
}

void BinaryTraceFile::readHeader(DataSetHeader& header, MarkerList& markers) const {
  const unsigned char* h = head_.data();
  header.XUnit = FieldText(h, fxw::kXUnitAt, fxw::kXUnitWidth);
  header.YUnit = FieldText(h, fxw::kYUnitAt, fxw::kYUnitWidth);
  header.Comment = FieldText(h, fxw::kCommentAt, fxw::kCommentWidth);
  // The stopped-flow area belongs to kinetic traces only: X unit "s" padded to its width.
  if (h[fxw::kXUnitAt] == 's' && h[fxw::kXUnitAt + 1] == ' ') {
    header.SfTitle = FieldText(h, fxw::kSfTitleAt, fxw::kSfTitleWidth);
    header.SfSequence = FieldText(h, fxw::kSfSequenceAt, fxw::kSfSequenceWidth);
    header.SfConfig = FieldText(h, fxw::kSfConfigAt, fxw::kSfConfigWidth);
  } else {
    header.SfTitle.clear();
    header.SfSequence.clear();
    header.SfConfig.clear();
  }
  header.XStep = step_;
  header.PointCount = count_;

  const std::int16_t stored = LoadI16(h + fxw::kMarkerCountAt);
  if (stored >= 1 && stored <= kMaxMarkers) {
    markers.X.assign(static_cast<std::size_t>(stored) + 1, 0.0f);
    for (int i = 1; i <= stored; ++i)
      markers.X[static_cast<std::size_t>(i)] = LoadF32(h + fxw::kMarkersAt + 4 * (i - 1));
    markers.Count = stored;
  } else {
    markers.Count = 0;
  }
}

unsigned char* BinaryTraceFile::block() {
  if (!block_) block_.reset(new unsigned char[kBlockBytes]);
  return block_.get();
}

bool BinaryTraceFile::passBytesBefore(std::int64_t k) {
  if (fd_ < 0 || k < 1 || k > static_cast<std::int64_t>(count_) + 1) return false;
  const std::int64_t to = pointOffset(k);
  thread_local const std::unique_ptr<unsigned char[]> kept(new unsigned char[kRangeBlockBytes]);
  for (std::int64_t at = read_.seen(); at < to;) {
    const auto length = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(kRangeBlockBytes), to - at));
    if (!readAt(at, kept.get(), length)) return false;
    at += static_cast<std::int64_t>(length);
  }
  return true;
}

bool BinaryTraceFile::readPoints(std::int32_t first, std::int32_t factor, std::int32_t count,
                                 std::vector<double>& X, std::vector<double>& Y, bool passAll) {
  return readPointsPassing(first, factor, count, X, Y, passAll ? Pass::FirstToLast : Pass::Needed);
}

bool BinaryTraceFile::readPointsPassingWholeFile(std::int32_t first, std::int32_t factor,
                                                 std::int32_t count, std::vector<double>& X,
                                                 std::vector<double>& Y) {
  return readPointsPassing(first, factor, count, X, Y, Pass::WholeFile);
}

bool BinaryTraceFile::readPointsPassing(std::int32_t first, std::int32_t factor, std::int32_t count,
                                        std::vector<double>& X, std::vector<double>& Y, Pass pass) {
  if (fd_ < 0 || first < 1 || factor < 1 || count < 0) return false;
  if (count == 0) return true;
  const std::int64_t last = first + static_cast<std::int64_t>(factor) * (count - 1);
  if (last > count_) return false;
  const auto need = static_cast<std::size_t>(count) + 1;
  if (X.size() < need) X.assign(need, 0.0);
  if (Y.size() < need) Y.assign(need, 0.0);

  const bool constant = step_ != 0;
  const std::int64_t record = constant ? 4 : 8;
  const std::int64_t stride = record * factor;
  const double x0 = firstX_;
  const double dx = step_;
  // Decodes n records that lie stride bytes apart, from point k on, into X[j..] and Y[j..].
  auto decode = [&](const unsigned char* p, std::int32_t j, std::int64_t k, std::int32_t n) {
    double* __restrict xs = X.data() + j;
    double* __restrict ys = Y.data() + j;
    if (constant) {
      // X from its index each time, never by accumulating the step. Indexes stay below the
      // point count, a 32-bit number.
      const auto base = static_cast<std::int32_t>(k - 1);
      if (factor == 1) {
        for (std::int32_t i = 0; i < n; ++i) xs[i] = x0 + dx * static_cast<double>(base + i);
      } else {
        for (std::int32_t i = 0; i < n; ++i)
          xs[i] = x0 + dx * static_cast<double>(base + factor * i);
      }
      for (std::int32_t i = 0; i < n; ++i) ys[i] = LoadF32(p + i * stride);
    } else {
      for (std::int32_t i = 0; i < n; ++i) {
        xs[i] = LoadF32(p + i * stride);
        ys[i] = LoadF32(p + i * stride + 4);
      }
    }
  };

  if (stride <= kSequentialStride || pass != Pass::Needed) {
    // Every byte from the first point to the last (or of every point of the file), in reads as
    // large as a plain sequential read's into a buffer kept for the thread (a zoom reads a tenth
    // of a huge file this way; a buffer fresh from the system each time would cost more than the
    // reads). The reads follow each other without a gap, so that the file's digest is taken from
    // them as they go. A read holds whole records: a point never straddles two.
    thread_local const std::unique_ptr<unsigned char[]> kept(new unsigned char[kRangeBlockBytes]);
    unsigned char* buf = kept.get();
    const std::int64_t chunk = static_cast<std::int64_t>(kRangeBlockBytes) / record * record;
    const std::int64_t begin = pointOffset(first);
    const std::int64_t from = pass == Pass::WholeFile ? pointOffset(1) : begin;
    const std::int64_t end =
        pass == Pass::WholeFile ? pointOffset(count_) + record : pointOffset(last) + record;
    std::int32_t j = 1;
    for (std::int64_t at = from; at < end; at += chunk) {
      const std::int64_t length = std::min(chunk, end - at);
      if (!readAt(at, buf, static_cast<std::size_t>(length))) return false;
      if (j > count) continue;
      // Point j lies `within` bytes into this read, or in a later one.
      const std::int64_t within = begin + stride * (j - 1) - at;
      if (within >= length) continue;
      const auto n = static_cast<std::int32_t>(
          std::min<std::int64_t>((length - within - record) / stride + 1, count - j + 1));
      decode(buf + within, j, first + static_cast<std::int64_t>(factor) * (j - 1), n);
      j += n;
    }
    return j == count + 1;
  }
  unsigned char one[8];
  for (std::int32_t j = 1; j <= count; ++j) {
    const std::int64_t k = first + static_cast<std::int64_t>(factor) * (j - 1);
    if (!readAt(pointOffset(k), one, static_cast<std::size_t>(record))) return false;
    decode(one, j, k, 1);
  }
  return true;
}

bool BinaryTraceFile::scanPairs(std::int32_t factor, std::int32_t keep, std::vector<double>& X,
                                std::vector<double>& Y, std::int32_t& kept, float& lowest,
                                float& highest, bool& falls) {
  kept = 0;
  if (fd_ < 0 || step_ != 0 || factor < 1 || keep < 0) return false;
  const auto need = static_cast<std::size_t>(keep) + 1;
  if (X.size() < need) X.assign(need, 0.0);
  if (Y.size() < need) Y.assign(need, 0.0);
  constexpr std::int32_t kPairs = static_cast<std::int32_t>(kBlockBytes / 8);
  unsigned char* buf = block();
  float lo = 0, hi = 0, previous = 0;
  bool down = false;
  std::int64_t nextKept = 1;
  for (std::int32_t k = 1; k <= count_;) {
    const std::int32_t n = std::min(kPairs, count_ - k + 1);
    if (!readAt(pointOffset(k), buf, static_cast<std::size_t>(n) * 8)) return false;
    if (k == 1) lo = hi = previous = LoadF32(buf);
    // One pass over the block while it is in the cache, four pairs at a time: their X values
    // gathered into one vector, and the X values one pair earlier into another, so that every
    // X is compared with the one before it independently (a single chain of comparisons would
    // wait on itself); the extremes are kept per lane.
    const float first = LoadF32(buf);
    lo = first < lo ? first : lo;
    hi = first > hi ? first : hi;
    down = down || first < previous;
    previous = first;
    std::int32_t i = 1;
    if constexpr (std::endian::native == std::endian::little) {
      Lanes vlo = {lo, lo, lo, lo}, vhi = {hi, hi, hi, hi};
      LaneInts fell = {0, 0, 0, 0};
      auto xOf = [buf](std::int32_t at) {
        Lanes a, b;
        std::memcpy(&a, buf + 8 * at, sizeof a);
        std::memcpy(&b, buf + 8 * at + 16, sizeof b);
        return __builtin_shufflevector(a, b, 0, 2, 4, 6);
      };
      for (; i + 4 <= n; i += 4) {
        const Lanes x = xOf(i);
        fell |= x < xOf(i - 1);
        vlo = x < vlo ? x : vlo;
        vhi = x > vhi ? x : vhi;
      }
      for (int u = 0; u < 4; ++u) {
        lo = vlo[u] < lo ? vlo[u] : lo;
        hi = vhi[u] > hi ? vhi[u] : hi;
        down = down || fell[u] != 0;
      }
      previous = LoadF32(buf + 8 * (i - 1));
    }
    for (; i < n; ++i) {
      const float x = LoadF32(buf + 8 * i);
      lo = x < lo ? x : lo;
      hi = x > hi ? x : hi;
      down = down || x < previous;
      previous = x;
    }
    for (; kept < keep && nextKept < k + n; nextKept += factor) {
      const unsigned char* p = buf + 8 * (nextKept - k);
      ++kept;
      X[static_cast<std::size_t>(kept)] = LoadF32(p);
      Y[static_cast<std::size_t>(kept)] = LoadF32(p + 4);
    }
    k += n;
  }
  lowest = lo;
  highest = hi;
  falls = down;
  return true;
}

bool BinaryTraceFile::readFloats(std::int32_t first, std::int32_t count, float* x, float* y) {
  if (fd_ < 0 || first < 1 || count < 0) return false;
  if (count == 0) return true;
  if (first + static_cast<std::int64_t>(count) - 1 > count_) return false;
  const bool constant = step_ != 0;
  const std::int64_t record = constant ? 4 : 8;
  const auto perBlock = static_cast<std::int32_t>(static_cast<std::int64_t>(kBlockBytes) / record);
  unsigned char* buf = block();
  const double x0 = firstX_;
  const double dx = step_;
  // Y alone, as the machine holds floats: read where they go, in one read.
  const bool direct = constant && std::endian::native == std::endian::little;
  for (std::int32_t j = 0; j < count;) {
    const std::int32_t n = direct ? count - j : std::min(perBlock, count - j);
    const std::int64_t k = first + static_cast<std::int64_t>(j);
    float* __restrict ys = y + j;
    if (!readAt(pointOffset(k), direct ? static_cast<void*>(ys) : buf,
                static_cast<std::size_t>(n * record)))
      return false;
    if (constant) {
      const auto base = static_cast<std::int32_t>(k - 1);
      if (x) StepXs(x + j, n, x0, dx, base);
      if (!direct) LoadF32s(buf, ys, static_cast<std::size_t>(n));
    } else if (!x) {
      for (std::int32_t i = 0; i < n; ++i) ys[i] = LoadF32(buf + 8 * i + 4);
    } else {
      float* __restrict xs = x + j;
      for (std::int32_t i = 0; i < n; ++i) {
        xs[i] = LoadF32(buf + 8 * i);
        ys[i] = LoadF32(buf + 8 * i + 4);
      }
    }
    j += n;
  }
  return true;
}

bool BinaryTraceFile::readPoint(std::int32_t n, float firstX, float& x, float& y) {
  if (fd_ < 0 || n < 1 || n > count_) return false;
  unsigned char b[8];
  if (step_ != 0) {
    if (!readAt(pointOffset(n), b, 4)) return false;
    x = static_cast<float>(static_cast<double>(firstX) +
                           static_cast<double>(step_) * static_cast<double>(n - 1));
    y = LoadF32(b);
  } else {
    if (!readAt(pointOffset(n), b, 8)) return false;
    x = LoadF32(b);
    y = LoadF32(b + 4);
  }
  return true;
}

namespace {

TraceReadResult readPointsOf(BinaryTraceFile& file, const std::string& path) {
  TraceReadResult result;
  TraceData& t = result.trace;
  DataSetHeader& h = t.Header;
  file.readHeader(h, t.Markers);
  const std::int32_t n = file.pointCount();
  const bool constant = file.step() != 0;
  h.FileKind = kBinaryTraceFile;
  h.FromMultiY = 0;
  // The X the step gives the last point must be one the header's last X holds.
  if (constant) {
    if (std::string why = LastXRefusal(file.storedFirstX(), file.step(), n); !why.empty())
      return ReadFailure(TraceFileError::Unheld, path, why);
  }

  if (n <= kMaxWholePoints) {
    h.Decimation = 0;
    t.Count = n;
    if (!file.readPoints(1, 1, n, t.X, t.Y)) return ReadFailure(TraceFileError::Unreadable, path);
    if (constant) {
      h.XAscending = -1;
      h.FirstX = static_cast<float>(t.X[1]);
      h.LastX = static_cast<float>(t.X[static_cast<std::size_t>(n)]);
    } else {
      h.XAscending = -1;
      double lo = t.X[1], hi = t.X[1];
      for (std::int32_t i = 2; i <= n; ++i) {
        const double x = t.X[static_cast<std::size_t>(i)];
        if (x < t.X[static_cast<std::size_t>(i) - 1]) h.XAscending = 0;
        if (x < lo) lo = x;
        if (x > hi) hi = x;
      }
      if (h.XAscending == 0) {
        // X that never increases is ordered too: the trace is still drawn as a line.
        bool rises = false;
        for (std::int32_t i = 1; i < n && !rises; ++i)
          rises = t.X[static_cast<std::size_t>(i)] < t.X[static_cast<std::size_t>(i) + 1];
        if (!rises) h.XAscending = -1;
      }
      h.FirstX = static_cast<float>(lo);
      h.LastX = static_cast<float>(hi);
    }
    return result;
  }

  // A huge trace: every factor-th point from the first, 1000 of them.
  const std::int32_t factor = n / kDecimatedPoints;
  h.Decimation = factor;
  t.Count = kDecimatedPoints;
  t.X.assign(static_cast<std::size_t>(kDecimatedPoints) + 1, 0.0);
  t.Y.assign(static_cast<std::size_t>(kDecimatedPoints) + 1, 0.0);
  h.XAscending = -1;
  if (constant) {
    // The whole file passes by on the way: its digest comes from this read, not another.
    if (!file.readPoints(1, factor, kDecimatedPoints, t.X, t.Y, true))
      return ReadFailure(TraceFileError::Unreadable, path);
    h.FirstX = file.storedFirstX();
    h.LastX = static_cast<float>(static_cast<double>(file.storedFirstX()) +
                                 static_cast<double>(file.step()) * static_cast<double>(n - 1));
    return result;
  }

  // X per point: every pair is read once for the X range and the order, and the kept ones taken
  // on the way.
  std::int32_t kept = 0;
  float lo = 0, hi = 0;
  bool falls = false;
  if (!file.scanPairs(factor, kDecimatedPoints, t.X, t.Y, kept, lo, hi, falls) ||
      kept != kDecimatedPoints)
    return ReadFailure(TraceFileError::Unreadable, path);
  if (falls) h.XAscending = 0;
  h.FirstX = lo;
  h.LastX = hi;
  return result;
}

// The identity kept once the points are read: its digest is taken from the bytes just read.
TraceReadResult readWhole(BinaryTraceFile& file, const std::string& path) {
  TraceReadResult result = readPointsOf(file, path);
  if (result.ok()) result.trace.Header.Source = file.kept();
  return result;
}

}  // namespace

TraceReadResult ReadBinaryTrace(const std::string& path) {
  BinaryTraceFile file;
  if (TraceFileError e = file.open(path); e != TraceFileError::None) return ReadFailure(e, path);
  return readWhole(file, path);
}

TraceReadResult ReadBinaryTrace(int fd, const std::string& path) {
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return ReadFailure(TraceFileError::Unreadable, path);
  BinaryTraceFile file;
  if (TraceFileError e = file.attach(own); e != TraceFileError::None) return ReadFailure(e, path);
  return readWhole(file, path);
}

std::string BinaryHeaderBytes(const DataSetHeader& header, const MarkerList& markers,
                              std::int32_t pointCount, float step, double firstX) {
  std::string out(static_cast<std::size_t>(step != 0 ? fxw::kFirstYAt : fxw::kHeaderSize), '\0');
  out.replace(0, fxw::kMagic.size(), fxw::kMagic);
  PutField(out, fxw::kXUnitAt, fxw::kXUnitWidth, header.XUnit);
  PutField(out, fxw::kYUnitAt, fxw::kYUnitWidth, header.YUnit);
  PutField(out, fxw::kCommentAt, fxw::kCommentWidth, header.Comment);
  if (header.XUnit == "s") {
    PutField(out, fxw::kSfTitleAt, fxw::kSfTitleWidth, header.SfTitle);
    PutField(out, fxw::kSfSequenceAt, fxw::kSfSequenceWidth, header.SfSequence);
    PutField(out, fxw::kSfConfigAt, fxw::kSfConfigWidth, header.SfConfig);
  }
  auto* b = reinterpret_cast<unsigned char*>(out.data());
  const int available = static_cast<int>(markers.X.size()) - 1;
  const int count = std::clamp<int>(std::min<int>(markers.Count, available), 0, kMaxMarkers);
  StoreI16(b + fxw::kMarkerCountAt, static_cast<std::int16_t>(count));
  for (int i = 1; i <= count; ++i)
    StoreF32(b + fxw::kMarkersAt + 4 * (i - 1), markers.X[static_cast<std::size_t>(i)]);
  StoreF32(b + fxw::kStepAt, step);
  StoreF64(b + fxw::kPointCountAt, static_cast<double>(pointCount));
  if (step != 0) StoreF32(b + fxw::kHeaderSize, static_cast<float>(firstX));
  return out;
}

void SingleNarrowing::note(double v, float f, std::int64_t point, bool isX) {
  constexpr int kShown = 3;
  if (++lost_ > kShown) return;
  // A value below the smallest normal single may become one of its neighbours: shown with the
  // digits that tell it from the value it stands for ("0", "Inf" and "-Inf" as they are).
  shown_ += (shown_.empty() ? "" : ", ") + core::FormatSignificant(v, 6, false) +
            (isX ? " (X of point " : " (point ") + std::to_string(point) + ") became " +
            core::FormatSignificant(f, 7, false);
}

std::string SingleNarrowing::text(const std::string& holder) const {
  if (lost_ == 0) return {};
  return holder + " holds its values in single precision, which cannot hold " +
         std::to_string(lost_) + (lost_ == 1 ? " of them: " : " of them, among which: ") + shown_ +
         ".";
}

std::string SingleNarrowing::readText(const std::string& path) const {
  if (lost_ == 0) return {};
  return "The file " + path + " holds " + std::to_string(lost_) +
         (lost_ == 1 ? " value" : " values") +
         " that single precision, in which its points are read, cannot hold" +
         (lost_ == 1 ? ": " : ", among which: ") + shown_ + ".";
}

TraceWriteResult WriteBinaryData(const std::string& path, const std::vector<double>& X,
                                 const std::vector<double>& Y, std::int32_t first,
                                 std::int32_t last, const DataSetHeader& header,
                                 const MarkerList& markers, const platform::MayReplace& replaces) {
  if (first < 1 || last < first || static_cast<std::size_t>(last) >= X.size() ||
      static_cast<std::size_t>(last) >= Y.size())
    return WriteFailure(TraceFileError::BadRange);
  float step = core::FindConstantStep(X, first, last);
  // A first X or a last X that a 32-bit float cannot hold (an infinity, a NaN included) would
  // make a file no reader accepts: such a trace keeps every X. The header stores the first X as
  // a 32-bit float.
  if (!StepFormHolds(static_cast<float>(X[static_cast<std::size_t>(first)]), step,
                     last - first + 1))
    step = 0;
  TracePointWriter writer;
  TraceWriteResult r =
      writer.open(path, kBinaryTraceFile, header, markers, last - first + 1, step,
                  X[static_cast<std::size_t>(first)], false, platform::Durability::Flushed,
                  replaces);
  if (!r.ok()) return r;
  for (std::int32_t i = first; i <= last; ++i)
    writer.writePoint(X[static_cast<std::size_t>(i)], Y[static_cast<std::size_t>(i)]);
  return writer.commit();
}

}  // namespace data
