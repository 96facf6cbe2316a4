#pragma once
// Module-level state of the analysis windows, shared by all of them.

#include <array>
#include <cstdint>
#include <string>

#include "analysis/data3d_slices.h"

namespace analysis {

// --- Drawn fits (every new analysis window clears them) ---------------------------------------
// A multi-exponential / second-order fit is drawn in an analysis window.
inline std::int16_t gExpFitDrawn = 0;
inline std::int16_t gOrder2FitDrawn = 0;

// --- Multi-plot selection of the 3-D windows, kept between openings of its dialog -------------
inline ExtractChoice gExtract;

// --- Start values of the fit windows ---------------------------------------------------------
// Automatic estimates (trace units, as single-precision fields hold them: core::HeldAsSingle):
// exponential offset at the origin, slope, rate k1, amplitude c1; second order a, b (at the
// origin), c, d. The start mode each window offers, the
// last drawn second-order values, and the slope and intercept of a Pade-Laplace estimate.
inline std::array<double, 4> gExpAutoEstimate{};
inline std::string gExpStartMode;
inline std::array<double, 4> gOrder2AutoEstimate{};
inline std::string gOrder2StartMode;
inline std::array<double, 4> gOrder2FitValues{};
inline std::array<float, 2> gPadeLaplaceBaseline{};

// --- Thermal analysis hand-over ------------------------------------------------------------
// The one trace of a thermal analysis waiting for its new analysis window: the values are in
// slot 1 of graph::gPlotExchange (temperatures as X), the rest here.
struct ThermalTransfer {
  std::int16_t Pending = 0;  // -1 while a window is to take it
  std::int32_t PointCount = 0;
  std::string XUnit;
  std::string YUnit;
  std::string Name;  // "Thermal"
};
inline ThermalTransfer gThermalTransfer;

// Puts every value above back to its start-of-process value (tests).
void ResetAnalysisState();

}  // namespace analysis
