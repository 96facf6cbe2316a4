#include "data/ascii_text.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace data {

void CommaToPoint(std::string& text) {
  for (char& c : text) {
    if (c == ',') c = '.';
  }
}

namespace {

inline bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
// Whether a character after a number could still belong to it under the leading-number rule.
inline bool continuesNumber(char c) {
  return isBlank(c) || c == ',' || c == '.' || c == 'e' || c == 'E';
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

double ReadDataNumber(std::string_view text) {
  // Most values are plain numbers that fill their field: neither blanks nor words to look for.
  const char* end = text.data() + text.size();
  const char* stop = nullptr;
  double value = 0;
  if (ReadPlainDecimal(text.data(), end, stop, value) && stop == end) return value;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const std::string_view rest = text.substr(i);
  if (rest.substr(0, 3) == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (rest.substr(0, 3) == "Inf") return std::numeric_limits<double>::infinity();
  if (rest.substr(0, 4) == "-Inf") return -std::numeric_limits<double>::infinity();
  return ReadLeadingNumber(text);
}

double ReadLeadingNumber(std::string_view text) {
  // The usual field is a plain number that from_chars reads as it stands. It may not when what
  // follows could still belong to the number under the rule (blanks, a comma, an exponent or a
  // second mark), so those go the long way.
  if (!text.empty()) {
    const char* p = text.data();
    const char* end = p + text.size();
    const char* stop = nullptr;
    double value = 0;
    if (ReadPlainDecimal(p, end, stop, value) && (stop == end || !continuesNumber(*stop)))
      return value;
    const char* digit = *p == '-' ? p + 1 : p;
    if (digit < end &&
        (isDigit(*digit) || (*digit == '.' && digit + 1 < end && isDigit(digit[1])))) {
      const auto res = std::from_chars(p, end, value);
      if (res.ec == std::errc() && (res.ptr == end || !continuesNumber(*res.ptr))) return value;
    }
  }
  const std::size_t len = text.size();
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < len && isBlank(text[i])) ++i;
  };
  NumberText num;
  skipBlanks();
  bool negative = false;
  if (i < len && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool digits = false;
  bool point = false;
  std::int64_t intDigits = 0;     // significant digits before the mark
  std::int64_t leadingZeros = 0;  // zeros after the mark before the first significant digit
  bool significant = false;
  for (;;) {
    skipBlanks();
    if (i >= len) break;
    const char c = text[i];
    if (isDigit(c)) {
      num.push(c);
      digits = true;
      if (c != '0') significant = true;
      if (!point && significant) ++intDigits;
      if (point && !significant) ++leadingZeros;
      ++i;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
      num.push('.');
      ++i;
    } else {
      break;
    }
  }
  if (!digits) return 0;

  std::int64_t exponent = 0;
  const std::size_t mantissaEnd = num.size();
  if (i < len && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    skipBlanks();
    bool expNegative = false;
    if (i < len && (text[i] == '+' || text[i] == '-')) {
      expNegative = text[i] == '-';
      ++i;
    }
    num.push('e');
    if (expNegative) num.push('-');
    bool expDigits = false;
    for (;;) {
      skipBlanks();
      if (i >= len || !isDigit(text[i])) break;
      num.push(text[i]);
      if (exponent < 1000000000) exponent = exponent * 10 + (text[i] - '0');
      expDigits = true;
      ++i;
    }
    if (!expDigits) {
      num.truncate(mantissaEnd);
      exponent = 0;
    } else if (expNegative) {
      exponent = -exponent;
    }
  }

  double value = 0;
  const auto res = std::from_chars(num.data(), num.data() + num.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    if (!significant) return 0;
    // Decimal magnitude of the first significant digit decides overflow or underflow.
    const std::int64_t magnitude = (intDigits > 0 ? intDigits : -leadingZeros) + exponent;
    if (magnitude <= 0) return 0;
    value = std::numeric_limits<double>::max();
  } else if (res.ec != std::errc()) {
    return 0;
  }
  return negative ? -value : value;
}

void ReadDataPair(std::string_view line, double& x, double& y) {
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
  x = ReadDataNumber(key);
  y = ReadDataNumber(value);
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
