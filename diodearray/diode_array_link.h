#pragma once
// The program's side of the diode-array driver: initialisation of the spectrometer, the
// measurement parameters, the fast-scan starts, the shutter and the DiodeArray settings. Each
// call goes through the driver it is given, with unit 0 and the status word gDad.StatusWord,
// which the window code reads.

#include <cstdint>
#include <string>
#include <vector>

#include "diodearray/orvex_driver.h"

namespace diodearray {

// Longest boot-file name a slot of the boot-file block holds (with its NUL).
inline constexpr std::size_t kMaxBootNameLength = 19;

void StartDiodeArray();
void StopDiodeArray();
// Opens the link once per run of the program, boots the instrument and reads its description;
// sets gOrvexConnected and reports every failure in a message.
void InitDiodeArray(OrvexDriver& driver);

// Wavelengths of pixels 0..count - 1 into wavelengths (which has count elements at least).
void ComputePixelWavelengths(std::int16_t count, std::int16_t form, const double coefficients[3],
                             std::vector<float>& wavelengths);
// The first pixel whose wavelength is at least w (or the last pixel) when upper is True (-1);
// otherwise the pixel before it, or 0.
std::int16_t FindPixelIndex(float w, std::int16_t upper);

void SetDiodeArrayParams(OrvexDriver& driver);
void StartDiodeArrayRecord(OrvexDriver& driver);
void StartSingleSpectrum(OrvexDriver& driver, std::int16_t fullWindow, std::int16_t singleAverage,
                         std::int16_t triggered);
// open: 1 open, 0 close; waitMs > 0 lets events run that long afterwards.
void SetDiodeArrayShutter(OrvexDriver& driver, std::int16_t open, std::int16_t waitMs);

// The 60-byte block of the three boot-file names: each name, a NUL, then blanks up to 20.
std::string BootFileBlock(const std::string& f1, const std::string& f2, const std::string& f3);
// A plain file name of 1 to 19 bytes (a slot's room, which a letter outside ASCII takes two or
// more of): no "/", and no control character, which neither the slot nor a settings line keeps.
bool IsValidBootFileName(const std::string& name);
// The refusal of a name IsValidBootFileName refuses.
std::string BootFileNameRefusal(const std::string& name);

// Section DiodeArray of the profile and of the system settings file. Values out of range are
// replaced by their defaults, with a warning only when the diode array is installed.
void ReadDiodeArraySettings(bool installed);
void SaveDiodeArraySettings();
void SaveDiodeArrayConfig();

}  // namespace diodearray
