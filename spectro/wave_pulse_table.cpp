#include "spectro/wave_pulse_table.h"

#include <cmath>

#include "spectro/spectro_state.h"

namespace spectro {
namespace {

// The table's own pair of constants (the pulse counter converts counts back with another pair).
constexpr double kRadius = 1591;
constexpr double kRadiansPerPulse = 0.0006275;

bool inTable(int wavelength) {
  return wavelength >= kWavePulseFirstNm && wavelength <= kWavePulseLastNm;
}

}  // namespace

void LoadWavePulseTable() {
  for (int w = kWavePulseFirstNm; w <= kWavePulseLastNm; ++w) {
    const double y = std::asin(w / kRadius) / kRadiansPerPulse;
    const double whole = std::floor(y);
    // No row lies near a rounding tie: the weight is the rest rounded to hundredths.
    const double weight = std::round((1 - (y - whole)) * 100) / 100;
    SetWavePulseRow(static_cast<std::int16_t>(w), static_cast<std::int16_t>(whole),
                    static_cast<float>(weight));
  }
}

bool SetWavePulseRow(std::int16_t wavelength, std::int16_t pulseIndex, float weight) {
  if (!inTable(wavelength)) return false;
  gWavePulseTable[static_cast<std::size_t>(wavelength - kWavePulseFirstNm)] = {pulseIndex, weight};
  return true;
}

std::optional<WavePulseRow> WavePulseRowAt(int wavelength) {
  if (!inTable(wavelength)) return std::nullopt;
  return gWavePulseTable[static_cast<std::size_t>(wavelength - kWavePulseFirstNm)];
}

}  // namespace spectro
