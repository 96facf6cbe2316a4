#pragma once
// The chart recorder's section of the profile.

namespace chart {

// Profile section ChartRecorder from gChartSettings and gChartFormParam, and the chart's shutter
// mode (Spectrometer ChartShutterMode).
void WriteChartSettings();

}  // namespace chart
