#pragma once
// The kinetics set-up record. Its type is shared with the spectrometer drivers, which write its
// modes when they read an instrument's settings; the record itself is the acquisition's.

#include <string_view>

#include "spectro/scope_settings.h"

namespace daq {

using spectro::kScopeMaxChannels;
using spectro::kScopeMaxInputs;
using spectro::kScopeMaxTimeBases;
using spectro::ScopeSettings;

// Duration in seconds of an acquisition over the first n time bases of the set-up (n is brought
// into 1..TimeBasesNb): the sum of points x period, less half a period at each end, rounded to
// 0.1 ms.
double TotalAcquisitionTime(std::int16_t n, const ScopeSettings& setup);
// Whether an end-time box still shows the end of time base n: the set-ups' end-time text of it
// (core::ShownEndTime), or its general form as the box is filled when a set-up opens. Read back,
// that rounded text would give the time base other points; Enter or leaving the box keeps them.
bool ShowsTotalAcquisitionTime(std::string_view text, std::int16_t n, const ScopeSettings& setup);

}  // namespace daq
