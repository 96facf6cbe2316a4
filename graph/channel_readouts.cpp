/*
 * Keeps a running mean per channel and turns the newest point of each channel's trace into a value
 * text and a unit text. A first pass updates the means, a second clears and refills the captions;
 * both look the trace up again and skip a channel without point n. The means carry over between
 * calls, so a repeated call with the same n counts that point twice.
 */
#include "graph/channel_readouts.h"

#include <algorithm>

#include "core/installed_devices.h"
#include "core/numeric.h"
#include "data/plot_set.h"
#include "graph/display_units.h"

namespace graph {
namespace {

constexpr int kMaxReadouts = 4;

// The trace of a slot when it holds point n.
const data::DataSet* traceWithPoint(const data::PlotSet& set, int slot, std::int32_t n) {
  if (slot < 1 || slot > data::kMaxSlots) return nullptr;
  const data::DataSet& d = set.Slot[static_cast<std::size_t>(slot)];
  // Element 0 is unused, so point n needs n + 1 elements.
  if (n >= static_cast<std::int32_t>(d.Y.size())) return nullptr;
  return &d;
}

}  // namespace

bool UpdateChannelReadouts(std::span<const std::int16_t> channelSlot, std::int16_t channelCount,
                           const data::PlotSet& set, std::int32_t n, std::int16_t milliY,
                           std::span<double> means, ReadoutMode mode, std::int32_t c,
                           std::int16_t d, ChannelReadoutTexts& texts) {
  if (n <= 0) return false;
  if (mode == ReadoutMode::Scroll && c == 0) return false;
  // Index 0 is unused, hence the - 1; empty spans give -1, which the inner max lifts to 0 so that
  // clamp gets valid bounds.
  const int room = static_cast<int>(std::min(channelSlot.size(), means.size())) - 1;
  const int count = std::clamp<int>(channelCount, 0, std::max(0, std::min(kMaxReadouts, room)));
  for (int i = 1; i <= count; ++i) {
    const data::DataSet* trace = traceWithPoint(set, channelSlot[static_cast<std::size_t>(i)], n);
    if (!trace) continue;
    const std::vector<double>& y = trace->Y;
    double& mean = means[static_cast<std::size_t>(i)];
    if (mode == ReadoutMode::Redraw) {
      // With n = 4, an old mean of 2 and a new value of 6 this gives (3 * 2 + 6) / 4 = 3.
      mean = ((n - 1) * mean + y[static_cast<std::size_t>(n)]) / n;
    } else {
      // The d newest points, never reaching before point 1.
      const std::int32_t from = std::max<std::int32_t>(n - d + 1, 1);
      // With c = 10, d = 2, a mean of 5 and new values 7 and 9: (8 * 5 + 16) / 10 = 5.6.
      double sum = (c - d) * mean;
      for (std::int32_t j = from; j <= n; ++j) sum += y[static_cast<std::size_t>(j)];
      mean = sum / c;
    }
  }

  // Clears beyond count too, so a channel no longer in use loses its old text.
  for (int i = 1; i <= kMaxReadouts; ++i) {
    texts.Measure[static_cast<std::size_t>(i)].clear();
    texts.Unit[static_cast<std::size_t>(i)].clear();
  }
  for (int i = 1; i <= count; ++i) {
    const int slot = channelSlot[static_cast<std::size_t>(i)];
    const data::DataSet* trace = traceWithPoint(set, slot, n);
    if (!trace) continue;
    const auto k = static_cast<std::size_t>(i);
    texts.Measure[k] = core::FormatSignificant(trace->Y[static_cast<std::size_t>(n)], 3, true);
    if (slot == data::kTemperatureSignalSlot && core::gPeltierInstalled) {
      texts.Unit[k] =
          "\xB0"
          "C";
    } else {
      // milliY changes only the label; the value above is printed as the trace holds it.
      texts.Unit[k] = ShortYUnitLabel(trace->Header.YUnit, milliY);
    }
  }
  return true;
}

}  // namespace graph
