#pragma once
// The wavelength grid of a scan and what is placed on it: the arrays of a new scan plot, the
// slots a scan takes, where a stored spectrum (base line or blank) meets the grid, the X range
// of the window, the blank value the voltmeter subtracts, and the guarded division of the
// spectra window. 32-bit float arithmetic where the wavelengths are 32-bit floats.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/data_set_header.h"
#include "data/plot_set.h"

namespace spectra {

inline constexpr const char* kTooManyScanPlotsText =
    "Too many plots on graph, can not add a new scan plot.";

// V1 / V2; a division by zero or an overflow sets bad and gives 1 when both are 0, else 0.
double DivProtect(double V1, double V2, std::int16_t& BadValue);

// Y := numpts zeros at 1..numpts (32-bit floats). numpts is kept within 0..32767.
void ChartEzInit(std::vector<float>& Y, std::int32_t& numpts);

// Points of the grid from startWavelength - offset to upperEnd in steps of `step` (1 or 0.5).
std::int32_t ScanPointCount(float upperEnd, float startWavelength, float offset, float step);

// The arrays and header of a new scan on the grid of the scanned monochromator of
// gScanSettings (gCalibrationOffset, gWavelengthStep); Y(1) = 0, later Y = 1E-300 placeholders.
// The header's texts stay as they are.
void PrepareScanArrays(std::vector<double>& X, std::vector<double>& Y, std::int32_t& Count,
                       data::DataSetHeader& Header, float startWavelength);

// True when a scan prepared by PrepareScanArrays has had no point of its own: Y(1) is 0 and every
// later Y still the 1E-300 placeholder (also for an empty scan).
bool ScanHoldsNoPoint(const std::vector<double>& Y, std::int32_t Count);

// A scan's new plots: `Scan<k>` and, with two traces per point outside a base-line run,
// `HV<k>`. Units come from xUnit and yUnit (the HV plot in "Volt").
struct ScanPlotRequest {
  float StartWavelength = 0;
  std::int16_t TracesPerPoint = 1;
  std::int16_t BaseLineRun = 0;
  bool SubtractBlank = false;
  std::string XUnit;
  std::string YUnit;
};
struct ScanPlotSlots {
  std::int16_t Scan = 0;
  std::int16_t HV = 0;
};
// Free slots a scan needs: 1, or 2 with the HV plot.
int ScanSlotsNeeded(const ScanPlotRequest& request);
int FreeSlotCount(const data::PlotSet& set);
// Opens the scan's slots in the first free slots: arrays on the grid, name, comment, units, the
// legend order and PlotCount; `shown(slot)` is called once per new slot, after it was put at the
// end of the legend (to draw it). The scan slot ends active. Refuses (false, nothing changed)
// when fewer slots are free than needed: no slot in use is ever overwritten.
bool AddScanSlots(data::PlotSet& set, const ScanPlotRequest& request, ScanPlotSlots& out,
                  const std::function<void(int slot)>& shown);

// Places a scan of N points from F (lowest wavelength) in steps S on a stored spectrum: Start
// is the stored index of the scan's first point (its highest wavelength when descending) and
// StepRatio the stored points per scan step. False, outputs untouched, when the stored
// spectrum does not span the scan at a step no coarser than S, or has fewer than 2 points.
bool LocateScanInSpectrum(const data::DataSetHeader& Header, float F, std::int32_t N, float S,
                          std::int16_t& Start, std::int16_t& StepRatio, std::int16_t Descending);

// Whole first and last wavelength of a stored spectrum (half to even); 0 and 0 when empty.
void BoundsOfSpectrum(const std::vector<double>& X, std::int32_t count, std::int32_t& first,
                      std::int32_t& last);

// X range of the window for the scanned monochromator: nm, or wavenumbers (1e7 / nm, guarded)
// when xMilli is set.
void ScanXRange(float lowerEnd, float upperEnd, std::int16_t xMilli, double& xMin, double& xMax);

// The stored spectrum's value at exactly the wavelength (as wavenumber when xMilli is set),
// scaled by 0.001 when yMilli is set; 0 when no point lies there.
double StoredValueAt(const std::vector<double>& X, const std::vector<double>& Y, std::int32_t count,
                     double wavelength, std::int16_t xMilli, std::int16_t yMilli);

}  // namespace spectra
