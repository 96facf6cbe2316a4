#pragma once
// How the scanning spectrometers scan, and the instrument values their drivers keep between
// calls. One fixed-layout record, copied as a unit.

#include <array>
#include <cstdint>

namespace spectro {

// Element 0 of every two-element field belongs to the excitation (illumination) monochromator,
// element 1 to the emission (detection) monochromator, except SlitState. Booleans are -1 and 0.
struct ScanSetup {
  std::int16_t ScannigMonochromator = 0;  // 0 excitation scan, 1 emission scan
  std::int16_t FixedMonochromator = 0;    // the other one, held at FixedWavelength
  std::int16_t Mode = 0;            // 0 fluorescence (V), 1 transmittance, 2 absorbance, 3 CD,
                                    // 4 anisotropy, 5 linear dichroism
  std::array<float, 2> LowerEnd{};  // first wavelength of a scan, nm
  std::array<float, 2> UpperEnd{};  // last wavelength of a scan, nm
  std::array<std::int16_t, 2> AcquisitionDuration{};  // index into gAcquisitionDurations, 0..8
  std::array<std::int16_t, 2> ScanRepeat{};           // scans per run and fixed wavelength
  std::array<float, 2> FixedWavelength{};             // first fixed wavelength, nm
  std::array<float, 2> FixedWavelengthStep{};         // step of the fixed-wavelength series, nm
  std::array<std::int16_t, 2> FixedWavelengthNb{};    // fixed wavelengths in the series, 1..10
  std::int16_t Reference = 0;                         // measure against the reference diode
  float AnisotropyCalibration = 0;          // calibration factor of anisotropy measurements
  std::array<std::int16_t, 2> SlitState{};  // ZEL-250 slit as last set: 0 emission, 1 excitation;
                                            // 0 closed, 1 5 nm, 2 10 nm, 3 20 nm
  std::int16_t EmissionSlit = 0;            // 1 5 nm, 2 10 nm, 3 20 nm
  std::int16_t ExcitationSlit = 0;
  float J810Bandwidth = 0;              // as read from the J-810, nm
  std::int16_t J810Shutter = 0;         // 1 closed, 0 open
  std::int16_t ComNumber = 0;           // serial port of the spectrometer link (1 = COM1)
  std::array<std::int16_t, 2> Speed{};  // ZEL-250 scan speed index, 0..7
  std::int16_t Trigger = 0;             // every scan waits for the external trigger
  std::int16_t CDGain = 0;              // J-810 sensitivity code: 200, 10, 1
  std::int16_t RecordHV = 0;            // record the PM high voltage as a second plot
  std::int16_t Reverse = 0;             // scan from UpperEnd down to LowerEnd
};

// Number of entries of gAcquisitionDurations.
inline constexpr int kAcquisitionDurationCount = 9;

}  // namespace spectro
