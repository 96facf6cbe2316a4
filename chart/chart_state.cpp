#include "chart/chart_state.h"
#include "platform/process_reset.h"

namespace chart {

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
