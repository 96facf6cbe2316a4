#include "titrator/peltier.h"

#include <algorithm>

#include "acq/daq_board.h"
#include "acq/detector_adaptor.h"
#include "app/installed_devices.h"
#include "app/vb_text.h"
#include "spectro/dek_dac.h"

namespace titrator {

float PeltierCelsiusToVolts(float celsius) {
  return gPeltierSlope * celsius + gPeltierOffset;
}

float PeltierVoltsToCelsius(float volts) {
  // Without the law there is no temperature to give (and no division by zero).
  if (gPeltierSlope == 0) return 0;
  return (volts - gPeltierOffset) / gPeltierSlope;
}

std::int16_t PeltierSetPointMillivolts(float celsius) {
  const float mv = PeltierCelsiusToVolts(celsius) * 1000;
  return static_cast<std::int16_t>(std::clamp(app::RoundHalfEven(mv), -32768.0, 32767.0));
}

void OutputPeltierSetPoint(float celsius) {
  const float volts = PeltierCelsiusToVolts(celsius);
  if (app::gExternalDeviceInstalled || app::gJ810Installed) {
    platform::AnalogOutputPoint& output = acq::BoardInUse().analogOutputPoint();
    output.setChannels("1");
    output.write(volts);
  }
  const std::int16_t mv = PeltierSetPointMillivolts(celsius);
  if (app::gZel450Installed) spectro::WriteDekDac(1, mv);
  if (app::gZel250Installed) acq::WriteAdaptorDac(3, mv);
}

void SetPeltierLaw() {
  gPeltierSlope = kPeltierSlope;
  gPeltierOffset = kPeltierOffset;
}

void ResetPeltier() {
  SetPeltierLaw();
  gPeltierSetPoint = 20;
  OutputPeltierSetPoint(gPeltierSetPoint);
}

}  // namespace titrator
