#include "analysis/trace_math.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>

#include "analysis/point_stream.h"
#include "data/binary_trace.h"
#include "data/file_paths.h"
#include "data/le_bytes.h"
#include "data/trace_file.h"

namespace analysis {

namespace {

MathResult Failure(std::string message) {
  MathResult r;
  r.message = std::move(message);
  return r;
}

std::string CommonAbscissaMessage(MathOp op) {
  return "Can not proceed " + OperationName(op) +
         " operation, files does not have common abscisse.";
}

// Points of one trace in order, in file units: from its file when it is huge, else from its
// arrays (display units brought back to file units). Taken a block at a time into plain arrays,
// so that the merge reads each point with a compare and two loads.
class PointSource {
 public:
  PointSource(const data::DataSet& slot, const DisplayScale& scale) : slot_(slot), scale_(scale) {}
  bool open() {
    if (slot_.Header.Decimation == 0) return true;
    return file_.open(slot_.FileName, slot_.Header);
  }
  std::int32_t count() const {
    return slot_.Header.Decimation != 0
               ? slot_.Header.PointCount
               : std::min<std::int32_t>(
                     slot_.PointCount,
                     static_cast<std::int32_t>(std::min(slot_.X.size(), slot_.Y.size())) - 1);
  }
  // First and last X of the trace, file units.
  void ends(double& first, double& last) const {
    if (slot_.Header.Decimation != 0) {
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
  // or on a read error. The block is xs()[k], ys()[k] for k < held().
  [[gnu::noinline]] bool refill() {
    const std::int32_t m = std::min(kBlock, count() - taken_);
    if (m <= 0) return false;
    X_.resize(kBlock);
    Y_.resize(kBlock);
    if (slot_.Header.Decimation != 0) {
      fx_.resize(kBlock);
      fy_.resize(kBlock);
      if (file_.read(fx_.data(), fy_.data(), m) < m) return false;
    } else {
      const double* shownX = slot_.X.data() + taken_ + 1;
      const double* shownY = slot_.Y.data() + taken_ + 1;
      for (std::int32_t j = 0; j < m; ++j) {
        X_[static_cast<std::size_t>(j)] = fileX(shownX[j]);
        Y_[static_cast<std::size_t>(j)] = shownY[j] / scale_.fy;
      }
    }
    taken_ += m;
    held_ = m;
    return true;
  }
  // The block as the file holds it (floats), or (from the arrays) as doubles.
  bool fromFile() const { return slot_.Header.Decimation != 0; }
  const float* fxs() const { return fx_.data(); }
  const float* fys() const { return fy_.data(); }
  const double* xs() const { return X_.data(); }
  const double* ys() const { return Y_.data(); }
  std::int32_t held() const { return held_; }

 private:
  static constexpr std::int32_t kBlock = TracePointStream::kBlockPoints;

  double fileX(double shownX) const {
    return scale_.wavenumber ? (shownX != 0 ? 1e7 / shownX : 0) : shownX / scale_.fx;
  }

  const data::DataSet& slot_;
  DisplayScale scale_;
  TracePointStream file_;
  std::vector<double> X_, Y_;
  std::vector<float> fx_, fy_;
  std::int32_t held_ = 0;   // points in the block
  std::int32_t taken_ = 0;  // points taken into blocks so far
};

struct Pt {
  double x = 0, y = 0;
};

// One source's points in order, read through local copies of where its block lies, which the
// merge keeps in registers.
struct Cursor {
  explicit Cursor(PointSource& s) : source(s), file(s.fromFile()) {}
  [[gnu::always_inline]] bool next(Pt& p) {
    if (at == held) {
      if (!source.refill()) return false;
      fx = source.fxs();
      fy = source.fys();
      x = source.xs();
      y = source.ys();
      held = source.held();
      at = 0;
    }
    if (file) {
      p.x = fx[at];
      p.y = fy[at];
    } else {
      p.x = x[at];
      p.y = y[at];
    }
    ++at;
    return true;
  }
  PointSource& source;
  const bool file;
  const float* fx = nullptr;
  const float* fy = nullptr;
  const double* x = nullptr;
  const double* y = nullptr;
  std::int32_t at = 0, held = 0;
};

double Interpolate(const Pt& a, const Pt& b, double x) {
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
  std::string openTemporary(const data::DataSetHeader& header, const data::MarkerList& markers) {
    for (int tries = 0; tries <= 9999; ++tries) {
      const std::string path = NewTemporaryTracePath();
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
  [[gnu::always_inline]] void write(double x, double y) {
    unsigned char* b = buffer_ + used_;
    data::StoreF32(b, static_cast<float>(x));
    data::StoreF32(b + 4, static_cast<float>(y));
    used_ += 8;
    ++count_;
    if (used_ == sizeof buffer_) flush();
  }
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

 private:
  [[gnu::noinline]] void flush() {
    ok_ = ok_ && std::fwrite(buffer_, 1, used_, file_) == used_;
    used_ = 0;
  }
  // Whole points per block, written past the stream's own buffer.
  unsigned char buffer_[8 * 8192];
  std::size_t used_ = 0;
  std::string path_;
  std::FILE* file_ = nullptr;
  std::int32_t count_ = 0;
  bool ok_ = true;
  bool done_ = false;
};

// Where a merge stands: File 1 at point i (A1) with point i + 1 next (B1), File 2 likewise at
// j (A2, B2).
struct MergeState {
  std::int32_t i = 1, j = 1;
  Pt A1, A2, B1, B2;
};

enum class MergeEnd { Done, DivisionByZero, ReadFailed };

// The points of the common range but the last, from where the state stands: at each point of
// File 1, a point at its X (or at File 2's first X), the other trace interpolated where the X
// differ by at least the tolerance. Its state is kept in locals, registers mostly: most of a
// sum's time is spent here.
template <bool kRatio>
MergeEnd MergePoints(Cursor& c1, Cursor& c2, MergeState& st, std::int32_t N1, std::int32_t N2,
                     double tol, double a, double b, NewGridFile& out) {
  std::int32_t i = st.i, j = st.j;
  Pt A1 = st.A1, A2 = st.A2, B1 = st.B1, B2 = st.B2;
  MergeEnd end = MergeEnd::Done;
  while (i < N1 && j < N2) {
    double x = 0, y1 = 0, y2 = 0;
    if (std::fabs(A1.x - A2.x) < tol) {
      x = A1.x;
      y1 = A1.y;
      y2 = A2.y;
    } else if (A1.x < A2.x) {
      x = A2.x;
      y1 = Interpolate(A1, B1, A2.x);
      y2 = A2.y;
    } else {
      x = A1.x;
      y1 = A1.y;
      y2 = Interpolate(A2, B2, A1.x);
    }
    if constexpr (kRatio) {
      if (y2 == 0) {
        end = MergeEnd::DivisionByZero;
        break;
      }
      out.write(x, a * y1 / y2);
    } else {
      out.write(x, a * y1 + b * y2);
    }
    ++i;
    A1 = B1;
    bool readOk = true;
    while (A1.x - B2.x > tol && j + 1 <= N2) {
      ++j;
      A2 = B2;
      if (j + 1 <= N2) readOk = c2.next(B2) && readOk;
    }
    if (i + 1 <= N1) readOk = c1.next(B1) && readOk;
    if (!readOk) {
      end = MergeEnd::ReadFailed;
      break;
    }
  }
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
  if (!in.open(source.FileName, source.Header))
    return Failure("Error in openning " + data::ShortenPath(source.FileName, 55) + " file");
  const std::string path = NewTemporaryTracePath();
  if (path.empty()) return Failure(std::string(data::kSaveFailureText));
  data::TracePointWriter out;
  const std::int32_t N = source.Header.PointCount;
  const float firstX = source.Header.FirstX;
  if (!out.open(path, kind, source.Header, shared, N, in.step(), firstX, false,
                platform::Durability::Rebuildable)
           .ok())
    return Failure(std::string(data::kSaveFailureText));
  for (std::int32_t i = 1; i <= N; ++i) {
    float x = 0, y = 0;
    if (!in.next(x, y))
      return Failure("Error in openning " + data::ShortenPath(source.FileName, 55) + " file");
    out.writePoint(x, static_cast<float>(a * y + b));
  }
  const data::TraceWriteResult w = out.commit();
  if (!w.ok()) return Failure(w.message);
  t.FileName = path;
  t.Header.XStep = in.step();
  r.ok = true;
  return r;
}

MathResult CombineTwoTraces(const data::DataSet& file1, const data::DataSet& file2, MathOp op,
                            double a, double b, const DisplayScale& scale,
                            const data::MarkerList& shared) {
  PointSource s1(file1, scale), s2(file2, scale);
  if (!s1.open())
    return Failure("Error in openning " + data::ShortenPath(file1.FileName, 55) + " file");
  if (!s2.open())
    return Failure("Error in openning " + data::ShortenPath(file2.FileName, 55) + " file");
  const std::int32_t N1 = s1.count(), N2 = s2.count();
  if (N1 < 2 || N2 < 2)
    return Failure("There are not enough points to proceed " + OperationName(op) + " operation.");
  double first1 = 0, last1 = 0, first2 = 0, last2 = 0;
  s1.ends(first1, last1);
  s2.ends(first2, last2);
  if (last1 < first2 || last2 < first1) return Failure(CommonAbscissaMessage(op));
  const double tol = 0.001 * std::max((last1 - first1) / (N1 - 1), (last2 - first2) / (N2 - 1));

  MergeState st;
  std::int32_t& i = st.i;
  std::int32_t& j = st.j;
  Pt &A1 = st.A1, &A2 = st.A2, &B1 = st.B1, &B2 = st.B2;
  Cursor c1(s1), c2(s2);
  if (!c1.next(A1) || !c2.next(A2) || !c1.next(B1) || !c2.next(B2))
    return Failure("Error in openning " + data::ShortenPath(file1.FileName, 55) + " file");
  // Points are taken in order: B1 is always point i + 1 of File 1, B2 point j + 1 of File 2.
  bool readOk = true;
  auto next1 = [&] { readOk = c1.next(B1) && readOk; };
  auto next2 = [&] { readOk = c2.next(B2) && readOk; };
  // The trace that starts earlier goes to its last point before the other's first one.
  if (A1.x < A2.x) {
    while (A2.x + tol > B1.x && i + 1 < N1) {
      ++i;
      A1 = B1;
      next1();
    }
    if (A2.x + tol > B1.x) return Failure(CommonAbscissaMessage(op));
  } else if (A2.x < A1.x) {
    while (A1.x + tol > B2.x && j + 1 < N2) {
      ++j;
      A2 = B2;
      next2();
    }
    if (A1.x + tol > B2.x) return Failure(CommonAbscissaMessage(op));
  }

  data::DataSetHeader h = file1.Header;
  h.XStep = 0;
  h.FileKind = data::kBinaryTraceFile;
  h.Decimation = 0;
  NewGridFile out;
  const std::string path = out.openTemporary(h, shared);
  if (path.empty()) return Failure(std::string(data::kSaveFailureText));

  const bool ratio = op == MathOp::Ratio;
  const MergeEnd end = ratio ? MergePoints<true>(c1, c2, st, N1, N2, tol, a, b, out)
                             : MergePoints<false>(c1, c2, st, N1, N2, tol, a, b, out);
  if (end == MergeEnd::DivisionByZero) return Failure("Division by zero.");
  if (end == MergeEnd::ReadFailed)
    return Failure("Error in openning " + data::ShortenPath(file1.FileName, 55) + " file");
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
    if (i < N1) out.write(A2.x, value(Interpolate(A1, B1, A2.x), A2.y));
  } else {
    if (j < N2) out.write(A1.x, value(A1.y, Interpolate(A2, B2, A1.x)));
  }
  if (zero) return Failure("Division by zero.");
  if (!out.finish()) return Failure(std::string(data::kSaveFailureText));
  MathResult r;
  r.ok = true;
  r.count = out.count();
  r.trace.FileName = path;
  r.trace.Header = h;
  r.trace.Header.PointCount = r.count;
  return r;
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

}  // namespace analysis
