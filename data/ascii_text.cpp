#include "data/ascii_text.h"

#include <charconv>
#include <cstring>
#include <limits>

#include "data/line_scan.h"

namespace data {

void CommaToPoint(std::string& text) {
  for (char& c : text) {
    if (c == ',') c = '.';
  }
}

namespace {

inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The characters of a number in the form from_chars reads, without allocating for the usual
// lengths.
class NumberText {
 public:
  void push(char c) {
    if (n_ < sizeof small_) {
      small_[n_++] = c;
      return;
    }
    if (big_.empty()) big_.assign(small_, n_);
    big_.push_back(c);
    ++n_;
  }
  void truncate(std::size_t n) {
    n_ = n;
    if (!big_.empty()) big_.resize(n);
  }
  std::size_t size() const { return n_; }
  const char* data() const { return big_.empty() ? small_ : big_.data(); }

 private:
  char small_[64];
  std::size_t n_ = 0;
  std::string big_;
};

}  // namespace

namespace {

// The letters w (lower case) at p, in any case.
bool WordAt(const char* p, const char* end, std::string_view w) {
  if (end - p < static_cast<std::ptrdiff_t>(w.size())) return false;
  for (std::size_t k = 0; k < w.size(); ++k)
    if (static_cast<char>(p[k] | 0x20) != w[k]) return false;
  return true;
}

// The number at p as ReadDataNumber reads it; `stop` receives where it ends (p when there is
// none).
double ReadNumberAt(const char* p, const char* end, const char*& stop, bool* outOfRange = nullptr) {
  double value = 0;
  // Most values are plain numbers: a decimal comma is the only thing after one that could
  // still belong to it.
  if (ReadPlainDecimal(p, end, stop, value) && (stop == end || *stop != ',')) return value;
  const char* const start = p;
  stop = start;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (WordAt(p, end, "nan")) {
    stop = p + 3;
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (WordAt(p, end, "inf")) {
    stop = p + (WordAt(p, end, "infinity") ? 8 : 3);
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  NumberText num;
  bool digits = false, point = false, significant = false;
  std::int64_t intDigits = 0;     // significant digits before the mark
  std::int64_t leadingZeros = 0;  // zeros after the mark before the first significant digit
  for (; p < end; ++p) {
    const char c = *p;
    if (isDigit(c)) {
      num.push(c);
      digits = true;
      if (c != '0') significant = true;
      if (!point && significant) ++intDigits;
      if (point && !significant) ++leadingZeros;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
      num.push('.');
    } else {
      break;
    }
  }
  if (!digits) return 0;
  std::int64_t exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    const bool down = q < end && *q == '-';
    if (q < end && (*q == '+' || *q == '-')) ++q;
    if (q < end && isDigit(*q)) {
      num.push('e');
      if (down) num.push('-');
      for (; q < end && isDigit(*q); ++q) {
        num.push(*q);
        if (exponent < 1000000000) exponent = exponent * 10 + (*q - '0');
      }
      if (down) exponent = -exponent;
      p = q;
    }
  }
  stop = p;
  const auto res = std::from_chars(num.data(), num.data() + num.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    // The decimal magnitude of the first significant digit tells overflow from underflow.
    const std::int64_t magnitude = (intDigits > 0 ? intDigits : -leadingZeros) + exponent;
    value = significant && magnitude > 0 ? std::numeric_limits<double>::max() : 0;
    if (outOfRange && value != 0) *outOfRange = true;
  } else if (res.ec != std::errc()) {
    return 0;
  }
  return negative ? -value : value;
}

}  // namespace

double ReadDataNumber(std::string_view text, bool* outOfRange) {
  const char* stop = nullptr;
  return ReadNumberAt(text.data(), text.data() + text.size(), stop, outOfRange);
}

double ReadDataNumber(std::string_view text, std::size_t& used) {
  const char* stop = nullptr;
  const double value = ReadNumberAt(text.data(), text.data() + text.size(), stop);
  used = static_cast<std::size_t>(stop - text.data());
  return value;
}

void ReadDataPair(std::string_view line, double& x, double& y) {
  line = linescan::DataLineBody(line);
  const char* end = line.data() + line.size();
  const char* tab = nullptr;
  const char* stop = nullptr;
  // The TAB after a plain X is the line's first, and the key and the value it gives carry no
  // quotes; each is a field that ReadDataNumber reads as ReadPlainDecimal does.
  if (ReadPlainDecimal(line.data(), end, tab, x) && end - tab > 1 && *tab == '\t' &&
      ReadPlainDecimal(tab + 1, end, stop, y) && stop == end)
    return;
  std::string_view key, value;
  SplitKeyValue(line, key, value);
  const char* kend = key.data() + key.size();
  x = ReadNumberAt(key.data(), kend, stop);
  if (!value.empty() || line.find('\t') != std::string_view::npos) {
    y = ReadDataNumber(value);
    return;
  }
  // No TAB: columns that blanks separate, as other programs write them. The Y is the number
  // after the blanks that follow the X (0 when there is none).
  const char* at = stop;
  while (at < kend && (*at == ' ' || *at == '\t')) ++at;
  y = at > stop ? ReadDataNumber(std::string_view(at, static_cast<std::size_t>(kend - at))) : 0;
}

void SplitKeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
  key = {};
  value = {};
  if (line.empty()) return;
  // A TAB that is the last character does not split the line. Keys are short: look at a few
  // characters before calling on memchr.
  const std::size_t last = line.size() - 1;
  std::size_t tab = 0;
  while (tab < last && tab < 32 && line[tab] != '\t') ++tab;
  if (tab == 32 && tab < last) {
    const void* t = std::memchr(line.data() + tab, '\t', last - tab);
    tab = t ? static_cast<std::size_t>(static_cast<const char*>(t) - line.data()) : last;
  }
  if (tab == last) {
    key = line;
    if (key.back() == '\x13') key.remove_suffix(1);
  } else {
    key = line.substr(0, tab);
    value = line.substr(tab + 1);
  }
  key = StripQuotes(key);
  value = StripQuotes(value);
}

bool ReadKeyValueLine(TextLineReader& in, std::string& key, std::string& value) {
  key.clear();
  value.clear();
  std::string_view line;
  if (!in.next(line)) return false;
  std::string_view k, v;
  SplitKeyValue(line, k, v);
  key.assign(k);
  value.assign(v);
  return true;
}

std::int64_t CountDataLines(TextLineReader& in, std::string_view key) {
  if (key.substr(0, 5) != "_DATA") return 0;
  const std::int64_t start = in.tell();
  bool ended = false;
  const std::int64_t count = in.skipDataLines(std::numeric_limits<std::int64_t>::max(), ended);
  if (count != 0) in.seek(start);
  return count;
}

}  // namespace data
