#pragma once
// The newest value of each acquired channel, with its unit, for the main window's voltmeter
// labels LabelMeasure(1..4) and LabelUnit(1..4), and the running mean of each channel that the
// acquisition windows keep. Called once per acquired block; reads only the newest points.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "data/plot_set.h"

namespace graph {

enum class ReadoutMode {
  Redraw,  // a kinetic shot: the cumulative mean of points 1..n
  Scroll,  // the chart recorder: the d newest points replace d points of a mean over c
};

// The captions of the eight labels, element i for channel i (index 0 unused).
struct ChannelReadoutTexts {
  std::array<std::string, 5> Measure;
  std::array<std::string, 5> Unit;
};

// For the channels i = 1..channelCount held in slot channelSlot[i] of `set`, with n the newest
// point: updates means[i] as `mode` says and fills `texts` (every caption cleared first, then
// the newest value with 3 significant digits and the short label of the slot's Y unit; "°C"
// for the temperature slot while the Peltier controller is installed). Returns false, changing
// nothing, when n <= 0 or a Scroll with c = 0. A channel whose slot is outside 1..10 or holds no
// point n is left blank. Texts are Windows-1252.
bool UpdateChannelReadouts(std::span<const std::int16_t> channelSlot, std::int16_t channelCount,
                           const data::PlotSet& set, std::int32_t n, std::int16_t milliY,
                           std::span<double> means, ReadoutMode mode, std::int32_t c,
                           std::int16_t d, ChannelReadoutTexts& texts);

}  // namespace graph
