#pragma once
// Module-level state of the diode-array acquisition: the DiodeArray settings, the instrument's
// hardware description, the pixel wavelengths and the driver records sent with each measurement.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "libs/orvex/orvex.h"

namespace diodearray {

class DiodeArrayServices;

// The fewest spectra a time base in use takes: the set-up refuses fewer, and a profile that
// holds no number of its own offers that many.
inline constexpr float kLeastMeasurements = 2;

struct DiodeArrayState {
  OrvexSpectrumInfo SpectrumInfo{};
  OrvexRecSpecRequest RecSpecRequest{};
  OrvexRecInfo RecInfo{};
  OrvexTriggerPara TriggerPara{};
  // Spectrum counts of time bases 1..3, then their accumulation counts.
  std::array<std::int32_t, 6> TimeBaseTable{};
  std::int16_t NbBasetime = 1;
  std::array<float, 4> Measure{0, 1, 1, 1};         // 1-based
  std::array<std::int16_t, 4> Average{0, 1, 1, 1};  // 1-based
  std::int16_t Mode = 0;                            // 0 counts, 1 transmittance %, 2 absorbance
  std::int16_t ShutterMode = 1;                     // 0 always open, 1 open for the scan only
  std::int16_t Delaytime = 0;  // tenths of a second between spectra of one time base
  OrvexHardwareInfo HardwareInfo{};
  std::int32_t OrvexHandle = 0;
  OrvexStatus StatusWord = 0;
  OrvexSpecPara SpecPara{1.0f, 1, 0, 0, 255, 1};
  OrvexRecPara RecPara{};
  std::array<std::int32_t, 2> FastScanStart{};
  std::int16_t InterfaceOpen = 0;
  std::int16_t Type = 5;   // 1..4 spectrometers, 5 custom, 6 detector
  std::int16_t Board = 1;  // 1 PXB4, 2 PXB4-425
  std::string File1 = "subreset.btl";
  std::string File2 = "pxb4.btl";
  std::string File3 = "luv4-500.btl";
  // Wavelength in nm of pixels 0..PixelCount - 1; read it through PixelWavelength().
  std::vector<float> PixelWavelengths;
  std::int32_t TotalSpectra = 0;
  std::int32_t DelayedSpectraCount = 0;
  std::int32_t PlannedSeconds = 0;
  std::int16_t Form = 0;  // 4 time slices, 16 "Add and Show", 64 "Auto Add"
  // A shutter's settling wait is under way: one at a time, a wait asked for during it is skipped.
  bool ShutterSettling = false;
};

inline DiodeArrayState gDad;
inline std::int16_t gOrvexConnected = 0;  // -1 while the diode array is initialised

// Wavelength of a pixel, the index clamped to the table; 0 when the table is empty.
float PixelWavelength(std::int32_t index);

// Puts every value above back to its start-of-process value (tests).
void ResetDiodeArrayState();

// Diode-array services that replace the default ones (null: the defaults). Not part of the
// reset: whoever installs them (SetDiodeArray) puts the previous ones back.
inline DiodeArrayServices* gInstalledDiodeArray = nullptr;

}  // namespace diodearray
