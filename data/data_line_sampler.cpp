#include "data/data_line_sampler.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>

#include "data/line_scan.h"

namespace data {
namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// The estimate is looked at again this often (in lines).
constexpr std::int64_t kReviewEvery = 4096;
// Factors within this distance of the estimated one have their lines noted: the error of the
// estimate shrinks with the part of the file still to come, from about one factor at the start.
constexpr double kLeastSpread = 0.6, kSpreadAtStart = 1.5;
constexpr std::size_t kMaxCandidates = 4;
// Wanted lines handed to the reader at a time.
constexpr std::size_t kBatch = 256;
// Texts longer than this are not kept from the pass; such a line is read again if needed.
constexpr std::size_t kMaxKeptText = 256;

// Lines still to come from an offset on, estimated from the density of line ends in one small
// block at the middle of each of up to 16 stretches of the data.
class LinesAhead {
 public:
  LinesAhead(const TextLineReader& in, std::int64_t dataStart)
      : start_(dataStart), end_(std::max(in.size(), dataStart)) {
    constexpr std::int64_t kBlock = 4096, kMinStretch = 64 * 1024;
    const std::int64_t bytes = end_ - start_;
    stretches_ = static_cast<int>(std::clamp<std::int64_t>(bytes / kMinStretch, 1, kStretches));
    for (int k = 0; k <= stretches_; ++k) bound_[k] = start_ + bytes * k / stretches_;
    scale_ = bytes > 0 ? static_cast<double>(stretches_) / static_cast<double>(bytes) : 0;
    char block[kBlock];
    for (int k = 0; k < stretches_; ++k) {
      const std::int64_t from = bound_[k], to = bound_[k + 1];
      const std::int64_t length = std::min(kBlock, to - from);
      const std::int64_t at = from + (to - from - length) / 2;
      const std::int64_t got =
          length > 0 ? in.readAt(at, block, static_cast<std::size_t>(length)) : 0;
      density_[k] = got > 0 ? static_cast<double>(linescan::CountLineEnds(block, block + got)) /
                                  static_cast<double>(got)
                            : 0;
    }
    after_[stretches_] = 0;
    for (int k = stretches_ - 1; k >= 0; --k)
      after_[k] = after_[k + 1] + density_[k] * static_cast<double>(bound_[k + 1] - bound_[k]);
  }

  double from(std::int64_t offset) const {
    if (offset >= end_) return 0;
    if (offset < start_) offset = start_;
    int k = static_cast<int>(static_cast<double>(offset - start_) * scale_);
    k = std::clamp(k, 0, stretches_ - 1);
    return after_[k + 1] + density_[k] * static_cast<double>(bound_[k + 1] - offset);
  }

 private:
  static constexpr int kStretches = 16;

  std::int64_t start_, end_;
  int stretches_ = 1;
  double scale_ = 0;
  std::array<std::int64_t, kStretches + 1> bound_{};
  std::array<double, kStretches> density_{};
  std::array<double, kStretches + 1> after_{};
};

// The factors whose lines are being noted, with the next line of each.
class Candidates {
 public:
  // Factors within `spread` of `expected`, never below `least`; the lines of a factor that
  // joins are those from `line` on.
  void aim(double expected, double spread, std::int64_t least, std::int64_t line) {
    const auto lo = std::max(least, static_cast<std::int64_t>(std::max(expected - spread, 0.0)));
    const auto hi = static_cast<std::int64_t>(std::max(expected + spread, 0.0));
    if (lo == lo_ && hi == hi_) return;
    std::array<std::int64_t, kMaxCandidates> next{};
    std::size_t n = 0;
    for (std::int64_t f = lo; f <= hi && n < kMaxCandidates; ++f, ++n) {
      next[n] = kNever;
      for (std::size_t i = 0; i < count_; ++i) {
        if (lo_ + static_cast<std::int64_t>(i) == f) next[n] = next_[i];
      }
      if (next[n] == kNever) next[n] = 1 + f * ((line - 1 + f - 1) / f);
    }
    next_ = next;
    count_ = n;
    lo_ = lo;
    hi_ = hi;
  }

  std::int64_t nextLine() const {
    std::int64_t t = kNever;
    for (std::size_t i = 0; i < count_; ++i) t = std::min(t, next_[i]);
    return t;
  }

  void passed(std::int64_t line) {
    for (std::size_t i = 0; i < count_; ++i) {
      if (next_[i] == line) next_[i] += lo_ + static_cast<std::int64_t>(i);
    }
  }

 private:
  std::int64_t lo_ = 0, hi_ = -1;
  std::array<std::int64_t, kMaxCandidates> next_{};
  std::size_t count_ = 0;
};

// A line noted during the pass.
struct Noted {
  std::int64_t line;
  std::int64_t offset;
  std::uint32_t textAt;
  std::uint32_t textLength;  // kNoText: too long to keep
};
constexpr std::uint32_t kNoText = std::numeric_limits<std::uint32_t>::max();

// Keeps what the pass notes.
class NoteLines final : public TextLineReader::LineVisitor {
 public:
  NoteLines(std::vector<Noted>& noted, std::string& texts) : noted_(noted), texts_(texts) {}
  void visit(std::int64_t line, std::int64_t offset, std::string_view text) override {
    Noted n{line, offset, kNoText, kNoText};
    if (text.size() <= kMaxKeptText) {
      n.textAt = static_cast<std::uint32_t>(texts_.size());
      n.textLength = static_cast<std::uint32_t>(text.size());
      texts_.append(text);
    }
    noted_.push_back(n);
  }

 private:
  std::vector<Noted>& noted_;
  std::string& texts_;
};

// Reads lines that the pass did not note, going forward from the nearest line it did.
class Refetch {
 public:
  Refetch(TextLineReader& in, const std::vector<Noted>& noted, std::int64_t dataStart)
      : in_(in), noted_(noted), dataStart_(dataStart) {}
  ~Refetch() { in_.setReadLimit(0); }

  bool read(std::int64_t line, std::string_view& text, std::int64_t& offset) {
    const auto after = std::upper_bound(noted_.begin(), noted_.end(), line,
                                        [](std::int64_t l, const Noted& n) { return l < n.line; });
    std::int64_t from = 1, fromOffset = dataStart_;
    if (after != noted_.begin()) {
      from = std::prev(after)->line;
      fromOffset = std::prev(after)->offset;
    }
    // Reading on is cheaper than a new read when the reader is already past that line, or
    // close before it.
    constexpr std::int64_t kReadThrough = 64 * 1024;
    const bool readOn =
        cur_ > 0 && cur_ <= line && (cur_ >= from || fromOffset - in_.tell() < kReadThrough);
    if (!readOn) {
      if (!in_.seek(fromOffset)) return false;
      cur_ = from;
    }
    // The lines wanted end before the next noted line: no need to read a whole buffer.
    in_.setReadLimit(after != noted_.end() ? after->offset : 0);
    if (in_.skip(line - cur_) != line - cur_) return false;
    offset = in_.tell();
    if (!in_.next(text) || text.empty()) return false;
    cur_ = line + 1;
    return true;
  }

 private:
  TextLineReader& in_;
  const std::vector<Noted>& noted_;
  std::int64_t dataStart_;
  std::int64_t cur_ = 0;  // line the reader is on; 0 when not known
};

}  // namespace

bool SampleDataLines(TextLineReader& in, linescan::DataFields fields, std::int64_t wholeUpTo,
                     std::int64_t kept, bool withLast,
                     const std::function<void(std::int64_t, std::string_view)>& onKept,
                     DataLineSample& out) {
  out = DataLineSample{};
  if (kept < 1) return false;
  const std::int64_t dataStart = in.tell();
  const LinesAhead ahead(in, dataStart);
  const std::int64_t leastFactor = std::max<std::int64_t>(1, (wholeUpTo + 1) / kept);

  std::vector<Noted> noted;
  noted.reserve(kMaxCandidates * static_cast<std::size_t>(kept + kept / 8));
  std::string texts;
  texts.reserve(noted.capacity() * 16);
  NoteLines note(noted, texts);
  Candidates candidates;
  const double allAhead = std::max(ahead.from(dataStart), 1.0);
  std::vector<std::int64_t> wanted;
  wanted.reserve(kBatch);
  std::int64_t line = 1;  // the line the reader is on
  std::int64_t review = 1;
  for (;;) {
    if (line >= review) {
      const double toCome = ahead.from(in.tell());
      const double spread = kLeastSpread + (kSpreadAtStart - kLeastSpread) * toCome / allAhead;
      candidates.aim((static_cast<double>(line - 1) + toCome) / static_cast<double>(kept), spread,
                     leastFactor, line);
      review = line + kReviewEvery;
    }
    wanted.clear();
    for (std::int64_t t = candidates.nextLine(); t < review && wanted.size() < kBatch;
         t = candidates.nextLine()) {
      wanted.push_back(t);
      candidates.passed(t);
    }
    bool ended = false;
    if (wanted.empty())
      line += in.skipDataLines(review - line, ended, fields);
    else
      line = in.readDataLines(line, wanted.data(), wanted.size(), note, ended, fields);
    if (ended || in.failed()) break;
  }
  if (in.failed()) return false;
  out.end = in.tell();
  const std::int64_t lines = line - 1;
  out.lines = lines;
  if (lines <= wholeUpTo) return true;

  const std::int64_t factor = lines / kept;
  out.factor = factor;
  Refetch refetch(in, noted, dataStart);
  auto n = noted.begin();
  auto findNoted = [&](std::int64_t l) -> const Noted* {
    while (n != noted.end() && n->line < l) ++n;
    return n != noted.end() && n->line == l ? &*n : nullptr;
  };
  out.offsets.reserve(static_cast<std::size_t>(lines / factor) + 1);
  for (std::int64_t k = 0; k < kept; ++k) {
    const std::int64_t l = 1 + k * factor;
    const Noted* seen = findNoted(l);
    if (seen && seen->textLength != kNoText) {
      onKept(k, std::string_view(texts).substr(seen->textAt, seen->textLength));
      out.offsets.push_back(seen->offset);
    } else {
      std::string_view text;
      std::int64_t offset = 0;
      if (!refetch.read(l, text, offset)) return false;
      onKept(k, text);
      out.offsets.push_back(offset);
    }
  }
  // Further positions for later zooms, as far as the pass noted them.
  for (std::int64_t l = 1 + kept * factor; l <= lines; l += factor) {
    const Noted* seen = findNoted(l);
    if (!seen) break;
    out.offsets.push_back(seen->offset);
  }
  if (withLast) {
    n = noted.begin();
    const Noted* seen = findNoted(lines);
    if (seen && seen->textLength != kNoText) {
      out.lastLine.assign(texts, seen->textAt, seen->textLength);
    } else {
      std::string_view text;
      std::int64_t offset = 0;
      if (!refetch.read(lines, text, offset)) return false;
      out.lastLine.assign(text);
    }
  }
  return true;
}

}  // namespace data
