#include "analysis/trace_math.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "analysis/point_stream.h"
#include "core/vector_clones.h"
#include "data/binary_trace.h"
#include "data/file_paths.h"
#include "data/huge_trace.h"
#include "data/le_bytes.h"
#include "data/trace_file.h"

namespace analysis {

namespace {

MathResult Failure(std::string message) {
  MathResult r;
  r.message = std::move(message);
  return r;
}

// The trace written to `path`: its header with the count of points written.
MathResult Written(const std::string& path, const data::DataSetHeader& h, std::int32_t count) {
  MathResult r;
  r.ok = true;
  r.count = count;
  r.trace.FileName = path;
  r.trace.Header = h;
  r.trace.Header.PointCount = count;
  return r;
}

std::string CommonAbscissaMessage(MathOp op) {
  return "Can not proceed " + OperationName(op) +
         " operation, files does not have common abscisse.";
}

// Why a huge trace's file could not be read: no longer the file loaded, or not readable.
std::string ReadFailure(const TracePointStream& in, const std::string& path) {
  return in.openFailure(path);
}

struct Pt {
  double x = 0, y = 0;
};

// Points of one trace in order, in file units: from its file when it is huge, else from its
// arrays (display units brought back to file units). Taken a block at a time into plain arrays,
// so that the merge reads each point with a compare and two loads: doubles, or the file's own
// floats where both traces are files, which spares widening every point into a copy.
class PointSource {
 public:
  PointSource(const data::DataSet& slot, const DisplayScale& scale) : slot_(slot), scale_(scale) {}
  bool open() {
    if (!fromFile()) return true;
    return file_.open(slot_.FileName, slot_.Header);
  }
  bool fromFile() const { return slot_.Header.Decimation != 0; }
  // A file still the one loaded, as it was (a trace held in memory always is).
  bool stillAsLoaded() { return !fromFile() || file_.stillAsLoaded(); }
  // Why the trace's points could not be had.
  std::string readFailure() const { return ReadFailure(file_, slot_.FileName); }
  std::string readNotice() const { return fromFile() ? file_.readNotice(slot_.FileName) : ""; }
  // The file's points, for a reader that takes them as the file holds them.
  TracePointStream& file() { return file_; }
  std::int32_t count() const {
    return fromFile()
               ? slot_.Header.PointCount
               : std::min<std::int32_t>(
                     slot_.PointCount,
                     static_cast<std::int32_t>(std::min(slot_.X.size(), slot_.Y.size())) - 1);
  }
  // First and last X of the trace, file units.
  void ends(double& first, double& last) const {
    if (fromFile()) {
      first = slot_.Header.FirstX;
      last = slot_.Header.LastX;
      return;
    }
    const std::int32_t n = count();
    if (n < 1) {
      first = last = 0;
      return;
    }
    first = fileX(slot_.X[1]);
    last = fileX(slot_.X[static_cast<std::size_t>(n)]);
  }
  // Takes the next block of points, the first call from point 1 on; false past the last point
  // or on a read error. Point k of the block has X xs()[k] and Y xs()[k + kBlock], k < held().
  [[gnu::noinline]] bool refill() {
    const std::int32_t m = std::min(kBlock, count() - taken_);
    if (m <= 0) return false;
    xy_.resize(2 * static_cast<std::size_t>(kBlock));
    double* x = xy_.data();
    double* y = x + kBlock;
    if (fromFile()) {
      // As the file holds them, read several blocks at a time (a read costs more than the
      // bytes it brings), then as the merge reads them.
      if (readAt_ == read_) {
        read_ = readFloats();
        if (read_ <= 0) return false;
        readAt_ = 0;
      }
      const float* at = fxy_.data() + readAt_;
      std::copy_n(at, m, x);
      std::copy_n(at + kRead, m, y);
      readAt_ += m;
    } else {
      const double* shownX = slot_.X.data() + taken_ + 1;
      const double* shownY = slot_.Y.data() + taken_ + 1;
      for (std::int32_t j = 0; j < m; ++j) {
        x[j] = fileX(shownX[j]);
        y[j] = shownY[j] / scale_.fy;
      }
    }
    taken_ += m;
    held_ = m;
    return true;
  }
  // The next block of a file's points as it holds them, a whole read at a time; as refill().
  bool refillFloats() {
    const std::int32_t r = readFloats();
    if (r <= 0) return false;
    taken_ += r;
    held_ = r;
    return true;
  }
  template <typename T>
  const T* xs() const {
    if constexpr (std::is_same_v<T, float>) {
      return fxy_.data();
    } else {
      return xy_.data();
    }
  }
  std::int32_t held() const { return held_; }

  static constexpr std::int32_t kBlock = TracePointStream::kBlockPoints;
  static constexpr std::int32_t kRead = 4 * kBlock;

 private:
  // The file's next points from the first not yet taken, a whole read of them, into fxy_: how
  // many, or 0 past the last point or on a read error.
  std::int32_t readFloats() {
    const std::int32_t r = std::min(kRead, count() - taken_);
    if (r <= 0) return 0;
    fxy_.resize(2 * static_cast<std::size_t>(kRead));
    return file_.read(fxy_.data(), fxy_.data() + kRead, r) < r ? 0 : r;
  }
  double fileX(double shownX) const {
    return scale_.wavenumber ? (shownX != 0 ? 1e7 / shownX : 0) : shownX / scale_.fx;
  }

  const data::DataSet& slot_;
  DisplayScale scale_;
  TracePointStream file_;
  std::vector<double> xy_;
  std::vector<float> fxy_;              // a read's X, then its Y from kRead on
  std::int32_t read_ = 0, readAt_ = 0;  // points of the read in fxy_, and taken from them
  std::int32_t held_ = 0;               // points in the block
  std::int32_t taken_ = 0;              // points taken into blocks so far
};

// Where a block's Y stand after its X, in blocks of doubles or of a file's floats.
template <typename T>
constexpr std::ptrdiff_t kYs = std::is_same_v<T, float> ? PointSource::kRead : PointSource::kBlock;

// The point whose X is at x, in a block of a source.
template <typename T>
Pt PointAt(const T* x) {
  return {x[0], x[kYs<T>]};
}

// One source's points in order: its block from `at` to `end` (pointers to X), then the next
// one. The merge copies these into locals of its own and hands them back when it ends.
template <typename T>
struct Cursor {
  explicit Cursor(PointSource& s) : source(s) {}
  // Takes the next block; false past the last point or on a read error.
  bool reload() {
    if (!(std::is_same_v<T, float> ? source.refillFloats() : source.refill())) return false;
    begin = at = source.xs<T>();
    end = at + source.held();
    return true;
  }
  bool next(Pt& p) {
    if (at == end && !reload()) return false;
    p = PointAt(at++);
    return true;
  }
  PointSource& source;
  const T* begin = nullptr;
  const T* at = nullptr;
  const T* end = nullptr;
};

// A trace's value at x, from its points a and b around it: a point's own value where x is its X,
// else interpolated between the two (also where x is within the merge's tolerance of one of
// them: only the points at one X are taken as they are). Interpolating at a point's own X would
// give its value only in exact arithmetic, and would spread a NaN, an infinity or a spike of its
// neighbour to it.
double ValueAt(const Pt& a, const Pt& b, double x) {
  if (x == a.x) return a.y;
  if (x == b.x) return b.y;
  if (b.x == a.x) return (a.y + b.y) / 2;
  return a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
}

// A binary file of X and Y pairs whose count is known only at the end: created exclusively,
// patched with its count when complete, removed when not.
class NewGridFile {
 public:
  ~NewGridFile() {
    if (file_) std::fclose(file_);
    if (!done_ && !path_.empty()) ::unlink(path_.c_str());
  }
  // The next free temporary name: a name already taken (a leftover of an earlier session, or
  // the counter come round) is passed over. Empty when none can be created.
  std::string openTemporary(const data::DataSetHeader& header, const data::MarkerList& markers,
                            std::string& failure) {
    failure = data::kSaveFailureText;
    for (int tries = 0; tries <= 9999; ++tries) {
      const std::string path = NewTemporaryTracePath(&failure);
      if (path.empty()) return {};
      if (open(path, header, markers)) return path;
      if (!path_.empty() || errno != EEXIST) return {};
    }
    return {};
  }

 private:
  bool open(const std::string& path, const data::DataSetHeader& header,
            const data::MarkerList& markers) {
    path_ = path;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      path_.clear();
      return false;
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      ::close(fd);
      return false;
    }
    const std::string head = data::BinaryHeaderBytes(header, markers, 0, 0, 0);
    return std::fwrite(head.data(), 1, head.size(), file_) == head.size();
  }

 public:
  // A buffer left full by settle() is written first: the point goes after it.
  [[gnu::always_inline]] void write(double x, double y) {
    if (used_ == kFloats) flush();
    float* b = buffer_ + used_;
    b[0] = narrow(x, count_ + 1, true);
    b[1] = narrow(y, count_ + 1);
    used_ += 2;
    ++count_;
  }
  // Every value of the result goes into single precision here, which counts what it cannot
  // hold; the fast ways leave such points to the general merge.
  float narrow(double v, std::int64_t point, bool isX = false) { return narrow_(v, point, isX); }
  const data::SingleNarrowing& narrowing() const { return narrow_; }
  bool finish() {
    flush();
    unsigned char c[8];
    data::StoreF64(c, static_cast<double>(count_));
    ok_ = ok_ && std::fseek(file_, data::fxw::kPointCountAt, SEEK_SET) == 0 &&
          std::fwrite(c, 1, 8, file_) == 8;
    ok_ = std::fclose(file_) == 0 && ok_;
    file_ = nullptr;
    done_ = ok_;
    return ok_;
  }
  std::int32_t count() const { return count_; }

  // For a writer that keeps its place in the buffer in a register: X and Y of whole points go
  // to [place(), limit()); flushAt(place) writes those before place and gives the start back;
  // settle(place, points) takes the place back with the points written.
  float* place() { return buffer_ + used_; }
  float* limit() { return buffer_ + kFloats; }
  [[gnu::noinline]] float* flushAt(float* place) {
    used_ = static_cast<std::size_t>(place - buffer_);
    flush();
    return buffer_;
  }
  void settle(float* place, std::int32_t points) {
    used_ = static_cast<std::size_t>(place - buffer_);
    count_ += points;
  }

  // For a writer that hands whole blocks over, with nothing in the buffer: n floats appended
  // (the block's bytes turned little-endian), on any one thread at a time; false on a failed
  // write. addPoints() then counts the points the blocks held.
  bool append(float* block, std::size_t n) {
    LittleEndian(block, n);
    return std::fwrite(block, sizeof(float), n, file_) == n;
  }
  void addPoints(std::int32_t points) { count_ += points; }

 private:
  // The file's floats are little-endian.
  static void LittleEndian(float* f, std::size_t n) {
    if constexpr (std::endian::native != std::endian::little) {
      for (std::size_t k = 0; k < n; ++k) {
        unsigned char b[4];
        data::StoreF32(b, f[k]);
        std::memcpy(f + k, b, 4);
      }
    }
  }
  [[gnu::noinline]] void flush() {
    LittleEndian(buffer_, used_);
    ok_ = ok_ && std::fwrite(buffer_, sizeof(float), used_, file_) == used_;
    used_ = 0;
  }
  // X and Y of whole points per block, written past the stream's own buffer.
  static constexpr std::size_t kFloats = 2 * 8192;
  float buffer_[kFloats];
  std::size_t used_ = 0;  // floats
  std::string path_;
  std::FILE* file_ = nullptr;
  data::SingleNarrowing narrow_;
  std::int32_t count_ = 0;
  bool ok_ = true;
  bool done_ = false;
};

// Points of a new grid file written on a thread of their own, a block at a time, while the next
// block is worked out: for the sum on one grid, the writes take about as long as reading both
// traces and the arithmetic together. The blocks go to the file in the order they were filled;
// the file is complete once finish() has waited for the last of them. A result of no more points
// than the blocks hold is written on the calling thread: there is little to overlap, and a
// thread's start and end (on a busy machine, the wait for a processor) would cost more than the
// writes.
class WriteBehind {
 public:
  WriteBehind(NewGridFile& out, std::int64_t points)
      : out_(out),
        blocks_(std::make_unique_for_overwrite<float[]>(
            points > kThreadFrom ? kBlocks * kFloats : kFloats)) {
    if (points <= kThreadFrom) return;  // each block is written when it is full
    try {
      writer_ = std::thread([this] { writeBlocks(); });
    } catch (const std::system_error&) {
      // No thread to be had: each block is written when it is full. The first block is the
      // only one filled then.
    }
  }
  ~WriteBehind() { stop(); }
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // As NewGridFile's: X and Y of whole points go to [place(), limit()).
  float* place() { return block(filling_) + used_; }
  float* limit() { return block(filling_) + kFloats; }
  [[gnu::noinline]] float* flushAt(float* place) {
    used_ = static_cast<std::size_t>(place - block(filling_));
    handOver();
    return block(filling_);
  }
  void settle(float* place, std::int32_t points) {
    used_ = static_cast<std::size_t>(place - block(filling_));
    points_ += points;
  }
  void write(double x, double y) {
    if (used_ == kFloats) handOver();
    float* b = block(filling_) + used_;
    b[0] = out_.narrow(x, points_ + 1, true);
    b[1] = out_.narrow(y, points_ + 1);
    used_ += 2;
    ++points_;
  }
  // Every block written and the file completed; false when a write failed.
  bool finish() {
    if (used_ > 0) handOver();
    stop();
    out_.addPoints(points_);
    return ok_ && out_.finish();
  }

 private:
  // Blocks of a megabyte: with smaller ones the writer's calls and hand-overs fell behind the
  // reads of a large trace (with a quarter of a megabyte the sum of 1e8 points took 1.3x-1.7x as
  // long).
  static constexpr std::size_t kBlocks = 4;
  static constexpr std::size_t kFloats = 2 * 131072;
  static constexpr std::int64_t kThreadFrom = 131072;  // points

  float* block(std::size_t k) { return blocks_.get() + k * kFloats; }
  // The block being filled goes to the writer; the next one is filled once the writer is done
  // with it.
  void handOver() {
    if (!writer_.joinable()) {
      ok_ = ok_ && out_.append(block(filling_), used_);
      used_ = 0;
      return;
    }
    std::unique_lock lock(mutex_);
    sizes_[filling_] = used_;
    ++pending_;
    written_.notify_one();
    filling_ = (filling_ + 1) % kBlocks;
    used_ = 0;
    free_.wait(lock, [this] { return pending_ < kBlocks; });
  }
  void writeBlocks() {
    std::size_t next = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      written_.wait(lock, [this] { return pending_ > 0 || stopping_; });
      if (pending_ == 0) return;
      const std::size_t n = sizes_[next];
      lock.unlock();
      // After a failed write the rest is not written: the file is removed.
      const bool wrote = ok_ && out_.append(block(next), n);
      lock.lock();
      ok_ = wrote;
      next = (next + 1) % kBlocks;
      --pending_;
      free_.notify_one();
    }
  }
  // The blocks handed over written, and the writer ended.
  void stop() {
    if (!writer_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    written_.notify_one();
    writer_.join();
  }

  NewGridFile& out_;
  std::unique_ptr<float[]> blocks_;
  std::size_t sizes_[kBlocks] = {};  // floats of each block handed over
  std::size_t filling_ = 0, used_ = 0;
  std::int32_t points_ = 0;
  std::mutex mutex_;
  std::condition_variable written_, free_;
  std::size_t pending_ = 0;  // blocks handed over and not yet written
  bool stopping_ = false;
  bool ok_ = true;  // the writer's, read once it has ended
  std::thread writer_;
};

// Whether single precision cannot hold v (SingleNarrowing would count it), without a branch, for
// the vector loops: they leave such a point to the general merge, which counts it.
inline bool NotHeld(double v) {
  return data::SingleNarrowing::Loses(v);
}

// File 1's next point is at the X of the one before it (a run at one X): File 2 takes one step
// along its own run at that X, so that the k-th point of File 1's run meets the k-th of File 2's
// (the last of File 2's where it is shorter). Where File 2 stands at that X (within the
// tolerance), it goes on to its next point if that one is at the same X. Where its next point is
// at that X, it goes there, and on to the one after if that is at the same X too; the point it
// stands on then meets File 1's with its own value. Where File 2 has no point at that X, it stays,
// and every point of the run gets the same value.
template <typename Step>
[[gnu::always_inline]] inline void RunStep(const Pt& A1, const Pt& A2, const Pt& B2, std::int32_t j,
                                           std::int32_t N2, double tol, Step&& step2) {
  if (std::fabs(A1.x - A2.x) < tol) {
    if (j + 1 <= N2 && B2.x == A2.x) step2();
  } else if (j + 1 <= N2 && std::fabs(B2.x - A1.x) < tol) {
    step2();
    if (j + 1 <= N2 && B2.x == A2.x) step2();
  }
}

// Where a merge stands: File 1 at point i (A1) with point i + 1 next (B1), File 2 likewise at
// j (A2, B2).
struct MergeState {
  std::int32_t i = 1, j = 1;
  Pt A1, A2, B1, B2;
};

enum class MergeEnd { Done, DivisionByZero, ReadFailed };

// The next point of a source, from its block as the merge holds it in locals; the next block
// when this one is used up. False, the point unchanged, on a read error or past the last point.
template <typename T>
[[gnu::always_inline]] inline bool NextPoint(Cursor<T>& c, const T*& at, const T*& end, Pt& p) {
  if (at == end) {
    if (!c.reload()) return false;
    at = c.at;
    end = c.end;
  }
  p = PointAt(at++);
  return true;
}

// Whether any of flags[0..n) is not 0 (each 0 or 1).
bool AnySet(const double* flags, std::int32_t n) {
  std::int32_t k = 0;
#ifdef __SSE2__
  __m128d any = _mm_setzero_pd();
  for (; k + 2 <= n; k += 2) any = _mm_or_pd(any, _mm_loadu_pd(flags + k));
  if (_mm_movemask_pd(_mm_cmpneq_pd(any, _mm_setzero_pd())) != 0) return true;
#endif
  for (; k < n; ++k)
    if (flags[k] != 0) return true;
  return false;
}

// Points on a common grid, where the general merge below settles into a pattern: File 2's point
// lags one behind File 1's, each point of File 1 gets File 2 at its X from the two around it
// (the later one's own value where it stands at that X), and File 2 then steps once. P[t] is the X of File 1's point t of the stretch, Q[t]
// and Q[t + 1] those of File 2's around it (Y kYs further). The points for which every test of
// the general merge comes out as in that pattern are written to o, in the same arithmetic;
// returns how many (at most n). A point where File 2 has two points at one X goes the general
// way. The tests, then the values, are worked out for a run of points at a time without a
// branch, which the compiler turns into vector code.
// Points 0 .. m - 1 of a lagging stretch, X and value as the output holds them, to o, and 1 in off
// where the general merge would go another way (the points from there on are written over). No
// branch: the compiler turns it into vector code, AVX-512 or AVX2 where the processor has it.
#define FX_STRETCH_VALUES(name, ratio, T)                                                \
  FX_VECTOR_CLONES void name(const T* __restrict p, const T* __restrict q, std::int32_t m, \
                           double tol, double a, double b, float* __restrict o,          \
                           double* __restrict off) {                                     \
    constexpr std::ptrdiff_t ys = kYs<T>;                                                \
    for (std::int32_t t = 0; t < m; ++t) {                                               \
      const double x = p[t], q0 = q[t], q1 = q[t + 1], y0 = q[t + ys];                   \
      const double d = x - q0, next = p[t + 1], run = q1 - q0;                           \
      const double y1n = q[t + 1 + ys];                                                  \
      const double v2 = x == q1 ? y1n : y0 + d * (y1n - y0) / run;                       \
      const bool other = (std::fabs(d) < tol) | (x < q0) | !(next - q1 > tol) |          \
                         (next - q[t + 2] > tol) | (run == 0) | ((ratio) && v2 == 0);    \
      const double y1 = p[t + ys];                                                       \
      const double v = (ratio) ? a * y1 / v2 : a * y1 + b * v2;                          \
      o[2 * t] = static_cast<float>(p[t]);                                               \
      o[2 * t + 1] = static_cast<float>(v);                                              \
      off[t] = (other | NotHeld(p[t]) | NotHeld(v)) ? 1.0 : 0.0;                         \
    }                                                                                    \
  }
FX_STRETCH_VALUES(SumValues, false, double)
FX_STRETCH_VALUES(RatioValues, true, double)
FX_STRETCH_VALUES(SumValues, false, float)
FX_STRETCH_VALUES(RatioValues, true, float)
#undef FX_STRETCH_VALUES

template <bool kRatio, typename T>
std::int32_t LaggingStretch(const T* __restrict P, const T* __restrict Q, std::int32_t n,
                            double tol, double a, double b, float* __restrict o) {
  constexpr std::int32_t kRun = 64;
  std::int32_t done = 0;
  while (done < n) {
    const std::int32_t m = std::min(kRun, n - done);
    double off[kRun];  // a double, as wide as the values, for the vectors
    if constexpr (kRatio) {
      RatioValues(P + done, Q + done, m, tol, a, b, o + 2 * done, off);
    } else {
      SumValues(P + done, Q + done, m, tol, a, b, o + 2 * done, off);
    }
    std::int32_t good = m;
    if (AnySet(off, m)) {
      good = 0;
      while (off[good] == 0) ++good;
    }
    done += good;
    if (good < m) break;
  }
  return done;
}

// Points a lagging stretch takes at most at a time, and points after a stretch that came to
// nothing before the next is tried.
constexpr std::int32_t kStretchPoints = 1024;
constexpr std::int32_t kStretchBackOff = 64;

// The points of the common range but the last, from where the state stands: at each point of
// File 1, a point at its X (or at File 2's first X), the other trace interpolated where the X
// differ by at least the tolerance. Its state, both sources' blocks and the place in the
// output's buffer are kept in locals, none of which a store into the buffer's bytes can reach:
// they stay in registers, and most of a sum's time is spent here.
template <bool kRatio, typename T>
[[gnu::noinline]] MergeEnd MergePoints(Cursor<T>& c1, Cursor<T>& c2, MergeState& st,
                                       std::int32_t N1, std::int32_t N2, double tol, double a,
                                       double b, NewGridFile& out) {
  std::int32_t i = st.i, j = st.j;
  Pt A1 = st.A1, A2 = st.A2, B1 = st.B1, B2 = st.B2;
  const T *at1 = c1.at, *end1 = c1.end, *at2 = c2.at, *end2 = c2.end;
  float* o = out.place();
  float* const limit = out.limit();
  const std::int32_t from = i;
  std::int32_t untilStretch = 0;
  MergeEnd end = MergeEnd::Done;
  // File 2 at its last point goes on for File 1's points at its X: the rest of a run.
  while (i < N1 && (j < N2 || std::fabs(A1.x - A2.x) < tol)) {
    // A stretch in the lagging pattern, when both blocks still hold the points of the state
    // and the stretch: it takes the steps below at once.
    if (untilStretch > 0) {
      --untilStretch;
    } else if (at1 - c1.begin >= 2 && at2 - c2.begin >= 2) {
      const std::int64_t n =
          std::min<std::int64_t>({kStretchPoints, end1 - at1, end2 - at2, std::int64_t{N1} - i - 1,
                                  std::int64_t{N2} - j - 2, (limit - o) / 2});
      const std::int32_t done =
          n > 0
              ? LaggingStretch<kRatio>(at1 - 2, at2 - 2, static_cast<std::int32_t>(n), tol, a, b, o)
              : 0;
      if (done > 0) {
        o += 2 * done;
        i += done;
        j += done;
        at1 += done;
        at2 += done;
        A1 = PointAt(at1 - 2);
        B1 = PointAt(at1 - 1);
        A2 = PointAt(at2 - 2);
        B2 = PointAt(at2 - 1);
        continue;
      }
      untilStretch = kStretchBackOff;
    }
    double x = 0, v1 = 0, v2 = 0;
    if (std::fabs(A1.x - A2.x) < tol) {
      x = A1.x;
      v1 = A1.y;
      v2 = A2.y;
    } else if (A1.x < A2.x) {
      x = A2.x;
      v1 = ValueAt(A1, B1, A2.x);
      v2 = A2.y;
    } else {
      x = A1.x;
      v1 = A1.y;
      v2 = ValueAt(A2, B2, A1.x);
    }
    double v = 0;
    if constexpr (kRatio) {
      if (v2 == 0) {
        end = MergeEnd::DivisionByZero;
        break;
      }
      v = a * v1 / v2;
    } else {
      v = a * v1 + b * v2;
    }
    if (o == limit) o = out.flushAt(o);
    const std::int64_t point = out.count() + (i - from) + 1;
    o[0] = out.narrow(x, point, true);
    o[1] = out.narrow(v, point);
    o += 2;
    ++i;
    const double before = A1.x;
    A1 = B1;
    bool readOk = true;
    auto step2 = [&] {
      ++j;
      A2 = B2;
      if (j + 1 <= N2) readOk = NextPoint(c2, at2, end2, B2) && readOk;
    };
    if (A1.x == before) {
      RunStep(A1, A2, B2, j, N2, tol, step2);
    } else {
      while (A1.x - B2.x > tol && j + 1 <= N2) step2();
    }
    if (i + 1 <= N1) readOk = NextPoint(c1, at1, end1, B1) && readOk;
    if (!readOk) {
      end = MergeEnd::ReadFailed;
      break;
    }
  }
  // A point is written for each step of i.
  out.settle(o, i - from);
  c1.at = at1;
  c1.end = end1;
  c2.at = at2;
  c2.end = end2;
  st.i = i;
  st.j = j;
  st.A1 = A1;
  st.A2 = A2;
  st.B1 = B1;
  st.B2 = B2;
  return end;
}

}  // namespace

std::string OperationName(MathOp op) {
  switch (op) {
    case MathOp::Linear:
      return "a.(File 1) + b";
    case MathOp::Sum:
      return "a.(File 1) + b.(File 2)";
    case MathOp::Ratio:
      return "a.(File 1) / (File 2)";
  }
  return {};
}

MathResult TransformTraceY(const data::DataSet& source, double a, double b,
                           const data::MarkerList& shared) {
  MathResult r;
  r.trace = source;
  data::DataSet& t = r.trace;
  const auto n = std::min<std::int32_t>(
      source.PointCount, static_cast<std::int32_t>(std::min(source.X.size(), source.Y.size())) - 1);
  for (std::int32_t i = 1; i <= n; ++i)
    t.Y[static_cast<std::size_t>(i)] = a * t.Y[static_cast<std::size_t>(i)] + b;
  r.count = n;
  if (source.Header.Decimation == 0) {
    t.Header.FileKind = data::kInNoFile;
    r.ok = true;
    return r;
  }
  TracePointStream in;
  const std::int16_t kind = source.Header.FileKind;
  if (!in.open(source.FileName, source.Header)) return Failure(ReadFailure(in, source.FileName));
  std::string failure;
  const std::string path = NewTemporaryTracePath(&failure);
  if (path.empty()) return Failure(failure);
  data::TracePointWriter out;
  const std::int32_t N = source.Header.PointCount;
  const float firstX = source.Header.FirstX;
  if (const data::TraceWriteResult opened =
          out.open(path, kind, source.Header, shared, N, in.step(), firstX, false,
                   platform::Durability::Rebuildable);
      !opened.ok())
    return Failure(opened.message);
  data::SingleNarrowing narrow;
  for (std::int32_t i = 1; i <= N; ++i) {
    float x = 0, y = 0;
    if (!in.next(x, y)) return Failure(ReadFailure(in, source.FileName));
    out.writePoint(x, narrow(a * y + b, i));
  }
  if (!in.stillAsLoaded()) return Failure(ReadFailure(in, source.FileName));
  const data::TraceWriteResult w = out.commit();
  if (!w.ok()) return Failure(w.message);
  t.FileName = path;
  t.Header.XStep = in.step();
  r.narrowing = narrow;
  r.readNotice = in.readNotice(source.FileName);
  r.notice =
      JoinedNotices(r.readNotice, narrow.text("The result of " + OperationName(MathOp::Linear)));
  r.ok = true;
  return r;
}

namespace {

// Why the points of two sources could not be had: the second's file changed, or else the first.
MathResult ReadFailureOf(PointSource& s1, PointSource& s2) {
  return Failure(!s2.stillAsLoaded() ? s2.readFailure() : s1.readFailure());
}

// The header of a sum or ratio: File 1's, as a binary trace of its own points.
data::DataSetHeader MergedHeader(const data::DataSet& file1) {
  data::DataSetHeader h = file1.Header;
  h.XStep = 0;
  h.FileKind = data::kBinaryTraceFile;
  h.Decimation = 0;
  return h;
}

// The merge of two open sources with a common range, in blocks of T: the result of
// CombineTwoTraces from there on.
template <typename T>
MathResult MergeSources(PointSource& s1, PointSource& s2, std::int32_t N1, std::int32_t N2,
                        double tol, const data::DataSet& file1, MathOp op, double a, double b,
                        const data::MarkerList& shared) {
  MergeState st;
  std::int32_t& i = st.i;
  std::int32_t& j = st.j;
  Pt &A1 = st.A1, &A2 = st.A2, &B1 = st.B1, &B2 = st.B2;
  Cursor<T> c1(s1), c2(s2);
  if (!c1.next(A1) || !c2.next(A2) || !c1.next(B1) || !c2.next(B2)) return ReadFailureOf(s1, s2);
  // Points are taken in order: B1 is always point i + 1 of File 1, B2 point j + 1 of File 2.
  bool readOk = true;
  auto next1 = [&] { readOk = c1.next(B1) && readOk; };
  auto next2 = [&] { readOk = c2.next(B2) && readOk; };
  // The trace that starts earlier goes to its last point before the other's first one; or to
  // the first point of a run at the other's first X, whose points meet the other's in turn.
  auto runAt = [tol](const Pt& a, const Pt& b, const Pt& other) {
    return b.x == a.x && std::fabs(other.x - a.x) < tol;
  };
  if (A1.x < A2.x) {
    while (A2.x + tol > B1.x && i + 1 < N1 && !runAt(A1, B1, A2)) {
      ++i;
      A1 = B1;
      next1();
    }
    if (A2.x + tol > B1.x && !runAt(A1, B1, A2)) return Failure(CommonAbscissaMessage(op));
  } else if (A2.x < A1.x) {
    while (A1.x + tol > B2.x && j + 1 < N2 && !runAt(A2, B2, A1)) {
      ++j;
      A2 = B2;
      next2();
    }
    if (A1.x + tol > B2.x && !runAt(A2, B2, A1)) return Failure(CommonAbscissaMessage(op));
  }

  const data::DataSetHeader h = MergedHeader(file1);
  NewGridFile out;
  std::string failure;
  const std::string path = out.openTemporary(h, shared, failure);
  if (path.empty()) return Failure(failure);

  const bool ratio = op == MathOp::Ratio;
  const MergeEnd end = ratio ? MergePoints<true, T>(c1, c2, st, N1, N2, tol, a, b, out)
                             : MergePoints<false, T>(c1, c2, st, N1, N2, tol, a, b, out);
  if (end == MergeEnd::DivisionByZero) return Failure("Division by zero.");
  if (end == MergeEnd::ReadFailed) return ReadFailureOf(s1, s2);
  // A file written over while it was read: the result would hold points of two files.
  if (!s1.stillAsLoaded()) return Failure(s1.readFailure());
  if (!s2.stillAsLoaded()) return Failure(s2.readFailure());
  bool zero = false;
  auto value = [ratio, a, b, &zero](double y1, double y2) {
    if (ratio) {
      if (y2 == 0) {
        zero = true;
        return 0.0;
      }
      return a * y1 / y2;
    }
    return a * y1 + b * y2;
  };
  // The last point; none where the trace to interpolate has no point after it.
  if (std::fabs(A1.x - A2.x) < tol) {
    out.write(A1.x, value(A1.y, A2.y));
  } else if (A1.x < A2.x) {
    if (i < N1) out.write(A2.x, value(ValueAt(A1, B1, A2.x), A2.y));
  } else {
    if (j < N2) out.write(A1.x, value(A1.y, ValueAt(A2, B2, A1.x)));
  }
  if (zero) return Failure("Division by zero.");
  if (!out.finish()) return Failure(std::string(data::kSaveFailureText));
  MathResult r = Written(path, h, out.count());
  r.narrowing = out.narrowing();
  r.readNotice = JoinedNotices(s1.readNotice(), s2.readNotice());
  r.notice = JoinedNotices(r.readNotice, out.narrowing().text("The result of " + OperationName(op)));
  return r;
}

// Whether points 1 .. m - 1 of a stretch of the sum, or the ratio, are on one grid (x1 and x2 the
// X of the traces): each at the X of File 2's point of the same number, and above the one before
// it by more than tol or at its X. There the general merge takes File 2's own point at each
// point of File 1, a run of points at one X meeting File 2's run point by point. The tests are
// combined without a branch and gathered by `|` in an integer as wide as the doubles compared,
// so that the compiler takes the loop in vectors (with a narrower integer, or a test that
// branches, it does not).
FX_VECTOR_CLONES bool OnGrid(const float* x1, const float* x2, std::int32_t m, double tol) {
  std::uint64_t off = 0;
  for (std::int32_t t = 1; t < m; ++t) {
    const double p = x1[t], q0 = x2[t - 1], q1 = x2[t];
    const double run = q1 - q0;
    off |= ((p == q1) & ((run > tol) | (run == 0))) ? 0u : 1u;
  }
  return off == 0;
}

// Points 1 .. m - 1 of a stretch, X and value as the output holds them, to o from point 1 on,
// with File 2's own value at point t in v2[t]: the arithmetic of the general merge, in the same
// order. False where a value is not held or a divisor is zero: the general merge reports it.
template <bool ratio>
FX_VECTOR_CLONES bool GridValues(const float* __restrict x1, const float* __restrict y1,
                                 const float* __restrict v2, std::int32_t m, double a, double b,
                                 float* __restrict o) {
  std::uint64_t off = 0;
  for (std::int32_t t = 1; t < m; ++t) {
    const double w = v2[t];
    const double v =
        ratio ? a * static_cast<double>(y1[t]) / w : a * static_cast<double>(y1[t]) + b * w;
    o[2 * t - 2] = x1[t];
    o[2 * t - 1] = static_cast<float>(v);
    off |= (NotHeld(v) | (ratio & (w == 0))) ? 1u : 0u;
  }
  return off == 0;
}

// The same with coefficients of 1 and File 2's own points, in single precision: y1 + y2 and
// y1 / y2 rounded once to single are the double results rounded to single (a double holds more
// than twice a single's digits, so its rounding never changes the single's), the same bits in
// vectors twice as wide. NotHeld() of the double result, told from the single one: a sum of two
// finite values, or a quotient of a finite value, that overflows single precision, or a
// quotient of a value that is not zero that lands below the smallest normal single, where the
// single may not be the double's value (a sum of singles lands there exactly: both are whole
// multiples of the smallest single).
template <bool ratio>
FX_VECTOR_CLONES bool UnitValues(const float* __restrict x1, const float* __restrict y1,
                                 const float* __restrict y2, std::int32_t m,
                                 float* __restrict o) {
  constexpr float kMost = std::numeric_limits<float>::max();
  constexpr float kLeastNormal = std::numeric_limits<float>::min();
  std::uint32_t off = 0;
  for (std::int32_t t = 1; t < m; ++t) {
    const float p = y1[t], q = y2[t];
    const float v = ratio ? p / q : p + q;
    o[2 * t - 2] = x1[t];
    o[2 * t - 1] = v;
    const bool over = (std::fabs(v) > kMost) & (std::fabs(p) <= kMost) &
                      (ratio ? (q == q) : (std::fabs(q) <= kMost));
    const bool under = ratio & (std::fabs(v) <= kLeastNormal) & (p != 0) & (std::fabs(q) <= kMost);
    off |= (over | under | (ratio & (q == 0))) ? 1u : 0u;
  }
  return off == 0;
}

// Points 1 .. m - 1 of a stretch of the sum, or the ratio, on one grid (OnGrid(); x1 File 1's
// X, y1 and y2 the traces' Y), X and value as the output holds them, to o from point 1 on: each
// value is that of the general merge, which takes File 2's own point t at File 1's X, without
// the tests that the grid makes needless. False where a value is not held or a divisor is zero:
// the general merge reports it.
template <bool ratio>
bool StretchOnGrid(const float* x1, const float* y1, const float* y2, std::int32_t m, double a,
                   double b, float* o) {
  return a == 1 && (ratio || b == 1) ? UnitValues<ratio>(x1, y1, y2, m, o)
                                     : GridValues<ratio>(x1, y1, y2, m, a, b, o);
}

// Both traces binary files with as many points, of one constant step from one first X (point k
// of File 2 is at the X of point k of File 1), or both with an X per point (which the sum
// compares point by point).
bool OnOneGrid(PointSource& s1, PointSource& s2) {
  TracePointStream& f1 = s1.file();
  TracePointStream& f2 = s2.file();
  if (!s1.fromFile() || !s2.fromFile() || !f1.binary() || !f2.binary() || s1.count() != s2.count())
    return false;
  return f1.step() == 0
             ? f2.step() == 0
             : f1.step() > 0 && f1.step() == f2.step() && f1.storedFirstX() == f2.storedFirstX();
}

// The sum, or the ratio, of two traces on one grid, block by block straight from the files'
// reads: the result of the general merge, byte for byte, where both traces have every point at one
// X and every X is above the one before it by more than the tolerance or at the same X
// (single-precision X of a fine constant step run together on a long trace). False, nothing
// written, where one is not (the general merge then takes it).
template <bool ratio>
bool SumOnOneGrid(PointSource& s1, PointSource& s2, std::int32_t N, double tol,
                  const data::DataSet& file1, double a, double b, const data::MarkerList& shared,
                  MathResult& r) {
  if (!(tol > 0)) return false;
  constexpr std::int32_t kGrid = 1 << 14;
  // Slot 0 holds the X of the point before the block, for the step to the block's first point.
  // File 2's X are read where each point has its own; a constant step gives both traces the
  // same.
  TracePointStream& f1 = s1.file();
  TracePointStream& f2 = s2.file();
  const bool ownX = f2.step() == 0;
  std::vector<float> x(kGrid + 1), y1(kGrid + 1), y2(kGrid + 1);
  std::vector<float> x2own(ownX ? kGrid + 1 : 0);
  float* const x2 = ownX ? x2own.data() : x.data();
  if (f1.read(x.data(), y1.data(), 1) < 1 || f2.read(ownX ? x2 : nullptr, y2.data(), 1) < 1) {
    r = ReadFailureOf(s1, s2);
    return true;
  }
  if (x2[0] != x[0]) return false;
  const data::DataSetHeader h = MergedHeader(file1);
  NewGridFile file;
  std::string failure;
  const std::string path = file.openTemporary(h, shared, failure);
  if (path.empty()) {
    r = Failure(failure);
    return true;
  }
  WriteBehind out(file, N);
  // Point 1 is at both traces' first X.
  const double first2 = y2[0];
  if (ratio && first2 == 0) return false;
  out.write(x[0], ratio ? a * static_cast<double>(y1[0]) / first2
                        : a * static_cast<double>(y1[0]) + b * first2);
  for (std::int32_t done = 1; done < N;) {
    const std::int32_t m = std::min(kGrid, N - done);
    if (f1.read(x.data() + 1, y1.data() + 1, m) < m ||
        f2.read(ownX ? x2 + 1 : nullptr, y2.data() + 1, m) < m) {
      r = ReadFailureOf(s1, s2);
      return true;
    }
    for (std::int32_t t = 0; t < m;) {
      float* o = out.place();
      if (o == out.limit()) o = out.flushAt(o);
      const auto k =
          static_cast<std::int32_t>(std::min<std::ptrdiff_t>(m - t, (out.limit() - o) / 2));
      const float* const at1 = x.data() + t;
      const float* const at2 = x2 + t;
      if (!OnGrid(at1, at2, k + 1, tol) ||
          !StretchOnGrid<ratio>(at1, y1.data() + t, y2.data() + t, k + 1, a, b, o))
        return false;
      out.settle(o + 2 * k, k);
      t += k;
    }
    x[0] = x[static_cast<std::size_t>(m)];
    x2[0] = x2[m];
    done += m;
  }
  // A file written over while it was read: the result would hold points of two files.
  if (!s1.stillAsLoaded() || !s2.stillAsLoaded()) {
    r = Failure(!s1.stillAsLoaded() ? s1.readFailure() : s2.readFailure());
    return true;
  }
  if (!out.finish()) {
    r = Failure(std::string(data::kSaveFailureText));
    return true;
  }
  r = Written(path, h, file.count());
  r.narrowing = file.narrowing();
  r.notice = file.narrowing().text("The result of " +
                                    OperationName(ratio ? MathOp::Ratio : MathOp::Sum));
  return true;
}

}  // namespace

MathResult CombineTwoTraces(const data::DataSet& file1, const data::DataSet& file2, MathOp op,
                            double a, double b, const DisplayScale& scale,
                            const data::MarkerList& shared) {
  PointSource s1(file1, scale), s2(file2, scale);
  if (!s1.open()) return Failure(s1.readFailure());
  if (!s2.open()) return Failure(s2.readFailure());
  const std::int32_t N1 = s1.count(), N2 = s2.count();
  if (N1 < 2 || N2 < 2)
    return Failure("There are not enough points to proceed " + OperationName(op) + " operation.");
  double first1 = 0, last1 = 0, first2 = 0, last2 = 0;
  s1.ends(first1, last1);
  s2.ends(first2, last2);
  if (last1 < first2 || last2 < first1) return Failure(CommonAbscissaMessage(op));
  const double tol = 0.001 * std::max((last1 - first1) / (N1 - 1), (last2 - first2) / (N2 - 1));
  if ((op == MathOp::Sum || op == MathOp::Ratio) && OnOneGrid(s1, s2)) {
    MathResult r;
    const bool done = op == MathOp::Ratio
                          ? SumOnOneGrid<true>(s1, s2, N1, tol, file1, a, b, shared, r)
                          : SumOnOneGrid<false>(s1, s2, N1, tol, file1, a, b, shared, r);
    if (done) return r;
    // A grid too fine for the tolerance somewhere: the general merge, from the start.
    PointSource again1(file1, scale), again2(file2, scale);
    if (!again1.open()) return Failure(again1.readFailure());
    if (!again2.open()) return Failure(again2.readFailure());
    return MergeSources<float>(again1, again2, N1, N2, tol, file1, op, a, b, shared);
  }
  return s1.fromFile() && s2.fromFile()
             ? MergeSources<float>(s1, s2, N1, N2, tol, file1, op, a, b, shared)
             : MergeSources<double>(s1, s2, N1, N2, tol, file1, op, a, b, shared);
}

AverageSteps PlanAverage(const data::PlotSet& set) {
  AverageSteps steps;
  const int n = set.PlotCount;
  double largest = 0;
  for (int i = 1; i <= n; ++i) {
    const int k = set.SlotOrder[static_cast<std::size_t>(i)];
    if (k < 1 || k > data::kMaxSlots) continue;
    const data::DataSet& d = set.Slot[static_cast<std::size_t>(k)];
    const auto held =
        std::min<std::int32_t>(d.PointCount, static_cast<std::int32_t>(d.Y.size()) - 1);
    for (std::int32_t j = 1; j <= held; ++j) {
      const double y = std::fabs(d.Y[static_cast<std::size_t>(j)]);
      if (std::isfinite(y)) largest = std::max(largest, y);
    }
  }
  constexpr double kSingleMax = std::numeric_limits<float>::max();
  if (n >= 2 && largest > kSingleMax) {
    steps.Refusal =
        "The traces hold values beyond the range of the single-precision points of an "
        "average.";
  } else {
    steps.RunningMean = n >= 2 && largest * n > kSingleMax;
  }
  return steps;
}

std::string AverageSteps::holder(int i) const {
  return std::string(RunningMean ? "The mean" : "The sum") + " of traces 1 to " +
         std::to_string(i) + " of the average";
}

}  // namespace analysis
