#include "spectro/spectrometer_services.h"

#include <cmath>
#include <string>
#include <utility>

#include "acq/acq_state.h"
#include "platform/msgbox.h"
#include "spectro/high_voltage_outputs.h"
#include "spectro/j810_driver.h"
#include "spectro/j810_fields.h"
#include "spectro/spectro_state.h"
#include "spectro/zel250_driver.h"
#include "spectro/zel450_shutter.h"

namespace spectro {
namespace {

SpectrometerServices& defaultServices() {
  static SpectrometerServices services;
  return services;
}

SpectrometerServices* gInstalled = nullptr;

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

void SpectrometerServices::ReadZel250Modes() {
  spectro::ReadZel250Modes();
}
void SpectrometerServices::ReadJ810Settings() {
  spectro::ReadJ810Settings();
}
void SpectrometerServices::InitZel250() {
  spectro::InitZel250();
}
void SpectrometerServices::InitJ810() {
  spectro::InitJ810();
}

std::int16_t SpectrometerServices::ReadZel250Wavelength(std::int16_t& index) {
  return spectro::ReadZel250Wavelength(index);
}

float SpectrometerServices::ReadJ810Wavelength() {
  return spectro::ReadJ810Wavelength().value_or(gCurrentWavelengths[0]);
}

bool SpectrometerServices::CheckZel250Wavelength(std::int16_t value, std::int16_t index,
                                                 std::int16_t addOffset, std::int16_t zeroAllowed) {
  return spectro::CheckZel250Wavelength(value, index, addOffset, zeroAllowed);
}

void SpectrometerServices::ConfigureZel250ExcitationSlit() {
  spectro::ConfigureZel250ExcitationSlit();
}
void SpectrometerServices::ConfigureZel250EmissionSlit() {
  spectro::ConfigureZel250EmissionSlit();
}
void SpectrometerServices::SetZel250ExcitationWavelength(std::int16_t& nm) {
  spectro::SetZel250ExcitationWavelength(nm);
}
void SpectrometerServices::SetZel250EmissionWavelength(std::int16_t& nm) {
  spectro::SetZel250EmissionWavelength(nm);
}
void SpectrometerServices::SetJ810Wavelength(float& nm) {
  spectro::SetJ810Wavelength(nm);
}
void SpectrometerServices::SetJ810HighVoltage(double& volts) {
  spectro::SetJ810HighVoltage(volts);
}
void SpectrometerServices::SetJ810AcquisitionParams(double period, std::int32_t scans,
                                                    std::int16_t trigger) {
  spectro::SetJ810AcquisitionParams(period, scans, trigger);
}
void SpectrometerServices::StartJ810Measurement() {
  spectro::StartJ810Measurement();
}
void SpectrometerServices::StopJ810Measurement() {
  spectro::StopJ810Measurement();
}
void SpectrometerServices::ReadJ810Meters() {
  spectro::ReadJ810Meters();
}
double SpectrometerServices::ComputeJ810CD(double cd, double dc) {
  return spectro::ComputeJ810CD(static_cast<float>(cd), static_cast<float>(dc));
}

bool SpectrometerServices::CheckZel450Wavelength(std::int16_t value, std::int16_t index,
                                                 std::int16_t addOffset, std::int16_t zeroAllowed) {
  if (wavelengthAllowed(value, index, addOffset, zeroAllowed, 0, 820)) return true;
  platform::MsgBox(std::string(index == 1 ? "Detection" : "Illumination") +
                   " wavelength out of mechanical range [0...820]");
  return false;
}

bool SpectrometerServices::CheckJ810Wavelength(float value) {
  return spectro::CheckJ810Wavelength(value);
}

void SpectrometerServices::MoveMonochromator(std::int16_t index, float nm) {
  gCurrentWavelengths[index == 1 ? 1 : 0] = nm;
}

float SpectrometerServices::ReadJ810HighVoltage() {
  return spectro::ReadJ810HighVoltage().value_or(static_cast<float>(acq::gHighVoltage[0]));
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
    SetHighVoltageSet1(acq::gHighVoltage[0]);
  }
  if (setAuto2 && gDekSetPresent.Dek250OnSet2) gDekControl.AutoHV250Set2 = auto2;
  if (applyHV2 && gDekSetPresent.Dek250OnSet2) SetHighVoltageSet2(acq::gHighVoltage[1]);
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
  return gInstalled ? *gInstalled : defaultServices();
}

SpectrometerServices* SetSpectrometers(SpectrometerServices* services) {
  return std::exchange(gInstalled, services);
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
