#pragma once
// Text routines shared by every text data file: key lines ("KEY" TAB value), quotes, decimal
// commas and the one rule for numbers read from them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/line_scan.h"
#include "data/text_lines.h"

namespace data {

// Every "," becomes ".".
void CommaToPoint(std::string& text);
// Drops a closing double quote, then an opening one; inner quotes stay.
inline std::string_view StripQuotes(std::string_view text) {
  if (!text.empty() && text.back() == '"') text.remove_suffix(1);
  if (!text.empty() && text.front() == '"') text.remove_prefix(1);
  return text;
}

// The one reading of a number in a data file, its data lines and its key lines alike: after
// blanks (spaces, TABs), an optionally signed decimal number ("." or "," as its mark, an
// optional exponent of E or e and an optionally signed whole number), or "NaN", "Inf", "-Inf"
// as the writers put them for values without a number, in any case and sign ("nan", "+inf",
// "-Infinity"). What follows the number is not part of it: blanks inside a field end it. Text
// that begins no number gives 0; a number too large for a double gives the largest one of its
// sign (and sets *outOfRange when given), one too small gives 0.
double ReadDataNumber(std::string_view text, bool* outOfRange = nullptr);
// The same, with the count of characters up to the number's end (its blanks before it included)
// in `used`: 0 when the text begins no number. For a rewrite that changes the number alone.
double ReadDataNumber(std::string_view text, std::size_t& used);

// The X and Y of an "X TAB Y" data line: ReadDataNumber of the key and of the value that
// SplitKeyValue gives. A plain X followed by its TAB and a plain Y that fills the rest of the
// line are read as they stand, without splitting the line. A line without a TAB whose X is
// followed by blanks and a number (columns separated by blanks, as other programs write them)
// gives that number as its Y.
void ReadDataPair(std::string_view line, double& x, double& y);

// Splits one line: the key is the text before the first TAB that is not the line's last
// character, the value the text after it (further TABs stay in it). Without such a TAB the key
// is the whole line, less a last character of code 19, and the value is empty. Both lose their
// enclosing double quotes. Texts are kept as they are: commas are only turned into points when
// a field is read as a number.
void SplitKeyValue(std::string_view line, std::string_view& key, std::string_view& value);

// The plain number at p, the form most numeric fields have: optionally negative digits with an
// optional point and an optional exponent (E or e, an optionally signed whole number, at once
// after the digits), and few enough digits, with a small enough power of ten, for one
// multiplication or division by an exact power of ten to round as from_chars does. False for any
// other form. `stop` receives where the number ends (before an E that no digit follows).
inline bool ReadPlainDecimal(const char* p, const char* end, const char*& stop, double& value) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const bool negative = p < end && *p == '-';
  const char* q = negative ? p + 1 : p;
  const char* const digit = q;
  std::uint64_t whole = 0;
  unsigned d = 0;
  while (q < end && (d = static_cast<unsigned char>(*q) - unsigned{'0'}) < 10) {
    whole = whole * 10 + d;  // wraps beyond 19 digits, which then go the long way
    ++q;
  }
  const std::ptrdiff_t intDigits = q - digit;
  std::ptrdiff_t decimals = 0;
  if (q < end && *q == '.') {
    const char* from = ++q;
    while (q < end && (d = static_cast<unsigned char>(*q) - unsigned{'0'}) < 10) {
      whole = whole * 10 + d;
      ++q;
    }
    decimals = q - from;
  }
  std::ptrdiff_t exponent = 0;
  if (q < end && (*q == 'e' || *q == 'E')) {
    const char* e = q + 1;
    const bool down = e < end && *e == '-';
    if (e < end && (*e == '-' || *e == '+')) ++e;
    const char* const from = e;
    constexpr std::ptrdiff_t kExponentDigits = 4;
    while (e < end && e - from <= kExponentDigits &&
           (d = static_cast<unsigned char>(*e) - unsigned{'0'}) < 10) {
      exponent = exponent * 10 + d;
      ++e;
    }
    if (e - from > kExponentDigits) return false;
    if (e > from) {
      if (down) exponent = -exponent;
      q = e;
    }
  }
  stop = q;
  // Up to 2^53 the digits are a whole number exact in a double, as is a power of ten up to
  // 10^22: one multiplication or division of the two rounds correctly.
  const std::ptrdiff_t scale = exponent - decimals;
  if (intDigits + decimals == 0 || intDigits + decimals > 19 || whole > (std::uint64_t{1} << 53) ||
      scale < -22 || scale > 22)
    return false;
  value = static_cast<double>(whole);
  if (scale < 0) value /= kPowers[-scale];
  if (scale > 0) value *= kPowers[scale];
  if (negative) value = -value;
  return true;
}

// The X of an "X TAB Y" data line, as ReadDataPair reads it: ReadDataNumber of the key that
// SplitKeyValue gives for the line without the blanks that lead it. A plain number followed by a
// TAB that does not end the line is the key as it stands, read without splitting the line; any
// other line goes the long way.
inline double ReadKeyNumber(std::string_view line) {
  const char* end = line.data() + line.size();
  const char* stop = nullptr;
  double value = 0;
  if (ReadPlainDecimal(line.data(), end, stop, value) && end - stop > 1 && *stop == '\t')
    return value;
  std::string_view key, rest;
  SplitKeyValue(linescan::DataLineBody(line), key, rest);
  return ReadDataNumber(key);
}

// Reads the next line and splits it; key and value are empty at the end of the file or for an
// empty line. False when no line was left.
bool ReadKeyValueLine(TextLineReader& in, std::string& key, std::string& value);

// Called with the key of the line just read: when it starts with "_DATA", counts the non-empty
// lines that follow up to the end of the file or the first empty line, and leaves the reader on
// the first of them. 0 when the key is not a data key or no data line follows.
std::int64_t CountDataLines(TextLineReader& in, std::string_view key);

}  // namespace data
