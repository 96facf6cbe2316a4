#pragma once
// What a fit window shows while its fit runs.

#include <chrono>

#include "fit/simplex_engine.h"

class QLabel;

namespace analysis {

// How often a running fit serves the event pump and its sum-of-squares caption.
inline constexpr std::chrono::milliseconds kFitDisplayInterval{50};

// The event pump and the best sum in panel, at most once per kFitDisplayInterval.
fit::SimplexDisplay FitRunDisplay(QLabel* panel);

}  // namespace analysis
