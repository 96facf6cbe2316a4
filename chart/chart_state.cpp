#include "chart/chart_state.h"
#include "platform/process_reset.h"

namespace chart {

acq::ChartSetupView ChartSetupForAcquisition() {
  const ChartSettings& c = gChartSettings;
  acq::ChartSetupView v;
  v.Channels = c.Channels;
  v.ChannelsCount = c.ChannelsCount;
  v.Mode1 = c.Mode1;
  v.Mode2 = c.Mode2;
  v.Reference1 = c.Reference1;
  v.Reference2 = c.Reference2;
  v.Displaymode = c.Displaymode;
  v.Displaymode2 = c.Displaymode2;
  v.Period = c.Period;
  return v;
}

void ResetChartState() {
  gChartSettings = ChartSettings{};
  gChartFormParam = 0;
  gChartShutterMode = 0;
  gTriggerBlockPending = 0;
}

}  // namespace chart

// The state of this library, brought back to its start before every test (the test programs
// link this object by its name).
extern "C" const bool fluxora_resets_chart = [] {
  platform::RegisterResettable("chart state", platform::kResetModes, &chart::ResetChartState);
  return true;
}();
