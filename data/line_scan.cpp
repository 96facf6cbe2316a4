#include "data/line_scan.h"

#include <bit>
#include <cstddef>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FX_LINESCAN_X86 1
#endif

namespace data::linescan {
namespace {

// The kernels are written once over a mask of the line feeds among 64 bytes, and compiled for
// each vector width by a wrapper with that target that inlines everything it calls.

template <class M>
std::int64_t countBody(const char* p, const char* e) {
  std::int64_t count = 0;
  for (; e - p >= 64; p += 64) count += std::popcount(M::lineFeeds(p));
  for (; p < e; ++p) count += *p == '\n';
  return count;
}

// Position of the r-th (r >= 1) set bit of m, which has at least r of them.
inline int nthBit(std::uint64_t m, std::int64_t r) {
  for (; r > 1; --r) m &= m - 1;
  return std::countr_zero(m);
}

template <class M>
const char* findBody(const char* p, const char* e, std::int64_t n, std::int64_t& seen) {
  std::int64_t count = 0;
  for (; e - p >= 64; p += 64) {
    const std::uint64_t m = M::lineFeeds(p);
    const int k = std::popcount(m);
    if (count + k >= n) return p + M::nthBit(m, n - count);
    count += k;
  }
  for (; p < e; ++p) {
    if (*p == '\n' && ++count == n) return p;
  }
  seen = count;
  return nullptr;
}

// A block of 64 bytes as a data pass sees it: its line feeds, and those of them followed by a
// byte of code 13 (CR) or below. Every line feed that an empty line follows ("\n\n", "\n\r\n")
// is among the latter, which are looked at byte by byte; a data line seldom starts with such a
// byte. Reads one byte beyond the block.
struct Block {
  std::uint64_t lf;
  std::uint64_t close;
};

// Where the lines wanted by a data pass begin.
class Stops {
 public:
  Stops(const std::int64_t* ends, std::size_t count, const char** starts, const char** lineEnds)
      : ends_(ends), count_(count), starts_(starts), lineEnds_(lineEnds), next_(ends[0]) {}
  // Line ends to pass before the next wanted line begins.
  std::int64_t next() const { return next_; }
  // Notes that the next wanted line begins at `start` (and ends at `end`, when known); true
  // when it was the last one.
  bool note(const char* start, const char* end = nullptr) {
    if (lineEnds_) lineEnds_[noted_] = end;
    starts_[noted_++] = start;
    if (noted_ == count_) return true;
    next_ = ends_[noted_];
    return false;
  }
  std::size_t noted() const { return noted_; }

 private:
  const std::int64_t* ends_;
  std::size_t count_;
  const char** starts_;
  const char** lineEnds_;
  std::int64_t next_;
  std::size_t noted_ = 0;
};

// One block of a data pass at p, whose line ends before it number `passed`. False when the
// pass ends in it (`out` then says how).
template <class M>
bool passBlock(const char* p, const Block& b, std::int64_t& passed, Stops& stops, DataPass& out) {
  if (b.close == 0) {
    const int k = std::popcount(b.lf);
    while (passed + k >= stops.next()) {
      const std::int64_t to = stops.next();
      const int at = M::nthBit(b.lf, to - passed);
      // The line's own end, when it is in this block too.
      const std::uint64_t after = at < 63 ? b.lf >> (at + 1) : 0;
      const char* start = p + at + 1;
      if (stops.note(start, after ? start + std::countr_zero(after) : nullptr)) {
        out = {start, to, DataPass::Reached};
        return false;
      }
    }
    passed += k;
    return true;
  }
  // Byte by byte; the two bytes after the block are there to look at.
  for (const char* q = p; q < p + 64; ++q) {
    if (*q != '\n') continue;
    if (++passed == stops.next() && stops.note(q + 1)) {
      out = {q + 1, passed, DataPass::Reached};
      return false;
    }
    if (q[1] == '\n' || (q[1] == '\r' && q[2] == '\n')) {
      out = {q + 1, passed, DataPass::EmptyLine};
      return false;
    }
  }
  return true;
}

template <class M>
DataPass passBody(const char* p, const char* e, Stops& stops) {
  std::int64_t passed = 0;
  DataPass out;
  // Four blocks at a time; when neither a wanted line nor an empty line is near, at once.
  while (e - p >= 4 * 64 + 2) {
    const Block b0 = M::block(p), b1 = M::block(p + 64), b2 = M::block(p + 128),
                b3 = M::block(p + 192);
    const int k =
        std::popcount(b0.lf) + std::popcount(b1.lf) + std::popcount(b2.lf) + std::popcount(b3.lf);
    if ((b0.close | b1.close | b2.close | b3.close) == 0 && passed + k < stops.next()) {
      passed += k;
      p += 256;
      continue;
    }
    // The masks again, one block at a time (the bytes are at hand).
    for (int i = 0; i < 4; ++i, p += 64) {
      if (!passBlock<M>(p, M::block(p), passed, stops, out)) return out;
    }
  }
  for (; e - p >= 64 + 2; p += 64) {
    if (!passBlock<M>(p, M::block(p), passed, stops, out)) return out;
  }
  for (; p < e; ++p) {
    if (*p != '\n') continue;
    const char* s = p + 1;
    if (++passed == stops.next() && stops.note(s)) return {s, passed, DataPass::Reached};
    if (s == e) return {s, passed, DataPass::NeedMoreAtStart};
    if (*s == '\n') return {s, passed, DataPass::EmptyLine};
    if (*s == '\r') {
      if (s + 1 == e) return {s, passed, DataPass::NeedMoreAtStart};
      if (s[1] == '\n') return {s, passed, DataPass::EmptyLine};
    }
  }
  return {e, passed, DataPass::NeedMoreInLine};
}

#if !FX_LINESCAN_X86
struct PortableMask {
  static int nthBit(std::uint64_t m, std::int64_t r) { return data::linescan::nthBit(m, r); }
  static std::uint64_t lineFeeds(const char* p) {
    std::uint64_t m = 0;
    for (int i = 0; i < 64; ++i) m |= static_cast<std::uint64_t>(p[i] == '\n') << i;
    return m;
  }
  static Block block(const char* p) {
    std::uint64_t low = 0;
    for (int i = 0; i < 64; ++i)
      low |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i + 1]) <= '\r') << i;
    const std::uint64_t lf = lineFeeds(p);
    return {lf, lf & low};
  }
};
#else
struct Sse2Mask {
  static int nthBit(std::uint64_t m, std::int64_t r) { return data::linescan::nthBit(m, r); }
  static std::uint64_t lineFeeds(const char* p) {
    const __m128i lf = _mm_set1_epi8('\n');
    std::uint64_t m = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      m |= static_cast<std::uint64_t>(
               static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))))
           << (16 * i);
    }
    return m;
  }
  static Block block(const char* p) {
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    Block b{0, 0};
    for (int i = 0; i < 4; ++i) {
      const char* q = p + 16 * i;
      const __m128i at = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), lf);
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1));
      const __m128i near = _mm_cmpeq_epi8(_mm_min_epu8(after, cr), after);
      b.lf |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(at)))
              << (16 * i);
      b.close |= static_cast<std::uint64_t>(
                     static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_and_si128(at, near))))
                 << (16 * i);
    }
    return b;
  }
};

struct Avx2Mask {
  // Bit deposit is slow on some processors with this width: count down instead.
  static int nthBit(std::uint64_t m, std::int64_t r) { return data::linescan::nthBit(m, r); }
  [[gnu::target("avx2")]] static std::uint64_t lineFeeds(const char* p) {
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const auto lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, lf)));
    const auto hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, lf)));
    return lo | static_cast<std::uint64_t>(hi) << 32;
  }
  [[gnu::target("avx2")]] static Block block(const char* p) {
    const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
    Block b{0, 0};
    for (int i = 0; i < 2; ++i) {
      const char* q = p + 32 * i;
      const __m256i here =
          _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)), lf);
      const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 1));
      const __m256i near = _mm256_cmpeq_epi8(_mm256_min_epu8(after, cr), after);
      const __m256i close = _mm256_and_si256(here, near);
      b.lf |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(here)))
              << (32 * i);
      b.close |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(close)))
                 << (32 * i);
    }
    return b;
  }
};

struct Avx512Mask {
  [[gnu::target("bmi2")]] static int nthBit(std::uint64_t m, std::int64_t r) {
    return std::countr_zero(_pdep_u64(std::uint64_t{1} << (r - 1), m));
  }
  [[gnu::target("avx512f,avx512bw")]] static std::uint64_t lineFeeds(const char* p) {
    return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), _mm512_set1_epi8('\n'));
  }
  [[gnu::target("avx512f,avx512bw")]] static Block block(const char* p) {
    const __m512i lf = _mm512_set1_epi8('\n');
    const __mmask64 here = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), lf);
    const __mmask64 close =
        _mm512_mask_cmple_epu8_mask(here, _mm512_loadu_si512(p + 1), _mm512_set1_epi8('\r'));
    return {here, close};
  }
};

#define FX_LINESCAN_VARIANT(Mask, suffix, isa)                                                  \
  [[gnu::target(isa), gnu::flatten]] std::int64_t count##suffix(const char* p, const char* e) { \
    return countBody<Mask>(p, e);                                                               \
  }                                                                                             \
  [[gnu::target(isa), gnu::flatten]] const char* find##suffix(                                  \
      const char* p, const char* e, std::int64_t n, std::int64_t& seen) {                       \
    return findBody<Mask>(p, e, n, seen);                                                       \
  }                                                                                             \
  [[gnu::target(isa), gnu::flatten]] DataPass pass##suffix(const char* p, const char* e,        \
                                                           Stops& stops) {                      \
    return passBody<Mask>(p, e, stops);                                                         \
  }

FX_LINESCAN_VARIANT(Avx512Mask, Avx512, "avx512f,avx512bw,popcnt,bmi,bmi2")
FX_LINESCAN_VARIANT(Avx2Mask, Avx2, "avx2,popcnt,bmi")
#undef FX_LINESCAN_VARIANT
#endif

std::int64_t countPortable(const char* p, const char* e) {
#if FX_LINESCAN_X86
  return countBody<Sse2Mask>(p, e);
#else
  return countBody<PortableMask>(p, e);
#endif
}
const char* findPortable(const char* p, const char* e, std::int64_t n, std::int64_t& seen) {
#if FX_LINESCAN_X86
  return findBody<Sse2Mask>(p, e, n, seen);
#else
  return findBody<PortableMask>(p, e, n, seen);
#endif
}
DataPass passPortable(const char* p, const char* e, Stops& stops) {
#if FX_LINESCAN_X86
  return passBody<Sse2Mask>(p, e, stops);
#else
  return passBody<PortableMask>(p, e, stops);
#endif
}

struct Kernels {
  std::int64_t (*count)(const char*, const char*) = countPortable;
  const char* (*find)(const char*, const char*, std::int64_t, std::int64_t&) = findPortable;
  DataPass (*pass)(const char*, const char*, Stops&) = passPortable;
};

Kernels kernelsOf(int width) {
  Kernels k;
#if FX_LINESCAN_X86
  if (width == 512) {
    k.count = countAvx512;
    k.find = findAvx512;
    k.pass = passAvx512;
  } else if (width == 256) {
    k.count = countAvx2;
    k.find = findAvx2;
    k.pass = passAvx2;
  }
#endif
  return k;
}

Kernels& kernels() {
  static Kernels k = kernelsOf(VectorWidths().front());
  return k;
}

}  // namespace

std::vector<int> VectorWidths() {
  std::vector<int> widths;
#if FX_LINESCAN_X86
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("popcnt") &&
      __builtin_cpu_supports("bmi2"))
    widths.push_back(512);
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) widths.push_back(256);
#endif
  widths.push_back(0);
  return widths;
}

void UseVectorWidth(int bits) {
  kernels() = kernelsOf(bits);
}

std::int64_t CountLineEnds(const char* p, const char* e) {
  return p < e ? kernels().count(p, e) : 0;
}

const char* FindLineEnd(const char* p, const char* e, std::int64_t n, std::int64_t& seen) {
  seen = 0;
  if (n < 1 || p >= e) return nullptr;
  return kernels().find(p, e, n, seen);
}

DataPass PassDataLines(const char* p, const char* e, std::int64_t n) {
  if (n < 1) return {p, 0, DataPass::Reached};
  if (p >= e) return {p, 0, DataPass::NeedMoreInLine};
  const char* start = nullptr;
  Stops stops(&n, 1, &start, nullptr);
  return kernels().pass(p, e, stops);
}

DataPass PassDataLinesNoting(const char* p, const char* e, const std::int64_t* ends,
                             std::size_t count, const char** starts, const char** lineEnds,
                             std::size_t& noted) {
  noted = 0;
  if (count == 0 || ends[0] < 1) return {p, 0, DataPass::Reached};
  if (p >= e) return {p, 0, DataPass::NeedMoreInLine};
  Stops stops(ends, count, starts, lineEnds);
  const DataPass r = kernels().pass(p, e, stops);
  noted = stops.noted();
  return r;
}

}  // namespace data::linescan
