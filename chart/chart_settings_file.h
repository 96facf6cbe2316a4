#pragma once
// The chart recorder's section of the profile.

namespace chart {

// Profile section ChartRecorder into and from gChartSettings and gChartFormParam, and the
// chart's shutter mode (Spectrometer ChartShutterMode). The signal-type and display keys are
// read by ReadChannelModes, for the external device only.
void ReadChartSettings();
void WriteChartSettings();

}  // namespace chart
