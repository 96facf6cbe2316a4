#pragma once
// Default text forms of numbers, as the settings files and captions of this program hold
// them: up to 15 significant digits for a double and 7 for a single, trailing zeros
// dropped, an exponent form ("1E-05", "1.234568E+07") outside 1e-4 .. 10^digits.

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

std::string VbNumberText(double value, int significantDigits, std::string_view decimalMark);

// |value| (finite, not zero) as the digits of its mantissa rounded to `decimals` + 1 significant
// figures and its power of ten: value = d.ddd x 10^exp10. Independent of the process locale.
void ScientificDigits(double value, int decimals, std::string& digits, int& exp10);

// Reads a number as strtod does in the "C" locale (leading white space, a sign, digits with an
// optional "." and exponent, inf, nan), whatever the process locale. *end receives the first
// character not read (begin when there is no number); out of range gives +-HUGE_VAL or 0 with
// rangeError set.
double ParseDoubleC(const char* begin, const char** end = nullptr, bool* rangeError = nullptr);

// With the locale's decimal mark (gDecimalSeparator).
std::string VbDoubleText(double value);
std::string VbSingleText(float value);
// With "." whatever the locale.
std::string VbDoubleTextDot(double value);
std::string VbSingleTextDot(float value);

// The plain number-to-text form written into headers and comments: "." as decimal mark, one
// leading blank for a value that is not negative, no 0 before the decimal mark of a value below
// 1 (" .01", "-.5"), the exponent form outside the range above (" 1E-05"). digits: 15 for a
// double, 7 for a single.
std::string VbStrText(double value, int significantDigits = 15);

// Half-to-even rounding to an integer, as every number-to-integer conversion of the program does.
double RoundHalfEven(double value);

}  // namespace core
