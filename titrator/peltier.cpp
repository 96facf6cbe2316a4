/*
 * Turns a temperature into a control voltage by a linear law and sends it to the outputs the link
 * reports. The law lives in shared globals that both conversions read at each call, so it has to
 * be set before a set-point goes out. Analog output 1 takes volts, while the two DAC paths take
 * whole millivolts.
 */
#include "titrator/peltier.h"

#include <QMetaMethod>
#include <algorithm>

#include "core/vb_text.h"
#include "platform/board.h"
#include "platform/missing_seam.h"
#include "spectro/dek_sets.h"
#include "titrator/peltier_events.h"
#include "titrator/titrator_state.h"

namespace titrator {

bool PeltierEvents::adaptorDacConnected() const {
  return isSignalConnected(QMetaMethod::fromSignal(&PeltierEvents::adaptorDacWanted));
}

PeltierEvents& PeltierSignals() {
  static PeltierEvents events;
  return events;
}

float PeltierCelsiusToVolts(float celsius) {
  return gPeltierSlope * celsius + gPeltierOffset;
}

float PeltierVoltsToCelsius(float volts) {
  // Without the law there is no temperature to give (and no division by zero).
  if (gPeltierSlope == 0) return 0;
  return (volts - gPeltierOffset) / gPeltierSlope;
}

// With the default law, 20 °C gives 0.05333 x 20 + 4.13333 = 5.19993 V, hence 5200 mV.
std::int16_t PeltierSetPointMillivolts(float celsius) {
  const float mv = PeltierCelsiusToVolts(celsius) * 1000;
  // Clamped before the cast, because converting a value outside the 16-bit range is undefined.
  return static_cast<std::int16_t>(std::clamp(core::RoundHalfEven(mv), -32768.0, 32767.0));
}

void OutputPeltierSetPoint(PeltierLink& link, float celsius) {
  const PeltierOutputs outputs = link.peltierOutputs();
  const float volts = PeltierCelsiusToVolts(celsius);
  if (outputs.analogOutput1) {
    platform::AnalogOutputPoint& output = link.board().analogOutputPoint();
    output.setChannels("1");
    output.write(volts);
  }
  const std::int16_t mv = PeltierSetPointMillivolts(celsius);
  if (outputs.dekDac) spectro::WriteDekDac(link.board(), 1, mv);
  if (outputs.adaptorDac3) {
    // A Qt signal without a receiver is lost silently, so the connection is tested before
    // emitting.
    if (PeltierSignals().adaptorDacConnected()) {
      emit PeltierSignals().adaptorDacWanted(&link.board(), 3, mv);
    } else {
      platform::ReportMissingSeam("titrator::gAdaptorDacWriter");
    }
  }
}

void SetPeltierLaw() {
  gPeltierSlope = kPeltierSlope;
  gPeltierOffset = kPeltierOffset;
}

void ResetPeltier(PeltierLink& link) {
  // Must precede the output, which converts 20 °C with the law in force.
  SetPeltierLaw();
  gPeltierSetPoint = 20;
  OutputPeltierSetPoint(link, gPeltierSetPoint);
}

}  // namespace titrator
