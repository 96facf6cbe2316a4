/*
 * Brings the acquisition globals back to their start values and lends the set-up records to the
 * spectrometer drivers. The constant at the end does its work while it is initialised: it lends
 * the records, then registers the reset functions that tests run. State kept elsewhere, such as
 * the Voltmeter object, has its own registration.
 */
#include "daq/daq_state.h"
#include "daq/live_reference.h"
#include "daq/voltmeter_events.h"
#include "platform/process_reset.h"
#include "spectro/setup_records.h"

namespace daq {

void ResetDaqState() {
  gMeterBaseLineValue = 0;
  gMeterBlankValue = 0;
  gMeterSubtractBlank = 0;
  // This record belongs to spectro but is reset here with the acquisition state.
  spectro::gChannelReferences = spectro::ChannelReferences{};
  gScopeSettings = ScopeSettings{};
  gChartSettings = ChartSettings{};
  gScopeFormParam = 0;
  gAnisotropyCalibration = AnisotropyCalibration{};
  gCdCalibration = CdCalibration{};
  gZel250Settings = Zel250AdaptorSettings{};
  gOffset10V = 0;
  gAnisotropyGFactor = 0;
  gJ810Pending.clear();
  gVoltmeterActive = 0;
  gVoltmeter = VoltmeterState{};
  gVoltmeterPanel = VoltmeterPanel{};
  gLiveMean = {};
  gLiveMeanCount = 0;
}

void LendRecordsToDrivers() {
  // Static, so the pointer handed to the drivers stays valid after the return, and a repeated call
  // lends the same object.
  static const spectro::SetupRecords records{gScopeSettings, gChartSettings, gCdCalibration,
                                             gZel250Settings};
  spectro::LendSetupRecords(&records);
}

}  // namespace daq

// The state and the installed hooks of this library, brought back to their start before every
// test (the test programs link this object by its name).
extern "C" const bool fluxora_resets_daq = [] {
  daq::LendRecordsToDrivers();
  platform::RegisterResettable("daq state", platform::kResetWindows, &daq::ResetDaqState);
  platform::RegisterResettable("daq live mean", platform::kResetWindows, &daq::ResetLiveMean);
  platform::RegisterResettable(
      "daq::Voltmeter", platform::kResetWindows, [] { daq::Voltmeter().reset(); },
      [] { return daq::Voltmeter().connectedSignals(); });
  return true;
}();
