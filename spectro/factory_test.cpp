#include "spectro/factory_test.h"

#include <cmath>

#include "core/numeric.h"

namespace spectro {

std::optional<std::int16_t> FactoryTestOutputValue(int channel, const std::string& text,
                                                   std::string& message) {
  const double v = core::TextToSingle(text);
  const double top = channel == 0 ? 1000 : 10000;
  message.clear();
  // The adaptor's outputs take 0..10000 only: a negative value would wrap.
  if (!(v >= 0 && v <= top)) {
    message = channel == 0 ? "High voltage out of range [0...1000 V]"
                           : "Output value out of range [0...10000 mV]";
    return std::nullopt;
  }
  return static_cast<std::int16_t>(std::lround(channel == 0 ? v * 10 : v));
}

}  // namespace spectro
