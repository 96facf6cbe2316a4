/*
 * Moves single settings and number lists between typed values and the text of a settings file. A
 * read passes through ReadIniValue, which fetches the stored text, converts it by its type code
 * and falls back to the default when the number does not fit; the typed shorthands and the list
 * readers build on it. A write goes the other way, from textForm or a joined list to
 * WriteIniValue. Both number parsers end in ParseNumberPrefix, which knows only "." as the decimal
 * mark, while written reals take theirs from the shared gDecimalSeparator.
 */
#include "core/settings_access.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

#include "core/app_state.h"
#include "core/numeric.h"
#include "core/vb_text.h"
#include "platform/ini_file.h"

namespace core {
namespace {

// For integer types only: numeric_limits::min() of a floating type is its smallest positive
// number, which would refuse 0 and negatives. Callers round first, so 32767.4 fits 16 bits and
// 32767.6, rounded to 32768, does not.
template <typename T>
bool fits(double v) {
  return !std::isnan(v) && v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
}

// Converts the stored text by the type code; nullopt when the number does not fit the type.
std::optional<IniValue> convert(const std::string& text, std::int16_t type) {
  switch (type) {
    case kIniInt16: {
      double v = RoundHalfEven(ParseIniNumber(text));
      if (!fits<std::int16_t>(v)) return std::nullopt;
      return IniValue(static_cast<std::int16_t>(v));
    }
    case kIniInt32: {
      double v = RoundHalfEven(ParseIniNumber(text));
      if (!fits<std::int32_t>(v)) return std::nullopt;
      return IniValue(static_cast<std::int32_t>(v));
    }
    case kIniSingle: {
      // No range flag is needed here: a number too large even for a double comes back as the
      // largest double, which the next check refuses.
      double v = ParseIniNumber(text);
      if (std::fabs(v) > std::numeric_limits<float>::max()) return std::nullopt;
      return IniValue(static_cast<float>(v));
    }
    case kIniDouble:
    case kIniCurrency: {
      // A number beyond the range of a double is none the setting can hold.
      bool beyond = false;
      const double v = ParseIniNumber(text, &beyond);
      if (beyond) return std::nullopt;
      // Currency keeps four decimals: 1.23456 becomes 12345.6, then 12346, then 1.2346.
      return IniValue(type == kIniDouble ? v : std::nearbyint(v * 10000.0) / 10000.0);
    }
    default:
      // Text, flags and unknown codes end here and cannot fail, so nullopt arises only for numeric
      // types.
      return IniValue(TrimAtNul(text));
  }
}

}  // namespace

std::int16_t IniValue::toInt16() const {
  double d = toDouble();
  d = RoundHalfEven(d);
  // A value outside the range gives 0, not a clipped limit: 40000 reads as 0.
  return fits<std::int16_t>(d) ? static_cast<std::int16_t>(d) : 0;
}

std::int32_t IniValue::toInt32() const {
  double d = RoundHalfEven(toDouble());
  return fits<std::int32_t>(d) ? static_cast<std::int32_t>(d) : 0;
}

float IniValue::toSingle() const {
  return static_cast<float>(toDouble());
}

double IniValue::toDouble() const {
  // True counts as -1, so toInt16 of a true flag is -1. Text yields the number at its start: "12
  // abc" gives 12.
  return std::visit(
      [](const auto& v) -> double {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return 0.0;
        else if constexpr (std::is_same_v<T, std::string>)
          return ParseIniNumber(v);
        else if constexpr (std::is_same_v<T, bool>)
          return v ? -1.0 : 0.0;
        else
          return static_cast<double>(v);
      },
      v_);
}

std::string IniValue::toText() const {
  if (auto s = std::get_if<std::string>(&v_)) return *s;
  if (isEmpty()) return std::string();
  return textForm();
}

std::string IniValue::textForm() const {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return std::string();
        else if constexpr (std::is_same_v<T, std::string>)
          return v;
        else if constexpr (std::is_same_v<T, bool>)
          return v ? "True" : "False";
        else if constexpr (std::is_same_v<T, float>)
          return HeldSingleText(v, gDecimalSeparator);
        else if constexpr (std::is_same_v<T, double>)
          return HeldNumberText(v, 15, gDecimalSeparator, KeptAs::Double);
        else
          return std::to_string(v);
      },
      v_);
}

IniValue ReadIniValue(std::string_view section, std::string_view key, const IniValue& def,
                      std::int16_t type, const std::string& path) {
  std::string buffer;
  // The default goes in as text, so one that is returned passes through the same conversion as a
  // stored value.
  std::size_t n = platform::GetPrivateProfileString(section, key, def.textForm(), buffer, path);
  // No characters means the empty value even when the default is a number: a key stored empty
  // reads as 0, not as the default.
  if (n == 0) return IniValue();
  if (auto v = convert(buffer, type)) return *v;
  // A stored number that does not fit the type: the default instead of a failure in the caller.
  if (auto d = convert(def.textForm(), type)) return *d;
  // Reached when the default does not fit either, such as 70000 read as a 16-bit integer.
  return IniValue();
}

std::int16_t WriteIniValue(std::string_view section, std::string_view key, const IniValue& value,
                           const std::string& path) {
  return platform::WritePrivateProfileString(section, key, value.textForm(), path) ? 1 : 0;
}

std::int16_t ReadIniInt16(std::string_view s, std::string_view k, std::int16_t def,
                          const std::string& path) {
  return ReadIniValue(s, k, def, kIniInt16, path).toInt16();
}
std::int32_t ReadIniInt32(std::string_view s, std::string_view k, std::int32_t def,
                          const std::string& path) {
  return ReadIniValue(s, k, static_cast<int>(def), kIniInt32, path).toInt32();
}
float ReadIniSingle(std::string_view s, std::string_view k, float def, const std::string& path) {
  return ReadIniValue(s, k, def, kIniSingle, path).toSingle();
}
double ReadIniDouble(std::string_view s, std::string_view k, double def, const std::string& path) {
  return ReadIniValue(s, k, def, kIniDouble, path).toDouble();
}
std::string ReadIniText(std::string_view s, std::string_view k, std::string_view def,
                        const std::string& path) {
  return ReadIniValue(s, k, def, kIniText, path).toText();
}

namespace {
// Splits off the text before the first ", "; without one the whole rest is the item.
std::string nextItem(std::string& rest) {
  // The blank is part of the separator, which keeps decimal commas apart from it: "1,5, 2,5"
  // splits into "1,5" and "2,5", while "1,2" stays one item.
  std::size_t p = rest.find(", ");
  std::string head;
  if (p == std::string::npos) {
    head = std::move(rest);
    // A moved-from string has no guaranteed content, and the callers' loops end only when the rest
    // is empty.
    rest.clear();
  } else {
    head = rest.substr(0, p);
    rest.erase(0, p + 2);
  }
  return head;
}

// The items of a default list, 1-based as the arrays (index 0 unused).
std::vector<std::string> defaultItems(std::string_view def) {
  // The unused first element lines items[i] up with values[i], so i < size() tells whether the
  // default has an item there.
  std::vector<std::string> items(1);
  std::string rest(def);
  while (!rest.empty()) items.push_back(nextItem(rest));
  return items;
}
}  // namespace

// The caller sizes the array beforehand; it is never grown, and surplus items are ignored. With
// four elements, "7, 8" sets values[1] and values[2], leaves values[3] as it was and gives a count
// of 2.
void ReadIntegerList(std::string_view section, std::string_view key, std::string_view def,
                     std::vector<std::int16_t>& values, std::int16_t& count,
                     const std::string& path) {
  std::string rest = ReadIniValue(section, key, def, kIniText, path).toText();
  const std::vector<std::string> defaults = defaultItems(def);
  // The test for an empty array keeps size() - 1 from wrapping round to a huge bound.
  std::size_t upper = values.empty() ? 0 : values.size() - 1;
  std::size_t i = 0;
  while (!rest.empty() && i < upper) {
    // A comma is no decimal mark in an integer list: "3,7" reads as 3.
    double v = RoundHalfEven(ParseNumberPrefix(nextItem(rest)));
    ++i;
    // An item the type cannot hold keeps the default's, as a single setting does.
    if (!fits<std::int16_t>(v) && i < defaults.size())
      v = RoundHalfEven(ParseNumberPrefix(defaults[i]));
    // Checked again because the default may be absent or not fit either. "5, 99999" with the
    // default "1, 2" gives 5 and 2.
    values[i] = fits<std::int16_t>(v) ? static_cast<std::int16_t>(v) : 0;
  }
  count = static_cast<std::int16_t>(i);
}

void WriteIntegerList(std::string_view section, std::string_view key,
                      const std::vector<std::int16_t>& values, int count, const std::string& path) {
  std::string text;
  // The count is capped at the array's upper bound. A count of 0 stores an empty text.
  for (int i = 1; i <= count && i < static_cast<int>(values.size()); ++i) {
    if (i > 1) text += ", ";
    text += std::to_string(values[static_cast<std::size_t>(i)]);
  }
  WriteIniValue(section, key, text, path);
}

// Reports no count: elements past the last stored item keep what the caller put there.
void ReadRealList(std::string_view section, std::string_view key, std::string_view def,
                  std::vector<float>& values, const std::string& path) {
  std::string rest = ReadIniValue(section, key, def, kIniText, path).toText();
  const std::vector<std::string> defaults = defaultItems(def);
  // An item beyond the range of a single (a number beyond the range of a double among them) keeps
  // the default's, as a single setting does, never an infinity.
  auto single = [](std::string_view text, float& value) {
    const double v = ParseIniNumber(text);
    // False leaves the value untouched, so the caller can try the default's item next. The negated
    // comparison would refuse a NaN too.
    if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return false;
    value = static_cast<float>(v);
    return true;
  };
  std::size_t upper = values.empty() ? 0 : values.size() - 1;
  std::size_t i = 0;
  while (!rest.empty() && i < upper) {
    ++i;
    // The stored item is tried first, then the default's, then 0. nextItem runs on every pass,
    // whether or not its item converts, so the loop always moves on.
    if (!single(nextItem(rest), values[i]) &&
        !(i < defaults.size() && single(defaults[i], values[i])))
      values[i] = 0;
  }
}

void WriteSingleList(std::string_view section, std::string_view key,
                     const std::vector<float>& values, const std::string& path) {
  std::string text;
  // The whole array is written, elements that no read filled included.
  for (std::size_t i = 1; i < values.size(); ++i) {
    if (i > 1) text += ", ";
    text += HeldSingleText(values[i], gDecimalSeparator);
  }
  WriteIniValue(section, key, text, path);
}

double ParseIniNumber(std::string_view text, bool* outOfRange) {
  std::string s(text);
  // Only the first comma is turned: "1,234.5" becomes "1.234.5" and reads as 1.234.
  std::size_t comma = s.find(',');
  if (comma != std::string::npos) s[comma] = '.';
  return ParseNumberPrefix(s, outOfRange);
}

// Copies the longest valid number at the start into num, then converts that copy; whatever follows
// is ignored. *outOfRange is only ever set to true, so the caller must clear it first.
double ParseNumberPrefix(std::string_view text, bool* outOfRange) {
  // Blanks, tabs and line feeds anywhere are ignored.
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s.push_back(c);
  }
  std::size_t i = 0;
  std::string num;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) num.push_back(s[i++]);
  bool digits = false;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    num.push_back(s[i++]);
    digits = true;
  }
  if (i < s.size() && s[i] == '.') {
    num.push_back(s[i++]);
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      num.push_back(s[i++]);
      digits = true;
    }
  }
  // Text such as "-" or "." stops here. Past this point num holds at least one digit, which the
  // reads of its first character rely on.
  if (!digits) return 0.0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    // The exponent is gathered apart and joined only if it has a digit, so "2e+" reads as 2. It is
    // always stored with a small "e", which the search for epos below needs.
    std::size_t j = i + 1;
    std::string e = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) e.push_back(s[j++]);
    bool expDigits = false;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
      e.push_back(s[j++]);
      expDigits = true;
    }
    if (expDigits) num += e;
  }
  double v = 0.0;
  const char* first = num.data();
  // from_chars accepts a leading minus but no plus.
  if (*first == '+') ++first;
  auto res = std::from_chars(first, num.data() + num.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow reads as the largest number of its sign, underflow as 0: the decimal magnitude of
    // the first significant digit tells them apart.
    const std::size_t digitsFrom = num[0] == '-' || num[0] == '+' ? 1 : 0;
    const std::size_t point = num.find('.'), epos = num.find('e');
    // An absent mark gives npos, the largest value, so the minimum passes over it.
    const std::size_t intEnd = std::min({point, epos, num.size()});
    // With only zeros before the exponent this finds the "e" itself, hence the comparisons with
    // epos below.
    const std::size_t firstSignificant = num.find_first_not_of("0.", digitsFrom);
    long long exponent = 0;
    if (epos != std::string::npos) {
      std::size_t j = epos + 1;
      const bool down = num[j] == '-';
      if (num[j] == '-' || num[j] == '+') ++j;
      // Far beyond either end of the range a larger exponent changes nothing.
      for (; j < num.size(); ++j) exponent = std::min(exponent * 10 + (num[j] - '0'), 1000000000LL);
      if (down) exponent = -exponent;
    }
    long long magnitude = 0;
    if (firstSignificant < intEnd) {
      // The magnitude m places the number between 0.1 and 1 times ten to the m: "123.4" gives 3,
      // and "0.005" gives -2 by the branch below.
      magnitude = static_cast<long long>(intEnd - firstSignificant);
    } else if (firstSignificant < std::min(epos, num.size())) {
      magnitude = -static_cast<long long>(firstSignificant - point - 1);
    }
    // "1e400" gives 1 + 400, an overflow; "1e-400" gives 1 - 400 and falls through to 0 with the
    // flag unset.
    if (firstSignificant < std::min(epos, num.size()) && magnitude + exponent > 0) {
      if (outOfRange) *outOfRange = true;
      return num[0] == '-' ? -std::numeric_limits<double>::max()
                           : std::numeric_limits<double>::max();
    }
    return 0.0;
  }
  return v;
}

std::string TrimAtNul(std::string_view text) {
  std::size_t p = text.find('\0');
  return std::string(p == std::string_view::npos ? text : text.substr(0, p));
}

}  // namespace core
