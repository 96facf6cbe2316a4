#pragma once
// The chart recorder's set-up record; it lives with the spectrometer drivers, which write its
// modes when they read an instrument's settings.

#include "spectro/chart_settings.h"

namespace chart {

using spectro::ChartSettings;
using spectro::kChartMaxChannels;
using spectro::kChartMaxInputs;

}  // namespace chart
