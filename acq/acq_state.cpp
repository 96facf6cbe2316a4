/*
 * Sets the acquisition module's shared state to its start values and registers the functions that
 * do so with the platform's reset registry. The initialiser of fluxora_resets_acq drives it: it
 * first lends the set-up records to the spectrometer drivers, then registers one entry each for
 * the plain state, the live mean, the voltmeter, the adaptor caches and the installed adaptor
 * hook.
 */
#include "acq/acq_state.h"
#include "acq/detector_adaptor.h"
#include "acq/live_reference.h"
#include "acq/voltmeter_events.h"
#include "platform/process_reset.h"
#include "spectro/setup_records.h"

namespace acq {

// A value added to this state needs a line here too, or what one test leaves in it reaches the
// next.
void ResetAcqState() {
  gMeterBaseLineValue = 0;
  gMeterBlankValue = 0;
  gMeterSubtractBlank = 0;
  spectro::gChannelReferences = spectro::ChannelReferences{};
  spectro::gHighVoltage = {};
  gScopeSettings = ScopeSettings{};
  gChartSettings = ChartSettings{};
  gScopeFormParam = 0;
  gAnisotropyCalibration = AnisotropyCalibration{};
  gCdCalibration = CdCalibration{};
  gZel250Settings = Zel250AdaptorSettings{};
  gOffset10V = 0;
  gAnisotropyGFactor = 0;
  gAcquisitionBusy = 0;
  gSavedHighVoltage = {};
  gHighVoltageOn = 0;
  gHVProtectionActive = {};
  gAdaptorAutoHV = 0;
  // Drops a half-received record as well, which would otherwise be joined to the first text of the
  // next run.
  gJ810Pending.clear();
  gAdaptorConfigWord = 0;
  gAdaptorDacCache = {};
  gVoltmeterActive = 0;
  gVoltmeter = VoltmeterState{};
  gVoltmeterPanel = VoltmeterPanel{};
  gAutoHvLastVoltage = {};
  gLiveMean = {};
  gLiveMeanCount = 0;
}

void LendRecordsToDrivers() {
  // Static because its address is handed over: a local object would be gone once this function
  // returns.
  static const spectro::SetupRecords records{gScopeSettings,  gChartSettings, gCdCalibration,
                                             gZel250Settings, gHighVoltageOn, gAdaptorConfigWord,
                                             gAdaptorDacCache};
  spectro::LendSetupRecords(&records);
}

}  // namespace acq

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_acq = [] {
  acq::LendRecordsToDrivers();
  platform::RegisterResettable("acq state", platform::kResetWindows, &acq::ResetAcqState);
  platform::RegisterResettable("acq live mean", platform::kResetWindows, &acq::ResetLiveMean);
  platform::RegisterResettable(
      "acq::Voltmeter", platform::kResetWindows, [] { acq::Voltmeter().reset(); },
      [] { return acq::Voltmeter().connectedSignals(); });
  platform::RegisterResettable("acq adaptor caches", platform::kResetWindows,
                               &acq::ResetAdaptorCaches);
  platform::RegisterHooks<acq::gInstalledAdaptor>("acq::gInstalledAdaptor",
                                                  platform::kResetWindows);
  // The value carries no information; initialising the constant is what runs the calls above.
  return true;
}();
