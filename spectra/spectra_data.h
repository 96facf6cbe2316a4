#pragma once
// What the Acquire Spectra window keeps between its event handlers besides its ten trace slots:
// the two stored spectra (base line and blank) with their bookkeeping, and the run variables
// shared by the two kinds of scan. Arrays are 1-based (index 0 unused). Flags are -1 / 0.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/data_set_header.h"
#include "data/plot_set.h"
#include "spectro/scan_setup.h"

namespace spectra {

struct SpectraData {
  // --- Base line (reference spectrum): volts, or the signal-to-reference ratio ---------------
  std::vector<double> BaseLineX = std::vector<double>(1, 0.0);
  std::vector<double> BaseLineY = std::vector<double>(1, 0.0);
  std::int32_t BaseLineCount = 0;  // 0: none
  data::DataSetHeader BaseLineHeader;
  std::int16_t BaseLineValid = 0;
  std::int16_t BaseLineMode = 0;   // Mode set up when it was recorded
  std::int16_t BaseLineShown = 0;  // graph plot 1 shown instead of the data plots

  // --- Blank: subtracted from every new point while Substract is ticked ----------------------
  std::vector<double> BlankX = std::vector<double>(1, 0.0);
  std::vector<double> BlankY = std::vector<double>(1, 0.0);
  std::int32_t BlankCount = 0;  // 0: none
  data::DataSetHeader BlankHeader;
  std::string BlankFileName = "blank";
  std::int16_t BlankFromFile = 0;
  std::int16_t BlankShown = 0;
  std::int16_t BlankSavePending = 0;

  // Where the running scan reads the stored spectra (LocateScanInSpectrum).
  std::int16_t BlankIndex = 0, BlankStart = 0, BlankStep = 0;
  std::int16_t BaseLineIndex = 0, BaseLineStart = 0, BaseLineStep = 0;

  // --- Run variables ----------------------------------------------------------------------------
  std::int16_t RunRefused = 0;
  std::int16_t BadValues = 0;
  std::int16_t SaturationSeen = 0;
  std::int16_t ScanDone = 0;
  std::string LastDisplayMode;  // "Redraw", "All", "Average"; empty when the window opens
  std::int16_t TracesPerPoint = 1;
  std::int16_t ResetActivePlot = 0;
  float StartWavelength = 0;  // LowerEnd + gCalibrationOffset of the scanned monochromator
  std::int16_t ScanCounter = 0, TotalScans = 0;
  float FixedWavelengthNow = 0;
  std::int16_t FixedCount = 0, FixedIndex = 0;
  float LastFixedWavelength = 0;
  std::int16_t PointIndex = 0;
  std::int16_t TriggerWanted = 0, BaseLineRun = 0;
  std::int16_t SignalInput = 0;                            // board input of the signal, from 0
  std::array<std::int16_t, 5> ChannelList{0, 1, 0, 0, 0};  // 1-based input codes
  std::int16_t ChannelCount = 0;
  double SamplePeriod = 0;
  std::int32_t ExpectedSamples = 0;
  std::array<double, 4> ChannelMeans{};
  spectro::ScanSetup SavedScanSetup;

  // Frees the base line (count 0, arrays emptied, not valid).
  void clearBaseLine();
  // Frees the blank (count 0, arrays emptied).
  void clearBlank();
};

// The plots the scale commands work on: while the base line is shown, the window's set with the
// base line alone in it (slot 1, legend position 1, active), so that every autoscale fits the
// base line; otherwise the window's own plots.
data::PlotSet ScalePlots(const SpectraData& d, const data::PlotSet& window);

}  // namespace spectra
