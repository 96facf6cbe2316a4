#pragma once
// The checks of the detector adaptor's factory test window, without its widgets.

#include <cstdint>
#include <optional>
#include <string>

namespace spectro {

// The value an adaptor output button writes on a channel (0: the HV in volts, written in tenths;
// 1..3: millivolts, a whole number), or nothing when the text is not such a number or is
// outside 0..1000 V or 0..10000 mV; the message then says why (empty when accepted).
std::optional<std::int16_t> FactoryTestOutputValue(int channel, const std::string& text,
                                                   std::string& message);

}  // namespace spectro
