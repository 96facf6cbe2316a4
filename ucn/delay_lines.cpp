/*
 * Computes the volume of a delay-line choice and formats it for the windows and for print. Both
 * text functions share one formatter and differ in the number function they pass to it. Entry and
 * line numbers are corrected in the caller's variables before they index a table.
 */
#include "ucn/delay_lines.h"

#include <algorithm>

#include "core/numeric.h"

namespace ucn {

namespace {

void clampEntry(const DelayLineList& list, std::int16_t& k) {
  if (list.volumes.empty()) return;
  k = std::clamp(k, list.lower, list.upper());
}

std::string delayLineText(const DelayLineList& list, std::int16_t& k, std::int16_t& line,
                          std::string (*number)(double, std::string_view)) {
  clampEntry(list, k);
  const float v = DelayLineVolume(list, k, line);
  // Captions are used just when there is one for each volume; otherwise the parentheses stay
  // empty.
  const std::string caption = list.captions.size() == list.volumes.size() && !list.volumes.empty()
                                  ? list.captions[k - list.lower]
                                  : std::string();
  const std::string volume = number(v, "0.0");
  if (k != 0) return "n\xB0" + std::to_string(k) + " (" + caption + ") " + volume;
  return "No (" + caption + ") " + volume;
}

}  // namespace

float DelayLineVolume(const DelayLineList& list, std::int16_t& k, std::int16_t& line) {
  line = std::clamp<std::int16_t>(line, 1, 2);
  clampEntry(list, k);
  if (list.volumes.empty()) return 0;
  // A mixer model outside the table is counted as model 1.
  const int model = (gMixerModel >= 0 && gMixerModel < kMixerModelCount) ? gMixerModel : 1;
  float v = list.volumes[k - list.lower] + gMixerVolumes.own[line][model];
  // Entry 0 takes the added volume on top of the mixer's own.
  if (k == 0) v = static_cast<float>(v + gMixerVolumes.added[line][model]);
  return v;
}

std::string DelayLineText(const DelayLineList& list, std::int16_t& k, std::int16_t& line) {
  return delayLineText(list, k, line,
                       [](double v, std::string_view p) { return core::ShownNumber(v, p); });
}

std::string DelayLinePrintText(const DelayLineList& list, std::int16_t& k, std::int16_t& line) {
  return delayLineText(list, k, line, core::FormatNumber);
}

}  // namespace ucn
