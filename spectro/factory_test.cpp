#include "spectro/factory_test.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/numeric.h"

namespace spectro {

namespace {

// The box's text as its number: the millivolts of an output are a whole number (digits alone),
// the high voltage a number of volts that may have tenths ("." or "," as the mark). Nothing for
// any other text: "2,5" mV or "1 5" would otherwise be written as another value.
std::optional<double> OutputNumber(int channel, std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  if (channel == 0) {
    if (!core::IsNumericAnySeparator(text)) return std::nullopt;
    return core::TextToNumber(text);
  }
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return core::TextToNumber(text);
}

}  // namespace

std::optional<std::int16_t> FactoryTestOutputValue(int channel, const std::string& text,
                                                   std::string& message) {
  message.clear();
  const std::optional<double> typed = OutputNumber(channel, text);
  if (!typed) {
    message = channel == 0 ? "The high voltage must be a number of volts [0...1000 V]"
                           : "The output value must be a whole number of mV [0...10000 mV]";
    return std::nullopt;
  }
  const double v = *typed;
  const double top = channel == 0 ? 1000 : 10000;
  // The adaptor's outputs take 0..10000 only: a negative value would wrap.
  if (!(v >= 0 && v <= top)) {
    message = channel == 0 ? "High voltage out of range [0...1000 V]"
                           : "Output value out of range [0...10000 mV]";
    return std::nullopt;
  }
  return static_cast<std::int16_t>(std::lround(channel == 0 ? v * 10 : v));
}

}  // namespace spectro
