#include "chart/chart_state.h"

namespace chart {

void ResetChartState() {
  gChartSettings = ChartSettings{};
  gChartFormParam = 0;
  gChartShutterMode = 0;
  gTriggerBlockPending = 0;
}

}  // namespace chart
