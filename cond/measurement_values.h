#pragma once
// The values of the conductimetry measurement window: typed numbers, the FFT count, and the
// checks and storing of "Get Spectrum" (impedance spectrum) and OK (Vorlex kinetics).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cond {

// The longest leading part of the text that forms a number (sign, digits, one decimal point,
// an exponent with E or D), blanks, tabs and line feeds skipped; 0 when there is none. "." is
// the decimal mark whatever the locale. A number beyond the range of a double reads as an
// infinity of its sign: a box that holds one is refused by its check, never taken as 0.
double LeadingNumber(std::string_view text);

// FFT exponent n (2..12) for a count: the smallest 2^n at or above it, at most 4096.
std::int16_t FftExponentFor(std::int32_t count);

// What the impedance frame holds when "Get Spectrum" is pressed.
struct ZpotInputs {
  std::string Eve = "0.0", Te = "1.00000", InitFreq, FinalFreq, NbPoints, Amplitude, Average;
  bool VsOc = false, Linear = false;
  int IrangeItem = 0;     // 0 "auto range", 1..10 the fixed ranges
  int BandwidthItem = 0;  // 0..6
};

// What the kinetics frame holds when OK is pressed.
struct VorlexInputs {
  std::string Dc = "0.0", SinFreq, SinAmp, Repeat, Fft, K;
  bool VsOc = false, Nsc = false, ScmDisplay = false;
  int IrangeItem = 0;  // 0..9 for 1nA..1A
  int BandwidthItem = 0;
};

// The message of the first value out of its bounds, nothing when all pass.
std::optional<std::string> CheckZpotInputs(const ZpotInputs& in);
std::optional<std::string> CheckVorlexInputs(const VorlexInputs& in);

// Store checked values into gConductimetrySettings. StoreVorlexInputs answers whether the
// repeat count changed (the caller then empties its averages).
void StoreZpotInputs(const ZpotInputs& in);
bool StoreVorlexInputs(const VorlexInputs& in);
// Whether StoreVorlexInputs would change the repeat count (which empties the averages).
bool VorlexRepeatChanges(const VorlexInputs& in);

}  // namespace cond
