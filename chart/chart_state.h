#pragma once
// Module-level state of the chart recorder.

#include <cstdint>

#include "chart/chart_settings.h"
#include "daq/daq_state.h"
#include "spectro/spectro_state.h"

namespace chart {

// --- Chart-recorder set-up (filled by the settings readers) ---------------------------------
inline ChartSettings& gChartSettings = daq::gChartSettings;
// Option bits of the chart window: 16 RecordScan, 64 ShowMarkerOpt, 128 DisplayInfo.
inline std::int16_t gChartFormParam = 0;
// ZEL-450 shutter mode of the chart recorder: 0 "Always open", 1 "Open for measurement".
inline std::int16_t gChartShutterMode = 0;
// True while an acquisition armed on the trigger waits for its first data event (a slow-mode
// chart run takes that one-scan block only as the start of its first point).
inline std::int16_t gTriggerBlockPending = 0;

// Puts every value above back to its start-of-process value (tests).
void ResetChartState();

}  // namespace chart
