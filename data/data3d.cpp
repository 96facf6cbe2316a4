#include "data/data3d.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/vb_text.h"
#include "data/ascii_text.h"
#include "data/ascii_trace.h"
#include "data/beside_events.h"
#include "data/binary_trace.h"
#include "data/data_state.h"
#include "data/le_bytes.h"
#include "data/line_scan.h"
#include "data/text_lines.h"
#include "platform/file_identity.h"
#include "platform/kept_threads.h"
#include "platform/safe_write.h"

namespace data {

static_assert(std::endian::native == std::endian::little, "the file layouts are little-endian");

namespace {
// A matrix from this size on is given large pages when it is first sized: its memory, fresh from
// the system, then costs a few page faults instead of one per 4 kB, which is most of what the
// first sizing of a session costs.
constexpr std::size_t kLargePagesFrom = 4u << 20;
constexpr std::uintptr_t kLargePage = 2u << 20;

// Whether the page that holds `at` is in memory.
bool PageInMemory(std::uintptr_t at) {
  unsigned char in = 0;
  return ::mincore(reinterpret_cast<void*>(at & ~std::uintptr_t{4095}), 1, &in) == 0 && (in & 1);
}

// Gives [at, at + bytes) its pages now, rather than a fault for each on the first write. Memory
// the program used before (its first and last pages there) has them: walking its pages would
// cost a tenth of the read of a large file for nothing.
void TakePages([[maybe_unused]] const void* at, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const auto begin = reinterpret_cast<std::uintptr_t>(at);
  if (bytes == 0 || (PageInMemory(begin) && PageInMemory(begin + bytes - 1))) return;
  const std::uintptr_t first = begin & ~std::uintptr_t{4095};
  const std::uintptr_t end = (begin + bytes + 4095) & ~std::uintptr_t{4095};
  ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
}

// Asks for large pages over [at, at + bytes) from kLargePagesFrom on, and, when `all` is set,
// for all its pages at once, large and small (TakePages). Nothing is written.
void ReadyPages([[maybe_unused]] const void* at, std::size_t bytes, bool all = true) {
  if (bytes < kLargePagesFrom) return;
#ifdef MADV_HUGEPAGE
  const auto begin = reinterpret_cast<std::uintptr_t>(at);
  const std::uintptr_t from = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t to = (begin + bytes) & ~(kLargePage - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
  if (all) TakePages(at, bytes);
}

}  // namespace

Matrix ReadyMatrix(std::size_t n) {
  Matrix fresh;
  fresh.reserve(n);  // not yet touched
  ReadyPages(fresh.data(), n * sizeof(double));
  fresh.assign(n, 0.0);
  return fresh;
}

namespace {
void SizeMatrix(Matrix& values, std::size_t n) {
  if (values.capacity() >= n)
    values.assign(n, 0.0);
  else
    values = ReadyMatrix(n);
}
// Sizes the matrix for values that are all written next: nothing is zeroed.
void SizeForOverwrite(Matrix& values, std::size_t n) {
  if (values.capacity() < n) {
    Matrix().swap(values);
    values.reserve(n);
    ReadyPages(values.data(), n * sizeof(double));
  }
  values.resizeForOverwrite(n);
}
}  // namespace

void Data3D::resize(std::size_t wavelengths, std::size_t times) {
  Wavelengths.assign(wavelengths, 0.0);
  Times.assign(times, 0.0);
  SizeMatrix(Values, wavelengths * times);
}

void Data3D::resize(std::size_t wavelengths, std::size_t times, Matrix& ready) {
  if (ready.size() == wavelengths * times) {
    Wavelengths.assign(wavelengths, 0.0);
    Times.assign(times, 0.0);
    Values.swap(ready);
  } else {
    resize(wavelengths, times);
  }
  Matrix().swap(ready);
}

bool Data3D::isConsistent() const {
  return !Wavelengths.empty() && !Times.empty() &&
         Values.size() == Wavelengths.size() * Times.size();
}

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kBinaryStart = "0\r\n";
constexpr std::size_t kBinaryFloatCount = 20;
constexpr std::size_t kBinaryTextWidth = 160;
constexpr std::size_t kBinaryHeaderSize = 3 + 4 * kBinaryFloatCount + kBinaryTextWidth;  // 243

// --- Small text helpers ---------------------------------------------------------------------

std::string trimSpaces(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Round to `decimals` places, halves to the even digit. Values too large to carry decimals
// are left as they are.
double roundDecimals(double x, int decimals) {
  if (!std::isfinite(x)) return x;
  const double scale = std::pow(10.0, decimals);
  const double scaled = x * scale;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9e15) return x;
  return core::RoundHalfEven(scaled) / scale;
}

// Number text of a data line: the default form in the user's decimal mark, rounded to
// `decimals` places as the format has always written it where that reads back as the value the
// set keeps, else with the fewest significant digits that do (a time of 1e-7 s is no 0).
std::string heldNumber(double x, int decimals) {
  std::string text = core::VbDoubleText(roundDecimals(x, decimals));
  if (core::TextKeeps(text, core::gDecimalSeparator, x, core::KeptAs::TraceValue)) return text;
  return core::HeldNumberText(x, 1, core::gDecimalSeparator, core::KeptAs::TraceValue);
}

// --- Buffered output through a temporary file -----------------------------------------------

class BufferedSafeWriter {
 public:
  BufferedSafeWriter(const std::string& path, const platform::MayReplace& replaces) : out_(path) {
    replaces.setOn(out_);
  }
  bool open() { return out_.open(); }
  void put(std::string_view bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= kFlushSize) flush();
  }
  void putFloat(float f) {
    AppendF32(buffer_, f);
    if (buffer_.size() >= kFlushSize) flush();
  }
  bool commit(FileIdentity* written) {
    flush();
    if (!out_.commit()) return false;
    if (written) *written = out_.written();
    return true;
  }
  // False, with which file and why in `detail` (when given), once the file failed.
  bool done(bool ok, std::string* detail) const {
    if (!ok && detail) *detail = out_.failed() ? out_.failureDetail() : std::string();
    return ok;
  }

 private:
  static constexpr std::size_t kFlushSize = 1 << 18;
  void flush() {
    if (!buffer_.empty()) out_.write(buffer_);
    buffer_.clear();
  }
  platform::SafeFileWriter out_;
  std::string buffer_;
};

// --- Input ----------------------------------------------------------------------------------

class InputFile {
 public:
  explicit InputFile(const std::string& path) : f_(std::fopen(path.c_str(), "rb")) {}
  ~InputFile() {
    if (f_) std::fclose(f_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  bool isOpen() const { return f_ != nullptr; }
  std::int64_t size() {
    if (!f_) return -1;
    long here = std::ftell(f_);
    if (std::fseek(f_, 0, SEEK_END) != 0) return -1;
    long s = std::ftell(f_);
    std::fseek(f_, here, SEEK_SET);
    return s;
  }
  bool read(void* to, std::size_t n) { return f_ && std::fread(to, 1, n, f_) == n; }
  bool seek(std::uint64_t at) {
    return f_ && at <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
           ::fseeko(f_, static_cast<off_t>(at), SEEK_SET) == 0;
  }
  int descriptor() const { return f_ ? ::fileno(f_) : -1; }
  void rewind() {
    if (f_) std::rewind(f_);
  }
  // Whether the file starts as a binary 3-D file; the file is back at its start afterwards.
  bool startsBinary() {
    char start[3];
    const bool yes = read(start, 3) && std::string_view(start, 3) == kBinaryStart;
    rewind();
    return yes;
  }
  bool readFloats(float* to, std::size_t n) { return read(to, n * sizeof(float)); }

 private:
  std::FILE* f_;
};

// --- Binary form ----------------------------------------------------------------------------

struct BinaryLayout {
  std::size_t times = 0;
  std::size_t wavelengths = 0;
  std::size_t floatsBeforeTime = 0;  // k
  float unitFlag = 0;
};

// Checks the 243-byte header of a binary 3-D file against the file's length. False for any
// count that is not a sane whole number or a file shorter than the counts ask for.
bool readBinaryLayout(InputFile& in, BinaryLayout& layout, std::string* text) {
  const std::int64_t size = in.size();
  if (size < static_cast<std::int64_t>(kBinaryHeaderSize)) return false;
  char start[3];
  if (!in.read(start, 3) || std::string_view(start, 3) != kBinaryStart) return false;
  float f[kBinaryFloatCount];
  if (!in.readFloats(f, kBinaryFloatCount)) return false;
  char t[kBinaryTextWidth];
  if (!in.read(t, kBinaryTextWidth)) return false;
  if (text) text->assign(t, kBinaryTextWidth);

  const std::uint64_t body = static_cast<std::uint64_t>(size) - kBinaryHeaderSize;
  const double limit = static_cast<double>(body / 4) + 1;
  auto count = [&](float v, std::size_t& out, bool allowZero) {
    if (!std::isfinite(v)) return false;
    double r = core::RoundHalfEven(v);
    if (r < (allowZero ? 0 : 1) || r > limit) return false;
    out = static_cast<std::size_t>(r);
    return true;
  };
  if (!count(f[1], layout.times, false) || !count(f[2], layout.wavelengths, false) ||
      !count(f[3], layout.floatsBeforeTime, true))
    return false;
  layout.unitFlag = f[6];
  // wavelengths + times x (wavelengths + k + 1) floats must be there.
  std::uint64_t floats = body / 4;
  if (layout.wavelengths > floats) return false;
  floats -= layout.wavelengths;
  const std::uint64_t perTime = layout.wavelengths + layout.floatsBeforeTime + 1;
  return layout.times <= floats / perTime;
}

#ifdef __SSE2__
// Four floats as four doubles at `to`.
inline void StoreAsDoubles(double* to, __m128 v) {
  _mm_storeu_pd(to, _mm_cvtps_pd(v));
  _mm_storeu_pd(to + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
}
#endif

// The spectra [t0, t0 + m) of a set (one float per wavelength, spectrum after spectrum, at
// `spectra`) as doubles at their places in the matrix's rows (one row per wavelength, one value
// per time). Four wavelengths of four spectra at a time are turned in the processor's registers;
// each group of four rows gets the chunk's times in one run, so that the lines written are
// filled whole one after the other.
#if defined(__x86_64__) && defined(__GNUC__)
// The same with eight wavelengths of eight spectra at a time, where the processor has AVX2: each
// row gets a whole line of memory per step. Conversion from float to double is exact, so the
// values are those of the portable copy. `Stream`: the lines go to memory without being read
// into the cache first (each is written whole), for a matrix too large to stay there; every row
// must then start on a line (StreamsLines).
template <bool Stream>
__attribute__((target("avx2"))) std::size_t PlaceSpectraEights(const float* spectra, std::size_t m,
                                                               std::size_t nW, std::size_t nT,
                                                               std::size_t t0, double* matrix) {
  const std::size_t wholeT = m & ~std::size_t{7};
  if (wholeT == 0) return 0;
  std::size_t w = 0;
  for (; w + 8 <= nW; w += 8) {
    double* const row = matrix + w * nT + t0;
    const float* from = spectra + w;
    std::size_t t = 0;
    for (; t < wholeT; t += 8, from += 8 * nW) {
      __m256 r[8];
      for (std::size_t k = 0; k < 8; ++k) r[k] = _mm256_loadu_ps(from + k * nW);
      const __m256 a0 = _mm256_unpacklo_ps(r[0], r[1]), a1 = _mm256_unpackhi_ps(r[0], r[1]);
      const __m256 a2 = _mm256_unpacklo_ps(r[2], r[3]), a3 = _mm256_unpackhi_ps(r[2], r[3]);
      const __m256 a4 = _mm256_unpacklo_ps(r[4], r[5]), a5 = _mm256_unpackhi_ps(r[4], r[5]);
      const __m256 a6 = _mm256_unpacklo_ps(r[6], r[7]), a7 = _mm256_unpackhi_ps(r[6], r[7]);
      const __m256 b0 = _mm256_shuffle_ps(a0, a2, 0x44), b1 = _mm256_shuffle_ps(a0, a2, 0xEE);
      const __m256 b2 = _mm256_shuffle_ps(a1, a3, 0x44), b3 = _mm256_shuffle_ps(a1, a3, 0xEE);
      const __m256 b4 = _mm256_shuffle_ps(a4, a6, 0x44), b5 = _mm256_shuffle_ps(a4, a6, 0xEE);
      const __m256 b6 = _mm256_shuffle_ps(a5, a7, 0x44), b7 = _mm256_shuffle_ps(a5, a7, 0xEE);
      const __m256 out[8] = {
          _mm256_permute2f128_ps(b0, b4, 0x20), _mm256_permute2f128_ps(b1, b5, 0x20),
          _mm256_permute2f128_ps(b2, b6, 0x20), _mm256_permute2f128_ps(b3, b7, 0x20),
          _mm256_permute2f128_ps(b0, b4, 0x31), _mm256_permute2f128_ps(b1, b5, 0x31),
          _mm256_permute2f128_ps(b2, b6, 0x31), _mm256_permute2f128_ps(b3, b7, 0x31)};
      for (std::size_t k = 0; k < 8; ++k) {
        double* const to = row + k * nT + t;
        if constexpr (Stream) {
          _mm256_stream_pd(to, _mm256_cvtps_pd(_mm256_castps256_ps128(out[k])));
          _mm256_stream_pd(to + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(out[k], 1)));
        } else {
          _mm256_storeu_pd(to, _mm256_cvtps_pd(_mm256_castps256_ps128(out[k])));
          _mm256_storeu_pd(to + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(out[k], 1)));
        }
      }
    }
    for (; t < m; ++t, from += nW)
      for (std::size_t k = 0; k < 8; ++k) row[k * nT + t] = from[k];
  }
  return w;
}

// Whether the eights write the matrix's lines straight to memory: from 1 MB of values on (half a
// core's cache here; a large matrix's lines are gone from it by the time they are used), where
// every row and the chunk start on a line. A line read into the cache only to be written whole
// doubles the memory traffic: 16000 spectra took 60-66 ms that way in place of 22-24 ms.
bool StreamsLines(std::size_t nW, std::size_t nT, std::size_t t0, const double* matrix) {
  constexpr std::size_t kStreamFrom = 1u << 17;  // values
  return nW * nT >= kStreamFrom && nT % 8 == 0 && t0 % 8 == 0 &&
         reinterpret_cast<std::uintptr_t>(matrix) % 64 == 0;
}
#endif

void PlaceSpectra(const float* spectra, std::size_t m, std::size_t nW, std::size_t nT,
                  std::size_t t0, double* matrix) {
  std::size_t w = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool eights = __builtin_cpu_supports("avx2");
  if (eights) {
    if (StreamsLines(nW, nT, t0, matrix)) {
      w = PlaceSpectraEights<true>(spectra, m, nW, nT, t0, matrix);
      _mm_sfence();  // the streamed lines are in memory before the chunk counts as placed
    } else {
      w = PlaceSpectraEights<false>(spectra, m, nW, nT, t0, matrix);
    }
  }
#endif
#ifdef __SSE2__
  const std::size_t wholeT = m & ~std::size_t{3};
  for (; w + 4 <= nW; w += 4) {  // from where the eights ended
    double* const row = matrix + w * nT + t0;
    const float* from = spectra + w;
    std::size_t t = 0;
    for (; t < wholeT; t += 4, from += 4 * nW) {
      __m128 r0 = _mm_loadu_ps(from);
      __m128 r1 = _mm_loadu_ps(from + nW);
      __m128 r2 = _mm_loadu_ps(from + 2 * nW);
      __m128 r3 = _mm_loadu_ps(from + 3 * nW);
      _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
      StoreAsDoubles(row + t, r0);
      StoreAsDoubles(row + nT + t, r1);
      StoreAsDoubles(row + 2 * nT + t, r2);
      StoreAsDoubles(row + 3 * nT + t, r3);
    }
    for (; t < m; ++t, from += nW)
      for (std::size_t r = 0; r < 4; ++r) row[r * nT + t] = from[r];
  }
#endif
  for (; w < nW; ++w)
    for (std::size_t t = 0; t < m; ++t) matrix[w * nT + t0 + t] = spectra[t * nW + w];
}

// Reads `bytes` at `at` of the file into `to`: false on an error or at the file's end.
bool ReadPart(int fd, std::uint64_t at, char* to, std::size_t bytes) {
  for (std::size_t got = 0; got < bytes;) {
    const ssize_t r = ::pread(fd, to + got, bytes - got, static_cast<off_t>(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

// Whether any of the n floats is above 10.
bool AnyAboveTen(const float* v, std::size_t n) {
  std::uint32_t over = 0;  // a count rather than a flag, which the compiler takes in vectors
  for (std::size_t k = 0; k < n; ++k) over += v[k] > 10 ? 1u : 0u;
  return over != 0;
}

// The threads that help the reads of large sets (kept: starting one costs up to a tenth of a
// millisecond, as long as a megabyte of the file takes to read), and the one read at a time
// that may use them.
constexpr unsigned kMostReadHelpers = 3;
platform::KeptThreads& ReadHelpers() {
  static platform::KeptThreads helpers(kMostReadHelpers, platform::KeptPriority::Helping);
  return helpers;
}
std::mutex& ReadHelpersInUse() {
  static std::mutex inUse;
  return inUse;
}

}  // namespace

// Helpers pay once the set no longer lies in the processor's caches, and only with processors to
// spare: the read is bound by memory, so beside the caller one or two idle processors gain
// nothing measurable (16000 spectra on two processors: 1.01x-1.03x one thread's time) and a
// helper can cost more than it brings, taking the processor the caller needs (up to 1.40x at
// 4000 spectra). From three idle processors it pays (eight idle: 0.4x-0.8x one thread's time).
// Each helper takes chunks of the file as long as any is left, so one that waits for a
// processor takes fewer of them rather than holding up the read.
unsigned Data3DReadThreads(unsigned idleProcessors, std::size_t values) {
  constexpr std::size_t kThreadsFrom = 2u << 20;  // values: 2048 spectra of 1024 wavelengths
  constexpr unsigned kHelpersFromIdle = 3;
  if (values < kThreadsFrom || idleProcessors < kHelpersFromIdle) return 1;
  return std::min(idleProcessors, 1 + kMostReadHelpers);
}

namespace {

// Threads the next reads use, set by a test (0: as the machine and the set's size say).
std::atomic<unsigned> gReadThreadsByTest{0};
std::atomic<testing::ChunkReadFunction> gChunkRead{nullptr};

// How many threads read a set of n values, the caller's included, as the machine says.
unsigned ReadThreadsFor(std::size_t n) {
  if (const unsigned byTest = gReadThreadsByTest.load()) return byTest;
  // The machine's load is a system file to read: only for a set that helpers could share at all.
  if (Data3DReadThreads(1 + kMostReadHelpers, n) == 1) return 1;
  return Data3DReadThreads(platform::IdleProcessors(), n);
}

// Runs share(i) for the helpers i = 1 .. n - 1 beside the caller's share(0). A share takes work
// as long as any is left, so the caller's share ends with the work: the helpers that have not
// begun by then take no part, and the caller waits only for those under way.
template <typename Share>
class ReadShares final : public platform::KeptWork {
 public:
  explicit ReadShares(Share& share) : share_(share) {}
  void run() override {
    unsigned i;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closed_) return;
      i = next_++;
      ++active_;
    }
    share_(i);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--active_ == 0) ended_.notify_all();
  }
  // Lets no further helper begin, and waits until those under way have ended.
  void close() {
    std::unique_lock<std::mutex> lock(mutex_);
    closed_ = true;
    ended_.wait(lock, [this] { return active_ == 0; });
  }

 private:
  Share& share_;
  std::mutex mutex_;
  std::condition_variable ended_;
  unsigned next_ = 1, active_ = 0;
  bool closed_ = false;
};

// Runs share(i) on the caller (i = 0) and on up to `wanted` - 1 helpers (none when another read
// has the helpers, or in a process forked from the one that started them); returns when the
// caller's share and every helper's share under way have ended.
template <typename Share>
void RunShares(unsigned wanted, Share& share) {
  platform::KeptThreads& helpers = ReadHelpers();
  std::unique_lock<std::mutex> inUse;
  if (wanted > 1 && helpers.start(wanted - 1) > 0)
    inUse = std::unique_lock(ReadHelpersInUse(), std::try_to_lock);
  const unsigned n = inUse ? std::min(wanted, 1 + helpers.count()) : 1;
  if (n == 1) {
    share(0u);
    return;
  }
  auto shares = std::make_shared<ReadShares<Share>>(share);
  helpers.hand(shares, n - 1);
  share(0u);
  shares->close();
  helpers.withdraw(shares);
}

// The values of a binary file, `at` bytes into it, spectrum after spectrum (one float per
// wavelength), into the matrix, which holds them wavelength after wavelength, one value per
// time. The file is read a chunk of spectra at a time (about 256 kB) into a buffer that stays in
// the processor's cache, and each chunk is turned straight into its places in the matrix from
// there: the file's bytes cross memory once. The caller takes the chunks from the file's start,
// in order, and the file's digest takes each while it is in the cache; helpers, where they pay
// (ReadThreadsFor), take chunks from the end for as long as any is left, so that a helper waiting
// for a processor takes fewer rather than holding up the read, and no two threads write beside
// each other. The digest then reads what the helpers took again; where a rewrite could leave the
// file's times as they were, a chunk that is not then what its helper read leaves the file
// without a digest, since the values read are not those of the file as it is.
bool ReadValuesBySpectra(int fd, std::uint64_t at, std::size_t nW, std::size_t nT, Matrix& values,
                         bool& overTen, std::atomic<int>* percent, platform::ReadIdentity& digest) {
  constexpr std::size_t kChunkBytes = 256u << 10;
  const std::size_t n = nW * nT;
  const std::size_t spectrumBytes = nW * sizeof(float);
  std::size_t perChunk = std::max<std::size_t>(1, kChunkBytes / spectrumBytes);
  if (perChunk >= 8) perChunk &= ~std::size_t{7};  // whole lines of a row per chunk
  const std::size_t chunks = (nT + perChunk - 1) / perChunk;
  SizeForOverwrite(values, n);
  const auto wanted = static_cast<unsigned>(std::min<std::size_t>(ReadThreadsFor(n), chunks));
  // One chunk buffer per share, taken here: nothing on the helpers' threads may fail.
  std::vector<std::unique_ptr<float[]>> buffers(wanted);
  for (auto& b : buffers) b = std::make_unique_for_overwrite<float[]>(perChunk * nW);

  // The digest takes the values where it has every byte of the file before them.
  const bool digestInRead =
      digest.opened().known() && digest.seen() == static_cast<std::int64_t>(at);
  // The digest of each chunk a helper took, as it read it, where a rewrite during the read may
  // leave the file's times as they were (any other shows in them, and the file keeps no digest).
  const bool compareHelpers = digestInRead && wanted > 1 && digest.racy();
  std::vector<std::uint64_t> helpersRead(compareHelpers ? chunks : 0);
  std::atomic<bool> failed{false}, over{false};
  std::mutex taking;
  std::size_t front = 0, back = chunks;  // the chunks [front, back) are left
  std::atomic<std::size_t> placed{0};
  double* const matrix = values.data();
  auto chunkAt = [&](std::size_t k) { return at + k * perChunk * spectrumBytes; };
  auto chunkBytes = [&](std::size_t k) { return std::min(perChunk, nT - k * perChunk) * spectrumBytes; };
  auto share = [&](unsigned i) {
    float* const buffer = buffers[i].get();
    char* const bytes = reinterpret_cast<char*>(buffer);
    for (;;) {
      std::size_t k;
      {
        std::lock_guard<std::mutex> lock(taking);
        if (front == back || failed) return;
        k = i == 0 ? front++ : --back;
      }
      const std::size_t t0 = k * perChunk, m = std::min(perChunk, nT - t0);
      if (!ReadPart(fd, chunkAt(k), bytes, chunkBytes(k))) {
        failed = true;
        return;
      }
      if (const testing::ChunkReadFunction f = gChunkRead.load()) f(i == 0);
      if (AnyAboveTen(buffer, m * nW)) over = true;
      PlaceSpectra(buffer, m, nW, nT, t0, matrix);
      if (i == 0 && digestInRead) {
        digest.saw(static_cast<std::int64_t>(chunkAt(k)), bytes, chunkBytes(k));
      } else if (compareHelpers) {
        platform::ContentsDigest read;
        read.feed(bytes, chunkBytes(k));
        helpersRead[k] = read.value();
      }
      if (percent) {
        const auto done = static_cast<int>((placed.fetch_add(1) + 1) * 100 / chunks);
        for (int was = percent->load(); was < done && !percent->compare_exchange_weak(was, done);) {
        }
      }
    }
  };
  RunShares(wanted, share);
  if (failed) return false;
  // What the helpers took, for the digest: read again, a chunk at a time.
  if (digestInRead) {
    char* const bytes = reinterpret_cast<char*>(buffers[0].get());
    for (std::size_t k = front; k < chunks; ++k) {
      if (!ReadPart(fd, chunkAt(k), bytes, chunkBytes(k))) return false;
      if (compareHelpers) {
        platform::ContentsDigest again;
        again.feed(bytes, chunkBytes(k));
        if (again.value() != helpersRead[k]) digest.changed();
      }
      digest.saw(static_cast<std::int64_t>(chunkAt(k)), bytes, chunkBytes(k));
    }
  }
  overTen = over;
  return true;
}

bool readBinary(InputFile& in, Data3D& out, std::string& timeUnit, std::string& valueUnit,
                std::atomic<int>* percent, platform::ReadIdentity& digest) {
  BinaryLayout layout;
  std::string text;
  if (!readBinaryLayout(in, layout, &text)) return false;
  const std::size_t nW = layout.wavelengths, nT = layout.times;
  Data3D d;
  std::vector<float> buf(nW);
  if (!in.readFloats(buf.data(), nW)) return false;
  d.Wavelengths.assign(buf.begin(), buf.end());
  const std::uint64_t valuesAt = kBinaryHeaderSize + nW * sizeof(float);
  // The header and the wavelengths for the file's digest (a few kB read again), so that the
  // values are digested as they are read rather than in a second read of the file.
  if (digest.opened().known()) {
    std::vector<char> head(valuesAt);
    if (::pread(in.descriptor(), head.data(), head.size(), 0) ==
        static_cast<ssize_t>(head.size()))
      digest.saw(0, head.data(), head.size());
  }
  bool overTen = false;
  if (!ReadValuesBySpectra(in.descriptor(), valuesAt, nW, nT, d.Values, overTen, percent,
                           digest))
    return false;
  const std::size_t perTime = layout.floatsBeforeTime + 1;
  buf.resize(perTime * nT);
  if (!in.seek(valuesAt + nW * nT * sizeof(float)) || !in.readFloats(buf.data(), buf.size()))
    return false;
  d.Times.resize(nT);
  for (std::size_t t = 0; t < nT; ++t) d.Times[t] = buf[t * perTime + layout.floatsBeforeTime];
  // The units change only with the set, once it is read whole.
  valueUnit = layout.unitFlag == 0 ? "UA" : overTen ? "Counts" : "Volts";
  timeUnit = "s";
  d.Header.Comment = text;
  d.Header.XUnit = timeUnit;
  d.Header.YUnit = valueUnit;
  out = std::move(d);
  return true;
}

// --- Text form ------------------------------------------------------------------------------

// The header of a text file up to and including the two unit lines. False when the first
// line is not the magic or the file ends before the units.
bool readTextHeader(TextLineReader& in, DataSetHeader& header, std::string& timeUnit,
                    std::string& valueUnit) {
  std::string_view first;
  if (!in.next(first) || !startsWith(first, k3DTextMagic)) return false;
  std::string key, value;
  bool more = ReadKeyValueLine(in, key, value);
  header.Comment.clear();
  header.SfTitle.clear();
  header.SfSequence.clear();
  header.SfConfig.clear();
  if (more && startsWith(key, "_COMMENT")) {
    header.Comment = value;
    // Further comment lines are not kept: the comment is its first line.
    while ((more = ReadKeyValueLine(in, key, value)) && startsWith(key, "_COMMENT")) {
    }
  }
  if (more && startsWith(key, "_HVX")) {
    header.SfTitle = value;
    more = ReadKeyValueLine(in, key, value);
    if (more && startsWith(key, "_HVX")) {
      header.SfConfig = value;
      bool firstPiece = true;
      while ((more = ReadKeyValueLine(in, key, value)) && startsWith(key, "_HVX")) {
        if (!firstPiece) header.SfSequence += kCrLf;
        header.SfSequence += value;
        firstPiece = false;
      }
    }
  }
  // The "_FORMAT" line and anything else up to the units; the search ends with the file.
  while (more && !startsWith(key, "_UNITX")) more = ReadKeyValueLine(in, key, value);
  if (!more) return false;
  timeUnit = value;
  if (!ReadKeyValueLine(in, key, value)) return false;
  valueUnit = value;
  return !in.failed();
}

// The fields of a text set's lines that held no number: their values are NaN, and the load says
// so, naming the first.
struct UnreadFields {
  std::int64_t count = 0;
  std::int64_t firstLine = 0;  // data line of the first (1-based)
  bool beyond = false;         // one of them is a number beyond the range of a double

  std::string notice(const std::string& path) const {
    if (count == 0) return {};
    return "The file " + path + " holds " +
           (count == 1 ? std::string("a field") : std::to_string(count) + " fields") + " that " +
           (count == 1 ? "is" : "are") + " not a number" + (beyond ? " a double can hold" : "") +
           " (the first on data line " + std::to_string(firstLine) +
           "): " + (count == 1 ? "its value is" : "their values are") + " NaN.";
  }
};

bool readText(TextLineReader& in, Data3D& out, std::string& timeUnit, std::string& valueUnit,
              UnreadFields& unread, std::string& refusal) {
  Data3D d;
  std::string tUnit, vUnit;
  if (!readTextHeader(in, d.Header, tUnit, vUnit)) return false;
  std::string_view line;
  bool found = false;
  while (!found && in.next(line)) found = startsWith(line, "\"_DATA\"");
  if (!found) return false;

  // Blocks of lines, one per wavelength; the first block gives the times, and every other
  // block must have exactly as many lines.
  std::size_t timesPerBlock = 0;
  std::size_t inBlock = 0;
  double blockWavelength = 0;
  bool blankSeen = false;
  std::int64_t dataLine = 0;
  // A field that holds no number is NaN, never 0: the set has no end of data to stop at.
  auto number = [&](std::string_view field) {
    double v = 0;
    if (!ReadDataNumber(field, v, NumberForm::DataFile, &unread.beyond) && unread.count++ == 0)
      unread.firstLine = dataLine;
    return v;
  };
  // A wavelength or a time of the axes, which their searches and the binary form take in single
  // precision: one that precision cannot hold is refused, naming its line.
  auto axis = [&](std::string_view field, const char* name, double& v) {
    v = number(field);
    if (!core::SingleLoses(v)) return true;
    refusal = core::SingleRefusalText(
        field, std::string(name) + " on data line " + std::to_string(dataLine), v);
    return false;
  };
  while (in.next(line)) {
    if (line.empty()) {
      blankSeen = true;  // only blank lines may follow
      continue;
    }
    if (blankSeen) return false;
    ++dataLine;
    line = linescan::DataLineBody(line);
    // A wavelength, a time and a value, separated by TABs: a line short of one is refused,
    // naming it. The value is the third field; fields after it are ignored, as a trace's after
    // its Y.
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) {
      refusal = "Data line " + std::to_string(dataLine) + " of the file, " + ShownLine(line) +
                ", is not a wavelength, a time and a value separated by TABs.";
      return false;
    }
    double w = 0;
    if (!axis(line.substr(0, tab1), "the wavelength", w)) return false;
    const std::size_t tab3 = line.find('\t', tab2 + 1);
    const double v = number(line.substr(
        tab2 + 1, tab3 == std::string_view::npos ? std::string_view::npos : tab3 - tab2 - 1));
    if (d.Wavelengths.empty() || w != blockWavelength) {
      if (d.Wavelengths.size() == 1) timesPerBlock = inBlock;
      if (d.Wavelengths.size() > 1 && inBlock != timesPerBlock) return false;  // short block
      d.Wavelengths.push_back(w);
      blockWavelength = w;
      inBlock = 0;
    }
    if (d.Wavelengths.size() == 1) {
      // The times are those of the first block: a later block's time field is not read, so
      // what it holds is lost to nobody.
      double t = 0;
      if (!axis(line.substr(tab1 + 1, tab2 - tab1 - 1), "the time", t)) return false;
      d.Times.push_back(t);
    } else if (inBlock >= timesPerBlock) {
      return false;  // a block longer than the first
    }
    d.Values.push_back(v);
    ++inBlock;
  }
  if (in.failed() || d.Wavelengths.empty()) return false;
  if (d.Wavelengths.size() > 1 && inBlock != timesPerBlock) return false;
  timeUnit = tUnit;
  valueUnit = vUnit;
  out = std::move(d);
  return true;
}

// A unit kept on its line.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

}  // namespace

bool Write3DTextFile(const std::string& path, const Data3D& data, const std::string& timeUnit,
                     const std::string& valueUnit, std::string* detail,
                     const platform::MayReplace& replaces, FileIdentity* written) {
  if (!data.isConsistent()) return false;
  BufferedSafeWriter out(path, replaces);
  if (!out.open()) return out.done(false, detail);
  const DataSetHeader& h = data.Header;
  out.put(k3DTextMagic);
  out.put(kCrLf);
  std::string head;
  ForEachTextLine(trimSpaces(h.Comment), [&](std::string_view piece) {
    AppendTextKeyLine(head, "_COMMENT", trimSpaces(piece));
  });
  if (!h.SfTitle.empty()) {
    AppendTextKeyLine(head, "_HVX", oneLine(trimSpaces(h.SfTitle)));
    AppendTextKeyLine(head, "_HVX", oneLine(trimSpaces(h.SfConfig)));
    ForEachTextLine(trimSpaces(h.SfSequence), [&](std::string_view piece) {
      AppendTextKeyLine(head, "_HVX", trimSpaces(piece));
    });
  }
  // The unit lines open their quote before the key and close it after the value.
  head += "\"_FORMAT  WaveLength  time  Value \"\"\r\n";
  head += "\"_UNITX\t" + oneLine(timeUnit) + "\"\r\n";
  head += "\"_UNITY\t" + oneLine(valueUnit) + "\"\r\n";
  out.put(head);
  out.put("\"_DATA\"\r\n");
  const std::size_t nT = data.timeCount();
  std::vector<std::string> timeTexts(nT);
  for (std::size_t t = 0; t < nT; ++t) timeTexts[t] = heldNumber(data.Times[t], 6);
  std::string line;
  for (std::size_t w = 0; w < data.wavelengthCount(); ++w) {
    const std::string wText = heldNumber(data.Wavelengths[w], 2);
    for (std::size_t t = 0; t < nT; ++t) {
      line = wText;
      line += '\t';
      line += timeTexts[t];
      line += '\t';
      line += heldNumber(data.value(w, t), 6);
      line += kCrLf;
      out.put(line);
    }
  }
  return out.done(out.commit(written), detail);
}

bool Write3DBinaryFile(const std::string& path, const Data3D& data, const std::string& valueUnit,
                       std::string* detail, std::string* notice,
                       const platform::MayReplace& replaces, FileIdentity* identity) {
  if (!data.isConsistent()) return false;
  BufferedSafeWriter out(path, replaces);
  if (!out.open()) return out.done(false, detail);
  const std::size_t nW = data.wavelengthCount(), nT = data.timeCount();
  out.put(kBinaryStart);
  const float head[7] = {3, static_cast<float>(nT),         static_cast<float>(nW), 1, 4,
                         0, valueUnit == "UA" ? 0.0f : 1.0f};
  for (float f : head) out.putFloat(f);
  for (int i = 0; i < 13; ++i) out.putFloat(0);
  std::string text = data.Header.SfTitle + data.Header.Comment;
  text.resize(kBinaryTextWidth, ' ');
  out.put(text);
  // Every value through one narrowing, which counts what single precision cannot hold; the
  // points are numbered in the order the file stores them.
  SingleNarrowing narrow;
  std::int64_t point = 0;
  for (double w : data.Wavelengths) out.putFloat(narrow(w, ++point, true));
  for (std::size_t t = 0; t < nT; ++t)
    for (std::size_t w = 0; w < nW; ++w) out.putFloat(narrow(data.value(w, t), ++point));
  for (double t : data.Times) {
    out.putFloat(1);
    out.putFloat(narrow(t, ++point, true));
  }
  const bool written = out.done(out.commit(identity), detail);
  if (notice) *notice = written ? narrow.text("The file " + path) : std::string();
  return written;
}

bool Save3DFile(const std::string& path, const Data3D& data, const std::string& timeUnit,
                const std::string& valueUnit, std::string* detail, std::string* notice,
                const platform::MayReplace& replaces, FileIdentity* written) {
  if (notice) notice->clear();
  return gSaveOptions.SaveAsAscii3D != 0
             ? Write3DTextFile(path, data, timeUnit, valueUnit, detail, replaces, written)
             : Write3DBinaryFile(path, data, valueUnit, detail, notice, replaces, written);
}

namespace {
// Read3DFile, telling how far the values of a binary file have come in `percent` when given.
bool Read3D(const std::string& path, Data3D& data, std::string& timeUnit, std::string& valueUnit,
            std::string* notice, std::atomic<int>* percent) {
  if (notice) notice->clear();
  InputFile in(path);
  if (!in.isOpen()) return false;
  // The identity is that of the file as opened, its digest taken from the read's own bytes: a
  // change made during the read shows at the next save over the file.
  if (in.startsBinary()) {
    platform::ReadIdentity digest;
    digest.start(in.descriptor());
    if (!readBinary(in, data, timeUnit, valueUnit, percent, digest)) return false;
    data.Header.Source = digest.kept(in.descriptor());
    return true;
  }
  TextLineReader text;
  UnreadFields unread;
  std::string refusal;
  if (!text.open(path) || !readText(text, data, timeUnit, valueUnit, unread, refusal)) {
    if (notice) *notice = refusal;
    return false;
  }
  data.Header.Source = text.kept();
  if (notice) *notice = unread.notice(path);
  return true;
}
}  // namespace

bool Read3DFile(const std::string& path, Data3D& data, std::string& timeUnit,
                std::string& valueUnit, std::string* notice) {
  return Read3D(path, data, timeUnit, valueUnit, notice, nullptr);
}

bool Read3DFileWaiting(const std::string& path, Data3D& data, std::string& timeUnit,
                       std::string& valueUnit, const std::function<void(int percent)>& waiting,
                       std::string* notice) {
  if (waiting) waiting(0);
  Data3D read;
  std::string t, v, told;
  bool ok = false;
  RunBesideEvents(
      [&](const std::atomic<bool>&, std::atomic<int>& percent) {
        ok = Read3D(path, read, t, v, &told, &percent);
      },
      waiting);
  if (notice) *notice = std::move(told);
  if (!ok) return false;
  data = std::move(read);
  timeUnit = std::move(t);
  valueUnit = std::move(v);
  return true;
}

bool Get3DFileUnits(const std::string& path, std::string& timeUnit, std::string& valueUnit) {
  InputFile in(path);
  if (!in.isOpen()) return false;
  if (in.startsBinary()) {
    BinaryLayout layout;
    if (!readBinaryLayout(in, layout, nullptr)) return false;
    timeUnit = "s";
    valueUnit = layout.unitFlag == 0 ? "UA" : "Counts";
    return true;
  }
  TextLineReader text;
  DataSetHeader header;
  std::string t, v;
  if (!text.open(path) || !readTextHeader(text, header, t, v)) return false;
  timeUnit = t;
  valueUnit = v;
  return true;
}

namespace {
// The first index whose value (as a 32-bit float) is at or above x; the last index when none.
std::int32_t firstAtOrAbove(const std::vector<double>& axis, float x) {
  const std::int32_t n = static_cast<std::int32_t>(axis.size());
  for (std::int32_t i = 0; i < n; ++i) {
    if (static_cast<float>(axis[static_cast<std::size_t>(i)]) >= x) return i;
  }
  return n - 1;
}
}  // namespace

std::int32_t FindTimeIndex(const std::vector<double>& axis, float x, bool exact) {
  if (axis.empty()) return 0;
  const std::int32_t a = firstAtOrAbove(axis, x);
  // Compared as 32-bit floats, as the search above compares.
  if (exact || x == static_cast<float>(axis[static_cast<std::size_t>(a)])) return a;
  return a > 0 ? a - 1 : 0;
}

std::int32_t FindWavelengthIndex(const std::vector<double>& axis, float x, bool exact) {
  if (axis.empty()) return 0;
  const std::int32_t a = firstAtOrAbove(axis, x);
  const double at = axis[static_cast<std::size_t>(a)];
  // An x up to the rounding half-step below an axis value still names that value.
  if (exact || static_cast<float>(at) == x ||
      (roundDecimals(at, 1) == roundDecimals(x, 1) && static_cast<float>(at) > x))
    return a;
  return a > 0 ? a - 1 : 0;
}

std::vector<std::int32_t> SurfaceTimeIndexes(std::int32_t n) {
  std::vector<std::int32_t> kept;
  if (n <= 0) return kept;
  const std::int32_t step = n <= 200 ? 1 : n / 100 - 1;
  for (std::int32_t i = 0; i < n; i += step) kept.push_back(i);
  return kept;
}

std::int16_t NextViewAngle(std::int16_t angle, std::int16_t direction) {
  if (direction == 1) {
    if (angle == 0) return 330;
    if (angle == 30 || angle == 180 || angle == 210) return static_cast<std::int16_t>(angle - 30);
    return static_cast<std::int16_t>(angle - 20);
  }
  if (angle == 0 || angle == 150 || angle == 180) return static_cast<std::int16_t>(angle + 30);
  if (angle == 330) return 0;
  return static_cast<std::int16_t>(angle + 20);
}

namespace testing {
void SetData3DReadThreads(unsigned threads) {
  gReadThreadsByTest = threads;
}
ChunkReadFunction SetData3DChunkReadFunction(ChunkReadFunction f) {
  return gChunkRead.exchange(f);
}
}  // namespace testing

}  // namespace data
