#pragma once
// The hardware around the syringe controller: mixer models, syringe types (built-in and
// custom), cuvettes, delay lines and the mixers' own volumes, and the per-position working
// values derived from them.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ucn {

// Start-up builders, in this order after the link's reset.
void InitMixerCatalogue();  // reads controller type, firmware and model from fxucn.ini
void InitMixerModels();
void InitSyringeCatalogue();
void InitCuvetteCatalogue();
void InitDelayLineCatalogue();
void InitMixerVolumes();

// Per-position travel, µl per microstep and full step, maximum flow; clamps the volume limits.
void ApplySyringeTypes();
// 30 µs at 3200 microsteps per turn, else 10; a change between two set values replaces every
// SpeedMax limit by the new default.
void ApplyMicrostepSpeedLimit();
void RecomputeSyringeStepVolumes();
void InitMotorDividers(std::int16_t model);
// limits[position] clamped to 0 .. travels[position] (rounded).
template <class Limits, class Travels>
void ClampVolumeLimit(int position, Limits& limits, const Travels& travels);

// µl per microstep of type `type` at the current microstep count (π as 3.14159265359).
float StepVolumeOf(float diameter, float screwPitch, std::int16_t microstepsPerTurn);

// µl per microstep of the type fitted at the position, read from the catalogue.
float SyringeStepVolume(std::int16_t position);
std::string SyringeVolumeText(std::string_view description);
std::string SyringeCaption(std::string_view description);

// The items of the configuration dialog's syringe list for a model: text and catalogue index.
struct SyringeListItem {
  std::string text;
  std::int16_t type = 0;
};
std::vector<SyringeListItem> FillSyringeList(std::int16_t model);

std::int16_t HasEjectionDelayLine(std::int16_t model);
std::int16_t AdvancedModeAllowed(std::int16_t model);
void AdjustShortStepCount(std::int32_t& count);
// Key-press filter of numeric boxes: digits and backspace pass, the decimal mark ("." or ",")
// when allowed; any other key becomes 0 and beeps.
void FilterDecimalKey(std::int16_t& keyCode, std::int16_t decimalPointAllowed);

// The current mixer model's catalogue name as its catalogue field pads it: the device field of
// the titrator's files and print-outs.
std::string MixerTitle();
// The same name without the padding blanks: the title of the subsystem's message boxes, where
// trailing blanks would show.
std::string MixerName();
// True (-1) for every mixer model but 5, 13 and 14.
std::int16_t ModelAllowsTitrator(std::int16_t model);
std::int16_t TitratorAllowed();

template <class Limits, class Travels>
void ClampVolumeLimit(int position, Limits& limits, const Travels& travels) {
  if (limits[position] < 0) {
    limits[position] = 0;
  } else if (limits[position] > travels[position]) {
    limits[position] = static_cast<std::int32_t>(std::nearbyint(travels[position]));
  }
}

}  // namespace ucn
