#pragma once
// Text routines shared by every text data file: key lines ("KEY" TAB value), quotes, decimal
// commas and the one rule for numbers read from them.

#include <cstddef>
#include <cstdint>
#include <limits>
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

// Which numbers a text may hold. Every form takes an optionally signed decimal number (digits
// with at most one decimal mark, an optional exponent of E or e and an optionally signed whole
// number); each adds its own.
enum class NumberForm {
  // A data file's: "," as a decimal mark too, and "NaN", "Inf", "Infinity" as the writers put
  // them for values without a number, in any case and sign ("nan", "+inf", "-Infinity").
  DataFile,
  // The text import's: a data file's, with an exponent of D or d too (as Fortran programs write
  // it) and the whole numbers of "&H" (hexadecimal) and "&O" (octal), as typed constants are
  // read (four hexadecimal digits at most, or an octal value up to &O177777, give a 16-bit value;
  // more digits a 32-bit one, and a value beyond 32 bits is none).
  Import,
  // A number typed into a dialog box: "." as the only mark, an exponent of E or D, "&H" and "&O",
  // no word; line feeds before it count as blanks.
  Typed,
};

// The one reading of a number in a data file's field, its data lines and its key lines alike:
// the field holds one number of `form` and nothing else but blanks (spaces, TABs) and a double
// quote on either side of it. "NaN", "Inf" and "Infinity" are numbers only where the field ends
// after them ("Info", "nancy" are none). False, with value NaN, for a field that holds no number
// or more than one ("", "abc", "N/A", "--4", "0x10", "1 5", "12abc"). A number the form cannot
// hold is none either: one beyond the range of a double ("1e400"), a "&H" or "&O" number beyond
// 32 bits; *outOfRange, when given, is set for it. One too small for a double gives 0, the
// nearest.
bool ReadDataNumber(std::string_view field, double& value, NumberForm form = NumberForm::DataFile,
                    bool* outOfRange = nullptr);
// The number a text begins with, after blanks, by the same reading; `used` receives the count of
// characters up to its end (the blanks before it included), 0 with value NaN when the text
// begins no number (or one the form cannot hold, which sets *outOfRange). For a rewrite that
// changes the number alone, and for typed numbers, which are read from the start of the text.
double ReadLeadingNumber(std::string_view text, std::size_t& used,
                         NumberForm form = NumberForm::DataFile, bool* outOfRange = nullptr);

// The fields of a data line, the blanks (spaces, TABs) that lead and end it aside: the texts
// between its TABs where it holds one, else the texts between its runs of blanks (columns that
// blanks separate, as other programs write them). A TAB before the first number is no empty
// field; one between two TABs is.
class DataLineFields {
 public:
  explicit DataLineFields(std::string_view line);
  // The next field; false when none is left.
  bool next(std::string_view& field);

 private:
  std::string_view rest_;
  bool tabs_ = false;
  bool done_ = false;
};

// The X and Y of an "X TAB Y" data line: ReadDataNumber of its first two fields (further fields
// are not read). False, with NaN for what is not a number, when it has no two such fields. A
// plain X followed by its TAB and a plain Y that fills the rest of the line are read as they
// stand.
bool ReadDataPair(std::string_view line, double& x, double& y);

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

// The number of a data line's first field (NaN when it holds none): its X, as ReadDataPair reads
// it, or its Y where it holds the Y alone. A plain number followed by a TAB that does not end the
// line is read as it stands, without splitting the line; any other line goes the long way.
inline double ReadKeyNumber(std::string_view line) {
  const char* end = line.data() + line.size();
  const char* stop = nullptr;
  double value = 0;
  if (ReadPlainDecimal(line.data(), end, stop, value) && end - stop > 1 && *stop == '\t')
    return value;
  std::string_view field;
  DataLineFields fields(line);
  if (!fields.next(field)) return std::numeric_limits<double>::quiet_NaN();
  ReadDataNumber(field, value);  // NaN when the field holds no number
  return value;
}

// A key line of `in` split, its texts in Windows-1252 as the program holds them whatever the
// file's byte-order mark says they are.
void KeyLineTexts(const TextLineReader& in, std::string_view line, std::string& key,
                  std::string& value);
// Reads the next line and splits it (KeyLineTexts); key and value are empty at the end of the
// file or for an empty line. False when no line was left.
bool ReadKeyValueLine(TextLineReader& in, std::string& key, std::string& value);

// Called with the key of the line just read: when it starts with "_DATA", counts the data lines
// that follow (linescan::IsDataLine with `fields`), up to the end of the file or the first line
// that is not data, and leaves the reader on the first of them; `dataEnd`, when given, receives
// where the data end. 0 when the key is not a data key or no data line follows.
std::int64_t CountDataLines(TextLineReader& in, std::string_view key, linescan::DataFields fields,
                            std::int64_t* dataEnd = nullptr);

}  // namespace data
