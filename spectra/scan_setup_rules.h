#pragma once
// The rules of the scanning set-up dialog as plain functions: reading and correcting the scan
// range boxes, the wavelength limits of each instrument, the checks before storing, and the
// question OK asks before stored spectra are discarded. The dialog shows what they return.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "spectro/scan_setup.h"

namespace spectra {

// The leading number of a box's text, as Val reads it (0 when none), "." or "," as the decimal
// mark; digits beyond the range of a double read as an infinity of their sign.
double ValOf(const std::string& text);

// The scan range boxes as typed; the rules correct them as the dialog then shows them.
struct ScanRangeBoxes {
  std::string LowerEnd, UpperEnd;
  std::string FixedWave, FixedWaveEnd, FixedWaveStep;
  std::string ScanRepeat;
  bool Multiple = false;  // "Multiple" fixed wavelengths selected, else "Single"
};

struct ScanRangeValues {
  float Upper = 0, Lower = 0, Fixed = 0, Step = 0, Last = 0;
  std::int16_t Count = 1;
};

struct ScanRangeOutcome {
  bool Ok = false;
  ScanRangeValues Values;
  std::vector<std::string> Messages;  // in the order shown, exclamation boxes
  bool Beep = false;                  // a wavelength out of range
};

inline constexpr const char* kStepIncreasedText =
    "Second monochromator step value has been increased to give under 10 plots";
inline constexpr const char* kLowerAboveUpperText =
    "Lower end must be inferior or equal to upper end";
inline constexpr const char* kNoRepeatText =
    "The number of scan repeat must be superior or equal to 1";
inline constexpr const char* kTooManyRepeatText =
    "The number of scan repeat must be inferior or equal to 32767";
inline constexpr const char* kBadStepText = "Step (nm) must be superior to 0";
inline constexpr const char* kTinyStepText =
    "Step (nm) is too small for the wavelengths between Begin (nm) and End (nm)";

// The limits of the scanned and fixed wavelengths: 200..1010 nm for the ZEL-250, 0..820 nm for
// the ZEL-450 and ZEL-200.
void WavelengthLimits(bool zel250, float& low, float& high);

// The wavelengths and the step of the boxes are kept in single precision: why a box it cannot
// hold is refused (naming it), else nothing.
std::optional<std::string> ScanBoxesRefusal(const ScanRangeBoxes& boxes);

// The scan range as the dialog stores it for a mode: a mode other than 0 has a single fixed
// wavelength of 0; a range under 10 nm is widened to 10 nm above its lower end; a series end
// below its start is moved to it; more than ten fixed wavelengths widen the step (with its
// message); every wavelength is checked against the instrument's limits (the first failure
// beeps and, with warn, gives the range message). A "Multiple" series whose step is not above 0,
// or so fine that its count would leave 16 bits, is refused with a message naming the box.
ScanRangeOutcome CheckScanRange(ScanRangeBoxes& boxes, std::int16_t mode, bool zel250, bool warn);

// The checks of OK and Record before the range: lower above upper, no repeat, and repeats beyond
// 16 bits. The message, or nothing when they pass.
std::optional<std::string> CheckScanBoxes(const ScanRangeBoxes& boxes);

// Stores a checked range into the set-up for the scanning monochromator s and the fixed one f.
void StoreScanRange(spectro::ScanSetup& setup, const ScanRangeValues& v, const ScanRangeBoxes& b,
                    std::int16_t speed, std::int16_t duration);

// OK's question when stored spectra will be discarded; empty when none will.
std::string ClearQuestionText(bool plots, bool blank, bool baseLine);

}  // namespace spectra
