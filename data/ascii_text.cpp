#include "data/ascii_text.h"

#include <charconv>
#include <cstring>
#include <limits>

#include "data/line_scan.h"
#include "platform/text_mark.h"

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
  std::size_t size() const { return n_; }
  const char* data() const { return big_.empty() ? small_ : big_.data(); }

 private:
  char small_[64];
  std::size_t n_ = 0;
  std::string big_;
};

// What a form adds to the decimal numbers every form reads.
struct Syntax {
  bool comma;      // "," is a decimal mark too
  bool dExponent;  // D or d introduces an exponent too
  bool radix;      // "&H" and "&O" whole numbers
  bool words;      // "NaN", "Inf", "Infinity"
  bool lineFeeds;  // line feeds before the number are blanks
};

constexpr Syntax SyntaxOf(NumberForm form) {
  switch (form) {
    case NumberForm::DataFile:
      return {true, false, false, true, false};
    case NumberForm::Import:
      return {true, true, true, true, false};
    case NumberForm::Typed:
      return {false, true, true, false, true};
  }
  return {};
}

inline bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Where a word ends a field: the end of the text, a blank, a quote or a line end.
inline bool endsField(const char* p, const char* end) {
  return p == end || isBlank(*p) || *p == '"' || *p == '\r' || *p == '\n';
}

// The letters w (lower case) at p, in any case, and the field ending right after them.
bool WordAt(const char* p, const char* end, std::string_view w) {
  if (end - p < static_cast<std::ptrdiff_t>(w.size())) return false;
  for (std::size_t k = 0; k < w.size(); ++k)
    if (static_cast<char>(p[k] | 0x20) != w[k]) return false;
  return endsField(p + w.size(), end);
}

// "&H..." or "&O..." at p; `stop` receives the end of its digits (p when there is none).
// `wide` tells a number of more than 32 bits, which no typed constant holds.
double ReadRadix(const char* p, const char* end, const char*& stop, bool& wide) {
  const int radix = (p[1] | 0x20) == 'h' ? 16 : 8;
  std::uint64_t v = 0;
  int digits = 0;
  const char* q = p + 2;
  for (; q < end; ++q) {
    const char c = *q;
    int d = -1;
    if (isDigit(c)) d = c - '0';
    if (radix == 16 && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') d = (c | 0x20) - 'a' + 10;
    if (d < 0 || d >= radix) break;
    v = v * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    if (v > 0xFFFFFFFFu) {
      wide = true;
      v = 0xFFFFFFFFu;  // the digits go on to the number's end
    }
    ++digits;
  }
  stop = digits > 0 ? q : p;
  if (digits == 0 || wide) return std::numeric_limits<double>::quiet_NaN();
  // As a typed constant: a short one is a 16-bit value, with its sign.
  const bool shortForm = radix == 16 ? digits <= 4 : v <= 0xFFFF;
  if (shortForm) return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// The number at p by the syntax, after blanks; `stop` receives where it ends (p when there is
// none: the value is then NaN).
double ReadNumberAt(const char* p, const char* end, const char*& stop, Syntax syntax,
                    bool* outOfRange) {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  double value = 0;
  // Most values are plain numbers: a decimal comma or an exponent of D is the only thing after
  // one that could still belong to it.
  if (ReadPlainDecimal(p, end, stop, value) &&
      (stop == end || (*stop != ',' && (*stop | 0x20) != 'd')))
    return value;
  const char* const start = p;
  stop = start;
  while (p < end && (isBlank(*p) || (syntax.lineFeeds && *p == '\n'))) ++p;
  if (syntax.radix && end - p >= 2 && *p == '&' && ((p[1] | 0x20) == 'h' || (p[1] | 0x20) == 'o')) {
    bool wide = false;
    const double v = ReadRadix(p, end, stop, wide);
    // A number the form cannot hold is no number of it.
    if (wide && outOfRange) *outOfRange = true;
    if (stop == p || wide) stop = start;
    return v;
  }
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (syntax.words) {
    if (WordAt(p, end, "nan")) {
      stop = p + 3;
      return kNone;
    }
    const std::size_t word = WordAt(p, end, "infinity") ? 8 : WordAt(p, end, "inf") ? 3 : 0;
    if (word > 0) {
      stop = p + word;
      return negative ? -std::numeric_limits<double>::infinity()
                      : std::numeric_limits<double>::infinity();
    }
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
    } else if ((c == '.' || (syntax.comma && c == ',')) && !point) {
      point = true;
      num.push('.');
    } else {
      break;
    }
  }
  if (!digits) return kNone;
  std::int64_t exponent = 0;
  const char letter = p < end ? static_cast<char>(*p | 0x20) : 0;
  if (letter == 'e' || (syntax.dExponent && letter == 'd')) {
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
    // The decimal magnitude of the first significant digit tells overflow from underflow. A
    // number beyond the range of a double is none that the field can give; one too small for it
    // is the nearest double, 0.
    const std::int64_t magnitude = (intDigits > 0 ? intDigits : -leadingZeros) + exponent;
    if (significant && magnitude > 0) {
      if (outOfRange) *outOfRange = true;
      stop = start;
      return kNone;
    }
    value = 0;
  } else if (res.ec != std::errc()) {
    stop = start;
    return kNone;
  }
  return negative ? -value : value;
}

// Blanks, then a double quote if any, from p.
const char* SkipOpening(const char* p, const char* end) {
  while (p < end && isBlank(*p)) ++p;
  if (p < end && *p == '"') ++p;
  return p;
}

}  // namespace

bool ReadDataNumber(std::string_view field, double& value, NumberForm form, bool* outOfRange) {
  const char* p = field.data();
  const char* const end = p + field.size();
  const char* stop = nullptr;
  // The usual field is a plain number that fills it.
  if (ReadPlainDecimal(p, end, stop, value) && stop == end) return true;
  p = SkipOpening(p, end);
  value = ReadNumberAt(p, end, stop, SyntaxOf(form), outOfRange);
  if (stop == p) {
    value = std::numeric_limits<double>::quiet_NaN();
    return false;
  }
  // Nothing but a closing quote and blanks after it.
  p = stop;
  while (p < end && isBlank(*p)) ++p;
  if (p < end && *p == '"') ++p;
  while (p < end && isBlank(*p)) ++p;
  if (p == end) return true;
  value = std::numeric_limits<double>::quiet_NaN();
  return false;
}

double ReadLeadingNumber(std::string_view text, std::size_t& used, NumberForm form,
                         bool* outOfRange) {
  const char* stop = nullptr;
  const double value =
      ReadNumberAt(text.data(), text.data() + text.size(), stop, SyntaxOf(form), outOfRange);
  used = static_cast<std::size_t>(stop - text.data());
  return value;
}

DataLineFields::DataLineFields(std::string_view line) {
  std::size_t b = 0, e = line.size();
  while (b < e && isBlank(line[b])) ++b;
  while (e > b && isBlank(line[e - 1])) --e;
  rest_ = line.substr(b, e - b);
  tabs_ = rest_.find('\t') != std::string_view::npos;
  done_ = rest_.empty();
}

bool DataLineFields::next(std::string_view& field) {
  if (done_) return false;
  const std::size_t at = tabs_ ? rest_.find('\t') : rest_.find(' ');
  if (at == std::string_view::npos) {
    field = rest_;
    done_ = true;
    return true;
  }
  field = rest_.substr(0, at);
  rest_.remove_prefix(at + 1);
  // Blanks that separate columns are one separator however many there are.
  if (!tabs_) rest_.remove_prefix(std::min(rest_.find_first_not_of(' '), rest_.size()));
  return true;
}

bool ReadDataPair(std::string_view line, double& x, double& y) {
  line = linescan::DataLineBody(line);
  const char* end = line.data() + line.size();
  const char* tab = nullptr;
  const char* stop = nullptr;
  // The TAB after a plain X is the line's first, and the value after it is the line's second
  // field when a plain Y fills it.
  if (ReadPlainDecimal(line.data(), end, tab, x) && end - tab > 1 && *tab == '\t' &&
      ReadPlainDecimal(tab + 1, end, stop, y) && stop == end)
    return true;
  // Any other line field by field; a field that is missing is empty, which holds no number.
  DataLineFields fields(line);
  std::string_view first, second;
  if (fields.next(first)) fields.next(second);
  const bool xRead = ReadDataNumber(first, x);
  const bool yRead = ReadDataNumber(second, y);
  return xRead && yRead;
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

void KeyLineTexts(const TextLineReader& in, std::string_view line, std::string& key,
                  std::string& value) {
  std::string_view k, v;
  SplitKeyValue(line, k, v);
  if (in.mark() == platform::TextMark::None) {
    key.assign(k);
    value.assign(v);
  } else {
    key = platform::Cp1252From(in.mark(), k);
    value = platform::Cp1252From(in.mark(), v);
  }
}

bool ReadKeyValueLine(TextLineReader& in, std::string& key, std::string& value) {
  key.clear();
  value.clear();
  std::string_view line;
  if (!in.next(line)) return false;
  KeyLineTexts(in, line, key, value);
  return true;
}

std::int64_t CountDataLines(TextLineReader& in, std::string_view key, linescan::DataFields fields,
                            std::int64_t* dataEnd) {
  if (key.substr(0, 5) != "_DATA") return 0;
  const std::int64_t start = in.tell();
  bool ended = false;
  const std::int64_t count =
      in.skipDataLines(std::numeric_limits<std::int64_t>::max(), ended, fields);
  if (dataEnd) *dataEnd = in.tell();
  if (count != 0) in.seek(start);
  return count;
}

}  // namespace data
