#pragma once
// The wavelength scan of the scan-kinetic (global) mode.

#include <cstdint>

namespace scankin {

struct GlobalModeSettings {
  std::int16_t ScanMono = 0;       // scanned monochromator: 0 excitation, 1 emission
  std::int16_t FixedMono = 0;      // the other monochromator
  float LowScanWave = 0;           // nm
  float HighScanWave = 0;          // nm
  float StepScanWave = 0;          // nm
  float FixedWave = 0;             // nm
  std::int16_t NbScanAverage = 0;  // shots per wavelength
};

}  // namespace scankin
