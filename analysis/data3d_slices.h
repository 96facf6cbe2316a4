#pragma once
// The 3-D data set of an analysis window without its widgets: the slice shown in the 2-D view
// (a spectrum at a time or a kinetic trace at a wavelength), its choice and stepping, the
// global base line and the subtraction of one slice from the others, the extraction of chosen
// slices as traces, and the choice kept by the multi-plot selection.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/numeric.h"
#include "data/data3d.h"
#include "data/plot_set.h"

namespace analysis {

// Slot contents of the slice averaged over time indexes first..last (spectrum) or wavelength
// indexes first..last (kinetic); yUnit is the window's Y unit. Indexes are clamped to the axis.
data::DataSet BuildSliceTrace(const data::Data3D& set, std::int32_t first, std::int32_t last,
                              bool spectrum, const std::string& yUnit);

// The index of the slice at a typed value: clamped to the axis (wavelengths for a kinetic
// slice, times for a spectrum), then the axis value at or just below it. 0 on an empty axis.
std::int32_t SliceIndexAt(const data::Data3D& set, float typed, bool kinetic);

// The slice's position as the slice box shows it: to `digits` significant digits, a time of
// next to nothing (the first point of an acquired kinetic, 1e-300) as 0.
std::string SlicePositionText(float position, int digits);
// The position the slice box's text names: `kept`, the slice's own position, while the box still
// shows it as the window writes it (SlicePositionText to four or three digits), else the number
// typed ("." or "," as the decimal mark, 0 for text that is not a number) through `narrow`, which
// refuses one single precision cannot hold. Read back from its rounded text, the slice would move
// to the axis value at or below the rounded one.
float SlicePositionOfText(std::string_view text, float kept, core::TypedSingles& narrow);
// The slice box as a refusal names it.
inline constexpr std::string_view kSlicePositionBox = "the slice position";

// A step of `step` (±1 or ±10) from index on an axis of `count` values: none when a step down
// starts at 0 or below or a step up at the last index or beyond; otherwise cut at the ends.
std::optional<std::int32_t> SteppedSliceIndex(std::int32_t index, std::int32_t count, int step);

// Global base line: every kinetic trace minus its own least-squares line over the time indexes
// first..last (1-based, as the range between lines gives them); a range of fewer than two
// points subtracts nothing.
void SubtractGlobalBaseline(data::Data3D& set, std::int32_t first, std::int32_t last);

// The slice at index r (a wavelength row for a kinetic slice, a time column for a spectrum)
// subtracted from every other one of its kind, then set to 0. Nothing when r is off the axis.
void SubtractSlice(data::Data3D& set, bool kinetic, std::int32_t r);

// x rounded to `decimals` decimals, ties to the even digit, in its shortest text with ".".
std::string RoundedNumberText(double x, int decimals);

// The chosen kinetic traces (kinetics) or spectra as slots 1..count of `out` (emptied first),
// in the data set's units; indexes off the axis are clamped.
void ExtractSlices(const data::Data3D& set, bool kinetics, int count,
                   const std::array<std::int16_t, 11>& waveIndex,
                   const std::array<std::int16_t, 11>& timeIndex, data::PlotSet& out);

// --- Multi-plot selection -----------------------------------------------------------------
// The choice kept between openings of the dialog for the program's run (analysis::gExtract).
struct ExtractChoice {
  std::int16_t Kinetics = 0;                 // -1 kinetic traces at wavelengths, 0 spectra at times
  std::int16_t Count = 0;                    // 2..10 once the dialog has opened
  std::array<std::int16_t, 11> WaveIndex{};  // 1..10
  std::array<std::int16_t, 11> TimeIndex{};  // 1..10
  float FromWave = 0, ToWave = 0, FromTime = 0, ToTime = 0;
};

// What the dialog's opening does to the kept choice for a data set's axes.
void PrepareExtractChoice(ExtractChoice& c, const std::vector<double>& waves,
                          const std::vector<double>& times);

// Automatic selection: values for boxes 1..n from `from` to `to`, spread linearly or by the
// logarithmic factor 10^r / 10 - 0.1 (the last box takes `to`).
std::vector<float> SpreadSelection(float from, float to, int n, bool linear);

// The message refusing an automatic selection for the kind, or none (limits accepted).
std::optional<std::string> CheckSelectionLimits(float from, float to, bool kinetics,
                                                const std::vector<double>& waves,
                                                const std::vector<double>& times);

// A stepping button on a box value: the neighbouring axis value below (direction -1) or above
// (+1); none at the end of the axis.
std::optional<double> SteppedSelection(const std::vector<double>& axis, float value, int direction,
                                       bool kinetics);

// OK: a box value clamped to the axis and its index (the first axis value at or above it).
std::int16_t SelectionIndex(const std::vector<double>& axis, float value, bool kinetics);

}  // namespace analysis
