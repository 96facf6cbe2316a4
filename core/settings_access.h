#pragma once
// Typed access to one key of a settings file, and the number lists stored in one key.
//
// Numbers are written in the locale's form (gDecimalSeparator) and read back accepting either
// "," or ".", so a file written under one regional setting reads back under another.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace core {

// Type codes of a read.
enum IniType : std::int16_t {
  kIniInt16 = 2,
  kIniInt32 = 3,
  kIniSingle = 4,
  kIniDouble = 5,
  kIniCurrency = 6,
  kIniText = 8,
  kIniFlag = 11,  // comes back as text; the caller turns it into a flag
};

// A value of any of the types above. The empty value (a key present with an empty value) reads
// as 0 or as the empty text.
class IniValue {
 public:
  IniValue() = default;
  IniValue(std::int16_t v) : v_(v) {}
  IniValue(int v) : v_(static_cast<std::int32_t>(v)) {}
  IniValue(long v) : v_(static_cast<std::int32_t>(v)) {}
  IniValue(float v) : v_(v) {}
  IniValue(double v) : v_(v) {}
  IniValue(bool v) : v_(v) {}
  IniValue(const char* v) : v_(std::string(v)) {}
  IniValue(std::string v) : v_(std::move(v)) {}
  IniValue(std::string_view v) : v_(std::string(v)) {}

  bool isEmpty() const { return std::holds_alternative<std::monostate>(v_); }
  std::int16_t toInt16() const;
  std::int32_t toInt32() const;
  float toSingle() const;
  double toDouble() const;
  std::string toText() const;

  // The value's text form as it is written to a settings file: numbers in the locale's form,
  // 16-bit flags as -1 and 0, true/false values as True and False.
  std::string textForm() const;

 private:
  std::variant<std::monostate, std::int16_t, std::int32_t, float, double, bool, std::string> v_;
};

IniValue ReadIniValue(std::string_view section, std::string_view key, const IniValue& def,
                      std::int16_t type, const std::string& path);
// 1 when the file was written, 0 otherwise.
std::int16_t WriteIniValue(std::string_view section, std::string_view key, const IniValue& value,
                           const std::string& path);

// Shorthands of ReadIniValue with the matching type code.
std::int16_t ReadIniInt16(std::string_view section, std::string_view key, std::int16_t def,
                          const std::string& path);
std::int32_t ReadIniInt32(std::string_view section, std::string_view key, std::int32_t def,
                          const std::string& path);
float ReadIniSingle(std::string_view section, std::string_view key, float def,
                    const std::string& path);
double ReadIniDouble(std::string_view section, std::string_view key, double def,
                     const std::string& path);
std::string ReadIniText(std::string_view section, std::string_view key, std::string_view def,
                        const std::string& path);

// Number lists joined by ", ". Arrays are 1-based: index 0 is unused and the upper bound is
// size() - 1. An item its type cannot hold (beyond the range of a 16-bit integer or of a single)
// keeps the default list's item at its place, as a single setting keeps its default; 0 where the
// default has none.
void ReadIntegerList(std::string_view section, std::string_view key, std::string_view def,
                     std::vector<std::int16_t>& values, std::int16_t& count,
                     const std::string& path);
void WriteIntegerList(std::string_view section, std::string_view key,
                      const std::vector<std::int16_t>& values, int count, const std::string& path);
// The same for a fixed 1-based array; reading stops when the array is full.
template <std::size_t N>
void ReadIntegerList(std::string_view section, std::string_view key, std::string_view def,
                     std::array<std::int16_t, N>& values, std::int16_t& count,
                     const std::string& path) {
  std::vector<std::int16_t> list(values.begin(), values.end());
  ReadIntegerList(section, key, def, list, count, path);
  std::copy(list.begin(), list.end(), values.begin());
}
template <std::size_t N>
void WriteIntegerList(std::string_view section, std::string_view key,
                      const std::array<std::int16_t, N>& values, int count,
                      const std::string& path) {
  WriteIntegerList(section, key, std::vector<std::int16_t>(values.begin(), values.end()), count,
                   path);
}
void ReadRealList(std::string_view section, std::string_view key, std::string_view def,
                  std::vector<float>& values, const std::string& path);
void WriteSingleList(std::string_view section, std::string_view key,
                     const std::vector<float>& values, const std::string& path);

// The number at the start of the text, with "," or "." as the decimal mark; 0 when there is none.
// A number beyond the range of a double reads as the largest one of its sign and sets
// *outOfRange, when given; one too small reads 0.
double ParseIniNumber(std::string_view text, bool* outOfRange = nullptr);
// As ParseIniNumber without turning a "," into "." first.
double ParseNumberPrefix(std::string_view text, bool* outOfRange = nullptr);
std::string TrimAtNul(std::string_view text);

}  // namespace core
