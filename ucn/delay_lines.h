#pragma once
// Volume of a delay-line choice (the line plus the mixer's own volume at that place) and the
// text by which it is listed and printed.

#include <cstdint>
#include <string>

#include "ucn/ucn_state.h"

namespace ucn {

// Volume in µl of entry k of `list` at place `line` (1 or 2) of the current mixer model. k and
// line are brought into their bounds in the caller's variables.
float DelayLineVolume(const DelayLineList& list, std::int16_t& k, std::int16_t& line);
// "n°" k " (" caption ") " volume, or "No (" caption ") " volume for entry 0; the volume with
// one decimal as the windows show numbers.
std::string DelayLineText(const DelayLineList& list, std::int16_t& k, std::int16_t& line);
// The same with the volume in the locale's form, as the printed program writes it.
std::string DelayLinePrintText(const DelayLineList& list, std::int16_t& k, std::int16_t& line);

}  // namespace ucn
