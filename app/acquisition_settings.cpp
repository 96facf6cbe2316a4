// The acquisition set-ups kept in the profile: kinetics (Scope), chart recorder (ChartRecorder),
// spectrum scan (Spectrometer) and scan-kinetic mode (GlobalMode). ReadDeviceSettings reads
// most of their keys.

#include "acq/acq_state.h"
#include "app/catalogue_helpers.h"
#include "app/settings_catalogue.h"
#include "chart/chart_state.h"
#include "core/app_state.h"
#include "core/settings_access.h"
#include "scankin/scankin_state.h"
#include "spectra/spectra_state.h"
#include "spectro/spectro_state.h"

namespace app {
namespace {

using catalogue::key;

constexpr const char* kScope = "Scope";
constexpr const char* kChart = "ChartRecorder";
constexpr const char* kSpectrometer = "Spectrometer";
constexpr const char* kGlobalMode = "GlobalMode";

// The six signal-type and display keys shared by Scope and ChartRecorder.
template <typename Setup>
void readModes(const char* section, Setup& setup, const std::string& p) {
  setup.Mode1 = core::ReadIniInt16(section, "Mode1", 0, p);
  setup.Mode2 = core::ReadIniInt16(section, "Mode2", 0, p);
  setup.Displaymode = core::ReadIniInt16(section, "Displaymode", 1, p);
  setup.MeasureMode = core::ReadIniInt16(section, "MeasureMode", 1, p);
  setup.Displaymode2 = core::ReadIniInt16(section, "Displaymode2", 1, p);
  setup.MeasureMode2 = core::ReadIniInt16(section, "MeasureMode2", 1, p);
}

template <typename Setup>
void writeModes(const char* section, const Setup& setup, const std::string& p) {
  core::WriteIniValue(section, "Mode1", setup.Mode1, p);
  core::WriteIniValue(section, "Displaymode", setup.Displaymode, p);
  core::WriteIniValue(section, "Displaymode2", setup.Displaymode2, p);
  core::WriteIniValue(section, "MeasureMode", setup.MeasureMode, p);
  core::WriteIniValue(section, "MeasureMode2", setup.MeasureMode2, p);
  core::WriteIniValue(section, "Mode2", setup.Mode2, p);
}

}  // namespace

void ReadChannelModes() {
  spectro::gWavelengthStep = 1;
  readModes(kScope, acq::gScopeSettings, core::gProfilePath);
  readModes(kChart, chart::gChartSettings, core::gProfilePath);
}

void ReadGlobalModeSettings() {
  const std::string& p = core::gProfilePath;
  auto& g = scankin::gGlobalModeSettings;
  g.ScanMono = core::ReadIniInt16(kGlobalMode, "ScanMono", 0, p);
  g.FixedMono = core::ReadIniInt16(kGlobalMode, "FixedMono", 1, p);
  g.LowScanWave = core::ReadIniSingle(kGlobalMode, "LowScanWave", 250, p);
  g.HighScanWave = core::ReadIniSingle(kGlobalMode, "HighScanWave", 500, p);
  g.StepScanWave = core::ReadIniSingle(kGlobalMode, "StepScanWave", 10, p);
  g.FixedWave = core::ReadIniSingle(kGlobalMode, "FixedWave", 0, p);
  g.NbScanAverage = core::ReadIniInt16(kGlobalMode, "NbScanAverage", 1, p);
}

void WriteGlobalModeSettings() {
  const std::string& p = core::gProfilePath;
  const auto& g = scankin::gGlobalModeSettings;
  core::WriteIniValue(kGlobalMode, "ScanMono", g.ScanMono, p);
  core::WriteIniValue(kGlobalMode, "FixedMono", g.FixedMono, p);
  core::WriteIniValue(kGlobalMode, "LowScanWave", g.LowScanWave, p);
  core::WriteIniValue(kGlobalMode, "HighScanWave", g.HighScanWave, p);
  core::WriteIniValue(kGlobalMode, "StepScanWave", g.StepScanWave, p);
  core::WriteIniValue(kGlobalMode, "FixedWave", g.FixedWave, p);
  core::WriteIniValue(kGlobalMode, "NbScanAverage", g.NbScanAverage, p);
}

void WriteScopeSettings() {
  const std::string& p = core::gProfilePath;
  const auto& scope = acq::gScopeSettings;
  catalogue::writeIntegerList(kScope, "Channels", scope.Channels, scope.ChannelCount, p);
  catalogue::writeIntegerList(kScope, "Ch", scope.Ch, scope.ChCount, p);
  core::WriteIniValue(kScope, "Chsetnb", scope.Chsetnb, p);
  writeModes(kScope, scope, p);
  core::WriteIniValue(kScope, "TimeBasesNb", scope.TimeBasesNb, p);
  // All three time bases, whatever TimeBasesNb says.
  for (int n = 1; n <= acq::kScopeMaxTimeBases; ++n) {
    const auto i = static_cast<std::size_t>(n);
    core::WriteIniValue(kScope, key("Period", n), scope.Period[i], p);
    core::WriteIniValue(kScope, key("Points", n), scope.Points[i], p);
  }
  core::WriteIniValue(kScope, "Trigger", scope.Trigger, p);
  core::WriteIniValue(kScope, "Reference1", scope.Reference1, p);
  core::WriteIniValue(kScope, "Reference2", scope.Reference2, p);
  core::WriteIniValue(kScope, "FormParam", acq::gScopeFormParam, p);
}

void WriteChartSettings() {
  const std::string& p = core::gProfilePath;
  const auto& chart = chart::gChartSettings;
  catalogue::writeIntegerList(kChart, "Channels", chart.Channels, chart.ChannelsCount, p);
  catalogue::writeIntegerList(kChart, "Ch", chart.Ch, chart.ChCount, p);
  core::WriteIniValue(kChart, "Chsetnb", chart.Chsetnb, p);
  writeModes(kChart, chart, p);
  core::WriteIniValue(kChart, "Period", chart.Period, p);
  core::WriteIniValue(kChart, "UseRunTime", chart.UseRunTime, p);
  core::WriteIniValue(kChart, "RunTime", chart.RunTime, p);
  core::WriteIniValue(kChart, "Points", chart.Points, p);
  core::WriteIniValue(kChart, "Reference1", chart.Reference1, p);
  core::WriteIniValue(kChart, "Reference2", chart.Reference2, p);
  core::WriteIniValue(kChart, "FormParam", chart::gChartFormParam, p);
  core::WriteIniValue(kChart, "Trigger", chart.Trigger, p);
  core::WriteIniValue(kSpectrometer, "ChartShutterMode", chart::gChartShutterMode, p);
}

void WriteScanSettings() {
  const std::string& p = core::gProfilePath;
  const auto& scan = spectro::gScanSettings;
  for (int n = 0; n <= 1; ++n) {
    const auto i = static_cast<std::size_t>(n);
    core::WriteIniValue(kSpectrometer, key("UpperEnd", n), scan.UpperEnd[i], p);
    core::WriteIniValue(kSpectrometer, key("LowerEnd", n), scan.LowerEnd[i], p);
    core::WriteIniValue(kSpectrometer, key("AcquisitionDuration", n), scan.AcquisitionDuration[i],
                        p);
    core::WriteIniValue(kSpectrometer, key("ScanRepeat", n), scan.ScanRepeat[i], p);
    core::WriteIniValue(kSpectrometer, key("FixedWavelength", n), scan.FixedWavelength[i], p);
    core::WriteIniValue(kSpectrometer, key("FixedWavelengthNb", n), scan.FixedWavelengthNb[i], p);
    core::WriteIniValue(kSpectrometer, key("FixedWavelengthStep", n), scan.FixedWavelengthStep[i],
                        p);
  }
  core::WriteIniValue(kSpectrometer, "Mode", scan.Mode, p);
  core::WriteIniValue(kSpectrometer, "Reference", scan.Reference, p);
  core::WriteIniValue(kSpectrometer, "ScannigMonochromator", scan.ScannigMonochromator, p);
  core::WriteIniValue(kSpectrometer, "FixedMonochromator", scan.FixedMonochromator, p);
  core::WriteIniValue(kSpectrometer, "Trigger", scan.Trigger, p);
  core::WriteIniValue(kSpectrometer, "FormParam", spectra::gSpectraFormParam, p);
  core::WriteIniValue(kSpectrometer, "ShutterMode", spectro::gZel450ShutterMode, p);
  core::WriteIniValue(kSpectrometer, "RecordHV", scan.RecordHV, p);
}

}  // namespace app
