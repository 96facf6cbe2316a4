/*
 * Puts the driver globals back to their starting values and, during static initialisation,
 * registers that reset with the platform along with those of the panel signals and the installed
 * hooks. The globals are defined inline in the header, so only their reset lives here.
 */
#include "spectro/spectro_state.h"
#include "platform/process_reset.h"
#include "spectro/adaptor_words.h"
#include "spectro/driver_wait.h"
#include "spectro/high_voltage_outputs.h"
#include "spectro/panel_events.h"
#include "spectro/spectrometer_services.h"

namespace spectro {

// The values are listed by hand: a new state global keeps its old value across resets until it
// gets a line here.
void ResetSpectroState() {
  gJ810MeasurementPeriod = 0;
  gWavePulseTable = {};
  gJ810MeasurementPoints = 0;
  gJ810MeasurementTrigger = 0;
  // A default-built record rather than zeros: its G factor returns to 1.
  gChannelReferences = ChannelReferences{};
  gScanSettings = ScanSetup{};
  gCalibrationOffset = {};
  gCurrentWavelengths = {};
  gWavelengthStep = 0;
  gAcquisitionDurations = {};
  gCalibrationMonochromator = 0;
  gZel450ShutterMode = 0;
  gZel250Connected = 0;
  gDekControl = DekControl{};
  gZel450AutoInit = 0;
  gMonochromatorsReady = 0;
  gCalibrationNegative = 0;
  gFactoryTestOpen = 0;
  gJ810Meters = {};
  gHighVoltage = HighVoltageState{};
  gAdaptorWords = AdaptorWords{};
}

}  // namespace spectro

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_spectro = [] {
  platform::RegisterResettable("spectro state", platform::kResetDrivers,
                               &spectro::ResetSpectroState);
  platform::RegisterHooks<spectro::gDriverClock>("spectro::gDriverClock", platform::kResetDrivers);
  // Both lambdas reach PanelSignals() only when they are run; the second reports what is still
  // connected to the signals.
  platform::RegisterResettable(
      "spectro::PanelSignals", platform::kResetDrivers, [] { spectro::PanelSignals().reset(); },
      [] { return spectro::PanelSignals().connectedSignals(); });
  platform::RegisterHooks<spectro::gSpectrometerPanels>("spectro::gSpectrometerPanels",
                                                        platform::kResetDrivers);
  platform::RegisterHooks<spectro::gCurrentSpectrometerPort>("spectro::gCurrentSpectrometerPort",
                                                             platform::kResetDrivers);
  return true;
}();
