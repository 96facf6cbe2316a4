/*
 * Turns doubles and singles into text and typed text back into numbers, and guards arithmetic
 * against results that are not finite. A pattern is parsed into counts, the value into a digit
 * string with a power of ten, and the text is assembled from the two; the dotted and
 * significant-digit forms are built on that result. The locale's mark, gDecimalSeparator, is read
 * by the formatter and by the readers of whole numbers, so text and mark have to agree. The
 * writers that must lose nothing add digits and read their own text back until it returns the
 * value kept. The rest are small helpers on text and on arrays whose first element has index 1.
 */
#include "core/numeric.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "core/app_state.h"
#include "core/settings_access.h"
#include "core/vb_text.h"

namespace core {
namespace {

// A number-format pattern: digits before the mark ("0" always written, "#" only when
// significant), the mark, digits after it, and an optional exponent ("e+0", "E-00").
struct Pattern {
  // Only the zeros before the mark are counted. A "#" there needs no record, because significant
  // integer digits are written whatever the pattern says.
  int intZeros = 0;
  bool hasMark = false;
  int fracZeros = 0;
  int fracHashes = 0;
  bool hasExp = false;
  char expChar = 'e';
  // True for "e+0" only. A negative exponent gets its "-" in either form, so "E-00" needs no flag
  // of its own.
  bool expAlwaysSign = false;
  int expDigits = 1;
};

// Reads the pattern left to right and raises no error: the first character that does not fit ends
// the reading and the rest is ignored. "0.0##" gives intZeros 1, fracZeros 1 and fracHashes 2.
// Decimals are kept as counts, not as a sequence, so the zeros are taken to stand before the
// hashes.
Pattern parsePattern(std::string_view p) {
  Pattern r;
  std::size_t i = 0;
  for (; i < p.size() && (p[i] == '0' || p[i] == '#'); ++i) {
    if (p[i] == '0') ++r.intZeros;
  }
  if (i < p.size() && p[i] == '.') {
    r.hasMark = true;
    for (++i; i < p.size() && (p[i] == '0' || p[i] == '#'); ++i) {
      if (p[i] == '0')
        ++r.fracZeros;
      else
        ++r.fracHashes;
    }
  }
  if (i < p.size() && (p[i] == 'e' || p[i] == 'E')) {
    r.hasExp = true;
    r.expChar = p[i];
    ++i;
    if (i < p.size() && (p[i] == '+' || p[i] == '-')) {
      r.expAlwaysSign = p[i] == '+';
      ++i;
    }
    r.expDigits = 0;
    for (; i < p.size() && p[i] == '0'; ++i) ++r.expDigits;
    // An exponent with no zeros after it is still written with at least one digit.
    if (r.expDigits == 0) r.expDigits = 1;
  }
  return r;
}

// Drops up to `hashes` trailing zeros of the decimals.
void trimOptionalZeros(std::string& decimals, int hashes, int zeros) {
  // The floor `zeros` protects the decimals the pattern demands: "2500" with 3 hashes and 1 zero
  // loses two zeros and becomes "25", while "0000" stops at "0".
  while (static_cast<int>(decimals.size()) > zeros && hashes > 0 && decimals.back() == '0') {
    decimals.pop_back();
    --hashes;
  }
}

bool allZeroDigits(const std::string& s) {
  for (char c : s) {
    if (c >= '1' && c <= '9') return false;
  }
  return true;
}

// Decimal digits of a (> 0) with the 15 significant figures a double reliably holds: a = 0.d1d2...
// x 10^(exp10 + 1).
void decimalDigits(double a, std::string& digits, int& exp10) {
  ScientificDigits(a, 14, digits, exp10);
}

// Keeps the first `keep` digits, rounding half away from zero as the program's number formats
// always have (1234.5 with "0" gives 1235). A carry out of the first digit raises exp10.
void roundDigits(std::string& digits, int& exp10, int keep) {
  // A negative count means the value lies more than one place below the last decimal written, so
  // it cannot round up to it. 0.004 with "0.0" has exp10 -3 and keep -1, and the cleared digits
  // are later shown as zero.
  if (keep < 0) {
    digits.clear();
    return;
  }
  if (static_cast<std::size_t>(keep) >= digits.size()) {
    digits.append(static_cast<std::size_t>(keep) - digits.size(), '0');
    return;
  }
  // With keep 0 the first digit alone decides: 0.6 with "0" has exp10 -1, its 6 rounds up, no
  // digit is left to raise, and the insert below makes "1" with exp10 0.
  bool up = digits[static_cast<std::size_t>(keep)] >= '5';
  digits.resize(static_cast<std::size_t>(keep));
  if (!up) return;
  int i = keep - 1;
  while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
    digits[static_cast<std::size_t>(i--)] = '0';
  if (i >= 0) {
    ++digits[static_cast<std::size_t>(i)];
  } else {
    // All kept digits were 9 and are now 0. The string grows by one digit here, which keeps the
    // last place where it was for the fixed form; the exponent form has to cut it again.
    digits.insert(0, "1");
    ++exp10;
  }
}

}  // namespace

std::string FormatNumber(double value, std::string_view patternText) {
  // An empty pattern is the general number form.
  if (patternText.empty()) return VbNumberText(value, 15, gDecimalSeparator);
  // The digits are taken from the absolute value and the sign is added at the very end, once it is
  // known whether anything but zero is left to show.
  const Pattern p = parsePattern(patternText);
  const std::string& mark = gDecimalSeparator;
  if (!std::isfinite(value)) return value != value ? "NaN" : (value > 0 ? "Inf" : "-Inf");
  const bool negative = value < 0;
  const double a = std::fabs(value);
  const int decimals = p.fracZeros + p.fracHashes;
  std::string digits;
  int exp10 = 0;
  if (a > 0) decimalDigits(a, digits, exp10);
  std::string intPart, fracPart, expPart;

  if (p.hasExp) {
    if (a == 0) {
      digits = std::string(static_cast<std::size_t>(decimals) + 1, '0');
    } else {
      // One digit stands before the mark whatever the pattern's integer part says. 9.996 with
      // "0.00e+0" rounds from 999|6 to "1000" with exp10 1, is cut to "100" and comes out as
      // 1.00e+1.
      roundDigits(digits, exp10, decimals + 1);
      digits.resize(static_cast<std::size_t>(decimals) + 1);  // a carry added one digit
    }
    intPart = digits.substr(0, 1);
    fracPart = digits.substr(1);
    trimOptionalZeros(fracPart, p.fracHashes, p.fracZeros);
    std::string buf = std::to_string(std::abs(exp10));
    if (static_cast<int>(buf.size()) < p.expDigits)
      buf.insert(0, static_cast<std::size_t>(p.expDigits) - buf.size(), '0');
    expPart = std::string(1, p.expChar);
    if (exp10 < 0)
      expPart += "-";
    else if (p.expAlwaysSign)
      expPart += "+";
    expPart += buf;
  } else {
    // The count to keep reaches from the first digit down to the last decimal. For 9.96 with "0.0"
    // it is 0 + 1 + 1 = 2: "99" rounds up to "100" and exp10 becomes 1, which is why intCount is
    // computed only afterwards.
    if (a > 0) roundDigits(digits, exp10, exp10 + 1 + decimals);
    // digits now hold the value down to 10^-decimals, the first one at 10^exp10.
    const int intCount = exp10 + 1;
    if (digits.empty() || a == 0) {
      intPart = "";
      fracPart = std::string(static_cast<std::size_t>(decimals), '0');
    } else if (intCount <= 0) {
      // The value is below 1, so zeros fill the gap between the mark and its first digit: 0.05
      // with "0.00" has intCount -1 and gives "0" + "5". The integer part stays empty until the
      // padding to intZeros.
      fracPart = std::string(static_cast<std::size_t>(-intCount), '0') + digits;
      fracPart.resize(static_cast<std::size_t>(decimals), '0');
    } else {
      intPart = digits.substr(0, static_cast<std::size_t>(intCount));
      fracPart = digits.size() > static_cast<std::size_t>(intCount)
                     ? digits.substr(static_cast<std::size_t>(intCount))
                     : std::string();
      fracPart.resize(static_cast<std::size_t>(decimals), '0');
    }
    trimOptionalZeros(fracPart, p.fracHashes, p.fracZeros);
    while (intPart.size() < static_cast<std::size_t>(p.intZeros)) intPart.insert(0, "0");
  }

  std::string out = intPart;
  if (p.hasMark) out += mark + fracPart;
  out += expPart;
  // A negative value that rounds to nothing loses its sign: -0.04 with "0.0" is written 0.0, not
  // -0.0.
  if (negative && !allZeroDigits(intPart + fracPart)) out.insert(0, "-");
  return out;
}

std::string FormatWithDot(double value, std::string_view pattern) {
  std::string s = FormatNumber(value, pattern);
  if (s.empty()) return s;
  const std::string& mark = gDecimalSeparator;
  // A pattern of optional decimals can leave a bare mark at the end, as 2 with "0.###" gives "2.";
  // it is removed here. A text ending in its mark holds no other, so the replacement is needed
  // only in the other branch.
  if (s.size() >= mark.size() && s.compare(s.size() - mark.size(), mark.size(), mark) == 0) {
    s.erase(s.size() - mark.size());
  } else if (mark == ",") {
    std::size_t c = s.find(',');
    if (c != std::string::npos) s[c] = '.';
  }
  return s;
}

std::string FormatWithDot(float value, std::string_view pattern) {
  if (pattern.empty()) return VbSingleTextDot(value);
  return FormatWithDot(static_cast<double>(value), pattern);
}

std::string ShownNumber(double value, std::string_view pattern) {
  return FormatWithDot(value, pattern);
}

std::string ShownNumber(float value, std::string_view pattern) {
  return FormatWithDot(value, pattern);
}

std::string ShownEndTime(float seconds) {
  // Below 1 s at least one and at most four decimals are written: 0.25 stays 0.25 and 0.5 stays
  // 0.5.
  return seconds >= 1 ? ShownNumber(seconds) : ShownNumber(seconds, "0.0###");
}

std::string FormatSignificant(double value, int digits, bool zeroTiny) {
  if (digits < 1) digits = 1;
  if (!std::isfinite(value)) return FormatNumber(value, "0");
  const double a = std::fabs(value);
  if (a == 0 || (a < 1e-40 && zeroTiny)) return "0";

  // Mantissa and exponent rounded to `digits` significant figures, always with ".".
  std::string m =
      FormatNumber(a, "0." + std::string(static_cast<std::size_t>(digits - 1), '0') + "e+0");
  // The pattern writes exactly one digit before the mark, so the mark starts at index 1. Once it
  // is a single ".", the mantissa takes digits + 1 characters, followed by "e", the sign and the
  // exponent; the fixed offsets below rest on this.
  std::size_t markPos = 1;
  m.replace(markPos, gDecimalSeparator.size(), ".");
  std::string mantissa = m.substr(0, static_cast<std::size_t>(digits) + 1);
  char sign = m[static_cast<std::size_t>(digits) + 2];
  std::string exponent = m.substr(static_cast<std::size_t>(digits) + 3);
  while (mantissa.size() > 1 && (mantissa.back() == '0' || mantissa.back() == '.'))
    mantissa.pop_back();
  if (value < 0) mantissa.insert(0, "-");
  std::string eForm = mantissa + "e" + (sign == '-' ? "-" : "") + exponent;

  if (a >= 0.001 && a < std::pow(10.0, digits - 1)) {
    // The plain form is made from the rounded text, not from `a`, so that digits beyond those
    // asked for cannot come back. The 29 optional decimals are trimmed to those that are not zero.
    double v = ParseNumberPrefix(eForm);
    std::string plain = FormatNumber(v, "0." + std::string(29, '#'));
    for (char& c : plain) {
      if (c == ',') c = '.';
    }
    if (!plain.empty() && plain.back() == '.') plain.pop_back();
    return plain;
  }
  if (a >= std::pow(10.0, digits - 1) && a < std::pow(10.0, digits + 3)) {
    return FormatNumber(value, "0");
  }
  return eForm;
}

std::string FormatSignificantOrZero(double value, int digits, double threshold) {
  if (std::fabs(value) < threshold) return "0";
  return FormatSignificant(value, digits, false);
}

namespace {
// Whole text a number (blanks around it allowed) with `mark` as the decimal mark.
bool parseWholeNumber(std::string_view text, std::string_view mark, double& out) {
  // The text is rebuilt in the C form with "." as its mark while its grammar is checked, so the
  // conversion at the end sees only characters accepted here.
  std::string s(text);
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (s.empty()) return false;
  std::string norm;
  std::size_t i = 0;
  if (s[i] == '+' || s[i] == '-') norm.push_back(s[i++]);
  bool digits = false;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    norm.push_back(s[i++]);
    digits = true;
  }
  if (i < s.size() && s.compare(i, mark.size(), mark) == 0) {
    norm.push_back('.');
    i += mark.size();
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      norm.push_back(s[i++]);
      digits = true;
    }
  }
  // A digit on either side of the mark is enough: ".5" and "5." pass, a lone mark or sign does
  // not.
  if (!digits) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    norm.push_back('e');
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) norm.push_back(s[i++]);
    bool expDigits = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      norm.push_back(s[i++]);
      expDigits = true;
    }
    if (!expDigits) return false;
  }
  if (i != s.size()) return false;
  bool rangeError = false;
  out = ParseDoubleC(norm.c_str(), nullptr, &rangeError);
  // A range error with a result below 1 is an underflow and is accepted as the tiny number or 0.
  // An overflow is refused, but `out` has been written by then, and TextToNumber looks at it.
  return !rangeError || std::fabs(out) < 1;
}
}  // namespace

double TextToNumber(std::string_view text) {
  if (text.empty()) return 0;
  const std::string& mark = gDecimalSeparator;
  std::string copy;
  int marks = 0;
  for (char c : text) {
    if (c == '.' || c == ',') {
      copy += mark;
      // The second mark ends the copy and, being last, is removed below: "1,5.7" is copied as
      // "1.5." where the mark is ".", and reads 1.5.
      if (++marks == 2) break;
    } else {
      copy.push_back(c);
    }
  }
  // The size test keeps a text that is one lone character from being emptied.
  if (copy.size() > 1 && copy.size() >= mark.size() &&
      copy.compare(copy.size() - mark.size(), mark.size(), mark) == 0)
    copy.erase(copy.size() - mark.size());
  double v = 0;
  if (parseWholeNumber(copy, mark, v)) return v;
  // A number beyond the range of a double is no number here, but one too large all the same.
  return std::isinf(v) ? v : 0;
}

std::string SingleRefusalText(std::string_view shown, std::string_view name, double value) {
  while (!shown.empty() && shown.front() == ' ') shown.remove_prefix(1);
  while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
  std::string why;
  // NaN is tested first because it fails each comparison. Infinities fall under the range case, so
  // the last case is left with small values. It passes zeroTiny as false, since otherwise a single
  // below 1e-40 would be named as 0: 2e-45 is reported as kept as 1.401298e-45.
  if (std::isnan(value)) {
    why = " is not a number.";
  } else if (std::fabs(value) >= 1) {
    why = " lies beyond the range of single-precision numbers.";
  } else {
    // What it would become, with the digits that show it is not the value given.
    why = " is too small for single precision, which would keep it as " +
          FormatSignificant(static_cast<float>(value), 7, false) + ".";
  }
  return "The value " + std::string(shown) + " of " + std::string(name) + why;
}

float TypedSingles::operator()(double value, std::string_view box, std::string_view typed) {
  // SingleLoses is false for an infinity, which a single can hold, so it is refused by a test of
  // its own.
  if (!std::isnan(value) && !SingleLoses(value) && !std::isinf(value))
    return static_cast<float>(value);
  // Only the first refusal is kept. Later boxes that fit still return their values, so a caller
  // has to ask refused() and cannot go by a returned 0, which may also have been typed.
  if (refusal_.empty()) refusal_ = SingleRefusalText(typed, box, value);
  return 0;
}

bool ReadsBackAs(double read, double value) {
  // NaN equals nothing, itself included, so it needs its own test.
  if (std::isnan(value)) return std::isnan(read);
  return HeldAsSingle(read) == HeldAsSingle(value);
}

bool TextKeeps(std::string_view text, std::string_view mark, double v, KeptAs kept) {
  if (!std::isfinite(v)) return true;  // written as the words the readers take
  double back = 0;
  // The number is read back with "." as its mark, so the writer's mark is exchanged first: "350,1"
  // is read as 350.1.
  if (mark != "." && !mark.empty()) {
    std::string dotted(text);
    const std::size_t at = dotted.find(mark);
    if (at != std::string::npos) dotted.replace(at, mark.size(), ".");
    back = ParseNumberPrefix(dotted);
  } else {
    back = ParseNumberPrefix(text);
  }
  switch (kept) {
    case KeptAs::Single:
      return ToSingle(back) == ToSingle(v);
    case KeptAs::Double:
      return back == v;
    case KeptAs::TraceValue:
      return ReadsBackAs(back, v);
  }
  return false;
}

// Without a precision, to_chars writes the fewest digits that give the same value back in the type
// it is handed, hence the cast: 350.1 as a single gives 3.501e+02. No terminating null is written,
// so the returned pointer is the only sign of the end.
char* ShortestScientific(char* first, char* last, double v, bool single) {
  return single ? std::to_chars(first, last, static_cast<float>(v), std::chars_format::scientific)
                      .ptr
                : std::to_chars(first, last, v, std::chars_format::scientific).ptr;
}

// "1.5e-05" gives the digits "15", exp10 -5 and the count 2. The text must contain its "e", and
// `d` needs room for each digit of the mantissa; it gets no terminating null.
int ScientificParts(const char* text, const char* end, char* d, int& exp10) {
  int n = 0;
  const char* p = text;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') d[n++] = *p;
  exp10 = 0;
  // from_chars accepts a "-" but not a "+", so a plus sign is stepped over.
  std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exp10);
  return n;
}

namespace {

// The fewest significant digits a text of v needs to read back as the value `kept` keeps: those
// of the shortest text of its single where a single is kept, else of the double itself. No text
// of fewer does, so the search for one starts there.
int LeastDigits(double v, KeptAs kept) {
  if (!std::isfinite(v) || v == 0) return 1;
  const double a = std::fabs(v);
  // A trace value counts as a single only within the normal range, the same limits HeldAsSingle
  // applies; outside it the digits of the whole double are needed.
  const bool single = kept == KeptAs::Single ||
                      (kept == KeptAs::TraceValue && a >= std::numeric_limits<float>::min() &&
                       a <= std::numeric_limits<float>::max());
  if (kept == KeptAs::Single && std::isinf(ToSingle(v))) return 1;  // any text beyond it does
  char text[40], d[24];
  const char* end = ShortestScientific(text, text + sizeof text, a, single);
  int exp10 = 0;
  return ScientificParts(text, end, d, exp10);
}

}  // namespace

std::string HeldNumberText(double v, int digits, std::string_view mark, KeptAs kept) {
  std::string text;
  // The start skips lengths that cannot succeed, and the check on each text decides. The single
  // 16777216 asked for with 7 digits starts at 8, as 7 would give 16777220. `digits` must not
  // exceed kMostDigits, or the loop does not run and the text is empty.
  for (int d = std::max({digits, 1, LeastDigits(v, kept)}); d <= kMostDigits; ++d) {
    text = VbNumberText(v, d, mark);
    if (TextKeeps(text, mark, v, kept)) return text;
  }
  return text;
}

std::string HeldSingleText(float v, std::string_view mark) {
  return HeldNumberText(v, 7, mark, KeptAs::Single);
}

std::string WithDotMark(std::string_view typed) {
  std::string s(typed);
  for (char& c : s) {
    if (IsDecimalMark(c)) {
      c = '.';
      break;
    }
  }
  return s;
}

double TypedValue(std::string_view text) {
  return ParseNumberPrefix(WithDotMark(text));
}

double TypedOrKept(std::string_view text, std::string_view shown, double kept) {
  // The texts are compared character by character: "12.0" typed over a shown "12" counts as a new
  // number.
  return !shown.empty() && text == shown ? kept : TypedValue(text);
}

bool IsNumericAnySeparator(std::string_view text) {
  const std::string& mark = gDecimalSeparator;
  const char other = mark == "," ? '.' : ',';
  std::string s(text);
  std::size_t p = s.find(other);
  // Only the first of the other mark is exchanged, so a text with two marks is refused here
  // although TextToNumber reads its beginning. A number too large for a double is refused as well.
  if (p != std::string::npos) s.replace(p, 1, mark);
  double v = 0;
  return parseWholeNumber(s, mark, v);
}

float FindConstantStep(const std::vector<double>& X, std::int32_t p, std::int32_t q) {
  const std::int32_t upper = static_cast<std::int32_t>(X.size()) - 1;
  if (p < 1 || p > upper) return 0;
  float step = 0;
  // The first interval sets the step that the others are measured against, so p needs a successor;
  // with p at the last index the step stays 0 and 0 is returned.
  if (p < upper)
    step = static_cast<float>(X[static_cast<std::size_t>(p) + 1] - X[static_cast<std::size_t>(p)]);
  if (!(step > 0) || !std::isfinite(step)) return 0;
  if (q > upper) q = upper;
  std::int32_t i = p + 1;
  for (; i <= q; ++i) {
    double d =
        std::fabs(X[static_cast<std::size_t>(i)] - X[static_cast<std::size_t>(i) - 1] - step);
    // Stops with i at the first interval that is off by 0.1 % of the step or more, or at q. For 1,
    // 2, 3.1, 4.1 from index 1 the step is 1, the loop stops at i = 3 with a deviation near 0.1,
    // and the result is 0.
    if (d >= step * 0.001 || i == q) break;
  }
  if (i > q) i = q;
  // A range of one point or none has no interval to contradict the step.
  if (i <= p) return step;
  // NaN in the range fails every comparison: no constant step then.
  double d = std::fabs(X[static_cast<std::size_t>(i)] - X[static_cast<std::size_t>(i) - 1] - step);
  return d / step < 0.001 ? step : 0.0f;
}

double YAtExactX(double x, const std::vector<double>& X, const std::vector<double>& Y,
                 std::int32_t n) {
  // Samples are X[1] to X[n], so both arrays need at least n + 1 elements.
  if (n <= 0 || static_cast<std::size_t>(n) >= X.size() || static_cast<std::size_t>(n) >= Y.size())
    return 0;
  if (x < X[1] || x > X[static_cast<std::size_t>(n)]) return 0;
  std::int32_t lo = 1, hi = n;
  // While x is bracketed by X[lo] and X[hi], the bracket is halved until the two are neighbours or
  // mid hits x. For 200, 210, 220, 230 and x = 225 it ends at 220 and 230, neither equal, and the
  // result is 0, which a caller cannot tell from a sample whose Y is 0.
  while (hi - lo > 1) {
    std::int32_t mid = (lo + hi) / 2;
    double xm = X[static_cast<std::size_t>(mid)];
    if (xm > x)
      hi = mid;
    else if (xm < x)
      lo = mid;
    else
      lo = hi = mid;
  }
  if (X[static_cast<std::size_t>(lo)] == x) return Y[static_cast<std::size_t>(lo)];
  if (X[static_cast<std::size_t>(hi)] == x) return Y[static_cast<std::size_t>(hi)];
  return 0;
}

std::int16_t SignOf(double value) {
  // Zero counts as positive, which gives the guarded functions a sign for a zero divisor; NaN
  // gives -1.
  return value >= 0 ? 1 : -1;
}

double SafeDivide(double a, double b, std::int16_t& errorFlag) {
  if (b != 0) {
    double r = a / b;
    // With a divisor other than 0, an infinity or NaN that comes from the operands is passed on
    // without the flag; only an overflow of two finite numbers counts as a failure.
    if (std::isfinite(r) || !std::isfinite(a) || !std::isfinite(b)) return r;
  }
  // Division by zero or overflow.
  errorFlag = kTrue;
  if (a == 0 && b == 0) return 1;
  if (std::fabs(b) >= std::fabs(a)) return 0;
  // -3 / 0 gives -1e10. The guard is a substitute, not a limit: a finite quotient above 1e10 is
  // returned as it is.
  return SignOf(a) * SignOf(b) * kPlusGuard;
}

float ToSingle(double v) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Converting a double beyond the range of float is undefined in C++, so the range is tested
  // before the cast. The negated comparison lets NaN through to the cast, which keeps it NaN.
  if (!(std::fabs(v) > kMax)) return static_cast<float>(v);
  return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

double HeldAsSingle(double v) {
  const float f = ToSingle(v);
  // Below the smallest normal single a value loses its digits or becomes 0: as far outside the
  // range as an overflow.
  const bool inRange =
      std::isfinite(f) && (v == 0 || std::fabs(f) >= std::numeric_limits<float>::min());
  // 0.1 comes back as the double of its nearest single, while 1e39 and 1e-40 come back unchanged.
  // Infinities and NaN pass through as they are.
  return inRange || !std::isfinite(v) ? static_cast<double>(f) : v;
}

double SafeExp(double x) {
  double r = std::exp(x);
  // Only an overflow from a finite x is replaced: x = 710 gives 1e10, while x = 700 gives its true
  // value near 1e304.
  if (std::isinf(r) && std::isfinite(x)) return x >= 0 ? kPlusGuard : 0;
  return r;
}

double SafeLog10(double value, std::int16_t& errorFlag) {
  // Zero, negative numbers and NaN all fail this test and give -1e10 with the flag set. Plus
  // infinity passes it, but its logarithm is not finite, so it gives 1e10 with the flag set.
  if (value > 0) {
    double r = std::log(value) / std::log(10.0);
    if (std::isfinite(r)) {
      errorFlag = kFalse;
      return r;
    }
    errorFlag = kTrue;
    return value < 10 ? kMinusGuard : kPlusGuard;
  }
  errorFlag = kTrue;
  return kMinusGuard;
}

double SafeLog10Ratio(double a, double b, std::int16_t& errorFlag) {
  // The argument takes the sign of the quotient, so two negatives are a valid ratio: -100 and -10
  // give 1. The logarithms are subtracted rather than the numbers divided, so a quotient too large
  // for a double still has its logarithm.
  const double arg = std::fabs(a) * SignOf(a) * SignOf(b);
  const double absB = std::fabs(b);
  if (arg > 0 && absB > 0) {
    double r = (std::log(arg) - std::log(absB)) / std::log(10.0);
    if (std::isfinite(r)) return r;
  }
  // NaN gives 0 and leaves the flag as it was.
  if (std::isnan(a) || std::isnan(b)) return 0;
  // A failed logarithm: a negative or zero argument.
  errorFlag = kTrue;
  // Opposite signs give the lower guard. Of the remaining failures, 5 over 0 gives the upper
  // guard, 0 over 5 the lower one, and 0 over 0 gives 0.
  if (SignOf(a) != SignOf(b)) return kMinusGuard;
  if (std::fabs(a) > 10 * absB) return kPlusGuard;
  if (0.1 * absB > std::fabs(a)) return kMinusGuard;
  return 0;
}

float RoundDownToHalf(float x) {
  float f = std::floor(x);
  // floor goes towards minus infinity, so negative values also move down: 2.7 gives 2.5 and -0.7
  // gives -1.
  return x - f >= 0.5f ? f + 0.5f : f;
}

std::string RemoveBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

void SplitAtSeparator(std::string& text, std::string& head, std::string_view separator) {
  // An empty separator would be found at position 0 at each call and never use up the text, so it
  // is treated as not found and the whole text becomes the head.
  std::size_t p = separator.empty() ? std::string::npos : text.find(separator);
  if (p == std::string::npos) {
    head = std::move(text);
    text.clear();
    return;
  }
  // The head is copied before the text is cut, so `head` and `text` must be different strings.
  // "a;;b" split at ";" gives "a" and leaves ";b", whose next head is empty.
  head = text.substr(0, p);
  text.erase(0, p + separator.size());
}

bool FindFreeSlot(const std::vector<std::string>& names, std::int16_t& index) {
  for (std::int16_t i = 1; i <= 10; ++i) {
    // A slot past the end of the vector counts as free, so the index returned may lie outside
    // `names`, and a caller must make room before writing there.
    if (static_cast<std::size_t>(i) >= names.size() || names[static_cast<std::size_t>(i)].empty()) {
      index = i;
      return true;
    }
  }
  index = 10;
  return false;
}

namespace {}  // namespace

}  // namespace core
