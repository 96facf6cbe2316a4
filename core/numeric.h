#pragma once
// Shared numeric and text helpers: number formatting with "." whatever the locale, significant
// digits, typed numbers with either mark, guarded arithmetic that never yields an infinity, and
// unit conversion of ranges and traces between file units and display units.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Guard values standing for plus and minus infinity.
inline constexpr double kPlusGuard = 1e10;
inline constexpr double kMinusGuard = -1e10;

// Formats with a number-format pattern ("0", "0.000", "0.###", "0.00e+0", "#.##").
// The pattern's "." is the locale's mark (gDecimalSeparator).
std::string FormatNumber(double value, std::string_view pattern);
// As FormatNumber, then "." as the mark whatever the locale; a trailing mark is dropped.
std::string FormatWithDot(double value, std::string_view pattern);
// A single in the general form (empty pattern) is written with its own 7 significant digits,
// as a single is written everywhere else: 350.1, not 350.100006103516.
std::string FormatWithDot(float value, std::string_view pattern);
template <std::integral T>
std::string FormatWithDot(T value, std::string_view pattern) {
  return FormatWithDot(static_cast<double>(value), pattern);
}
// Numbers the windows show: labels, boxes, read-outs, tables, messages, graph ticks. Every
// window of a session writes them with one decimal mark, ".", whatever the locale: the mark the
// number boxes write back, so that a text shown in a box reads back as the number it shows
// (and "," or "." typed by the user are both taken). Files and instrument commands keep their
// own forms (FormatNumber, VbDoubleText, FormatWithDot). An empty pattern gives the general
// form: 15 significant digits for a double, 7 for a single.
std::string ShownNumber(double value, std::string_view pattern = {});
std::string ShownNumber(float value, std::string_view pattern = {});
template <std::integral T>
std::string ShownNumber(T value, std::string_view pattern = {}) {
  return ShownNumber(static_cast<double>(value), pattern);
}
// The end of a time window in seconds as the set-ups show it: the general form from 1 s up, else
// to a tenth of a millisecond.
std::string ShownEndTime(float seconds);
std::string FormatSignificant(double value, int digits, bool zeroTiny);
std::string FormatSignificantOrZero(double value, int digits, double threshold);

// A typed number whose whole text (blanks around it aside) is the number, "." or "," as the
// decimal mark: 0 for text that is not a number; beyond the range of a double, an infinity of its
// sign. A box that keeps it in single precision takes it through TypedSingles.
double TextToNumber(std::string_view text);
bool IsNumericAnySeparator(std::string_view text);

// A decimal mark as the user types it: "." and "," alike, whatever the locale. The key filters
// of the number boxes let both through.
constexpr bool IsDecimalMark(int c) {
  return c == '.' || c == ',';
}
// The text of a number typed by the user with its decimal mark written ".": the first "." or ","
// becomes "."; a later mark is left as it stands (it ends the number for every reader).
std::string WithDotMark(std::string_view typed);
// The number a user typed into a box: the leading number of the text as the program reads typed
// numbers everywhere (blanks ignored, an optional sign, digits, one decimal mark, an optional
// exponent; whatever follows is ignored; 0 when the text starts with no number; beyond the range
// of a double, the largest number of its sign), with "." and "," alike as the decimal mark. A
// second mark ends the number: 2,5 and 2.5 read 2.5, 1,5.7 reads 1.5.
double TypedValue(std::string_view text);
// The number a box gives back that shows a value the program keeps, often rounded ("0", four
// significant digits): the kept value itself while the box holds the text shown for it, so that
// a box nobody changed never moves the value; any other text is the number typed (TypedValue).
// An empty shown text keeps nothing.
double TypedOrKept(std::string_view text, std::string_view shown, double kept);

// 1-based arrays: the step when X[p..q] is evenly spaced (to 0.1 %), else 0.
float FindConstantStep(const std::vector<double>& X, std::int32_t p, std::int32_t q);
// Y of the sample whose X equals x exactly (ascending X), else 0.
double YAtExactX(double x, const std::vector<double>& X, const std::vector<double>& Y,
                 std::int32_t n);

// Guarded arithmetic. The flag is set on a failure and never cleared by SafeDivide and
// SafeLog10Ratio; SafeLog10 clears it on success.
double SafeDivide(double a, double b, std::int16_t& errorFlag);
double SafeExp(double x);
double SafeLog10(double value, std::int16_t& errorFlag);
double SafeLog10Ratio(double a, double b, std::int16_t& errorFlag);

// A double in single precision, infinite (of its sign) beyond that range.
float ToSingle(double v);
// Whether single precision cannot hold v: a finite v beyond its range (which becomes an
// infinity), or one below its smallest normal value that it does not hold exactly (which becomes
// 0, or a neighbour whose digits are not v's: 2e-45 becomes 1.4e-45, and half of it then 7e-46).
// Without a branch (every test joined by `&` or `|`), so that a loop of values that calls it can
// be taken in vectors.
inline bool SingleLoses(double v) {
  const double f = static_cast<float>(v);
  const int finite = std::fabs(v) <= std::numeric_limits<double>::max();
  const int overflows = std::fabs(f) > std::numeric_limits<float>::max();
  const int tinyChanged = (std::fabs(v) < std::numeric_limits<float>::min()) & (f != v);
  return (finite & overflows) | tinyChanged;
}
// Why single precision cannot hold `value` (SingleLoses, an infinity or no number), said of it as
// `shown` (its text as the user gave it or the file holds it) in `name`: "The value 1e39 of X
// Step lies beyond the range of single-precision numbers."
std::string SingleRefusalText(std::string_view shown, std::string_view name, double value);
// Whether a number read back from a text file, `read`, is `value` as the program keeps the
// numbers of its traces: one single where single precision holds them (two values that round to
// one single are one value), whole beyond its range (HeldAsSingle). A NaN reads back as a NaN.
bool ReadsBackAs(double read, double value);
// How the field a number is read back into keeps it: a single (the same single back), a double
// (the same double), or a value of a trace (ReadsBackAs).
enum class KeptAs { Single, Double, TraceValue };
// The text of v in the general form (VbNumberText, `mark` as the decimal mark) with `digits`
// significant digits, or the fewest beyond them that read back as the value `kept` keeps.
std::string HeldNumberText(double v, int digits, std::string_view mark, KeptAs kept);
// A single as the files and settings write it: its general form with 7 significant digits, or
// more where they do not give it back.
std::string HeldSingleText(float v, std::string_view mark);
// Whether `text`, v as a writer put it with `mark` as its decimal mark, reads back as the value
// `kept` keeps.
bool TextKeeps(std::string_view text, std::string_view mark, double v, KeptAs kept);
// The shortest scientific text ("1.5e-05") that reads back as v, or as its single where `single`
// (v within the range of single precision): written at `first`, its end returned.
char* ShortestScientific(char* first, char* last, double v, bool single);
// The digits (at `d`, without the point) and the exponent of a text "d.ddde-XX" of a
// non-negative number in to_chars' scientific form: how many digits.
int ScientificParts(const char* text, const char* end, char* d, int& exp10);
// Every double reads back from its text of 17 significant digits: a search for more digits
// until a text reads back stops there.
inline constexpr int kMostDigits = 17;

// The one road of a number typed into a box into single precision. Every box whose number is
// kept in single precision is read through it: its text as its form reads it (`value`), the box
// (its label, as the user knows it) and the text typed. What single precision cannot hold is
// refused: a number beyond its range (which would become an infinity), one that is not 0 but too
// small to be told from 0 (which would become 0), or no number at all. A form reads its boxes,
// then keeps nothing and shows refusal() when refused().
class TypedSingles {
 public:
  // The value in single precision; 0 once refused.
  float operator()(double value, std::string_view box, std::string_view typed);
  bool refused() const { return !refusal_.empty(); }
  // Why the first box refused could not be taken, naming it and its value.
  const std::string& refusal() const { return refusal_; }

 private:
  std::string refusal_;
};
// A double rounded to single precision where that range holds it (0, or normal singles), else
// left whole: values that single-precision fields keep, which data beyond that range (beyond the
// largest single, or below the smallest normal one) keep whole.
double HeldAsSingle(double v);

std::int16_t SignOf(double value);
template <typename T>
T MinOf(T a, T b) {
  return a < b ? a : b;
}
float RoundDownToHalf(float x);

std::string RemoveBlanks(std::string_view text);
// head = text before the first separator; text keeps the rest (empty when there is none).
void SplitAtSeparator(std::string& text, std::string& head, std::string_view separator);
// names[1..10]: index of the first empty name; false (index 10) when all are filled.
bool FindFreeSlot(const std::vector<std::string>& names, std::int16_t& index);

}  // namespace core
