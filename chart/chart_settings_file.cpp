/*
 * Carries the chart recorder's set-up between the profile named by core::gProfilePath and the
 * globals gChartSettings, gChartFormParam and gChartShutterMode. Reading overwrites those globals
 * key by key, with a default given at each call; writing stores the same keys and adds the channel
 * modes. A key must keep one spelling and one section in both functions, or a saved value is not
 * found again.
 */
#include "chart/chart_settings_file.h"

#include "chart/chart_state.h"
#include "core/app_state.h"
#include "daq/acq_settings_file.h"

namespace chart {

namespace {
constexpr const char* kChart = "ChartRecorder";
}  // namespace

void ReadChartSettings() {
  const std::string& p = core::gProfilePath;
  ChartSettings& chart = gChartSettings;
  core::ReadIntegerList(kChart, "Channels", "1", chart.Channels, chart.ChannelsCount, p);
  core::ReadIntegerList(kChart, "Ch", "1", chart.Ch, chart.ChCount, p);
  chart.Chsetnb = core::ReadIniInt16(kChart, "Chsetnb", 1, p);
  // The default has to be a period of ChartPeriodList, written as the same float literal, because
  // ChartPeriodIndex looks it up by exact equality.
  chart.Period = core::ReadIniSingle(kChart, "Period", 0.1f, p);
  chart.UseRunTime = core::ReadIniInt16(kChart, "UseRunTime", 0, p);
  chart.RunTime = core::ReadIniInt32(kChart, "RunTime", 60, p);
  chart.Points = core::ReadIniInt16(kChart, "Points", 101, p);
  chart.Reference1 = core::ReadIniInt16(kChart, "Reference1", 0, p);
  chart.Reference2 = core::ReadIniInt16(kChart, "Reference2", 0, p);
  gChartFormParam = core::ReadIniInt16(kChart, "FormParam", 0, p);
  chart.Trigger = core::ReadIniInt16(kChart, "Trigger", 0, p);
  // Kept under Spectrometer, not kChart, so WriteChartSettings names that section too.
  gChartShutterMode = core::ReadIniInt16("Spectrometer", "ChartShutterMode", 0, p);
}

void WriteChartSettings() {
  const std::string& p = core::gProfilePath;
  const ChartSettings& chart = gChartSettings;
  core::WriteIntegerList(kChart, "Channels", chart.Channels, chart.ChannelsCount, p);
  core::WriteIntegerList(kChart, "Ch", chart.Ch, chart.ChCount, p);
  core::WriteIniValue(kChart, "Chsetnb", chart.Chsetnb, p);
  daq::WriteChannelModes(kChart, chart, p);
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
