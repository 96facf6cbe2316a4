#pragma once
// What start-up, the settings loader and the spectra window's opening call of the spectrometer
// drivers, and the link state of the two serial spectrometers.

#include <cstdint>

namespace spectro {

// --- Link state of the serial spectrometers ------------------------------------------------
inline std::int16_t gZel250Connected = 0;
inline std::int16_t gJ810Connected = 0;

// Start-up settings of the installed instrument.
void ReadZel250Modes();
void ReadZel450Settings();
void ReadJ810Settings();
// Start the instrument; each reports its own failures.
void InitZel250();
void InitZel450();
void InitZel200();

}  // namespace spectro
