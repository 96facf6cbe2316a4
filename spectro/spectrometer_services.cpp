#include "spectro/spectrometer_services.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/msgbox.h"
#include "spectro/high_voltage_outputs.h"
#include "spectro/spectro_state.h"
#include "spectro/zel450_shutter.h"

namespace spectro {
namespace {

SpectrometerServices& defaultServices() {
  static SpectrometerServices services;
  return services;
}

float offsetOf(std::int16_t index) {
  return gCalibrationOffset[index == 1 ? 1 : 0];
}

// 0 when allowed, else the value (plus the offset when asked) within [low, high].
bool wavelengthAllowed(std::int16_t value, std::int16_t index, std::int16_t addOffset,
                       std::int16_t zeroAllowed, double low, double high) {
  if (zeroAllowed == 1 && value == 0) return true;
  double v = value;
  if (addOffset == 1) v += offsetOf(index);
  return v >= low && v <= high;
}

}  // namespace

std::int16_t SpectrometerServices::ReadZel250Wavelength(std::int16_t& index) {
  if (!gZel250Connected) return 200;
  const double nm = std::nearbyint(gCurrentWavelengths[index == 1 ? 1 : 0]);
  return static_cast<std::int16_t>(nm < 200 ? 200 : (nm > 1010 ? 1010 : nm));
}

float SpectrometerServices::ReadJ810Wavelength() {
  return gCurrentWavelengths[0];
}

bool SpectrometerServices::CheckZel250Wavelength(std::int16_t value, std::int16_t index,
                                                 std::int16_t addOffset, std::int16_t zeroAllowed) {
  if (wavelengthAllowed(value, index, addOffset, zeroAllowed, 200, 1010)) return true;
  platform::MsgBox(index == 1 ? "Detection wavelength out of range [0,200...1010]"
                              : "Illumination wavelength out of range [0,200...1010]");
  return false;
}

bool SpectrometerServices::CheckZel450Wavelength(std::int16_t value, std::int16_t index,
                                                 std::int16_t addOffset, std::int16_t zeroAllowed) {
  if (wavelengthAllowed(value, index, addOffset, zeroAllowed, 0, 820)) return true;
  platform::MsgBox(std::string(index == 1 ? "Detection" : "Illumination") +
                   " wavelength out of mechanical range [0...820]");
  return false;
}

bool SpectrometerServices::CheckJ810Wavelength(float value) {
  if (value >= 165 && value <= 1100) return true;
  platform::MsgBox("Wavelength out of range [165...1100]");
  return false;
}

void SpectrometerServices::MoveMonochromator(std::int16_t index, float nm) {
  gCurrentWavelengths[index == 1 ? 1 : 0] = nm;
}

float SpectrometerServices::ReadJ810HighVoltage() {
  return static_cast<float>(gHighVoltage[0]);
}

void SpectrometerServices::ApplyDetectorSettings(std::int16_t& deriveSignal, std::int16_t& setAuto1,
                                                 std::int16_t& auto1, std::int16_t& applyHV1,
                                                 std::int16_t& setAuto2, std::int16_t& auto2,
                                                 std::int16_t& applyHV2) {
  if (setAuto1) {
    if (gDekSetPresent.Dek450OnSet1) {
      gDekControl.AutoHV450Set1 = auto1;
    } else if (gDekSetPresent.Dek250OnSet1) {
      gDekControl.AutoHV250Set1 = auto1;
    }
  }
  if (applyHV1 && !(gDekSetPresent.Dek450OnSet1 && gDekControl.AutoHV450Set1)) {
    SetHighVoltageSet1(gHighVoltage[0]);
  }
  if (setAuto2 && gDekSetPresent.Dek250OnSet2) gDekControl.AutoHV250Set2 = auto2;
  if (applyHV2 && gDekSetPresent.Dek250OnSet2) SetHighVoltageSet2(gHighVoltage[1]);
}

void SpectrometerServices::SetHighVoltageSet1(double& volts) {
  spectro::SetHighVoltageSet1(volts);
}

void SpectrometerServices::SetHighVoltageSet2(double& volts) {
  spectro::SetHighVoltageSet2(volts);
}

void SpectrometerServices::OpenZel450Shutter(std::int16_t& wait) {
  spectro::OpenZel450Shutter(wait);
  gDekControl.ShutterClosed = 0;
}

void SpectrometerServices::CloseZel450Shutter() {
  spectro::CloseZel450Shutter();
  gDekControl.ShutterClosed = -1;
}

SpectrometerServices& Spectrometers() {
  return gInstalledSpectrometers ? *gInstalledSpectrometers : defaultServices();
}

SpectrometerServices* SetSpectrometers(SpectrometerServices* services) {
  return std::exchange(gInstalledSpectrometers, services);
}

float SnapToQuarterNm(float nm) {
  const float whole = std::floor(nm);
  const float fraction = nm - whole;
  if (fraction < 0.125f) return whole;
  if (fraction < 0.375f) return whole + 0.25f;
  if (fraction < 0.625f) return whole + 0.5f;
  if (fraction < 0.875f) return whole + 0.75f;
  return whole + 1;
}

std::int16_t GetFilterCode(double period) {
  if (period < 75e-6) return 3;
  if (period < 150e-6) return 4;
  if (period < 500e-6) return 5;
  if (period < 1.5e-3) return 6;
  if (period < 5e-3) return 7;
  return 8;
}

}  // namespace spectro
