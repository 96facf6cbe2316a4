// The acquisition set-ups kept in the profile: kinetics (Scope), chart recorder (ChartRecorder),
// spectrum scan (Spectrometer) and scan-kinetic mode (GlobalMode). ReadDeviceSettings reads
// most of their keys.

#include "acq/acq_state.h"
#include "app/app_state.h"
#include "app/catalogue_helpers.h"
#include "app/settings_access.h"
#include "app/settings_catalogue.h"
#include "chart/chart_state.h"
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
  setup.Mode1 = ReadIniInt16(section, "Mode1", 0, p);
  setup.Mode2 = ReadIniInt16(section, "Mode2", 0, p);
  setup.Displaymode = ReadIniInt16(section, "Displaymode", 1, p);
  setup.MeasureMode = ReadIniInt16(section, "MeasureMode", 1, p);
  setup.Displaymode2 = ReadIniInt16(section, "Displaymode2", 1, p);
  setup.MeasureMode2 = ReadIniInt16(section, "MeasureMode2", 1, p);
}

template <typename Setup>
void writeModes(const char* section, const Setup& setup, const std::string& p) {
  WriteIniValue(section, "Mode1", setup.Mode1, p);
  WriteIniValue(section, "Displaymode", setup.Displaymode, p);
  WriteIniValue(section, "Displaymode2", setup.Displaymode2, p);
  WriteIniValue(section, "MeasureMode", setup.MeasureMode, p);
  WriteIniValue(section, "MeasureMode2", setup.MeasureMode2, p);
  WriteIniValue(section, "Mode2", setup.Mode2, p);
}

}  // namespace

void ReadChannelModes() {
  spectro::gWavelengthStep = 1;
  readModes(kScope, acq::gScopeSettings, gProfilePath);
  readModes(kChart, chart::gChartSettings, gProfilePath);
}

void ReadGlobalModeSettings() {
  const std::string& p = gProfilePath;
  auto& g = scankin::gGlobalModeSettings;
  g.ScanMono = ReadIniInt16(kGlobalMode, "ScanMono", 0, p);
  g.FixedMono = ReadIniInt16(kGlobalMode, "FixedMono", 1, p);
  g.LowScanWave = ReadIniSingle(kGlobalMode, "LowScanWave", 250, p);
  g.HighScanWave = ReadIniSingle(kGlobalMode, "HighScanWave", 500, p);
  g.StepScanWave = ReadIniSingle(kGlobalMode, "StepScanWave", 10, p);
  g.FixedWave = ReadIniSingle(kGlobalMode, "FixedWave", 0, p);
  g.NbScanAverage = ReadIniInt16(kGlobalMode, "NbScanAverage", 1, p);
}

void WriteGlobalModeSettings() {
  const std::string& p = gProfilePath;
  const auto& g = scankin::gGlobalModeSettings;
  WriteIniValue(kGlobalMode, "ScanMono", g.ScanMono, p);
  WriteIniValue(kGlobalMode, "FixedMono", g.FixedMono, p);
  WriteIniValue(kGlobalMode, "LowScanWave", g.LowScanWave, p);
  WriteIniValue(kGlobalMode, "HighScanWave", g.HighScanWave, p);
  WriteIniValue(kGlobalMode, "StepScanWave", g.StepScanWave, p);
  WriteIniValue(kGlobalMode, "FixedWave", g.FixedWave, p);
  WriteIniValue(kGlobalMode, "NbScanAverage", g.NbScanAverage, p);
}

void WriteScopeSettings() {
  const std::string& p = gProfilePath;
  const auto& scope = acq::gScopeSettings;
  catalogue::writeIntegerList(kScope, "Channels", scope.Channels, scope.ChannelCount, p);
  catalogue::writeIntegerList(kScope, "Ch", scope.Ch, scope.ChCount, p);
  WriteIniValue(kScope, "Chsetnb", scope.Chsetnb, p);
  writeModes(kScope, scope, p);
  WriteIniValue(kScope, "TimeBasesNb", scope.TimeBasesNb, p);
  // All three time bases, whatever TimeBasesNb says.
  for (int n = 1; n <= acq::kScopeMaxTimeBases; ++n) {
    const auto i = static_cast<std::size_t>(n);
    WriteIniValue(kScope, key("Period", n), scope.Period[i], p);
    WriteIniValue(kScope, key("Points", n), scope.Points[i], p);
  }
  WriteIniValue(kScope, "Trigger", scope.Trigger, p);
  WriteIniValue(kScope, "Reference1", scope.Reference1, p);
  WriteIniValue(kScope, "Reference2", scope.Reference2, p);
  WriteIniValue(kScope, "FormParam", acq::gScopeFormParam, p);
}

void WriteChartSettings() {
  const std::string& p = gProfilePath;
  const auto& chart = chart::gChartSettings;
  catalogue::writeIntegerList(kChart, "Channels", chart.Channels, chart.ChannelsCount, p);
  catalogue::writeIntegerList(kChart, "Ch", chart.Ch, chart.ChCount, p);
  WriteIniValue(kChart, "Chsetnb", chart.Chsetnb, p);
  writeModes(kChart, chart, p);
  WriteIniValue(kChart, "Period", chart.Period, p);
  WriteIniValue(kChart, "UseRunTime", chart.UseRunTime, p);
  WriteIniValue(kChart, "RunTime", chart.RunTime, p);
  WriteIniValue(kChart, "Points", chart.Points, p);
  WriteIniValue(kChart, "Reference1", chart.Reference1, p);
  WriteIniValue(kChart, "Reference2", chart.Reference2, p);
  WriteIniValue(kChart, "FormParam", chart::gChartFormParam, p);
  WriteIniValue(kChart, "Trigger", chart.Trigger, p);
  WriteIniValue(kSpectrometer, "ChartShutterMode", chart::gChartShutterMode, p);
}

void WriteScanSettings() {
  const std::string& p = gProfilePath;
  const auto& scan = spectro::gScanSettings;
  for (int n = 0; n <= 1; ++n) {
    const auto i = static_cast<std::size_t>(n);
    WriteIniValue(kSpectrometer, key("UpperEnd", n), scan.UpperEnd[i], p);
    WriteIniValue(kSpectrometer, key("LowerEnd", n), scan.LowerEnd[i], p);
    WriteIniValue(kSpectrometer, key("AcquisitionDuration", n), scan.AcquisitionDuration[i], p);
    WriteIniValue(kSpectrometer, key("ScanRepeat", n), scan.ScanRepeat[i], p);
    WriteIniValue(kSpectrometer, key("FixedWavelength", n), scan.FixedWavelength[i], p);
    WriteIniValue(kSpectrometer, key("FixedWavelengthNb", n), scan.FixedWavelengthNb[i], p);
    WriteIniValue(kSpectrometer, key("FixedWavelengthStep", n), scan.FixedWavelengthStep[i], p);
  }
  WriteIniValue(kSpectrometer, "Mode", scan.Mode, p);
  WriteIniValue(kSpectrometer, "Reference", scan.Reference, p);
  WriteIniValue(kSpectrometer, "ScannigMonochromator", scan.ScannigMonochromator, p);
  WriteIniValue(kSpectrometer, "FixedMonochromator", scan.FixedMonochromator, p);
  WriteIniValue(kSpectrometer, "Trigger", scan.Trigger, p);
  WriteIniValue(kSpectrometer, "FormParam", spectra::gSpectraFormParam, p);
  WriteIniValue(kSpectrometer, "ShutterMode", spectro::gZel450ShutterMode, p);
  WriteIniValue(kSpectrometer, "RecordHV", scan.RecordHV, p);
}

}  // namespace app
