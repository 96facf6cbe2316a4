// The installed devices, and the one-pass loader of the instrument values: the calibrations of
// the system settings file, the acquisition set-ups and the instrument keys of the profile.

#include <string>

#include "acq/acq_state.h"
#include "app/app_state.h"
#include "app/catalogue_helpers.h"
#include "app/installed_devices.h"
#include "app/settings_access.h"
#include "app/settings_catalogue.h"
#include "app/vb_text.h"
#include "chart/chart_state.h"
#include "diodearray/diode_array_link.h"
#include "spectra/spectra_state.h"
#include "spectro/spectro_state.h"

namespace app {
namespace {

using catalogue::key;

constexpr const char* kInstall = "Install";
constexpr const char* kZel250 = "ZEL-250";
constexpr const char* kAdaptor = "Adaptor ZEL-250";
constexpr const char* kSpectrometer = "Spectrometer";
constexpr const char* kGainOffset = "GainOffset";
constexpr const char* kScope = "Scope";
constexpr const char* kChart = "ChartRecorder";

constexpr std::array<float, spectro::kAcquisitionDurationCount> kAcquisitionDurations = {
    0.05f, 0.1f, 0.2f, 0.5f, 1, 2, 5, 10, 20};

std::int16_t asFlag(std::int16_t v) {
  return v != 0 ? -1 : 0;
}

// A slit of 0 (closed, or an empty value) is read as the narrowest open slit.
std::int16_t openSlit(std::int16_t v) {
  return v == 0 ? 1 : v;
}

// The scanning and the fixed monochromator must be 0 and 1 in some order.
void applyMonochromatorPairRule(std::int16_t& s, std::int16_t& f) {
  if ((s == 0 && f == 1) || (s == 1 && f == 0)) return;
  if (s == 0) {
    f = 1;
  } else if (s == 1) {
    f = 0;
  } else if (f == 0) {
    s = 1;
  } else if (f == 1) {
    s = 0;
  } else {
    s = 0;
    f = 1;
  }
}

}  // namespace

void ReadInstalledDevices() {
  gUseBoard = ReadIniInt16(kInstall, "UseBoard", 0, gProfilePath);
  SetInstalledDevices(ReadIniInt32(kInstall, "Devices", 0, gProfilePath));
}

void WriteInstalledDevices() {
  WriteIniValue(kInstall, "UseBoard", gUseBoard, gProfilePath);
  WriteIniValue(kInstall, "Devices", gInstalledDevices, gProfilePath);
}

void ReadDeviceSettings() {
  const std::string& s = gSystemSettingsPath;
  const std::string& p = gProfilePath;
  auto& scan = spectro::gScanSettings;
  auto& scope = acq::gScopeSettings;
  auto& cd = acq::gCdCalibration;
  auto& chart = chart::gChartSettings;

  // 1. Anisotropy.
  acq::gAnisotropyCalibration.m = ReadIniDouble("AnisotropySP", "m", 0.25, s);
  acq::gAnisotropyCalibration.n = ReadIniDouble("AnisotropySP", "n", 1, s);
  scan.AnisotropyCalibration = ReadIniSingle(kSpectrometer, "AnisotropyCalibration", 1, s);
  acq::gAnisotropyGFactor = 1;

  // 2. Autorun; run-time values of the spectrometers.
  gAutorunRepeat = ReadIniInt16("AutoRun", "Repeat", 10, p);
  gAutorunMode = ReadIniInt16("AutoRun", "Mode", 0, p);
  spectro::gCalibrationMonochromator = 0;
  spectra::gMeterBaseLineValue = 0;
  spectra::gMeterBlankValue = 0;
  spectra::gMeterSubtractBlank = 0;

  // 3. 10 V offset.
  acq::gOffset10V = ReadIniInt16("All Devices", "Offset(10V)", 0, p);

  // 4. CD gains.
  for (std::size_t i = 0; i < acq::kCdGainCount; ++i) {
    cd.CdGain[i] = acq::kCdGains[i];
    cd.CdGainLabel[i] = acq::kCdGainLabels[i];
  }
  cd.GainIndex = ReadIniInt16("CD", "GainIndex", 1, s);
  cd.Etalonnage = ReadIniDouble("CD", "Etalonnage", 1, s);

  // 5. Kinetics set-up.
  catalogue::readIntegerList(kScope, "Channels", "1", scope.Channels, scope.ChannelCount, p);
  catalogue::readIntegerList(kScope, "Ch", "1", scope.Ch, scope.ChCount, p);
  scope.Chsetnb = ReadIniInt16(kScope, "Chsetnb", 1, p);
  scope.TimeBasesNb = ReadIniInt16(kScope, "TimeBasesNb", 1, p);
  constexpr float kPeriods[] = {0, 0.01f, 0.1f, 1};
  constexpr std::int16_t kPoints[] = {0, 101, 90, 90};
  for (int n = 1; n <= acq::kScopeMaxTimeBases; ++n) {
    const auto i = static_cast<std::size_t>(n);
    scope.Period[i] = ReadIniSingle(kScope, key("Period", n), kPeriods[i], p);
    scope.Points[i] = ReadIniInt16(kScope, key("Points", n), kPoints[i], p);
  }
  scope.Trigger = ReadIniInt16(kScope, "Trigger", 0, p);
  scope.Reference1 = ReadIniInt16(kScope, "Reference1", 0, p);
  scope.Reference2 = ReadIniInt16(kScope, "Reference2", 0, p);
  acq::gScopeFormParam = ReadIniInt16(kScope, "FormParam", 0, p);

  // 6. Calibration offsets and scan ranges of both monochromators.
  for (int n = 0; n <= 1; ++n) {
    const auto i = static_cast<std::size_t>(n);
    float offset = ReadIniSingle(kSpectrometer, key("DeltaSteps", n), 0, s);
    // The ZEL-250 moves in whole nanometres.
    if (gZel250Installed) offset = static_cast<float>(RoundHalfEven(offset));
    spectro::gCalibrationOffset[i] = offset;
    scan.UpperEnd[i] = ReadIniSingle(kSpectrometer, key("UpperEnd", n), 800, p);
    scan.LowerEnd[i] = ReadIniSingle(kSpectrometer, key("LowerEnd", n), 200, p);
    std::int16_t duration = ReadIniInt16(kSpectrometer, key("AcquisitionDuration", n), 0, p);
    // The index selects an entry of gAcquisitionDurations: out of range, the first entry.
    if (duration < 0 || duration >= spectro::kAcquisitionDurationCount) duration = 0;
    scan.AcquisitionDuration[i] = duration;
    scan.ScanRepeat[i] = ReadIniInt16(kSpectrometer, key("ScanRepeat", n), 1, p);
    scan.FixedWavelength[i] = ReadIniSingle(kSpectrometer, key("FixedWavelength", n), 300, p);
    scan.FixedWavelengthNb[i] = ReadIniInt16(kSpectrometer, key("FixedWavelengthNb", n), 1, p);
    scan.FixedWavelengthStep[i] =
        ReadIniSingle(kSpectrometer, key("FixedWavelengthStep", n), 10, p);
  }

  // 7. Motor, scan roles, trigger and display options.
  spectro::gMotorSpeedFactor = ReadIniInt16(kSpectrometer, "Speedmotor", 10, s);
  scan.Reference = ReadIniInt16(kSpectrometer, "Reference", 0, p);
  scan.ScannigMonochromator = ReadIniInt16(kSpectrometer, "ScannigMonochromator", 0, p);
  scan.FixedMonochromator = ReadIniInt16(kSpectrometer, "FixedMonochromator", 1, p);
  applyMonochromatorPairRule(scan.ScannigMonochromator, scan.FixedMonochromator);
  scan.Trigger = asFlag(ReadIniInt16(kSpectrometer, "Trigger", 0, p));
  spectra::gSpectraFormParam = ReadIniInt16(kSpectrometer, "FormParam", 0, p);
  spectro::gEmissionMonoPresent = ReadIniInt16(kSpectrometer, "UseEmissionMonochromator", 0, s);

  // 8. Step durations of the stepped scans.
  spectro::gAcquisitionDurations = kAcquisitionDurations;

  // 9. ZEL-250.
  scan.ComNumber = ReadIniInt16(kZel250, "COM Number", 1, s);
  scan.ExcitationSlit = openSlit(ReadIniInt16(kZel250, "Excitation slit", 1, p));
  scan.EmissionSlit = openSlit(ReadIniInt16(kZel250, "Emission slit", 1, p));
  spectro::gCurrentWavelengths[0] = ReadIniSingle(kZel250, "Excitation WaveLength", 1, p);
  spectro::gCurrentWavelengths[1] = ReadIniSingle(kZel250, "Emission WaveLength", 1, p);
  scan.Speed[0] = ReadIniInt16(kZel250, "Excitation Speed", 1, p);
  scan.Speed[1] = ReadIniInt16(kZel250, "Emission Speed", 1, p);

  // 10. Detector adaptor of the ZEL-250.
  acq::gZel250Settings.PhotodiodeGain = ReadIniInt16(kAdaptor, "Photodiode gain", 1, p);
  acq::gZel250Settings.Offset10VChart = catalogue::flagFromText(
      ReadIniValue(kAdaptor, "Offset10VChart", false, kIniFlag, p).toText());
  acq::gZel250Settings.Offset10VKinetics = catalogue::flagFromText(
      ReadIniValue(kAdaptor, "Offset10VKinetics", false, kIniFlag, p).toText());

  // 11. Gain, offset and high-voltage calibration.
  cd.Tolerance = ReadIniSingle(kGainOffset, "Tolerance", 9, s);
  cd.VOKmax = ReadIniSingle(kGainOffset, "VOKmax", 8, s);
  cd.VOKmin = ReadIniSingle(kGainOffset, "VOKmin", 5, s);
  cd.kDac0 = ReadIniSingle(kGainOffset, "kDac0", gZel250Installed ? 0.002f : 0.005f, s);
  std::vector<float> offsets(cd.V1Offset.begin(), cd.V1Offset.end());
  ReadRealList(kGainOffset, "V1Offset", "0, 0, 0, 0, 0", offsets, s);
  std::copy(offsets.begin(), offsets.end(), cd.V1Offset.begin());
  cd.HVCalibration = ReadIniSingle(kGainOffset, "HVCalibration", 1, s);
  cd.HTZEL450 = ReadIniDouble(kGainOffset, "HTZEL450", 5, s);

  // 12. Chart recorder.
  catalogue::readIntegerList(kChart, "Channels", "1", chart.Channels, chart.ChannelsCount, p);
  catalogue::readIntegerList(kChart, "Ch", "1", chart.Ch, chart.ChCount, p);
  chart.Chsetnb = ReadIniInt16(kChart, "Chsetnb", 1, p);
  chart.Period = ReadIniSingle(kChart, "Period", 0.1f, p);
  chart.UseRunTime = ReadIniInt16(kChart, "UseRunTime", 0, p);
  chart.RunTime = ReadIniInt32(kChart, "RunTime", 60, p);
  chart.Points = ReadIniInt16(kChart, "Points", 101, p);
  chart.Reference1 = ReadIniInt16(kChart, "Reference1", 0, p);
  chart.Reference2 = ReadIniInt16(kChart, "Reference2", 0, p);
  chart::gChartFormParam = ReadIniInt16(kChart, "FormParam", 0, p);
  chart.Trigger = ReadIniInt16(kChart, "Trigger", 0, p);
  chart::gChartShutterMode = ReadIniInt16(kSpectrometer, "ChartShutterMode", 0, p);

  // 13. Diode array.
  diodearray::ReadDiodeArraySettings();
}

void WriteDeviceSettings() {
  const std::string& p = gProfilePath;
  const auto& scan = spectro::gScanSettings;

  WriteIniValue(kZel250, "Excitation wavelength", spectro::gCurrentWavelengths[0], p);
  WriteIniValue(kZel250, "Emission wavelength", spectro::gCurrentWavelengths[1], p);
  if (gZel250Installed || gJ810Installed) {
    WriteIniValue(kZel250, "Excitation slit", scan.ExcitationSlit, p);
    WriteIniValue(kZel250, "Emission slit", scan.EmissionSlit, p);
    WriteIniValue(kZel250, "Excitation speed", scan.Speed[0], p);
    WriteIniValue(kZel250, "Emission speed", scan.Speed[1], p);
    WriteIniValue(kAdaptor, "Photodiode gain", acq::gZel250Settings.PhotodiodeGain, p);
    WriteIniValue(kAdaptor, "Offset10VChart", acq::gZel250Settings.Offset10VChart != 0, p);
    WriteIniValue(kAdaptor, "Offset10VKinetics", acq::gZel250Settings.Offset10VKinetics != 0, p);
  }
  if (gJ810Installed) WriteIniValue("J810", "CDGain", scan.CDGain, p);
  WriteIniValue("AutoRun", "Repeat", std::to_string(gAutorunRepeat), p);
  WriteIniValue("AutoRun", "Mode", std::to_string(gAutorunMode), p);
  if (gBoardPresent) WriteIniValue("All Devices", "Offset(10V)", acq::gOffset10V, p);
}

}  // namespace app
