// The installed devices, and the one-pass loader of the instrument values: the calibrations of
// the system settings file, the acquisition set-ups and the instrument keys of the profile.

#include <array>
#include <string>

#include "app/catalogue_helpers.h"
#include "app/instrument_bench.h"
#include "app/settings_catalogue.h"
#include "chart/chart_settings_file.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/settings_access.h"
#include "core/vb_text.h"
#include "daq/acq_settings_file.h"
#include "daq/daq_state.h"
#include "diodearray/diode_array_link.h"
#include "spectra/spectra_state.h"
#include "spectro/spectro_state.h"
#include "spectro/spectrometer_services.h"

namespace app {
namespace {

using catalogue::key;

constexpr const char* kInstall = "Install";
constexpr const char* kZel250 = "ZEL-250";
constexpr const char* kAdaptor = "Adaptor ZEL-250";
constexpr const char* kSpectrometer = "Spectrometer";
constexpr const char* kGainOffset = "GainOffset";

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
  core::gUseBoard = core::ReadIniInt16(kInstall, "UseBoard", 0, core::gProfilePath);
  core::SetInstalledDevices(core::ReadIniInt32(kInstall, "Devices", 0, core::gProfilePath));
}

void WriteInstalledDevices() {
  core::WriteIniValue(kInstall, "UseBoard", core::gUseBoard, core::gProfilePath);
  core::WriteIniValue(kInstall, "Devices", core::gInstalledDevices, core::gProfilePath);
}

void ReadDeviceSettings() {
  const std::string& s = core::gSystemSettingsPath;
  const std::string& p = core::gProfilePath;
  auto& scan = spectro::gScanSettings;
  auto& cd = daq::gCdCalibration;

  // Anisotropy.
  daq::gAnisotropyCalibration.m = core::ReadIniDouble("AnisotropySP", "m", 0.25, s);
  daq::gAnisotropyCalibration.n = core::ReadIniDouble("AnisotropySP", "n", 1, s);
  scan.AnisotropyCalibration = core::ReadIniSingle(kSpectrometer, "AnisotropyCalibration", 1, s);
  daq::gAnisotropyGFactor = 1;

  // Autorun; run-time values of the spectrometers.
  core::gAutorunRepeat = core::ReadIniInt16("AutoRun", "Repeat", 10, p);
  core::gAutorunMode = core::ReadIniInt16("AutoRun", "Mode", 0, p);
  spectro::gCalibrationMonochromator = 0;
  daq::gMeterBaseLineValue = 0;
  daq::gMeterBlankValue = 0;
  daq::gMeterSubtractBlank = 0;

  // 10 V offset.
  daq::gOffset10V = core::ReadIniInt16("All Devices", "Offset(10V)", 0, p);

  // CD gains.
  for (std::size_t i = 0; i < daq::kCdGainCount; ++i) {
    cd.CdGain[i] = daq::kCdGains[i];
    cd.CdGainLabel[i] = daq::kCdGainLabels[i];
  }
  cd.GainIndex = core::ReadIniInt16("CD", "GainIndex", 1, s);
  cd.Etalonnage = core::ReadIniDouble("CD", "Etalonnage", 1, s);

  // Kinetics set-up.
  daq::ReadScopeSettings();

  // Calibration offsets and scan ranges of both monochromators.
  for (int n = 0; n <= 1; ++n) {
    const auto i = static_cast<std::size_t>(n);
    float offset = core::ReadIniSingle(kSpectrometer, key("DeltaSteps", n), 0, s);
    // The ZEL-250 moves in whole nanometres.
    if (core::gZel250Installed) offset = static_cast<float>(core::RoundHalfEven(offset));
    spectro::gCalibrationOffset[i] = offset;
    scan.UpperEnd[i] = core::ReadIniSingle(kSpectrometer, key("UpperEnd", n), 800, p);
    scan.LowerEnd[i] = core::ReadIniSingle(kSpectrometer, key("LowerEnd", n), 200, p);
    std::int16_t duration = core::ReadIniInt16(kSpectrometer, key("AcquisitionDuration", n), 0, p);
    // The index selects an entry of gAcquisitionDurations: out of range, the first entry.
    if (duration < 0 || duration >= spectro::kAcquisitionDurationCount) duration = 0;
    scan.AcquisitionDuration[i] = duration;
    // A scan runs at least once.
    scan.ScanRepeat[i] =
        std::max<std::int16_t>(core::ReadIniInt16(kSpectrometer, key("ScanRepeat", n), 1, p), 1);
    scan.FixedWavelength[i] = core::ReadIniSingle(kSpectrometer, key("FixedWavelength", n), 300, p);
    // A series holds 1 to 10 fixed wavelengths; another count is a single one.
    const std::int16_t count = core::ReadIniInt16(kSpectrometer, key("FixedWavelengthNb", n), 1, p);
    scan.FixedWavelengthNb[i] = count >= 1 && count <= 10 ? count : 1;
    scan.FixedWavelengthStep[i] =
        core::ReadIniSingle(kSpectrometer, key("FixedWavelengthStep", n), 10, p);
  }

  // Motor, scan roles, trigger and display options.
  // The speed factor measured on the program's drive.
  app::Spectrometers().findings().speedFactor() =
      core::ReadIniInt16(kSpectrometer, "Speedmotor", 10, s);
  scan.Reference = core::ReadIniInt16(kSpectrometer, "Reference", 0, p);
  scan.ScannigMonochromator = core::ReadIniInt16(kSpectrometer, "ScannigMonochromator", 0, p);
  scan.FixedMonochromator = core::ReadIniInt16(kSpectrometer, "FixedMonochromator", 1, p);
  applyMonochromatorPairRule(scan.ScannigMonochromator, scan.FixedMonochromator);
  scan.Trigger = asFlag(core::ReadIniInt16(kSpectrometer, "Trigger", 0, p));
  spectra::gSpectraFormParam = core::ReadIniInt16(kSpectrometer, "FormParam", 0, p);
  app::Spectrometers().findings().emissionMonoInUse =
      core::ReadIniInt16(kSpectrometer, "UseEmissionMonochromator", 0, s);

  // Step durations of the stepped scans.
  spectro::gAcquisitionDurations = kAcquisitionDurations;

  // ZEL-250.
  scan.ComNumber = core::ReadIniInt16(kZel250, "COM Number", 1, s);
  scan.ExcitationSlit = openSlit(core::ReadIniInt16(kZel250, "Excitation slit", 1, p));
  scan.EmissionSlit = openSlit(core::ReadIniInt16(kZel250, "Emission slit", 1, p));
  // Where the program's drive stands.
  spectro::MonochromatorPosition& position = app::Spectrometers().position();
  position.wavelengths()[0] = core::ReadIniSingle(kZel250, "Excitation WaveLength", 1, p);
  position.wavelengths()[1] = core::ReadIniSingle(kZel250, "Emission WaveLength", 1, p);
  // The speed indexes the instrument's eight scan speeds; another value is the default.
  const auto speed = [&](const char* name) {
    const std::int16_t v = core::ReadIniInt16(kZel250, name, 1, p);
    return v >= 0 && v <= 7 ? v : std::int16_t{1};
  };
  scan.Speed[0] = speed("Excitation Speed");
  scan.Speed[1] = speed("Emission Speed");

  // Detector adaptor of the ZEL-250.
  daq::gZel250Settings.PhotodiodeGain = core::ReadIniInt16(kAdaptor, "Photodiode gain", 1, p);
  daq::gZel250Settings.Offset10VChart = catalogue::flagFromText(
      core::ReadIniValue(kAdaptor, "Offset10VChart", false, core::kIniFlag, p).toText());
  daq::gZel250Settings.Offset10VKinetics = catalogue::flagFromText(
      core::ReadIniValue(kAdaptor, "Offset10VKinetics", false, core::kIniFlag, p).toText());

  // Gain, offset and high-voltage calibration.
  cd.Tolerance = core::ReadIniSingle(kGainOffset, "Tolerance", 9, s);
  cd.VOKmax = core::ReadIniSingle(kGainOffset, "VOKmax", 8, s);
  cd.VOKmin = core::ReadIniSingle(kGainOffset, "VOKmin", 5, s);
  cd.kDac0 = core::ReadIniSingle(kGainOffset, "kDac0", core::gZel250Installed ? 0.002f : 0.005f, s);
  std::vector<float> offsets(cd.V1Offset.begin(), cd.V1Offset.end());
  core::ReadRealList(kGainOffset, "V1Offset", "0, 0, 0, 0, 0", offsets, s);
  std::copy(offsets.begin(), offsets.end(), cd.V1Offset.begin());
  cd.HVCalibration = core::ReadIniSingle(kGainOffset, "HVCalibration", 1, s);
  cd.HTZEL450 = core::ReadIniDouble(kGainOffset, "HTZEL450", 5, s);

  // Chart recorder.
  chart::ReadChartSettings();

  // Diode array.
  diodearray::ReadDiodeArraySettings(core::gOrvexInstalled != 0);
}

void WriteDeviceSettings() {
  const std::string& p = core::gProfilePath;
  const auto& scan = spectro::gScanSettings;

  // The drivers record a move only where the instrument took it: inside a move the record is
  // still where the last move left the monochromators, which is what the file must keep.
  const spectro::MonochromatorPosition& drive = app::Spectrometers().position();
  core::WriteIniValue(kZel250, "Excitation wavelength", drive.wavelength(0), p);
  core::WriteIniValue(kZel250, "Emission wavelength", drive.wavelength(1), p);
  if (core::gZel250Installed || core::gJ810Installed) {
    core::WriteIniValue(kZel250, "Excitation slit", scan.ExcitationSlit, p);
    core::WriteIniValue(kZel250, "Emission slit", scan.EmissionSlit, p);
    core::WriteIniValue(kZel250, "Excitation speed", scan.Speed[0], p);
    core::WriteIniValue(kZel250, "Emission speed", scan.Speed[1], p);
    core::WriteIniValue(kAdaptor, "Photodiode gain", daq::gZel250Settings.PhotodiodeGain, p);
    core::WriteIniValue(kAdaptor, "Offset10VChart", daq::gZel250Settings.Offset10VChart != 0, p);
    core::WriteIniValue(kAdaptor, "Offset10VKinetics", daq::gZel250Settings.Offset10VKinetics != 0,
                        p);
  }
  if (core::gJ810Installed) core::WriteIniValue("J810", "CDGain", scan.CDGain, p);
  core::WriteIniValue("AutoRun", "Repeat", std::to_string(core::gAutorunRepeat), p);
  core::WriteIniValue("AutoRun", "Mode", std::to_string(core::gAutorunMode), p);
  if (core::gBoardPresent) core::WriteIniValue("All Devices", "Offset(10V)", daq::gOffset10V, p);
}

}  // namespace app
