#pragma once
// What the J-810 control panel does, without its widgets: the step buttons and the Apply
// sequence (bandwidth, wavelength, shutter, sensitivity, lamp).

#include <cstdint>
#include <optional>

#include "spectro/driver_record.h"

namespace spectro {

inline constexpr double kJ810LowNm = 165;
inline constexpr double kJ810HighNm = 1100;
inline constexpr double kJ810LowBandwidth = 1;
inline constexpr double kJ810HighBandwidth = 20;

// The value after a step (positive up, negative down) kept within low..high; a value outside
// the range comes back to the nearer bound.
double StepJ810Value(double current, double step, double low, double high);

struct J810PanelValues {
  float bandwidth = 0;
  float wavelength = 0;
  std::int16_t shutterClosed = 1;
  std::optional<std::int16_t> sensitivity;  // none selected: CDGain is sent as it stands
  // None chosen (the panel could not learn the lamp's state): the lamp is not sent.
  std::optional<std::int16_t> lampOn;
};

// The panel could learn the lamp's state neither from the instrument nor from what the drivers
// last knew of it.
inline constexpr const char* kJ810LampUnknownText =
    "The J-810 lamp state could not be read: the lamp is left as it is unless On or Off is chosen.";

// Checks both values (both messages can appear) and, when both pass, sends the bandwidth and,
// while the link stays connected (in found), the wavelength, shutter, sensitivity and lamp. A
// wavelength the instrument did not accept is reported and found's position keeps its value. A
// setting refused because another command holds the port (a run measures) ends the Apply: it and
// every setting after it are left as they were and named in one message, and nothing is stored
// that the instrument was not sent.
// Gives the wavelength the box should show afterwards.
float ApplyJ810Panel(DriverRecord& found, const J810PanelValues& values);

}  // namespace spectro
