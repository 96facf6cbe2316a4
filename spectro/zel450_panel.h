#pragma once
// What the ZEL-450 and ZEL-200/M control panel does, without its widgets: typed wavelengths
// (snapped to 0.25 nm and range-checked), step buttons clamped to 0..820 nm, and the
// reference-diode gain.

#include <cstdint>
#include <optional>

#include "spectro/driver_record.h"

namespace spectro {

class SpectrometerServices;

inline constexpr float kZel450HighNm = 820;

// A move asked from the boxes and step buttons of the main window and the Device panel, to a
// wavelength snapped and checked: the drive records where the stepper stands, on the record as it is when the
// move ends; a failed move records nothing (the drive has said why). An emission monochromator
// the drive does not turn keeps the wavelength typed.
bool MoveZel450To(SpectrometerServices& drivers, DriverRecord& found, std::int16_t monochromator,
                  float nm);

// A typed wavelength: snapped, checked (the range message when refused), moved and stored.
// Gives the wavelength reached, or nothing when it was refused or the move failed (the stored
// wavelength is then kept; the drive reports a failed move). The move follows what drivers found.
std::optional<float> ApplyTypedZel450Wavelength(SpectrometerServices& drivers,
                                                std::int16_t monochromator, float typed);

// The target of a step button (step in nm, negative down) from the box's value.
float StepZel450Target(float current, float step);

// Moves to the target of a step button, stores it and has drivers refresh the detector words for
// the new wavelength and the set-up of windowKind; false when the move failed (the stored
// wavelength is kept).
bool MoveZel450ByStep(SpectrometerServices& drivers, std::int16_t monochromator, float target,
                      std::int16_t windowKind);

// The gain list position 0..7 becomes the gain code 1..8 of the set-2 word, written at once
// through the drivers.
void ApplyZel450RefDiodeGain(SpectrometerServices& drivers, int position);

}  // namespace spectro
