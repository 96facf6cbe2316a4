#pragma once
// What the diode-array window shows of its spectra matrix without a display: the slices of the
// 2-D view (a spectrum at one time, or a kinetic trace at one wavelength) written into the
// window's slots, the index rules of the "At" box and the step buttons, and the ranges of the
// 3-D axes.

#include <array>
#include <cstdint>
#include <string>

#include "core/numeric.h"
#include "data/plot_set.h"
#include "diodearray/spectra_run.h"

namespace diodearray {

// Slice position of the window (all 0 at load).
struct SliceState {
  float SliceTime = 0;
  float SliceWavelength = 0;
  std::array<std::int32_t, 2> SliceTimeBand{};  // first and last time index
  std::array<std::int32_t, 2> SliceWaveBand{};  // first and last pixel index
};

// The index the "At" text selects on the axis of the option: spectrum mode (true) on the times,
// else on the wavelengths; the typed value is clamped to the axis. -1 for an empty axis. A text
// that still shows the slice's own position `shown` (to three or four significant digits, as the
// window writes it) selects that position: read back, "12.34" for 12.344 s named another spectrum.
// A typed value goes into single precision through `narrow`, which refuses one it cannot hold
// (-1 then).
std::int32_t SliceIndexForText(const std::string& text, bool spectrumMode, const data::Data3D& set,
                               float shown, core::TypedSingles& narrow);
// The index a step button leads to (step -1, -10, +1 or +10), or -1 when it does nothing.
std::int32_t StepSliceIndex(std::int32_t k, std::int32_t last, int step);

// Slot 1 := the slice of the band first..last of the spectra; while the average is shown, slot 5
// := the same slice of the average, on the average's own axes (its band clamped to them). Names,
// comments and headers as the window shows them; XUnit of the set becomes "nm" or "s".
// False (nothing changed) when the band is outside the spectra.
bool ExtractSliceData(const DiodeArraySpectra& s, std::int32_t first, std::int32_t last,
                      bool spectrumMode, data::PlotSet& set);

// 3-D axes: the wavelength range of a fresh window (400..600 without the spectrometer), and the
// fitted ranges of a new matrix.
struct AxisLimits {
  double min = 0, max = 0;
};
AxisLimits InitialWavelengthAxis(bool connected, std::int32_t indexStart, std::int32_t pixelsRead);
AxisLimits FittedTimeAxis(const data::Data3D& set);
AxisLimits FittedWavelengthAxis(const data::Data3D& set);

}  // namespace diodearray
