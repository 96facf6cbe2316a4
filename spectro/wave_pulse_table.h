#pragma once
// The ZEL-250's wavelength-to-pulse table: for every whole wavelength from 200 to 1010 nm, the
// pulse of a sweep at which the scan reaches it and how the two pulse intervals around it mix
// into the spectrum point. Filled at each initialisation of the ZEL-250, read while scans run.

#include <array>
#include <cstdint>
#include <optional>

namespace spectro {

struct WavePulseRow {
  std::int16_t PulseIndex = 0;  // whole part of the scan position, in pulses
  float Weight = 0;             // share of the interval before the one just ended, 0.00..1.00
};

inline constexpr int kWavePulseFirstNm = 200;
inline constexpr int kWavePulseLastNm = 1010;
inline constexpr int kWavePulseRows = kWavePulseLastNm - kWavePulseFirstNm + 1;

// Row of wavelength w at index w - 200 (kept in gWavePulseTable). All zero until the first load.
using WavePulseTable = std::array<WavePulseRow, kWavePulseRows>;

// Writes all rows from the scan-position rule y = asin(w / 1591) / 0.0006275.
void LoadWavePulseTable();
// Stores one row; false, nothing stored, for a wavelength outside 200..1010.
bool SetWavePulseRow(std::int16_t wavelength, std::int16_t pulseIndex, float weight);
// The row of a wavelength; nothing outside 200..1010.
std::optional<WavePulseRow> WavePulseRowAt(int wavelength);

}  // namespace spectro
