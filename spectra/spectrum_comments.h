#pragma once
// The comment every acquired spectrum carries: the instrument settings of its scan, lines
// separated by CR LF, numbers with "." whatever the locale.

#include <array>
#include <cstdint>
#include <string>

#include "spectro/scan_setup.h"

namespace spectro {
class SpectrometerServices;
}

namespace spectra {

// What the comments are built from, taken from the instrument state at the time of the call.
struct CommentInputs {
  spectro::ScanSetup Setup;
  std::array<float, 2> Wavelengths{};  // excitation, emission, nm
  std::int16_t EmissionMonoPresent = 0;
  float StepDuration = 0;  // s, the scanned monochromator's acquisition duration
  double HighVoltage = 0;  // V, photomultiplier 1
  bool TemperatureValid = false;
  float Temperature = 0;            // °C
  std::int16_t PhotodiodeGain = 0;  // 0..7
};

// The inputs as the drivers' state holds them now; whether the emission monochromator is in use
// is what the spectrometer drivers found.
CommentInputs CurrentCommentInputs(const spectro::SpectrometerServices& spectrometers);

std::string Zel250SpectrumComment(const CommentInputs& in);
std::string Zel450SpectrumComment(const CommentInputs& in);

}  // namespace spectra
