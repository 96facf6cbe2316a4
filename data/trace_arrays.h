#pragma once
// Small routines on the 1-based trace arrays of the graph windows: finding a sample by X,
// cropping, nm to wavenumbers, copies between slots, extremes and scaling.

#include <cstdint>
#include <string_view>
#include <vector>

#include "data/plot_set.h"

namespace data {

// Index of the sample nearest `value` in an ascending X[1..n]: side "Right" asks for the first
// sample at or above the value, anything else for the last one at or below it. step != 0 uses
// the constant step instead of a bisection.
void NearestIndex(std::int32_t& index, float step, const std::vector<double>& X, std::int32_t n,
                  double value, std::string_view side);

// Keeps samples first..last of the slot (moved down to 1..); FirstX/LastX follow. The caller
// redraws the slot's plot.
void CropTrace(data::DataSet& slot, std::int32_t first, std::int32_t last);

// nm to cm-1, reversing both arrays so X stays ascending. Refuses (with a warning box) when
// X[1] <= 0, leaving the arrays as they were.
bool NmToWavenumber(std::vector<double>& X, std::vector<double>& Y, std::int32_t n);

// target[1..last-first+1] = source[first..last]
void CopyArrayRange(std::vector<double>& target, const std::vector<double>& source,
                    std::int32_t first, std::int32_t last);
void CopyXYArrays(std::vector<double>& targetX, std::vector<double>& targetY,
                  std::int32_t& outCount, const std::vector<double>& sourceX,
                  const std::vector<double>& sourceY, std::int32_t n);

// Slot routines over a PlotSet; a slot outside 1..10 does nothing.
void GetSlotPoints(int k, std::vector<double>& target, const data::PlotSet& set, bool yArray,
                   std::int32_t first, std::int32_t last);
void PutSlotPoints(int k, data::PlotSet& set, bool yArray, const std::vector<double>& source,
                   std::int32_t n);
void GetSlotPointXY(std::int32_t& index, int k, double& x, double& y, const data::PlotSet& set);
// Legend position (1..10) of slot k, 0 when it is not in the order.
std::int16_t FindSlotPosition(int k, const std::array<std::int16_t, data::kMaxSlots + 1>& order);

std::int32_t PositiveTailStart(const std::vector<double>& X, std::int32_t p);
void ArrayMinMax(const std::vector<double>& a, std::int32_t n, double& min, double& max);
// first/last indexes of the samples within the displayed X limits; false when none lies inside
// (first may already be set then).
bool FindIndexRangeInView(std::int32_t& first, std::int32_t& last, const std::vector<float>& X,
                          std::int32_t count, const data::AxisRange& limits, std::int16_t milli);
// Y extremes of the samples from the first one at or above xMin up to the last one at or below
// xMax (the last sample of the trace when none lies at or above xMin).
void YExtremesInXRange(const std::vector<double>& X, const std::vector<double>& Y,
                       std::int32_t count, double xMin, double xMax, double& min, double& max);
void ScaleArray(std::vector<double>& a, double factor, std::int32_t n);
void ScaleSlotArray(int k, double factor, data::PlotSet& set, bool yArray);
void FillArrayTail(std::vector<double>& a, std::int32_t k);

// Display units: X in "s" shown in ms (x 1000), X in "nm" shown as wavenumbers (1e7 / x),
// Y shown in milli units (x 1000).
void RangeToStandardUnits(data::AxisRange& range, std::string_view unitX, std::int16_t milliX,
                          std::int16_t milliY);

void RangeToDisplayUnits(double min, double max, double& outMin, double& outMax,
                         std::string_view unitX, std::int16_t display);
// direction "Graph Units" converts to display units, anything else back to file units.
// False when the wavenumber conversion was refused (then X is unchanged).
bool ConvertTraceUnits(std::vector<double>& X, std::vector<double>& Y, std::int32_t n,
                       std::string_view unitX, std::int16_t convertX, std::int16_t convertY,
                       std::string_view direction);

// Y limits with a 10 % margin for the samples whose X lies in [xMin, xMax] (or all n samples).
void YRangeWithMargin(const std::vector<double>& X, const std::vector<double>& Y, std::int32_t n,
                      double xMin, double xMax, double& min, double& max);

void WholeYRangeWithMargin(const std::vector<double>& Y, std::int32_t n, double& min, double& max);

}  // namespace data
