#include "data/ascii_trace.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/app_state.h"
#include "core/numeric.h"
#include "data/ascii_text.h"
#include "data/data_line_index.h"
#include "data/data_line_sampler.h"
#include "data/file_paths.h"
#include "data/trace_file.h"

namespace data {
namespace {

constexpr std::string_view kCrLf = "\r\n";
// Read size of the load, which passes a whole file.
constexpr std::size_t kLoadChunk = 256 * 1024;

std::string_view TrimSpaces(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A 64-bit value kept in a 32-bit field: beyond the float range it keeps the largest of its sign.
float ToSingle(double v) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (v > kMax) return std::numeric_limits<float>::max();
  if (v < -kMax) return -std::numeric_limits<float>::max();
  return static_cast<float>(v);
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Splits at CR LF, and at a CR or LF standing alone: a line break of any kind inside a text
// would otherwise end its key line early and make the file unreadable.
template <typename F>
void ForEachLine(std::string_view text, F&& f) {
  while (!text.empty()) {
    const std::size_t p = text.find_first_of("\r\n");
    if (p == std::string_view::npos) {
      f(text);
      return;
    }
    f(text.substr(0, p));
    std::size_t skip = 1;
    if (text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n') skip = 2;
    text.remove_prefix(p + skip);
  }
}

// A text written on one line: line breaks become spaces.
std::string OneLine(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return s;
}

void KeyText(std::string& out, std::string_view key, std::string_view text) {
  out += '"';
  out += key;
  out += "\"\t\"";
  out += text;
  out += '"';
  out += kCrLf;
}

void KeyNumber(std::string& out, std::string_view key, double value) {
  out += '"';
  out += key;
  out += "\"\t";
  out += AsciiNumberText(value);
  out += kCrLf;
}

}  // namespace

void AppendTextKeyLine(std::string& out, std::string_view key, std::string_view text) {
  KeyText(out, key, text);
}

void AppendNumberKeyLine(std::string& out, std::string_view key, double value) {
  KeyNumber(out, key, value);
}

void ForEachTextLine(std::string_view text, const std::function<void(std::string_view)>& f) {
  ForEachLine(text, f);
}

namespace {

// Rounds the decimal digits d[0..n) to their first `keep`, half away from zero as the number
// formatter does; a carry out of the first digit makes them "1000..." and raises exp10.
void RoundDigitsHalfUp(char* d, int n, int keep, int& exp10) {
  if (keep >= n) {
    for (int i = n; i < keep; ++i) d[i] = '0';
    return;
  }
  if (d[keep] < '5') return;
  int i = keep - 1;
  while (i >= 0 && d[i] == '9') d[i--] = '0';
  if (i >= 0) {
    ++d[i];
  } else {
    d[0] = '1';  // every kept digit was 9: "1" and zeros, one place higher
    ++exp10;
  }
}

constexpr int kFifteen = 15;

// The first 15 significant digits of a > 0 as printf's "%.14e" rounds them (to_chars with that
// precision rounds alike), and the decimal exponent. The text is "d.dddddddddddddde+XX".
void FifteenDigits(double a, char* digits, int& exp10) {
  char text[40];
  const auto r =
      std::to_chars(text, text + sizeof text, a, std::chars_format::scientific, kFifteen - 1);
  digits[0] = text[0];
  std::memcpy(digits + 1, text + 2, kFifteen - 1);
  const char* p = text + kFifteen + 2;  // the exponent's sign
  int e = 0;
  for (const char* q = p + 1; q < r.ptr; ++q) e = e * 10 + (*q - '0');
  exp10 = *p == '-' ? -e : e;
}

// Powers of ten that doubles hold exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// a x 10^k with one rounding, for |k| <= 22.
double Scaled(double a, int k) {
  return k >= 0 ? a * kExactPowers[k] : a / kExactPowers[-k];
}

// The quick way to the six digits (100000..999999) and the exponent that rounding the first 15
// digits to 6, half up, gives: a is scaled so that the six digits are its whole part, and the
// rest decides. Rounded to 15 digits first, a rest of 0.4999999995 already rounds up. False
// when a lies too near that boundary for one rounding error to be ruled out (the exact digits
// decide then), or out of the range the exact powers cover.
bool QuickSixDigits(double a, std::int32_t& six, int& exp10) {
  if (!(a >= 1e-17 && a < 1e27)) return false;
  // The decimal exponent from the binary one: right, or one too small (corrected below).
  std::uint64_t bits = 0;
  std::memcpy(&bits, &a, sizeof bits);
  const int binary = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  int e = static_cast<int>(std::floor(binary * 0.30102999566398120));
  constexpr int kMostPower = 22;
  auto inRange = [](int k) { return k >= -kMostPower && k <= kMostPower; };
  if (!inRange(5 - e) || !inRange(4 - e)) return false;
  double y = Scaled(a, 5 - e);
  if (y >= 1e6) y = Scaled(a, 5 - ++e);
  if (!(y >= 1e5 && y < 1e6)) return false;
  const double whole = std::floor(y);
  const double rest = y - whole;
  constexpr double kUpFrom = 0.5 - 5e-10;
  if (std::fabs(rest - kUpFrom) < 1e-8) return false;
  six = static_cast<std::int32_t>(whole) + (rest >= kUpFrom ? 1 : 0);
  if (six == 1000000) {
    six = 100000;
    ++e;
  }
  exp10 = e;
  return true;
}

// The same for the whole-number form, 1e5 <= a < 1e9: rounded at the units, after the 15
// digits, of which 14 - exp10 are decimals.
bool QuickWholeNumber(double a, std::int64_t& n) {
  const int e = a < 1e6 ? 5 : a < 1e7 ? 6 : a < 1e8 ? 7 : 8;
  const double whole = std::floor(a);
  const double rest = a - whole;  // exact
  const double unit = kExactPowers[14 - e];
  const double upFrom = 0.5 - 0.5 / unit;
  if (std::fabs(rest - upFrom) < 1e-3 / unit) return false;
  n = static_cast<std::int64_t>(whole) + (rest >= upFrom ? 1 : 0);
  return true;
}

}  // namespace

namespace {

// The number formatter's six-significant-digit text, without its general pattern machinery:
// the same 15 significant digits, the same half-up rounding of those digits, and the same choice
// between the plain, whole and exponent forms by the magnitude of the value. `back` receives the
// value the text reads back as where it is known on the way (NaN where it is not).
void AppendSixDigits(std::string& out, double value, double& back) {
  back = std::numeric_limits<double>::quiet_NaN();
  // The formatter has no text for these; the trace readers read them back as such.
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "Inf" : "-Inf";
    back = value;
    return;
  }
  const double a = std::fabs(value);
  if (a == 0) {
    out += '0';
    back = 0;
    return;
  }
  // A decimal mark other than "." or "," reaches the plain form through the locale's pattern:
  // the general formatter keeps it.
  const std::string& mark = core::gDecimalSeparator;
  if (mark.size() != 1 || (mark[0] != '.' && mark[0] != ',')) {
    out += core::FormatSignificant(value, 6, false);
    return;
  }

  char text[48];
  char* o = text;
  if (value < 0) *o++ = '-';
  const double sign = value < 0 ? -1 : 1;
  const bool wholeForm = a >= 1e5 && a < 1e9;
  std::int64_t n = 0;
  if (wholeForm && QuickWholeNumber(a, n)) {
    o = std::to_chars(o, text + sizeof text, n).ptr;
    out.append(text, o);
    back = sign * static_cast<double>(n);
    return;
  }
  char d[kFifteen + 2];
  int exp10 = 0;
  std::int32_t six = 0;
  const bool quick = !wholeForm && QuickSixDigits(a, six, exp10);
  char whole[kFifteen + 2];
  if (quick) {
    std::to_chars(d, d + 6, six);
    // The text's value, rounded once as the readers round it.
    back = sign * Scaled(six, exp10 - 5);
  } else {
    FifteenDigits(a, whole, exp10);
  }

  if (wholeForm) {
    // Whole number: rounded at the units.
    int e = exp10;
    RoundDigitsHalfUp(whole, kFifteen, exp10 + 1, e);
    o = std::copy(whole, whole + exp10 + 1, o);
    if (e != exp10) *o++ = '0';  // the carry added a digit
    out.append(text, o);
    return;
  }

  if (!quick) {
    std::copy(whole, whole + kFifteen, d);
    RoundDigitsHalfUp(d, kFifteen, 6, exp10);
  }
  int k = 6;  // significant digits left once trailing zeros go
  while (k > 1 && d[k - 1] == '0') --k;

  if (a >= 0.001 && a < 1e5) {
    // Plain form: the rounded digits with the decimal point where exp10 puts it.
    const int intCount = exp10 + 1;
    if (intCount <= 0) {
      *o++ = '0';
      *o++ = '.';
      o = std::fill_n(o, -intCount, '0');
      o = std::copy(d, d + k, o);
    } else if (k <= intCount) {
      o = std::copy(d, d + k, o);
      o = std::fill_n(o, intCount - k, '0');
    } else {
      o = std::copy(d, d + intCount, o);
      *o++ = '.';
      o = std::copy(d + intCount, d + k, o);
    }
    out.append(text, o);
    return;
  }
  // Exponent form: "1.23457e-5", "2e12".
  *o++ = d[0];
  if (k > 1) {
    *o++ = '.';
    o = std::copy(d + 1, d + k, o);
  }
  *o++ = 'e';
  if (exp10 < 0) *o++ = '-';
  o = std::to_chars(o, text + sizeof text, std::abs(exp10)).ptr;
  out.append(text, o);
}

// The digits d[0..n) of a number a x 10^exp10 = d.ddd x 10^exp10 (a > 0, finite, its sign
// `negative`), in the form six digits would have at its magnitude: plain from 0.001 up to 1e9
// (decimals where the whole form's units are too few), else the exponent form. Written at o;
// returns the end.
char* LayOut(char* o, bool negative, double a, const char* d, int n, int exp10) {
  while (n > 1 && d[n - 1] == '0') --n;
  if (negative) *o++ = '-';
  if (a >= 0.001 && a < 1e9) {
    const int intCount = exp10 + 1;
    if (intCount <= 0) {
      *o++ = '0';
      *o++ = '.';
      o = std::fill_n(o, -intCount, '0');
      return std::copy(d, d + n, o);
    }
    if (n <= intCount) return std::fill_n(std::copy(d, d + n, o), intCount - n, '0');
    o = std::copy(d, d + intCount, o);
    *o++ = '.';
    return std::copy(d + intCount, d + n, o);
  }
  *o++ = d[0];
  if (n > 1) {
    *o++ = '.';
    o = std::copy(d + 1, d + n, o);
  }
  *o++ = 'e';
  return std::to_chars(o, o + 8, exp10).ptr;
}

// A number a (> 0) as nine significant digits and the decimal exponent of the first: a is
// scaled once so that they are its whole part, rounded. False where a, or their texts, lie out of
// the range the exact powers cover.
struct NineDigits {
  std::int64_t digits = 0;  // 100000000 .. 999999999
  int exp10 = 0;

  bool of(double a) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    const int binary = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    int e = static_cast<int>(std::floor(binary * 0.30102999566398120));
    if (!inRange(8 - e) || !inRange(7 - e)) return false;
    double y = Scaled(a, 8 - e);
    if (y >= 1e9) y = Scaled(a, 8 - ++e);
    if (!(y >= 1e8 && y < 1e9)) return false;
    digits = static_cast<std::int64_t>(std::nearbyint(y));
    if (digits == 1000000000) {
      digits = 100000000;
      ++e;
    }
    exp10 = e;
    // The texts of 6 to 9 of them (one place higher after a carry) are read back with one exact
    // power.
    return inRange(e + 1 - 5) && inRange(e - 8);
  }
  // The first k (6 to 9) of them, rounded half up, in q (k digits) and e (the exponent of the
  // first): whether their text reads back as the single of `value` (its sign theirs).
  bool giveBack(int k, double value, std::int64_t& q, int& e) const {
    std::int64_t div = 1;
    for (int i = k; i < 9; ++i) div *= 10;
    q = (digits + div / 2) / div;
    e = exp10;
    if (q == 1000000000 / div) {
      q /= 10;
      ++e;
    }
    const int scale = e - (k - 1);
    const double back = Scaled(static_cast<double>(q), scale);
    return static_cast<float>(value < 0 ? -back : back) == static_cast<float>(value);
  }

 private:
  static bool inRange(int k) { return k >= -22 && k <= 22; }
};

}  // namespace

// Six significant digits, as the format has always had them, where they read back as the value
// the trace keeps (core::ReadsBackAs); else the digits of the shortest text of what it keeps (the
// single, or the double where single precision does not hold it), or more where those do not
// read back so. A trace whose values six digits hold is written as it always was.
void AppendAsciiNumber(std::string& out, double value) {
  const double a = std::fabs(value);
  const bool single =
      a >= std::numeric_limits<float>::min() && a <= std::numeric_limits<float>::max();
  char sci[40], d[24], text[48];
  // Most values of a trace are singles: where six significant digits cannot give one back (most
  // of an acquisition's), the first of 7, 8 or 9 that do, without the six-digit text. (From 1e5
  // to 1e9 the format writes whole numbers, of up to nine digits.)
  NineDigits nine;
  if (single && !(a >= 1e5 && a < 1e9) && nine.of(a)) {
    std::int64_t q = 0;
    int e = 0;
    if (!nine.giveBack(6, value, q, e)) {
      for (int k = 7; k <= 9; ++k) {
        if (!nine.giveBack(k, value, q, e)) continue;
        const int n = static_cast<int>(std::to_chars(d, d + sizeof d, q).ptr - d);
        out.append(text, LayOut(text, value < 0, a, d, n, e));
        return;
      }
    }
  }
  const std::size_t at = out.size();
  double back = 0;
  AppendSixDigits(out, value, back);
  if (std::isnan(value)) return;
  if (std::isnan(back)) ReadDataNumber(std::string_view(out).substr(at), back);
  if (core::ReadsBackAs(back, value)) return;
  // X 10 us apart near 10 s: six digits write 10 for ten of them.
  out.resize(at);
  const char* end = core::ShortestScientific(sci, sci + sizeof sci, a, single);
  int exp10 = 0;
  int n = core::ScientificParts(sci, end, d, exp10);
  // A text at a hair from halfway between two singles reads back as the other one, and the
  // shortest of the largest single (3.4028235e38) lies beyond it, where its readers hold no
  // single: more digits of the value, until one does not.
  for (int digits = n;; ++digits) {
    char* const stop = LayOut(text, value < 0, a, d, n, exp10);
    const char* read = nullptr;
    const bool plain = ReadPlainDecimal(text, stop, read, back) && read == stop;
    if (!plain) ReadDataNumber(std::string_view(text, static_cast<std::size_t>(stop - text)), back);
    if (digits >= core::kMostDigits || core::ReadsBackAs(back, value)) {
      out.append(text, stop);
      return;
    }
    end = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, digits).ptr;
    n = core::ScientificParts(sci, end, d, exp10);
  }
}

std::string AsciiNumberText(double value) {
  std::string text;
  AppendAsciiNumber(text, value);
  return text;
}

// --- Reading --------------------------------------------------------------------------------

std::string ShownLine(std::string_view line) {
  constexpr std::size_t kMostShown = 80;
  if (line.size() <= kMostShown) return std::string(line);
  return std::string(line.substr(0, kMostShown)) + "...";
}

std::string LineRefusal(std::int64_t number, std::string_view line, std::string_view what) {
  const std::string head = "Line " + std::to_string(number) + " of the file";
  if (line.empty()) return head + " is empty, not " + std::string(what);
  return head + ", " + ShownLine(line) + ", is not " + std::string(what);
}

bool HeaderLines::next(TextLineReader& in, std::string& key, std::string& value) {
  std::string_view line;
  const bool got = in.next(line);
  if (!got) line = {};
  KeyLineTexts(in, line, key, value);
  ++number_;
  ended_ = !got;
  line_.assign(line);
  return got;
}

std::string HeaderLines::refusal() const {
  if (ended_) return {};
  // A key line splits at a TAB before its last character; the "_DATA" line is the one line of
  // the header that is not a key and its value.
  const std::size_t tab = line_.find('\t');
  std::string_view key, value;
  SplitKeyValue(line_, key, value);
  if ((tab != std::string::npos && tab + 1 < line_.size()) || key.substr(0, 5) == "_DATA")
    return {};
  return LineRefusal(number_, line_, "a key and its value separated by a TAB.");
}

std::string HeaderLines::misplaced(std::string_view key) const {
  if (ended_) return {};
  if (std::string why = refusal(); !why.empty()) return why;
  return "Line " + std::to_string(number_) + " of the file, " + ShownLine(line_) +
         ", stands where the \"" + std::string(key) + "\" line belongs.";
}

std::string LastXRefusal(double firstX, double step, std::int64_t points) {
  const double last = firstX + step * static_cast<double>(points - 1);
  if (std::fabs(last) <= std::numeric_limits<float>::max()) return {};
  return "The X of point " + std::to_string(points) + ", " +
         core::FormatSignificant(last, 6, false) +
         ", that the first X and the step give lies beyond the range of single-precision "
         "numbers.";
}

std::string NoDataReason(TextLineReader& in, std::int64_t dataStart, std::int64_t dataLine,
                         int yColumns, bool withX) {
  std::string_view line;
  if (!in.seek(dataStart) || !in.next(line))
    return std::string(TraceFileErrorReason(TraceFileError::MissingData));
  const std::string head = "Line " + std::to_string(dataLine + 1) + " of the file";
  if (line.find_first_not_of(" \t") == std::string_view::npos)
    return head + ", where the data begin, is empty.";
  const std::string ys = yColumns == 1
                             ? (withX ? std::string("its Y") : std::string("a Y"))
                             : "a Y for each of its " + std::to_string(yColumns) + " columns";
  return head + ", " + ShownLine(line) + ", where the data begin, is not " +
         (withX ? "an X and " : "") + ys + ".";
}

bool StepFormHolds(double firstX, float step, std::int64_t points) {
  // LastXRefusal refuses an infinite or NaN first X or step too.
  return !core::SingleLoses(firstX) && LastXRefusal(firstX, step, points).empty();
}

TraceFileError ReadHeaderSingle(std::string_view value, std::string_view key, double& number,
                                std::string& refusal, bool placesX) {
  bool beyond = false;
  const std::string name = "\"" + std::string(key) + "\"";
  if (!ReadDataNumber(value, number, NumberForm::DataFile, &beyond) && !beyond) {
    refusal = core::SingleRefusalText(value, name, std::numeric_limits<double>::quiet_NaN());
    return TraceFileError::BadHeader;
  }
  if (beyond) number = std::numeric_limits<double>::infinity();
  // A step or a first X that is an infinity or a NaN places no point: no X is there.
  if (core::SingleLoses(number) || beyond || (placesX && !std::isfinite(number))) {
    refusal = core::SingleRefusalText(value, name, number);
    return TraceFileError::Unheld;
  }
  return TraceFileError::None;
}

AsciiTraceFile::AsciiTraceFile(std::size_t chunkSize) : in_(chunkSize) {}

TraceFileError AsciiTraceFile::open(const std::string& path) {
  if (TraceFileError e = openKeys(path); e != TraceFileError::None) return e;
  const std::int64_t n = CountDataLines(in_, "_DATA", dataFields());
  if (in_.failed()) {
    in_.close();
    return TraceFileError::Unreadable;
  }
  if (n == 0) {
    in_.close();
    return TraceFileError::MissingData;
  }
  if (n > std::numeric_limits<std::int32_t>::max()) {
    in_.close();
    return TraceFileError::TooManyLines;
  }
  setDataLineCount(static_cast<std::int32_t>(n));
  return TraceFileError::None;
}

void AsciiTraceFile::setDataLineCount(std::int32_t lines) {
  lines_ = lines;
  // Back to data line 1 at the next read.
  nextLine_ = std::numeric_limits<std::int32_t>::max();
}

TraceFileError AsciiTraceFile::openKeys(const std::string& path, std::int64_t keysWithin) {
  in_.close();
  header_ = DataSetHeader{};
  markers_ = MarkerList{};
  step_ = firstX_ = 0;
  lines_ = 0;
  dataStart_ = 0;
  dataLine_ = 0;
  nextLine_ = 1;
  rereadable_ = false;
  refusal_.clear();

  if (!in_.open(path)) {
    // Why not: no such file (or not a regular one), or no right to read it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
      return errno == ENOENT ? TraceFileError::Missing : TraceFileError::Unreadable;
    if (S_ISDIR(st.st_mode)) return TraceFileError::Folder;
    return S_ISREG(st.st_mode) ? TraceFileError::Unreadable : TraceFileError::NotRegular;
  }
  in_.setReadLimit(keysWithin);
  if (in_.size() == 0) {
    in_.close();
    return TraceFileError::Empty;
  }
  auto fail = [this](TraceFileError e) {
    in_.close();
    return e;
  };

  std::string_view first;
  if (platform::IsUtf16(in_.mark())) return fail(TraceFileError::Utf16Text);
  if (!in_.next(first))
    return fail(in_.failed() ? TraceFileError::Unreadable : TraceFileError::WrongMagic);
  if (!StartsWith(first, fxa::kMagicLine)) return fail(TraceFileError::WrongMagic);
  const bool wholeMagic = first == fxa::kMagicLine;

  std::string key, value;
  HeaderLines keys;
  // The next line of the header; false, the file refused, for one that is no key line (a key and
  // its value separated by a TAB) but the "_DATA" line: its text is no key's value.
  auto readOn = [&] {
    keys.next(in_, key, value);
    refusal_ = keys.refusal();
    return refusal_.empty();
  };
  if (!readOn()) return fail(TraceFileError::BadHeader);

  if (StartsWith(key, "_COMMENT")) {
    header_.Comment = TrimSpaces(value);
    if (!readOn()) return fail(TraceFileError::BadHeader);
    while (StartsWith(key, "_COMMENT")) {
      header_.Comment += kCrLf;
      header_.Comment += TrimSpaces(value);
      if (!readOn()) return fail(TraceFileError::BadHeader);
    }
  }

  // Stopped-flow texts: the title, the sequence lines, the configuration last. Every line is
  // read, however long the sequence.
  std::int64_t hvx = 0;
  std::string last;
  while (key == "_HVX") {
    ++hvx;
    if (hvx == 1) header_.SfTitle = TrimSpaces(value);
    if (hvx == 2) header_.SfSequence = TrimSpaces(value);
    if (hvx >= 4) {
      header_.SfSequence += kCrLf;
      header_.SfSequence += last;
    }
    last = TrimSpaces(value);
    if (!readOn()) return fail(TraceFileError::BadHeader);
  }
  if (hvx > 0) header_.SfConfig = last;

  if (key == "_UNITX") {
    header_.XUnit = value;
    if (!readOn()) return fail(TraceFileError::BadHeader);
  } else {
    header_.XUnit = "s";
  }
  // The keys come in their order: a key line out of it is named, where the file may well hold
  // what was looked for.
  if (key != "_UNITY") {
    refusal_ = keys.misplaced("_UNITY");
    return fail(TraceFileError::MissingYUnit);
  }
  header_.YUnit = value;

  // A marker, the step and the first X are numbers that single precision holds, or the header
  // is damaged: what the trace keeps of them is a single.
  double number = 0;
  auto single = [&](double& to, bool placesX) {
    const TraceFileError e = ReadHeaderSingle(value, key, to, refusal_, placesX);
    if (e != TraceFileError::None) fail(e);
    return e;
  };
  if (!readOn()) return fail(TraceFileError::BadHeader);
  std::int16_t marks = 0;
  while (key == "_MARK") {
    if (const TraceFileError e = single(number, false); e != TraceFileError::None) return e;
    if (marks < kMaxMarkers) {
      ++marks;
      markers_.X[static_cast<std::size_t>(marks)] = static_cast<float>(number);
    }
    if (!readOn()) return fail(TraceFileError::BadHeader);
  }
  markers_.Count = marks;
  markers_.X.resize(static_cast<std::size_t>(marks) + 1);

  const bool stepLine = key == "_DELTAT" || key == "_DELTAX";
  if (stepLine) {
    if (const TraceFileError e = single(step_, true); e != TraceFileError::None) return e;
    if (!readOn()) return fail(TraceFileError::BadHeader);
  }
  header_.XStep = step_;
  if (key == "_FIRSTX") {
    if (const TraceFileError e = single(firstX_, true); e != TraceFileError::None) return e;
    if (!readOn()) return fail(TraceFileError::BadHeader);
  }

  if (in_.failed()) return fail(TraceFileError::Unreadable);
  if (key.substr(0, 5) != "_DATA") {
    refusal_ = keys.misplaced("_DATA");
    return fail(TraceFileError::MissingData);
  }
  dataStart_ = in_.tell();
  dataLine_ = keys.number();
  nextLine_ = 1;
  // The re-read takes the step from the first step line and then wants the "_DATA" line as
  // written; without a step line any line whose key is "_DATA" will do.
  rereadable_ = wholeMagic && (stepLine ? keys.line() == fxa::kDataLine : key == "_DATA");
  return TraceFileError::None;
}

bool AsciiTraceFile::moveTo(std::int32_t n) {
  if (!in_.isOpen() || n < 1 || n > lines_) return false;
  if (n < nextLine_) {
    if (!in_.seek(dataStart_)) return false;
    nextLine_ = 1;
  }
  const std::int64_t want = n - nextLine_;
  const std::int64_t skipped = in_.skip(want);
  nextLine_ += static_cast<std::int32_t>(skipped);
  return skipped == want;
}

bool AsciiTraceFile::readPoints(std::int32_t first, std::int32_t factor, std::int32_t count,
                                std::vector<double>& X, std::vector<double>& Y) {
  if (first < 1 || factor < 1 || count < 0) return false;
  if (count == 0) return true;
  if (first + static_cast<std::int64_t>(factor) * (count - 1) > lines_) return false;
  const auto need = static_cast<std::size_t>(count) + 1;
  if (X.size() < need) X.assign(need, 0.0);
  if (Y.size() < need) Y.assign(need, 0.0);
  if (!moveTo(first)) return false;

  const bool constant = step_ != 0;
  std::string_view line;
  for (std::int32_t j = 1; j <= count; ++j) {
    if (j > 1) {
      const std::int64_t skipped = in_.skip(factor - 1);
      nextLine_ += static_cast<std::int32_t>(skipped);
      if (skipped != factor - 1) return false;
    }
    if (!in_.next(line)) return false;
    const std::int64_t index = nextLine_;
    ++nextLine_;
    // The counted lines are data: every field the point needs holds a number.
    if (constant) {
      X[static_cast<std::size_t>(j)] = firstX_ + step_ * static_cast<double>(index - 1);
      Y[static_cast<std::size_t>(j)] = ReadKeyNumber(line);
    } else {
      ReadDataPair(line, X[static_cast<std::size_t>(j)], Y[static_cast<std::size_t>(j)]);
    }
  }
  return true;
}

namespace {

// Beyond this many bytes after the data, their lines are not counted: a crash can leave
// gigabytes of zeros at a file's end, which the load need not read to tell of them.
constexpr std::int64_t kCountedTail = 16 << 20;

}  // namespace

std::string TextAfterDataNotice(const std::string& path, TextLineReader& in, std::int64_t from,
                                std::int64_t points) {
  const std::int64_t size = IdentityOfOpenFile(in.descriptor()).Size;
  if (size <= from) return {};
  const std::string head = "The data of " + path + " end after " + std::to_string(points) +
                           (points == 1 ? " point" : " points") + ": the ";
  if (size - from > kCountedTail)
    return head + std::to_string(size - from) + " bytes after them are not data and were not read.";
  std::vector<char> block(1 << 16);
  std::int64_t lines = 0;
  bool holding = false;  // the line read so far holds a byte other than a CR
  for (std::int64_t at = from; at < size;) {
    const std::int64_t got = in.readAt(at, block.data(), block.size());
    if (got <= 0) break;
    for (std::int64_t i = 0; i < got; ++i) {
      const char c = block[static_cast<std::size_t>(i)];
      if (c == '\n') {
        lines += holding ? 1 : 0;
        holding = false;
      } else if (c != '\r') {
        holding = true;
      }
    }
    at += got;
  }
  lines += holding ? 1 : 0;
  if (lines == 0) return {};
  return head +
         (lines == 1 ? std::string("line after them is")
                     : std::to_string(lines) + " lines after them are") +
         " not data and " + (lines == 1 ? "was" : "were") + " not read.";
}

TraceReadResult ReadAsciiTrace(const std::string& path) {
  // Large reads: a huge file is passed whole once.
  AsciiTraceFile file(kLoadChunk);
  if (TraceFileError e = file.openKeys(path); e != TraceFileError::None)
    return ReadFailure(e, path, file.refusal());

  TraceReadResult result;
  TraceData& t = result.trace;
  t.Header = file.header();
  t.Markers = file.markers();
  DataSetHeader& h = t.Header;
  const double step = file.step(), firstX = file.firstX();

  // Data lines 1, 1 + f, 1 + 2f, ... of a huge file, read as they are counted.
  DataLineSample sample;
  auto keep = [&](std::int64_t k, std::string_view line) {
    const auto j = static_cast<std::size_t>(k + 1);
    if (t.X.size() <= j) {
      t.X.resize(static_cast<std::size_t>(kDecimatedPoints) + 1, 0.0);
      t.Y.resize(static_cast<std::size_t>(kDecimatedPoints) + 1, 0.0);
    }
    if (step != 0) {
      t.X[j] = firstX + step * static_cast<double>(k * sample.factor);
      t.Y[j] = ReadKeyNumber(line);
    } else {
      ReadDataPair(line, t.X[j], t.Y[j]);
    }
  };
  if (!SampleDataLines(file.reader(), file.dataFields(), kMaxWholePoints, kDecimatedPoints,
                       step == 0, keep, sample))
    return ReadFailure(TraceFileError::Unreadable, path);
  if (sample.lines == 0)
    return ReadFailure(
        TraceFileError::MissingData, path,
        NoDataReason(file.reader(), file.dataStart(), file.dataLine(), 1, step == 0));
  if (sample.lines > std::numeric_limits<std::int32_t>::max())
    return ReadFailure(TraceFileError::TooManyLines, path);
  const auto n = static_cast<std::int32_t>(sample.lines);
  // What followed the data, which the data's count left out.
  result.notice = TextAfterDataNotice(path, file.reader(), sample.end, n);

  // The X the step gives the last point must be one the header's last X holds.
  if (step != 0) {
    if (std::string why = LastXRefusal(firstX, step, n); !why.empty())
      return ReadFailure(TraceFileError::Unheld, path, why);
  }
  double lastX = 0;
  if (n <= kMaxWholePoints) {
    file.setDataLineCount(n);
    h.Decimation = 0;
    t.Count = n;
    if (!file.readPoints(1, 1, n, t.X, t.Y)) return ReadFailure(TraceFileError::Unreadable, path);
    lastX =
        step != 0 ? static_cast<double>(n - 1) * step + firstX : t.X[static_cast<std::size_t>(n)];
  } else {
    h.Decimation = static_cast<std::int32_t>(sample.factor);
    t.Count = kDecimatedPoints;
    if (step != 0) {
      lastX = static_cast<double>(n - 1) * step + firstX;
    } else {
      lastX = ReadKeyNumber(sample.lastLine);
    }
    // Later zooms start from the positions of the lines just read.
    if (file.rereadable() && sample.factor == DataLineStride(n)) {
      DataLineIndex index;
      index.path = path;
      index.stamp = file.reader().stamp();
      index.lines = n;
      index.dataStart = file.dataStart();
      index.keys.step = step;
      index.stride = sample.factor;
      index.offset = std::move(sample.offsets);
      index.maxBefore.push_back(-std::numeric_limits<double>::infinity());
      std::lock_guard lock(DataLineIndexes().mutex());
      DataLineIndex& kept = DataLineIndexes().put(std::move(index));
      // A zoom of a file with X on every line needs the largest X before each position: they
      // are read while the trace is drawn.
      if (step == 0) StartXScan(kept);
    }
  }
  h.PointCount = n;
  h.FirstX = ToSingle(t.X[1]);
  h.LastX = ToSingle(lastX);
  h.FileKind = kAsciiTraceFile;
  h.FromMultiY = 0;
  h.XAscending = -1;
  h.Source = file.reader().kept();
  return result;
}

// --- Writing --------------------------------------------------------------------------------

std::string AsciiHeaderText(const DataSetHeader& header, const MarkerList& markers, double firstX,
                            float deltaX, bool forceXY) {
  std::string out;
  out += fxa::kMagicLine;
  out += kCrLf;
  ForEachLine(TrimSpaces(header.Comment),
              [&](std::string_view line) { KeyText(out, "_COMMENT", TrimSpaces(line)); });
  if (!header.SfTitle.empty()) {
    KeyText(out, "_HVX", OneLine(TrimSpaces(header.SfTitle)));
    // An empty sequence still gets its line, so that the configuration is not read back as the
    // sequence.
    const std::string_view sequence = TrimSpaces(header.SfSequence);
    if (sequence.empty()) KeyText(out, "_HVX", "");
    ForEachLine(sequence, [&](std::string_view line) { KeyText(out, "_HVX", TrimSpaces(line)); });
    KeyText(out, "_HVX", OneLine(TrimSpaces(header.SfConfig)));
  }
  KeyText(out, "_UNITX", OneLine(header.XUnit));
  KeyText(out, "_UNITY", OneLine(header.YUnit));
  const int available = static_cast<int>(markers.X.size()) - 1;
  const int count = std::min<int>({markers.Count, available, kMaxMarkers});
  for (int i = 1; i <= count; ++i) KeyNumber(out, "_MARK", markers.X[static_cast<std::size_t>(i)]);
  if (forceXY) deltaX = 0;
  KeyNumber(out, "_DELTAX", deltaX);
  if (deltaX != 0 && firstX != 0) KeyNumber(out, "_FIRSTX", firstX);
  out += fxa::kDataLine;
  out += kCrLf;
  return out;
}

TraceWriteResult WriteAsciiData(const std::string& path, const std::vector<double>& X,
                                const std::vector<double>& Y, std::int32_t first, std::int32_t last,
                                const DataSetHeader& header, const MarkerList& markers,
                                bool forceXY, const platform::MayReplace& replaces) {
  if (first < 1 || last < first || static_cast<std::size_t>(last) >= X.size() ||
      static_cast<std::size_t>(last) >= Y.size())
    return WriteFailure(TraceFileError::BadRange);
  float step = forceXY ? 0.0f : core::FindConstantStep(X, first, last);
  if (!StepFormHolds(X[static_cast<std::size_t>(first)], step, last - first + 1)) step = 0;
  TracePointWriter writer;
  TraceWriteResult r =
      writer.open(path, kAsciiTraceFile, header, markers, last - first + 1, step,
                  X[static_cast<std::size_t>(first)], forceXY, platform::Durability::Flushed,
                  replaces);
  if (!r.ok()) return r;
  for (std::int32_t i = first; i <= last; ++i)
    writer.writePoint(X[static_cast<std::size_t>(i)], Y[static_cast<std::size_t>(i)]);
  return writer.commit();
}

bool OpenAsciiTraceAt(const std::string& path, std::int32_t line, TextLineReader& in,
                      float& deltaX) {
  in.close();
  deltaX = 0;
  if (path.empty() || line < 1) return false;
  if (!in.open(path)) return false;
  if (in.size() == 0) {
    in.close();
    return false;
  }
  std::string_view first;
  if (!in.next(first) || (first != fxa::kMagicLine && first != fxa::kMultiMagicLine)) {
    in.close();
    return false;
  }
  std::string key, value, refusal;
  double step = 0;
  while (ReadKeyValueLine(in, key, value)) {
    if (key == "_DELTAT" || key == "_DELTAX") {
      // A step single precision cannot hold is none: 1e-46 would make every X its own.
      if (ReadHeaderSingle(value, key, step, refusal, true) != TraceFileError::None) {
        in.close();
        return false;
      }
      break;
    }
  }
  std::string_view raw;
  while (in.next(raw) && raw != fxa::kDataLine) {
  }
  in.skip(static_cast<std::int64_t>(line) - 1);
  if (in.atEnd()) {
    in.close();
    return false;
  }
  deltaX = ToSingle(step);
  return true;
}

}  // namespace data
