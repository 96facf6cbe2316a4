#pragma once
// Calibration constants of the acquisition adaptor, of circular dichroism and of anisotropy, and
// the settings of the ZEL-250 detector adaptor.

#include <array>
#include <cstdint>
#include <string>

namespace spectro {

// The two constants of the anisotropy conversion.
struct AnisotropyCalibration {
  double m = 0;
  double n = 0;
};

inline constexpr int kCdGainCount = 5;
// The fixed CD gain table (entries 0 to 4) and the range label of each gain.
inline constexpr std::array<std::int16_t, kCdGainCount> kCdGains = {1, 3, 10, 30, 100};
inline constexpr std::array<const char*, kCdGainCount> kCdGainLabels = {"1000", "300", "100", "30",
                                                                        "10"};

struct CdCalibration {
  std::int16_t GainIndex = 0;                           // current entry of the gain table, 1 to 5
  double Etalonnage = 0;                                // CD calibration factor
  std::array<std::int16_t, kCdGainCount> CdGain{};      // entries 0..4
  std::array<std::string, kCdGainCount> CdGainLabel{};  // entries 0..4
  float Tolerance = 0;
  float VOKmax = 0;
  float VOKmin = 0;
  float kDac0 = 0;
  std::array<float, 6> V1Offset{};  // one per gain index, 1..5
  float HVCalibration = 0;
  double HTZEL450 = 0;
};

// Profile section "Adaptor ZEL-250".
struct Zel250AdaptorSettings {
  std::int16_t PhotodiodeGain = 0;     // gain index of the reference photodiode
  std::int16_t Offset10VChart = 0;     // flag
  std::int16_t Offset10VKinetics = 0;  // flag
};

}  // namespace spectro
