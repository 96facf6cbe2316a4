#pragma once
// Module-level state of trace processing, fitting and simulation.

#include <cstdint>
#include <string>
#include <vector>

#include "fit/fit_records.h"
#include "fit/formula_compiler.h"
#include "fit/processing_params.h"
#include "fit/simulation_params.h"
#include "fit/user_formula.h"

namespace fit {

// --- Fit windows and the fit state the analysis windows reset ------------------------------
// The multi-exponential (Simplex), second-order (Order2) and custom-formula (splx) fit windows
// are open (flags), and the analysis window that owns each of them (instance slot, 0 none).
inline std::int16_t gSimplexOpen = 0;
inline std::int16_t gOrder2Open = 0;
inline std::int16_t gSplxOpen = 0;
inline std::int16_t gSimplexWindow = 0;
inline std::int16_t gOrder2Window = 0;
inline std::int16_t gSplxWindow = 0;
// The Pade-Laplace estimate (ready flag, number of exponentials, -1 none), and the points a fit
// curve extends beyond its range.
inline std::int16_t gPadeLaplaceReady = 0;
inline std::int16_t gPadeLaplaceExpCount = -1;
inline std::int32_t gFitExtensionPoints = 0;

// --- Fit records (see fit_records.h; the fit being run is a FitSession, fit_session.h) ------
// The X origin subtracted from the fitted X (0 while the vertical lines are off).
inline double gFitOrigin = 0;
inline ExpFitRecord gExpFitStart;        // start values chosen in the start-values dialog
inline ExpFitRecord gExpFitPrevious;     // the last drawn multi-exponential fit
inline ExpFitRecord gOrder2FitPrevious;  // the last drawn second-order fit, at full precision

// --- Simulation, processing parameters and user formulas (filled by the settings readers) --
inline SimulationParams gSimulationParams;
inline ProcessingParams gProcessingParams;
inline std::vector<UserFormula> gFormulas;  // 1..gFormulaCount (index 0 unused)
inline std::int16_t gFormulaCount = 0;
inline std::int16_t gCurrentFormula = 0;
inline FormulaCode gFormulaCode;

// Parameter values of the last drawn custom-formula fit (1-based), offered as start values.
struct CustomFitPrevious {
  std::vector<double> Values;
  std::int16_t Count = 0;
};
inline CustomFitPrevious gCustomFitPrevious;

// --- Windows of the processing menus that the main window reads --------------------------
// The difference window Diff is open (flag).
inline std::int16_t gDiffOpen = 0;
// Who opened the simulation: the opener's Y unit and window kind (0 the main window).
struct SimulationOpener {
  std::string YUnit;
  std::int16_t WindowMode = 0;
};
inline SimulationOpener gSimulationOpener;

// Puts every value above back to its start-of-process value (tests).
void ResetFitState();

}  // namespace fit
