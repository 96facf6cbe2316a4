#pragma once
// Display units of a graph window: axis titles and short read-out labels made from the unit
// texts of the traces, and the conversion of a window's traces between file units and the milli
// display: a time X in ms (x 1000), a wavelength X ("nm") as wavenumbers in cm-1 (1e7 / x, the
// arrays reversed so that X stays ascending), Y x 1000. Texts are Windows-1252 bytes.
//
// The conversions keep the file-unit values in the set's UnitMemo, so that switching back
// restores them exactly as long as the trace was not changed in between; a trace changed
// meanwhile is converted back by arithmetic.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/plot_set.h"

namespace graph {

// Caption of an axis showing `unit`, in milli display when milli is set; empty when the caption
// is to stay as it is (an empty unit without milli).
std::string UnitAxisTitleText(std::string_view unit, std::int16_t milli);

// Short label of a Y unit for read-outs; empty for a unit outside the table (without milli).
std::string ShortYUnitLabel(std::string_view unit, std::int16_t milli);

// Units that have no milli display ("MilliDegree", "T(%)", "Ratio", "Fluorescence (Ratio)",
// "Polarization", "Anisotropy").
bool HasNoMilliDisplay(std::string_view unit);

// Whether the first X of every trace shown (legend positions 1..PlotCount) is above 0, which the
// wavenumber conversion needs.
bool FirstXPositiveInAllPlots(const data::PlotSet& set);

// X of every trace shown, to the milli display (toMilli) or back, in place, by the set's XUnit.
// For "nm" the caller has checked FirstXPositiveInAllPlots; a trace without points is skipped.
void ConvertPlotsX(data::PlotSet& set, bool toMilli);
// Y of every trace shown, x 1000 or back.
void ConvertPlotsY(data::PlotSet& set, bool toMilli);

// The displayed X (Y) limits to the milli display or back: x 1000 and x 0.001, or for "nm"
// 1e7 / XMax .. 1e7 / XMin (a limit of 0 gives the guard value of SafeDivide).
void ConvertRangeX(data::PlotSet& set, data::AxisRange& range, bool toMilli);
void ConvertRangeY(data::PlotSet& set, data::AxisRange& range, bool toMilli);

// A copy of one trace in file units: target = source (1..sourceCount), then X back from the
// milli display when XMilli is set ("nm": wavenumbers to nm with both arrays reversed, else
// x 0.001) and Y x 0.001 when YMilli is set.
void ToStandardUnits(std::vector<double>& targetX, std::vector<double>& targetY,
                     std::int32_t& targetCount, const std::vector<double>& sourceX,
                     const std::vector<double>& sourceY, std::int32_t sourceCount,
                     std::string_view XUnit, std::int16_t XMilli, std::int16_t YMilli);
// The same for slot k of the set, with the exact file-unit values where the set still keeps
// them. k outside 1..10: empty arrays and a count of 0.
void SlotToStandardUnits(const data::PlotSet& set, int k, std::vector<double>& targetX,
                         std::vector<double>& targetY, std::int32_t& targetCount);

}  // namespace graph
