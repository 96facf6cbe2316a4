#include "chart/chart_settings_file.h"

#include "acq/acq_settings_file.h"
#include "chart/chart_state.h"
#include "core/app_state.h"

namespace chart {

void WriteChartSettings() {
  constexpr const char* kChart = "ChartRecorder";
  const std::string& p = core::gProfilePath;
  const ChartSettings& chart = gChartSettings;
  core::WriteIntegerList(kChart, "Channels", chart.Channels, chart.ChannelsCount, p);
  core::WriteIntegerList(kChart, "Ch", chart.Ch, chart.ChCount, p);
  core::WriteIniValue(kChart, "Chsetnb", chart.Chsetnb, p);
  acq::WriteChannelModes(kChart, chart, p);
  core::WriteIniValue(kChart, "Period", chart.Period, p);
  core::WriteIniValue(kChart, "UseRunTime", chart.UseRunTime, p);
  core::WriteIniValue(kChart, "RunTime", chart.RunTime, p);
  core::WriteIniValue(kChart, "Points", chart.Points, p);
  core::WriteIniValue(kChart, "Reference1", chart.Reference1, p);
  core::WriteIniValue(kChart, "Reference2", chart.Reference2, p);
  core::WriteIniValue(kChart, "FormParam", gChartFormParam, p);
  core::WriteIniValue(kChart, "Trigger", chart.Trigger, p);
  core::WriteIniValue("Spectrometer", "ChartShutterMode", gChartShutterMode, p);
}

}  // namespace chart
