#include "data/line_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "data/ascii_text.h"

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

// The bytes of 64 that a data pass looks at, a bit each: digits, decimal marks ("." and ","),
// signs, the exponent's letter (E or e), TABs, blanks, CRs and line feeds. Every other byte (a
// letter, a quote, a NUL) is in no plain data line.
struct Kinds {
  std::uint64_t digit, mark, sign, exponent, tab, blank, cr, lf;
};

// The kinds of one byte, in bit 0.
inline Kinds KindsOfByte(char c) {
  auto is = [](bool b) { return static_cast<std::uint64_t>(b); };
  return {is(c >= '0' && c <= '9'),
          is(c == '.' || c == ','),
          is(c == '-' || c == '+'),
          is((c | 0x20) == 'e'),
          is(c == '\t'),
          is(c == ' '),
          is(c == '\r'),
          is(c == '\n')};
}

// A block of 64 bytes as a data pass sees it: its line feeds, and those of them that end a line
// to be looked at (IsDataLine). A line is looked at unless its bytes show it to be plain data:
// numbers ([sign] digits [mark digits] [E [sign] digits], a digit beside every mark, an exponent
// of two digits at most, no run of digits filling a block), each after a number split from it by
// a TAB (blanks around it allowed) or, in a line without a TAB, by blanks alone; blanks before the
// first and after the last; a line feed or CR LF at its end; and at least as many numbers as the
// pass asks for. Every line that is not data (an empty one, one of blanks, one that begins with a
// word, "# end", a field that holds no number or more than one, too few fields, or a number beyond
// the range of a double) is among those looked at; so are a few that are data (a TAB first, a
// line of TABs and blanks between its numbers).
struct Block {
  std::uint64_t lf;
  std::uint64_t judge;
};

// A pair of bytes that no plain data line holds, told at its second byte: a CR before anything
// but a line feed, an exponent after no digit or mark or before no digit or sign, a sign after
// anything but a TAB, a blank, a line feed or an exponent, or before no digit or mark.
enum ByteKind : std::uint8_t { kLf, kDigit, kMark, kSign, kExponent, kTab, kBlank, kCr };
// Also two TABs (an empty field), and a line feed or CR or TAB first (an empty line, or a TAB
// before the first number, which a few lines of data hold).
constexpr bool BadPair(int a, int b) {
  return (a == kCr && b != kLf) || (b == kExponent && a != kDigit && a != kMark) ||
         (a == kExponent && b != kDigit && b != kSign) ||
         (b == kSign && a != kTab && a != kBlank && a != kLf && a != kExponent) ||
         (a == kSign && b != kDigit && b != kMark) || (a == kTab && b == kTab) ||
         (a == kLf && (b == kLf || b == kCr || b == kTab));
}
// Pairs looked at by the judge of lines of one number, which follows no run of blanks: a blank or
// a TAB at a line's end (a line of blanks), a blank after a TAB (a field of blanks). A few lines
// of data hold them.
constexpr bool BadPairAlone(int a, int b) {
  return ((a == kBlank || a == kTab) && (b == kCr || b == kLf)) || (a == kTab && b == kBlank);
}

// What the judge of a block works on: the bytes of each kind; `bad`, the second bytes of the pairs
// BadPair tells and every byte of no kind; `badAlone`, those BadPairAlone tells.
struct Masks {
  std::uint64_t bad, badAlone, digit, mark, sign, exponent, tab, blank, lf;
};

// BadPair from the kinds of a block and those of the byte before it (in `before`, which then
// takes the block's last byte).
inline Masks MasksOf(const Kinds& k, Kinds& before) {
  const auto prev = [](std::uint64_t m, std::uint64_t b) { return m << 1 | b; };
  const Kinds& b = before;
  const std::uint64_t prevDigit = prev(k.digit, b.digit), prevMark = prev(k.mark, b.mark),
                      prevSign = prev(k.sign, b.sign), prevExponent = prev(k.exponent, b.exponent),
                      prevCr = prev(k.cr, b.cr), prevTab = prev(k.tab, b.tab),
                      prevBlank = prev(k.blank, b.blank), prevLf = prev(k.lf, b.lf),
                      prevSplit = prevTab | prevBlank | prevLf;
  const std::uint64_t bad =
      ~(k.digit | k.mark | k.sign | k.exponent | k.tab | k.blank | k.cr | k.lf) |
      (prevCr & ~k.lf) | (k.exponent & ~(prevDigit | prevMark)) |
      (prevExponent & ~(k.digit | k.sign)) | (k.sign & ~(prevSplit | prevExponent)) |
      (prevSign & ~(k.digit | k.mark)) | (prevTab & k.tab) | (prevLf & (k.lf | k.cr | k.tab));
  const std::uint64_t badAlone = ((prevBlank | prevTab) & (k.cr | k.lf)) | (prevTab & k.blank);
  before = {k.digit >> 63, k.mark >> 63,  k.sign >> 63, k.exponent >> 63,
            k.tab >> 63,   k.blank >> 63, k.cr >> 63,   k.lf >> 63};
  return {bad, badAlone, k.digit, k.mark, k.sign, k.exponent, k.tab, k.blank, k.lf};
}

// What the pair stage of the kernels that work on kinds carries: the kinds of the last byte
// before the block (a pass begins after a line feed).
struct KindsCarry {
  Kinds before{0, 0, 0, 0, 0, 0, 0, 1};
};

// The most numbers a line is counted for by its bytes; a pass that asks for more looks at every
// line.
constexpr int kMostCounted = 16;

// What the judge carries from one block to the next: some bits of the block's last byte, the
// carries of its sums, and what the line that goes on after the block holds so far. kLeast: the
// numbers a line must hold (0: up to kMostCounted).
template <int kLeast>
struct JudgeCarry {
  // The block's last byte: a digit, a mark, an exponent, part of a number, a blank, a line feed; an
  // exponent's sign, its first digit, its second digit; a mark after no digit.
  std::uint64_t digit = 0, mark = 0, exponent = 0, number = 0, blank = 0, lf = 1;
  std::uint64_t exponentSign = 0, exponentDigit1 = 0, exponentDigit2 = 0, bareMark = 0;
  std::uint64_t markCarry = 0, afterNumberCarry = 0, afterLfCarry = 0;
  // The carry of the sum that finds the lines without the last number asked for.
  std::uint64_t lackCarry = 0;
  // The line that goes on: a TAB, a number after blanks after a number; a block with a byte to
  // look at (the line feed after it is looked at).
  bool tabInLine = false, blankSplitInLine = false, pending = false;
};

// The numbers of lines after their second, their third ... (kMostCounted at most), for a judge
// that counts more than two: the block's last byte, the sums' carries. Apart from JudgeCarry, so
// that the usual judges keep theirs in registers.
struct CountCarry {
  std::uint64_t before[kMostCounted] = {}, carry[kMostCounted] = {};
};

// What a data pass carries from one block to the next beside its kernel's carry: the line the
// pass is in.
struct PassState {
  explicit PassState(const char* p) : lineStart(p) {}
  const char* lineStart;
};

// a + b + carry, the carry out left in carry.
inline std::uint64_t AddCarrying(std::uint64_t a, std::uint64_t b, std::uint64_t& carry) {
  unsigned long long sum = 0;
  carry = _addcarry_u64(static_cast<unsigned char>(carry), a, b, &sum);
  return sum;
}

// The bits of `marks` whose nearest mark before them (in this block or an earlier one) is one of
// `from` (a part of `marks`): from each mark of `from` the sum carries through the bytes that are
// no mark to the next mark. `fromBefore` is whether the byte before the block is one of `from`.
inline std::uint64_t NextMarks(std::uint64_t marks, std::uint64_t from, std::uint64_t fromBefore,
                               std::uint64_t& carry) {
  const std::uint64_t gaps = ~marks;
  const std::uint64_t after = from << 1 | fromBefore;
  return (AddCarrying(gaps, after & gaps, carry) & marks) | (after & marks);
}

// The judge of a block: the line feeds of the lines to look at. kLeast: the numbers a line must
// hold (0: `least` says).
template <int kLeast>
inline Block JudgedBlock(const Masks& k, JudgeCarry<kLeast>& st, CountCarry& more, int least) {
  if constexpr (kLeast > 0) least = kLeast;
  const auto prev = [](std::uint64_t m, std::uint64_t before) { return m << 1 | before; };
  const std::uint64_t number = k.digit | k.mark | k.sign | k.exponent;
  const std::uint64_t prevDigit = prev(k.digit, st.digit),
                      prevExponent = prev(k.exponent, st.exponent);
  // The exponent: a sign before a digit, then one or two digits that end the number. A number
  // beyond the range of a double is no data: an exponent of three digits, or a run of digits as
  // long as the block, is looked at.
  std::uint64_t exponentSign = 0, digit1 = 0, digit2 = 0;
  std::uint64_t flags = k.bad;
  // (Most blocks hold no exponent, nor one from the block before.)
  if ((k.exponent | st.exponent | st.exponentSign | st.exponentDigit1 | st.exponentDigit2) != 0) {
    exponentSign = k.sign & prevExponent;
    digit1 = k.digit & (prevExponent | prev(exponentSign, st.exponentSign));
    digit2 = k.digit & prev(digit1, st.exponentDigit1);
    flags |= (number & prev(digit2, st.exponentDigit2)) |
             (number & ~k.digit & prev(digit1, st.exponentDigit1)) |
             (~k.digit & prev(exponentSign, st.exponentSign));
  }
  // A mark needs a digit beside it.
  const std::uint64_t bareMark = k.mark & ~prevDigit;
  flags |= ~k.digit & prev(bareMark, st.bareMark);
  flags |= static_cast<std::uint64_t>(k.digit == ~std::uint64_t{0});
  // A second mark in a number: a mark whose nearest byte before it that is no digit is a mark.
  flags |= k.mark & NextMarks(~k.digit, k.mark, st.mark, st.markCarry);
  const std::uint64_t start = number & ~prev(number, st.number);
  // The splits: where the nearest byte before a TAB or a number that is no blank is a number, a
  // line feed. A line of one number holds at least one: there the pairs tell a line of blanks,
  // and a number after blanks stands for one after blanks after a number (as before the first of
  // a line: a few lines of data hold it).
  std::uint64_t blankSplit = 0, afterLf = 0;
  if constexpr (kLeast == 1) {
    flags |= k.badAlone;
    blankSplit = start & prev(k.blank, st.blank);
  } else {
    std::uint64_t afterNumber = 0;
    if (k.blank == 0) {
      // No run of blanks to carry through (the usual block of a file split by TABs): the byte
      // before, or a run from the block before.
      afterNumber = prev(number, st.number) | std::exchange(st.afterNumberCarry, 0);
      afterLf = prev(k.lf, st.lf) | std::exchange(st.afterLfCarry, 0);
    } else {
      const std::uint64_t notBlank = ~k.blank;
      afterNumber = NextMarks(notBlank, number, st.number, st.afterNumberCarry);
      afterLf = NextMarks(notBlank, k.lf, st.lf, st.afterLfCarry);
    }
    // A TAB after no number (an empty field, or a TAB first); a line of blanks, or an empty one.
    flags |= (k.tab & ~afterNumber) | (afterLf & ~number);
    // Numbers after blanks after a number, in a line that holds a TAB: two numbers in a field.
    blankSplit = start & afterNumber;
  }
  // Told of the block: a block that holds both (or whose line from before holds one) has its
  // lines looked at. A TAB or such a number after the last line feed (their masks, which share no
  // bit, compare as their highest bits) goes on in the next block's first line.
  const bool mixed =
      (k.tab != 0 || st.tabInLine) && (blankSplit != 0 || st.blankSplitInLine);
  st.tabInLine = k.tab > k.lf || (st.tabInLine && k.lf == 0);
  st.blankSplitInLine = blankSplit > k.lf || (st.blankSplitInLine && k.lf == 0);
  // The numbers of each line after its first (a number after a split); the third and later are
  // those whose nearest such number or line feed before them is such a number, and so on. A line
  // without the last that the pass asks for is looked at.
  std::uint64_t judge = 0;
  const int counts = std::min(least, kMostCounted);
  if (counts >= 2) {
    std::uint64_t counted = start & ~afterLf;
    if constexpr (kLeast != 1 && kLeast != 2) {
      for (int i = 2; i < counts; ++i) {
        const std::uint64_t before = more.before[i];
        more.before[i] = counted >> 63;
        counted &= NextMarks(counted | k.lf, counted, before, more.carry[i]);
      }
    }
    judge |= k.lf & NextMarks(counted | k.lf, k.lf, st.lf, st.lackCarry);
  }
  // A block with a byte to look at has each line that ends in it looked at, and the first that
  // ends after it.
  const bool any = flags != 0 || mixed || least > counts;
  if (any) judge = k.lf;
  if (st.pending) judge |= k.lf & (0 - k.lf);
  st.pending = any || (st.pending && k.lf == 0);
  st.digit = k.digit >> 63;
  st.mark = k.mark >> 63;
  st.exponent = k.exponent >> 63;
  st.number = number >> 63;
  st.blank = k.blank >> 63;
  st.lf = k.lf >> 63;
  st.exponentSign = exponentSign >> 63;
  st.exponentDigit1 = digit1 >> 63;
  st.exponentDigit2 = digit2 >> 63;
  st.bareMark = bareMark >> 63;
  return {k.lf, judge};
}

// The line that began at `start` and ends at the line feed lf, a CR before it aside.
inline bool LineIsData(const char* start, const char* lf, DataFields fields) {
  const char* end = lf > start && lf[-1] == '\r' ? lf - 1 : lf;
  return IsDataLine(start, end, fields);
}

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
bool passBlock(const char* p, const Block& b, PassState& st,
               std::int64_t& passed, Stops& stops, DataFields fields, DataPass& out) {
  if (b.judge == 0) {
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
    if (b.lf != 0) st.lineStart = p + (64 - std::countl_zero(b.lf));
    return true;
  }
  // Line by line, each looked at that its bytes ask for.
  for (std::uint64_t m = b.lf; m != 0; m &= m - 1) {
    const int at = std::countr_zero(m);
    if (((b.judge >> at) & 1) != 0 && !LineIsData(st.lineStart, p + at, fields)) {
      out = {st.lineStart, passed, DataPass::EmptyLine};
      return false;
    }
    st.lineStart = p + at + 1;
    if (++passed == stops.next() && stops.note(st.lineStart)) {
      out = {st.lineStart, passed, DataPass::Reached};
      return false;
    }
  }
  return true;
}

// How a pass takes its lines: each of them looked at where its bytes do not vouch for it, as data
// of kLeast numbers or more (0: as many as the pass asks for); or (kLinesHoldText) passed, the
// caller knowing them to be data.
constexpr int kLinesHoldText = -1;

// A block of a pass: its lines to look at, or (kLinesHoldText) its line feeds alone.
template <class M, int kLeast>
[[gnu::always_inline]] inline Block passedBlock(const char* p,
                                                typename M::PairCarry* pairs,
                                                JudgeCarry<kLeast>* judge, CountCarry* more,
                                                int least) {
  if constexpr (kLeast != kLinesHoldText) {
    return JudgedBlock<kLeast>(M::masks(p, *pairs), *judge, *more, least);
  } else {
    return {M::lineFeeds(p), 0};
  }
}

template <class M, int kLeast>
DataPass passBody(const char* p, const char* e, Stops& stops, DataFields fields) {
  constexpr bool kJudge = kLeast != kLinesHoldText;
  const int least = fields.least();
  std::int64_t passed = 0;
  DataPass out;
  if constexpr (kJudge) {
    // The line the pass begins in is known to be data: the blocks are looked at from the line
    // after it, as after a line feed.
    const void* first = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
    if (!first) return {e, 0, DataPass::NeedMoreInLine};
    p = static_cast<const char*>(first) + 1;
    passed = 1;
    if (stops.next() == 1 && stops.note(p)) return {p, 1, DataPass::Reached};
  }
  PassState st(p);
  // Locals of their own, so that the compiler keeps them in registers.
  typename M::PairCarry pairCarry;
  JudgeCarry<kLeast> judgeCarry;
  CountCarry countCarry;
  if constexpr (kJudge) {
    // The blocks of a span judged first, in a loop of their own that calls nothing (so that the
    // compiler keeps the tables and the carries in registers), then passed.
    constexpr int kSpan = 16;
    while (e - p >= 64) {
      const int n = static_cast<int>(std::min<std::ptrdiff_t>(kSpan, (e - p) / 64));
      Block b[kSpan];
      for (int i = 0; i < n; ++i)
        b[i] = passedBlock<M, kLeast>(p + 64 * i, &pairCarry, &judgeCarry, &countCarry, least);
      for (int i = 0; i < n; ++i, p += 64) {
        const int k = std::popcount(b[i].lf);
        if (b[i].judge == 0 && passed + k < stops.next()) {
          passed += k;
          if (b[i].lf != 0) st.lineStart = p + (64 - std::countl_zero(b[i].lf));
          continue;
        }
        if (!passBlock<M>(p, b[i], st, passed, stops, fields, out)) return out;
      }
    }
  }
  // Four blocks at a time; when neither a wanted line nor a line to look at is near, at once.
  while (!kJudge && e - p >= 4 * 64) {
    Block b[4];
    int k = 0;
    std::uint64_t judge = 0;
    for (int i = 0; i < 4; ++i) {
      b[i] = passedBlock<M, kLeast>(p + 64 * i, &pairCarry, &judgeCarry, &countCarry, least);
      k += std::popcount(b[i].lf);
      judge |= b[i].judge;
    }
    if (judge == 0 && passed + k < stops.next()) {
      passed += k;
      for (int i = 3; i >= 0; --i) {
        if (b[i].lf == 0) continue;
        st.lineStart = p + 64 * i + (64 - std::countl_zero(b[i].lf));
        break;
      }
      p += 256;
      continue;
    }
    for (int i = 0; i < 4; ++i, p += 64) {
      if (!passBlock<M>(p, b[i], st, passed, stops, fields, out)) return out;
    }
  }
  for (; e - p >= 64; p += 64) {
    if (!passBlock<M>(p, passedBlock<M, kLeast>(p, &pairCarry, &judgeCarry, &countCarry, least), st, passed,
                      stops, fields, out))
      return out;
  }
  // The last bytes one by one, every line that ends in them looked at whole.
  for (; p < e; ++p) {
    if (*p != '\n') continue;
    if (kJudge && !LineIsData(st.lineStart, p, fields))
      return {st.lineStart, passed, DataPass::EmptyLine};
    st.lineStart = p + 1;
    if (++passed == stops.next() && stops.note(st.lineStart))
      return {st.lineStart, passed, DataPass::Reached};
  }
  // A line begun after the one the pass began in goes on beyond e: the caller looks at it whole.
  if (kJudge) return {st.lineStart, passed, DataPass::NeedMoreAtStart};
  return {e, passed, DataPass::NeedMoreInLine};
}

// The passes that look at their lines, one function for each count of numbers of the usual
// passes and one for the others (more than kMostCounted: every line looked at alone), each
// compiled on its own for the kernel's processor: one function for all kept the bytes of a block
// in memory, which cost about a block's time.
#define FX_LINESCAN_JUDGED(Mask, suffix, isa)                                                   \
  [[gnu::target(isa), gnu::flatten]] DataPass pass##suffix##1(const char* p, const char* e,     \
                                                             Stops& stops, DataFields fields) { \
    return passBody<Mask, 1>(p, e, stops, fields);                                              \
  }                                                                                             \
  [[gnu::target(isa), gnu::flatten]] DataPass pass##suffix##2(const char* p, const char* e,     \
                                                             Stops& stops, DataFields fields) { \
    return passBody<Mask, 2>(p, e, stops, fields);                                              \
  }                                                                                             \
  [[gnu::target(isa), gnu::flatten]] DataPass pass##suffix##0(const char* p, const char* e,     \
                                                             Stops& stops, DataFields fields) { \
    return passBody<Mask, 0>(p, e, stops, fields);                                              \
  }                                                                                             \
  DataPass pass##suffix(const char* p, const char* e, Stops& stops, DataFields fields) {        \
    switch (fields.least()) {                                                                   \
      case 1:                                                                                   \
        return pass##suffix##1(p, e, stops, fields);                                            \
      case 2:                                                                                   \
        return pass##suffix##2(p, e, stops, fields);                                            \
      default:                                                                                  \
        return pass##suffix##0(p, e, stops, fields);                                            \
    }                                                                                           \
  }

// --- Keys --------------------------------------------------------------------------------------
// Most X of a data file are plain decimals: digits, at most one decimal mark (a point or a comma),
// no leading zero, then a TAB or a blank that is not the line's last character (in a data line the
// first number is its X either way). Their numeric order is that of a key: the number of digits
// before the mark, then the characters one by one (a digit d as d + 1, the mark as 11, nothing as
// 0) in 4 bits each, 15 of them; ReadKeyNumber reads a larger number from a larger key, so the
// largest key is read once, at the end. Other lines are read one by one.

constexpr int kKeyChars = 14;  // characters of a key, the mark included; its split comes next
constexpr double kNoKey = -std::numeric_limits<double>::infinity();

// The text of a line that ends at lf.
std::string_view LineBefore(const char* start, const char* lf) {
  std::size_t len = static_cast<std::size_t>(lf - start);
  if (len > 0 && start[len - 1] == '\r') --len;
  return {start, len};
}

// The characters of a key into text (at least kKeyChars long); their number.
int KeyChars(std::uint64_t key, char* text) {
  int n = 0;
  for (std::uint64_t rest = key << 4; n < kKeyChars; rest <<= 4) {
    const auto d = static_cast<int>(rest >> 60);
    if (d == 0) break;
    text[n++] = d == 11 ? '.' : static_cast<char>('0' + d - 1);
  }
  return n;
}

// The value of a key.
double KeyValue(std::uint64_t key) {
  char text[16];
  const int n = KeyChars(key, text);
  double value = 0;
  ReadDataNumber(std::string_view(text, static_cast<std::size_t>(n)), value);  // a plain decimal
  return value;
}

// The key of the line at s, or 0 when its X is not plain (or the line is empty).
std::uint64_t PlainKey(const char* s, const char* lf) {
  const std::string_view line = LineBefore(s, lf);
  const std::size_t tab = line.find_first_of("\t ");
  if (tab == std::string_view::npos || tab == 0 || tab > static_cast<std::size_t>(kKeyChars) ||
      tab + 1 >= line.size())
    return 0;
  if (line[0] == '0' && tab > 1 && line[1] != '.') return 0;
  std::uint64_t nibbles = 0;
  std::size_t point = tab;
  for (std::size_t i = 0; i < tab; ++i) {
    const char c = line[i];
    std::uint64_t d = 0;
    if (c >= '0' && c <= '9') {
      d = static_cast<std::uint64_t>(c - '0') + 1;
    } else if ((c == '.' || c == ',') && point == tab && i > 0) {
      d = 11;
      point = i;
    } else {
      return 0;
    }
    nibbles |= d << (56 - 4 * i);
  }
  return static_cast<std::uint64_t>(point) << 60 | nibbles | 1;
}

// Up to n lines from s one by one (none beyond e): keys where plain, else ReadKeyNumber; s moves
// on past them (it stays on an empty line, where this gives false).
bool KeysOneByOne(const char*& s, const char* e, std::int64_t n, std::uint64_t& best, double& other,
                  std::int64_t& lines) {
  for (; n > 0 && s < e; --n) {
    const char* lf =
        static_cast<const char*>(std::memchr(s, '\n', static_cast<std::size_t>(e - s)));
    const std::uint64_t key = PlainKey(s, lf);
    if (key == 0) {
      const std::string_view text = LineBefore(s, lf);
      if (text.empty()) return false;
      other = std::max(other, ReadKeyNumber(text));
    }
    best = std::max(best, key);
    ++lines;
    s = lf + 1;
  }
  return true;
}

#if !FX_LINESCAN_X86
struct PortableMask {
  static int nthBit(std::uint64_t m, std::int64_t r) { return data::linescan::nthBit(m, r); }
  static std::uint64_t lineFeeds(const char* p) {
    std::uint64_t m = 0;
    for (int i = 0; i < 64; ++i) m |= static_cast<std::uint64_t>(p[i] == '\n') << i;
    return m;
  }
  using PairCarry = KindsCarry;
  static Masks masks(const char* p, PairCarry& c) { return MasksOf(kinds(p), c.before); }
  static Kinds kinds(const char* p) {
    Kinds k{0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 64; ++i) {
      const Kinds one = KindsOfByte(p[i]);
      k.digit |= one.digit << i;
      k.mark |= one.mark << i;
      k.sign |= one.sign << i;
      k.exponent |= one.exponent << i;
      k.tab |= one.tab << i;
      k.blank |= one.blank << i;
      k.cr |= one.cr << i;
      k.lf |= one.lf << i;
    }
    return k;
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
  using PairCarry = KindsCarry;
  static Masks masks(const char* p, PairCarry& c) { return MasksOf(kinds(p), c.before); }
  // The bytes of a quarter-block that m marks, at their place in the block.
  static std::uint64_t bits(__m128i m, int i) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(m))) << (16 * i);
  }
  static Kinds kinds(const char* p) {
    Kinds k{0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      const __m128i c = _mm_sub_epi8(v, _mm_set1_epi8('0'));
      k.digit |= bits(_mm_cmpeq_epi8(_mm_min_epu8(c, _mm_set1_epi8(9)), c), i);
      k.mark |= bits(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')),
                                  _mm_cmpeq_epi8(v, _mm_set1_epi8(','))),
                     i);
      k.blank |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), i);
      k.sign |= bits(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')),
                                  _mm_cmpeq_epi8(v, _mm_set1_epi8('+'))),
                     i);
      k.exponent |=
          bits(_mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('e')), i);
      k.tab |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')), i);
      k.cr |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), i);
      k.lf |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), i);
    }
    return k;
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
  using PairCarry = KindsCarry;
  [[gnu::target("avx2")]] static Masks masks(const char* p, PairCarry& c) {
    return MasksOf(kinds(p), c.before);
  }
  // The bytes of a half-block that m marks, at their place in the block.
  [[gnu::target("avx2")]] static std::uint64_t bits(__m256i m, int i) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(m)))
           << (32 * i);
  }
  [[gnu::target("avx2")]] static Kinds kinds(const char* p) {
    Kinds k{0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 2; ++i) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
      const __m256i c = _mm256_sub_epi8(v, _mm256_set1_epi8('0'));
      k.digit |= bits(_mm256_cmpeq_epi8(_mm256_min_epu8(c, _mm256_set1_epi8(9)), c), i);
      k.mark |= bits(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('.')),
                                     _mm256_cmpeq_epi8(v, _mm256_set1_epi8(','))),
                     i);
      k.blank |= bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')), i);
      k.sign |= bits(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('-')),
                                     _mm256_cmpeq_epi8(v, _mm256_set1_epi8('+'))),
                     i);
      k.exponent |= bits(
          _mm256_cmpeq_epi8(_mm256_or_si256(v, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('e')), i);
      k.tab |= bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\t')), i);
      k.cr |= bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')), i);
      k.lf |= bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')), i);
    }
    return k;
  }
};

struct Avx512Mask {
  [[gnu::target("bmi2")]] static int nthBit(std::uint64_t m, std::int64_t r) {
    return std::countr_zero(_pdep_u64(std::uint64_t{1} << (r - 1), m));
  }
  [[gnu::target("avx512f,avx512bw")]] static std::uint64_t lineFeeds(const char* p) {
    return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), _mm512_set1_epi8('\n'));
  }
  using PairCarry = KindsCarry;
  [[gnu::target("avx512f,avx512bw")]] static Masks masks(const char* p, PairCarry& c) {
    return MasksOf(kinds(p), c.before);
  }
  [[gnu::target("avx512f,avx512bw")]] static std::uint64_t is(__m512i v, char c) {
    return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(c));
  }
  [[gnu::target("avx512f,avx512bw")]] static Kinds kinds(const char* p) {
    const __m512i v = _mm512_loadu_si512(p);
    Kinds k;
    k.digit =
        _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8('0')), _mm512_set1_epi8(10));
    k.mark = is(v, '.') | is(v, ',');
    k.sign = is(v, '-') | is(v, '+');
    k.exponent = _mm512_cmpeq_epi8_mask(_mm512_or_si512(v, _mm512_set1_epi8(0x20)),
                                        _mm512_set1_epi8('e'));
    k.tab = is(v, '\t');
    k.blank = is(v, ' ');
    k.cr = is(v, '\r');
    k.lf = is(v, '\n');
    return k;
  }
};

// The AVX-512 kernel with the byte permutes of VBMI: the kind of every byte, and whether it makes
// a pair BadPair tells with the byte before it, are looked up in tables 64 bytes at a time.
struct Avx512VbmiMask : Avx512Mask {
  struct PairCarry {
    __m512i kindsBefore{};  // the kinds of the block before, its last byte's in lane 63 (kLf)
  };
  // A byte of no kind, in the table of kinds (its low bits make it a line feed in a pair, which
  // changes nothing: its block is looked at).
  static constexpr std::uint8_t kNone = 0x80;
  struct Tables {
    alignas(64) std::uint8_t kinds[128];  // the kind of each byte below 128; every other is none
    // The kind before * 8 + the kind: 1 for BadPair, 2 for BadPairAlone.
    alignas(64) std::uint8_t pairs[64];
  };
  static constexpr Tables kTables = [] {
    Tables t{};
    for (int c = 0; c < 128; ++c) {
      std::uint8_t k = kNone;
      if (c >= '0' && c <= '9') k = kDigit;
      if (c == '.' || c == ',') k = kMark;
      if (c == '-' || c == '+') k = kSign;
      if (c == 'e' || c == 'E') k = kExponent;
      if (c == '\t') k = kTab;
      if (c == ' ') k = kBlank;
      if (c == '\r') k = kCr;
      if (c == '\n') k = kLf;
      t.kinds[c] = k;
    }
    for (int a = 0; a < 8; ++a)
      for (int b = 0; b < 8; ++b)
        t.pairs[a * 8 + b] = (BadPair(a, b) ? 1 : 0) | (BadPairAlone(a, b) ? 2 : 0);
    return t;
  }();

  [[gnu::target("avx512f,avx512bw,avx512vbmi")]] static Masks masks(const char* p, PairCarry& c) {
    alignas(64) static constexpr std::array<std::uint8_t, 64> kBefore = [] {
      std::array<std::uint8_t, 64> a{};
      for (int i = 0; i < 64; ++i) a[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(63 + i);
      return a;
    }();
    // The look-up overwrites its copy of the bytes, and the bytes above 127 (whose low 7 bits
    // alone it takes) are told apart: from a load of their own, so that no copy of the bytes is
    // kept, which the compiler made through memory at a cost of about a block's time.
    const char* again = p;
    asm("" : "+r"(again));
    const std::uint64_t high =
        _mm512_cmplt_epi8_mask(_mm512_loadu_si512(again), _mm512_setzero_si512());
    __m512i kinds = _mm512_loadu_si512(p);
    asm("vpermi2b %[high], %[low], %[kinds]"
        : [kinds] "+v"(kinds)
        : [low] "v"(_mm512_load_si512(kTables.kinds)),
          [high] "v"(_mm512_load_si512(kTables.kinds + 64)));
    // A byte above 127 is of no kind: 0x8A would look up as a line feed, and split its line in
    // two.
    kinds = _mm512_mask_mov_epi8(kinds, high, _mm512_set1_epi8(static_cast<char>(kNone)));
    const std::uint64_t none = _mm512_cmplt_epi8_mask(kinds, _mm512_setzero_si512());
    const __m512i low = _mm512_and_si512(kinds, _mm512_set1_epi8(7));
    // Lane i: the kind of the byte before * 8 + the kind of byte i.
    const __m512i before =
        _mm512_permutex2var_epi8(c.kindsBefore, _mm512_load_si512(kBefore.data()), low);
    c.kindsBefore = low;
    const __m512i pair = _mm512_permutexvar_epi8(
        _mm512_or_si512(_mm512_slli_epi16(before, 3), low), _mm512_load_si512(kTables.pairs));
    Masks m;
    m.bad = none | _mm512_test_epi8_mask(pair, _mm512_set1_epi8(1));
    m.badAlone = _mm512_test_epi8_mask(pair, _mm512_set1_epi8(2));
    m.digit = _mm512_cmpeq_epi8_mask(kinds, _mm512_set1_epi8(kDigit));
    m.mark = _mm512_cmpeq_epi8_mask(kinds, _mm512_set1_epi8(kMark));
    m.sign = _mm512_cmpeq_epi8_mask(kinds, _mm512_set1_epi8(kSign));
    m.exponent = _mm512_cmpeq_epi8_mask(kinds, _mm512_set1_epi8(kExponent));
    m.tab = _mm512_cmpeq_epi8_mask(kinds, _mm512_set1_epi8(kTab));
    m.blank = _mm512_cmpeq_epi8_mask(kinds, _mm512_set1_epi8(kBlank));
    m.lf = _mm512_cmpeq_epi8_mask(kinds, _mm512_setzero_si512());
    return m;
  }
};

// The key of the line at s (16 bytes readable from it), or 0 where the line goes one by one: as
// PlainKey, or 0 more often.
inline std::uint64_t Sse2Key(const char* s) {
  alignas(16) static constexpr unsigned char kKeep[16][16] = {
      {},
      {255},
      {255, 255},
      {255, 255, 255},
      {255, 255, 255, 255},
      {255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}};
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i c = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(c, _mm_set1_epi8(9)), c);
  const __m128i isPoint =
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')), _mm_cmpeq_epi8(v, _mm_set1_epi8(',')));
  auto bits = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
  const unsigned digits = bits(isDigit), points = bits(isPoint);
  const unsigned tabs = bits(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
  const unsigned ends = bits(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
  const unsigned zeros = bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('0')));
  const auto t = static_cast<unsigned>(std::countr_zero(tabs | 0x8000u));  // at most 15
  const unsigned key = (1u << t) - 1;
  const unsigned keyPoints = points & key;
  const bool plain = t <= static_cast<unsigned>(kKeyChars) && ((digits | points) & key) == key &&
                     (keyPoints & (keyPoints - 1)) == 0 && (digits & 1) != 0 &&
                     (zeros & digits >> 1 & 1) == 0 && ((ends >> (t + 1)) & 1) == 0;
  if (!plain) return 0;
  const auto intLen = static_cast<std::uint64_t>(std::countr_zero(keyPoints | 1u << t));
  __m128i nib = _mm_or_si128(_mm_and_si128(_mm_add_epi8(c, _mm_set1_epi8(1)), isDigit),
                             _mm_and_si128(_mm_set1_epi8(11), isPoint));
  nib = _mm_and_si128(nib, _mm_load_si128(reinterpret_cast<const __m128i*>(kKeep[t])));
  // Two characters a byte, the first in the high half, the first byte highest.
  const __m128i pairs = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(nib, 4), _mm_set1_epi16(0x00F0)),
                                     _mm_srli_epi16(nib, 8));
  const auto packed =
      static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(pairs, _mm_setzero_si128())));
  return intLen << 60 | __builtin_bswap64(packed) >> 4 | 1;
}

// One line, s its start and lf its line feed, taken as the portable kernels take it: its key, or
// its X read. False for an empty line.
inline bool KeyOfLine(const char* s, const char* lf, bool plain, std::uint64_t& best,
                      double& other) {
  const std::uint64_t key = plain ? Sse2Key(s) : 0;
  if (key == 0) {
    const std::string_view text = LineBefore(s, lf);
    if (text.empty()) return false;
    other = std::max(other, ReadKeyNumber(text));
  }
  best = std::max(best, key);
  return true;
}

// The keys of the lines that begin at heads[0..n) (heads[n] after the last), one at a time.
bool Sse2Keys(const char* const* heads, std::int32_t n, std::uint64_t& best, double& other,
              std::int64_t& lines) {
  for (std::int32_t j = 0; j < n; ++j, ++lines)
    if (!KeyOfLine(heads[j], heads[j + 1] - 1, true, best, other)) return false;
  return true;
}

// Line starts a 64-byte block at a time (a fixed number written each time, so that the count of
// lines in a block takes no branch), then the keys of those lines. Inlined into each kernel, so
// that it is compiled for the kernel's processor.
template <class M,
          bool (*kKeys)(const char* const*, std::int32_t, std::uint64_t&, double&, std::int64_t&)>
[[gnu::always_inline]] inline bool largestBody(const char* p, const char* e, std::int64_t n,
                                               double& largest, std::int64_t& lines,
                                               const char*& end) {
  constexpr std::ptrdiff_t kSpan = 4096;
  const char* heads[kSpan + 16];
  std::uint64_t best = 0;
  double other = kNoKey;
  lines = 0;
  const char* s = p;
  bool whole = true;
  // Every key read takes 16 bytes: the lines that start 16 bytes or less before e go one by one.
  while (whole && lines < n && e - s >= 64 + 16) {
    const char* const stop = std::min(e - 16, s + kSpan);
    std::int64_t count = 0;
    heads[0] = s;
    for (const char* c = s; stop - c >= 64; c += 64) {
      std::uint64_t m = M::lineFeeds(c);
      const int k = std::popcount(m);
      const char** to = heads + count + 1;
      for (int i = 0; i < 8; ++i, m &= m - 1)
        to[i] = c + std::countr_zero(m | std::uint64_t{1} << 63) + 1;
      for (int i = 8; i < k; ++i, m &= m - 1) to[i] = c + std::countr_zero(m) + 1;
      count += k;
    }
    if (count == 0) break;
    count = std::min(count, n - lines);
    const std::int64_t before = lines;
    whole = kKeys(heads, static_cast<std::int32_t>(count), best, other, lines);
    s = heads[lines - before];
  }
  if (whole && lines < n) whole = KeysOneByOne(s, e, n - lines, best, other, lines);
  largest = std::max(other, best != 0 ? KeyValue(best) : kNoKey);
  end = s;
  return whole;
}

#define FX_LINESCAN_VARIANT(Mask, suffix, isa)                                                     \
  [[gnu::target(isa), gnu::flatten]] std::int64_t count##suffix(const char* p, const char* e) {    \
    return countBody<Mask>(p, e);                                                                  \
  }                                                                                                \
  [[gnu::target(isa), gnu::flatten]] const char* find##suffix(                                     \
      const char* p, const char* e, std::int64_t n, std::int64_t& seen) {                          \
    return findBody<Mask>(p, e, n, seen);                                                          \
  }                                                                                                \
  [[gnu::target(isa), gnu::flatten]] DataPass passLines##suffix(const char* p, const char* e,      \
                                                                Stops& stops, DataFields fields) { \
    return passBody<Mask, kLinesHoldText>(p, e, stops, fields);                                    \
  }

FX_LINESCAN_VARIANT(Avx512Mask, Avx512, "avx512f,avx512bw,popcnt,bmi,bmi2")
FX_LINESCAN_VARIANT(Avx2Mask, Avx2, "avx2,popcnt,bmi")
#undef FX_LINESCAN_VARIANT

// The passes that look at the lines.
FX_LINESCAN_JUDGED(Avx512VbmiMask, Avx512, "avx512f,avx512bw,avx512vbmi,popcnt,bmi,bmi2")
FX_LINESCAN_JUDGED(Avx512Mask, Avx512Bw, "avx512f,avx512bw,popcnt,bmi,bmi2")
FX_LINESCAN_JUDGED(Avx2Mask, Avx2, "avx2,popcnt,bmi")

[[gnu::target("avx2,popcnt,bmi")]] bool largestAvx2(const char* p, const char* e, std::int64_t n,
                                                    double& largest, std::int64_t& lines,
                                                    const char*& end) {
  return largestBody<Avx2Mask, Sse2Keys>(p, e, n, largest, lines, end);
}

// --- The largest key with AVX-512 ------------------------------------------------------------
// In most traces X ascend, or do so for long stretches: reading the key of every line costs more
// than showing that a line's X is not above a bar. A span of lines is taken in two steps: the key
// of its last line first, which is the span's largest where X ascend, raises the bar (the
// largest key so far); then the lines are compared with the bar four at a time, in 16-byte
// lanes, their text as it stands: plain decimals with as many integer digits order as their
// characters do ("\t" below "." below the digits). A line is read alone only when it is not
// plain, has more integer digits than the bar, or its text comes above the bar's; a larger key
// raises the bar.

constexpr std::uint64_t kLaneLow = 0x0001000100010001, kLaneHigh = 0x8000800080008000;

// The bar in the lanes: its text up to its TAB in each, the bit of its integer digits' end, and
// the bits above it (in each 16-bit lane of a mask).
struct KeyBar {
  __m512i text;
  std::uint64_t at, above;
  [[gnu::target("avx512f,avx512bw")]] explicit KeyBar(std::uint64_t key) {
    alignas(16) char chars[16] = {};
    chars[KeyChars(key, chars)] = '\t';
    text = _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(chars)));
    // A key without characters (none known yet) has no integer digit: every plain line is above.
    const auto digits = static_cast<unsigned>(key >> 60);
    at = kLaneLow << digits;
    above = kLaneLow * ((0xFFFFu << (digits + 1)) & 0xFFFFu);
  }
};

// The lanes of m (16 bits each) that hold a bit, as their high bit.
constexpr std::uint64_t LanesSet(std::uint64_t m) {
  return (((m & ~kLaneHigh) + (kLaneHigh - kLaneLow)) | m) & kLaneHigh;
}

// Lines starting at s + heads[0 .. n) (s + heads[n] after the last), each of which has 16
// readable bytes: true when none is empty, else the lines before the first empty one are taken
// and `lines` counts them.
[[gnu::target("avx512f,avx512bw,popcnt,bmi")]] bool Avx512Keys(const char* s,
                                                               const std::uint16_t* heads,
                                                               std::int32_t n, std::uint64_t& best,
                                                               double& other, std::int64_t& lines) {
  const std::uint64_t bestBefore = best;
  const double otherBefore = other;
  auto line = [&](std::int32_t j, bool plain) {
    return KeyOfLine(s + heads[j], s + heads[j + 1] - 1, plain, best, other);
  };
  auto oneByOne = [&]() {
    // Every line again, one at a time, up to the empty one: the bar may have come from beyond it.
    best = bestBefore;
    other = otherBefore;
    for (std::int32_t j = 0; j < n; ++j, ++lines)
      if (!line(j, true)) return false;
    return true;
  };
  std::uint64_t last = 0;
  double ignored = kNoKey;
  if (!KeyOfLine(s + heads[n - 1], s + heads[n] - 1, true, last, ignored)) return oneByOne();
  best = std::max(best, last);
  KeyBar bar(best);
  std::int32_t j = 0;
  for (; j + 4 <= n; j += 4) {
    __m512i v =
        _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + heads[j])));
    v = _mm512_inserti32x4(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + heads[j + 1])),
                           1);
    v = _mm512_inserti32x4(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + heads[j + 2])),
                           2);
    v = _mm512_inserti32x4(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + heads[j + 3])),
                           3);
    // A comma is the bar's point, a blank its TAB.
    v = _mm512_mask_mov_epi8(v, _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(',')),
                             _mm512_set1_epi8('.'));
    v = _mm512_mask_mov_epi8(v, _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(' ')),
                             _mm512_set1_epi8('\t'));
    const __m512i c = _mm512_sub_epi8(v, _mm512_set1_epi8('0'));
    const std::uint64_t digits = _mm512_cmple_epu8_mask(c, _mm512_set1_epi8(9));
    const std::uint64_t points = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('.'));
    const std::uint64_t ends = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n')) |
                               _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\r'));
    const std::uint64_t zeros = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('0'));
    // In each lane: the TAB that ends the X (bit 15 when none comes before it), the X's bits
    // below it; as Sse2Key, a lane is plain when its X is digits with at most one point, begins
    // with a digit, has no leading zero before a digit, and its TAB does not end the line.
    const std::uint64_t tabs = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\t')) | kLaneHigh;
    const std::uint64_t tab = tabs & ~(tabs - kLaneLow);
    const std::uint64_t key = tab - kLaneLow;
    const std::uint64_t keyPoints = points & key;
    const std::uint64_t twoPoints = ((keyPoints | kLaneHigh) - kLaneLow) & keyPoints;
    const std::uint64_t off = (key & ~(digits | points)) | twoPoints | (~digits & kLaneLow) |
                              (zeros & digits >> 1 & kLaneLow) | ((tab << 1) & ends) |
                              (tab & kLaneHigh);
    // Where the integer digits end, against the bar's; then the first character, up to the TAB,
    // where the text differs from the bar's, and whether it is above.
    const std::uint64_t intEnd = keyPoints | tab;
    const std::uint64_t intBit = intEnd & ~(intEnd - kLaneLow);
    const std::uint64_t higher = _mm512_cmpgt_epu8_mask(v, bar.text);
    const std::uint64_t differ = _mm512_cmpneq_epi8_mask(v, bar.text);
    const std::uint64_t diff = (differ & (key | tab)) | kLaneHigh;
    const std::uint64_t firstDiff = diff & ~(diff - kLaneLow);
    const std::uint64_t above =
        LanesSet(intBit & bar.at) & LanesSet(firstDiff & higher & ~kLaneHigh);
    const std::uint64_t suspect = LanesSet(off | (intBit & bar.above)) | above;
    if (suspect == 0) continue;
    for (int i = 0; i < 4; ++i) {
      if (((suspect >> (16 * i + 15)) & 1) == 0) continue;
      const std::uint64_t was = best;
      if (!line(j + i, ((off >> (16 * i)) & 0xFFFF) == 0)) return oneByOne();
      if (best > was) bar = KeyBar(best);
    }
  }
  for (; j < n; ++j)
    if (!line(j, true)) return oneByOne();
  lines += n;
  return true;
}

// Line starts a 64-byte block at a time, as offsets from the span's start gathered by the
// processor's compress, then the keys of those lines.
[[gnu::target("avx512f,avx512bw,avx512vbmi2,popcnt,bmi,bmi2")]] bool largestAvx512(
    const char* p, const char* e, std::int64_t n, double& largest, std::int64_t& lines,
    const char*& end) {
  constexpr std::ptrdiff_t kSpan = 4096;
  // Room for the 64 offsets written after the last line start found.
  alignas(64) std::uint16_t heads[kSpan + 2 * 64];
  std::uint64_t best = 0;
  double other = kNoKey;
  lines = 0;
  const char* s = p;
  bool whole = true;
  alignas(64) static constexpr std::array<std::uint8_t, 64> kAfter = [] {
    std::array<std::uint8_t, 64> a{};
    for (int i = 0; i < 64; ++i) a[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    return a;
  }();
  const __m512i after = _mm512_load_si512(kAfter.data());
  // Every line read takes 16 bytes: the lines that start 16 bytes or less before e go one by one.
  while (whole && lines < n && e - s >= 64 + 16) {
    const char* const stop = std::min(e - 16, s + kSpan);
    std::int64_t count = 0;
    heads[0] = 0;
    for (const char* c = s; stop - c >= 64; c += 64) {
      const __mmask64 m = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(c), _mm512_set1_epi8('\n'));
      const __m512i at = _mm512_maskz_compress_epi8(m, after);
      const __m512i base = _mm512_set1_epi16(static_cast<short>(c - s));
      _mm512_storeu_si512(heads + count + 1,
                          _mm512_add_epi16(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(at)), base));
      const int k = static_cast<int>(std::popcount(m));
      if (k > 32)
        _mm512_storeu_si512(
            heads + count + 33,
            _mm512_add_epi16(_mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(at, 1)), base));
      count += k;
    }
    if (count == 0) break;
    count = std::min(count, n - lines);
    const std::int64_t before = lines;
    whole = Avx512Keys(s, heads, static_cast<std::int32_t>(count), best, other, lines);
    s += heads[lines - before];
  }
  if (whole && lines < n) whole = KeysOneByOne(s, e, n - lines, best, other, lines);
  largest = std::max(other, best != 0 ? KeyValue(best) : kNoKey);
  end = s;
  return whole;
}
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
#if FX_LINESCAN_X86
FX_LINESCAN_JUDGED(Sse2Mask, Portable, "sse2")
#else
FX_LINESCAN_JUDGED(PortableMask, Portable, "default")
#endif
#undef FX_LINESCAN_JUDGED
DataPass passLinesPortable(const char* p, const char* e, Stops& stops, DataFields fields) {
#if FX_LINESCAN_X86
  return passBody<Sse2Mask, kLinesHoldText>(p, e, stops, fields);
#else
  return passBody<PortableMask, kLinesHoldText>(p, e, stops, fields);
#endif
}
bool largestPortable(const char* p, const char* e, std::int64_t n, double& largest,
                     std::int64_t& lines, const char*& end) {
#if FX_LINESCAN_X86
  return largestBody<Sse2Mask, Sse2Keys>(p, e, n, largest, lines, end);
#else
  std::uint64_t best = 0;
  double other = kNoKey;
  lines = 0;
  end = p;
  const bool whole = KeysOneByOne(end, e, n, best, other, lines);
  largest = std::max(other, best != 0 ? KeyValue(best) : kNoKey);
  return whole;
#endif
}

struct Kernels {
  std::int64_t (*count)(const char*, const char*) = countPortable;
  const char* (*find)(const char*, const char*, std::int64_t, std::int64_t&) = findPortable;
  DataPass (*pass)(const char*, const char*, Stops&, DataFields) = passPortable;
  DataPass (*passLines)(const char*, const char*, Stops&, DataFields) = passLinesPortable;
  bool (*largest)(const char*, const char*, std::int64_t, double&, std::int64_t&,
                  const char*&) = largestPortable;
};

Kernels kernelsOf(int width, bool bytePermutes = true) {
  Kernels k;
#if FX_LINESCAN_X86
  if (width == 512) {
    k.count = countAvx512;
    k.find = findAvx512;
    // The permutes of bytes look the kinds up; without them, the kinds are compared.
    k.pass = bytePermutes && HasBytePermutes() ? passAvx512 : passAvx512Bw;
    k.passLines = passLinesAvx512;
    // The compress of bytes finds the line starts; without it, the kernel of the next width.
    k.largest = __builtin_cpu_supports("avx512vbmi2") ? largestAvx512 : largestAvx2;
  } else if (width == 256) {
    k.count = countAvx2;
    k.find = findAvx2;
    k.pass = passAvx2;
    k.passLines = passLinesAvx2;
    k.largest = largestAvx2;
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

bool HasBytePermutes() {
#if FX_LINESCAN_X86
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512vbmi");
#else
  return false;
#endif
}

void UseVectorWidthWithoutBytePermutes(int bits) {
  kernels() = kernelsOf(bits, false);
}

std::int64_t CountLineEnds(const char* p, const char* e) {
  return p < e ? kernels().count(p, e) : 0;
}

const char* FindLineEnd(const char* p, const char* e, std::int64_t n, std::int64_t& seen) {
  seen = 0;
  if (n < 1 || p >= e) return nullptr;
  return kernels().find(p, e, n, seen);
}

DataPass PassDataLines(const char* p, const char* e, std::int64_t n, DataFields fields) {
  if (n < 1) return {p, 0, DataPass::Reached};
  if (p >= e) return {p, 0, DataPass::NeedMoreInLine};
  const char* start = nullptr;
  Stops stops(&n, 1, &start, nullptr);
  return kernels().pass(p, e, stops, fields);
}

DataPass PassDataLinesNoting(const char* p, const char* e, const std::int64_t* ends,
                             std::size_t count, const char** starts, const char** lineEnds,
                             std::size_t& noted, DataFields fields, bool linesHoldText) {
  noted = 0;
  if (count == 0 || ends[0] < 1) return {p, 0, DataPass::Reached};
  if (p >= e) return {p, 0, DataPass::NeedMoreInLine};
  Stops stops(ends, count, starts, lineEnds);
  const DataPass r = linesHoldText ? kernels().passLines(p, e, stops, fields)
                                   : kernels().pass(p, e, stops, fields);
  noted = stops.noted();
  return r;
}

bool IsDataLine(const char* p, const char* e, DataFields fields) {
  DataLineFields split(std::string_view(p, static_cast<std::size_t>(e - p)));
  std::string_view field;
  int count = 0;
  double value = 0;
  while (split.next(field)) {
    if (!ReadDataNumber(field, value)) return false;
    ++count;
  }
  return count >= fields.least();
}

LineStart DataLineAt(const char* p, const char* e, bool lineEndsAtE, DataFields fields) {
  // The first bytes of its first field: blanks, a quote, blanks and a sign may lead a number, a
  // digit, a decimal mark or the first letter of "NaN" or "Inf" begin it.
  const char* q = SkipLeadingBlanks(p, e);
  if (q < e && *q == '"') q = SkipLeadingBlanks(q + 1, e);
  if (q < e && (*q == '+' || *q == '-')) ++q;
  if (q < e) {
    const char c = *q, letter = static_cast<char>(c | 0x20);
    if (!((c >= '0' && c <= '9') || c == '.' || c == ',' || letter == 'n' || letter == 'i'))
      return LineStart::NoData;
  }
  const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
  if (!lf && !lineEndsAtE) return LineStart::Unknown;
  const char* end = lf ? static_cast<const char*>(lf) : e;
  if (end > p && end[-1] == '\r') --end;
  return IsDataLine(p, end, fields) ? LineStart::Data : LineStart::NoData;
}

bool LargestKey(const char* p, const char* e, std::int64_t n, double& largest, std::int64_t& lines,
                const char*& end) {
  lines = 0;
  largest = kNoKey;
  end = p;
  if (p >= e || n < 1) return true;
  return kernels().largest(p, e, n, largest, lines, end);
}

}  // namespace data::linescan
