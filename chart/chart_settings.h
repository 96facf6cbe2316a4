#pragma once
// The chart recorder's set-up record. Its type is shared with the spectrometer drivers, which
// write its modes when they read an instrument's settings; the record is kept with the
// acquisition's set-ups (daq::gChartSettings).

#include "spectro/chart_settings.h"

namespace chart {

using spectro::ChartSettings;
using spectro::kChartMaxChannels;
using spectro::kChartMaxInputs;

}  // namespace chart
